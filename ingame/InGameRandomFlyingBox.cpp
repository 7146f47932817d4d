/*
 * Sends a reward chest across the board during play and pays its content after a rewarded video.
 * Init decides for each level whether boxes come at all, Update times them and ShowBox draws the
 * reward and starts the flight. A tap goes through an offer popup to ShowAd and then GetReward.
 * The number serial_ ties these late callbacks to the tap they belong to, so an offer from an
 * earlier level or tap pays nothing.
 */
#include "ingame/InGameRandomFlyingBox.h"

#include <cctype>
#include <string>

#include "board/GoalsPort.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/OneButtonPopup.h"
#include "core/Pictures.h"
#include "core/PlayerRecord.h"
#include "core/RewardedVideoPort.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/UIButton.h"
#include "ingame/UIInGame.h"
#include "match/MatchManager.h"

namespace {

GameData* Data() {
  GameManager* gm = Current<GameManager>();
  return gm ? &gm->GameData() : nullptr;
}


}  // namespace

// Draws a row by weight. The running sums are written into the rows, and the first sum above r
// wins. Weights 50, 30 and 20 give sums 50, 80 and 100, so r = 49 takes the first row, r = 50 the
// second and r = 80 the third. Negative weights count as zero, an r at or past the total gives the
// last row, and an empty table gives no reward.
std::optional<FlyingBoxData> InGameRandomFlyingBox::PickReward(std::vector<FlyingBoxData>& rows, int r, bool second) {
  if (rows.empty()) return std::nullopt;
  int sum = 0;
  for (FlyingBoxData& row : rows) {
    sum += std::max(0, second ? row.rate2 : row.rate1);
    (second ? row.accumulateRate2 : row.accumulateRate1) = sum;
  }
  for (const FlyingBoxData& row : rows)
    if ((second ? row.accumulateRate2 : row.accumulateRate1) > r) return row;
  return rows.back();
}

// Joins all digits in the text and turns them into an index from 0: "x2" gives 1, while "x1y2"
// reads as 12 and gives -1.
int InGameRandomFlyingBox::BoosterOfKind(const std::string& kind) {
  std::string digits;
  for (char c : kind)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  // Six digits at most, so that stoi cannot overflow and throw.
  if (digits.empty() || digits.size() > 6) return -1;
  const int b = std::stoi(digits) - 1;
  return b >= 0 && b < 3 ? b : -1;
}

void InGameRandomFlyingBox::Awake() { Build(); }

void InGameRandomFlyingBox::Build() {
  // A live shaft means the nodes exist already, so a second call adds no second box.
  if (shaftTrans) return;
  // The shaft carries the movement and the box below it is shown or hidden. A flight can so go on
  // unseen while a popup covers the board.
  auto* shaft = AddChild<eng::Node>("shaftTrans");
  shaftTrans = eng::Handle<eng::Node>(shaft);
  auto* box = shaft->AddChild<eng::UIButton>("boxObj");
  box->SetBox({130, 130});
  box->setDepth(30);
  box->onClick = [h = eng::Handle<InGameRandomFlyingBox>(this)] {
    if (InGameRandomFlyingBox* b = h.get()) b->OnBoxClicked();
  };
  auto* sparkle = box->AddChild<eng::Sprite>("effect", "InGame", Pic("InGame", "light_rays"), eng::Vec2{170, 170});
  sparkle->setDepth(30);
  effect = eng::Handle<eng::Node>(sparkle);
  box->AddChild<eng::Sprite>("chest", "InGame", Pic("InGame", "chest_close"), eng::Vec2{110, 110})->setDepth(31);
  boxObj = eng::Handle<eng::Node>(box);
  box->SetActive(false);
}

// A generator set on the object replaces the shared one, which makes the draws repeatable.
eng::Random& InGameRandomFlyingBox::Rng() { return random ? *random : eng::Random::Rules(); }

void InGameRandomFlyingBox::Init() {
  // Makes offers and videos still open from before this call out of date.
  ++serial_;
  MatchManager* mm = Current<MatchManager>();
  const int r = Rng().Range(0, 100);
  if (r < appearRate && mm && mm->CurrentLevel >= kFirstStage) {
    currentTime = 0;
    currentCount = 0;
  } else {
    // A full count stops Update at its first test, so no box comes until the next Init.
    currentCount = maxCount;
  }
  // The old flight must end before the shaft is put back at its start, or it would carry on moving
  // it.
  if (twSequence.IsActive()) twSequence.Kill(false);
  // The upper bound is kept at least one above the lower, so the range is not empty when both
  // settings are equal.
  startDelayTiem = Rng().Range(startDelayTiemMin, std::max(startDelayTiemMin + 1, startDelayTiemMax));
  if (eng::Node* s = shaftTrans.get()) s->setLocalPosition({650, 0, 0});
  isPalying = false;
  flying_ = false;
  currentReward.reset();
  Hide();
  DisableUIEffects();
}

void InGameRandomFlyingBox::Update() {
  // the box never shows over a popup, and never while a tutorial page is up
  const bool covered = UIInGame::BackPopupShown() || UIInGame::TutorialShowing();
  if (eng::Node* b = boxObj.get()) {
    const bool want = flying_ && !covered;
    if (b->activeSelf() != want) b->SetActive(want);
  }
  // The timer stands still while isPalying is set and once the level's boxes are used up.
  if (isPalying || currentCount >= maxCount) return;
  currentTime += eng::Time::deltaTime();
  MatchManager* mm = Current<MatchManager>();
  // Time also runs while the board is busy or covered. A box that falls due then waits for the
  // first frame in which the board is idle and in view.
  if (currentTime > startDelayTiem && mm && mm->CurrentStepType == ProcessType::Wait &&
      mm->CurrentMatchState == MatchState::Playing && !covered)
    ShowBox(false);
}

void InGameRandomFlyingBox::ShowBox(bool second) {
  currentTime = 0;
  if (twSequence.IsActive()) twSequence.Kill(false);
  // Each box lengthens the wait for the next one.
  startDelayTiem += additionalStartDelayTime;
  isPalying = true;
  flying_ = true;
  ++currentCount;
  // Drawn at launch, so the tap finds the content already decided.
  SetCurrentReward(second);
  if (eng::Node* fx = effect.get()) fx->SetActive(true);
  if (eng::Node* b = boxObj.get()) b->SetActive(true);
  eng::Node* s = shaftTrans.get();
  if (!s) return;
  // Each end of the path lies up to 100 units above or below the centre line.
  const float y1 = (Rng().Value() - 0.5f) * 200.f, y2 = (Rng().Value() - 0.5f) * 200.f;
  const eng::Vec3 start{650, y1, 0}, end{-650, y2, 0};
  const eng::Vec3 middle = (start + end) * 0.5f;
  s->setLocalPosition(start);
  eng::Handle<InGameRandomFlyingBox> self(this);
  // The flight has three equal parts: in to the middle, a rest there, and out on the left. With a
  // showingTime of 2 s the box arrives at 2 s, leaves at 4 s and is gone at 6 s.
  twSequence = eng::Tween::Sequence()
                   .SetTarget(s)
                   .Insert(0, eng::Tween::LocalMove(s, middle, showingTime))
                   .Insert(2.0 * showingTime, eng::Tween::LocalMove(s, end, showingTime))
                   .OnComplete([self] {
                     if (InGameRandomFlyingBox* b = self.get()) {
                       b->flying_ = false;
                       b->Hide();
                       b->isPalying = false;
                     }
                   });
}

void InGameRandomFlyingBox::SetCurrentReward(bool second) {
  currentReward.reset();
  if (!Current<TableDataManager>()) return;
  // A reference, so PickReward writes its running sums into the table itself.
  std::vector<FlyingBoxData>& rows = Current<TableDataManager>()->flyingBoxDatas;
  int sum = 0;
  for (const FlyingBoxData& row : rows) sum += std::max(0, second ? row.rate2 : row.rate1);
  // With no positive weight there is no range to draw from. r stays 0, no sum exceeds it and
  // PickReward falls back to the last row.
  const int r = sum > 0 ? Rng().Range(0, sum) : 0;
  currentReward = PickReward(rows, r, second);
  if (!currentReward) eng::Debug::LogError("InGameRandomFlyingBox : the reward table is empty");
}

void InGameRandomFlyingBox::OnBoxClicked() {
  if (!flying_ || !currentReward) return;
  // the offer answers this tap and no other
  const int serial = ++serial_;
  // Copied, because currentReward may be reset while the offer is open.
  const FlyingBoxData reward = *currentReward;
  eng::Handle<InGameRandomFlyingBox> self(this);
  TwoButtonRequest offer;
  offer.TitleIndex = 288;
  offer.NoticeIndex = 289;
  offer.Count = reward.reward;
  offer.ImageName = reward.kind;
  offer.OKButtonAction = [self, reward, serial] {
    if (InGameRandomFlyingBox* b = self.get()) b->ShowAd(reward, serial);
  };
  offer.CloseButtonAction = [self] {
    if (InGameRandomFlyingBox* b = self.get()) b->Close();
  };
  // Clearing flying_ hides the box in later frames as well and makes a second tap return at the
  // top.
  flying_ = false;
  Hide();
  currentTime = 0;
  // If no offer opened, no button will answer it, so the box is closed here to let the timer run
  // again.
  if (!TwoButtonPopup::Open(std::move(offer))) Close();
}

void InGameRandomFlyingBox::ShowAd(FlyingBoxData reward, int serial) {
  isPalying = false;
  if (serial != serial_) return;
  eng::Handle<InGameRandomFlyingBox> self(this);
  // a video refused or not watched to its end pays nothing, now or later
  RewardedVideoPort::Get().ShowRewardedVideo(RewardVideoPlace::InGame_FlyingBox, [self, reward, serial] {
    InGameRandomFlyingBox* b = self.get();
    // Checked a second time, since a new level may have begun while the video played.
    if (b && serial == b->serial_) b->GetReward(reward);
  });
}

// Starts the wait afresh after a declined offer. currentCount is not given back, so a box turned
// down still counts towards maxCount.
void InGameRandomFlyingBox::Close() {
  isPalying = false;
  flying_ = false;
  Hide();
  currentTime = 0;
}

void InGameRandomFlyingBox::Hide() {
  if (eng::Node* fx = effect.get()) fx->SetActive(false);
  if (eng::Node* b = boxObj.get()) b->SetActive(false);
}

void InGameRandomFlyingBox::DisableUIEffects() {
  for (auto& h : uiIngame_ChshItemEffects)
    if (eng::Node* n = h.get()) n->SetActive(false);
}

// Grants and saves together; without a save record it does nothing.
void InGameRandomFlyingBox::AddGold(int amount) {
  GameData* d = Data();
  if (!d) return;
  PlayerRecord::Grant(*d, Holding::Coins(), amount);
  SecurityPlayerPrefs::Save();
}

// Pays by row type: 0 is coins with a receipt popup, 1 a booster and 2 extra moves. Other types
// pay nothing.
void InGameRandomFlyingBox::GetReward(const FlyingBoxData& reward) {
  switch (reward.type) {
    case 0: {
      OneButtonRequest paid;
      paid.TitleIndex = 18;
      paid.NoticeIndex = -1;
      paid.Count = reward.reward;
      paid.ImageName = reward.kind;
      OneButtonPopup::Open(std::move(paid));
      AddGold(reward.reward);
      break;
    }
    case 1: {
      const int b = BoosterOfKind(reward.kind);
      GameData* d = Data();
      // The index is checked against the record's own item list too, so a kind without a matching
      // booster is logged instead of granted.
      if (b < 0 || !d || b >= int(d->MyItemCnt.size())) {
        eng::Debug::LogError("InGameRandomFlyingBox : \"" + reward.kind + "\" names no booster; nothing granted");
        break;
      }
      PlayerRecord::Grant(*d, Holding::Booster(b), reward.reward);
      SecurityPlayerPrefs::Save();
      if (eng::Node* fx = uiIngame_ChshItemEffects[size_t(b)].get()) fx->SetActive(true);
      // The earlier timer is dropped, so that a second booster's effect gets its full 2 s.
      CancelInvoke("DisableUIEffects");
      Invoke("DisableUIEffects", 2.0, [self = eng::Handle<InGameRandomFlyingBox>(this)] {
        if (InGameRandomFlyingBox* x = self.get()) x->DisableUIEffects();
      });
      break;
    }
    // Extra moves go to the goals of the level in play, so nothing is saved here.
    case 2: GoalsPort::Get().AddMoveCounts(MoveAddType::None, reward.reward); break;
    default: break;
  }
}
