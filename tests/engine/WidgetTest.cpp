/*
 * Drives the interface widgets the way a player would and checks what they show and report. A
 * fixture builds an engine, an input object and a UI root, and tests hang widgets under that root.
 * Pointer, wheel, text and key events are injected into Input and take effect at the next engine
 * Step, so expectations about them come after a Step or a Tap. Interface coordinates have their
 * origin at the screen centre with y pointing up. Screen, camera, input guard and font settings
 * are static and outlast a test, so they are reset around it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Widgets.h"

using namespace eng;

namespace {

class WidgetTest : public ::testing::Test {
 protected:
  // Static screen and camera state is cleared before the engine exists, so a size or aspect range
  // set by an earlier test cannot shift the positions expected here.
  void SetUp() override {
    Screen::Reset();
    Camera::ResetAll();
    engine_ = std::make_unique<Engine>();
    input_ = std::make_unique<Input>();
    ui_ = Node::Create<UIRoot>("UIRoot", nullptr);
    // what a press reaches, not when: the cases of the guard turn it on
    Input::SetAppearGuard(0);
  }
  void TearDown() override {
    // The guard is a static setting, so the zero from SetUp would carry over into later tests if
    // it were not put back.
    Input::SetAppearGuard(Input::kAppearGuardSeconds);
    input_.reset();
    engine_.reset();
    Screen::Reset();
  }
  // One Step is enough for a whole tap: press and release are both handled in it, so callers can
  // check the click right after this returns.
  void Tap(Vec2 ui) {
    Input::InjectTap(ui, PointerSpace::Interface);
    engine_->Step();
  }
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Input> input_;
  UIRoot* ui_ = nullptr;
};

// ---- scroll view ----
class ScrollViewTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    view_ = ui_->AddChild<UIScrollView>("List");
    // Runs once per row node, not once per item. The click handler looks the item up in bound_
    // when it fires, because a row node shows different items as the list scrolls.
    view_->makeRow = [this](Node* content, int slot) {
      ++made_;
      auto* row = content->AddChild<UIButton>("Row" + std::to_string(slot));
      row->SetBox({380, 90});
      row->onClick = [this, row] { clicked_.push_back(bound_[row]); };
      return row;
    };
    view_->bindRow = [this](Node* row, int index) {
      bound_[row] = index;
      binds_.push_back(index);
    };
    // Both callbacks are assigned before this, since by the end of Setup and SetCount the rows
    // have been made and bound. The extra fourth row covers the case where the view cuts through
    // two items, one at each edge.
    view_->Setup({400, 300}, 100);  // 3 rows in view, 4 row nodes
    view_->SetCount(50);
  }
  // Gives the item shown by each row node, in slot order rather than screen order; -1 marks a slot
  // with no item.
  std::vector<int> SlotIndices() const {
    std::vector<int> v;
    for (int i = 0; i < view_->rowCount(); ++i) v.push_back(view_->boundIndex(i));
    return v;
  }
  UIScrollView* view_ = nullptr;
  int made_ = 0;
  std::map<Node*, int> bound_;
  std::vector<int> binds_, clicked_;
};

TEST_F(ScrollViewTest, FixedRowsAreReboundAsTheContentScrolls) {
  EXPECT_EQ(made_, 4);
  EXPECT_EQ(SlotIndices(), (std::vector<int>{0, 1, 2, 3}));
  // Drops the binds made during SetUp, so that the list checked below holds just those caused by
  // the scroll.
  binds_.clear();
  view_->SetOffset(250);  // items 2..5 in view (partly)
  // Item i lives in slot i % 4: items 4 and 5 take over slots 0 and 1 from items 0 and 1, while 2
  // and 3 stay put.
  EXPECT_EQ(SlotIndices(), (std::vector<int>{4, 5, 2, 3}));
  EXPECT_EQ(binds_, (std::vector<int>{4, 5})) << "rows still in view keep their item";
  // Each row sits where its item is: item i's centre is 100 * i + 50 below the top.
  for (int s = 0; s < view_->rowCount(); ++s) {
    int i = view_->boundIndex(s);
    EXPECT_NEAR(view_->row(s)->position().y, 150.f - (100.f * float(i) + 50.f) + 250.f, 1e-3f) << i;
  }
  view_->SetOffset(1e6f);
  // The offset is clamped to content height minus view height, 5000 - 300 = 4700. The first item
  // in view is then 47, in slot 3, and slot 2 would need item 50, which does not exist.
  EXPECT_FLOAT_EQ(view_->offset(), 50 * 100 - 300);
  EXPECT_EQ(SlotIndices(), (std::vector<int>{48, 49, -1, 47})) << "the row past the last item is hidden";
  EXPECT_FALSE(view_->row(2)->activeSelf());
  view_->SetOffset(-20);
  EXPECT_FLOAT_EQ(view_->offset(), 0);
  EXPECT_EQ(made_, 4);
}

TEST_F(ScrollViewTest, ShortListDoesNotScrollAndHidesSpareRows) {
  // Two items are 200 high in a view of 300, so there is nothing to scroll, and two of the four
  // existing rows have to be switched off.
  view_->SetCount(2);
  EXPECT_FLOAT_EQ(view_->maxOffset(), 0);
  view_->SetOffset(100);
  EXPECT_FLOAT_EQ(view_->offset(), 0);
  int active = 0;
  for (int s = 0; s < view_->rowCount(); ++s) active += view_->row(s)->activeSelf();
  EXPECT_EQ(active, 2);
}

TEST_F(ScrollViewTest, DragAndWheelScrollAndADragIsNoClick) {
  // Item 0's row is at y 100 in the view (top 150).
  Input::InjectPress({0, 100}, PointerSpace::Interface);
  Input::InjectMove({0, 105}, PointerSpace::Interface);  // below the threshold: no scroll yet
  engine_->Step();
  EXPECT_FLOAT_EQ(view_->offset(), 0);
  Input::InjectMove({0, 250}, PointerSpace::Interface);
  Input::InjectRelease({0, 250}, PointerSpace::Interface);
  engine_->Step();
  // Once the threshold is passed the whole distance from the press counts, 250 - 100 = 150,
  // including the first 5 units that did not scroll.
  EXPECT_NEAR(view_->offset(), 150, 1e-3f);
  EXPECT_TRUE(clicked_.empty());
  // A negative wheel value moves towards the end of the list, so -2 adds two wheel steps to the
  // offset.
  Input::InjectWheel(-2, {0, 0}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_NEAR(view_->offset(), 150 + 2 * view_->wheelStep, 1e-3f);
  // A tap on the row at the top of the view now clicks the item shown there.
  view_->SetOffset(300);
  // At offset 300 the centre of item 3 is at 150 - 350 + 300 = 100, right under the tap.
  Tap({0, 100});
  EXPECT_EQ(clicked_, (std::vector<int>{3}));
  // Rows out of the clip take no press.
  Tap({0, 200});
  EXPECT_EQ(clicked_, (std::vector<int>{3}));
}

// ---- anchors ----
struct AnchorCase {
  UIAnchor::Side side;
  // Added to the anchored edge or corner. At 540x960 the half size is 360x640, so TopLeft with
  // {20, -30} lands at -360 + 20 = -340 and 640 - 30 = 610.
  Vec2 offset;
  Vec2 at540x960, atTall;  // tall: 540x1170 with 9:19.5 allowed
};

class AnchorTest : public WidgetTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorTest, FollowsTheScreenEdgeAfterAResize) {
  const AnchorCase& c = GetParam();
  auto* a = ui_->AddChild<UIAnchor>("A");
  a->Set(c.side, c.offset);
  EXPECT_NEAR(a->position().x, c.at540x960.x, 0.01f);
  EXPECT_NEAR(a->position().y, c.at540x960.y, 0.01f);
  // 540x1170 is exactly 9:19.5, the lower bound set here, so the interface may take the full shape
  // of the new size.
  Screen::SetAspectRange(9.f / 19.5f, 9.f / 16.f);
  Screen::SetSize(540, 1170);
  // The anchor moves to the new edge during a Step, whereas Set placed it at once above.
  engine_->Step();
  EXPECT_NEAR(a->position().x, c.atTall.x, 0.01f);
  EXPECT_NEAR(a->position().y, c.atTall.y, 0.01f);
}

constexpr float kTallHalfW = 640.f * 540.f / 1170.f;
INSTANTIATE_TEST_SUITE_P(
    Sides, AnchorTest,
    ::testing::Values(AnchorCase{UIAnchor::Side::TopLeft, {20, -30}, {-340, 610}, {-kTallHalfW + 20, 610}},
                      AnchorCase{UIAnchor::Side::Top, {0, -100}, {0, 540}, {0, 540}},
                      AnchorCase{UIAnchor::Side::BottomRight, {-10, 10}, {350, -630}, {kTallHalfW - 10, -630}},
                      AnchorCase{UIAnchor::Side::Right, {0, 0}, {360, 0}, {kTallHalfW, 0}},
                      AnchorCase{UIAnchor::Side::Center, {5, 5}, {5, 5}, {5, 5}}));

// ---- buttons and toggles ----
TEST_F(WidgetTest, ButtonClicksOnlyWhenReleasedOverItAndWhileEnabled) {
  auto* b = ui_->AddChild<UIButton>("B");
  b->SetBox({200, 100});
  auto* face = b->AddChild<Sprite>("Face", "Common", "button", Vec2{200, 100});
  std::string seen;
  b->onPress = [&] { seen += "p"; };
  b->onRelease = [&] { seen += "r"; };
  b->onClick = [&] { seen += "c"; };
  Input::InjectPress({0, 0}, PointerSpace::Interface);
  engine_->Step();
  EXPECT_EQ(b->state(), UIButton::State::Pressed);
  EXPECT_LT(face->color().r, 1.f);
  EXPECT_LT(face->localScale().x, 1.f);
  // The box reaches 100 to each side of the centre, so x 300 is well outside. The button drops its
  // pressed look while the pointer is still down.
  Input::InjectMove({300, 0}, PointerSpace::Interface);  // off the button
  engine_->Step();
  EXPECT_EQ(b->state(), UIButton::State::Normal);
  Input::InjectRelease({300, 0}, PointerSpace::Interface);
  engine_->Step();
  // The release is reported even away from the button, but the click is not. The tap after it adds
  // "prc", which also fixes the order: release comes before click.
  EXPECT_EQ(seen, "pr");
  Tap({10, 10});
  EXPECT_EQ(seen, "prprc");
  EXPECT_EQ(face->color(), Color::white());
  EXPECT_EQ(face->localScale(), Vec3::one());
  b->setEnabled(false);
  Tap({10, 10});
  EXPECT_EQ(seen, "prprc");
  EXPECT_EQ(b->state(), UIButton::State::Disabled);
}

TEST_F(WidgetTest, TogglesOfAGroupAreExclusive) {
  std::vector<UIToggle*> t;
  std::string changes;
  for (int i = 0; i < 3; ++i) {
    auto* x = ui_->AddChild<UIToggle>("T" + std::to_string(i));
    x->SetBox({100, 100});
    x->setLocalPosition({float(i) * 200, 0, 0});
    x->setGroup(7);
    // Records turning off as well as on, so the string shows the order within a group: the second
    // tap gives "0-" before "1+", and the third adds nothing.
    x->onChange = [&changes, i](bool on) { changes += std::to_string(i) + (on ? "+" : "-"); };
    t.push_back(x);
  }
  auto* loose = ui_->AddChild<UIToggle>("Loose");
  loose->SetBox({100, 100});
  loose->setLocalPosition({0, 300, 0});
  auto* mark = loose->AddChild<Node>("Mark");
  // The toggle is still off, so handing over the mark hides it immediately.
  loose->SetCheckmark(mark);
  EXPECT_FALSE(mark->activeSelf());
  Tap({0, 0});
  Tap({200, 0});
  Tap({200, 0});  // on already: stays on
  EXPECT_EQ(changes, "0+0-1+");
  EXPECT_FALSE(t[0]->value());
  EXPECT_TRUE(t[1]->value());
  Tap({0, 300});
  EXPECT_TRUE(loose->value());
  EXPECT_TRUE(mark->activeSelf());
  Tap({0, 300});
  EXPECT_FALSE(loose->value());
  EXPECT_TRUE(t[1]->value()) << "no group: the others stay as they are";
}

// ---- grid ----
TEST_F(WidgetTest, GridPlacesActiveChildrenInLines) {
  auto* g = ui_->AddChild<UIGrid>("Grid");
  g->cellSize = {100, 50};
  g->maxPerLine = 2;
  std::vector<Node*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(g->AddChild<Node>("K" + std::to_string(i)));
  // An inactive child takes no cell: kids[3] moves up into the third place, at the start of the
  // second line.
  kids[2]->SetActive(false);
  g->Reposition();
  std::vector<Vec2> want{{0, 0}, {100, 0}, {0, -50}, {100, -50}, {0, -100}};
  std::vector<Node*> active{kids[0], kids[1], kids[3], kids[4], kids[5]};
  for (size_t i = 0; i < active.size(); ++i) EXPECT_EQ(active[i]->localPosition().xy(), want[i]) << i;
  g->arrangement = UIGrid::Arrangement::Vertical;
  g->centered = true;
  // With vertical lines maxPerLine limits the column height. Five children make three columns of
  // two, spanning 200 by 50 between cell centres, so the first cell starts at (-100, 25) and the
  // fifth opens the last column at (100, 25).
  g->Reposition();
  // Columns of two, three columns, centred on the grid.
  EXPECT_EQ(active[0]->localPosition().xy(), (Vec2{-100, 25}));
  EXPECT_EQ(active[1]->localPosition().xy(), (Vec2{-100, -25}));
  EXPECT_EQ(active[4]->localPosition().xy(), (Vec2{100, 25}));
}

// ---- text input ----
TEST_F(WidgetTest, TextInputTakesTypedTextUpToItsLimit) {
  auto* field = ui_->AddChild<UIInput>("Name");
  field->SetBox({300, 80});
  auto* label = field->AddChild<Label>("Text", "", "", 32.f);
  field->SetLabel(label);
  field->setMaxLength(4);
  field->setPlaceholder("name?");
  EXPECT_EQ(label->text(), "name?");
  std::string submitted;
  field->onSubmit = [&](const std::string& v) { submitted = v; };
  // Queued ahead of the tap that gives focus and handled in the same Step, so this also checks
  // that events keep their order.
  Input::InjectText("ignored");  // not focused yet
  Tap({0, 0});
  EXPECT_TRUE(field->focused());
  Input::InjectText("h\xC3\xA9llo");  // "héllo": five characters, six bytes
  engine_->Step();
  // The limit counts characters, not bytes: four characters are kept, in five bytes, and the last
  // "o" is dropped.
  EXPECT_EQ(field->value(), "h\xC3\xA9ll");
  Input::InjectKey(Key::Backspace);
  Input::InjectKey(Key::Backspace);
  // The third backspace has to remove both bytes of the accented letter; removing one would leave
  // broken UTF-8 after the "h".
  Input::InjectKey(Key::Backspace);
  engine_->Step();
  EXPECT_EQ(field->value(), "h");
  // Tab and newline are control characters and are left out of the value; only the Enter key
  // submits, and it also ends the focus.
  Input::InjectText("\tA\n");
  Input::InjectKey(Key::Enter);
  engine_->Step();
  EXPECT_EQ(submitted, "hA");
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(label->text(), "hA");
  Tap({0, 0});
  Tap({0, 400});  // elsewhere: the field lets go
  EXPECT_FALSE(field->focused());
}

// ---- number formats ----
TEST(NumberFormatTest, Formats) {
  // Covers the edges of grouping and sign: 999 and 1000 around the first comma, zero without a
  // plus, and INT64_MIN, whose absolute value does not fit in int64_t.
  struct Case {
    int64_t v;
    NumberFormat f;
    const char* want;
  } cases[] = {
      {0, NumberFormat::Thousands, "0"},          {999, NumberFormat::Thousands, "999"},
      {1000, NumberFormat::Thousands, "1,000"},   {-1234567, NumberFormat::Thousands, "-1,234,567"},
      {1234567, NumberFormat::Plain, "1234567"},  {12, NumberFormat::Signed, "+12"},
      {-12, NumberFormat::Signed, "-12"},         {0, NumberFormat::Signed, "0"},
      {12345, NumberFormat::SignedThousands, "+12,345"},
      {INT64_MIN, NumberFormat::Thousands, "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.v, c.f), c.want) << c.v;
  EXPECT_EQ(FormatDuration(0), "00:00");
  EXPECT_EQ(FormatDuration(65), "01:05");
  // Hours appear only once there are some: 43261 seconds is 12 hours, 1 minute and 1 second. A
  // negative duration shows as zero.
  EXPECT_EQ(FormatDuration(3600 * 12 + 61), "12:01:01");
  EXPECT_EQ(FormatDuration(-5), "00:00");
}

}  // namespace

// ---- text list ----
TEST_F(WidgetTest, TextListStacksParagraphsAndScrollsOnlyWhatOverflows) {
  Fonts::Register("Test", Fonts::kFallbackFile);
  auto* list = ui_->AddChild<UITextList>("Text");
  list->Setup({300, 100}, "Test", 30);
  list->Add("one");
  const float top = list->textLabel()->localPosition().y;
  list->OnScrollWheel(-3);
  EXPECT_EQ(list->scrollValue(), 0.f) << "a text that fits does not scroll";
  for (int i = 0; i < 10; ++i) list->Add("paragraph " + std::to_string(i));
  // Paragraphs are joined by newlines, oldest first: 4 characters for "one" and its newline, 12
  // for the next paragraph and its own.
  EXPECT_EQ(list->textLabel()->shownText().substr(0, 16), "one\nparagraph 0\n");
  const float top10 = list->textLabel()->localPosition().y;
  EXPECT_LT(top10, top) << "the label's centre moves down as it grows; its top stays";
  list->OnScrollWheel(-1);
  const float scrolled = list->scrollValue();
  EXPECT_GT(scrolled, 0.f);
  EXPECT_GT(list->textLabel()->localPosition().y, top10);
  // The scroll value is a fraction from 0 to 1, so 5 is clamped to the end of the text.
  list->SetScrollValue(5);
  EXPECT_EQ(list->scrollValue(), 1.f);
  list->Clear();
  EXPECT_EQ(list->scrollValue(), 0.f);
  EXPECT_EQ(list->textLabel()->text(), "");
  // The fixture's TearDown does not touch fonts, so the registration made above is undone here.
  Fonts::Reset();
}
