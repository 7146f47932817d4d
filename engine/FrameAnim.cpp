/*
 * Derives the picture from elapsed game time instead of counting updates, so a long frame skips
 * pictures rather than slowing the animation.
 */
#include "engine/FrameAnim.h"

#include "engine/Time.h"

namespace eng {

void FrameAnim::SetFrames(std::vector<std::string> frames, float fps, bool loop) {
  frames_ = std::move(frames);
  fps_ = fps > 0 ? fps : 12;
  loop_ = loop;
  SetFrameIndex(0);
}

void FrameAnim::SetFrameIndex(int i) {
  index_ = frames_.empty() ? 0 : Clamp(i, 0, int(frames_.size()) - 1);
  // Moves the time to where this picture begins, half a second for index 6 at 12 fps, so Update
  // carries on from it.
  elapsed_ = Ticks(double(index_) * kTicksPerSecond / fps_);
  if (!frames_.empty()) setSpriteName(frames_[size_t(index_)]);
}

void FrameAnim::Play() {
  SetFrameIndex(0);
  playing_ = !frames_.empty();
}

void FrameAnim::Update() {
  if (!playing_ || frames_.empty()) return;
  elapsed_ += Time::deltaTicks();
  auto n = int64_t(frames_.size());
  auto frame = int64_t(double(elapsed_) * fps_ / kTicksPerSecond);
  if (frame >= n && !loop_) {
    index_ = int(n - 1);
    setSpriteName(frames_.back());
    playing_ = false;
    // Runs last, with playing_ already false, so the callback can call Play again.
    if (onFinished) onFinished();
    return;
  }
  index_ = int(frame % n);
  setSpriteName(frames_[size_t(index_)]);
}

}  // namespace eng
