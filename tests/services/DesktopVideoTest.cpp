/*
 * Plays rewarded videos through the desktop SDK's own overlay and checks what the listener hears,
 * when the app is paused, and what the player can press or read meanwhile. SetUp() registers a
 * listener that writes loads and ends into events, and loads the unit u once, so a test begins
 * with one video to show. Tests show it, let time pass, usually press Close through Tap(), and
 * then run frames in which the end is reported.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ServicesTestSupport.h"
#include "core/TableDataManager.h"
#include "engine/Input.h"
#include "engine/UIButton.h"
#include "services/DesktopVideoAdSdk.h"

namespace {

// Records the app pauses the overlay sends.
struct PauseWatcher : eng::Node {
  std::vector<bool> pauses;
  void OnApplicationPause(bool p) override { pauses.push_back(p); }
};

class DesktopVideoTest : public ::testing::Test, public ServicesFrame {
 protected:
  void SetUp() override {
    eng::Node::Create<eng::UIRoot>("UI Root", nullptr);
    watcher = eng::Node::Create<PauseWatcher>("Watcher", nullptr);
    VideoAdSdk::Listener l;
    l.loaded = [this](const std::string& u) { events.push_back("loaded:" + u); };
    l.ended = [this](const std::string& u, VideoEnd e) {
      events.push_back(std::string("ended:") + u + (e == VideoEnd::Finished ? ":finished" : e == VideoEnd::Skipped ? ":skipped" : ":failed"));
    };
    sdk.SetListener(l);
    sdk.Load("u");
    EXPECT_TRUE(events.empty());  // never inside the call
    Seconds(1);
  }
  // Calls the button's handler directly, so no pointer position or hit test is involved.
  void Tap(const char* name) {
    auto* o = eng::Node::FindObjectOfType<VideoOverlay>();
    ASSERT_NE(o, nullptr);
    auto* b = dynamic_cast<eng::UIButton*>(o->FindChild(name));
    ASSERT_NE(b, nullptr);
    b->onClick();
  }
  DesktopVideoAdSdk sdk{"Test network"};
  PauseWatcher* watcher = nullptr;
  std::vector<std::string> events;
};

TEST_F(DesktopVideoTest, ClosedBeforeTheEndItIsSkipped) {
  ASSERT_TRUE(sdk.IsLoaded("u"));
  ASSERT_TRUE(sdk.Show("u"));
  EXPECT_FALSE(sdk.IsLoaded("u"));
  Seconds(2);
  Tap("Close");
  Frames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded:u", "ended:u:skipped"}));
  // Exactly one pause and one resume: the app stops for the video and must be given back once.
  EXPECT_EQ(watcher->pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(eng::Node::FindObjectOfType<VideoOverlay>(), nullptr);
}

TEST_F(DesktopVideoTest, WatchedToTheEndItIsFinished) {
  ASSERT_TRUE(sdk.Show("u"));
  // Half a second past the video's length, so Close now counts as finished; pressed earlier, as in
  // the test above, the same button gives skipped.
  Seconds(DesktopVideoAdSdk::kVideoSeconds + 0.5);
  Tap("Close");
  Frames(2);
  EXPECT_EQ(events.back(), "ended:u:finished");
  EXPECT_FALSE(sdk.Show("u"));  // nothing loaded until the next load
}

TEST_F(DesktopVideoTest, AnOverlayGoneWithItsSceneStillBringsTheAppBack) {
  ASSERT_TRUE(sdk.Show("u"));
  Frames(2);
  // No button is pressed here: losing the node itself has to end the video as skipped and undo the
  // pause, or the app would stay paused with no overlay left to resume it.
  eng::Node::Destroy(eng::Node::FindObjectOfType<VideoOverlay>());
  Frames(2);
  EXPECT_FALSE(engine->paused());
  EXPECT_EQ(events.back(), "ended:u:skipped");
}

TEST_F(DesktopVideoTest, TheBackKeyDoesNothingWhileAVideoShows) {
  eng::Input input;
  int game = 0;  // the game's own back handling, listening from before the video
  input.AddBackListener([&] { return ++game, true; });
  ASSERT_TRUE(sdk.Show("u"));
  Frames(2);
  eng::Input::InjectKey(eng::Key::Back);
  Frames(2);
  EXPECT_EQ(game, 0);
  EXPECT_NE(eng::Node::FindObjectOfType<VideoOverlay>(), nullptr) << "the video goes on";
  Tap("Close");
  Frames(2);
  eng::Input::InjectKey(eng::Key::Back);
  Frames(2);
  EXPECT_EQ(game, 1) << "the key is the game's again";
}


// The overlay speaks the player's language: its title, its count-down, its
// buttons.
TEST_F(DesktopVideoTest, TheOverlaysTextsComeFromTheTextTable) {
  auto* t = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
  t->currentLanguage = Language::RU;
  t->Load_LocalizingTable();
  ASSERT_TRUE(sdk.Show("u"));
  Frames(2);
  auto* o = eng::Node::FindObjectOfType<VideoOverlay>();
  ASSERT_NE(o, nullptr);
  std::vector<eng::Label*> labels;
  // These pointers are read again after the video's end, so the overlay has to change the text of
  // the same labels in place, not build new ones.
  o->GetComponentsInChildren<eng::Label>(labels);
  std::vector<std::string> texts;
  for (eng::Label* l : labels) texts.push_back(l->text());
  auto has = [&](const std::string& x) { return std::find(texts.begin(), texts.end(), x) != texts.end(); };
  EXPECT_TRUE(has("Видео"));
  EXPECT_TRUE(has("Пропустить"));
  // Matched by its beginning, because what follows changes as the seconds run down.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& x) { return x.rfind("Награда через ", 0) == 0; }));
  Seconds(DesktopVideoAdSdk::kVideoSeconds + 0.5);
  texts.clear();
  for (eng::Label* l : labels) texts.push_back(l->text());
  EXPECT_TRUE(has("Просмотрено!"));
  EXPECT_TRUE(has("Забрать"));
  Tap("Close");
  Frames(2);
}

}  // namespace
