#pragma once
// The platform key-value preference store: strings, ints and floats under text
// keys, kept in memory and written to one JSON file. The store writes itself:
// the engine calls Flush() at the end of every frame and at quit, so a change
// is on disk by the end of the frame that made it; Save() writes at once, for
// callers whose order of writes matters. A write goes through a temporary file
// and a rename, so the file on disk is always either the old or the new one.
#include <string>

namespace eng {

class PlayerPrefs {
 public:
  // Binds the store to a file and loads it. A missing file is an empty store;
  // a corrupt one is kept beside as "<path>.corrupt-<time>" and the store
  // starts empty. Unsaved changes of the previous binding are dropped.
  static void Open(const std::string& path);
  // Binds the store to "prefs.json" in Paths::DataDir(); the first use of an
  // unopened store does this by itself.
  static void OpenDefault();
  // An empty store that never touches the disk (tests).
  static void OpenInMemory();
  // Keeps the entries but writes nothing more until the next Open (a test
  // play from the level editor runs over the player's store and leaves it as
  // it was).
  static void HoldWrites();
  static bool WritesHeld();
  // The bound file; empty in memory mode (but kept while writes are held).
  static const std::string& FilePath();

  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  // A key stored with another type reads as the default.
  static std::string GetString(const std::string& key, const std::string& def = "");
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0.0f);

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  // Writes the entries to the file now (nothing to do when unchanged or in
  // memory mode); false when the write failed, the entries stay in memory.
  static bool Save();
  // The store's own write, at the end of a frame: Save() when something
  // changed since the last write. After a failed write it waits for the next
  // change, an explicit Save (the quit's) or kRetrySeconds of real time.
  static bool Flush();
  static constexpr double kRetrySeconds = 3.0;
  // True while a change is not on disk yet.
  static bool Unsaved();
  // Why the last write failed ("<file>: <reason>"), or why none can succeed
  // (the file is a folder, or its folder takes no file: known at the
  // opening); empty once one succeeds.
  static const std::string& WriteFailure();
  // Whether the player has closed a notice of the failure (one screen's
  // notice stands for all); forgotten once a write succeeds.
  static void MarkFailureTold();
  static bool FailureTold();
  // Files written since the store was opened (tests count them).
  static int Writes();
  // Copies the bound file, whole and as it is on disk, to
  // "<path>.kept-<time>" before an entry the caller cannot read is replaced;
  // once per opening, with a log line giving `why`. The copy's path, empty
  // when there was nothing to copy or it failed.
  static std::string KeepFileAside(const std::string& why);
  // The entries as the file holds them (tests compare them with the disk).
  static std::string ToJson();
};

}  // namespace eng
