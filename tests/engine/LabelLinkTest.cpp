/*
 * Checks link markup in labels, first as pure parsing and then as hit testing on a laid-out label.
 * The parsing half feeds marked strings to ParseLinks and compares the shown text, the link spans
 * and the logged warning. The hit half needs an engine, a registered font and a UI root. It asks a
 * label which character and which link lie under a point, deriving the points from the label's own
 * measured size so that no glyph width is written down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Label.h"
#include "engine/Widgets.h"

using namespace eng;

namespace {

TEST(LabelLinks, MarkupBecomesShownTextAndLinkSpans) {
  struct Case {
    const char* marked;
    // Spans count characters of the shown text, not of the marked one, and the end is exclusive:
    // in "see the page." the link text "the page" starts at 4 and ends at 12.
    std::string shown;
    std::vector<TextLink> links;
    bool warns;
  };
  const Case cases[] = {
      {"plain text", "plain text", {}, false},
      {"see [url=https://a.example/p]the page[/url].", "see the page.", {{4, 12, "https://a.example/p"}}, false},
      {"[url=https://a.example]A[/url] or [url=mailto:x@a.example]mail[/url]",
       "A or mail",
       {{0, 1, "https://a.example"}, {5, 9, "mailto:x@a.example"}},
       false},
      // Left open: the rest stays as it stands, links before it are kept.
      {"[url=https://a.example]A[/url] [url=https://b.example]B", "A [url=https://b.example]B",
       {{0, 1, "https://a.example"}}, true},
      {"x [url=https://b.example B", "x [url=https://b.example B", {}, true},
      {"[url=]nowhere[/url]!", "nowhere!", {}, false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    MarkedText m = ParseLinks(c.marked);
    EXPECT_EQ(m.shown, c.shown) << c.marked;
    // Stops the test on a wrong count, because the loop below indexes m.links by the expected
    // size.
    ASSERT_EQ(m.links.size(), c.links.size()) << c.marked;
    for (size_t i = 0; i < c.links.size(); ++i) {
      EXPECT_EQ(m.links[i].begin, c.links[i].begin) << c.marked;
      EXPECT_EQ(m.links[i].end, c.links[i].end) << c.marked;
      EXPECT_EQ(m.links[i].url, c.links[i].url) << c.marked;
    }
    // Checked in both directions: the two open cases must warn, and the closed ones must stay
    // quiet.
    EXPECT_EQ(log.Contains("not closed"), c.warns) << c.marked;
  }
  Label l("[url=https://a.example]A[/url]", "F", 20);
  EXPECT_EQ(l.shownText(), "A");
  // New text replaces the spans along with the string, so the link at 0 to 1 must not survive.
  l.setText("no link");
  EXPECT_TRUE(l.links().empty());
  EXPECT_EQ(l.shownText(), "no link");
}

class LabelHitTest : public ::testing::Test {
 protected:
  // Screen, cameras and fonts are static state shared between tests, so they are set up here and
  // reset again in TearDown, after the engine has gone.
  void SetUp() override {
    Screen::Reset();
    Camera::ResetAll();
    Fonts::Register("Test", Fonts::kFallbackFile);
    engine_ = std::make_unique<Engine>();
    ui_ = Node::Create<UIRoot>("UIRoot", nullptr);
  }
  void TearDown() override {
    engine_.reset();
    Fonts::Reset();
    Screen::Reset();
    Camera::ResetAll();
  }
  std::unique_ptr<Engine> engine_;
  UIRoot* ui_ = nullptr;
};

TEST_F(LabelHitTest, FindsTheCharacterAndLinkAtAPoint) {
  // Shown "ab cd ef"; left aligned, so x runs from 0 to the width.
  auto* l = ui_->AddChild<Label>("L", "[url=https://a.example]ab[/url] cd [url=https://b.example]ef[/url]", "Test", 40.f);
  l->setAlignment(Label::Align::Left);
  const Vec2 size = l->printedSize();
  ASSERT_GT(size.x, 40.f);
  // A second label holds the same text without markup, and its width must match exactly.
  EXPECT_EQ(size.x, ui_->AddChild<Label>("P", "ab cd ef", "Test", 40.f)->printedSize().x) << "the markup is not drawn";
  struct Case {
    Vec2 at;
    int character;
    const char* link;
  };
  const Case cases[] = {
      {{1, 0}, 0, "https://a.example"},
      {{size.x - 1, 0}, 7, "https://b.example"},
      {{size.x / 2, 0}, -2, ""},  // "cd", between the links
      {{-3, 0}, -1, ""},
      {{size.x + 3, 0}, -1, ""},
      {{1, size.y}, -1, ""},
  };
  for (const Case& c : cases) {
    const int at = l->CharacterAt(c.at);
    // -2 marks a point whose exact character depends on glyph widths. In "ab cd ef" the middle
    // lies around "c" (3) or "d" (4), so either passes, while "f" at the right end is exactly 7.
    if (c.character == -2) {
      EXPECT_GE(at, 3) << c.at.x;
      EXPECT_LE(at, 4) << c.at.x;
    } else {
      EXPECT_EQ(at, c.character) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(l->LinkAt(c.at), c.link) << c.at.x << "," << c.at.y;
  }
  // Wrapped onto two lines, centred: the second line's first letter is "c".
  l->setText("ab [url=https://c.example]cd[/url]");
  l->setAlignment(Label::Align::Center);
  const float ab = ui_->AddChild<Label>("Q", "ab", "Test", 40.f)->printedSize().x;
  // Room for "ab" but not for "ab cd", which forces the break at the space.
  l->setMaxWidth(ab + 10);
  const Vec2 two = l->printedSize();
  ASSERT_GT(two.y, size.y * 1.5f);
  // Centred text spans -ab/2 to ab/2, so a quarter of the width either way falls inside one
  // letter. Positive y is the upper line.
  EXPECT_EQ(l->CharacterAt({-ab / 4, two.y / 4}), 0);
  EXPECT_EQ(l->CharacterAt({ab / 4, two.y / 4}), 1);
  EXPECT_EQ(l->LinkAt({ab / 4, two.y / 4}), "");
  EXPECT_EQ(l->LinkAt({-ab / 4, -two.y / 4}), "https://c.example");
}

}  // namespace
