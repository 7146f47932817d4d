#pragma once
// A dialog's pop animation: a component on the dialog's own object (the dialog
// itself or one of its direct children). Closing a dialog that has one plays
// its closing animation first; the animation's end raises EndAniCall once.
#include <functional>

class IPopAni {
 public:
  virtual ~IPopAni() = default;
  // Subscribes to EndAniCall; the token unsubscribes.
  virtual int AddEndAniCall(std::function<void()> fn) = 0;
  virtual void RemoveEndAniCall(int token) = 0;
  // Starts the closing animation.
  virtual void CloseAni() = 0;
};
