/*
 * Holds the current ServiceScreens, with a built-in default whenever none is handed in, so Get
 * never returns a null reference. The pointer is not owned: whoever hands in an object must hand
 * in null before destroying it.
 */
#include "services/ServiceScreens.h"

#include "core/DialogManager.h"
#include "engine/Debug.h"
#include "ingame/GameContinuePop.h"
#include "ingame/LevelPopups.h"
#include "ingame/MissionManager.h"

namespace {
ServiceScreens gDefaults;
ServiceScreens* gScreens = &gDefaults;
}  // namespace

ServiceScreens& ServiceScreens::Get() { return *gScreens; }
void ServiceScreens::Hand(ServiceScreens* s) { gScreens = s ? s : &gDefaults; }

void ServiceScreens::ContinueLevel() {
  int continueType = 0;
  if (DialogManager* dm = Current<DialogManager>()) {
    // Read before CloseAll closes the popup that holds it; without the popup the type stays 0.
    if (auto* pop = dm->GetDialog<GameContinuePop>(DialogIds::GameContinuePopup)) continueType = pop->continueType;
    dm->CloseAll();
  }
  if (MissionManager* mm = Current<MissionManager>())
    mm->ContinueBonus(continueType);
  else
    eng::Debug::LogWarning("a continue was earned with no level to continue");
}
