/*
 * Keeps one table of ports current and routes the static Get() calls and dialog requests through
 * it. Without a level driver the table is one of do-nothing objects, so callers need no null check
 * on the table.
 */
#include "board/GamePorts.h"

#include "core/DialogIds.h"

namespace {
EffectsPort gNoEffects;
GoalsPort gNoGoals;
ScreenPort gNoScreen;
ReportsPort gNoReports;
AbilityWatch gNoWatch;
const GamePorts gDefaults{&gNoEffects, &gNoGoals, &gNoScreen, &gNoReports, &gNoWatch};
}  // namespace

GamePorts GamePorts::Completed() const {
  return {effects ? effects : gDefaults.effects, goals ? goals : gDefaults.goals, screen ? screen : gDefaults.screen,
          reports ? reports : gDefaults.reports, abilities ? abilities : gDefaults.abilities};
}

const GamePorts& GamePorts::Defaults() { return gDefaults; }

const GamePorts* GamePorts::current_ = &gDefaults;

// The pointer is kept, not a copy, so the table must outlive its time as current. The Get() calls
// dereference its entries unchecked, hence it should come from Completed().
void GamePorts::SetCurrent(const GamePorts* p) { current_ = p ? p : &gDefaults; }

GoalsPort& GoalsPort::Get() { return *GamePorts::Current().goals; }
ScreenPort& ScreenPort::Get() { return *GamePorts::Current().screen; }
ReportsPort& ReportsPort::Get() { return *GamePorts::Current().reports; }

void ReportsPort::OpenDialog(int dialogId) {
  if (dialogId == static_cast<int>(DialogIds::GameResultPopup) ||
      dialogId == static_cast<int>(DialogIds::GameResultPopup_NativeAds))
    ScreenPort::Get().OpenResult();
  else if (dialogId == static_cast<int>(DialogIds::SpecialStageBonusPopup))
    ScreenPort::Get().OpenSpecialStageBonus();
}
