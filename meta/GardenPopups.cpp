/*
 * Drives the garden's popups and its watering button: each is wired once from the JSON layout,
 * then filled with fresh values when it is shown. Presses go back to GardenPop, which holds the
 * air balance, the shared dim background and the two-button questions, so the code here mostly
 * reads that state and asks for changes. Only one dim is shared, so it is moved to one depth below
 * whatever is on top and has to be put back or hidden when a question is answered. Callbacks for
 * videos, questions and tweens hold handles to their popup and test them, because the popup may be
 * gone by then. Layout parts are also kept as handles and tested at each use.
 */
#include "meta/GardenPopups.h"

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/ClockTicks.h"
#include "core/GameManager.h"
#include "core/Pictures.h"
#include "core/RewardedVideoPort.h"
#include "core/SoundManager.h"
#include "core/TimeManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "core/FramePort.h"
#include "meta/MetaServices.h"
#include "meta/GardenPop.h"
#include "meta/GardenStore.h"

using nlohmann::json;

namespace {

// A text of the table with its one placeholder filled in.
std::string Format1(int textIndex, const std::string& arg) {
  std::string t = GardenPop::Text(textIndex);
  // Only the first {0} is replaced; a text without one comes back unchanged and the argument is
  // dropped.
  if (auto at = t.find("{0}"); at != std::string::npos) t.replace(at, 3, arg);
  return t;
}

// A garden question for one of its two-button popups.
TwoButtonRequest Ask(int title, int notice, int okText, std::function<void()> ok, std::function<void()> close) {
  TwoButtonRequest r;
  r.Count = -1;
  r.TitleIndex = title;
  r.NoticeIndex = notice;
  r.OKButtonTextIdx = okText;
  r.OKButtonAction = std::move(ok);
  r.CloseButtonAction = std::move(close);
  return r;
}

}  // namespace

void FitPlantImage(eng::Sprite* image) {
  if (!image) return;
  // The explicit size is cleared first so that the picture is measured at its own size and not at
  // the one a previous call gave it.
  image->setSize({});
  image->MakePixelPerfect();
  const eng::Vec2 s = image->drawSize();
  // An empty picture has no aspect to keep, and leaving here also avoids a division by zero below.
  if (s.x <= 0 || s.y <= 0) return;
  const float aspect = s.x / s.y;
  // Wide pictures get a width of 70, all others a height of 60, with the aspect kept. So 140 x 70
  // becomes 70 x 35, 50 x 100 becomes 30 x 60, and a square one becomes 60 x 60.
  image->setSize(s.x > s.y ? eng::Vec2{70, 70 / aspect} : eng::Vec2{60 * aspect, 60});
}

void KeepSpriteColours(eng::UIButton* button) {
  // The sprites show the state; a press only shades them.
  const eng::Color white = eng::Color::white();
  if (button) button->SetColors(white, white, eng::Color::FromRGBA(0xdcdcdcff), white);
}

// One flag sets both the picture and whether the button is enabled, so the two cannot disagree. It
// does no more than set values, which lets the Update methods call it every frame.
void SetButtonLook(eng::Sprite* image, eng::UIButton* button, bool on, const char* onSprite) {
  if (image) image->setSpriteName(on ? onSprite : Pic("Garden", "button_grey"));
  KeepSpriteColours(button);
  if (button) button->setEnabled(on);
}

// ---- the plant catalogue ----

void MyGardenSlot::Build(const json& layout) {
  // The children have to exist before the Part lookups below can find them.
  DialogLayout::BuildChildren(this, layout);
  plantImage_ = Part<eng::Sprite>(this, "PlantImage");
  lockImage_ = Part<eng::Sprite>(this, "LockImage");
  buttonImage_ = Part<eng::Sprite>(this, "ButtonImage");
  nameLabel_ = Part<eng::Label>(this, "NameLabel");
  buttonLabel_ = Part<eng::Label>(this, "ButtonLabel");
  button_ = Part<eng::UIButton>(this, "ButtonCollider");
  if (eng::UIButton* b = button_.get()) b->onClick = [this] { OnPlantButtonClicked(); };
  // a long name takes two lines between the picture and the button, a long
  // caption two lines inside its button, before either is drawn smaller
  if (eng::Label* l = nameLabel_.get()) l->setBox({146, 54}, eng::Label::Overflow::Wrap);
  if (eng::Label* l = buttonLabel_.get()) l->setBox({134, 48}, eng::Label::Overflow::Shrink);
}

// The plant is kept as a pointer, so the data must outlive the entry; MyGardenList passes elements
// of the table returned by GardenPop::Plants(). A null plant gives an empty name and leaves the
// rest of the entry as it was.
void MyGardenSlot::Init(const MyGardenPlantData* p, std::function<void(int)> press) {
  plant = p;
  onPress = std::move(press);
  if (eng::Label* l = nameLabel_.get()) l->setText(p ? GardenPop::PlantName(*p) : "");
  SetSlotUI();
}

void MyGardenSlot::SetSlotUI() {
  if (!plant) return;
  // Cleared before the early returns, so that an entry which is not on sale or is locked by level
  // stays out of the per-frame refresh in MyGardenList::Update.
  reachable_ = false;
  // Indexes start at 0, so 16 is the last plant on sale and 17 the first one held back.
  if (plant->index > 16) {
    // Plants past the first seventeen are not on sale yet.
    if (eng::Sprite* s = plantImage_.get()) s->SetActive(false);
    if (eng::Sprite* s = lockImage_.get()) s->SetActive(true);
    if (eng::Label* l = buttonLabel_.get()) l->setText(GardenPop::Text(386));
    SetButtonLook(buttonImage_.get(), button_.get(), false);
    return;
  }
  if (eng::Sprite* s = plantImage_.get()) {
    s->setSpriteName(plant->imageName + "1");
    FitPlantImage(s);
    s->SetActive(true);
  }
  if (eng::Sprite* s = lockImage_.get()) s->SetActive(false);
  // Reaching the required level exactly is enough: with a requirement of 20, level 19 shows the
  // locked caption and level 20 goes on to the price.
  if (FramePort::Get().HighestLevel() < plant->requiredLevel) {
    if (eng::Label* l = buttonLabel_.get()) l->setText(GardenPop::Text(379) + std::to_string(plant->requiredLevel));
    SetButtonLook(buttonImage_.get(), button_.get(), false);
    return;
  }
  reachable_ = true;
  UpdateSlotUI();
}

void MyGardenSlot::UpdateSlotUI() {
  if (!plant) return;
  GardenPop* g = Current<GardenPop>();
  // A balance equal to the price counts as enough. Without a current garden the entry shows its
  // price but stays grey.
  const bool affordable = g && g->MyAir() >= plant->requiredAir;
  SetButtonLook(buttonImage_.get(), button_.get(), affordable);
  if (eng::Label* l = buttonLabel_.get()) l->setText(Garden::GetAirCurrencyText(plant->requiredAir));
}

void MyGardenSlot::OnPlantButtonClicked() {
  GardenPop::PlaySound("button_click");
  if (onPress && plant) onPress(plant->index);
  // The listener is called through a local copy, so it may be removed or replaced during its own
  // call without destroying the one that is running. It runs after onPress, when the press has
  // already been handled.
  if (auto l = tutorialListener_) l(GardenTutorialData::TargetType::FirstMyGardenSlot);
}

void MyGardenList::Build(GardenPop* garden, const json& layout) {
  garden_ = garden;
  DialogLayout::BuildChildren(this, layout.value("catalogue", json::array()));
  if (auto* b = DialogLayout::Find<eng::UIButton>(this, "CatalogueClose")) b->onClick = [this] { Close(); };
  const json values = layout.value("values", json::object());
  auto* scroll = AddChild<GardenScroll>("CatalogueList");
  scroll->setDepth(depth());
  const auto center = values.value("catalogueCenter", std::vector<float>{0, -370});
  const auto view = values.value("catalogueView", std::vector<float>{690, 500});
  const auto cell = values.value("catalogueCell", std::vector<float>{168, 240});
  // At least one column is forced because Open divides by this number to place the entries and
  // count the rows.
  const int columns = std::max(1, values.value("catalogueColumns", 4));
  // Each of these layout arrays needs two numbers, since at() throws on a shorter one.
  scroll->setLocalPosition({center.at(0), center.at(1), 0});
  view_ = {view.at(0), view.at(1)};
  // The content height is 0 for now; the first Open builds the entries and calls Setup again with
  // the real height.
  scroll->Setup(view_, 0, cell.at(1));
  scroll_ = eng::Handle<GardenScroll>(scroll);
  grid_ = eng::Handle<eng::Node>(scroll->content());
  entryLayout_ = layout.value("entry", json::array());
  columns_ = columns;
  cell_ = {cell.at(0), cell.at(1)};
  SetActive(false);
  setLocalPosition({0, kClosedHeight, 0});
}

void MyGardenList::Open(PlantSlot* pot) {
  SetActive(true);
  GardenPop::PlaySound("popup");
  isOpen_ = true;
  // The pot is replaced at every Open, while the entries are built once. Their press handler reads
  // pot_ when pressed, so the same entries serve whichever pot opened the list last.
  pot_ = eng::Handle<PlantSlot>(pot);
  eng::Node* grid = grid_.get();
  if (grid && grid->childCount() == 0) {
    const auto& plants = GardenPop::Plants();
    for (size_t i = 0; i < plants.size(); ++i) {
      auto* slot = grid->AddChild<MyGardenSlot>("MyGardenSlot" + std::to_string(i));
      slot->Build(entryLayout_);
      const int col = int(i) % columns_, row = int(i) / columns_;
      // Columns are centred around x = 0 and rows go downwards. With 4 columns of width 168 the x
      // values are -252, -84, 84 and 252, and with cells 240 high the third row sits at y = -480.
      slot->setLocalPosition({(float(col) - float(columns_ - 1) / 2) * cell_.x, -float(row) * cell_.y, 0});
      slot->Init(&plants[i], [this](int index) {
        if (PlantSlot* p = pot_.get()) p->OnPlantButtonClicked(index);
      });
      slots.emplace_back(slot);
    }
    // The plants are known once the tables are read, after the garden was made.
    const int rows = (int(plants.size()) + columns_ - 1) / columns_;
    // The row count is rounded up so that a partly filled last row can still be scrolled to: 18
    // plants in 4 columns give (18 + 3) / 4 = 5 rows, or 1200 units with cells 240 high.
    if (GardenScroll* s = scroll_.get()) s->Setup(view_, cell_.y * float(rows), cell_.y);
  } else {
    // On later openings the entries are only refreshed, since the player's level or balance may
    // have changed while the list was closed.
    for (auto& h : slots)
      if (MyGardenSlot* s = h.get()) s->SetSlotUI();
  }
  // A slide still running from an earlier Open or Close is stopped first, otherwise two tweens
  // would move the same list. Every opening then starts from the closed height, even when the list
  // was caught halfway.
  slide_.Kill();
  setLocalPosition({0, kClosedHeight, 0});
  slide_ = eng::Tween::LocalMoveY(this, 0, 0.2).SetEase(eng::Ease::OutQuad);
}

void MyGardenList::Close() {
  GardenPop::PlaySound("popup");
  slide_.Kill();
  // An inactive list has nothing to slide, so the flag is cleared at once. In the other case
  // isOpen_ stays true until the slide ends, and the entries keep following the balance while they
  // are still visible.
  if (!activeSelf()) {
    isOpen_ = false;
    return;
  }
  eng::Handle<MyGardenList> self(this);
  slide_ = eng::Tween::LocalMoveY(this, kClosedHeight, 0.2).OnComplete([self] {
    if (MyGardenList* l = self.get()) {
      l->SetActive(false);
      l->isOpen_ = false;
    }
  });
}

void MyGardenList::Update() {
  // The balance is polled each frame while the list is open. Entries that are not reachable must
  // be skipped below, because UpdateSlotUI would overwrite their locked caption with a price.
  if (!isOpen_) return;
  // Every reachable entry follows the balance.
  for (auto& h : slots)
    if (MyGardenSlot* s = h.get(); s && s->reachable()) s->UpdateSlotUI();
}

// ---- plant info ----

void PlantInfoPopup::Build(GardenPop* garden, const json& layout) {
  garden_ = garden;
  DialogLayout::BuildChildren(this, layout.value("info", json::array()));
  plantImage_ = Part<eng::Sprite>(this, "PlantImage");
  aura_ = Part<eng::Sprite>(this, "Aura");
  upgradeImage_ = Part<eng::Sprite>(this, "UpgradeImage");
  nameLabel_ = Part<eng::Label>(this, "NameLabel");
  growthLabel_ = Part<eng::Label>(this, "GrowthLabel");
  incomeTitle_ = Part<eng::Label>(this, "IncomeTitle");
  incomeLabel_ = Part<eng::Label>(this, "IncomeLabel");
  upgradeLabel_ = Part<eng::Label>(this, "UpgradeLabel");
  upgradeButton_ = Part<eng::UIButton>(this, "UpgradeButton");
  removeButton_ = Part<eng::UIButton>(this, "RemoveButton");
  removeLook_ = Part<eng::UIPanel>(this, "RemoveLook");
  if (eng::UIPanel* look = removeLook_.get()) look->setDepth(depth());
  // This button never goes through SetButtonLook, so its colours are set here once; SetUI shows
  // its state through the alpha of RemoveLook.
  KeepSpriteColours(removeButton_.get());
  if (eng::UIButton* b = upgradeButton_.get()) b->onClick = [this] { OnUpgradeButtonClicked(); };
  if (eng::UIButton* b = removeButton_.get()) b->onClick = [this] { OnRemoveButtonClicked(); };
  if (auto* b = DialogLayout::Find<eng::UIButton>(this, "InfoClose")) b->onClick = [this] { Close(); };
  SetActive(false);
}

bool PlantInfoPopup::AtMaxLevel() const {
  PlantSlot* p = pot_.get();
  // A missing pot, an empty one or an unknown plant counts as being at the maximum, so callers
  // that test this first never look for a next price that does not exist.
  if (!p || !p->PlantedSlotData()) return true;
  const MyGardenPlantData* plant = Garden::PlantOf(GardenPop::Plants(), p->PlantedSlotData()->basicDataIdx);
  return !plant || p->PlantedSlotData()->growth >= plant->MaxLevel();
}

void PlantInfoPopup::Open(PlantSlot* pot) {
  if (!pot || !pot->PlantedSlotData()) return;
  pot_ = eng::Handle<PlantSlot>(pot);
  // The contents are filled in before the popup is activated, so it does not appear with the
  // values of the previous pot.
  SetUI();
  SetActive(true);
  GardenPop::PlaySound("popup");
  if (garden_) garden_->ShowPopupBG(depth() - 1);
}

void PlantInfoPopup::SetUI() {
  PlantSlot* pot = pot_.get();
  if (!pot || !pot->PlantedSlotData()) return;
  const PlantedSlotData& d = *pot->PlantedSlotData();
  const MyGardenPlantData* plant = Garden::PlantOf(GardenPop::Plants(), d.basicDataIdx);
  if (!plant) return;
  const bool atMax = AtMaxLevel();
  if (atMax) {
    SetButtonLook(upgradeImage_.get(), upgradeButton_.get(), false);
    if (eng::Label* l = upgradeLabel_.get()) l->setText(GardenPop::Text(393));
  } else {
    // Enabled here without looking at the balance; Update corrects it each frame, except while the
    // plant is in its planting phase.
    SetButtonLook(upgradeImage_.get(), upgradeButton_.get(), true);
    // Growth counts from 1 and the price list from 0: a plant at growth 1 pays upgradeAirs[0]. The
    // maximum level was handled above, so it never reads a price here.
    if (eng::Label* l = upgradeLabel_.get())
      l->setText(Garden::GetAirCurrencyText(plant->upgradeAirs[size_t(d.growth - 1)]));
  }
  if (eng::Sprite* a = aura_.get()) a->SetActive(atMax);
  // Removing a plant is paid for with a video, so without one ready the button is disabled and its
  // picture fades to a tenth.
  const bool ready = garden_ && RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::Garden_Plant_Remove);
  if (eng::UIButton* b = removeButton_.get()) b->setEnabled(ready);
  if (eng::UIPanel* look = removeLook_.get()) look->setAlpha(ready ? 1.f : 0.1f);
  if (eng::Sprite* p = plantImage_.get()) {
    p->setSpriteName(plant->imageName + std::to_string(Garden::GetPlantImageNum(d.growth)));
    p->setSize({});
    p->MakePixelPerfect();
    // Adding half the drawn height keeps the foot of a centred picture at y = 32 whatever its
    // growth stage: one 100 high is placed at 82, one 60 high at 62.
    p->setLocalPosition({0, 32 + p->drawSize().y / 2, 0});
  }
  if (eng::Label* l = nameLabel_.get()) l->setText(GardenPop::PlantName(*plant));
  if (eng::Label* l = growthLabel_.get())
    l->setText(GardenPop::Text(380) + " : " + (atMax ? GardenPop::Text(393) : std::to_string(d.growth)));
  if (eng::Label* l = incomeTitle_.get()) l->setText(GardenPop::Text(381) + " :");
  if (eng::Label* l = incomeLabel_.get()) l->setText(Garden::GetAirCurrencyText(Garden::RateOf(*plant, d.growth)) + " /s");
}

void PlantInfoPopup::Update() {
  PlantSlot* pot = pot_.get();
  if (!pot || !pot->PlantedSlotData() || AtMaxLevel() || !garden_) return;
  const PlantedSlotData& d = *pot->PlantedSlotData();
  const MyGardenPlantData* plant = Garden::PlantOf(GardenPop::Plants(), d.basicDataIdx);
  // While isPlanting is set the button keeps the look it already has. At the maximum level the
  // method has returned above, leaving the grey button from SetUI alone.
  if (!plant || d.isPlanting) return;
  SetButtonLook(upgradeImage_.get(), upgradeButton_.get(), garden_->MyAir() >= plant->upgradeAirs[size_t(d.growth - 1)]);
}

void PlantInfoPopup::OnUpgradeButtonClicked() {
  PlantSlot* pot = pot_.get();
  if (!pot || AtMaxLevel()) return;
  // When the pot refuses the upgrade, the popup stays open and unchanged.
  if (!pot->Upgrade()) return;
  const PlantedSlotData& d = *pot->PlantedSlotData();
  const MyGardenPlantData* plant = Garden::PlantOf(GardenPop::Plants(), d.basicDataIdx);
  // Growth is read after the upgrade, so a plant now at growth 3 looks up plantingTimes[2]. A
  // growth beyond the end of the list counts as no waiting time.
  const float time = plant && size_t(d.growth - 1) < plant->plantingTimes.size() ? plant->plantingTimes[size_t(d.growth - 1)] : 0;
  // The popup stays open for another upgrade only when the new stage takes no time and is not the
  // last one.
  if (time > 0 || AtMaxLevel()) Close();
  SetUI();
}

void PlantInfoPopup::OnRemoveButtonClicked() {
  if (!garden_) return;
  // The aura is hidden while the question is up; the question's close action brings it back if the
  // plant is at its maximum level.
  if (eng::Sprite* a = aura_.get()) a->SetActive(false);
  eng::Handle<PlantInfoPopup> self(this);
  GardenPop* g = garden_;
  // The question goes two depths above this popup and the dim, moved at the end of this method,
  // between them. With the popup at 5, the dim is at 6 and the question at 7.
  garden_->OpenGardenRemovePlantTwoButtonPopup(depth() + 2, Ask(
      366, 367, 368,
      [self, g] {
        // The dim goes back under the info popup whether or not a video plays.
        if (PlantInfoPopup* p = self.get()) g->ShowPopupBG(p->depth() - 1);
        // The plant is removed inside the video's callback, so answering OK does not by itself
        // take anything from the pot.
        RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::Garden_Plant_Remove, [self] {
          PlantInfoPopup* p = self.get();
          if (!p) return;
          if (PlantSlot* pot = p->pot_.get()) pot->Remove();
          p->Close();
        });
      },
      [self, g] {
        PlantInfoPopup* p = self.get();
        if (!p) return;
        if (eng::Sprite* a = p->aura_.get()) a->SetActive(p->AtMaxLevel());
        g->ShowPopupBG(p->depth() - 1);
      }));
  garden_->ShowPopupBG(depth() + 1);
}

void PlantInfoPopup::Close() {
  if (garden_) garden_->HidePopupBG();
  SetActive(false);
  GardenPop::PlaySound("popup");
}

// ---- the air shop ----

void Garden_AirShopPopup::Build(GardenPop* garden, const json& layout) {
  garden_ = garden;
  DialogLayout::BuildChildren(this, layout.value("airshop", json::array()));
  coinLabel_ = Part<eng::Label>(this, "ShopCoinLabel");
  if (auto* b = DialogLayout::Find<eng::UIButton>(this, "ShopClose")) b->onClick = [this] { BackButtonClick(); };
  const json places = layout.value("shopSlots", json::array());
  for (size_t i = 0; i < productMinutes.size(); ++i) {
    auto* n = AddChild<eng::Node>("Garden_AirShopSlot" + std::to_string(i));
    // Without a place in the layout the slots run down from 230 in steps of 145: 230, 85, -60 and
    // so on. A layout entry with two or more numbers replaces only y, with its second number.
    float y = 230 - 145 * float(i);
    if (i < places.size() && places[i].is_array() && places[i].size() >= 2) y = places[i][1].get<float>();
    n->setLocalPosition({0, y, 0});
    DialogLayout::BuildChildren(n, layout.value("shopSlot", json::array()));
    Slot s;
    s.node = eng::Handle<eng::Node>(n);
    s.airLabel = Part<eng::Label>(n, "AirLabel");
    s.productLabel = Part<eng::Label>(n, "ProductLabel");
    s.priceLabel = Part<eng::Label>(n, "PriceLabel");
    s.buy = Part<eng::UIButton>(n, "BuyButton");
    if (eng::UIButton* b = s.buy.get()) b->onClick = [this, i] { OnBuyButtonClicked(int(i)); };
    slots.push_back(s);
  }
  SetActive(false);
}

void Garden_AirShopPopup::OnInit() {
  IsOpen = true;
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot& s = slots[i];
    if (eng::Label* l = s.priceLabel.get()) l->setText(std::to_string(productPrices[i]));
    // The amount is worked out once per opening and kept in the slot. OnBuyButtonClicked gives
    // this same value, so the player gets the amount on the label even if the pots' income changes
    // in the meantime.
    s.air = garden_ ? garden_->GetAirAmountPerTime(0, productMinutes[i], 0) : Decimal::Zero;
    if (eng::Label* l = s.airLabel.get()) l->setText(Garden::GetAirCurrencyText(s.air));
    const Garden::ProductCaption c = Garden::ProductLabel(productMinutes[i]);
    if (eng::Label* l = s.productLabel.get()) l->setText(Format1(c.textIndex, c.arg));
  }
  if (auto* l = DialogLayout::Find<eng::Label>(this, "TitleLabel")) l->setText(GardenPop::Text(370));
  ShowCoins();
  if (garden_) garden_->ShowPopupBG(depth() - 1);
}

void Garden_AirShopPopup::ShowCoins() {
  if (eng::Label* l = coinLabel_.get()) l->setText(eng::FormatNumber(garden_ ? garden_->MyGold() : 0));
}

void Garden_AirShopPopup::OnEnable() {
  eng::UIPanel::OnEnable();
  // The coin label follows the record only while the shop is enabled; OnDisable drops the
  // listener, and OnInit fills in the label when the shop opens.
  record_ = PlayerRecord::Listener([self = eng::Handle<Garden_AirShopPopup>(this)](Holding h) {
    if (Garden_AirShopPopup* s = self.get(); s && h.kind == Holding::Kind::Coins) s->ShowCoins();
  });
}

void Garden_AirShopPopup::OnDisable() { record_.Reset(); }

void Garden_AirShopPopup::OnBuyButtonClicked(int index) {
  // Purchases wait until a running add-air animation has finished, and BackButtonClick refuses to
  // close the shop for the same time.
  if (!garden_ || garden_->IsAddAirAnimating() || index < 0 || index >= int(slots.size())) return;
  GardenPop::PlaySound("button_click");
  const Decimal air = slots[size_t(index)].air;
  // On success the coins and the air are already stored together, so the animation must only let
  // that air land in the shown balance and not add it again.
  if (garden_->BuyAir(productPrices[size_t(index)], air)) {
    garden_->ShowAddAirAnimation(air);
    return;
  }
  eng::Handle<Garden_AirShopPopup> self(this);
  GardenPop* g = garden_;
  // Both answers need the dim back under the shop, so they share this. On OK it runs before the
  // coin shop opens, and it does nothing if the air shop no longer exists.
  auto dimBack = [self, g] {
    if (Garden_AirShopPopup* s = self.get()) g->ShowPopupBG(s->depth() - 1);
  };
  garden_->OpenGardenTwoButtonPopup(depth() + 4, Ask(371, 372, 0, [g, dimBack] {
    dimBack();
    g->OpenGoldShopPopup();
  }, dimBack));
  garden_->ShowPopupBG(depth() + 3);
}

void Garden_AirShopPopup::BackButtonClick() {
  if (garden_ && garden_->IsAddAirAnimating()) return;
  if (garden_) garden_->HidePopupBG();
  SetActive(false);
  GardenPop::PlaySound("popup");
  IsOpen = false;
}

// ---- collecting ----

void Garden_CollectPopup::Build(GardenPop* garden, const json& layout) {
  garden_ = garden;
  DialogLayout::BuildChildren(this, layout.value("collect", json::array()));
  descLabel_ = Part<eng::Label>(this, "DescLabel");
  limitLabel_ = Part<eng::Label>(this, "LimitLabel");
  airLabels_[0] = Part<eng::Label>(this, "AirLabel_AFK");
  airLabels_[1] = Part<eng::Label>(this, "AirLabel_OpenContainer");
  groups_[0] = Part<eng::Node>(this, "Group_AFK");
  groups_[1] = Part<eng::Node>(this, "Group_OpenContainer");
  can_ = Part<eng::Sprite>(this, "CanImage");
  x3Image_ = Part<eng::Sprite>(this, "X3Image");
  x3Button_ = Part<eng::UIButton>(this, "X3Button");
  if (auto* b = DialogLayout::Find<eng::UIButton>(this, "CollectButton")) b->onClick = [this] { OnCollectButtonClicked(); };
  if (eng::UIButton* b = x3Button_.get()) b->onClick = [this] { OnShowAdButtonClicked(); };
  SetActive(false);
}

void Garden_CollectPopup::Open(CollectPopupType kind, double gapSecond, double limitSecond, const Decimal& air) {
  air_ = air;
  kind_ = kind;
  // The comparison is exact, so the full can appears only if the caller has capped the gap at the
  // limit; a gap even slightly above it would show the ordinary can.
  full_ = gapSecond == limitSecond;
  // The kind's numeric value indexes airLabels_ and groups_, so the enum's order has to match the
  // order in which Build fills them.
  const int k = static_cast<int>(kind);
  if (eng::Label* l = descLabel_.get()) l->setText(GardenPop::Text(kind == CollectPopupType::AFK ? 384 : 385));
  if (auto* l = DialogLayout::Find<eng::Label>(this, "CollectLabel")) l->setText(GardenPop::Text(399));
  if (eng::Label* l = airLabels_[k].get()) l->setText(Garden::GetAirCurrencyText(air));
  // Seconds are shown as whole hours: a limit of 7200 gives 7200 / 3600 = 2 and the text "2H".
  if (eng::Label* l = limitLabel_.get()) l->setText((Decimal(int64_t(limitSecond)) / Decimal(3600)).ToFixed(0) + "H");
  for (int i = 0; i < 2; ++i)
    if (eng::Node* g = groups_[i].get()) g->SetActive(i == k);
  if (eng::Sprite* c = can_.get()) {
    c->setSpriteName(full_ ? Pic("Garden", "Stored_water_can_full") : Pic("Garden", "Stored_water_can"));
    c->setSize({});
    c->MakePixelPerfect();
  }
  const bool ready = garden_ && RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::Garden_Collecting);
  SetButtonLook(x3Image_.get(), x3Button_.get(), ready, Pic("Garden", "button_orange"));
  SetActive(true);
  GardenPop::PlaySound("popup");
}

void Garden_CollectPopup::OnCollectButtonClicked() {
  // Hide deactivates the popup after the first press, and this test keeps a second one from
  // landing the same air twice.
  if (!IsOpen()) return;
  if (garden_) garden_->ShowAddAirAnimation(air_);
  Hide();
}

void Garden_CollectPopup::OnShowAdButtonClicked() {
  if (!garden_ || !IsOpen()) return;
  eng::Handle<Garden_CollectPopup> self(this);
  GardenPop* g = garden_;
  // Copied because the callback runs later, when air_ may already belong to another opening of the
  // popup.
  const Decimal held = air_;
  RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::Garden_Collecting, [self, g, held] {
    // With a multiplier of 3 and 100 held, the total is 300 and the extra 200. The product stops
    // at the largest decimal, in which case the extra is only what still fits above the held part.
    const Decimal total = Decimal::MultiplySaturating(held, adMultiply);
    const Decimal extra = total - held;
    // Only the extra is promised, because the held air already counts as promised; promising the
    // total would store the held part twice.
    g->PromiseAir(extra);
    Garden_CollectPopup* p = self.get();
    // The held part may have landed already (the app was quitting).
    const bool stillHeld = p && p->IsOpen();
    // If the popup still holds its air, everything lands in one animation; otherwise only the
    // extra does, since the held part is no longer waiting here.
    g->ShowAddAirAnimation(stillHeld ? total : extra);
    if (stillHeld) p->Hide();
  });
}

void Garden_CollectPopup::Hide() {
  SetActive(false);
  GardenPop::PlaySound("popup");
  if (garden_) garden_->HidePopupBG();
}

// ---- watering ----

void Garden_WateringButton::Build(GardenPop* garden, eng::Node* button) {
  garden_ = garden;
  if (!button) return;
  ani_ = Part<eng::Node>(button, "Ani");
  glow_ = Part<eng::Node>(button, "Glow");
  label_ = Part<eng::Label>(button, "CoolTimeLabel");
  // A node that is not a UIButton leaves this handle empty: its parts are still found, but it gets
  // no click action.
  button_ = eng::Handle<eng::UIButton>(dynamic_cast<eng::UIButton*>(button));
  if (eng::UIButton* b = button_.get()) b->onClick = [this] { OnWateringButtonClicked(); };
}

void Garden_WateringButton::Init() {
  const int64_t now = ClockTicks::Now();
  state = GardenStore::LoadWatering(now);
  if (!garden_ || !RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::Garden_TopRight)) {
    SetLook(false);
  } else if (!state.IsCoolTime(now)) {
    SetLook(true);
  } else {
    SetLook(false);
    if (eng::Label* l = label_.get()) l->setText(TimeManager::GetStringTimeFromSecond(state.RemainingSeconds(now)));
  }
}

void Garden_WateringButton::SetLook(bool enabled) {
  enabledLook = enabled;
  if (eng::Node* g = glow_.get()) g->SetActive(enabled);
  if (eng::Label* l = label_.get()) l->SetActive(!enabled);
  if (eng::UIButton* b = button_.get()) b->setEnabled(enabled);
  // The old pulse is stopped and the scale set back to 1 before a new one starts, so the button
  // neither keeps a half-grown size nor has two tweens scaling it.
  idle_.Kill();
  if (eng::Node* a = ani_.get()) {
    a->setLocalScale(eng::Vec3::one());
    if (enabled) idle_ = eng::Tween::Scale(a, 1.1f, 0.6).SetEase(eng::Ease::InOutSine).SetLoops(-1, eng::LoopType::Yoyo);
  }
}

void Garden_WateringButton::Update() {
  if (!garden_ || !garden_->IsOpen()) return;
  const int64_t now = ClockTicks::Now();
  if (RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::Garden_TopRight)) {
    if (state.IsCoolTime(now)) {
      if (eng::Label* l = label_.get()) l->setText(TimeManager::GetStringTimeFromSecond(state.RemainingSeconds(now)));
      // SetLook is called only when the state changes, because each call restarts the pulse;
      // calling it every frame would hold the button at its starting size. The countdown text, in
      // contrast, is set each frame.
      if (enabledLook) SetLook(false);
    } else if (!enabledLook) {
      SetLook(true);
    }
  } else if (enabledLook) {
    SetLook(false);
  }
}

void Garden_WateringButton::OnWateringButtonClicked() {
  if (!garden_) return;
  // While isFirstWatering is set, a question comes before the video; afterwards a press asks for
  // the video directly.
  if (!state.isFirstWatering) {
    RequestVideo();
    return;
  }
  GardenPop* g = garden_;
  eng::Handle<Garden_WateringButton> self(this);
  TwoButtonRequest ask = Ask(
      396, 394, 395,
      [g, self] {
        g->HidePopupBG();
        if (Garden_WateringButton* w = self.get()) w->RequestVideo();
      },
      [g] { g->HidePopupBG(); });
  // The dim is shown only when a question popup was really opened, so a failed opening does not
  // leave the garden dimmed with nothing to close it.
  if (TwoButtonPopup* p = g->OpenGardenRemovePlantTwoButtonPopup(g->popupDepth, std::move(ask)))
    g->ShowPopupBG(p->depth() - 1);
}

namespace {
eng::Routine AfterTwoFrames(eng::Handle<Garden_WateringButton> self) {
  co_await eng::NextFrame();
  co_await eng::NextFrame();
  // The button may have been destroyed during the two frames of waiting. The handle is a by-value
  // parameter, so it lives in the coroutine itself and can still be tested here.
  if (!self.get()) co_return;
  RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::Garden_TopRight, [self] {
    if (Garden_WateringButton* w = self.get()) w->OnWateringReward();
  });
}
}  // namespace

void Garden_WateringButton::RequestVideo() {
  if (garden_) StartRoutine(AfterTwoFrames(eng::Handle<Garden_WateringButton>(this)));
}

void Garden_WateringButton::OnWateringReward() {
  if (!garden_) return;
  garden_->StartWatering(Garden::kWateringTime);
  SetLook(false);
  const int64_t now = ClockTicks::Now();
  // Compared before OnWatered updates the state, so that it tells whether the last recorded
  // watering was on a day other than today.
  const bool newDay = state.lastDate != Garden::WateringCoolDown::Midnight(now);
  state.OnWatered(now);
  GardenStore::SaveWatering(state, newDay);
  // Set at once, so the label that SetLook has just shown does not display an old time until the
  // next Update.
  if (eng::Label* l = label_.get()) l->setText(TimeManager::GetStringTimeFromSecond(state.RemainingSeconds(now)));
  // Rain over the pots while the watering lasts.
  if (eng::Node* rain = garden_->panelRoot() ? garden_->panelRoot()->FindDescendant("RainRoot") : nullptr) {
    eng::Random& r = eng::Random::Looks();
    // Each drop gets its own start position and fall time, so the 24 do not come down in step. The
    // number of falls equals kWateringTime in whole units: with a value of 10, a drop falling in
    // 0.8 seconds ends after 8 seconds and one taking 1.3 after 13, each then destroying itself.
    for (int i = 0; i < 24; ++i) {
      auto* drop = rain->AddChild<eng::Sprite>("Drop", "Garden", Pic("Garden", "rain"), eng::Vec2{18, 30});
      drop->setDepth(25);
      drop->setLocalPosition({r.Range(-340.f, 340.f), r.Range(420.f, 700.f), 0});
      eng::Tween::LocalMoveY(drop, -660, r.Range(0.8f, 1.3f))
          .SetEase(eng::Ease::Linear)
          .SetLoops(int(Garden::kWateringTime), eng::LoopType::Restart)
          .OnComplete([h = eng::Handle<eng::Node>(drop)] {
            if (eng::Node* n = h.get()) eng::Node::Destroy(n);
          });
    }
  }
  if (SoundManager* sm = Current<SoundManager>()) sm->PlayEffect("rain");
  // The sound stops on its own 10-second timer, independent of when the drops end. The manager is
  // looked up again at that moment because the current one may have changed or gone.
  Invoke("StopRainSound", 10, [] { if (SoundManager* sm = Current<SoundManager>()) sm->StopEffect("rain"); });
}
