#pragma once
// One square of the level editor: the layer slots it shows, its piece, focus
// mark, drop arrows and belt record, and the placement rules that decide
// which layers may stand together. Every edit ends with the cell writing
// itself back into the edited level.
#include <array>
#include <vector>

#include "board/LevelData.h"
#include "editor/CompManager.h"

class EditorManager;

class EBoard {
 public:
  // The layer families a cell shows, one component each.
  enum Slot { Background, BackMission, Mission, Back, Front, Warp, kSlots };

  int X = 0, Y = 0, INDEX = 0;
  EditorManager* Edit_Mgr = nullptr;
  std::array<const PanelComp*, kSlots> slots{};
  int m_WPanelValue = 0;
  const ItemComp* m_ItemComp = nullptr;
  bool focusShown = false;
  // Sides the cell takes pieces from, in order: the first is the starting side.
  std::vector<DROP_DIR> arrows;
  ConveyerBeltData conveyerBeltData = NewBelt();

  static ConveyerBeltData NewBelt() {
    return {ConveyerBeltType::Start, ConveyerBeltDir::Left, ConveyerBeltDir::Left, 0};
  }
  static Slot SlotOf(PanelType t);

  void Init(int x, int y) {
    X = x;
    Y = y;
    INDEX = x + 9 * y;
  }
  // Empty, bound to nothing else: the state before a level is shown.
  void Reset() {
    slots = {};
    m_ItemComp = nullptr;
    m_WPanelValue = 0;
    focusShown = false;
    arrows.clear();
    conveyerBeltData = NewBelt();
  }
  void ClearAllPanels();

  // Placement; `w` writes the cell back.
  void SetPanel_Click(const PanelComp* p);
  void SetPanel(const PanelComp* p, bool w);
  void DeletePanel(const PanelComp* p);
  void SetItem(const ItemComp* i, bool w);
  void DeleteItem();
  void SetEtc(const EtcComp* e);
  void DeleteEtc();
  void SetDropDir(const DropComp* d, bool w);
  void DeleteDropDir();
  void IninDropDir(const std::vector<DROP_DIR>& dirs);
  // A layer record of a loaded level, put in its slot as it stands.
  void PutLoaded(const PanelComp* p, const PanelData& record);

  void Wheel(float axis, bool control);
  void ConveyerBeltUpdate(bool w);
  void SaveCopyData();

  std::vector<DROP_DIR> DropComps() const { return arrows.empty() ? std::vector<DROP_DIR>{DROP_DIR::U} : arrows; }
  PanelType kindIn(Slot s) const { return slots[s] ? slots[s]->m_PanelType : PanelType::Default_Full; }
  bool has(Slot s, PanelType t) const { return slots[s] && slots[s]->m_PanelType == t; }
  bool hasBelt() const { return has(Back, PanelType::ConveyerBelt); }
  bool CanHoldPiece() const;
  bool CanHoldMission() const;

 private:
  bool AllLayersAllow(bool (*allows)(PanelType)) const;
  void ClearSlot(Slot s);
  void ClearPiece() { m_ItemComp = nullptr; }
  void PutRandomPiece(bool w);
  const PanelComp* Palette(PanelType t, int grade) const;
  // Clears every part of the multi-cell layer whose part stands in slot s.
  void RemoveBlock(Slot s);
  bool removingBlock_ = false;
};

// The parts of a multi-cell layer: column and row offsets from its first part.
struct BlockPart {
  PanelType kind;
  int dx, dy;
};
// The parts of the layer that `kind` belongs to (first part first), or empty.
const std::vector<BlockPart>& BlockOf(PanelType kind);
