// The match step's shortcuts against the long way: played levels, the same
// swaps, once with the shortcuts and once without, and every frame of the two
// must show the same board (pieces and where they stand, the cells' marks,
// the falls' speeds, the score), the pieces scaled alike to within rounding
// (the landing squash reckons its steps' shares its own way).
#include <algorithm>
#include <cstring>
#include <random>

#include "board/BoardPreview.h"
#include "match/ItemDrop.h"
#include "match/MoveSearch.h"
#include "match/ProcessBase.h"
#include "tests/match/MatchTestSupport.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

class MatchStepShortcutsTest : public MatchScene {
 protected:
  static void SetShortcuts(bool on) {
    ItemDrop::SetDirectStarts(on);
    ItemDrop::SetOneTweenSquash(on);
    Process_Match::SetMarkClock(on);
  }

  struct Frame {
    std::vector<uint32_t> exact;
    std::vector<float> scales;
  };

  Frame FrameOf() const {
    Frame frame;
    std::vector<uint32_t>& f = frame.exact;
    f.push_back(uint32_t(mm->GameScore));
    f.push_back(uint32_t(mm->CurrentStepType));
    for (Board* b : mm->Boards) {
      f.push_back(uint32_t(b->IsPlayingDropAnim) | uint32_t(b->CanMatch) << 1 | uint32_t(b->IsItemExploding) << 2 |
                  uint32_t(b->PanelExplodingCount) << 3 | uint32_t(b->DropDir()) << 8);
      Item* p = b->item;
      if (!p) continue;
      f.push_back(uint32_t(p->itemType) | uint32_t(p->color) << 8 | uint32_t(p->isPlayingDropAni) << 16);
      const eng::Vec3 at = p->position(), s = p->localScale();
      for (float v : {at.x, at.y, at.z}) f.push_back(Bits(v));
      frame.scales.insert(frame.scales.end(), {s.x, s.y, s.z});
      if (ItemDrop* d = ItemDrop::Of(p))
        for (float v : {d->currentSpeed, d->currentCreatedSpeed, d->Accel}) f.push_back(Bits(v));
    }
    return frame;
  }

  // Plays the levels from one seed, a few swaps each (picked by a seeded
  // stream among the legal ones), recording every frame.
  std::vector<Frame> Run(bool shortcuts) {
    SetShortcuts(shortcuts);
    eng::Random::SeedAll(97);
    std::mt19937 rng(5);
    std::vector<Frame> frames;
    std::vector<movesearch::Swap> legal;
    // stage 23 has portals and holes, 28 its own gravity, 31 belts, 51 generators
    for (const char* stage : {"1", "23", "28", "31", "51"}) {
      std::optional<LevelData> level = LoadLevelArgument(stage);
      if (!level) {
        ADD_FAILURE() << stage;
        break;
      }
      mm->StartGame(*level);
      for (int m = 0; m <= 6; ++m) {
        for (int f = 0; f < 900 && (f < 2 || !Idle()); ++f) {
          if (mm->CurrentMatchState == MatchState::PrepareGame && f == 2) mm->ChangeMatchState(MatchState::Playing);
          engine->Step();
          frames.push_back(FrameOf());
        }
        if (m == 6 || !Idle()) break;
        movesearch::FindSwaps(mm->SearchSnapshot(), legal);
        if (legal.empty()) break;
        const movesearch::Swap w = legal[rng() % legal.size()];
        Drag(w.from % MatchDefine::MaxX, w.from / MatchDefine::MaxX, w.to % MatchDefine::MaxX, w.to / MatchDefine::MaxX);
      }
    }
    SetShortcuts(true);
    return frames;
  }
};

TEST_F(MatchStepShortcutsTest, PlayedLevelsShowTheSameFramesAsTheLongWay) {
  Run(true);  // the scene's first level plays apart from later ones
  const auto fast = Run(true);
  const auto slow = Run(false);
  ASSERT_EQ(fast.size(), slow.size());
  int squashed = 0;  // frames with a piece out of shape
  for (size_t i = 0; i < fast.size(); ++i) {
    ASSERT_EQ(fast[i].exact, slow[i].exact) << "frame " << i;
    ASSERT_EQ(fast[i].scales.size(), slow[i].scales.size()) << "frame " << i;
    for (size_t k = 0; k < fast[i].scales.size(); ++k)
      ASSERT_NEAR(fast[i].scales[k], slow[i].scales[k], 1e-5f) << "frame " << i << ", scale " << k;
    squashed += std::any_of(slow[i].scales.begin(), slow[i].scales.end(), [](float v) { return v != 1 && v != 0; });
  }
  EXPECT_GT(fast.size(), 1500u);
  EXPECT_GT(squashed, 100);
}

}  // namespace
