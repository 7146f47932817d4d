#pragma once
// The game service: sign-in, the four achievement ladders, the three
// leaderboards and the cloud save "rf_sd" of the whole save record. The
// signed-in state is the service's own; the record's LoginChk follows it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Current.h"
#include "core/GameData.h"
#include "core/Indicator.h"
#include "engine/Node.h"
#include "services/GameServiceSdk.h"

class GPGS_Manager : public eng::Node {
 public:
  enum class SaveGameType { None = 0, Save = 1, Load = 2 };
  static constexpr const char* kSaveName = "rf_sd";
  // A payload past this size is not a save record of ours.
  static constexpr size_t kMaxPayloadBytes = 256 * 1024;

  std::shared_ptr<GameServiceSdk> sdk;
  SaveGameType m_SaveGameChk = SaveGameType::None;
  // Achievement identifiers of each ladder, by step (settings): stages
  // cleared, stars collected, cascade combo, level score.
  std::array<std::vector<std::string>, 4> achievementIds;
  // Best score, stage reached, total stars (settings).
  std::array<std::string, 3> leaderboardIds;

  // Reads the identifiers from the settings.
  void LoadIdentifiers();

  void Awake() override;

  bool SignedIn() const { return sdk && sdk->IsAuthenticated(); }
  void LoginGPGS();
  void LoginCallBackGPGS(bool success, const std::string& message);
  void LogoutGPGS();
  void ShowAchievementsUI();
  void ShowLeaderboardUI();
  void ReportProgress(const std::string& id, double percent);
  void ReportScore(const std::string& board, int64_t score);
  void TestResetupPopups();

  // The end-of-level reports; nothing while signed out.
  void UpdateLeaderBoard(int type, int value);
  void CompareAchivenment(int type, int value);
  void UpdateAchivement(int type);

  // The cloud save's entry point.
  void OpenSavedGame(const std::string& name, SaveGameType op, bool signInAllowed, IndicatorType indicator);
  bool busy() const { return busy_; }

  // The record the service reads and replaces: the game manager's, else one of
  // its own (tests, tools).
  GameData& Record();
  // The popup's pending screens: the game manager's flags, else these.
  bool& AchievementsAsked();
  bool& LeaderboardsAsked();

 private:
  void OnOpenedToSave(bool ok, const SavedGameMeta& meta);
  void OnOpenedToRead(bool ok, const SavedGameMeta& meta);
  void OnRead(bool ok, const std::string& bytes);
  void OnWritten(bool ok);
  void Busy(bool on);
  static void Notice(int textIndex, const char* code = "");
  int* LadderPosition(int type, const char** key);

  IndicatorType indicator_ = IndicatorType::Circle;
  bool busy_ = false;
  GameData ownRecord_;
  bool ownAchievementsAsked_ = false, ownLeaderboardsAsked_ = false;
};
