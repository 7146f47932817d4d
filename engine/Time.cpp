/*
 * Steps the shared real and game clocks together.
 */
#include "engine/Time.h"

namespace eng {

void Time::Advance(Ticks realTicks) {
  ++frame_;
  deltaReal_ = realTicks;
  real_ += realTicks;
  double scaled = static_cast<double>(realTicks) * scale_ + carry_;
  // At scale 0.25, 10 ticks make 2.5: 2 count now, 0.5 carries. The epsilon stops 2.9999999999
  // flooring to 2.
  Ticks whole = static_cast<Ticks>(std::floor(scaled + 1e-9));
  carry_ = scaled - static_cast<double>(whole);
  if (carry_ < 0) carry_ = 0;
  deltaGame_ = whole;
  game_ += whole;
}

void Time::Reset() {
  frame_ = 0;
  game_ = real_ = deltaGame_ = deltaReal_ = 0;
  scale_ = 1.f;
  carry_ = 0;
}

}  // namespace eng
