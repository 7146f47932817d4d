/*
 * Sells a pack of boosters for coins and sends the player to the coin shop when the payment fails.
 * SetItem chooses the booster, looks up its price and allows one purchase; itembuy then spends,
 * grants, saves and closes. OnShown and OnHidden bracket this by locking the board's touches and
 * giving back the earlier touch state.
 */
#include "ingame/ItemBuyPop.h"

#include <string>

#include "core/DialogManager.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceRequests.h"
#include "engine/Debug.h"
#include "ingame/PopupParts.h"
#include "ingame/UIInGame.h"

namespace {
bool OnLevelScreen() {
  GameManager* gm = Current<GameManager>();
  return gm && gm->GetGameState() == GAMESTATE::InGame;
}
}  // namespace

void ItemBuyPop::BindLayout() {
  titletxt = DialogLayout::Find<eng::Label>(this, "titletxt");
  itemname = DialogLayout::Find<eng::Label>(this, "itemname");
  iteminfo = DialogLayout::Find<eng::Label>(this, "iteminfo");
  buylabel = DialogLayout::Find<eng::Label>(this, "buylabel");
  itempricelabel = DialogLayout::Find<eng::Label>(this, "itempricelabel");
  itemeffectlist.clear();
  for (int i = 0; i < 3; ++i) itemeffectlist.emplace_back(FindDescendant("itemeffect" + std::to_string(i)));
  popup::Bind(this, "buyButton", &ItemBuyPop::itembuy);
  popup::Bind(this, "closeButton", &ItemBuyPop::BackButtonClick);
}

// Booster 0 reads row 4 and booster 2 reads row 6. The test for a negative booster is needed
// besides the row test, since -1 would give row 3, which may well exist but belongs to something
// else.
std::optional<int> ItemBuyPop::PackPrice(int booster) {
  const TableDataManager* t = Current<TableDataManager>();
  const size_t row = size_t(booster + 4);
  if (!t || booster < 0 || row >= t->inGamePriceDatas.size()) return std::nullopt;
  return t->inGamePriceDatas[row].buyprice;
}

// Has to run for each opening, because this is where the one-purchase lock is released. Texts are
// numbered by booster: booster 2 takes name 50 and info 53.
void ItemBuyPop::SetItem(int i) {
  itemkind = i;
  acted_ = false;
  for (size_t k = 0; k < itemeffectlist.size(); ++k) popup::Show(itemeffectlist[k], int(k) == i);
  popup::SetText(titletxt, popup::Text(kTitleText));
  popup::SetText(buylabel, popup::Text(kBuyText));
  popup::SetText(itemname, popup::Text(kNameText + i));
  popup::SetText(iteminfo, popup::Text(kInfoText + i));
  const std::optional<int> price = PackPrice(i);
  hasPrice = price.has_value();
  itemprice = price.value_or(0);
  // A missing price shows as "-" and not as 0, and hasPrice stays false so that itembuy refuses
  // instead of giving the pack away.
  if (!hasPrice) eng::Debug::LogError("ItemBuyPop : no price row " + std::to_string(i + 4) + " for booster " + std::to_string(i));
  popup::SetText(itempricelabel, hasPrice ? std::to_string(itemprice) : std::string("-"));
}

void ItemBuyPop::itembuy() {
  // a second tap while the popup closes buys nothing more
  if (acted_ || closePending()) return;
  GameData* d = popup::Data();
  if (!d || !hasPrice || itemkind < 0 || itemkind >= int(d->MyItemCnt.size())) {
    eng::Debug::LogError("ItemBuyPop : the purchase of booster " + std::to_string(itemkind) + " is refused (no price)");
    return;
  }
  acted_ = true;
  if (!PlayerRecord::Spend(*d, Holding::Coins(), itemprice)) {
    // nothing changed; the slot under the popup shows the record as it is
    if (UIInGame* ui = Current<UIInGame>()) ui->UpdateCashItemSlot(itemkind);
    Close();
    if (DialogManager* dm = Current<DialogManager>()) dm->Open(DialogIds::ShopPopup);
  } else {
    popup::Play("buy");
    PlayerRecord::Grant(*d, Holding::Booster(itemkind), kPackSize);
    // Saved after both the payment and the grant, so the stored record does not hold one without
    // the other.
    SecurityPlayerPrefs::Save();
    const eng::Label* name = itemname.get();
    ServiceRequests::Get().LogEvent_UseGold(popup::StageInPlay(), name ? name->text() : std::string(), itemprice);
    Close();
  }
}

void ItemBuyPop::OnShown() {
  BackBaseDialog::OnShown();
  // Cleared first, so that an opening away from the level screen leaves OnHidden with nothing to
  // restore.
  touchSaved_ = false;
  if (!OnLevelScreen()) return;
  if (MatchManager* mm = Current<MatchManager>()) {
    savedTouch_ = mm->CurrentTouchState;
    touchSaved_ = true;
    mm->ChangeTouchState(TouchState::NotTouch);
  }
}

void ItemBuyPop::OnHidden() {
  BackBaseDialog::OnHidden();
  if (!touchSaved_ || !OnLevelScreen()) return;
  // The state is given back only while the board is still at NotTouch; if something else has
  // changed it since the opening, that newer state stays.
  touchSaved_ = false;
  // what was there before, not a fixed state: a booster strike still to come keeps its lock
  if (MatchManager* mm = Current<MatchManager>(); mm && mm->CurrentTouchState == TouchState::NotTouch)
    mm->ChangeTouchState(savedTouch_);
}
