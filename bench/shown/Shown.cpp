// Preloaded into a program measured in a window (bench/window.sh): counts the
// frames it shows, whichever way it shows them (a renderer's present, a window
// surface's update, a GL swap), and keeps in the file named by
// PRALINOR_SHOWN_FILE the wall-clock time of the first and the count so far,
// so that both programs are measured by the frames that reached the screen.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
std::atomic<long> shown{0};
double first = 0;
int fd = -2;

void Note() {
  const long n = ++shown;
  if (n == 1) {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    first = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  }
  if (fd == -2) {
    const char* path = std::getenv("PRALINOR_SHOWN_FILE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (fd < 0) return;
  // one fixed-width line, written over itself
  char line[64];
  const int len = std::snprintf(line, sizeof line, "%.6f %20ld\n", first, n);
  if (len > 0 && pwrite(fd, line, size_t(len), 0) < 0) return;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
void SDL_RenderPresent(void* renderer) {
  static auto next = Next<void (*)(void*)>("SDL_RenderPresent");
  next(renderer);
  Note();
}
int SDL_UpdateWindowSurface(void* window) {
  static auto next = Next<int (*)(void*)>("SDL_UpdateWindowSurface");
  const int r = next(window);
  Note();
  return r;
}
int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int n) {
  static auto next = Next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
  const int r = next(window, rects, n);
  Note();
  return r;
}
void SDL_GL_SwapWindow(void* window) {
  static auto next = Next<void (*)(void*)>("SDL_GL_SwapWindow");
  next(window);
  Note();
}
}
