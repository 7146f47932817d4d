/*
 * Runs the garden screen: it builds the panel, list, popups and labels from a layout, creates the
 * rows on the first opening, and keeps pots, unlocks and air in step with the store. Open loads
 * the stored state, settles the time away and then hands the records to the rows. Air passes
 * through the wallet, which splits balance from promised air, and through PlayerRecord, which
 * stores the total; the label counts up behind them. Close and a pause write the pots and the
 * close time that the next Open measures from. Child nodes are held by handles and checked before
 * use.
 */
#include "meta/GardenPop.h"

#include <algorithm>
#include <climits>

#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "meta/GardenStore.h"
#include "meta/GardenTutorial.h"

using nlohmann::json;

namespace {

// Elements that are not integers are skipped, so later ones move up a place. A missing key or a
// value that is no array gives an empty list.
std::vector<int> Ints(const json& v, const char* key) {
  std::vector<int> out;
  if (auto it = v.find(key); it != v.end() && it->is_array())
    for (const auto& e : *it)
      if (e.is_number_integer()) out.push_back(e.get<int>());
  return out;
}

eng::Vec2 Vec2Of(const json& v, const char* key, eng::Vec2 def) {
  auto it = v.find(key);
  // A malformed pair falls back as a whole; x and y are never mixed with the default.
  if (it == v.end() || !it->is_array() || it->size() < 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
    return def;
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// Air a second that covers the gap in the count-up's time; saturates near
// the largest decimal.
Decimal CountRate(const Decimal& from, const Decimal& to) {
  Decimal rate;
  if (!Decimal::TryDivide(to - from, *Decimal::FromDouble(GardenPop::kCountUpSeconds), rate)) rate = Decimal::MaxValue;
  return rate;
}

}  // namespace

// ---- creation ----

void GardenPop::AddToGameScene(Scenes::GameScene& scene) {
  GardenPop* g = Create(scene.uiRoot);
  // The tutorial is given the garden's layout, so the garden has to be created first.
  GardenTutorial::Create(scene.uiRoot, g->layout());
}

GardenPop* GardenPop::Create(eng::Node* uiParent) { return eng::Node::Create<GardenPop>("GardenPop", uiParent); }

bool GardenPop::OpenGarden() {
  GardenPop* g = Current<GardenPop>();
  if (!g) {
    eng::Debug::LogWarning("GardenPop: there is no garden in this scene");
    return false;
  }
  // A garden that is already open is left as it is and still reports true.
  if (!g->IsOpen()) g->Open();
  return true;
}

bool GardenPop::IsGardenOpen() {
  GardenPop* g = Current<GardenPop>();
  return g && g->IsOpen();
}

void GardenPop::CloseGarden() {
  if (GardenPop* g = Current<GardenPop>(); g && g->IsOpen()) g->Close();
}

const std::vector<MyGardenPlantData>& GardenPop::Plants() {
  return Tables::Rows(&TableDataManager::gardenPlantDatas, "GardenPop");
}

std::string GardenPop::Text(int index) { return Tables::Text(index, "GardenPop"); }

std::string GardenPop::PlantName(const MyGardenPlantData& plant) { return Text(kPlantNameText + plant.index); }

void GardenPop::PlaySound(const std::string& clip) { if (SoundManager* sm = Current<SoundManager>()) sm->PlayEffect(clip); }

void GardenPop::Awake() {
  // A second garden does not displace the first, which is why OnDestroy clears the slot only when
  // it holds this one.
  if (!Current<GardenPop>()) SetCurrent<GardenPop>(this);
  // Air granted before the first opening adds to the saved balance, not to 0.
  wallet_.LoadStored(GardenStore::LoadMyAir());
  shownAir_ = wallet_.Air();
  // Kept as a replaceable function; this default opens the shared shop popup when a dialog manager
  // is up.
  openGoldShop = [] {
    if (DialogManager* dm = Current<DialogManager>()) dm->Open(DialogIds::ShopPopup);
  };
  Build();
}

void GardenPop::OnDestroy() {
  record_.Reset();
  if (Current<GardenPop>() == this) SetCurrent<GardenPop>(nullptr);
}

GardenPop::~GardenPop() = default;

void GardenPop::Build() {
  if (auto text = eng::Resources::LoadText(std::string(kLayout) + ".json")) {
    try {
      layout_ = json::parse(*text);
    } catch (const std::exception& e) {
      eng::Debug::LogError(std::string("GardenPop: the layout cannot be read: ") + e.what());
    }
  } else {
    eng::Debug::LogError("GardenPop: the layout UI/Garden.json is missing");
  }
  // A missing or unreadable layout becomes an empty object, because value() throws on any other
  // JSON type. The lookups below then fall back on their defaults.
  if (!layout_.is_object()) layout_ = json::object();
  const json values = layout_.value("values", json::object());
  openSlotLevels = Ints(values, "openSlotLevels");
  unlockBonusAirMinutes = Ints(values, "unlockBonusAirMinutes");
  // There is always at least one row, with required level 0.
  if (openSlotLevels.empty()) openSlotLevels = {0};
  // Matched to openSlotLevels by position: a short list is padded with 0 minutes, which means no
  // bonus, and a long one is cut.
  unlockBonusAirMinutes.resize(openSlotLevels.size(), 0);
  reduceTime = values.value("reduceTime", 600.f);
  addAirAniLength = values.value("addAirAniLength", 0.8);
  panelDepth = values.value("panelDepth", 2);
  catalogueDepth = values.value("catalogueDepth", 3);
  popupDepth = values.value("popupDepth", 5);

  auto* panel = AddChild<eng::UIPanel>("GardenPanel");
  panel->setDepth(panelDepth);
  panel_ = eng::Handle<eng::UIPanel>(panel);
  DialogLayout::BuildChildren(panel, layout_.value("screen", json::array()));
  goldLabel_ = Part<eng::Label>(panel, "CoinLabel");
  airLabel_ = Part<eng::Label>(panel, "AirLabel");
  addAirAni_ = Part<eng::Node>(panel, "AddAirAni");
  rainRoot_ = Part<eng::Node>(panel, "RainRoot");
  if (auto* b = DialogLayout::Find<eng::UIButton>(panel, "CloseButton")) b->onClick = [this] { Close(); };
  if (auto* b = DialogLayout::Find<eng::UIButton>(panel, "AirShopButton")) b->onClick = [this] { OpenAirShop(); };

  // The rows' list.
  const eng::Vec2 view = Vec2Of(values, "rowsView", {700, 960});
  const eng::Vec2 center = Vec2Of(values, "rowsCenter", {0, -150});
  auto* scroll = panel->AddChild<GardenScroll>("PotList");
  scroll->setDepth(panelDepth);
  scroll->setLocalPosition({center.x, center.y, 0});
  scroll->Setup(view, containerHeight * float(openSlotLevels.size()), containerHeight);
  scroll_ = eng::Handle<GardenScroll>(scroll);

  auto* fl = panel->AddChild<eng::Node>("FloatingLabels");
  floatRoot_ = eng::Handle<eng::Node>(fl);

  // The dim background and the popups, in their depth order, under the panel
  // so that a popup left open is hidden with the garden.
  auto* dim = panel->AddChild<eng::UIPanel>("PopupBG");
  DialogLayout::AddBox(dim, "Dim", {2000, 2000}, eng::Color::FromRGBA(0x00000099));
  // The collider covers the same area as the dim box, so taps beside a popup stop here instead of
  // reaching the rows.
  dim->AddChild<eng::Collider2D>("Blocker")->SetBox({2000, 2000});
  dim->SetActive(false);
  dim_ = eng::Handle<eng::UIPanel>(dim);

  auto* list = panel->AddChild<MyGardenList>("MyGardenList");
  list->setDepth(catalogueDepth);
  list->Build(this, layout_);
  catalogue_ = eng::Handle<MyGardenList>(list);

  auto* info = panel->AddChild<PlantInfoPopup>("PlantInfoPopup");
  info->setDepth(popupDepth);
  info->Build(this, layout_);
  info_ = eng::Handle<PlantInfoPopup>(info);

  auto* shop = panel->AddChild<Garden_AirShopPopup>("Garden_AirShopPopup");
  shop->setDepth(popupDepth);
  shop->productMinutes = Ints(values, "productMinutes");
  shop->productPrices = Ints(values, "productPrices");
  // Products and prices are matched by position, so both lists must have the same length before
  // Build runs.
  shop->productPrices.resize(shop->productMinutes.size(), 0);
  shop->Build(this, layout_);
  airShop_ = eng::Handle<Garden_AirShopPopup>(shop);

  auto* collect = panel->AddChild<Garden_CollectPopup>("Garden_CollectPopup");
  collect->setDepth(popupDepth);
  collect->Build(this, layout_);
  collect_ = eng::Handle<Garden_CollectPopup>(collect);

  removePopup_ = eng::Handle<TwoButtonPopup>(MakeTwoButtonPopup("removePlantTwoButtonPopup"));
  shortagePopup_ = eng::Handle<TwoButtonPopup>(MakeTwoButtonPopup("gardenTwoButtonPopup"));

  // A child of the garden, not of the panel, so hiding the panel does not deactivate it; the node
  // it works on comes from the panel's layout.
  auto* water = AddChild<Garden_WateringButton>("Garden_WateringButton");
  water->Build(this, DialogLayout::Find<eng::Node>(panel, "WateringButton"));
  watering_ = eng::Handle<Garden_WateringButton>(water);

  // A pool of floating labels, lent in turn.
  for (int i = 0; i < 30; ++i) {
    auto* l = fl->AddChild<eng::Label>("Garden_PlantAddAirLabel", "", "Font/BMJUA_TTF", 30.f);
    l->setColor(eng::Color::FromRGBA(0x2a86c4ff));
    l->SetOutline(eng::Color::white(), 3);
    l->setDepth(30);
    l->SetActive(false);
    floatLabels_.emplace_back(l);
  }
  // Only the panel is hidden. The garden node itself is left alone, so air can still be added
  // while the screen is closed.
  panel->SetActive(false);
}

TwoButtonPopup* GardenPop::MakeTwoButtonPopup(const char* name) {
  auto tpl = DialogManager::LoadTemplate("TwoButtonPopup");
  // Under the panel, like the other garden popups: hidden with it.
  auto* p = (panel_ ? panel_.get() : static_cast<eng::Node*>(this))->AddChild<TwoButtonPopup>(name);
  // Without a template the popup is still created, just with no children from a layout.
  if (tpl) DialogLayout::Build(p, *tpl);
  p->BindLayout();
  p->SetActive(false);
  return p;
}

eng::Node* GardenPop::closeButton() const { return panel_ ? panel_->FindDescendant("CloseButton") : nullptr; }
eng::Node* GardenPop::airShopButton() const { return panel_ ? panel_->FindDescendant("AirShopButton") : nullptr; }

// ---- opening and closing ----

void GardenPop::Open() {
  if (eng::Node* p = panel_.get()) p->SetActive(true);
  isOpen_ = true;
  // A screen of its own over the map: the map neither shows through nor answers.
  if (GameManager* gm = Current<GameManager>())
    gm->Screens().Push(this, [self = eng::Handle<GardenPop>(this)] {
      if (GardenPop* g = self.get(); g && g->IsOpen()) g->Close();
    });
  // The coin and air labels follow the record while the garden is shown.
  record_ = PlayerRecord::Listener([self = eng::Handle<GardenPop>(this)](Holding h) {
    if (GardenPop* g = self.get()) g->OnRecordChanged(h);
  });
  // The order from here matters. Popups close before their data is replaced; LoadDatas supplies
  // the records and close time that the away income is computed from; the rows take over the
  // loaded records last, followed by the labels, which need the final balance.
  CloseAllGardenPopups();
  LoadDatas();
  OpenCollectPopup_AFK();
  BuildOrRefreshRows();
  UpdateCurrencyLabels();
  if (Garden_WateringButton* w = watering_.get()) w->Init();
  if (auto* l = DialogLayout::Find<eng::Label>(panel_.get(), "WateringTitle")) l->setText(Text(396));
  PlaySound("popup");
}

void GardenPop::Close() {
  // Stores the close time that the next Open measures the absence from.
  SaveDatas();
  if (eng::Node* p = panel_.get()) p->SetActive(false);
  isOpen_ = false;
  record_.Reset();
  if (GameManager* gm = Current<GameManager>()) gm->Screens().Pop(this);
  PlaySound("popup");
}

void GardenPop::CloseAllGardenPopups() {
  // The collect popup is not closed here: the air it shows is still promised, and
  // OpenCollectPopup_AFK checks whether it is open.
  if (PlantInfoPopup* i = info_.get()) i->Close();
  if (MyGardenList* c = catalogue_.get()) c->Close();
  if (Garden_AirShopPopup* s = airShop_.get()) {
    // The shop's own way out runs first; the flag and the active state are then set regardless of
    // what it did.
    if (s->IsOpen) s->BackButtonClick();
    s->IsOpen = false;
    s->SetActive(false);
  }
  for (TwoButtonPopup* p : {removePopup_.get(), shortagePopup_.get()})
    if (p && p->activeSelf()) p->SetActive(false);
  if (DialogManager* dm = Current<DialogManager>(); dm && dm->IsActive(DialogIds::ShopPopup))
    dm->Close(DialogIds::ShopPopup);
  HidePopupBG();
}

void GardenPop::OnApplicationPause(bool paused) {
  if (!isOpen_) return;
  // Time in the background is treated like time with the garden closed: the pause stores the close
  // time, and the return goes through Open, which pays the income for the gap.
  if (paused) {
    CloseAllGardenPopups();
    SaveDatas();
  } else {
    Open();
  }
}

void GardenPop::OnApplicationQuit() {
  if (!isOpen_) return;
  // What the collect popup holds is stored already; it lands now.
  if (Garden_CollectPopup* c = collect_.get(); c && c->IsOpen()) {
    // Landing moves the air from promised to balance and leaves the stored total as it was.
    wallet_.Land(c->air());
    c->SetActive(false);
  }
  SaveDatas();
}

// ---- loading and saving ----

void GardenPop::LoadDatas() {
  const int rows = static_cast<int>(openSlotLevels.size());
  records_ = GardenStore::LoadRecords(rows, Plants());
  closeTimeText_ = GardenStore::LoadCloseTimeText();
  SettleEarnings();  // the balance read back holds what the pots earned
  // The wallet takes off what is still promised, so a reload during an add-air animation does not
  // count that air twice.
  wallet_.LoadStored(GardenStore::LoadMyAir());
  unlocks_ = GardenStore::LoadUnlocks(rows);
}

void GardenPop::SaveDatas() {
  // Set before SavePots, whose flush then covers the close time and the pots together.
  GardenStore::SaveCloseTime(ClockTicks::Now());
  SavePots();
}

void GardenPop::SavePots() {
  // The rows hold the live pots, so they are copied back into records_ before storing. Before the
  // first opening there are no rows and records_ is stored as it stands.
  for (size_t i = 0; i < rows_.size() && i < records_.size(); ++i)
    if (PlantSlotContainer* r = rows_[i].get()) records_[i].slotDatas = r->GetPlantSlotDatas();
  GardenStore::SaveRecords(records_);
  // the rows' unlocks and the rest of the balance are stored as they change
  SettleEarnings();
  GardenStore::Flush();
}

void GardenPop::AddBonusAir(const Decimal& air) {
  // A garden in the scene takes the air even while closed. It listens to the record only while
  // open, so a grant made behind its back would leave the wallet out of date.
  if (GardenPop* g = Current<GardenPop>()) {
    g->AddMyAir(air);
    return;
  }
  eng::Debug::LogWarning("GardenPop: no garden; the bonus air goes to the stored balance");
  PlayerRecord::GrantAir(air);
}

void GardenPop::SaveBonusAir() {
  if (GardenPop* g = Current<GardenPop>())
    g->SaveMyAir();
  else
    GardenStore::Flush();
}

void GardenPop::SaveMyAir() { GardenStore::Flush(); }

void GardenPop::OpenCollectPopup_AFK() {
  // An empty text means there is no absence left to pay. Paying one out empties the stored text,
  // so the same gap is not paid twice.
  if (closeTimeText_.empty()) return;
  auto close = GardenStore::ParseCloseTime(closeTimeText_);
  if (!close) return;
  const Garden::AwayIncome away = Garden::ComputeAwayIncome(records_, Plants(), *close, ClockTicks::Now());
  if (away.sum <= Decimal::Zero) return;
  Garden_CollectPopup* popup = collect_.get();
  // An absence of 200 seconds is added directly, one of 3600 seconds opens the popup. If the popup
  // is already up, its promised air is left alone and the new income goes straight to the balance.
  if (away.AddAtOnce() || (popup && popup->IsOpen())) {
    AddMyAir(away.sum);
    // The income and the settled close time reach the disk together.
    SecurityPlayerPrefs::SetString(GardenStore::kCloseTime, "");
    GardenStore::Flush();
    return;
  }
  PromiseAir(away.sum, true);
  OpenCollectPopup(Garden_CollectPopup::CollectPopupType::AFK, away.gapSecond, Garden::kAfkSecondLimit, away.sum);
}

void GardenPop::PromiseAir(const Decimal& amount, bool settlesCloseTime) {
  // The record gets the amount now, the balance only when it lands. With a balance of 100,
  // promising 30 stores 130 while Air() stays at 100. Clearing the close time before the same
  // flush keeps the income and the absence it paid for together.
  wallet_.Promise(amount);
  ChangeAir(amount, false);
  if (settlesCloseTime) SecurityPlayerPrefs::SetString(GardenStore::kCloseTime, "");
  GardenStore::Flush();
}

void GardenPop::DeleteAllDatas() {
  for (auto& r : records_) r.slotDatas.assign(Garden::kPotsPerRow, std::nullopt);
  for (auto& h : rows_)
    if (PlantSlotContainer* r = h.get()) r->Init(r->index, r->RequiredLevel, r->isUnlock, r->GetPlantSlotDatas());
  LoadDatas();
}

// ---- rows ----

void GardenPop::BuildOrRefreshRows() {
  GardenScroll* scroll = scroll_.get();
  if (!scroll) return;
  const json rowLayout = layout_.value("row", json::array());
  // Rows are created once; later openings only run Init on them with fresh data.
  const bool first = rows_.empty();
  for (size_t i = 0; i < openSlotLevels.size(); ++i) {
    if (first) {
      auto* row = scroll->content()->AddChild<PlantSlotContainer>("PlantSlotContainer" + std::to_string(i));
      row->Build(this, layout_);
      // Rows run downwards from the content's origin, so row 2 sits at -2 * containerHeight.
      row->setLocalPosition({0, scroll->content() ? -float(i) * containerHeight : 0, 0});
      rows_.emplace_back(row);
    }
    // unlocks_ is indexed without a check here, so LoadDatas must have run first; it asks for one
    // flag per entry of openSlotLevels.
    if (PlantSlotContainer* row = rows_[i].get())
      row->Init(int(i), openSlotLevels[i], unlocks_[i], i < records_.size() ? records_[i].slotDatas
                                                                          : std::vector<std::optional<PlantedSlotData>>(2));
  }
  // Later openings keep the scroll position the player left.
  if (first) scroll->SetOffset(0);
}

Decimal GardenPop::GetAirAmountPerTime(int hours, int minutes, int seconds) const {
  // Works on a copy with the rows' live pots, since records_ is only brought up to date on a save.
  // Arguments of 1, 30, 0 ask for the income of 5400 seconds.
  GardenRecords now = records_;
  for (size_t i = 0; i < rows_.size() && i < now.size(); ++i)
    if (PlantSlotContainer* r = rows_[i].get()) now[i].slotDatas = r->GetPlantSlotDatas();
  return Garden::AirAmountPerTime(now, Plants(), int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds);
}

void GardenPop::UnlockPlantSlotContainer(int index) {
  if (index < 0 || index >= static_cast<int>(unlocks_.size())) return;
  const int minutes = index < static_cast<int>(unlockBonusAirMinutes.size()) ? unlockBonusAirMinutes[index] : 0;
  // The bonus is what the pots, as they stand now, earn in that many minutes: at 2 air a second,
  // 30 minutes give 3600.
  const Decimal bonus = GetAirAmountPerTime(0, minutes, 0);
  unlocks_[index] = true;
  // The unlock and its bonus are stored in one write.
  PlayerRecord::UnlockGardenRow(index, static_cast<int>(unlocks_.size()));
  // Promised, not added: the stored total has the bonus at once, and the balance follows when it
  // lands.
  PromiseAir(bonus);
  // There was no absence to show, so the gap and its limit are both 0.
  OpenCollectPopup(Garden_CollectPopup::CollectPopupType::OpenContainer, 0, 0, bonus);
}

void GardenPop::StartWatering(float seconds) {
  for (auto& r : rows_)
    if (PlantSlotContainer* row = r.get()) row->StartWatering(seconds);
}

// ---- air ----

void GardenPop::Update() {
  if (!counting_) return;
  // The rate is air per second, so a rate of 500 and a frame of 0.02 seconds move the label by 10.
  const Decimal step = Decimal::MultiplySaturating(countRate_, *Decimal::FromDouble(eng::Time::deltaTime()));
  shownAir_ = Decimal::AddSaturating(shownAir_, step);
  // Ends on the wallet's balance rather than on the target, as the balance may have changed while
  // the label was counting.
  if (shownAir_ >= countTarget_) {
    counting_ = false;
    shownAir_ = wallet_.Air();
  }
  ShowAirText(shownAir_);
}

void GardenPop::ShowAirText(const Decimal& v) {
  if (eng::Label* l = airLabel_.get()) l->setText(Garden::GetAirCurrencyText(v));
}

void GardenPop::StopCountUp() {
  if (!counting_) return;
  counting_ = false;
  // Puts the label on the real balance at once instead of leaving it at a half-counted value.
  UpdateCurrencyLabels();
}

void GardenPop::CountUpFrom(const Decimal& start) {
  shownAir_ = start;
  // The wallet must already hold the new balance; start is the balance from before the change.
  countTarget_ = wallet_.Air();
  countRate_ = CountRate(start, countTarget_);
  counting_ = true;
  Update();  // the first step runs in the frame it starts
}

void GardenPop::AddMyAir(const Decimal& amount) { AddWithCountUp(amount, true); }

// Stored as it is earned, as coins are: what the label counts up to is on
// disk by the end of the frame, so a kill loses none of it.
void GardenPop::EarnAir(const Decimal& amount) { AddWithCountUp(amount, true); }

void GardenPop::AddWithCountUp(const Decimal& amount, bool storeNow) {
  StopCountUp();
  // Read before Add, so the label has a distance to count.
  const Decimal start = wallet_.Air();
  wallet_.Add(amount);
  if (storeNow) ChangeAir(amount, false);
  else unsettled_ = Decimal::AddSaturating(unsettled_, amount);
  CountUpFrom(start);
}

bool GardenPop::ConsumeAir(const Decimal& amount) {
  // Cleared first, so that OnRecordChanged refreshes the label when the record reports the spend;
  // a running count-up would hold that back.
  counting_ = false;
  // air still on its way to the label is not spent yet
  if (!wallet_.Consume(amount)) {
    eng::Debug::LogWarning("GardenPop: not enough air for " + amount.ToString());
    UpdateCurrencyLabels();
    return false;
  }
  // If the record refuses the spend, the wallet has already been charged, so it is set back from
  // the record's total.
  if (!ChangeAir(amount, true)) {
    wallet_.LoadStored(PlayerRecord::Air());  // the earnings are in the record now
    UpdateCurrencyLabels();
    return false;
  }
  return true;
}

bool GardenPop::ChangeAir(const Decimal& amount, bool spend) {
  // The wallet has the change already; the record only stores and tells it.
  ownAirChange_ = true;
  // Before a spend the unsettled air is granted first, so that the record can cover it. With 50 in
  // the record, 30 unsettled and 70 to spend, the record goes to 80 and then to 10.
  const Decimal grant = spend ? unsettled_ : Decimal::AddSaturating(unsettled_, amount);
  unsettled_ = Decimal::Zero;
  bool ok = grant == Decimal::Zero || PlayerRecord::GrantAir(grant);
  // For a spend, its own result is what counts and replaces that of the grant.
  if (spend) ok = PlayerRecord::SpendAir(amount);
  ownAirChange_ = false;
  return ok;
}

void GardenPop::SettleEarnings() {
  // A change of zero grants just the unsettled amount.
  if (unsettled_ != Decimal::Zero) ChangeAir(Decimal::Zero, false);
}

void GardenPop::OnRecordChanged(Holding h) {
  if (h.kind == Holding::Kind::Coins) {
    UpdateGoldLabel();
  } else if (h.kind == Holding::Kind::Air) {
    // A change from elsewhere: the full total is the record plus what has not been settled into
    // it, and LoadStored takes off the promised part.
    if (!ownAirChange_) wallet_.LoadStored(Decimal::AddSaturating(PlayerRecord::Air(), unsettled_));
    // a running count-up ends on the balance by itself
    if (!counting_) UpdateCurrencyLabels();
  }
}

void GardenPop::UpdateGoldLabel() {
  if (eng::Label* l = goldLabel_.get()) l->setText(eng::FormatNumber(MyGold()));
}

void GardenPop::UpdateCurrencyLabels() {
  UpdateGoldLabel();
  shownAir_ = wallet_.Air();
  ShowAirText(shownAir_);
}

int GardenPop::MyGold() const {
  GameManager* gm = Current<GameManager>();
  return gm ? gm->GameData().MyGold : 0;
}

bool GardenPop::BuyAir(int price, const Decimal& air) {
  GameManager* gm = Current<GameManager>();
  // The coins go first; if they cannot be spent, no air is promised. The air joins the balance
  // only when it is landed, as AddAirRoutine does.
  if (!gm || !PlayerRecord::Spend(gm->GameData(), Holding::Coins(), price)) return false;
  PromiseAir(air);  // one flush carries the coins and the air
  return true;
}

void GardenPop::ShowAddAirAnimation(const Decimal& amount) { StartRoutine(AddAirRoutine(amount)); }

// The amount is taken by value because the routine goes on after the wait, when a reference to the
// caller's value could be dangling.
eng::Routine GardenPop::AddAirRoutine(Decimal amount) {
  ++addAirAnimating_;
  if (eng::Node* a = addAirAni_.get()) {
    a->SetActive(true);
    a->setLocalScale({0.2f, 0.2f, 1});
    eng::Tween::Scale(a, 1.f, addAirAniLength * 0.4).SetEase(eng::Ease::OutBack);
  }
  co_await eng::Seconds(addAirAniLength);
  StopCountUp();
  // Read after the wait, since the balance may have changed during the animation. Landing needs no
  // store: PromiseAir put the amount in the record already.
  const Decimal start = wallet_.Air();
  wallet_.Land(amount);
  CountUpFrom(start);
  ShowAirLabelScaleAnimation();
  PlaySound("water_collect");
  if (eng::Node* a = addAirAni_.get()) a->SetActive(false);
  --addAirAnimating_;
}

void GardenPop::ShowAirLabelScaleAnimation() {
  eng::Label* l = airLabel_.get();
  if (!l) return;
  l->setFontSize(40);
  // The label may be gone when the delayed call runs, so the call holds a handle, not a pointer.
  eng::Handle<eng::Label> h(l);
  Invoke("AirLabelPulse", 0.5, [h] {
    if (eng::Label* lb = h.get()) lb->setFontSize(30);
  });
}

void GardenPop::ShowAirLabelEffect(const std::string& text, eng::Node* pot) {
  eng::Node* root = floatRoot_.get();
  if (!root || !pot) return;
  // The first hidden label is lent and returns to the pool when its tween hides it. If none is
  // free, the text is not shown.
  for (auto& h : floatLabels_) {
    eng::Label* l = h.get();
    if (!l || l->activeSelf()) continue;
    l->setText("+ " + text);
    l->SetActive(true);
    // The world position comes first, as the pot and the label have different parents; the offset
    // is then added in local units.
    l->setPosition(pot->position());
    l->setLocalPosition(l->localPosition() + eng::Vec3{0, 40, 0});  // starts over the plant, not on it
    l->setAlpha(1);
    const float y = l->localPosition().y + 50;
    eng::Tween::LocalMoveY(l, y, 0.8).OnComplete([h] {
      if (eng::Label* lb = h.get()) lb->SetActive(false);
    });
    return;
  }
}

// ---- popups ----

void GardenPop::ShowPopupBG(int depth) {
  // Callers in this class pass the popup's depth minus 1, which puts the dim just beneath it.
  if (eng::UIPanel* d = dim_.get()) {
    d->setDepth(depth);
    d->SetActive(true);
  }
}

void GardenPop::HidePopupBG() {
  if (eng::UIPanel* d = dim_.get()) d->SetActive(false);
}

bool GardenPop::popupBGShown() const { return dim_ && dim_->activeSelf(); }
int GardenPop::popupBGDepth() const { return dim_ ? dim_->depth() : 0; }

void GardenPop::OpenPlantInfoPopup(PlantSlot* pot) {
  if (PlantInfoPopup* i = info_.get()) i->Open(pot);
}

void GardenPop::OpenMyGardenList(PlantSlot* pot) {
  if (!pot) return;
  // Scrolls the pot's row to near the top of the view, 32 units short of it. For row 0 this asks
  // for -32, which SetOffset clamps to 0.
  if (GardenScroll* s = scroll_.get()) s->SetOffset(containerHeight * float(pot->ContainerIdx) - 32);
  if (MyGardenList* c = catalogue_.get()) c->Open(pot);
}

void GardenPop::CloseMyGardenList() {
  if (MyGardenList* c = catalogue_.get()) c->Close();
}

void GardenPop::OpenAirShop() {
  Garden_AirShopPopup* s = airShop_.get();
  if (!s) return;
  s->SetActive(true);
  s->OnInit();
  PlaySound("popup");
}

TwoButtonPopup* GardenPop::ShowTwoButtonPopup(TwoButtonPopup* p, int depth, TwoButtonRequest request) {
  if (!p) return nullptr;
  // The popup is made active and given its request before OnInit runs. Null is returned when the
  // popup no longer exists.
  p->setDepth(depth);
  p->SetActive(true);
  p->SetRequest(std::move(request));
  p->OnInit();
  PlaySound("popup");
  return p;
}

TwoButtonPopup* GardenPop::OpenGardenTwoButtonPopup(int depth, TwoButtonRequest request) {
  // Shortage and removal questions have popups of their own, so a request for one does not
  // overwrite the other's.
  return ShowTwoButtonPopup(shortagePopup_.get(), depth, std::move(request));
}

TwoButtonPopup* GardenPop::OpenGardenRemovePlantTwoButtonPopup(int depth, TwoButtonRequest request) {
  return ShowTwoButtonPopup(removePopup_.get(), depth, std::move(request));
}

void GardenPop::OpenGoldShopPopup() {
  if (openGoldShop) openGoldShop();
}

void GardenPop::OnGoldShopClosed() {
  // The air shop may still be open underneath, in which case it gets its dim background back, one
  // depth below itself.
  if (Garden_AirShopPopup* s = airShop_.get(); s && s->IsOpen) ShowPopupBG(s->depth() - 1);
}

void GardenPop::OpenCollectPopup(Garden_CollectPopup::CollectPopupType kind, double gapSecond, double limitSecond,
                                 const Decimal& air) {
  Garden_CollectPopup* c = collect_.get();
  if (!c) return;
  c->Open(kind, gapSecond, limitSecond, air);
  // Shown after Open and one depth lower, so the popup stays above the dim.
  ShowPopupBG(c->depth() - 1);
}

// ---- tutorial hooks ----

PlantSlot* GardenPop::GetFirstPlantSlot() const {
  // Null until the first Open, because the rows are created there. The click hooks below then do
  // nothing, so a listener has to be added after the opening.
  return rows_.empty() || !rows_[0] ? nullptr : rows_[0]->GetFirstPlantSlot();
}

void GardenPop::AddFirstPlantSlotClickEvent(GardenTutorialListener l) {
  if (PlantSlot* p = GetFirstPlantSlot()) p->AddClickEvent(std::move(l));
}

void GardenPop::RemoveFirstPlantSlotClickEvent() {
  if (PlantSlot* p = GetFirstPlantSlot()) p->RemoveClickEvent();
}

MyGardenSlot* GardenPop::GetFirstMyGardenSlot() const {
  return catalogue_ ? catalogue_->GetFirstMyGardenSlot() : nullptr;
}

void GardenPop::AddFirstMyGardenSlotClickEvent(GardenTutorialListener l) {
  if (MyGardenSlot* s = GetFirstMyGardenSlot()) s->AddClickEvent(std::move(l));
}

void GardenPop::RemoveFirstMyGardenSlotClickEvent() {
  if (MyGardenSlot* s = GetFirstMyGardenSlot()) s->RemoveClickEvent();
}

// ---- the rows' list ----

void GardenScroll::Setup(eng::Vec2 view, float contentHeight, float rowHeight) {
  view_ = view;
  contentHeight_ = contentHeight;
  rowHeight_ = rowHeight;
  SetClip(view);
  // The drag area and the content are created on the first call only; a later Setup just changes
  // the sizes.
  if (!content_) {
    auto* drag = AddChild<eng::Collider2D>("DragArea");
    drag->SetBox(view);
    // over the tap blocker of the screen it is on (the garden's, the
    // catalogue's, at -50), so that a drag between the rows scrolls; under
    // every row's buttons
    drag->setDepth(-40);
    content_ = eng::Handle<eng::Node>(AddChild<eng::Node>("Content"));
  }
  // The old offset may lie outside the new range, so it is applied again and clamped.
  SetOffset(offset_);
}

void GardenScroll::SetOffset(float o) {
  // Five rows of 300 in a view of 960 can scroll by 540. Content shorter than the view gives 0, so
  // it does not move.
  const float maxOffset = std::max(0.f, contentHeight_ - view_.y);
  // With that view and row height, row 0 rests at y = 480 - 150 = 330 for offset 0; a larger
  // offset moves the content up and brings lower rows into view.
  offset_ = std::clamp(o, 0.f, maxOffset);
  // Row 0's centre sits half a row below the view's top.
  if (eng::Node* c = content_.get()) c->setLocalPosition({0, view_.y / 2 - rowHeight_ / 2 + offset_, 0});
}
