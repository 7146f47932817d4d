#include "match/EndOfLevel.h"

#include <algorithm>

#include "board/Board.h"
#include "board/EffectsPort.h"
#include "board/Item.h"
#include "core/DialogIds.h"
#include "core/GameData.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/SoundManager.h"
#include "match/BonusTime.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"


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

void EndOfLevel::SaveLevelFailCount(GameData& data, int stage, bool failed) {
  SSD s = data.SSD_GetData(stage);
  s.FailCount = failed ? s.FailCount + 1 : 0;
  data.SSD_Save(stage, s);
}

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

void EndOfLevel::CheckAndOpenResultPopup(GameData& data, bool isSpecialStage,
                                         const std::optional<SpecialLevelData>& special) {
  ReportsPort& out = ReportsPort::Get();
  auto& paid = data.ClearedSpecialStages;
  if (isSpecialStage && special && std::find(paid.begin(), paid.end(), special->levelNum) == paid.end()) {
    PlayerRecord::Grant(data, Holding::Coins(), special->bonusGold);
    out.AddMyAir(special->bonusWater);
    out.SaveMyAir();
    paid.push_back(special->levelNum);
    data.SaveClearedSpecialStages();
    out.OpenDialog(static_cast<int>(DialogIds::SpecialStageBonusPopup));
    return;
  }
  out.OpenDialog(static_cast<int>(out.IsNativeADLoadSucceedFirstTime() ? DialogIds::GameResultPopup_NativeAds
                                                                       : DialogIds::GameResultPopup));
}

eng::Routine EndOfLevel::CreateSpecailItemRoutine(Board* cell, ItemType kind, ColorType c) {
  EffectsPort::Get().ItemChangeEffect(cell->GetPosition());
  co_await eng::Seconds(0.1);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("tm");
  cell->GenItem(kind, c, 0, false, false, false);
  cell->CanMatch = true;
}

eng::Routine EndOfLevel::CreateContinueBonusItemRoutine(MatchManager* mm, int continueType, std::function<void()> onEnd) {
  if (mm && continueType > 0)
    if (Board* b = BonusTimeRunner::GetNormalItemBoard(mm)) co_await CreateSpecailItemRoutine(b, ItemType::Bomb, ColorType::Rnd);
  if (mm && continueType > 1)
    if (Board* b = BonusTimeRunner::GetNormalItemBoard(mm)) co_await CreateSpecailItemRoutine(b, ItemType::Rainbow, ColorType::None);
  if (onEnd) onEnd();
}
