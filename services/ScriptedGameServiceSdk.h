#pragma once
// A game service that tests drive: scripted sign-in answers, failing steps of
// the saved-games store, and copies of a saved game from other devices.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "services/GameServiceSdk.h"

class ScriptedGameServiceSdk : public GameServiceSdk {
 public:
  struct Copy {
    SavedGameMeta meta;
    std::string bytes;
  };

  bool authenticated = false;
  std::string userId = "player-1";
  std::deque<bool> signInAnswers;  // empty: sign-ins succeed
  bool failOpen = false, failRead = false, failCommit = false;
  double latency = 0;
  // Saved games by name, then by device; "this" is the device the game runs on.
  std::map<std::string, std::map<std::string, Copy>> saves;
  std::map<std::string, double> achievements;  // id → percent
  std::map<std::string, int64_t> scores;       // board → last score posted
  std::vector<std::string> calls;
  // The clock of the saves (UTC ticks); tests step it.
  int64_t nowUtc = 0;

  bool IsAuthenticated() const override { return authenticated; }
  std::string UserId() const override { return authenticated ? userId : ""; }
  void Authenticate(std::function<void(bool, std::string)> done) override;
  void SignOut() override;
  void ShowAchievementsUI() override { calls.push_back("achievementsUI"); }
  void ShowLeaderboardUI() override { calls.push_back("leaderboardUI"); }
  void ReportProgress(const std::string& achievement, double percent, std::function<void(bool)> done) override;
  void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override;
  void OpenSavedGame(const std::string& name, std::function<void(bool, SavedGameMeta)> done) override;
  void ReadSavedGame(const SavedGameMeta& meta, std::function<void(bool, std::string)> done) override;
  void CommitSavedGame(const SavedGameMeta& meta, int64_t playedTimeMs, const std::string& description,
                       const std::string& bytes, std::function<void(bool, SavedGameMeta)> done) override;
};
