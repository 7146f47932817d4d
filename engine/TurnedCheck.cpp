/*
 * Settles which code draws turned pictures by running SDL and a given routine over the same test
 * cases and comparing the pixels. TurnedFor restates an SDL copy in the routine's terms,
 * TurnedCopyAgrees does the comparison, and OwnTurnedCopy keeps its verdict in an atomic that
 * SetOwnTurnedCopy can overwrite.
 */
#include "engine/TurnedCheck.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/Debug.h"

namespace eng {

TurnedDraw TurnedFor(const uint32_t* src, const SDL_FRect& dst, double angle, bool flipY, const uint8_t mod[4]) {
  TurnedDraw d;
  d.src = src;
  // where the renderer puts it: its size in whole pixels, truncated
  d.w = int(dst.w);
  d.h = int(dst.h);
  d.at = {int(dst.x), int(dst.y)};
  // The centre comes from the untruncated size: a width of 31.5 gives w 31 but cx 15.75.
  d.cx = dst.w / 2.0f;
  d.cy = dst.h / 2.0f;
  d.angle = angle;
  d.flipY = flipY;
  std::copy(mod, mod + 4, d.mod);
  return d;
}

bool TurnedCopyAgrees(TurnedDrawFn draw, std::string* why) {
  constexpr int kW = 64, kH = 48, kPw = 23, kPh = 17;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  // The comparison treats the surface as one packed array, so a padded surface gets no renderer
  // and the result is false.
  SDL_Renderer* r = s && s->pitch == kW * 4 ? SDL_CreateSoftwareRenderer(s) : nullptr;
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, kPw, kPh, 32, SDL_PIXELFORMAT_ARGB8888);
  bool same = false;
  std::string differs = "no software renderer to compare with";
  if (r && pic) {
    // clear, opaque and half-covering texels of every colour, over a
    // background of every colour
    uint32_t seed = 0x2545F491u;
    // The fixed seed makes the same pictures on each run, so a mismatch can be reproduced.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto* p = static_cast<uint32_t*>(pic->pixels);
    for (int i = 0; i < kPw * kPh; ++i) {
      const uint32_t a = (i % 5 == 0) ? 0 : (i % 5 == 1) ? 255 : next() >> 24;
      p[size_t(i / kPw) * size_t(pic->pitch / 4) + size_t(i % kPw)] = a << 24 | (next() >> 8);
    }
    std::vector<uint32_t> background(size_t(kW) * kH);
    for (uint32_t& b : background) b = 0xFF000000u | (next() >> 8);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, pic);
    // Fractional corners exercise the truncation in TurnedFor, and the angles fall in three
    // different quadrants. None is a multiple of 90, which DrawTurned does not draw.
    struct Case {
      SDL_FRect dst;
      double angle;
      bool mirrored;
      uint8_t mod[4];
    } cases[] = {{{9.5f, 7.25f, 31.f, 22.f}, 33.3, false, {255, 255, 255, 255}},
                 {{20.f, 12.f, 19.f, 14.f}, 147.9, true, {200, 150, 255, 180}},
                 {{3.75f, 15.5f, 40.f, 29.f}, 290.5, false, {255, 255, 255, 120}}};
    same = tex != nullptr;
    if (tex) {
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    // rows packed: 64 pixels of four bytes need no padding
    auto* px = static_cast<uint32_t*>(s->pixels);
    const SDL_Rect whole{0, 0, kW, kH};
    std::vector<uint32_t> source, want;
    for (const Case& c : cases) {
      if (!same) break;
      // Fetched anew for each case, as the drawn size differs. TurnedSource puts back the render
      // target and the texture's settings when done.
      if (!TurnedSource(r, tex, int(c.dst.w), int(c.dst.h), source)) {
        same = false;
        break;
      }
      std::copy(background.begin(), background.end(), px);
      SDL_SetTextureColorMod(tex, c.mod[0], c.mod[1], c.mod[2]);
      SDL_SetTextureAlphaMod(tex, c.mod[3]);
      SDL_RenderCopyExF(r, tex, nullptr, &c.dst, c.angle, nullptr, c.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
      // SDL queues its drawing, so without the flush the pixels copied next might still be the
      // bare background.
      SDL_RenderFlush(r);
      want.assign(px, px + background.size());
      std::copy(background.begin(), background.end(), px);
      draw(TurnedFor(source.data(), c.dst, c.angle, c.mirrored, c.mod), px, s->pitch, whole);
      // The offset equals the size when nothing differs; otherwise it splits into column and row,
      // so 200 is reported as 8,3.
      const auto at = std::mismatch(want.begin(), want.end(), px).first - want.begin();
      if (size_t(at) == want.size()) continue;
      same = false;
      differs = Debug::Str("a picture turned ", c.angle, " degrees, pixel ", at % kW, ",", at / kW);
    }
    if (tex) SDL_DestroyTexture(tex);
  }
  if (why) *why = same ? "" : differs;
  if (pic) SDL_FreeSurface(pic);
  // The renderer goes before the surface it draws into.
  if (r) SDL_DestroyRenderer(r);
  if (s) SDL_FreeSurface(s);
  return same;
}

namespace {
// -1: not found yet
std::atomic<int> ownTurns{-1};
}  // namespace

bool OwnTurnedCopy() {
  int own = ownTurns.load();
  // Only -1 leads to the comparison, so a value set beforehand by SetOwnTurnedCopy skips it, and a
  // failed one is logged once rather than at every call.
  if (own >= 0) return own != 0;
  std::string why;
  own = TurnedCopyAgrees(DrawTurned, &why);
  if (!own) {
    SDL_version v{};
    SDL_GetVersion(&v);
    Debug::Log(Debug::Str("SDL ", int(v.major), ".", int(v.minor), ".", int(v.patch),
                          " turns a picture otherwise than our turned copy (", why, "): turned pictures are left to SDL"));
  }
  ownTurns.store(own);
  return own != 0;
}

void SetOwnTurnedCopy(bool on) { ownTurns.store(on ? 1 : 0); }

}  // namespace eng
