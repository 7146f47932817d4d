#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <memory>

#include "engine/App.h"
#include "engine/Atlas.h"
#include "engine/ChangeFinder.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/FrameAnim.h"
#include "engine/Label.h"
#include "engine/Mesh.h"
#include "engine/Particles.h"
#include "engine/Random.h"
#include "engine/Redraw.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/TurnedCheck.h"
#include "engine/UIPanel.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// 'r', 'g', 'b', 'k' (black), 'm' (magenta), 'w' (white) or '?'.
char Kind(Color c) {
  auto hi = [](float v) { return v > 0.6f; };
  auto lo = [](float v) { return v < 0.3f; };
  if (hi(c.r) && hi(c.g) && hi(c.b)) return 'w';
  if (hi(c.r) && lo(c.g) && hi(c.b)) return 'm';
  if (hi(c.r) && lo(c.g) && lo(c.b)) return 'r';
  if (lo(c.r) && hi(c.g) && lo(c.b)) return 'g';
  if (lo(c.r) && lo(c.g) && hi(c.b)) return 'b';
  if (c.r < 0.15f && c.g < 0.15f && c.b < 0.15f) return 'k';
  return '?';
}

// A resource root of its own with a "Test" atlas of solid squares.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    Camera::ResetAll();
    oldRoot_ = Resources::Root();
    dir_ = fs::temp_directory_path() / ("pralinor-render-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "Art/Test");
    for (auto [name, rgb] : {std::pair{"red", "#ff0000"}, {"green", "#00ff00"}, {"blue", "#0000ff"}}) {
      std::ofstream(dir_ / "Art/Test" / (std::string(name) + ".svg"))
          << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
          << "<rect x='0' y='0' width='64' height='64' fill='" << rgb << "'/></svg>";
    }
    std::ofstream(dir_ / "Art/Test/broken.png") << "not a picture";
    Resources::SetRoot(dir_.string());
    Atlas::ClearCache();
    engine_ = std::make_unique<Engine>();
    RenderOptions o;
    o.background = Color::black();
    renderer_ = std::make_unique<Renderer>(o);
    ASSERT_TRUE(renderer_->ok());
  }
  void TearDown() override {
    renderer_.reset();
    engine_.reset();
    Resources::SetRoot(oldRoot_);
    Atlas::ClearCache();
    Screen::Reset();
    Camera::ResetAll();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Color PixelAtWorld(Vec2 w) {
    Vec3 s = Camera::board().WorldToScreenPoint(Vec3(w));
    return renderer_->ReadPixel(int(s.x), int(s.y));
  }
  Color PixelAtUi(Vec2 u) {
    Vec3 s = Camera::ui().WorldToScreenPoint(Vec3(u));
    return renderer_->ReadPixel(int(s.x), int(s.y));
  }
  // A result's look: a light of three rays turning behind an opaque card,
  // and a heroine's place over both at the card's corner.
  std::pair<Sprite*, Sprite*> LightBehindACard(UIRoot* root) {
    auto* light = Rays(root);
    auto* card = root->AddChild<Sprite>("card", "Test", "blue", Vec2{620, 760});
    card->setLocalPosition({0, -30, 0});
    card->SetSliced(20);
    return {light, root->AddChild<Sprite>("bob", "Test", "red", Vec2{150, 150})};
  }
  Sprite* Rays(Node* root) {
    std::ofstream(dir_ / "Art/Test/rays.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
        << "<path d='M32 32 L64 20 L64 44 Z M32 32 L0 20 L0 44 Z M32 32 L20 0 L44 0 Z' fill='#ffff00' "
        << "fill-opacity='0.6'/></svg>";
    auto* light = root->AddChild<Sprite>("light", "Test", "rays", Vec2{560, 560});
    light->setLocalPosition({0, 180, 0});
    return light;
  }
  // A popup's dim: black at 0.55 over all.
  static Mesh* Dim(Node* root, const char* name = "dim") {
    auto* dim = root->AddChild<Mesh>(name);
    const Color k{0, 0, 0, 0.55f};
    dim->SetGeometry({{{-4000, -4000}, {}, k}, {{4000, -4000}, {}, k}, {{4000, 4000}, {}, k}, {{-4000, 4000}, {}, k}},
                     {0, 1, 2, 0, 2, 3});
    return dim;
  }
  Sprite* BoardSprite(const char* name, Vec3 at, float size = 1) {
    auto* s = Node::Create<Sprite>(name, nullptr, "Test", name, Vec2{size, size});
    s->setLocalPosition(at);
    return s;
  }

  std::string oldRoot_;
  fs::path dir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Renderer> renderer_;
};

// ---- depth order ----
struct DepthCase {
  const char* what;
  bool redUi, blueUi;
  float redZ, blueZ;
  int redPanel, bluePanel;
  int redDepth, blueDepth;
  char expect;  // what shows where both overlap (red is made first)
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.what; }

class RenderDepthTest : public RenderTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(RenderDepthTest, NearerOrHigherCoversTheOther) {
  const DepthCase& c = GetParam();
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto place = [&](const char* name, bool ui, float z, int panelDepth, int depth) {
    Sprite* s;
    if (ui) {
      auto* panel = root->AddChild<UIPanel>("Panel");
      panel->setDepth(panelDepth);
      s = panel->AddChild<Sprite>(name, "Test", name, Vec2{100, 100});
    } else {
      s = Node::Create<Sprite>(name, nullptr, "Test", name, Vec2{1, 1});
    }
    s->setLocalPosition({0, 0, z});
    s->setDepth(depth);
  };
  place("red", c.redUi, c.redZ, c.redPanel, c.redDepth);
  place("blue", c.blueUi, c.blueZ, c.bluePanel, c.blueDepth);
  renderer_->Render();
  EXPECT_EQ(Kind(renderer_->ReadPixel(270, 480)), c.expect) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderDepthTest,
    ::testing::Values(DepthCase{"board: smaller z is nearer", false, false, 0, 1, 0, 0, 0, 0, 'r'},
                      DepthCase{"board: the later far one stays behind", false, false, 1, 0, 0, 0, 0, 0, 'b'},
                      DepthCase{"board: equal z, later on top", false, false, 0, 0, 0, 0, 0, 0, 'b'},
                      DepthCase{"interface over board whatever z", true, false, 5, -5, 0, 0, 0, 0, 'r'},
                      DepthCase{"higher panel depth on top", true, true, 0, 0, 2, 1, 0, 0, 'r'},
                      DepthCase{"higher widget depth in a panel", true, true, 0, 0, 1, 1, 3, 1, 'r'},
                      DepthCase{"panel depth beats widget depth", true, true, 0, 0, 1, 2, 9, 0, 'b'},
                      DepthCase{"same depths: nearer z", true, true, -1, 0, 1, 1, 0, 0, 'r'}));

TEST_F(RenderTest, InactiveNodesAndBarsDrawNothing) {
  Screen::SetSize(540, 960);
  auto* parent = Node::Create<Node>("Parent", nullptr);
  auto* s = parent->AddChild<Sprite>("red", "Test", "red", Vec2{1, 1});
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtWorld({0, 0})), 'r');
  parent->SetActive(false);
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtWorld({0, 0})), 'k');
  parent->SetActive(true);
  // A sprite wider than the viewport stays out of the bars.
  renderer_->SetOutputSize(1000, 960);
  s->setSize({100, 1});
  renderer_->Render();
  EXPECT_EQ(Kind(renderer_->ReadPixel(500, 480)), 'r');
  EXPECT_EQ(Kind(renderer_->ReadPixel(5, 480)), 'k');
  EXPECT_EQ(Kind(renderer_->ReadPixel(995, 480)), 'k');
}

// A broken transform must neither crash nor reach undefined float-to-int
// conversions (the sanitizer build checks the latter); the rest still draws.
TEST_F(RenderTest, FarOffAndNonFinitePlacesDrawNothingAndTheRestStillDraws) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  BoardSprite("red", {0, 0, 0});
  for (Vec3 at : {Vec3{nan, 0, 0}, Vec3{0, inf, 0}, Vec3{1e30f, -1e30f, 0}, Vec3{-3e9f, 0, 0}}) {
    Sprite* s = BoardSprite("blue", at);
    for (float turn : {0.f, 30.f}) {
      s->setLocalRotation(turn);
      renderer_->Render();
      EXPECT_EQ(Kind(PixelAtWorld({0, 0})), 'r') << at.x << ", " << at.y << " turned " << turn;
    }
    Node::Destroy(s);
  }
}

// ---- missing pictures ----
TEST_F(RenderTest, MissingPictureDrawsThePlaceholderAndLogsOncePerName) {
  LogCapture log;
  BoardSprite("nope", {-2, 0}, 2);
  BoardSprite("nope", {2, 0}, 2);
  BoardSprite("broken", {0, 3}, 1);
  BoardSprite("red", {0, -3}, 1);
  Node::Create<Sprite>("empty", nullptr, "Test", "", Vec2{1, 1});
  for (int i = 0; i < 3; ++i) renderer_->Render();
  int missing = 0;
  for (auto& l : log.lines()) missing += l.text.find("is missing") != std::string::npos;
  EXPECT_EQ(missing, 2) << "one line for Test/nope, one for Test/broken";
  EXPECT_TRUE(log.Contains("Test/nope"));
  EXPECT_TRUE(log.Contains("cannot read the picture"));
  // Magenta and black checks inside the placeholder's square.
  std::string seen;
  for (float x = -2.8f; x <= -1.2f; x += 0.1f) seen += Kind(PixelAtWorld({x, 0.3f}));
  EXPECT_NE(seen.find('m'), std::string::npos) << seen;
  EXPECT_NE(seen.find('k'), std::string::npos) << seen;
  EXPECT_EQ(Kind(PixelAtWorld({0, -3})), 'r');
}

// ---- fill amount ----
struct FillCase {
  Sprite::FillMethod method;
  Sprite::FillOrigin origin;
  bool clockwise;
  float amount;
  const char* quadrants;  // TL TR BL BR: 'r' filled, 'k' empty
};

void PrintTo(const FillCase& c, std::ostream* os) {
  *os << "method " << int(c.method) << " origin " << int(c.origin) << (c.clockwise ? " cw " : " ccw ") << c.amount;
}

class RenderFillTest : public RenderTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(RenderFillTest, FillsTheRightPart) {
  const FillCase& c = GetParam();
  Sprite* s = BoardSprite("red", {0, 0}, 2);
  s->setFillMethod(c.method, c.origin, c.clockwise);
  s->setFillAmount(c.amount);
  renderer_->Render();
  std::string got;
  for (Vec2 p : {Vec2{-0.5f, 0.5f}, Vec2{0.5f, 0.5f}, Vec2{-0.5f, -0.5f}, Vec2{0.5f, -0.5f}}) got += Kind(PixelAtWorld(p));
  EXPECT_EQ(got, c.quadrants);
}

using FM = Sprite::FillMethod;
using FO = Sprite::FillOrigin;
INSTANTIATE_TEST_SUITE_P(Cases, RenderFillTest,
                         ::testing::Values(FillCase{FM::Horizontal, FO::Left, true, 0.5f, "rkrk"},
                                           FillCase{FM::Horizontal, FO::Right, true, 0.5f, "krkr"},
                                           FillCase{FM::Vertical, FO::Bottom, true, 0.5f, "kkrr"},
                                           FillCase{FM::Vertical, FO::Top, true, 0.5f, "rrkk"},
                                           FillCase{FM::Horizontal, FO::Left, true, 0.f, "kkkk"},
                                           FillCase{FM::Radial360, FO::Top, true, 0.25f, "krkk"},
                                           FillCase{FM::Radial360, FO::Top, false, 0.25f, "rkkk"},
                                           FillCase{FM::Radial360, FO::Bottom, true, 0.5f, "rkrk"},
                                           FillCase{FM::Radial360, FO::Right, true, 0.75f, "rkrr"},
                                           FillCase{FM::Radial360, FO::Left, true, 1.f, "rrrr"}));

// ---- clipping, labels, meshes ----
TEST_F(RenderTest, ClippedPanelHidesWhatLiesOutside) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* panel = root->AddChild<UIPanel>("Clip");
  panel->SetClip({100, 100});
  panel->AddChild<Sprite>("red", "Test", "red", Vec2{400, 400});
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtUi({0, 0})), 'r');
  EXPECT_EQ(Kind(PixelAtUi({40, -40})), 'r');
  EXPECT_EQ(Kind(PixelAtUi({150, 0})), 'k');
  EXPECT_EQ(Kind(PixelAtUi({0, -150})), 'k');
}

// What is drawn follows each change of the tree from frame to frame, and a
// panel's look reaches its drawables without one.
TEST_F(RenderTest, WhatIsDrawnFollowsTheTreeFromFrameToFrame) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* a = root->AddChild<UIPanel>("A");
  auto* b = root->AddChild<UIPanel>("B");
  b->setDepth(1);
  auto* red = a->AddChild<Sprite>("red", "Test", "red", Vec2{200, 200});
  auto* blue = a->AddChild<Sprite>("blue", "Test", "blue", Vec2{200, 200});
  struct Step {
    const char* what;
    std::function<void()> change;
    char seen;
  };
  const std::vector<Step> steps{
      {"the later sibling on top", [] {}, 'b'},
      {"moved first", [&] { blue->SetAsFirstSibling(); }, 'r'},
      {"hidden", [&] { red->SetActive(false); }, 'b'},
      {"shown", [&] { red->SetActive(true); }, 'r'},
      {"covered", [&] { a->SetCovered(true); }, 'k'},
      {"uncovered", [&] { a->SetCovered(false); }, 'r'},
      {"under a deeper panel", [&] { blue->SetParent(b); }, 'b'},
      {"that panel faded out", [&] { b->setAlpha(0); }, 'r'},
      {"destroyed", [&] { Node::Destroy(red); }, 'k'},
      {"a new one", [&] { a->AddChild<Sprite>("green", "Test", "green", Vec2{200, 200}); }, 'g'},
  };
  for (const Step& s : steps) {
    s.change();
    renderer_->Render();
    EXPECT_EQ(Kind(PixelAtUi({0, 0})), s.seen) << s.what;
  }
}

TEST_F(RenderTest, LabelDrawsItsTextAndMeasuresIt) {
  Fonts::Reset();  // a name is resolved, and an unknown one told, once a run
  LogCapture log;
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* a = root->AddChild<Label>("A", "WWWW", "No/SuchFont", 80.f);
  auto* b = root->AddChild<Label>("B", "W", "No/SuchFont", 80.f);
  b->setLocalPosition({0, 300, 0});
  renderer_->Render();
  int bright = 0;
  for (float x = -100; x <= 100; x += 4) bright += Kind(PixelAtUi({x, 0})) == 'w';
  EXPECT_GT(bright, 5);
  Vec2 wide = a->printedSize(), narrow = b->printedSize();
  EXPECT_GT(narrow.x, 0);
  EXPECT_GT(wide.x, narrow.x * 2.5f);
  EXPECT_NEAR(wide.y, narrow.y, 1.f);
  // Wrapping at a narrow width stacks the words.
  a->setText("WW WW WW");
  a->setMaxWidth(120);
  EXPECT_GT(a->printedSize().y, narrow.y * 2);
  // Shrinking keeps one line inside the width.
  a->setMaxWidth(120, Label::Overflow::Shrink);
  EXPECT_LE(a->printedSize().x, 121.f);
  int unknown = 0;
  for (auto& l : log.lines()) unknown += l.text.find("is unknown") != std::string::npos;
  EXPECT_EQ(unknown, 1);
}

// A text that does not fit its box keeps a legible size: a shrinking label
// draws one line smaller only down to the floor, then takes more lines; a
// Japanese text wraps between its characters at its own size; a box too
// small for anything draws at the floor, never below.
TEST_F(RenderTest, ALabelWrapsBeforeItShrinksAndNeverBelowTheFloor) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  const float floor = Label::LegibleFloor(40);
  EXPECT_FLOAT_EQ(floor, 24);
  EXPECT_NEAR(Label::LegibleFloor(16), 10.f * 1280 / 960, 1e-4f);  // 10 px at 540x960
  const float line = root->AddChild<Label>("Ref", "W", "No/SuchFont", 40.f)->printedSize().y;
  const float wide = root->AddChild<Label>("Ref2", "Notifications", "No/SuchFont", 40.f)->printedSize().x;
  struct Case {
    const char* text;
    Vec2 box;
    Label::Overflow overflow;
    float minSize, maxSize;  // the size drawn
    int minLines, maxLines;
  };
  const std::string ja = "チョコレートがボードに広がるよ！となりでそろえて消そう。チョコを増やすジェネレーターに気をつけて！";
  const Case cases[] = {
      {"Ok", {400, 0}, Label::Overflow::Shrink, 40, 40, 1, 1},
      {"Notifications", {0.8f * wide, 0}, Label::Overflow::Shrink, 30, 33, 1, 1},
      // no word wider than the box: two lines at the size that fits the longest
      {"Notifications and sounds", {0.8f * wide, 3 * line}, Label::Overflow::Shrink, 30, 33, 2, 2},
      {"Notifications and sounds", {1.2f * wide, 3 * line}, Label::Overflow::Shrink, 40, 40, 2, 2},
      {ja.c_str(), {400, 0}, Label::Overflow::Wrap, 40, 40, 3, 12},
      {ja.c_str(), {400, 4 * line}, Label::Overflow::Wrap, floor, 39, 2, 8},
      {"Donaudampfschifffahrtsgesellschaft", {60, 0}, Label::Overflow::Shrink, floor, floor, 2, 40},
      {"OK", {1, 1}, Label::Overflow::Shrink, floor, floor, 1, 2},
  };
  for (const Case& c : cases) {
    auto* l = root->AddChild<Label>("L", c.text, "No/SuchFont", 40.f);
    l->setBox(c.box, c.overflow);
    const float size = l->shownFontSize();
    EXPECT_GE(size, c.minSize - 0.01f) << c.text;
    EXPECT_LE(size, c.maxSize + 0.01f) << c.text;
    const int lines = int(std::lround(l->printedSize().y / (line * size / 40)));
    EXPECT_GE(lines, c.minLines) << c.text;
    EXPECT_LE(lines, c.maxLines) << c.text;
    if (c.box.x > 1 && c.minLines > 1) {
      EXPECT_LE(l->printedSize().x, c.box.x + 1) << c.text;
    }
    Node::Destroy(l);
  }
}

// In a picture shorter than 960 pixels (the window a short display holds) a
// text is fitted as at 540x960 and drawn as much smaller as the picture: its
// size and its box's share stay, whatever the rounding of small glyphs.
TEST_F(RenderTest, ATextInAShortPictureIsFittedAsAt540x960AndDrawnSmaller) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  const float natural = root->AddChild<Label>("Ref", "Finir le niveau 100", "No/SuchFont", 40.f)->printedSize().x;
  auto* l = root->AddChild<Label>("L", "Finir le niveau 100", "No/SuchFont", 40.f);
  l->setBox({0.8f * natural, 0}, Label::Overflow::Shrink);
  const float size = l->shownFontSize();
  const Vec2 printed = l->printedSize();
  ASSERT_LT(size, 40.f);
  Node::Destroy(root->FindDescendant("Ref"));
  for (const auto& [w, h] : {std::pair{432, 768}, {398, 709}, {270, 480}}) {
    renderer_->SetOutputSize(w, h);
    EXPECT_FLOAT_EQ(l->shownFontSize(), size) << w << "x" << h;
    EXPECT_NEAR(l->printedSize().x, printed.x, 0.01f) << w << "x" << h;
    EXPECT_NEAR(l->printedSize().y, printed.y, 0.01f) << w << "x" << h;
    // drawn at the picture's scale: its lit pixels span its printed width
    renderer_->Render();
    int left = w, right = -1;
    for (int y = 0; y < h; y += 2)
      for (int x = 0; x < w; ++x)
        if (renderer_->ReadPixel(x, y).r > 0.5f) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    const float px = printed.x * float(h) / Camera::kUiHeight;
    EXPECT_NEAR(float(right - left + 1), px, 0.06f * px) << w << "x" << h;
  }
}

// A label given a box stays inside it whatever the text: a wrapped text too
// tall for it, or with a word too long for a line, and a shrunk one-line
// text, are drawn smaller; a text that fits keeps its size.
TEST_F(RenderTest, ALabelWithABoxShrinksUntilItFits) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  struct Case {
    const char* text;
    Vec2 box;
    Label::Overflow overflow;
    bool shrinks;
  };
  const float line = root->AddChild<Label>("Ref", "W", "No/SuchFont", 40.f)->printedSize().y;
  for (const Case& c : {Case{"Ok", {400, 0}, Label::Overflow::Shrink, false},
                        Case{"Benachrichtigungen", {150, 0}, Label::Overflow::Shrink, true},
                        Case{"Benachrichtigungen", {150, 0}, Label::Overflow::Wrap, true},
                        Case{"one two three four five six seven eight nine ten", {260, 2.2f * line},
                             Label::Overflow::Wrap, true},
                        Case{"one two", {260, 2.2f * line}, Label::Overflow::Wrap, false},
                        Case{"a rather long caption", {300, 0.6f * line}, Label::Overflow::Shrink, true}}) {
    auto* l = root->AddChild<Label>("L", c.text, "No/SuchFont", 40.f);
    l->setBox(c.box, c.overflow);
    const Vec2 size = l->printedSize();
    EXPECT_LE(size.x, c.box.x + 1) << c.text;
    EXPECT_TRUE(c.box.y <= 0 || size.y <= c.box.y + 1) << c.text << ": " << size.y;
    auto* free = root->AddChild<Label>("F", c.text, "No/SuchFont", 40.f);
    if (c.overflow == Label::Overflow::Wrap && c.box.y > 0) free->setMaxWidth(c.box.x);
    EXPECT_EQ(size.y < free->printedSize().y - 0.5f || size.x < free->printedSize().x - 0.5f, c.shrinks) << c.text;
    Node::Destroy(l);
    Node::Destroy(free);
  }
}

// A label is rasterised again only when what its picture depends on changes:
// frames, moves and fades alone rasterise and measure nothing.
TEST_F(RenderTest, ALabelIsRasterisedOnlyWhenItsLooksChange) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* l = root->AddChild<Label>("L", "120", "No/SuchFont", 40.f);
  renderer_->Render();
  const Vec2 size = l->printedSize();
  int64_t before = Label::rasterisations();
  struct Step {
    const char* what;
    std::function<void()> change;
    int rasterised;  // by the next draw and measure
  };
  const std::vector<Step> steps = {
      {"nothing", [] {}, 0},
      {"a move", [&] { l->setLocalPosition({30, 10, 0}); }, 0},
      {"a fade", [&] { l->setColor({1, 1, 1, 0.5f}); }, 0},
      {"the same text", [&] { l->setText("120"); }, 0},
      {"another text", [&] { l->setText("121"); }, 2},  // drawn, measured
      {"a colour", [&] { l->setColor({1, 0, 0, 0.5f}); }, 1},  // drawn; the size stays
      {"a size", [&] { l->setFontSize(48); }, 2},
      {"an outline", [&] { l->SetOutline(Color::black(), 2); }, 2},
      {"a width", [&] { l->setMaxWidth(30, Label::Overflow::Shrink); }, 2},
  };
  for (const Step& s : steps) {
    s.change();
    for (int frame = 0; frame < 3; ++frame) {
      renderer_->Invalidate();
      renderer_->Render();
    }
    const Vec2 now = l->printedSize();
    EXPECT_EQ(Label::rasterisations() - before, s.rasterised) << s.what;
    before = Label::rasterisations();
    if (s.rasterised == 0) {
      EXPECT_EQ(now.x, size.x) << s.what;
    }
  }
}

// A label growing frame by frame is rasterised at a few steps of its scale
// and stretched, not at a font size a frame; held still a frame, it draws
// what a label that never moved draws there, to the pixel.
TEST_F(RenderTest, AScalingLabelOpensAFontSizeAStepAndEndsSharp) {
  Fonts::Reset();
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* l = root->AddChild<Label>("L", "Pralinor 88", "No/SuchFont", 40.f);
  l->SetOutline(Color::black(), 2);
  auto frame = [&] {
    Time::Advance(kTicksPerFrame);
    renderer_->Invalidate();
    renderer_->Render();
  };
  // the pixels around the label, to the byte
  auto shot = [&] {
    std::vector<uint32_t> out;
    const Vec3 c = Camera::ui().WorldToScreenPoint(Vec3(Vec2{0, 0}));
    for (int y = int(c.y) - 40; y < int(c.y) + 40; ++y)
      for (int x = int(c.x) - 160; x < int(c.x) + 160; ++x) {
        const Color p = renderer_->ReadPixel(x, y);
        out.push_back(uint32_t(ColorByte(p.r)) << 16 | uint32_t(ColorByte(p.g)) << 8 | ColorByte(p.b));
      }
    return out;
  };
  frame();
  frame();
  const std::vector<uint32_t> still = shot();
  const size_t open = Fonts::openCount();
  for (int i = 1; i <= 60; ++i) {  // twice as large over a second
    const float k = 1 + float(i) / 60.f;
    l->setLocalScale(Vec3(k, k, 1));
    frame();
    if (i == 30) {
      EXPECT_NE(shot(), still) << "it grows while it is stretched";
    }
  }
  // a step's fill and outline, and the held size's own
  EXPECT_LE(Fonts::openCount() - open, size_t(2 * (Label::kScaleSteps + 2)));
  Redraw::Clear();
  EXPECT_TRUE(Redraw::pending()) << "a stretched label asks for the frame that sharpens it";
  frame();
  Redraw::Clear();
  EXPECT_FALSE(Redraw::pending()) << "a sharp one asks for none";
  const std::vector<uint32_t> grown = shot();
  l->SetActive(false);
  auto* fresh = root->AddChild<Label>("Fresh", "Pralinor 88", "No/SuchFont", 40.f);
  fresh->SetOutline(Color::black(), 2);
  fresh->setLocalScale(Vec3(2, 2, 1));
  frame();
  EXPECT_TRUE(grown == shot()) << "held still, it is drawn at its own size";
  Node::Destroy(fresh);
  l->SetActive(true);
  for (int i = 59; i >= 0; --i) {
    const float k = 1 + float(i) / 60.f;
    l->setLocalScale(Vec3(k, k, 1));
    frame();
  }
  frame();
  EXPECT_TRUE(still == shot()) << "back where it was, it draws the same pixels";
}

// A count-up's numbers are each drawn on one frame: their textures go a
// second later, while a picture drawn on every frame stays.
TEST_F(RenderTest, ACountUpsPicturesGoASecondAfterTheirFrame) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* counter = root->AddChild<Label>("Counter", "0", "No/SuchFont", 40.f);
  root->AddChild<Label>("Still", "Coins", "No/SuchFont", 40.f);
  renderer_->Render();
  const size_t resting = renderer_->textures().size();
  for (int i = 1; i <= 200; ++i) {
    counter->setText(std::to_string(i * 37));
    renderer_->Render();
  }
  EXPECT_LT(renderer_->textures().size(), resting + 130) << "at most two seconds' numbers are kept";
  for (int i = 0; i < 130; ++i) renderer_->Render();
  EXPECT_EQ(renderer_->textures().size(), resting) << "the last number and the still label stay";
}

TEST_F(RenderTest, MeshDrawsVertexColoursAndRefusesBadTriangles) {
  auto* m = Node::Create<Mesh>("Mesh", nullptr);
  Color g = Color(0, 1, 0);
  EXPECT_TRUE(m->SetGeometry({{{-1, -1}, {}, g}, {{1, -1}, {}, g}, {{0, 1}, {}, g}}, {0, 1, 2}));
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtWorld({0, -0.3f})), 'g');
  EXPECT_EQ(Kind(PixelAtWorld({0.9f, 0.9f})), 'k');
  LogCapture log;
  EXPECT_FALSE(m->SetGeometry({{{0, 0}, {}}, {{1, 0}, {}}}, {0, 1, 2}));
  EXPECT_FALSE(m->SetGeometry({{{0, 0}, {}}, {{1, 0}, {}}, {{1, 1}, {}}}, {0, 1}));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtWorld({0, -0.3f})), 'k');
}

// ---- screenshots ----
TEST_F(RenderTest, ScreenshotIsAPngOfTheOutputSize) {
  BoardSprite("red", {0, 0}, 2);
  for (auto [w, h] : {std::pair{540, 960}, {800, 600}}) {
    renderer_->SetOutputSize(w, h);
    fs::path png = dir_ / ("shot-" + std::to_string(w) + ".png");
    ASSERT_TRUE(renderer_->SaveScreenshot(png.string()));
    ASSERT_GT(fs::file_size(png), 100u);
    SDL_Surface* s = IMG_Load(png.string().c_str());
    ASSERT_NE(s, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, w);
    EXPECT_EQ(argb->h, h);
    uint32_t centre = static_cast<uint32_t*>(argb->pixels)[(h / 2) * (argb->pitch / 4) + w / 2];
    EXPECT_EQ(centre & 0xFFFFFF, 0xFF0000u);
    SDL_FreeSurface(argb);
  }
  LogCapture log;
  EXPECT_FALSE(renderer_->SaveScreenshot((dir_ / "no/such/folder/x.png").string()));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// ---- particles and frame animations ----
TEST_F(RenderTest, ParticlesRepeatForASeedAndEnd) {
  auto run = [&](uint64_t seed) {
    Random::SeedAll(seed);
    auto* p = Node::Create<ParticleBundle>("Fx", nullptr);
    p->settings.burst = 30;
    p->settings.sizeStart = p->settings.sizeEnd = 0.3f;
    p->settings.colorStart = p->settings.colorEnd = Color(0, 1, 0);
    int finished = 0;
    p->onFinished = [&finished] { ++finished; };
    p->Play();
    engine_->StepFrames(10);
    EXPECT_EQ(p->particleCount(), 30);
    fs::path png = dir_ / ("fx-" + std::to_string(seed) + "-" + std::to_string(Time::frameCount()) + ".png");
    EXPECT_TRUE(renderer_->SaveScreenshot(png.string()));
    engine_->StepFrames(70);  // past the longest lifetime
    EXPECT_FALSE(p->IsAlive());
    EXPECT_EQ(finished, 1);
    Node::Destroy(p);
    return *ReadFile(png.string());
  };
  std::string a = run(5);
  engine_ = nullptr;
  renderer_ = nullptr;
  engine_ = std::make_unique<Engine>();
  RenderOptions o;
  o.background = Color::black();
  renderer_ = std::make_unique<Renderer>(o);
  std::string b = run(5);
  EXPECT_EQ(a, b);
}

TEST_F(RenderTest, FrameAnimationStepsAtItsRateAndEnds) {
  auto* anim = Node::Create<FrameAnim>("Anim", nullptr);
  anim->setAtlas("Test");
  anim->SetFrames({"red", "green", "blue"}, 10, false);  // 6 engine frames each
  int done = 0;
  anim->onFinished = [&done] { ++done; };
  anim->Play();
  std::string shown;
  for (int i = 0; i < 4; ++i) {
    shown += anim->spriteName()[0];
    engine_->StepFrames(6);
  }
  EXPECT_EQ(shown, "rgbb");
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(anim->isPlaying());
  anim->setLoop(true);
  anim->Play();
  engine_->StepFrames(18);
  EXPECT_EQ(anim->spriteName(), "red");
}

// ---- the headless driver ----
TEST(RenderAppTest, HeadlessRunStepsItsFramesAndWritesTheScreenshot) {
  fs::path dir = fs::temp_directory_path() / ("pralinor-app-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (auto [shot, want] : {std::pair{dir / "a.png", 0}, {dir / "missing/dir/b.png", 1}}) {
    AppOptions o;
    o.headless = true;
    o.frames = 7;
    o.screenshot = shot.string();
    App app(o);
    ASSERT_TRUE(app.ok());
    int drawn = 0;
    app.engine().AddSystem(Phase::Draw, [&drawn] { ++drawn; });
    Node::Create<Sprite>("s", nullptr, "Common", "piece_red", Vec2{1, 1});
    EXPECT_EQ(app.Run(), want);
    EXPECT_EQ(app.framesRun(), 7);
    EXPECT_EQ(Time::frameCount(), 7);
    EXPECT_EQ(Time::realTicks(), 7 * kTicksPerFrame) << "every headless frame is exactly one frame of time";
    EXPECT_EQ(drawn, 7);
    EXPECT_EQ(app.renderer().drawnLastFrame(), 1) << "the screenshot drew the scene";
    EXPECT_EQ(fs::exists(shot), want == 0);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

TEST_F(RenderTest, LinksAreDrawnInTheLinkColour) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* l = root->AddChild<Label>("L", "[url=https://a.example]WWWW[/url]", "No/SuchFont", 80.f);
  l->setLinkColor(Color::FromRGBA(0x0000ffff));
  renderer_->Render();
  int blue = 0, white = 0;
  for (float x = -100; x <= 100; x += 4) {
    blue += Kind(PixelAtUi({x, 0})) == 'b';
    white += Kind(PixelAtUi({x, 0})) == 'w';
  }
  EXPECT_GT(blue, 5);
  EXPECT_EQ(white, 0);
}

// ---- drawing only what changed ----
// Every pixel of the target (ARGB).
std::vector<Uint32> Pixels(Renderer& r) {
  std::vector<Uint32> px(size_t(r.outputWidth()) * size_t(r.outputHeight()));
  SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), r.outputWidth() * 4);
  return px;
}
// The same frame drawn again whole, as a window that lost its picture draws it.
std::vector<Uint32> DrawnWhole(Renderer& r) {
  r.Invalidate();
  r.Render();
  return Pixels(r);
}

TEST_F(RenderTest, RedrawingWhatChangedPaintsWhatAWholeRedrawDoes) {
  // a gradient, so that a scaled copy sampled a pixel off would show
  std::ofstream(dir_ / "Art/Test/ramp.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
      << "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='#ff0000'/>"
      << "<stop offset='1' stop-color='#0000ff' stop-opacity='0.5'/></linearGradient></defs>"
      << "<rect x='0' y='0' width='64' height='64' fill='url(#g)'/></svg>";
  auto* still = BoardSprite("ramp", {-1.5f, 1.5f}, 1.3f);
  auto* huge = BoardSprite("green", {0, -9}, 14);  // mostly off the screen
  auto* turning = BoardSprite("ramp", {0, 0}, 1.1f);
  auto* fading = BoardSprite("red", {1.2f, 0.6f}, 0.9f);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* panel = root->AddChild<UIPanel>("Clip");
  panel->SetClip({300, 200}, {0, 250});
  auto* bar = panel->AddChild<Sprite>("bar", "Test", "ramp", Vec2{420, 90});
  bar->SetSliced(20);
  bar->setLocalPosition({10, 260, 0});
  auto* mesh = Node::Create<Mesh>("Mesh", nullptr);
  const Color c{0, 1, 0, 0.5f};
  mesh->SetGeometry({{{-2, -3}, {}, c}, {{2, -3}, {}, c}, {{0, -1}, {}, c}}, {0, 1, 2});
  for (int i = 0; i < 3; ++i) renderer_->Render();  // pictures kept at their sizes
  renderer_->Render();
  EXPECT_EQ(renderer_->redrawnLastFrame(), 0) << "nothing changed";
  const int64_t whole = int64_t(renderer_->outputWidth()) * renderer_->outputHeight();
  for (int frame = 0; frame < 12; ++frame) {
    turning->setLocalPosition({0.07f * float(frame), -0.05f * float(frame), 0});
    turning->setLocalRotation(frame % 3 == 0 ? 0.f : 9.f * float(frame));
    fading->setColor({1, 1, 1, 1 - 0.08f * float(frame)});
    if (frame == 4) mesh->SetActive(false);
    if (frame == 6) bar->setLocalPosition({-20, 240, 0});
    if (frame == 8) huge->setLocalPosition({0.5f, -9, 0});
    if (frame == 9) fading->setLocalPosition({1.2f, 0.6f, -1});  // now over the turning one
    renderer_->Render();
    const int64_t redrawn = renderer_->redrawnLastFrame();
    const std::vector<Uint32> partial = Pixels(*renderer_);
    renderer_->Invalidate();
    renderer_->Render();
    EXPECT_EQ(renderer_->redrawnLastFrame(), whole);
    const std::vector<Uint32> full = Pixels(*renderer_);
    // a nine-slice picture drawn whole at once and kept may differ from its
    // pieces drawn one by one by a level or two
    size_t differ = 0;
    for (size_t i = 0; i < full.size(); ++i)
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((partial[i] >> shift) & 255) - int((full[i] >> shift) & 255)) > 2) {
          ++differ;
          break;
        }
    EXPECT_EQ(differ, 0u) << "frame " << frame;
    if (frame != 8) {
      EXPECT_LT(redrawn, whole / 2) << "frame " << frame;
    }
  }
  (void)still;
}

// More small changes far apart than the areas kept: the nearest are joined,
// not all of them into the span of the screen.
TEST_F(RenderTest, ManySmallChangesFarApartRedrawLittleMoreThanThemselves) {
  Screen::SetSize(540, 960);
  std::vector<Sprite*> moving;
  for (float x : {-2.f, 0.f, 2.f})
    for (float y : {-3.f, -1.f, 1.f, 3.f}) moving.push_back(BoardSprite("red", {x, y}, 0.3f));
  for (int i = 0; i < 3; ++i) renderer_->Render();
  const int64_t whole = int64_t(renderer_->outputWidth()) * renderer_->outputHeight();
  for (int frame = 1; frame <= 4; ++frame) {
    for (Sprite* s : moving) s->setLocalPosition(s->localPosition() + Vec3{0.03f, 0, 0});
    renderer_->Render();
    const int64_t redrawn = renderer_->redrawnLastFrame();
    EXPECT_GT(redrawn, 0);
    EXPECT_LT(redrawn, whole / 5) << "frame " << frame;
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frame;
  }
}

// A change overlapping another's corner (a heroine's over a light's strip)
// is not joined into their span when that would take in a good deal more,
// here the card's top between them: only its part outside is added.
TEST_F(RenderTest, AChangeOverAnothersCornerAddsOnlyItsPartOutside) {
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  auto* strip = root->AddChild<Sprite>("strip", "Test", "red", Vec2{600, 120});  // 450 x 90 pixels
  auto* corner = root->AddChild<Sprite>("corner", "Test", "blue", Vec2{120, 120});  // 90 x 90
  for (int i = 0; i < 3; ++i) renderer_->Render();
  for (int frame = 0; frame < 4; ++frame) {
    strip->setLocalPosition({4.f * float(frame % 2), 200, 0});
    corner->setLocalPosition({-240 + 4.f * float(frame % 2), 107, 0});  // 30 pixels into the strip's bottom left
    renderer_->Render();
    if (frame > 0) {
      // joined, the two would redraw 460 x 150 pixels
      EXPECT_LT(renderer_->redrawnLastFrame(), 460 * 95 + 95 * 65) << "frame " << frame;
    }
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frame;
  }
}

// An opaque picture is copied, not blended, until it is drawn faded.
TEST_F(RenderTest, OpaquePicturesDrawnFadedStillBlend) {
  Screen::SetSize(540, 960);
  auto* plain = BoardSprite("red", {-1, 0}, 1);
  auto* sliced = BoardSprite("red", {1, 0}, 1);
  sliced->SetSliced(0.2f);
  for (float alpha : {1.f, 0.5f, 0.f}) {
    plain->setColor({1, 1, 1, alpha});
    sliced->setColor({1, 1, 1, alpha});
    renderer_->Render();
    for (Vec2 at : {Vec2{-1, 0}, Vec2{1, 0}}) EXPECT_NEAR(PixelAtWorld(at).r, alpha, 0.01f) << alpha;
  }
}

TEST_F(RenderTest, ScaledCopiesAreKeptForSizesDrawnAgainAndDroppedOnResize) {
  auto* s = BoardSprite("red", {0, 0}, 1.37f);
  renderer_->Render();
  EXPECT_EQ(renderer_->scaledCopies(), 1u) << "seen once: not made yet";
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtWorld({0, 0})), 'r');
  // a size of each frame (a scaling animation) keeps nothing new
  for (int i = 0; i < 5; ++i) {
    s->setSize({1.4f + 0.05f * float(i), 1.4f + 0.05f * float(i)});
    renderer_->Render();
  }
  EXPECT_EQ(Kind(PixelAtWorld({0, 0})), 'r');
  renderer_->SetOutputSize(600, 600);
  EXPECT_EQ(renderer_->scaledCopies(), 0u);
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtWorld({0, 0})), 'r');
}

// ---- what pictures cost in memory ----
struct RasterCase {
  const char* what;
  const char* svg;  // the root's attributes
  int w, h;         // drawn
  int rw, rh;       // rasterised
};

void PrintTo(const RasterCase& c, std::ostream* os) { *os << c.what; }

class RenderRasterTest : public RenderTest, public ::testing::WithParamInterface<RasterCase> {};

TEST_P(RenderRasterTest, APictureIsRasterisedAtItsDrawnSides) {
  const RasterCase& c = GetParam();
  // left half red, right half blue
  std::ofstream(dir_ / "Art/Test/halves.svg") << "<?xml version='1.0'?><svg " << c.svg
                                              << "><rect width='50' height='100' fill='#ff0000'/>"
                                              << "<rect x='50' width='50' height='100' fill='#0000ff'/></svg>";
  Atlas::Kept kept;
  const Texture* t = Atlas::GetTexture(*renderer_, "Test", "halves", c.w, c.h, kept);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->w, c.rw);
  EXPECT_EQ(t->h, c.rh);
  EXPECT_EQ(Atlas::GetTexture(*renderer_, "Test", "halves", c.w, c.h, kept), t) << "found again where it was kept";
  // the whole picture, stretched: its halves stay halves
  SDL_Rect all{0, 0, 80, 40};
  SDL_RenderCopy(renderer_->sdl(), t->tex, nullptr, &all);
  EXPECT_EQ(Kind(renderer_->ReadPixel(30, 20)), 'r');
  EXPECT_EQ(Kind(renderer_->ReadPixel(50, 20)), 'b');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRasterTest,
    ::testing::Values(
        RasterCase{"in its own shape: its larger side's bucket", "width='64' height='64' viewBox='0 0 100 100'", 100, 100, 112, 112},
        RasterCase{"a thin beam: each side's bucket, not a square", "width='64' height='64' viewBox='0 0 100 100'", 1000, 20, 1024, 20},
        RasterCase{"a tall one", "width=\"64\" height=\"64\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\"", 30, 900, 32, 1024},
        RasterCase{"no size of its own: its view box's", "viewBox='0,0,100,100'", 200, 40, 224, 40},
        RasterCase{"letterboxed (another shape than its box): its larger side, in its own shape",
                   "width='64' height='32' viewBox='0 0 100 100'", 1000, 20, 1024, 512},
        RasterCase{"no view box: its larger side, in its own shape", "width='100' height='100'", 1000, 20, 1024, 1024}));

// A picture drawn stretched and in its own shape at one width keeps a raster
// of each, whichever is drawn first.
TEST_F(RenderTest, AStretchedAndAnUnstretchedRasterOfOnePictureAreKeptApart) {
  struct Drawn {
    int w, h, rw, rh;
  };
  const Drawn stretched{1000, 20, 1024, 20}, own{1000, 1000, 1024, 1024};
  for (bool stretchedFirst : {true, false}) {
    SCOPED_TRACE(stretchedFirst ? "stretched first" : "own shape first");
    renderer_->textures().Clear();
    Atlas::Kept a, b;
    const Drawn first = stretchedFirst ? stretched : own, second = stretchedFirst ? own : stretched;
    const Texture* t1 = Atlas::GetTexture(*renderer_, "Test", "red", first.w, first.h, a);
    const Texture* t2 = Atlas::GetTexture(*renderer_, "Test", "red", second.w, second.h, b);
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(std::pair(t1->w, t1->h), std::pair(first.rw, first.rh));
    EXPECT_EQ(std::pair(t2->w, t2->h), std::pair(second.rw, second.rh));
  }
}

TEST_F(RenderTest, APictureFarPastTheWindowIsRasterisedAtTheWindowsSize) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* cover = root->AddChild<Sprite>("Cover", "Test", "red", Vec2{2400, 2400});
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtUi({0, 0})), 'r');
  EXPECT_LE(renderer_->textures().bytes(), int64_t(640) * 640 * 4) << "not 2048 x 2048";
  // turned a quarter, its sides meet the window's other sides
  cover->setSize({200, 4000});
  cover->setLocalRotation(90);
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtUi({0, 0})), 'r');
  EXPECT_LE(renderer_->textures().bytes(), int64_t(640) * 640 * 4 + 32 * 640 * 4);
}

TEST_F(RenderTest, TheTextureCacheKeepsToItsBudgetButNotAtTheCostOfThisFrame) {
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  renderer_->textures().setBudget(int64_t(200) * 200 * 4);
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 6; ++i) {
    sprites.push_back(root->AddChild<Sprite>("S", "Test", i % 2 ? "green" : "blue", Vec2{float(100 + 30 * i), float(100 + 30 * i)}));
    sprites.back()->setLocalPosition({0, float(200 - 80 * i), 0});
  }
  renderer_->Render();
  EXPECT_GT(renderer_->textures().bytes(), renderer_->textures().budget()) << "what this frame draws stays";
  for (Sprite* s : sprites) s->SetActive(false);
  sprites[1]->SetActive(true);
  for (int i = 0; i < 3; ++i) renderer_->Render();
  EXPECT_LE(renderer_->textures().bytes(), renderer_->textures().budget());
  EXPECT_EQ(Kind(PixelAtUi({0, 120})), 'g');
  for (Sprite* s : sprites) s->SetActive(true);
  renderer_->Render();
  EXPECT_EQ(Kind(PixelAtUi({0, -200})), 'g') << "a picture gone from the cache is made again";
}

// Past the budget the textures drawn longest ago go first, whatever order
// they were made in, and the ones drawn a moment ago stay.
TEST_F(RenderTest, PastTheBudgetTheTexturesDrawnLongestAgoGoFirst) {
  TextureCache cache(renderer_->sdl());
  auto square = [] { return SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888); };
  const int64_t each = 8 * 8 * 4;
  // made in order, then the first four drawn again last
  int64_t frame = 1;
  std::vector<std::string> order;
  for (int i = 0; i < 12; ++i) order.push_back("t" + std::to_string(i));
  for (int i = 0; i < 4; ++i) order.push_back("t" + std::to_string(i));
  for (const std::string& key : order) {
    cache.Trim(frame++);
    cache.Get(key, square);
  }
  cache.setBudget(5 * each);
  cache.Trim(frame);
  std::string kept;
  for (int i = 0; i < 12; ++i)
    if (cache.Contains("t" + std::to_string(i))) kept += "t" + std::to_string(i) + " ";
  EXPECT_EQ(kept, "t0 t1 t2 t3 t11 ");
  EXPECT_EQ(cache.bytes(), 5 * each);
}

// ---- what a cover hides ----
// A nine-slice frame: transparent round its edge, opaque inside (its edge
// slices opaque on their inner half); a small picture changes under it, each
// case with the frame drawn another way.
struct CoverCase {
  const char* what;
  Vec2 under;        // where the changing picture lies, interface units
  float alpha = 1;   // the frame's
  float panelAlpha = 1;
  float turn = 0;    // degrees
  bool hidden;       // the change draws nothing again
  bool rounded = false;  // the frame's corners rounded off, its edges opaque nearly to the rim
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.what; }

class RenderCoverTest : public RenderTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(RenderCoverTest, AChangeUnderAnOpaqueSliceDrawsNothingAgain) {
  const CoverCase& c = GetParam();
  std::ofstream(dir_ / "Art/Test/frame.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
      << (c.rounded ? "<rect x='2' y='2' width='60' height='60' rx='16' fill='#0000ff'/></svg>"
                    : "<rect x='12' y='12' width='40' height='40' fill='#0000ff'/></svg>");
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  auto* under = root->AddChild<Sprite>("under", "Test", "green", Vec2{40, 40});
  under->setLocalPosition({c.under.x, c.under.y, 0});
  auto* layer = root->AddChild<UIPanel>("layer");
  layer->setDepth(1);
  layer->setAlpha(c.panelAlpha);
  auto* frame = layer->AddChild<Sprite>("frame", "Test", "frame", Vec2{400, 400});
  frame->SetSliced(60);
  frame->setColor({1, 1, 1, c.alpha});
  frame->setLocalRotation(c.turn);
  for (int i = 0; i < 3; ++i) renderer_->Render();  // kept copies made
  DrawnWhole(*renderer_);  // and the picture all theirs, as a whole redraw's is
  for (int frameNo = 0; frameNo < 4; ++frameNo) {
    under->setLocalPosition({c.under.x + 3.f * float(frameNo + 1), c.under.y, 0});
    under->setSpriteName(frameNo % 2 ? "green" : "red");
    renderer_->Render();
    const int64_t redrawn = renderer_->redrawnLastFrame();
    if (c.hidden) {
      EXPECT_EQ(redrawn, 0) << "frame " << frameNo;
    } else {
      EXPECT_GT(redrawn, 0) << "frame " << frameNo;
    }
    // and the picture is a whole redraw's, also where the frame is drawn whole
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frameNo;
  }
  if (c.hidden) {
    EXPECT_EQ(Kind(PixelAtUi({0, 0})), 'b');
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCoverTest,
    ::testing::Values(CoverCase{"UnderTheOpaqueInside", {0, 0}, 1, 1, 0, true},
                      CoverCase{"UnderTheTransparentBorder", {-180, 0}, 1, 1, 0, false},
                      CoverCase{"FrameFadingIn", {0, 0}, 0.95f, 1, 0, false},
                      CoverCase{"ItsPanelFaded", {0, 0}, 1, 0.9f, 0, false},
                      CoverCase{"FrameTurned", {0, 0}, 1, 1, 10, false},
                      CoverCase{"UnderTheOpaqueInsideOfAnEdge", {118, 0}, 1, 1, 0, true},
                      CoverCase{"PartlyOutFromUnder", {150, 0}, 1, 1, 0, false},
                      // between a rounded frame's corners, under its top and its side
                      CoverCase{"UnderTheTopEdgeOfARoundedFrame", {0, 160}, 1, 1, 0, true, true},
                      CoverCase{"UnderTheSideOfARoundedFrame", {-160, 0}, 1, 1, 0, true, true},
                      CoverCase{"UnderARoundedCorner", {-170, 170}, 1, 1, 0, false, true}));

// A light turning behind an opaque card, as over a result: each frame redraws
// the strips of it that show around the card (and a small thing moving over
// both, without joining them into their span), and paints what a whole
// redraw paints.
TEST_F(RenderTest, APictureTurningBehindAnOpaqueCardRedrawsOnlyWhatShowsOfIt) {
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  auto [light, bob] = LightBehindACard(root);
  for (int i = 0; i < 3; ++i) renderer_->Render();  // kept copies made
  const int64_t whole = int64_t(renderer_->outputWidth()) * renderer_->outputHeight();
  for (int frame = 0; frame < 8; ++frame) {
    light->setLocalRotation(-0.5f * float(frame + 1));
    bob->setLocalPosition({-262, 372 + 2.f * float(frame % 3), 0});  // over the card's corner and the light
    renderer_->Render();
    const int64_t redrawn = renderer_->redrawnLastFrame();
    // the light's box is about 600 x 600 of 540 x 960: its strips around the card a third of that
    EXPECT_LT(redrawn, whole / 3) << "frame " << frame;
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frame;
  }
}

// Turned part way round, a light's box reaches far past its square: what is
// drawn again is the bands of it the square reaches, not the strips of its
// box round the card (at 45 degrees the box is twice the square).
TEST_F(RenderTest, ALightTurnedPartWayRedrawsOnlyTheBandsItReaches) {
  Screen::SetSize(1080, 1920);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  Sprite* light = LightBehindACard(root).first;
  light->setLocalRotation(-42);
  for (int i = 0; i < 3; ++i) renderer_->Render();  // kept copies made
  for (int frame = 0; frame < 6; ++frame) {
    light->setLocalRotation(-43.f - 2.f * float(frame));
    renderer_->Render();
    // the strips of its box round the card are about 224,000 pixels
    EXPECT_LT(renderer_->redrawnLastFrame(), 190'000) << "frame " << frame;
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frame;
  }
}

// A popup over a scene: what changes over its dim (a light turning round a
// card, a heroine bobbing over both) is drawn over the kept picture of all
// under the dim, which is drawn again only where something under it changed
// (a cloud drifting); every frame paints what a whole redraw paints, also
// once the dim is gone.
TEST_F(RenderTest, UnderAPopupsDimOnlyWhatChangedThereIsDrawnAgain) {
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  auto* cloud = root->AddChild<Sprite>("cloud", "Test", "red", Vec2{120, 60});
  cloud->setLocalPosition({-200, 560, 0});
  Mesh* dim = Dim(root, "dim");
  auto [light, bob] = LightBehindACard(root);
  for (int i = 0; i < 3; ++i) renderer_->Render();  // kept copies made
  const int64_t cloudPixels = 90 * 45;              // 120 x 60 units at 0.75
  for (int frame = 0; frame < 10; ++frame) {
    light->setLocalRotation(-0.5f * float(frame + 1));
    bob->setLocalPosition({-262, 372 + 2.f * float(frame % 3), 0});
    const bool drifts = frame == 4 || frame == 7;
    if (drifts) cloud->setLocalPosition(cloud->localPosition() + Vec3{3, 0, 0});
    if (frame == 9) dim->SetActive(false);
    renderer_->Render();
    const int64_t redrawn = renderer_->redrawnLastFrame(), under = renderer_->underDimDrawnLastFrame();
    EXPECT_GT(redrawn, 0) << "frame " << frame;
    EXPECT_EQ(renderer_->dimmedLastFrame(), frame != 9);
    if (frame == 9) {
      EXPECT_EQ(under, redrawn) << "no dim: all of it drawn";
    } else if (drifts) {
      EXPECT_GT(under, 0) << "frame " << frame;
      EXPECT_LT(under, 3 * cloudPixels) << "frame " << frame;
    } else if (frame > 0) {
      EXPECT_EQ(under, 0) << "frame " << frame;
    }
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frame;
  }
}

// Under a popup's dim a cloud drifting under the light's side is drawn again
// beside the light's bands, not joined with them into one area taking in
// what lies between: each area there costs only the copy of the kept
// picture and the calls over the dim.
TEST_F(RenderTest, UnderAPopupsDimAChangeUnderTheLightIsNotJoinedWithItsBands) {
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  auto* cloud = root->AddChild<Sprite>("cloud", "Test", "red", Vec2{120, 60});
  cloud->setLocalPosition({-230, 380, 0});  // beside the light's top corner
  Dim(root, "dim");
  Sprite* light = LightBehindACard(root).first;
  light->setLocalRotation(-40);
  for (int i = 0; i < 3; ++i) renderer_->Render();  // kept copies made
  for (int frame = 0; frame < 6; ++frame) {
    light->setLocalRotation(-41.f - 2.f * float(frame));
    renderer_->Render();
    const int64_t still = renderer_->redrawnLastFrame();
    light->setLocalRotation(-42.f - 2.f * float(frame));
    cloud->setLocalPosition(cloud->localPosition() + Vec3{3, 0, 0});
    renderer_->Render();
    // the cloud's change is 93 x 45 pixels; joined with the light's band it
    // touches it took in three times that
    EXPECT_LT(renderer_->redrawnLastFrame() - still, 2 * 93 * 45) << "frame " << frame;
    const std::vector<Uint32> partial = Pixels(*renderer_);
    EXPECT_EQ(partial, DrawnWhole(*renderer_)) << "frame " << frame;
  }
}

// Over a popup's dim our own turned copy draws straight over the kept
// picture of all under the dim: every frame looks as when SDL turns the
// light itself over a copy of that picture, while it fades in, turns,
// mirrored or not, inside a panel's clip that cuts its rows, behind a card,
// a heroine and a translucent ribbon over parts of it, once under a picture
// over all it shows.
TEST_F(RenderTest, UnderAPopupsDimATurningLightLooksAsWhenSdlTurnsIt) {
  std::ofstream(dir_ / "Art/Test/ramp.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
      << "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='#ff0000'/>"
      << "<stop offset='1' stop-color='#0000ff'/></linearGradient></defs>"
      << "<rect x='0' y='0' width='64' height='64' fill='url(#g)'/></svg>";
  auto frames = [&] {
    Screen::SetSize(540, 960);
    auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
    root->AddChild<Sprite>("under", "Test", "ramp", Vec2{720, 1280});
    auto* cloud = root->AddChild<Sprite>("cloud", "Test", "red", Vec2{120, 60});
    cloud->setLocalPosition({-200, 560, 0});
    Dim(root);
    auto* panel = root->AddChild<UIPanel>("Clip");
    panel->SetClip({720, 1280});
    Sprite* light = Rays(panel);
    auto* card = root->AddChild<Sprite>("card", "Test", "blue", Vec2{620, 760});
    card->setLocalPosition({0, -30, 0});
    card->SetSliced(20);
    auto* bob = root->AddChild<Sprite>("bob", "Test", "red", Vec2{150, 150});
    // a ribbon over the light's rays that never moves, half see-through
    auto* ribbon = root->AddChild<Sprite>("ribbon", "Test", "green", Vec2{300, 80});
    ribbon->setLocalPosition({40, 450, 0});
    ribbon->setColor({1, 1, 1, 0.5f});
    auto* sheet = root->AddChild<Sprite>("sheet", "Test", "green", Vec2{720, 1280});
    sheet->SetActive(false);
    std::vector<std::vector<Uint32>> shown;
    for (int frame = 0; frame < 14; ++frame) {
      light->setLocalRotation(-7.f * float(frame + 1));
      light->setColor({1, 1, 1, std::min(1.f, 0.3f + 0.2f * float(frame))});
      light->setFlip(frame >= 6 && frame < 9, false);
      // the clip cuts the light's rows, and then its columns too
      if (frame == 4) panel->SetClip({720, 420}, {0, 300});
      if (frame == 10) panel->SetClip({300, 420}, {-40, 300});
      bob->setLocalPosition({-262 + 9.f * float(frame), 372 + 2.f * float(frame % 3), 0});
      if (frame == 3 || frame == 8) cloud->setLocalPosition(cloud->localPosition() + Vec3{3, 0, 0});
      sheet->SetActive(frame == 12);
      renderer_->Render();
      shown.push_back(Pixels(*renderer_));
    }
    Node::Destroy(root);
    return shown;
  };
  ASSERT_TRUE(OwnTurnedCopy()) << "this SDL turns pictures as our copy does";
  const auto ours = frames();
  SetOwnTurnedCopy(false);
  renderer_.reset();
  RenderOptions o;
  o.background = Color::black();
  renderer_ = std::make_unique<Renderer>(o);
  const auto sdls = frames();
  SetOwnTurnedCopy(true);
  ASSERT_EQ(ours.size(), sdls.size());
  for (size_t f = 0; f < ours.size(); ++f) EXPECT_TRUE(ours[f] == sdls[f]) << "frame " << f;
}

// A box of plain triangles in one colour (a rounded outline, a fan from its
// middle) is kept as a picture and blended from it where part of it is drawn
// again: every frame looks as SDL draws the triangles itself, translucent or
// not, as a sprite crosses its edge and corner.
TEST_F(RenderTest, APlainBoxDrawnAgainInPartLooksAsSdlDrawsItsTriangles) {
  auto frames = [&](bool keeps) {
    Screen::SetSize(540, 960);
    auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
    root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
    std::vector<Mesh*> boxes;
    for (const float alpha : {0.55f, 1.f}) {
      auto* box = root->AddChild<Mesh>("box");
      const Color k{0.6f, 0.2f, 0.8f, alpha};
      std::vector<LocalVertex> v{{{0, 0}, {}, k}};
      std::vector<int> idx;
      for (int i = 0; i <= 36; ++i) {
        const float a = float(i % 36) * 10.f * kPi / 180.f, r = i % 9 < 2 ? 118.f : 130.f;
        v.push_back({{1.6f * r * std::cos(a) + 0.3f, 0.7f * r * std::sin(a) + 0.6f}, {}, k});
        if (i > 0) idx.insert(idx.end(), {0, i, i + 1 > 36 ? 1 : i + 1});
      }
      box->SetGeometry(std::move(v), std::move(idx));
      box->setLocalPosition({0, alpha < 1 ? 200.f : -200.f, 0});
      boxes.push_back(box);
    }
    auto* bob = root->AddChild<Sprite>("bob", "Test", "red", Vec2{40, 40});
    std::vector<std::vector<Uint32>> shown;
    for (int frame = 0; frame < 10; ++frame) {
      bob->setLocalPosition({150 + 6.f * float(frame), (frame < 5 ? 200.f : -200.f) + 70 - 3.f * float(frame), 0});
      if (!keeps) {
        // a renderer of its own each frame keeps nothing: SDL draws it all
        renderer_.reset();
        RenderOptions o;
        o.background = Color::black();
        renderer_ = std::make_unique<Renderer>(o);
      }
      renderer_->Render();
      shown.push_back(Pixels(*renderer_));
      if (keeps && frame > 2) {
        EXPECT_LT(renderer_->redrawnLastFrame(), 540 * 960 / 4) << "frame " << frame;
      }
    }
    Node::Destroy(root);
    return shown;
  };
  const auto ours = frames(true);
  const auto sdls = frames(false);
  ASSERT_EQ(ours.size(), sdls.size());
  for (size_t f = 0; f < ours.size(); ++f) EXPECT_TRUE(ours[f] == sdls[f]) << "frame " << f;
}

// A picture turning at one size is kept at one size: its sides, worked out
// from its turned corners, are not a rounding off a whole pixel apart.
// Under a popup's dim the scene shows as itself, dimmed once for each popup
// open over it, wherever no popup's card or light lies, whatever the renderer
// keeps of it: as a popup opens, while its light turns, as a second opens
// over it and closes again.
TEST_F(RenderTest, UnderAPopupsDimTheSceneShowsAsItIsDimmed) {
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  root->AddChild<Sprite>("cloud", "Test", "red", Vec2{120, 60})->setLocalPosition({-200, 560, 0});
  auto dimmer = [&](const char* name) { return Dim(root, name); };
  Mesh* dim = dimmer("dim");
  auto [light, bob] = LightBehindACard(root);
  Node* card = root->FindDescendant("card");
  Mesh* dim2 = Dim(root, "dim2");
  auto* card2 = root->AddChild<Sprite>("card2", "Test", "red", Vec2{300, 200});
  card2->setLocalPosition({0, -460, 0});
  auto show = [&](bool dims, bool first, bool second) {
    dim->SetActive(dims && first);
    for (Node* n : {static_cast<Node*>(light), card, static_cast<Node*>(bob)}) n->SetActive(first);
    dim2->SetActive(dims && second);
    card2->SetActive(second);
    renderer_->Render();
    return Pixels(*renderer_);
  };
  const std::vector<Uint32> scene = show(false, false, false);
  auto dimmed = [](Uint32 p, int times) {
    for (int t = 0; t < times; ++t) {
      Uint32 out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) out |= ((((p >> shift) & 255) * (255 - 140)) >> 8) << shift;
      p = out;
    }
    return p;
  };
  struct Step {
    bool second;
    float turn;
  } steps[] = {{false, 0}, {false, -1}, {false, -2}, {true, -3}, {true, -4}, {false, -5}, {false, -6}, {false, -7}};
  // where no popup's part lies at any turn of the light, the scene shows
  std::vector<char> bare(scene.size(), 1);
  for (const Step& st : steps) {
    light->setLocalRotation(st.turn);
    const std::vector<Uint32> things = show(false, true, true);
    for (size_t i = 0; i < bare.size(); ++i) bare[i] = bare[i] && things[i] == scene[i];
  }
  int frame = 0;
  for (const Step& st : steps) {
    light->setLocalRotation(st.turn);
    const std::vector<Uint32> got = show(true, true, st.second);
    size_t off = 0, seen = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (!bare[i]) continue;
      ++seen;
      const Uint32 want = dimmed(scene[i], st.second ? 2 : 1);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((got[i] >> shift) & 255) - int((want >> shift) & 255)) > 2) {
          ++off;
          break;
        }
    }
    EXPECT_GT(seen, got.size() / 4);
    EXPECT_EQ(off, 0u) << "frame " << frame << (st.second ? ", two popups open" : ", one popup open");
    ++frame;
  }
}

// A change of a call is hidden only by what calls drawn after it cover: not
// by its own cover (a changed card's inside is drawn again), nor by one under it.
TEST(ChangeFinderTest, AChangeIsHiddenOnlyByWhatIsDrawnOverIt) {
  const SDL_Rect changed{100, 100, 200, 100}, left{100, 100, 100, 100};
  struct Case {
    const char* what;
    std::vector<std::pair<long, SDL_Rect>> covers;
    int64_t left;  // pixels of the change left to draw
  } cases[] = {
      {"covered by a later call", {{6, changed}}, 0},
      {"its own cover", {{5, changed}}, 200 * 100},
      {"a cover under it", {{4, changed}}, 200 * 100},
      {"half covered by a later call", {{6, left}}, 100 * 100},
      {"its own cover, then a later one over half", {{5, changed}, {7, left}}, 100 * 100},
  };
  std::vector<SDL_Rect> out;
  for (const Case& c : cases) {
    ChangeFinder::Unhidden(changed, 5, c.covers, out);
    EXPECT_EQ(ChangeFinder::UnionArea(out, changed), c.left) << c.what;
  }
}

TEST_F(RenderTest, APictureTurningKeepsOneCopyOfItsSize) {
  Screen::SetSize(1080, 1920);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  Sprite* light = Rays(root);
  light->setLocalRotation(-1.5f);
  for (int i = 0; i < 3; ++i) renderer_->Render();
  const size_t copies = renderer_->scaledCopies();
  for (int step = 2; step < 80; ++step) {
    light->setLocalRotation(-1.5f * float(step));
    renderer_->Render();
  }
  EXPECT_EQ(renderer_->scaledCopies(), copies);
}

// Where the SDL in use turns a picture otherwise than our turned copy (found
// at start-up), SDL turns it: the light looks as SDL draws it, and no turned
// copy of ours is kept for it.
TEST_F(RenderTest, AnSdlThatTurnsOtherwiseTurnsThePictureItself) {
  auto picture = [&] {
    Screen::SetSize(540, 960);
    auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
    Rays(root)->setLocalRotation(-20.f);
    renderer_->Render();
    renderer_->Render();
    std::vector<Uint32> px(540 * 960);
    SDL_RenderReadPixels(renderer_->sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 540 * 4);
    Node::Destroy(root);
    return px;
  };
  ASSERT_TRUE(OwnTurnedCopy()) << "this SDL turns pictures as our copy does";
  const std::vector<Uint32> ours = picture();
  const size_t copies = renderer_->scaledCopies();
  SetOwnTurnedCopy(false);
  renderer_.reset();
  RenderOptions o;
  o.background = Color::black();
  renderer_ = std::make_unique<Renderer>(o);
  const std::vector<Uint32> sdls = picture();
  SetOwnTurnedCopy(true);
  EXPECT_TRUE(ours == sdls) << "the same light either way";
  EXPECT_EQ(renderer_->scaledCopies(), copies - 1) << "no turned copy kept";
}

// A slow decoration's change, however large, is drawn but not followed: the
// window's pace counts only what else changed, a thing moving once (its
// place before and after joined), not its old and new place apart.
TEST_F(RenderTest, ASlowDecorationsChangeIsDrawnButNotFollowed) {
  Screen::SetSize(540, 960);
  auto* root = Node::Create<UIRoot>("UIRoot", nullptr);
  root->AddChild<Sprite>("under", "Test", "green", Vec2{720, 1280});
  auto* light = root->AddChild<Sprite>("light", "Test", "red", Vec2{560, 560});
  light->setSlow(true);
  auto* bob = root->AddChild<Sprite>("bob", "Test", "blue", Vec2{200, 200});
  bob->setLocalPosition({0, -400, 0});
  for (int i = 0; i < 3; ++i) renderer_->Render();  // kept copies made
  const int64_t whole = int64_t(renderer_->outputWidth()) * renderer_->outputHeight();
  const int64_t bobPixels = 150 * 150;  // 200 design units at 0.75
  for (int frame = 0; frame < 4; ++frame) {
    light->setLocalRotation(-1.5f * float(frame + 1));
    renderer_->Render();
    EXPECT_GT(renderer_->redrawnLastFrame(), whole / 5) << "frame " << frame;
    EXPECT_EQ(renderer_->followedLastFrame(), 0) << "frame " << frame;
  }
  bob->setLocalPosition({0, -398, 0});
  light->setLocalRotation(-9);
  renderer_->Render();
  EXPECT_GE(renderer_->followedLastFrame(), bobPixels);
  EXPECT_LT(renderer_->followedLastFrame(), bobPixels * 11 / 10);
  EXPECT_GT(renderer_->redrawnLastFrame(), renderer_->followedLastFrame());
  light->setSlow(false);
  light->setLocalRotation(-10.5f);
  renderer_->Render();
  EXPECT_GT(renderer_->followedLastFrame(), whole / 5) << "the same light, not a slow decoration";
  renderer_->Invalidate();
  renderer_->Render();
  EXPECT_EQ(renderer_->followedLastFrame(), whole) << "a whole redraw is followed whole";
}

// A rectangle of one colour is blended by our own blit, as the renderer
// itself blends its triangles.
TEST_F(RenderTest, ARectangleOfOneColourIsBlendedAsTheRendererBlendsIt) {
  std::ofstream(dir_ / "Art/Test/ramp.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
      << "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='#ff0000'/>"
      << "<stop offset='1' stop-color='#00ffff'/></linearGradient></defs>"
      << "<rect x='0' y='0' width='64' height='64' fill='url(#g)'/></svg>";
  BoardSprite("ramp", {0, 0}, 6);
  auto* box = Node::Create<Mesh>("Box", nullptr);
  box->setLocalPosition({0, 0, -1});
  const Color c{0.2f, 0.45f, 0.7f, 0.55f};
  const std::vector<LocalVertex> corners{{{-1.37f, -0.91f}, {}, c}, {{1.53f, -0.91f}, {}, c},
                                         {{1.53f, 1.29f}, {}, c}, {{-1.37f, 1.29f}, {}, c}};
  // either diagonal, either triangle first (one of them the renderer fills as a rectangle)
  for (const std::vector<int>& tris : {std::vector<int>{0, 1, 2, 0, 2, 3}, std::vector<int>{1, 2, 3, 3, 0, 1},
                                       std::vector<int>{0, 2, 3, 0, 1, 2}, std::vector<int>{3, 0, 1, 1, 2, 3}}) {
    box->SetActive(true);
    ASSERT_TRUE(box->SetGeometry(corners, tris));
    renderer_->Invalidate();
    renderer_->Render();
    const std::vector<Uint32> ours = Pixels(*renderer_);
    // the renderer's own triangles over the same picture
    box->SetActive(false);
    renderer_->Invalidate();
    renderer_->Render();
    std::vector<Vertex> v;
    for (const LocalVertex& x : corners) v.push_back({Camera::board().WorldToScreenPoint({x.pos.x, x.pos.y, -1}).xy(), c, {}});
    std::vector<int> idx = tris;
    renderer_->DrawGeometry(nullptr, v, idx);
    renderer_->Flush();
    const std::vector<Uint32> theirs = Pixels(*renderer_);
    EXPECT_EQ(ours, theirs);
  }
}

// ---- a waiting window's pace ----
TEST(RenderAppTest, AWindowSlowsOnlyOnceItWaitsWithLittleMovingAndSpeedsUpAtInput) {
  constexpr int64_t kPixels = 540 * 960;
  const int64_t small = int64_t(double(kPixels) * App::kCalmShare), large = small + 1;
  App::Pace pace;
  for (int i = 1; i < App::kCalmAfter; ++i) pace.Stepped(i % 2 ? small : 0, kPixels);
  EXPECT_EQ(pace.frames(), 1) << "not waited long enough";
  pace.Stepped(small, kPixels);
  EXPECT_EQ(pace.frames(), App::kCalmFrames) << "a cloud drifting, a counter pulsing";
  pace.Stepped(large, kPixels);
  EXPECT_EQ(pace.frames(), 1) << "a larger change (a popup opening) is at the full rate at once";
  for (int i = 0; i < App::kCalmAfter; ++i) pace.Stepped(0, kPixels);
  EXPECT_EQ(pace.frames(), App::kCalmFrames);
  pace.Input();
  EXPECT_EQ(pace.frames(), 1) << "the next input is answered at the full rate";
  for (int i = 0; i < App::kCalmAfter + App::kStillAfter - 1; ++i) pace.Stepped(small, kPixels);
  EXPECT_EQ(pace.frames(), App::kCalmFrames);
  pace.Stepped(small, kPixels);
  EXPECT_EQ(pace.frames(), App::kStillFrames) << "left alone for seconds more";
  pace.Stepped(large, kPixels);
  EXPECT_EQ(pace.frames(), 1);
  for (int i = 0; i < App::kCalmAfter + App::kStillAfter; ++i) pace.Stepped(0, kPixels);
  EXPECT_EQ(pace.frames(), App::kStillFrames);
  pace.Input();
  EXPECT_EQ(pace.frames(), 1);
  // under a popup's dim, still a step longer; a step that drew nothing keeps what the last drew
  for (int i = 0; i < App::kCalmAfter + App::kStillAfter - 1; ++i) pace.Stepped(small, kPixels, true);
  EXPECT_EQ(pace.frames(), App::kCalmFrames) << "only calm yet";
  pace.Stepped(0, kPixels);
  EXPECT_EQ(pace.frames(), App::kDimmedStillFrames);
  pace.Stepped(small, kPixels, false);
  EXPECT_EQ(pace.frames(), App::kStillFrames) << "the popup closed";
  pace.Stepped(small, kPixels, true);
  pace.Input();
  EXPECT_EQ(pace.frames(), 1);
}
