#pragma once
// The fall of a piece into a cell: its speed state (one per piece, a child of
// the piece made on first use and kept while the piece is pooled), the
// per-frame motion and the landing squash. Speeds grow per rendered frame, so
// the feel rests on the frame cap of 60.
#include <functional>

#include "board/BoardTypes.h"
#include "engine/Node.h"

class Board;
class Item;

class ItemDrop : public eng::Node {
 public:
  static constexpr float CREATED_START_SPEED = 8.8f;
  static constexpr float START_SPEED = 0.5f;
  static constexpr float kMaxSpeed = 20.f;

  int DropCount = 0;  // side slides in a row
  bool hasBeenCreated = false;
  bool isFirstBoardDrop = true;
  float currentCreatedSpeed = CREATED_START_SPEED;
  float currentSpeed = START_SPEED;
  float Accel = 0;
  bool watcherRunning = false;

  // The piece's state, made on first use.
  static ItemDrop* Of(Item* piece);

  // The piece went back to the pool: its side-slide series ends.
  void OnDisable() override;

  void Init();
  void InitSide();
  void Copy(const ItemDrop& o);
  static bool CheckArrived(DROP_DIR dir, eng::Vec3 piece, eng::Vec3 dest);

  // A move of `piece` to `dest`; run by the cell (or, with no cell, by the
  // portal entrance the piece disappears into). `onDone` ends the cell's fall.
  static eng::Routine PlayDropAnimationRoutine(eng::Handle<Item> piece, eng::Vec3 dest, bool create, bool side,
                                               eng::Handle<Board> cell, std::function<void()> onDone, DROP_DIR dir);
  // Starts that move from `owner`: as the routine on it would, but a piece
  // with no appearance to wait out starts falling without one.
  static void StartDrop(eng::Node* owner, eng::Handle<Item> piece, eng::Vec3 dest, bool create, bool side,
                        eng::Handle<Board> cell, std::function<void()> onDone, DROP_DIR dir);
  // For tests: every move waits in the owner's routine, the long way.
  static void SetDirectStarts(bool on);
  // Counts a side slide and arms the watcher that ends the series.
  static void PlayDropAnimation(Item* piece);
  static void StopDropAnimation(Item* piece);
  static void PlayDropScaleAnimation(Item* piece, DROP_DIR dir);
  // For tests: the squash as a sequence of its three steps, the long way.
  static void SetOneTweenSquash(bool on);

 private:
  // The move's start once nothing holds it back.
  static void BeginDrop(Item* p, eng::Vec3 dest, bool create, bool side, eng::Handle<Board> cell,
                        std::function<void()> onDone, DROP_DIR dir);
  static eng::Routine DropRoutine(Item* piece, eng::Vec3 dest, bool create, bool side, eng::Handle<Board> cell,
                                  std::function<void()> onDone, DROP_DIR dir);
  static eng::Routine WaitDropAnimationRoutine(Item* piece);
};
