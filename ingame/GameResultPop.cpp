/*
 * Books a cleared level first and then plays it back as a show. OnInit starts the star routine,
 * resets the view and calls Bookkeeping, which fills the scores, stars and gold that the routines
 * read later. Each star leads through starEffect to a count-up of its gold, and the last one
 * brings the buttons. A tap on the background jumps to the end state by setting resultskipchk,
 * which the routines test after their waits. The three ways out share the flag `leaving`.
 */
#include "ingame/GameResultPop.h"

#include <algorithm>

#include "board/LevelData.h"
#include "core/DialogManager.h"
#include "core/FramePort.h"
#include "core/PlayerRecord.h"
#include "core/ServiceRequests.h"
#include "core/SecurityPlayerPrefs.h"
#include "effects/Decorations.h"
#include "engine/Debug.h"
#include "engine/Tween.h"
#include "ingame/LevelPopups.h"
#include "ingame/PopupParts.h"
#include "core/RewardedVideoPort.h"
#include "match/EndOfLevel.h"

using popup::Show;

void GameResultPop::BindLayout() {
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    m_resultstar[size_t(i)] = eng::Handle<eng::Node>(FindDescendant("star" + n));
    rewardgoldlist[size_t(i)] = eng::Handle<eng::Node>(FindDescendant("coin" + n));
    rewardgoldtxtlist[size_t(i)] = DialogLayout::Find<eng::Label>(this, ("gold" + n).c_str());
  }
  rewardgold = DialogLayout::Find<eng::Label>(this, "rewardgold");
  myscore = DialogLayout::Find<eng::Label>(this, "myscore");
  titletxt = DialogLayout::Find<eng::Label>(this, "titletxt");
  nextlabel = DialogLayout::Find<eng::Label>(this, "nextlabel");
  newscore = eng::Handle<eng::Node>(FindDescendant("newscore"));
  AdCoverObj = eng::Handle<eng::Node>(FindDescendant("AdCoverObj"));
  rotatingLight = eng::Handle<eng::Node>(FindDescendant("rotatingLight"));
  nativeUI = eng::Handle<eng::Node>(FindDescendant("nativeAd"));
  restart = popup::Bind(this, "restart", &GameResultPop::restartclick);
  nextlevel = popup::Bind(this, "nextlevel", &GameResultPop::nextlevelclick);
  exitButton = popup::Bind(this, "exit", &GameResultPop::PlayExit);
  AdObj = eng::Handle<eng::Node>(popup::Bind(this, "AdObj", &GameResultPop::OnAdditionalCoinButtonClick).get());
  popup::Bind(this, "background", &GameResultPop::BgClickEvent);
  if (eng::Node* light = rotatingLight.get()) {
    Decorate::Turning(light, -30);  // a turn in 12 s
    Decorate::FadingIn(dynamic_cast<eng::Sprite*>(light));
  }
  if (eng::Node* card = FindDescendant("card")) {
    // on the card's top left corner, beside the ribbon
    Decorate::Heroine(this, card->localPosition() + eng::Vec3{-262, 372, 0}, 150, true);
  }
}

void GameResultPop::OnInit() {
  // a popup opened again while its stars still run keeps them
  if (!stars_) stars_ = StartRoutine(StarRoutine());
  const int stage = popup::StageInPlay();
  nowgold = addgold = nowcnt = StartCount = 0;
  resultskipchk = nextlevelclickchk = leaving = videoPaid_ = false;
  Show(restart, false);
  Show(nextlevel, false);
  // the exit stays: a player may leave during the presentation
  Show(exitButton, true);
  Show(newscore, false);
  Show(AdObj, false);
  Show(AdCoverObj, false);
  popup::SetText(titletxt, popup::Text(39) + " " + std::to_string(stage));
  popup::SetText(myscore, popup::Text(57));
  popup::SetText(rewardgold, "+0");
  popup::SetText(nextlabel, popup::Text(23));
  if (eng::Label* l = DialogLayout::Find<eng::Label>(this, "newscoreLabel")) l->setText(popup::Text(411));
  if (eng::Label* l = DialogLayout::Find<eng::Label>(this, "adLabel")) l->setText(popup::Text(418));
  for (int i = 0; i < 3; ++i) {
    Show(m_resultstar[size_t(i)], false);
    Show(rewardgoldlist[size_t(i)], true);
    Show(rewardgoldtxtlist[size_t(i)], true);
  }
  Bookkeeping(stage);
  // Written a second time because the score is known only after Bookkeeping.
  popup::SetText(myscore, popup::Text(57) + " " + std::to_string(nowscore));
  for (int i = 0; i < 3; ++i) {
    popup::SetText(rewardgoldtxtlist[size_t(i)], std::to_string(rewardstarlist[size_t(i)]));
    // Stars held before this clear pay no gold again, so their coins are hidden. With
    // beforestarcnt at 2, the third coin alone stays.
    if (i < beforestarcnt) {
      Show(rewardgoldlist[size_t(i)], false);
      Show(rewardgoldtxtlist[size_t(i)], false);
    }
  }
}

void GameResultPop::Bookkeeping(int stage) {
  MatchManager* mm = Current<MatchManager>();
  GameData* data = popup::Data();
  // Without a save record or a match the popup still has to run, so it gets zero gold and the
  // stars of the score, or one star when there is no match to ask.
  if (!data || !mm) {
    if (stage > 0) eng::Debug::LogError("GameResultPop: no save record; the clear is not stored");
    nowscore = mm ? mm->GameScore : 0;
    bestscore = beforestarcnt = 0;
    starcnt = mm ? EndOfLevel::Stars(int(nowscore), mm->CurrentLevelData) : 1;
    rewardstarlist = {};
    totalrewardgold = 0;
    return;
  }
  // booked once a level, however often the popup initialises (a special
  // stage's bonus booked it already); a level played from a file (no stage)
  // shows its stars and stores nothing
  const ClearBooking& b = EndOfLevel::BookClear(*mm, *data);
  nowscore = b.score;
  bestscore = b.bestScore;
  beforestarcnt = b.starsBefore;
  starcnt = b.stars;
  bestStarCnt = b.bestStars;
  rewardstarlist = b.starGold;
  totalrewardgold = b.gold;
  // Everything above is read again at each opening, since the fields feed the display. The disk
  // writes below happen once for each level serial.
  if (bookedSerial_ == LevelPopups::levelSerial) return;
  bookedSerial_ = LevelPopups::levelSerial;
  // the clear, whole, is on disk in one write before the popup can be left
  SecurityPlayerPrefs::Save();
  // and the driver's record updates after the popup opened, one frame later
  StartRoutine(FlushAfterDriver());
}

// Waits a frame and saves again, to catch record changes made after OnInit had already saved.
eng::Routine GameResultPop::FlushAfterDriver() {
  co_await eng::NextFrame();
  SecurityPlayerPrefs::Save();
}

// ---- presentation ----

void GameResultPop::ShowStar(int i) {
  eng::Node* s = m_resultstar[size_t(i)].get();
  if (!s) return;
  s->SetActive(true);
  // The star starts at more than double size and drops to full size in 0.3 s.
  s->setLocalScale({2.2f, 2.2f, 1});
  eng::Tween::Scale(s, 1.f, 0.3).SetEase(eng::Ease::OutBack);
}

void GameResultPop::Shake() {
  setLocalScale({1.05f, 1.05f, 1});
  // A shake still waiting for its end is cancelled, otherwise its older timer would cut the new
  // one short.
  CancelInvoke("Vib_End");
  Invoke("Vib_End", 0.1, [h = eng::Handle<GameResultPop>(this)] {
    if (GameResultPop* p = h.get()) p->setLocalScale(eng::Vec3::one());
  });
}

// Shows the first star after 0.8 s and the others 0.7 s apart. Three stars appear at 0.8, 1.5 and
// 2.2 s, and the buttons follow 0.8 s after the last. A skip can come during any wait, so the flag
// is tested again after each one.
eng::Routine GameResultPop::StarRoutine() {
  co_await eng::Seconds(0.8);
  if (resultskipchk) co_return;
  // Clamped because the index must stay within the three reward slots.
  addgold = rewardstarlist[size_t(std::clamp(nowcnt, 0, 2))];
  ShowStar(std::clamp(nowcnt, 0, 2));
  // Raised before starEffect, which takes nowcnt as the number of stars now showing.
  nowcnt += 1;
  starEffect();
  RewardGoldSetting();
  // the rest of the stars follow one by one
  while (!resultskipchk && nowcnt < starcnt) {
    co_await eng::Seconds(0.7);
    if (resultskipchk) co_return;
    ResultStarNext();
    starEffect();
    RewardGoldSetting();
  }
}

void GameResultPop::ResultStarNext() {
  // nowcnt is both the number of stars shown and the index of the next one, so the star and its
  // gold are read before it goes up.
  if (nowcnt >= starcnt || nowcnt >= 3) return;
  ShowStar(nowcnt);
  addgold = rewardstarlist[size_t(nowcnt)];
  nowcnt += 1;
}

void GameResultPop::starEffect() {
  if (resultskipchk) return;
  if (nowcnt > 0) popup::Play(("star" + std::to_string(nowcnt)).c_str());
  Shake();
  // Reached when the last star lands. The buttons, the new best and the achievement check hang on
  // this equality, so nowcnt must move in steps of one.
  if (nowcnt == starcnt) {
    StartRoutine(ButtonRoutine());
    if (nowscore > bestscore) bestScore_ = StartRoutine(BestScoreRoutine());
    if (GameManager* gm = Current<GameManager>()) gm->CompareAchivenment(4, int(nowscore));
  }
}

void GameResultPop::RewardGoldSetting() {
  if (resultskipchk) return;
  // The handle is kept so that a skip can stop the count before it writes an older sum over the
  // total.
  countUp_ = StartRoutine(CountUpStep());
}

eng::Routine GameResultPop::CountUpStep() {
  StartCount += 1;
  // addgold is taken before the wait, because the next star overwrites it. With star gold of 0, 20
  // and 30 the label shows +0, +20 and +50.
  nowgold += addgold;
  co_await eng::Seconds(0.2);
  eng::Label* l = rewardgold.get();
  if (l && addgold > 0) l->setLocalScale({1.4f, 1.4f, 1});
  popup::SetText(rewardgold, "+" + std::to_string(nowgold));
  popup::Play("coin");
  co_await eng::Seconds(0.5);
  // The label is fetched again, as it may have gone during the wait.
  if ((l = rewardgold.get())) l->setLocalScale(eng::Vec3::one());
  // After a third step with no gold at all, the cover goes over the video offer.
  if (StartCount > 2 && nowgold <= 0) Show(AdCoverObj, true);
}

void GameResultPop::ShowButtons() {
  Show(restart, true);
  Show(nextlevel, true);
  Show(nextlabel, true);
  const bool video = RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::InGame_ResultMultiply);
  // The multiplier needs a ready video and some gold to multiply, and is not offered again once it
  // was used on this clear.
  Show(AdObj, video && totalrewardgold > 0 && !videoPaid_);
}

eng::Routine GameResultPop::ButtonRoutine() {
  co_await eng::Seconds(0.8);
  // From here on a background tap does nothing, as there is no show left to skip.
  resultskipchk = true;
  ShowButtons();
  co_await eng::Seconds(0.6);
}

// Runs half a second after the last star. BgClickEvent can stop it through bestScore_ and show the
// badge at once.
eng::Routine GameResultPop::BestScoreRoutine() {
  co_await eng::Seconds(0.5);
  popup::Play("highscore");
  if (eng::Node* b = newscore.get()) {
    b->SetActive(true);
    b->setLocalScale({1.6f, 1.6f, 1});
    eng::Tween::Scale(b, 1.f, 0.3).SetEase(eng::Ease::OutBack);
  }
}

void GameResultPop::BgClickEvent() {
  if (resultskipchk) return;
  resultskipchk = true;
  for (int i = 0; i < starcnt && i < 3; ++i)
    if (eng::Node* s = m_resultstar[size_t(i)].get()) {
      // The tween is killed before the scale is set, otherwise it would go on writing its own
      // scale over it.
      eng::Tween::Kill(s);
      s->setLocalScale(eng::Vec3::one());
      s->SetActive(true);
    }
  if (nowcnt < starcnt) Shake();
  // Also ends the loop in StarRoutine, whose condition is nowcnt < starcnt.
  nowcnt = starcnt;
  if (nowscore > bestscore) {
    // Stopped first, so that the badge does not play its entrance again after it is already
    // showing.
    StopRoutine(bestScore_);
    Show(newscore, true);
  }
  StopRoutine(countUp_);
  nowgold = totalrewardgold;
  popup::SetText(rewardgold, "+" + std::to_string(totalrewardgold));
  if (eng::Label* l = rewardgold.get()) l->setLocalScale(eng::Vec3::one());
  popup::Play("coin");
  if (GameManager* gm = Current<GameManager>()) gm->CompareAchivenment(4, int(nowscore));
  ShowButtons();
}

// ---- buttons ----

void GameResultPop::restartclick() {
  if (leaving) return;
  leaving = true;
  Close();
  popup::Play("play_click");
  if (MatchManager* mm = Current<MatchManager>()) mm->RestartGame();
}

void GameResultPop::nextlevelclick() {
  if (leaving || nextlevelclickchk) return;
  leaving = nextlevelclickchk = true;
  // The stage number counts from 1 and `playing` from 0: stage 7 gives 6. It is read here because
  // the closing action ends the level before using it.
  const int playing = popup::StageInPlay() - 1;
  // the map, shown by the level's end, walks on at once and so advances the
  // highest open stage before the test below
  CloseCall = [playing] {
    LevelPopups::EndLevelIfInGame();
    GameManager* gm = Current<GameManager>();
    MatchManager* mm = Current<MatchManager>();
    const int highest = LevelPopups::OpenedIndex();
    // Goes straight on only if the stage just played was the newest. After stage 7 the opened
    // index must be 7, and StartGame(8) follows. A replay of stage 3 with index 7 open stays on
    // the map.
    if (highest != playing + 1 || highest >= LevelPopups::LastLevel()) return;
    if (gm) {
      gm->ChangeGameState(GAMESTATE::InGame);
      gm->StartGame(highest + 1);
    } else if (mm) {
      mm->StartGame(highest + 1);
    }
  };
  popup::Play("play_click");
  // Set before Close, so the flag is already in place when the closing action ends the level.
  FramePort::Get().SetNextPlayButtonClicked(true);
  Close();
}

void GameResultPop::PlayExit() {
  if (leaving) return;
  leaving = true;
  CloseCall = [] {
    LevelPopups::EndLevelIfInGame();
    if (GameManager* gm = Current<GameManager>()) gm->SetAndSaveAlreadyReachedWorldMap();
  };
  // before the map opens: it reveals the stars one by one
  FramePort::Get().SetNextPlayButtonClicked(false);
  Close();
}

void GameResultPop::OnAdditionalCoinButtonClick() {
  if (videoPaid_ || totalrewardgold <= 0) return;
  Show(AdCoverObj, true);
  // Stops the star show, so that no later step overwrites the multiplied sum.
  resultskipchk = true;
  videoPaid_ = true;  // one video a clear
  RewardedVideoPort::Get().ShowRewardedVideo(
      RewardVideoPlace::InGame_ResultMultiply, [h = eng::Handle<GameResultPop>(this), paid = totalrewardgold] {
        GameResultPop* p = h.get();
        if (!p) return;
        // With 30 gold paid the label counts to +150, while 120 is granted below because the clear
        // already booked the first 30. addgold is zeroed so that CountUpStep adds nothing on top.
        p->nowgold = kVideoMultiplier * paid;
        p->addgold = 0;
        p->countUp_ = p->StartRoutine(p->CountUpStep());
        if (GameData* d = popup::Data()) {
          PlayerRecord::Grant(*d, Holding::Coins(), (kVideoMultiplier - 1) * paid);
          SecurityPlayerPrefs::Save();
        }
      });
}
