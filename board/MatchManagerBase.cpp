/*
 * Turns a level record into a laid-out board and keeps the subscription list, current-driver
 * registration and score display that go with it. LayOutLevel drives the set-up: it empties the
 * pool, swaps in a fresh level state, fills missing gravity, then lays cells, layers and starting
 * pieces in that order, since each step reads what the one before wrote. Cells are lent once and
 * initialised again for every level. The refill's start and head cells are worked out from the
 * gravity after all layers stand. Starting pieces are then re-coloured in bounded passes, either
 * at once or from a routine.
 */
#include "board/MatchManagerBase.h"

#include <algorithm>

#include "board/Board.h"
#include "board/Border.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LinkClock.h"
#include "board/PanelKinds.h"
#include "board/Templates.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"
#include "engine/Engine.h"

// ---- the event ----

int MatchEvent::Add(std::function<void()> fn) {
  listeners_.emplace_back(next_, std::move(fn));
  return next_++;
}
// Erases by the id that Add returned; an id that is no longer listed changes nothing, so removing
// twice does no harm.
void MatchEvent::Remove(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}
// A listener added during a raise is not in the copy, so it is first called by the next raise.
void MatchEvent::Raise() {
  auto copy = listeners_;  // a listener may leave while it runs
  for (auto& [id, fn] : copy) {
    // one that left during this raise (a piece pooled by another's handler) is not called
    const int key = id;
    if (fn && std::any_of(listeners_.begin(), listeners_.end(), [key](const auto& l) { return l.first == key; })) fn();
  }
}


using eng::Debug;

namespace {
constexpr int kW = MatchDefine::MaxX;
constexpr int kH = MatchDefine::MaxY;
// Deeper than any chain a 9 by 9 board can hold; only a gravity ring gets here.
constexpr int kMaxChainDepth = MatchDefine::CellCount * 2;

bool Contains(const std::vector<Board*>& v, const Board* b) { return std::find(v.begin(), v.end(), b) != v.end(); }
}  // namespace

void MatchManagerBase::Awake() {
  // The first driver to wake becomes the current one and publishes the address of its own ports; a
  // second one leaves both alone. That address points into this object, so OnDestroy and the
  // destructor must withdraw it.
  if (!Current<MatchManagerBase>()) {
    SetCurrent<MatchManagerBase>(this);
    GamePorts::SetCurrent(&ports_);
    if (eng::Engine::Get() && !Current<LinkClock>()) eng::Node::Create<LinkClock>("LinkClock", nullptr);
  }
  if (!boardPrefab) boardPrefab = TemplateTable::Get().CellPoolTemplate();
}

void MatchManagerBase::OnDestroy() {
  if (Current<MatchManagerBase>() == this) {
    SetCurrent<MatchManagerBase>(nullptr);
    GamePorts::SetCurrent(nullptr);
  }
}

MatchManagerBase::~MatchManagerBase() {
  // Covers a driver that is deleted without OnDestroy having run: the current ports would
  // otherwise point into freed memory. Comparing addresses leaves another driver's ports in place.
  if (&GamePorts::Current() == &ports_) GamePorts::SetCurrent(nullptr);
}

// The piece pointer is read before the source cell is emptied. With no target or no piece nothing
// is touched, so a failed drop leaves the source as it was.
void MatchManagerBase::DropItem(Board* c, Board* source) {
  Item* piece = source ? source->item.get() : nullptr;
  if (!c || !piece) return;
  source->SetItem(nullptr);
  c->SetItem(piece);
  piece->board = c;
  piece->setPosition(c->GetPosition());
}

void MatchManagerBase::ShowScoreTextAni(int score, eng::Vec3 position, ColorType color) {
  // GameScore is a reference into the level state, so the total starts again with each fresh
  // state.
  GameScore += score;
  ports_.screen->ShowScoreTextOnPanel(score, position, color);
  ports_.screen->UpdateUIScore(GameScore);
}

// ---- cells ----

void MatchManagerBase::CreateBoard() {
  // Cells outlive the level: once lent they are kept, and later calls return here.
  if (!Boards.empty()) return;
  ObjectPool* pool = Current<ObjectPool>();
  if (!pool) {
    Debug::LogError("MatchManager.CreateBoard: no object pool in the scene");
    return;
  }
  if (!GameField) GameField = AddChild<eng::Node>("GameField");
  if (!boardPrefab) boardPrefab = TemplateTable::Get().CellPoolTemplate();
  for (int i = 0; i < MatchDefine::CellCount; ++i) {
    Board* b = pool->GetObject<Board>(boardPrefab, GameField);
    if (!b) {
      Debug::LogError("MatchManager.CreateBoard: the cell template made nothing");
      // An empty list makes GetBoard answer null everywhere, as it demands the full count, and
      // lets a later call try again instead of working with a partial board.
      Boards.clear();
      return;
    }
    b->matchManager = this;
    // The inverse of the index x + 9·y: cell 20 becomes X 2, Y 2.
    b->X = i % kW;
    b->Y = i / kW;
    Boards.push_back(b);
  }
}

// Flag 0 stands for colour value 1, so flags on, off, on give the colours 1 and 3. Flags past
// MaxColor are ignored.
void MatchManagerBase::SetAppearColors(const LevelData& level) {
  AppearColors.clear();
  for (size_t i = 0; i < level.appearColor.size() && i < size_t(MatchDefine::MaxColor); ++i)
    if (level.appearColor[i]) AppearColors.push_back(ColorType(int(i) + 1));
}

void MatchManagerBase::SetBoards(const LevelData& level) {
  CreateBoard();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (Board* b = GetBoard(x, y)) b->Init(x, y, &level);
}

void MatchManagerBase::BeginLevelState() {
  // Returns one list of layers to the pool, or just switches them off when there is no pool.
  // Handles whose node has gone are skipped.
  auto drop = [](auto& list) {
    for (auto& h : list) {
      eng::Node* n = h.get();
      if (!n) continue;
      if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore(n);
      else n->SetActive(false);
    }
  };
  drop(level_.warpPanels);
  drop(level_.missionCandyGoalPanels);
  drop(level_.jellyBearStartPanels);
  drop(level_.conveyerBeltPanels);
  // Must follow the drops, because it throws away the lists they read. Assigning into the same
  // object also keeps the GameScore and ComboCount references valid.
  level_ = LevelState{};
}

// Lays the layers row by row, left to right, so a multi-cell layer's top-left part exists before
// the parts that look it up. The belts are linked only after the loop, when every belt layer is
// there.
void MatchManagerBase::SetPanels(const LevelData& level) {
  outlinePoints.clear();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Board* b = GetBoard(x, y);
      const size_t i = size_t(x + kW * y);
      if (!b || i >= level.panels.size()) continue;
      for (const PanelData& d : level.panels[i].panelDatas) {
        if (IsSpecialPanelKind(d.panelType)) {
          b->GenSpecialPanel(d.panelType, d.grade, d.addValue, d.addStrValue);
        } else if (IsBackgroundKind(d.panelType)) {
          b->SetDefaultPanel(d.panelType, d.grade, d.addValue, d.addStrValue);
          outlinePoints.emplace_back(x, y);
        } else {
          b->GenPanel(d.panelType, d.grade, d.addValue, d.addStrValue);
        }
      }
    }
  SetConveyerBelt();
  SetBorderMesh(outlinePoints);
  StartDrops.clear();
  for (Board* b : Boards)
    if (b->IsListDrop) StartDrops.push_back(b);
  // The search for start cells is only a fallback, used when no cell is marked IsListDrop.
  if (StartDrops.empty()) SetStartDrops();
  headDrops.clear();
  SetGravities();
  cellChanges.MarkAll();  // the gravity, the portals and the refill's starts are new
}

void MatchManagerBase::SetBorderMesh(const std::vector<std::pair<int, int>>& points) {
  if (!GameField) return;
  // The outline node is made once and given new points for each later level.
  if (!border) {
    border = GameField->AddChild<Border>("Border");
    // in front of the pieces and the holes' masks, behind the effects
    border->setLocalPosition({0, 0, -0.35f});
  }
  std::vector<Border::Point> cells;
  cells.reserve(points.size());
  for (const auto& [x, y] : points) cells.push_back({x, y});
  border->SetBorderMesh(cells);
}

void MatchManagerBase::SetConveyerBelt() { Panel_ConveyerBelt::LinkChains(level_.conveyerBeltPanels); }

// Collects the start cells from the gravity. A cell with several possible directions is a start
// itself; the others are the ends of the chains found by the walk below.
void MatchManagerBase::SetStartDrops() {
  for (Board* b : Boards) {
    if (b->IsPanelFixed()) continue;
    if (b->PossibleDropDirs.size() > 1) StartDrops.push_back(b);
    Board* src = b->Drop();
    // The cell it drops from is open and has one direction at most, so a walk begun further up the
    // chain covers this cell.
    if (src && !src->IsPanelFixed() && src->PossibleDropDirs.size() <= 1) continue;
    for (Board* end : FindListDropBoards(b))
      if (!Contains(StartDrops, end)) StartDrops.push_back(end);
  }
}

bool MatchManagerBase::CheckSameDirection(const DropDirList& dirs, DROP_DIR d) {
  return std::find(dirs.begin(), dirs.end(), d) != dirs.end();
}

std::vector<Board*> MatchManagerBase::FindListDropBoards(Board* cell) {
  std::vector<Board*> out;
  FindListDropBoards(cell, out, 0);
  return out;
}

// Walks from a cell to the neighbours whose Drop() is that cell and records where the walk can go
// no further. For three open cells in a row, each one's Drop() being the one before, only the last
// is recorded.
void MatchManagerBase::FindListDropBoards(Board* c, std::vector<Board*>& r, int depth) {
  if (!c) return;
  if (depth > kMaxChainDepth) {
    Debug::LogError(Debug::Str("MatchManager.FindListDropBoards: gravity ring at (", c->X, ", ", c->Y, ")"));
    return;
  }
  // Remembers the length on entry: if no branch has added anything by the end, this cell is itself
  // an end and is recorded.
  const size_t first = r.size();
  if (!c->IsPanelFixed()) {
    for (int i = 0; i < 4; ++i) {
      Board* n = (*c)[i];
      if (!n || n->IsPanelFixed()) continue;
      // The walk stops before a cell with several directions, which SetStartDrops lists by itself;
      // this cell is recorded if its direction is one of them.
      if (n->PossibleDropDirs.size() > 1) {
        if (CheckSameDirection(n->PossibleDropDirs, c->DropDir())) r.push_back(c);
        continue;
      }
      if (n->Drop() != c) continue;
      if (n->IsPortalPink && n->DropDir() != c->DropDir()) continue;
      if (c->IsPortalBlue && c->DropDir() == n->DropDir()) continue;
      if (n->IsPortalPink && !Contains(r, c)) r.push_back(c);
      FindListDropBoards(n, r, depth + 1);
    }
  }
  // The pink partner need not be a neighbour, so the walk follows the portal link separately.
  if (c->IsPortalBlue && c->PortalPinkBoard && !c->PortalPinkBoard->IsPanelFixed())
    FindListDropBoards(c->PortalPinkBoard, r, depth + 1);
  if (r.size() == first) r.push_back(c);
}

void MatchManagerBase::SetGravities() {
  for (Board* b : Boards) {
    bool head = true;
    // A cell is a head when each cell it could drop from is missing or has an Empty generator; one
    // with no such cells at all counts too.
    for (Board* s : b->Drops()) head = head && (!s || s->generators.Has(GeneratorKind::Empty));
    if (head) headDrops.push_back(b);
  }
}

// ---- starting pieces ----

void MatchManagerBase::GenerateNewItems(const LevelData& level, bool /*falling*/) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Board* b = GetBoard(x, y);
      const size_t i = size_t(x + kW * y);
      // Cells that already hold a piece are left alone, and a record with short item or colour
      // lists simply leaves the remaining cells unfilled.
      if (!b || !b->IsNowItemEmpty() || i >= level.items.size() || i >= level.colors.size()) continue;
      b->GenItem(level.items[i], level.colors[i], 0, false, false, false);
    }
}

bool MatchManagerBase::MatchsCheckAndChange(const LevelData& level, int /*runLength*/) {
  bool changed = false;
  // Changes a piece that would fall into a potion cell of its own colour. Unlike the line check
  // below, it does not ask whether the file fixed the colour.
  auto recolourIfPotion = [&](Board* cell, Board* src) {
    if (!src || !src->item || !cell->IsMagicPotionBoard) return;
    auto* potion = cell->GetPanel<Panel_MagicPotion>();
    if (potion && src->item->color == potion->Color) {
      src->item->SetOtherRandomColor();
      changed = true;
    }
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Board* b = GetBoard(x, y);
      const size_t i = size_t(x + kW * y);
      if (!b) continue;
      // a colour fixed by the file stays, even in a line
      if (i < level.colors.size() && level.colors[i] == ColorType::Rnd && b->item && !b->FindMatchesAround(2).empty()) {
        b->item->SetOtherRandomColor();
        changed = true;
      }
      if (b->PossibleDropDirs.size() == 1) {
        recolourIfPotion(b, b->Drop());
      } else if (b->PossibleDropDirs.size() > 1) {
        for (Board* s : b->Drops()) recolourIfPotion(b, s);
      }
    }
  return changed;
}

// A new colour can form another line, so only a pass that changes nothing counts as settled. The
// limit ends the search on a layout where fixed or few colours leave no way out.
bool MatchManagerBase::RegenPasses(const LevelData& level) {
  for (int pass = 0; pass < kMaxRegenPasses; ++pass)
    if (!MatchsCheckAndChange(level, 2)) return true;
  Debug::LogWarning(Debug::Str("MatchManager.RegenMatches: a line of starting pieces still stands after ",
                               kMaxRegenPasses, " passes; the level starts with it"));
  return false;
}

// The record is taken by value because the routine goes on after its caller has returned.
eng::Routine MatchManagerBase::RegenMatches(LevelData level, bool onlyFalling) {
  GenerateNewItems(level, onlyFalling);
  co_await eng::NextFrame();
  RegenPasses(level);
  StartShuffle();
}

bool MatchManagerBase::RegenMatchesNow(const LevelData& level) {
  GenerateNewItems(level, false);
  bool settled = RegenPasses(level);
  StartShuffle();
  return settled;
}

void MatchManagerBase::SetBoardsPosion() {
  if (!GameField) return;
  GameField->SetActive(true);
  auto holeLine = [&](bool column, int k) {
    for (int j = 0; j < (column ? kH : kW); ++j) {
      Board* b = column ? GetBoard(k, j) : GetBoard(j, k);
      if (!b || !b->IsHole()) return false;
    }
    return true;
  };
  // Counts the lines made wholly of holes from one edge inwards, stopping at the first line with a
  // real cell. A board of holes only gives 0, so it is not shifted.
  auto count = [&](bool column, bool fromStart) {
    const int n = column ? kW : kH;
    int c = 0;
    for (int k = 0; k < n; ++k) {
      if (!holeLine(column, fromStart ? k : n - 1 - k)) break;
      ++c;
    }
    return c == n ? 0 : c;
  };
  const int L = count(true, true), R = count(true, false), T = count(false, true), B = count(false, false);
  EmptyTopBoardCount = T;
  EmptyBottomBoardCount = B;
  float topY = 0, bottomY = 0;
  ports_.screen->GetHudBand(topY, bottomY);
  const float half = MatchDefine::BoardWidth * 0.5f, mid = MatchDefine::BoardWidth * 4;
  // Each empty line moves the field by half a cell towards its own side, which centres the cells
  // in use. With two empty columns on the left and none on the right, columns 2 to 8 have their
  // middle at 5 instead of 4, and the shift is one cell to the left.
  GameField->setPosition({-mid + float(R - L) * half, (topY + bottomY) * 0.5f - 0.25f + mid + float(T - B) * half, 0});
}

// Reads the whole column whatever y is; one cell without a piece, or a column off the board, gives
// false.
bool MatchManagerBase::CheckDropEnd(int x, int /*y*/) const {
  for (int y = 0; y < kH; ++y) {
    Board* b = GetBoard(x, y);
    if (!b || !b->item) return false;
  }
  return true;
}

void MatchManagerBase::LayOutLevel(const LevelData& level, bool regenNow) {
  if (ObjectPool* pool = Current<ObjectPool>()) pool->Restore_All();
  BeginLevelState();
  // The driver's own copy is used from here on: the cells are handed a pointer to the record, and
  // the caller's may not last as long. Gravity is filled into this copy before SetBoards passes it
  // on.
  CurrentLevelData = level;
  if (!CurrentLevelData.isUseGravity) CurrentLevelData.CreateGravity();
  if (ItemManager* im = Current<ItemManager>()) im->Init();
  SetAppearColors(CurrentLevelData);
  SetBoards(CurrentLevelData);
  SetPanels(CurrentLevelData);
  cellChanges.MarkAll();
  if (regenNow) RegenMatchesNow(CurrentLevelData);
  else StartRoutine(RegenMatches(CurrentLevelData, false));
  // Comes after the cells and layers are set, since it measures which lines are holes.
  SetBoardsPosion();
}
