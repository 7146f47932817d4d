#pragma once
// The stage list: 300 stage records built from the save record, shown four to
// a row in a recycling list on the world map; the highest open stage and the
// stage in play; the stars of a level just finished; the marker's walk to the
// next stage after a new clear; a tap on an open stage starts it.
#include <optional>
#include <vector>

#include "core/Current.h"
#include "core/TableRows.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "engine/UIScrollView.h"

namespace Scenes { struct GameScene; }

// One stage's record.
struct LevelSlotData {
  int Level = 0;  // 1 to 300
  bool IsOpen = false;
  int Gold = 0;   // coins credited on the quick star path (0 for every stage)
  int StarCount = 0;
  SpecialLevelTheme stageTheme = SpecialLevelTheme::Default;
  int BonusGold = 0;
};

// One stage button.
class LevelSlot : public eng::Node {
 public:
  // Set by the result popup's next button, cleared by its exit button and by
  // the quick path; true when the app starts.
  static inline bool isNextPlayButtonClicked = true;

  eng::Handle<eng::Sprite> background, foreground, cover, specialStageIcon;
  eng::Handle<eng::Label> levelLabel;
  eng::Handle<eng::Node> starParent;
  std::vector<eng::Handle<eng::Sprite>> stars;
  eng::Handle<eng::UIButton> button;
  LevelSlotData* LevelData = nullptr;  // a record of LevelManager::levelDatas

  // Makes a button from the layout "UI/LevelSlot".
  static LevelSlot* Create(eng::Node* parent, const std::string& name);

  void Init(LevelSlotData* data);
  void SetStars(int starCount);
  void MoveToNextLevel(int startStar);
  void SetSpecialStageIcon(const LevelSlotData& data);
  void OnLevelSlotClicked();
  // Star sprite i shown exactly when i < count.
  void ShowStars(int count);
};

// One row of the list.
class LevelSlotContainer : public eng::Node {
 public:
  std::vector<eng::Handle<LevelSlot>> LevelSlots;
  int SlotCount() const { return int(LevelSlots.size()); }

  // Button j gets datas[j] (none past the end or without a list).
  void Init(LevelSlotData* datas, int count);
  LevelSlot* FindLevel(int index) const;
};

class LevelManager : public eng::Node {
 public:
  static constexpr int kLastLevel = 300;
  static constexpr int kSlotsPerRow = 4;
  static constexpr float kItemSize = 170;       // height of one row
  static constexpr float kFirstSlotX = -262;    // the row leaves the right edge to the side menu
  static constexpr float kSlotStep = 138;
  static constexpr float kMarkerLift = 70;      // the marker stands above its button
  static constexpr double kStarSeconds = 0.3;   // between two revealed stars
  static constexpr double kWalkSeconds = 0.8;   // the marker's travel to the next stage

  std::vector<LevelSlotData> levelDatas;
  int LastLevel = kLastLevel;
  int openedLevel = 0;   // 0-based index of the highest open stage
  int highestLevel = 0;  // the same; both advance by one on the walk
  int rewardStar = 0;    // best stars of the level just finished (set by the result popup)
  int playingLevel = 0;  // stage number - 1 of the stage in play

  eng::Handle<eng::UIScrollView> list;  // the recycling list (set by the world map)
  eng::Handle<eng::Node> characterTrans;  // the marker
  eng::Handle<eng::Node> arrivedEffect;

  static void AddToGameScene(Scenes::GameScene& scene);

  void Awake() override;
  void OnDestroy() override;

  float StartPosY() const { return highestLevel < 4 ? 240.f : 360.f; }
  bool IsLastLevel() const { return highestLevel == LastLevel; }
  bool IsNewLevel() const { return playingLevel == highestLevel; }
  int RowCount() const { return int(levelDatas.size()) / kSlotsPerRow; }

  // Builds the records from the save record and lays the list out.
  void Init();
  // Gives the list its rows and lays it out; the world map calls it once.
  void AttachList(eng::UIScrollView* view, eng::Node* marker, eng::Node* arrived);
  // The scroll panel's target height for the newest stage, or none while
  // fewer than 16 stages are open (the list keeps its place).
  static std::optional<float> ScrollTargetY(int highestLevel, float itemSize, int records);
  void SetScrollViewPosition();
  void SetLevelStars(int cnt);
  void MoveToNextLevel();
  LevelSlot* FindLevel(int index) const;
  void OpenLevel(int index);
  void OnInitailizeItem(eng::Node* row, int realIndex);
  void UpdateAllItems();
  // Starts the star reveal of a button (runs here, so it always ends).
  void StartShowStars(LevelSlot* slot, int startStar);
  // The start-up routine: once the list is laid out, the marker stands on the newest stage.
  void StartInitRoutine();
  bool initRoutineRunning() const { return bool(initRoutine_); }

 private:
  eng::Routine InitRoutine();
  eng::Routine ShowStarsRoutine(eng::Handle<LevelSlot> slot, int startStar);
  void PlayCharacterMoveAnimation();
  void PlaceMarker(bool animate);
  eng::RoutineHandle initRoutine_;
};
