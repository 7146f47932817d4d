/*
 * Holds the level being edited and keeps three views of it in step: the cells, the spawn-line
 * toggles and the counts text. Load fills the cells and toggles from the level. Mouse events then
 * pass through Act to the cell, which writes itself back and asks for a recount, while a drag's
 * cells are collected so that PointerUp can join them into a belt. Toggles reach the level only
 * through ToggleBoxSave, so saving runs PrepareForSave before checking and writing the file.
 */
#include "editor/EditorManager.h"

#include <algorithm>
#include <filesystem>

#include "board/LevelChecker.h"
#include "core/FileHelpers.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace {

// Nine columns by nine rows; a cell's index is column + 9 * row.
constexpr int kCells = 81;

// The first part of the multi-cell layer a part belongs to, for the counts.
PanelType CountedAs(PanelType t) {
  const int v = ToInt(t);
  if (v == 85 || v == 86) return PanelType::Artifact1X2_A;
  if (v == 87 || v == 88) return PanelType::Artifact2X1_A;
  if (v >= 89 && v <= 92) return PanelType::Artifact2X2_A;
  if (v >= 93 && v <= 98) return PanelType::Artifact2X3_A;
  if (v >= 99 && v <= 104) return PanelType::Artifact3X2_A;
  return t;
}

// Keeps only positive counts: an entry of 2 changed by -2 is erased, and a negative amount for a
// missing key adds nothing.
template <class K> void Count(std::map<K, int>& m, K k, int amount) {
  auto it = m.find(k);
  if (it == m.end()) {
    if (amount > 0) m[k] = amount;
    return;
  }
  it->second += amount;
  if (it->second <= 0) m.erase(it);
}

}  // namespace

EditorManager::EditorManager() {
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      EBoard& e = cells_[size_t(r * 9 + c)];
      e.Init(c, r);
      // Each cell points back to this object, so the manager has to stay at one address.
      e.Edit_Mgr = this;
    }
}

// The order must match LineY and TOGGLE_TYPE, as one group number indexes all of them. The caller
// keeps g between 0 and kGroups - 1.
SpawnLine* EditorManager::LineX(int g) {
  LevelData& d = CSD;
  SpawnLine* x[] = {&d.defaultSpawnLine,   &d.missionCandySpawnLine, &d.spiralSpawnLine,
                    &d.candyBallSpawnLine, &d.timeBombSpawnLine,     &d.surpriseBalloonSpawnLine,
                    &d.swirlyCandySpawnLine, &d.juiceBottleSpawnLine};
  return x[g];
}

// Returns the optional itself, so callers can tell missing row lines from present ones and create
// them.
std::optional<SpawnLine>* EditorManager::LineY(int g) {
  LevelData& d = CSD;
  std::optional<SpawnLine>* y[] = {&d.defaultSpawnLineY,   &d.missionCandySpawnLineY, &d.spiralSpawnLineY,
                                   &d.candyBallSpawnLineY, &d.timeBombSpawnLineY,     &d.surpriseBalloonSpawnLineY,
                                   &d.swirlyCandySpawnLineY, &d.juiceBottleSpawnLineY};
  return y[g];
}

std::string EditorManager::StageFile(int stage) {
  return eng::Resources::Root() + "/Data/LevelDatas/" + std::to_string(stage) + ".txt";
}

LevelData EditorManager::NewLevel() {
  LevelData d;
  for (auto& c : d.panels) c.panelDatas = {PanelData{PanelType::Default_Full, -1, 0, std::nullopt}};
  d.items.assign(kCells, ItemType::Normal);
  d.colors.assign(kCells, ColorType::Rnd);
  // The other three groups are not set here; ToggleBoxEmptyCheck turns an empty line into nine
  // that are off.
  for (SpawnLine* l : {&d.defaultSpawnLine, &d.missionCandySpawnLine, &d.spiralSpawnLine, &d.candyBallSpawnLine,
                       &d.timeBombSpawnLine})
    l->assign(9, true);
  d.appearColor.assign(6, true);
  d.missionDatas.clear();
  d.moveLimit = kNewLevelMoves;
  return d;
}

// A stage number out of range or a file that cannot be parsed leaves the current level on show. A
// missing file brings up a new level, and a level the game refuses is still shown so that it can
// be repaired.
void EditorManager::LoadStage() {
  if (m_Stage < 1 || m_Stage > kMaxStage) {
    message = eng::Debug::Str("Stage ", m_Stage, " is out of range (1 to ", kMaxStage, ")");
    return;
  }
  const std::string path = StagePath(m_Stage);
  auto text = eng::Resources::LoadText(path);
  if (!text) {
    Load(NewLevel());
    // Set after Load, because ToggleBoxLoad may put its own message there.
    message = eng::Debug::Str("Stage ", m_Stage, " has no level file (", path, "): showing a new level; Save writes it");
    eng::Debug::LogWarning("EditorManager: " + message);
    return;
  }
  std::string err;
  auto level = LevelData::FromJson(*text, &err);
  if (!level) {
    message = eng::Debug::Str("Stage ", m_Stage, " cannot be read: ", err);
    eng::Debug::LogError("EditorManager: " + message);
    return;
  }
  Load(std::move(*level));
  auto fault = FindLevelFault(CSD);
  message = fault ? eng::Debug::Str("Stage ", m_Stage, " loaded; the game refuses it: ", *fault)
                  : eng::Debug::Str("Stage ", m_Stage, " loaded");
}

void EditorManager::Load(LevelData level) {
  CSD = std::move(level);
  // Per-cell lists of another length would leave cells with nothing to write to.
  if (CSD.panels.size() != kCells || CSD.items.size() != kCells || CSD.colors.size() != kCells) {
    eng::Debug::LogWarning("EditorManager: the level's cell lists are not 81 long; padded or cut");
    CSD.panels.resize(kCells);
    CSD.items.resize(kCells, ItemType::None);
    CSD.colors.resize(kCells, ColorType::None);
  }
  if (CSD.DropDirs.size() != kCells) {
    if (!CSD.DropDirs.empty()) eng::Debug::LogWarning("EditorManager: DropDirs is not 81 long; padded or cut");
    CSD.DropDirs.resize(kCells, {DROP_DIR::U});
  }
  // PutLoaded only fills slots, so layers of the previous level would remain without this.
  for (EBoard& c : cells_) c.Reset();
  for (int i = 0; i < kCells; ++i) {
    EBoard& c = cells_[size_t(i)];
    c.IninDropDir(CSD.DropDirs[size_t(i)]);
    // A record for which the palette gives no component is not shown. It stays in the level until
    // the cell is next edited, when SaveCopyData rewrites the list from the slots.
    for (const PanelData& p : CSD.panels[size_t(i)].panelDatas) c.PutLoaded(palette_.GetPanelComp(p.panelType, p.grade), p);
    c.m_ItemComp = palette_.GetItemComp(CSD.items[size_t(i)], CSD.colors[size_t(i)]);
    c.focusShown = std::find(CSD.focus.begin(), CSD.focus.end(), i) != CSD.focus.end();
  }
  ToggleBoxLoad();
  TextInfoUpdate();
}

// Changes the edited level itself, not a copy. The toggles go in first, so that normalising works
// on what the designer sees.
const LevelData& EditorManager::PrepareForSave() {
  ToggleBoxSave();
  CSD.NormaliseForSave();
  return CSD;
}

EditorManager::Written EditorManager::SaveStage() {
  if (m_Stage < 1 || m_Stage > kMaxStage) {
    message = eng::Debug::Str("Stage ", m_Stage, " is out of range (1 to ", kMaxStage, "); nothing written");
    return Written::Refused;
  }
  PrepareForSave();
  // The game would refuse the level: say why rather than write it.
  if (auto fault = FindLevelFault(CSD)) {
    message = eng::Debug::Str("Stage ", m_Stage, " not saved: ", *fault);
    eng::Debug::LogWarning("EditorManager: " + message);
    ToggleBoxLoad();
    return Written::Refused;
  }
  const std::string file = StageFile(m_Stage);
  std::error_code ec;
  // The error code keeps this from throwing; a folder that could not be made shows up as a failed
  // write below.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  if (!JFileMgr::File_Replace_String(file, CSD.ToJson())) {
    message = eng::Debug::Str("Stage ", m_Stage, " not saved: ", file, " cannot be written");
    return Written::Refused;
  }
  auto back = JFileMgr::File_Read_String(file);
  auto read = back ? LevelData::FromJson(*back) : std::nullopt;
  // Parses the file again and compares it with the level, which catches both a damaged write and a
  // value that does not survive the trip through JSON. The file stays as written even when this
  // fails.
  if (!read || !(*read == CSD)) {
    message = eng::Debug::Str("Stage ", m_Stage, ": ", file, " does not read back as written");
    eng::Debug::LogError("EditorManager: " + message);
    return Written::Refused;
  }
  message = eng::Debug::Str("Stage ", m_Stage, " saved to ", file);
  eng::Debug::Log("EditorManager: " + message);
  ToggleBoxLoad();  // the row lines of a level without gravity are gone now
  return Written::Yes;
}

// A first call without overwrite may return NeedsConfirm; the caller asks the designer and calls
// again with true.
EditorManager::Written EditorManager::NewStage(bool overwrite) {
  if (m_Stage < 1 || m_Stage > kMaxStage) {
    message = eng::Debug::Str("Stage ", m_Stage, " is out of range (1 to ", kMaxStage, "); nothing written");
    return Written::Refused;
  }
  const std::string file = StageFile(m_Stage);
  std::error_code ec;
  if (!overwrite && std::filesystem::exists(file, ec)) {
    message = eng::Debug::Str("Stage ", m_Stage, " already has a level file: confirm to replace it");
    return Written::NeedsConfirm;
  }
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  LevelData fresh = NewLevel();
  // Brings the new level into the same form SaveStage writes.
  fresh.NormaliseForSave();
  if (!JFileMgr::File_Replace_String(file, fresh.ToJson())) {
    message = eng::Debug::Str("Stage ", m_Stage, ": ", file, " cannot be written");
    return Written::Refused;
  }
  message = eng::Debug::Str("Stage ", m_Stage, ": a new level was written; Load shows it");
  return Written::Yes;
}

// --- mouse ---

void EditorManager::Apply(EBoard& c) {
  switch (m_SelectComp->m_CompType) {
    case CompType::Panel: c.SetPanel_Click(static_cast<const PanelComp*>(m_SelectComp)); break;
    case CompType::Drop: c.SetDropDir(static_cast<const DropComp*>(m_SelectComp), true); break;
    case CompType::Etc: c.SetEtc(static_cast<const EtcComp*>(m_SelectComp)); break;
    case CompType::Item: c.SetItem(static_cast<const ItemComp*>(m_SelectComp), true); break;
  }
}

// Only a panel is removed by its kind. For the rest the selection says what sort of thing goes,
// and the cell loses whatever it has of it.
void EditorManager::Remove(EBoard& c) {
  switch (m_SelectComp->m_CompType) {
    case CompType::Panel: c.DeletePanel(static_cast<const PanelComp*>(m_SelectComp)); break;
    case CompType::Drop: c.DeleteDropDir(); break;
    case CompType::Etc: c.DeleteEtc(); break;
    case CompType::Item: c.DeleteItem(); break;
  }
}

void EditorManager::PointerDown(int cell, Button b) {
  isDown_ = true;
  if (b == Button::Middle) return;
  // Remembered for the drag, so cells entered later get the same action as the first.
  isLeftDown_ = b == Button::Left;
  Act(cell);
}

void EditorManager::PointerEnter(int cell) {
  mouseOver_ = cell;
  if (isDown_) Act(cell);  // entered with a button held: as pressed again
}

void EditorManager::Act(int cell) {
  EBoard* c = GetEBoard(cell);
  if (!c || !m_SelectComp) return;
  if (isLeftDown_) {
    // Each cell is listed once, at its first visit. A drag over 40, 41, back to 40 and on to 49
    // gives 40, 41, 49, and a belt fails there because 41 and 49 are not neighbours.
    if (std::find(dragList_.begin(), dragList_.end(), cell) == dragList_.end()) dragList_.push_back(cell);
    Apply(*c);
  } else {
    Remove(*c);
  }
  Touch();
}

void EditorManager::PointerExit(int cell) {
  // The next cell's enter event may arrive before this exit; the test keeps the newer cell.
  if (mouseOver_ == cell) mouseOver_ = -1;
}

void EditorManager::PointerUp() {
  isDown_ = false;
  // Needs the drag list, so it runs before the list is cleared.
  ConveyerBeltSetting();
  dragList_.clear();
  Touch();
}

void EditorManager::Wheel(float axis) {
  if (EBoard* c = GetEBoard(mouseOver_)) {
    c->Wheel(axis, isControl);
    Touch();
  }
}

void EditorManager::ConveyerBeltSetting() {
  auto* p = m_SelectComp && m_SelectComp->m_CompType == CompType::Panel ? static_cast<const PanelComp*>(m_SelectComp)
                                                                         : nullptr;
  const size_t n = dragList_.size();
  // A single clicked belt keeps the record SetPanel gave it.
  if (!p || p->m_PanelType != PanelType::ConveyerBelt || n < 2) return;
  // A belt passes pieces only between side neighbours.
  for (size_t k = 0; k + 1 < n; ++k) {
    const EBoard& a = cells_[size_t(dragList_[k])];
    const EBoard& b = cells_[size_t(dragList_[k + 1])];
    if (std::abs(a.X - b.X) + std::abs(a.Y - b.Y) != 1) {
      message = eng::Debug::Str("Belt not laid: cells (", a.X, ", ", a.Y, ") and (", b.X, ", ", b.Y,
                                ") are not side by side");
      // The belts were already laid one by one as the cells were entered, so they have to be taken
      // off again. What they replaced does not come back.
      for (int i : dragList_) cells_[size_t(i)].DeletePanel(p);
      return;
    }
  }
  // The side of drag cell a that faces drag cell b. It has an answer only for neighbours, which
  // the loop above has made sure of.
  auto side = [&](size_t a, size_t b) {
    const EBoard& ca = cells_[size_t(dragList_[a])];
    const EBoard& cb = cells_[size_t(dragList_[b])];
    if (cb.X < ca.X) return ConveyerBeltDir::Left;
    if (cb.X > ca.X) return ConveyerBeltDir::Right;
    return cb.Y < ca.Y ? ConveyerBeltDir::Top : ConveyerBeltDir::Bottom;
  };
  for (size_t k = 0; k < n; ++k) {
    EBoard& c = cells_[size_t(dragList_[k])];
    ConveyerBeltData& b = c.conveyerBeltData;
    // A drag over 40, 41, 50 gives a Start from Left to Right, a Mid from Left to Bottom and an
    // End from Top to Right. The Start's Left and the End's Right are defaults the wheel can turn.
    if (k == 0) b = {ConveyerBeltType::Start, ConveyerBeltDir::Left, side(0, 1), 0};
    else if (k == n - 1) b = {ConveyerBeltType::End, side(k, k - 1), ConveyerBeltDir::Right, 0};
    else b = {ConveyerBeltType::Mid, side(k, k - 1), side(k, k + 1), 0};
    // The first cell's index names the chain; ConveyerBeltUpdate finds the opposite end by it.
    b.MoveIndex = dragList_[0];
  }
  // A second loop, since an update may look at the chain's other end, whose record must be
  // complete. If the End lies just left of the Start, the ring closes here at once.
  for (size_t k = 0; k < n; ++k) cells_[size_t(dragList_[k])].ConveyerBeltUpdate(true);
}

// --- spawn-line toggles ---

void EditorManager::ToggleBoxEmptyCheck() {
  for (int g = 0; g < kGroups; ++g) {
    SpawnLine* x = LineX(g);
    if (x->empty()) x->assign(9, false);
    else if (x->size() != 9) x->resize(9, false);
  }
}

void EditorManager::ToggleBoxLoad() {
  ToggleBoxEmptyCheck();
  bool madeY = false;
  for (int g = 0; g < kGroups; ++g) {
    const SpawnLine* line = LineX(g);
    if (!ToggleOn) {
      auto* y = LineY(g);
      // A level saved without gravity keeps no row lines; every row counts then.
      if (!*y) {
        *y = SpawnLine(9, true);
        madeY = true;
      } else if ((*y)->size() != 9) {
        (*y)->resize(9, true);
      }
      line = &**y;
    }
    // Both kinds of line are nine long by now, so the index stays in range.
    for (size_t i = 0; i < 9; ++i) toggles[size_t(g)][i] = (*line)[i];
  }
  if (madeY) message = "This level keeps no row (Y) lines: every row is shown on; they are kept only with gravity";
  Touch();
}

// Stores only the axis on show; the other keeps what was last stored for it.
void EditorManager::ToggleBoxSave() {
  ToggleBoxEmptyCheck();
  for (int g = 0; g < kGroups; ++g) {
    SpawnLine* line = LineX(g);
    if (!ToggleOn) {
      auto* y = LineY(g);
      if (!*y) *y = SpawnLine(9, true);
      (*y)->resize(9, true);
      line = &**y;
    }
    for (size_t i = 0; i < 9; ++i) (*line)[i] = toggles[size_t(g)][i];
  }
}

void EditorManager::SetSwitch(bool x) {
  if (x == ToggleOn) return;
  // Must come before the switch flips, or the column toggles would be written into the row lines.
  ToggleBoxSave();
  ToggleOn = x;
  ToggleBoxLoad();
}

void EditorManager::clickAllCheckToggle(int group, bool master) {
  if (group < 0 || group >= kGroups) return;
  // Changes the toggles alone; the level follows at the next ToggleBoxSave.
  toggles[size_t(group)].fill(master);
  Touch();
}

// --- counts ---

void EditorManager::SetTextInfo(ItemType t, int amount) {
  // Normal pieces are left out of the panel, as Default_Full is among the layers.
  if (t != ItemType::Normal) Count(Dic_TextInfo_Item, t, amount);
}

void EditorManager::SetTextInfo(PanelType t, int amount) {
  if (t != PanelType::Default_Full) Count(Dic_TextInfo_Panel, CountedAs(t), amount);
}

// Counts afresh from the cells, so edits need not track what they added or removed. Backgrounds
// are skipped, while an artifact and the biscuit over it both count.
void EditorManager::TextInfoUpdate() {
  Dic_TextInfo_Item.clear();
  Dic_TextInfo_Panel.clear();
  for (const EBoard& c : cells_) {
    if (c.m_ItemComp && c.m_ItemComp->m_ItemType != ItemType::None) SetTextInfo(c.m_ItemComp->m_ItemType, 1);
    for (EBoard::Slot s : {EBoard::BackMission, EBoard::Mission, EBoard::Back, EBoard::Front, EBoard::Warp})
      if (c.slots[s]) SetTextInfo(c.slots[s]->m_PanelType, 1);
  }
  textInfo_.clear();
  // Each entry takes two lines, name then count, with pieces before layers.
  for (const auto& [k, n] : Dic_TextInfo_Item) textInfo_ += eng::Debug::Str(ToName(k), "\n", n, "\n");
  for (const auto& [k, n] : Dic_TextInfo_Panel) textInfo_ += eng::Debug::Str(ToName(k), "\n", n, "\n");
  Touch();
}
