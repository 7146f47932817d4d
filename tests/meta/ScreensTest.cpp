// One screen answers at a time: what is shown over the world map (the garden)
// hides it from sight and from taps, overlays end with the screen that
// started them, and what opens over the garden works as over the map.
#include "tests/meta/MetaTestSupport.h"

#include "engine/UIPanel.h"
#include "engine/UIScrollView.h"
#include "meta/GardenPop.h"
#include "meta/GardenPopups.h"
#include "meta/GardenTutorial.h"
#include "meta/MapDecorations.h"
#include "meta/MenuManager.h"
#include "meta/MetaText.h"
#include "meta/ShopPop.h"
#include "tests/support/Tapping.h"

namespace {

class ScreensTest : public metatest::MetaScene {
 protected:
  // The names of the nodes drawn now.
  static std::vector<const eng::Node*> Drawn() {
    std::vector<const eng::Node*> out;
    eng::WalkScene([&](eng::Node* n, const eng::LayerInfo&) { out.push_back(n); });
    return out;
  }
  static bool IsDrawn(const eng::Node* n) {
    const auto d = Drawn();
    return std::find(d.begin(), d.end(), n) != d.end();
  }
  // What a tap at a node's centre reaches.
  static eng::Node* HitAt(const eng::Node* n) {
    const eng::Vec3 p = n->position();
    return eng::Input::HitTest(eng::Camera::ui().WorldToScreenPoint(p).xy());
  }
};

TEST_F(ScreensTest, TheGardenHidesTheMapFromSightAndTapsUntilItCloses) {
  Start();
  ASSERT_TRUE(GardenPop::OpenGarden());
  Settle(5);
  GardenPop* garden = Current<GardenPop>();
  eng::Node* topBar = map()->FindDescendant("TopBar");
  eng::Node* shopButton = map()->FindDescendant("ShopButton");
  ASSERT_NE(topBar, nullptr);
  ASSERT_NE(shopButton, nullptr);
  EXPECT_EQ(gm()->Screens().Top(), garden);
  EXPECT_FALSE(IsDrawn(topBar));
  EXPECT_FALSE(IsDrawn(shopButton));
  // Nothing of the map under the garden answers a tap anywhere on it.
  for (eng::Node* n : std::vector<eng::Node*>{map()->adButton.get(), shopButton, map()->addGoldButton.get()}) {
    eng::Node* hit = HitAt(n);
    EXPECT_TRUE(!hit || !hit->IsChildOf(map())) << n->name() << " answers through the garden";
  }
  // The garden's own header is reached: the air shop's "+" opens the air shop.
  Tap(garden->airShopButton());
  Settle(30);
  EXPECT_TRUE(garden->airShop()->IsOpen);
  EXPECT_FALSE(dm()->IsActive(DialogIds::TwoButtonPopup));  // not the map's free reward
  garden->airShop()->BackButtonClick();
  Settle(30);
  Tap(garden->closeButton());
  EXPECT_FALSE(GardenPop::IsGardenOpen());
  EXPECT_EQ(gm()->Screens().Top(), map());
  EXPECT_TRUE(IsDrawn(topBar));
  EXPECT_EQ(HitAt(shopButton), shopButton);
}

TEST_F(ScreensTest, TheGardenTutorialEndsWithItsScreenAndAMapPassedThroughStartsNone) {
  Prepare();
  SecurityPlayerPrefs::SetBool(GameManager::IS_ALREADY_REACHED_WORLDMAP, true);
  Start();
  GardenTutorial* t = Current<GardenTutorial>();
  eng::Node* button = map()->menuManager->gardenButton.get();
  ASSERT_TRUE(t->IsTutorial);
  ASSERT_EQ(t->target(), button);
  auto expectEnded = [&](const char* when) {
    EXPECT_FALSE(FramePort::Get().IsTutorial()) << when;
    EXPECT_FALSE(t->overlay()->activeSelf()) << when;
    EXPECT_TRUE(button->IsChildOf(map())) << when;  // put back in the side menu
    EXPECT_FALSE(SecurityPlayerPrefs::GetBool(GardenTutorial::kDoneKey, false)) << when;
  };
  gm()->ChangeGameState(GAMESTATE::InGame);
  Settle(30);
  expectEnded("a level started from the map");
  // The result's next: the map for a moment on the way to the next level.
  gm()->ChangeGameState(GAMESTATE::WorldMap);
  gm()->ChangeGameState(GAMESTATE::InGame);
  Settle(30);
  expectEnded("a map passed through");
  // A real return shows it again from its first step; a level started while
  // its step shows in the garden closes the garden and ends it too.
  gm()->ChangeGameState(GAMESTATE::WorldMap);
  Settle(5);
  ASSERT_TRUE(t->IsTutorial);
  EXPECT_EQ(t->target(), button);
  Tap(button);
  Settle(30);
  ASSERT_TRUE(GardenPop::IsGardenOpen());
  ASSERT_TRUE(t->IsTutorial);
  gm()->ChangeGameState(GAMESTATE::InGame);
  Settle(30);
  EXPECT_FALSE(GardenPop::IsGardenOpen());
  expectEnded("a level started from the garden");
  EXPECT_EQ(gm()->Screens().Top(), gm()->CrruntUI());
}

TEST_F(ScreensTest, ACoinPackBoughtOverTheGardenCountsUpInTheShopAndLeavesNoCoinBehind) {
  Start();
  ASSERT_TRUE(GardenPop::OpenGarden());
  GardenPop* garden = Current<GardenPop>();
  garden->OpenGoldShopPopup();
  auto* shop = dm()->GetDialog<ShopPop>(DialogIds::ShopPopup);
  ASSERT_TRUE(shop && shop->activeSelf());
  const int before = data().MyGold;
  shop->rows[1]->BuyCoinClick();
  services.ConfirmPurchase();
  ASSERT_EQ(data().MyGold, before + 1000);
  Settle(120);
  EXPECT_FALSE(shop->isAnimating);
  EXPECT_EQ(shop->m_nowgold->text(), MetaText::N0(before + 1000));
  EXPECT_FALSE(map()->addGoldAni->activeSelf());
  eng::Input::InjectKey(eng::Key::Back);
  Settle(30);
  EXPECT_FALSE(dm()->IsActive(DialogIds::ShopPopup));
  EXPECT_TRUE(GardenPop::IsGardenOpen());
  EXPECT_EQ(garden->FindDescendant("CoinLabel")->GetComponent<eng::Label>()->text(),
            eng::FormatNumber(before + 1000));
  Tap(garden->closeButton());
  Settle(60);
  EXPECT_FALSE(map()->addGoldAni->activeSelf());
  EXPECT_EQ(map()->goldLabel->text(), MetaText::N0(before + 1000));
}

// The stage list reaches up to the top bar: a drag that starts just under
// the bar lands on the list and scrolls it.
TEST_F(ScreensTest, ADragJustUnderTheTopBarScrollsTheStageList) {
  Prepare(40);
  Start();
  auto* view = dynamic_cast<eng::UIScrollView*>(map()->FindDescendant("ScrollView"));
  ASSERT_NE(view, nullptr);
  const eng::Vec3 at{-200, 510, 0};  // the bar's bottom edge is at 524
  eng::Node* hit = eng::Input::HitTest(eng::Camera::ui().WorldToScreenPoint(at).xy());
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == view || hit->IsChildOf(view)) << hit->name();
  testsupport::WaitUntilTappable(*engine, {at.x, at.y});
  const float before = view->offset();
  eng::Input::InjectPress({at.x, at.y}, eng::PointerSpace::Interface);
  engine->Step();
  for (int i = 1; i <= 10; ++i) {
    eng::Input::InjectMove({at.x, at.y - 20.f * float(i)}, eng::PointerSpace::Interface);
    engine->Step();
  }
  eng::Input::InjectRelease({at.x, at.y - 200}, eng::PointerSpace::Interface);
  engine->Step();
  EXPECT_NE(view->offset(), before);
}

}  // namespace
