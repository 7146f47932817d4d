/*
 * Runs the booster bar: a tap on a slot reaches the bar through the slot's callback, which aims
 * the booster and puts the board in its UseCashItem touch state; UseCashItem then spends one and
 * starts a delayed strike routine. Between spend and strike the touch state is NotTouch, and the
 * strike, or Init after a strike was cut short, returns it to Switching. Awake must run before
 * Init, which walks the slots Awake made. Slots keep no stock of their own: they read it from the
 * game data and redraw when the player record reports a booster change.
 */
#include "ingame/UIInGame_CashItemManager.h"

#include <string>

#include "board/Board.h"
#include "board/Item.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/ObjectPool.h"
#include "core/Pictures.h"
#include "core/PlayerRecord.h"
#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/UIInGame.h"
#include "match/AbilityRoutines.h"
#include "match/MatchManager.h"

namespace {

// Lies above the limit of 1000 tested in ToggleDepth, so a raised depth can be told from a normal
// one: 3 becomes 1004, and only values of 1001 or more are lowered again.
constexpr int kRaise = 1001;
constexpr float kSlotSize = 112;

// The booster pictures, by booster index.
constexpr const char* kIcons[] = {Pic("InGame", "booster_hammer"), Pic("InGame", "booster_cross"),
                                  Pic("InGame", "booster_color")};

MatchManager* TheMatch() { return Current<MatchManager>(); }

GameData* TheData() {
  GameManager* gm = Current<GameManager>();
  return gm ? &gm->GameData() : nullptr;
}

// Missing game data and an index outside the list both count as nothing in stock, so None (-1)
// reads as 0.
int Stock(int index) {
  GameData* d = TheData();
  return d && index >= 0 && index < int(d->MyItemCnt.size()) ? d->MyItemCnt[size_t(index)] : 0;
}

// A missing match counts as not idle, so callers refuse the action instead of going on without
// one.
bool BoardIdleInPlay() {
  MatchManager* mm = TheMatch();
  return mm && mm->CurrentMatchState == MatchState::Playing && mm->CurrentStepType == ProcessType::Wait &&
         !mm->IsSwitching;
}


// The static table gives each template one lasting address to hand to the pool. The index is not
// checked here and must be 0, 1 or 2; UseCashItem has already refused None by then.
const PoolTemplate* UseEffectTemplate(int index) {
  static const PoolTemplate t[] = {
      {"CashItemUse0", [](eng::Node* p) -> eng::Node* {
         return eng::Node::Create<eng::Sprite>("CashItemUse0", p, "InGame", kIcons[0], eng::Vec2{150, 150});
       }},
      {"CashItemUse1", [](eng::Node* p) -> eng::Node* {
         return eng::Node::Create<eng::Sprite>("CashItemUse1", p, "InGame", kIcons[1], eng::Vec2{150, 150});
       }},
      {"CashItemUse2", [](eng::Node* p) -> eng::Node* {
         return eng::Node::Create<eng::Sprite>("CashItemUse2", p, "InGame", kIcons[2], eng::Vec2{150, 150});
       }}};
  return &t[index];
}

void GiveBackNode(eng::Node* n) {
  if (!n) return;
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(n);
  else n->SetActive(false);
}

// An inactive node ends the walk for its whole subtree, so hidden parts of a slot are not visited.
void WalkWidgets(eng::Node* n, const std::function<void(eng::Node*)>& fn) {
  if (!n || !n->activeSelf()) return;
  fn(n);
  for (const auto& c : n->children()) WalkWidgets(c.get(), fn);
}

}  // namespace

// ---- slot ----

void UIInGame_CashItemSlot::Build(int index) {
  itemIdx = index;
  auto* b = AddChild<eng::UIButton>("button");
  b->SetBox({kSlotSize, kSlotSize});
  // Depths inside a slot run from the light rays at 2, through button and back at 3, icon at 4,
  // badge at 5, count and plus at 6, to the lock at 7 over them all.
  b->setDepth(3);
  // The callback holds a handle instead of the bare pointer, so a click after the slot is gone
  // finds null and does nothing.
  b->onClick = [h = eng::Handle<UIInGame_CashItemSlot>(this)] {
    if (UIInGame_CashItemSlot* s = h.get()) s->OnClick();
  };
  button = eng::Handle<eng::UIButton>(b);
  AddChild<eng::Sprite>("back", "InGame", Pic("InGame", "hud_slot"), eng::Vec2{kSlotSize, kSlotSize})->setDepth(3);
  AddChild<eng::Sprite>("icon", "InGame", kIcons[index], eng::Vec2{84, 84})->setDepth(4);
  auto* fx = AddChild<eng::Sprite>("unLockEffect", "InGame", Pic("InGame", "light_rays"), eng::Vec2{150, 150});
  fx->setDepth(2);
  unLockEffect = eng::Handle<eng::Node>(fx);
  auto* badge = AddChild<eng::Sprite>("countBadge", "InGame", Pic("InGame", "badge"), eng::Vec2{46, 46});
  badge->setLocalPosition({38, -38, 0});
  badge->setDepth(5);
  // The count is a child of the badge: hiding the badge hides both, and UpdateCashItemSlot finds
  // the badge as this label's parent.
  auto* count = badge->AddChild<eng::Label>("countlabel", "", "Font/Sansita-Bold", 28.f);
  count->setDepth(6);
  countlabel = eng::Handle<eng::Node>(count);
  // Shares the badge's place, because UpdateCashItemSlot shows one of the two, or neither under a
  // lock.
  auto* buy = AddChild<eng::Label>("buyIcon", "+", "Font/Sansita-Bold", 44.f);
  buy->setLocalPosition({38, -38, 0});
  buy->SetOutline(eng::Color::FromRGBA(0x17702eff), 4);
  buy->setDepth(6);
  buyIcon = eng::Handle<eng::Node>(buy);
  auto* lock = AddChild<eng::Sprite>("lockIcon", "InGame", Pic("InGame", "booster_lock"), eng::Vec2{kSlotSize, kSlotSize});
  lock->setDepth(7);
  lockIcon = eng::Handle<eng::Node>(lock);
}

// The lock comes from the stored cover flag with true as the default, so a booster with nothing
// stored starts locked. The count is not redrawn here; that takes a call to UpdateCashItemSlot.
void UIInGame_CashItemSlot::Init(int index, std::function<void(int)> action) {
  itemIdx = index;
  onClicked = std::move(action);
  EnableUnLockEffect(false);
  if (eng::Node* l = lockIcon.get())
    l->SetActive(SecurityPlayerPrefs::GetBool(RecordKeys::BoosterCover(index), true));
}

// The lock picture's active flag is itself the lock state; there is no separate field to keep in
// step with it.
bool UIInGame_CashItemSlot::Locked() const {
  eng::Node* l = lockIcon.get();
  return l && l->activeSelf();
}

// Hides both markers first, so each early return leaves the right picture: locked shows neither, a
// stock of 0 only the plus, a stock of 3 only the badge with its number.
void UIInGame_CashItemSlot::UpdateCashItemSlot() {
  eng::Node* count = countlabel.get();
  eng::Node* badge = count ? count->parent() : nullptr;
  if (badge) badge->SetActive(false);
  if (eng::Node* b = buyIcon.get()) b->SetActive(false);
  if (Locked()) return;
  const int n = Stock(itemIdx);
  if (n <= 0) {
    if (eng::Node* b = buyIcon.get()) b->SetActive(true);
    return;
  }
  if (badge) badge->SetActive(true);
  if (auto* l = dynamic_cast<eng::Label*>(count)) l->setText(std::to_string(n));
}

void UIInGame_CashItemSlot::ToggleDepth(bool raise) {
  // Makes repeated calls harmless, which Disarm relies on when it lowers every slot, raised or
  // not.
  if (raise == raised_) return;
  raised_ = raise;
  // Pictures and colliders move by the same amount, so their order within the slot is kept: the
  // icon goes from 4 to 1005 and back. The test on each depth stops a widget from being lifted
  // twice or lowered below its own level.
  WalkWidgets(this, [raise](eng::Node* n) {
    if (auto* d = dynamic_cast<eng::Drawable*>(n)) {
      if (raise && d->depth() <= 1000) d->setDepth(d->depth() + kRaise);
      else if (!raise && d->depth() >= kRaise) d->setDepth(d->depth() - kRaise);
    } else if (auto* c = dynamic_cast<eng::Collider2D*>(n)) {
      if (raise && c->depth() <= 1000) c->setDepth(c->depth() + kRaise);
      else if (!raise && c->depth() >= kRaise) c->setDepth(c->depth() - kRaise);
    }
  });
}

// Changes only what is shown; the stored cover flag that Init reads is not written here.
void UIInGame_CashItemSlot::UnLock() {
  if (!Locked()) return;  // opened once: the effect is not started again
  EnableUnLockEffect(true);
  // Has to come before the refresh, since UpdateCashItemSlot stops early while the lock is still
  // active.
  if (eng::Node* l = lockIcon.get()) l->SetActive(false);
  UpdateCashItemSlot();
}

void UIInGame_CashItemSlot::EnableUnLockEffect(bool on) {
  eng::Node* fx = unLockEffect.get();
  if (!fx) return;
  fx->SetActive(on);
  // Killed whether switching on or off, so a second switch-on does not stack another rotation on
  // the first.
  eng::Tween::Kill(fx);
  // One full turn takes 3 seconds and repeats without end; linear easing keeps the speed even
  // where one turn meets the next.
  if (on) eng::Tween::Rotate(fx, -360.f, 3.0).SetLoops(-1).SetEase(eng::Ease::Linear);
}

void UIInGame_CashItemSlot::OnClick() {
  // a locked booster is not there yet
  if (Locked()) return;
  if (onClicked) onClicked(itemIdx);
}

// ---- bar ----

void UIInGame_CashItemManager::Awake() {
  // A second call keeps the slots already made instead of adding three more.
  if (!cashItemSlots.empty()) return;
  for (int i = 0; i < kSlots; ++i) {
    auto* s = AddChild<UIInGame_CashItemSlot>("cashItemSlot" + std::to_string(i));
    s->Build(i);
    // Slots are 112 wide and 134 apart (0, 134, 268), which leaves a gap of 22.
    s->setLocalPosition({float(i) * 134.f, 0, 0});
    cashItemSlots.emplace_back(s);
  }
}

// Gives null both for an index out of range, None included, and for a slot that is gone, so
// callers have one thing to test.
UIInGame_CashItemSlot* UIInGame_CashItemManager::Slot(int index) const {
  return index >= 0 && index < int(cashItemSlots.size()) ? cashItemSlots[size_t(index)].get() : nullptr;
}

void UIInGame_CashItemManager::Init() {
  // Marks strikes of the earlier level as stale: the routine compares its own copy of the serial
  // before it touches the board.
  ++serial_;
  // A stopped routine never reaches its own decrement, and a count left above 0 would make
  // SelectCashItem refuse every booster.
  pendingStrikes = 0;
  StopAllRoutines();
  ClearSelection();
  // a strike cut short by the level's end leaves no lock on the next board
  if (MatchManager* mm = TheMatch(); mm && mm->CurrentTouchState == TouchState::NotTouch)
    mm->ChangeTouchState(TouchState::Switching);
  UsedCashItemCounts.fill(0);
  for (int i = 0; i < CashItemCount(); ++i)
    if (UIInGame_CashItemSlot* s = Slot(i))
      s->Init(i, [h = eng::Handle<UIInGame_CashItemManager>(this)](int idx) {
        if (UIInGame_CashItemManager* m = h.get()) m->OnItemClicked(idx);
      });
}

void UIInGame_CashItemManager::Update() {
  // aiming is for the idle board in play only: a popup or the end of play takes it away
  if (aimed_ && (UIInGame::BackPopupShown() || !BoardIdleInPlay())) ClearSelection();
}

// SelectCashItem(None) also ends here, but only in the Wait step; calling this directly skips that
// test.
void UIInGame_CashItemManager::ClearSelection() {
  selectedCashItem = CashItemType::None;
  Disarm();
}

// Leaves selectedCashItem alone, which the purchase path needs. The touch state is changed only if
// it is still UseCashItem, so the NotTouch of a strike under way is not lifted early.
void UIInGame_CashItemManager::Disarm() {
  aimed_ = false;
  if (setBlock) setBlock(false);
  if (MatchManager* mm = TheMatch(); mm && mm->CurrentTouchState == TouchState::UseCashItem)
    mm->ChangeTouchState(TouchState::Switching);
  for (int i = 0; i < CashItemCount(); ++i)
    if (UIInGame_CashItemSlot* s = Slot(i)) s->ToggleDepth(false);
}

// A second tap on the chosen booster puts it down again.
void UIInGame_CashItemManager::OnItemClicked(int index) {
  SelectCashItem(CashItemType(index) == selectedCashItem ? CashItemType::None : CashItemType(index));
}

void UIInGame_CashItemManager::SelectCashItem(CashItemType t) {
  MatchManager* mm = TheMatch();
  // Outside the Wait step nothing changes, not even a clear to None.
  if (!mm || mm->CurrentStepType != ProcessType::Wait) return;
  if (t == selectedCashItem) return;
  if (t == CashItemType::None) {
    ClearSelection();
    return;
  }
  const int index = int(t);
  if (index < 0 || index >= CashItemCount()) return;
  // a booster is only aimed while the board is in play, idle and free of popups
  if (!BoardIdleInPlay() || UIInGame::BackPopupShown() || pendingStrikes > 0) return;
  if (UIInGame_CashItemSlot* s = Slot(index); !s || s->Locked()) return;
  if (Stock(index) <= 0) {
    // the booster stays chosen while its purchase popup offers a pack (a tap on
    // it afterwards only clears that); a booster aimed before is put down, as
    // nothing in stock can be aimed
    Disarm();
    selectedCashItem = t;
    DialogManager* dm = Current<DialogManager>();
    if (ItemBuyPop* pop = dm ? dm->Open<ItemBuyPop>(DialogIds::ItemBuyPopup) : nullptr) pop->SetItem(index);
    return;
  }
  // Going straight from one booster to another only lowers the old slot; the block and the touch
  // state stay on for the new one.
  if (selectedCashItem != CashItemType::None)
    if (UIInGame_CashItemSlot* prev = Slot(int(selectedCashItem))) prev->ToggleDepth(false);
  selectedCashItem = t;
  aimed_ = true;
  if (setBlock) setBlock(true);
  mm->ChangeTouchState(TouchState::UseCashItem);
  if (UIInGame_CashItemSlot* s = Slot(index)) s->ToggleDepth(true);
}

// Every test comes before the first change, so false means that nothing was spent and no strike
// was started.
bool UIInGame_CashItemManager::UseCashItem(Board* cell) {
  // A copy is needed because SaveUsedCashItemCount clears selectedCashItem long before the strike
  // lands.
  const CashItemType t = selectedCashItem;
  MatchManager* mm = TheMatch();
  if (!cell || t == CashItemType::None || !mm) return false;
  // refused outside play (a layer's press does not look at the level state) and without stock
  if (!BoardIdleInPlay() || mm->CurrentTouchState != TouchState::UseCashItem || Stock(int(t)) <= 0) return false;
  // This booster needs a colour to work on, so an empty cell or an item without one is refused
  // before any stock is spent.
  if (t == CashItemType::SameColor && (!cell->item || cell->item->Color() == ColorType::None)) return false;
  // While this is above 0 no further booster can be aimed; the routine lowers it when its delay is
  // over.
  ++pendingStrikes;
  StartRoutine(UseCashItemRoutine(eng::Handle<Board>(cell), t, serial_));
  UsedCashItemCounts[size_t(t)] += 1;
  SaveUsedCashItemCount(t);
  return true;
}

void UIInGame_CashItemManager::SaveUsedCashItemCount(CashItemType t) {
  const int index = int(t);
  if (GameData* d = TheData(); d && index < int(d->MyItemCnt.size())) {
    // The stock was checked just before, so a failed spend is unexpected: it is logged and the
    // strike still goes ahead.
    if (!PlayerRecord::Spend(*d, Holding::Booster(index), 1))
      eng::Debug::LogError("UIInGame_CashItemManager: booster " + std::to_string(index) + " used with none in stock");
    SecurityPlayerPrefs::Save();
  }
  if (UIInGame_CashItemSlot* s = Slot(index); s && s->activeSelf()) s->EnableUnLockEffect(false);
  // Takes effect because UseCashItem has just found the step to be Wait. Disarm turns the touch
  // state to Switching here, and the line after the next comment replaces that with NotTouch.
  SelectCashItem(CashItemType::None);
  // no swap until the booster has struck
  if (MatchManager* mm = TheMatch()) mm->ChangeTouchState(TouchState::NotTouch);
}

// The cell is held by handle because it may be gone after the wait, and the serial is the one
// current at the tap.
eng::Routine UIInGame_CashItemManager::UseCashItemRoutine(eng::Handle<Board> cell, CashItemType t, int serial) {
  const int index = int(t);
  ObjectPool* pool = Current<ObjectPool>();
  eng::Node* fx = pool ? pool->GetObject(UseEffectTemplate(index), this) : nullptr;
  eng::Handle<eng::Node> hfx(fx);
  if (fx) {
    fx->setLocalScale({1, 1, 1});
    if (Board* b = cell.get()) {
      // Board and HUD have separate cameras, so the cell's place goes through screen coordinates
      // to reach the HUD's world.
      const eng::Vec3 hud =
          eng::Camera::ui().ScreenToWorldPoint(eng::Camera::board().WorldToScreenPoint(b->GetPosition()));
      fx->setPosition({hud.x, hud.y, 0});
    }
    const eng::Vec3 at = fx->localPosition();
    fx->setLocalPosition(at + (t == CashItemType::One ? eng::Vec3{40, 40, 0} : eng::Vec3{0, 15, 0}));
    fx->setLocalScale({0.4f, 0.4f, 1});
    // The growth from 0.4 to full size lasts exactly the strike delay, so the picture is complete
    // as the booster strikes, and the fade begins then.
    eng::Tween::Sequence()
        .SetTarget(fx)
        .Append(eng::Tween::Scale(fx, 1.f, kStrikeDelay[size_t(index)]).SetEase(eng::Ease::OutBack))
        .Append(eng::Tween::Fade(dynamic_cast<eng::Sprite*>(fx), 0.f, 0.25));
  }
  co_await eng::Seconds(kStrikeDelay[size_t(index)]);
  pendingStrikes = std::max(0, pendingStrikes - 1);
  MatchManager* mm = TheMatch();
  Board* b = cell.get();
  // A strike from an earlier level, or one whose cell or match is gone, does nothing to the board.
  if (serial == serial_ && mm && b) {
    // Only a lock that is still in place is lifted, so a touch state set by other code during the
    // wait is kept.
    if (mm->CurrentTouchState == TouchState::NotTouch) mm->ChangeTouchState(TouchState::Switching);
    switch (t) {
      case CashItemType::One: AbilityRoutines::Start(AbilityRoutines::CashItem_One(b, {})); break;
      case CashItemType::CrossLine: AbilityRoutines::Start(AbilityRoutines::CashItem_CrossLine(b, {})); break;
      case CashItemType::SameColor: AbilityRoutines::Start(AbilityRoutines::CashItem_SameColor(b, {})); break;
      default: break;
    }
  }
  // Booster One keeps its picture for the 0.25 s fade; the others give theirs back as the strike
  // starts.
  if (t == CashItemType::One) co_await eng::Seconds(0.25);
  if (eng::Node* n = hfx.get()) {
    // The fade takes the sprite towards transparent, and the pool would hand it out like that next
    // time.
    if (eng::Sprite* s = dynamic_cast<eng::Sprite*>(n)) s->setColor(eng::Color::white());
    GiveBackNode(n);
  }
}

void UIInGame_CashItemManager::OnEnable() {
  // The listener lives in record_ until OnDisable resets it, and it ignores changes to holdings
  // other than boosters.
  record_ = PlayerRecord::Listener([self = eng::Handle<UIInGame_CashItemManager>(this)](Holding h) {
    if (UIInGame_CashItemManager* m = self.get(); m && h.kind == Holding::Kind::Booster) m->UpdateCashItemSlot(h.index);
  });
}

void UIInGame_CashItemManager::OnDisable() { record_.Reset(); }

void UIInGame_CashItemManager::UpdateCashItemSlot(int index) {
  if (UIInGame_CashItemSlot* s = Slot(index)) s->UpdateCashItemSlot();
}

void UIInGame_CashItemManager::UnLockCashItem(int index) {
  if (UIInGame_CashItemSlot* s = Slot(index)) s->UnLock();
}
