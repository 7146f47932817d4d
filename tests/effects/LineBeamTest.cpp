/*
 * Follows the line beams and the combination burst from the loan to their return. A beam is lent,
 * then started by its row, column or diagonal call, which also plays separate burst bundles along
 * the cells. Stretching, fading and the flight of the shots are sampled at set times, and two
 * tests use an object a second time to show that nothing is left over from the first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/LineEffect.h"
#include "effects/TwinLineEffect.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

class Beams : public EffectScene {
 protected:
  // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions that
  // return void.
  TwinLineEffect_test* Beam() {
    TwinLineEffect_test* t = fx->GetTwinLineEffect();
    EXPECT_NE(t, nullptr);
    return t;
  }
  // The x (or y) of every line burst in play, sorted.
  std::vector<float> BurstPlaces(bool alongX) {
    // Rounded to hundredths so that the lists can be compared exactly: 1.4000001 becomes 1.4.
    std::vector<float> out;
    for (ParticleManager* p : LiveBundles("PF_LineParticle"))
      out.push_back(std::round((alongX ? p->position().x : p->position().y) * 100) / 100);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Beams, RowBeamShotsAndTrailsTakeTheColour) {
  TwinLineEffect_test* t = Beam();
  t->LineXEffect({0, 0, 0}, ColorType::RED);
  EXPECT_EQ(t->LineShot[0]->spriteName(), "line_shot_red");
  EXPECT_EQ(t->LineShot[1]->spriteName(), "line_shot_red");
  const eng::Color tint = t->LineFollow[3]->settings.colorStart;
  // red at saturation 0.359375: hue and value kept
  EXPECT_NEAR(tint.r, 1, 1e-5);
  EXPECT_NEAR(tint.g, 1 - 0.359375, 1e-4);
  EXPECT_NEAR(tint.b, 1 - 0.359375, 1e-4);
  EXPECT_TRUE(t->LineShot[0]->activeSelf());
  EXPECT_FALSE(t->LineShot[2]->activeSelf());

  TwinLineEffect_test* none = Beam();
  none->LineXEffect({0, 0, 0}, ColorType::None);
  EXPECT_EQ(none->LineShot[0]->spriteName(), "");  // no picture, never entry -1
  const eng::Color white = none->LineFollow[0]->settings.colorStart;
  // White has no hue of its own, so at the fixed saturation it turns pale red: green and blue are
  // 1 - 0.359375 = 0.640625.
  EXPECT_NEAR(white.g, 0.640625, 1e-4);
  EXPECT_NEAR(white.b, 0.640625, 1e-4);
}

TEST_F(Beams, BurstsAlongTheFirstCells) {
  Beam()->LineXEffect({0, 0, 0}, ColorType::BLUE);
  EXPECT_EQ(BurstPlaces(true), (std::vector<float>{-1.4f, -0.7f, -0.7f, 0, 0, 0.7f, 0.7f, 1.4f}));
  EXPECT_EQ(LiveBundles("PF_LineParticleCenter").size(), 1u);
  // Lets the row's bursts end first, or they would be counted among the column's.
  Run(1.2);
  Beam()->LineYEffect({0, 0, 0}, ColorType::BLUE);
  EXPECT_EQ(BurstPlaces(false), (std::vector<float>{-1.4f, -0.7f, 0, 0, 0.7f, 1.4f}));
  Run(1.2);
  Beam()->LineCEffect({0, 0, 0}, ColorType::BLUE, false);
  EXPECT_EQ(LiveBundles("PF_LineParticle").size() + LiveBundles("PF_LineParticleCenter").size(), 13u);
}

TEST_F(Beams, RowBeamStretchesThinsFadesAndReturnsAtOneSecond) {
  TwinLineEffect_test* t = Beam();
  t->LineXEffect({0.72f, 0, 0}, ColorType::GREEN);
  EXPECT_EQ(t->position(), (eng::Vec3{0.72f, 0, -1.5f}));
  EXPECT_TRUE(t->LineX->activeSelf());
  Run(0.7);
  EXPECT_NEAR(t->LineX->localScale().x, 0.7f, 0.01f);
  // The length grows evenly from 1 to 50 over 1.1 s, which makes about 32.2 at 0.7 s.
  EXPECT_NEAR(t->LineX->localScale().y, 1 + 49 * 0.7f / 1.1f, 0.3f);
  EXPECT_LT(t->LineX_Alpha->localPosition().y, -0.15f);
  EXPECT_LT(t->LineX->color().a, 1.f);  // fading since 0.55 s
  EXPECT_FLOAT_EQ(t->LineX_Beta->color().a, t->LineX->color().a);
  EXPECT_FALSE(t->LineShot[0]->activeSelf());  // the shots flew out in 0.4 s
  Run(0.28);
  EXPECT_TRUE(t->activeSelf());
  Run(0.04);
  EXPECT_FALSE(t->activeSelf());
  EXPECT_FALSE(t->LineX->activeSelf());
}

TEST_F(Beams, AnObjectLentAgainStartsClean) {
  TwinLineEffect_test* t = Beam();
  t->LineXEffect({}, ColorType::RED);
  Run(1.02);
  ASSERT_FALSE(t->activeSelf());
  TwinLineEffect_test* again = Beam();
  // The pool must hand back the very same object, otherwise the checks below would say nothing
  // about leftovers.
  ASSERT_EQ(again, t);
  again->LineXEffect({}, ColorType::YELLOW);
  Run(0.1);  // the first use's sequence would have ended here (1.1 s)
  EXPECT_TRUE(again->LineX->activeSelf());
  Run(0.5);
  EXPECT_TRUE(again->activeSelf());  // nor does its return cut this use short
}

TEST_F(Beams, BonusDiagonalPairIsShortAndFast) {
  TwinLineEffect_test* t = Beam();
  t->LineCEffect({}, ColorType::PURPLE, true);
  Run(0.15);
  EXPECT_NEAR(std::fabs(t->LineShot[3]->localPosition().x), 1.4f, 1e-3);
  EXPECT_NEAR(t->LineShot[3]->localPosition().z, -1, 1e-3);
  // At 0.45 s the pair is already transparent but still active; it is switched off by about 0.72
  // s, and the whole object is back by about 1.02 s.
  Run(0.3);
  EXPECT_NEAR(t->LineCL->color().a, 0, 1e-3);
  EXPECT_TRUE(t->LineCL->activeSelf());
  Run(0.27);
  EXPECT_FALSE(t->LineCL->activeSelf());
  EXPECT_FALSE(t->LineCR->activeSelf());
  Run(0.3);
  EXPECT_FALSE(t->activeSelf());
}

TEST_F(Beams, TimeScaleShortensTheWholeLife) {
  eng::Time::setTimeScale(3);
  TwinLineEffect_test* t = Beam();
  t->LineYEffect({}, ColorType::RED);
  // At scale 3 a frame is 0.05 s of game time, so 19 frames stop short of the one-second life and
  // two more reach 1.05 s.
  engine->StepFrames(19);  // 0.95 s of game time
  EXPECT_TRUE(t->activeSelf());
  engine->StepFrames(2);
  EXPECT_FALSE(t->activeSelf());
}

TEST_F(Beams, CombinationBurstGrowsHidesAndTheObjectReturnsOnceAtThreeSeconds) {
  fx->CombineBrust_Sprite({0.72f, 0.72f, 0}, ColorType::RED, true);
  fx->LineShotBigEffect({0.72f, 0.72f, 0}, ColorType::RED, LineType::CrossLT);
  fx->LineShotBigEffect({0.72f, 0.72f, 0}, ColorType::RED, LineType::CrossRT);
  std::vector<LineEffect*> live = Live<LineEffect>();
  ASSERT_EQ(live.size(), 1u);  // one object for the whole combination
  LineEffect* l = live[0];
  EXPECT_FLOAT_EQ(l->LineBig_Sprite->localRotation(), 45);
  // The runs add up to about 0.13, 0.75, 1.02, 1.05, 2.95 and 3.02 s. The sprite grows from 0.3 to
  // full size, hides soon after one second, and the object itself stays lent until three.
  Run(0.13);
  EXPECT_FLOAT_EQ(l->LineBig_Sprite->localScale().x, 0.3f);
  Run(0.62);
  EXPECT_NEAR(l->LineBig_Sprite->localScale().x, 1, 1e-3);
  Run(0.27);
  EXPECT_TRUE(l->LineBig_Sprite->activeSelf());
  Run(0.04);
  EXPECT_FALSE(l->LineBig_Sprite->activeSelf());
  Run(1.9);
  EXPECT_TRUE(l->activeSelf());
  Run(0.06);
  EXPECT_FALSE(l->activeSelf());
  // The earlier use left the sprite turned by 45 degrees, so a loan without the diagonal flag has
  // to set it back to 0.
  fx->CombineBrust_Sprite({}, ColorType::RED, false);
  EXPECT_FLOAT_EQ(Live<LineEffect>().at(0)->LineBig_Sprite->localRotation(), 0);
}

}  // namespace
