/*
 * Searches a level's data for the first thing that would keep it from being set up or played, and
 * returns it as text. FindLevelFault builds a Checker, whose Run calls the steps in a fixed order
 * and stops at the first fault. Early steps prepare later ones: the length checks allow plain
 * indexing, and the sides, holes, fixed cells and portal pairs gathered on the way form the graphs
 * that the gravity step searches for rings. CheckLevelData turns the result into a yes or no with
 * a log line.
 */
#include "board/LevelChecker.h"

#include <array>
#include <map>
#include <vector>

#include "board/Templates.h"
#include "engine/Debug.h"

namespace {

constexpr int kCols = MatchDefine::MaxX;
constexpr int kRows = MatchDefine::MaxY;
constexpr int kCells = MatchDefine::CellCount;

std::string At(int i) { return eng::Debug::Str("(", i % kCols, ", ", i / kCols, ")"); }

// Gives -1 off the board. Without the test, an x of -1 would land on the last cell of the row
// above.
int Neighbour(int i, int dx, int dy) {
  int x = i % kCols + dx, y = i / kCols + dy;
  return (x < 0 || x >= kCols || y < 0 || y >= kRows) ? -1 : x + kCols * y;
}
// Up is y - 1, so row 0 is the top. A value such as List has no neighbour and gives -1, like the
// board's edge.
int NeighbourOn(int i, DROP_DIR d) {
  switch (d) {
    case DROP_DIR::U: return Neighbour(i, 0, -1);
    case DROP_DIR::D: return Neighbour(i, 0, 1);
    case DROP_DIR::L: return Neighbour(i, -1, 0);
    case DROP_DIR::R: return Neighbour(i, 1, 0);
    default: return -1;
  }
}
const PanelData* FindKind(const LevelData& d, int cell, PanelType k) {
  if (cell < 0) return nullptr;
  for (const auto& p : d.panels[cell].panelDatas)
    if (p.panelType == k) return &p;
  return nullptr;
}

// A kind not named here counts as coloured, so a new colourless kind must be added or Cells will
// demand a colour for it.
bool IsColouredKind(ItemType t) {
  switch (t) {
    case ItemType::Rainbow:
    case ItemType::CandyBall:
    case ItemType::Spiral:
    case ItemType::CandyMine:
      return false;
    default:
      return !IsMissionCandyKind(t);
  }
}

class Checker {
 public:
  Checker(const LevelData& d, const TemplateTable& t) : d_(d), t_(t) {}

  std::optional<std::string> Run() {
    // Lengths goes first because later steps index panels, items and colors without range checks.
    // Dirs follows because Source and Gravity read the first side of a cell, which must exist.
    if (auto f = Lengths()) return f;
    Dirs();
    if (!fault_.empty()) return fault_;
    // The order matters: Cells fills hole_ and fixed_, Portals fills the pair maps, and Gravity
    // reads them all. Run earlier, Gravity would see a board without holes or portals and could
    // miss a ring.
    for (auto step : {&Checker::Budget, &Checker::Colours, &Checker::Cells, &Checker::Portals,
                      &Checker::Belts, &Checker::Gravity, &Checker::Focus}) {
      (this->*step)();
      if (!fault_.empty()) return fault_;
    }
    return std::nullopt;
  }

 private:
  void Fault(std::string s) {
    if (fault_.empty()) fault_ = std::move(s);
  }

  std::optional<std::string> Lengths() {
    auto need = [&](const char* what, size_t have, size_t want) -> std::optional<std::string> {
      if (have == want) return std::nullopt;
      return eng::Debug::Str(what, " holds ", have, " entries, not ", want);
    };
    const std::pair<const char*, const SpawnLine*> lines[] = {
        {"defaultSpawnLine", &d_.defaultSpawnLine}, {"missionCandySpawnLine", &d_.missionCandySpawnLine},
        {"spiralSpawnLine", &d_.spiralSpawnLine}, {"candyBallSpawnLine", &d_.candyBallSpawnLine},
        {"timeBombSpawnLine", &d_.timeBombSpawnLine}, {"surpriseBalloonSpawnLine", &d_.surpriseBalloonSpawnLine},
        {"swirlyCandySpawnLine", &d_.swirlyCandySpawnLine}, {"juiceBottleSpawnLine", &d_.juiceBottleSpawnLine}};
    const std::pair<const char*, const std::optional<SpawnLine>*> linesY[] = {
        {"defaultSpawnLineY", &d_.defaultSpawnLineY}, {"missionCandySpawnLineY", &d_.missionCandySpawnLineY},
        {"spiralSpawnLineY", &d_.spiralSpawnLineY}, {"candyBallSpawnLineY", &d_.candyBallSpawnLineY},
        {"timeBombSpawnLineY", &d_.timeBombSpawnLineY}, {"surpriseBalloonSpawnLineY", &d_.surpriseBalloonSpawnLineY},
        {"swirlyCandySpawnLineY", &d_.swirlyCandySpawnLineY}, {"juiceBottleSpawnLineY", &d_.juiceBottleSpawnLineY}};
    if (auto f = need("panels", d_.panels.size(), kCells)) return f;
    if (auto f = need("items", d_.items.size(), kCells)) return f;
    if (auto f = need("colors", d_.colors.size(), kCells)) return f;
    if (auto f = need("appearColor", d_.appearColor.size(), MatchDefine::MaxColor)) return f;
    if (auto f = need("candyTreeItem", d_.candyTreeItem.size(), 4)) return f;
    if (auto f = need("candyTreeItemColor", d_.candyTreeItemColor.size(), 4)) return f;
    for (auto& [name, line] : lines)
      if (auto f = need(name, line->size(), kCols)) return f;
    // Without its own gravity a level may leave the row lines null and DropDirs at another length,
    // so neither is tested then.
    if (d_.isUseGravity) {
      if (auto f = need("DropDirs", d_.DropDirs.size(), kCells)) return f;
      for (auto& [name, line] : linesY) {
        if (!*line) return eng::Debug::Str(name, " is null in a level with its own gravity");
        if (auto f = need(name, (*line)->size(), kRows)) return f;
      }
    }
    return std::nullopt;
  }

  // The sides every cell will have once the level starts (straight down filled
  // in without the level's own gravity), List taken out.
  void Dirs() {
    std::vector<std::vector<DROP_DIR>> all = d_.DropDirs;
    // The length of DropDirs is unchecked in this case; appending kCells entries keeps all[i] in
    // range. Entries it already holds stay in front and are the ones read.
    if (!d_.isUseGravity)
      for (int i = 0; i < kCells; ++i) all.push_back({DROP_DIR::U});
    for (int i = 0; i < kCells; ++i) {
      std::vector<DROP_DIR> sides;
      for (DROP_DIR s : all[i])
        if (s != DROP_DIR::List) sides.push_back(s);
      if (sides.empty()) Fault("cell " + At(i) + " has no side to take pieces from");
      dirs_[i] = std::move(sides);
    }
  }

  void Budget() {
    if (d_.moveLimit < 1) return Fault(eng::Debug::Str("moveLimit ", d_.moveLimit, ": a stage gives at least 1 move"));
    if (d_.moveLimit > kMaxMoveLimit)
      return Fault(eng::Debug::Str("moveLimit ", d_.moveLimit, ": a stage gives at most ", kMaxMoveLimit, " moves"));
    for (size_t i = 0; i < d_.missionDatas.size(); ++i)
      if (d_.missionDatas[i].count < 0)
        return Fault(eng::Debug::Str("missionDatas[", i, "].count ", d_.missionDatas[i].count, ": a goal count is 0 or more"));
  }

  void Colours() {
    int n = 0;
    for (bool b : d_.appearColor) n += b ? 1 : 0;
    // With two colours every refill can make a new match, so the cascade never settles.
    if (n < 3)
      Fault(eng::Debug::Str("only ", n, " colour(s) can appear (appearColor); at least three are needed, or the"
                            " board can never settle"));
  }

  const PanelTemplate* StackTemplate(PanelType k) const {
    // a candy tree's B, C and D cells carry the tree's A layer
    if (k == PanelType::CandyTree_B || k == PanelType::CandyTree_C || k == PanelType::CandyTree_D)
      k = PanelType::CandyTree_A;
    return t_.FindPanel(k);
  }

  void Cells() {
    for (int i = 0; i < kCells && fault_.empty(); ++i) {
      bool ground = false, canHold = true;
      for (const auto& p : d_.panels[i].panelDatas) {
        const PanelTemplate* tp = t_.FindPanel(p.panelType);
        if (!tp) return Fault(eng::Debug::Str("cell ", At(i), ": no template for layer kind ", ToName(p.panelType)));
        if (IsBackgroundKind(p.panelType) || p.panelType == PanelType::Default_Empty) ground = true;
        if (p.panelType == PanelType::Default_Empty) hole_[i] = true;
        if (IsBackgroundKind(p.panelType) || IsSpecialPanelKind(p.panelType)) continue;
        const PanelTemplate* st = StackTemplate(p.panelType);
        // A layer that bars pieces and cannot be destroyed blocks the cell for good, so Gravity
        // leaves the cell out. A destroyable one only clears canHold: the cell may open later and
        // stays in the gravity walk.
        if (!st->CanHasItem && !st->Destroyable) fixed_[i] = true;
        if (!st->CanHasItem) canHold = false;
        if ((p.panelType == PanelType::RockCandy || p.panelType == PanelType::MagicPotion) &&
            (p.grade < 1 || p.grade > 7))
          return Fault(eng::Debug::Str("cell ", At(i), ": ", ToName(p.panelType), " grade ", p.grade,
                                       " is no colour (1 to 7)"));
        if (IsArtifactKind(p.panelType) && p.grade > 0)
          return Fault(eng::Debug::Str("cell ", At(i), ": artifact grade ", p.grade, " must be 0 or below"));
      }
      if (!ground) return Fault("cell " + At(i) + " has neither a background nor a hole");
      ItemType it = d_.items[i];
      if (it == ItemType::None || !canHold) continue;
      if (it == ItemType::CombinableItemEnd || !t_.FindItem(it))
        return Fault(eng::Debug::Str("cell ", At(i), ": no template for piece kind ", ToName(it)));
      if (IsColouredKind(it) && d_.colors[i] == ColorType::None)
        return Fault(eng::Debug::Str("cell ", At(i), ": a ", ToName(it), " piece needs a colour"));
    }
  }

  void Portals() {
    std::map<int, std::vector<int>> in, out;
    for (int i = 0; i < kCells; ++i)
      for (const auto& p : d_.panels[i].panelDatas) {
        if (p.panelType == PanelType::BluePortal) in[p.addValue].push_back(i);
        if (p.panelType == PanelType::PinkPortal) out[p.addValue].push_back(i);
      }
    // an exit without an entrance is refilled as if it stood at the edge, and
    // an entrance without an exit keeps its pieces: both play
    for (const auto& [num, cells] : in)
      if (cells.size() > 1)
        return Fault(eng::Debug::Str("portal entrances ", At(cells[0]), " and ", At(cells[1]), " share the number ", num));
    for (const auto& [num, cells] : out)
      if (cells.size() > 1)
        return Fault(eng::Debug::Str("portal exits ", At(cells[0]), " and ", At(cells[1]), " share the number ", num));
    // The loops above leave one cell per number, so cells[0] is the portal. An entrance in cell 10
    // and an exit in cell 40 with the same number give pairIn_[10] = 40 and pairOut_[40] = 10.
    for (const auto& [num, cells] : in)
      if (auto it = out.find(num); it != out.end()) pairIn_[cells[0]] = it->second[0];
    for (const auto& [num, cells] : out)
      if (auto it = in.find(num); it != in.end()) pairOut_[cells[0]] = it->second[0];
  }

  void Belts() {
    std::map<int, ConveyerBeltData> belts;
    for (int i = 0; i < kCells; ++i) {
      const PanelData* p = FindKind(d_, i, PanelType::ConveyerBelt);
      if (!p) continue;
      // This text remains the reason when the layer carries no string to parse.
      std::string err = "no belt record";
      std::optional<ConveyerBeltData> b;
      if (p->addStrValue) b = ConveyerBeltData::FromJson(*p->addStrValue, &err);
      if (!b) return Fault(eng::Debug::Str("belt at ", At(i), ": ", err));
      belts[i] = *b;
    }
    // a chain that does not reach its end stands still (the lay-out says so): no fault
  }

  // Both answer false for -1, so a neighbour off the board can be passed straight in.
  bool Hole(int i) const { return i >= 0 && hole_[i]; }
  bool Single(int i) const { return i >= 0 && dirs_[i].size() == 1; }

  // Where a cell takes its pieces from on one side, stepping over holes as the
  // refill does; -2 when the holes themselves go round in a ring.
  int Source(int i, DROP_DIR side) const {
    // An exit takes from its entrance whatever the side, so its neighbours do not matter.
    if (auto it = pairOut_.find(i); it != pairOut_.end()) return it->second;
    int n = NeighbourOn(i, side);
    // Holes are passed along their own first side. With sides all U and holes at (2,3) and (2,2),
    // the source of (2,4) is (2,1). Running off the board ends the walk with -1. More than kCells
    // steps means some hole was met twice.
    for (int steps = 0; Hole(n); ++steps) {
      if (steps > kCells) return -2;
      int next = NeighbourOn(n, dirs_[n][0]);
      // The walk halts before a cell with several sides and returns the hole itself as the source.
      if (next >= 0 && dirs_[next].size() > 1) return n;
      n = next;
    }
    return n;
  }

  // True when some walk along the edges comes back to a cell it passed; `where` is that cell.
  bool HasRing(const std::array<std::vector<int>, kCells>& edges, int& where) const {
    std::array<int, kCells> state{};  // 0 new, 1 on the path, 2 done
    for (int s = 0; s < kCells; ++s) {
      if (state[s]) continue;
      // A depth-first walk on its own stack; a pair holds a cell and the index of its next edge.
      // With edges 3 to 4 and 4 to 3, the walk from 3 marks both as on the path, then meets 3
      // again and reports it.
      std::vector<std::pair<int, size_t>> stack{{s, 0}};
      state[s] = 1;
      while (!stack.empty()) {
        auto& [v, k] = stack.back();
        if (k < edges[v].size()) {
          // k moves on before the push below, since push_back may move the pairs and leave v and k
          // dangling.
          int w = edges[v][k++];
          if (state[w] == 1) {
            where = w;
            return true;
          }
          if (state[w] == 0) {
            state[w] = 1;
            stack.push_back({w, 0});
          }
        } else {
          // Nothing reachable from a finished cell leads into a ring, so later walks skip it.
          state[v] = 2;
          stack.pop_back();
        }
      }
    }
    return false;
  }

  void Gravity() {
    // The refill follows a cell's source while the source has one side; the
    // set-up follows the cells that take from a cell, and entrances to their
    // exits. Both walk without a visited set, so neither may meet a ring.
    std::array<std::vector<int>, kCells> up, down;
    for (int i = 0; i < kCells; ++i) {
      // Fixed cells are tested here too, before the skip below. Past this loop, Source can no
      // longer give -2 for this cell.
      for (DROP_DIR side : dirs_[i]) {
        int s = Source(i, side);
        if (s == -2) return Fault("holes from " + At(i) + " lead round in a ring");
      }
      if (fixed_[i]) continue;
      if (Single(i)) {
        // A cell with several sides ends the chain, so it neither has an up edge nor is the target
        // of one. If a cell takes from R and its right neighbour from L, each is the other's
        // source, which makes a ring.
        int s = Source(i, dirs_[i][0]);
        if (s >= 0 && !fixed_[s] && Single(s)) up[i].push_back(s);
        // The down graph uses the direct neighbour, holes included, where the up graph used the
        // source beyond them.
        int n = NeighbourOn(i, dirs_[i][0]);
        if (n >= 0 && !fixed_[n]) down[n].push_back(i);
      }
      if (auto it = pairIn_.find(i); it != pairIn_.end() && !fixed_[it->second]) down[i].push_back(it->second);
    }
    int where = -1;
    if (HasRing(up, where) || HasRing(down, where)) Fault("gravity goes round in a ring through " + At(where));
  }

  void Focus() {
    for (int32_t f : d_.focus)
      if (f < 0 || f >= kCells) return Fault(eng::Debug::Str("focus cell ", f, " is off the board"));
  }

  // References, not copies: the level and the table must outlive the checker, which FindLevelFault
  // makes and drops within one expression.
  const LevelData& d_;
  const TemplateTable& t_;
  std::string fault_;
  std::array<std::vector<DROP_DIR>, kCells> dirs_;
  std::array<bool, kCells> hole_{};
  std::array<bool, kCells> fixed_{};
  std::map<int, int> pairIn_, pairOut_;  // entrance -> exit, exit -> entrance
};

}  // namespace

// No value means no fault was found. A null table selects the shared one.
std::optional<std::string> FindLevelFault(const LevelData& level, const TemplateTable* templates) {
  return Checker(level, templates ? *templates : TemplateTable::Get()).Run();
}

// Logs the first fault only, so a level with several needs another run after each correction.
bool CheckLevelData(const LevelData& level, const std::string& levelName) {
  auto f = FindLevelFault(level);
  if (!f) return true;
  eng::Debug::LogError(eng::Debug::Str("Level ", levelName, " refused: ", *f));
  return false;
}
