#pragma once
// What the game uses of the platform game service: sign-in, achievements,
// leaderboards and saved games. Every callback comes on the main loop
// (ServiceLoop), never inside the call.
#include <cstdint>
#include <functional>
#include <array>
#include <string>
#include <vector>

// One saved game as the service describes it.
// The three leaderboards' ids (best score, stage reached, total stars): the
// setting "gameService.leaderboardIds", else the desktop service's names. Row
// kLeaderboardNameText + i of the text table names board i.
std::array<std::string, 3> LeaderboardIds();
inline constexpr int kLeaderboardNameText = 640;
// The achievements' ids, ladder by ladder (stages cleared, stars collected,
// cascade combo, level score; their types in "Table/3_gpgs" below), step by
// step: the setting "gameService.achievementIds", else the desktop service's
// names. Row kAchievementNameText + ladder of the text table names a step,
// with "{0}" for its threshold.
std::array<std::vector<std::string>, 4> AchievementIds();
inline constexpr int kAchievementLadderTypes[4] = {0, 2, 3, 4};
inline constexpr int kAchievementNameText = 643;

struct SavedGameMeta {
  std::string name;
  std::string description;
  int64_t playedTimeMs = 0;
  int64_t savedAtUtc = 0;  // clock ticks (UTC) of the save; 0: never written
  std::string device;      // which device's copy
};

// The copy a conflict keeps: the one saved last by the full date and time,
// then the longer play time; none when there is none.
const SavedGameMeta* NewestSavedGame(const std::vector<const SavedGameMeta*>& copies);

class GameServiceSdk {
 public:
  virtual ~GameServiceSdk() = default;

  virtual void Activate() {}
  virtual bool IsAuthenticated() const = 0;
  virtual std::string UserId() const = 0;
  virtual void Authenticate(std::function<void(bool success, std::string message)> done) = 0;
  virtual void SignOut() = 0;
  virtual void ShowAchievementsUI() = 0;
  virtual void ShowLeaderboardUI() = 0;
  virtual void ReportProgress(const std::string& achievement, double percent, std::function<void(bool)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) = 0;

  // Opens a saved game; when copies of several devices differ the one saved
  // last (by full date and time) wins.
  virtual void OpenSavedGame(const std::string& name, std::function<void(bool ok, SavedGameMeta)> done) = 0;
  virtual void ReadSavedGame(const SavedGameMeta& meta, std::function<void(bool ok, std::string bytes)> done) = 0;
  virtual void CommitSavedGame(const SavedGameMeta& meta, int64_t playedTimeMs, const std::string& description,
                               const std::string& bytes, std::function<void(bool ok, SavedGameMeta)> done) = 0;
};
