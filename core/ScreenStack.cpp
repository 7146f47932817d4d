/*
 * Keeps the order of the screens lying over one another and the overlays tied to them. Push and
 * Pop move the cover so that the top screen is the visible one, while SetBase tears the whole
 * stack down for a new state. Callbacks may call back into the stack, so entries are taken out of
 * the lists before their callbacks run.
 */
#include "core/ScreenStack.h"

#include <algorithm>
#include <utility>

void ScreenStack::SetBase(eng::Node* root) {
  // The top first, so that what a closing screen does sees the one under it.
  while (!screens_.empty() && !screens_.back().base) {
    Screen s = std::move(screens_.back());
    screens_.pop_back();
    if (eng::Node* n = s.node.get()) n->SetCovered(false);
    EndOverlays(s.node.get());
    if (s.leave) s.leave();
  }
  if (!screens_.empty()) {
    if (eng::Node* n = screens_.front().node.get()) n->SetCovered(false);
    EndOverlays(screens_.front().node.get());
    screens_.clear();
  }
  // What a closing screen may have started ends with the state too.
  for (auto& o : std::exchange(overlays_, {}))
    if (o.end) o.end();
  if (root) screens_.push_back({eng::Handle<eng::Node>(root), {}, true});
}

void ScreenStack::Push(eng::Node* screen, std::function<void()> leave) {
  if (!screen) return;
  // A screen already open over the base is moved to the top: its overlays end, and its old leave
  // callback is dropped without being run.
  if (Contains(screen)) Pop(screen);
  CoverTop(true);
  screens_.push_back({eng::Handle<eng::Node>(screen), std::move(leave)});
  screen->SetCovered(false);
}

// Never removes the base and does not run the leave callback, which is kept for SetBase.
void ScreenStack::Pop(eng::Node* screen) {
  auto it = std::find_if(screens_.begin(), screens_.end(), [screen](const Screen& s) { return s.node == screen; });
  if (it == screens_.end() || it->base) return;
  // Must be read before the erase. Taking out a screen from the middle leaves the top one as it
  // is.
  const bool wasTop = it + 1 == screens_.end();
  screens_.erase(it);
  EndOverlays(screen);
  if (wasTop) CoverTop(false);
}

// Skips entries whose node has been destroyed.
eng::Node* ScreenStack::Top() const {
  for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
    if (eng::Node* n = it->node.get()) return n;
  return nullptr;
}

bool ScreenStack::Contains(const eng::Node* screen) const {
  return screen && std::any_of(screens_.begin(), screens_.end(), [screen](const Screen& s) { return s.node == screen; });
}

void ScreenStack::AddOverlay(const eng::Node* owner, const eng::Node* overlay, std::function<void()> end) {
  RemoveOverlay(overlay);
  overlays_.push_back({owner, overlay, std::move(end)});
}

void ScreenStack::RemoveOverlay(const eng::Node* overlay) {
  std::erase_if(overlays_, [overlay](const Overlay& o) { return o.overlay == overlay; });
}

void ScreenStack::EndOverlays(const eng::Node* owner) {
  std::vector<Overlay> ending;
  for (auto it = overlays_.begin(); it != overlays_.end();)
    if (it->owner == owner) {
      ending.push_back(std::move(*it));
      it = overlays_.erase(it);
    } else {
      ++it;
    }
  for (auto& o : ending)
    if (o.end) o.end();
}

void ScreenStack::CoverTop(bool on) {
  if (eng::Node* top = Top()) top->SetCovered(on);
}
