#include "engine/Label.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/GlyphCache.h"
#include "engine/LineBreak.h"
#include "engine/Redraw.h"
#include "engine/Time.h"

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

size_t NextChar(const std::string& s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t AdvanceChars(const std::string& s, size_t i, size_t end, int count) {
  for (; count > 0 && i < end; --count) i = NextChar(s, i);
  return std::min(i, end);
}

int Width(TTF_Font* f, const std::string& s, size_t begin, size_t end) {
  if (end <= begin) return 0;
  int w = 0, h = 0;
  return TTF_SizeUTF8(f, s.substr(begin, end - begin).c_str(), &w, &h) == 0 ? w : 0;
}

struct Line {
  size_t begin, end;  // bytes of the shown text
};

// Lines broken where the text may break (engine/LineBreak.h), and inside a
// piece too long for a line only as a last resort; the surface is then drawn
// with these breaks, so a point maps back.
std::vector<Line> LayOut(TTF_Font* f, const std::string& s, int wrapPx) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start <= s.size()) {
    size_t parEnd = std::min(s.find('\n', start), s.size());
    const std::vector<LineBreak> breaks = wrapPx > 0 ? LineBreaks(s, start, parEnd) : std::vector<LineBreak>{};
    size_t pos = start, next = 0;
    do {
      int extent = 0, count = 0;
      std::string rest = s.substr(pos, parEnd - pos);
      if (wrapPx <= 0 || rest.empty() || TTF_MeasureUTF8(f, rest.c_str(), wrapPx, &extent, &count) != 0 ||
          AdvanceChars(s, pos, parEnd, count) >= parEnd) {
        lines.push_back({pos, parEnd});
        break;
      }
      size_t fit = AdvanceChars(s, pos, parEnd, count);
      const LineBreak* best = nullptr;
      while (next < breaks.size() && breaks[next].end <= pos) ++next;
      for (size_t k = next; k < breaks.size() && breaks[k].end <= fit; ++k) best = &breaks[k];
      if (best) {
        lines.push_back({pos, best->end});
        pos = best->next;
      } else {
        if (fit == pos) fit = NextChar(s, pos);
        lines.push_back({pos, fit});
        pos = fit;
      }
    } while (pos < parEnd);
    start = parEnd + 1;
  }
  return lines;
}

// The width in pixels of the widest piece no line may split.
int WidestPiece(TTF_Font* f, const std::string& s) {
  int widest = 0;
  for (const auto& [b, e] : UnbreakablePieces(s)) widest = std::max(widest, Width(f, s, b, e));
  return widest;
}

std::string Joined(const std::string& s, const std::vector<Line>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out.append(s, lines[i].begin, lines[i].end - lines[i].begin);
  }
  return out;
}

int LineOffset(Label::Align align, int surfaceW, int lineW) {
  return align == Label::Align::Left ? 0 : align == Label::Align::Right ? surfaceW - lineW : (surfaceW - lineW) / 2;
}

struct PixelRect {
  int x0, y0, x1, y1;
  bool Has(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

}  // namespace

MarkedText ParseLinks(std::string_view in) {
  static constexpr std::string_view kOpen = "[url=", kClose = "[/url]";
  MarkedText out;
  size_t pos = 0;
  while (pos < in.size()) {
    size_t open = in.find(kOpen, pos);
    if (open == std::string_view::npos) break;
    size_t addrEnd = in.find(']', open + kOpen.size());
    size_t close = addrEnd == std::string_view::npos ? addrEnd : in.find(kClose, addrEnd + 1);
    if (close == std::string_view::npos) {
      Debug::LogWarning("Label: a link's markup is not closed; its text is shown as it stands");
      break;
    }
    out.shown.append(in.substr(pos, open - pos));
    TextLink link{out.shown.size(), 0, std::string(in.substr(open + kOpen.size(), addrEnd - open - kOpen.size()))};
    out.shown.append(in.substr(addrEnd + 1, close - addrEnd - 1));
    link.end = out.shown.size();
    if (!link.url.empty() && link.end > link.begin) out.links.push_back(std::move(link));
    pos = close + kClose.size();
  }
  if (pos < in.size()) out.shown.append(in.substr(pos));
  return out;
}

void Label::SetRaw(std::string t) {
  text_ = std::move(t);
  marked_ = text_.find("[url=") != std::string::npos;
  links_.clear();
  shown_.clear();
  if (!marked_) return;
  MarkedText m = ParseLinks(text_);
  shown_ = std::move(m.shown);
  links_ = std::move(m.links);
}

SDL_Surface* Label::Rasterise(int px, int wrapPx) const {
  ++rasterisations_;
  return RasteriseText(shownText(), px, wrapPx, true);
}

SDL_Surface* Label::RasteriseText(const std::string& text, int px, int wrapPx, bool links) const {
  bool rtl = false;
  const char* script = Fonts::DetectScript(text, &rtl);
  TTF_Font* f = Fonts::Get(font_, px, 0, script);
  if (!f) return nullptr;
  Prepare(f, script, rtl, align_);
  // With links the lines are broken here, so the links' places are known.
  std::vector<Line> lines;
  std::string drawn;
  // Wrapped text too, so that the lines drawn are the lines its fit measured.
  const bool laidOut = (links && !links_.empty()) || wrapPx > 0;
  if (laidOut) {
    lines = LayOut(f, text, wrapPx);
    drawn = Joined(text, lines);
  }
  SDL_Surface* fill = TTF_RenderUTF8_Blended_Wrapped(f, laidOut ? drawn.c_str() : text.c_str(), {255, 255, 255, 255}, 0);
  if (!fill) return nullptr;  // e.g. only spaces: nothing to show
  if (fill->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(fill, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(fill);
    if (!(fill = c)) return nullptr;
  }
  // Where the links are drawn, with an underline a little below the baseline.
  std::vector<PixelRect> linkRects, underlines;
  const int skip = std::max(1, TTF_FontLineSkip(f)), ascent = TTF_FontAscent(f);
  const int thick = std::max(1, px / 16);
  for (size_t i = 0; links && !links_.empty() && i < lines.size(); ++i) {
    const Line& ln = lines[i];
    const int off = LineOffset(align_, fill->w, Width(f, text, ln.begin, ln.end));
    const int y0 = int(i) * skip;
    for (const TextLink& l : links_) {
      size_t b = std::max(ln.begin, l.begin), e = std::min(ln.end, l.end);
      if (b >= e) continue;
      const int x0 = off + Width(f, text, ln.begin, b), x1 = off + Width(f, text, ln.begin, e);
      linkRects.push_back({x0, y0, x1, y0 + skip});
      const int uy = y0 + ascent + std::max(1, px / 12);
      underlines.push_back({x0, uy, x1, uy + thick});
    }
  }
  auto in = [](const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
      if (r.Has(x, y)) return true;
    return false;
  };
  // Bake the colour (and gradient) into the glyphs; alpha stays for drawing.
  Color base = color();
  // a glyph's coverage to its alpha, for each of the 256 coverages: worked
  // out again only when a row's alpha differs from the row before
  uint32_t alphaOf[256];
  float tableAlpha = -1;
  SDL_LockSurface(fill);
  for (int y = 0; y < fill->h; ++y) {
    const Color c = RowColour(y, fill->h);
    uint32_t r = ColorByte(c.r * base.r), g = ColorByte(c.g * base.g), b = ColorByte(c.b * base.b);
    uint32_t lr = ColorByte(linkColor_.r), lg = ColorByte(linkColor_.g), lb = ColorByte(linkColor_.b);
    const float alpha = Clamp01(c.a);
    if (alpha != tableAlpha) {
      tableAlpha = alpha;
      for (int i = 0; i < 256; ++i) alphaOf[i] = uint32_t(std::lround(float(i) * alpha));
    }
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(fill->pixels) + y * fill->pitch);
    for (int x = 0; x < fill->w; ++x) {
      if (!linkRects.empty() && in(linkRects, x, y)) {
        const float glyph = in(underlines, x, y) ? 255.f : float(row[x] >> 24);
        uint32_t a = uint32_t(std::lround(glyph * Clamp01(c.a * linkColor_.a)));
        row[x] = a << 24 | lr << 16 | lg << 8 | lb;
        continue;
      }
      row[x] = alphaOf[row[x] >> 24] << 24 | r << 16 | g << 8 | b;
    }
  }
  SDL_UnlockSurface(fill);
  if (outline_ <= 0) return fill;

  const int opx = OutlinePixels(px);
  TTF_Font* o = Fonts::Get(font_, px, opx, script);
  if (!o) return fill;
  Prepare(o, script, rtl, align_);
  SDL_Color oc{ColorByte(outlineColor_.r), ColorByte(outlineColor_.g), ColorByte(outlineColor_.b),
               ColorByte(outlineColor_.a)};
  SDL_Surface* out = TTF_RenderUTF8_Blended_Wrapped(o, laidOut ? drawn.c_str() : text.c_str(), oc, 0);
  if (!out) return fill;
  // (the glyph cache's pictures rest on this blend leaving the outline as
  // it is where the fill has no alpha)
  SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
  SDL_Rect dst{opx, opx, fill->w, fill->h};
  SDL_BlitSurface(fill, nullptr, out, &dst);
  SDL_FreeSurface(fill);
  return out;
}

int Label::OutlinePixels(int px) const {
  return outline_ > 0 ? std::max(1, int(std::lround(outline_ * float(px) / fontSize_))) : 0;
}

std::string Label::LooksKey(int px, int wrapPx, uint32_t colour) const {
  return Debug::Str("text|", font_, "|", px, "|", wrapPx, "|", int(align_), "|", std::hex, colour, "|",
                    gradient_ ? Pack(top_) : 0u, "|", gradient_ ? Pack(bottom_) : 0u, "|",
                    outline_ > 0 ? Pack(outlineColor_) : 0u, std::dec, "|", outline_ > 0 ? outline_ / fontSize_ : 0.f,
                    "|", Pack(linkColor_), "|");
}

SDL_Surface* Label::Picture(int px, int wrapPx, bool counting) const {
  if (counting)
    if (SDL_Surface* s = Composed(px, wrapPx)) return s;
  return Rasterise(px, wrapPx);
}

SDL_Surface* Label::Composed(int px, int wrapPx) const {
  if (marked_ || wrapPx > 0) return nullptr;
  GlyphCache::Looks looks;
  looks.font = Fonts::Get(font_, px, 0, "Latn");
  looks.outline = OutlinePixels(px);
  looks.rasterise = [this, px](const std::string& t) { return RasteriseText(t, px, 0, false); };
  const Color base = color();
  const uint32_t outlineBg =
      uint32_t(ColorByte(outlineColor_.r)) << 16 | uint32_t(ColorByte(outlineColor_.g)) << 8 | ColorByte(outlineColor_.b);
  // where no glyph reaches: the outline's colour, or the fill's for the row,
  // with no alpha
  looks.empty = [&, base, outlineBg](int y, int h) -> uint32_t {
    if (looks.outline > 0) return outlineBg;
    const Color c = RowColour(y, h);
    return uint32_t(ColorByte(c.r * base.r)) << 16 | uint32_t(ColorByte(c.g * base.g)) << 8 | ColorByte(c.b * base.b);
  };
  return GlyphCache::Compose(LooksKey(px, 0, Pack(base) | 0xFF), text_, looks);
}

SDL_Surface* Label::TestPicture(int px, bool composed) const {
  const int wrapPx = Fit(px, TextPixelsPerUnit()).wrapPx;
  return composed ? Composed(px, wrapPx) : Rasterise(px, wrapPx);
}

// Lines wrap short of the width by the outline drawn on both sides.
int Label::WrapPixels(float pxPerUnit) const {
  if (maxWidth_ <= 0) return 0;
  return std::max(1, int(std::lround(maxWidth_ * pxPerUnit)) - 2 * int(std::ceil(outline_ * pxPerUnit)));
}

Label::Fitted Label::Fit(int px, float pxPerUnit) const {
  if (maxWidth_ <= 0 && maxHeight_ <= 0) return {px, 0};
  FitMemo& m = fit_;
  if (m.px == px && m.pxPerUnit == pxPerUnit && m.width == maxWidth_ && m.height == maxHeight_ &&
      m.overflow == overflow_ && m.outline == outline_ && m.font == font_ && m.text == text_)
    return m.fitted;
  m = {text_, font_, px, FitBox(px, pxPerUnit), pxPerUnit, maxWidth_, maxHeight_, outline_, overflow_};
  return m.fitted;
}

float Label::LaidOutScale(float pxPerUnit) {
  const float h = Screen::viewport().h;
  return h > 0 && h < float(Screen::kDefaultHeight) ? pxPerUnit * float(Screen::kDefaultHeight) / h : pxPerUnit;
}

float Label::TextPixelsPerUnit() const {
  return LaidOutScale((IsInterfaceNode(this) ? Camera::ui() : Camera::board()).pixelsPerUnit());
}

float Label::LegibleFloor(float fontSize) {
  // 10 px at 540x960, where the interface's 1280 units are 960 pixels
  constexpr float kSmallestUnits = 10.f * Camera::kUiHeight / float(Screen::kDefaultHeight);
  return std::min(fontSize, std::max(0.6f * fontSize, kSmallestUnits));
}

// The largest size from the design size down to the legible floor at which
// the text fits: on one line (a shrinking label's first choice, unless its
// box has room for more lines at a larger size), else wrapped at its box's
// width, no piece wider than the box. A text that fits neither way is drawn
// at the floor, wrapped where two lines have room.
Label::Fitted Label::FitBox(int px, float pxPerUnit) const {
  const std::string& text = shownText();
  const char* script = Fonts::DetectScript(text);
  const int pad = 2 * int(std::ceil(outline_ * pxPerUnit));
  const float width = maxWidth_ * pxPerUnit, height = maxHeight_ * pxPerUnit;
  const float floorUnits = IsInterfaceNode(this) ? LegibleFloor(fontSize_) : 0.6f * fontSize_;
  const int lowest = std::clamp(int(std::ceil(floorUnits / std::max(fontSize_, 1e-3f) * float(px) - 1e-3f)), 1, px);
  const int wrapPx = WrapPixels(pxPerUnit);
  auto blockHeight = [&](TTF_Font* f, int lines) {
    return (lines - 1) * std::max(1, TTF_FontLineSkip(f)) + TTF_FontHeight(f) + pad;
  };
  auto oneLine = [&](int p) {
    TTF_Font* f = Fonts::Get(font_, p, 0, script);
    if (!f) return true;
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    return (width <= 0 || float(WidestLine(f, text) + pad) <= width) &&
           (height <= 0 || float(blockHeight(f, lines)) <= height);
  };
  auto wrapped = [&](int p) {
    TTF_Font* f = Fonts::Get(font_, p, 0, script);
    if (!f) return true;
    return float(WidestPiece(f, text) + pad) <= width &&
           (height <= 0 || float(blockHeight(f, int(LayOut(f, text, wrapPx).size()))) <= height);
  };
  // the largest size in [lowest, px] passing `fits` (which holds below a size
  // where it holds, near enough), or 0
  auto largest = [&](const auto& fits) {
    if (fits(px)) return px;
    int lo = lowest, hi = px - 1;
    if (lo > hi || !fits(lo)) return 0;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (fits(mid)) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  const bool mayWrap = width > 0;
  const int single = overflow_ == Overflow::Shrink || !mayWrap ? largest(oneLine) : 0;
  // without a height the box says nothing of room for more lines: one line
  // while it stays legible
  if (single && (height <= 0 || single == px)) return {single, 0};
  if (!mayWrap) return {lowest, 0};
  // with room for more lines, the larger of the two
  if (const int p = largest(wrapped); p > single) return {p, wrapPx};
  if (single) return {single, 0};
  TTF_Font* f = Fonts::Get(font_, lowest, 0, script);
  const bool twoLines = height <= 0 || !f || float(blockHeight(f, 2)) <= height;
  return {lowest, twoLines || overflow_ == Overflow::Wrap ? wrapPx : 0};
}

float Label::shownFontSize() const {
  const float ppl = TextPixelsPerUnit();
  const int px = std::min(kMaxPixels, int(std::lround(fontSize_ * ppl)));
  if (px < 1 || ppl <= 0) return 0;
  return float(Fit(px, ppl).px) / ppl;
}

Label::AtFloor Label::MeasureAtFloor() const {
  const float ppl = TextPixelsPerUnit();
  const int px = int(std::lround(LegibleFloor(fontSize_) * ppl));
  const std::string& text = shownText();
  TTF_Font* f = px >= 1 ? Fonts::Get(font_, std::min(px, kMaxPixels), 0, Fonts::DetectScript(text)) : nullptr;
  if (!f) return {};
  const float pad = 2 * std::ceil(outline_ * ppl);
  return {(float(WidestPiece(f, text)) + pad) / ppl, (float(TTF_FontHeight(f)) + pad) / ppl};
}

Vec2 Label::printedSize() const {
  if (shownText().empty() || fontSize_ <= 0) return {};
  float ppl = TextPixelsPerUnit();
  int px = std::min(kMaxPixels, int(std::lround(fontSize_ * ppl)));
  if (px < 1) return {};
  // measured once for each look and scale: it takes a whole rasterisation
  if (measured_.looks == looks_ && measured_.ppl == ppl) return measured_.size;
  const Fitted fit = Fit(px, ppl);
  SDL_Surface* s = Picture(fit.px, fit.wrapPx, counting_);
  Vec2 size;
  if (s) size = {float(s->w) / ppl, float(s->h) / ppl};
  SDL_FreeSurface(s);
  measured_ = {looks_, ppl, size};
  return size;
}

Rect Label::printedRect() const {
  const Vec2 size = printedSize();
  const float x0 = align_ == Align::Left ? 0.f : align_ == Align::Right ? -size.x : -size.x / 2;
  return {x0, -size.y / 2, size.x, size.y};
}

int Label::CharacterAt(Vec2 local) const {
  const std::string& text = shownText();
  if (text.empty() || fontSize_ <= 0) return -1;
  float ppl = TextPixelsPerUnit();
  int px = std::min(kMaxPixels, int(std::lround(fontSize_ * ppl)));
  if (px < 1 || ppl <= 0) return -1;
  const Fitted fit = Fit(px, ppl);
  const int wrapPx = fit.wrapPx;
  px = fit.px;
  // The drawn surface gives the block's exact size (outline included).
  SDL_Surface* s = Rasterise(px, wrapPx);
  if (!s) return -1;
  const int sw = s->w, sh = s->h;
  SDL_FreeSurface(s);
  bool rtl = false;
  const char* script = Fonts::DetectScript(text, &rtl);
  TTF_Font* f = Fonts::Get(font_, px, 0, script);
  if (!f) return -1;
  Prepare(f, script, rtl, align_);
  const int opx = OutlinePixels(px);
  const float w = float(sw) / ppl, h = float(sh) / ppl;
  const float x0 = align_ == Align::Left ? 0.f : align_ == Align::Right ? -w : -w / 2;
  const float x = (local.x - x0) * ppl - float(opx), y = (h / 2 - local.y) * ppl - float(opx);
  if (x < 0 || y < 0) return -1;
  std::vector<Line> lines = LayOut(f, text, wrapPx);
  const size_t row = size_t(y / float(std::max(1, TTF_FontLineSkip(f))));
  if (row >= lines.size()) return -1;
  const Line& ln = lines[row];
  const int lineW = Width(f, text, ln.begin, ln.end);
  const float rel = x - float(LineOffset(align_, sw - 2 * opx, lineW));
  if (rel < 0 || rel >= float(lineW)) return -1;
  int extent = 0, count = 0;
  std::string line = text.substr(ln.begin, ln.end - ln.begin);
  if (TTF_MeasureUTF8(f, line.c_str(), int(rel), &extent, &count) != 0) return -1;
  size_t at = AdvanceChars(text, ln.begin, ln.end, count);
  return at < ln.end ? int(at) : -1;
}

std::string Label::LinkAt(Vec2 local) const {
  if (links_.empty()) return {};
  const int at = CharacterAt(local);
  if (at < 0) return {};
  for (const TextLink& l : links_)
    if (size_t(at) >= l.begin && size_t(at) < l.end) return l.url;
  return {};
}

float Label::BucketScale(float ppl) {
  if (ppl <= 0) return ppl;
  // eight steps an octave, rounded up: drawn at most 9% smaller than rasterised
  return std::exp2(std::ceil(std::log2(ppl) * float(kScaleSteps) - 1e-3f) / float(kScaleSteps));
}

void Label::Draw(DrawContext& ctx) {
  if (shownText().empty() || fontSize_ <= 0) return;
  const float shownPpl = LaidOutScale(ctx.PixelsPerLocalUnit(this));
  // A label whose scale changed since the frame before (one growing or
  // shrinking) is rasterised at the scale's bucket and stretched to its
  // drawn size, so an animation opens a font size a step instead of one a
  // frame; held still a frame, it is rasterised at its own size again.
  const int64_t now = Time::frameCount();
  if (now != scale_.frame) {
    scale_.moving = now - scale_.frame == 1 && shownPpl != scale_.ppl;
    scale_.frame = now;
    scale_.ppl = shownPpl;
  }
  // the next frame must come, even with nothing else changed, to sharpen it
  if (scale_.moving) Redraw::MarkNext();
  const float ppl = scale_.moving ? BucketScale(shownPpl) : shownPpl;
  int px = std::min(kMaxPixels, int(std::lround(fontSize_ * ppl)));
  if (px < 1 || ppl <= 0) return;
  const uint32_t colour = Pack(color()) | 0xFF;
  if (drawn_.looks != looks_ || drawn_.px != px || drawn_.ppl != ppl || drawn_.colour != colour) {
    const bool textOnly = drawn_.px == px && drawn_.ppl == ppl && drawn_.colour == colour &&
                          looks_ - drawn_.looks == textLooks_ - drawn_.textLooks;
    const int64_t frame = Time::frameCount();
    counting_ = textOnly && frame - drawn_.textFrame <= 1;
    drawn_.textFrame = textOnly ? frame : -1000;
    drawn_.textLooks = textLooks_;
    drawn_.looks = looks_;
    drawn_.px = px;
    drawn_.ppl = ppl;
    drawn_.colour = colour;
    const Fitted fit = Fit(px, ppl);
    drawn_.wrapPx = fit.wrapPx;
    drawn_.fitted = fit.px;
    drawn_.key = LooksKey(drawn_.fitted, drawn_.wrapPx, colour) + text_;
  }
  const Texture& t =
      ctx.renderer.textures().Get(drawn_.key, [&] { return Picture(drawn_.fitted, drawn_.wrapPx, counting_); });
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
