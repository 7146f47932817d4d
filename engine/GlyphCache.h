#pragma once
// Pictures of a counter's characters, so a number that changes every frame
// is put together from small copies instead of being rasterised whole.
//
// A character's cell is the label's own rasterisation of that character
// alone; where two neighbours' pictures (outline included) reach into the
// same columns, those columns come from the rasterisation of the pair. A
// pair is taken only when the rest of its picture is exactly its two cells
// side by side (no kerning, same size), so a text of checked pairs composes
// to the very bytes its whole rasterisation gives. Anything else (another
// character, a column three glyphs reach) is left to the caller.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class GlyphCache {
 public:
  // What the cache needs of a label's looks.
  struct Looks {
    TTF_Font* font = nullptr;  // the fill font at the pixel size
    int outline = 0;           // outline pixels (0: none)
    // The label's whole rasterisation of a one-line text.
    std::function<SDL_Surface*(const std::string&)> rasterise;
    // The pixel of row `y` where no glyph reaches, in a picture `h` high.
    std::function<uint32_t(int y, int h)> empty;
  };
  // The characters a counter shows.
  static constexpr const char* kCharacters = "0123456789,.:+-/%";
  // Looks kept, and the bytes of pictures they may hold together (the
  // least recently used go first; the looks in use always stays).
  static constexpr size_t kMaxLooks = 8;
  static constexpr size_t kMaxBytes = size_t(16) << 20;

  // `text` composed as `looks.rasterise(text)` would draw it; nullptr when
  // that cannot be shown to be the same picture. `key` names the looks.
  static SDL_Surface* Compose(const std::string& key, const std::string& text, const Looks& looks);
  // Characters and pairs rasterised to fill the cache (tests, benchmarks).
  static int64_t fills();
  // Bytes of pictures held.
  static size_t bytes();
  static void Clear();

  struct Entry;
};

}  // namespace eng
