/*
 * Runs the pots of the garden and the rows that hold them. A pot keeps one optional record of its
 * plant and has three states drawn from it: empty, growing towards a level, or grown and earning
 * air. SetUI picks the state, Update moves the growing time and the earning clock on by the frame
 * time, and the garden is called to spend air, add air and save. A row loads its pots from stored
 * records the first time it is both reached by level and unlocked, and until then it hands those
 * records back unchanged. Build comes first, then Init, because Init draws into the parts that
 * Build finds.
 */
#include "meta/GardenPots.h"

#include <array>
#include <map>

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/ClockTicks.h"
#include "core/GameManager.h"
#include "core/Pictures.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "core/FramePort.h"
#include "core/RewardedVideoPort.h"
#include "meta/MetaServices.h"
#include "meta/GardenPop.h"
#include "meta/GardenPopups.h"
#include "meta/MetaUi.h"

using nlohmann::json;
using MetaUi::Show;

namespace {

// Where a plant's picture stands on its pot, by image name and image stage:
// the offset of the picture's foot from the pot's rim. Pictures that lean or
// trail are moved back over the pot.
eng::Vec2 PlantOffset(const std::string& name, int stage) {
  using Offsets = std::array<eng::Vec2, 3>;
  // Built once, on the first call, and shared by all pots afterwards.
  static const std::map<std::string, Offsets> kTable = [] {
    std::map<std::string, Offsets> t;
    for (const char* n : {"Petunia", "Spider plant", "Snake plant", "Calathea plant", "Lucky Bamboo", "Rattlesnake",
                          "Aloe Vera", "Rubber plant", "Tulip", "Joseph's coat", "Orchid", "Anthurium",
                          "Dendrobium orchid", "Cycas revoluta", "Muscari", "Swiss cheese", "Cactus", "Kalanchoe",
                          "Kentia palm", "Daffodil", "Decorative cactus", "Gardenia", "Gerbera daisy", "Areca palm",
                          "Camellia", "Myrtus", "Peace lily", "Cyclamen", "Caladium", "Prayer plant", "Inch plant",
                          "Oleander"})
      t[n] = {eng::Vec2{0, 0}, eng::Vec2{0, 0}, eng::Vec2{0, 0}};
    // Index 1 is stage 2, so a stage 2 Anthurium stands 4 units to the left. The other two stages
    // keep the zero offset set in the loop.
    t["Anthurium"][1] = {-4, 0};
    t["Oleander"] = {eng::Vec2{-3, 0}, eng::Vec2{-3, 0}, eng::Vec2{3, 0}};
    return t;
  }();
  auto it = kTable.find(name);
  // An unlisted picture or a stage outside 1 to 3 gets no offset and stands in the middle of the
  // pot.
  if (it == kTable.end() || stage < 1 || stage > 3) return {0, 0};
  return it->second[size_t(stage - 1)];
}

constexpr float kPotRim = -8;  // the pot picture's top edge, in the pot's units

}  // namespace

// ---- one pot ----

void PlantSlot::Build(GardenPop* garden, const json& layout) {
  garden_ = garden;
  reduceTime = garden ? garden->reduceTime : reduceTime;
  // The children must exist before the Part lookups below, which find them by name.
  DialogLayout::BuildChildren(this, layout);
  emptyImage_ = Part<eng::Sprite>(this, "EmptyPotImage");
  plantImage_ = Part<eng::Sprite>(this, "PlantImage");
  potImage_ = Part<eng::Sprite>(this, "PotImage");
  aura_ = Part<eng::Sprite>(this, "Aura");
  plantingFill_ = Part<eng::Sprite>(this, "PlantingFill");
  growthFill_ = Part<eng::Sprite>(this, "GrowthFill");
  skipImage_ = Part<eng::Sprite>(this, "SkipImage");
  growthLabel_ = Part<eng::Label>(this, "GrowthLabel");
  plantingLabel_ = Part<eng::Label>(this, "PlantingLabel");
  plantingBar_ = Part<eng::Node>(this, "PlantingBar");
  growthBar_ = Part<eng::Node>(this, "GrowthBar");
  potButton_ = Part<eng::UIButton>(this, "PotButton");
  skipButton_ = Part<eng::UIButton>(this, "SkipButton");
  // Filling from the left lets setFillAmount grow both bars from 0 to 1 towards the right.
  for (eng::Sprite* fill : {plantingFill_.get(), growthFill_.get()})
    if (fill) fill->setFillMethod(eng::Sprite::FillMethod::Horizontal, eng::Sprite::FillOrigin::Left);
  if (eng::UIButton* b = potButton_.get()) b->onClick = [this] { OnClicked(); };
  if (eng::UIButton* b = skipButton_.get()) b->onClick = [this] { OnReduceButtonClicked(); };
  baseY_ = localPosition().y;
}

const MyGardenPlantData* PlantSlot::Plant() const {
  return data_ ? Garden::PlantOf(GardenPop::Plants(), data_->basicDataIdx) : nullptr;
}

// Takes over a stored record, or none for an empty pot. The earning clock resumes from the
// record's lastTickTime, so a part-earned tick is kept across a reload. SetUI then works out
// whether a planting ended in the meantime.
void PlantSlot::Init(int containerIdx, std::optional<::PlantedSlotData> data) {
  ContainerIdx = containerIdx;
  data_ = std::move(data);
  clock_.elapsed = data_ ? data_->lastTickTime : 0;
  progressRunning_ = false;
  SetUI();
}

// Safe to call again at any time, since it derives the whole look from data_. A growing plant goes
// through UpdatePlantingTime, which may complete it and call back here; that second pass takes the
// grown branch because isPlanting is cleared by then.
void PlantSlot::SetUI() {
  if (!data_) {
    progressRunning_ = false;
    if (eng::Label* l = growthLabel_.get()) l->setText("");
    Show(plantingBar_, false);
    Show(growthBar_, false);
    Show(skipButton_, false);
    if (eng::Sprite* e = emptyImage_.get()) {
      e->setSpriteName("sow in pot");
      e->SetActive(true);
    }
    Show(plantImage_, false);
    Show(potImage_, false);
    Show(aura_, false);
    return;
  }
  if (data_->isPlanting) {
    UpdatePlantingTime();
    return;
  }
  SetPlantImage();
  SetGrowthBar();
  progressRunning_ = false;
  Show(skipButton_, false);
}

// Works out progress from the stored start time instead of the frame count, so growth goes on
// while the game is closed. With 100 seconds passed, two skips and a reduceTime of 600, the
// progress is 1300 seconds. That completes a planting of 1200 seconds and leaves 200 to go in one
// of 1500.
void PlantSlot::UpdatePlantingTime() {
  const MyGardenPlantData* plant = Plant();
  if (!plant) return;
  // A clock set back never makes a planting longer than it is.
  currentPlantingTime_ =
      std::max(0.0, double(ClockTicks::Remaining(ClockTicks::Now(), data_->plantedTime)) / ClockTicks::kPerSecond);
  if (data_->reduceButtonClickCount > 0) currentPlantingTime_ += data_->reduceButtonClickCount * double(reduceTime);
  const size_t level = size_t(data_->growth - 1);
  // Level 1 uses entry 0. A level past the end of the table takes no time and completes at once.
  plantingTime_ = level < plant->plantingTimes.size() ? plant->plantingTimes[level] : 0.0;
  if (plantingTime_ <= currentPlantingTime_)
    OnPlantCompleted();
  else
    StartProgress();
}

// Expects currentPlantingTime_ and plantingTime_ to be set by the caller, as the Update at the end
// compares them straight away.
void PlantSlot::StartProgress() {
  if (!data_) return;
  data_->isPlanting = true;
  progressRunning_ = true;
  ShowPlanting();
  Show(plantingBar_, true);
  Show(growthBar_, false);
  Show(aura_, false);
  if (eng::Label* l = growthLabel_.get()) l->setText("");
  if (eng::UIButton* b = skipButton_.get()) {
    b->SetActive(true);
    const bool ready = garden_ && RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::Garden_Upgrade_Skip);
    KeepSpriteColours(b);
    b->setEnabled(ready);
    if (eng::Sprite* s = skipImage_.get()) s->setSpriteName(ready ? Pic("Garden", "skip") : Pic("Garden", "skip_grey"));
  }
  Update();  // a planting time of 0 completes in the frame it starts
}

void PlantSlot::ShowPlanting() {
  // The plant shows at the level it grows from, faded while it grows in.
  if (!data_) return;
  // Sets the pot and the full-size look first; the lines below then override the picture, fade,
  // scale and position.
  SetPlantImage();
  if (eng::Sprite* e = emptyImage_.get()) e->SetActive(false);
  if (eng::Sprite* p = plantImage_.get()) {
    // During growth the record already holds the target level, so the picture is taken from the
    // level below. Growing to 5 shows level 4, while a first planting has no level below and is
    // held at 1.
    const int stage = Garden::GetPlantImageNum(std::max(1, data_->growth - 1));
    if (const MyGardenPlantData* plant = Plant()) p->setSpriteName(plant->imageName + std::to_string(stage));
    p->MakePixelPerfect();
    p->setAlpha(data_->growth == 1 ? 0.55f : 1.f);
    p->setLocalScale(data_->growth == 1 ? eng::Vec3{0.6f, 0.6f, 1} : eng::Vec3::one());
    // The scaled height puts the foot on the rim: a picture 100 high at scale 0.6 draws 60 high,
    // so its centre goes to -8 + 30 = 22.
    const float h = p->drawSize().y * p->localScale().y;
    p->setLocalPosition({0, kPotRim + h / 2, 0});
  }
}

void PlantSlot::OnPlantCompleted() {
  isFirstPlanting_ = false;
  progressRunning_ = false;
  if (!data_) return;
  // Must be cleared before SetUI, which would otherwise go back to UpdatePlantingTime.
  data_->isPlanting = false;
  currentPlantingTime_ = 0;
  if (eng::Label* l = plantingLabel_.get()) l->setText("");
  // Used skips belong to this planting only. Left in place, they would shorten the next upgrade,
  // which does not reset the count itself.
  data_->reduceButtonClickCount = 0;
  SetUI();
}

void PlantSlot::SetPlantImage() {
  const MyGardenPlantData* plant = Plant();
  if (!plant) return;
  const int stage = Garden::GetPlantImageNum(data_->growth);
  if (eng::Sprite* p = plantImage_.get()) {
    p->setSpriteName(plant->imageName + std::to_string(stage));
    // The size must follow the new sprite before drawSize is read below.
    p->MakePixelPerfect();
    // Undoes the fade and the small scale that ShowPlanting gives a first planting.
    p->setAlpha(1);
    p->setLocalScale(eng::Vec3::one());
    const eng::Vec2 off = PlantOffset(plant->imageName, stage);
    // The position is the picture's centre, so half its height is added to stand its foot on the
    // rim. A picture 100 high with no offset goes to -8 + 50 = 42.
    p->setLocalPosition({off.x, kPotRim + off.y + p->drawSize().y / 2, 0});
    p->SetActive(true);
  }
  Show(potImage_, true);
}

// The last level swaps the growth bar and its label for the aura.
void PlantSlot::SetGrowthBar() {
  const MyGardenPlantData* plant = Plant();
  if (!plant) return;
  const int growth = data_->growth;
  const bool atMax = growth >= plant->MaxLevel();
  Show(growthBar_, !atMax);
  Show(aura_, atMax);
  if (eng::Label* l = growthLabel_.get()) l->setText(atMax ? "" : "GR " + std::to_string(growth));
  Show(plantingBar_, false);
  if (eng::Label* l = plantingLabel_.get()) l->setText("");
  if (eng::Sprite* e = emptyImage_.get()) {
    e->setSpriteName(Pic("Garden", "empty"));
    e->SetActive(false);
  }
  Show(plantImage_, true);
  Show(potImage_, true);
  // The bar fills once over levels 1 to 9, then once per 20 levels. Level 1 gives 0, level 5 gives
  // 0.5 and level 9 gives 1; level 10 starts again at 0, level 29 gives 1 and level 30 is back at
  // 0.
  if (eng::Sprite* f = growthFill_.get())
    f->setFillAmount(growth < 10 ? float(growth - 1) * 0.125f : float((growth - 10) % 20) / 19.f);
}

void PlantSlot::Update() {
  const float dt = eng::Time::deltaTime();
  if (progressRunning_ && data_) {
    if (currentPlantingTime_ < plantingTime_) {
      if (eng::Label* l = plantingLabel_.get()) l->setText(Garden::RemainTimeText(plantingTime_ - currentPlantingTime_));
      // The division holds because plantingTime_ is above a progress that starts at 0 or more.
      if (eng::Sprite* f = plantingFill_.get()) f->setFillAmount(float(currentPlantingTime_ / plantingTime_));
      currentPlantingTime_ += dt;
    } else {
      OnPlantCompleted();
    }
  }
  // Read after the planting step, so a plant that completes in this frame counts as earning from
  // this frame on.
  const bool earning = data_ && !data_->isPlanting && data_->growth > 0;
  if (clock_.Step(dt, earning) > 0 && garden_) {
    if (const MyGardenPlantData* plant = Plant()) {
      const Decimal rate = Garden::RateOf(*plant, data_->growth);
      garden_->EarnAir(rate);
      garden_->ShowAirLabelEffect(Garden::GetAirCurrencyText(rate), this);
    }
  }
  // Keeps the record current, so that a save at any moment carries the part-earned tick.
  if (data_) data_->lastTickTime = clock_.elapsed;
}

// Plants into this pot. The checks come before ConsumeAir, since nothing after the payment may
// fail.
void PlantSlot::OnPlantButtonClicked(int plantIndex) {
  const MyGardenPlantData* plant = Garden::PlantOf(GardenPop::Plants(), plantIndex);
  if (!plant || plant->MaxLevel() < 1) {
    eng::Debug::LogError(eng::Debug::Str("PlantSlot: there is no plant ", plantIndex, " to plant"));
    return;
  }
  if (!garden_ || !garden_->ConsumeAir(plant->requiredAir)) return;
  ::PlantedSlotData d;
  d.basicDataIdx = plantIndex;
  d.growth = 1;
  d.isPlanting = true;
  d.plantedTime = ClockTicks::Now();
  data_ = d;
  currentPlantingTime_ = 0;
  plantingTime_ = plant->plantingTimes[0];
  isFirstPlanting_ = true;
  garden_->CloseMyGardenList();
  StartProgress();
  garden_->SavePots();  // the air is spent and stored: the plant is too
}

// Pays for the next level and starts growing towards it; returns false with nothing spent when
// that is not possible. Plant() is null for an empty pot, so the first check also covers a missing
// record.
bool PlantSlot::Upgrade() {
  const MyGardenPlantData* plant = Plant();
  if (!plant || !garden_ || data_->isPlanting) return false;
  if (data_->growth >= plant->MaxLevel()) {
    eng::Debug::LogWarning("PlantSlot: the plant is at its last level");
    return false;
  }
  // The price is indexed by the current level and the time by the new one. Going from level 3 to 4
  // costs upgradeAirs[2] and takes plantingTimes[3].
  if (!garden_->ConsumeAir(plant->upgradeAirs[size_t(data_->growth - 1)])) return false;
  data_->growth += 1;
  currentPlantingTime_ = 0;
  data_->isPlanting = true;
  data_->plantedTime = ClockTicks::Now();
  plantingTime_ = plant->plantingTimes[size_t(data_->growth - 1)];
  StartProgress();
  garden_->SavePots();
  return true;
}

// Empties the pot and stores that; no air is given back here.
void PlantSlot::Remove() {
  data_.reset();
  progressRunning_ = false;
  isFirstPlanting_ = false;
  SetUI();
  if (garden_) garden_->SavePots();
}

void PlantSlot::OnReduceButtonClicked() {
  if (!garden_ || !IsPlanting()) return;
  const RewardVideoPlace place =
      isFirstPlanting_ ? RewardVideoPlace::Garden_Plant_Skip : RewardVideoPlace::Garden_Upgrade_Skip;
  // The callback runs after the video, when the pot may be gone, emptied or already grown. The
  // handle and the checks inside drop the skip in those cases.
  eng::Handle<PlantSlot> self(this);
  RewardedVideoPort::Get().ShowRewardedVideo(place, [self] {
    PlantSlot* p = self.get();
    if (!p || !p->data_ || !p->data_->isPlanting) return;
    p->data_->reduceButtonClickCount += 1;
    // Recomputes the progress with the new count, and completes the planting if the skip covers
    // the rest.
    p->SetUI();
    if (p->garden_) p->garden_->SavePots();  // a watched video's skip survives a kill
  });
}

void PlantSlot::OnClicked() {
  if (!data_) {
    if (garden_) garden_->OpenMyGardenList(this);
  } else if (!data_->isPlanting) {
    if (garden_) garden_->OpenPlantInfoPopup(this);
  }
  // Told on any tap, even on a growing pot that opens nothing, and after the popup call. Calling a
  // copy lets the listener remove itself while it runs.
  if (auto l = tutorialListener_) l(GardenTutorialData::TargetType::FirstPlantSlot);
}

// ---- one row ----

void PlantSlotContainer::Build(GardenPop* garden, const json& layout) {
  garden_ = garden;
  DialogLayout::BuildChildren(this, layout.value("row", json::array()));
  cover_ = Part<eng::Node>(this, "Cover");
  coverLabel_ = Part<eng::Label>(this, "CoverLabel");
  unlockButton_ = Part<eng::UIButton>(this, "UnlockButton");
  if (eng::UIButton* b = unlockButton_.get()) b->onClick = [this] { OnUnlockButtonClicked(); };
  for (const char* holder : {"Pot0", "Pot1"}) {
    eng::Node* at = FindDescendant(holder);
    // A holder missing from the layout puts the pot on the row itself, so the row still gets its
    // two pots.
    auto* pot = (at ? at : this)->AddChild<PlantSlot>("PlantSlot");
    pot->Build(garden, layout.value("pot", json::array()));
    plantSlots.emplace_back(pot);
  }
}

void PlantSlotContainer::Init(int idx, int requiredLevel, bool unlock,
                              const std::vector<std::optional<PlantedSlotData>>& datas) {
  index = idx;
  RequiredLevel = requiredLevel;
  // The first row needs no unlocking, but its level requirement still applies in SetUI.
  isUnlock = unlock || idx == 0;
  datas_ = datas;
  // Gives one record per pot: short lists are filled with empty pots and extra entries are
  // dropped.
  datas_.resize(plantSlots.size());
  // Makes the next SetUI of an open row load the pots from the new records.
  live_ = false;
  SetUI();
}

bool PlantSlotContainer::IsReachedLevel() const {
  return FramePort::Get().HighestLevel() >= RequiredLevel;
}

// Shows one of three states: covered below the required level, the unlock button once reached, or
// the open pots.
void PlantSlotContainer::SetUI() {
  const bool reached = IsReachedLevel();
  Show(cover_, !reached);
  if (!reached)
    if (eng::Label* l = coverLabel_.get()) l->setText(GardenPop::Text(379) + std::to_string(RequiredLevel));
  Show(unlockButton_, reached && !isUnlock);
  if (reached && !isUnlock)
    if (auto* l = DialogLayout::Find<eng::Label>(this, "UnlockLabel")) l->setText(GardenPop::Text(398));
  const bool open = reached && isUnlock;
  for (size_t i = 0; i < plantSlots.size(); ++i) {
    PlantSlot* pot = plantSlots[i].get();
    if (!pot) continue;
    // Only the first opening loads the pots. Doing it again would replace plants that have since
    // grown or changed with the old records.
    if (open && !live_) pot->Init(index, datas_[i]);
    pot->SetActive(open);
  }
  if (open) live_ = true;
}

std::vector<std::optional<PlantedSlotData>> PlantSlotContainer::GetPlantSlotDatas() const {
  // Pots that were not loaded hold no plants yet, so reading them here would save a closed row as
  // empty.
  if (!live_) return datas_;
  std::vector<std::optional<PlantedSlotData>> out;
  for (const auto& h : plantSlots) out.push_back(h ? h->PlantedSlotData() : std::nullopt);
  return out;
}

void PlantSlotContainer::StartWatering(float seconds) {
  for (auto& h : plantSlots)
    if (PlantSlot* p = h.get()) p->StartWatering(seconds);
}

void PlantSlotContainer::OnUnlockButtonClicked() {
  // Stops a second tap from unlocking twice, and a tap below the required level.
  if (isUnlock || !IsReachedLevel()) return;
  if (garden_) garden_->UnlockPlantSlotContainer(index);
  isUnlock = true;
  SetUI();
}
