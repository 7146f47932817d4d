// Build tool: renders the desktop icon's SVG to a square PNG of a given size,
// with the same rasteriser the game draws its art with.
//   pralinor_render_icon ICON.svg SIZE OUT.png
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ICON.svg SIZE OUT.png\n", argv[0]);
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 1 || size > 4096) {
    std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[2]);
    return 2;
  }
  SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
  SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!s || s->w != size || s->h != size) {
    std::fprintf(stderr, "%s: cannot render %s at %d: %s\n", argv[0], argv[1], size, SDL_GetError());
    return 1;
  }
  const int rc = IMG_SavePNG(s, argv[3]) == 0 ? 0 : 1;
  if (rc) std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3], SDL_GetError());
  SDL_FreeSurface(s);
  return rc;
}
