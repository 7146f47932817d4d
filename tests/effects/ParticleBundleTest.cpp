/*
 * Checks particle bundles, objects that put themselves away again, and the default burst, inside
 * an EffectScene whose time is moved on by Run. The bundle tests build a ParticleManager whose
 * systems share one sprite sheet, call Play, then read back what each system was given. The index
 * times the pictures per index gives a first frame F, and system i takes F + i. The timing tests
 * stop just before the due time and again just past it.
 */
#include <gtest/gtest.h>

#include "effects/FxSystem.h"
#include "effects/ItemEffect.h"
#include "effects/ParticleManager.h"
#include "effects/Restore.h"
#include "engine/Animator.h"
#include "engine/Debug.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

class Bundles : public EffectScene {
 protected:
  // A bundle of `systems` systems on a sheet of `total` frames, `perIndex` an index.
  ParticleManager* Make(int systems, int total, int perIndex) {
    auto* pm = eng::Node::Create<ParticleManager>("TestBundle", nullptr);
    for (int i = 0; i < systems; ++i) {
      auto* s = pm->AddChild<FxSystem>("s");
      s->sheet = "shard";
      s->sheetFrames = total;
      s->settings.duration = 0.2f;
      s->settings.lifetimeMin = s->settings.lifetimeMax = 0.3f;
      pm->m_ListParticle.push_back(s);
    }
    pm->m_ImageTotalCnt = total;
    pm->m_ImageBundleCnt = perIndex;
    return pm;
  }
  static std::vector<float> Frames(ParticleManager* pm) {
    std::vector<float> out;
    // frameLow is a fraction of the sheet, so 4 / 12 comes back as 4; the factor 12 fits only
    // sheets of 12 frames.
    for (FxSystem* s : pm->m_ListParticle) out.push_back(s->frameLow * 12);
    return out;
  }
};

TEST_F(Bundles, ConsecutiveSystemsShowConsecutiveFramesOfTheIndex) {
  ParticleManager* pm = Make(3, 12, 4);
  eng::LogCapture log;
  pm->Play({}, 1, 0);
  EXPECT_EQ(Frames(pm), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(pm->m_ListParticle[2]->shownFrame(), 6);
  EXPECT_EQ(pm->m_ListParticle[2]->settings.sprite, "shard_6");
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);

  // F + i equal to T is accepted; past it, a line and the last picture
  pm->m_ImageBundleCnt = 5;
  pm->Play({}, 2, 0);  // F = 10: frames 10, 11, 12
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  EXPECT_EQ(pm->m_ListParticle[2]->shownFrame(), 11);
  pm->m_ImageBundleCnt = 6;
  pm->Play({}, 2, 0);  // F = 12: 12 is fine, 13 and 14 are past the sheet
  EXPECT_TRUE(log.Contains("이펙트 index보다 이미지가 적다!TestBundle"));
  EXPECT_EQ(pm->m_ListParticle[2]->shownFrame(), 11);
}

TEST_F(Bundles, RandomFramesStayInTheIndexRange) {
  ParticleManager* pm = Make(3, 12, 4);
  pm->m_ImageRandom = true;
  pm->m_ImageRandomCnt = 4;
  eng::LogCapture log;
  for (int round = 0; round < 20; ++round) {
    // Index 2 with 4 pictures starts at 8, and here all systems share the whole range 8 to 12
    // instead of taking a frame each. The upper end is not shown, so 11 is the highest picture.
    pm->Play({}, 2, 0);
    for (FxSystem* s : pm->m_ListParticle) {
      EXPECT_FLOAT_EQ(s->frameLow, 8.f / 12);
      EXPECT_FLOAT_EQ(s->frameHigh, 12.f / 12);
      EXPECT_GE(s->shownFrame(), 8);
      EXPECT_LE(s->shownFrame(), 11);
    }
  }
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  pm->Play({}, 3, 0);  // 12 + 4 > 12: shrinks to its first frame
  EXPECT_TRUE(log.Contains("이펙트 이미지의 갯수를 벗어난 범위가 입력됨.TestBundle"));
  EXPECT_FLOAT_EQ(pm->m_ListParticle[0]->frameLow, 1.f);
  EXPECT_FLOAT_EQ(pm->m_ListParticle[0]->frameHigh, 1.f);
}

TEST_F(Bundles, ABundleWithoutSheetSettingsLogsAndStillPlays) {
  for (auto [systems, total, perIndex] : {std::tuple{0, 12, 4}, {2, 0, 4}, {2, 12, 0}}) {
    ParticleManager* pm = Make(systems, total, perIndex);
    eng::LogCapture log;
    pm->Play({}, 0, 0);
    EXPECT_TRUE(log.Contains("EffectManager가 세팅되지 않았습니다. : TestBundle"));
    EXPECT_TRUE(pm->activeSelf());
    // With no systems there is nothing to wait for, so one frame is enough; otherwise the 0.2 s
    // duration and 0.3 s lifetime must pass.
    Run(systems ? 0.5 : 1.0 / 60);
    EXPECT_FALSE(pm->activeSelf()) << systems << " " << total << " " << perIndex;
  }
}

TEST_F(Bundles, ReturnsAfterItsLongestSystemAndKeepsAlphaWhenTinted) {
  ParticleManager* pm = Make(2, 12, 1);
  pm->m_ListParticle[0]->settings.duration = 1.0f;
  pm->m_ListParticle[0]->settings.lifetimeMax = 0.5f;
  pm->m_ListParticle[1]->settings.duration = 0.8f;
  pm->m_ListParticle[1]->settings.lifetimeMax = 1.2f;
  pm->m_ListParticle[1]->settings.colorStart = {1, 1, 1, 0.5f};
  pm->Play({1, 2, 3}, eng::Color{1, 0, 0, 1}, -2);
  // The systems last 1.0 + 0.5 = 1.5 s and 0.8 + 1.2 = 2.0 s. The larger sum counts, though the
  // first system has the longer duration.
  EXPECT_FLOAT_EQ(pm->DestroyItem, 2.0f);
  // The last argument of Play is added to the depth: 3 + -2 = 1.
  EXPECT_EQ(pm->position(), (eng::Vec3{1, 2, 1}));
  EXPECT_EQ(pm->m_ListParticle[1]->settings.colorStart, (eng::Color{1, 0, 0, 0.5f}));
  EXPECT_FALSE(pm->m_ListParticle[0]->sheetAnimation);
  Run(1.98);
  EXPECT_TRUE(pm->activeSelf());
  Run(0.05);
  EXPECT_FALSE(pm->activeSelf());
}

TEST_F(Bundles, RestoreTimesOfTheSelfReturningObjects) {
  auto* r = eng::Node::Create<EffectRestore>("Text", nullptr);
  r->SetActive(false);
  r->SetActive(true);  // shown: back after RestoreTime (1 s)
  Run(0.5);
  r->SetRestoreTime(1.1f);  // replaces that return
  // By now 1.1 s have passed since activation, so the first return, due at 1 s, was really
  // dropped. The new time counts from the call, due at 0.5 + 1.1 = 1.6 s, just before the last
  // check at 1.65 s.
  Run(0.6);
  EXPECT_TRUE(r->activeSelf());
  Run(0.55);
  EXPECT_FALSE(r->activeSelf());
}

TEST_F(Bundles, AnimatorRestoreReturnsAtTheEndOfItsClip) {
  auto* r = eng::Node::Create<AnimatorRestore>("Heroine", nullptr);
  // Kept inactive until the clip is in place, so that the activation below finds the animator and
  // its 1.5 s.
  r->SetActive(false);
  auto* anim = r->AddChild<eng::Animator>("Animator");
  anim->AddState("Show", 1.5);
  anim->SetDefaultState("Show");
  r->SetActive(true);
  Run(1.45);
  EXPECT_TRUE(r->activeSelf());
  Run(0.1);
  EXPECT_FALSE(r->activeSelf());
}

TEST_F(Bundles, DefaultBurstStandsAtDepthMinusOneAndReturnsAfterOneAndAHalfSeconds) {
  ItemEffect* e = fx->GetDefaultEffect();
  ASSERT_NE(e, nullptr);
  e->DefaultBrustEffect({1, 1, 5}, ColorType::BLUE);
  EXPECT_EQ(e->position(), (eng::Vec3{1, 1, -1}));
  EXPECT_FLOAT_EQ(e->brustRing->settings.sizeStart, 1.2f);
  const eng::Color blue = EffectManager::DisplayColor(ColorType::BLUE);
  EXPECT_FLOAT_EQ(e->Powder->settings.colorStart.b, blue.b);
  EXPECT_TRUE(e->Flash->IsAlive());
  Run(1.48);
  EXPECT_TRUE(e->activeSelf());
  Run(0.05);
  EXPECT_FALSE(e->activeSelf());
}

}  // namespace
