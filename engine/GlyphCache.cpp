#include "engine/GlyphCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace eng {
namespace {

constexpr int kCount = 17;  // characters in kCharacters
static_assert(std::char_traits<char>::length(GlyphCache::kCharacters) == kCount);

int IndexOf(char c) {
  const char* at = c ? std::strchr(GlyphCache::kCharacters, c) : nullptr;
  return at ? int(at - GlyphCache::kCharacters) : -1;
}

struct Cell {
  bool tried = false, ok = false;
  SDL_Surface* pic = nullptr;
  int left = 0;  // the pen's column in the picture
  int adv = 0, gl = 0, gw = 0;  // advance, glyph box's left and width (pixels)
};

// The columns of a pair that both glyphs reach, `j0` pen pixels from the
// first glyph's pen, one row of `jw` after another.
struct Pair {
  bool tried = false, ok = false;
  int j0 = 0, jw = 0;
  std::vector<uint32_t> cols;
};

int64_t g_fills = 0;

uint32_t Pixel(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

}  // namespace

struct GlyphCache::Entry {
  std::string key;
  int h = 0, opx = 0;
  Cell cells[kCount];
  Pair pairs[kCount * kCount];
  size_t bytes = 0;
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() {
    for (Cell& c : cells) SDL_FreeSurface(c.pic);
  }

  // Pens, the picture's width and the pen origin's column, as SDL_ttf lays
  // a line out: the box of every glyph and the pen's end, plus the outline.
  struct Layout {
    std::vector<int> pen;
    int w = 0, xstart = 0;
  };
  Layout Lay(const std::vector<int>& idx) const {
    Layout l;
    int x = 0, minx = 0, maxx = 0;
    for (int i : idx) {
      const Cell& c = cells[i];
      l.pen.push_back(x);
      minx = std::min(minx, x + c.gl);
      maxx = std::max(maxx, x + c.gl + c.gw);
      x += c.adv;
    }
    maxx = std::max(maxx, x);
    l.w = maxx - minx + (maxx > minx ? 2 * opx : 0);
    l.xstart = -minx + opx;
    return l;
  }
  // Which glyph reaches each column: its index, -1 for none, -2 - i for
  // glyphs i and i + 1 both; false when more reach one column. A glyph
  // reaches the outline's width (and a pixel more) past its box.
  bool Owners(const std::vector<int>& idx, const Layout& l, std::vector<int>& own) const {
    own.assign(size_t(l.w), -1);
    for (size_t i = 0; i < idx.size(); ++i) {
      const Cell& c = cells[idx[i]];
      const int x0 = std::max(0, l.xstart + l.pen[i] + c.gl - opx - 1);
      const int x1 = std::min(l.w, l.xstart + l.pen[i] + c.gl + c.gw + opx + 1);
      for (int x = x0; x < x1; ++x) {
        int& o = own[size_t(x)];
        if (o == -1) {
          o = int(i);
        } else if (o == int(i) - 1) {
          o = -2 - o;
        } else {
          return false;
        }
      }
    }
    return true;
  }

  const Cell& CellOf(int i, char ch, const Looks& looks) {
    Cell& c = cells[i];
    if (c.tried) return c;
    c.tried = true;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(looks.font, Uint32(static_cast<unsigned char>(ch)), &minx, &maxx, &miny, &maxy, &adv) != 0)
      return c;
    // Only glyphs inside the font's ascent and descent: then every text of
    // them is as high as one of them, and its rows lie where theirs do.
    const int top = TTF_FontAscent(looks.font) - maxy;
    if (top < 0 || top + (maxy - miny) > TTF_FontHeight(looks.font) || maxx <= minx) return c;
    c.gl = minx;
    c.gw = maxx - minx;
    c.adv = adv;
    c.left = -std::min(0, minx) + opx;
    ++g_fills;
    c.pic = looks.rasterise(std::string(1, ch));
    const int w = std::max(c.gl + c.gw, c.adv) - std::min(0, c.gl) + 2 * opx;
    if (!c.pic || c.pic->format->format != SDL_PIXELFORMAT_ARGB8888 || c.pic->h != h || c.pic->w != w) {
      SDL_FreeSurface(c.pic);
      c.pic = nullptr;
      return c;
    }
    bytes += size_t(c.pic->pitch) * size_t(c.pic->h);
    c.ok = true;
    return c;
  }

  // The pair rasterised; taken when all but the columns both reach is the
  // two cells side by side.
  const Pair& PairOf(int a, int b, const std::string& ab, const Looks& looks) {
    Pair& p = pairs[a * kCount + b];
    if (p.tried) return p;
    p.tried = true;
    const std::vector<int> idx{a, b};
    const Layout l = Lay(idx);
    std::vector<int> own;
    if (!Owners(idx, l, own)) return p;
    ++g_fills;
    SDL_Surface* pic = looks.rasterise(ab);
    if (!pic) return p;
    bool same = pic->format->format == SDL_PIXELFORMAT_ARGB8888 && pic->w == l.w && pic->h == h;
    int first = -1, last = -1;
    for (int x = 0; same && x < l.w; ++x) {
      const int o = own[size_t(x)];
      if (o < -1) {
        if (first < 0) first = x;
        last = x;
        continue;
      }
      const Cell* c = o == 0 ? &cells[a] : o == 1 ? &cells[b] : nullptr;
      const int u = c ? x - (l.xstart + l.pen[size_t(o)] - c->left) : -1;
      for (int y = 0; same && y < h; ++y) {
        const uint32_t want = c && u >= 0 && u < c->pic->w ? Pixel(c->pic, u, y) : looks.empty(y, h);
        same = Pixel(pic, x, y) == want;
      }
    }
    if (same && first >= 0) {
      p.j0 = first - l.xstart;
      p.jw = last - first + 1;
      p.cols.resize(size_t(p.jw) * size_t(h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < p.jw; ++x) p.cols[size_t(y * p.jw + x)] = Pixel(pic, first + x, y);
      bytes += p.cols.size() * sizeof(uint32_t);
    }
    SDL_FreeSurface(pic);
    p.ok = same;
    return p;
  }
};

namespace {
std::list<GlyphCache::Entry>& Entries() {
  static std::list<GlyphCache::Entry> entries;
  return entries;
}
}  // namespace

SDL_Surface* GlyphCache::Compose(const std::string& key, const std::string& text, const Looks& looks) {
  if (text.empty() || !looks.font || !looks.rasterise || !looks.empty) return nullptr;
  std::vector<int> idx;
  for (char ch : text) {
    const int i = IndexOf(ch);
    if (i < 0) return nullptr;
    idx.push_back(i);
  }
  std::list<Entry>& entries = Entries();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
  if (it == entries.end()) {
    entries.emplace_front();
    Entry& e = entries.front();
    e.key = key;
    e.opx = looks.outline;
    const int height = TTF_FontHeight(looks.font) + 2 * looks.outline;
    e.h = std::max(height, TTF_FontLineSkip(looks.font));
    while (entries.size() > kMaxLooks) entries.pop_back();
  } else if (it != entries.begin()) {
    entries.splice(entries.begin(), entries, it);
  }
  Entry& e = entries.front();
  // room made before it fills: it is the one in use
  while (entries.size() > 1 && bytes() > kMaxBytes) entries.pop_back();
  for (size_t i = 0; i < idx.size(); ++i)
    if (!e.CellOf(idx[i], text[i], looks).ok) return nullptr;
  for (size_t i = 0; i + 1 < idx.size(); ++i)
    if (!e.PairOf(idx[i], idx[i + 1], text.substr(i, 2), looks).ok) return nullptr;
  const Entry::Layout l = e.Lay(idx);
  std::vector<int> own;
  if (l.w <= 0 || !e.Owners(idx, l, own)) return nullptr;

  // Runs of columns from one source, then copied a row at a time.
  struct Run {
    int x0, n;
    const uint8_t* src;  // row 0 of the run's first column; null: empty
    int pitch;
  };
  std::vector<Run> runs;
  for (int x = 0; x < l.w;) {
    const int o = own[size_t(x)];
    int end = x + 1;
    while (end < l.w && own[size_t(end)] == o) ++end;
    if (o >= 0) {
      const Cell& c = e.cells[idx[size_t(o)]];
      const int shift = l.xstart + l.pen[size_t(o)] - c.left;  // cell column = x - shift
      const int a = std::max(x, shift), b = std::min(end, shift + c.pic->w);
      if (a > x) runs.push_back({x, a - x, nullptr, 0});
      if (b > a)
        runs.push_back({a, b - a, static_cast<const uint8_t*>(c.pic->pixels) + size_t(a - shift) * 4, c.pic->pitch});
      if (end > std::max(a, b)) runs.push_back({std::max(a, b), end - std::max(a, b), nullptr, 0});
    } else if (o == -1) {
      runs.push_back({x, end - x, nullptr, 0});
    } else {
      const int i = -2 - o;
      const Pair& p = e.pairs[idx[size_t(i)] * kCount + idx[size_t(i) + 1]];
      const int u = x - (l.xstart + l.pen[size_t(i)] + p.j0);
      if (u < 0 || u + (end - x) > p.jw) return nullptr;
      runs.push_back({x, end - x, reinterpret_cast<const uint8_t*>(p.cols.data() + u), p.jw * 4});
    }
    x = end;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, l.w, e.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  for (int y = 0; y < e.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    const uint32_t empty = looks.empty(y, e.h);
    for (const Run& r : runs) {
      if (r.src)
        std::memcpy(row + r.x0, r.src + size_t(y) * size_t(r.pitch), size_t(r.n) * 4);
      else
        std::fill(row + r.x0, row + r.x0 + r.n, empty);
    }
  }
  return out;
}

int64_t GlyphCache::fills() { return g_fills; }

size_t GlyphCache::bytes() {
  size_t n = 0;
  for (const Entry& e : Entries()) n += e.bytes;
  return n;
}

void GlyphCache::Clear() { Entries().clear(); }

}  // namespace eng
