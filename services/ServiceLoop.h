#pragma once
// Where the outside services' callbacks are run: on the main loop, on a later
// frame than the call that caused them, after the latency a backend asks for
// (real time, so a paused game still hears back).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

class ServiceLoop {
 public:
  static ServiceLoop& Get();

  // Runs `fn` once `seconds` of real time have gone by, and never in the frame
  // it was posted in.
  void Post(std::function<void()> fn, double seconds = 0);
  // Runs every call that is due, oldest first; one pass a frame.
  void Pump();
  void Clear() { entries_.clear(); }
  size_t pending() const { return entries_.size(); }

 private:
  struct Entry {
    eng::Ticks due = 0;
    int64_t frame = 0;
    uint64_t seq = 0;
    std::function<void()> fn;
  };
  std::vector<Entry> entries_;
  uint64_t nextSeq_ = 1;
};

// The scene object that pumps the loop each frame.
class ServiceLoopPump : public eng::Node {
 public:
  void Update() override { ServiceLoop::Get().Pump(); }
};
