// The snapshot move search against the cell-walking search it replaces: the
// same swaps, the same stuck verdict and the same hint on the shipped stages
// and on many random boards whose pieces, layers and states are scrambled.
#include <array>
#include <map>
#include <random>

#include "board/Panel.h"
#include "match/MoveSearch.h"
#include "tests/match/MatchTestSupport.h"

namespace {

using movesearch::Swap;

// Test records: an object's own template with the two flags a scramble sets.
template <class Row> class FlagRows {
 public:
  FlagRows(bool Row::*matchable, bool Row::*switchable) : matchable_(matchable), switchable_(switchable) {}
  const Row& Of(const Row& own, bool matchable, bool switchable) {
    auto [it, made] = rows_.try_emplace(&own);
    if (made)
      for (int i = 0; i < 4; ++i) {
        it->second[size_t(i)] = own;
        it->second[size_t(i)].*matchable_ = i & 2;
        it->second[size_t(i)].*switchable_ = i & 1;
      }
    return it->second[size_t(matchable) * 2 + size_t(switchable)];
  }

 private:
  bool Row::*matchable_;
  bool Row::*switchable_;
  std::map<const Row*, std::array<Row, 4>> rows_;
};

class MoveSearchTest : public MatchScene {
 protected:
  std::vector<Swap> OldSwapsOf(Board* b) const {
    std::vector<Swap> out;
    for (Board* n : mm->GetPossibleSwitchings(b)) out.push_back({uint8_t(b->Index()), uint8_t(n->Index())});
    return out;
  }
  std::vector<int> OldHint() const {
    std::vector<int> out;
    for (Board* b : mm->GetHintBoard()) out.push_back(b->Index());
    return out;
  }
  std::vector<Swap> OldCombining() const {
    std::vector<Swap> out;
    for (Board* b : mm->Boards)
      for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT})
        if (Board* n = (*b)[d]; n && mm->IsPossibleCombin(b, n))
          out.push_back({uint8_t(b->Index()), uint8_t(n->Index())});
    return out;
  }

  // Compares every answer on the board as it stands; counts stuck boards.
  void Compare(const std::string& what) {
    movesearch::Snapshot s;
    movesearch::Take(*mm, s);
    std::vector<Swap> all, one, want;
    for (Board* b : mm->Boards) {
      std::vector<Swap> old = OldSwapsOf(b);
      movesearch::FindSwapsOf(s, b->Index(), one);
      ASSERT_EQ(one, old) << what << ": swaps of (" << b->X << "," << b->Y << ")";
      want.insert(want.end(), old.begin(), old.end());
    }
    movesearch::FindSwaps(s, all);
    ASSERT_EQ(all, want) << what;
    const bool stuck = mm->CheckShuffle();
    ASSERT_EQ(movesearch::IsStuck(s), stuck) << what;
    stuckSeen += stuck;
    std::vector<int> hint;
    movesearch::FindHint(s, hint);
    ASSERT_EQ(hint, OldHint()) << what;
    movesearch::FindCombiningSwaps(s, all);
    ASSERT_EQ(all, OldCombining()) << what;
    ++compared;
  }

  // Scrambles the pieces, their states and the layers' flags of the board in
  // play `trials` times, comparing each; puts the board back after.
  void CompareScrambled(int trials, unsigned seed) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return int(rng() % 100) < percent; };
    const ItemType kinds[] = {ItemType::Normal,   ItemType::RowBreaker, ItemType::ColumnBreaker, ItemType::Butterfly,
                              ItemType::Xbreaker, ItemType::Bomb,       ItemType::Rainbow,       ItemType::CandyMine,
                              ItemType::Spiral,   ItemType::JellyBear,  ItemType::None,          ItemType(77)};
    // what the scramble changes, put back after each board
    struct Saved {
      Item* item;
      ItemType kind;
      ColorType colour;
    };
    std::vector<Saved> saved;
    std::map<Item*, const ItemTemplate*> ownItem;
    std::map<Panel*, const PanelTemplate*> ownLayer;
    for (Board* b : mm->Boards) {
      if (Item* it = b->item) {
        saved.push_back({it, it->itemType, it->color});
        ownItem[it] = &it->Template();
      }
      for (Panel* l : b->Panels) ownLayer[l] = &l->Template();
    }
    FlagRows<ItemTemplate> itemRows(&ItemTemplate::IsMatchable, &ItemTemplate::IsSwitchable);
    FlagRows<PanelTemplate> layerRows(&PanelTemplate::Matchable, &PanelTemplate::Switchable);
    for (int trial = 0; trial < trials && !HasFatalFailure(); ++trial) {
      // few colours make lines likely; the stuck pattern with a few changes
      // makes stuck boards and boards one piece away from a move
      const int colours = 2 + trial % 5;
      const bool plain = trial % 3 == 0, nearlyStuck = trial % 2 == 1;
      for (Board* b : mm->Boards) {
        Item* it = b->item;
        if (!it) continue;
        it->color = chance(3) ? ColorType::None : ColorType(1 + int(rng() % unsigned(colours)));
        if (nearlyStuck && !chance(4)) it->color = ColourOf(kStuckRow(b->Y)[b->X]);
        it->itemType = plain || chance(80) ? ItemType::Normal : kinds[rng() % std::size(kinds)];
        const bool matchable = !chance(plain ? 0 : 8);
        it->SetTemplate(itemRows.Of(*ownItem.at(it), matchable, !chance(plain ? 0 : 8)));
        b->SetItemExploding(!plain && chance(4));
        b->SetPlayingDropAnim(!plain && chance(4));
        for (Panel* l : b->Panels) {
          const bool layerMatches = plain || !chance(5);
          l->SetTemplate(layerRows.Of(*ownLayer.at(l), layerMatches, plain || !chance(5)));
        }
      }
      Compare("board " + std::to_string(trial));
    }
    for (const Saved& v : saved) {
      v.item->itemType = v.kind;
      v.item->color = v.colour;
    }
    for (auto [it, own] : ownItem) it->SetTemplate(*own);
    for (auto [l, own] : ownLayer) l->SetTemplate(*own);
    for (Board* b : mm->Boards) {
      b->SetItemExploding(false);
      b->SetPlayingDropAnim(false);
    }
  }

  int compared = 0, stuckSeen = 0;
};

TEST_F(MoveSearchTest, SameAnswersOnTheShippedStages) {
  for (int stage = 1; stage <= 10; ++stage) {
    ASSERT_TRUE(mm->StartGame(stage));
    engine->StepFrames(2);
    mm->ChangeMatchState(MatchState::Playing);
    Settle();
    Compare("stage " + std::to_string(stage));
    // and once more after some play
    for (int move = 0; move < 3 && !HasFatalFailure(); ++move) {
      movesearch::Snapshot s;
      movesearch::Take(*mm, s);
      std::vector<Swap> swaps;
      movesearch::FindSwaps(s, swaps);
      if (swaps.empty()) break;
      const Swap& w = swaps[swaps.size() / 2];
      Drag(w.from % 9, w.from / 9, w.to % 9, w.to / 9);
      Settle();
      Compare("stage " + std::to_string(stage) + " after a move");
    }
  }
  EXPECT_EQ(compared, 40);
}

TEST_F(MoveSearchTest, SameAnswersOnScrambledBoards) {
  Play(GridLevel({"RYGBPORYG", "r.#XRYGBP", "", "OPBGYR.#X", "", "", "", "", ""}));
  CompareScrambled(3000, 7);
  EXPECT_GT(stuckSeen, 50);
  EXPECT_LT(stuckSeen, 2900);
}

// Pieces under stacks of layers, each layer's flags scrambled on its own: a
// piece is as matchable and switchable as the least of its stack.
TEST_F(MoveSearchTest, SameAnswersOnScrambledBoardsWithLayers) {
  LevelData level = GridLevel({"RYGBPORYG", "r.#XRYGBP"});
  const PanelType kinds[] = {PanelType::IceBlock, PanelType::LicoriceCage, PanelType::Jam, PanelType::Syrup};
  for (int i = 0; i < MatchDefine::CellCount; ++i)
    for (int n = 0; n < i % 3; ++n)
      level.panels[size_t(i)].panelDatas.push_back({kinds[size_t(i + n) % std::size(kinds)], 1, 0, std::nullopt});
  Play(level);
  int stacked = 0;
  for (Board* b : mm->Boards) stacked += b->item && b->Panels.size() >= 2;
  ASSERT_GE(stacked, 20);
  CompareScrambled(2000, 11);
  EXPECT_GT(stuckSeen, 0);
}

TEST_F(MoveSearchTest, AGridThatIsNotWholeHasNoMove) {
  Play(GridLevel({}));
  Board* last = mm->Boards.back();
  mm->Boards.pop_back();
  movesearch::Snapshot s;
  movesearch::Take(*mm, s);
  std::vector<Swap> swaps;
  movesearch::FindSwaps(s, swaps);
  std::vector<int> hint;
  movesearch::FindHint(s, hint);
  EXPECT_TRUE(swaps.empty());
  EXPECT_TRUE(hint.empty());
  EXPECT_EQ(movesearch::IsStuck(s), mm->CheckShuffle());
  mm->Boards.push_back(last);
}

}  // namespace
