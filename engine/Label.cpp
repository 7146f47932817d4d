#include "engine/Label.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Debug.h"
#include "engine/Font.h"

namespace eng {
namespace {

constexpr int kMaxPixels = 1024;

uint32_t Pack(Color c) {
  return uint32_t(ColorByte(c.r)) << 24 | uint32_t(ColorByte(c.g)) << 16 | uint32_t(ColorByte(c.b)) << 8 |
         ColorByte(c.a);
}

void Prepare(TTF_Font* f, const char* script, bool rtl, Label::Align align) {
  TTF_SetFontScriptName(f, script);  // fails quietly without HarfBuzz
  TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontWrappedAlign(f, align == Label::Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                             : align == Label::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                            : TTF_WRAPPED_ALIGN_CENTER);
}

// The width in pixels of the widest line.
int WidestLine(TTF_Font* f, const std::string& text) {
  int widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    int w = 0, h = 0;
    if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    start = end + 1;
  }
  return widest;
}

}  // namespace

SDL_Surface* Label::Rasterise(int px, int wrapPx) const {
  bool rtl = false;
  const char* script = Fonts::DetectScript(text_, &rtl);
  TTF_Font* f = Fonts::Get(font_, px, 0, script);
  if (!f) return nullptr;
  Prepare(f, script, rtl, align_);
  SDL_Surface* fill = TTF_RenderUTF8_Blended_Wrapped(f, text_.c_str(), {255, 255, 255, 255}, Uint32(wrapPx));
  if (!fill) return nullptr;  // e.g. only spaces: nothing to show
  if (fill->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(fill, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(fill);
    if (!(fill = c)) return nullptr;
  }
  // Bake the colour (and gradient) into the glyphs; alpha stays for drawing.
  Color base = color();
  SDL_LockSurface(fill);
  for (int y = 0; y < fill->h; ++y) {
    Color c = gradient_ ? Lerp(top_, bottom_, fill->h > 1 ? float(y) / float(fill->h - 1) : 0.f) : Color::white();
    uint32_t r = ColorByte(c.r * base.r), g = ColorByte(c.g * base.g), b = ColorByte(c.b * base.b);
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(fill->pixels) + y * fill->pitch);
    for (int x = 0; x < fill->w; ++x) {
      uint32_t a = uint32_t(std::lround(float(row[x] >> 24) * Clamp01(c.a)));
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  SDL_UnlockSurface(fill);
  if (outline_ <= 0) return fill;

  int opx = std::max(1, int(std::lround(outline_ * float(px) / fontSize_)));
  TTF_Font* o = Fonts::Get(font_, px, opx, script);
  if (!o) return fill;
  Prepare(o, script, rtl, align_);
  SDL_Color oc{ColorByte(outlineColor_.r), ColorByte(outlineColor_.g), ColorByte(outlineColor_.b),
               ColorByte(outlineColor_.a)};
  SDL_Surface* out = TTF_RenderUTF8_Blended_Wrapped(o, text_.c_str(), oc, Uint32(wrapPx));
  if (!out) return fill;
  SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
  SDL_Rect dst{opx, opx, fill->w, fill->h};
  SDL_BlitSurface(fill, nullptr, out, &dst);
  SDL_FreeSurface(fill);
  return out;
}

int Label::FitPixels(int px, float pxPerUnit) const {
  if (maxWidth_ <= 0 || overflow_ != Overflow::Shrink) return px;
  TTF_Font* f = Fonts::Get(font_, px, 0, Fonts::DetectScript(text_));
  if (!f) return px;
  float limit = maxWidth_ * pxPerUnit;
  int w = WidestLine(f, text_) + 2 * int(std::ceil(outline_ * pxPerUnit));
  if (w <= limit || w <= 0) return px;
  return std::max(1, int(std::floor(float(px) * limit / float(w))));
}

Vec2 Label::printedSize() const {
  if (text_.empty() || fontSize_ <= 0) return {};
  float ppl = (IsInterfaceNode(this) ? Camera::ui() : Camera::board()).pixelsPerUnit();
  int px = std::min(kMaxPixels, int(std::lround(fontSize_ * ppl)));
  if (px < 1) return {};
  int wrapPx = maxWidth_ > 0 && overflow_ == Overflow::Wrap ? int(std::lround(maxWidth_ * ppl)) : 0;
  px = FitPixels(px, ppl);
  SDL_Surface* s = Rasterise(px, wrapPx);
  if (!s) return {};
  Vec2 size{float(s->w) / ppl, float(s->h) / ppl};
  SDL_FreeSurface(s);
  return size;
}

void Label::Draw(DrawContext& ctx) {
  if (text_.empty() || fontSize_ <= 0) return;
  float ppl = ctx.PixelsPerLocalUnit(this);
  int px = std::min(kMaxPixels, int(std::lround(fontSize_ * ppl)));
  if (px < 1 || ppl <= 0) return;
  int wrapPx = maxWidth_ > 0 && overflow_ == Overflow::Wrap ? int(std::lround(maxWidth_ * ppl)) : 0;
  px = FitPixels(px, ppl);
  std::string key = Debug::Str("text|", font_, "|", px, "|", wrapPx, "|", int(align_), "|", std::hex, Pack(color()) | 0xFF,
                               "|", gradient_ ? Pack(top_) : 0u, "|", gradient_ ? Pack(bottom_) : 0u, "|",
                               outline_ > 0 ? Pack(outlineColor_) : 0u, std::dec, "|", outline_ > 0 ? outline_ / fontSize_ : 0.f,
                               "|", text_);
  const Texture& t = ctx.renderer.textures().Get(key, [&] { return Rasterise(px, wrapPx); });
  if (!t.tex) return;
  float w = float(t.w) / ppl, h = float(t.h) / ppl;
  float x0 = align_ == Align::Left ? 0.f : align_ == Align::Right ? -w : -w / 2;
  std::vector<LocalVertex> v{{{x0, -h / 2}, {0, 1}}, {{x0 + w, -h / 2}, {1, 1}}, {{x0 + w, h / 2}, {1, 0}},
                             {{x0, h / 2}, {0, 0}}};
  static const std::vector<int> kQuad{0, 1, 2, 0, 2, 3};
  DrawLocal(ctx, t.tex, v, kQuad, false);
}

std::string FormatNumber(int64_t value, NumberFormat format) {
  bool neg = value < 0;
  uint64_t mag = neg ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  std::string digits = std::to_string(mag);
  bool group = format == NumberFormat::Thousands || format == NumberFormat::SignedThousands;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (group && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  bool signedFmt = format == NumberFormat::Signed || format == NumberFormat::SignedThousands;
  if (neg) return "-" + out;
  if (signedFmt && value > 0) return "+" + out;
  return out;
}

std::string FormatDuration(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  char buf[48];
  if (h > 0)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", (long long)h, (long long)m, (long long)s);
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)m, (long long)s);
  return buf;
}

}  // namespace eng
