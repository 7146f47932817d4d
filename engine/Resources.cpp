#include "engine/Resources.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "engine/Debug.h"
#include "engine/Settings.h"

namespace fs = std::filesystem;

namespace eng {
namespace {
std::string& RootRef() {
  static std::string root;
  return root;
}
std::string& DataRef() {
  static std::string dir;
  return dir;
}
bool& DataGiven() {
  static bool given = false;
  return given;
}
// $NAME when set, else HOME/fallback under the home folder; "" when neither
// is known.
std::string XdgDir(const char* name, const char* fallback) {
  const char* x = std::getenv(name);
  if (x && *x == '/') return x;  // the XDG rules ignore a relative value
  std::string home = Paths::HomeDir();
  return home.empty() ? home : home + "/" + fallback;
}
}  // namespace

void Resources::SetRoot(std::string dir) { RootRef() = std::move(dir); }

const std::string& Resources::Root() {
  std::string& r = RootRef();
  if (r.empty()) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Installed: the resources lie at a fixed place relative to the program
    // (<prefix>/bin/pralinor and <prefix>/share/pralinor). One look at one
    // folder; a build tree has none there and reads its checkout's.
    fs::path installed = (exe.parent_path() / PRALINOR_INSTALLED_RES).lexically_normal();
    if (!ec && fs::is_directory(installed / "Table", ec))
      r = installed.string();
    else
      r = PRALINOR_RES_DIR;
  }
  return r;
}

std::optional<std::string> Resources::FindFile(const std::string& path) {
  if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') return std::nullopt;
  for (const char* ext : {"", ".txt", ".json", ".bytes"}) {
    fs::path p = fs::path(Root()) / (path + ext);
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  auto f = FindFile(path);
  if (!f) return std::nullopt;
  return ReadFile(*f);
}

std::string Paths::HomeDir() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  // No HOME (a service, a cron job, env -i): the user database knows.
  long n = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(n > 0 ? size_t(n) : 16384, '\0');
  struct passwd pw{};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

void Paths::SetDataDir(std::string dir) {
  DataGiven() = !dir.empty();
  DataRef() = std::move(dir);
}

bool Paths::DataDirGiven() { return DataGiven(); }

std::string Paths::DefaultDataDir() {
  std::string d = XdgDir("XDG_DATA_HOME", ".local/share");
  return d.empty() ? d : d + "/pralinor";
}

const std::string& Paths::DataDir() {
  std::string& d = DataRef();
  if (d.empty()) d = DefaultDataDir();
  if (d.empty()) return d;
  MakePrivateDirs(d);
  return d;
}

Paths::Lock Paths::LockDataDir(std::string* why) {
  const std::string& dir = DataDir();
  if (dir.empty()) return Lock::Unmade;
  const std::string path = dir + "/pralinor.lock";
  // kept open for the rest of the run: the lock goes with the process
  static int held = -1;
  if (held >= 0) return Lock::Held;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    if (why) *why = Debug::Str(path, ": ", std::strerror(errno));
    return Lock::Unmade;
  }
  // only a lock another process holds is another copy; a folder whose locks
  // do not work (ENOLCK) plays as one where none can be made
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (why) *why = err == EWOULDBLOCK ? Debug::Str("another copy of the game is using ", dir)
                                       : Debug::Str(path, ": ", std::strerror(err));
    ::close(fd);
    return err == EWOULDBLOCK ? Lock::InUse : Lock::Unmade;
  }
  held = fd;
  return Lock::Held;
}

std::string Paths::ConfigDir() {
  std::string d = XdgDir("XDG_CONFIG_HOME", ".config");
  return d.empty() ? d : d + "/pralinor";
}

std::string Paths::StateDir() {
  std::string d = XdgDir("XDG_STATE_HOME", ".local/state");
  return d.empty() ? d : d + "/pralinor";
}

std::string Paths::LogFile() {
  if (DataDirGiven()) return DataRef() + "/pralinor.log";
  std::string d = StateDir();
  return d.empty() ? d : d + "/pralinor.log";
}

Rolled RollOver(const std::string& path, std::string* why) {
  if (::rename(path.c_str(), (path + ".1").c_str()) == 0) return Rolled::Moved;
  if (why) *why = std::strerror(errno);
  return ::truncate(path.c_str(), 0) == 0 ? Rolled::Emptied : Rolled::Failed;
}

bool MakePrivateDirs(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  fs::path made;
  for (const auto& part : fs::path(dir)) {
    made /= part;
    if (fs::is_directory(made, ec)) continue;
    // mkdir's mode passes through the umask; chmod sets it as asked
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    ::chmod(made.c_str(), 0700);
  }
  return fs::is_directory(dir, ec);
}

namespace {
std::mutex gGivableLock;
std::multiset<std::string>& Givable() {
  static std::multiset<std::string> files;
  return files;
}
}  // namespace

void AddGivableFile(const std::string& path) {
  std::lock_guard<std::mutex> g(gGivableLock);
  Givable().insert(path);
}

void RemoveGivableFile(const std::string& path) {
  std::lock_guard<std::mutex> g(gGivableLock);
  if (auto it = Givable().find(path); it != Givable().end()) Givable().erase(it);
}

std::optional<GivenFile> GiveBackOldestFile(const std::string& folder) {
  struct stat where {};
  if (::stat(folder.c_str(), &where) != 0) return std::nullopt;
  std::lock_guard<std::mutex> g(gGivableLock);
  std::optional<GivenFile> oldest;
  struct timespec oldestTime {};
  for (const std::string& path : Givable()) {
    struct stat st {};
    // only room on the folder's own file system is room for it
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != where.st_dev) continue;
    const bool older = !oldest || st.st_mtim.tv_sec < oldestTime.tv_sec ||
                       (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec);
    if (!older) continue;
    oldest = GivenFile{path, (long long)st.st_blocks * 512};
    oldestTime = st.st_mtim;
  }
  if (oldest && ::unlink(oldest->path.c_str()) != 0) return std::nullopt;
  return oldest;
}

int OpenPrivateAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd >= 0) ::fchmod(fd, 0600);  // an older file made under a looser umask too
  return fd;
}

size_t MaxFileBytes() {
  // The settings are files too: while they load, the default holds.
  static thread_local bool loadingSettings = false;
  if (loadingSettings) return size_t(kDefaultMaxFileBytes);
  loadingSettings = true;
  long long n = Settings::GetInt("files.maxBytes", kDefaultMaxFileBytes);
  loadingSettings = false;
  return n > 0 ? size_t(n) : size_t(kDefaultMaxFileBytes);
}

std::optional<std::string> ReadFile(const std::string& path, ReadFailure* why) {
  auto fail = [&](ReadFailure f, const std::string& reason) -> std::optional<std::string> {
    if (why) *why = f;
    if (f != ReadFailure::Missing) Debug::LogError(Debug::Str("cannot read ", path, ": ", reason));
    return std::nullopt;
  };
  if (why) *why = ReadFailure::None;
  // Non-blocking, so that opening a pipe does not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return fail(ReadFailure::Missing, "");
    return fail(ReadFailure::Unreadable, std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail(ReadFailure::Unreadable, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(ReadFailure::NotAFile, "not a regular file");
  const size_t limit = MaxFileBytes();
  auto tooLarge = [&] {
    return fail(ReadFailure::TooLarge, Debug::Str("larger than ", limit, " bytes (setting files.maxBytes)"));
  };
  if (uint64_t(st.st_size) > limit) return tooLarge();
  std::string out(size_t(st.st_size), '\0');
  size_t got = 0;
  // The file may grow while it is read: read on to the end, never past the limit.
  for (;;) {
    if (got == out.size()) {
      if (got > limit) return tooLarge();
      out.resize(std::min(limit + 1, std::max<size_t>(got * 2, 4096)));
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ReadFailure::Unreadable, std::strerror(errno));
    if (n == 0) break;
    got += size_t(n);
  }
  if (got > limit) return tooLarge();
  out.resize(got);
  return out;
}

namespace {
int (*gWriteHook)(const std::string&) = nullptr;

// A write retried every few seconds into a folder that stays unwritable says
// so once, and once more when it works again.
std::mutex gFailedLock;
std::map<std::string, std::string>& FailedWrites() {
  static std::map<std::string, std::string> m;
  return m;
}
}  // namespace

void SetWriteHook(int (*hook)(const std::string& path)) { gWriteHook = hook; }

bool WriteFileAtomic(const std::string& path, const std::string& contents, std::string* why, unsigned newFileMode,
                     int* error) {
  fs::path target(path);
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  auto fail = [&](int err) {
    if (error) *error = err;
    const std::string reason = std::strerror(err);
    bool told;
    {
      std::lock_guard<std::mutex> g(gFailedLock);
      auto [it, added] = FailedWrites().try_emplace(path, reason);
      told = !added && it->second == reason;
      it->second = reason;
    }
    if (!told) Debug::LogError(Debug::Str("cannot write ", path, ": ", reason));
    if (why) *why = reason;
    return false;
  };
  MakePrivateDirs(dir.string());
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  std::string tmpl = (dir / name).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return fail(errno);
  // mkstemp makes 0600: a replaced file keeps its own mode (a shipped level
  // stays readable by all), a new one gets what the caller asked.
  struct stat old{};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : newFileMode;
  bool ok = mode == 0600 || ::fchmod(fd, mode) == 0;
  int err = ok ? 0 : errno;
  const char* p = contents.data();
  size_t left = contents.size();
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; err = errno; break; }
    p += n;
    left -= size_t(n);
  }
  if (ok && ::fsync(fd) != 0) { ok = false; err = errno; }
  if (::close(fd) != 0 && ok) { ok = false; err = errno; }
  if (ok && gWriteHook) {
    if (int e = gWriteHook(path)) { ok = false; err = e; }
  }
  if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) { ok = false; err = errno; }
  if (!ok) {
    ::unlink(tmpl.c_str());
    return fail(err);
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  bool failedBefore;
  {
    std::lock_guard<std::mutex> g(gFailedLock);
    failedBefore = FailedWrites().erase(path) > 0;
  }
  if (failedBefore) Debug::Log(Debug::Str("writing ", path, " works again"));
  return true;
}

}  // namespace eng
