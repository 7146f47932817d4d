#pragma once
// The desktop's game service. Its "servers" are a folder outside the
// player's data folder (by default "pralinor-cloud" beside it), so a wiped
// data folder finds its cloud again, and data folders of several devices can
// share one account: each device writes its own copy of a saved game and the
// one saved last wins a conflict. Sign-in is local and always succeeds; it
// lasts for the run.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/GameServiceSdk.h"

class DesktopGameServiceSdk : public GameServiceSdk {
 public:
  static constexpr double kLatency = 0.3;

  DesktopGameServiceSdk(std::string cloudDir, std::string device);
  // The cloud folder of a data folder: the setting "gameService.cloudDir", else
  // "pralinor-cloud" beside the data folder.
  static std::string DefaultCloudDir();
  // A copy's metadata file ("<name>.json" of a device): the save time a whole
  // number, the description a text and the played time a whole number of
  // milliseconds (both may be left out); nullopt, with a log line naming the
  // file, when it is anything else.
  static std::optional<SavedGameMeta> ParseSaveMeta(const std::string& text, const std::string& name,
                                                    const std::string& device, const std::string& file);
  // Every file of the cloud folder is outside input: refused past these, with
  // a log line naming it.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  static constexpr int kMaxDepth = 8;
  // leaderboards.json and achievements.json: names and numbers, by name
  // (sorted). An entry that is not a number under a short printable name is
  // skipped (the count logged); nullopt, logged, for a file that is not a JSON
  // object within the bounds.
  using Entries = std::vector<std::pair<std::string, double>>;
  static std::optional<Entries> ParseEntries(const std::string& text, const std::string& file);
  // A row of a list's panel ("name: 14,540"): a board by its name in the
  // text table, an achievement by its ladder's, with its progress in percent.
  // The panel scrolls through every row.
  static std::string RowText(const Entries::value_type& entry, bool boards);

  bool IsAuthenticated() const override { return signedIn_; }
  std::string UserId() const override;
  void Authenticate(std::function<void(bool, std::string)> done) override;
  void SignOut() override { signedIn_ = false; }
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;
  void ReportProgress(const std::string& achievement, double percent, std::function<void(bool)> done) override;
  void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override;
  void OpenSavedGame(const std::string& name, std::function<void(bool, SavedGameMeta)> done) override;
  void ReadSavedGame(const SavedGameMeta& meta, std::function<void(bool, std::string)> done) override;
  void CommitSavedGame(const SavedGameMeta& meta, int64_t playedTimeMs, const std::string& description,
                       const std::string& bytes, std::function<void(bool, SavedGameMeta)> done) override;

 private:
  std::string SavePath(const std::string& device, const std::string& name, const char* ext) const;
  bool Keep(const std::string& file, const std::string& key, double value, bool higherOnly);
  void ShowList(const std::string& title, const std::string& file);
  std::string dir_, device_;
  bool signedIn_ = false;
};
