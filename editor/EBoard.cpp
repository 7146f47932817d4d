/*
 * Applies one edit to one cell of the 9 by 9 level grid, decides which layers and piece survive
 * it, and writes the outcome into the level its manager holds. Clicks enter through
 * SetPanel_Click, which spreads a multi-cell layer over neighbouring cells and hands each part to
 * SetPanel for the placement rules. Layers are taken off through ClearSlot, which turns to
 * RemoveBlock when the slot holds part of a larger layer. SaveCopyData closes a layer edit: it
 * rebuilds the cell's record from the slots, so a slot changed without it shows in the editor but
 * not in the level.
 */
#include "editor/EBoard.h"

#include <algorithm>
#include <cstdlib>

#include "board/Templates.h"
#include "editor/EditorManager.h"
#include "engine/Debug.h"

namespace {

using P = PanelType;

// Each list starts with the part at offset 0, 0. SetPanel_Click relies on that order: only a click
// with the first part lays the whole block.
const std::vector<std::vector<BlockPart>>& Blocks() {
  static const std::vector<std::vector<BlockPart>> b = {
      {{P::Artifact1X2_A, 0, 0}, {P::Artifact1X2_B, 1, 0}},
      {{P::Artifact2X1_A, 0, 0}, {P::Artifact2X1_B, 0, 1}},
      {{P::Artifact2X2_A, 0, 0}, {P::Artifact2X2_B, 1, 0}, {P::Artifact2X2_C, 0, 1}, {P::Artifact2X2_D, 1, 1}},
      {{P::Artifact2X3_A, 0, 0},
       {P::Artifact2X3_B, 1, 0},
       {P::Artifact2X3_C, 2, 0},
       {P::Artifact2X3_D, 0, 1},
       {P::Artifact2X3_E, 1, 1},
       {P::Artifact2X3_F, 2, 1}},
      {{P::Artifact3X2_A, 0, 0},
       {P::Artifact3X2_B, 1, 0},
       {P::Artifact3X2_C, 0, 1},
       {P::Artifact3X2_D, 1, 1},
       {P::Artifact3X2_E, 0, 2},
       {P::Artifact3X2_F, 1, 2}},
      {{P::GiantPastry_A, 0, 0}, {P::GiantPastry_B, 1, 0}, {P::GiantPastry_C, 0, 1}, {P::GiantPastry_D, 1, 1}},
      {{P::CandyTree_A, 0, 0}, {P::CandyTree_B, 1, 0}, {P::CandyTree_C, 0, 1}, {P::CandyTree_D, 1, 1}},
  };
  return b;
}

// A kind without a template puts no limit on the cell.
bool AllowsPiece(P t) {
  const PanelTemplate* tp = TemplateTable::Get().FindPanel(t);
  return !tp || tp->CanHasItem;
}
bool AllowsMission(P t) {
  const PanelTemplate* tp = TemplateTable::Get().FindPanel(t);
  return !tp || tp->CanHasMissionPanel;
}

int V(P t) { return ToInt(t); }

ConveyerBeltDir NextSide(ConveyerBeltDir d) { return ConveyerBeltDir((int(d) + 1) % 4); }
// Adding 3 steps back by one without a negative remainder: side 0 becomes 3, where (0 - 1) % 4
// would give -1.
ConveyerBeltDir PrevSide(ConveyerBeltDir d) { return ConveyerBeltDir((int(d) + 3) % 4); }

// The side of a toward b, for side neighbours; nullopt otherwise.
std::optional<ConveyerBeltDir> SideToward(const EBoard& a, const EBoard& b) {
  if (std::abs(a.X - b.X) + std::abs(a.Y - b.Y) != 1) return std::nullopt;
  if (b.X < a.X) return ConveyerBeltDir::Left;
  if (b.X > a.X) return ConveyerBeltDir::Right;
  return b.Y < a.Y ? ConveyerBeltDir::Top : ConveyerBeltDir::Bottom;
}

}  // namespace

// The reference points into static tables, so it stays valid. Callers read an empty list as "a
// single-cell layer".
const std::vector<BlockPart>& BlockOf(PanelType kind) {
  static const std::vector<BlockPart> none;
  for (const auto& b : Blocks())
    for (const BlockPart& part : b)
      if (part.kind == kind) return b;
  return none;
}

EBoard::Slot EBoard::SlotOf(PanelType t) {
  const int v = V(t);
  if (t == P::Default_Full || t == P::Default_Empty || t == P::Default_Default) return Background;
  if (v >= 85 && v <= 104) return BackMission;
  if (v == 80 || v == 81) return Mission;
  if (v >= 19 && v <= 35) return Back;
  if (v >= -33 && v <= -30) return Warp;
  return Front;  // generators (the empty one too), syrup, ice, cages
}

const PanelComp* EBoard::Palette(PanelType t, int grade) const { return Edit_Mgr->palette().GetPanelComp(t, grade); }

// At least one layer, and every layer allows it.
bool EBoard::AllLayersAllow(bool (*allows)(PanelType)) const {
  bool any = false;
  for (Slot s : {Background, Mission, Back, Front, Warp}) {
    if (!slots[s]) continue;
    any = true;
    if (!allows(slots[s]->m_PanelType)) return false;
  }
  return any;
}

bool EBoard::CanHoldPiece() const { return AllLayersAllow(AllowsPiece); }
bool EBoard::CanHoldMission() const { return AllLayersAllow(AllowsMission); }

// Slot s must hold a part of a block. The other cells it clears are saved here; this cell is left
// for the caller to save.
void EBoard::RemoveBlock(Slot s) {
  const PanelComp* part = slots[s];
  const auto& block = BlockOf(part->m_PanelType);
  auto self = std::find_if(block.begin(), block.end(), [&](const BlockPart& b) { return b.kind == part->m_PanelType; });
  // The part's own offset leads back to the first part: Artifact2X2_D at column 4, row 5 has
  // offset 1, 1, so the block starts at column 3, row 4.
  const int rootX = X - self->dx, rootY = Y - self->dy;
  removingBlock_ = true;
  for (const BlockPart& b : block) {
    const int x = rootX + b.dx, y = rootY + b.dy;
    if (x < 0 || x > 8 || y < 0 || y > 8) continue;
    EBoard* c = Edit_Mgr->GetEBoard(x + 9 * y);
    // A cell that holds something else in this slot is passed over, so an incomplete block can be
    // removed without harming its neighbours.
    if (!c->has(s, b.kind)) continue;
    c->slots[s] = nullptr;
    if (s == BackMission) c->slots[Mission] = nullptr;  // the biscuit that covered the artifact
    if (c != this) c->SaveCopyData();
  }
  removingBlock_ = false;
}

void EBoard::ClearSlot(Slot s) {
  if (!slots[s]) return;
  // A multi-cell layer goes as a whole, so that no half of it stays behind.
  if (!removingBlock_ && !BlockOf(slots[s]->m_PanelType).empty()) return RemoveBlock(s);
  // The belt record belongs to the layer; resetting it keeps old directions and MoveIndex from
  // reaching the next belt laid here.
  if (s == Back && slots[s]->m_PanelType == P::ConveyerBelt) conveyerBeltData = NewBelt();
  slots[s] = nullptr;
}

// Arrows and the focus mark stay, and nothing is written back.
void EBoard::ClearAllPanels() {
  for (Slot s : {Background, BackMission, Mission, Back}) ClearSlot(s);
  ClearPiece();
  for (Slot s : {Front, Warp}) ClearSlot(s);
}

// Goes through SetItem, so a cell that cannot hold a piece is left as it was.
void EBoard::PutRandomPiece(bool w) { SetItem(Edit_Mgr->palette().GetItemComp(ItemType::Normal, ColorType::Rnd), w); }

void EBoard::SetPanel_Click(const PanelComp* p) {
  if (!p) return;
  const auto& block = BlockOf(p->m_PanelType);
  // Single-cell layers, and later parts of a block chosen on their own, go on this cell alone.
  if (block.empty() || block.front().kind != p->m_PanelType) return SetPanel(p, true);
  // Every part must land on the grid in its own column and row.
  for (const BlockPart& b : block) {
    // Checked for the whole block before the first part is placed, so a refusal changes nothing.
    // Artifact2X3_A at column 7 is refused, since its third column would be 9.
    if (X + b.dx > 8 || Y + b.dy > 8) {
      Edit_Mgr->message = eng::Debug::Str(ToName(p->m_PanelType), " does not fit at column ", X, ", row ", Y);
      return;
    }
  }
  for (const BlockPart& b : block) {
    EBoard* c = Edit_Mgr->GetEBoard(INDEX + b.dx + 9 * b.dy);
    // The clicked component serves as the first part; the others are looked up with the same
    // grade.
    const PanelComp* part = b.kind == p->m_PanelType ? p : Palette(b.kind, p->grade);
    if (part) c->SetPanel(part, true);
  }
}

void EBoard::SetPanel(const PanelComp* p, bool w) {
  if (!p) return;
  const P t = p->m_PanelType;
  const int v = V(t);
  // What the new layer forbids goes first, before CanHoldMission or SetItem look at the cell
  // below.
  if (!AllowsPiece(t)) ClearPiece();
  if (!AllowsMission(t)) ClearSlot(Mission);
  // Kinds other than 150 and 151 need a full background beneath them, so one is laid if it is
  // missing.
  if (v != 150 && v != 151 && !has(Background, P::Default_Full)) {
    ClearSlot(Background);
    slots[Background] = Palette(P::Default_Full, -1);
  }
  auto clearLayers = [&] {  // everything above the background
    for (Slot s : {BackMission, Mission, Back, Front, Warp}) ClearSlot(s);
    ClearPiece();
  };
  if (v == 80 || v == 81) {
    // The background is in place by now, so an otherwise bare cell passes. A refusal leaves the
    // layers as they are.
    if (CanHoldMission()) {
      ClearSlot(Mission);
      slots[Mission] = p;
    }
  } else if (v >= 85 && v <= 104) {
    // Clearing takes the whole old artifact, with its biscuits, out of the neighbouring cells too.
    // The new part then gets its own grade 1 biscuit.
    ClearSlot(BackMission);
    slots[BackMission] = p;
    if (has(Back, P::Fixed)) ClearSlot(Back);
    if (slots[Front] && IsGeneratorKind(slots[Front]->m_PanelType)) ClearSlot(Front);
    slots[Mission] = Palette(P::Biscuit, 1);
  } else if (v == 19) {
    ClearSlot(Back);
    slots[Back] = p;
    // Removes the artifact from all of its cells, not just from this one.
    ClearSlot(BackMission);
  } else if ((v >= 20 && v <= 23) || (v >= 28 && v <= 31)) {
    ClearSlot(Back);
    slots[Back] = p;
    if (t == P::ColorChanger) ClearSlot(Mission);
    if (t == P::ConveyerBelt) conveyerBeltData = NewBelt();
  } else if (v >= 24 && v <= 27) {
    // BackMission is kept here; Mission went above if the template forbids it.
    ClearSlot(Back);
    ClearPiece();
    ClearSlot(Front);
    ClearSlot(Warp);
    slots[Back] = p;
  } else if (v >= 32 && v <= 35) {
    clearLayers();
    slots[Back] = p;
  } else if (v >= -33 && v <= -30) {
    ClearSlot(Warp);
    slots[Warp] = p;
    // The component gives the starting value; Wheel with control held changes it later.
    m_WPanelValue = p->Value;
  } else if ((v >= -28 && v <= -20) || v == 125) {
    // The empty generator stands on a full background as the board reads it.
    clearLayers();
    slots[Front] = p;
  } else if (v >= -12 && v <= -10) {
    ClearSlot(Front);
    slots[Front] = p;
  } else if (v == 150) {
    ClearSlot(Background);
    slots[Background] = p;
    // Must follow the background: CanHoldPiece refuses a cell with no layers.
    PutRandomPiece(false);
  } else if (v == 151 || v == 152) {
    ClearAllPanels();
    slots[Background] = p;
  }
  if (w) SaveCopyData();
}

// Skips the placement rules, so a loaded level is shown as stored. Nothing is cleared first: of
// two records for one slot the later one shows, and the caller must have reset the cell.
void EBoard::PutLoaded(const PanelComp* p, const PanelData& record) {
  if (!p) return;
  Slot s = SlotOf(p->m_PanelType);
  slots[s] = p;
  if (s == Warp) m_WPanelValue = record.addValue;
  if (p->m_PanelType == P::ConveyerBelt) {
    std::string err;
    auto belt = record.addStrValue ? ConveyerBeltData::FromJson(*record.addStrValue, &err) : std::nullopt;
    // Belt text that cannot be read leaves the fresh belt from Reset in place and logs a warning;
    // absent or empty text does so silently.
    if (belt) conveyerBeltData = *belt;
    else if (record.addStrValue && !record.addStrValue->empty())
      eng::Debug::LogWarning(eng::Debug::Str("EditorManager: belt at cell ", INDEX, ": ", err));
  }
}

// The chosen component only picks the slot. Any kind from 19 to 35, for example, removes whatever
// stands in Back.
void EBoard::DeletePanel(const PanelComp* p) {
  if (!p) return;
  const P t = p->m_PanelType;
  const int v = V(t);
  if (v >= 19 && v <= 35) {
    ClearSlot(Back);
  } else if (v >= -33 && v <= -30) {
    ClearSlot(Warp);
  } else if ((v >= -28 && v <= -20) || (v >= -12 && v <= -10) || v == 125) {
    ClearSlot(Front);
  } else if (v == 80 || v == 81) {
    ClearSlot(Mission);
  } else if (v == 85 || v == 87 || v == 89 || v == 93 || v == 99) {
    // Without an artifact below, the Mission layer stays.
    if (slots[BackMission]) {
      ClearSlot(BackMission);
      slots[Mission] = nullptr;
    }
  } else if (v == 150) {
    ClearAllPanels();
    arrows.clear();
    SetPanel(Palette(P::Default_Empty, -1), true);
  } else if (v == 151 || v == 152) {
    SetPanel(Palette(P::Default_Full, -1), true);
  }
  // A layer that barred pieces left the cell without one, so a random piece fills the gap if the
  // remaining layers allow it.
  if (!AllowsPiece(t) && !m_ItemComp) PutRandomPiece(false);
  SaveCopyData();
}

void EBoard::SetItem(const ItemComp* i, bool w) {
  if (!i || !CanHoldPiece()) return;
  m_ItemComp = i;
  if (w) SaveCopyData();
}

void EBoard::DeleteItem() {
  if (!m_ItemComp) return;
  ClearPiece();
  // With control held the cell stays empty; otherwise a random piece takes the place of the
  // removed one.
  if (Edit_Mgr->isControl) SaveCopyData();
  else PutRandomPiece(true);
}

void EBoard::SetEtc(const EtcComp* e) {
  if (!e || e->m_EtcType != EtcType::Focus) return;
  focusShown = true;
  auto& f = Edit_Mgr->CSD.focus;
  // The focus list lives in the level itself, not in the cell's record, so it is changed directly
  // and holds each index once.
  if (std::find(f.begin(), f.end(), INDEX) == f.end()) f.push_back(INDEX);
  Edit_Mgr->Touch();
}

void EBoard::DeleteEtc() {
  focusShown = false;
  auto& f = Edit_Mgr->CSD.focus;
  f.erase(std::remove(f.begin(), f.end(), INDEX), f.end());
  Edit_Mgr->Touch();
}

void EBoard::SetDropDir(const DropComp* d, bool w) {
  if (!d) return;
  // A repeated side keeps its earlier place, so the starting side does not change.
  if (std::find(arrows.begin(), arrows.end(), d->m_DropDir) == arrows.end()) arrows.push_back(d->m_DropDir);
  if (w) SaveCopyData();
}

void EBoard::DeleteDropDir() {
  arrows.clear();
  SaveCopyData();
}

void EBoard::IninDropDir(const std::vector<DROP_DIR>& dirs) {
  arrows.clear();
  for (DROP_DIR d : dirs)
    if (std::find(arrows.begin(), arrows.end(), d) == arrows.end()) arrows.push_back(d);
}

void EBoard::Wheel(float axis, bool control) {
  if (axis == 0) return;
  if (control) {
    // With control held only the two portal kinds react, and their value stops at 0.
    if (!has(Warp, P::PinkPortal) && !has(Warp, P::BluePortal)) return;
    m_WPanelValue = std::max(0, m_WPanelValue + (axis > 0 ? 1 : -1));
    SaveCopyData();
    return;
  }
  if (!hasBelt()) return;
  ConveyerBeltData& b = conveyerBeltData;
  // Only the free side of a chain's end can be turned: the way into a Start or out of an End. Mid
  // cells have none.
  if (b.Type == ConveyerBeltType::Start) b.Dir_In = axis < 0 ? NextSide(b.Dir_In) : PrevSide(b.Dir_In);
  else if (b.Type == ConveyerBeltType::End) b.Dir_Out = axis < 0 ? NextSide(b.Dir_Out) : PrevSide(b.Dir_Out);
  else return;
  ConveyerBeltUpdate(true);
}

// Only this end has to point at the other; the other is then turned to match. A Start at column 3
// with Dir_In Right and an End at column 4 of the same row close: the End's Dir_Out becomes Left
// and both turn Mid.
void EBoard::ConveyerBeltUpdate(bool w) {
  ConveyerBeltData& b = conveyerBeltData;
  // A closed ring: the chain's two ends side by side and facing each other.
  if (hasBelt() && b.Type != ConveyerBeltType::Mid) {
    const ConveyerBeltType other = b.Type == ConveyerBeltType::Start ? ConveyerBeltType::End : ConveyerBeltType::Start;
    for (int i = 0; i < 81; ++i) {
      EBoard* c = Edit_Mgr->GetEBoard(i);
      // MoveIndex is shared by the cells of one dragged chain, so ends of different chains do not
      // join.
      if (c == this || !c->hasBelt() || c->conveyerBeltData.Type != other ||
          c->conveyerBeltData.MoveIndex != b.MoveIndex)
        continue;
      auto toward = SideToward(*this, *c);
      auto back = SideToward(*c, *this);
      if (toward) {
        const bool faces = b.Type == ConveyerBeltType::Start ? b.Dir_In == *toward : b.Dir_Out == *toward;
        if (faces) {
          if (b.Type == ConveyerBeltType::Start) c->conveyerBeltData.Dir_Out = *back;
          else c->conveyerBeltData.Dir_In = *back;
          b.Type = ConveyerBeltType::Mid;
          c->conveyerBeltData.Type = ConveyerBeltType::Mid;
          c->SaveCopyData();
        }
      }
      break;
    }
  }
  if (w) SaveCopyData();
}

// Rebuilds the record from nothing, so a layer no longer in a slot drops out of the level. The
// level's cell lists must be 81 long, which Load sees to.
void EBoard::SaveCopyData() {
  LevelData& d = Edit_Mgr->CSD;
  const size_t i = size_t(INDEX);
  d.DropDirs[i] = DropComps();
  auto& list = d.panels[i].panelDatas;
  list.clear();
  for (Slot s : {Background, BackMission, Mission, Back, Front, Warp}) {
    if (!slots[s]) continue;
    PanelData rec;
    rec.panelType = slots[s]->m_PanelType;
    rec.grade = slots[s]->grade;
    if (s == Warp) rec.addValue = m_WPanelValue;
    if (rec.panelType == P::ConveyerBelt) rec.addStrValue = conveyerBeltData.ToJson();
    list.push_back(rec);
  }
  d.items[i] = m_ItemComp ? m_ItemComp->m_ItemType : ItemType::None;
  d.colors[i] = m_ItemComp ? m_ItemComp->m_ColorType : ColorType::None;
  // Recounts the whole grid and bumps the revision that tells the scene to redraw.
  Edit_Mgr->TextInfoUpdate();
}
