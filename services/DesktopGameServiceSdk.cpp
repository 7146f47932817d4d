/*
 * Plays the part of an online game service with files in one folder: a player id, two lists of
 * named numbers, and saved games with a subfolder for each device. Most requests run later on the
 * ServiceLoop and answer through a callback; until Authenticate's task has run, reports and
 * saved-game requests answer with failure. OpenSavedGame picks the newest readable copy among the
 * devices, its metadata leads ReadSavedGame to the bytes, and CommitSavedGame writes to this
 * device's subfolder. Since the files may come from elsewhere, their size, nesting and value types
 * are checked on reading.
 */
#include "services/DesktopGameServiceSdk.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "core/ClockTicks.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/JsonNumber.h"
#include "engine/Label.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "services/ServiceLoop.h"
#include "services/ServiceOverlay.h"

namespace fs = std::filesystem;

namespace {
// Saved-game names and device names become file names: nothing else gets in.
bool SafeName(const std::string& s) {
  // No dot or slash passes, so "../x" is refused and a name stays a single path element. 64
  // characters pass, 65 do not. The cast below is needed because std::isalnum is undefined for
  // negative char values.
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// A request's work on the service loop; when it fails before it answered, it
// still ends, with an error, so that the caller is never left waiting.
template <class Done, class Body, class... Fail>
void RunRequest(const char* what, const Done& done, const Body& body, Fail... failed) {
  bool answered = false;
  auto answer = [&](auto&&... a) {
    // Set before the callback runs, so that an exception thrown by the callback itself does not
    // make it run a second time with the failure values.
    answered = true;
    if (done) done(std::forward<decltype(a)>(a)...);
  };
  try {
    body(answer);
  } catch (const std::exception& e) {
    eng::Debug::LogError(eng::Debug::Str("game service: ", what, " failed: ", e.what()));
    if (!answered && done) done(failed...);
  }
}

// A file of the cloud folder, refused (logged) past the folder's size limit.
std::optional<std::string> ReadCloudFile(const std::string& path) {
  // The error code keeps a missing file from throwing here; the read below then decides. A file of
  // exactly kMaxFileBytes is still read.
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec && size > DesktopGameServiceSdk::kMaxFileBytes) {
    eng::Debug::LogError(eng::Debug::Str("game service: ", path, " is larger than ",
                                         DesktopGameServiceSdk::kMaxFileBytes, " bytes; it is not read"));
    return std::nullopt;
  }
  auto text = eng::ReadFile(path);
  // This also covers a file whose size could not be told above.
  if (text && text->size() > DesktopGameServiceSdk::kMaxFileBytes) {  // grown since
    eng::Debug::LogError(eng::Debug::Str("game service: ", path, " is too large; it is not read"));
    return std::nullopt;
  }
  return text;
}

// A copy's bytes (the cloud payload, JSON), refused past the depth limit too.
std::optional<std::string> ReadSaveBytes(const std::string& path) {
  auto bytes = ReadCloudFile(path);
  if (bytes && !eng::JsonDepthWithin(*bytes, DesktopGameServiceSdk::kMaxDepth)) {
    eng::Debug::LogError(eng::Debug::Str("game service: ", path, " nests too deep; it is not read"));
    return std::nullopt;
  }
  return bytes;
}

// A list file's entries; none for a missing or refused file.
DesktopGameServiceSdk::Entries ReadEntries(const std::string& path) {
  auto text = ReadCloudFile(path);
  if (!text) return {};
  // Callers cannot tell a missing or refused file from an empty list.
  return DesktopGameServiceSdk::ParseEntries(*text, path).value_or(DesktopGameServiceSdk::Entries{});
}

// Only control characters and DEL are refused. Bytes from 0x80 up pass, so names in UTF-8 are
// kept; the limit of 64 counts bytes, not letters.
bool PrintableName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string NewPlayerId() {
  std::random_device rd;
  char buf[33];
  // Four random 32-bit values give 8 hex digits each, at offsets 0, 8, 16 and 24. Each write also
  // puts a terminator that the next one overwrites; the last lands in buf[32], hence the 33 bytes.
  for (int i = 0; i < 32; i += 8) std::snprintf(buf + i, 9, "%08x", unsigned(rd()));
  return buf;
}
}  // namespace

// A device name that cannot be a path element is replaced by "device", so device_ can go into
// paths unchecked from here on. Devices that fall back this way share one subfolder name.
DesktopGameServiceSdk::DesktopGameServiceSdk(std::string cloudDir, std::string device)
    : dir_(std::move(cloudDir)), device_(SafeName(device) ? std::move(device) : "device") {
  eng::MakePrivateDirs(dir_);
}

std::string DesktopGameServiceSdk::DefaultCloudDir() {
  std::string set = eng::Settings::GetString("gameService.cloudDir");
  if (!set.empty()) return set;
  fs::path data = fs::path(eng::Paths::DataDir()).lexically_normal();
  // A data folder with a trailing slash has an empty file name. Without this step "/a/data/" would
  // put the cloud folder inside the data folder; with it the result is "/a/pralinor-cloud", beside
  // it.
  if (data.filename().empty()) data = data.parent_path();
  return (data.parent_path() / "pralinor-cloud").string();
}

// Empty before sign-in. The id is made on first use and written, so that later calls read the same
// one; a file that is empty or longer than 64 bytes is replaced by a new id.
std::string DesktopGameServiceSdk::UserId() const {
  if (!signedIn_) return "";
  const std::string path = dir_ + "/player_id";
  if (auto id = ReadCloudFile(path); id && !id->empty() && id->size() <= 64) return *id;
  std::string id = NewPlayerId();
  eng::WriteFileAtomic(path, id);
  return id;
}

void DesktopGameServiceSdk::Authenticate(std::function<void(bool, std::string)> done) {
  ServiceLoop::Get().Post(
      [this, done = std::move(done)] {
        // The sign-in takes effect when this task runs, not when Authenticate is called, so
        // callers should wait for the callback. The task holds a plain pointer, so this object
        // must outlive it.
        signedIn_ = true;
        if (done) done(true, "");
      },
      kLatency);
}

// Reads the whole list, changes one entry and writes everything back. With higherOnly a stored 80
// stays when 50 is reported; that still counts as kept, and the result tells only whether the file
// was written.
bool DesktopGameServiceSdk::Keep(const std::string& file, const std::string& key, double value, bool higherOnly) {
  if (!signedIn_) return false;
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [name, v] : ReadEntries(dir_ + "/" + file)) j[name] = v;
  if (!higherOnly || !j.contains(key) || j[key].get<double>() < value) j[key] = value;
  return eng::WriteFileAtomic(dir_ + "/" + file, j.dump(2));
}

std::optional<DesktopGameServiceSdk::Entries> DesktopGameServiceSdk::ParseEntries(const std::string& text,
                                                                               const std::string& file) {
  auto refuse = [&](const char* why) -> std::optional<Entries> {
    eng::Debug::LogWarning(eng::Debug::Str("game service: ", file, " ", why, "; it is read as empty"));
    return std::nullopt;
  };
  // Size and nesting are checked on the raw text, before the parser sees it. The parse runs
  // without exceptions: broken JSON gives a discarded value, which the object test refuses.
  if (text.size() > kMaxFileBytes) return refuse("is too large");
  if (!eng::JsonDepthWithin(text, kMaxDepth)) return refuse("nests too deep");
  const auto j = nlohmann::json::parse(text, nullptr, false);  // a map: an ordered one is quadratic in its keys
  if (!j.is_object()) return refuse("is not a JSON object");
  Entries out;
  int skipped = 0;
  // One bad entry costs only itself, not the file. The map behind the JSON object sorts its keys,
  // so entries come out in name order and not in the order of the file.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!PrintableName(it.key()) || !it.value().is_number() || !std::isfinite(it.value().get<double>())) {
      ++skipped;
      continue;
    }
    out.emplace_back(it.key(), it.value().get<double>());
  }
  if (skipped > 0) eng::Debug::LogWarning(eng::Debug::Str("game service: ", file, ": ", skipped, " entries skipped"));
  return out;
}

namespace {

// An achievement's name: its ladder's text with the step's threshold from
// "Table/3_gpgs"; the id itself when it is none of ours.
std::string AchievementName(const std::array<std::vector<std::string>, 4>& ids, const std::string& id) {
  for (size_t l = 0; l < ids.size(); ++l)
    for (size_t step = 0; step < ids[l].size(); ++step) {
      if (ids[l][step] != id) continue;
      int64_t threshold = int64_t(step) + 1;
      size_t seen = 0;
      // The step's row is found by counting rows of this ladder's type: step 2 takes the third
      // such row, wherever it stands in the table. With too few rows the threshold stays step + 1,
      // here 3.
      for (const GPGSAchivementData& row : Tables::Rows(&TableDataManager::achivementDatas, "the achievements list"))
        if (row.type == kAchievementLadderTypes[l] && seen++ == step) threshold = row.value;
      std::string name = ServiceOverlay::Text(kAchievementNameText + int(l));
      if (size_t at = name.find("{0}"); at != std::string::npos) name.replace(at, 3, eng::FormatNumber(threshold));
      return name;
    }
  return id;
}

}  // namespace

std::string DesktopGameServiceSdk::RowText(const Entries::value_type& entry, bool boards) {
  const auto& [name, value] = entry;
  std::string shown = name;
  if (boards) {
    const auto ids = LeaderboardIds();
    for (size_t b = 0; b < ids.size(); ++b)
      if (ids[b] == name) shown = ServiceOverlay::Text(kLeaderboardNameText + int(b));
  } else {
    shown = AchievementName(AchievementIds(), name);
  }
  // The clamp comes before the cast, because a double beyond the int64_t range, about 9.22e18, has
  // no defined result there. A stored 1e30 is shown as 9.0e18.
  const double whole = std::round(std::clamp(value, -9.0e18, 9.0e18));
  // an achievement's value is its progress in percent
  return shown + ": " + eng::FormatNumber(int64_t(whole)) + (boards ? "" : "%");
}

// Reports may arrive in any order: Keep holds the highest percent, so a late, lower one changes
// nothing. The callback gets false before sign-in or when the file cannot be written.
void DesktopGameServiceSdk::ReportProgress(const std::string& achievement, double percent,
                                           std::function<void(bool)> done) {
  ServiceLoop::Get().Post([this, achievement, percent, done = std::move(done)] {
    const bool ok = Keep("achievements.json", achievement, percent, true);
    if (done) done(ok);
  });
}

void DesktopGameServiceSdk::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
  ServiceLoop::Get().Post([this, score, board, done = std::move(done)] {
    // Scores are kept as doubles, exact up to 2^53; above that they are rounded, so
    // 9007199254740993 is kept as 9007199254740992.
    const bool ok = Keep("leaderboards.json", board, double(score), true);
    if (done) done(ok);
  });
}

void DesktopGameServiceSdk::ShowList(const std::string& title, const std::string& file) {
  ServiceOverlay* o = ServiceOverlay::Open(title, title);
  if (!o) return;
  // The list is read once, at opening; a report made while it is open shows the next time.
  Entries entries = ReadEntries(dir_ + "/" + file);
  if (entries.empty()) {
    o->SetBody(ServiceOverlay::Text(548));
  } else {
    // each row's text once, not again every time the row scrolls into view
    const bool boards = file == "leaderboards.json";
    std::vector<std::string> rows;
    rows.reserve(entries.size());
    for (const auto& e : entries) rows.push_back(RowText(e, boards));
    // Taken before the rows are moved into the callback below, which leaves this vector without
    // them.
    const int count = int(std::min<size_t>(rows.size(), size_t(std::numeric_limits<int>::max())));
    o->SetList(count, [rows = std::move(rows)](int i) { return rows[size_t(i)]; });
  }
  o->AddButton("Close", ServiceOverlay::Text(359), {0, -160}, {220, 80}, [h = eng::Handle<ServiceOverlay>(o)] {
    if (ServiceOverlay* s = h.get()) s->Close();
  });
}

void DesktopGameServiceSdk::ShowAchievementsUI() { ShowList(ServiceOverlay::Text(1), "achievements.json"); }
// The file name also tells ShowList which kind of rows it has, and must be the one ReportScore
// writes.
void DesktopGameServiceSdk::ShowLeaderboardUI() { ShowList(ServiceOverlay::Text(0), "leaderboards.json"); }

// Name and device come from the caller, who knows them from the path, not from the text. Only
// "savedAtUtc" is required, since copies are compared by age; the other two may be missing and
// stay empty or 0, but a wrong type refuses the whole copy.
std::optional<SavedGameMeta> DesktopGameServiceSdk::ParseSaveMeta(const std::string& text, const std::string& name,
                                                                  const std::string& device, const std::string& file) {
  auto refuse = [&](const char* why) -> std::optional<SavedGameMeta> {
    eng::Debug::LogWarning(eng::Debug::Str("game service: ", file, " ", why, "; that copy is skipped"));
    return std::nullopt;
  };
  if (text.size() > kMaxFileBytes) return refuse("is too large");
  if (!eng::JsonDepthWithin(text, kMaxDepth)) return refuse("nests too deep");
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return refuse("is not a JSON object");
  SavedGameMeta meta{name, "", 0, 0, device};
  const auto at = j.find("savedAtUtc");
  const auto savedAt = at != j.end() ? eng::JsonWhole<int64_t>(*at) : std::nullopt;
  if (!savedAt) return refuse("has no whole-number \"savedAtUtc\"");
  meta.savedAtUtc = *savedAt;
  if (const auto d = j.find("description"); d != j.end()) {
    if (!d->is_string()) return refuse("has a \"description\" that is not a text");
    meta.description = d->get<std::string>();
  }
  if (const auto p = j.find("playedTimeMs"); p != j.end()) {
    const auto ms = eng::JsonWhole<int64_t>(*p);
    if (!ms) return refuse("has a \"playedTimeMs\" that is not a whole number in range");
    meta.playedTimeMs = *ms;
  }
  return meta;
}

std::string DesktopGameServiceSdk::SavePath(const std::string& device, const std::string& name, const char* ext) const {
  return dir_ + "/saves/" + device + "/" + name + ext;
}

void DesktopGameServiceSdk::OpenSavedGame(const std::string& name, std::function<void(bool, SavedGameMeta)> done) {
  ServiceLoop::Get().Post(
      [this, name, done = std::move(done)] {
        RunRequest("opening a saved game", done, [&](auto answer) {
          // This stands when no device has a usable copy: the request still succeeds, with a save
          // time of 0 and this device's name, and ReadSavedGame then finds no bytes if none were
          // written.
          SavedGameMeta meta{name, "", 0, 0, device_};
          if (!signedIn_ || !SafeName(name)) {
            answer(false, meta);
            return;
          }
          std::vector<SavedGameMeta> copies;
          std::error_code ec;
          // With the error code a missing "saves" folder, as before the first commit, gives an
          // empty loop and not an exception.
          for (const auto& d : fs::directory_iterator(dir_ + "/saves", ec)) {
            const std::string device = d.path().filename().string();
            if (!SafeName(device)) continue;
            const std::string file = SavePath(device, name, ".json");
            auto text = ReadCloudFile(file);
            auto copy = text ? ParseSaveMeta(*text, name, device, file) : std::nullopt;
            if (!copy) continue;
            // a copy whose bytes cannot be read is skipped, so that a newer
            // broken one never hides the newest one that loads
            const auto bytes = ReadSaveBytes(SavePath(device, name, ".bin"));
            if (!bytes || bytes->empty()) {
              eng::Debug::LogWarning(eng::Debug::Str("game service: ", SavePath(device, name, ".bin"),
                                                     " cannot be read; that copy is skipped"));
              continue;
            }
            copies.push_back(std::move(*copy));
          }
          // Pointers are taken only once the vector is complete, as a push_back could move its
          // elements and leave earlier pointers dangling.
          std::vector<const SavedGameMeta*> ptrs;
          for (const auto& c : copies) ptrs.push_back(&c);
          if (const SavedGameMeta* newest = NewestSavedGame(ptrs)) meta = *newest;
          answer(true, meta);
        }, false, SavedGameMeta{name, "", 0, 0, device_});
      },
      kLatency);
}

void DesktopGameServiceSdk::ReadSavedGame(const SavedGameMeta& meta, std::function<void(bool, std::string)> done) {
  ServiceLoop::Get().Post(
      [this, meta, done = std::move(done)] {
        RunRequest("reading a saved game", done, [&](auto answer) {
          // The device is checked as well as the name, because both come in with the caller's
          // metadata and become parts of the path.
          if (!signedIn_ || !SafeName(meta.name) || !SafeName(meta.device)) {
            answer(false, std::string());
            return;
          }
          // A saved game never written reads as no bytes.
          const std::string path = SavePath(meta.device, meta.name, ".bin");
          std::error_code ec;
          auto bytes = ReadSaveBytes(path);
          // A file that exists but was refused is a failure. Answered as no bytes, it would look
          // like a game never saved.
          if (!bytes && fs::exists(path, ec)) {
            answer(false, std::string());
            return;
          }
          answer(true, bytes.value_or(""));
        }, false, std::string());
      },
      kLatency);
}

void DesktopGameServiceSdk::CommitSavedGame(const SavedGameMeta& meta, int64_t playedTimeMs,
                                            const std::string& description, const std::string& bytes,
                                            std::function<void(bool, SavedGameMeta)> done) {
  ServiceLoop::Get().Post(
      [this, meta, playedTimeMs, description, bytes, done = std::move(done)] {
        RunRequest("writing a saved game", done, [&](auto answer) {
          // The copy is booked under device_, even when meta came from another device, whose own
          // copy stays as it was. The time is taken once, so the file and the answer agree.
          SavedGameMeta written{meta.name, description, playedTimeMs, ClockTicks::SystemUtcNow(), device_};
          bool ok = signedIn_ && SafeName(meta.name);
          if (ok) {
            eng::MakePrivateDirs(dir_ + "/saves/" + device_);
            nlohmann::json j = {{"description", description},
                                {"playedTimeMs", playedTimeMs},
                                {"savedAtUtc", written.savedAtUtc}};
            // Bytes first: metadata names a copy only once the copy is whole.
            ok = eng::WriteFileAtomic(SavePath(device_, meta.name, ".bin"), bytes) &&
                 eng::WriteFileAtomic(SavePath(device_, meta.name, ".json"), j.dump(2));
          }
          // The callback gets the new metadata either way; only the flag tells whether both files
          // were written.
          answer(ok, written);
        }, false, SavedGameMeta{meta.name, description, playedTimeMs, 0, device_});
      },
      kLatency);
}
