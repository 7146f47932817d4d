/*
 * Lays out small boards from text, runs a match search from one cell and compares the cells it
 * returns, in order, with a list. For the table cases, Draw fills the board, the case's letter
 * picks the search, and Coords turns the result into coordinates. The expected lists leave out the
 * cell the search starts from. Two more tests check that a search leaves the pieces alone and how
 * the one-direction search gathers cells.
 */
#include <gtest/gtest.h>

#include <utility>

#include "BoardTestSupport.h"

namespace {

using XY = std::pair<int, int>;

// A board drawn as nine rows: R Y G B colours, '.' no piece; lower case marks
// a red piece that is falling in (f), exploding (x), under ice (i), or a
// colourless rainbow piece (w).
class Shapes : public BoardScene {
 protected:
  // Rows and cells left out of the text stay empty, so a case is written only as far as its last
  // piece: "..RRR" as the fifth row puts red at x 2 to 4, y 4.
  void Draw(const std::vector<std::string>& rows) {
    LayOutEmpty();
    for (int y = 0; y < int(rows.size()); ++y)
      for (int x = 0; x < int(rows[size_t(y)].size()); ++x) {
        char ch = rows[size_t(y)][size_t(x)];
        // The lower-case marks come out red here; a rainbow gets its None in the Put call.
        ColorType c = ch == 'Y' ? ColorType::YELLOW : ch == 'G' ? ColorType::GREEN : ch == 'B' ? ColorType::BLUE
                                                                                                 : ColorType::RED;
        if (ch == '.') continue;
        if (ch == 'i') At(x, y)->GenPanel(PanelType::IceBlock, 1, 0, std::nullopt);
        Put(x, y, ch == 'w' ? ItemType::Rainbow : ItemType::Normal, ch == 'w' ? ColorType::None : c);
        if (ch == 'f') At(x, y)->SetPlayingDropAnim(true);
        if (ch == 'x') At(x, y)->SetItemExploding(true);
      }
  }
  static std::vector<XY> Coords(const std::vector<Board*>& v) {
    std::vector<XY> out;
    for (Board* b : v) out.push_back({b->X, b->Y});
    return out;
  }
};

struct Case {
  const char* what;
  std::vector<std::string> rows;
  XY from;
  char search;  // h horizontal, v vertical, s 2x2, a around
  std::vector<XY> expected;
};

// A run needs three cells: in "RRfRR" the search from x 0 reaches x 1 only, and two are no match,
// so nothing comes back. For a square the order is its own three cells first, then what extends
// it: from (4, 4) come (3, 4), (4, 3), (3, 3), then the tail (4, 5).
const Case kCases[] = {
    {"a row of three from the middle", {"", "", "", "", "..RRR"}, {3, 4}, 'h', {{2, 4}, {4, 4}}},
    {"a row of three from its end", {"", "", "", "", "..RRR"}, {2, 4}, 'h', {{3, 4}, {4, 4}}},
    {"a row has no column", {"", "", "", "", "..RRR"}, {3, 4}, 'v', {}},
    {"two side by side are no run", {"", "", "", "", "..RR"}, {2, 4}, 'h', {}},
    {"two side by side are no match", {"", "", "", "", "..RR"}, {2, 4}, 'a', {}},
    {"an L from its corner", {"", "", "", "", "...RRR", ".....R", ".....R"}, {5, 4}, 'a',
     {{4, 4}, {3, 4}, {5, 5}, {5, 6}}},
    {"a square with a tail below", {"", "", "", "...RR", "...RR", "....R"}, {4, 4}, 's',
     {{3, 4}, {4, 3}, {3, 3}, {4, 5}}},
    {"a square wins over the row through it", {"", "", "", "..RRR", "...RR"}, {4, 3}, 'a',
     {{3, 3}, {4, 4}, {3, 4}, {2, 3}}},
    {"a square never takes the side away from it", {"", "", "", ".RRR", ".RRR"}, {2, 4}, 's',
     {{1, 4}, {2, 3}, {1, 3}}},
    {"a falling piece breaks the run", {"", "", "", "", "RRfRR"}, {0, 4}, 'h', {}},
    {"an exploding piece breaks the run", {"", "", "", "", "RRxRR"}, {4, 4}, 'h', {}},
    {"a piece under ice breaks the run", {"", "", "", "", "RRiRR"}, {1, 4}, 'h', {}},
    {"another colour ends the run", {"", "", "", "", "RRRYRR"}, {0, 4}, 'h', {{1, 4}, {2, 4}}},
    {"a colourless piece matches nothing", {"", "", "", "", "RRwRR"}, {2, 4}, 'a', {}},
    {"nor do rainbows line up", {"", "", "", "", "www"}, {1, 4}, 'a', {}},
    {"a column through the cell", {"", "", "", "B", "B", "B", "BB"}, {0, 5}, 'a', {{0, 4}, {0, 3}, {0, 6}}},
};

class MatchShape : public Shapes, public ::testing::WithParamInterface<Case> {};

TEST_P(MatchShape, Finds) {
  const Case& c = GetParam();
  Draw(c.rows);
  Board* b = At(c.from.first, c.from.second);
  std::vector<Board*> got = c.search == 'h'   ? b->FindMatchesHorizontal()
                            : c.search == 'v' ? b->FindMatchesVertical()
                            : c.search == 's' ? b->Find2X2Match()
                                              : b->FindMatchesAround(2);
  EXPECT_EQ(Coords(got), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Board, MatchShape, ::testing::ValuesIn(kCases));

TEST_F(Shapes, TheSearchNeverChangesTheBoard) {
  Draw({"", "", "", "...RR", "...RR", "....R"});
  // The pointers are compared, so a piece swapped for an equal one would fail too; the colour
  // needs its own check below.
  std::vector<Item*> before;
  for (Board* b : mm->Boards) before.push_back(b->item);
  (void)At(4, 4)->FindMatchesAround(2);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(mm->Boards[i]->item, before[i]);
  EXPECT_EQ(At(4, 4)->item->color, ColorType::RED);
}

TEST_F(Shapes, APartnerSearchFromACellLooksOnlyAtItsNeighbours) {
  Draw({"", "", "", "", "RRRR"});
  std::vector<Board*> out;
  // The colour sought is the argument, not the starting piece's own. Going right from x 0 it
  // gathers x 1, 2 and 3 and stops at the empty x 4.
  At(0, 4)->FindMatches_Dir_Recursive(ColorType::RED, out, SQR_DIR::RIGHT);
  EXPECT_EQ(Coords(out), (std::vector<XY>{{1, 4}, {2, 4}, {3, 4}}));
  // The search writes into the caller's list, so the red cells must go before the blue search is
  // judged.
  out.clear();
  At(0, 4)->FindMatches_Dir_Recursive(ColorType::BLUE, out, SQR_DIR::RIGHT);
  EXPECT_TRUE(out.empty());
}

}  // namespace
