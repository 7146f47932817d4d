/*
 * Provides the fixture that the ability tests build on. SetUp creates the engine, the node tree
 * and an empty level, then hooks a watch into the driver's ports; when an ability hits a cell, the
 * driver offers the hit to the watch, which stores it and reports it as taken. Tests place pieces
 * with Put, name a swap with Pair, step frames with Run and compare the stored records with lists
 * made by Ray and AddShot. TearDown clears the static swap handles and destroys the engine.
 */
#pragma once
// A headless board under the level driver, with every ability hit recorded as
// (frame since the start, cell, arguments) instead of going off.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/LevelData.h"
#include "board/Panel.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "match/AbilityRoutines.h"
#include "match/MatchManager.h"

struct HitRec {
  int frame;
  int x, y;
  // The defaults are those of a plain shot or blast hit, so such tests need only give frame and
  // cell.
  bool rangebrust = true;
  float delay = 0.f;
  bool sound = true;
  bool comboscore = false;
  // Sorts by frame, then row, then column. The other fields are left out, so hits on one cell in
  // one frame count as equal for sorting.
  auto key() const { return std::tuple(frame, y, x); }
  // The delay is compared exactly, so an expected value has to be computed in the same float steps
  // as the real one.
  bool operator==(const HitRec& o) const {
    return frame == o.frame && x == o.x && y == o.y && rangebrust == o.rangebrust && delay == o.delay &&
           sound == o.sound && comboscore == o.comboscore;
  }
};

// GoogleTest uses this to print records when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const HitRec& h) {
  return os << "{f" << h.frame << " (" << h.x << "," << h.y << ") " << h.rangebrust << h.delay << h.sound
            << h.comboscore << "}";
}

// Cells in one direction from (x, y), (x, y) included, to the grid edge.
inline std::vector<std::pair<int, int>> Ray(int x, int y, int dx, int dy) {
  std::vector<std::pair<int, int>> out;
  // A start off the board gives an empty list. dx and dy must not both be 0, or a start on the
  // board would loop without end.
  for (; x >= 0 && y >= 0 && x < MatchDefine::MaxX && y < MatchDefine::MaxY; x += dx, y += dy) out.push_back({x, y});
  return out;
}

class AbilityScene : public ::testing::Test {
 protected:
  // Takes every hit over while `taking`, and hears of every ability started.
  struct Watch : AbilityWatch {
    AbilityScene* scene = nullptr;
    // Set to false, hits are declined and the game carries them out as usual.
    bool taking = true;
    std::function<void(const char* entry, const Board* cell)> onStarted;
    void Started(const char* entry, const Board* cell) override {
      if (onStarted) onStarted(entry, cell);
    }
    // Returning true claims the hit, so the piece does not go off. The four arguments are stored
    // as rangebrust, delay, sound and comboscore, in that order.
    bool TakeHit(Board* b, bool r, float d, bool s, bool c) override {
      if (!taking) return false;
      scene->hits.push_back({int(eng::Time::frameCount() - scene->start), b->X, b->Y, r, d, s, c});
      return true;
    }
  };

  std::unique_ptr<eng::Engine> engine;
  eng::Node* root = nullptr;
  MatchManager* mm = nullptr;
  std::vector<HitRec> hits;
  int64_t start = 0;
  Watch watch;

  // Hands the driver one more port, keeping the others.
  template <class F> void WithPorts(F change) {
    GamePorts p = mm->ports();
    change(p);
    mm->SetPorts(p);
  }

  void SetUp() override {
    // A fixed seed makes random choices repeat from run to run.
    eng::Random::SeedAll(77);
    engine = std::make_unique<eng::Engine>();
    root = eng::Node::Create<eng::Node>("Root", nullptr);
    eng::Node::Create<ObjectPool>("ObjectPool", root);
    eng::Node::Create<PanelManager>("PanelManager", root);
    eng::Node::Create<ItemManager>("ItemManager", root);
    mm = eng::Node::Create<MatchManager>("MatchManager", root);
    mm->CreateBoard();
    LevelData d;
    for (auto& c : d.panels) c.panelDatas = {{PanelType::Default_Full, -1, 0, std::nullopt}};
    d.colors.assign(MatchDefine::CellCount, ColorType::Rnd);
    for (int c = 1; c <= 4; ++c) d.appearColor[size_t(c - 1)] = true;
    d.defaultSpawnLine.assign(MatchDefine::MaxX, true);
    // No cell starts with a piece, so what stands on the board is what the test puts there.
    d.items.assign(MatchDefine::CellCount, ItemType::None);
    d.moveLimit = 20;
    mm->LayOutLevel(d, true);
    watch.scene = this;
    watch.taking = true;
    WithPorts([this](GamePorts& p) { p.abilities = &watch; });
    // Taken last, so frame 0 is the state in which the test body begins.
    start = eng::Time::frameCount();
  }
  void TearDown() override {
    // The handles are static and would otherwise carry a swap into the next test; they are cleared
    // while the engine still exists.
    Item::swapA = {};
    Item::swapB = {};
    engine.reset();
  }

  Board* At(int x, int y) const { return mm->GetBoard(x, y); }
  // The cell must be on the board, since the result of At is used unchecked.
  Item* Put(int x, int y, ItemType t, ColorType c = ColorType::RED) {
    return At(x, y)->GenItem(t, c, 0, false, false, false);
  }
  // The order matters: swapA is the dragged piece and swapB the target, whose cell the pair
  // abilities are centred on.
  void Pair(Item* dragged, Item* target) {
    Item::swapA = eng::Handle<Item>(dragged);
    Item::swapB = eng::Handle<Item>(target);
  }
  void Run(int frames) { engine->StepFrames(frames); }
  std::vector<HitRec> Sorted() const {
    auto v = hits;
    // A stable sort keeps hits with equal keys in the order they were recorded.
    std::stable_sort(v.begin(), v.end(), [](const HitRec& a, const HitRec& b) { return a.key() < b.key(); });
    return v;
  }
  static std::vector<HitRec> SortedCopy(std::vector<HitRec> v) {
    std::stable_sort(v.begin(), v.end(), [](const HitRec& a, const HitRec& b) { return a.key() < b.key(); });
    return v;
  }
  // A shot from (x, y) stepping (dx, dy): first cell at `first`, the second `gap`
  // frames later, then one a frame.
  static void AddShot(std::vector<HitRec>& out, int x, int y, int dx, int dy, int first, int gap = 1) {
    int f = first;
    bool firstCell = true;
    for (auto [cx, cy] : Ray(x, y, dx, dy)) {
      out.push_back({f, cx, cy});
      // The gap applies once, after the first cell: first = 24 and gap = 4 give 24, 28, 29, 30.
      f += firstCell ? gap : 1;
      firstCell = false;
    }
  }
};
