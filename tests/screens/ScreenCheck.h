#pragma once
// The screen check: looks at what is on the screen as a player would and
// reports what is wrong with it. It knows nothing of the game: the caller
// names the screens that are up (their root nodes, the one on top last) and
// the check reports
//  - a picture drawn as the placeholder,
//  - a label whose text, as rasterised, runs outside its box (its width
//    limit, the button it is the caption of) or the screen,
//  - a label that shows a program's identifier ("combo_1") for a name,
//  - two labels of one screen whose lines meet (a title on its body),
//  - a visible, enabled button whose centre does not hit it (something else
//    is on top of it),
//  - a tap on the screen, or at the centre of a button of a screen under the
//    top one, that reaches a node of a screen under the top one (a popup
//    drawn under a button),
//  - a label drawn smaller than the legible floor (60% of its design size,
//    glyphs of 10 pixels at 540x960), or in a box too narrow or too low for
//    one line of its text at that floor,
//  - a picture (an effect) that is drawn but not seen, asked by name,
//  - a list (a clipped panel) whose content is larger than its view and does
//    not move when dragged inside the view,
//  - a button that comes on screen after a tap and answers a tap in its
//    first 0.3 s, wherever it is.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace eng {
class Renderer;
class UIButton;
}

namespace screencheck {

struct Finding {
  // "placeholder", "label", "identifier", "small", "box", "covered",
  // "hidden", "under", "unseen", "list", "tap-through", "touch"
  std::string kind;
  std::string node;    // path of the node at fault
  std::string detail;
};

struct Layers {
  // Screens up, bottom first; the last one answers taps. A tap reaching a
  // node under one of the others is a fault.
  std::vector<const eng::Node*> screens;
  // Nodes that belong to the top screen although they live elsewhere (an
  // overlay of its own, the shared dimming behind a popup).
  std::vector<const eng::Node*> ownedByTop;
  // Board colliders (not on the interface) belong to this screen.
  const eng::Node* boardOwner = nullptr;
  // Opened over the top screen, which answers taps around them (a side
  // menu): what they cover is meant to be covered.
  std::vector<const eng::Node*> overlays = {};
  // Nodes that belong to the bottom screen although they live elsewhere (a
  // developer's button shown with whatever screen is under everything).
  std::vector<const eng::Node*> ownedByBase = {};
};

// "UI Root/WorldMap/Top/Shop": the names from the scene root down.
std::string PathOf(const eng::Node* n);

// Renders a frame with `renderer` and checks it. Labels and buttons are
// checked everywhere on the interface; taps only when `layers` names screens.
std::vector<Finding> Inspect(eng::Renderer& renderer, const Layers& layers);

// Renders a frame with `n` and one without it (covered) and names `n` when
// fewer than `minPixels` pixels differ: it is drawn, but nothing of it is
// seen (behind another picture). The frame is left as it was.
std::optional<Finding> Unseen(eng::Renderer& renderer, eng::Node* n, int minPixels);

// Drags each list on the top screen (through the input queue, `step` running
// one frame) and names those that do not move. The lists are left as found.
std::vector<Finding> CheckLists(const std::function<void()>& step, const Layers& layers);

// Watches the screen after a tap for buttons that come on screen: each one,
// wherever it is, is tapped at its centre in its first moment (as a player's
// next tap may land) and named when it answers.
class AppearWatch {
 public:
  // Before the tap; watches for `frames` frames.
  explicit AppearWatch(int frames);
  // After each frame; a finding once, when a new button answered.
  std::optional<Finding> AfterFrame(const std::function<void()>& step);
  bool done() const { return framesLeft_ <= 0; }

 private:
  int framesLeft_;
  eng::Ticks since_;
  std::set<const eng::UIButton*> tried_;
};

// One line a finding.
std::string Describe(const Finding& f);

}  // namespace screencheck
