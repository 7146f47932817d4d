/*
 * Fits a wanted window size into a display by shrinking it in proportion when needed and centring
 * it together with its frame. WindowFits checks a finished placement against the same area.
 */
#include "engine/WindowFit.h"

#include <algorithm>
#include <cstdint>

namespace eng {

WindowArea FitWindow(WindowArea usable, WindowFrame frame, WindowSize wanted) {
  const int left = std::max(0, frame.left), top = std::max(0, frame.top);
  const int outerW = left + std::max(0, frame.right), outerH = top + std::max(0, frame.bottom);
  // 64 bits, because the products of two pixel sizes below can pass the range of int.
  const int64_t roomW = usable.w - outerW, roomH = usable.h - outerH;
  if (roomW <= 0 || roomH <= 0 || wanted.w <= 0 || wanted.h <= 0) return {usable.x, usable.y, wanted.w, wanted.h};
  int64_t w = wanted.w, h = wanted.h;
  if (w > roomW || h > roomH) {
    // the side that runs out of room first sets the scale; the other is
    // rounded down so that it fits too
    if (roomW * wanted.h <= roomH * wanted.w) {
      // With room 1000x700 and 1600x900 wanted, 1000*900 = 900000 is at most 700*1600 = 1120000,
      // so the width is the limit and the result is 1000x562.
      w = roomW;
      h = std::max<int64_t>(1, roomW * wanted.h / wanted.w);
    } else {
      h = roomH;
      w = std::max<int64_t>(1, roomH * wanted.w / wanted.h);
    }
  }
  // The framed rectangle is centred first, then left and top step in to the window's own corner.
  return {int(usable.x + (usable.w - outerW - w) / 2 + left), int(usable.y + (usable.h - outerH - h) / 2 + top),
          int(w), int(h)};
}

bool WindowFits(WindowArea usable, WindowFrame frame, WindowArea window) {
  return window.x - frame.left >= usable.x && window.y - frame.top >= usable.y &&
         window.x + window.w + frame.right <= usable.x + usable.w &&
         window.y + window.h + frame.bottom <= usable.y + usable.h;
}

}  // namespace eng
