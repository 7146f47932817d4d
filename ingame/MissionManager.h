#pragma once
// The keeper of a level's goals and of its move budget. At a level start it
// turns the level's goals into live counters (layer and time-bomb goals
// counted from the cells), keeps one list for the rules and one for the HUD,
// counts reports from the board, spends a move per consumed swap, answers the
// clear and fail tests and applies continues. It also decides when a mission
// candy may drop.
#include <array>
#include <functional>
#include <vector>

#include "core/Current.h"
#include "board/GoalsPort.h"
#include "board/LevelData.h"
#include "engine/Node.h"
#include "ingame/MissionTypes.h"
#include "board/GamePorts.h"

namespace Scenes { struct GameScene; }
class Item;
class MatchManager;
class UIInGame;

class MissionManager : public eng::Node, public GoalsPort {
 public:
  static constexpr int kMaxGoals = 4;
  using MoveAddType = ::MoveAddType;

  // Adds the keeper to a game scene being built.
  static void AddToGameScene(Scenes::GameScene& scene);
  // The in-game flow's ports for the level driver: this keeper for the goals,
  // the in-level screen and its popups for the screen.
  GamePorts Ports();
  // Hands the game scene's level driver its ports; the last part of the scene.

  MatchManager* matchManager = nullptr;
  UIInGame* uiInGame = nullptr;
  LevelData* levelData = nullptr;  // the level in play; its moveLimit is the live budget
  std::vector<MissionData> List_MsInfo_PC;
  std::vector<MissionData> List_MsInfo_UI;
  std::vector<MissionData> List_MsInfo_Food;
  std::array<int, kMaxGoals> oder_speed{};
  bool IsTimeBombOver = false;
  eng::Handle<Item> TimeBombOver;
  FailType m_FailType = FailType::None;
  int Jam_RemainCnt = 0;
  MoveAddType m_MoveAddtype = MoveAddType::None;
  std::vector<int> list_index;
  bool isMissionCandySpawned = false;
  int missionCandyInterval = 0;
  int missionCandySpawnCount = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // --- goals ---
  void MissionSetting(LevelData& stage) override;
  std::optional<std::vector<MissionData>> CurrentGoals() override { return List_MsInfo_PC; }
  void FulfillMission(eng::Node* target, MissionType type, MissionKind kind,
                      PanelType layer = PanelType::Default_Empty) override;
  void MissionPlusCount(MissionType type, MissionKind kind, int cnt) override;
  int GetMissionLeftCnt(MissionType type, MissionKind kind) override;
  bool CheckMissionClear() override;
  bool CheckMissionFail() override;
  void MissionFailAnimation(std::function<void()> onDone) override;
  void SequenceInit() override;
  FailType GetFailType() const override { return m_FailType; }
  void SetFailType(FailType f) override { m_FailType = f; }
  void SetTimeBombOver(Item* bomb) override;

  // --- moves ---
  void MoveLimitApply() override;
  void AddMoveCounts(MoveAddType reason, int add) override;
  void ApplyOfBonusTime(int remaining);
  void ContinueBonus(int continueType);

  // --- mission candies ---
  bool CreatFoodItem(Board* cell, bool fromEdge) override;
  void MissionInterval() override;
  void CreatFoodItemApply(ItemType candy);

  // --- set-up counts over the level's cells ---
  int CheckPanelCnt(PanelType kind) const;
  int CheckPanelCnt_NotDef(PanelType kind) const;
  int CheckItemCnt(ItemType kind) const;
  int CheckIceCreamCnt() const { return CheckPanelCnt(PanelType::Chocolate); }
  int CheckNotJamBoard() const;
  int GetArtifactCount() const;

 private:
  eng::Routine FailAnimationRoutine(std::function<void()> onDone);
  void ShowMoves();
};
