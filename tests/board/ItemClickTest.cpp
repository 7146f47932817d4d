// Press handlers: each press calls the handlers there when it began, in the
// order they were added, whatever a handler adds or removes meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "board/Item.h"
#include "engine/Engine.h"

namespace {

enum class During { RemoveSelf, RemoveLater, RemoveEarlier, Add, AddThenRemove, PressAgain };

struct ClickCase {
  const char* name;
  During action;  // what the second handler does on the first press
  const char* firstPress;
  const char* secondPress;
};

class ItemClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ItemClicks, HandlersOfAPressAreThoseThereWhenItBegan) {
  const ClickCase& c = GetParam();
  eng::Engine engine;
  Item* item = eng::Node::Create<Item>("Item", nullptr);
  std::string trace;
  int a = 0, b = 0, cc = 0, d = 0;
  bool acted = false;
  a = Item::AddOnClickHandler([&](Item*) { trace += 'A'; });
  b = Item::AddOnClickHandler([&](Item* it) {
    trace += 'B';
    if (acted) return;
    acted = true;
    switch (c.action) {
      case During::RemoveSelf: Item::RemoveOnClickHandler(b); break;
      case During::RemoveLater: Item::RemoveOnClickHandler(cc); break;
      case During::RemoveEarlier: Item::RemoveOnClickHandler(a); break;
      case During::Add: d = Item::AddOnClickHandler([&](Item*) { trace += 'D'; }); break;
      case During::AddThenRemove:
        d = Item::AddOnClickHandler([&](Item*) { trace += 'D'; });
        Item::RemoveOnClickHandler(d);
        break;
      case During::PressAgain:
        Item::RemoveOnClickHandler(cc);
        it->CallOnClickHandler();
        break;
    }
  });
  cc = Item::AddOnClickHandler([&](Item*) { trace += 'C'; });

  item->CallOnClickHandler();
  EXPECT_EQ(trace, c.firstPress);
  trace.clear();
  item->CallOnClickHandler();
  EXPECT_EQ(trace, c.secondPress);

  for (int id : {a, b, cc, d}) Item::RemoveOnClickHandler(id);
  trace.clear();
  item->CallOnClickHandler();
  EXPECT_EQ(trace, "");
}

INSTANTIATE_TEST_SUITE_P(Table, ItemClicks,
                         ::testing::Values(ClickCase{"RemoveSelf", During::RemoveSelf, "ABC", "AC"},
                                           ClickCase{"RemoveLater", During::RemoveLater, "ABC", "AB"},
                                           ClickCase{"RemoveEarlier", During::RemoveEarlier, "ABC", "BC"},
                                           ClickCase{"Add", During::Add, "ABC", "ABCD"},
                                           ClickCase{"AddThenRemove", During::AddThenRemove, "ABC", "ABC"},
                                           // the inner press no longer has C; the outer one still does
                                           ClickCase{"PressAgain", During::PressAgain, "ABABC", "AB"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between presses a handler goes at once, wherever it stands; an id that is
// not there (gone already, or none) changes nothing.
TEST(ItemClicksBetweenPresses, ARemovedHandlerGoesAndTheOthersKeepTheirOrder) {
  eng::Engine engine;
  Item* item = eng::Node::Create<Item>("Item", nullptr);
  std::string trace;
  int ids[4];
  for (int i = 0; i < 4; ++i) ids[i] = Item::AddOnClickHandler([&trace, i](Item*) { trace += char('A' + i); });
  Item::RemoveOnClickHandler(ids[1]);
  Item::RemoveOnClickHandler(ids[1]);
  Item::RemoveOnClickHandler(0);
  item->CallOnClickHandler();
  EXPECT_EQ(trace, "ACD");
  Item::RemoveOnClickHandler(ids[3]);
  Item::RemoveOnClickHandler(ids[0]);
  trace.clear();
  item->CallOnClickHandler();
  EXPECT_EQ(trace, "C");
  Item::RemoveOnClickHandler(ids[2]);
  trace.clear();
  item->CallOnClickHandler();
  EXPECT_EQ(trace, "");
}

}  // namespace
