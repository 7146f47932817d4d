// The meta popups in the real game scene: the coin shop's grants in and out
// of a sale, the daily gift over dates, the options and the language switch.
#include "tests/meta/MetaTestSupport.h"

#include <cmath>
#include <set>

#include "core/NoticePop.h"
#include "core/OneButtonPopup.h"
#include "engine/Atlas.h"
#include "core/TextLocalization.h"
#include "core/TwoButtonPopup.h"
#include "engine/Font.h"
#include "engine/Label.h"
#include "meta/DailyGiftPop.h"
#include "meta/GardenPop.h"
#include "meta/GardenPopups.h"
#include "ingame/InGameScene.h"
#include "meta/GardenPots.h"
#include "core/ServiceRequests.h"
#include "meta/InfoPops.h"
#include "meta/MenuManager.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/OptionPop.h"
#include "meta/ShopPop.h"
#include "meta/UILabel_HyperLink.h"
#include "engine/Debug.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "tests/support/Tapping.h"

using metatest::Day;

namespace {

class PopupsTest : public metatest::MetaScene {
 protected:
  std::string outcome;
  ShopPop* OpenShop() {
    auto* shop = dm()->Open<ShopPop>(DialogIds::ShopPopup);
    EXPECT_NE(shop, nullptr);
    return shop;
  }
  // Coin pictures shown on the shop's balance.
  static int CoinsBesideTheBalance(ShopPop* shop) {
    auto* back = dynamic_cast<eng::Sprite*>(shop->FindDescendant("BalanceBack"));
    if (!back) return -1;
    const eng::Vec3 c = back->position();
    const eng::Vec2 half = back->size() * 0.5f;
    std::vector<eng::Sprite*> sprites;
    shop->GetComponentsInChildren<eng::Sprite>(sprites);
    int n = 0;
    for (eng::Sprite* s : sprites) {
      const eng::Vec3 p = s->position();
      n += s->activeInHierarchy() && s->spriteName().find("gold") != std::string::npos &&
           std::fabs(p.x - c.x) <= half.x && std::fabs(p.y - c.y) <= half.y;
    }
    return n;
  }
  DailyGiftPop* OpenGift() {
    map()->CheckAndOpenDailyGift();
    auto* gift = dm()->Open<DailyGiftPop>(DialogIds::DailyGiftPopup);
    EXPECT_NE(gift, nullptr);
    return gift;
  }
  // A cloud save or load asked for in the options popup and confirmed; the
  // notice of its outcome read into `outcome` and closed.
  void CloudAsk(OptionPop* options, const char* button) {
    TapNamed(options, button);
    Settle(30);
    auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
    ASSERT_TRUE(notice && notice->activeSelf());
    TapNamed(notice, "button");
    Settle(40);
    ASSERT_TRUE(notice->activeSelf()) << "the outcome is told";
    outcome = notice->notice_txt->text();
    notice->Close();
    Settle(40);
  }
  // Claims today's gift once through the popup, without the video.
  void ClaimOnce() {
    DailyGiftPop* gift = OpenGift();
    ASSERT_NE(gift, nullptr);
    DailyGifSlot* slot = gift->slots[size_t(gift->NewGiftIdx)].get();
    ASSERT_TRUE(slot->buttonOn());
    // the days claimed wear the cover and the check; the day due does not
    for (int i = 0; i < int(gift->slots.size()); ++i) {
      DailyGifSlot* s = gift->slots[size_t(i)].get();
      const bool claimed = i < gift->NewGiftIdx;
      EXPECT_EQ(s->coverSprite->activeSelf(), claimed) << "day " << i + 1;
      EXPECT_EQ(s->checkSprite->activeSelf(), claimed) << "day " << i + 1;
    }
    Tap(slot->getButton.get());
    Settle(20);
    auto* confirm = dm()->GetDialog(DialogIds::TwoButtonPopup_OnlyText);
    ASSERT_TRUE(confirm && confirm->activeSelf());
    TapNamed(confirm, "CloseButton");  // "Just Claim"
    Settle(200);
    gift->Close();
    Settle(30);
  }
};

// The pictures the level's popups name (a booster pack's kinds, the reward
// box's table rows) are found in the atlases the world map lends.
TEST_F(PopupsTest, ThePopupImageIsFoundForEveryPictureALevelNames) {
  Start();
  std::vector<std::string> names;
  for (ItemType kind : {ItemType::RowBreaker, ItemType::ColumnBreaker, ItemType::Xbreaker, ItemType::Bomb})
    for (int c = 1; c <= 6; ++c) names.push_back(UIInGame::GetItemTypeToSpritName(kind, c));
  for (const FlyingBoxData& row : Current<TableDataManager>()->flyingBoxDatas) names.push_back(row.kind);
  ASSERT_GT(names.size(), 24u);
  for (const std::string& name : names) {
    OneButtonRequest request;
    request.ImageName = name;
    auto* p = OneButtonPopup::Open(request);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->ImageSprite);
    EXPECT_TRUE(eng::Atlas::Has(p->ImageSprite->atlas(), name)) << name << " in " << p->ImageSprite->atlas();
    dm()->Close(p);
  }
}

// The texts that ran out of their buttons in other languages (the policy
// button, the toggles' captions, the free reward's "watch", the side menu's
// captions) keep inside their boxes in every offered language.
TEST_F(PopupsTest, ButtonTextsKeepInsideTheirBoxesInEveryLanguage) {
  for (Language lang : kOfferedLanguages) {
    SCOPED_TRACE(std::string(DeviceCode(lang)));
    Prepare();
    SecurityPlayerPrefs::SetInt("CurrenLanguage", int(lang));
    Start();
    Tap(map()->adButton.get());
    ASSERT_TRUE(dm()->IsActive(DialogIds::TwoButtonPopup));
    Settle(30);
    auto fits = [](eng::Node* root, std::vector<std::string> named) {
      std::vector<eng::Label*> labels;
      root->GetComponentsInChildren<eng::Label>(labels);
      for (eng::Label* l : labels) {
        const std::string path = l->parent()->name() + "/" + l->name();
        if (l->maxWidth() <= 0 || l->shownText().empty()) continue;
        std::erase(named, path);
        const eng::Vec2 size = l->printedSize();
        EXPECT_LE(size.x, l->maxWidth() + 1) << path << " \"" << l->shownText() << "\"";
        EXPECT_TRUE(l->maxHeight() <= 0 || size.y <= l->maxHeight() + 1) << path;
      }
      EXPECT_TRUE(named.empty()) << (named.empty() ? "" : named[0]) << " has no box";
    };
    fits(dm()->GetDialog(DialogIds::TwoButtonPopup), {"OKButton/OKButtonLabel"});
    dm()->CloseAll();
    dm()->Open(DialogIds::OptionPopup);
    Settle(30);
    fits(dm()->GetDialog(DialogIds::OptionPopup), {"PrivacyButton/Label", "NotificationButton/Label"});
    fits(map()->FindDescendant("SideMenu"), {"GameCenterButton/Label"});
    TearDown();
  }
}

// The garden's plants are named in the player's language.
TEST_F(PopupsTest, ThePlantsAreNamedInThePlayersLanguage) {
  Prepare();
  SecurityPlayerPrefs::SetInt("CurrenLanguage", int(Language::DE));
  Start();
  ASSERT_TRUE(GardenPop::OpenGarden());
  Settle(5);
  GardenPop* g = Current<GardenPop>();
  TapNamed(g->rows().at(0)->plantSlots.at(0).get(), "PotButton");  // the catalogue
  Settle(30);
  ASSERT_TRUE(g->myGardenList()->IsOpen());
  const auto& slots = g->myGardenList()->slots;
  ASSERT_GE(slots.size(), 2u);
  EXPECT_EQ(slots[0]->FindDescendant("NameLabel")->GetComponent<eng::Label>()->text(), "Petunie");
  EXPECT_EQ(slots[1]->FindDescendant("NameLabel")->GetComponent<eng::Label>()->text(), "Grünlilie");
}

TEST_F(PopupsTest, AShopPackGrantsItsCoinsOrItsSaleCoinsOnceConfirmed) {
  Start();
  struct Case { bool sale; int row; int coins; };
  for (Case c : {Case{false, 1, 1000}, {true, 1, 1300}, {false, 5, 70000}, {true, 5, 95000}}) {
    Current<TimeManager>()->IsSuperSale = c.sale;
    ShopPop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ShopItem* row = shop->rows[size_t(c.row)].get();
    EXPECT_EQ(row->shopsale->activeSelf(), c.sale);
    const int before = data().MyGold;
    row->BuyCoinClick();
    EXPECT_EQ(data().MyGold, before) << "nothing before the store confirms";
    services.ConfirmPurchase();
    EXPECT_EQ(data().MyGold, before + c.coins) << c.sale << " row " << c.row;
    EXPECT_EQ(StoredInt("MyGold"), before + c.coins);
    EXPECT_TRUE(shop->isAnimating) << "the coins fly to the map's counter";
    EXPECT_TRUE(shop->buycoin->activeSelf()) << "the coins bought show while they fly";
    Settle(120);
    EXPECT_FALSE(shop->isAnimating);
    EXPECT_EQ(shop->m_nowgold->text(), MetaText::N0(before + c.coins));
    // the balance keeps its coin after the count-up; the coins bought are in
    EXPECT_EQ(CoinsBesideTheBalance(shop), 1) << c.sale << " row " << c.row;
    EXPECT_FALSE(shop->buycoin->activeSelf());
    shop->Close();
    Settle(30);
  }
  // Seven rows are offered; the first sells nothing and the third is marked.
  ShopPop* shop = OpenShop();
  int shown = 0;
  for (auto& r : shop->rows) shown += r->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 7);
  EXPECT_TRUE(shop->rows[0]->isNoShopItem);
  EXPECT_TRUE(shop->rows[2]->mostpopular->activeSelf());
  const int purchases = services.purchases;
  shop->rows[0]->BuyCoinClick();
  EXPECT_EQ(services.purchases, purchases);
}

TEST_F(PopupsTest, ACoinGainWithNoMapOnScreenStillEndsAndTheBackKeyWorks) {
  Start();
  gm()->ChangeGameState(GAMESTATE::InGame);  // a shop opened from inside a level
  ShopPop* shop = OpenShop();
  shop->GoldSetting(500);
  EXPECT_FALSE(shop->isAnimating);
  Settle(60);
  eng::Input::InjectKey(eng::Key::Back);
  Settle(30);
  EXPECT_FALSE(dm()->IsActive(DialogIds::ShopPopup));
  EXPECT_TRUE(gm()->IsTouch);
}

TEST(DailyGift, DueOncePerCalendarDay) {
  const int64_t d10 = Day(2026, 5, 10), d11 = Day(2026, 5, 11, 0);
  EXPECT_TRUE(DailyGift::IsDue({}, d10));
  EXPECT_FALSE(DailyGift::IsDue({d10}, Day(2026, 5, 10, 23)));
  EXPECT_TRUE(DailyGift::IsDue({d10}, d11));
  EXPECT_TRUE(DailyGift::IsDue({d10}, Day(2026, 6, 2)));  // a gap: the next day of the list comes
  EXPECT_FALSE(DailyGift::IsDue({d10}, Day(2026, 5, 8)));  // the clock set back
}

TEST_F(PopupsTest, TheDailyGiftRunsASevenDayCycleOverDates) {
  Start();
  data().DailyGiftTimes.clear();
  const int gold = data().MyGold;
  ClaimOnce();  // day 1: 200 coins
  EXPECT_EQ(data().MyGold, gold + 200);
  EXPECT_EQ(data().DailyGiftTimes.size(), 1u);
  EXPECT_NE(SecurityPlayerPrefs::GetString("DailyGiftTimes"), "");
  // The same day: nothing more is due, whatever the popup shows.
  map()->CheckAndOpenDailyGift();
  EXPECT_FALSE(gm()->IsNewDailyGift);
  // Five days later (a gap), then the next days: days 2 to 7 in order.
  now = Day(2026, 5, 15);
  for (int day = 2; day <= 7; ++day, now += ClockTicks::kPerDay) ClaimOnce();
  EXPECT_EQ(data().DailyGiftTimes.size(), 7u);
  // The clock set back before the last claim: no gift.
  now = Day(2026, 5, 1);
  map()->CheckAndOpenDailyGift();
  EXPECT_FALSE(gm()->IsNewDailyGift);
  EXPECT_EQ(data().DailyGiftTimes.size(), 7u);
  // The day after the seventh claim the week starts again at day 1.
  now = Day(2026, 5, 22);
  map()->CheckAndOpenDailyGift();
  EXPECT_TRUE(gm()->IsNewDailyGift);
  EXPECT_TRUE(data().DailyGiftTimes.empty());
}

// A claim is the day's only one: the popup left open, or opened again from
// the menu, lights no other day's button until the next day.
TEST_F(PopupsTest, AClaimTurnsOffTodaysButtonAndLightsNoOtherDay) {
  Start();
  data().DailyGiftTimes.clear();
  map()->CheckAndOpenDailyGift();  // as the map does when it is shown
  const int gold = data().MyGold;
  auto lit = [](DailyGiftPop* g) {
    int n = 0;
    for (auto& s : g->slots) n += s->buttonOn() ? 1 : 0;
    return n;
  };
  map()->menuManager->OpenDailyGiftPop();
  auto* gift = dm()->GetDialog<DailyGiftPop>(DialogIds::DailyGiftPopup);
  ASSERT_TRUE(gift && gift->activeSelf());
  ASSERT_EQ(lit(gift), 1);
  Tap(gift->slots[0]->getButton.get());
  Settle(20);
  TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup_OnlyText), "CloseButton");  // "Just Claim"
  Settle(200);
  EXPECT_EQ(data().MyGold, gold + 200);
  EXPECT_EQ(lit(gift), 0) << "the popup still open";
  Tap(gift->slots[1]->getButton.get());  // where the next day's button is
  Settle(20);
  EXPECT_FALSE(dm()->IsActive(DialogIds::TwoButtonPopup_OnlyText));
  gift->Close();
  Settle(30);
  map()->menuManager->OpenDailyGiftPop();
  Settle(30);
  EXPECT_EQ(lit(gift), 0) << "opened again the same day";
  EXPECT_EQ(data().DailyGiftTimes.size(), 1u);
  EXPECT_EQ(data().MyGold, gold + 200);
}

// One claim answered twice (a double tap on "Just Claim", a video's reward
// arriving twice) is one claim: one day of the week taken, once paid.
TEST_F(PopupsTest, AClaimAnsweredTwiceTakesOneDay) {
  Start();
  for (bool video : {false, true}) {
    SCOPED_TRACE(video ? "the video's reward twice" : "a double tap");
    data().DailyGiftTimes.clear();
    const int gold = data().MyGold;
    DailyGiftPop* gift = OpenGift();
    ASSERT_EQ(gift->NewGiftIdx, 0);
    Tap(gift->slots[0]->getButton.get());
    Settle(20);
    auto* confirm = dm()->GetDialog(DialogIds::TwoButtonPopup_OnlyText);
    ASSERT_TRUE(confirm && confirm->activeSelf());
    if (video) {
      TapNamed(confirm, "OKButton");
      Settle(5);
      std::function<void()> reward = services.pendingReward;
      ASSERT_TRUE(reward);
      services.FinishVideo();
      reward();
    } else {
      const eng::Vec3 p = confirm->FindDescendant("CloseButton")->position();
      testsupport::WaitUntilTappable(*engine, {p.x, p.y});
      eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
      eng::Input::InjectTap({p.x, p.y}, eng::PointerSpace::Interface);
      engine->Step();
    }
    Settle(200);
    EXPECT_EQ(data().DailyGiftTimes.size(), 1u);
    EXPECT_EQ(data().MyGold, gold + (video ? 400 : 200));
    gift->Close();
    Settle(30);
    now += ClockTicks::kPerDay;  // the next day brings day 2
    gift = OpenGift();
    EXPECT_EQ(gift->NewGiftIdx, 1);
    gift->Close();
    Settle(30);
  }
}

// A cloud load that brings today's claim (made on another device) takes
// today's gift away: the map shown again offers none, and the next day
// brings the next day of the week.
TEST_F(PopupsTest, ACloudLoadWithTodaysClaimLeavesNoGiftDueToday) {
  Start();
  DesktopMetaServices desktop;
  MetaServices::Install(&desktop);
  std::filesystem::remove(eng::Paths::DataDir() + "/" + DesktopMetaServices::kCloudFile);
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  data().DailyGiftTimes = {Day(2026, 5, 9), now};  // days 1 and 2, the second today
  CloudAsk(options, "SaveButton");
  data().DailyGiftTimes = {Day(2026, 5, 9)};  // this device has only day 1
  map()->CheckAndOpenDailyGift();
  ASSERT_TRUE(gm()->IsNewDailyGift);
  CloudAsk(options, "LoadButton");
  options->Close();
  Settle(30);
  ASSERT_EQ(data().DailyGiftTimes.size(), 2u);
  auto lit = [](DailyGiftPop* g) {
    int n = 0;
    for (auto& s : g->slots) n += s->buttonOn() ? 1 : 0;
    return n;
  };
  for (const char* when : {"at once", "the map shown again"}) {
    SCOPED_TRACE(when);
    if (std::string(when) != "at once") {
      gm()->ChangeGameState(GAMESTATE::InGame);
      Settle(30);
      gm()->ChangeGameState(GAMESTATE::WorldMap);
      Settle(60);
    }
    map()->menuManager->OpenDailyGiftPop();
    Settle(30);
    auto* gift = dm()->GetDialog<DailyGiftPop>(DialogIds::DailyGiftPopup);
    ASSERT_TRUE(gift && gift->activeSelf());
    EXPECT_EQ(lit(gift), 0);
    gift->Close();
    Settle(30);
  }
  now += ClockTicks::kPerDay;
  DailyGiftPop* gift = OpenGift();
  EXPECT_EQ(gift->NewGiftIdx, 2) << "day 3 the next day";
  MetaServices::Install(&services);
}

// A coin second reward is doubled by the video as the first is.
TEST_F(PopupsTest, TheVideoDoublesACoinSecondRewardToo) {
  Start();
  Current<TableDataManager>()->dailyGiftDatas = {{0, 1, 1, "gold_01", "gold_02", 100, 30}};
  for (bool video : {false, true}) {
    SCOPED_TRACE(video ? "doubled" : "just claimed");
    data().DailyGiftTimes.clear();
    map()->CheckAndOpenDailyGift();
    const int gold = data().MyGold;
    DailyGiftPop* gift = OpenGift();
    ASSERT_EQ(gift->NewGiftIdx, 0);
    Tap(gift->slots[0]->getButton.get());
    Settle(20);
    TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup_OnlyText), video ? "OKButton" : "CloseButton");
    Settle(5);
    if (video) services.FinishVideo();
    const int rate = video ? 2 : 1;
    EXPECT_EQ(data().MyGold, gold + rate * 100);
    Settle(200);
    EXPECT_EQ(data().MyGold, gold + rate * 130);
    gift->Close();
    Settle(30);
  }
}

TEST_F(PopupsTest, TheDoubledGiftWaitsForTheVideoAndItsSecondRewardComesLater) {
  Start();
  data().DailyGiftTimes = {Day(2026, 5, 7), Day(2026, 5, 8)};  // day 3: 500 coins and one "item_02"
  data().MyItemCnt = {0, 0, 0};
  const int gold = data().MyGold;
  DailyGiftPop* gift = OpenGift();
  ASSERT_EQ(gift->NewGiftIdx, 2);
  Tap(gift->slots[2]->getButton.get());
  Settle(20);
  TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup_OnlyText), "OKButton");
  Settle(30);
  EXPECT_EQ(data().MyGold, gold);
  services.FinishVideo();
  EXPECT_EQ(data().MyGold, gold + 1000);
  EXPECT_EQ(data().MyItemCnt[1], 0);
  Settle(60);
  EXPECT_EQ(data().MyItemCnt[1], 2);
  EXPECT_EQ(data().DailyGiftTimes.size(), 3u);
  EXPECT_FALSE(gift->slots[2]->buttonOn());
  EXPECT_TRUE(gift->slots[2]->checkSprite->activeSelf());
  Settle(200);
  EXPECT_TRUE(gm()->IsTouch);
}

TEST_F(PopupsTest, EverySwitchIsOnDiskAtOnce) {
  Start();
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  ASSERT_NE(options, nullptr);
  const bool effects = data().Effect_Snd, music = data().Bg_Snd;
  TapNamed(options, "SoundButton");
  EXPECT_EQ(StoredInt("isEffect"), effects ? 0 : 1);
  EXPECT_EQ(options->effect_off->activeSelf(), effects);
  TapNamed(options, "MusicButton");
  EXPECT_EQ(StoredInt("isBGM"), music ? 0 : 1);
  ASSERT_EQ(data().Notification, 1);
  TapNamed(options, "NotificationButton");
  EXPECT_EQ(StoredInt("notification"), 0);
  EXPECT_FALSE(options->chkeckon->activeSelf());
  EXPECT_TRUE(options->notification_off->activeSelf());
  // The menu's covers read the same settings.
  MenuManager* menu = map()->menuManager.get();
  menu->SetOptionButtons();
  EXPECT_TRUE(menu->optionCovers[2]->activeSelf());
}

TEST_F(PopupsTest, TheLanguageSwitchChangesEveryVisibleText) {
  Start();
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  TapNamed(options, "LanguageButton");
  auto* languages = dm()->GetDialog<LanguagePop>(DialogIds::LanguagePopup);
  ASSERT_TRUE(languages && languages->activeSelf());
  TapNamed(languages, "button_de");
  EXPECT_EQ(Current<TableDataManager>()->currentLanguage, Language::DE);
  EXPECT_EQ(StoredInt("CurrenLanguage"), int(Language::DE));
  EXPECT_TRUE(languages->languagelist[size_t(Language::DE)]->activeSelf());
  EXPECT_FALSE(languages->languagelist[size_t(Language::EN)]->activeSelf());
  // Every text-table label on screen now reads its German text.
  std::vector<TextLocalization*> texts;
  eng::Node* ui = dm()->m_dialogRoot->parent();
  ui->GetComponentsInChildren<TextLocalization>(texts);
  ASSERT_GT(texts.size(), 10u);
  for (TextLocalization* t : texts) {
    auto* label = dynamic_cast<eng::Label*>(t->parent());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), Current<TableDataManager>()->GetLocalizeText(t->TextIndex)) << t->TextIndex;
  }
  EXPECT_EQ(DialogLayout::Find<eng::Label>(options, "title")->text(), "Optionen");
  EXPECT_EQ(DialogLayout::Find<eng::Label>(map()->FindDescendant("ShopButton"), "Label")->text(), "Shop");
  EXPECT_EQ(DialogLayout::Find<eng::Label>(map()->FindDescendant("DailyGiftButton"), "Label")->text(), "Geschenk");
  // Its back key leaves no handler behind.
  languages->BackButtonClick();
  EXPECT_TRUE(languages->onLanguageChangedHandler.empty());
}

TEST_F(PopupsTest, TheSupportMailIsEscapedAndPagesMustBeWebAddresses) {
  const std::string url = OptionPop::SupportMailUrl("help@pralinor.example");
  EXPECT_EQ(url.rfind("mailto:help@pralinor.example?subject=%E2%98%85Pralinor%E2%98%85%20Support%20Mail&body=", 0), 0u)
      << url;
  EXPECT_NE(url.find("%0A"), std::string::npos);
  EXPECT_EQ(OptionPop::MyEscapeURL("\xE2\x98\x85 é"), "%E2%98%85%20%C3%A9");  // UTF-8 byte by byte
  EXPECT_EQ(url.find(' '), std::string::npos);
  Start();
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  TapNamed(options, "SupportButton");
  ASSERT_EQ(eng::Url::Opened().size(), 1u);
  EXPECT_EQ(eng::Url::Opened()[0].rfind("mailto:", 0), 0u);
  TapNamed(options, "PrivacyButton");
  auto* privacy = dm()->GetDialog<PolicyPop>(DialogIds::PrivacyPolicyPopup);
  ASSERT_TRUE(privacy && privacy->activeSelf());
  TapNamed(privacy, "OpenPageButton");
  ASSERT_EQ(eng::Url::Opened().size(), 2u);
  EXPECT_EQ(eng::Url::Opened()[1].rfind("https://", 0), 0u);
  dm()->CloseAll();
  // Where nothing opens it, the notice shows the mail as a person reads it:
  // the address and the subject, with the words for mail; a web address
  // keeps the words for a browser.
  for (const std::string& address : {url, std::string("https://a.example/page")}) {
    MetaText::ShowUnopenedAddress(address);
    auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
    ASSERT_TRUE(notice && notice->activeSelf());
    const std::string shown = notice->notice_txt->text();
    if (address == url) {
      EXPECT_EQ(shown.rfind(MetaText::Get(MetaTextIds::MailNotOpened) + "\nhelp@pralinor.example\nSubject: ", 0), 0u)
          << shown;
      EXPECT_NE(shown.find("Subject: Pralinor Support Mail"), std::string::npos) << shown;
      EXPECT_EQ(shown.find_first_of("%?&"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, MetaText::Get(MetaTextIds::AddressNotOpened) + "\n" + address);
    }
    dm()->CloseAll();
    Settle(30);
  }
  // The subject's stars, where the notice's face draws them (the Korean face
  // does; the Latin one may not), never as empty boxes.
  int starred = 0;
  for (Language l : {Language::EN, Language::KO}) {
    SCOPED_TRACE(int(l));
    Current<TableDataManager>()->SetCurrentLanguage(l);
    MetaText::ShowUnopenedAddress(url);
    auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
    ASSERT_TRUE(notice && notice->activeSelf());
    const eng::Label* label = notice->notice_txt.get();
    const bool stars = eng::Fonts::MissingGlyphs(label->font(), "★").empty();
    EXPECT_NE(label->text().find(stars ? "★Pralinor★ Support Mail" : " Pralinor Support Mail"), std::string::npos)
        << label->text();
    EXPECT_EQ(eng::Fonts::MissingGlyphs(label->font(), label->text()), "");
    starred += stars ? 1 : 0;
    dm()->CloseAll();
    Settle(30);
  }
  EXPECT_GT(starred, 0) << "no face of the game draws the stars";
  Current<TableDataManager>()->SetCurrentLanguage(Language::EN);
}

// The three social pages open as the policy pages do: in the browser, or in a
// notice where nothing can open them. The coupon field only logs what it holds.
TEST_F(PopupsTest, TheSocialButtonsOpenTheirPagesAndTheFieldLogsItsText) {
  Start();
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  Settle(30);
  const std::pair<const char*, const char*> buttons[] = {{"FacebookButton", OptionPop::kFacebookPageSetting},
                                                         {"InstagramButton", OptionPop::kInstagramPageSetting},
                                                         {"TwitterButton", OptionPop::kTwitterPageSetting}};
  for (size_t i = 0; i < std::size(buttons); ++i) {
    SCOPED_TRACE(buttons[i].first);
    const std::string page = eng::Settings::GetString(buttons[i].second);
    ASSERT_EQ(page.rfind("https://", 0), 0u);
    TapNamed(options, buttons[i].first);
    ASSERT_EQ(eng::Url::Opened().size(), i + 1);
    EXPECT_EQ(eng::Url::Opened()[i], page);
  }
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  eng::Url::SetRecording(false);
  TapNamed(options, "InstagramButton");
  ::setenv("PATH", path.c_str(), 1);
  eng::Url::SetRecording(true);
  auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
  ASSERT_TRUE(notice && notice->activeSelf());
  EXPECT_NE(notice->notice_txt->text().find(eng::Settings::GetString(OptionPop::kInstagramPageSetting)), std::string::npos);
  notice->Close();
  Settle(40);
  // the field: its caption while empty, then what was typed, logged by Apply and kept
  auto* caption = DialogLayout::Find<eng::Label>(options, "lb_InputField");
  ASSERT_TRUE(caption && options->inputField);
  EXPECT_EQ(caption->text(), MetaText::Get(181));
  TapNamed(options, "InputField");
  EXPECT_TRUE(options->inputField->focused());
  eng::Input::InjectText("SWEET42");
  engine->Step();
  eng::LogCapture log;
  TapNamed(options, "ApplyButton");
  EXPECT_TRUE(log.Contains("copy text : SWEET42"));
  EXPECT_EQ(options->inputField->value(), "SWEET42");
  EXPECT_EQ(eng::Url::Opened().size(), 3u) << "Apply opens nothing";
}

TEST_F(PopupsTest, APolicyTextOpensItsLinkAndNothingButWebOrMailAddresses) {
  Start();
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  TapNamed(options, "PrivacyButton");
  auto* privacy = dm()->GetDialog<PolicyPop>(DialogIds::PrivacyPolicyPopup);
  ASSERT_TRUE(privacy && privacy->activeSelf());
  Settle(30);
  eng::Label* text = privacy->text.get();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->links().size(), 1u);
  const std::string page = eng::Settings::GetString("links.privacyPolicy");
  EXPECT_EQ(text->links()[0].url, page);
  EXPECT_EQ(text->shownText(), MetaText::Get(432) + "\n" + MetaText::Get(239));
  // A real tap on the last line (the link), then one on the first (no link).
  const eng::Vec3 at = text->position();
  const float h = text->printedSize().y;
  auto tap = [&](float y) {
    testsupport::WaitUntilTappable(*engine, {at.x, y});
    eng::Input::InjectTap({at.x, y}, eng::PointerSpace::Interface);
    engine->Step();
  };
  tap(at.y - h / 2 + 10);
  ASSERT_EQ(eng::Url::Opened().size(), 1u);
  EXPECT_EQ(eng::Url::Opened()[0], page);
  tap(at.y + h / 2 - 10);
  EXPECT_EQ(eng::Url::Opened().size(), 1u);
  // Any other kind of address is refused, with a log line.
  auto* link = text->GetComponentInChildren<UILabel_HyperLink>();
  ASSERT_NE(link, nullptr);
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a.example/x y"}) {
    eng::LogCapture log;
    text->setText(std::string("[url=") + bad + "]open[/url]");
    link->OnClick({at.x, at.y});
    EXPECT_EQ(eng::Url::Opened().size(), 1u) << bad;
    EXPECT_TRUE(log.Contains("only http, https and mailto")) << bad;
  }
  text->setText("[url=mailto:help@pralinor.example]mail[/url]");
  link->OnClick({at.x, at.y});
  ASSERT_EQ(eng::Url::Opened().size(), 2u);
  EXPECT_EQ(eng::Url::Opened()[1], "mailto:help@pralinor.example");
}

TEST_F(PopupsTest, TheCloudSaveKeepsTheRecordAndTheLoadBringsItBack) {
  Start();
  DesktopMetaServices desktop;
  MetaServices::Install(&desktop);
  std::filesystem::remove(eng::Paths::DataDir() + "/" + DesktopMetaServices::kCloudFile);
  data().MyGold = 777;
  data().OpenedLevel = 4;
  auto* options = dm()->Open<OptionPop>(DialogIds::OptionPopup);
  CloudAsk(options, "SaveButton");
  EXPECT_EQ(outcome, Current<TableDataManager>()->GetLocalizeText(192));
  data().MyGold = 5;
  data().OpenedLevel = 0;
  CloudAsk(options, "LoadButton");
  EXPECT_EQ(outcome, Current<TableDataManager>()->GetLocalizeText(195));
  EXPECT_EQ(data().MyGold, 777);
  EXPECT_EQ(lm()->highestLevel, 4);
  EXPECT_EQ(StoredInt("CurrentStage"), 4);
  EXPECT_EQ(map()->goldLabel->text(), "777");
  MetaServices::Install(&services);
}

TEST_F(PopupsTest, HowToPlayPagesCountUpAndCloseAfterTheLast) {
  Start();
  auto* info = dm()->Open<GameinfoPop>(DialogIds::GameInfoPopup);
  ASSERT_NE(info, nullptr);
  const int n = info->pageCount();
  ASSERT_GE(n, 2);
  EXPECT_EQ(info->nowpagelabel->text(), "1/" + std::to_string(n));
  for (int i = 1; i < n; ++i) info->NextPage();
  EXPECT_EQ(info->nowpagelabel->text(), std::to_string(n) + "/" + std::to_string(n));
  info->NextPage();
  Settle(30);
  EXPECT_FALSE(info->activeSelf());
  info = dm()->Open<GameinfoPop>(DialogIds::GameInfoPopup);
  EXPECT_EQ(info->nowpage, 0);
}

TEST_F(PopupsTest, TheShareButtonOffersOneShareThenGoes) {
  struct Shares : ServiceRequests {
    int asked = 0;
    void ShareLink() override { ++asked; }
  } shares;
  ServiceRequests::Hand(&shares);
  Start();
  eng::Node* button = map()->FindDescendant("ShareButton");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->activeSelf());
  Tap(button);
  Settle(30);
  auto* share = dm()->GetDialog<SharePop>(DialogIds::SharePopup);
  ASSERT_TRUE(share && share->activeSelf());
  TapNamed(share, "ShareButton");
  Settle(30);
  EXPECT_EQ(shares.asked, 1);
  EXPECT_FALSE(share->activeSelf());
  EXPECT_FALSE(button->activeSelf()) << "shared once: the button goes";
  EXPECT_EQ(StoredInt("sharechk"), 1);
  ServiceRequests::Hand(nullptr);
}

}  // namespace

namespace {

// A level played on its own (--level): a continue without the coins opens the
// coin shop as in the game.
TEST(LevelOnItsOwn, TheCoinShopOpens) {
  eng::Audio::Init(eng::Audio::Backend::Recording);
  eng::PlayerPrefs::OpenInMemory();
  {
    eng::Engine engine;
    eng::Input input;
    MetaScene::AddToLevelScene();
    InGameScene scene = InGameScene::Build();
    ASSERT_TRUE(scene.Load(engine));
    eng::LogCapture log;
    auto* shop = Current<DialogManager>()->Open<ShopPop>(DialogIds::ShopPopup);
    EXPECT_NE(shop, nullptr);
    EXPECT_FALSE(log.Contains("carries no dialog"));
  }
  FramePort::Hand(nullptr);
  MetaServices::Install(nullptr);
  eng::Audio::Shutdown();
}

}  // namespace

namespace {

// Where nothing can open an address (no opener installed), a notice shows it.
TEST_F(PopupsTest, APolicyPageThatCannotBeOpenedIsShownInANotice) {
  Start();
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  eng::Url::SetRecording(false);
  dm()->Open(DialogIds::PrivacyPolicyPopup);
  Settle(30);
  TapNamed(dm()->GetDialog(DialogIds::PrivacyPolicyPopup), "OpenPageButton");
  ::setenv("PATH", path.c_str(), 1);
  eng::Url::SetRecording(true);
  ASSERT_FALSE(eng::Settings::GetString("links.privacyPolicy").empty());
  auto* notice = dm()->GetDialog<NoticePop>(DialogIds::NoticePopup);
  ASSERT_TRUE(notice && notice->activeSelf());
  EXPECT_NE(notice->notice_txt->text().find(eng::Settings::GetString("links.privacyPolicy")), std::string::npos);
}

}  // namespace

namespace {

// The top-right video button looks disabled while its reward cools down.
TEST_F(PopupsTest, ARewardButtonCoolingDownLooksDisabled) {
  Start();
  data().FreeRewardnowindex = 0;  // row 0: 100 coins, 300 s
  eng::UIButton* button = map()->adButton.get();
  auto* look = dynamic_cast<eng::Sprite*>(button->FindDescendant("Video"));
  ASSERT_NE(look, nullptr);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(look->color(), eng::Color::white());
  Tap(button);
  TapNamed(dm()->GetDialog(DialogIds::TwoButtonPopup), "OKButton");
  Settle(5);
  services.FinishVideo();
  Settle(5);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_LT(look->color().r, 0.6f);
  now += 301 * ClockTicks::kPerSecond;
  Settle(90);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(look->color(), eng::Color::white());
}

}  // namespace
