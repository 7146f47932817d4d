#pragma once
// The coin counter's count-up after a gain, shared by the world map and the
// coin shop: the label grows by a step chosen from the amount, once a frame,
// then shows the exact balance with digit grouping.
#include <functional>
#include <vector>

#include "engine/Colored.h"
#include "engine/Label.h"
#include "engine/Routine.h"

namespace GoldCountUp {

constexpr float kCountingFontSize = 40;
constexpr float kRestingFontSize = 30;

// The step for a gain of `amount` coins: 20 up to 99, 50 up to 499, 200 up to
// 5,000, 1,000 up to 49,999, 10,000 up to 499,999, 50,000 beyond.
int Step(int amount);

// What the label shows frame by frame while `amount` coins are added to
// `from`; the last value is the final balance, never past it.
std::vector<long long> Frames(long long from, int amount);

// The routine: from `from`, adds `amount` in steps, one a frame; then waits a
// frame, shows `finalBalance` grouped at the resting size in `restColor`, and
// calls `onDone`.
eng::Routine Run(eng::Handle<eng::Label> label, long long from, int amount, long long finalBalance,
                 eng::Color restColor, std::function<void()> onDone);

// Starts the count-up of `amount` coins ending on `finalBalance` on the label:
// the larger size, the "coin" sound, then Run on `owner`; the label's colour
// comes back at the end. Without a label `onDone` runs at once.
void Start(eng::Node* owner, const eng::Handle<eng::Label>& label, int amount, long long finalBalance,
           std::function<void()> onDone);

}  // namespace GoldCountUp
