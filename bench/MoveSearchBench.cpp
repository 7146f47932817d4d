// Every legal swap of a board: the snapshot search against the cell-walking
// one, on the settled boards of stages 1-10 and on random six-colour boards.
// Each board is timed on its own; the counters are medians over the boards
// (nanoseconds a board), the snapshot included in the new search's time.
#include <benchmark/benchmark.h>

#include "Callgrind.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "board/Board.h"
#include "board/Item.h"
#include "board/ItemManager.h"
#include "board/PanelManager.h"
#include "core/ObjectPool.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "match/MatchManager.h"
#include "match/MoveSearch.h"

namespace {

template <class Fn> double NanosEach(int reps, Fn fn) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) fn();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A bare match scene (pools, layer and piece factories, the match manager)
// and the settling of a started stage until it waits for a swap.
struct MatchScene {
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  std::unique_ptr<eng::Input> input = std::make_unique<eng::Input>();
  MatchManager* mm = nullptr;
  MatchScene() {
    eng::Node* root = eng::Node::Create<eng::Node>("Root", nullptr);
    eng::Node::Create<ObjectPool>("ObjectPool", root);
    eng::Node::Create<PanelManager>("PanelManager", root);
    eng::Node::Create<ItemManager>("ItemManager", root);
    mm = eng::Node::Create<MatchManager>("MatchManager", root);
  }
  ~MatchScene() {
    input.reset();
    engine.reset();
  }
  void Settle() {
    engine->StepFrames(2);
    mm->ChangeMatchState(MatchState::Playing);
    engine->StepUntil([&] { return mm->CurrentStepType == ProcessType::Wait && !mm->IsSwitching; }, 600);
  }
};

struct Times {
  std::vector<double> cellWalk, snapshot, stuckCheck, takeOnly;
};

void TimeBoard(MatchManager* mm, Times& t) {
  constexpr int kReps = 4000;
  size_t sink = 0;
  t.cellWalk.push_back(NanosEach(kReps, [&] {
    for (Board* b : mm->Boards) sink += mm->GetPossibleSwitchings(b).size();
    benchmark::DoNotOptimize(sink);
  }));
  movesearch::Snapshot snap;
  std::vector<movesearch::Swap> swaps;
  t.snapshot.push_back(NanosEach(kReps, [&] {
    movesearch::Take(*mm, snap);
    movesearch::FindSwaps(snap, swaps);
    benchmark::DoNotOptimize(swaps.data());
  }));
  t.takeOnly.push_back(NanosEach(kReps, [&] {
    movesearch::Take(*mm, snap);
    benchmark::DoNotOptimize(snap.flags.data());
  }));
  t.stuckCheck.push_back(
      NanosEach(kReps, [&] { benchmark::DoNotOptimize(movesearch::IsStuck(mm->SearchSnapshot())); }));
}

void BM_AllLegalSwaps(benchmark::State& state) {
  eng::Debug::SetConsole(false);
  eng::Audio::Init(eng::Audio::Backend::Recording);
  Times stages, random;
  for (auto _ : state) {
    eng::Random::SeedAll(99);
    MatchScene scene;
    MatchManager* mm = scene.mm;
    auto settle = [&] { scene.Settle(); };
    for (int stage = 1; stage <= 10; ++stage) {
      if (!mm->StartGame(stage)) state.SkipWithError("a stage did not load");
      settle();
      TimeBoard(mm, stages);
    }
    // random six-colour boards on stage 1's layout
    mm->StartGame(1);
    settle();
    eng::Random rng(5);
    for (int board = 0; board < 20; ++board) {
      for (Board* b : mm->Boards)
        if (b->item && b->item->itemType == ItemType::Normal) b->item->SetColor(ColorType(rng.Range(1, 7)));
      TimeBoard(mm, random);
    }
  }
  eng::Audio::Shutdown();
  eng::Debug::SetConsole(true);
  Times all = stages;
  all.cellWalk.insert(all.cellWalk.end(), random.cellWalk.begin(), random.cellWalk.end());
  all.snapshot.insert(all.snapshot.end(), random.snapshot.begin(), random.snapshot.end());
  state.counters["stages_cellwalk_ns"] = Median(stages.cellWalk);
  state.counters["stages_snapshot_ns"] = Median(stages.snapshot);
  state.counters["random_cellwalk_ns"] = Median(random.cellWalk);
  state.counters["random_snapshot_ns"] = Median(random.snapshot);
  state.counters["median_cellwalk_ns"] = Median(all.cellWalk);
  state.counters["median_snapshot_ns"] = Median(all.snapshot);
  state.counters["take_ns"] = Median(stages.takeOnly);
  state.counters["stuck_check_ns"] = Median(stages.stuckCheck);
  state.counters["speedup"] = Median(all.cellWalk) / Median(all.snapshot);
}
BENCHMARK(BM_AllLegalSwaps)->Iterations(1)->Unit(benchmark::kMillisecond);

// A search a hundred times on each settled board of stages 1-10, with no
// cell walk beside it: short enough for callgrind, where `--instr-atstart=no`
// counts only the searches of the first round. `settled(mm)` runs untimed once
// a board has settled; `between(mm, i)` runs before the i-th search on it,
// uncounted and timed apart to be taken off; `search(mm)` is the search and
// returns the swaps found. search_us is the median of five rounds, min_us the
// least (microseconds a search).
template <class Settled, class Between, class Search>
void SearchSettledStages(benchmark::State& state, Settled settled, Between between, Search search) {
  constexpr int kRounds = 5, kSearches = 100;
  eng::Debug::SetConsole(false);
  eng::Audio::Init(eng::Audio::Backend::Recording);
  {
    eng::Random::SeedAll(99);
    MatchScene scene;
    MatchManager* mm = scene.mm;
    size_t found = 0;
    std::vector<double> roundUs;
    for (auto _ : state) {
      for (int round = 0; round < kRounds; ++round) {
        double ns = 0;
        for (int stage = 1; stage <= 10; ++stage) {
          state.PauseTiming();
          if (!mm->StartGame(stage)) state.SkipWithError("a stage did not load");
          scene.Settle();
          settled(mm);
          ns -= NanosEach(1, [&] {
            for (int i = 0; i < kSearches; ++i) between(mm, i);
          });
          settled(mm);
          state.ResumeTiming();
          if (round == 0) CALLGRIND_START_INSTRUMENTATION;
          ns += NanosEach(1, [&] {
            for (int i = 0; i < kSearches; ++i) {
              CALLGRIND_TOGGLE_COLLECT;
              between(mm, i);
              CALLGRIND_TOGGLE_COLLECT;
              found += search(mm);
            }
          });
          if (round == 0) CALLGRIND_STOP_INSTRUMENTATION;
          benchmark::DoNotOptimize(found);
        }
        roundUs.push_back(ns / 1000 / (10 * kSearches));
      }
    }
    state.counters["search_us"] = Median(roundUs);
    state.counters["min_us"] = *std::min_element(roundUs.begin(), roundUs.end());
  }
  eng::Audio::Shutdown();
  eng::Debug::SetConsole(true);
}

// A whole new snapshot and the search (`--toggle-collect='movesearch::Take*'`
// splits off the snapshot).
void BM_SnapshotSearch(benchmark::State& state) {
  movesearch::Snapshot snap;
  std::vector<movesearch::Swap> swaps;
  SearchSettledStages(
      state, [](MatchManager*) {}, [](MatchManager*, int) {},
      [&](MatchManager* mm) {
        movesearch::Take(*mm, snap);
        movesearch::FindSwaps(snap, swaps);
        return swaps.size();
      });
}
BENCHMARK(BM_SnapshotSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same through the kept snapshot, as the game searches: between two
// searches `range(1)` cells in each of `range(0)` rows report a change, and
// those are read again. The bot's play of stages 1-300 changes, between two
// searches that see a change, 6 rows and 11 cells at the median, 9 rows and
// 32 cells at the 90th percentile (about half of its searches see none).
// 0/0: the board as the last search left it; 2/1: a swap's two cells; 2/9:
// two whole rows; 6/3: a line of three and its columns refilled from the top
// (18 cells); 9/4: a long cascade (36 cells); 9/9: every cell (a shuffle).
void BM_KeptSnapshotSearch(benchmark::State& state) {
  movesearch::KeptSnapshot kept;
  std::vector<movesearch::Swap> swaps;
  const int rows = int(state.range(0)), columns = int(state.range(1));
  SearchSettledStages(
      state, [&](MatchManager* mm) { kept.Of(*mm); },
      [&](MatchManager* mm, int i) {
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < columns; ++c)
            mm->Boards[size_t((i + r) % MatchDefine::MaxY * MatchDefine::MaxX + (i + c) % MatchDefine::MaxX)]
                ->MarkChanged();
      },
      [&](MatchManager* mm) {
        movesearch::FindSwaps(kept.Of(*mm), swaps);
        return swaps.size();
      });
}
BENCHMARK(BM_KeptSnapshotSearch)
    ->ArgNames({"rows", "cells"})
    ->Args({0, 0})
    ->Args({2, 1})
    ->Args({2, 9})
    ->Args({6, 3})
    ->Args({9, 4})
    ->Args({9, 9})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
