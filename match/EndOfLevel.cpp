/*
 * Carries a level's outcome into the stored stage records, the player's holdings and the reports,
 * and eases the next try. The fail count written after a level is what SetCrazyLevel later reads
 * to adjust moves and colours. A clear is booked once per level state, and its score, stars and
 * gold are kept there for later callers. The coroutines at the end place the bonus pieces of a
 * continue.
 */
#include "match/EndOfLevel.h"

#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "core/DialogIds.h"
#include "core/FramePort.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/ServiceRequests.h"
#include "core/SoundManager.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "match/BonusTime.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"


// Edits mm.AppearColors in place and adds moves, so it belongs once after the palette is set up; a
// second call would ease the level again. The rate is zeroed before the early return so that none
// is left over from an earlier level.
AssistResult EndOfLevel::SetCrazyLevel(MatchManager& mm, GameData& data) {
  mm.CrazyModeColorAppearRate = 0;
  const int stage = mm.CurrentLevel;
  if (stage > DifficultyAssist::NoAssistAbove) return {};
  const AssistResult r = DifficultyAssist::Apply(stage, data.SSD_GetData(stage).FailCount, mm.AppearColors,
                                                 mm.CurrentLevelData.isNormalMission, mm.CurrentLevelData.missionDatas);
  if (r.movesAdded > 0) GoalsPort::Get().AddMoveCounts(MoveAddType::None, r.movesAdded);
  mm.CrazyModeColorAppearRate = r.crazyRate;
  return r;
}

// One clear wipes the whole run of failures, so the easing starts again from nothing.
void EndOfLevel::SaveLevelFailCount(GameData& data, int stage, bool failed) {
  SSD s = data.SSD_GetData(stage);
  s.FailCount = failed ? s.FailCount + 1 : 0;
  data.SSD_Save(stage, s);
}

// A clear is worth at least one star. The two rates are tested separately, so they must rise: with
// 500 and 900, a score of 600 gives 2 stars.
int EndOfLevel::Stars(int score, const LevelData& level) {
  int stars = 1;
  if (score >= level.secondScoreRate) ++stars;
  if (score >= level.thirdScoreRate) ++stars;
  return stars;
}

void EndOfLevel::AnalyseGameEnd(GameData& data, int stage, bool cleared, int continues, int score,
                                const LevelData& level) {
  ReportsPort& out = ReportsPort::Get();
  const int plays = data.SSD_TotalPlayCnt_Plus(stage);
  out.LogEvent_Play(stage, plays);
  if (cleared) {
    // Must be read before the clear counter goes up below, or the first clear would no longer be
    // seen as the first.
    if ((stage == 4 || stage == 10) && data.SSD_GetData(stage).TotalClearCnt == 0)
      out.CompletedStage(std::to_string(stage));
    const int clears = data.SSD_TotalClearCnt_Plus(stage);
    out.LogEvent_Clear(stage, clears, plays);
    out.LogEvent_Continue(stage, continues);
    out.LogEvent_Score(stage, score);
    out.LogEvent_Star(stage, Stars(score, level));
  } else {
    const int fails = data.SSD_TotalFailCnt_Plus(stage);
    out.LogEvent_Fail(stage, fails, plays);
    out.LogEvent_Continue(stage, continues - 1);
  }
  for (int type = 0; type < 3; ++type)
    if (const int uses = out.UsedCashCount(type); uses > 0) out.LogEvent_CashItem(type, stage, uses);
}

// The list of paid stages decides the way: a special stage not yet on it gets its bonus and its
// own popup, everything else goes to the ordinary result popup. With `mm` null the bonus is paid
// without booking a clear.
void EndOfLevel::CheckAndOpenResultPopup(GameData& data, bool isSpecialStage,
                                         const std::optional<SpecialLevelData>& special, MatchManager* mm) {
  ReportsPort& out = ReportsPort::Get();
  auto& paid = data.ClearedSpecialStages;
  if (isSpecialStage && special && std::find(paid.begin(), paid.end(), special->levelNum) == paid.end()) {
    // The clear, the bonus and its "paid" mark reach the disk in one write: a
    // kill before it leaves all of them to the replay, none after it pays twice
    // or pays for a clear that was not stored.
    if (mm) BookClear(*mm, data);
    PlayerRecord::Grant(data, Holding::Coins(), special->bonusGold);
    out.AddMyAir(special->bonusWater);
    paid.push_back(special->levelNum);
    data.SaveClearedSpecialStages();
    SecurityPlayerPrefs::Save();
    out.OpenDialog(static_cast<int>(DialogIds::SpecialStageBonusPopup));
    return;
  }
  out.OpenDialog(static_cast<int>(out.IsNativeADLoadSucceedFirstTime() ? DialogIds::GameResultPopup_NativeAds
                                                                       : DialogIds::GameResultPopup));
}

// Gold for each star not yet earned, indexed from zero; earned ones stay 0. With before = 1 the
// result is 0, price 8, price 9. Without tables all three are 0.
std::array<int, 3> EndOfLevel::StarGold(int before) {
  std::array<int, 3> gold{};
  if (before < 0 || before > 2) return gold;  // 3 or a broken value: all earned before
  const TableDataManager* tables = Current<TableDataManager>();
  if (!tables) return gold;
  for (int j = before; j < 3; ++j) gold[size_t(j)] = tables->InGamePrice(7 + j);
  return gold;
}

// A port that reports no positive number falls back to the built-in stage count.
int EndOfLevel::LastLevel() {
  const int n = FramePort::Get().LastLevel();
  return n > 0 ? n : kStages;
}

// Safe to call repeatedly: the first call stores the booking in the level state and grants the
// rewards, later ones return the same booking and grant nothing.
const ClearBooking& EndOfLevel::BookClear(MatchManager& mm, GameData& data) {
  std::optional<ClearBooking>& booked = mm.level().clearBooking;
  if (booked) return *booked;
  ClearBooking& b = booked.emplace();
  const int stage = mm.CurrentLevel;
  b.score = mm.GameScore;
  b.stars = Stars(int(b.score), mm.CurrentLevelData);
  if (stage <= 0) return b;  // a level played from a file: its stars, nothing stored
  SSD rec = data.SSD_GetData(stage);
  // The old bests are copied out before the record is overwritten, since the gold and star grants
  // below are worked out from them.
  b.bestScore = rec.BestScore;
  b.starsBefore = rec.BestStartCnt;
  rec.BestScore = int(std::max<int64_t>(b.score, b.bestScore));
  rec.BestStartCnt = std::max(b.stars, b.starsBefore);
  data.SSD_Save(stage, rec);
  data.SetBestStarCount(stage, rec.BestStartCnt, false);
  b.bestStars = rec.BestStartCnt;
  ServiceRequests& service = ServiceRequests::Get();
  if (b.score > data.MyBestScore) service.UpdateLeaderBoard(0, int(b.score));
  // star gold: every star from the stored best up to this clear's
  b.starGold = StarGold(b.starsBefore);
  // Sums up to this clear's stars only: before = 1 and stars = 2 pays just the second star's
  // price, and a replay with no new star adds 0.
  for (int j = 0; j < b.stars; ++j) b.gold += b.starGold[size_t(j)];
  PlayerRecord::Grant(data, Holding::Coins(), b.gold);
  // the map shows them on the stage's button when it opens
  FramePort::Get().SetRewardStar(b.bestStars);
  GameManager* gm = Current<GameManager>();
  // Only the gain is granted, so 1 star before and 3 now adds 2. A negative stored value grants
  // none.
  if (b.stars > b.starsBefore && b.starsBefore >= 0) {
    PlayerRecord::Grant(data, Holding::Stars(), b.stars - std::max(b.starsBefore, 0));
    if (gm) gm->CompareAchivenment(2, data.MyStar);
    service.UpdateLeaderBoard(3, data.MyStar);
  }
  // the unlock, for the newest open stage only
  const int opened = FramePort::Get().HighestLevel();
  // With 4 as the highest level, clearing stage 5 moves progress to 5, while replaying stage 3
  // changes nothing here.
  if (stage - 1 == opened) {
    if (gm) gm->IsClearNewStage = true;
    service.UpdateLeaderBoard(2, opened + 1);
    if (gm) gm->CompareAchivenment(0, opened + 1);
    // after the last stage the progress is the stage count: every stage shows its stars
    if (opened < LastLevel()) PlayerRecord::OpenStage(data, opened + 1);
  }
  return b;
}

// The piece is replaced 0.1 seconds after the effect starts, so `cell` has to stay alive across
// the wait.
eng::Routine EndOfLevel::CreateSpecailItemRoutine(Board* cell, ItemType kind, ColorType c) {
  EffectsPort::Get().ItemChangeEffect(cell->GetPosition());
  co_await eng::Seconds(0.1);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("tm");
  cell->GenItem(kind, c, 0, false, false, false);
  cell->CanMatch = true;
}

// Type 1 gives a bomb, 2 and above a bomb and then a rainbow. The second cell is looked up only
// after the first piece is in place. A missing cell skips that piece, and `onEnd` still runs, even
// with `mm` null.
eng::Routine EndOfLevel::CreateContinueBonusItemRoutine(MatchManager* mm, int continueType, std::function<void()> onEnd) {
  if (mm && continueType > 0)
    if (Board* b = BonusTimeRunner::GetNormalItemBoard(mm)) co_await CreateSpecailItemRoutine(b, ItemType::Bomb, ColorType::Rnd);
  if (mm && continueType > 1)
    if (Board* b = BonusTimeRunner::GetNormalItemBoard(mm)) co_await CreateSpecailItemRoutine(b, ItemType::Rainbow, ColorType::None);
  if (onEnd) onEnd();
}
