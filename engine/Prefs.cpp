#include "engine/Prefs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <variant>

#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/JsonNumber.h"
#include "engine/Resources.h"
#include "engine/Time.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

using Value = std::variant<std::string, int, float>;

// An entry keeps its own text in the file (key and value as the file writes
// them) once written, so a save writes again only the entries that changed:
// the store grows with the player's progress (a record per stage), and a save
// may come every few frames.
struct Entry {
  Value value;
  mutable std::string text;  // empty: not made since the value changed
  Entry() = default;
  template <class T> Entry(T v) : value(std::move(v)) {}
};

struct Store {
  bool opened = false;
  bool inMemory = false;
  bool held = false;  // in memory over a bound file's entries
  bool keptAside = false;
  // the file as it was, owed to its kept-aside copy: no save replaces the
  // file before the copy is whole on disk
  std::optional<std::string> asideText;
  std::string asidePath;
  bool dirty = false;
  bool changedSinceFailure = false;
  Ticks failedAt = 0;  // real time of the last failed write
  int writes = 0;
  std::string failure;
  bool failureTold = false;  // the player closed a notice of it
  std::string path;
  std::map<std::string, Entry> entries;
};

Store& TheStore() {
  static Store s;
  return s;
}

Store& Ready() {
  Store& s = TheStore();
  if (!s.opened) PlayerPrefs::OpenDefault();
  return s;
}

std::string CopyPath(const std::string& path, const char* infix) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string base = path + infix + stamp;
  std::string p = base;
  std::error_code ec;
  for (int i = 1; fs::exists(p, ec) && i < 1000; ++i) p = base + "-" + std::to_string(i);
  return p;
}

// Temp files of a save that was killed before its rename.
void RemoveStaleTemps(const std::string& path) {
  fs::path target(path);
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string prefix = "." + target.filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      fs::remove(it->path(), ec);
  }
}

// Why no file can be made in the store's folder (a read-only folder or file
// system); empty when one can, or when the folder is not there yet (the first
// write makes it, or says why not).
std::string FolderUnwritable(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {};
  // named as a save's temporary file, so a kill here leaves what the next opening removes
  std::string probe = (dir / ("." + fs::path(path).filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

bool Parse(const std::string& text, std::map<std::string, Entry>& out, std::string& why) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) { why = "not valid JSON"; return false; }
  if (!j.is_object()) { why = "not a JSON object"; return false; }
  int skipped = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    if (v.is_string()) out[it.key()] = v.get<std::string>();
    else if (v.is_number_integer()) {
      if (auto n = JsonWhole<int>(v)) out[it.key()] = *n;
      else ++skipped;  // out of range: never wrapped into another value
    } else if (v.is_number_float()) {
      if (auto f = JsonFloat(v)) out[it.key()] = *f;
      else ++skipped;
    } else ++skipped;
  }
  if (skipped > 0)
    Debug::LogWarning(Debug::Str("PlayerPrefs: ", skipped, " entries of an unknown type or out of range skipped"));
  return true;
}

}  // namespace

void PlayerPrefs::Open(const std::string& pathGiven) {
  const std::string path = pathGiven;  // may be FilePath() itself, cleared below
  Store& s = TheStore();
  s = Store{};
  s.opened = true;
  s.path = path;
  RemoveStaleTemps(path);
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  ReadFailure failure = ReadFailure::None;
  std::optional<std::string> text;
  if (!ec && fs::exists(st) && !fs::is_regular_file(st)) failure = ReadFailure::NotAFile;
  else text = ReadFile(path, &failure);
  if (failure == ReadFailure::NotAFile) {
    // A folder or a device in its place: nothing to keep a copy of, and no
    // save can replace it; the store runs empty and each save says so.
    Debug::LogError(Debug::Str("PlayerPrefs: ", path, " is not a regular file; starting empty"));
    // known before any write, so the player can be told from the first screen
    s.failure = path + ": " + (fs::is_directory(st) ? std::strerror(EISDIR) : "not a regular file");
    return;
  }
  if (failure == ReadFailure::TooLarge || failure == ReadFailure::Unreadable) {
    // Not to be copied: moved aside whole, so that the next save does not
    // overwrite what may be the player's data.
    std::string aside = CopyPath(path, ".corrupt-");
    fs::rename(path, aside, ec);
    Debug::LogError(Debug::Str("PlayerPrefs: ", path, " cannot be read; starting empty",
                               ec ? std::string(", could not move it aside") : ", the old file is kept as " + aside));
    return;
  }
  // a folder that takes no write is told from the opening, as a folder in
  // the file's place is, not at the first change a stage later
  if (const std::string why = FolderUnwritable(path); !why.empty()) {
    Debug::LogError(Debug::Str("PlayerPrefs: nothing can be written in the folder of ", path, " (", why, ")"));
    s.failure = path + ": " + why;
  }
  if (!text) return;
  std::map<std::string, Entry> entries;
  std::string why;
  if (Parse(*text, entries, why)) {
    s.entries = std::move(entries);
    return;
  }
  std::string copy = CopyPath(path, ".corrupt-");
  bool kept = WriteFileAtomic(copy, *text);
  // With the copy safe, an empty store replaces the file so that the next
  // start does not copy it again.
  if (kept) WriteFileAtomic(path, "{}");
  Debug::LogError(Debug::Str("PlayerPrefs: ", path, " is ", why, "; starting empty",
                             kept ? ", the old file is kept as " + copy : std::string(", could not keep a copy")));
}

void PlayerPrefs::OpenDefault() { Open((fs::path(Paths::DataDir()) / "prefs.json").string()); }

void PlayerPrefs::OpenInMemory() {
  Store& s = TheStore();
  s = Store{};
  s.opened = true;
  s.inMemory = true;
}

void PlayerPrefs::HoldWrites() {
  Store& s = Ready();
  s.held = s.inMemory = true;
}

bool PlayerPrefs::WritesHeld() { return TheStore().held; }

const std::string& PlayerPrefs::FilePath() { return Ready().path; }

namespace {
// A value set again unchanged is no change: nothing to write.
void Put(const std::string& key, Value value) {
  Store& s = Ready();
  auto it = s.entries.find(key);
  if (it != s.entries.end() && it->second.value == value) return;
  s.entries[key] = Entry(std::move(value));
  s.dirty = s.changedSinceFailure = true;
}
}  // namespace

void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Put(key, value); }

void PlayerPrefs::SetInt(const std::string& key, int value) { Put(key, value); }

void PlayerPrefs::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {  // JSON has no form for it
    Debug::LogWarning(Debug::Str("PlayerPrefs: ", key, " not stored, the value is not a finite number"));
    return;
  }
  Put(key, value);
}

namespace {
template <class T> T Get(const std::string& key, const T& def) {
  Store& s = Ready();
  auto it = s.entries.find(key);
  if (it == s.entries.end()) return def;
  if (const T* v = std::get_if<T>(&it->second.value)) return *v;
  return def;
}
}  // namespace

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) { return Get(key, def); }
int PlayerPrefs::GetInt(const std::string& key, int def) { return Get(key, def); }
float PlayerPrefs::GetFloat(const std::string& key, float def) { return Get(key, def); }

bool PlayerPrefs::HasKey(const std::string& key) { return Ready().entries.count(key) > 0; }

void PlayerPrefs::DeleteKey(const std::string& key) {
  Store& s = Ready();
  if (s.entries.erase(key)) s.dirty = s.changedSinceFailure = true;
}

void PlayerPrefs::DeleteAll() {
  Store& s = Ready();
  if (!s.entries.empty()) s.dirty = s.changedSinceFailure = true;
  s.entries.clear();
}

namespace {
// A string as JSON writes it: most of the store's are hex and Base64, with
// nothing to escape or mend.
std::string Quoted(const std::string& v) {
  static const auto kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[size_t(c)] = c != '"' && c != '\\';
    return t;
  }();
  const bool plain = std::all_of(v.begin(), v.end(), [](char c) { return kPlain[uint8_t(c)]; });
  if (!plain) return nlohmann::json(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(v.size() + 2);
  out += '"';
  out += v;
  out += '"';
  return out;
}

// The file's text: a JSON object, one entry a line, indented by a tab, keys in
// order (as the JSON library writes it whole).
std::string Dump(const Store& s) {
  if (s.entries.empty()) return "{}";
  size_t size = 3;
  for (const auto& [key, entry] : s.entries) {
    if (entry.text.empty()) {
      entry.text = Quoted(key) + ": ";
      if (const std::string* v = std::get_if<std::string>(&entry.value)) entry.text += Quoted(*v);
      else if (const int* i = std::get_if<int>(&entry.value)) entry.text += std::to_string(*i);
      else entry.text += nlohmann::json(std::get<float>(entry.value)).dump();
    }
    size += entry.text.size() + 3;
  }
  std::string out;
  out.reserve(size);
  out += "{\n";
  for (const auto& [key, entry] : s.entries) {
    out += '\t';
    out += entry.text;
    out += ",\n";
  }
  out.resize(out.size() - 2);
  out += "\n}";
  return out;
}
}  // namespace

namespace {
// Writes the owed copy; true once it is whole on disk.
bool WriteAside(Store& s, std::string* why) {
  if (!s.asideText) return true;
  if (!WriteFileAtomic(s.asidePath, *s.asideText, why)) return false;
  s.asideText.reset();
  Debug::LogError(Debug::Str("PlayerPrefs: the file as it was is kept as ", s.asidePath));
  return true;
}
}  // namespace

std::string PlayerPrefs::KeepFileAside(const std::string& why) {
  Store& s = Ready();
  if (s.keptAside || s.path.empty() || (s.inMemory && !s.held)) return {};
  s.keptAside = true;
  std::error_code ec;
  if (!fs::is_regular_file(s.path, ec)) return {};
  auto text = ReadFile(s.path);
  if (!text) return {};
  s.asideText = std::move(text);
  s.asidePath = CopyPath(s.path, ".kept-");
  Debug::LogError(Debug::Str("PlayerPrefs: ", why));
  std::string failed;
  if (s.inMemory || WriteAside(s, &failed)) return s.asideText ? std::string() : s.asidePath;
  Debug::LogError(Debug::Str("PlayerPrefs: the file could not be kept aside (", failed,
                             "); it is not replaced until it is"));
  return {};
}

std::string PlayerPrefs::ToJson() { return Dump(Ready()); }

namespace {
// A full folder gives the store the room of what the game wrote there for
// itself, the oldest first, until the write goes through.
bool WriteMakingRoom(const std::string& path, const std::string& text, std::string* why) {
  const std::string folder = fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string();
  for (;;) {
    int err = 0;
    if (WriteFileAtomic(path, text, why, 0600, &err)) return true;
    if (err != ENOSPC && err != EDQUOT) return false;
    const std::optional<GivenFile> given = GiveBackOldestFile(folder);
    if (!given) return false;
    Debug::LogWarning(Debug::Str("PlayerPrefs: no room for ", path, "; ", given->path, " (", given->bytes,
                                 " bytes) given back to it"));
  }
}
}  // namespace

bool PlayerPrefs::Save() {
  Store& s = Ready();
  if (s.inMemory || !s.dirty) return true;
  std::string why;
  s.changedSinceFailure = false;
  const bool asideKept = WriteAside(s, &why);
  if (!asideKept || !WriteMakingRoom(s.path, Dump(s), &why)) {
    s.failure = (asideKept ? s.path : s.asidePath) + ": " + why;
    s.failedAt = Time::realTicks();
    return false;
  }
  s.dirty = false;
  s.failure.clear();
  s.failureTold = false;
  ++s.writes;
  return true;
}

bool PlayerPrefs::Flush() {
  Store& s = TheStore();  // an unopened store has nothing to write
  if (!s.opened || !s.dirty) return s.failure.empty();
  // a folder that could not be written is tried again every few seconds, as
  // it may come back (remounted, space freed) with no change to wake it
  const bool waiting = !s.failure.empty() && !s.changedSinceFailure &&
                       Time::realTicks() - s.failedAt < SecondsToTicks(kRetrySeconds);
  if (waiting) return false;
  return Save();
}

bool PlayerPrefs::Unsaved() { return TheStore().dirty && !TheStore().inMemory; }

const std::string& PlayerPrefs::WriteFailure() { return TheStore().failure; }
void PlayerPrefs::MarkFailureTold() { TheStore().failureTold = true; }
bool PlayerPrefs::FailureTold() { return TheStore().failureTold; }

int PlayerPrefs::Writes() { return TheStore().writes; }

}  // namespace eng
