#pragma once
// How the window is drawn: by the GPU through SDL's accelerated renderer, or
// by our software renderer, which redraws only what changed and shows only the
// changed rectangles of the window. Where no GPU stands behind the window (a
// virtual display, a software GL) a whole-frame GL redraw costs far more than
// the software renderer's few rectangles, so that is chosen there. The choice
// is made once, when the window opens, and logged.
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Window;

namespace eng {

enum class WindowDrawing { Auto, Software, Gpu };

// The setting's text: "auto" (or empty), "software", "gpu"; anything else is
// Auto, with a warning.
WindowDrawing ParseWindowDrawing(std::string_view text);

// Whether a GPU draws for this window, as far as can be told without starting
// GL: false on an X server that offers no direct rendering (a virtual frame
// buffer) or when software GL is asked for. `why` says what decided.
bool WindowHasGpu(SDL_Window* window, std::string& why);

// Whether an accelerated renderer just made is a GL that rasterises on the
// CPU after all; `name` is its GL renderer text.
bool IsSoftwareGl(SDL_Renderer* renderer, std::string& name);

}  // namespace eng
