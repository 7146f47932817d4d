/*
 * Keeps posted callbacks with their due time, frame and sequence number, and runs those that are
 * ready on each pump. A call posted in frame 7 without delay is due at once, but waits for a pump
 * in frame 8 or later.
 */
#include "services/ServiceLoop.h"

#include <algorithm>

#include "engine/Engine.h"

ServiceLoop& ServiceLoop::Get() {
  static ServiceLoop loop;
  return loop;
}

void ServiceLoop::Post(std::function<void()> fn, double seconds) {
  if (!fn) return;
  const eng::Ticks delay = seconds > 0 ? eng::SecondsToTicks(seconds) : 0;
  entries_.push_back({eng::Time::realTicks() + delay, eng::Time::frameCount(), nextSeq_++, std::move(fn)});
}

void ServiceLoop::Pump() {
  const eng::Ticks now = eng::Time::realTicks();
  const int64_t frame = eng::Time::frameCount();
  // Due calls are moved out first, because a callback may post again and so change `entries_`
  // while the loop runs.
  std::vector<Entry> due;
  auto ready = [&](const Entry& e) { return e.due <= now && e.frame < frame; };
  for (auto& e : entries_)
    if (ready(e)) due.push_back(std::move(e));
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.fn || ready(e); }),
                 entries_.end());
  std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
    // std::sort is not stable, so the sequence number keeps calls due at the same tick in posting
    // order.
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& e : due) eng::Guard("service callback", e.fn);
}
