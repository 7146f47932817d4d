/*
 * Checks how the butterfly and rainbow pieces look over time, and when the link effect between two
 * cells lands. Each test starts from an empty board and steps the engine at sixty frames a second,
 * so durations are checked as frame counts. A helper turns an animation into the list of pictures
 * it showed. Pieces come from a pool, so using one again must bring back its starting look.
 */
#include <gtest/gtest.h>

#include "board/BoardArt.h"
#include "board/EffectsPort.h"
#include "board/ItemKinds.h"
#include "engine/Atlas.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "tests/board/BoardTestSupport.h"

namespace {

class SpecialLooks : public BoardScene {
 protected:
  void SetUp() override {
    BoardScene::SetUp();
    LayOutEmpty();
  }
  // Uses the same cell each time, so a second call replaces the first butterfly. A wrong type is
  // reported here but null is still returned, which is why callers assert on the result before
  // using it.
  Item_ButterFly* Butterfly(ColorType c) {
    auto* b = dynamic_cast<Item_ButterFly*>(Put(4, 4, ItemType::Butterfly, c));
    EXPECT_NE(b, nullptr);
    return b;
  }
  // The pictures shown, one entry per change, over `frames` frames.
  std::vector<std::string> Shown(Item* p, int frames) {
    // Begins with the picture shown before the first step. At 20 pictures a second each one lasts
    // three engine frames, so checking after every step misses none.
    std::vector<std::string> out{p->SpriteRender->picture()};
    for (int i = 0; i < frames; ++i) {
      engine->Step();
      if (p->SpriteRender->picture() != out.back()) out.push_back(p->SpriteRender->picture());
    }
    return out;
  }
};

TEST_F(SpecialLooks, EveryButterflyFrameHasItsPicture) {
  Item_ButterFly* b = Butterfly(ColorType::RED);
  ASSERT_TRUE(b);
  // One list for each of the six colours, found by the colour's number less one.
  ASSERT_EQ(b->allIdleSpriteLists.size(), 6u);
  ASSERT_EQ(b->allFlySpriteLists.size(), 6u);
  for (const auto* lists : {&b->allIdleSpriteLists, &b->allFlySpriteLists})
    for (const auto& frames : *lists) {
      EXPECT_GT(frames.size(), 2u);
      for (const std::string& f : frames) {
        // A picture name is the atlas and the entry joined by a slash: "Board/butterfly_red" is
        // looked up as "butterfly_red" in "Board".
        const auto slash = f.find('/');
        ASSERT_NE(slash, std::string::npos) << f;
        EXPECT_TRUE(eng::Atlas::Has(f.substr(0, slash), f.substr(slash + 1))) << f;
      }
    }
}

TEST_F(SpecialLooks, IdleAnimationFlapsItsColourOnceEveryFourSeconds) {
  const std::vector<std::pair<ColorType, std::string>> table = {{ColorType::RED, "Board/butterfly_red"},
                                                                {ColorType::PURPLE, "Board/butterfly_purple"}};
  for (const auto& [colour, base] : table) {
    Item_ButterFly* b = Butterfly(colour);
    ASSERT_TRUE(b && b->SpriteAnimation);
    EXPECT_FLOAT_EQ(b->SpriteAnimation->fps(), 20.f);
    EXPECT_FALSE(b->SpriteAnimation->loop());
    const std::vector<std::string> flap = {base, base + "_1", base + "_2", base + "_1", base};
    EXPECT_EQ(Shown(b, 60), flap) << base;  // 5 frames at 20 a second, then it rests
    EXPECT_FALSE(b->SpriteAnimation->isPlaying());
    // The flap starts again 240 frames after it began. 60 have passed, so 179 more stop at frame
    // 239, where it must still rest, and the next single step must start it.
    engine->StepFrames(4 * 60 - 60 - 1);
    EXPECT_FALSE(b->SpriteAnimation->isPlaying());
    engine->Step();
    EXPECT_TRUE(b->SpriteAnimation->isPlaying()) << base;
  }
}

// None has no frame list to play, so the piece logs and keeps its picture. 300 frames reach past
// the four-second mark at which a coloured butterfly flaps again.
TEST_F(SpecialLooks, ColourlessButterflyLogsAndStaysStill) {
  eng::LogCapture log;
  Item_ButterFly* b = Butterfly(ColorType::None);
  ASSERT_TRUE(b && b->SpriteAnimation);
  EXPECT_TRUE(log.Contains("ButterFlySprite Color is NONE"));
  const std::string shown = b->SpriteRender->picture();
  engine->StepFrames(300);
  EXPECT_FALSE(b->SpriteAnimation->isPlaying());
  EXPECT_EQ(b->SpriteRender->picture(), shown);
}

TEST_F(SpecialLooks, FlyAnimationLoopsAndEndsTheIdleOne) {
  Item_ButterFly* b = Butterfly(ColorType::GREEN);
  ASSERT_TRUE(b && b->SpriteAnimation);
  b->PlayFlyAnimation();
  EXPECT_TRUE(b->SpriteAnimation->loop());
  EXPECT_EQ(b->SpriteAnimation->frames(), b->allFlySpriteLists[size_t(ToInt(ColorType::GREEN) - 1)]);
  // Five seconds outlast the idle animation's four-second wait, so an idle flap still scheduled
  // would show up as a changed frame list. 300 frames at three per picture make about 100 changes,
  // and the bound of 90 leaves some slack.
  const std::vector<std::string> shown = Shown(b, 5 * 60);
  // four frames at 20 a second for 5 s: the cycle again and again
  EXPECT_GT(shown.size(), 90u);
  // The cycle has four pictures, so the fifth entry is the first one again.
  EXPECT_EQ(shown[4], shown[0]);
  EXPECT_TRUE(b->SpriteAnimation->isPlaying());
  EXPECT_EQ(b->SpriteAnimation->frames(), b->allFlySpriteLists[size_t(ToInt(ColorType::GREEN) - 1)]);
  // a new use of the piece rests its wings again
  b->Init(At(4, 4), ItemType::Butterfly, ColorType::GREEN, 0, false);
  EXPECT_FALSE(b->SpriteAnimation->loop());
}

TEST_F(SpecialLooks, RainbowGlowIsOnAndInPlaceOnEveryUse) {
  auto* r = dynamic_cast<Item_Rainbow*>(Put(3, 3, ItemType::Rainbow, ColorType::None));
  ASSERT_TRUE(r && r->auraEffect);
  // a use that ended mid-burst: grown, turned, glow lifted and stopped
  r->setLocalScale({0.f, 0.f, 0.f});
  r->SpriteRender->setLocalRotation(200);
  r->auraEffect->setLocalPosition({0, 0, -2.4f});
  r->auraEffect->setLocalScale({1.5f, 1.5f, 1.5f});
  r->auraEffect->SetActive(false);
  // Putting another piece in the cell sends the rainbow back to the pool with its altered state,
  // ready to be lent out by the next Put.
  Put(3, 3, ItemType::Normal, ColorType::RED);
  auto* again = dynamic_cast<Item_Rainbow*>(Put(3, 3, ItemType::Rainbow, ColorType::None));
  ASSERT_EQ(again, r);  // the pool lends the same object back
  EXPECT_EQ(r->localScale(), (eng::Vec3{1, 1, 1}));
  EXPECT_EQ(r->SpriteRender->localRotation(), 0.f);
  EXPECT_TRUE(r->auraEffect->activeInHierarchy());
  EXPECT_EQ(r->auraEffect->localPosition(), (eng::Vec3{0, 0, 0.1f}));
  EXPECT_EQ(r->auraEffect->localScale(), (eng::Vec3{1, 1, 1}));
  EXPECT_FLOAT_EQ(r->auraEffect->rotationOverLifetime, 0.11111111f);
  // Being active is not enough: after half a second the glow must also have particles, which shows
  // that it was started again.
  engine->StepFrames(30);
  EXPECT_GT(r->auraEffect->particleCount(), 0);
}

// The stand-in link keeps the time it was given, whatever happens to its ends.
TEST_F(SpecialLooks, LinkLandsItsSecondsLaterEvenWhenItsTargetWent) {
  struct Case {
    const char* name;
    bool withTarget;
    bool targetLeaves;
    // 0.2 seconds at sixty frames a second are 12 frames. Without a target the callback runs
    // inside the request itself, hence 0.
    int wantFrame;  // frames after the request; 0: at once
  };
  const std::vector<Case> table = {{"plain", true, false, 12}, {"target left", true, true, 12}, {"no target", false, false, 0}};
  for (const Case& c : table) {
    Item* to = c.withTarget ? Put(2, 2, ItemType::Normal, ColorType::BLUE) : nullptr;
    // Read before the request, so that a callback run at once measures 0; -1 stands for not landed
    // yet.
    const int64_t from = eng::Time::frameCount();
    int landed = -1;
    EffectsPort::Get().RainbowConvertEffect(At(0, 0), to, 0.2f, ColorType::BLUE,
                                               [&] { landed = int(eng::Time::frameCount() - from); });
    if (c.wantFrame == 0) {
      EXPECT_EQ(landed, 0) << c.name;
      continue;
    }
    EXPECT_EQ(landed, -1) << c.name;
    // Three frames in, the link is still under way when its target is destroyed. The 30 that
    // follow run well past frame 12, so the callback, which refers to locals of this round, has
    // run before they go.
    engine->StepFrames(3);
    if (c.targetLeaves) At(2, 2)->DestroyItem();
    engine->StepFrames(30);
    EXPECT_EQ(landed, c.wantFrame) << c.name;
  }
}

}  // namespace
