/*
 * Turns the renderer setting into a choice and gathers the evidence for it at two moments.
 * WindowHasGpu works from the environment and the window system before a renderer exists, and
 * answers true when it cannot tell. IsSoftwareGl then asks the finished GL renderer for its own
 * name, which can show that the first answer was too hopeful.
 */
#include "engine/WindowDrawing.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/Debug.h"

namespace eng {

WindowDrawing ParseWindowDrawing(std::string_view text) {
  if (text.empty() || text == "auto") return WindowDrawing::Auto;
  if (text == "software") return WindowDrawing::Software;
  if (text == "gpu") return WindowDrawing::Gpu;
  Debug::LogWarning(Debug::Str("window.renderer \"", text, "\" is not auto, software or gpu: choosing by itself"));
  return WindowDrawing::Auto;
}

bool WindowHasGpu(SDL_Window* window, std::string& why) {
  // An empty value or "0" counts as not set, so LIBGL_ALWAYS_SOFTWARE=0 goes on to the window
  // system test.
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::strcmp(soft, "0") != 0) {
    why = "LIBGL_ALWAYS_SOFTWARE is set";
    return false;
  }
  SDL_SysWMinfo info;
  // SDL reads the version out of the struct to know its layout, so it must be filled in before
  // SDL_GetWindowWMInfo or the call fails.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) {
    why = "the window system is not known";
    return true;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    // A GPU driver offers direct rendering (DRI2, DRI3) or its own GLX (the
    // vendor drivers); a virtual frame buffer offers neither. SDL has libX11
    // loaded already: the one call needed is looked up there.
    using Query = int (*)(Display*, const char*, int*, int*, int*);
    void* x11 = SDL_LoadObject("libX11.so.6");
    auto query = x11 ? reinterpret_cast<Query>(SDL_LoadFunction(x11, "XQueryExtension")) : nullptr;
    if (!query) {
      if (x11) SDL_UnloadObject(x11);
      why = "the X server cannot be asked";
      return true;
    }
    bool gpu = false;
    // The first extension found ends the search. The order therefore changes the text in `why`,
    // not the answer.
    for (const char* ext : std::array{"DRI3", "DRI2", "NV-GLX", "ATIFGLEXTENSION"}) {
      int op = 0, ev = 0, err = 0;
      if (query(info.info.x11.display, ext, &op, &ev, &err)) {
        why = Debug::Str("the X server offers ", ext);
        gpu = true;
        break;
      }
    }
    // Unloaded after the last query, because `query` points into this library.
    SDL_UnloadObject(x11);
    if (!gpu) why = "the X server offers no direct rendering";
    return gpu;
  }
#endif
  if (info.subsystem == SDL_SYSWM_UNKNOWN) {
    why = "the window system is not known";
    return true;
  }
  why = "a desktop window system";
  return true;
}

bool IsSoftwareGl(SDL_Renderer* renderer, std::string& name) {
  SDL_RendererInfo info{};
  // Six characters are compared so that "opengl", "opengles" and "opengles2" all pass. Other
  // backends return false with `name` untouched.
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = get ? get(kGlRenderer) : nullptr;
  if (!text) return false;
  name = reinterpret_cast<const char*>(text);
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace eng
