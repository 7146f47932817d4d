/*
 * Checks the dialogs, the sliding pop animations and the animated buttons against a running engine
 * that moves on only when a test steps it. The fixture builds the text table, a UI root and a
 * DialogManager for every test; a test then opens a popup, taps it or presses back, and steps
 * enough frames for the animation to end. Frames count as sixtieths of a second, so a 0.2 s clip
 * takes 12. Popup objects are reused between openings, which is why many checks look for texts,
 * flags or actions left over from an earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/ButtonAniManager.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/NoticePop.h"
#include "core/ObjectControl.h"
#include "core/PopAni.h"
#include "core/TableDataManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Atlas.h"
#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/UIButton.h"
#include "tests/core/ScriptedFrame.h"
#include "tests/support/Tapping.h"

using eng::Node;

namespace {

// Reads the expected text from the same table the popup uses, so a check on a default row does not
// depend on its wording.
std::string OneButtonPopupText(int index) { return Tables::Text(index, "OneButtonPopup"); }

class PopupTest : public ::testing::Test {
 protected:
  // Preferences go to memory and audio to a recording backend before the engine exists. The
  // language is chosen before the table is loaded, because the tests compare against English
  // texts. The dialog root must be set before a test opens a popup through dm_.
  void SetUp() override {
    eng::PlayerPrefs::OpenInMemory();
    eng::Audio::Init(eng::Audio::Backend::Recording);
    engine_ = std::make_unique<eng::Engine>();
    input_ = std::make_unique<eng::Input>();
    TableDataManager* tables = eng::Node::Create<TableDataManager>("TableDataManager", nullptr);
    tables->currentLanguage = Language::EN;
    tables->Load_LocalizingTable();
    Node* ui = Node::Create<eng::UIRoot>("UI Root", nullptr);
    dm_ = Node::Create<DialogManager>("DialogManager", nullptr);
    dm_->m_dialogRoot = eng::Handle<Node>(ui->AddChild<Node>("DialogRoot"));
  }
  // Input goes before the engine, the reverse of their creation. The scripted frame is one static
  // object that outlives the fixture, so without Reset a lambda set by one test would answer in
  // the next.
  void TearDown() override {
    input_.reset();
    engine_.reset();
    Frame().Reset();
    eng::Audio::Shutdown();
  }
  // Opens by id alone, with no request, so the popup has only its defaults to show.
  template <class T> T* Open(DialogIds id) {
    T* d = dm_->Open<T>(id);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // A missing label gives a text of its own, so a check for an empty string cannot pass merely
  // because the label is not there.
  static std::string Text(const eng::Handle<eng::Label>& l) { return l ? l->text() : "<no label>"; }
  // The button's position is read first, then the tap waits until that point accepts one. The
  // single step delivers the injected tap, so callers can check its effects right after this
  // returns, while the close animation is still pending.
  void Tap(Node* button) {
    eng::Vec3 p = button->position();
    testsupport::WaitUntilTappable(*engine_, {p.x, p.y});
    eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
    engine_->Step();
  }
  // Lets a closing popup finish its animation.
  void Settle() { engine_->StepFrames(30); }

  std::unique_ptr<eng::Engine> engine_;
  std::unique_ptr<eng::Input> input_;
  // A plain pointer set by SetUp; the fixture does not delete it.
  DialogManager* dm_ = nullptr;
};

// The first request fills every field that the later openings leave out, so a value that survives
// shows up as a wrong text or flag.
TEST_F(PopupTest, NothingOfOneOpeningReachesTheNext) {
  OneButtonRequest first;
  first.TitleIndex = 35;
  first.NoticeIndex = 36;
  // Zero is a real count and shows as "+0"; further down, -1 is the value that leaves the label
  // empty.
  first.Count = 0;
  first.OKButtonTextIdx = 358;
  first.isBackButtonWithoutCallback = true;
  auto* p = OneButtonPopup::Open(first);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Text(p->TitleText), "Quit Game");
  EXPECT_EQ(Text(p->NoticeText), "Do you really want to quit the game?");
  EXPECT_EQ(Text(p->CountText), "+0");
  EXPECT_EQ(Text(p->OKButtonLabel), "Watch Video");
  EXPECT_EQ(p->BGSpriteName(), "panel");
  p->Close();
  Settle();

  OneButtonRequest second;  // an opener that sets only the title and the action
  second.TitleIndex = 190;
  int ok = 0;
  second.OKButtonAction = [&ok] { ++ok; };
  // The same object comes back, so what it shows now depends on the second request having replaced
  // all of the first.
  EXPECT_EQ(OneButtonPopup::Open(second), p);
  EXPECT_EQ(Text(p->TitleText), "Notice");
  EXPECT_EQ(Text(p->NoticeText), OneButtonPopupText(0));  // the first one's notice is gone
  EXPECT_EQ(Text(p->CountText), "+0");
  EXPECT_EQ(Text(p->OKButtonLabel), "OK");
  EXPECT_FALSE(p->shown().isBackButtonWithoutCallback);
  Tap(p->OKButton.get());
  EXPECT_EQ(ok, 1);
  // The action is dropped as soon as it has run, while the popup is still closing; the popup turns
  // inactive only after Settle.
  EXPECT_FALSE(p->shown().OKButtonAction);
  EXPECT_TRUE(p->closePending());
  Settle();
  EXPECT_FALSE(p->activeSelf());

  OneButtonRequest bare;
  // A negative index or count means no text at all, unlike index 0, which is a row of the table.
  bare.NoticeIndex = -1;
  bare.Count = -1;
  OneButtonPopup::Open(bare);
  EXPECT_EQ(Text(p->NoticeText), "");
  EXPECT_EQ(Text(p->CountText), "");
  p->Close();
  Settle();
  // an opening without a request shows the first use's values, not the last request's
  Open<OneButtonPopup>(DialogIds::OneButtonPopup);
  // The last request had Count -1 and left this label empty, so "+0" can only come from the
  // defaults.
  EXPECT_EQ(Text(p->CountText), "+0");
}

// Back stands for the OK button on the one-button popup and for the close button on the two-button
// ones. With isBackButtonWithoutCallback set, the popup still closes but runs neither action.
TEST_F(PopupTest, TheBackKeyFollowsTheCallbackRule) {
  // The last two numbers are how often each action must have run after one press of the back key.
  struct Case { DialogIds id; bool withoutCallback; int okRuns, closeRuns; };
  const Case cases[] = {
      {DialogIds::OneButtonPopup, false, 1, 0},
      {DialogIds::OneButtonPopup, true, 0, 0},
      {DialogIds::TwoButtonPopup, false, 0, 1},
      {DialogIds::TwoButtonPopup, true, 0, 0},
      {DialogIds::TwoButtonPopup_OnlyText, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(DialogIdName(c.id)) + (c.withoutCallback ? " without callback" : ""));
    int okRuns = 0, closeRuns = 0;
    // Starts true so that the cases whose close action never runs pass the check below.
    bool shownWhenClosing = true;
    TwoButtonRequest r;
    r.isBackButtonWithoutCallback = c.withoutCallback;
    r.OKButtonAction = [&okRuns] { ++okRuns; };
    r.CloseButtonAction = [&] {
      ++closeRuns;
      // Looked up through the manager because the popup does not exist yet when this lambda is
      // made.
      shownWhenClosing = dm_->GetDialog(c.id)->closePending();
    };
    // One request type serves both classes, and both results fit a OneButtonPopup pointer, so the
    // checks below are shared.
    OneButtonPopup* d = c.id == DialogIds::OneButtonPopup ? OneButtonPopup::Open(r, c.id) : TwoButtonPopup::Open(r, c.id);
    ASSERT_NE(d, nullptr);
    dm_->OnBackKey();
    Settle();
    EXPECT_FALSE(d->activeSelf());
    EXPECT_EQ(okRuns, c.okRuns);
    EXPECT_EQ(closeRuns, c.closeRuns);
    EXPECT_TRUE(shownWhenClosing);  // the close action runs once the close has begun
    // No action of this question is left behind for the next opener.
    EXPECT_FALSE(d->shown().OKButtonAction);
    // Only the two-button class keeps a close action; the cast picks it out for either of its two
    // ids.
    if (auto* two = dynamic_cast<TwoButtonPopup*>(d)) {
      EXPECT_FALSE(two->shownCloseAction());
    }
  }
}

TEST_F(PopupTest, TwoButtonCloseLabelDefaultsAndTheButtonsAreWired) {
  TwoButtonRequest r;
  r.CloseButtonTextIdx = 45;
  int closes = 0;
  r.CloseButtonAction = [&closes] { ++closes; };
  auto* p = TwoButtonPopup::Open(r);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Text(p->closeButtonLabel), "Give Up");
  Tap(p->CloseButton.get());
  EXPECT_EQ(closes, 1);
  Settle();
  EXPECT_FALSE(p->activeSelf());
  // Opened without a request, so the "Give Up" label of the first opening must give way to the
  // default.
  Open<TwoButtonPopup>(DialogIds::TwoButtonPopup);
  EXPECT_EQ(Text(p->closeButtonLabel), "Close");  // text 359 when none is asked for
  EXPECT_NE(dm_->Open(DialogIds::TwoButtonPopup_OnlyText), p);  // its own template, the same class
}

// The notice treats its action differently from the request popups: it stays set after running and
// serves later openings too.
TEST_F(PopupTest, TheNoticeClosesThenRunsItsKeptAction) {
  auto* n = Open<NoticePop>(DialogIds::NoticePopup);
  int runs = 0;
  bool closingFirst = false;
  // The action captures locals by reference and is kept by the popup, so runs and closingFirst
  // must live until its last call at the end of the test.
  n->notice_setting("Could not save your progress. Error code: 1011", [&] {
    ++runs;
    closingFirst = n->closePending();
  });
  EXPECT_EQ(Text(n->title_txt), "Notice");
  EXPECT_EQ(Text(n->buttonLabel), "OK");
  EXPECT_EQ(Text(n->notice_txt), "Could not save your progress. Error code: 1011");
  Tap(n->button.get());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(closingFirst);
  Settle();
  // Reopened without notice_setting, so the action from the first opening is still in place when
  // the exit button is tapped.
  Open<NoticePop>(DialogIds::NoticePopup);
  Tap(n->exitButton.get());
  Settle();
  EXPECT_FALSE(n->activeSelf());
  EXPECT_EQ(runs, 1);  // the close mark only closes
  Open<NoticePop>(DialogIds::NoticePopup);
  // Calls the handler directly, with no tap and no wait. The count going from 1 to 2 shows that
  // neither the earlier run nor the exit button cleared the action.
  n->ButtonClick();
  EXPECT_EQ(runs, 2);  // the action was kept
}

// Follows one close from start to end: CloseAni sets the type's own parameter, and the end of the
// clip clears it, calls the subscribers and empties their list.
TEST_F(PopupTest, EachPopAnimationResetsItsParameterAndAnswersEverySubscriberOnce) {
  struct Case { const char* type; const char* param; };
  for (Case c : {Case{"Banner_Pop", "TO_BOTTOM"}, Case{"Child_Pop", "TO_TOP"}, Case{"Parent_Pop", "TO_BOTTOM"}}) {
    SCOPED_TRACE(c.type);
    Node* holder = Node::Create<eng::UIPanel>("holder", nullptr);
    auto* ani = dynamic_cast<PopAniBase*>(AddPopAni(holder, {{"type", c.type}, {"length", 0.2}}));
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->closeParam(), c.param);
    int a = 0, b = 0;
    ani->AddEndAniCall([&a] { ++a; });
    // The token is what allows this one subscriber to be taken out again without touching the
    // other.
    int tokenB = ani->AddEndAniCall([&b] { ++b; });
    ani->CloseAni();
    EXPECT_TRUE(ani->GetBool(c.param));
    // Removed after the close has started but before it ends, so b must stay 0 while a still gets
    // its call.
    ani->RemoveEndAniCall(tokenB);
    // A length of 0.2 s is 12 frames; 14 leave a little to spare.
    engine_->StepFrames(14);
    EXPECT_FALSE(ani->GetBool(c.param));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ani->subscriberCount(), 0);
    EXPECT_NE(holder->localPosition(), eng::Vec3());  // it slid away
    // Long after the end nothing fires again, so a stays at 1.
    engine_->StepFrames(30);
    EXPECT_EQ(a, 1);
    Node::Destroy(holder);
  }
  // An unknown type gives null rather than some default animation.
  EXPECT_EQ(AddPopAni(Node::Create<Node>("x", nullptr), {{"type", "Spin_Pop"}}), nullptr);
}

// Runs against a temporary resource root whose only image is in the Game atlas, so the lookup has
// to miss in UI before it finds the icon.
TEST_F(PopupTest, TheImageIsLookedUpInTheWorldMapAtlases) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  const fs::path res = fs::temp_directory_path() / ("popup_res_" + std::to_string(::getpid()));
  fs::create_directories(res / "Art" / "Game");
  fs::create_directories(res / "UI");
  // The popup's layout is read from the resource root too, so it must be copied while Root() still
  // names the old one.
  fs::copy_file(fs::path(eng::Resources::Root()) / "UI" / "OneButtonPopup.json", res / "UI" / "OneButtonPopup.json");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // an atlas reads it. Its 2:1 shape is what the size check below relies on.
  std::ofstream(res / "Art" / "Game" / "icon.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100"/></svg>)";
  const std::string oldRoot = eng::Resources::Root();
  eng::Resources::SetRoot(res.string());
  // Atlases already cached from the old root would otherwise answer for the new one.
  eng::Atlas::ClearCache();
  Frame().GetAtlas_ = [](AtlasNames n) { return std::string(n == AtlasNames::UI ? "UI" : "Game"); };

  OneButtonRequest r;
  r.ImageName = "icon";
  auto* p = OneButtonPopup::Open(r);
  ASSERT_TRUE(p && p->ImageSprite);
  EXPECT_EQ(p->ImageSprite->atlas(), "Game");
  EXPECT_EQ(p->currentAtlasName, AtlasNames::Game);
  // The longer side becomes 115 and the other keeps the proportion: 115 * 100 / 200 = 57.5, cut to
  // 57.
  EXPECT_EQ(p->ImageSprite->size(), (eng::Vec2{115, 57}));
  EXPECT_EQ(p->ImageSprite->localPosition().x, 0);

  r.ImageName = "nowhere";
  OneButtonPopup::Open(r);
  EXPECT_EQ(p->ImageSprite->spriteName(), "nowhere");
  EXPECT_EQ(p->ImageSprite->atlas(), "Game");  // two tries: UI, then Game again
  // An image that is not found has no proportions to keep, so the sprite is a 115 square.
  EXPECT_EQ(p->ImageSprite->size(), (eng::Vec2{115, 115}));

  // The root and the atlas cache are shared by the whole process, and TearDown does not restore
  // them.
  eng::Resources::SetRoot(oldRoot);
  eng::Atlas::ClearCache();
  fs::remove_all(res);
}

// The idle state is chosen when the button becomes active, from its own flags and from the
// GameManager's IsShowSpecialPopup.
TEST_F(PopupTest, AnimatedButtonsPickTheirIdleAndPopInOnShowing) {
  Node* hold = Node::Create<Node>("hold", nullptr);
  hold->SetActive(false);
  auto* gm = hold->AddChild<GameManager>("GameManager");  // never loads: only its flag is read
  SetCurrent<GameManager>(gm);
  // The first four fields are the inputs, the last two the expected state and pop parameter. The
  // last row differs from the third only in specialPopup, which turns the pop-in into the plain
  // button state.
  struct Case { bool def, special, pop, specialPopup; const char* state; bool popParam; };
  const Case cases[] = {
      {true, false, false, false, ButtonAniManager::kButton, false},
      {false, true, false, false, ButtonAniManager::kButtonSpecial, false},
      {false, true, true, false, ButtonAniManager::kButtonPop, true},
      {false, true, true, true, ButtonAniManager::kButton, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    gm->IsShowSpecialPopup = c.specialPopup;
    Node* button = Node::Create<Node>("button", nullptr);
    // Kept inactive while the flags are set, since activation is the moment they are read.
    button->SetActive(false);
    auto* ani = button->AddChild<ButtonAniManager>("ButtonAni");
    ani->AddStandardStates(0.5, 0.2);
    ani->default_ani = c.def;
    ani->button_pop = c.pop;
    ani->set_special_ani(c.special);
    button->SetActive(true);
    EXPECT_EQ(ani->currentState(), c.state);
    EXPECT_EQ(ani->GetBool(ButtonAniManager::kPopParam), c.popParam);
    if (c.popParam) {
      engine_->StepFrames(15);  // the pop-in ends: from now on the plain idle
      // The pop-in is used up once it has played; default_ani stays false, so the special idle
      // follows.
      EXPECT_FALSE(ani->button_pop);
      EXPECT_FALSE(ani->default_ani);
      EXPECT_EQ(ani->currentState(), ButtonAniManager::kButtonSpecial);
    }
    ani->SetPressAni();
    EXPECT_EQ(ani->currentState(), ButtonAniManager::kButtonPress);
    // Hidden in the middle of a press, with no release to end it.
    button->SetActive(false);
    button->SetActive(true);  // a press left over is ended on the next showing
    EXPECT_FALSE(ani->GetBool(ButtonAniManager::kPressParam));
    Node::Destroy(button);
  }
}

// A button's idle breath swells 2% and back each second through a handful
// of scales, the very same every cycle, so that a picture kept of each size
// serves it (a scale new every frame would be drawn from its slices anew).
TEST_F(PopupTest, AnIdleButtonBreathesThroughTheSameFewScalesEveryCycle) {
  Node* button = ButtonAniManager::Attach(Node::Create<Node>("button", nullptr), false, false, false)->parent();
  // Switched off and on so that the idle starts from a fresh showing.
  button->SetActive(false);
  button->SetActive(true);
  // Exact floats in an ordered set: its size is the number of different scales, its first element
  // the smallest and its last the largest.
  std::set<float> seen;
  std::vector<float> cycle;
  for (int frame = 0; frame < 180; ++frame) {
    engine_->StepFrames(1);
    const float k = button->localScale().x;
    seen.insert(k);
    // The first 60 frames are the pattern; later ones must match it exactly, so frame 125 is
    // compared with entry 5.
    if (frame < 60) cycle.push_back(k);
    else EXPECT_EQ(k, cycle[size_t(frame % 60)]) << "frame " << frame;
  }
  EXPECT_LE(seen.size(), 11u);
  EXPECT_FLOAT_EQ(*seen.begin(), 0.98f);
  EXPECT_FLOAT_EQ(*seen.rbegin(), 1.02f);
  Node::Destroy(button);
}

// A layout's animated button plays its clips on itself and its press on the
// pointer; a layout's object control shows what it lists one after another.
TEST_F(PopupTest, LayoutsAnimateTheirButtonsAndRevealTheirLists) {
  Node* hold = Node::Create<Node>("hold", nullptr);
  hold->SetActive(false);
  SetCurrent<GameManager>(hold->AddChild<GameManager>("GameManager"));  // its special-popup flag is read
  Node* root = Node::Create<Node>("root", nullptr);
  // Must exist before the layout is built, because the complaint about "three" is logged during
  // the build.
  eng::LogCapture log;
  DialogLayout::BuildChildren(root, nlohmann::json::parse(R"([
    {"type": "button", "name": "b", "size": [100, 60], "animation": {"idle": "special", "pop": true}},
    {"type": "node", "name": "one"}, {"type": "node", "name": "two"},
    {"type": "objectControl", "name": "reveal", "list": ["one", "two", "three"]}])"));
  // A list can name only elements built before it; an unknown name is logged, and the others are
  // still revealed.
  EXPECT_TRUE(log.Contains("lists \"three\", which is no element before it"));
  auto* b = DialogLayout::Find<eng::UIButton>(root, "b");
  ButtonAniManager* ani = ButtonAniManager::Of(b);
  ASSERT_TRUE(ani);
  EXPECT_EQ(ani->currentState(), ButtonAniManager::kButtonPop);
  // Three frames are 0.05 s, early enough to catch the button still growing.
  engine_->StepFrames(3);
  EXPECT_LT(b->localScale().x, 0.9f) << "it pops in";
  engine_->StepFrames(30);
  EXPECT_EQ(ani->currentState(), ButtonAniManager::kButtonSpecial) << "then calls for a tap";
  // The idle keeps moving the scale, so this allows a band around 1 instead of one value.
  EXPECT_NEAR(b->localScale().x, 1.f, 0.06f);
  b->OnPointerPress({});
  // The press state and its scale are checked after a step, whereas the release below clears the
  // parameter at once.
  engine_->Step();
  EXPECT_EQ(ani->currentState(), ButtonAniManager::kButtonPress);
  EXPECT_FLOAT_EQ(b->localScale().x, 0.92f);
  b->OnPointerRelease({});
  EXPECT_FALSE(ani->GetBool(ButtonAniManager::kPressParam));

  Node* one = root->FindChild("one");
  Node* two = root->FindChild("two");
  EXPECT_TRUE(one->activeSelf());
  engine_->StepFrames(6);
  EXPECT_TRUE(two->activeSelf()) << "0.1 s after the first";
  // Hiding and showing the parent restarts the reveal: the first element is back immediately and
  // the second waits its turn again.
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_TRUE(one->activeSelf());
  EXPECT_FALSE(two->activeSelf()) << "shown again, it reveals again";
  Node::Destroy(root);
  Node::Destroy(hold);
  // The manager's parent has just been destroyed, so it must not stay the current one.
  SetCurrent<GameManager>(nullptr);
}

// Where the shipped screens animate their buttons and reveal their lists.
TEST_F(PopupTest, TheShippedScreensAttachTheirAnimationsAndReveals) {
  // Each row names a layout, a button in it and the flags its animation must carry.
  struct Case {
    const char* layout;
    const char* button;
    bool special, pop;
  } cases[] = {{"WorldMap", "addGoldButton", true, false},     {"WorldMap", "adButton", true, false},
               {"GameCenterPopup", "logoutobj", false, false}, {"GameResultPopup", "nextlevel", false, true},
               {"GameContinuePopup", "continueButton", true, true}, {"GameOverPopup", "replayButton", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + "/" + c.button);
    auto tpl = DialogManager::LoadTemplate(c.layout);
    ASSERT_TRUE(tpl);
    Node* root = Node::Create<Node>("root", nullptr);
    DialogLayout::BuildChildren(root, (*tpl)["children"]);
    ButtonAniManager* ani = ButtonAniManager::Of(root->FindDescendant(c.button));
    ASSERT_TRUE(ani);
    EXPECT_EQ(ani->special_ani(), c.special);
    // Checked without stepping a frame, because the end of the pop-in clears this flag.
    EXPECT_EQ(ani->button_pop, c.pop);
    if (std::string(c.layout) == "GameOverPopup") {
      auto* reveal = dynamic_cast<ObjectControl*>(root->FindDescendant("buttonsOneByOne"));
      ASSERT_TRUE(reveal);
      EXPECT_EQ(reveal->m_ListObj.size(), 2u);
    }
    Node::Destroy(root);
  }
}

}  // namespace
