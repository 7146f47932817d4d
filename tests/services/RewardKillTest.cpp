// The kill table: every reward path against a SIGKILL, at each of the disk
// writes the reward makes (the kill falls just before the write's rename)
// and at random moments after the frame it is shown in. After a kill at a
// write the disk holds the whole reward or none of it (nothing was shown
// yet); after one at a random moment it holds every key the reward changed,
// with the value it had. The store always reads.
#include "tests/meta/MetaTestSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/TwoButtonPopup.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "ingame/InGameRandomFlyingBox.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/LevelPopups.h"
#include "match/EndOfLevel.h"
#include "match/MatchManager.h"
#include "meta/MetaScene.h"
#include "meta/DailyGiftPop.h"
#include "meta/GardenPop.h"
#include "meta/GardenPopups.h"
#include "meta/ShopPop.h"
#include "services/FaceBook_Manager.h"
#include "tests/support/ChildWait.h"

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

int gKillAtWrite = 0, gWritesSeen = 0;
int CountOrKill(const std::string&) {
  if (++gWritesSeen == gKillAtWrite) ::raise(SIGKILL);
  return 0;
}

// The figures of the table, printed once at the end.
struct Figures {
  int exact = 0, random = 0, unreadable = 0, lost = 0;
};

// What the store's entries say: the enciphered texts of one value differ
// from run to run, the values they hold do not.
std::map<std::string, std::string> Plain(const nlohmann::json& entries) {
  const std::string bound = eng::PlayerPrefs::FilePath();
  eng::PlayerPrefs::OpenInMemory();
  std::map<std::string, std::string> out;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!it.value().is_string()) {
      out[it.key()] = it.value().dump();
      continue;
    }
    eng::PlayerPrefs::SetString(SecurityPlayerPrefs::PlatformKey("probe"), it.value().get<std::string>());
    const std::string value = SecurityPlayerPrefs::GetString("probe", "\x01");
    out[it.key()] = value == "\x01" ? it.value().get<std::string>() : value;  // a plain entry as it is
  }
  eng::PlayerPrefs::Open(bound);
  return out;
}

// The entries whose stored text differs between two dumps of the store.
nlohmann::json Changed(const std::string& before, const std::string& after) {
  const auto a = nlohmann::json::parse(before), b = nlohmann::json::parse(after);
  nlohmann::json out = nlohmann::json::object();
  for (auto it = b.begin(); it != b.end(); ++it)
    if (!a.contains(it.key()) || a[it.key()] != it.value()) out[it.key()] = it.value();
  return out;
}

TEST_F(RewardKill, EveryRewardIsWholeOnDiskAfterAKillAtAnyWriteOrAnyFrameAfterItIsShown) {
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
      {"the garden's collect, tripled by a video",
       [&] {
         ASSERT_TRUE(GardenPop::OpenGarden());
         Settle(5);
         auto* garden = eng::Node::FindObjectOfType<GardenPop>();
         ASSERT_NE(garden, nullptr);
         Garden_CollectPopup* collect = garden->collectPopup();
         collect->Open(Garden_CollectPopup::CollectPopupType::AFK, 3600, 43200, Decimal(600));
         collect->OnShowAdButtonClicked();
         services.FinishVideo();
       }},
      {"a booster purchase",
       [&] {
         auto* buy = dm()->Open<ItemBuyPop>(DialogIds::ItemBuyPopup);
         buy->SetItem(1);
         buy->itembuy();
       }},
      {"the garden's air earned while it is open",
       [&] {
         ASSERT_TRUE(GardenPop::OpenGarden());
         Settle(5);
         auto* garden = eng::Node::FindObjectOfType<GardenPop>();
         ASSERT_NE(garden, nullptr);
         garden->EarnAir(Decimal(2));  // a pot's tick
       }},
      {"a special stage's first clear, its bonus with it",
       [&] {
         GamePorts ports;
         ports.reports = &::MetaScene::Reports();  // the bonus air to the garden's store
         auto* level = eng::Node::Create<MatchManager>("MatchManager", nullptr);
         level->SetPorts(ports);
         level->CurrentLevel = 30;
         level->GameScore = 1500;
         const auto& rows = Current<TableDataManager>()->specialLevelDatas;
         ASSERT_GT(rows.size(), 1u);
         ASSERT_EQ(rows[1].levelNum, 30);
         EndOfLevel::CheckAndOpenResultPopup(gm()->GameData(), true, rows[1], level);
       }},
      {"the garden's water by video",
       [&] {
         ASSERT_TRUE(GardenPop::OpenGarden());
         Settle(5);
         auto* garden = eng::Node::FindObjectOfType<GardenPop>();
         ASSERT_NE(garden, nullptr);
         garden->wateringButton()->OnWateringReward();
       }},
  };
  Figures figures;
  eng::Random pick(32);
  constexpr int kKills = 21;
  // The kills of a path go side by side, each game over a copy of the store.
  struct Game {
    pid_t pid = -1;
    std::string file;
    nlohmann::json paid;
    int killAfterUs = 0;
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    int32_t writes = 0;  // the disk writes of the reward and its frame
    std::vector<Game> games(kKills);
    // a test that stops early leaves no game running
    struct Reaper {
      std::vector<Game>& games;
      ~Reaper() {
        for (Game& g : games) childwait::Kill(g.pid);
      }
    } reaper{games};
    for (int k = 0; k < kKills; ++k) {
      Game& g = games[size_t(k)];
      g.file = prefsFile + ".kill" + std::to_string(k);
      std::filesystem::copy_file(prefsFile, g.file, std::filesystem::copy_options::overwrite_existing);
      // the first kill on the very next frame, the others at random moments
      g.killAfterUs = k == 0 ? 0 : pick.Range(0, 20000);
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      g.pid = ::fork();
      ASSERT_GE(g.pid, 0);
      if (g.pid == 0) {
        // the game: pay, run the frame it is shown in, then on until killed
        ::close(ready[0]);
        eng::PlayerPrefs::Open(g.file);
        const std::string before = eng::PlayerPrefs::ToJson();
        gWritesSeen = 0;
        eng::SetWriteHook(CountOrKill);
        path.pay();
        engine->Step();
        const int32_t writes = gWritesSeen;
        const std::string changed = Changed(before, eng::PlayerPrefs::ToJson()).dump();
        const uint32_t n = uint32_t(changed.size());
        if (::write(ready[1], &writes, sizeof writes) != ssize_t(sizeof writes) ||
            ::write(ready[1], &n, sizeof n) != ssize_t(sizeof n) || ::write(ready[1], changed.data(), n) != ssize_t(n))
          ::_exit(2);
        for (int f = 0; f < 100000; ++f) {
          engine->Step();
          ::usleep(50);
        }
        ::_exit(0);
      }
      ::close(ready[1]);
      uint32_t n = 0;
      ASSERT_TRUE(childwait::Read(ready[0], &writes, sizeof writes)) << "the game did not report its writes";
      ASSERT_TRUE(childwait::Read(ready[0], &n, sizeof n)) << "the game did not report what it paid";
      std::string changed(n, '\0');
      ASSERT_TRUE(childwait::Read(ready[0], changed.data(), n));
      ::close(ready[0]);
      g.paid = nlohmann::json::parse(changed);
      if (k == 0) ::kill(g.pid, SIGKILL);
    }
    // the others die at their moments, counted from when the last reported
    std::sort(games.begin() + 1, games.end(), [](const Game& a, const Game& b) { return a.killAfterUs < b.killAfterUs; });
    const auto start = std::chrono::steady_clock::now();
    for (Game& g : games) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(g.killAfterUs));
      ::kill(g.pid, SIGKILL);
    }
    for (Game& g : games) {
      SCOPED_TRACE("killed after " + std::to_string(g.killAfterUs) + " us");
      int status = 0;
      ::waitpid(g.pid, &status, 0);
      g.pid = -1;
      ASSERT_FALSE(g.paid.empty()) << "the reward changed nothing";
      // the next start reads what the reward stored
      ++figures.random;
      const auto text = eng::ReadFile(g.file);
      const auto disk = nlohmann::json::parse(text.value_or(""), nullptr, false);
      if (!disk.is_object()) {
        ++figures.unreadable;
        ADD_FAILURE() << "the store does not read";
        continue;
      }
      bool lost = false;
      for (auto it = g.paid.begin(); it != g.paid.end(); ++it) {
        EXPECT_EQ(disk.value(it.key(), nlohmann::json()), it.value()) << "an entry of the reward is lost";
        lost |= disk.value(it.key(), nlohmann::json()) != it.value();
      }
      figures.lost += lost;
      std::filesystem::remove(g.file);
    }
    // killed at each write point: the whole reward or none of it
    const auto paid = Plain(games.front().paid);
    const auto before = Plain(nlohmann::json::parse(*eng::ReadFile(prefsFile)));
    auto at_ = [](const std::map<std::string, std::string>& m, const std::string& k) {
      auto it = m.find(k);
      return it == m.end() ? std::string("(absent)") : it->second;
    };
    for (int at = 1; at <= writes; ++at) {
      SCOPED_TRACE("killed at write " + std::to_string(at) + " of " + std::to_string(writes));
      const std::string file = prefsFile + ".write" + std::to_string(at);
      std::filesystem::copy_file(prefsFile, file, std::filesystem::copy_options::overwrite_existing);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        eng::PlayerPrefs::Open(file);
        gWritesSeen = 0;
        gKillAtWrite = at;
        eng::SetWriteHook(CountOrKill);
        path.pay();
        engine->Step();
        ::_exit(3);  // the write was not reached
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status)) << "the run did not reach its write";
      ++figures.exact;
      const auto text = eng::ReadFile(file);
      const auto disk = nlohmann::json::parse(text.value_or(""), nullptr, false);
      if (!disk.is_object()) {
        ++figures.unreadable;
        ADD_FAILURE() << "the store does not read";
        continue;
      }
      const auto now = Plain(disk);
      int stored = 0, untouched = 0;
      std::string seen;
      for (const auto& [key, value] : paid) {
        stored += at_(now, key) == value;
        untouched += at_(now, key) == at_(before, key);
        seen += " " + at_(before, key) + "->" + value + ":" + at_(now, key);
      }
      const bool whole = stored == int(paid.size()) || untouched == int(paid.size());
      EXPECT_TRUE(whole) << stored << " of " << paid.size() << " entries of the reward stored (before->paid:disk)"
                         << seen;
      figures.lost += !whole;
      std::filesystem::remove(file);
    }
  }
  std::printf("kill table: %zu reward paths, %d kills at a write point, %d at random moments: %d unreadable, %d lost\n",
              std::size(paths), figures.exact, figures.random, figures.unreadable, figures.lost);
}

}  // namespace
