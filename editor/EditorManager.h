#pragma once
// The level editor's model: the 81 editor cells over one edited level, the
// palette and the selected component, the eight groups of spawn-line toggles
// with their X/Y switch, the counts panel, and loading and writing the level
// file. The scene (EditorScene) draws it and feeds it the mouse.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/LevelData.h"
#include "editor/CompManager.h"
#include "editor/EBoard.h"

class EditorManager {
 public:
  enum class TOGGLE_TYPE { DEFAULT, FOOD, SPIRAL, DONUT, TIMEBOMB, MYSTERY, CHAMELEON, KEY, NUM };
  static constexpr int kGroups = int(TOGGLE_TYPE::NUM);
  enum class Button { Left, Right, Middle };
  enum class Written { Yes, NeedsConfirm, Refused };
  // Stage numbers the editor writes; the number alone names the file.
  static constexpr int kMaxStage = 9999;

  EditorManager();
  EditorManager(const EditorManager&) = delete;
  EditorManager& operator=(const EditorManager&) = delete;

  int m_Stage = 1;
  LevelData CSD;
  bool isControl = false;
  bool ToggleOn = true;  // the toggles show the X (column) lines
  std::array<std::array<bool, 9>, kGroups> toggles{};
  // The last thing worth telling the designer (shown under the grid).
  std::string message;

  CompManager& palette() { return palette_; }
  const CompManager& palette() const { return palette_; }
  const Comp* SelectComp() const { return m_SelectComp; }
  void SetSelectComp(const Comp* c) { m_SelectComp = c; }
  bool showDropOverlay() const { return m_SelectComp && m_SelectComp->m_CompType == CompType::Drop; }
  EBoard* GetEBoard(int index) { return index >= 0 && index < 81 ? &cells_[size_t(index)] : nullptr; }

  // Reads the stage's level resource and shows it; a stage without one shows
  // a new level (written only when saved).
  void LoadStage();
  // Shows a level record.
  void Load(LevelData level);
  // What saving writes: the toggles stored and gravity settled.
  const LevelData& PrepareForSave();
  // Writes the level file of m_Stage; refuses a level the game would refuse.
  Written SaveStage();
  // Writes a new level for m_Stage; an existing file is replaced only with
  // `overwrite`. The editor keeps showing the level it had.
  Written NewStage(bool overwrite);
  // A new level's move budget: the game plays no stage without moves, and the
  // editor has no field for them (the file is edited for another budget).
  static constexpr int kNewLevelMoves = 20;
  static LevelData NewLevel();
  // The file the editor writes for a stage, under the resource root.
  static std::string StageFile(int stage);

  // The mouse over the cells.
  void PointerDown(int cell, Button b);
  void PointerEnter(int cell);
  void PointerExit(int cell);
  void PointerUp();
  void Wheel(float axis);
  int mouseOver() const { return mouseOver_; }

  // Spawn-line toggles.
  void SetToggle(int group, int i, bool on) { toggles[size_t(group)][size_t(i)] = on; }
  void SetSwitch(bool x);
  void clickAllCheckToggle(int group, bool master);
  void ToggleBoxLoad();
  void ToggleBoxSave();

  // The counts panel.
  void TextInfoUpdate();
  const std::string& TextInfo() const { return textInfo_; }
  const std::map<ItemType, int>& itemCounts() const { return Dic_TextInfo_Item; }
  const std::map<PanelType, int>& panelCounts() const { return Dic_TextInfo_Panel; }

  // Bumped on every change the scene must redraw.
  int revision() const { return revision_; }
  void Touch() { ++revision_; }

 private:
  void ToggleBoxEmptyCheck();
  void SetTextInfo(ItemType t, int amount);
  void SetTextInfo(PanelType t, int amount);
  void ConveyerBeltSetting();
  void Act(int cell);
  void Apply(EBoard& cell);
  void Remove(EBoard& cell);
  std::optional<SpawnLine>* LineY(int group);
  SpawnLine* LineX(int group);

  CompManager palette_;
  std::array<EBoard, 81> cells_;
  const Comp* m_SelectComp = nullptr;
  bool isDown_ = false, isLeftDown_ = true;
  int mouseOver_ = -1;
  std::vector<int> dragList_;
  std::map<ItemType, int> Dic_TextInfo_Item;
  std::map<PanelType, int> Dic_TextInfo_Panel;
  std::string textInfo_;
  int revision_ = 0;
};
