#pragma once
// The result popup of a cleared level: the stars of the clear, the stage's
// record and best stars, star gold for stars earned for the first time, the
// star total and the unlock of the next stage, all on disk before it can be
// left; then the stars one after another with their gold, a new best, and
// retry, next and exit.
#include <array>
#include <cstdint>

#include "core/BackBaseDialog.h"
#include "engine/Label.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

class LevelData;

class GameResultPop : public BackBaseDialog {
 public:
  static constexpr int kVideoMultiplier = 5;

  std::array<eng::Handle<eng::Node>, 3> m_resultstar;
  std::array<eng::Handle<eng::Node>, 3> rewardgoldlist;
  std::array<eng::Handle<eng::Label>, 3> rewardgoldtxtlist;
  eng::Handle<eng::Label> rewardgold, myscore, titletxt, nextlabel;
  eng::Handle<eng::Node> newscore, AdObj, AdCoverObj, rotatingLight;
  eng::Handle<eng::Node> nativeUI;  // the native-ad layout's panel holder, else none
  eng::Handle<eng::UIButton> restart, nextlevel, exitButton;
  int starcnt = 1, nowcnt = 0, nowgold = 0, addgold = 0;
  int64_t nowscore = 0, bestscore = 0;
  int beforestarcnt = 0, bestStarCnt = 0, totalrewardgold = 0, StartCount = 0;
  std::array<int, 3> rewardstarlist{};
  bool resultskipchk = false, nextlevelclickchk = false;
  bool leaving = false;  // retry, next or exit pressed: later taps do nothing

  void BindLayout();
  // Every opening starts the stars; made but not opened (the native-ad layout
  // lending its panel), the popup shows and books nothing.
  void OnInit() override;
  void BackButtonClick() override { PlayExit(); }
  eng::Node* NativeUI() const { return nativeUI.get(); }

  void ResultStarNext();
  void starEffect();
  void RewardGoldSetting();
  void BgClickEvent();
  void restartclick();
  void nextlevelclick();
  void PlayExit();
  void OnAdditionalCoinButtonClick();

 private:
  void Bookkeeping(int stage);
  void ShowStar(int i);
  void Shake();
  void ShowButtons();
  eng::Routine StarRoutine();
  eng::Routine CountUpStep();
  eng::Routine ButtonRoutine();
  eng::Routine BestScoreRoutine();
  eng::Routine FlushAfterDriver();
  eng::RoutineHandle stars_, countUp_, bestScore_;
  int bookedSerial_ = -1;
  bool videoPaid_ = false;
};
