/*
 * Lends a pooled banner from the fixture, lights one of its labels and steps the clock until it
 * has gone back. The other tests need no banner: they give ArchedText::Bend a curve and a place
 * along the text and read back a tilt and a lift, or rebuild the mesh of an empty text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/TextAni_Combo.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using Banners = EffectScene;

TEST_F(Banners, ShowsOneLabelAndReturnsAfterItsTime) {
  auto* b = pool->GetObject<TextAni_Combo>(&TextAni_Combo::Template(), nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->text_ArchedText.size(), 7u);
  // The seven labels take indexes 0 to 6, so -1 and 7 are the nearest values outside either end.
  for (int index : {-1, 7}) {
    b->SetTextAni(index);
    for (ArchedText* t : b->text_ArchedText) EXPECT_FALSE(t->activeSelf()) << index;
    EXPECT_FALSE(b->SparkBehindText->IsAlive());
  }
  b->SetTextAni(6);
  EXPECT_TRUE(b->text_ArchedText[6]->activeSelf());
  EXPECT_EQ(b->text_ArchedText[6]->text(), "Shuffle!");
  EXPECT_TRUE(b->SparkBehindText->IsAlive());
  Run(1.0);
  EXPECT_TRUE(b->activeSelf());
  // Three more frames after the first 60, so the banner has to go between 1.0 and 1.05 s.
  Run(0.05);
  EXPECT_FALSE(b->activeSelf());
}

TEST_F(Banners, TheArcLiftsTheMiddleAndTiltsTheSidesMirrorWise) {
  const eng::AnimationCurve curve = ArchedText().vertexCurve;
  float mid = 0, lift = 0;
  ArchedText::Bend(curve, 100, 0.5f, 400, mid, lift);
  EXPECT_NEAR(lift, 25, 1e-3);
  // Angles wrap into 0 to 360, so a level letter may read 0.1 or 359.9.
  EXPECT_TRUE(mid < 0.5f || mid > 359.5f) << mid;
  float left = 0, right = 0, l = 0, r = 0;
  ArchedText::Bend(curve, 100, 0.25f, 400, left, l);
  ArchedText::Bend(curve, 100, 0.75f, 400, right, r);
  EXPECT_GT(left, 0.5f);  // counter-clockwise
  EXPECT_LT(left, 90);
  EXPECT_NEAR(360 - right, left, 0.5f);  // clockwise by as much
  EXPECT_NEAR(l, r, 1e-3);
  float end = 0, e = 0;
  ArchedText::Bend(curve, 100, 0.f, 400, end, e);
  EXPECT_NEAR(e, 0, 1e-3);
  // no width, a flat curve: finite angles, never the arc cosine of more than 1
  float a = 0, h = 0;
  ArchedText::Bend(curve, 100, 0.5f, 0, a, h);
  EXPECT_TRUE(std::isfinite(a));
  ArchedText::Bend(eng::AnimationCurve{{0, 0}, {1, 0}}, 100, 0.3f, 1e-12f, a, h);
  EXPECT_TRUE(std::isfinite(a));
}

TEST_F(Banners, EmptyTextIsLeftAlone) {
  auto* t = eng::Node::Create<ArchedText>("t", nullptr);
  t->SetText("", "", 40, eng::Color::white(), eng::Color::white());
  t->UpdateCurveMesh();
  EXPECT_TRUE(t->glyphs().empty());
}

}  // namespace
