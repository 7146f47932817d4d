#include "services/DesktopGameServiceSdk.h"

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "core/ClockTicks.h"
#include "engine/Debug.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "services/ServiceLoop.h"
#include "services/ServiceOverlay.h"

namespace fs = std::filesystem;

namespace {
// Saved-game names and device names become file names: nothing else gets in.
bool SafeName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

nlohmann::json ReadJson(const std::string& path) {
  auto text = eng::ReadFile(path);
  if (!text) return nlohmann::json::object();
  auto j = nlohmann::json::parse(*text, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

std::string NewPlayerId() {
  std::random_device rd;
  char buf[33];
  for (int i = 0; i < 32; i += 8) std::snprintf(buf + i, 9, "%08x", unsigned(rd()));
  return buf;
}
}  // namespace

DesktopGameServiceSdk::DesktopGameServiceSdk(std::string cloudDir, std::string device)
    : dir_(std::move(cloudDir)), device_(SafeName(device) ? std::move(device) : "device") {
  std::error_code ec;
  fs::create_directories(dir_, ec);
}

std::string DesktopGameServiceSdk::DefaultCloudDir() {
  std::string set = eng::Settings::GetString("gameService.cloudDir");
  if (!set.empty()) return set;
  fs::path data = fs::path(eng::Paths::DataDir()).lexically_normal();
  if (data.filename().empty()) data = data.parent_path();
  return (data.parent_path() / "pralinor-cloud").string();
}

std::string DesktopGameServiceSdk::UserId() const {
  if (!signedIn_) return "";
  const std::string path = dir_ + "/player_id";
  if (auto id = eng::ReadFile(path); id && !id->empty()) return *id;
  std::string id = NewPlayerId();
  eng::WriteFileAtomic(path, id);
  return id;
}

void DesktopGameServiceSdk::Authenticate(std::function<void(bool, std::string)> done) {
  ServiceLoop::Get().Post(
      [this, done = std::move(done)] {
        signedIn_ = true;
        if (done) done(true, "");
      },
      kLatency);
}

bool DesktopGameServiceSdk::Keep(const std::string& file, const std::string& key, double value, bool higherOnly) {
  if (!signedIn_) return false;
  nlohmann::json j = ReadJson(dir_ + "/" + file);
  if (!higherOnly || !j.contains(key) || !j[key].is_number() || j[key].get<double>() < value) j[key] = value;
  return eng::WriteFileAtomic(dir_ + "/" + file, j.dump(2));
}

void DesktopGameServiceSdk::ReportProgress(const std::string& achievement, double percent,
                                           std::function<void(bool)> done) {
  ServiceLoop::Get().Post([this, achievement, percent, done = std::move(done)] {
    const bool ok = Keep("achievements.json", achievement, percent, true);
    if (done) done(ok);
  });
}

void DesktopGameServiceSdk::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
  ServiceLoop::Get().Post([this, score, board, done = std::move(done)] {
    const bool ok = Keep("leaderboards.json", board, double(score), true);
    if (done) done(ok);
  });
}

void DesktopGameServiceSdk::ShowList(const std::string& title, const std::string& file) {
  ServiceOverlay* o = ServiceOverlay::Open(title, title);
  if (!o) return;
  std::string text;
  const nlohmann::json list = ReadJson(dir_ + "/" + file);
  for (auto it = list.begin(); it != list.end(); ++it) text += it.key() + ": " + it.value().dump() + "\n";
  o->SetBody(text.empty() ? ServiceOverlay::Text(538) : text);
  o->AddButton("Close", ServiceOverlay::Text(359), {0, -160}, {220, 80}, [h = eng::Handle<ServiceOverlay>(o)] {
    if (ServiceOverlay* s = h.get()) s->Close();
  });
}

void DesktopGameServiceSdk::ShowAchievementsUI() { ShowList(ServiceOverlay::Text(1), "achievements.json"); }
void DesktopGameServiceSdk::ShowLeaderboardUI() { ShowList(ServiceOverlay::Text(0), "leaderboards.json"); }

std::string DesktopGameServiceSdk::SavePath(const std::string& device, const std::string& name, const char* ext) const {
  return dir_ + "/saves/" + device + "/" + name + ext;
}

void DesktopGameServiceSdk::OpenSavedGame(const std::string& name, std::function<void(bool, SavedGameMeta)> done) {
  ServiceLoop::Get().Post(
      [this, name, done = std::move(done)] {
        SavedGameMeta meta{name, "", 0, 0, device_};
        if (!signedIn_ || !SafeName(name)) {
          if (done) done(false, meta);
          return;
        }
        std::vector<SavedGameMeta> copies;
        std::error_code ec;
        for (const auto& d : fs::directory_iterator(dir_ + "/saves", ec)) {
          const std::string device = d.path().filename().string();
          if (!SafeName(device)) continue;
          nlohmann::json j = ReadJson(SavePath(device, name, ".json"));
          if (!j.contains("savedAtUtc") || !j["savedAtUtc"].is_number_integer()) continue;
          copies.push_back({name, j.value("description", ""), j.value("playedTimeMs", int64_t(0)),
                            j["savedAtUtc"].get<int64_t>(), device});
        }
        std::vector<const SavedGameMeta*> ptrs;
        for (const auto& c : copies) ptrs.push_back(&c);
        if (const SavedGameMeta* newest = NewestSavedGame(ptrs)) meta = *newest;
        if (done) done(true, meta);
      },
      kLatency);
}

void DesktopGameServiceSdk::ReadSavedGame(const SavedGameMeta& meta, std::function<void(bool, std::string)> done) {
  ServiceLoop::Get().Post(
      [this, meta, done = std::move(done)] {
        if (!signedIn_ || !SafeName(meta.name) || !SafeName(meta.device)) {
          if (done) done(false, "");
          return;
        }
        // A saved game never written reads as no bytes.
        auto bytes = eng::ReadFile(SavePath(meta.device, meta.name, ".bin"));
        if (done) done(true, bytes.value_or(""));
      },
      kLatency);
}

void DesktopGameServiceSdk::CommitSavedGame(const SavedGameMeta& meta, int64_t playedTimeMs,
                                            const std::string& description, const std::string& bytes,
                                            std::function<void(bool, SavedGameMeta)> done) {
  ServiceLoop::Get().Post(
      [this, meta, playedTimeMs, description, bytes, done = std::move(done)] {
        SavedGameMeta written{meta.name, description, playedTimeMs, ClockTicks::SystemUtcNow(), device_};
        bool ok = signedIn_ && SafeName(meta.name);
        if (ok) {
          std::error_code ec;
          fs::create_directories(dir_ + "/saves/" + device_, ec);
          nlohmann::json j = {{"description", description},
                              {"playedTimeMs", playedTimeMs},
                              {"savedAtUtc", written.savedAtUtc}};
          // Bytes first: metadata names a copy only once the copy is whole.
          ok = eng::WriteFileAtomic(SavePath(device_, meta.name, ".bin"), bytes) &&
               eng::WriteFileAtomic(SavePath(device_, meta.name, ".json"), j.dump(2));
        }
        if (done) done(ok, written);
      },
      kLatency);
}
