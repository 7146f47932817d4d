#pragma once
// The base of every dialog: a one-shot action on showing, a one-shot action on
// hiding, a depth on the back stack, and a close that waits for the dialog's
// pop animation when it has one. The dialog's root is its own panel.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/IPopAni.h"
#include "engine/Mesh.h"
#include "engine/Routine.h"
#include "engine/UIPanel.h"

class BaseDialog : public eng::UIPanel {
 public:
  // A close animation that never reports its end still closes after this long.
  static constexpr double kCloseAniLimit = 2.0;  // real seconds

  std::function<void()> OpenCall;   // run once when next shown
  std::function<void()> CloseCall;  // run once when next hidden

  // The dialog's place in the back stack's depth order (0 until first opened).
  int Depth() const { return m_Depth; }
  void SetDepth(int d) { m_Depth = d; }

  // Every opening, after the dialog is shown.
  virtual void OnInit() = 0;
  // The object became active: runs OpenCall once. Overrides run the base.
  virtual void OnShown();
  // The object became inactive: runs CloseCall once. Overrides run the base.
  virtual void OnHidden();

  // Closes through the pop animation when there is one, else at once.
  void Close();
  // The pop animation on this dialog's object, if any.
  IPopAni* PopAni();
  bool closePending() const { return closePending_; }

  void OnEnable() final;
  void OnDisable() final;

 private:
  void FinishClose();
  void ForgetAniSubscription();
  eng::Routine CloseFallback(uint64_t serial);

  int m_Depth = 0;
  bool closePending_ = false;
  int aniToken_ = 0;
  uint64_t closeSerial_ = 0;
};

// Popup layouts as data. A template is a JSON object:
//   {"class": "OneButtonPopup", "position": [x, y, z], "scale": [x, y, z],
//    "depth": 0, "popAni": {"type": "Parent_Pop", "length": 0.3},
//    "children": [element, ...]}
// and an element {"type": "node"|"panel"|"sprite"|"box"|"label"|"button"|"collider"|"objectControl",
// "name", "position", "scale", "active", "depth", "children", ...} with, by type:
// sprite "atlas", "sprite", "size", "color", "sliced"; box (a flat shape, no
// picture) "size", "color", "radius"; label "text", "font",
// "fontSize", "color", "outline", "outlineColor", "align", "maxWidth", "textIndex"
// (a text of the text table, shown in the current language); button
// and collider "size", and a button "animation": {"idle": "default"|"special",
// "display": bool, "pop": bool} (ButtonAniManager); objectControl "list", the
// names of elements before it under the same parent, shown one after another
// when it is shown. Colours are "#RRGGBB" or "#RRGGBBAA". Dialog classes
// bind their fields to the elements by name.
namespace DialogLayout {
// Adds the elements to `parent`; a malformed element is logged and skipped.
void BuildChildren(eng::Node* parent, const nlohmann::json& elements);
// Lays out a made dialog from its template (children and pop animation).
void Build(BaseDialog* dialog, const nlohmann::json& tpl);
// A flat-coloured rectangle of `size` local units centred on its node, with
// corners rounded by `radius`.
// Fits the button's labels that have no box of their own inside it (one line, drawn smaller).
void FitCaptions(eng::Node* button, eng::Vec2 size);
eng::Mesh* AddBox(eng::Node* parent, const std::string& name, eng::Vec2 size, eng::Color color, float radius = 0);
template <class T> T* Find(eng::Node* root, const char* name) {
  eng::Node* n = root ? root->FindDescendant(name) : nullptr;
  return n ? dynamic_cast<T*>(n) : nullptr;
}
}  // namespace DialogLayout
