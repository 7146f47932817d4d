#pragma once
// What the turn engine asks of the in-level screen: the HUD, bonus time's
// banner and skip button, and the level popups, which live in the in-game flow
// above it. The scene that composes the game hands the screen to the level
// driver (see GamePorts); until then nothing shows and no popup opens.
#include <functional>

#include "board/BoardTypes.h"
#include "engine/Math.h"

class Board;
class LevelData;

class ScreenPort {
 public:
  virtual ~ScreenPort() = default;
  // The current level driver's screen; the do-nothing one when there is none.
  static ScreenPort& Get();

  // --- HUD ---
  virtual void Init() {}
  virtual void UpdateUIScore(int /*score*/) {}
  virtual void ShowScoreTextOnPanel(int /*score*/, eng::Vec3 /*worldPos*/, ColorType) {}
  virtual void ShowShufflingText() {}
  virtual void ShowComboText(int /*comboCount*/) {}
  virtual void HideSkipButton() {}
  virtual void UseCashItem(Board* /*cell*/) {}
  // The HUD's candy-mon mode (a full candy mon picked up, waiting for its target).
  virtual void SelectCandyMon(bool /*on*/) {}
  // The y of the HUD's lowest top point and highest bottom point as the board
  // camera sees them; the board is centred between them (0.25 lower). With no
  // HUD the visible board is centred on the camera.
  virtual void GetHudBand(float& topY, float& bottomY) {
    topY = 0.25f;
    bottomY = 0.25f;
  }

  // --- bonus time ---
  virtual void ShowBonusTimeTextEffect() {}
  virtual void ShowSkipButton(std::function<void()> /*onSkip*/) {}
  virtual void SetMoveLimit(int /*moves*/) {}

  // --- level popups; false when the popup could not be opened ---
  virtual bool OpenMissionPopup(const LevelData& /*level*/) { return false; }
  virtual bool OpenGameContinue(int /*continueType*/, int /*failCnt*/) { return false; }
  virtual bool OpenGameOver() { return false; }
  virtual bool OpenResult() { return false; }
  // A special stage's first-clear bonus, which opens the result when it closes.
  virtual bool OpenSpecialStageBonus() { return OpenResult(); }
  // Every level popup closed (a level start).
  virtual void CloseLevelPopups() {}
};
