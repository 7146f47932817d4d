#include <gtest/gtest.h>

#include <set>

#include "effects/Decorations.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using Decorations = EffectScene;

TEST_F(Decorations, RotateTurnsAtItsSpeed) {
  auto* r = eng::Node::Create<Rotate>("r", nullptr);
  r->speed = 90;
  Run(1);
  EXPECT_NEAR(r->localRotation(), 90, 0.5f);
}

TEST_F(Decorations, SeagullFlapsOnUnscaledTimeAndRests) {
  eng::Time::setTimeScale(0.5f);  // no effect on the bird
  auto* g = eng::Node::Create<SeagullAnimation>("bird", nullptr);
  g->Set("Board", "");
  g->strPrefix = "butterfly_red";
  g->framerate = 10;
  engine->Step();  // its first frame
  ASSERT_EQ(g->frames(), (std::vector<std::string>{"butterfly_red", "butterfly_red_1", "butterfly_red_2"}));
  std::vector<int> seen;
  for (int i = 0; i < 12; ++i) {
    engine->Step();
    seen.push_back(g->frameIndex());
  }
  // a new frame every 0.1 s of real time (six frames of the 60 a second)
  EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[5]), 6);
  engine->StepFrames(5 * 60 - 14);
  EXPECT_TRUE(g->isPlaying());
  engine->StepFrames(3);
  EXPECT_FALSE(g->isPlaying());  // first rest 5 s after the start
  // a frame of 3 s counts as 1 s
  const float before = g->currentTime;
  engine->Step(eng::SecondsToTicks(3));
  EXPECT_NEAR(g->currentTime - before, 1, 1e-4);
}

TEST_F(Decorations, TitleLettersPermuteTheirImagesUniformly) {
  auto* one = eng::Node::Create<TitleTextAnim>("one", nullptr);
  auto* a = one->AddChild<eng::Sprite>("a", "Common", "piece_red", eng::Vec2{1, 1});
  one->sprites = {{a}};
  one->Setup();
  EXPECT_EQ(a->spriteName(), "piece_red");

  std::set<std::string> orders;
  for (int seed = 0; seed < 60; ++seed) {
    eng::Random::SeedAll(uint64_t(seed));
    auto* t = eng::Node::Create<TitleTextAnim>("t", nullptr);
    std::vector<eng::Sprite*> s;
    for (const char* n : {"piece_red", "piece_blue", "piece_green"})
      s.push_back(t->AddChild<eng::Sprite>(n, "Common", n, eng::Vec2{1, 1}));
    t->sprites = {{s[0]}, {s[1]}, {s[2]}};
    t->Setup();
    orders.insert(s[0]->spriteName() + s[1]->spriteName() + s[2]->spriteName());
    eng::Node::Destroy(t);
  }
  EXPECT_EQ(orders.size(), 6u);
}

TEST_F(Decorations, SpriteAlphaFadesInOverTheSecondTenth) {
  auto* holder = eng::Node::Create<spriteAlpha>("fade", nullptr);
  auto* s = holder->AddChild<eng::Sprite>("s", "Common", "spark", eng::Vec2{1, 1});
  Run(0.08);
  EXPECT_FLOAT_EQ(s->color().a, 0);
  Run(0.07);
  EXPECT_GT(s->color().a, 0.3f);
  Run(0.1);
  EXPECT_FLOAT_EQ(s->color().a, 1);
}

}  // namespace

namespace {

TEST_F(Decorations, PlacedPiecesKeepTheirPlaceAndAct) {
  auto* screen = eng::Node::Create<eng::Node>("screen", nullptr);
  // a turning light stays where the layout put it
  screen->AddChild<eng::Node>("below");
  auto* light = screen->AddChild<eng::Sprite>("light", "InGame", "light_rays", eng::Vec2{100, 100});
  light->setLocalPosition({30, 40, 0});
  screen->AddChild<eng::Node>("over");
  Rotate* r = Decorate::Turning(light, 90);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(light->position(), (eng::Vec3{30, 40, 0}));
  EXPECT_EQ(r->siblingIndex(), 1) << "it keeps the light's place in the drawing order";
  EXPECT_EQ(screen->child(2)->name(), "over");
  Run(1);
  EXPECT_NEAR(r->localRotation(), 90, 0.5f);
  EXPECT_FALSE(light->slow()) << "a quarter turn a second is followed";
  // a result's light, a turn in 12 s, is a slow decoration, and so is what it holds
  auto* rays = screen->AddChild<eng::Sprite>("rays", "InGame", "light_rays", eng::Vec2{100, 100});
  auto* glow = rays->AddChild<eng::Sprite>("glow", "InGame", "light_rays", eng::Vec2{50, 50});
  Decorate::Turning(rays, -30);
  EXPECT_TRUE(rays->slow());
  EXPECT_TRUE(glow->slow());
  EXPECT_EQ(Decorate::Turning(nullptr, 10), nullptr);
  // the gull finds its frames, the candy title its six letters
  SeagullAnimation* g = Decorate::Gull(screen, "gull", {}, 60);
  engine->Step();
  EXPECT_EQ(g->frames().size(), 4u);
  TitleTextAnim* t = Decorate::CandyTitle(screen, {}, 50, 10);
  std::multiset<std::string> shown;
  for (const auto& l : t->sprites) shown.insert(l.sprite->spriteName());
  EXPECT_EQ(shown.size(), 6u);
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 6u) << "the images are permuted, not copied";
  // the heroine cheers on a win popup and stands still on another
  for (bool win : {true, false}) {
    PlayAni* p = Decorate::Heroine(screen, {}, 150, win);
    Run(0.3f);
    auto* look = dynamic_cast<eng::Sprite*>(p->parent()->FindDescendant("Look"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(p->animator->GetBool("Win"), win);
    EXPECT_EQ(look->spriteName(), win ? "heroine_2" : "heroine_0");
    p->parent()->SetActive(false);
    p->parent()->SetActive(true);
    EXPECT_EQ(p->animator->GetBool("Win"), win) << "set again each time it shows";
  }
}

}  // namespace
