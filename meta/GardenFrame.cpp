/*
 * Swaps the garden's callbacks in and out of the shared GameLinks functions. Taking the tutorial
 * links saves the earlier ones once, and ReturnTutorialLinks moves them back.
 */
#include "meta/GardenFrame.h"

#include "core/GameManager.h"

namespace GardenFrame {
namespace {
bool taken = false;
std::function<bool()> savedIsTutorial;
std::function<void()> savedSkip;
}  // namespace

int HighestLevel() { return GameLinks::HighestLevel ? GameLinks::HighestLevel() : 0; }

void SetGardenOpenQuery(std::function<bool()> isOpen) { GameLinks::IsGardenOpen = std::move(isOpen); }

void TakeTutorialLinks(std::function<bool()> isTutorial, std::function<void()> skip) {
  // A second take without a return must not save again, or the garden's own callbacks would
  // replace the saved originals.
  if (!taken) {
    taken = true;
    savedIsTutorial = GameLinks::IsTutorial;
    savedSkip = GameLinks::TutorialSkip;
  }
  GameLinks::IsTutorial = std::move(isTutorial);
  GameLinks::TutorialSkip = std::move(skip);
}

void ReturnTutorialLinks() {
  if (!taken) return;
  taken = false;
  GameLinks::IsTutorial = std::move(savedIsTutorial);
  GameLinks::TutorialSkip = std::move(savedSkip);
  savedIsTutorial = nullptr;
  savedSkip = nullptr;
}

}  // namespace GardenFrame
