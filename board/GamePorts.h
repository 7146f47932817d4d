#pragma once
// The ports through which the board and the turn engine reach the layers above
// them. The scene that composes the game builds the implementations and hands
// them to the level driver once (MatchManagerBase::SetPorts); tests hand in
// recording ones. A port left unset is the do-nothing default.
#include "board/BoardTypes.h"
#include "board/EffectsPort.h"
#include "board/GoalsPort.h"
#include "board/ReportsPort.h"
#include "board/ScreenPort.h"

class Board;

// What the abilities tell whoever watches them: tests record the entries and
// may take the hits over (nothing is set off then).
class AbilityWatch {
 public:
  virtual ~AbilityWatch() = default;
  // An ability starts on `cell`, by its entry name.
  virtual void Started(const char* /*entry*/, const Board* /*cell*/) {}
  // A hit about to go to the cell; true when the watcher took it instead.
  virtual bool TakeHit(Board* /*cell*/, bool /*rangebrust*/, float /*delay*/, bool /*sound*/, bool /*comboscore*/) {
    return false;
  }
};

struct GamePorts {
  EffectsPort* effects = nullptr;
  GoalsPort* goals = nullptr;
  ScreenPort* screen = nullptr;
  ReportsPort* reports = nullptr;
  AbilityWatch* abilities = nullptr;

  // Every unset port filled with its do-nothing default.
  GamePorts Completed() const;
  // The ports of the current level driver; the defaults when there is none.
  static const GamePorts& Current() { return *current_; }
  static const GamePorts& Defaults();

 private:
  friend class MatchManagerBase;
  // Kept by the level driver as it becomes current and goes, so that the
  // requests of every hit and burst cost one load.
  static void SetCurrent(const GamePorts* p);
  static const GamePorts* current_;
};
