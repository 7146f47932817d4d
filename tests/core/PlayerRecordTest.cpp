/*
 * Tests that changes to the player's coins, stars, boosters, air and unlocks reach both the stored
 * file and the listeners. A change runs inside one engine frame through Changer; the file is then
 * opened afresh and compared, along with the list of holdings announced. A refused change must
 * leave balance, file and list as they were. Reading the file replaces the open store, so it has
 * to come after the frame that writes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/PlayerRecord.h"
#include "core/RecordKeys.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Prefs.h"

namespace {

// Changes the record in its frame's Update, as a screen does.
struct Changer : eng::Node {
  std::function<void()> onUpdate;
  void Update() override {
    // The function is taken out before it runs, so it runs in one frame and not again in the next.
    if (auto f = std::exchange(onUpdate, nullptr)) f();
  }
};

class PlayerRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from using the same file.
    file_ = (std::filesystem::temp_directory_path() / ("record_" + std::to_string(::getpid()) + ".json")).string();
    std::filesystem::remove(file_);
    eng::PlayerPrefs::Open(file_);
    // Three boosters, so the valid indexes are 0 to 2.
    data_.MyItemCnt = {0, 0, 0};
    // The callback captures the fixture, so TearDown has to remove it before the fixture goes. It
    // reads the balance while being told, which proves the new value is already in place by then.
    label_ = PlayerRecord::AddChanged([this](Holding h) {
      changed_.push_back(h);
      shown_ = PlayerRecord::Balance(data_, h);  // a label that shows what changed
    });
    changer_ = eng::Node::Create<Changer>("Changer", nullptr);
  }
  void TearDown() override {
    PlayerRecord::RemoveChanged(label_);
    // The engine goes while the file store is still open; the store then moves to memory, and only
    // after that is the file deleted.
    engine_.reset();
    eng::PlayerPrefs::OpenInMemory();
    std::filesystem::remove(file_);
  }
  // Runs `change` in one frame; after it, the file holds what the store holds.
  void InAFrame(std::function<void()> change) {
    changer_->onUpdate = std::move(change);
    engine_->Step();
  }
  // The key as the file on disk holds it, read by a fresh store.
  int OnDisk(const std::string& key) {
    // Opening again drops what was held in memory alone, so a value that had not been saved comes
    // back as -1.
    eng::PlayerPrefs::Open(file_);
    return SecurityPlayerPrefs::GetInt(key, -1);
  }
  std::string TextOnDisk(const std::string& key) {
    eng::PlayerPrefs::Open(file_);
    return SecurityPlayerPrefs::GetString(key, "absent");
  }

  std::string file_;
  std::unique_ptr<eng::Engine> engine_ = std::make_unique<eng::Engine>();
  GameData data_;
  Changer* changer_ = nullptr;
  int label_ = 0;
  std::vector<Holding> changed_;
  int shown_ = -1;
};

// For each holding the balance goes from 0 to 50 by the grant, to 30 by spending 20, stays at 30
// when 31 is asked for, and ends at 0.
TEST_F(PlayerRecordTest, EveryGrantAndSpendIsStoredByTheEndOfItsFrameAndToldOnce) {
  struct Case {
    const char* what;
    Holding h;
    std::string key;
  };
  const Case cases[] = {
      {"coins", Holding::Coins(), RecordKeys::kGold},
      {"stars", Holding::Stars(), RecordKeys::kStar},
      {"booster 0", Holding::Booster(0), RecordKeys::Booster(0)},
      {"booster 2", Holding::Booster(2), RecordKeys::Booster(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    changed_.clear();
    bool ok = false;
    InAFrame([&] { ok = PlayerRecord::Grant(data_, c.h, 50); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(PlayerRecord::Balance(data_, c.h), 50);
    EXPECT_EQ(OnDisk(c.key), 50);
    // Comparing the whole list catches a second announcement as well as a missing one.
    EXPECT_EQ(changed_, std::vector<Holding>{c.h});
    EXPECT_EQ(shown_, 50);

    InAFrame([&] { ok = PlayerRecord::Spend(data_, c.h, 20); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(OnDisk(c.key), 30);
    EXPECT_EQ(shown_, 30);

    // a spend past the balance is refused whole: nothing changes, nothing is told
    changed_.clear();
    InAFrame([&] { ok = PlayerRecord::Spend(data_, c.h, 31); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(PlayerRecord::Balance(data_, c.h), 30);
    EXPECT_EQ(OnDisk(c.key), 30);
    EXPECT_TRUE(changed_.empty());
    // all of it may be spent
    EXPECT_TRUE(PlayerRecord::Spend(data_, c.h, 30));
    // This last spend ran outside a frame, so the balance is checked but not the file.
    EXPECT_EQ(PlayerRecord::Balance(data_, c.h), 0);
  }
}

TEST_F(PlayerRecordTest, ABadAmountOrAMissingBoosterChangesNothing) {
  data_.MyGold = 10;
  EXPECT_FALSE(PlayerRecord::Grant(data_, Holding::Coins(), -5));
  EXPECT_FALSE(PlayerRecord::Spend(data_, Holding::Coins(), -5));
  // Index 3 is one past the last booster; neither it nor -1 may grow the list.
  EXPECT_FALSE(PlayerRecord::Grant(data_, Holding::Booster(3), 1));
  EXPECT_FALSE(PlayerRecord::Grant(data_, Holding::Booster(-1), 1));
  // 10 plus the largest int would overflow, so the grant is refused whole and not cut to fit.
  EXPECT_FALSE(PlayerRecord::Grant(data_, Holding::Coins(), std::numeric_limits<int>::max()));
  EXPECT_EQ(data_.MyGold, 10);
  EXPECT_EQ(data_.MyItemCnt, (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(changed_.empty());
  // MyGold was set directly above, so a stored key could come only from one of the refused calls.
  EXPECT_FALSE(SecurityPlayerPrefs::HasKey(RecordKeys::kGold));
}

// Air is a decimal kept as text, so 150.5 survives exactly and asking for 150.6 is refused for a
// difference of 0.1.
TEST_F(PlayerRecordTest, AirIsStoredAsDecimalTextAndASpendPastItIsRefusedWithALine) {
  eng::LogCapture log;
  bool ok = false;
  InAFrame([&] { ok = PlayerRecord::GrantAir(Decimal::Parse("150.5").value()); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(TextOnDisk(RecordKeys::kGardenMyAir), "150.5");
  EXPECT_EQ(changed_, std::vector<Holding>{Holding::Air()});

  changed_.clear();
  InAFrame([&] { ok = PlayerRecord::SpendAir(Decimal::Parse("150.6").value()); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Contains("refused"));
  EXPECT_EQ(TextOnDisk(RecordKeys::kGardenMyAir), "150.5");
  EXPECT_TRUE(changed_.empty());
  EXPECT_FALSE(PlayerRecord::GrantAir(Decimal(-1)));
  EXPECT_FALSE(PlayerRecord::SpendAir(Decimal(-1)));
  EXPECT_TRUE(changed_.empty());

  // exactly the balance may be spent
  InAFrame([&] { ok = PlayerRecord::SpendAir(Decimal::Parse("150.5").value()); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(PlayerRecord::Air(), Decimal::Zero);
  EXPECT_EQ(changed_, std::vector<Holding>{Holding::Air()});
  // a grant past the largest decimal stops there
  PlayerRecord::GrantAir(Decimal::MaxValue);
  PlayerRecord::GrantAir(Decimal(1));
  // Unlike coins, where a grant past the limit is refused, air stays at the largest value.
  EXPECT_EQ(PlayerRecord::Air(), Decimal::MaxValue);
}

TEST_F(PlayerRecordTest, UnlocksAreStoredInTheRecordAndToldOnce) {
  struct Case {
    const char* what;
    std::function<bool()> unlock;
    Holding told;
    std::string key, stored;
  };
  // A booster slot is stored as its cover, so "False" means open. Row 2 of 4 gives
  // "True|False|True|False": row 0 counts as open without having been unlocked, and row 1 stays
  // closed although a later row is open.
  const Case cases[] = {
      {"stage", [&] { return PlayerRecord::OpenStage(data_, 7); }, Holding::Stage(), RecordKeys::kCurrentStage, "7"},
      {"booster slot", [&] { return PlayerRecord::UnlockBoosterSlot(data_, 1); }, Holding::BoosterSlot(1),
       RecordKeys::BoosterCover(1), "False"},
      {"garden row", [&] { return PlayerRecord::UnlockGardenRow(2, 4); }, Holding::GardenRow(2),
       RecordKeys::kGardenUnlocks, "True|False|True|False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    changed_.clear();
    bool ok = false;
    InAFrame([&] { ok = c.unlock(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextOnDisk(c.key), c.stored);
    EXPECT_EQ(changed_, std::vector<Holding>{c.told});
  }
  EXPECT_EQ(data_.OpenedLevel, 7);
  // Only the cover of slot 1 is gone; its neighbours keep theirs.
  EXPECT_EQ(data_.CashItemCover, (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(PlayerRecord::GardenRows(4), (std::vector<bool>{true, false, true, false}));

  // what is not there is refused and changes nothing
  changed_.clear();
  EXPECT_FALSE(PlayerRecord::OpenStage(data_, -1));
  EXPECT_FALSE(PlayerRecord::UnlockBoosterSlot(data_, 3));
  // Rows count from 0, so with four rows the last is 3 and row 4 does not exist.
  EXPECT_FALSE(PlayerRecord::UnlockGardenRow(4, 4));
  EXPECT_EQ(data_.OpenedLevel, 7);
  EXPECT_TRUE(changed_.empty());
}

}  // namespace
