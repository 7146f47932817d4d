#pragma once
// The reward box that may fly once across the level's screen (from stage 23,
// in 12 % of the level starts). A tap on it offers its reward (coins, a
// booster or moves, drawn by weight from "Table/5_flyingbox") for a rewarded
// video; only a video watched to its end for that very tap pays.
#include <array>
#include <optional>
#include <vector>

#include "core/TableRows.h"
#include "engine/Node.h"
#include "engine/Tween.h"

namespace eng { class Random; class UIButton; }

class InGameRandomFlyingBox : public eng::Node {
 public:
  static constexpr int kFirstStage = 23;

  eng::Handle<eng::Node> shaftTrans, boxObj, effect;
  std::array<eng::Handle<eng::Node>, 3> uiIngame_ChshItemEffects;
  int showingTime = 7;
  int startDelayTiemMin = 10;
  int startDelayTiemMax = 60;
  int additionalStartDelayTime = 3;
  int maxCount = 1;
  int appearRate = 12;
  bool isPalying = false;
  int startDelayTiem = 30;
  std::optional<FlyingBoxData> currentReward;
  double currentTime = 0;
  int currentCount = 0;
  // The draws of the box; the rules' stream unless set. Whether it comes and
  // what it pays (moves, boosters) change the game, and where it flies decides
  // which cells it covers from a touch: none of it may follow the effects.
  eng::Random* random = nullptr;

  // The row a weighted draw picks: the first whose running sum of weights is
  // above r (r in [0, sum - 1]); the last row when every weight is 0; none
  // for an empty table.
  static std::optional<FlyingBoxData> PickReward(std::vector<FlyingBoxData>& rows, int r, bool second);
  // The booster index a booster row's kind names by its digits ("item_02": 1);
  // -1 when it has no digits or names no booster.
  static int BoosterOfKind(const std::string& kind);

  void Build();
  void Awake() override;
  void Update() override;
  void Init();
  void ShowBox(bool second);
  void SetCurrentReward(bool second);
  void OnBoxClicked();
  void DisableUIEffects();
  // Pays a reward (the video for it was watched).
  void GetReward(const FlyingBoxData& reward);
  void AddGold(int amount);

 private:
  eng::Random& Rng();
  void ShowAd(FlyingBoxData reward, int serial);
  void Close();
  void Hide();
  eng::TweenRef twSequence;
  bool flying_ = false;
  int serial_ = 0;  // goes up at every level start and every tap
};
