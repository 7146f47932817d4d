#include "match/CellRefill.h"

#include <algorithm>
#include <cassert>

#include "board/Board.h"
#include "board/GoalsPort.h"
#include "board/Item.h"
#include "board/ItemKinds.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/MatchManagerBase.h"
#include "board/Panel.h"
#include "board/Templates.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "match/ItemDrop.h"

namespace {

void WarnLoop(const Board* c) {
  bool& warned = c->Level().refillLoopWarned;
  if (warned) return;
  warned = true;
  eng::Debug::LogError(eng::Debug::Str("refill: the gravity of the level loops at (", c->X, ", ", c->Y, "); cut there"));
}

bool Flag(const std::vector<bool>* line, int i) {
  return !line || (i >= 0 && i < int(line->size()) && (*line)[size_t(i)]);
}

const LevelData* LevelOf(const Board* c) {
  if (c->levelData) return c->levelData;
  MatchManagerBase* mm = Current<MatchManagerBase>();
  return mm ? &mm->CurrentLevelData : nullptr;
}

ItemManager* FactoryOf(const Board* c) { return c->itemManager ? c->itemManager : Current<ItemManager>(); }

bool MissionCandy(Board* c, bool fromEdge) { return GoalsPort::Get().CreatFoodItem(c, fromEdge); }

// A cell asked by its downstream neighbour gives it nothing when `near`, the
// cell right on that neighbour's source side `dir`, has no background and
// turns another way.
bool TurnsAway(const Board* near, DROP_DIR dir) { return near && !near->defaultPanel && near->DropDir() != dir; }

// Where the source side's cell `n` leads over holes: the first cell past them,
// or the hole whose next cell has several sides.
Board* PastHoles(Board* n) {
  for (int steps = 0; n && n->IsHole() && steps < MatchDefine::CellCount; ++steps) {
    Board* next = (*n)[n->DropDir()];
    if (next && next->PossibleDropDirs.size() > 1) break;  // that hole is the source
    n = next;
  }
  return n;
}
// The same, with the common case of no hole kept out of a call.
inline Board* OverHoles(Board* n) { return n && n->IsHole() ? PastHoles(n) : n; }

}  // namespace

Board* CellRefill::GetDropBoard(const Board* c) {
  return c->IsPortalPink ? c->PortalBlueBoard : OverHoles(c->Drop());
}

void CellRefill::ChangeDropDir(Board* c, Board* d) {
  Board* cell = d ? d : c;
  const auto& dirs = cell->PossibleDropDirs;
  if (dirs.size() < 2) return;
  cell->SetDropDir(dirs[size_t(eng::Random::Rules().Range(0, int(dirs.size())))]);
  Board* n = (*cell)[cell->DropDir()];
  if (!n || n->IsNowItemDrop()) return;
  // the last side in list order that can give now wins; none: the random one stays
  DROP_DIR pick = cell->DropDir();
  for (DROP_DIR dir : dirs)
    if (Board* s = (*cell)[dir]; s && s->IsNowItemDrop()) pick = dir;
  cell->SetDropDir(pick);
}

bool CellRefill::DropItemRowByGravity(Board* c, Board* caller) { return Refill(c, caller, 0); }

namespace {
using QuietStarts = CellRefill::QuietStarts;

// Marked inline so that they go into the pass as they did when they were
// defined in their class (each frame's pass runs through them).
// `q`, emptied first when what it holds was found on another board.
inline QuietStarts& QuietFor(QuietStarts& q, const MatchManagerBase& mm) {
  if (q.board != mm.cellChanges.Id() || q.layers != PanelTemplateEpoch() || q.startList != mm.StartDrops.data() ||
      q.starts.size() != mm.StartDrops.size()) {
    q.board = mm.cellChanges.Id();
    q.layers = PanelTemplateEpoch();
    q.startList = mm.StartDrops.data();
    q.idleTick = 0;
    q.starts.assign(mm.StartDrops.size(), QuietStarts::Start{});
  }
  return q;
}
inline bool QuietBoard(const QuietStarts& q, const MatchManagerBase& mm) {
  return q.idleTick != 0 && q.idleTick == mm.cellChanges.RefillTick();
}
inline bool QuietStart(const QuietStarts& q, const MatchManagerBase& mm, size_t i) {
  const QuietStarts::Start& s = q.starts[i];
  return s.tick != 0 && (s.tick == mm.cellChanges.RefillTick() || !(mm.cellChanges.ColumnsSince(s.tick) & s.columns));
}
}  // namespace

bool CellRefill::KnownIdle(const MatchManagerBase& mm, QuietStarts& kept) { return QuietBoard(QuietFor(kept, mm), mm); }

bool CellRefill::QuietAgrees(const MatchManagerBase& mm, QuietStarts& kept) {
  const QuietStarts& quiet = QuietFor(kept, mm);
  if (QuietBoard(quiet, mm) && !Idle(mm)) return false;
  Board* caller = nullptr;
  int depth = 0;
  uint16_t columns = 0;
  for (size_t i = 0; i < mm.StartDrops.size(); ++i)
    if (QuietStart(quiet, mm, i) && FirstActing(mm.StartDrops[i], caller, depth, columns)) return false;
  return true;
}

bool CellRefill::Idle(const MatchManagerBase& mm) {
  Board* caller = nullptr;
  int depth = 0;
  uint16_t columns = 0;
  return std::none_of(mm.StartDrops.begin(), mm.StartDrops.end(),
                      [&](Board* s) { return FirstActing(s, caller, depth, columns) != nullptr; });
}

void CellRefill::Pass(const MatchManagerBase& mm, QuietStarts& kept) {
  // Nothing the walks read (pieces, layers, gravity, background, portals,
  // starts) changed since a pass that did nothing: it would do nothing again.
  QuietStarts& quiet = QuietFor(kept, mm);
  if (QuietBoard(quiet, mm)) {
    assert(Idle(mm));  // else some write the refill reads went past the cell's setters
    return;
  }
  const CellChanges& changes = mm.cellChanges;
  // by index: nothing a pass calls lays out a level, the one thing that
  // rebuilds the list, but a change would then not be read past its end
  const std::vector<Board*>& starts = mm.StartDrops;
  Board* caller = nullptr;
  int depth = 0;
  bool acted = false;
  for (size_t i = 0; i < starts.size(); ++i) {
    // a start is walked again once a column its last walk read has changed
    // (also by a refill from an earlier start of this pass)
    if (QuietStart(quiet, mm, i)) {
      [[maybe_unused]] uint16_t read = 0;
      assert(!FirstActing(starts[i], caller, depth, read));
      continue;
    }
    uint16_t columns = 0;
    if (Board* c = FirstActing(starts[i], caller, depth, columns)) {
      quiet.starts[i].tick = 0;
      Refill(c, caller, depth);
      acted = true;
    } else {
      quiet.starts[i] = {changes.RefillTick(), columns};
    }
  }
  // the walks write nothing: with no refill, the record still stands as they read it
  if (!acted) quiet.idleTick = changes.RefillTick();
}

Board* CellRefill::FirstActing(Board* c, Board*& caller, int& depth, uint16_t& columns) {
  // Refill's way over full cells: each hands on to its source when that has
  // one side, and nothing else happens on the way. The cell on each one's
  // source side is looked up once, for GetDropBoard and for the next step.
  Board* from = nullptr;
  Board* near = nullptr;
  DROP_DIR dir = DROP_DIR::List;
  for (int d = 0;; ++d) {
    if (!c) return nullptr;
    columns |= uint16_t(1u << (unsigned(c->X) & 15));
    const uint32_t layers = c->Panels.Summary();  // IsPanelFixed and IsNowItemEmpty, read once
    if (layers & LayerList::kSomeFixed) return nullptr;
    const bool past = d > kMaxChain;
    if (!past && from && TurnsAway(near, dir)) return nullptr;
    if (past || (!c->item && (layers & LayerList::kAllCanHasItem))) {
      caller = from, depth = d;
      return c;
    }
    if (c->PossibleDropDirs.size() >= 2) return nullptr;
    dir = c->DropDir();
    near = (*c)[dir];
    // the way over holes reads cells of any column
    if (near) columns |= near->IsHole() ? CellChanges::kAllColumns : uint16_t(1u << (unsigned(near->X) & 15));
    Board* src = c->IsPortalPink ? c->PortalBlueBoard : OverHoles(near);
    if (src) columns |= uint16_t(1u << (unsigned(src->X) & 15));
    if (!src || src->PossibleDropDirs.size() != 1) return nullptr;
    from = c;
    c = src;
  }
}

bool CellRefill::Refill(Board* c, Board* caller, int depth) {
  if (!c || c->IsPanelFixed()) return false;
  if (depth > kMaxChain) {
    WarnLoop(c);
    return false;
  }
  if (caller && TurnsAway((*caller)[caller->DropDir()], caller->DropDir())) return false;
  if (c->PossibleDropDirs.size() >= 2) {
    if (!c->IsNowItemEmpty()) return false;
    ChangeDropDir(c);
  }
  Board* src = GetDropBoard(c);
  c->dropBoard = src;
  c->isNowItemExist = false;
  c->canDropFromTop = false;
  if (!c->IsNowItemEmpty()) {
    if (src && src->PossibleDropDirs.size() == 1) Refill(src, c, depth + 1);
    c->isNowItemExist = true;
  } else if (!src) {
    c->isNowItemExist = SpawnItemFromTop(c);
  } else {
    if (SpawnItemByGenerator(c, src)) {
      c->isNowItemExist = true;
    } else if (src->IsNowItemDrop()) {
      c->isNowItemExist = true;
      DropItem(c, src, false);
    }
    if (src->PossibleDropDirs.size() == 1) {
      c->canDropFromTop = Refill(src, c, depth + 1);
      if (!c->canDropFromTop && !c->item) {
        c->sideBoard = DropItemToSide(c);
        if (c->sideBoard) {
          if (CheckLastDrop(c->sideBoard)) {
            c->isNowItemExist = true;
            DropItem(c, c->sideBoard, true);
          }
        } else if (Board* beyond = (*c)[c->DropDir()]; beyond && beyond->IsHole() && !c->IsPortalBlue) {
          bool got = false;
          if (Board* l = c->DropLeft()) got = SpawnItemByGenerator_Side(c, l);
          if (!got)
            if (Board* r = c->DropRight()) got = SpawnItemByGenerator_Side(c, r);
          if (got) c->isNowItemExist = true;
        }
      }
    }
  }
  return (c->isNowItemExist || c->canDropFromTop) && c->IsItemCanDrop();
}

bool CellRefill::SpawnItemFromTop(Board* c) {
  const LevelData* level = LevelOf(c);
  if (!level) return false;
  if (!Flag(&level->defaultSpawnLine, c->X)) return false;
  if (level->isUseGravity && !Flag(level->defaultSpawnLineY ? &*level->defaultSpawnLineY : nullptr, c->Y)) return false;
  ItemManager* im = FactoryOf(c);
  ItemType kind = ItemType::Normal;
  ColorType color = ColorType::Rnd;
  LevelState& state = c->Level();
  if (state.isTutorialSeed && !state.tutorialSeeds.empty()) {
    color = state.tutorialSeeds.front();
    state.tutorialSeeds.erase(state.tutorialSeeds.begin());
    if (state.tutorialSeeds.empty()) state.isTutorialSeed = false;
  } else if (MissionCandy(c, true)) {
    PlayItemDropAnimation(c, true, false);
    return true;
  } else if (im && im->IsCreateSpiral(c, true)) {
    kind = ItemType::Spiral, color = ColorType::None;
  } else if (im && im->IsCreateDonut(c)) {
    kind = ItemType::CandyBall, color = ColorType::None;
  } else if (im && im->IsCreateTimeBomb(c, true)) {
    kind = ItemType::TimeBomb;
  } else if (im && im->IsCreateMystery(c)) {
    kind = ItemType::SurpriseBalloon;
  } else if (im && im->IsCreateChameleon(c)) {
    kind = ItemType::SwirlyCandy;
  } else if (im && im->IsCreateKey(c, true)) {
    kind = ItemType::JuiceBottle;
  }
  if (!c->GenItem(kind, color, 0, true, false, false)) return false;
  PlayItemDropAnimation(c, true, false);
  return true;
}

bool CellRefill::SpawnItemByGenerator(Board* c, Board* s) {
  if (c->IsPortalPink) {
    if (!s->IsNowItemDrop()) return false;
    PortalPassage(c, s);
    return true;
  }
  ItemManager* im = FactoryOf(c);
  auto spiral = [&] { return im && im->IsCreateSpiral(c, false); };
  auto bomb = [&] { return im && im->IsCreateTimeBomb(c, false); };
  auto bottle = [&] { return im && im->IsCreateKey(c, false); };
  auto candy = [&] { return MissionCandy(c, false); };
  // What the generator makes: a kind and colour, or "already made" (a mission candy).
  struct Made {
    ItemType kind = ItemType::Normal;
    ColorType color = ColorType::Rnd;
    bool done = false;
  };
  Made m;
  PanelType layer = PanelType::Default_Empty;
  auto plainOr = [&](bool ok, ItemType k, ColorType col) {
    if (ok) m.kind = k, m.color = col;
  };
  if (s->generators.Has(GeneratorKind::Empty)) {
    return SpawnItemFromTop(c);
  } else if (s->generators.Has(GeneratorKind::MissionCandy)) {
    layer = PanelType::Generator_MissionCandy;
    m.done = candy();
  } else if (s->generators.Has(GeneratorKind::Spiral)) {
    layer = PanelType::Generator_Sprial;
    plainOr(spiral(), ItemType::Spiral, ColorType::None);
  } else if (s->generators.Has(GeneratorKind::TimeBomb)) {
    layer = PanelType::Generator_TimeBomb;
    plainOr(bomb(), ItemType::TimeBomb, ColorType::Rnd);
  } else if (s->generators.Has(GeneratorKind::MissionCandySpiral)) {
    layer = PanelType::Generator_MissionCandy_Sprial;
    if (!(m.done = candy())) plainOr(spiral(), ItemType::Spiral, ColorType::None);
  } else if (s->generators.Has(GeneratorKind::MissionCandyTimeBomb)) {
    layer = PanelType::Generator_MissionCandy_TimeBomb;
    if (!(m.done = candy())) plainOr(bomb(), ItemType::TimeBomb, ColorType::Rnd);
  } else if (s->generators.Has(GeneratorKind::SpiralTimeBomb)) {
    layer = PanelType::Generator_Sprial_TimeBomb;
    if (spiral()) plainOr(true, ItemType::Spiral, ColorType::None);
    else plainOr(bomb(), ItemType::TimeBomb, ColorType::Rnd);
  } else if (s->generators.Has(GeneratorKind::Syrup)) {
    layer = PanelType::Generator_JuiceBottle;
    plainOr(bottle(), ItemType::JuiceBottle, ColorType::Rnd);
  } else if (s->generators.Has(GeneratorKind::SyrupMissionCandy)) {
    layer = PanelType::Generator_JuiceBottle_MissionCandy;
    if (bottle()) plainOr(true, ItemType::JuiceBottle, ColorType::Rnd);
    else m.done = candy();
  } else if (s->generators.Has(GeneratorKind::SyrupTimeBomb)) {
    layer = PanelType::Generator_JuiceBottle_TimeBomb;
    if (bottle()) plainOr(true, ItemType::JuiceBottle, ColorType::Rnd);
    else plainOr(bomb(), ItemType::TimeBomb, ColorType::Rnd);
  } else {
    return false;
  }
  if (!m.done && !c->GenItem(m.kind, m.color, 0, true, false, false)) return false;
  if (Panel* g = s->GetPanel(layer)) g->PlayAdditionalAction();
  PlayItemDropAnimation(c, true, false);
  return true;
}

bool CellRefill::SpawnItemByGenerator_Side(Board* c, Board* diagonal) {
  return diagonal && diagonal->generators.Has(GeneratorKind::Empty) && SpawnItemFromTop(c);
}

void CellRefill::DropItem(Board* c, Board* source, bool side) {
  Item* piece = source->item;
  if (!piece) return;
  source->SetItem(nullptr);
  c->SetItem(piece);
  piece->board = c;
  PlayItemDropAnimation(c, false, side);
}

void CellRefill::PlayItemDropAnimation(Board* c, bool create, bool side) {
  if (!c->item) return;
  c->SetPlayingDropAnim(true);
  eng::Handle<Board> cell(c);
  ItemDrop::StartDrop(c, eng::Handle<Item>(c->item), c->GetPosition(), create, side, cell,
                      [cell] {
                        Board* b = cell.get();
                        if (!b) return;
                        ChangeDropDir(b);
                        b->SetPlayingDropAnim(false);
                        b->CanMatch = true;
                      },
                      c->DropDir());
}

void CellRefill::PortalPassage(Board* exit, Board* entrance) {
  Item* from = entrance->item;
  if (!from) return;
  Item* copy = exit->GenItem(from->itemType, from->color, from->AdditionalValue, false, false, true);
  if (!copy) return;
  if (ItemDrop* d = ItemDrop::Of(copy)) d->Copy(*ItemDrop::Of(from));
  // a candy mon keeps its meal through the portal, as a time bomb keeps its count
  if (auto* mon = dynamic_cast<Item_CandyMon*>(copy); mon && from->itemType == ItemType::CandyMon)
    if (auto* was = dynamic_cast<Item_CandyMon*>(from)) mon->CopyJellyMon(was->AteCount);
  copy->UsedPortalCount = from->UsedPortalCount + 1;
  copy->setPosition(exit->GetPosition() - exit->GetWarpDropVector());
  exit->SetPlayingDropAnim(true);
  eng::Handle<Board> out(exit);
  const DROP_DIR side = exit->DropDir();
  ItemDrop::StartDrop(exit, eng::Handle<Item>(copy), exit->GetPosition() + eng::Vec3{0, 0, 0.01f}, false, false, out,
                      [out] {
                        Board* b = out.get();
                        if (!b) return;
                        b->SetPlayingDropAnim(false);
                        b->CanMatch = true;
                        if (b->item) b->item->setPosition(b->GetPosition());
                      },
                      side);
  entrance->SetItem(nullptr);
  from->setPosition(entrance->GetPosition() + eng::Vec3{0, 0, 0.01f});
  eng::Handle<Item> gone(from);
  ItemDrop::StartDrop(entrance, gone, entrance->GetPosition() + entrance->GetWarpDropVector(), false, false,
                      eng::Handle<Board>(), [gone] {
                        if (Item* p = gone.get()) p->Destroy();
                      },
                      side);
}

Board* CellRefill::DropItemToSide(Board* c) {
  const bool leftFirst = c->Side_Dir == SQR_DIR::TOPLEFT;
  Board* first = leftFirst ? c->DropLeft() : c->DropRight();
  Board* second = leftFirst ? c->DropRight() : c->DropLeft();
  auto qualifies = [c](Board* s) {
    if (!s || !s->IsNowItemDrop()) return false;
    if (s->PossibleDropDirs.size() == 1 && c->PossibleDropDirs.size() == 1 && s->DropDir() == c->DropDir()) return true;
    return CheckCanDropToBoard(c, s);
  };
  if (qualifies(first)) return first;
  if (qualifies(second)) {
    c->Side_Dir = leftFirst ? SQR_DIR::TOPRIGHT : SQR_DIR::TOPLEFT;
    return second;
  }
  return nullptr;
}

bool CellRefill::CheckCanDropToBoard(const Board* c, const Board* s) {
  for (DROP_DIR d : c->PossibleDropDirs) {
    const Board* src = (*c)[d];
    if (!src) continue;
    for (DROP_DIR e : src->PossibleDropDirs)
      if ((*src)[e] == s) return true;
  }
  return false;
}

bool CellRefill::CheckLastDrop(Board* x) { return CheckLastDrop(x, 0); }

bool CellRefill::CheckLastDrop(Board* x, int depth) {
  if (!x) return true;
  if (depth > kMaxChain) {
    WarnLoop(x);
    return true;
  }
  Board* first = nullptr;
  if (x->IsPortalBlue) return Downstream(x->PortalPinkBoard, first, depth + 1);
  return x->EachDropReference([&](Board* r) { return Downstream(r, first, depth + 1); });
}

bool CellRefill::Downstream(Board* r, Board*& first, int depth) {
  if (!r) return true;
  if (depth > kMaxChain) {
    WarnLoop(r);
    return true;
  }
  if (first == r) return true;  // the chain came back round
  if (!first) first = r;
  // IsHole and IsNowItemEmpty, the layers read once
  const uint32_t layers = r->Panels.Summary();
  if (!(layers & LayerList::kSomeHole) && (!r->IsItemCanDrop() || r->IsItemExploding)) return true;
  if (!r->item && (layers & LayerList::kAllCanHasItem)) return false;
  if (r->IsPortalBlue) return CheckLastDrop(r, depth + 1);
  return r->EachDropReference([&](Board* n) { return Downstream(n, first, depth + 1); });
}
