// Every reward path against a SIGKILL: the game pays the reward, runs the
// frame it is shown in, and is killed at a random moment after; the next
// start reads every key the reward changed, with the value it had.
#include "tests/meta/MetaTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/TwoButtonPopup.h"
#include "engine/Random.h"
#include "ingame/InGameRandomFlyingBox.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/LevelPopups.h"
#include "meta/DailyGiftPop.h"
#include "meta/ShopPop.h"
#include "services/FaceBook_Manager.h"

namespace {

class RewardKill : public metatest::MetaScene {
 protected:
  ShopPop* Shop() { return dm()->Open<ShopPop>(DialogIds::ShopPopup); }
  // Taps today's gift; `video`: the doubled one, the video watched.
  void ClaimGift(bool video) {
    map()->CheckAndOpenDailyGift();
    auto* gift = dm()->Open<DailyGiftPop>(DialogIds::DailyGiftPopup);
    ASSERT_NE(gift, nullptr);
    Tap(gift->slots[size_t(gift->NewGiftIdx)]->getButton.get());
    Settle(20);
    TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup_OnlyText), video ? "OKButton" : "CloseButton");
    Settle(30);
    if (video) services.FinishVideo();
  }
};

// The entries whose stored text differs between two dumps of the store.
nlohmann::json Changed(const std::string& before, const std::string& after) {
  const auto a = nlohmann::json::parse(before), b = nlohmann::json::parse(after);
  nlohmann::json out = nlohmann::json::object();
  for (auto it = b.begin(); it != b.end(); ++it)
    if (!a.contains(it.key()) || a[it.key()] != it.value()) out[it.key()] = it.value();
  return out;
}

TEST_F(RewardKill, EveryRewardIsOnDiskAfterAKillOnAnyFrameAfterItIsShown) {
  Prepare(30);
  SecurityPlayerPrefs::SetInt("MyGold", 5000);
  LevelPopups::Install();  // the level's popups, for the booster purchase
  Start();
  struct Path {
    const char* name;
    std::function<void()> pay;
  };
  const Path paths[] = {
      {"the daily gift", [&] { ClaimGift(false); }},
      {"the daily gift's video", [&] { ClaimGift(true); }},
      {"the map's free video", [&] { map()->UpdateZephrinAdsRewardResult(); }},
      {"the shop's free coins", [&] { Shop()->ZephrinAdsRewardResult(); }},
      {"a coin purchase",
       [&] {
         Shop()->rows[1]->BuyCoinClick();
         services.ConfirmPurchase();
       }},
      {"the share",
       [&] {
         ShareResult shared;
         shared.completed = true;
         eng::Node::Create<FaceBook_Manager>("FaceBook_Manager", nullptr)->ShareCallback(shared);
       }},
      {"the flying box",
       [&] {
         FlyingBoxData coins;
         coins.type = 0;
         coins.kind = "gold_01";
         coins.reward = 50;
         eng::Node::Create<InGameRandomFlyingBox>("FlyingBox", nullptr)->GetReward(coins);
       }},
      {"a booster purchase",
       [&] {
         auto* buy = dm()->Open<ItemBuyPop>(DialogIds::ItemBuyPopup);
         buy->SetItem(1);
         buy->itembuy();
       }},
  };
  const auto original = eng::ReadFile(prefsFile);
  ASSERT_TRUE(original);
  eng::Random pick(32);
  constexpr int kKills = 21;
  for (const Path& path : paths) {
    for (int kill = 0; kill < kKills; ++kill) {
      SCOPED_TRACE(std::string(path.name) + ", kill " + std::to_string(kill));
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // the game: pay, run the frame it is shown in, then on until killed
        ::close(ready[0]);
        const std::string before = eng::PlayerPrefs::ToJson();
        path.pay();
        engine->Step();
        const std::string changed = Changed(before, eng::PlayerPrefs::ToJson()).dump();
        const uint32_t n = uint32_t(changed.size());
        if (::write(ready[1], &n, sizeof n) != ssize_t(sizeof n) || ::write(ready[1], changed.data(), n) != ssize_t(n))
          ::_exit(2);
        for (int f = 0; f < 100000; ++f) {
          engine->Step();
          ::usleep(50);
        }
        ::_exit(0);
      }
      ::close(ready[1]);
      uint32_t n = 0;
      ASSERT_EQ(::read(ready[0], &n, sizeof n), ssize_t(sizeof n));
      std::string changed(n, '\0');
      size_t got = 0;
      while (got < n) {
        const ssize_t r = ::read(ready[0], changed.data() + got, n - got);
        ASSERT_GT(r, 0);
        got += size_t(r);
      }
      ::close(ready[0]);
      // the first kill on the very next frame, the others at random moments
      if (kill > 0) std::this_thread::sleep_for(std::chrono::microseconds(pick.Range(0, 20000)));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      const auto paid = nlohmann::json::parse(changed);
      ASSERT_FALSE(paid.empty()) << "the reward changed nothing";
      // the next start reads what the reward stored
      const auto text = eng::ReadFile(prefsFile);
      ASSERT_TRUE(text);
      const auto disk = nlohmann::json::parse(*text, nullptr, false);
      for (auto it = paid.begin(); it != paid.end(); ++it)
        EXPECT_EQ(disk.value(it.key(), nlohmann::json()), it.value()) << "an entry of the reward is lost";
      ASSERT_TRUE(eng::WriteFileAtomic(prefsFile, *original));  // back to before the reward
    }
  }
}

}  // namespace
