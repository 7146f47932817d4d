#pragma once
// The continue offer of a lost level: free on the first 20 stages, free by a
// rewarded video on the first failure of an attempt, otherwise for coins at
// a price that rises with the failures; giving up leads to game over.
#include <array>

#include "core/BackBaseDialog.h"
#include "core/PlayerRecord.h"
#include "engine/Label.h"
#include "engine/UIButton.h"

class GameContinuePop : public BackBaseDialog {
 public:
  static constexpr int kFreeStageLimit = 20;

  // The coin price of the continue at a failure number (1, 2, 3 or more).
  static int Price(int failCnt);
  // The info text of a continue type.
  static int InfoText(int continueType);

  eng::Handle<eng::Label> nowgold, infotxt, endgame, keepplay, continuegoldlabel, title;
  std::array<eng::Handle<eng::Node>, 7> continuelist;
  eng::Handle<eng::Node> continugold, freecontinue, SadGirl;
  int continueType = 0;
  int failCnt = 0;
  int continueGold = 0;
  bool acted = false;  // continue or give up pressed in this offer

  void BindLayout();
  void OnInit() override;
  void NeedGold();
  void Click_Continue();
  void Click_EndGame();
  void continugoldchk();
  void ShowSadGirlAnim() { SetSad(true); }
  void HideSadGirlAnim() { SetSad(false); }
  void nowGoldSetting();
  void BackButtonClick() override {}
  // The balance follows the record while the offer is shown (coins bought in
  // the shop over it show when the shop closes).
  void OnShown() override;
  void OnHidden() override;

 private:
  void SetSad(bool on);
  void Continue();
  bool VideoOffered() const;
  PlayerRecord::Listener record_;
};
