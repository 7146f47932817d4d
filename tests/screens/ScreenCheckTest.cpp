// The screen check on small layouts made to break it: each breakage is found,
// named by its node, and the sound layout passes.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Render.h"
#include "engine/UIScrollView.h"
#include "engine/Widgets.h"
#include "tests/screens/ScreenCheck.h"

using namespace eng;

namespace {

class ScreenCheckCase : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    Camera::ResetAll();
    engine = std::make_unique<Engine>();
    input = std::make_unique<Input>();
    renderer = std::make_unique<Renderer>();
    ui = Node::Create<UIRoot>("UI", nullptr);
    // a popup: its face, a title and an OK button with its caption
    popup = ui->AddChild<UIPanel>("Popup");
    popup->setDepth(5);
    popup->AddChild<Sprite>("Face", "Common", "panel", Vec2{560, 400})->SetSliced(64);
    title = popup->AddChild<Label>("Title", "Notice", Fonts::kFallbackFile, 40.f);
    title->setLocalPosition({0, 120, 0});
    title->setMaxWidth(480, Label::Overflow::Shrink);
    ok = popup->AddChild<UIButton>("OK");
    ok->SetBox({240, 90});
    ok->setLocalPosition({0, -100, 0});
    ok->AddChild<Sprite>("Face", "Common", "button", Vec2{240, 90})->setDepth(1);
    caption = ok->AddChild<Label>("Caption", "OK", Fonts::kFallbackFile, 40.f);
    caption->setDepth(2);
  }
  void TearDown() override {
    renderer.reset();
    input.reset();
    engine.reset();
  }
  std::vector<screencheck::Finding> Check(const screencheck::Layers& layers = {}) {
    engine->Step();
    return screencheck::Inspect(*renderer, layers);
  }
  static std::string All(const std::vector<screencheck::Finding>& f) {
    std::string s;
    for (const auto& x : f) s += screencheck::Describe(x) + "\n";
    return s;
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<Input> input;
  std::unique_ptr<Renderer> renderer;
  UIRoot* ui = nullptr;
  UIPanel* popup = nullptr;
  Label *title = nullptr, *caption = nullptr;
  UIButton* ok = nullptr;
};

TEST_F(ScreenCheckCase, TheSoundLayoutPasses) {
  auto found = Check();
  EXPECT_TRUE(found.empty()) << All(found);
}

TEST_F(ScreenCheckCase, AMissingPictureIsNamedWithItsNode) {
  popup->AddChild<Sprite>("Icon", "Common", "no_such_picture", Vec2{80, 80})->setDepth(1);
  auto found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "placeholder");
  EXPECT_EQ(found[0].node, "UI/Popup/Icon");
  EXPECT_NE(found[0].detail.find("Common/no_such_picture"), std::string::npos);
  // drawn again in the next frame, found again
  EXPECT_EQ(Check().size(), 1u);
}

TEST_F(ScreenCheckCase, ALongTextIsFoundInItsButtonItsBoxAndOffTheScreen) {
  caption->setText("Politique de confidentialité");
  auto found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "label");
  EXPECT_EQ(found[0].node, "UI/Popup/OK/Caption");
  EXPECT_NE(found[0].detail.find("runs out of its button UI/Popup/OK"), std::string::npos) << found[0].detail;

  // the same text in a box that shrinks it fits
  caption->setText("OK");
  title->setText("Politique de confidentialité et conditions d'utilisation");
  EXPECT_TRUE(Check().empty());
  title->setMaxWidth(0);
  title->setText("Politique de confidentialité");
  found = Check();
  ASSERT_EQ(found.size(), 0u) << "no box, on screen: " << All(found);
  title->setFontSize(80);
  found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].node, "UI/Popup/Title");
  EXPECT_NE(found[0].detail.find("off the screen"), std::string::npos) << found[0].detail;
  title->setText("Notice");
  title->setFontSize(40);

  // a text whose last line runs under the button below it
  auto* body = popup->AddChild<Label>("Body", "one\ntwo\nthree\nfour", Fonts::kFallbackFile, 30.f);
  body->setLocalPosition({0, -20, 0});
  found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].node, "UI/Popup/Body");
  EXPECT_NE(found[0].detail.find("runs under the button UI/Popup/OK"), std::string::npos) << found[0].detail;
  body->setText("one");
  EXPECT_TRUE(Check().empty());
  Node::Destroy(body);

  // a caption pushed past the screen's edge
  auto* side = ui->AddChild<Label>("Side", "Service de jeu", Fonts::kFallbackFile, 30.f);
  side->setLocalPosition({Camera::ui().visibleRect().w / 2 - 40, 0, 0});
  found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].node, "UI/Side");
  EXPECT_NE(found[0].detail.find("off the screen"), std::string::npos) << found[0].detail;
}

TEST_F(ScreenCheckCase, ATitleWhoseLettersTouchTheTextUnderIt) {
  // a body grown up into the title: its first line's letters meet the title's
  auto* body = popup->AddChild<Label>("Body", "A notice of\nthree lines\nof text", Fonts::kFallbackFile, 30.f);
  body->setLocalPosition({0, 60, 0});
  auto found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "touch");
  EXPECT_EQ(found[0].node, "UI/Popup/Title");
  EXPECT_NE(found[0].detail.find("\"A notice of"), std::string::npos) << found[0].detail;
  EXPECT_NE(found[0].detail.find("UI/Popup/Body"), std::string::npos) << found[0].detail;
  // their boxes still overlap, but a gap parts the letters
  body->setText("one line");
  body->setLocalPosition({0, 82, 0});
  ASSERT_GT(82 + body->printedRect().y + body->printedRect().h, 120 + title->printedRect().y);
  found = Check();
  EXPECT_TRUE(found.empty()) << All(found);
  // a text of another screen under this one is only covered
  body->setLocalPosition({0, 60, 0});
  body->setText("A notice of\nthree lines\nof text");
  auto* other = ui->AddChild<UIPanel>("Under");
  body->SetParent(other);
  screencheck::Layers two;
  two.screens = {other, popup};
  found = Check(two);
  for (const auto& f : found) EXPECT_NE(f.kind, "touch") << All(found);
}

TEST_F(ScreenCheckCase, APanelRaisedOverAButtonCoversIt) {
  auto* bar = ui->AddChild<UIPanel>("Bar");
  bar->setDepth(9);
  bar->setLocalPosition({0, -100, 0});
  bar->AddChild<Sprite>("Face", "Common", "panel", Vec2{720, 60});
  // a picture alone takes no tap: the button answers, but is not seen
  auto found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "hidden");
  EXPECT_EQ(found[0].node, "UI/Popup/OK");
  EXPECT_NE(found[0].detail.find("UI/Bar/Face"), std::string::npos);
  // a picture over one corner only leaves it readable
  bar->setLocalPosition({200, -125, 0});
  bar->FindChild("Face")->setLocalScale({0.2f, 0.6f, 1});
  EXPECT_TRUE(Check().empty()) << All(Check());
  bar->FindChild("Face")->setLocalScale({1, 1, 1});
  bar->setLocalPosition({0, -100, 0});
  bar->AddChild<Collider2D>("Blocker")->SetBox({720, 60});
  found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "covered");
  EXPECT_EQ(found[0].node, "UI/Popup/OK");
  EXPECT_NE(found[0].detail.find("UI/Bar/Blocker"), std::string::npos);
  // a disabled button, or one not shown, is not asked
  ok->setEnabled(false);
  EXPECT_TRUE(Check().empty());
  ok->setEnabled(true);
  bar->SetActive(false);
  EXPECT_TRUE(Check().empty());
  // a picture of the button's own over its face (a badge) is its own
  ok->AddChild<Sprite>("Badge", "Common", "panel", Vec2{60, 60})->setDepth(3);
  EXPECT_TRUE(Check().empty());
}

TEST_F(ScreenCheckCase, ATapThatReachesTheScreenUnderTheTopOne) {
  auto* map = ui->AddChild<UIPanel>("Map");
  auto* shop = map->AddChild<UIButton>("Shop");
  shop->SetBox({120, 120});
  shop->setLocalPosition({-250, 500, 0});
  shop->AddChild<Sprite>("Face", "Common", "button", Vec2{120, 120});
  screencheck::Layers layers{{map, popup}, {}, nullptr};
  // the popup covers only its face: the map's button answers around it
  auto found = Check(layers);
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "under");
  EXPECT_EQ(found[0].node, "UI/Map/Shop");
  // a blocker over the whole screen, the popup's own, takes every tap
  auto* dim = ui->AddChild<UIPanel>("Dim");
  dim->setDepth(4);
  dim->AddChild<Collider2D>("Blocker")->SetBox({2000, 2000});
  layers.ownedByTop = {dim};
  found = Check(layers);
  EXPECT_TRUE(found.empty()) << All(found);
  // a small button that lives elsewhere but belongs to the screen under
  // everything, drawn over the popup between the grid's taps
  auto* tools = ui->AddChild<UIPanel>("Tools");
  tools->setDepth(50);
  auto* back = tools->AddChild<UIButton>("Back");
  back->SetBox({20, 20});
  const Rect r = eng::Camera::ui().visibleRect();
  back->setLocalPosition({r.x + r.w * 4 / 18, r.y + r.h * 20 / 32, 0});
  back->AddChild<Sprite>("Face", "Common", "button", Vec2{20, 20});
  layers.ownedByBase = {tools};
  found = Check(layers);
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "under");
  EXPECT_EQ(found[0].node, "UI/Tools/Back");
  // under the popup's blocker it is only covered, as the map is
  tools->setDepth(3);
  found = Check(layers);
  EXPECT_TRUE(found.empty()) << All(found);
}

// Text that cannot be read: a word too long for its box at the legible
// size, and a box smaller than one line, are named; a text that only needs
// a second line gets it and passes.
TEST_F(ScreenCheckCase, TextUnderTheLegibleFloorOrInABoxTooSmallForOneLine) {
  title->setText("Donaudampfschifffahrtsgesellschaftskapitän");
  auto found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "box");
  EXPECT_EQ(found[0].node, "UI/Popup/Title");
  EXPECT_NE(found[0].detail.find("its widest word"), std::string::npos) << found[0].detail;
  title->setText("Politique de confidentialité et conditions d'utilisation");
  found = Check();
  EXPECT_TRUE(found.empty()) << All(found);
  EXPECT_GE(title->shownFontSize(), Label::LegibleFloor(title->fontSize()));

  caption->setBox({1, 1}, Label::Overflow::Shrink);
  found = Check();
  std::set<std::string> kinds;
  for (const auto& f : found) {
    EXPECT_EQ(f.node, "UI/Popup/OK/Caption") << All(found);
    kinds.insert(f.kind);
  }
  EXPECT_TRUE(kinds.count("box")) << All(found);
  caption->setBox({0, 0}, Label::Overflow::Shrink);
  EXPECT_TRUE(Check().empty());
}

// A caption with a width limit of its own that wraps past its button's top
// and bottom is named, and fits once its box has a height; an identifier
// shown for a name is named, a name with its number is not.
TEST_F(ScreenCheckCase, ACaptionSpillingOverItsButtonAndAnIdentifierForAName) {
  caption->setMaxWidth(200, Label::Overflow::Shrink);
  caption->setText("Finir le niveau 100");
  auto found = Check();
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "label");
  EXPECT_NE(found[0].detail.find("runs out of its button UI/Popup/OK"), std::string::npos) << found[0].detail;
  caption->setBox({200, 86}, Label::Overflow::Shrink);
  found = Check();
  EXPECT_TRUE(found.empty()) << All(found);

  for (const char* name : {"combo_1: 100", "Best score: 10\nstage_reached: 5"}) {
    title->setText(name);
    found = Check();
    ASSERT_EQ(found.size(), 1u) << All(found);
    EXPECT_EQ(found[0].kind, "identifier");
    EXPECT_EQ(found[0].node, "UI/Popup/Title");
  }
  for (const char* name : {"A combo of 4: 100%", "help_desk@pralinor.example", "Art/Plant_1.png"}) {
    title->setText(name);
    found = Check();
    EXPECT_TRUE(found.empty()) << name << ": " << All(found);
  }
}

// A list that holds more than it shows moves under a drag; with its drag
// area gone, a drag between its rows moves nothing and it is named.
TEST_F(ScreenCheckCase, AListThatDoesNotMoveUnderADrag) {
  auto* list = popup->AddChild<UIScrollView>("List");
  list->setLocalPosition({0, 20, 0});
  list->makeRow = [](Node* content, int slot) {
    auto* b = content->AddChild<UIButton>("Row" + std::to_string(slot));
    b->SetBox({100, 50});
    b->AddChild<Sprite>("Face", "Common", "button", Vec2{100, 50});
    return b;
  };
  list->bindRow = [](Node*, int) {};
  list->Setup({400, 160}, 60);
  list->SetCount(20);
  title->SetActive(false);
  ok->SetActive(false);
  auto step = [this] { engine->Step(); };
  engine->StepFrames(int(Input::kAppearGuardSeconds * kFramesPerSecond) + 1);  // a press takes it
  auto found = screencheck::CheckLists(step, {});
  EXPECT_TRUE(found.empty()) << All(found);
  EXPECT_FLOAT_EQ(list->offset(), 0) << "put back where it was";
  Node::Destroy(list->dragArea());
  engine->Step();
  found = screencheck::CheckLists(step, {});
  ASSERT_EQ(found.size(), 1u) << All(found);
  EXPECT_EQ(found[0].kind, "list");
  EXPECT_EQ(found[0].node, "UI/Popup/List");
}

// A button that comes on screen after a tap (where the tapped one was, at
// another spot, or after a tap on nothing) takes no tap in its first moment;
// without that guard the check names it.
TEST_F(ScreenCheckCase, AButtonComingOnScreenAfterATap) {
  auto* next = popup->AddChild<UIButton>("Next");
  next->SetBox({200, 80});
  next->AddChild<Sprite>("Face", "Common", "button", Vec2{200, 80})->setDepth(1);
  int nexts = 0;
  next->onClick = [&nexts] { ++nexts; };
  struct Case {
    const char* name;
    Vec2 nextAt, tapAt;  // tapAt on OK brings Next; elsewhere the game does
  };
  auto run = [&](const Case& c) {
    next->SetActive(false);
    next->setLocalPosition({c.nextAt.x, c.nextAt.y, 0});
    ok->SetActive(true);
    ok->onClick = [&] {
      ok->SetActive(false);
      next->SetActive(true);
    };
    engine->StepFrames(30);  // the OK on screen a while
    screencheck::AppearWatch watch(60);
    Input::InjectTap(c.tapAt, PointerSpace::Interface);
    engine->Step();
    if (!next->activeSelf()) ok->onClick();
    std::vector<screencheck::Finding> found;
    while (!watch.done())
      if (auto f = watch.AfterFrame([this] { engine->Step(); })) found.push_back(*f);
    return found;
  };
  for (const Case& c : {Case{"where OK was", {0, -100}, {0, -100}}, Case{"at another spot", {0, 100}, {0, -100}},
                        Case{"after a tap on nothing", {0, 100}, {-300, 500}}}) {
    SCOPED_TRACE(c.name);
    nexts = 0;
    auto found = run(c);
    EXPECT_TRUE(found.empty()) << All(found);
    EXPECT_EQ(nexts, 0);
    Input::SetAppearGuard(0);
    found = run(c);
    Input::SetAppearGuard(Input::kAppearGuardSeconds);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, "tap-through");
    EXPECT_EQ(found[0].node, "UI/Popup/Next");
    EXPECT_EQ(nexts, 1);
  }
}

}  // namespace
