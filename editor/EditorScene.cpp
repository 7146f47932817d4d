/*
 * Supplies the level editor's screen and the developer tools that the game scene gets. Register
 * ties both in: the engine builds EditorMode through BuildScene, and AddToGameScene runs as a part
 * of the game scene. EditorScreen keeps its edited data in model; mouse input goes to the model,
 * and Update redraws the widgets once the model's revision differs from the one last drawn, so a
 * change the model does not count itself needs a Touch. PlayGame passes the stage on through the
 * static playStage, which must be set before the game scene loads, and GoToEditor leads back.
 */
#include "editor/EditorScene.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "board/Templates.h"
#include "core/BaseDialog.h"
#include "core/GameManager.h"
#include "core/Pictures.h"
#include "core/Scenes.h"
#include "editor/CheatStage.h"
#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/Prefs.h"
#include "engine/Settings.h"

using eng::Color;
using eng::Vec2;

namespace {

// Register maps this name to the fallback font file, so it must run before the first label is
// created.
constexpr const char* kFont = "Editor";
const Color kInk = Color::FromRGBA(0x3a2340ff);
const Color kButton = Color::FromRGBA(0xf2a6c4ff);

eng::Label* AddLabel(eng::Node* parent, const std::string& text, Vec2 at, float size, Color c = kInk) {
  auto* l = parent->AddChild<eng::Label>("Label", text, kFont, size);
  l->setColor(c);
  l->setLocalPosition({at.x, at.y, 0});
  return l;
}

// The box is both the button's background and its target, and the caption sits one depth higher so
// the box does not cover it.
eng::UIButton* AddButton(eng::Node* parent, const std::string& text, Vec2 at, Vec2 size, std::function<void()> fn) {
  auto* b = parent->AddChild<eng::UIButton>(text);
  b->setLocalPosition({at.x, at.y, 0});
  b->SetBox(size);
  auto* box = DialogLayout::AddBox(b, "Box", size, kButton, 12);
  b->SetTarget(box);
  AddLabel(b, text, {0, 0}, 24)->setDepth(1);
  b->onClick = std::move(fn);
  return b;
}

// The check mark is 60% of the box, so a toggle of size 28 gets a mark of 16.8. The caller
// attaches onChange.
eng::UIToggle* AddToggle(eng::Node* parent, Vec2 at, float size) {
  auto* t = parent->AddChild<eng::UIToggle>("Toggle");
  t->setLocalPosition({at.x, at.y, 0});
  t->SetBox({size, size});
  auto* box = DialogLayout::AddBox(t, "Box", {size, size}, Color::FromRGBA(0xffffffff), 6);
  t->SetTarget(box);
  auto* mark = DialogLayout::AddBox(t, "Check", {size * 0.6f, size * 0.6f}, Color::FromRGBA(0x4caf50ff), 4);
  mark->setDepth(1);
  t->SetCheckmark(mark);
  return t;
}

// "Board/candy_red" → atlas "Board", sprite "candy_red".
void SetPicture(eng::Sprite* s, const std::string& full) {
  const auto slash = full.find('/');
  // A name without a slash is taken as a sprite of the Board atlas.
  if (slash == std::string::npos) s->Set("Board", full);
  else s->Set(full.substr(0, slash), full.substr(slash + 1));
}

// Kinds the board draws nothing for, shown in the editor by a picture of their own.
constexpr std::pair<PanelType, const char*> kEditorOnlyPictures[] = {{PanelType::Default_Empty, PicPath("Board/hole")}};

// The editor's own pictures win over the template. A kind with no template, or with a template
// that lists no sprites, gets the placeholder, so the result is never empty.
std::string PanelPicture(PanelType t) {
  for (const auto& [kind, picture] : kEditorOnlyPictures)
    if (kind == t) return picture;
  const PanelTemplate* tp = TemplateTable::Get().FindPanel(t);
  return tp && !tp->sprites.empty() ? tp->sprites[0] : PicPath("Common/placeholder");
}

std::string ItemPicture(ItemType t, ColorType c) {
  const ItemTemplate* tp = TemplateTable::Get().FindItem(t);
  if (!tp || tp->sprites.empty()) return PicPath("Common/placeholder");
  // Sprites are stored by colour, starting at colour value 1: value 3 takes sprites[2]. Value 0
  // gives -1, and it and values past the list fall back to sprites[0]. The sign is tested before
  // the cast, since -1 as size_t would be huge.
  const int i = ToInt(c) - 1;
  return i >= 0 && size_t(i) < tp->sprites.size() ? tp->sprites[size_t(i)] : tp->sprites[0];
}

// Arrows show the way pieces move: the opposite of the side they come from.
const char* Arrow(DROP_DIR d) {
  // A piece coming from U moves down, hence the down arrow. List has no single direction and gets
  // a star.
  switch (d) {
    case DROP_DIR::U: return "↓";
    case DROP_DIR::D: return "↑";
    case DROP_DIR::L: return "→";
    case DROP_DIR::R: return "←";
    case DROP_DIR::List: return "★";
  }
  return "?";
}

// Unlike Arrow, this points the way the value is named, because DrawCell passes the side the belt
// leads out to.
const char* BeltGlyph(ConveyerBeltDir d) {
  switch (d) {
    case ConveyerBeltDir::Left: return "←";
    case ConveyerBeltDir::Top: return "↑";
    case ConveyerBeltDir::Right: return "→";
    case ConveyerBeltDir::Bottom: return "↓";
  }
  return "?";
}

// A component's picture, or its glyph when it has none.
void ShowComp(const Comp* c, eng::Sprite* s, eng::Label* glyph) {
  // Both widgets are cleared first because palette buttons are reused: after a pick from the
  // strip, a drop's glyph must not remain over a panel's picture. A null component leaves the
  // button blank.
  s->SetActive(false);
  glyph->setText("");
  if (!c) return;
  switch (c->m_CompType) {
    case CompType::Panel: {
      auto* p = static_cast<const PanelComp*>(c);
      SetPicture(s, PanelPicture(p->m_PanelType));
      s->SetActive(true);
      // Grade 1 is left unmarked; a panel of grade 3 shows "3" over its picture.
      if (p->grade > 1) glyph->setText(std::to_string(p->grade));
      break;
    }
    case CompType::Item: {
      auto* i = static_cast<const ItemComp*>(c);
      SetPicture(s, ItemPicture(i->m_ItemType, i->m_ColorType));
      s->SetActive(true);
      // The random colour has no picture of its own to tell it apart, so a question mark is laid
      // over the one ItemPicture returns.
      if (i->m_ColorType == ColorType::Rnd) glyph->setText("?");
      break;
    }
    case CompType::Drop: glyph->setText(Arrow(static_cast<const DropComp*>(c)->m_DropDir)); break;
    case CompType::Etc: glyph->setText("◎"); break;
  }
}

}  // namespace

namespace EditorScene {

std::string CompPicture(const Comp& c) {
  switch (c.m_CompType) {
    case CompType::Panel: return PanelPicture(static_cast<const PanelComp&>(c).m_PanelType);
    case CompType::Item: {
      const auto& i = static_cast<const ItemComp&>(c);
      return ItemPicture(i.m_ItemType, i.m_ColorType);
    }
    case CompType::Drop:
    case CompType::Etc: break;
  }
  return "";
}

// Closes the loop that PlayGame opens with HoldWrites: the store is read again from its file
// before the editor loads. When no writes are held, as when the cheat panel is used in an ordinary
// game, the store is left alone.
void GoToEditor() {
  // what the test play changed is dropped: the player's progress is as it was
  if (eng::PlayerPrefs::WritesHeld()) eng::PlayerPrefs::Open(eng::PlayerPrefs::FilePath());
  if (eng::Engine* e = eng::Engine::Get()) e->LoadScene(kName);
}

namespace {

// Plays the stage the editor handed over, once the game has loaded.
class PlayEditedStage : public eng::Node {
 public:
  // Polls every frame, because the manager, the end of loading and the map state arrive at
  // different times; until all hold, it does nothing.
  void Update() override {
    GameManager* gm = Current<GameManager>();
    // From the map, as a stage tap would; a first run's own first level goes first.
    if (!gm || !gm->loadingDone() || gm->GetGameState() != GAMESTATE::WorldMap || EditorScreen::playStage <= 0) return;
    const int stage = EditorScreen::playStage;
    gm->ChangeGameState(GAMESTATE::InGame);
    gm->StartGame(stage);
    // Without this, coming back to the map would meet the same conditions and start the stage
    // again.
    eng::Node::Destroy(this);
  }
};

// The way back to the editor during a test play. It belongs to the screen
// under everything (the map or the level): drawn over their own panels but
// under a tutorial (8) and every popup with its dimming (9 on), and not
// shown while a screen such as the garden covers them. On the map it waits
// at the bottom, clear of the stages; in a level in the gap under the score
// bar, clear of its buttons.
class EditorReturn : public eng::UIPanel {
 public:
  static constexpr int kDepth = 7;
  eng::Handle<eng::UIAnchor> corner;
  eng::Handle<eng::UIButton> button;

  // Position and visibility are recomputed every frame from the game state, and written only when
  // they differ from what the widgets already have.
  void LateUpdate() override {
    GameManager* gm = Current<GameManager>();
    eng::UIAnchor* a = corner.get();
    eng::UIButton* b = button.get();
    if (!gm || !a || !b) return;
    const bool map = gm->GetGameState() == GAMESTATE::WorldMap;
    const auto side = map ? eng::UIAnchor::Side::Bottom : eng::UIAnchor::Side::TopLeft;
    const Vec2 offset = map ? Vec2{0, 55} : Vec2{70, -335};
    if (a->side() != side || a->offset().x != offset.x || a->offset().y != offset.y) a->Set(side, offset);
    // CrruntUI is the screen of the current state; when another screen lies on top of it, the
    // button hides.
    UIBase* base = gm->CrruntUI();
    const bool shown = base && gm->Screens().IsTop(base);
    if (b->activeSelf() != shown) b->SetActive(shown);
  }
};

// Gives the keys to the code field whenever nothing has the focus. It checks every frame, so the
// field gets them back after another field lets go.
class CheatCodeKeys : public eng::Node {
 public:
  eng::Handle<eng::UIInput> field;
  void Update() override {
    eng::Input* in = eng::Input::Get();
    if (in && !in->focus() && field) field->Focus();
  }
};

// The developer tools of the game scene: the hidden cheat panel behind its
// access code, and the way back to the editor after playing an edited stage.
void AddToGameScene(Scenes::GameScene& g) {
  if (g.gameManager) CheatStage::ApplyTestModeSettings(*g.gameManager);
  // playStage is above 0 only once the editor's Play has been used, so a normal launch gets
  // neither the return button nor the automatic start.
  if (EditorScreen::playStage > 0) {
    auto* back = g.uiRoot->AddChild<EditorReturn>("EditorReturn");
    back->setDepth(EditorReturn::kDepth);
    auto* corner = back->AddChild<eng::UIAnchor>("Corner");
    // This is the placement for a level; LateUpdate moves the anchor to the bottom while the map
    // is shown.
    corner->Set(eng::UIAnchor::Side::TopLeft, {70, -335});
    back->corner = eng::Handle<eng::UIAnchor>(corner);
    back->button = eng::Handle<eng::UIButton>(AddButton(corner, "Editor", {0, 0}, {110, 40}, [] { GoToEditor(); }));
    g.root->AddChild<PlayEditedStage>("PlayEditedStage");
  }
  // the developer's panel, over everything
  auto* layer = g.uiRoot->AddChild<eng::UIPanel>("DeveloperTools");
  // Far above the return button's 7 and the popups, which start at 9.
  layer->setDepth(5000);
  if (eng::Settings::GetString(CheatStage::kHashSetting, "").empty()) return;  // no code: no panel
  auto* cheat = layer->AddChild<CheatStage>("CheatStage");
  // No field to tap: typing reaches a field without a look whenever no other
  // field has the keys, and Enter submits what was typed.
  auto* field = cheat->AddChild<eng::UIInput>("CheatCode");
  field->SetBox({0, 0});
  field->setEnabled(false);
  field->setMaxLength(16);
  eng::Handle<eng::UIInput> fh(field);
  // The field is emptied after every submit, accepted or not; otherwise the old text would precede
  // the next try and use up part of the 16 characters.
  field->onSubmit = [c = eng::Handle<CheatStage>(cheat), fh](const std::string& text) {
    if (c) c->SubmitPassword(text);
    if (fh) fh->setValue("");
  };
  cheat->AddChild<CheatCodeKeys>("CheatCodeKeys")->field = fh;
  auto* panel = cheat->AddChild<eng::Node>("Panel");
  DialogLayout::AddBox(panel, "Back", {460, 380}, Color::FromRGBA(0xfff4f8ff), 24);
  AddLabel(panel, "Developer", {0, 140}, 36)->setDepth(1);
  AddButton(panel, "Reset progress", {0, 60}, {320, 60}, [] { CheatStage::OnClickReSet(Current<GameManager>()); });
  AddButton(panel, "Level editor", {0, -20}, {320, 60}, [] { GoToEditor(); });
  // The callback holds a handle and tests it, so a click does nothing once the CheatStage is gone.
  AddButton(panel, "Close", {0, -100}, {320, 60}, [c = eng::Handle<CheatStage>(cheat)] {
    if (c) c->OnClickClose();
  });
  // The panel is built in full and then hidden; CheatStage keeps the handle to it.
  cheat->panel = eng::Handle<eng::Node>(panel);
  panel->SetActive(false);
}

void BuildScene() {
  Scenes::RegisterFonts();  // the popups it borrows name the game's fonts
  // The root has no parent, and EditorScreen is its only child here; the widgets are added later,
  // in EditorScreen::Start.
  auto* root = eng::Node::Create<eng::UIRoot>("UI Root", nullptr);
  root->AddChild<EditorScreen>("EditorManager");
}

}  // namespace

// Call it before loading EditorMode, since LoadScene finds the scene by the name registered here.
void Register(eng::Engine& engine) {
  eng::Fonts::Register(kFont, eng::Fonts::kFallbackFile);
  engine.RegisterScene(kName, BuildScene);
  Scenes::AddGamePart(&AddToGameScene);
}

}  // namespace EditorScene

// --- the editor screen ---

int EditorScreen::CellAt(Vec2 ui) {
  // Rows count downward while y grows upward, hence the swapped subtraction. The point (-225, 430)
  // gives fx 2.16 and fy 1.90, which is cell 2 + 9 * 1 = 11.
  const float fx = (ui.x - kGridLeft) / kCell, fy = (kGridTop - ui.y) / kCell;
  // Tested before the casts, because int(-0.5f) is 0 and a point just left of the grid would land
  // in column 0.
  if (fx < 0 || fy < 0 || fx >= 9 || fy >= 9) return -1;
  return int(fx) + 9 * int(fy);
}

int EditorScreen::PaletteAt(Vec2 ui) const {
  // Twelve icons of 54 centred on 0 start at -324. kPaletteTop is the centre of the first row, so
  // half an icon is added to reach its upper edge. The point (10, -110) gives column 6, row 1,
  // index 18.
  const float left = -kIcon * kIconsPerRow / 2;
  const float fx = (ui.x - left) / kIcon, fy = (kPaletteTop + kIcon / 2 - ui.y) / kIcon;
  if (fx < 0 || fy < 0 || fx >= kIconsPerRow) return -1;
  const int i = int(fx) + kIconsPerRow * int(fy);
  // The last row may be partly filled, so the index is checked against the number of groups; this
  // also bounds the rows.
  return i < int(model.palette().groups().size()) ? i : -1;
}

int EditorScreen::StripAt(Vec2 ui) const {
  // With no strip open nothing can be hit. The strip covers y from -47 to 7, in the gap between
  // the grid's bottom at 18 and the palette's top at -53, so the three hit tests do not overlap.
  if (openStrip_ < 0 || std::abs(ui.y - kStripY) > kIcon / 2) return -1;
  const auto& strip = model.palette().groups()[size_t(openStrip_)].strip;
  // The strip is centred on its own length: three components start at -81, and a point at x = 0
  // gives 1.5, the middle one. ShowStrip places the icons by the same formula.
  const float left = -kIcon * float(strip.size()) / 2;
  const float fx = (ui.x - left) / kIcon;
  return fx >= 0 && fx < float(strip.size()) ? int(fx) : -1;
}

void EditorScreen::Start() {
  // Set before Build, which writes m_Stage into the stage field; LoadStage then reads the number
  // back from that field.
  model.m_Stage = lastStage;
  Build();
  LoadStage();
  // Each palette button selects its first component in turn; the last stays.
  auto& groups = model.palette().groups();
  // An empty palette leaves selectedGroup_ at -1, and Redraw then hides the selection mark.
  if (!groups.empty()) {
    selectedGroup_ = 0;
    model.SetSelectComp(groups[0].ShowComp);
  }
}

// Creates the widgets once; later changes only update them, except for the strip, which ShowStrip
// rebuilds. Run it before anything that uses the widget pointers, as Redraw does without null
// checks.
void EditorScreen::Build() {
  auto* bgPanel = AddChild<eng::UIPanel>("Editor");
  DialogLayout::AddBox(bgPanel, "Back", {720, 1280}, Color::FromRGBA(0xfdeef4ff), 0)->setDepth(-10);
  // Top bar: the stage, the file buttons and the message line.
  AddLabel(bgPanel, "Stage", {-310, 610}, 26);
  stageInput_ = bgPanel->AddChild<eng::UIInput>("Stage");
  stageInput_->SetBox({90, 44});
  stageInput_->setLocalPosition({-225, 610, 0});
  DialogLayout::AddBox(stageInput_, "Box", {90, 44}, Color::FromRGBA(0xffffffff), 8);
  auto* stageLabel = AddLabel(stageInput_, "", {0, 0}, 26);
  stageLabel->setDepth(1);
  stageInput_->SetLabel(stageLabel);
  stageInput_->setMaxLength(4);
  stageInput_->setValue(std::to_string(model.m_Stage));
  stageInput_->onSubmit = [this](const std::string&) { LoadStage(); };
  AddButton(bgPanel, "Load", {-120, 610}, {100, 44}, [this] { LoadStage(); });
  AddButton(bgPanel, "Save", {-10, 610}, {100, 44}, [this] { SaveStage(); });
  AddButton(bgPanel, "New", {100, 610}, {100, 44}, [this] { NewStage(); });
  AddButton(bgPanel, "Play", {225, 610}, {130, 44}, [this] { PlayGame(); });
  status_ = AddLabel(bgPanel, "", {0, 562}, 18);
  status_->setMaxWidth(700);
  confirm_ = AddLabel(bgPanel, "", {0, 585}, 18, Color::FromRGBA(0xc62828ff));

  // The grid.
  auto* field = bgPanel->AddChild<eng::Node>("EditorField");
  // Cells are created in the order CellAt numbers them. Cell 11 is column 2, row 1, so its centre
  // is (-205, 453), and CellAt turns that point back into 11.
  for (int i = 0; i < 81; ++i) {
    const int x = i % 9, y = i / 9;
    auto* cell = field->AddChild<eng::Node>("EBoard");
    cell->setLocalPosition({kGridLeft + (float(x) + 0.5f) * kCell, kGridTop - (float(y) + 0.5f) * kCell, 0});
    CellView& v = cells_[size_t(i)];
    v.ground = DialogLayout::AddBox(cell, "Ground", {kCell - 2, kCell - 2}, Color::white(), 4);
    // depth rises with each widget of the cell, so later slots cover earlier ones and the labels
    // lie over all pictures.
    int depth = 1;
    for (int s = 0; s < EBoard::kSlots; ++s) {
      // The piece is put in just before the Front slot: above the layers that precede it, under
      // Front itself.
      if (s == EBoard::Front) {
        v.piece = cell->AddChild<eng::Sprite>("Item_Img", "Board", Pic("Board", "candy_red"), Vec2{kCell * 0.8f, kCell * 0.8f});
        v.piece->setDepth(depth++);
      }
      // no picture until the cell shows a layer there
      v.slots[size_t(s)] = cell->AddChild<eng::Sprite>("Slot", "Board", "", Vec2{kCell - 4, kCell - 4});
      v.slots[size_t(s)]->setDepth(depth++);
    }
    v.rnd = AddLabel(cell, "", {0, 0}, 22, Color::white());
    v.rnd->setDepth(depth++);
    v.number = AddLabel(cell, "", {14, -14}, 18, Color::FromRGBA(0x1565c0ff));
    v.number->setDepth(depth++);
    v.arrows = AddLabel(cell, "", {-14, 16}, 16, Color::FromRGBA(0x6a1b9aff));
    v.arrows->setDepth(depth++);
    v.belt = AddLabel(cell, "", {0, -18}, 18, Color::FromRGBA(0x2e7d32ff));
    v.belt->setDepth(depth++);
    v.focus = DialogLayout::AddBox(cell, "Etc_Img", {12, 12}, Color::FromRGBA(0xffc107ff), 6);
    v.focus->setLocalPosition({18, 18, 0});
    v.focus->setDepth(depth++);
  }
  counts_ = AddLabel(bgPanel, "", {270, 280}, 14);
  counts_->setMaxWidth(170);

  // The palette: one button per group, and the strip of the group opened.
  auto& groups = model.palette().groups();
  const float left = -kIcon * kIconsPerRow / 2;
  for (size_t g = 0; g < groups.size(); ++g) {
    auto* icon = bgPanel->AddChild<eng::Node>(groups[g].name);
    // Must agree with PaletteAt. Group 14 is column 2, row 1, centred at (-189, -134).
    icon->setLocalPosition({left + (float(g % kIconsPerRow) + 0.5f) * kIcon,
                            kPaletteTop - float(g / kIconsPerRow) * kIcon, 0});
    DialogLayout::AddBox(icon, "Box", {kIcon - 4, kIcon - 4}, Color::FromRGBA(0xffffffff), 8);
    auto* s = icon->AddChild<eng::Sprite>("Picture", "Board", "", Vec2{kIcon - 12, kIcon - 12});
    s->setDepth(1);
    auto* glyph = AddLabel(icon, "", {0, 0}, 20);
    glyph->setDepth(2);
    ShowComp(groups[g].ShowComp, s, glyph);
    // Both lists are filled in group order, because OnButton and Redraw index them by group
    // number.
    groupIcons_.push_back(s);
    groupGlyphs_.push_back(glyph);
  }
  // The mark is 54 wide and the icon's box 50, so at depth -1, behind the icon, it shows as a
  // frame 2 units wide.
  selectMark_ = DialogLayout::AddBox(bgPanel, "Selected", {kIcon, kIcon}, Color::FromRGBA(0x7e57c2ff), 10);
  selectMark_->setDepth(-1);
  strip_ = bgPanel->AddChild<eng::Node>("Extension");
  strip_->SetActive(false);

  // Spawn-line toggles: eight groups of nine, their masters and the X/Y switch.
  static const char* kGroupNames[] = {"Default", "Food", "Spiral", "Donut", "TimeBomb", "Mystery", "Chameleon", "Key"};
  // The name table has eight entries; kGroups must not grow past that without more names.
  for (int g = 0; g < EditorManager::kGroups; ++g) {
    const float y = -310.f - float(g) * 36.f;
    AddLabel(bgPanel, kGroupNames[g], {-290, y}, 18);
    auto* master = AddToggle(bgPanel, {-195, y}, 28);
    // A master passes its value on for the whole group; its nine boxes are set from model.toggles
    // in Redraw.
    master->onChange = [this, g, master](bool) {
      model.clickAllCheckToggle(g, master->value());
    };
    for (int i = 0; i < 9; ++i) {
      auto* t = AddToggle(bgPanel, {-140.f + float(i) * 36.f, y}, 28);
      t->onChange = [this, g, i](bool on) {
        // Redraw raises syncingToggles_ while it copies the model into the toggles, so that
        // copying is not taken for the user's input and written back.
        if (!syncingToggles_) model.SetToggle(g, i, on);
      };
      toggles_[size_t(g)][size_t(i)] = t;
    }
  }
  switch_ = AddToggle(bgPanel, {240, -310}, 36);
  // Set before onChange is attached, so this initial state does not reach the model; Redraw later
  // shows the model's own ToggleOn.
  switch_->Set(true, false);
  switchText_ = AddLabel(bgPanel, "X", {285, -310}, 26);
  switch_->onChange = [this](bool on) {
    model.SetSwitch(on);
    // The caption is read from the model after SetSwitch, so it tells what the model holds.
    switchText_->setText(model.ToggleOn ? "X" : "Y");
  };
  AddLabel(bgPanel, "Ctrl+wheel: portal number\nwheel: belt end\nright: remove", {260, -420}, 14)->setMaxWidth(190);
}

// Opens the strip of the given group, or closes it for a negative one. The old icons are removed
// in both cases.
void EditorScreen::ShowStrip(int group) {
  std::vector<eng::Node*> old;
  // The children are copied to a list of their own first, so destroying them cannot disturb the
  // loop over children().
  for (const auto& c : strip_->children()) old.push_back(c.get());
  for (eng::Node* c : old) eng::Node::Destroy(c);
  openStrip_ = group;
  if (group < 0) {
    strip_->SetActive(false);
    return;
  }
  auto& g = model.palette().groups()[size_t(group)];
  g.m_ShowExtention = true;
  const float left = -kIcon * float(g.strip.size()) / 2;
  for (size_t k = 0; k < g.strip.size(); ++k) {
    auto* icon = strip_->AddChild<eng::Node>("Comp");
    icon->setLocalPosition({left + (float(k) + 0.5f) * kIcon, kStripY, 0});
    DialogLayout::AddBox(icon, "Box", {kIcon - 4, kIcon - 4}, Color::FromRGBA(0xfff59dff), 8);
    auto* s = icon->AddChild<eng::Sprite>("Picture", "Board", "", Vec2{kIcon - 12, kIcon - 12});
    s->setDepth(1);
    auto* glyph = AddLabel(icon, "", {0, 0}, 20);
    glyph->setDepth(2);
    ShowComp(g.strip[k], s, glyph);
  }
  strip_->SetActive(true);
}

// Every file action starts here, so an edited but not submitted number counts too. On failure
// m_Stage and lastStage keep their old values.
bool EditorScreen::TakeStageField() {
  int n = 0;
  // The conditional yields a temporary string, and binding it to a const reference keeps it alive
  // to the end of the function, as from_chars needs.
  const std::string& v = stageInput_ ? stageInput_->value() : std::to_string(model.m_Stage);
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole text must be a number: "12a" stops before its end and is refused, an empty field
  // gives an error code, and 0 or a number above kMaxStage is out of range.
  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > EditorManager::kMaxStage) {
    model.message = "The stage is a number from 1 to " + std::to_string(EditorManager::kMaxStage);
    confirmNew_ = false;
    model.Touch();
    return false;
  }
  // a confirmation to replace a file holds for the stage it was asked for
  if (n != model.m_Stage) confirmNew_ = false;
  model.m_Stage = n;
  lastStage = n;
  return true;
}

void EditorScreen::LoadStage() {
  if (!TakeStageField()) return;
  // Loading or saving between two presses of New withdraws the pending confirmation, even for the
  // same stage.
  confirmNew_ = false;
  model.LoadStage();
}

void EditorScreen::SaveStage() {
  if (!TakeStageField()) return;
  confirmNew_ = false;
  model.SaveStage();
  model.Touch();
}

void EditorScreen::NewStage() {
  if (!TakeStageField()) return;
  // A second press confirms replacing the stage's file.
  if (model.NewStage(confirmNew_) == EditorManager::Written::NeedsConfirm) {
    confirmNew_ = true;
    model.message += " (press New again)";
  } else {
    confirmNew_ = false;
  }
  // confirmNew_ and the added text are changed here, outside the model, so Touch is what brings
  // them to the screen.
  model.Touch();
}

void EditorScreen::PlayGame() {
  if (!TakeStageField()) return;
  // The game is started by stage number, so the edits are saved first. Any result but Yes keeps
  // the editor open with the model's message.
  if (model.SaveStage() != EditorManager::Written::Yes) {
    model.Touch();
    return;
  }
  // Must come before LoadScene: AddToGameScene looks at it while the game scene is being built.
  playStage = model.m_Stage;
  lastStage = model.m_Stage;
  // The game loads as at launch, but a designer's play pays nothing into
  // the player's progress: the store is written no more until the editor.
  eng::PlayerPrefs::HoldWrites();
  if (eng::Engine* e = eng::Engine::Get()) e->LoadScene(Scenes::kGame);
}

void EditorScreen::MoveTo(int cell) {
  // A fast drag still passes every cell between, so belts stay side by side.
  while (over_ != cell) {
    int next = cell;
    if (over_ >= 0 && cell >= 0) {
      int x = over_ % 9, y = over_ / 9;
      const int tx = cell % 9, ty = cell / 9;
      if (x != tx) x += tx > x ? 1 : -1;
      else y += ty > y ? 1 : -1;
      next = x + 9 * y;
    }
    // The old cell is left before the next is entered, so the model is never told of two cells at
    // once.
    if (over_ >= 0) model.PointerExit(over_);
    over_ = next;
    if (over_ >= 0) model.PointerEnter(over_);
  }
}

void EditorScreen::OnButton(const eng::MouseButtonEvent& e) {
  const Vec2 ui = eng::Camera::ui().ScreenToWorldPoint(eng::Vec3(e.screen)).xy();
  using B = EditorManager::Button;
  const B b = e.button == eng::MouseButton::Left ? B::Left : e.button == eng::MouseButton::Right ? B::Right : B::Middle;
  // A release is passed on wherever it happens, so a drag that ends outside the grid still ends.
  if (!e.down) {
    model.PointerUp();
    return;
  }
  const int cell = CellAt(ui);
  if (cell >= 0) {
    // The model must have entered the cell before it is pressed; the pointer may have moved since
    // the last frame.
    MoveTo(cell);
    model.PointerDown(cell, b);
    return;
  }
  if (e.clicks != 1 || b == B::Middle) return;  // double clicks and the middle button do nothing
  auto& groups = model.palette().groups();
  if (int k = StripAt(ui); k >= 0) {
    if (b == B::Left) {
      // The picked component becomes the one its palette button shows and selects from now on.
      auto& g = groups[size_t(openStrip_)];
      g.ShowComp = g.strip[size_t(k)];
      g.m_ShowExtention = false;
      model.SetSelectComp(g.ShowComp);
      selectedGroup_ = openStrip_;
      ShowComp(g.ShowComp, groupIcons_[size_t(openStrip_)], groupGlyphs_[size_t(openStrip_)]);
      // Comes after the uses of openStrip_, which this call resets to -1.
      ShowStrip(-1);
      model.Touch();
    }
    return;
  }
  if (int g = PaletteAt(ui); g >= 0) {
    if (b == B::Left) {
      model.SetSelectComp(groups[size_t(g)].ShowComp);
      selectedGroup_ = g;
      ShowStrip(-1);
    } else if (groups[size_t(g)].Ext_Cnt() >= 2) {
      // A right press on the group whose strip is open closes it; on another group it switches to
      // that one. Groups with fewer than two components have nothing to choose from.
      ShowStrip(openStrip_ == g ? -1 : g);
    }
    model.Touch();
  }
}

void EditorScreen::Update() {
  eng::Input* in = eng::Input::Get();
  if (in) {
    // Updated before the events, so the presses and the wheel of this frame see the current state
    // of the key.
    model.isControl = in->leftControl();
    for (const eng::MouseButtonEvent& e : in->mouseButtons()) OnButton(e);
    const Vec2 ui = eng::Camera::ui().ScreenToWorldPoint(eng::Vec3(in->pointerScreen())).xy();
    // Follows the button events, which carry positions of their own, and precedes the wheel, so
    // the model knows the cell now under the pointer.
    MoveTo(CellAt(ui));
    if (in->wheelAxis() != 0) model.Wheel(in->wheelAxis());
  }
  if (model.revision() != drawn_) Redraw();
}

void EditorScreen::Redraw() {
  drawn_ = model.revision();
  for (int i = 0; i < 81; ++i) DrawCell(i);
  status_->setText(model.message);
  counts_->setText(model.TextInfo());
  confirm_->setText(confirmNew_ ? "Stage file exists: New again replaces it" : "");
  syncingToggles_ = true;
  for (int g = 0; g < EditorManager::kGroups; ++g)
    for (int i = 0; i < 9; ++i) toggles_[size_t(g)][size_t(i)]->Set(model.toggles[size_t(g)][size_t(i)], false);
  syncingToggles_ = false;
  switch_->Set(model.ToggleOn, false);
  switchText_->setText(model.ToggleOn ? "X" : "Y");
  const int g = selectedGroup_;
  selectMark_->SetActive(g >= 0);
  if (g >= 0) {
    // The sprite sits at the origin of its holder, so the position within the palette is the
    // parent's.
    const eng::Vec3 at = groupIcons_[size_t(g)]->parent()->localPosition();
    selectMark_->setLocalPosition({at.x, at.y, 0});
  }
}

void EditorScreen::DrawCell(int i) {
  const EBoard& c = *model.GetEBoard(i);
  CellView& v = cells_[size_t(i)];
  // A cell without a background panel is drawn as a hole, just like one with Default_Empty.
  const bool hole = !c.slots[EBoard::Background] || c.slots[EBoard::Background]->m_PanelType == PanelType::Default_Empty;
  // With nine columns, an odd number, the parity of i alternates down the columns as well as along
  // the rows, which gives a checkerboard.
  v.ground->setColor(hole ? Color::FromRGBA(0x8d8190ff)
                          : (i % 2 == 0 ? Color::FromRGBA(0xffffffff) : Color::FromRGBA(0xf3e5f5ff)));
  for (int s = 0; s < EBoard::kSlots; ++s) {
    eng::Sprite* sp = v.slots[size_t(s)];
    const PanelComp* p = c.slots[size_t(s)];
    // The background appears only as the ground's colour, never as a picture.
    const bool show = p && s != EBoard::Background;
    sp->SetActive(show);
    if (!show) continue;
    SetPicture(sp, PanelPicture(p->m_PanelType));
    // Belts turn with the side pieces come in by.
    sp->setLocalRotation(p->m_PanelType == PanelType::ConveyerBelt ? -90.f * float(int(c.conveyerBeltData.Dir_In)) : 0.f);
  }
  v.piece->SetActive(c.m_ItemComp != nullptr);
  v.rnd->setText(c.m_ItemComp && c.m_ItemComp->m_ColorType == ColorType::Rnd ? "?" : "");
  if (c.m_ItemComp) SetPicture(v.piece, ItemPicture(c.m_ItemComp->m_ItemType, c.m_ItemComp->m_ColorType));
  const bool portal = c.has(EBoard::Warp, PanelType::BluePortal) || c.has(EBoard::Warp, PanelType::PinkPortal);
  v.number->setText(portal ? std::to_string(c.m_WPanelValue) : "");
  // A cell can hold several drop directions; their arrows are joined into one text.
  std::string arrows;
  if (model.showDropOverlay())
    for (DROP_DIR d : c.DropComps()) arrows += Arrow(d);
  v.arrows->setText(arrows);
  std::string belt;
  if (c.hasBelt()) {
    const ConveyerBeltData& b = c.conveyerBeltData;
    // A starting belt that leads right reads "S→", an ending one "E→", and one in between just the
    // arrow.
    belt = std::string(b.Type == ConveyerBeltType::Start ? "S" : b.Type == ConveyerBeltType::End ? "E" : "") +
           BeltGlyph(b.Dir_Out);
  }
  v.belt->setText(belt);
  v.focus->SetActive(c.focusShown);
}
