#pragma once
// The screens shown one over another: at the bottom the root of the screen
// state (the world map, a level), above it what opens over that (the garden).
// Only the top one is seen and answers: every screen under it is covered (it
// runs on, but draws nothing and takes no tap). An overlay (a tutorial)
// belongs to the screen that started it and ends when that screen is left;
// a state change leaves every screen of the old state.
#include <functional>
#include <vector>

#include "engine/Node.h"

class ScreenStack {
 public:
  // A new state's root: the screens over the old one are closed (their
  // `leave`), then every overlay of theirs and of the old root ends.
  void SetBase(eng::Node* root);
  // Shows `screen` over the top one, which is covered until it comes back on
  // top; `leave` closes it when the state under it is left.
  void Push(eng::Node* screen, std::function<void()> leave = {});
  // Takes `screen` off (its overlays end) and uncovers the one under it.
  void Pop(eng::Node* screen);
  eng::Node* Top() const;
  bool IsTop(const eng::Node* screen) const { return screen && Top() == screen; }
  bool Contains(const eng::Node* screen) const;
  // `end` runs when `owner` is left (at the latest when the state is); the
  // same overlay added again moves to its new owner.
  void AddOverlay(const eng::Node* owner, const eng::Node* overlay, std::function<void()> end);
  // The overlay ended by itself.
  void RemoveOverlay(const eng::Node* overlay);

 private:
  struct Screen {
    eng::Handle<eng::Node> node;
    std::function<void()> leave;
    bool base = false;
  };
  struct Overlay {
    const eng::Node* owner;
    const eng::Node* overlay;
    std::function<void()> end;
  };
  void EndOverlays(const eng::Node* owner);
  void CoverTop(bool on);

  std::vector<Screen> screens_;  // the base first
  std::vector<Overlay> overlays_;
};
