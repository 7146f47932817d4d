#include "engine/Atlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/Debug.h"
#include "engine/Render.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

struct Info {
  std::string file;  // "" missing
  bool svg = false;
  bool sized = false;
  Vec2 natural{};
};

// Node-based: an Info stays where it is as others are added.
std::unordered_map<std::string, Info>& Infos() {
  static std::unordered_map<std::string, Info> m;
  return m;
}
uint64_t& Generation() {
  static uint64_t g = 1;
  return g;
}
std::set<std::string>& BrokenLogged() {
  static std::set<std::string> s;
  return s;
}

bool SafeName(const std::string& s) {
  return !s.empty() && s.find("..") == std::string::npos && s.find('\\') == std::string::npos && s[0] != '/';
}

Info& Lookup(const std::string& atlas, const std::string& sprite) {
  // one key's room, reused: a look-up allocates nothing once warm
  thread_local std::string key;
  key.assign(atlas).append(1, '/').append(sprite);
  auto it = Infos().find(key);
  if (it != Infos().end()) return it->second;
  Info info;
  if (SafeName(atlas) && SafeName(sprite)) {
    fs::path dir = fs::path(Resources::Root()) / "Art" / atlas;
    std::error_code ec;
    for (const char* ext : {".svg", ".png"}) {
      fs::path p = dir / (sprite + ext);
      if (fs::is_regular_file(p, ec)) {
        info.file = p.string();
        info.svg = std::string(ext) == ".svg";
        break;
      }
    }
  }
  return Infos().emplace(key, info).first->second;
}

SDL_Surface* ToArgb(SDL_Surface* s) {
  if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

// The SVG's text made to rasterise at exactly w x h, stretched as a drawn copy of
// it would be: its root's size set to that, its view box mapped onto it whole.
// Empty when its root cannot be read so (no view box to map, or a view box of
// another shape than its size, whose letterbox a stretch would keep).
std::string Stretched(const std::string& svg, int w, int h) {
  size_t at = 0;
  for (;;) {
    at = svg.find("<svg", at);
    if (at == std::string::npos) return {};
    const char next = at + 4 < svg.size() ? svg[at + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/') break;
    at += 4;
  }
  // the root's tag, quotes minded
  size_t end = at + 4;
  for (char quote = 0; end < svg.size(); ++end) {
    const char c = svg[end];
    if (quote) quote = c == quote ? 0 : quote;
    else if (c == '"' || c == '\'') quote = c;
    else if (c == '>') break;
  }
  if (end >= svg.size()) return {};
  std::string tag = svg.substr(at + 4, end - at - 4);
  const bool selfClosed = !tag.empty() && tag.back() == '/';
  if (selfClosed) tag.pop_back();
  // each attribute of the root: name and value
  std::vector<std::pair<std::string, std::string>> attrs;
  for (size_t i = 0; i < tag.size();) {
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size()) break;
    const size_t n0 = i;
    while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string name = tag.substr(n0, i - n0);
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') return {};
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return {};
    const char q = tag[i++];
    const size_t v0 = i;
    while (i < tag.size() && tag[i] != q) ++i;
    if (i >= tag.size()) return {};
    attrs.emplace_back(std::move(name), tag.substr(v0, i - v0));
    ++i;
  }
  auto value = [&](const char* name) -> const std::string* {
    for (const auto& [n, v] : attrs)
      if (n == name) return &v;
    return nullptr;
  };
  const std::string* box = value("viewBox");
  if (!box) return {};
  float bx = 0, by = 0, bw = 0, bh = 0;
  if (std::sscanf(box->c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &bx, &by, &bw, &bh) != 4 || bw <= 0 || bh <= 0) return {};
  const std::string* pa = value("preserveAspectRatio");
  if (!(pa && pa->rfind("none", 0) == 0)) {
    // the picture's own size shows the view box whole only when of its shape
    const std::string *sw = value("width"), *sh = value("height");
    if (sw || sh) {
      float ow = 0, oh = 0;
      char unit = 0;
      if (!sw || !sh || std::sscanf(sw->c_str(), "%f%c", &ow, &unit) < 1 || (unit && unit != 'p') ||
          std::sscanf(sh->c_str(), "%f%c", &oh, &(unit = 0)) < 1 || (unit && unit != 'p') || ow <= 0 || oh <= 0)
        return {};
      if (std::fabs(ow * bh - oh * bw) > 1e-3f * ow * bh) return {};
    }
  }
  std::string out = svg.substr(0, at + 4);
  for (const auto& [n, v] : attrs)
    if (n != "width" && n != "height" && n != "preserveAspectRatio") out.append(" ").append(n).append("=\"").append(v).append("\"");
  out.append(" width=\"").append(std::to_string(w)).append("\" height=\"").append(std::to_string(h));
  out.append("\" preserveAspectRatio=\"none\"").append(selfClosed ? "/" : "");
  out.append(svg, end, std::string::npos);
  return out;
}

// `w` x `h` (both > 0): an SVG stretched to that; else its larger side about
// `w` (0: its own size).
SDL_Surface* Read(const Info& info, int w, int h = 0) {
  SDL_Surface* s = nullptr;
  // Through ReadFile, so that the size limit and the refusal of special files hold for pictures too.
  std::optional<std::string> bytes = ReadFile(info.file);
  if (bytes && info.svg && w > 0 && h > 0) {
    std::string stretched = Stretched(*bytes, w, h);
    if (stretched.empty()) {  // drawn stretched from its own shape
      w = std::max(w, h);
      h = 0;
    }
    else bytes = std::move(stretched);
  }
  SDL_RWops* rw = bytes && bytes->size() <= size_t(INT_MAX) ? SDL_RWFromConstMem(bytes->data(), int(bytes->size()))
                                                             : nullptr;
  if (rw) {
    s = !info.svg ? IMG_Load_RW(rw, 0) : h > 0 ? IMG_LoadSizedSVG_RW(rw, 0, 0) : IMG_LoadSizedSVG_RW(rw, w, w);
    SDL_RWclose(rw);
  } else {
    SDL_SetError("not readable");
  }
  if (!s && BrokenLogged().insert(info.file).second)
    Debug::LogError(Debug::Str("cannot read the picture ", info.file, ": ", SDL_GetError()));
  return ToArgb(s);
}

}  // namespace

std::string Atlas::FindFile(const std::string& atlas, const std::string& sprite) { return Lookup(atlas, sprite).file; }
bool Atlas::Has(const std::string& atlas, const std::string& sprite) { return !Lookup(atlas, sprite).file.empty(); }

Vec2 Atlas::NaturalSize(const std::string& atlas, const std::string& sprite) {
  Info& info = Lookup(atlas, sprite);
  if (info.file.empty()) return {};
  if (!info.sized) {
    info.sized = true;
    if (SDL_Surface* s = Read(info, 0)) {
      info.natural = {float(s->w), float(s->h)};
      SDL_FreeSurface(s);
    }
  }
  return info.natural;
}

namespace {
// What `kept` holds is of the current look-ups from here on.
void Refresh(Atlas::Kept& kept, const Info& info) {
  if (kept.generation != Generation()) kept = {};
  kept.generation = Generation();
  kept.svg = info.svg;
}
}  // namespace

bool Atlas::Has(const std::string& atlas, const std::string& sprite, const Kept& kept) {
  // only a file found is kept
  return kept.generation == Generation() || Has(atlas, sprite);
}

Vec2 Atlas::NaturalSize(const std::string& atlas, const std::string& sprite, Kept& kept) {
  if (kept.generation == Generation() && kept.sized) return kept.natural;
  const Vec2 n = NaturalSize(atlas, sprite);
  const Info& info = Lookup(atlas, sprite);
  if (info.file.empty()) return n;
  Refresh(kept, info);
  kept.sized = true;
  kept.natural = n;
  return n;
}

int Atlas::SizeBucket(int pixels) {
  constexpr int kMin = 16, kMax = 2048;
  if (pixels <= kMin) return kMin;
  if (pixels >= kMax) return kMax;
  // Four steps an octave: at most ~19% larger than asked.
  int octave = 1;
  while (octave * 2 <= pixels) octave *= 2;
  int step = std::max(4, octave / 4);
  return (pixels + step - 1) / step * step;
}

SDL_Surface* Atlas::LoadSurface(const std::string& atlas, const std::string& sprite, int pixels) {
  Info& info = Lookup(atlas, sprite);
  if (info.file.empty()) return nullptr;
  return Read(info, info.svg ? SizeBucket(pixels) : 0);
}

const Texture* Atlas::GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int pixels) {
  Kept once;
  return GetTexture(r, atlas, sprite, pixels, 0, once);
}

const Texture* Atlas::GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int pixels,
                                 Kept& kept) {
  return GetTexture(r, atlas, sprite, pixels, 0, kept);
}

Atlas::Raster Atlas::RasterSize(Vec2 natural, int w, int h) {
  if (h <= 0 || natural.x <= 0 || natural.y <= 0) return {SizeBucket(w), 0};
  // drawn in its own shape (within a pixel's rounding of the larger side):
  // the larger side's bucket, as a picture drawn to one size is
  const float sx = float(w) / natural.x, sy = float(h) / natural.y;
  const float big = std::max(sx, sy), small = std::min(sx, sy);
  if ((big - small) * std::max(natural.x, natural.y) <= 1.f) return {SizeBucket(std::max(w, h)), 0};
  return {SizeBucket(w), SizeBucket(h)};
}

const Texture* Atlas::GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int w, int h,
                                 Kept& kept) {
  TextureCache& cache = r.textures();
  if (kept.generation == Generation() && kept.entry && kept.epoch == cache.epoch()) {
    const Raster want = kept.svg ? RasterSize(kept.natural, w, h) : Raster{};
    if (kept.raster == want) {
      const Texture& t = cache.Again(kept.entry);
      return t.tex ? &t : nullptr;
    }
  }
  Info& info = Lookup(atlas, sprite);
  if (info.file.empty()) return nullptr;
  if (h > 0 && info.svg) NaturalSize(atlas, sprite, kept);
  Refresh(kept, info);
  const Raster raster = info.svg ? RasterSize(h > 0 ? info.natural : Vec2{}, w, h) : Raster{};
  std::string key;
  key.reserve(atlas.size() + sprite.size() + 24);
  key.append("atlas|").append(atlas).append(1, '|').append(sprite).append(1, '|').append(std::to_string(raster.w));
  if (raster.h > 0) key.append(1, 'x').append(std::to_string(raster.h));
  const Texture& t = cache.Get(key, [&] { return Read(info, raster.w, raster.h); }, &kept.entry);
  kept.epoch = cache.epoch();
  kept.raster = raster;
  return t.tex ? &t : nullptr;
}

void Atlas::ClearCache() {
  Infos().clear();
  BrokenLogged().clear();
  ++Generation();
}

}  // namespace eng
