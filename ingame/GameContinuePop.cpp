/*
 * Runs the offer to go on after a failed level. OnInit works out the price and shows one of three
 * ways to continue: free stage, video or coins. Click_Continue walks the same three cases in the
 * same order, and the free and coin ways end in Continue, which closes the popup and hands the
 * continue type to the MissionManager. The flag `acted` is shared by both buttons, so that one
 * offer leads to one outcome.
 */
#include "ingame/GameContinuePop.h"

#include "core/PlayerRecord.h"
#include "core/ServiceRequests.h"
#include "core/DialogManager.h"
#include "core/NoticePop.h"
#include "core/SecurityPlayerPrefs.h"
#include "ingame/MissionManager.h"
#include "ingame/PopupParts.h"
#include "core/RewardedVideoPort.h"

using popup::Show;

// The failure number picks a price step: 1, 2 and 3 map to themselves, and 5 pays the price of
// step 3. Zero or less costs nothing.
int GameContinuePop::Price(int failCnt) {
  if (failCnt > 2) return popup::InGamePrice(3);
  if (failCnt == 2) return popup::InGamePrice(2);
  if (failCnt == 1) return popup::InGamePrice(1);
  return 0;
}

int GameContinuePop::InfoText(int continueType) {
  if (continueType <= 2) return 44;
  if (continueType <= 4) return 46;
  return 47;
}

void GameContinuePop::BindLayout() {
  nowgold = DialogLayout::Find<eng::Label>(this, "nowgold");
  infotxt = DialogLayout::Find<eng::Label>(this, "infotxt");
  endgame = DialogLayout::Find<eng::Label>(this, "endgame");
  keepplay = DialogLayout::Find<eng::Label>(this, "keepplay");
  continuegoldlabel = DialogLayout::Find<eng::Label>(this, "continuegoldlabel");
  title = DialogLayout::Find<eng::Label>(this, "title");
  for (size_t i = 0; i < continuelist.size(); ++i)
    continuelist[i] = eng::Handle<eng::Node>(FindDescendant("contents" + std::to_string(i)));
  continugold = eng::Handle<eng::Node>(FindDescendant("continugold"));
  freecontinue = eng::Handle<eng::Node>(FindDescendant("freecontinue"));
  SadGirl = eng::Handle<eng::Node>(FindDescendant("SadGirl"));
  popup::Bind(this, "continueButton", &GameContinuePop::Click_Continue);
  popup::Bind(this, "endButton", &GameContinuePop::Click_EndGame);
}

// Writes the capped count back to failCnt as well as setting the price, so it must run before
// OnInit puts continueGold on the label.
void GameContinuePop::NeedGold() {
  if (failCnt > 2) failCnt = 3;
  continueGold = Price(failCnt);
}

// Holds for a failure count of exactly 1. From the second failure on the offer is for coins, even
// with a video ready.
bool GameContinuePop::VideoOffered() const {
  return failCnt == 1 && RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::InGame_Continue);
}

void GameContinuePop::OnInit() {
  acted = false;
  NeedGold();
  popup::SetText(continuegoldlabel, std::to_string(continueGold));
  nowGoldSetting();
  popup::SetText(endgame, popup::Text(45));
  popup::SetText(keepplay, popup::Text(38));
  Show(continugold, false);
  for (auto& c : continuelist) Show(c, false);
  // An index outside the seven pictures leaves all of them hidden instead of reading past the
  // array.
  if (continueType >= 0 && continueType < int(continuelist.size())) Show(continuelist[size_t(continueType)], true);
  Show(freecontinue, true);
  const int stage = popup::StageInPlay();
  // The free stages are tested first, so on stage 20 no video is offered even after a first
  // failure. "FREE" replaces the price written to the label above.
  if (stage <= kFreeStageLimit) {
    popup::SetText(continuegoldlabel, "FREE");
    Show(continugold, true);
    Show(freecontinue, false);
  } else if (VideoOffered()) {
    Show(continugold, false);
    Show(freecontinue, true);
  } else {
    Show(continugold, true);
    Show(freecontinue, false);
  }
  popup::SetText(infotxt, popup::Text(InfoText(continueType)));
  popup::SetText(title, popup::Text(39) + " " + std::to_string(stage));
  SetSad(true);
}

void GameContinuePop::nowGoldSetting() {
  GameData* d = popup::Data();
  const int gold = d ? d->MyGold : 0;
  // "N0": group separators, no decimals
  std::string digits = std::to_string(gold < 0 ? -gold : gold), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three. For 1234567 that is
    // at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The sign is kept apart so that
    // it does not count as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  popup::SetText(nowgold, (gold < 0 ? "-" : "") + out);
}

void GameContinuePop::SetSad(bool on) { Show(SadGirl, on); }

void GameContinuePop::OnShown() {
  BackBaseDialog::OnShown();
  // The listener holds a handle instead of a bare pointer, so a change reported after the popup is
  // gone does nothing. Changes to holdings other than coins are passed over.
  record_ = PlayerRecord::Listener([self = eng::Handle<GameContinuePop>(this)](Holding h) {
    if (GameContinuePop* p = self.get(); p && h.kind == Holding::Kind::Coins) p->nowGoldSetting();
  });
}

void GameContinuePop::OnHidden() {
  record_.Reset();
  BackBaseDialog::OnHidden();
}

void GameContinuePop::Continue() {
  acted = true;
  // Copied first, so that the bonus call after Close does not read the popup's field.
  const int type = continueType;
  Close();
  if (MissionManager* m = Current<MissionManager>()) m->ContinueBonus(type);
}

void GameContinuePop::Click_Continue() {
  // This click does not set `acted` itself; Continue does. A video that is not finished or a purse
  // that is too small therefore leaves both buttons working.
  if (acted) return;
  popup::Play("play_click");
  popup::Play("buy");
  if (popup::StageInPlay() <= kFreeStageLimit) {
    Continue();
    return;
  }
  if (VideoOffered()) {
    RewardedVideoPort& ads = RewardedVideoPort::Get();
    HideSadGirlAnim();
    // the popup stays while the video shows; without an action of its own:
    // the place's row pays it, every popup closed and the level continued
    ads.ShowRewardedVideo(RewardVideoPlace::InGame_Continue, nullptr);
    return;
  }
  continugoldchk();
}

void GameContinuePop::continugoldchk() {
  GameData* d = popup::Data();
  if (!d) return;
  // A failed Spend returns before Continue, so the level does not go on unpaid and `acted` stays
  // false for another try.
  if (!PlayerRecord::Spend(*d, Holding::Coins(), continueGold)) {
    // the coin shop takes over; this offer stays open behind it
    DialogManager* dm = Current<DialogManager>();
    // The notice is the fallback for a shop that did not open.
    if (dm && !dm->Open(DialogIds::ShopPopup))
      if (auto* n = dm->Open<NoticePop>(DialogIds::NoticePopup)) n->notice_setting(popup::Text(372), nullptr);
    return;
  }
  // The payment is saved before the level continues, so that the bonus is not handed out ahead of
  // the stored spend.
  SecurityPlayerPrefs::Save();
  Continue();
  ServiceRequests::Get().LogEvent_UseGold(popup::StageInPlay(), "Continu", continueGold);
}

void GameContinuePop::Click_EndGame() {
  if (acted) return;
  // Set before anything closes, so a continue tap that follows is turned away by the same flag.
  acted = true;
  HideSadGirlAnim();
  popup::Play("play_click");
  popup::Play("buy");
  Close();
  if (DialogManager* dm = Current<DialogManager>()) dm->Open(DialogIds::GameOverPopup);
}
