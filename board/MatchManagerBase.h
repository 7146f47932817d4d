#pragma once
// The board side of the level driver: the 81 cells under the board root, the
// level in play, the spawn colours and the set-up that turns a level record
// into the laid-out board. The level driver of the match engine derives from
// it and adds the turn pipeline; what the board needs of the turn engine
// (bonus-time colours, the shuffle) are its two virtual hooks, what it needs of
// the layers above goes through the ports.
#include <functional>
#include <utility>
#include <vector>

#include "core/Current.h"
#include "board/BoardTypes.h"
#include "board/CellChanges.h"
#include "board/DropDirList.h"
#include "board/GamePorts.h"
#include "board/LevelData.h"
#include "board/LevelState.h"
#include "engine/Node.h"

class Board;
class Border;
struct PoolTemplate;

// A static event without arguments; listeners are called in subscription order.
class MatchEvent {
 public:
  int Add(std::function<void()> fn);
  void Remove(int id);
  void Raise();
  bool empty() const { return listeners_.empty(); }
  void Clear() { listeners_.clear(); }

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int next_ = 1;
};

class MatchManagerBase : public eng::Node {
  // First, so that the views below can name its fields.
  LevelState level_;

 public:
  using CurrentKind = MatchManagerBase;  // the turn engine is found as its base
  // Raised after every consumed move (the time bombs count down on it).
  static inline MatchEvent OnSwitchCompleted;

  // The board root; cells are its children, pieces are placed under it.
  eng::Node* GameField = nullptr;
  const PoolTemplate* boardPrefab = nullptr;
  std::vector<Board*> Boards;      // index x + 9·y
  std::vector<Board*> StartDrops;  // where every refill pass starts
  std::vector<Board*> headDrops;   // heads of the gravity chains
  // What changed on the cells, for the searches that keep what they read
  // (written through the cells' setters and the layout).
  CellChanges cellChanges;
  int EmptyTopBoardCount = 0;
  int EmptyBottomBoardCount = 0;
  // The cells given to the outline, in set-up order (x, y).
  std::vector<std::pair<int, int>> outlinePoints;
  // The outline drawn around them, under the board root.
  Border* border = nullptr;

  LevelData CurrentLevelData;
  std::vector<ColorType> AppearColors;
  int CrazyModeColorAppearRate = 0;
  MatchState CurrentMatchState = MatchState::PrepareGame;
  ProcessType CurrentStepType = ProcessType::Wait;
  TouchState CurrentTouchState = TouchState::Switching;
  bool IsAppearAdditionalColorItem = false;
  // The stage-96 candy mon hint has shown: it shows once a run (the game keeps
  // one driver from start to quit).
  bool candyMonHintShown = false;
  // Views of the level state under the names the HUD and the report read.
  int& GameScore = level_.GameScore;
  int& ComboCount = level_.ComboCount;

  // The state of the level in play.
  LevelState& level() { return level_; }
  const LevelState& level() const { return level_; }
  // Puts the special layers of the old level back in the pool and makes a
  // fresh level state; every level start begins with it.
  void BeginLevelState();

  ~MatchManagerBase() override;
  void Awake() override;
  void OnDestroy() override;

  // The ports to the layers above, handed in once by the scene that composes
  // the game (or by a test); unset ones do nothing.
  void SetPorts(const GamePorts& ports) { ports_ = ports.Completed(); }
  const GamePorts& ports() const { return ports_; }

  // --- hooks for the level driver ---
  virtual void AddBonusTimeAdditionalColorItemAppearColor() {}
  // Re-colours plain pieces when no move is possible; the turn engine's part.
  virtual void StartShuffle() {}
  // Up to `cnt` random cells holding settled plain pieces.
  virtual std::vector<Board*> GetNormalItemBoards(int /*cnt*/) { return {}; }
  // The blast of a giant pastry whose root part stands on `topLeft`; `complete`
  // takes the parts off. Without the turn engine the parts just go.
  virtual void Ability_CakePanel(Board* /*topLeft*/, std::function<void()> complete) {
    if (complete) complete();
  }
  // The stage number in play (0 for a level played from a file).
  virtual int PlayingStage() const { return 0; }
  // Lets the piece of `source` fall into `c` as the refill does, `c`'s
  // IsPlayingDropAnim up until it lands. Without the turn engine it is just put there.
  virtual void DropItem(Board* c, Board* source);
  // Adds to the level score, floats it over the position and shows the total.
  void ShowScoreTextAni(int score, eng::Vec3 position, ColorType color);
  // Draws the board's outline round the cells with a background.
  void SetBorderMesh(const std::vector<std::pair<int, int>>& points);

  // --- set-up ---
  // Lends the 81 cells under GameField; once.
  void CreateBoard();
  // In the header: every neighbour step of the refill and match passes goes through it.
  Board* GetBoard(int x, int y) const {
    if (x < 0 || x >= MatchDefine::MaxX || y < 0 || y >= MatchDefine::MaxY ||
        Boards.size() != size_t(MatchDefine::CellCount))
      return nullptr;
    return Boards[size_t(x + MatchDefine::MaxX * y)];
  }
  // The spawn colours from the level's flags, in colour order.
  void SetAppearColors(const LevelData& level);
  void SetBoards(const LevelData& level);
  void SetPanels(const LevelData& level);
  void SetConveyerBelt();
  void SetStartDrops();
  std::vector<Board*> FindListDropBoards(Board* cell);
  static bool CheckSameDirection(const DropDirList& dirs, DROP_DIR d);
  void SetGravities();
  // Puts the starting pieces, waits a frame, then re-colours until no line of
  // random pieces is left (bounded) and asks for the start-of-level shuffle.
  eng::Routine RegenMatches(LevelData level, bool onlyFalling);
  // The same at once, for tools and headless previews; true when no line is left.
  bool RegenMatchesNow(const LevelData& level);
  void GenerateNewItems(const LevelData& level, bool falling);
  bool MatchsCheckAndChange(const LevelData& level, int runLength);
  void SetBoardsPosion();
  bool CheckDropEnd(int x, int y) const;

  // The board part of a level start: every pooled object back, the record kept
  // (straight-down gravity filled in when it has none of its own), the piece
  // factory prepared, the colours chosen and the board laid out. With
  // `regenNow` the starting pieces are settled before it returns; otherwise the
  // RegenMatches routine runs on over the next frames.
  void LayOutLevel(const LevelData& level, bool regenNow);

  // Passes of re-colouring before a level is left with a standing line.
  static constexpr int kMaxRegenPasses = 200;

 private:
  GamePorts ports_ = GamePorts::Defaults();
  bool RegenPasses(const LevelData& level);
  void FindListDropBoards(Board* cell, std::vector<Board*>& out, int depth);
};
