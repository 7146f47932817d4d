/*
 * Tests sharing for gold, pausing under the network's screen, calls to the host activity and the
 * shift of an ads-adjusted node, with scripted backends. A scripted share posts its answer to the
 * service loop, so nothing is paid until frames are stepped; the payment is then read from the
 * record, the stored settings and the screens' calls. The host script answers at once, or throws
 * when told to. Time scale, host and settings are shared state, which is why the fixtures set them
 * up or put them back around each case.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ServicesTestSupport.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "services/FaceBook_Manager.h"
#include "services/GPGS_Manager.h"
#include "services/Native_Brige.h"

using SPP = SecurityPlayerPrefs;

namespace {

// A social network whose dialogs answer as told.
struct ScriptedSocial : SocialSdk {
  bool initialized = false;
  std::function<void(bool)> gameShown;
  std::vector<ShareResult> answers;
  int activations = 0;
  bool IsInitialized() const override { return initialized; }
  bool IsLoggedIn() const override { return false; }
  // Keeps the show/hide callback at once but finishes through the loop, so IsInitialized stays
  // false until a frame runs the post. The post holds a bare this: the script must outlive it.
  void Init(std::function<void()> done, std::function<void(bool)> shown) override {
    gameShown = std::move(shown);
    ServiceLoop::Get().Post([this, done] {
      initialized = true;
      if (done) done();
    });
  }
  void ActivateApp() override { ++activations; }
  void FetchDeferredAppLink(std::function<void(std::string)>) override {}
  void LogIn(const std::vector<std::string>&, std::function<void(LoginResult)>) override {}
  void LogOut() override {}
  void ShareLink(const std::string&, const std::string&, const std::string&, const std::string&,
                 std::function<void(ShareResult)> done) override {
    // Answers are used up from the front, so a case must queue one for each ShareLink it causes.
    // The result is copied out because the post runs after the entry is gone.
    ShareResult r = answers.front();
    answers.erase(answers.begin());
    ServiceLoop::Get().Post([done, r] { done(r); });
  }
};

class SocialTest : public ::testing::Test, public ServicesFrame {
 protected:
  void SetUp() override {
    gpgs = eng::Node::Create<GPGS_Manager>("GPGS_Manager", nullptr);
    fb = eng::Node::Create<FaceBook_Manager>("FaceBook_Manager", nullptr);
    // The script goes in before any frame is stepped, so start-up in the frames below already uses
    // it; the case that expects one activation relies on this.
    fb->sdk = social;
    Frames(3);
  }
  // The time scale is not held by the fixture and would otherwise stay at 0.5 for later cases.
  void TearDown() override { eng::Time::setTimeScale(1); }
  std::shared_ptr<ScriptedSocial> social = std::make_shared<ScriptedSocial>();
  GPGS_Manager* gpgs = nullptr;
  FaceBook_Manager* fb = nullptr;
};

TEST_F(SocialTest, OnlyAShareThatHappenedPays) {
  struct Case {
    const char* what;
    ShareResult result;
    int paid;
    const char* log;
  };
  // The result's fields are shared, cancelled, error text and post id, as the rows use them. Gold
  // depends on the first alone: a share with an empty post id still pays.
  const Case cases[] = {
      {"cancelled", {false, true, "", ""}, 0, "ShareLink Error: "},
      {"error", {false, false, "network down", ""}, 0, "ShareLink Error: network down"},
      {"dialog closed", {false, false, "", ""}, 0, "ShareLink ended without a share"},
      {"shared with a post", {true, false, "", "post-7"}, 1000, "ShareLink success!"},
      {"shared without a post", {true, false, "", ""}, 1000, "ShareLink success!"},
  };
  EXPECT_EQ(social->activations, 1);
  // A running total, never reset: it stays 0 through the three failures, then goes to 1000 and
  // 2000. A failure that paid would upset its own row and those after it.
  int gold = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    social->answers = {c.result};
    eng::LogCapture log;
    fb->ShareLink();
    Frames(2);
    gold += c.paid;
    EXPECT_EQ(gpgs->Record().MyGold, gold);
    EXPECT_EQ(SPP::GetInt("MyGold"), gold);
    EXPECT_TRUE(log.Contains(c.log));
  }
  // One label update for each of the two paid rows and none for the failures.
  EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "gold"), 2);
}

TEST_F(SocialTest, TheTimeScaleComesBackAsItWas) {
  eng::Time::setTimeScale(0.5f);
  social->gameShown(false);
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  // A second hide while already paused must not take the current 0 for the scale to bring back, or
  // the show below would leave the game stopped.
  social->gameShown(false);
  social->gameShown(true);
  EXPECT_EQ(eng::Time::timeScale(), 0.5f);
  social->gameShown(false);
  eng::Node::Destroy(fb);  // the scene ends while the network's screen is up
  EXPECT_EQ(eng::Time::timeScale(), 0.5f);
}

// A host whose calls are recorded, and fail when told.
struct ScriptedHost : HostActivity {
  std::vector<std::string> calls;
  bool fail = false;
  bool CallBool(std::string_view m) override { return Note(m), true; }
  std::string CallString(std::string_view m) override {
    Note(m);
    return "answer-" + std::string(m);
  }
  void Call(std::string_view m) override { Note(m); }
  // Records before it throws, so failed calls are counted as well.
  void Note(std::string_view m) {
    calls.emplace_back(m);
    if (fail) throw std::runtime_error("no activity");
  }
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty store, so no device id is held when a case starts.
    eng::PlayerPrefs::OpenInMemory();
    Native_Brige::SetHost(host);
  }
  void TearDown() override { Native_Brige::SetHost(nullptr); }
  std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
};

TEST_F(HostTest, TheDeviceIdComesFromTheStoreElseFromTheHostEachTime) {
  EXPECT_EQ(Native_Brige::GetUUID(), "answer-getDeviceUuid");
  EXPECT_EQ(Native_Brige::GetUUID(), "answer-getDeviceUuid");
  // Both reads reached the host, so its answer is not kept. Once an id is stored, the count stays
  // at 2.
  EXPECT_EQ(host->calls.size(), 2u);
  Native_Brige::SetUUID("stored");
  EXPECT_EQ(Native_Brige::GetUUID(), "stored");
  EXPECT_EQ(host->calls.size(), 2u);
}

TEST_F(HostTest, QuitCallsTheThreeMethodsInOrder) {
  Native_Brige::Application_Quit();
  EXPECT_EQ(host->calls,
            (std::vector<std::string>{"Application_MoveTaskToBack", "Application_Finish", "Application_KillProcess"}));
}

TEST_F(HostTest, AFailingHostCallIsLoggedAndAnsweredWithTheDefault) {
  host->fail = true;
  eng::LogCapture log;
  EXPECT_FALSE(Native_Brige::isOnline());
  EXPECT_EQ(Native_Brige::GetLanguage(), "");
  EXPECT_EQ(Native_Brige::GetCountry_ISO_3166_1(), "");
  Native_Brige::Application_Quit();
  // One call each for isOnline, language and country, plus three quit steps, makes 6, with one
  // error logged for each.
  EXPECT_EQ(host->calls.size(), 6u);  // every quit step is still tried
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 6);
  EXPECT_TRUE(log.Contains("host call isOnline failed: no activity"));
}

TEST(UIAdsPositionAdjustor, StaysPutWithoutAGameManager) {
  eng::Engine engine;
  auto* holder = eng::Node::Create<eng::Node>("Holder", nullptr);
  // The holder is off while the child is added and placed, so the child's first activation already
  // finds y at 6.
  holder->SetActive(false);
  auto* a = holder->AddChild<UIAdsPositionAdjustor>("Adjust");
  a->setLocalPosition({5, 6, 0});
  holder->SetActive(true);
  EXPECT_EQ(a->localPosition().y, 6.f);
  auto* gm = eng::Node::Create<GameManager>("GameManager", nullptr);
  // Turning the holder off and on activates the child again, now with a GameManager present, and y
  // goes from 6 to -41.
  holder->SetActive(false);
  holder->SetActive(true);
  EXPECT_EQ(a->localPosition().y, -41.f);
  eng::Node::Destroy(gm);
}

}  // namespace
