#pragma once
// The classes of the layer kinds.
#include "board/LevelData.h"
#include "board/Board.h"
#include "board/Panel.h"
#include "engine/Routine.h"

class BoardPicture;
class Item;
class UIMask;
struct LevelState;

// Backgrounds: a checkerboard of the template's two pictures.
class Panel_Default : public Panel {
 public:
  void SetSprite(int grade) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
};

// A hole: no piece, no picture; pieces pass over it.
class Panel_Empty : public Panel {
 public:
  // The mask's depth in front of the cell.
  static constexpr float kMaskDepth = 0.3f;
  UIMask* mask = nullptr;
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
};

class Panel_Fixed : public Panel {
 public:
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
};

// A blocker that loses one grade per hit, plays its break and reports a goal.
class Panel_GradeBlocker : public Panel {
 public:
  void Explode(Board* source, ExplodeEnd onEnd) override;
  void FulfillMission() override;

 protected:
  virtual void PlayBreak(int newGrade) = 0;
  virtual MissionType ReportType() const { return MissionType::Normal; }
  virtual MissionKind ReportKind() const = 0;
};

class Panel_IceBlock : public Panel_GradeBlocker {
 protected:
  void PlayBreak(int newGrade) override;
  MissionKind ReportKind() const override { return MissionKind::IceBlock; }
};

class Panel_LicoriceCage : public Panel_GradeBlocker {
 protected:
  void PlayBreak(int newGrade) override;
  MissionKind ReportKind() const override { return MissionKind::LicoriceCage; }
};

class Panel_Biscuit : public Panel_GradeBlocker {
 protected:
  void PlayBreak(int newGrade) override;
  MissionType ReportType() const override { return MissionType::Biscuit; }
  MissionKind ReportKind() const override { return MissionKind::Biscuit; }
};

class Panel_CupCake : public Panel_GradeBlocker {
 protected:
  void PlayBreak(int newGrade) override;
  MissionKind ReportKind() const override { return MissionKind::CupCake; }
};

// Chocolate: counted while active; a hit keeps it from spreading after the move.
class Panel_Chocolate : public Panel_GradeBlocker {
 public:
  // The count lives in the level state, so a level start begins at 0.
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void PlayBreak(int newGrade) override;
  MissionType ReportType() const override { return MissionType::Chocolate; }
  MissionKind ReportKind() const override { return MissionKind::Chocolate; }
};

// Jam is never worn down (the cell passes over it); it reports when it appears.
class Panel_Jam : public Panel {
 public:
  void Create() override;
  void FulfillMission() override;
};

// The nine piece generators.
class Panel_Generator : public Panel {
 public:
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
  // Turns the handle picture, when there is one, once round.
  void PlayAdditionalAction() override;
};

class Panel_GeneratorEmpty : public Panel {
 public:
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
};

class Panel_ChocolateGenerator : public Panel {
 public:
  static constexpr float ROTATE_SPEED = 150.f;
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
};

class Panel_ColorChanger : public Panel {
 public:
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
};

// Portals take a hit without losing grade.
class Panel_PortalBlue : public Panel {
 public:
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(true, this); }
};
class Panel_PortalPink : public Panel {
 public:
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(true, this); }
};

class Panel_MissionCandyGoal : public Panel {
 public:
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
};

// Where jelly bears appear; a mark with no behaviour of its own.
class Panel_JellyBearStart : public Panel {
 public:
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
};

// A conveyor belt cell; the set-up links every start to the end of its chain.
class Panel_ConveyerBelt : public Panel {
 public:
  static constexpr float MOVE_SPEED = 1.2f;
  bool isStraight = true;
  bool arrowsShown = false;
  // Moving arrows (0 and 1 on a straight belt, 2 on a corner), the mask over the
  // open end where pieces slide on and off the board, and the open end's effect.
  std::vector<BoardPicture*> activeSprites;
  UIMask* mask = nullptr;
  BoardPicture* effect = nullptr;
  // Part of a whole chain from a start to its end; other belt cells stand still.
  bool onChain = false;
  ConveyerBeltData BeltData;
  Board* EndBoard = nullptr;
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void Explode(Board*, ExplodeEnd onEnd) override { onEnd(false, this); }
  void OnDisable() override;

  // Lifts the cell's piece off the cell for the move; arrows on.
  void ConveyerBeltInItSetting();
  void SetArrow(bool on);
  void ConveyerBeltStop() { SetArrow(false); }
  // One move of this cell; `onEnd` is called exactly once, when it has finished.
  void MoveBelt(std::function<void()> onEnd);
  // The cell next to `cell` on side `d`, and the offset one cell out on that side.
  static Board* Neighbour(const Board* cell, ConveyerBeltDir d);
  static eng::Vec3 SideOffset(ConveyerBeltDir d);
  // Links every start to the end of its chain and marks the cells of whole chains.
  static void LinkChains(const std::vector<eng::Handle<Panel_ConveyerBelt>>& belts);

 private:
  // The previous belt cell of the chain.
  Panel_ConveyerBelt* Previous() const;
  // Places the mask and the effect at the open end of a start or an end.
  void PlaceOpenEnd();
  void Receive(Panel_ConveyerBelt* from, float z, std::function<void()> landed);
  void SendOut(std::function<void()> onEnd);
};

// Colour-keyed layers: the grade is a colour (7: one of the level's colours).
class Panel_RockCandy : public Panel {
 public:
  ColorType color = ColorType::None;
  bool isExplode = false;
  void SetSprite(int grade) override;
  // Broken by a direct hit or by a match of its own colour beside it.
  void Explode(Board* source, ExplodeEnd onEnd) override;
  void FulfillMission() override;
};

class Panel_MagicPotion : public Panel {
 public:
  ColorType Color = ColorType::None;
  void SetSprite(int grade) override;
  // Swallows the settled piece of `source` (the match step has checked it) and
  // turns it into a line breaker of the potion's colour.
  void Explode(Board* source, ExplodeEnd onEnd) override;
  eng::Routine PlayCombineAnimation(eng::Handle<Board> source);
};

// Worn only by juice bottles; never chosen by a hit.
class Panel_Syrup : public Panel {
 public:
  bool isPlaying = false;
  // Bottles on their way here; each holds the cell's layer count up.
  int flyingBottles = 0;
  void FulfillMission() override;
  void OnDisable() override;
  // A bottle of colour `c` flies from `from` to this syrup and wears it down.
  void ExplodeBottle(ColorType c, Board* from);
  // One bottle to every syrup of the level, the last registered first.
  static void SendBottles(LevelState& level, ColorType c, Board* from);

 private:
  eng::Routine ExplodeBottleRoutine(ColorType c, eng::Handle<Board> from);
};

class Panel_CandyBox : public Panel {
 public:
  void Explode(Board* source, ExplodeEnd onEnd) override;
  void FulfillMission() override;
  // Puts the piece drawn from the level's row of the candy-box table on the cell.
  void CreateItem();
};

// Multi-cell layers. Each part knows the root part at the top-left of its block.
class Panel_CandyTree : public Panel {
 public:
  static constexpr int kCandies = 4;
  int candyCount = 0;
  bool isCreatingCandy = false;
  // The candies shown on the tree.
  std::vector<BoardPicture*> jewelRenderers;
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  void InitCandy();
  // A hit grows a candy; the fourth throws the level's tree pieces onto plain pieces.
  void Explode(Board* source, ExplodeEnd onEnd) override;
  void OnDisable() override;

 private:
  eng::Routine CandyRoutine(ExplodeEnd onEnd);
  std::vector<eng::Handle<Item>> thrown_;
};

class Panel_GiantPastry : public Panel {
 public:
  static constexpr int kBurstHits = 8;
  Panel_GiantPastry* RootPanel = nullptr;
  int explodedCount = 0;
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  // Counts the hit on the root; the eighth sets off the cake blast.
  void Explode(Board* source, ExplodeEnd onEnd) override;
};

class Panel_Artifact : public Panel {
 public:
  PanelType type = PanelType::Artifact1X2_A;
  Panel_Artifact* rootPanel = nullptr;
  void Init(Board* cell, PanelType kind, int grade, int value, const std::optional<std::string>& text) override;
  // The completion test: when no cell of the block keeps another layer, the
  // block is collected. It answers at once (it never takes a hit itself).
  void Explode(Board* source, ExplodeEnd onEnd) override;
  static bool IsEmptyPanel(const Board* cell) { return !cell || cell->Panels.size() < 2; }
  void FulfillMission() override;
  // The root's cell and the offsets of every part of the block.
  static std::vector<std::pair<int, int>> PartOffsets(PanelType kind);
  static std::pair<int, int> OffsetFromRoot(PanelType kind);
};
