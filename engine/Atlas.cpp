#include "engine/Atlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>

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

SDL_Surface* Read(const Info& info, int pixels) {
  SDL_Surface* s = nullptr;
  // Through ReadFile, so that the size limit and the refusal of special files hold for pictures too.
  std::optional<std::string> bytes = ReadFile(info.file);
  SDL_RWops* rw = bytes && bytes->size() <= size_t(INT_MAX) ? SDL_RWFromConstMem(bytes->data(), int(bytes->size()))
                                                             : nullptr;
  if (rw) {
    s = info.svg ? IMG_LoadSizedSVG_RW(rw, pixels, pixels) : IMG_Load_RW(rw, 0);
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
  return GetTexture(r, atlas, sprite, pixels, once);
}

const Texture* Atlas::GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int pixels,
                                 Kept& kept) {
  TextureCache& cache = r.textures();
  if (kept.generation == Generation() && kept.entry && kept.epoch == cache.epoch() &&
      kept.bucket == (kept.svg ? SizeBucket(pixels) : 0)) {
    const Texture& t = cache.Again(kept.entry);
    return t.tex ? &t : nullptr;
  }
  Info& info = Lookup(atlas, sprite);
  if (info.file.empty()) return nullptr;
  Refresh(kept, info);
  const int bucket = info.svg ? SizeBucket(pixels) : 0;
  std::string key;
  key.reserve(atlas.size() + sprite.size() + 16);
  key.append("atlas|").append(atlas).append(1, '|').append(sprite).append(1, '|').append(std::to_string(bucket));
  const Texture& t = cache.Get(key, [&] { return Read(info, bucket); }, &kept.entry);
  kept.epoch = cache.epoch();
  kept.bucket = bucket;
  return t.tex ? &t : nullptr;
}

void Atlas::ClearCache() {
  Infos().clear();
  BrokenLogged().clear();
  ++Generation();
}

}  // namespace eng
