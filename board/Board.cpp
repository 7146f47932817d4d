/*
 * Runs one grid cell: finds where its pieces come from, builds and tears down its piece and
 * layers, answers whether they may move, match or explode, and searches for matches around it.
 * Neighbours are reached by coordinates through matchManager, so they are null without it, and
 * Init has to give the cell its place before gravity or searches mean anything. GenPanel puts
 * layers on the Panels stack, whose flag summary the layer tests read, while GenSpecialPanel
 * leaves its layers outside the stack, in lists of the level state. Writes that the refill or the
 * match search depends on end in MarkChanged, directly or through a setter, and a new write of
 * that sort must do the same.
 */
#include "board/Board.h"

#include <algorithm>

#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "board/PanelKinds.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Tween.h"

namespace {
// Accepts null, so callers need not test first. With no current pool the node is merely switched
// off.
void ReturnToPool(eng::Node* n) {
  if (!n) return;
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(n);
  else n->SetActive(false);
}
}  // namespace

void Board::Start() {
  // Init fills the same two pointers under the same test, so either may run first and a manager
  // already set is kept.
  if (!matchManager) matchManager = Current<MatchManagerBase>();
  if (!itemManager) itemManager = Current<ItemManager>();
}

// ---- gravity ----

void Board::SetDropDir(DROP_DIR d) {
  // A side that is not among the possible ones is ignored and the present gravity stays.
  auto it = std::find(PossibleDropDirs.begin(), PossibleDropDirs.end(), d);
  if (it != PossibleDropDirs.end()) SetDropIndex(int(it - PossibleDropDirs.begin()));
}

// The diagonal source on the left hand of someone facing the source side, so left turns with the
// gravity. For cell (4,4) fed from L the source is (3,4) and the answer is (3,5), the cell below
// it. Null when the straight source is off the grid.
Board* Board::DropLeft() const {
  Board* s = Drop();
  if (!s) return nullptr;
  switch (DropDir()) {
    case DROP_DIR::U: return TopLeft();
    case DROP_DIR::D: return s->Right();
    case DROP_DIR::L: return s->Bottom();
    case DROP_DIR::R: return s->Top();
    default: return nullptr;
  }
}

// The mirror of DropLeft: for cell (4,4) fed from L it gives (3,3).
Board* Board::DropRight() const {
  Board* s = Drop();
  if (!s) return nullptr;
  switch (DropDir()) {
    case DROP_DIR::U: return TopRight();
    case DROP_DIR::D: return s->Left();
    case DROP_DIR::L: return s->Top();
    case DROP_DIR::R: return s->Bottom();
    default: return nullptr;
  }
}

// Keeps the order of PossibleDropDirs and puts a null where a side leads off the grid, so callers
// must test the entries.
std::vector<Board*> Board::Drops() const {
  std::vector<Board*> out;
  for (DROP_DIR d : PossibleDropDirs) out.push_back((*this)[d]);
  return out;
}

std::vector<Board*> Board::GetDropReferences() const {
  std::vector<Board*> out;
  // The callback says true each time, so the walk is not cut short.
  EachDropReference([&out](Board* n) {
    out.push_back(n);
    return true;
  });
  return out;
}

// The cells that take, or could take, pieces from this one. Unlike EachDropReference it skips
// neighbours with an Empty generator and does not ask about fixed layers. A neighbour now fed from
// elsewhere still counts if one of its possible sides leads here.
std::vector<Board*> Board::GetGravityReferences() const {
  std::vector<Board*> out;
  for (int i = 0; i < 4; ++i) {
    Board* n = (*this)[i];
    if (!n || n->generators.Has(GeneratorKind::Empty)) continue;
    if (n->Drop() == this) {
      out.push_back(n);
    } else if (n->PossibleDropDirs.size() > 1) {
      for (Board* d : n->Drops())
        if (d == this) out.push_back(n);
    }
  }
  return out;
}

// ---- regions ----

std::vector<Board*> Board::GetBoardDir(SQR_DIR dir, int limit) const {
  // The list starts with this cell, and the limit counts it: limit 3 to the right from (2,5) gives
  // (2,5), (3,5), (4,5). A limit of 0 or less runs to the edge of the grid.
  std::vector<Board*> out;
  for (Board* b = const_cast<Board*>(this); b; b = (*b)[dir]) {
    out.push_back(b);
    if (limit > 0 && int(out.size()) >= limit) break;
    if (dir == SQR_DIR::NONE) break;
  }
  return out;
}

// A square of side 2 * range + 1 read row by row, with places off the grid left out. Range 2
// covers up to 25 cells, or 16 with onlyBoundary.
std::vector<Board*> Board::GetBoardAround(int range, bool onlyBoundary) const {
  std::vector<Board*> out;
  for (int y = Y - range; y <= Y + range; ++y)
    for (int x = X - range; x <= X + range; ++x) {
      // Range 0 is exempt from the boundary rule, so it yields the cell itself either way.
      if (onlyBoundary && range > 0 && y != Y - range && y != Y + range && x != X - range && x != X + range) continue;
      if (Board* b = At(x, y)) out.push_back(b);
    }
  return out;
}

// Here the cell is the top left of a 2 by 2 block, hence the extra 1 on the right and bottom.
// Range 1 covers up to 16 cells, of which 12 are boundary; range 0 gives the block itself.
std::vector<Board*> Board::GetBoardAround2X2(int range, bool onlyBoundary) const {
  std::vector<Board*> out;
  const int x0 = X - range, x1 = X + range + 1, y0 = Y - range, y1 = Y + range + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (onlyBoundary && y != y0 && y != y1 && x != x0 && x != x1) continue;
      if (Board* b = At(x, y)) out.push_back(b);
    }
  return out;
}

// ---- tests ----

bool Board::IsItemMatchable() const { return item && item->Template().IsMatchable; }
bool Board::IsItemSwitchable() const { return item && item->Template().IsSwitchable; }
bool Board::IsItemDropable() const { return item && item->Template().IsDropable; }
bool Board::IsItemExplodable() const { return item && item->Template().IsExplodable; }
bool Board::IsItemCanActivatedByExplosion() const { return item && item->Template().CanActivatedByExplosion; }
bool Board::IsItemHasNextItem() const { return item && item->Template().HasNextItem; }

// ---- the layer summary ----

uint32_t LayerList::Scan() const {
  // The "all" bits start set and layers can just clear them, which is why an empty stack passes
  // those tests.
  uint32_t all = kAllCanHasItem | kAllCanGoOut | kAllMatchable | kAllSwitchable | kAllCanItemExplode |
                 kAllCanPanelExplode | kAllDestroyable;
  uint32_t some = 0;
  auto bit = [](bool on, uint32_t b) { return on ? b : 0u; };
  for (const Panel* p : list_) {
    const PanelTemplate& t = p->Template();
    uint32_t has = bit(t.CanHasItem, kAllCanHasItem) | bit(t.CanGoOut, kAllCanGoOut) |
                   bit(t.Matchable, kAllMatchable) | bit(t.Switchable, kAllSwitchable) |
                   bit(t.CanItemExplode, kAllCanItemExplode) | bit(t.CanPanelExplode, kAllCanPanelExplode) |
                   bit(t.Destroyable, kAllDestroyable);
    // One layer without a flag clears it for the whole stack. The bits above kAllMask are held at
    // 1 so that this step concerns the "all" bits alone.
    all &= has | ~kAllMask;
    // The conditions joined here must hold in one and the same layer: a layer that bars pieces and
    // another that cannot be destroyed do not together make the cell fixed.
    some |= bit(t.CanActivatedByExplosion, kSomeCanActivatedByExplosion) |
            bit(t.CanHasMissionPanel, kSomeCanHasMissionPanel) |
            bit(!t.CanHasItem && !t.Destroyable, kSomeFixed) | bit(t.CanHasItem && !t.CanGoOut, kSomeCage) |
            bit(!t.CanHasMissionPanel && !t.Destroyable, kSomeNeverMission) |
            bit(p->panelType == PanelType::Default_Empty, kSomeHole);
  }
  return all | some;
}

// Stamps the summary with the template epoch it was taken at. Summary() reuses it until that epoch
// moves on or a change of the list puts the stamp back to 0.
void LayerList::Retake() const {
  summary_ = Scan();
  epoch_ = PanelTemplateEpoch();
}

// Asks the top layer alone, whereas IsPanelCanExplode and IsPanelDestroyable ask the whole stack.
// An empty stack says false here but true there.
bool Board::IsPanelCanExplodeAndDestroyable() const {
  return !Panels.empty() && Panels.back()->Template().CanPanelExplode && Panels.back()->Template().Destroyable;
}
bool Board::IsNowPanelCanExplode() const { return !Panels.empty() && Panels.back()->Template().CanPanelExplode; }

bool Board::IsNowItemMatchable() const { return item && item->Template().IsMatchable && IsPanelMatchable(); }
// A piece already exploding is refused, so one blast is not started on top of another.
bool Board::IsNowItemExplodable() const {
  return item && IsPanelCanItemExplode() && item->Template().IsExplodable && !IsItemExploding;
}
bool Board::IsNowPanelCanExplodeAndDestroyable() const { return IsPanelCanExplodeAndDestroyable() && !IsPanelExploding; }
bool Board::IsNowBoardExploable() const { return IsNowItemExplodable() || IsNowPanelCanExplodeAndDestroyable(); }
bool Board::IsNowItemSwitchable() const { return item && item->Template().IsSwitchable && IsPanelSwitchable(); }
bool Board::IsNowMatchSwitchable() const { return item && item->Template().IsMatchable && IsNowItemSwitchable(); }

bool Board::IsNowItemDrop() const {
  // At a blue portal a piece may leave while its own portal count is below warpCount, which
  // GenSpecialPanel raises by one for each blue portal laid. With two laid, a piece that has used
  // two stays, which bounds its trips round a loop of portals.
  return item && !IsItemExploding && !IsPlayingDropAnim && item->Template().IsDropable && IsPanelCanGoOut() &&
         (!IsPortalBlue || item->UsedPortalCount < Level().warpCount);
}

bool Board::IsItemDropableHere() const {
  // Needs a piece: the pointer is not tested here, and IsItemCanDrop calls this after its own
  // test. Exploding and falling pieces are not ruled out, unlike in IsNowItemDrop.
  return item->Template().IsDropable && (!IsPortalBlue || item->UsedPortalCount < Level().warpCount);
}

// ---- lifecycle ----

LevelState& Board::Level() const { return matchManager->level(); }

void Board::Init(int x, int y, const LevelData* level) {
  if (!matchManager) matchManager = Current<MatchManagerBase>();
  if (!itemManager) itemManager = Current<ItemManager>();
  // The place comes before Index(), which picks this cell's gravity, and before any MarkChanged,
  // which reports by X and Y.
  X = x;
  Y = y;
  levelData = level;
  const size_t i = size_t(Index());
  // the List mark is no side: it is taken out and remembered apart
  PossibleDropDirs.clear();
  IsListDrop = false;
  if (level && i < level->DropDirs.size()) {
    for (DROP_DIR d : level->DropDirs[i]) {
      if (d == DROP_DIR::List) IsListDrop = true;
      else PossibleDropDirs.push_back(d);
    }
  } else {
    // With no level, or a list too short for this cell, pieces come from above.
    PossibleDropDirs.push_back(DROP_DIR::U);
  }
  seleteDropIndex.v_ = 0;
  // Rows count downward on the grid but y grows upward in the scene, hence the minus sign.
  setLocalPosition({MatchDefine::BoardWidth * float(x), -MatchDefine::BoardHeight * float(y), 0});
  static_cast<CellTurnState&>(*this) = CellTurnState{};
  DestroyItem();
  DestroyPanel();
  // Destroying layers does not touch these marks, so they are cleared separately, after the layers
  // are gone.
  static_cast<CellLayerMarks&>(*this) = CellLayerMarks{};
  StopAllRoutines();
  // Has to follow the reset of the turn state, which would put the side back to TOPLEFT. It takes
  // one draw from the Rules generator per cell, so adding or dropping a draw here shifts what
  // later callers of that generator get.
  Side_Dir = eng::Random::Rules().Range(0, 2) == 0 ? SQR_DIR::TOPLEFT : SQR_DIR::TOPRIGHT;
  MarkChanged();  // the gravity and the marks above were set without the setters
}

// ---- layers ----

float Board::PanelDepth(PanelType kind) {
  // Kinds above 0 get a hundredth of their number, the rest are moved down by a further half: 25
  // gives 0.25, 0 gives -0.5 and -10 gives -0.6. Every positive kind thus lies above every other
  // in z value.
  const int v = ToInt(kind);
  return v > 0 ? float(v) / 100.f : float(v) / 100.f - 0.5f;
}

// Makes, places and initialises a layer but stores it nowhere: the caller must keep the pointer.
// Returns null, after logging, when there is no manager or it makes nothing.
Panel* Board::MakePanel(PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  PanelManager* pm = Current<PanelManager>();
  Panel* p = pm ? pm->CreatePanelOf(kind, this) : nullptr;
  if (!p) {
    eng::Debug::LogError(eng::Debug::Str("Board (", X, ", ", Y, "): no layer of kind ", ToName(kind)));
    return nullptr;
  }
  p->setLocalPosition({0, 0, PanelDepth(kind)});
  p->setLocalRotation(0);
  p->Init(this, kind, grade, value, text);
  return p;
}

void Board::SetDefaultPanel(PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  // The new background is made before the old one is given back, so a failure leaves the old one
  // in place. It stays outside Panels and has no say in the layer tests.
  Panel* p = MakePanel(kind, grade, value, text);
  if (!p) return;
  if (defaultPanel && defaultPanel != p) ReturnToPool(defaultPanel);
  defaultPanel = p;
  MarkChanged(CellChanges::kRefill);
}

Panel* Board::GenPanel(PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  Panel* p = MakePanel(kind, grade, value, text);
  if (!p) return nullptr;
  // Stacked before the switch, because the candy tree case takes it off again through
  // DestroyPanel, which looks for it in the stack.
  Panels.push_back(p);
  MarkChanged();
  // Sets the cell's marks and enters the layer in the level's lists. DestroyPanel does not undo
  // these marks; Init clears them.
  switch (kind) {
    case PanelType::Generator_MissionCandy: generators.Add(GeneratorKind::MissionCandy); break;
    case PanelType::Generator_Sprial: generators.Add(GeneratorKind::Spiral); break;
    case PanelType::Generator_TimeBomb: generators.Add(GeneratorKind::TimeBomb); break;
    case PanelType::Generator_MissionCandy_Sprial: generators.Add(GeneratorKind::MissionCandySpiral); break;
    case PanelType::Generator_MissionCandy_TimeBomb: generators.Add(GeneratorKind::MissionCandyTimeBomb); break;
    case PanelType::Generator_Sprial_TimeBomb: generators.Add(GeneratorKind::SpiralTimeBomb); break;
    case PanelType::Generator_JuiceBottle: generators.Add(GeneratorKind::Syrup); break;
    case PanelType::Generator_JuiceBottle_MissionCandy: generators.Add(GeneratorKind::SyrupMissionCandy); break;
    case PanelType::Generator_JuiceBottle_TimeBomb: generators.Add(GeneratorKind::SyrupTimeBomb); break;
    case PanelType::Generator_Empty: generators.Add(GeneratorKind::Empty); break;
    case PanelType::Syrup: Level().syrupPanels.emplace_back(dynamic_cast<Panel_Syrup*>(p)); break;
    case PanelType::GiantPastry_A:
    case PanelType::GiantPastry_B:
    case PanelType::GiantPastry_C:
    case PanelType::GiantPastry_D: IsGiantPastryBoard = true; break;
    case PanelType::ColorChanger: Level().colorChangerBoards.emplace_back(this); break;
    case PanelType::MagicPotion:
      IsMagicPotionBoard = true;
      Level().magicPotionPanels.emplace_back(dynamic_cast<Panel_MagicPotion*>(p));
      break;
    case PanelType::Jam: IsJamBoard = true; break;
    case PanelType::CandyTree_B:
    case PanelType::CandyTree_C:
    case PanelType::CandyTree_D: {
      // one tree object, the A part, stands in all four cells
      DestroyPanel(p);
      // B looks left, C up and D up and left, so with A at (3,3) they are (4,3), (3,4) and (4,4).
      // The A cell must be laid first, otherwise no root is found and the call returns null.
      Board* rootCell = kind == PanelType::CandyTree_B ? Left() : kind == PanelType::CandyTree_C ? Top() : TopLeft();
      Panel* root = rootCell ? rootCell->GetPanel(PanelType::CandyTree_A) : nullptr;
      if (!root) {
        eng::Debug::LogError(eng::Debug::Str("Board (", X, ", ", Y, "): ", ToName(kind), " without its candy tree"));
        return nullptr;
      }
      // The same pointer now stands in several cells' stacks, though it was initialised with the A
      // cell as its board.
      Panels.push_back(root);
      MarkChanged();
      return root;
    }
    default: break;
  }
  return p;
}

void Board::LinkPortal(Panel* p, PanelType kind, int value) {
  // Partners are of opposite kinds and share the same addValue.
  const PanelType other = kind == PanelType::BluePortal ? PanelType::PinkPortal : PanelType::BluePortal;
  Board* partner = nullptr;
  // Reads the level data, not the layers already laid, so the partner is found even if its own
  // cell has not been filled yet. The first match wins; with none the link becomes null.
  if (levelData && matchManager)
    for (int i = 0; i < int(levelData->panels.size()) && !partner; ++i)
      for (const PanelData& d : levelData->panels[size_t(i)].panelDatas)
        if (d.panelType == other && d.addValue == value) {
          // The data is stored row by row: on a grid 9 wide, index 31 is column 4, row 3.
          partner = matchManager->GetBoard(i % MatchDefine::MaxX, i / MatchDefine::MaxX);
          break;
        }
  (void)p;
  // Each end stores the other: a blue cell its pink partner, a pink cell its blue one. RealDrop
  // follows the second, so a pink cell is fed from the blue cell and not from its neighbour.
  if (kind == PanelType::BluePortal) PortalPinkBoard = partner;
  else PortalBlueBoard = partner;
  MarkChanged(CellChanges::kRefill);
}

Panel* Board::GenSpecialPanel(PanelType kind, int grade, int value, const std::optional<std::string>& text) {
  if (!IsSpecialPanelKind(kind)) {
    eng::Debug::LogError("특수한 패널 추가 ..");
    return nullptr;
  }
  // Not pushed on Panels, so GetPanel does not find this layer, DestroyPanel does not return it
  // and its flags do not count in the stack's tests.
  Panel* p = MakePanel(kind, grade, value, text);
  if (!p) return nullptr;
  const float z = PanelDepth(kind);
  switch (kind) {
    case PanelType::JellyBearStart:
      p->setLocalPosition({0, -0.3f, z});
      Level().jellyBearStartPanels.emplace_back(p);
      break;
    case PanelType::MissionGoal:
      p->setLocalPosition(GetDropPanelPostion(kind));
      SetDropRotation(p);
      Level().missionCandyGoalPanels.emplace_back(p);
      break;
    case PanelType::PinkPortal: {
      // GetDropPanelPostion gives the edge away from the source, where pieces leave. The pink end
      // is where they arrive, so x and y are negated: with gravity from above, blue sits at (0,
      // -h) and pink at (0, h), h being half a cell.
      eng::Vec3 o = GetDropPanelPostion(kind);
      p->setLocalPosition({-o.x, -o.y, o.z});
      SetDropRotation(p);
      Level().warpPanels.emplace_back(p);
      IsPortalPink = true;
      LinkPortal(p, kind, value);
      break;
    }
    case PanelType::BluePortal:
      p->setLocalPosition(GetDropPanelPostion(kind));
      SetDropRotation(p);
      Level().warpPanels.emplace_back(p);
      IsPortalBlue = true;
      LinkPortal(p, kind, value);
      // Counted at the blue end alone, so a linked pair adds one to the limit that IsNowItemDrop
      // checks.
      ++Level().warpCount;
      break;
    case PanelType::ConveyerBelt:
      p->setLocalPosition({0, 0, 0.23f});
      Level().conveyerBeltPanels.emplace_back(dynamic_cast<Panel_ConveyerBelt*>(p));
      IsConveyerBeltBoard = true;
      break;
    default: break;
  }
  return p;
}

Panel* Board::GetPanel(PanelType kind) const {
  // Searches from the bottom up, so of two layers of one kind the lower is returned.
  for (Panel* p : Panels)
    if (p->panelType == kind) return p;
  return nullptr;
}

Panel_ConveyerBelt* Board::GetConveyerBeltPanel() const {
  // The belt is not in the cell's stack, so it is looked up in the level's list by its board.
  // Handles that yield null are passed over.
  for (const auto& h : Level().conveyerBeltPanels)
    if (Panel_ConveyerBelt* b = h.get(); b && b->board == this) return b;
  return nullptr;
}

void Board::DestroyPanel() {
  // Takes the background as well as the stack, while the two overloads below take a single stacked
  // layer.
  ReturnToPool(defaultPanel);
  defaultPanel = nullptr;
  for (Panel* p : Panels) ReturnToPool(p);
  Panels.clear();
  MarkChanged();
}

void Board::DestroyPanel(PanelType kind) {
  if (Panel* p = GetPanel(kind)) DestroyPanel(p);
}

void Board::DestroyPanel(Panel* layer) {
  auto it = std::find(Panels.begin(), Panels.end(), layer);
  // A layer that is not in this stack is left alone and not sent to the pool.
  if (it == Panels.end()) return;
  // Unlinked before it goes back, so the cell holds no pointer to a layer the pool may hand out
  // again.
  Panels.erase(it);
  MarkChanged();
  ReturnToPool(layer);
}

eng::Vec3 Board::GetDropPanelPostion(PanelType kind) const {
  const float z = PanelDepth(kind), h = MatchDefine::BoardWidth * 0.5f;
  switch (DropDir()) {
    case DROP_DIR::U: return {0, -h, z};
    case DROP_DIR::D: return {0, h, z};
    case DROP_DIR::L: return {h, 0, z};
    case DROP_DIR::R: return {-h, 0, z};
    default: return {0, 0, 0};
  }
}

void Board::SetDropRotation(eng::Node* n) const {
  if (!n) return;
  switch (DropDir()) {
    case DROP_DIR::U: n->setLocalRotation(0); break;
    case DROP_DIR::D: n->setLocalRotation(180); break;
    case DROP_DIR::L: n->setLocalRotation(90); break;
    case DROP_DIR::R: n->setLocalRotation(-90); break;
    // Without a plain side as gravity the node keeps the rotation it had.
    default: break;
  }
}

eng::Vec3 Board::GetDropVector() const {
  switch (DropDir()) {
    case DROP_DIR::D: return {0, -1, 0};
    case DROP_DIR::L: return {-1, 0, 0};
    case DROP_DIR::R: return {1, 0, 0};
    // Having no plain side counts as up, so GenItem still gets a direction for a falling piece.
    default: return {0, 1, 0};
  }
}

eng::Vec3 Board::GetWarpDropVector() const {
  const float w = MatchDefine::BoardWidth;
  switch (DropDir()) {
    case DROP_DIR::U: return {0, -w, 0.02f};
    case DROP_DIR::D: return {0, w, 0.02f};
    case DROP_DIR::L: return {w, 0, 0.02f};
    case DROP_DIR::R: return {-w, 0, 0.02f};
    default: return {0, 1, 0};
  }
}

// ---- pieces ----

Item* Board::GenItem(ItemType kind, ColorType c, int value, bool falling, bool score, bool copy) {
  // Asking for None leaves the present piece untouched.
  if (kind == ItemType::None) return nullptr;
  if (item) {
    // a plain piece put on a jelly bear takes the bear away uncounted
    if (!(kind == ItemType::Normal && item->itemType == ItemType::JellyBear)) item->FulfillMission();
    // The old piece goes before the new one is made, so if creation fails below the cell ends up
    // empty.
    DestroyItem();
  }
  ItemManager* im = itemManager ? itemManager : Current<ItemManager>();
  Item* it = im ? im->CreateItemOf(kind) : nullptr;
  if (!it) {
    eng::Debug::LogError(eng::Debug::Str("Board (", X, ", ", Y, "): no piece of kind ", ToName(kind)));
    return nullptr;
  }
  // The cell holds the piece before Init runs, so code called from Init finds it there.
  SetItem(it);
  it->Init(this, kind, c, value, copy);
  if (falling) {
    // Starts one cell toward the source, at 0.3 of its size, and grows to full size.
    it->setPosition(GetPosition() + GetDropVector() * MatchDefine::BoardWidth);
    it->IsPlayCreatedAnim = true;
    it->setLocalScale({0.3f, 0.3f, 0.3f});
    // Handles, because the piece or the cell's hold on it may change before the tween ends.
    eng::Handle<Item> made(it);
    eng::Handle<Board> cell(this);
    // also when something kills the tween early: a piece still growing in cannot fall
    eng::Tween::Scale(it, 1.f, 0.13).OnKill([made, cell] {
      // The cell may hold another piece by then, so the flag is cleared on its present piece and
      // on the one made here.
      if (Board* b = cell.get(); b && b->item) b->item->IsPlayCreatedAnim = false;
      if (Item* m = made.get()) m->IsPlayCreatedAnim = false;
    });
  } else {
    it->setPosition(GetPosition());
  }
  if (score && matchManager) matchManager->ShowScoreTextAni(it->GetCreatedScore(), GetPosition(), it->color);
  return it;
}

Item* Board::CreateItem(ItemType kind, ColorType c) {
  ItemManager* im = itemManager ? itemManager : Current<ItemManager>();
  Item* it = im ? im->CreateItemOf(kind) : nullptr;
  if (!it) return nullptr;
  // Initialised for this cell and placed on it, but not stored in it: the cell's own piece stays,
  // and the caller must keep the pointer.
  it->Init(this, kind, c, 0, false);
  it->setPosition(GetPosition());
  return it;
}

void Board::DestroyItem() {
  // Also works on an empty cell, where it still drops the falling mark so that the next piece does
  // not inherit it.
  if (item) item->Destroy();
  SetItem(nullptr);
  SetPlayingDropAnim(false);
}

// ---- match search ----

bool Board::IsPartner(const Board* b, ColorType c) const {
  // IsNowItemMatchable has shown that there is a piece by the time its colour is read. Pieces
  // exploding or falling do not count, as they are about to change place or vanish.
  return b && b->IsNowItemMatchable() && !b->IsItemExploding && !b->IsPlayingDropAnim && b->item->color == c;
}

void Board::FindMatches_Dir_Recursive(ColorType c, std::vector<Board*>& out, SQR_DIR dir) const {
  // A loop that starts at the neighbour, so this cell is not in the result. It ends at the first
  // cell that is no partner, or at the grid's edge, and appends without clearing out.
  for (Board* n = (*this)[dir]; IsPartner(n, c); n = (*n)[dir]) out.push_back(n);
}

bool Board::CheckSameColor(const Board* other) const { return item && IsPartner(other, item->color); }

std::vector<Board*> Board::FindMatchesHorizontal() const {
  std::vector<Board*> out;
  if (!item) return out;
  FindMatches_Dir_Recursive(item->color, out, SQR_DIR::LEFT);
  FindMatches_Dir_Recursive(item->color, out, SQR_DIR::RIGHT);
  // The cell itself is not counted, so two others make a line of three: one left and one right
  // pass, a single one is dropped.
  if (out.size() < 2) out.clear();
  return out;
}

std::vector<Board*> Board::FindMatchesVertical() const {
  std::vector<Board*> out;
  if (!item) return out;
  FindMatches_Dir_Recursive(item->color, out, SQR_DIR::TOP);
  FindMatches_Dir_Recursive(item->color, out, SQR_DIR::BOTTOM);
  // As for the row: fewer than two others is no line, and the result is emptied.
  if (out.size() < 2) out.clear();
  return out;
}

std::vector<Board*> Board::Find2X2Match() const {
  std::vector<Board*> out;
  if (!item || !item->Template().IsMatchable || !IsNowItemMatchable() || IsItemExploding || IsPlayingDropAnim)
    return out;
  struct Square {
    SQR_DIR h, v;
  };
  // The order decides when several squares fit: the first complete one is returned and the rest
  // are not tried.
  const Square squares[] = {{SQR_DIR::LEFT, SQR_DIR::BOTTOM},
                            {SQR_DIR::LEFT, SQR_DIR::TOP},
                            {SQR_DIR::RIGHT, SQR_DIR::BOTTOM},
                            {SQR_DIR::RIGHT, SQR_DIR::TOP}};
  for (const Square& s : squares) {
    Board* h = (*this)[s.h];
    Board* v = (*this)[s.v];
    // The diagonal is reached through the side cell, which may be null at the edge.
    Board* d = h ? (*h)[s.v] : nullptr;
    if (!CheckSameColor(h) || !CheckSameColor(v) || !CheckSameColor(d)) continue;
    out = {h, v, d};
    const SQR_DIR otherSide = s.v == SQR_DIR::BOTTOM ? SQR_DIR::TOP : SQR_DIR::BOTTOM;
    // Up to three cells touching the square join it. From (4,4) with left and bottom, the square
    // adds (3,4), (4,5) and (3,5), and the extras tried are (4,3), (2,4) and (4,6). The result
    // thus has 3 to 6 cells, without this one.
    for (Board* extra : {(*this)[otherSide], (*h)[s.h], (*v)[s.v]})
      if (CheckSameColor(extra)) out.push_back(extra);
    return out;
  }
  return out;
}

std::vector<Board*> Board::FindMatchesAround(int n) const {
  std::vector<Board*> out;
  if (!item || !item->Template().IsMatchable) return out;
  std::vector<Board*> square = Find2X2Match();
  // A square takes precedence: when one is found, the lines are not searched.
  if (square.size() > 2) return square;
  auto addRun = [&](SQR_DIR a, SQR_DIR b) {
    std::vector<Board*> run;
    FindMatches_Dir_Recursive(item->color, run, a);
    FindMatches_Dir_Recursive(item->color, run, b);
    // n counts the others in line, so 2 asks for three in a row. Each axis is judged alone: one to
    // the left and two above gives just the two above.
    if (int(run.size()) < n) return;
    for (Board* c : run)
      if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  addRun(SQR_DIR::LEFT, SQR_DIR::RIGHT);
  addRun(SQR_DIR::TOP, SQR_DIR::BOTTOM);
  return out;
}
