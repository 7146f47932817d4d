/*
 * Takes the daily gift from calendar to grant. DailyGiftPop builds the slots, fills them from the
 * gift table and lights the claim button of the day whose index equals the number of past claims.
 * A click goes from the slot through OnClaim to a two-button question, whose answer reaches
 * ShowRewardAnim with or without doubling; that records the claim, calls GetDailyGift and redraws
 * the slots. GameManager's IsNewDailyGift guards OnClaim, ShowRewardAnim and GetDailyGift alike,
 * and GetDailyGift clears it, so a repeated call grants nothing more.
 */
#include "meta/DailyGiftPop.h"

#include <nlohmann/json.hpp>

#include "core/ClockTicks.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Pictures.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Debug.h"
#include "meta/MetaRewards.h"
#include "meta/MetaServices.h"
#include "meta/MetaText.h"
#include "meta/MetaTextIds.h"
#include "meta/MetaUi.h"
#include "meta/UIWorldMap.h"
#include "meta/MetaCalls.h"

namespace {

using MetaUi::Show;

// Cuts the time of day off, so 23:59 and 00:01 the next day differ by one although only two
// minutes apart.
int64_t DayOf(int64_t ticks) { return ticks / ClockTicks::kPerDay; }

// Opens the input gate again when a grant started no animation to do it.
void OpenGateIfIdle() {
  // Without a map there is no gain animation to wait for, so the gate opens at once; otherwise it
  // stays as it is while gainsRunning is above 0.
  UIWorldMap* map = Current<UIWorldMap>();
  GameManager* gm = GM();
  if (gm && (!map || map->gainsRunning() == 0)) gm->IsTouch = true;
}

// Takes the gift by value, since the routine outlives the GetDailyGift call that starts it.
eng::Routine SecondReward(DailyGiftData gift, int rate) {
  co_await eng::Seconds(DailyGift::kSecondRewardDelay);
  UIWorldMap* map = Current<UIWorldMap>();
  if (gift.type2 == 1) {
    if (map) map->SetGoldAndShowAnimation(rate * gift.reward2);
  } else if (gift.type2 == 2) {
    const int idx = MetaRewards::GetItemIdxFromGameData(gift.name2);
    if (idx >= 0 && MetaRewards::AddBoosters(idx, rate * gift.reward2) && map) map->ShowAddItemAnimation(gift.name2);
  }
  OpenGateIfIdle();
}

}  // namespace

namespace DailyGift {

bool IsDue(const std::vector<int64_t>& times, int64_t now) {
  if (times.empty()) return true;
  // Compares with the last entry only, so claims must be appended newest last, as ShowRewardAnim
  // does.
  return DayOf(now) > DayOf(times.back());
}

void GetDailyGift(bool isAdReward, int day) {
  GameManager* gm = GM();
  if (!gm || !gm->IsNewDailyGift) return;
  const auto& rows = Tables::Rows(&TableDataManager::dailyGiftDatas, "Daily gift");
  if (day < 0 || day >= int(rows.size())) {
    eng::Debug::LogError(eng::Debug::Str("Daily gift: no row for day ", day + 1));
    return;
  }
  gm->IsTouch = false;
  // Cleared only once the row is known to exist, so a day index out of range leaves the gift still
  // due.
  gm->IsNewDailyGift = false;
  const DailyGiftData gift = rows[size_t(day)];
  // A reward of 3 becomes 6 with the video; SecondReward gets the same rate, so both halves are
  // doubled.
  const int rate = isAdReward ? 2 : 1;
  UIWorldMap* map = Current<UIWorldMap>();
  if (gift.type1 == 2) {
    const int idx = MetaRewards::GetItemIdxFromGameData(gift.name1);
    if (idx >= 0) MetaRewards::AddBoosters(idx, rate * gift.reward1);
    if (map) map->ShowAddItemAnimation(gift.name1);
  } else if (gift.type1 == 1) {
    if (map) map->SetGoldAndShowAnimation(rate * gift.reward1);
  }
  if (gift.type2 > 0)
    if (DialogManager* dm = Current<DialogManager>()) dm->StartRoutine(SecondReward(gift, rate));
  // SecondReward calls this again at its own end, so each half opens the gate only if no gain is
  // still playing.
  OpenGateIfIdle();
}

}  // namespace DailyGift

// ---- one day ----

DailyGifSlot* DailyGifSlot::Create(eng::Node* parent, int slotNum) {
  auto* slot = parent->AddChild<DailyGifSlot>("Slot" + std::to_string(slotNum));
  slot->slotNum = slotNum;
  if (auto tpl = DialogManager::LoadTemplate(slotNum == DailyGift::kDays - 1 ? "DailyGiftSlot7" : "DailyGiftSlot"))
    DialogLayout::BuildChildren(slot, (*tpl)["children"]);
  using DialogLayout::Find;
  slot->coverSprite = eng::Handle<eng::Node>(slot->FindDescendant("coverSprite"));
  slot->checkSprite = eng::Handle<eng::Node>(slot->FindDescendant("checkSprite"));
  slot->shiningSprite = eng::Handle<eng::Node>(slot->FindDescendant("shiningSprite"));
  slot->itemSprite1 = Find<eng::Sprite>(slot, "itemSprite1");
  slot->itemSprite2 = Find<eng::Sprite>(slot, "itemSprite2");
  slot->countLabel1 = Find<eng::Label>(slot, "countLabel1");
  slot->countLabel2 = Find<eng::Label>(slot, "countLabel2");
  slot->dayLabel = Find<eng::Label>(slot, "dayLabel");
  slot->getButton = Find<eng::UIButton>(slot, "getButton");
  slot->getButtonSprite = Find<eng::Sprite>(slot, "getButtonSprite");
  eng::Handle<DailyGifSlot> self(slot);
  if (eng::UIButton* b = slot->getButton.get()) b->onClick = [self] {
    if (DailyGifSlot* s = self.get()) s->ReceiveButtonClicked();
  };
  return slot;
}

void DailyGifSlot::Init(int slot, const DailyGiftData& data, std::function<void()> action) {
  slotNum = slot;
  Show(coverSprite, false);
  Show(checkSprite, false);
  ActiveGetButton(false);
  Show(itemSprite2, false);
  Show(countLabel2, false);
  if (eng::Label* d = dayLabel.get()) {
    std::string text = MetaText::Get(MetaTextIds::Day);
    // Slots count from 0 and days from 1: for slot 0 a text such as "Day {0}" reads "Day 1". A
    // text without the mark is kept as it is.
    if (size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(slot + 1));
    d->setText(text);
  }
  if (eng::Label* l = countLabel1.get()) l->setText("+" + std::to_string(data.reward1));
  SetItemSprite(itemSprite1.get(), data.type1, data.name1);
  if (data.type2 != 0) {
    Show(itemSprite2, true);
    Show(countLabel2, true);
    if (eng::Label* l = countLabel2.get()) l->setText("+" + std::to_string(data.reward2));
    SetItemSprite(itemSprite2.get(), data.type2, data.name2);
  }
  onGetButtonAction = std::move(action);
}

void DailyGifSlot::SetItemSprite(eng::Sprite* sprite, int type, const std::string& name) {
  if (!sprite) return;
  sprite->setSpriteName(name);
  sprite->MakePixelPerfect();
  const eng::Vec2 px = sprite->size();
  const bool last = slotNum == DailyGift::kDays - 1;
  // Zero means no fixed width: a type other than 1 or 2 keeps the size MakePixelPerfect gave.
  float width = 0;
  if (type == 1) width = last ? 135.f : 100.f;
  else if (type == 2) width = last ? 110.f : (name == "item_02" ? 67.f : 74.f);
  if (width <= 0 || px.x <= 0 || px.y <= 0) return;
  // Keeps the picture's proportions, with the height cut to a whole number: a 200 by 100 picture
  // at width 100 becomes 100 by 50.
  sprite->setSize({width, float(int(width / (px.x / px.y)))});
}

void DailyGifSlot::SetReceived() {
  Show(coverSprite, true);
  Show(checkSprite, true);
  ActiveGetButton(false);
}

void DailyGifSlot::ActiveGetButton(bool enabled) {
  Show(shiningSprite, enabled);
  buttonPop = enabled;
  if (eng::UIButton* b = getButton.get()) {
    b->SetActive(enabled);
    b->setEnabled(enabled);
  }
  if (eng::Sprite* s = getButtonSprite.get()) s->setSpriteName(enabled ? Pic("UI", "button_blue") : Pic("UI", "button_grey"));
}

bool DailyGifSlot::buttonOn() const {
  const eng::UIButton* b = getButton.get();
  return b && b->activeSelf() && b->isEnabled();
}

void DailyGifSlot::ReceiveButtonClicked() {
  if (onGetButtonAction) onGetButtonAction();
  // Greyed while the question is pending; if that closes without a claim, its CloseCall runs
  // SetSlots, which lights the button again.
  ActiveGetButton(false);
}

// ---- the popup ----

void DailyGiftPop::BindLayout() {
  using DialogLayout::Find;
  title = Find<eng::Label>(this, "title");
  button = Find<eng::Label>(this, "button");
  closeButton = Find<eng::UIButton>(this, "closeButton");
  eng::Handle<DailyGiftPop> self(this);
  if (eng::UIButton* b = closeButton.get()) b->onClick = [self] {
    if (DailyGiftPop* p = self.get()) p->Close();
  };
  eng::Node* holder = FindDescendant("Slots");
  if (!holder) return;
  for (int i = 0; i < DailyGift::kDays; ++i) {
    DailyGifSlot* s = DailyGifSlot::Create(holder, i);
    // Six days fill two rows of three and the seventh sits alone below: slot 4 lands at x 0, y -20
    // and slot 6 at x 0, y -300.
    const float x = i == DailyGift::kDays - 1 ? 0.f : -195.f + 195.f * float(i % 3);
    const float y = i == DailyGift::kDays - 1 ? -300.f : 230.f - 250.f * float(i / 3);
    s->setLocalPosition({x, y, 0});
    slots.emplace_back(s);
  }
}

void DailyGiftPop::OnInit() {
  MetaText::Set(title.get(), MetaTextIds::DailyGiftTitle);
  MetaText::Set(button.get(), MetaTextIds::OK);
  datas = Tables::Rows(&TableDataManager::dailyGiftDatas, "DailyGiftPop");
  SetSlots();
}

void DailyGiftPop::SetSlots() {
  GameManager* gm = GM();
  const int claims = gm ? int(gm->GameData().DailyGiftTimes.size()) : 0;
  eng::Handle<DailyGiftPop> self(this);
  for (int i = 0; i < int(slots.size()); ++i) {
    DailyGifSlot* s = slots[size_t(i)].get();
    if (!s) continue;
    s->SetActive(i < int(datas.size()));
    if (i >= int(datas.size())) continue;
    // Init must come before SetReceived and ActiveGetButton, since it switches both states off.
    s->Init(i, datas[size_t(i)], [self] {
      if (DailyGiftPop* p = self.get()) p->OnClaim();
    });
    if (i < claims) s->SetReceived();
    // With two claims, slots 0 and 1 are marked received and slot 2 gets the button if a gift is
    // due; NewGiftIdx keeps that day for ShowRewardAnim.
    if (gm && gm->IsNewDailyGift && i == claims) {
      NewGiftIdx = i;
      s->ActiveGetButton(true);
    }
  }
}

void DailyGiftPop::OnClaim() {
  GameManager* gm = GM();
  if (!gm || !gm->IsNewDailyGift) return;
  StartRoutine(ConfirmRoutine());
}

eng::Routine DailyGiftPop::ConfirmRoutine() {
  co_await eng::Seconds(DailyGift::kConfirmDelay);
  eng::Handle<DailyGiftPop> self(this);
  TwoButtonRequest ask;
  ask.TitleIndex = MetaTextIds::DoubleGiftTitle;
  ask.NoticeIndex = MetaTextIds::DoubleGiftNotice;
  ask.Count = -1;
  ask.OKButtonTextIdx = MetaTextIds::WatchVideo;
  ask.CloseButtonTextIdx = MetaTextIds::JustClaim;
  ask.isBackButtonWithoutCallback = true;
  ask.OKButtonAction = [self] {
    // With no video ready nothing is granted and the gift stays due.
    if (!RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::DailyRewardMultiply)) return;
    RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::DailyRewardMultiply, [self] {
      if (DailyGiftPop* p = self.get()) p->ShowRewardAnim(true);
    });
  };
  ask.CloseButtonAction = [self] {
    if (DailyGiftPop* p = self.get()) p->ShowRewardAnim(false);
  };
  BaseDialog* confirm = TwoButtonPopup::Open(std::move(ask), DialogIds::TwoButtonPopup_OnlyText);
  if (!confirm) co_return;
  confirm->CloseCall = [self] {
    if (DailyGiftPop* p = self.get()) p->SetSlots();
  };
}

void DailyGiftPop::ShowRewardAnim(bool isAdReward) {
  GameManager* gm = GM();
  // Checked again, as time has passed since OnClaim and the gift may have been granted in between.
  if (!gm || !gm->IsNewDailyGift) return;
  // the day marked taken before the gift is granted: the grant's write
  // carries both, so a kill never leaves the gift to be taken twice
  gm->GameData().DailyGiftTimes.push_back(ClockTicks::Now());
  gm->GameData().SaveDailyGiftTimes();
  // NewGiftIdx was set before this claim was added, so it still names the day being granted; the
  // SetSlots call below has to come after the grant, once the flag is cleared.
  DailyGift::GetDailyGift(isAdReward, NewGiftIdx);
  SecurityPlayerPrefs::Save();
  SetSlots();
}
