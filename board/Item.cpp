/*
 * Carries the life that all pieces share: MakeItemObject builds the object for a kind and binds
 * its template, Init readies it for each stay on a cell, and Destroy hands it back to the pool.
 * Because objects are reused, Init has to reset what the last use left behind. Colour changes pick
 * the picture by colour number less one and mark the cell as changed. Click handlers sit in one
 * list shared by all pieces, which a clock and a depth counter keep stable while a press runs.
 */
#include "board/Item.h"

#include <algorithm>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/ItemKinds.h"
#include "board/MatchManagerBase.h"
#include "board/Templates.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"
#include "engine/Random.h"

void Item::ApplyTemplate(const ItemTemplate& t) {
  SetTemplate(t);
  itemType = t.itemType;
  Changed();
  if (!SpriteRender) SpriteRender = AddChild<BoardPicture>("Sprite");
  // a colourless kind keeps showing the picture of its template
  if (!t.sprites.empty()) {
    spriteName_ = t.sprites[0];
    SpriteRender->ShowPicture(spriteName_);
  }
  // No colour is known yet; Init applies the look again with the real one.
  ApplyItemLook(SpriteRender, itemType, ColorType::None);
}

void Item::Init(Board* cell, ItemType type, ColorType c, int val, bool /*copy*/) {
  matchManager = Current<MatchManagerBase>();
  SetVisible(true);
  AdditionalValue = val;
  combineType = ItemType::None;
  board = cell;
  itemType = type;
  IsPlayExplosionEffect = IsPlayExplosionScore = IsPlayExplosionSound = IsExplodeArround = true;
  IsFulfilledMission = false;
  IsPlayCreatedAnim = false;
  UsedPortalCount = 0;
  destroyDelayTime = template_->destroyDelayTime;
  setLocalScale({1, 1, 1});
  // A tween cut off in the last use can leave the piece scaled, so size and picture offset go back
  // to rest here.
  if (SpriteRender) SpriteRender->setLocalPosition({0, 0, 0});
  // Ends routines of the last use. A derived Init must therefore start its own only after this
  // call.
  StopAllRoutines();
  if (c == ColorType::Rnd) {
    SetColorRandom();
  } else {
    // The colour is set before the picture because overrides of SetSprite read it to choose their
    // frames.
    color = c;
    if (c != ColorType::None) SetSprite(ToInt(c) - 1);
  }
  // Told last, once cell, kind and colour are all in place.
  Changed();
  ApplyItemLook(SpriteRender, itemType, color);
}

// The base versions drop onEnd without calling it, so a kind whose explosion is waited for has to
// override them.
void Item::Explode(std::function<void()> /*onEnd*/) {}
void Item::Take(std::function<void()> /*onEnd*/) {}
void Item::CombineExplode(ItemType other, std::function<void()> /*onEnd*/) { combineType = other; }

void Item::Destroy() {
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(this);
  else SetActive(false);
}

int Item::SpriteCount() const {
  const size_t n = template_->sprites.size();
  // Six template pictures plus a suffix make twelve valid indexes; any other number of pictures
  // stands as it is.
  return int(n == 6 && SecondLooksSuffix() ? 12 : n);
}

void Item::SetSprite(int index) {
  // An index out of range is logged and leaves the old picture and its name in place.
  if (index < 0 || index >= SpriteCount()) {
    eng::Debug::LogError(eng::Debug::Str("이미지 갯수를 넘어가는 세팅 : ", ToName(itemType)));
    return;
  }
  const auto& own = template_->sprites;
  if (size_t(index) < own.size()) spriteName_ = own[size_t(index)];
  else spriteName_ = own[size_t(index) - 6] + SecondLooksSuffix();
  if (SpriteRender) SpriteRender->ShowPicture(spriteName_);
}

void Item::SetVisible(bool on) {
  if (SpriteRender) SpriteRender->SetActive(on);
}

void Item::Changed() const {
  // A piece not yet on a cell has nobody to tell, as when the pool has just made it.
  if (board) board->MarkChanged(CellChanges::kSearch);
}

void Item::SetColor(ColorType c) {
  color = c;
  Changed();
  if (c != ColorType::None) SetSprite(ToInt(c) - 1);
  ApplyItemLook(SpriteRender, itemType, color);
}

ColorType Item::GetRandomColor(bool isIncludeCrazyColor) {
  MatchManagerBase* mm = matchManager ? matchManager : Current<MatchManagerBase>();
  if (!mm || mm->AppearColors.empty()) {
    eng::Debug::LogError("Item.GetRandomColor: no spawn colours; RED used");
    return ColorType::RED;
  }
  auto& rnd = eng::Random::Rules();
  const auto& colors = mm->AppearColors;
  const int n = int(colors.size());
  // With rate 3 and five colours, three draws in ten pick among all five and the other seven among
  // the first four, so the rare colour comes up about 6 times in 100.
  if (mm->CrazyModeColorAppearRate > 0) {
    // the rare colour stands last; draws without it leave the last entry out
    if (isIncludeCrazyColor && rnd.Range(0, 10) < mm->CrazyModeColorAppearRate) return colors[size_t(rnd.Range(0, n))];
    // The max keeps the range from being empty when the list holds a single colour, which is then
    // drawn even though it stands last.
    return colors[size_t(rnd.Range(0, std::max(1, n - 1)))];
  }
  if (mm->CurrentMatchState == MatchState::BonusTime && mm->IsAppearAdditionalColorItem)
    mm->AddBonusTimeAdditionalColorItemAppearColor();
  // The size is read afresh because the call above may have changed the list since n was taken.
  return mm->AppearColors[size_t(rnd.Range(0, int(mm->AppearColors.size())))];
}

ColorType Item::GetOtherRandomColor(bool isIncludeCrazyColor) {
  MatchManagerBase* mm = matchManager ? matchManager : Current<MatchManagerBase>();
  // with no other colour to draw the loop below would never end
  if (!mm || std::none_of(mm->AppearColors.begin(), mm->AppearColors.end(), [&](ColorType c) { return c != color; }))
    return color;
  // The last entry is left out of these draws, so the rest must hold another colour too. A RED
  // piece with the list RED, BLUE would draw RED without end; it keeps its colour instead.
  if (mm->CrazyModeColorAppearRate > 0 && !isIncludeCrazyColor) {
    const auto& cs = mm->AppearColors;
    if (std::none_of(cs.begin(), cs.end() - 1, [&](ColorType c) { return c != color; })) return color;
  }
  ColorType c = color;
  while (c == color) c = GetRandomColor(isIncludeCrazyColor);
  return c;
}

void Item::SetOtherRandomColor() {
  ColorType c = GetOtherRandomColor(true);
  if (c != color) SetColor(c);
}

bool Item::CheackNeighbor(const Item* other) const {
  if (!board || !other) return false;
  for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT})
    if (Board* n = (*board)[d]; n && n->item == other) return true;
  return false;
}

int Item::AddOnClickHandler(ClickHandler h) {
  // Ids are handed out rising and appended at the end, which keeps the list sorted for the binary
  // search on removal.
  onClicked_.push_back({nextClickId_, std::move(h), ++clickClock_, kSubscribed});
  return nextClickId_++;
}

void Item::RemoveOnClickHandler(int id) {
  // the ids rise along the list: a level's end takes out every cell's handler
  // without walking the list for each
  auto it = std::lower_bound(onClicked_.begin(), onClicked_.end(), id,
                             [](const ClickEntry& e, int v) { return e.id < v; });
  if (it == onClicked_.end() || it->id != id || it->removed != kSubscribed) return;
  // outside a press no removed entry is left to drop but this one
  if (pressesHandled_ == 0) onClicked_.erase(it);
  else it->removed = ++clickClock_;
}

void Item::DropRemovedHandlers() {
  std::erase_if(onClicked_, [](const ClickEntry& e) { return e.removed != kSubscribed; });
}

void Item::CallOnClickHandler() {
  // A handler removed during this press is stamped later than `began` and still runs. If the press
  // begins at 10 and a removal is stamped 11, this press calls it, while a nested press beginning
  // at 12 skips it.
  const uint64_t began = ++clickClock_;
  // Counts nested presses, and its destructor drops removed entries only when the outermost one
  // ends, even if a handler throws.
  struct Handling {
    Handling() { ++pressesHandled_; }
    ~Handling() {
      if (--pressesHandled_ == 0) DropRemovedHandlers();
    }
  } handling;
  // those added meanwhile go after `n`; nothing is erased before the end
  const size_t n = onClicked_.size();
  for (size_t i = 0; i < n; ++i) {
    const ClickEntry& e = onClicked_[i];
    if (e.removed > began && e.handler) e.handler(this);
  }
}

namespace {
template <class T> Item* Make(const ItemTemplate& t, eng::Node* parent) {
  // ApplyTemplate comes before AfterTemplate because the latter reads the template's pictures and
  // hangs parts on SpriteRender.
  T* it = eng::Node::Create<T>(std::string("Item_") + ToName(t.itemType), parent);
  it->ApplyTemplate(t);
  // kinds with parts of their own make them once the template is on
  if constexpr (requires { it->AfterTemplate(); }) it->AfterTemplate();
  return it;
}
}  // namespace

eng::Node* MakeItemObject(const ItemTemplate& t, eng::Node* parent) {
  Item* it = nullptr;
  switch (t.itemType) {
    case ItemType::Normal: it = Make<Item_Normal>(t, parent); break;
    case ItemType::RowBreaker: it = Make<Item_RowBreaker>(t, parent); break;
    case ItemType::ColumnBreaker: it = Make<Item_ColumnBreaker>(t, parent); break;
    case ItemType::Butterfly: it = Make<Item_ButterFly>(t, parent); break;
    case ItemType::Xbreaker: it = Make<Item_Xbreaker>(t, parent); break;
    case ItemType::Bomb: it = Make<Item_Bomb>(t, parent); break;
    case ItemType::Rainbow: it = Make<Item_Rainbow>(t, parent); break;
    case ItemType::CandyBall: it = Make<Item_CandyBall>(t, parent); break;
    case ItemType::Spiral: it = Make<Item_Spiral>(t, parent); break;
    case ItemType::JellyBear: it = Make<Item_JellyBear>(t, parent); break;
    case ItemType::TimeBomb: it = Make<Item_TimeBomb>(t, parent); break;
    case ItemType::SurpriseBalloon: it = Make<Item_SurpriseBalloon>(t, parent); break;
    case ItemType::SwirlyCandy: it = Make<Item_SwirlyCandy>(t, parent); break;
    case ItemType::CandyMon: it = Make<Item_CandyMon>(t, parent); break;
    case ItemType::CandyMine: it = Make<Item_CandyMine>(t, parent); break;
    case ItemType::JuiceBottle: it = Make<Item_JuiceBottle>(t, parent); break;
    case ItemType::BonusBreaker: it = Make<Item_BonusBreaker>(t, parent); break;
    case ItemType::BonusBomb: it = Make<Item_BonusBomb>(t, parent); break;
    default:
      // The mission candies share one class. A kind without a class yields null, which the caller
      // has to expect.
      if (IsMissionCandyKind(t.itemType)) it = Make<Item_MissionCandy>(t, parent);
      break;
  }
  return it;
}

const std::vector<ItemType>& AllItemKinds() {
  // Built on the first call and kept. Numbers without an enumerator are skipped, and a kind
  // numbered above 105 would not be listed.
  static const std::vector<ItemType> kinds = [] {
    std::vector<ItemType> v;
    for (int i = -1; i <= 105; ++i)
      if (auto t = EnumNames<ItemType>::FromInt(i); t && *t != ItemType::None && *t != ItemType::CombinableItemEnd)
        v.push_back(*t);
    return v;
  }();
  return kinds;
}
