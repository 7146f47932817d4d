#pragma once
// The coin shop: the coin packs of "Table/1_shop_price" at their normal or
// super-sale amount, bought through the store interface; the shop's own coin
// counter with its count-up; free coins or boosters for a rewarded video on
// the reward cursor it shares with the world map. Layout "UI/ShopPopup".
#include <vector>

#include "core/PlayerRecord.h"
#include "core/BackBaseDialog.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

class ShopPop;

// One catalogue row.
class ShopItem : public eng::Node {
 public:
  eng::Handle<eng::Label> paylabel, goldlabel, salegold, beforesalegold;
  eng::Handle<eng::Sprite> goldicon;
  eng::Handle<eng::Node> shopsale, mostpopular, bestvalue;
  eng::Handle<eng::UIButton> m_button;
  int itemindex = 0;
  bool isNoShopItem = false;  // not a coin pack: shows no amounts, sells nothing
  eng::Handle<ShopPop> shop;

  static ShopItem* Create(eng::Node* parent, const std::string& name);
  void Init(int index);
  void GoldSetting(int gold);
  void SaleGoldSetting(int beforeglod, int nowgold);
  void PaySetting(const std::string& pay);
  void displaymostpopular();
  void BuyCoinClick();
};

class ShopPop : public BackBaseDialog {
 public:
  static constexpr float kRowHeight = 96;

  std::vector<eng::Handle<ShopItem>> rows;
  eng::Handle<eng::Label> saletime, titletxt, m_nowgold, freecointime;
  eng::Handle<eng::Node> buycoin, freecoineffect;  // buycoin: the coins of a purchase, until counted in
  eng::Handle<eng::UIButton> freecoin, exitButton;
  bool freeIdleAni = false, freeIdleStop = true;  // the free-coin button's animator parameters

  int nowMoney = 0;
  int addmoney = 0;
  int movegab = 0;
  bool isAnimating = false;

  void BindLayout();
  void OnInit() override;
  void FreeCoinSetting();
  void freecoindisplay();
  void DisableAdButton();
  void freecoinclick();
  void ZephrinAdsRewardResult();
  void GoldSetting(int rewardmoney);
  void AddMyGold();
  void ShopPopSetting() { GridSetting(); }
  void SetRemainTimeText(const std::string& text);
  void saletimedisplay(const std::string& text);
  void BackButtonClick() override;
  void ExitClick();
  bool countingUp() const { return countingUp_; }
  // The balance label follows the record while the shop is shown, except
  // while its own coins fly and count up.
  void OnShown() override;
  void OnHidden() override;

 private:
  void GridSetting();
  void ShowBalance();
  bool countingUp_ = false;
  PlayerRecord::Listener record_;
};
