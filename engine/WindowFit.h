#pragma once
// Where a window opens on a display and how small it may be made: plain
// arithmetic over the display's usable area (the screen less its panels) and
// the frame the window manager draws round the window.

namespace eng {

struct WindowSize {
  int w = 0, h = 0;
};

// Screen pixels; x, y the top-left corner.
struct WindowArea {
  int x = 0, y = 0, w = 0, h = 0;
};

// The window manager's frame round the window's own area, in pixels a side.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The window's own area (what it draws, not its frame): the largest of
// `wanted`'s shape, up to `wanted`, whose frame fits inside `usable`, centred
// there. `wanted` as it is, at the usable area's corner, when the area
// cannot hold even a pixel of it (the display unknown).
// The smallest size it may be made is the same fit of the size the
// interface is laid out for: that size, or all the display holds of it.
WindowArea FitWindow(WindowArea usable, WindowFrame frame, WindowSize wanted);

// Whether the window's frame lies wholly inside `usable`.
bool WindowFits(WindowArea usable, WindowFrame frame, WindowArea window);

}  // namespace eng
