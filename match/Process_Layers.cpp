// The layer steps of the obstacle chain: chocolate spreading and conveyor belts.
#include "board/Board.h"
#include "board/PanelKinds.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"

void Process_Chocolate::Init() {
  chocolateInterval = chocolateGenerateInterval = 0;
}

void Process_Chocolate::Play() {
  if (Panel_Chocolate::ExistChocolateCount > 0 || Panel_ChocolateGenerator::ExistCount > 0) {
    if (bool& hit = matchManager->level().chocolateExploded) {
      chocolateInterval = chocolateGenerateInterval = 0;
      hit = false;
    }
    // how chocolate grows comes later
  }
  matchManager->ChangeStep(ProcessType::ConveyerBelt);
}

void Process_ConveyerBelt::Play() {
  // moving the belts comes later
  moveCount = 0;
  matchManager->ChangeStep(ProcessType::SwirlyCandy);
}
