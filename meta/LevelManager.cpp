/*
 * Keeps the stage records and shows them as rows of buttons in a recycling list.
 * LevelManager::Init builds the records from the save data, and AttachList supplies the callbacks
 * that create rows and bind them to records. After a level, SetLevelStars stores a better result
 * and leads, directly or after the star reveal, to MoveToNextLevel, which walks the marker and
 * opens the next stage. Buttons hold pointers into levelDatas, so that vector must not reallocate
 * while rows are bound. Level and the argument of FindLevel count from 1, while openedLevel,
 * highestLevel and playingLevel count from 0.
 */
#include "meta/LevelManager.h"
#include "meta/MetaCalls.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/DialogManager.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/Scenes.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/Tween.h"


// ---- one stage button ----

LevelSlot* LevelSlot::Create(eng::Node* parent, const std::string& name) {
  auto* slot = parent->AddChild<LevelSlot>(name);
  if (auto tpl = DialogManager::LoadTemplate("LevelSlot")) DialogLayout::BuildChildren(slot, (*tpl)["children"]);
  using DialogLayout::Find;
  slot->background = Find<eng::Sprite>(slot, "background");
  slot->foreground = Find<eng::Sprite>(slot, "foreground");
  slot->cover = Find<eng::Sprite>(slot, "cover");
  slot->specialStageIcon = Find<eng::Sprite>(slot, "specialStageIcon");
  slot->levelLabel = Find<eng::Label>(slot, "levelLabel");
  slot->starParent = Find<eng::Node>(slot, "starParent");
  for (const char* s : {"star0", "star1", "star2"}) slot->stars.emplace_back(Find<eng::Sprite>(slot, s));
  slot->button = Find<eng::UIButton>(slot, "button");
  // The click callback holds a handle and not the raw pointer, so a click after the button is
  // destroyed does nothing.
  eng::Handle<LevelSlot> self(slot);
  if (eng::UIButton* b = slot->button.get()) b->onClick = [self] {
    if (LevelSlot* s = self.get()) s->OnLevelSlotClicked();
  };
  return slot;
}

void LevelSlot::Init(LevelSlotData* data) {
  // Keeps the address of the record, not a copy: later changes to the record are seen here, but
  // the visible parts change only when Init runs again. A null record hides the button.
  LevelData = data;
  if (!data) {
    SetActive(false);
    return;
  }
  if (eng::Node* c = cover.get()) c->SetActive(!data->IsOpen);
  if (eng::Node* f = foreground.get()) f->SetActive(data->IsOpen);
  if (eng::Node* s = starParent.get()) s->SetActive(data->IsOpen);
  if (eng::Label* l = levelLabel.get()) l->setText(std::to_string(data->Level));
  ShowStars(data->StarCount);
  SetSpecialStageIcon(*data);
  SetActive(true);
}

void LevelSlot::ShowStars(int count) {
  for (size_t i = 0; i < stars.size(); ++i)
    if (eng::Node* s = stars[i].get()) s->SetActive(int(i) < count);
}

void LevelSlot::SetSpecialStageIcon(const LevelSlotData& data) {
  eng::Node* icon = specialStageIcon.get();
  if (!icon) return;
  // The icon marks a special stage that is still to be won: the theme must differ from Default and
  // the stage must be absent from the cleared list.
  bool cleared = false;
  if (GameManager* gm = GM())
    for (int s : gm->GameData().ClearedSpecialStages) cleared = cleared || s == data.Level;
  icon->SetActive(data.stageTheme != SpecialLevelTheme::Default && !cleared);
}

void LevelSlot::SetStars(int starCount) {
  if (!LevelData) return;
  if (isNextPlayButtonClicked) {
    MoveToNextLevel(LevelData->StarCount);
  } else if (LevelManager* lm = Current<LevelManager>()) {
    lm->StartShowStars(this, LevelData->StarCount);
  }
  LevelData->StarCount = starCount;
}

void LevelSlot::MoveToNextLevel(int /*startStar*/) {
  isNextPlayButtonClicked = false;
  if (LevelManager* lm = Current<LevelManager>()) lm->MoveToNextLevel();
  ShowStars(LevelData ? LevelData->StarCount : 0);
  if (GameManager* gm = GM(); gm && LevelData && LevelData->Gold != 0) {
    // Gold carries a sign: 50 is granted as 50, while -50 is spent as 50. The record is saved
    // right after the change.
    if (LevelData->Gold > 0) PlayerRecord::Grant(gm->GameData(), Holding::Coins(), LevelData->Gold);
    else PlayerRecord::Spend(gm->GameData(), Holding::Coins(), -LevelData->Gold);
    SecurityPlayerPrefs::Save();
  }
}

void LevelSlot::OnLevelSlotClicked() {
  if (!LevelData || !LevelData->IsOpen) return;
  GameManager* gm = GM();
  if (!gm || gm->GetGameState() != GAMESTATE::WorldMap) return;  // one tap starts one level
  PlayEffect("play_click");
  // The state leaves WorldMap before the level starts, which is what makes the check above turn
  // away a second tap.
  gm->ChangeGameState(GAMESTATE::InGame);
  gm->StartGame(LevelData->Level);
}

// ---- one row ----

void LevelSlotContainer::Init(LevelSlotData* datas, int count) {
  for (int j = 0; j < SlotCount(); ++j) {
    LevelSlot* slot = LevelSlots[size_t(j)].get();
    if (!slot) continue;
    const bool has = datas && j < count;
    slot->Init(has ? datas + j : nullptr);
    SetActive(has);
  }
}

LevelSlot* LevelSlotContainer::FindLevel(int index) const {
  for (const auto& h : LevelSlots)
    if (LevelSlot* s = h.get(); s && s->LevelData && s->LevelData->Level == index) return s;
  return nullptr;
}

// ---- the list ----

void LevelManager::AddToGameScene(Scenes::GameScene& scene) {
  eng::Node::Create<LevelManager>("LevelManager", scene.root);
}

void LevelManager::Awake() {
  // The first instance stays the current one. OnDestroy clears the entry only if it is its own, so
  // destroying a second instance does not unregister the first.
  if (!Current<LevelManager>()) SetCurrent<LevelManager>(this);
}

void LevelManager::OnDestroy() {
  if (Current<LevelManager>() == this) SetCurrent<LevelManager>(nullptr);
}

void LevelManager::Init() {
  GameManager* gm = GM();
  ::GameData* data = gm ? &gm->GameData() : nullptr;
  // Clamping keeps a stored value outside 0 to LastLevel from producing indices that match no
  // record. Without a game manager only the first stage is open.
  const int opened = data ? std::clamp(data->OpenedLevel, 0, LastLevel) : 0;
  openedLevel = highestLevel = opened;
  levelDatas.clear();
  levelDatas.reserve(size_t(LastLevel));
  const auto* special = Current<TableDataManager>() ? &Current<TableDataManager>()->specialLevelDatas : nullptr;
  for (int k = 0; k < LastLevel; ++k) {
    LevelSlotData d;
    d.Level = k + 1;
    // With openedLevel 5, k runs open from 0 to 5, which is stages 1 to 6. Stars are read only for
    // k below 5, because stage 6 is open but not yet cleared.
    d.IsOpen = openedLevel >= k;
    d.StarCount = data && k < highestLevel ? data->GetBestStarCount(k + 1) : 0;
    if (special)
      for (const SpecialLevelData& row : *special)
        if (row.levelNum == d.Level) {
          d.stageTheme = row.theme;
          d.BonusGold = row.bonusGold;
          break;
        }
    levelDatas.push_back(d);
  }
  // The records must be complete by now, since RowCount() is derived from them and binding a row
  // takes addresses inside them.
  if (eng::UIScrollView* v = list.get()) v->SetCount(RowCount());
  SetScrollViewPosition();
  StartInitRoutine();
}

void LevelManager::AttachList(eng::UIScrollView* view, eng::Node* marker, eng::Node* arrived) {
  list = eng::Handle<eng::UIScrollView>(view);
  characterTrans = eng::Handle<eng::Node>(marker);
  arrivedEffect = eng::Handle<eng::Node>(arrived);
  if (!view) return;
  view->makeRow = [](eng::Node* content, int slot) -> eng::Node* {
    auto* row = content->AddChild<LevelSlotContainer>("Row" + std::to_string(slot));
    for (int j = 0; j < kSlotsPerRow; ++j) {
      LevelSlot* s = LevelSlot::Create(row, "Slot" + std::to_string(j));
      // The four buttons stand at x = -262, -124, 14 and 152.
      s->setLocalPosition({kFirstSlotX + kSlotStep * float(j), 0, 0});
      row->LevelSlots.emplace_back(s);
    }
    return row;
  };
  view->bindRow = [](eng::Node* row, int index) {
    // The binder looks up the current manager on each call and captures none, so a row bound after
    // the manager is gone is left alone.
    if (LevelManager* m = Current<LevelManager>()) m->OnInitailizeItem(row, index);
  };
  view->SetCount(RowCount());
}

std::optional<float> LevelManager::ScrollTargetY(int highestLevel, float itemSize, int records) {
  if (highestLevel < 16) return std::nullopt;
  float posY = 360;
  // Integer division makes four stages share one target. For levels 20 to 23 this is (5 - 3) * 170
  // = 340, giving 700.
  const int a = (highestLevel / 4 - 3) * int(itemSize);
  if (a >= 1) posY += float(a);
  const int p = std::abs(int(std::lround(posY / itemSize)));
  const int rows = records / kSlotsPerRow;
  // Keeps the target from running past the end of the list. With 300 records and level 300, posY
  // is 12600 and p is 74 of 75 rows, so 170 * 2 is taken off and 12260 remains.
  if (p + 4 >= rows) posY -= itemSize * float(p - rows + 3);
  return posY;
}

void LevelManager::SetScrollViewPosition() {
  eng::UIScrollView* v = list.get();
  if (!v) return;
  // The 360 that ScrollTargetY starts from is removed here, so a target of 700 becomes a list
  // offset of 340. Without a target the offset stays as it is, but the rows are still updated.
  if (auto y = ScrollTargetY(highestLevel, kItemSize, int(levelDatas.size()))) v->SetOffset(*y - 360.f);
  UpdateAllItems();
}

void LevelManager::UpdateAllItems() {
  if (eng::UIScrollView* v = list.get()) v->SetCount(RowCount());
}

void LevelManager::OnInitailizeItem(eng::Node* row, int realIndex) {
  auto* c = dynamic_cast<LevelSlotContainer*>(row);
  if (!c) return;
  const int a = std::abs(realIndex);
  if (a >= 0 && a < RowCount()) {
    // Row 3 starts at record 12 and shows stages 13 to 16. The count is cut to the records that
    // remain, so no button points past the end.
    c->Init(&levelDatas[size_t(a * c->SlotCount())],
            std::min(c->SlotCount(), int(levelDatas.size()) - a * c->SlotCount()));
  } else {
    c->Init(nullptr, 0);
  }
  // The marker is a child of a stage button, and a recycled row gives its buttons other stages.
  // After a bind it therefore has to be moved to the right button again or hidden.
  PlaceMarker(false);
}

// Searches only the active rows the list holds at the moment, so a stage that is scrolled away
// gives null even though its record exists. Callers must handle that.
LevelSlot* LevelManager::FindLevel(int index) const {
  eng::UIScrollView* v = list.get();
  if (!v) return nullptr;
  for (int i = 0; i < v->rowCount(); ++i)
    if (auto* c = dynamic_cast<LevelSlotContainer*>(v->row(i)); c && c->activeSelf())
      if (LevelSlot* s = c->FindLevel(index)) return s;
  return nullptr;
}

void LevelManager::PlaceMarker(bool animate) {
  eng::Node* marker = characterTrans.get();
  if (!marker) return;
  LevelSlot* slot = FindLevel(highestLevel + 1);
  if (!slot) {
    marker->SetActive(false);
    return;
  }
  // A row bound during the walk calls this with animate false. Without this return the marker
  // would jump to its goal at once.
  if (marker->parent() == slot && eng::Tween::IsTweening(marker)) return;  // walking there
  marker->SetParent(slot, animate);
  marker->SetActive(true);
  if (animate) {
    eng::Tween::LocalMove(marker, {0, kMarkerLift, 0}, kWalkSeconds).SetEase(eng::Ease::InOutQuad);
  } else {
    eng::Tween::Kill(marker);
    marker->setLocalPosition({0, kMarkerLift, 0});
  }
}

void LevelManager::SetLevelStars(int cnt) {
  LevelSlot* slot = FindLevel(playingLevel + 1);
  // Only a better result counts; replaying a three-star stage for two stars changes nothing.
  // rewardStar is reset in either case.
  if (slot && slot->LevelData && slot->LevelData->StarCount < cnt) {
    slot->SetStars(cnt);
  } else if (!slot && playingLevel >= 0 && playingLevel < int(levelDatas.size()) &&
             levelDatas[size_t(playingLevel)].StarCount < cnt) {
    // No button shows the stage: its record still takes the stars, and a new
    // clear still opens the next stage (it is stored as open already).
    levelDatas[size_t(playingLevel)].StarCount = cnt;
    MoveToNextLevel();
  }
  rewardStar = 0;
}

void LevelManager::StartShowStars(LevelSlot* slot, int startStar) {
  StartRoutine(ShowStarsRoutine(eng::Handle<LevelSlot>(slot), startStar));
}

eng::Routine LevelManager::ShowStarsRoutine(eng::Handle<LevelSlot> slot, int startStar) {
  // Touch stays off during the reveal and comes back just before the marker may move. The slot
  // handle is resolved in each round, so if the button goes away the loop still finishes and input
  // returns.
  if (GameManager* gm = GM()) gm->IsTouch = false;
  if (LevelSlot* s = slot.get()) s->ShowStars(0);
  for (int i = 0; i < startStar; ++i) {
    if (LevelSlot* s = slot.get(); s && i < int(s->stars.size()))
      if (eng::Node* star = s->stars[size_t(i)].get()) star->SetActive(true);
    PlayEffect("star_c");
    co_await eng::Seconds(kStarSeconds);
  }
  if (GameManager* gm = GM()) gm->IsTouch = true;
  MoveToNextLevel();
}

void LevelManager::MoveToNextLevel() {
  GameManager* gm = GM();
  // The walk happens only for a new clear of the newest stage. PlayCharacterMoveAnimation clears
  // IsClearNewStage, so a further call for the same clear stops here.
  if (levelDatas.empty() || playingLevel != highestLevel || !gm || !gm->IsClearNewStage) return;
  PlayCharacterMoveAnimation();
}

void LevelManager::PlayCharacterMoveAnimation() {
  GameManager* gm = GM();
  eng::Node* marker = characterTrans.get();
  if (LevelSlot* cleared = FindLevel(highestLevel + 1); marker && cleared) {
    // Puts the marker on the button just cleared, so that the walk starts there wherever it stood
    // before.
    marker->SetParent(cleared, false);
    marker->setLocalPosition({0, kMarkerLift, 0});
  }
  if (highestLevel + 1 >= LastLevel) {
    // The last stage: nothing is left to open. The indices become the stored
    // progress (the stage count), as the next start reads it, so that a replay
    // of the last stage is not a new clear.
    openedLevel = highestLevel = LastLevel;
    if (gm) gm->IsClearNewStage = false;
    return;
  }
  // Both indices advance before PlaceMarker, which looks for stage highestLevel + 1. After
  // clearing stage 5, highestLevel goes from 4 to 5, the marker heads for stage 6, and
  // OpenLevel(6) unlocks it.
  ++openedLevel;
  ++highestLevel;
  PlaceMarker(true);
  if (eng::Node* fx = arrivedEffect.get(); fx && marker) {
    fx->SetParent(marker->parent(), false);
    fx->setLocalPosition({0, kMarkerLift - 10, 0});
    fx->SetActive(true);
    fx->setLocalScale({0.2f, 0.2f, 1});
    // Ends a previous run on this node before the next begins. The new sequence waits for
    // kWalkSeconds, so the burst appears as the marker arrives; it grows for 0.35 seconds, shrinks
    // for 0.25 and hides the node.
    eng::Tween::Kill(fx);
    eng::Tween::Sequence()
        .Append(eng::Tween::Scale(fx, 1.3f, 0.35).SetEase(eng::Ease::OutBack))
        .Append(eng::Tween::Scale(fx, 0.f, 0.25))
        .AppendCallback([h = eng::Handle<eng::Node>(fx)] {
          if (eng::Node* n = h.get()) n->SetActive(false);
        })
        .SetDelay(kWalkSeconds)
        .SetTarget(fx);
  }
  PlayEffect("5m");
  if (gm) gm->IsClearNewStage = false;
  OpenLevel(openedLevel + 1);
}

void LevelManager::OpenLevel(int index) {
  if (index < 1 || index > int(levelDatas.size())) return;
  // The record opens even when no button shows the stage; a button bound later picks it up from
  // there. A visible button is initialised again to swap its cover for the open look.
  levelDatas[size_t(index - 1)].IsOpen = true;
  if (LevelSlot* s = FindLevel(index)) s->Init(s->LevelData);
}

void LevelManager::StartInitRoutine() {
  // Stops an earlier wait, so that two start-up routines never place the marker side by side.
  if (initRoutine_) StopRoutine(initRoutine_);
  initRoutine_ = StartRoutine(InitRoutine());
}

eng::Routine LevelManager::InitRoutine() {
  co_await eng::NextFrame();
  SetScrollViewPosition();
  // After the last stage no button of a next stage exists: the wait ends there too.
  co_await eng::Until([this] { return FindLevel(highestLevel + 1) != nullptr || highestLevel >= LastLevel || !list; });
  PlaceMarker(false);
}
