#pragma once
// The daily gift: a seven-day calendar of rewards from "Table/6_daily_gift",
// one claim a calendar day, doubled for a rewarded video; the grant plays the
// world map's gain animations and gives a day's second reward 0.6 s later.
// Layout "UI/DailyGiftPopup", one day "UI/DailyGiftSlot".
#include <cstdint>
#include <functional>
#include <vector>

#include "core/BackBaseDialog.h"
#include "core/TableRows.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "meta/DailyGift.h"

// One day.
class DailyGifSlot : public eng::Node {
 public:
  eng::Handle<eng::Node> coverSprite, checkSprite, shiningSprite;
  eng::Handle<eng::Sprite> itemSprite1, itemSprite2;
  eng::Handle<eng::Label> countLabel1, countLabel2, dayLabel;
  eng::Handle<eng::UIButton> getButton;
  eng::Handle<eng::Sprite> getButtonSprite;
  bool buttonPop = false;  // the claim button's animator parameter
  std::function<void()> onGetButtonAction;
  int slotNum = 0;

  static DailyGifSlot* Create(eng::Node* parent, int slotNum);
  void Init(int slot, const DailyGiftData& data, std::function<void()> action);
  void SetReceived();
  void ActiveGetButton(bool enabled);
  void ReceiveButtonClicked();
  bool buttonOn() const;
  // Sizes a reward sprite for its type and day.
  void SetItemSprite(eng::Sprite* sprite, int type, const std::string& name);
};

class DailyGiftPop : public BackBaseDialog {
 public:
  eng::Handle<eng::Label> title, button;
  eng::Handle<eng::UIButton> closeButton;
  std::vector<eng::Handle<DailyGifSlot>> slots;
  int NewGiftIdx = 0;
  std::vector<DailyGiftData> datas;

  void BindLayout();
  void OnInit() override;
  void SetSlots();
  void BackButtonClick() override { Close(); }
  // The claim button's handler: asks whether to double the gift.
  void OnClaim();
  void ShowRewardAnim(bool isAdReward);

 private:
  eng::Routine ConfirmRoutine();
};
