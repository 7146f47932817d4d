#include "engine/Atlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <climits>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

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

std::map<std::string, Info>& Infos() {
  static std::map<std::string, Info> m;
  return m;
}
std::set<std::string>& BrokenLogged() {
  static std::set<std::string> s;
  return s;
}

bool SafeName(const std::string& s) {
  return !s.empty() && s.find("..") == std::string::npos && s.find('\\') == std::string::npos && s[0] != '/';
}

Info& Lookup(const std::string& atlas, const std::string& sprite) {
  std::string key = atlas + "/" + sprite;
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
  Info& info = Lookup(atlas, sprite);
  if (info.file.empty()) return nullptr;
  int bucket = info.svg ? SizeBucket(pixels) : 0;
  std::string key = Debug::Str("atlas|", atlas, "|", sprite, "|", bucket);
  const Texture& t = r.textures().Get(key, [&] { return Read(info, bucket); });
  return t.tex ? &t : nullptr;
}

void Atlas::ClearCache() {
  Infos().clear();
  BrokenLogged().clear();
}

}  // namespace eng
