#pragma once
// Whether the picture may have changed since it was last drawn. Everything
// that changes what is drawn marks it (node transforms, activity and tree
// order, drawables' looks, panels, cameras, the screen, running tweens,
// animations and particles, input, window events); the frame's draw system
// draws and presents only when it is set, so a still screen costs nothing.
namespace eng {

class Redraw {
 public:
  static void Mark() { pending_ = true; }
  // Marks the frame after the one being drawn (a picture drawn for now only).
  static void MarkNext() { next_ = true; }
  static bool pending() { return pending_; }
  static void Clear() {
    pending_ = next_;
    next_ = false;
  }

 private:
  static inline bool pending_ = true, next_ = false;
};

}  // namespace eng
