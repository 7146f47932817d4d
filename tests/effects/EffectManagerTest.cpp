/*
 * Drives the effect spawner through its public calls, then finds what it lent by searching the
 * scene for active objects of a kind or template name. The checks cover colour and sheet frame,
 * depth in front of the board, callbacks, and the moment each object goes back to the pool. Timed
 * tests place their checks a few frames before and after the expected moment, and Run rounds its
 * seconds to whole frames, so changing a duration means working out the frame counts again.
 */
#include <gtest/gtest.h>

#include "effects/ItemEffect.h"
#include "effects/LineEffect.h"
#include "effects/RainbowConvertEffect.h"
#include "effects/SignEffect.h"
#include "effects/TwinLineEffect.h"
#include "board/GamePorts.h"
#include "board/MatchManagerBase.h"
#include "engine/Debug.h"
#include "engine/Sprite.h"
#include "tests/effects/EffectTestSupport.h"

namespace {

using Spawner = EffectScene;
// Error text that GetColor logs for a colour it has no entry for; the tests search the captured
// log for it.
constexpr const char* kBadColour = "여기를 타는건 문제 있음!!";

// None and Rnd both come out white, but only Rnd is an error. The count is therefore read straight
// after None, before Rnd adds its message.
TEST_F(Spawner, DisplayColours) {
  eng::LogCapture log;
  EXPECT_EQ(fx->GetColor(ColorType::None), eng::Color::white());
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
  EXPECT_EQ(fx->GetColor(ColorType::RED), eng::Color::FromRGBA(0xFF3737FF));
  EXPECT_EQ(fx->GetColor(ColorType::ORANGE), eng::Color::FromRGBA(0xFF9F26FF));
  EXPECT_EQ(fx->GetColor(ColorType::Rnd), eng::Color::white());
  EXPECT_TRUE(log.Contains(kBadColour));
  // the board reaches the same table through its port
  GamePorts ports;
  // SetPorts has to run before EffectsPort::Get, which then hands out this spawner.
  ports.effects = fx;
  eng::Node::Create<MatchManagerBase>("MatchManager", nullptr)->SetPorts(ports);
  EXPECT_EQ(EffectsPort::Get().GetColor(ColorType::BLUE), eng::Color::FromRGBA(0x1EBEFFFF));
}

TEST_F(Spawner, PlayRequestsStandTwoUnitsNearerOnTheirSheetIndex) {
  struct Case { ColorType colour; int first; };
  // The two particles of a bundle show neighbouring frames: RED shows 0 and 1, ORANGE 10 and 11.
  for (const Case& c : {Case{ColorType::RED, 0}, Case{ColorType::ORANGE, 10}}) {
    fx->PieceEffect({0.72f, -1.44f, 0}, c.colour);
    std::vector<ParticleManager*> live = LiveBundles("PF_DefaultPiece");
    ASSERT_FALSE(live.empty());
    // The RED bundle may still be playing when ORANGE is lent, so the last one found is the one to
    // check.
    ParticleManager* pm = live.back();
    EXPECT_EQ(pm->position(), (eng::Vec3{0.72f, -1.44f, -2}));
    EXPECT_EQ(pm->m_ListParticle[0]->shownFrame(), c.first);
    EXPECT_EQ(pm->m_ListParticle[1]->shownFrame(), c.first + 1);
    EXPECT_EQ(pm->parent(), fx->Root());
  }
  eng::LogCapture log;
  fx->BombEffect({}, ColorType::Rnd);
  EXPECT_TRUE(log.Contains(kBadColour));
  EXPECT_EQ(LiveBundles("PF_BombEffect").size(), 1u);  // still plays
}

TEST_F(Spawner, BottleBreaksPlayTwoBundles) {
  // Each pair is the frame of the first and of the second bundle: index 0 plays frames 0 and 2,
  // index 1 plays 1 and 3.
  for (auto [index, second] : {std::pair{0, 2}, std::pair{1, 3}}) {
    fx->BottleEffect({}, index);
    std::vector<ParticleManager*> live = LiveBundles("PF_BottleEffect");
    ASSERT_GE(live.size(), 2u);
    EXPECT_EQ(live[live.size() - 2]->m_ListParticle[0]->shownFrame(), index);
    EXPECT_EQ(live.back()->m_ListParticle[0]->shownFrame(), second);
    // Gives this pair two seconds to finish before the next index is played.
    Run(2);
  }
}

TEST_F(Spawner, LineParticlesStandOneUnitNearerAndPointAlongTheirLine) {
  fx->LineParticleCRB({1, 1, 0});
  fx->LineParticleXL({1, 1, 0});
  std::vector<ParticleManager*> live = LiveBundles("PF_LineParticle");
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->position(), (eng::Vec3{1, 1, -1}));
  EXPECT_FLOAT_EQ(live[0]->localRotation(), 315);  // down and to the right
  EXPECT_FLOAT_EQ(live[1]->localRotation(), 180);
}

TEST_F(Spawner, DefaultEffectsArePreparedAndGrowOnDemand) {
  // The pool is asked by the template's address, so this must point at the entry inside Templates
  // and not at a copy.
  const PoolTemplate* t = &fx->Templates.at("PF_DefaultEffect");
  EXPECT_EQ(pool->PoolSize(t), EffectManager::kPreparedDefaultEffects);
  std::vector<ItemEffect*> lent;
  for (int i = 0; i < 51; ++i) lent.push_back(fx->GetDefaultEffect());
  // One object for each loan and none to spare: the pool grows only as far as the loans require.
  EXPECT_EQ(pool->PoolSize(t), 51);
  for (ItemEffect* e : lent) e->SwitchEffect(e);
  Run(1.05);
  for (ItemEffect* e : lent) EXPECT_FALSE(e->activeSelf());
}

TEST_F(Spawner, AMissingTemplateIsLoggedOnceAndNothingPlays) {
  fx->Templates.erase("PF_SmokeEffect");
  fx->Templates.erase("PF_RainbowConvertEffect");
  eng::LogCapture log;
  fx->SmokeEffect({});
  fx->SmokeEffect({});
  // Counted before the link below is requested, since its template is missing too and may log an
  // error of its own.
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("PF_SmokeEffect"));
  // a link that cannot be shown still lands, so no ability waits for ever
  bool landed = false;
  auto* a = eng::Node::Create<eng::Node>("a", nullptr);
  // No frame is stepped before the check, so the callback has to run inside this call.
  fx->RainbowConvertEffect(a, a, 0.2f, ColorType::RED, [&] { landed = true; });
  EXPECT_TRUE(landed);
}

TEST_F(Spawner, ButterflyEffectFollowsItsPieceAndComesBackWithIt) {
  auto* piece = eng::Node::Create<eng::Node>("piece", nullptr);
  piece->setPosition({2, 3, 0});
  fx->ButterflyEffect(piece, ColorType::GREEN);
  std::vector<ParticleManager*> live = LiveBundles("PF_ButterflyEffect");
  ASSERT_EQ(live.size(), 1u);
  ParticleManager* pm = live[0];
  EXPECT_EQ(pm->parent(), piece);
  EXPECT_EQ(pm->position(), (eng::Vec3{2, 3, 0}));
  // the piece goes away first: the effect does not stay lent under it
  piece->SetActive(false);
  // Three frames are enough for the effect to leave its hidden parent and stand under the pool
  // again.
  Run(0.05);
  EXPECT_FALSE(pm->activeSelf());
  EXPECT_EQ(pm->parent(), pool);
}

TEST_F(Spawner, ALevelStartEndsEveryLiveEffectAndTheNextUseStartsClean) {
  fx->BombBombEffect({});
  fx->LineXEffect({}, ColorType::RED);
  fx->SmokeEffect({});
  ASSERT_FALSE(Live<PooledEffect>().empty());
  pool->Restore_All();
  EXPECT_TRUE(Live<PooledEffect>().empty());
  // the same objects lent again run their own times only
  fx->SmokeEffect({});
  ParticleManager* smoke = LiveBundles("PF_SmokeEffect").at(0);
  // DestroyItem is the bundle's life in seconds; the checks fall about 0.05 s before and after it.
  const float span = smoke->DestroyItem;
  Run(span - 0.05);
  EXPECT_TRUE(smoke->activeSelf());
  Run(0.1);
  EXPECT_FALSE(smoke->activeSelf());
}

// ---- links, flash, ghost ----

TEST_F(Spawner, LinkCallsBackOnArrivalAndReturnsLater) {
  auto* from = eng::Node::Create<eng::Node>("from", nullptr);
  auto* to = eng::Node::Create<eng::Node>("to", nullptr);
  to->setPosition({3, 0, 0});
  // Stays negative until the callback runs, which lets the check at 0.18 s tell "not yet landed"
  // from a landing time.
  double landedAt = -1;
  const double start = eng::Time::time();
  fx->RainbowConvertEffect(from, to, 0.2f, ColorType::ORANGE, [&] { landedAt = eng::Time::time() - start; });
  std::vector<RainbowConvertEffect*> links = Live<RainbowConvertEffect>();
  ASSERT_EQ(links.size(), 1u);
  RainbowConvertEffect* link = links[0];
  EXPECT_EQ(link->WorldModule->shownFrame(), 5);  // ORANGE: the last sixth
  // The source is lifted by 0.15 towards the viewer while its link is in flight, and lowered again
  // on landing.
  EXPECT_FLOAT_EQ(from->position().z, -0.15f);
  // The runs end at frames 11, 13, 29 and 31. Landing at 0.2 s is frame 12 and the return at about
  // 0.5 s is frame 30, so each event has a check on either side.
  Run(0.18);
  EXPECT_LT(landedAt, 0);
  Run(0.04);
  EXPECT_NEAR(landedAt, 0.2, 1e-9);
  EXPECT_NEAR(link->position().x, 3, 1e-4);
  EXPECT_NEAR(link->position().z, -0.5, 1e-4);
  EXPECT_FLOAT_EQ(from->position().z, 0);  // the lift does not build up
  EXPECT_TRUE(link->activeSelf());
  Run(0.27);
  EXPECT_TRUE(link->activeSelf());
  Run(0.04);
  EXPECT_FALSE(link->activeSelf());
}

TEST_F(Spawner, LinksFromOneObjectLiftItOnceEachAndPutItBack) {
  auto* from = eng::Node::Create<eng::Node>("booster cell", nullptr);
  std::vector<eng::Node*> targets;
  for (int i = 0; i < 3; ++i) {
    targets.push_back(eng::Node::Create<eng::Node>("t", nullptr));
    fx->RainbowConvertEffect(from, targets.back(), 0.4f, ColorType::Rnd, nullptr);
  }
  // Three links at 0.15 each add up to 0.45. Each must take back only its own share, or the source
  // would end off its starting depth.
  EXPECT_NEAR(from->position().z, -0.45f, 1e-5);
  Run(0.45);
  EXPECT_NEAR(from->position().z, 0, 1e-5);
}

TEST_F(Spawner, ALinkEndedEarlyStillLetsItsAbilityGoOn) {
  auto* from = eng::Node::Create<eng::Node>("from", nullptr);
  auto* to = eng::Node::Create<eng::Node>("to", nullptr);
  int landed = 0;
  fx->RainbowConvertEffect(from, to, 0.5f, ColorType::RED, [&] { ++landed; });
  Run(0.1);
  // Six frames into a flight of thirty. Ending the link here must still run the callback and undo
  // the lift, and the long run afterwards shows that the callback does not come a second time.
  pool->Restore_All();  // a level start in mid-flight
  Run(0.05);
  EXPECT_EQ(landed, 1);
  EXPECT_FLOAT_EQ(from->position().z, 0);
  Run(1);
  EXPECT_EQ(landed, 1);  // once
  // a None link shows the white picture, not a frame before the sheet
  fx->RainbowConvertEffect(from, to, 0.2f, ColorType::None, nullptr);
  EXPECT_EQ(Live<RainbowConvertEffect>().at(0)->WorldModule->settings.sprite, "link_white");
}

TEST_F(Spawner, SignFlashBlinksUntilItsTimeAndFollowsThePiece) {
  auto* piece = eng::Node::Create<eng::Sprite>("piece", nullptr, "Board", "bomb_red", eng::Vec2{0.6f, 0.6f});
  piece->setPosition({1, 2, 0});
  const double start = eng::Time::time();
  fx->SignEffect(piece, 0.5f);
  std::vector<SignEffect*> live = Live<SignEffect>();
  ASSERT_EQ(live.size(), 1u);
  SignEffect* s = live[0];
  EXPECT_EQ(s->m_Sr->spriteName(), "bomb_red");
  EXPECT_EQ(s->m_Sr->color(), eng::Color::black());
  Run(0.1);
  EXPECT_GT(s->m_Sr->color().r, 0.95f);  // white at 0.1 s
  Run(0.1);
  EXPECT_LT(s->m_Sr->color().r, 0.05f);  // black again at 0.2 s
  piece->setPosition({2, 2, 0});
  engine->Step();
  EXPECT_NEAR(s->position().x, 2, 1e-5);
  // Just in front of the piece, which stands at 0, so the flash covers its picture.
  EXPECT_NEAR(s->position().z, -0.01, 1e-5);
  while (s->activeSelf() && eng::Time::time() - start < 1) engine->Step();
  // Never shorter than the time asked for, and at most one and a half frames longer.
  EXPECT_GE(eng::Time::time() - start, 0.5);
  EXPECT_LT(eng::Time::time() - start, 0.5 + 1.5 / 60);
}

TEST_F(Spawner, GhostLandsTwoUnitsNearerThanItsTargetAndReturnsAfterOneSecond) {
  auto* from = eng::Node::Create<eng::Node>("ghost piece", nullptr);
  auto* to = eng::Node::Create<eng::Node>("target", nullptr);
  to->setPosition({5, -3, 0});
  fx->GhostEffect(from, to);
  GhostEffect* g = Live<GhostEffect>().at(0);
  // 59 frames here and two more below, so the return at frame 60 lies between the checks.
  Run(0.99);
  EXPECT_TRUE(g->activeSelf());
  EXPECT_NEAR(g->position().z, -2, 0.1);
  Run(0.03);
  EXPECT_FALSE(g->activeSelf());
}

TEST_F(Spawner, EffectsStandInFrontOfTheBoardInTheirOrder) {
  // pieces stand at 0; line bursts, beams, plays and the combination burst nearer, in that order
  fx->LineParticleXR({});
  fx->LineXEffect({}, ColorType::RED);
  fx->SmokeEffect({});
  fx->CombineBrust_Sprite({}, ColorType::RED, false);
  // A lower z is nearer the viewer. The depths are read before any frame is stepped, so they are
  // the starting ones, and at(0) throws if an effect was not lent.
  const float line = LiveBundles("PF_LineParticle").at(0)->position().z;
  const float beam = Live<TwinLineEffect_test>().at(0)->position().z;
  const float play = LiveBundles("PF_SmokeEffect").at(0)->position().z;
  const float burst = Live<LineEffect>().at(0)->position().z;
  EXPECT_FLOAT_EQ(line, -1);
  EXPECT_FLOAT_EQ(beam, -1.5f);
  EXPECT_FLOAT_EQ(play, -2);
  EXPECT_FLOAT_EQ(burst, -2.5f);
}

}  // namespace
