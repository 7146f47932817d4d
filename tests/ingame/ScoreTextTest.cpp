// A score text's motion made as one tween against the same made of its five:
// frame by frame the labels swell, settle, rise and fade alike (to within
// rounding), and each is done on the same frame, at any time scale; one
// disabled on the way ends silently either way.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "ingame/UIInGame.h"

namespace {

struct Played {
  eng::Label* label;
  std::shared_ptr<int> doneAt = std::make_shared<int>(-1);
};

TEST(ScoreTextMotion, OneTweenMovesTheLabelAsItsFiveDo) {
  eng::Engine engine;
  int frame = 0;
  auto start = [&](bool oneTween, eng::Vec3 at, float alpha) {
    UIInGame::SetOneTweenScoreText(oneTween);
    Played p{eng::Node::Create<eng::Label>("score", nullptr)};
    p.label->setLocalPosition(at);
    p.label->setLocalScale({0, 0, 1});
    p.label->setAlpha(alpha);
    UIInGame::PlayScoreTextMotion(p.label, at.y + 0.4f).OnComplete([&frame, d = p.doneAt] { *d = frame; });
    return p;
  };
  // pairs: the long way, then one tween, from the same start
  std::vector<Played> played;
  played.reserve(6);
  for (auto [at, alpha] : {std::pair{eng::Vec3{1, 2, 0}, 1.f}, {eng::Vec3{-3, 0.5f, 1}, 0.6f}, {eng::Vec3{0, 0, 0}, 1.f}})
    for (bool oneTween : {false, true}) played.push_back(start(oneTween, at, alpha));
  UIInGame::SetOneTweenScoreText(true);
  for (frame = 1; frame <= 220; ++frame) {
    if (frame == 20) eng::Time::setTimeScale(0.5f);
    if (frame == 70) eng::Time::setTimeScale(1.f);
    if (frame == 45)  // the third pair goes back to a pool half way
      for (size_t i = 4; i < 6; ++i) played[i].label->SetActive(false);
    engine.Step();
    for (size_t i = 0; i < played.size(); i += 2) {
      const eng::Label *slow = played[i].label, *fast = played[i + 1].label;
      const eng::Vec3 ps = slow->localPosition(), pf = fast->localPosition();
      const eng::Vec3 ss = slow->localScale(), sf = fast->localScale();
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", pair " << i / 2);
      for (auto [a, b] : {std::pair{ps.x, pf.x}, {ps.y, pf.y}, {ps.z, pf.z}, {ss.x, sf.x}, {ss.y, sf.y}, {ss.z, sf.z},
                          {slow->alpha(), fast->alpha()}})
        ASSERT_NEAR(a, b, 1e-5f);
    }
  }
  eng::Time::setTimeScale(1.f);
  for (size_t i = 0; i < played.size(); i += 2) EXPECT_EQ(*played[i].doneAt, *played[i + 1].doneAt) << "pair " << i / 2;
  // 2.8 s, the first 50 frames at half speed: done, and the pair disabled never is
  EXPECT_GT(*played[0].doneAt, 168);
  EXPECT_GT(*played[2].doneAt, 168);
  EXPECT_EQ(*played[4].doneAt, -1);
  EXPECT_FLOAT_EQ(played[1].label->alpha(), 0.f);
  EXPECT_FLOAT_EQ(played[1].label->localPosition().y, 2.4f);
  EXPECT_FLOAT_EQ(played[1].label->localScale().x, 1.f);
}

}  // namespace
