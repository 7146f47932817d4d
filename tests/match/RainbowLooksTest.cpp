#include "board/ItemKinds.h"
#include "tests/match/AbilityTestSupport.h"

namespace {

class RainbowLooks : public AbilityScene {};

// The shake moves only the drawing: the piece never leaves its cell, and once
// the burst has gone off it stands there as before, also when a layer kept it.
TEST_F(RainbowLooks, ShakenTargetEndsOnItsCellAtFullSize) {
  Put(4, 4, ItemType::Rainbow, ColorType::None);
  Item* red = Put(5, 4, ItemType::Normal, ColorType::RED);
  Item* kept = Put(1, 7, ItemType::Normal, ColorType::RED);
  At(1, 7)->GenPanel(PanelType::IceBlock, 2, 0, std::nullopt);
  Pair(red, At(4, 4)->item);
  watch.taking = false;  // real hits: the ice keeps its piece
  const eng::Vec3 place = At(1, 7)->GetPosition();
  int doneAt = -1;
  AbilityRoutines::Ability_RainbowNormal(At(4, 4), [&] { doneAt = int(eng::Time::frameCount() - start); });
  Run(47);  // the beams land at 0.7 s, the shake grows the piece 0.1 s later
  EXPECT_EQ(kept->localScale(), (eng::Vec3{1, 1, 1}));
  bool moved = false, grew = false, turned = false;
  for (int f = 47; f < 90; ++f) {
    Run(1);
    EXPECT_EQ(kept->position(), place) << f;
    grew = grew || kept->localScale().x > 1.01f;
    turned = turned || std::abs(kept->SpriteRender->localRotation()) > 1.f;
    moved = moved || kept->SpriteRender->localPosition().x != 0.f;
  }
  EXPECT_TRUE(grew && turned && moved);
  Run(30);
  EXPECT_EQ(doneAt, 91);
  ASSERT_EQ(At(1, 7)->item, kept);
  EXPECT_EQ(At(1, 7)->GetPanel(PanelType::IceBlock)->Grade, 1);
  EXPECT_EQ(kept->position(), place);
  EXPECT_EQ(kept->localScale(), (eng::Vec3{1, 1, 1}));
  EXPECT_EQ(kept->SpriteRender->localPosition(), (eng::Vec3{0, 0, 0}));
  EXPECT_FLOAT_EQ(std::fmod(kept->SpriteRender->localRotation(), 360.f), 0.f);
}

// Each hop waits for its beam (0.16 s) and converts its cell as it lands.
TEST_F(RainbowLooks, ConversionConvertsEachCellAsItsBeamLands) {
  Item* rainbow = Put(4, 4, ItemType::Rainbow, ColorType::None);
  Item* partner = Put(4, 5, ItemType::Bomb, ColorType::GREEN);
  const std::vector<std::pair<int, int>> plain = {{0, 0}, {3, 1}, {8, 6}};
  for (auto [x, y] : plain) Put(x, y, ItemType::Normal, ColorType::GREEN);
  Pair(rainbow, partner);
  AbilityRoutines::Ability_RainbowConvert(At(4, 4), ItemType::Bomb);
  std::vector<int> converted;
  for (int f = 1; f <= 120 && hits.empty(); ++f) {
    Run(1);
    int bombs = 0;
    for (auto [x, y] : plain) bombs += At(x, y)->item && At(x, y)->item->itemType == ItemType::Bomb;
    if (bombs > int(converted.size())) converted.push_back(f);
  }
  // one chain after 0.2 s: a cell every 0.16 s, the burst 0.7 s after the last
  EXPECT_EQ(converted, (std::vector<int>{22, 32, 42}));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().frame, 85);
}

}  // namespace
