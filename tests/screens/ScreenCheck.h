#pragma once
// The screen check: looks at what is on the screen as a player would and
// reports what is wrong with it. It knows nothing of the game: the caller
// names the screens that are up (their root nodes, the one on top last) and
// the check reports
//  - a picture drawn as the placeholder,
//  - a label whose text, as rasterised, runs outside its box (its width
//    limit, the button it is the caption of) or the screen,
//  - a visible, enabled button whose centre does not hit it (something else
//    is on top of it),
//  - a tap on the screen that reaches a node of a screen under the top one.
#include <string>
#include <vector>

#include "engine/Node.h"

namespace eng { class Renderer; }

namespace screencheck {

struct Finding {
  std::string kind;    // "placeholder", "label", "covered", "under"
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
};

// "UI Root/WorldMap/Top/Shop": the names from the scene root down.
std::string PathOf(const eng::Node* n);

// Renders a frame with `renderer` and checks it. Labels and buttons are
// checked everywhere on the interface; taps only when `layers` names screens.
std::vector<Finding> Inspect(eng::Renderer& renderer, const Layers& layers);

// One line a finding.
std::string Describe(const Finding& f);

}  // namespace screencheck
