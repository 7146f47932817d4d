/*
 * Fills the coin shop with rows from the price table, sells packs through MetaServices and gives a
 * free reward for a watched video. Bought and free coins both pass through ShopPop::GoldSetting,
 * which grants and saves them before any animation; AddMyGold then counts the popup's label up to
 * the new balance. Two flags, isAnimating and countingUp_, keep the record listener from writing
 * the final balance into that label too early. The free coin button follows the TimeManager, which
 * is handed the labels and a callback in OnInit.
 */
#include "meta/ShopPop.h"

#include <nlohmann/json.hpp>

#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "core/TimeManager.h"
#include "engine/Debug.h"
#include "meta/GoldCountUp.h"
#include "meta/MetaRewards.h"
#include "meta/MetaServices.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/MetaUi.h"
#include "meta/UIWorldMap.h"
#include "meta/MetaCalls.h"

namespace {

using MetaUi::Show;

// Returns an empty list when no table is loaded, so callers need just a range check. The list is
// static because a reference to it is returned.
const std::vector<ShopPriceData>& Packs() {
  static const std::vector<ShopPriceData> none;
  return Current<TableDataManager>() ? Current<TableDataManager>()->shopPriceDatas : none;
}

bool SuperSale() { return Current<TimeManager>() && Current<TimeManager>()->IsSuperSale; }

}  // namespace

// ---- a row ----

ShopItem* ShopItem::Create(eng::Node* parent, const std::string& name) {
  auto* item = parent->AddChild<ShopItem>(name);
  // The children must be built before the lookups below, which search among them.
  if (auto tpl = DialogManager::LoadTemplate("ShopItem")) DialogLayout::BuildChildren(item, (*tpl)["children"]);
  using DialogLayout::Find;
  item->paylabel = Find<eng::Label>(item, "paylabel");
  item->goldlabel = Find<eng::Label>(item, "goldlabel");
  item->salegold = Find<eng::Label>(item, "salegold");
  item->beforesalegold = Find<eng::Label>(item, "beforesalegold");
  item->goldicon = Find<eng::Sprite>(item, "goldicon");
  item->shopsale = eng::Handle<eng::Node>(item->FindDescendant("shopsale"));
  item->mostpopular = eng::Handle<eng::Node>(item->FindDescendant("mostpopular"));
  item->bestvalue = eng::Handle<eng::Node>(item->FindDescendant("bestvalue"));
  item->m_button = Find<eng::UIButton>(item, "m_button");
  eng::Handle<ShopItem> self(item);
  if (eng::UIButton* b = item->m_button.get()) b->onClick = [self] {
    if (ShopItem* i = self.get()) i->BuyCoinClick();
  };
  return item;
}

// Must run before the setters: they read isNoShopItem, and Init hides the mostpopular badge that
// displaymostpopular may show again.
void ShopItem::Init(int index) {
  itemindex = index;
  const auto& packs = Packs();
  isNoShopItem = index < 0 || index >= int(packs.size()) || packs[size_t(index)].gold <= 0;
  const bool sale = SuperSale();
  Show(shopsale, sale && !isNoShopItem);
  // The plain coin label is hidden only for a row really on sale. An empty row keeps it even
  // during a sale, because the "coming soon" text is written there.
  Show(goldlabel, !(sale && !isNoShopItem));
  Show(salegold, sale && !isNoShopItem);
  Show(beforesalegold, sale && !isNoShopItem);
  Show(mostpopular, false);
  Show(bestvalue, false);
  Show(goldicon, !isNoShopItem);
  if (eng::UIButton* b = m_button.get()) b->setEnabled(!isNoShopItem);
  // A row that sells nothing is not offered for money.
  if (isNoShopItem) MetaText::Set(goldlabel.get(), MetaTextIds::ComingSoon);
}

void ShopItem::GoldSetting(int gold) {
  // An amount of 0 leaves the label as it is.
  if (gold != 0 && !isNoShopItem)
    if (eng::Label* l = goldlabel.get()) l->setText(MetaText::N0(gold));
}

void ShopItem::SaleGoldSetting(int beforeglod, int nowgold) {
  if (isNoShopItem) return;
  if (eng::Label* l = beforesalegold.get()) l->setText(MetaText::N0(beforeglod));
  if (eng::Label* l = salegold.get()) l->setText(MetaText::N0(nowgold));
}

void ShopItem::PaySetting(const std::string& pay) {
  if (eng::Label* l = paylabel.get()) l->setText(isNoShopItem ? std::string("-") : pay);
}

void ShopItem::displaymostpopular() { Show(mostpopular, true); }

void ShopItem::BuyCoinClick() {
  PlayEffect("button_click");
  const auto& packs = Packs();
  // A purchase needs a row that sells something, with an index from 1 to 6 that is also inside the
  // table.
  if (isNoShopItem || itemindex < 1 || itemindex > 6 || itemindex >= int(packs.size())) return;
  const ShopPriceData pack = packs[size_t(itemindex)];
  // The amount is fixed at the tap and carried into the callback, so a sale that ends while the
  // store answers does not change what the player gets.
  const int coins = SuperSale() ? pack.salegold : pack.gold;
  MetaServices::Get().BuyCoinPack(pack, coins, [shopH = shop, coins] {
    // Exactly one of the two paths grants the coins: GoldSetting does it when the shop is alive,
    // hence the return.
    if (ShopPop* s = shopH.get()) {
      s->GoldSetting(coins);
      return;
    }
    // The shop went away while the store answered: the coins still count.
    if (GameManager* gm = Current<GameManager>()) {
      PlayerRecord::Grant(gm->GameData(), Holding::Coins(), coins);
      SecurityPlayerPrefs::Save();
    }
  });
}

// ---- the popup ----

void ShopPop::BindLayout() {
  using DialogLayout::Find;
  saletime = Find<eng::Label>(this, "saletime");
  titletxt = Find<eng::Label>(this, "titletxt");
  m_nowgold = Find<eng::Label>(this, "m_nowgold");
  freecointime = Find<eng::Label>(this, "freecointime");
  buycoin = eng::Handle<eng::Node>(FindDescendant("buycoin"));
  freecoineffect = eng::Handle<eng::Node>(FindDescendant("freecoineffect"));
  freecoin = Find<eng::UIButton>(this, "freecoin");
  exitButton = Find<eng::UIButton>(this, "exitButton");
  eng::Handle<ShopPop> self(this);
  if (eng::UIButton* b = freecoin.get()) b->onClick = [self] {
    if (ShopPop* s = self.get()) s->freecoinclick();
  };
  if (eng::UIButton* b = exitButton.get()) b->onClick = [self] {
    if (ShopPop* s = self.get()) s->ExitClick();
  };
}

void ShopPop::OnInit() {
  FreeCoinSetting();
  GridSetting();
  MetaText::Set(titletxt.get(), MetaTextIds::ShopTitle);
  ShowBalance();
  if (eng::Label* l = m_nowgold.get()) l->setFontSize(GoldCountUp::kRestingFontSize);
  Show(buycoin, false);  // the balance has a coin of its own
  Show(saletime, SuperSale());
  // The labels and the callback go to the TimeManager after FreeCoinSetting has put the button in
  // its first state; the callback makes the button usable again through freecoindisplay.
  if (Current<TimeManager>())
    Current<TimeManager>()->SetShopView(
        this, TimeManager::ShopView::Labels(saletime.get(), freecointime.get(), [self = eng::Handle<ShopPop>(this)] {
          if (ShopPop* s = self.get()) s->freecoindisplay();
        }));
}

void ShopPop::GridSetting() {
  eng::Node* holder = FindDescendant("Rows");
  if (!holder) return;
  const auto& packs = Packs();
  // With 10 packs, rows 0 to 6 are shown; with 3 or fewer, none.
  const int shown = std::max(0, int(packs.size()) - 3);  // the last three rows are not offered here
  // Adds just the rows still lacking, so a second call reuses the first ones. The count is read
  // before the new row is stored, so name, position and pack index agree: the third row is
  // "ShopItem2", two row heights down.
  while (int(rows.size()) < shown) {
    ShopItem* item = ShopItem::Create(holder, "ShopItem" + std::to_string(rows.size()));
    item->shop = eng::Handle<ShopPop>(this);
    item->setLocalPosition({0, -kRowHeight * float(rows.size()), 0});
    rows.emplace_back(item);
  }
  const bool sale = SuperSale();
  for (int k = 0; k < int(rows.size()); ++k) {
    ShopItem* item = rows[size_t(k)].get();
    if (!item) continue;
    // Rows left over from a longer table are hidden, and the loop skips them before packs is
    // indexed.
    item->SetActive(k < shown);
    if (k >= shown) continue;
    item->Init(k);
    if (sale) item->SaleGoldSetting(packs[size_t(k)].gold, packs[size_t(k)].salegold);
    else item->GoldSetting(packs[size_t(k)].gold);
    // The badge goes on the third row by its position, not by anything in the table.
    if (k == 2) item->displaymostpopular();
    item->PaySetting(packs[size_t(k)].price);
  }
}

void ShopPop::FreeCoinSetting() {
  if (Current<TimeManager>() && Current<TimeManager>()->IsReadyAds(RewardVideoPlace::GameShop)) freecoindisplay();
  else DisableAdButton();
}

// The counterpart of DisableAdButton: the effect and the waiting time are never shown together,
// and the two idle flags are opposites.
void ShopPop::freecoindisplay() {
  freeIdleAni = true;
  freeIdleStop = false;
  Show(freecoineffect, true);
  Show(freecointime, false);
  MetaUi::SetUsable(freecoin.get(), true);
}

void ShopPop::DisableAdButton() {
  freeIdleStop = true;
  freeIdleAni = false;
  Show(freecoineffect, false);
  Show(freecointime, true);
  MetaUi::SetUsable(freecoin.get(), false);
}

void ShopPop::freecoinclick() {
  // Asked again at the tap, since the button may still look usable after the state has changed.
  if (!Current<TimeManager>() || !Current<TimeManager>()->IsReadyAds(RewardVideoPlace::GameShop)) return;
  PlayEffect("button_click");
  RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::GameShop, [self = eng::Handle<ShopPop>(this)] {
    if (ShopPop* s = self.get()) {
      // Blocks the button before the payout, so that a second tap cannot start another video
      // meanwhile.
      s->DisableAdButton();
      s->ZephrinAdsRewardResult();
    }
  });
}

void ShopPop::ZephrinAdsRewardResult() {
  TimeManager* tm = Current<TimeManager>();
  eng::Handle<ShopPop> self(this);
  // The reward is either coins, which take the same path as a purchase, or an item, whose sprite
  // the world map animates if there is one.
  MetaRewards::PayFreeReward(
      tm->ShopAdRemainTime, "ShopAdRemainTime",
      [self](int coins) {
        if (ShopPop* s = self.get()) s->GoldSetting(coins);
      },
      [](const std::string& sprite) {
        if (UIWorldMap* map = Current<UIWorldMap>()) map->ShowAddItemAnimation(sprite);
      });
  // The remaining time is written before DisableAdButton makes its label visible; with no value
  // the old text stays.
  if (auto left = tm->UpdateTimes(tm->ShopAdRemainTime, TimeManager::kCoolTime)) SetRemainTimeText(*left);
  DisableAdButton();
}

void ShopPop::GoldSetting(int rewardmoney) {
  GameManager* gm = Current<GameManager>();
  if (!gm) return;
  nowMoney = gm->GameData().MyGold;
  // the shop's own label waits for the coins' flight and count-up; the map's
  // and the garden's counters follow the grant at once
  isAnimating = true;
  PlayerRecord::Grant(gm->GameData(), Holding::Coins(), rewardmoney);
  addmoney = rewardmoney;
  // Saved before the animation, so closing the shop halfway loses no coins.
  SecurityPlayerPrefs::Save();
  Show(buycoin, true);  // the coins bought, beside the balance until they are counted in
  UIWorldMap* map = Current<UIWorldMap>();
  // The coins fly to the map's counter only where the map is seen.
  if (map && map->IsShown()) map->EnableGoldAnim(true);
  else AddMyGold();
}

void ShopPop::AddMyGold() {
  isAnimating = false;
  if (UIWorldMap* map = Current<UIWorldMap>()) map->EnableGoldAnim(false);
  Show(buycoin, false);
  GameManager* gm = Current<GameManager>();
  if (!gm) return;
  // The coins are already in the balance, so the start is found by subtracting: with 500 before
  // and 100 added, MyGold is 600 and nowMoney 500.
  nowMoney = gm->GameData().MyGold - addmoney;
  movegab = GoldCountUp::Step(addmoney);
  // Set before Start, so that a count-up ending at once could not have its callback's false
  // overwritten. It takes over from isAnimating in holding the listener back.
  countingUp_ = true;
  GoldCountUp::Start(this, m_nowgold, addmoney, gm->GameData().MyGold, [self = eng::Handle<ShopPop>(this)] {
    if (ShopPop* s = self.get()) s->countingUp_ = false;
  });
}

void ShopPop::ShowBalance() {
  GameManager* gm = Current<GameManager>();
  if (eng::Label* l = m_nowgold.get()) l->setText(MetaText::N0(gm ? gm->GameData().MyGold : 0));
}

void ShopPop::OnShown() {
  BackBaseDialog::OnShown();
  // Listens only while the popup is shown; OnHidden resets it. Coin changes made elsewhere appear
  // here unless an animation owns the label.
  record_ = PlayerRecord::Listener([self = eng::Handle<ShopPop>(this)](Holding h) {
    ShopPop* s = self.get();
    if (s && h.kind == Holding::Kind::Coins && !s->isAnimating && !s->countingUp_) s->ShowBalance();
  });
}

void ShopPop::OnHidden() {
  record_.Reset();
  BackBaseDialog::OnHidden();
}

void ShopPop::SetRemainTimeText(const std::string& text) {
  if (eng::Label* l = freecointime.get()) l->setText(text);
}

void ShopPop::saletimedisplay(const std::string& text) {
  if (eng::Label* l = saletime.get()) l->setText(text);
}

void ShopPop::ExitClick() {
  Close();
}

void ShopPop::BackButtonClick() {
  // Back waits for the coins' flight, while the exit button closes at any time; the coins are
  // stored by then in both cases.
  if (isAnimating) return;
  ExitClick();
}
