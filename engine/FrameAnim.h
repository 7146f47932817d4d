#pragma once
// A sprite that steps through a list of pictures of its atlas at a frame rate
// of game time.
#include <functional>
#include <string>
#include <vector>

#include "engine/Sprite.h"

namespace eng {

class FrameAnim : public Sprite {
 public:
  void SetFrames(std::vector<std::string> frames, float fps = 12, bool loop = true);
  const std::vector<std::string>& frames() const { return frames_; }
  float fps() const { return fps_; }
  bool loop() const { return loop_; }
  void setLoop(bool l) { loop_ = l; }

  void Play();   // from the first frame
  void Pause() { playing_ = false; }
  void Resume() { playing_ = !frames_.empty(); }
  bool isPlaying() const { return playing_; }
  int frameIndex() const { return index_; }
  void SetFrameIndex(int i);
  // Runs when a non-looping animation shows its last frame out.
  std::function<void()> onFinished;

  void Update() override;

 private:
  std::vector<std::string> frames_;
  float fps_ = 12;
  bool loop_ = true;
  bool playing_ = false;
  int index_ = 0;
  Ticks elapsed_ = 0;
};

}  // namespace eng
