#pragma once
// The steps of the turn pipeline. The level driver keeps one object per
// ProcessType, runs Play when a step becomes current and UpdateProcess every
// frame while it is; a step hands on through MatchManager::ChangeStep, which
// runs the next step's Play inside the same call, so steps with nothing to do
// pass within one frame.
#include <memory>
#include <functional>
#include <vector>

#include "board/BoardTypes.h"

class Board;
class GoalsPort;
class Item;
class Item_CandyMon;
class MatchManager;
class Panel;

class ProcessBase {
 public:
  ProcessBase(MatchManager* mm, GoalsPort* goals) : matchManager(mm), missionManager(goals) {}
  virtual ~ProcessBase() = default;

  virtual void Init() {}
  virtual void Play() {}
  virtual void UpdateProcess() {}

  // Delivers mission candies standing on their goal cells.
  void CheckMission();
  // Lets magic potions take a piece of their colour from their source cells.
  void CheckMagicPotion();
  // The gate of the obstacle chain: true when it sent the turn to Mission.
  bool CheckBeforeItemProcess();
  void CheckAfterItemProcess();

  // A step that waits on animations hands on after this long whatever is left.
  static constexpr double kWaitBound = 5.0;

 protected:
  MatchManager* matchManager;
  GoalsPort* missionManager;
  void StartWaiting();
  // True when nothing of `running` is left, or (logged, `running` cleared)
  // once the step has waited kWaitBound since StartWaiting.
  bool DoneWaiting(int& running, const char* step);

 private:
  double waitStarted_ = 0;
};

class Process_Wait : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  static constexpr double kHintSeconds = 5.0;
  static constexpr double kGravitySeconds = 8.0;
  bool isCheckedFocus = true;
  double currentHintTime = 0;
  double currentGravityTime = 0;
  void Init() override;
  void Play() override;
  void UpdateProcess() override;
};

class Process_Shuffle : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  void Play() override;
};

class Process_Match : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  bool isAllEnd = true;
  bool isJamBoard = false;
  int var = 0;  // shape mask of the bomb test
  bool isCandyMon = false;
  Item* candyMon = nullptr;

  void UpdateProcess() override;

  // One search over the cells: the most valuable shape first.
  void CheckMatches(const std::vector<Board*>& cells);
  // For tests: every search looks at every cell's mark, the long way.
  static void SetMarkClock(bool on);
  // The shape rule of one kind; on acceptance `horizontal` holds the whole group.
  bool CheckSpecailItemConditions(Board* cell, ItemType kind, std::vector<Board*>& horizontal,
                                  std::vector<Board*>& vertical);
  // The gathering of a group into its new special piece (or its eating).
  void ShowSpecialEffects(Board* target, const std::vector<Board*>& group);
  // A hungry candy mon eats the group's pieces.
  void EatGroup(Item_CandyMon* mon, const std::vector<Board*>& group);

  // The bomb mask of a shape: bit 1 or 2 for partners left or right, 4 or 8 below or above.
  static int ShapeMask(const Board* cell, const std::vector<Board*>& horizontal, const std::vector<Board*>& vertical);

 private:
  void PlaceSpecial(Board* tested, const std::vector<Board*>& group, ItemType made);
  // The cells last found with every mark clear, and the mark clock then.
  const void* clearCells_ = nullptr;
  uint64_t clearAt_ = 0;
  // A search's scratch, kept so that its lists keep their room: the marked
  // cells, and each one's runs with the groups taken when they were found.
  struct Runs {
    std::vector<Board*> horizontal, vertical;
    int foundAt = -1;
  };
  std::vector<Board*> marked_;
  std::vector<Runs> runs_;
};

class Process_TimeBomb : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  Board* board = nullptr;
  void Play() override;
};

class Process_Mission : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  void Play() override;
};

class Process_Clear : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  void Play() override;
};

class Process_Fail : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  void Play() override;
};

// The obstacle steps, once per consumed move; with nothing of theirs on the
// board they hand on in the same frame.
class Process_Chocolate : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  int chocolateInterval = 0;
  int chocolateGenerateInterval = 0;
  void Init() override;
  void Play() override;

  // A cell chocolate may grow onto, and the layer it would grow from.
  struct Candidate {
    Board* cell;
    Panel* source;
  };
  static bool CanSpread(const Board* cell);
  static void GetSpreadableNeighborBoards(Board* cell, Panel* source, std::vector<Candidate>& out);

 private:
  void Grow();
};

class Process_ConveyerBelt : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  int moveCount = 0;
  void Play() override;
  void UpdateProcess() override;

 private:
  std::shared_ptr<int> counter;  // outlives the step: late reports land here
};

class Process_SwirlyCandy : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  int animationCount = 0;
  Board* board = nullptr;
  void Init() override { animationCount = 0; }
  void Play() override;
  void UpdateProcess() override;
  void PlaySwirlyCandyAniamtion(Board* cell, std::function<void()> done);
};

class Process_ColorChanger : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  int animationCount = 0;
  void Play() override;
  void UpdateProcess() override;
  void PlayColorChangeAnimation(Board* cell, std::function<void()> done);
};

class Process_MoveJellyBear : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  std::vector<Item*> jellyBears;  // bears that jumped in this pass
  Board* board = nullptr;
  Board* topBoard = nullptr;
  int jumpCount = 0;
  void Init() override;
  void Play() override;
  void UpdateProcess() override;
  // Every jelly bear becomes a plain piece of its colour (not counted).
  void ReplaceBear();
  void MoveJellyBear(Board* from, Board* to, std::function<void()> done);
};

class Process_SpawnJellyBear : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  std::vector<int> panelIndices;
  int spawnCount = 0;
  int jellyBearInterval = 0;
  void Init() override;
  void Play() override;
  void UpdateProcess() override;
  void SpawnJellyBear(Board* cell, std::function<void()> done);
};

// Refill from the bottom row; never made or put into the step table.
class Process_Drop : public ProcessBase {
 public:
  using ProcessBase::ProcessBase;
  void UpdateProcess() override;
};
