#pragma once
// The "EditorMode" scene: draws the editor model (EditorManager) with the
// engine's own interface elements and feeds it the raw mouse: buttons with
// their click counts, the wheel and the left Control key. Also the editor's
// ties to the game scene: the cheat panel, the test mode, and playing the
// edited stage with a way back.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorManager.h"
#include "engine/Engine.h"
#include "engine/Mesh.h"
#include "engine/Widgets.h"

namespace EditorScene {

inline constexpr const char* kName = "EditorMode";

// Registers "EditorMode" with the engine and adds the developer tools to the
// game scene (call after the game's own parts are registered).
void Register(eng::Engine& engine);
// Loads the editor scene (the cheat panel's button).
void GoToEditor();
// "Atlas/sprite" of the picture a palette component shows; "" for one drawn as a glyph.
std::string CompPicture(const Comp& c);

}  // namespace EditorScene

class EditorScreen : public eng::Node {
 public:
  // The stage the editor opens with: the one last edited in this run.
  static inline int lastStage = 1;
  // The stage the game scene plays at once, 0 for none: set when the
  // editor hands over to the game, so the level can be played and left.
  static inline int playStage = 0;

  EditorManager model;

  void Start() override;
  void Update() override;

  void LoadStage();
  void SaveStage();
  void NewStage();
  void PlayGame();

  // Grid and palette geometry, interface units.
  static constexpr float kCell = 58.f;
  static constexpr float kGridLeft = -350.f, kGridTop = 540.f;
  static constexpr float kIcon = 54.f;
  static constexpr int kIconsPerRow = 12;
  static constexpr float kPaletteTop = -80.f, kStripY = -20.f;
  // The cell at an interface point, or -1.
  static int CellAt(eng::Vec2 ui);

 private:
  struct CellView {
    std::array<eng::Sprite*, EBoard::kSlots> slots{};
    eng::Mesh* ground = nullptr;
    eng::Sprite* piece = nullptr;
    eng::Label* rnd = nullptr;
    eng::Label* number = nullptr;
    eng::Label* arrows = nullptr;
    eng::Label* belt = nullptr;
    eng::Mesh* focus = nullptr;
  };
  void Build();
  // The stage in the field becomes the one edited; false (said on the
  // message line) when it is no stage.
  bool TakeStageField();
  void Redraw();
  void DrawCell(int i);
  void OnButton(const eng::MouseButtonEvent& e);
  void MoveTo(int cell);
  int PaletteAt(eng::Vec2 ui) const;
  int StripAt(eng::Vec2 ui) const;
  void ShowStrip(int group);

  std::array<CellView, 81> cells_;
  std::vector<eng::Sprite*> groupIcons_;
  std::vector<eng::Label*> groupGlyphs_;
  eng::Mesh* selectMark_ = nullptr;
  eng::Node* strip_ = nullptr;
  int openStrip_ = -1, selectedGroup_ = -1;
  eng::Label* status_ = nullptr;
  eng::Label* counts_ = nullptr;
  eng::Label* switchText_ = nullptr;
  eng::UIInput* stageInput_ = nullptr;
  eng::UIToggle* switch_ = nullptr;
  std::array<std::array<eng::UIToggle*, 9>, EditorManager::kGroups> toggles_{};
  eng::Label* confirm_ = nullptr;
  bool confirmNew_ = false;
  int drawn_ = -1;
  int over_ = -1;
  bool syncingToggles_ = false;
};
