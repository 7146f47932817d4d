/*
 * Runs the dialog manager on a small node tree, without real sound or stored preferences. The
 * fixture registers JSON templates, creates the engine before any node, and hands the manager its
 * root and background panel. Tests open dialogs by id, step the engine frame by frame, and read
 * back the stack, the panel depths, the recorded sounds and the dialogs' callbacks. What the
 * manager asks about the running game is answered by functions set on the shared Frame() object,
 * which has to be reset so that nothing leaks into the next test. The caption test at the end
 * needs none of this and builds its own engine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/PopAni.h"
#include "core/SoundManager.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Prefs.h"
#include "tests/core/ScriptedFrame.h"

using eng::Node;
using nlohmann::json;

namespace {

// Counts its callbacks so tests can tell a showing from a mere change of depth. The back handler
// closes the dialog itself, which is how a back key press ends up hiding it.
class TestDialog : public BackBaseDialog {
 public:
  int inits = 0, backs = 0;
  void OnInit() override { ++inits; }
  void BackButtonClick() override {
    ++backs;
    Close();
  }
};

// A pop animation whose closing clip never reports its end.
class StuckAni : public Node, public IPopAni {
 public:
  // Serves as the id handed out and as a balance: it rises on subscribing and falls on removal, so
  // zero at the end means the subscription was given back.
  int subscribed = 0;
  int AddEndAniCall(std::function<void()>) override { return ++subscribed; }
  void RemoveEndAniCall(int) override { --subscribed; }
  void CloseAni() override {}
};

// Does nothing by itself; the tests set its GameState to choose which screen the manager believes
// is showing.
class Screen : public UIBase {
 public:
  void OnStart() override {}
  void OnEnd() override {}
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::PlayerPrefs::OpenInMemory();
    eng::Audio::Init(eng::Audio::Backend::Recording);
    Frame().Reset();
    engine_ = std::make_unique<eng::Engine>();
    // Builds the dialog from its template as registered, so one class serves several popups. The
    // optional "stuck" key adds the animation that never ends; without the key it counts as false.
    DialogManager::RegisterClass("TestDialog", [](Node* parent, const json& tpl) {
      auto* d = Node::Create<TestDialog>("TestDialog", parent);
      DialogLayout::Build(d, tpl);
      if (tpl.value("stuck", false)) d->AddChild<StuckAni>("StuckAni");
      return d;
    });
    // The templates differ where tests need it: OptionPopup has a nested panel at depth 2,
    // RatePopup a 0.3 s pop animation, SharePopup the stuck one. GameInfoPopup names a class
    // nobody registered, which is a different failure from an id that has no template at all.
    const json plain = {{"class", "TestDialog"}};
    DialogManager::RegisterTemplate("OptionPopup",
                                    {{"class", "TestDialog"}, {"children", {{{"type", "panel"}, {"name", "Inner"}, {"depth", 2}}}}});
    for (const char* n : {"ShopPopup", "GameQuitPopup", "PausePopup"}) DialogManager::RegisterTemplate(n, plain);
    DialogManager::RegisterTemplate("RatePopup", {{"class", "TestDialog"}, {"popAni", {{"type", "Parent_Pop"}, {"length", 0.3}}}});
    DialogManager::RegisterTemplate("SharePopup", {{"class", "TestDialog"}, {"stuck", true}});
    DialogManager::RegisterTemplate("GameInfoPopup", {{"class", "NoSuchClass"}});

    Node* ui = Node::Create<eng::UIRoot>("UI Root", nullptr);
    root_ = ui->AddChild<Node>("DialogRoot");
    bg_ = ui->AddChild<eng::UIPanel>("Background");
    bg_->SetActive(false);
    dm_ = Node::Create<DialogManager>("DialogManager", nullptr);
    dm_->m_dialogRoot = eng::Handle<Node>(root_);
    dm_->m_background = eng::Handle<eng::UIPanel>(bg_);
    // A game manager that never loads: only its flags and current screen are read.
    Node* hold = Node::Create<Node>("hold", nullptr);
    // Has to come before the children are added; under an active parent the game manager would be
    // active from the start.
    hold->SetActive(false);
    gm_ = hold->AddChild<GameManager>("GameManager");
    SetCurrent<GameManager>(gm_);
    screen_ = hold->AddChild<Screen>("Screen");
    gm_->SetCrruntUI(screen_);
    Node::Create<SoundManager>("SoundManager", nullptr);
    // Drops whatever the setup recorded, so sound counts in the tests start from zero.
    eng::Audio::ClearRecorded();
  }
  void TearDown() override {
    // The engine goes first, so that anything running during its destruction still finds the
    // templates, the Frame() functions and the audio backend in place.
    engine_.reset();
    DialogManager::ClearRegisteredTemplates();
    Frame().Reset();
    eng::Audio::Shutdown();
  }
  TestDialog* Open(DialogIds id) { return dm_->Open<TestDialog>(id); }
  // Each matching event adds one, as the bool converts to int. The count covers everything since
  // the last clear, so a test that needs one action's sound compares before and after.
  static int PopupSounds() {
    int n = 0;
    for (const auto& e : eng::Audio::Recorded()) n += e.event == eng::AudioEvent::Play && e.clip == "popup";
    return n;
  }
  // The end of the list is the topmost dialog. The empty check is needed because back() on an
  // empty container is undefined.
  BaseDialog* Top() const { return dm_->m_backDialogList.empty() ? nullptr : dm_->m_backDialogList.back().get(); }

  // Owned here; the raw pointers below are borrowed from the node tree and must not be used once
  // TearDown has destroyed the engine.
  std::unique_ptr<eng::Engine> engine_;
  Node* root_ = nullptr;
  eng::UIPanel* bg_ = nullptr;
  DialogManager* dm_ = nullptr;
  GameManager* gm_ = nullptr;
  Screen* screen_ = nullptr;
};

TEST_F(DialogTest, DepthsFollowTheBackStackAndTheBackgroundSitsBelowTheTop) {
  TestDialog* a = Open(DialogIds::OptionPopup);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->parent(), root_);
  EXPECT_EQ(a->Depth(), 10);
  EXPECT_EQ(a->depth(), 10);
  EXPECT_EQ(DialogLayout::Find<eng::UIPanel>(a, "Inner")->depth(), 12);  // nested panels move along
  TestDialog* b = Open(DialogIds::ShopPopup);
  EXPECT_EQ(b->Depth(), 20);
  EXPECT_TRUE(bg_->activeSelf());
  // Dialogs stack in steps of ten and the background sits one below the top: 20 - 1 here, and 10 -
  // 1 once the second dialog is gone. When the last one closes it is hidden and put back to 10.
  EXPECT_EQ(bg_->depth(), 19);
  dm_->Close(DialogIds::ShopPopup);
  EXPECT_EQ(bg_->depth(), 9);
  EXPECT_TRUE(dm_->IsActive(DialogIds::OptionPopup));
  EXPECT_FALSE(dm_->IsActive(DialogIds::ShopPopup));
  dm_->Close(a);
  EXPECT_FALSE(bg_->activeSelf());
  EXPECT_EQ(bg_->depth(), 10);
  EXPECT_TRUE(dm_->m_backDialogList.empty());
  EXPECT_EQ(Open(DialogIds::OptionPopup), a);  // loaded once, reused
}

TEST_F(DialogTest, ReopeningMovesToTheTopWithoutRunningTheOpenActionAgain) {
  TestDialog* a = Open(DialogIds::OptionPopup);
  Open(DialogIds::ShopPopup);
  int opened = 0;
  a->OpenCall = [&opened] { ++opened; };
  engine_->Step();
  // Taken after both openings have sounded, so the comparison below sees just the sound of the
  // reopening.
  const int sounds = PopupSounds();
  EXPECT_EQ(Open(DialogIds::OptionPopup), a);
  // The new depth is the current top plus ten, 20 + 10, even though the list still holds two
  // dialogs. Depth therefore can't be worked out from the list size. The nested panel keeps its
  // offset of 2 and lands on 32.
  EXPECT_EQ(a->Depth(), 30);
  EXPECT_EQ(DialogLayout::Find<eng::UIPanel>(a, "Inner")->depth(), 32);
  EXPECT_EQ(Top(), a);
  EXPECT_EQ(dm_->m_backDialogList.size(), 2u);
  // OnInit runs again on a reopening while the dialog is shown, but OpenCall does not; that one
  // waits for a showing that follows a close.
  EXPECT_EQ(a->inits, 2);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(PopupSounds(), sounds + 1);
  dm_->Close(a);
  Open(DialogIds::OptionPopup);
  EXPECT_EQ(opened, 1);  // the pending open action runs on the next showing, once
}

TEST_F(DialogTest, OpenAndCloseSoundOnceButCloseAllIsSilentAndRunsTheCloseActions) {
  int closed = 0;
  Open(DialogIds::OptionPopup)->CloseCall = [&closed] { ++closed; };
  engine_->Step();
  Open(DialogIds::ShopPopup)->CloseCall = [&closed] { ++closed; };
  engine_->Step();
  dm_->Close(DialogIds::ShopPopup);
  engine_->Step();
  // Two openings and one close. CloseAll then hides OptionPopup without a fourth sound, yet still
  // runs its CloseCall, which takes closed from 1 to 2.
  EXPECT_EQ(PopupSounds(), 3);
  EXPECT_EQ(closed, 1);
  dm_->CloseAll();
  EXPECT_EQ(PopupSounds(), 3);
  EXPECT_EQ(closed, 2);
  EXPECT_TRUE(dm_->m_backDialogList.empty());
  EXPECT_FALSE(bg_->activeSelf());
  dm_->Close(DialogIds::ShopPopup);  // already hidden: its action is gone
  EXPECT_EQ(closed, 2);
}

TEST_F(DialogTest, MissingTemplatesOpenNothing) {
  EXPECT_EQ(dm_->Open(DialogIds::Reserved3), nullptr);
  EXPECT_EQ(dm_->Open(DialogIds::CheatStagePopup), nullptr);  // no template anywhere
  EXPECT_EQ(root_->childCount(), 0);
  // A template without a dialog leaves its copy behind, unregistered.
  EXPECT_EQ(dm_->Open(DialogIds::GameInfoPopup), nullptr);
  // Nothing was registered for this id, so a second attempt starts over and leaves another copy:
  // two children under the root after two failures.
  EXPECT_EQ(dm_->Open(DialogIds::GameInfoPopup), nullptr);
  EXPECT_EQ(root_->childCount(), 2);
  EXPECT_EQ(dm_->GetDialog(DialogIds::GameInfoPopup), nullptr);
  EXPECT_FALSE(dm_->IsActive(DialogIds::GameInfoPopup));
  // Closing an id that has no dialog, or a null pointer, has to be harmless: no sound, and the
  // background stays hidden.
  dm_->Close(DialogIds::GameInfoPopup);
  dm_->Close(static_cast<BaseDialog*>(nullptr));
  EXPECT_FALSE(bg_->activeSelf());
  EXPECT_EQ(PopupSounds(), 0);
}

TEST_F(DialogTest, TheBackKeyDropsHiddenDialogsAndAnswersTheTopShownOne) {
  TestDialog* a = Open(DialogIds::OptionPopup);
  TestDialog* b = Open(DialogIds::ShopPopup);
  b->SetActive(false);  // hidden by other means: stays on the stack
  EXPECT_EQ(dm_->m_backDialogList.size(), 2u);
  // The walk starts at the top. It drops b without calling its handler, since b is hidden, then
  // reaches a, whose handler closes it, and the stack ends up empty.
  dm_->OnBackKey();
  EXPECT_EQ(b->backs, 0);
  EXPECT_EQ(a->backs, 1);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(dm_->m_backDialogList.empty());

  Open(DialogIds::OptionPopup)->SetActive(false);
  dm_->OnBackKey();  // the walk empties the stack: nothing else on this press
  EXPECT_TRUE(dm_->m_backDialogList.empty());
  // Null is stronger than inactive here: the quit popup was not even created by that press.
  EXPECT_EQ(dm_->GetDialog(DialogIds::GameQuitPopup), nullptr);
  EXPECT_FALSE(bg_->activeSelf());
  dm_->OnBackKey();  // the next press, with nothing on the stack, asks to quit
  EXPECT_TRUE(dm_->IsActive(DialogIds::GameQuitPopup));
}

TEST_F(DialogTest, TheBackKeyOnAnEmptyStackDependsOnTheScreenAndTheLevel) {
  struct Case {
    const char* what;
    GAMESTATE state;
    bool tutorial, touch, garden, idle, cleared;
    DialogIds opens;
  };
  // A running tutorial wins over an idle level: it is told to skip and no popup opens. In a level,
  // being idle or being cleared is enough for the pause popup; the swap row has neither and opens
  // nothing. Blocked touch silences the key on the world map.
  const Case cases[] = {
      {"loading screen", GAMESTATE::Main, false, true, false, false, false, DialogIds::GameQuitPopup},
      {"world map", GAMESTATE::WorldMap, false, true, false, false, false, DialogIds::GameQuitPopup},
      {"world map, garden open", GAMESTATE::WorldMap, false, true, true, false, false, DialogIds::None},
      {"input blocked", GAMESTATE::WorldMap, false, false, false, false, false, DialogIds::None},
      {"tutorial running", GAMESTATE::InGame, true, true, false, true, false, DialogIds::None},
      {"level idle", GAMESTATE::InGame, false, true, false, true, false, DialogIds::PausePopup},
      {"swap animating", GAMESTATE::InGame, false, true, false, false, false, DialogIds::None},
      {"level cleared", GAMESTATE::InGame, false, true, false, false, true, DialogIds::PausePopup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A popup left by the previous row would otherwise take the key press, and the empty-stack
    // rules would not be reached.
    dm_->CloseAll();
    screen_->GameState = c.state;
    gm_->IsTouch = c.touch;
    int skips = 0;
    Frame().IsTutorial_ = [c] { return c.tutorial; };
    // Holds a reference to this row's counter, so it is replaced in each row and dropped by the
    // Reset after the loop. The other functions copy the row and have no such limit.
    Frame().TutorialSkip_ = [&skips] { ++skips; };
    Frame().IsGardenOpen_ = [c] { return c.garden; };
    Frame().LevelIdle_ = [c] { return c.idle; };
    Frame().LevelCleared_ = [c] { return c.cleared; };
    dm_->OnBackKey();
    EXPECT_EQ(skips, c.tutorial ? 1 : 0);
    EXPECT_EQ(dm_->IsActive(DialogIds::GameQuitPopup), c.opens == DialogIds::GameQuitPopup);
    EXPECT_EQ(dm_->IsActive(DialogIds::PausePopup), c.opens == DialogIds::PausePopup);
  }
  Frame().Reset();
}

TEST_F(DialogTest, ThePausePopupOpensOnReturnOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* what;
    bool adAtPause, adAtReturn;
    GAMESTATE state;
    bool tutorial, inPlay, otherDialog;
    bool opens;
  };
  const Case cases[] = {
      {"level in play", false, false, GAMESTATE::InGame, false, true, false, true},
      {"away during a video", true, false, GAMESTATE::InGame, false, true, false, false},
      {"back while a video shows", false, true, GAMESTATE::InGame, false, true, false, false},
      {"world map", false, false, GAMESTATE::WorldMap, false, true, false, false},
      {"tutorial", false, false, GAMESTATE::InGame, true, true, false, false},
      {"level not playing", false, false, GAMESTATE::InGame, false, false, false, false},
      {"a popup is up", false, false, GAMESTATE::InGame, false, true, true, false},
  };
  // Lives outside the loop and is captured by reference, so one function can answer differently at
  // the pause and at the return. Frame() must be reset before this variable goes out of scope.
  bool ad = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dm_->CloseAll();
    // Cleared by hand because rows with a video make no promise about the flag afterwards, and a
    // leftover value could decide the next row.
    dm_->isPause = false;
    screen_->GameState = c.state;
    ad = c.adAtPause;
    Frame().IsRewardShowAd_ = [&ad] { return ad; };
    Frame().IsTutorial_ = [c] { return c.tutorial; };
    Frame().LevelInPlay_ = [c] { return c.inPlay; };
    if (c.otherDialog) Open(DialogIds::ShopPopup);
    engine_->SetPaused(true);
    ad = c.adAtReturn;
    engine_->SetPaused(false);
    EXPECT_EQ(dm_->IsActive(DialogIds::PausePopup), c.opens);
    if (!c.adAtPause && !c.adAtReturn) {
      EXPECT_FALSE(dm_->isPause);
    }
  }
  // With the pause popup already shown, a second return adds nothing.
  engine_->SetPaused(true);
  engine_->SetPaused(false);
  // The single entry is the ShopPopup left open by the last row, so this return is again held back
  // by a dialog that is already up.
  EXPECT_EQ(dm_->m_backDialogList.size(), 1u);
  Frame().Reset();
}

TEST_F(DialogTest, ClosingWaitsForThePopAnimationAndAnswersOnce) {
  TestDialog* d = Open(DialogIds::RatePopup);
  auto* ani = dynamic_cast<PopAniBase*>(d->PopAni());
  ASSERT_NE(ani, nullptr);
  int closed = 0;
  d->CloseCall = [&closed] { ++closed; };
  engine_->Step();
  d->Close();
  d->Close();  // a second tap while it closes
  EXPECT_TRUE(ani->GetBool("TO_BOTTOM"));
  // The second Close joins the one in progress. A second subscription would run the end of the
  // close twice.
  EXPECT_EQ(ani->subscriberCount(), 1);
  // At 60 steps a second the 0.3 s clip lasts 18 frames. After 10 the dialog must still be
  // visible, and after 25 it must be gone, with its CloseCall run once and its subscription
  // returned.
  engine_->StepFrames(10);
  EXPECT_TRUE(d->activeSelf());
  engine_->StepFrames(15);  // past the 0.3 s clip
  EXPECT_FALSE(d->activeSelf());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(dm_->m_backDialogList.empty());
  EXPECT_EQ(ani->subscriberCount(), 0);
  Open(DialogIds::RatePopup);
  EXPECT_FALSE(ani->GetBool("TO_BOTTOM"));  // a new opening starts from rest
  EXPECT_EQ(d->localPosition(), eng::Vec3());
  EXPECT_FLOAT_EQ(d->alpha(), 1.f);
}

// A dialog's button that closes it and then opens it again (a notice whose OK
// leads to another notice): the second opening stays, from rest, on the stack.
TEST_F(DialogTest, OpenedAgainWhileItsCloseRunsItStaysOpen) {
  TestDialog* d = Open(DialogIds::RatePopup);
  auto* ani = dynamic_cast<PopAniBase*>(d->PopAni());
  ASSERT_NE(ani, nullptr);
  int closed = 0;
  d->CloseCall = [&closed] { ++closed; };
  engine_->StepFrames(2);
  d->Close();
  engine_->StepFrames(5);  // part-way out
  // Opening during the close ends the first showing on the spot: its CloseCall runs, the pending
  // close is cancelled and the animation returns to its rest position.
  EXPECT_EQ(Open(DialogIds::RatePopup), d);
  EXPECT_EQ(closed, 1) << "the first showing ended";
  EXPECT_FALSE(d->closePending());
  EXPECT_FALSE(ani->GetBool("TO_BOTTOM"));
  EXPECT_EQ(d->localPosition(), eng::Vec3());
  // Long enough for a leftover subscription or timer from the cancelled close to fire; either
  // would hide the dialog again.
  engine_->StepFrames(200);  // past the clip and the close's bound
  EXPECT_TRUE(d->activeSelf());
  EXPECT_EQ(Top(), d);
  EXPECT_EQ(ani->subscriberCount(), 0);
}

TEST_F(DialogTest, ACloseAnimationThatNeverEndsStillClosesWithinItsBound) {
  TestDialog* d = Open(DialogIds::SharePopup);
  Open(DialogIds::ShopPopup);
  // Moves SharePopup above ShopPopup, so that closing it must leave ShopPopup as the remaining
  // entry.
  Open(DialogIds::SharePopup);
  // Has to exist before the close begins, so that the message logged when the bound runs out is
  // caught.
  eng::LogCapture log;
  d->Close();
  EXPECT_TRUE(d->closePending());
  // Brackets the bound: five frames short of it the dialog is still up, five frames past it the
  // dialog is hidden.
  engine_->StepFrames(static_cast<int>(BaseDialog::kCloseAniLimit * 60) - 5);
  EXPECT_TRUE(d->activeSelf());
  engine_->StepFrames(10);
  EXPECT_FALSE(d->activeSelf());
  EXPECT_TRUE(log.Contains("never ended"));
  ASSERT_EQ(dm_->m_backDialogList.size(), 1u);
  EXPECT_NE(Top(), d);
  // Giving up on the animation must unsubscribe too, or a late end call could reach a dialog that
  // has already closed.
  EXPECT_EQ(DialogLayout::Find<StuckAni>(d, "StuckAni")->subscribed, 0);

  // Hidden by something else while its close runs: it leaves the stack at once.
  Open(DialogIds::SharePopup);
  d->Close();
  d->SetActive(false);
  // Differs from a dialog hidden with no close under way, which stays on the stack until the back
  // key walks over it. Here the entry goes at once and the background moves to just below
  // ShopPopup.
  EXPECT_EQ(dm_->m_backDialogList.size(), 1u);
  EXPECT_EQ(bg_->depth(), Top()->depth() - 1);
  // Runs past the bound of the interrupted close to show that it brings nothing back.
  engine_->StepFrames(200);
  EXPECT_FALSE(d->activeSelf());
}

}  // namespace

// The caption fitting: a label on a button's face keeps inside it; a name
// beside the button (left of its right edge it does not start) is not the
// button's to fit; a count on its bottom edge, with less than a line of room
// inside, keeps only to its width.
TEST(CaptionFitting, FaceBesideAndEdge) {
  struct Case {
    const char* name;
    eng::Vec2 button;
    eng::Vec3 at;
    eng::Label::Align align;
    eng::Vec2 box;  // expected; 0 for none
  };
  // Width leaves 16 units of the button free: 200 gives 184, 120 gives 104. Height is limited just
  // where the face has room for a line; at y -52 on a button reaching down to -55 there is none,
  // so it stays 0. The two names beside the button start at 58 and end at -58, outside its half
  // width of 50, and are left without any limit.
  const Case cases[] = {
      {"on the face", {200, 80}, {0, 2, 0}, eng::Label::Align::Center, {184, 68}},
      {"under the icon", {200, 80}, {0, -60, 0}, eng::Label::Align::Center, {184, 0}},
      {"beside, left-aligned", {100, 100}, {58, 0, 0}, eng::Label::Align::Left, {0, 0}},
      {"beside, right-aligned", {100, 100}, {-58, 0, 0}, eng::Label::Align::Right, {0, 0}},
      {"on the bottom edge", {120, 110}, {0, -52, 0}, eng::Label::Align::Center, {104, 0}},
  };
  eng::Engine engine;
  for (const Case& c : cases) {
    eng::Node* button = eng::Node::Create<eng::Node>("Button", nullptr);
    auto* l = button->AddChild<eng::Label>("Label", "Notifications", "No/SuchFont", 28.f);
    l->setLocalPosition(c.at);
    l->setAlignment(c.align);
    // The size is passed in because the button is a plain node here.
    DialogLayout::FitCaptions(button, c.button);
    EXPECT_FLOAT_EQ(l->maxWidth(), c.box.x) << c.name;
    EXPECT_FLOAT_EQ(l->maxHeight(), c.box.y) << c.name;
    // One engine serves all rows, so each button is removed before the next is built.
    eng::Node::Destroy(button);
  }
}
