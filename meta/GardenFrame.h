#pragma once
// The one place where the garden and its tutorial meet the frame's links: the
// stage reached, whether the garden is open (the back key), and the back key
// ending a garden tutorial step.
#include <functional>

namespace GardenFrame {

// The stage list's highest open stage (0-based index).
int HighestLevel();
// While the garden is in the scene the frame asks it whether it is open
// (nullptr: back to the frame's default).
void SetGardenOpenQuery(std::function<bool()> isOpen);
// While a tutorial step shows, the frame's tutorial questions go to it; the
// links that were there come back with ReturnTutorialLinks.
void TakeTutorialLinks(std::function<bool()> isTutorial, std::function<void()> skip);
void ReturnTutorialLinks();

}  // namespace GardenFrame
