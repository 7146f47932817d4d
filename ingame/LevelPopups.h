#pragma once
// The level popups' registration and the in-level screen as the turn engine
// sees it: every popup class with its template "UI/<id>", the HUD's and the
// popups' answers to the turn engine, and the few facts the popups share
// (the level in play, the highest open stage).
#include "match/EndOfLevel.h"

class ScreenPort;

class LevelPopups {
 public:
  // Goes up at every level start: work of one level (a banner's end, the
  // bookkeeping of a clear or a loss) never acts on the next.
  static inline int levelSerial = 0;

  // Registers the popup classes; once per keeper.
  static void Install();
  // The in-level screen and its popups as the turn engine sees them (the
  // scene that composes the game hands it to the level driver).
  static ScreenPort& Screen();

  // The 0-based index of the highest open stage.
  static int OpenedIndex();
  // The number of stages (300).
  static int LastLevel();
  // The world's stages, when no stage list says.
  static constexpr int kStages = EndOfLevel::kStages;
  // Ends the level in play when the in-level screen is shown (the map follows).
  static void EndLevelIfInGame();
  // The result popup in the layout the native-ad state asks for.
  static void OpenResultPopup();
};
