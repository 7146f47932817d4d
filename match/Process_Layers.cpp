// The layer steps of the obstacle chain: chocolate spreading and conveyor belts.
#include <vector>

#include "board/Board.h"
#include "board/GoalsPort.h"
#include "board/ItemKinds.h"
#include "board/LevelState.h"
#include "board/PanelKinds.h"
#include "core/SoundManager.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "match/MatchManager.h"
#include "match/ProcessBase.h"

// ---- chocolate ----

void Process_Chocolate::Init() {
  chocolateInterval = chocolateGenerateInterval = 0;
  matchManager->level().chocolateExploded = false;
}

// A cell can take chocolate only if it holds a normal piece that can explode now, its panels can
// be destroyed and it is not on a belt; a null neighbour is refused here too.
bool Process_Chocolate::CanSpread(const Board* cell) {
  return cell && cell->IsNowItemExplodable() && dynamic_cast<const Item_Normal*>(cell->item.get()) &&
         cell->IsPanelDestroyable() && !cell->IsConveyerBeltBoard;
}

void Process_Chocolate::GetSpreadableNeighborBoards(Board* cell, Panel* source, std::vector<Candidate>& out) {
  for (SQR_DIR d : {SQR_DIR::TOP, SQR_DIR::BOTTOM, SQR_DIR::LEFT, SQR_DIR::RIGHT})
    if (Board* n = (*cell)[d]; CanSpread(n)) out.push_back({n, source});
}

void Process_Chocolate::Play() {
  LevelState& level = matchManager->level();
  const bool chocolate = level.ExistChocolateCount > 0, generators = level.ExistChocolateGeneratorCount > 0;
  if (!chocolate && !generators) return matchManager->ChangeStep(ProcessType::ConveyerBelt);
  if (level.chocolateExploded) {
    // chocolate hit during the move does not grow after it
    chocolateInterval = chocolateGenerateInterval = 0;
    // The flag has to be cleared once it is read, or the next turn would be held back as well.
    level.chocolateExploded = false;
    return matchManager->ChangeStep(ProcessType::ConveyerBelt);
  }
  // A count rises only while its kind is on the board, and whichever reaches its interval first
  // lets one panel grow and resets both. With intervals 2 and 3 and both kinds present, the first
  // visit leaves 1 and 1, the second grows.
  if (chocolate) ++chocolateInterval;
  if (generators) ++chocolateGenerateInterval;
  const LevelData& data = matchManager->CurrentLevelData;
  if (chocolateInterval < data.chocolate_Interval && chocolateGenerateInterval < data.chocolateGenerator_Interval)
    return matchManager->ChangeStep(ProcessType::ConveyerBelt);
  chocolateInterval = chocolateGenerateInterval = 0;
  Grow();
  matchManager->ChangeStep(ProcessType::ConveyerBelt);
}

void Process_Chocolate::Grow() {
  std::vector<Candidate> candidates;
  // A cell is listed once per source beside it, so one touching two chocolates is twice as likely
  // to be drawn as one touching a single chocolate. Caged sources add nothing.
  for (Board* b : matchManager->Boards) {
    if (b->IsPanelCage()) continue;
    for (Panel* p : b->Panels)
      if (dynamic_cast<Panel_Chocolate*>(p) || dynamic_cast<Panel_ChocolateGenerator*>(p))
        GetSpreadableNeighborBoards(b, p, candidates);
  }
  if (candidates.empty()) return;
  const Candidate c = candidates[size_t(eng::Random::Rules().Range(0, int(candidates.size())))];
  // A generator starts chocolate at grade 1, while chocolate copies its own grade, so a grade 3
  // source gives a grade 3 panel and passes 3 to the goal count below.
  const int grade = dynamic_cast<Panel_ChocolateGenerator*>(c.source) ? 1 : c.source->Grade;
  if (grade <= 0) eng::Debug::LogError("이게머지? defence가 0인 아이스크림을 복사???");
  c.cell->DestroyItem();
  if (Panel* grown = c.cell->GenPanel(PanelType::Chocolate, grade, 0, std::nullopt)) {
    grown->setLocalScale({0.25f, 0.25f, 0.25f});
    eng::Tween::Scale(grown, 1.f, 0.5).SetEase(eng::Ease::OutBack);
  }
  c.cell->CanMatch = true;
  if (missionManager) missionManager->MissionPlusCount(MissionType::Chocolate, MissionKind::Chocolate, grade);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("icecream_grows", false, 1.f);
}

// ---- conveyor belts ----

void Process_ConveyerBelt::Play() {
  moveCount = 0;
  std::vector<eng::Handle<Panel_ConveyerBelt>> belts = matchManager->level().conveyerBeltPanels;
  if (belts.empty()) return matchManager->ChangeStep(ProcessType::SwirlyCandy);
  // Each belt is set up before the first one moves.
  for (auto& h : belts)
    if (Panel_ConveyerBelt* b = h.get()) b->ConveyerBeltInItSetting();
  StartWaiting();
  // The callbacks share this count by pointer, not through the step: a belt that reports late,
  // after the wait was given up, lowers the old count and not that of a new run.
  auto running = std::make_shared<int>(0);
  counter = running;
  for (auto& h : belts)
    if (Panel_ConveyerBelt* b = h.get()) {
      ++*running;
      b->MoveBelt([running] { --*running; });
    }
  UpdateProcess();
}

void Process_ConveyerBelt::UpdateProcess() {
  moveCount = counter ? *counter : 0;
  // a belt move lasts 0.6 s; one that never reports back does not hold the turn
  if (!DoneWaiting(moveCount, "Process_ConveyerBelt")) return;
  counter.reset();
  moveCount = 0;
  for (auto& h : matchManager->level().conveyerBeltPanels)
    if (Panel_ConveyerBelt* b = h.get()) b->ConveyerBeltStop();
  matchManager->ChangeStep(ProcessType::SwirlyCandy);
}
