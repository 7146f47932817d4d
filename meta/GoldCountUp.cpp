/*
 * Animates a coin label from an old balance to a new one. Start enlarges the label, plays the
 * sound and launches Run, which shows the values prepared by Frames and ends on the grouped final
 * balance. The callback travels with Run to its end, or is called at once when the owner or the
 * label is missing.
 */
#include "meta/GoldCountUp.h"

#include <string>

#include "core/SoundManager.h"
#include "meta/MetaText.h"

namespace GoldCountUp {

int Step(int amount) {
  struct Row { int upTo, step; };
  static constexpr Row kRows[] = {{99, 20}, {499, 50}, {5000, 200}, {49999, 1000}, {499999, 10000}};
  for (const Row& r : kRows)
    if (amount <= r.upTo) return r.step;
  return 50000;
}

std::vector<long long> Frames(long long from, int amount) {
  std::vector<long long> out;
  // A gain of 50 moves in steps of 20 and yields from + 20, from + 40 and from + 50. An amount of
  // zero or less yields no frames, so Run goes straight to the final balance.
  const int step = Step(amount);
  const long long to = from + amount;
  // The last step lands on the balance: a counter that shows more coins than
  // the player has, even for a frame, reads as a fault.
  for (long long left = amount, shown = from; left > 0; left -= step) {
    shown = std::min(shown + step, to);
    out.push_back(shown);
  }
  return out;
}

eng::Routine Run(eng::Handle<eng::Label> label, long long from, int amount, long long finalBalance,
                 eng::Color restColor, std::function<void()> onDone) {
  for (long long shown : Frames(from, amount)) {
    // The handle is resolved again after each wait, because the label may be gone by then.
    if (eng::Label* l = label.get()) l->setText(std::to_string(shown));
    co_await eng::NextFrame();
  }
  co_await eng::NextFrame();
  if (eng::Label* l = label.get()) {
    l->setText(MetaText::N0(finalBalance));
    l->setFontSize(kRestingFontSize);
    l->setColor(restColor);
  }
  if (onDone) onDone();
}

void Start(eng::Node* owner, const eng::Handle<eng::Label>& label, int amount, long long finalBalance,
           std::function<void()> onDone) {
  eng::Label* l = label.get();
  if (!owner || !l) {
    if (onDone) onDone();
    return;
  }
  const eng::Color color = l->color();
  l->setFontSize(kCountingFontSize);
  if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("coin");
  owner->StartRoutine(Run(label, finalBalance - amount, amount, finalBalance, color, std::move(onDone)));
}

}  // namespace GoldCountUp
