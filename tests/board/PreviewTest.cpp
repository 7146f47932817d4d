/*
 * Builds a level as a preview and looks at what is drawn. The first test checks the nodes made,
 * and that a level without colours is refused with a logged reason. The others render for real:
 * one counts the warnings and placeholders for a missing picture, the other reads pixels at cell
 * centres. A pixel shows the last Render, so a change on the board is seen only after rendering
 * again.
 */
#include <gtest/gtest.h>

#include "BoardTestSupport.h"
#include "board/BoardArt.h"
#include "board/BoardPreview.h"
#include "board/EffectsPort.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Render.h"

namespace {

class Preview : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine;
  void SetUp() override {
    // Screen and cameras are static and outlive a test, so they are put back before each new
    // engine is made.
    eng::Screen::Reset();
    eng::Camera::ResetAll();
    engine = std::make_unique<eng::Engine>();
  }
  void TearDown() override { engine.reset(); }
};

TEST_F(Preview, LaysTheLevelOutUnderTheRootAndRefusesABrokenOne) {
  eng::Node* root = eng::Node::Create<eng::Node>("Preview", nullptr);
  auto level = LoadLevelArgument("1");
  ASSERT_TRUE(level);
  EXPECT_EQ(LoadLevelArgument(FixturePath("walls")), LoadLevelFile(FixturePath("walls")));
  eng::Node* field = BuildBoardPreview(*level, root);
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->IsChildOf(root));
  // 9 by 9 cells.
  EXPECT_EQ(Current<MatchManagerBase>()->Boards.size(), 81u);
  EXPECT_TRUE(Current<MatchManagerBase>()->GetBoard(4, 4)->item);
  LevelData broken = *level;
  // Works on a copy with its six colour flags turned off, which leaves no colour to spawn and
  // makes the build return null.
  broken.appearColor.assign(6, false);
  eng::LogCapture log;
  EXPECT_FALSE(BuildBoardPreview(broken, root));
  EXPECT_TRUE(log.Contains("Level preview refused: only 0 colour(s)"));
}

// A board picture with no art draws its stand-in and says so as any missing
// picture does: once a name, every draw recorded for the screen check.
TEST_F(Preview, AMissingBoardPictureIsToldOnceAName) {
  eng::Renderer renderer(eng::RenderOptions{});
  ASSERT_TRUE(renderer.ok());
  // The pictures are put at the centre of the board camera's view, so that they are in sight and
  // really drawn.
  const eng::Vec3 centre = eng::Camera::board().ScreenToWorldPoint(
      {float(renderer.outputWidth()) / 2, float(renderer.outputHeight()) / 2, 0});
  for (const char* name : {"Board/no_such_picture", "Board/no_such_picture", "Board/candy_red"}) {
    auto* p = eng::Node::Create<BoardPicture>("Picture", nullptr);
    p->ShowPicture(name);
    p->setSize({0.7f, 0.7f});
    p->setPosition({centre.x, centre.y, 0});
  }
  eng::LogCapture log;
  // Two nodes with the missing name over three frames make six placeholder draws but one warning.
  // The placeholder list covers a single frame and keeps both draws, so it holds 2.
  for (int frame = 0; frame < 3; ++frame) renderer.Render();
  std::vector<std::string> warnings;
  for (const auto& l : log.lines())
    if (l.level == eng::LogLevel::Warning) warnings.push_back(l.text);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Sprite 'Board/no_such_picture' is missing: drawing the placeholder");
  ASSERT_EQ(renderer.placeholdersLastFrame().size(), 2u);
  EXPECT_EQ(renderer.placeholdersLastFrame()[0].picture, "Board/no_such_picture");
}

TEST_F(Preview, DrawsPiecesOnTheBoardAndNothingOverHoles) {
  eng::Renderer renderer(eng::RenderOptions{});
  ASSERT_TRUE(renderer.ok());
  auto level = LoadLevelFile(FixturePath("holes"));
  ASSERT_TRUE(level);
  ASSERT_TRUE(BuildBoardPreview(*level, eng::Node::Create<eng::Node>("Preview", nullptr)));
  engine->Step();
  renderer.Render();
  // Goes from the cell's world position to the screen, then reads the pixel there from the picture
  // last rendered.
  auto pixelAt = [&](int x, int y) {
    Board* b = Current<MatchManagerBase>()->GetBoard(x, y);
    eng::Vec3 s = eng::Camera::board().WorldToScreenPoint(b->GetPosition());
    return renderer.ReadPixel(int(s.x), int(s.y));
  };
  eng::Color background = eng::Color::FromRGBA(0x2b1f3dff);
  // Colours may differ by just under 0.02 a channel, about 5 steps of 255; alpha is not compared.
  auto same = [](eng::Color a, eng::Color b) {
    return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
  };
  // Cells (0, 4) and (5, 4) are holes in this level, so not even a tile may cover the background.
  EXPECT_TRUE(same(pixelAt(0, 4), background));
  EXPECT_TRUE(same(pixelAt(5, 4), background));
  Board* piece = Current<MatchManagerBase>()->GetBoard(4, 4);
  ASSERT_TRUE(piece->item);
  eng::Color withPiece = pixelAt(4, 4);
  EXPECT_FALSE(same(withPiece, background));
  piece->item->SetVisible(false);  // the piece, not the tile under it, made that pixel
  // Needed before the next read, which would otherwise return the pixel with the piece still in
  // it.
  renderer.Render();
  EXPECT_FALSE(same(pixelAt(4, 4), withPiece));
}

}  // namespace
