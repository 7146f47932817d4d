#pragma once
// The booster purchase: one pack of four of a booster for coins (price rows 4
// to 6 of the in-game price table), or the coin shop when the coins do not
// reach. While it is shown during a level the board takes no touches.
#include <optional>
#include <vector>

#include "board/BoardTypes.h"
#include "core/BackBaseDialog.h"
#include "engine/Label.h"

class ItemBuyPop : public BackBaseDialog {
 public:
  static constexpr int kPackSize = 4;
  static constexpr int kTitleText = 185, kBuyText = 186, kNameText = 48, kInfoText = 51;

  eng::Handle<eng::Label> titletxt, itemname, iteminfo, buylabel, itempricelabel;
  std::vector<eng::Handle<eng::Node>> itemeffectlist;
  int itemprice = 0;
  int itemkind = 0;
  bool hasPrice = false;

  // The coins a pack of the booster costs; none without its price row.
  static std::optional<int> PackPrice(int booster);

  void BindLayout();
  void OnInit() override {}
  void SetItem(int index);
  void itembuy();
  void BackButtonClick() override { Close(); }
  void OnShown() override;
  void OnHidden() override;

 private:
  bool acted_ = false;  // one answer per opening
  bool touchSaved_ = false;
  TouchState savedTouch_ = TouchState::Switching;
};
