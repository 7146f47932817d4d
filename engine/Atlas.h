#pragma once
// Sprite atlases: folders of pictures under <resource root>/Art/<Atlas>/, one
// file per sprite, <sprite>.svg (preferred) or <sprite>.png. SVG pictures are
// rasterised once per size bucket, so a sprite stays sharp at the size it is
// drawn, and a stretched one at its drawn width and height; textures are
// cached by (atlas, sprite, buckets) in the renderer.
#include <cstdint>
#include <string>

#include "engine/Math.h"

struct SDL_Surface;

namespace eng {

class Renderer;
struct Texture;

class Atlas {
 public:
  // The picture's file, or "" when the atlas has no such sprite.
  static std::string FindFile(const std::string& atlas, const std::string& sprite);
  static bool Has(const std::string& atlas, const std::string& sprite);
  // The picture's own size in pixels; {0, 0} when missing or unreadable.
  static Vec2 NaturalSize(const std::string& atlas, const std::string& sprite);
  // The size a picture wanted at `pixels` (its larger side) is rasterised at.
  static int SizeBucket(int pixels);
  // A new surface with the picture, its larger side about `pixels` for SVG
  // (PNG at its own size); nullptr when missing or broken (logged once).
  static SDL_Surface* LoadSurface(const std::string& atlas, const std::string& sprite, int pixels);
  // The texture of the current renderer, or nullptr when missing: the caller
  // draws the placeholder (Renderer::NoteMissing logs it once).
  static const Texture* GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int pixels);
  // The size an SVG is rasterised at: `w` its larger side (h 0, its own
  // shape) or `w` x `h` (stretched); {0, 0} for a PNG, kept at its own size.
  struct Raster {
    int w = 0, h = 0;
    bool operator==(const Raster&) const = default;
  };
  // For a picture drawn `w` x `h` pixels (h 0: its larger side `w`): drawn
  // in its own shape, the bucket of its larger side; stretched, a bucket for
  // each side, so that a thin beam is not rasterised as a square.
  static Raster RasterSize(Vec2 natural, int w, int h);
  // What a drawable keeps of its picture's look-ups, so that each frame does
  // not build their keys again; forget it (Kept{}) when the picture changes.
  struct Kept {
    uint64_t generation = 0;  // of the file look-ups (ClearCache), 0: nothing kept
    bool svg = false;
    bool sized = false;
    Vec2 natural{};
    const void* entry = nullptr;  // the texture's place in the cache
    uint64_t epoch = 0;           // the cache's epoch then
    Raster raster;
  };
  static Vec2 NaturalSize(const std::string& atlas, const std::string& sprite, Kept& kept);
  // Has, known at once where `kept` already holds a look-up of the file.
  static bool Has(const std::string& atlas, const std::string& sprite, const Kept& kept);
  static const Texture* GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int pixels,
                                   Kept& kept);
  // Drawn `w` x `h` pixels (h 0: its larger side `w`).
  static const Texture* GetTexture(Renderer& r, const std::string& atlas, const std::string& sprite, int w, int h,
                                   Kept& kept);
  // Forgets file look-ups and sizes (after art changed on disk; tests).
  static void ClearCache();
};

}  // namespace eng
