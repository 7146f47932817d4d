#pragma once
// Resources read by path from the resource root, and the player's data folder.
// A resource path has no extension ("Data/LevelDatas/1", "Table/Text"): the
// file found is the first of path, path.txt, path.json, path.bytes.
#include <optional>
#include <string>

namespace eng {

class Resources {
 public:
  // The resource root: --res, else the one next to the executable, else the
  // source tree the build came from.
  static void SetRoot(std::string dir);
  static const std::string& Root();
  static std::optional<std::string> FindFile(const std::string& path);
  static std::optional<std::string> LoadText(const std::string& path);
  static bool Exists(const std::string& path) { return FindFile(path).has_value(); }
};

class Paths {
 public:
  // $HOME, else the home folder the user database gives this user; "" when
  // neither knows (the caller refuses to guess a shared folder).
  static std::string HomeDir();
  // The player's data folder: --data-dir, else $XDG_DATA_HOME/pralinor, else
  // ~/.local/share/pralinor. Made on first use; "" when there is no home.
  static void SetDataDir(std::string dir);
  static const std::string& DataDir();
  static bool DataDirGiven();
  static std::string DefaultDataDir();  // not made
  // $XDG_CONFIG_HOME/pralinor (or ~/.config/pralinor); not made.
  static std::string ConfigDir();
  // $XDG_STATE_HOME/pralinor (or ~/.local/state/pralinor); not made.
  static std::string StateDir();
  // Claims the data folder for this process ("pralinor.lock" in it, held
  // until the process ends) so that two copies never write one store.
  // InUse: another process holds it. Unmade: no lock could be made there (a
  // read-only folder); the game goes on, the store then says it cannot write.
  enum class Lock { Held, InUse, Unmade };
  static Lock LockDataDir(std::string* why = nullptr);
  // The log: in the --data-dir folder when one was given (a test or a tool
  // run keeps everything together), else in StateDir().
  static std::string LogFile();
};

// Keeps one previous copy of a growing file: moves path to path + ".1",
// replacing the one before. When it cannot be moved (path + ".1" a folder),
// the file is emptied instead, so it never grows without bound; `why` says
// what went wrong.
inline constexpr long long kRollOverBytes = 4ll << 20;
enum class Rolled { Moved, Emptied, Failed };
Rolled RollOver(const std::string& path, std::string* why = nullptr);

// Files the game writes for itself (its event logs, the log's previous file):
// the player's store takes their room back when its folder is full.
void AddGivableFile(const std::string& path);
void RemoveGivableFile(const std::string& path);
struct GivenFile {
  std::string path;
  long long bytes = 0;
};
// Removes the least recently written givable file on the file system of
// `folder`; none when there is none left there.
std::optional<GivenFile> GiveBackOldestFile(const std::string& folder);

// The player's folders and files are the player's alone, whatever the umask:
// the folders made 0700 (each one made on the way), the files 0600.
bool MakePrivateDirs(const std::string& dir);
// Opens (made if missing) for appending, 0600; -1 on failure.
int OpenPrivateAppend(const std::string& path);

// Whole-file helpers. ReadFile answers nullopt when the file is missing, and
// also (with a log line naming the file) when it is not a regular file (a
// folder, a device such as /dev/zero, a pipe), is larger than MaxFileBytes()
// or cannot be read; `why` tells which.
enum class ReadFailure { None, Missing, NotAFile, TooLarge, Unreadable };
std::optional<std::string> ReadFile(const std::string& path, ReadFailure* why = nullptr);
// The most bytes any one file may hold: the setting "files.maxBytes", else
// kDefaultMaxFileBytes.
inline constexpr long long kDefaultMaxFileBytes = 64ll << 20;
size_t MaxFileBytes();
// Writes through a unique temporary file in the same folder, fsync, rename and
// an fsync of the folder, so the file is either the old or the new one. The
// replaced file's mode is kept; a new file gets `newFileMode`. On failure
// `why` (when given) tells what went wrong, `error` its errno.
bool WriteFileAtomic(const std::string& path, const std::string& contents, std::string* why = nullptr,
                     unsigned newFileMode = 0600, int* error = nullptr);
// Tests: called with the target just before each WriteFileAtomic's rename (a
// kill there shows what a kill at that write point leaves); an errno it
// answers fails the write as a full disk would (0 goes on). nullptr removes it.
void SetWriteHook(int (*hook)(const std::string& path));

}  // namespace eng
