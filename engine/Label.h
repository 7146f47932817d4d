#pragma once
// Text drawn with a font by name. `fontSize` is in local units (virtual units
// on the interface, world units on the board); the text is rasterised at the
// pixel size it is shown at, so it stays sharp when scaled. The node's
// position is the left edge, centre or right edge of the text (by alignment),
// vertically centred.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Render.h"

namespace eng {

// Links inside a label's text are written `[url=ADDRESS]shown text[/url]`:
// the markup is not drawn, the shown text is, in the link colour and
// underlined. A link's begin and end are byte offsets into the shown text.
struct TextLink {
  size_t begin = 0, end = 0;
  std::string url;
};
struct MarkedText {
  std::string shown;
  std::vector<TextLink> links;
};
// Markup left open (no "]" or no "[/url]") stays as plain text, with a
// warning; a link with an empty address is shown without a link.
MarkedText ParseLinks(std::string_view marked);

class Label : public Drawable {
 public:
  enum class Align { Left, Center, Right };
  // Past maxWidth: wrap onto more lines, or keep to one line, drawn smaller,
  // as long as it stays legible (then it wraps too). Neither goes below the
  // legible floor.
  enum class Overflow { Wrap, Shrink };

  Label() = default;
  Label(std::string text, std::string font, float fontSize)
      : font_(std::move(font)), fontSize_(fontSize) {
    SetRaw(std::move(text));
  }

  // The text as set, links' markup included.
  const std::string& text() const { return text_; }
  void setText(std::string t) {
    if (t == text_) return;
    Changed();
    ++textLooks_;
    SetRaw(std::move(t));
  }
  // The text as drawn, and its links.
  const std::string& shownText() const { return links_.empty() && !marked_ ? text_ : shown_; }
  const std::vector<TextLink>& links() const { return links_; }
  Color linkColor() const { return linkColor_; }
  void setLinkColor(Color c) { Changed(); linkColor_ = c; }
  // The byte offset in shownText() of the character drawn at a point in the
  // label's local space, or -1 where there is none.
  int CharacterAt(Vec2 local) const;
  // The address of the link at that character; empty when there is none.
  std::string LinkAt(Vec2 local) const;
  const std::string& font() const { return font_; }
  void setFont(std::string f) { Changed(); font_ = std::move(f); }
  float fontSize() const { return fontSize_; }
  void setFontSize(float s) { Changed(); fontSize_ = s; }
  Align alignment() const { return align_; }
  void setAlignment(Align a) { Changed(); align_ = a; }
  float maxWidth() const { return maxWidth_; }
  void setMaxWidth(float w, Overflow o = Overflow::Wrap) {
    Changed();
    maxWidth_ = w;
    overflow_ = o;
  }
  // The box the text stays inside (local units; 0: no limit that way): past
  // its width the text wraps or shrinks (`o`), and a text too tall for it,
  // or with a word too wide for it, is drawn smaller until it fits.
  void setBox(Vec2 size, Overflow o) {
    setMaxWidth(size.x, o);
    maxHeight_ = size.y;
  }
  float maxHeight() const { return maxHeight_; }
  Overflow overflow() const { return overflow_; }

  // The smallest size an interface text is drawn at (local units): 60% of
  // its design size, and no glyphs under 10 pixels at 540x960.
  static float LegibleFloor(float fontSize);
  // Texts are fitted and rasterised at the scale of a picture 960 pixels
  // tall, the one the interface and that floor are laid out for, or a larger
  // one's: a smaller picture (a window on a display too short for 540x960)
  // draws them as they are at 960, scaled down with it, so each fits its
  // box as it does there. Pixels a unit to rasterise at for `pxPerUnit` drawn.
  static float LaidOutScale(float pxPerUnit);
  // The size the text is drawn at after fitting it into its box (local units).
  float shownFontSize() const;
  // At the legible floor: the widest piece of the text no line may split and
  // the height of one line, outline included (local units).
  struct AtFloor {
    float pieceWidth = 0, lineHeight = 0;
  };
  AtFloor MeasureAtFloor() const;

  // Top-to-bottom colours, multiplied with the label colour.
  void SetGradient(Color top, Color bottom) {
    Changed();
    gradient_ = true;
    top_ = top;
    bottom_ = bottom;
  }
  void ClearGradient() { Changed(); gradient_ = false; }
  bool hasGradient() const { return gradient_; }
  // An outline `width` local units wide.
  void SetOutline(Color c, float width) {
    Changed();
    outlineColor_ = c;
    outline_ = width;
  }
  void ClearOutline() { Changed(); outline_ = 0; }

  // The text block's size in local units, measured with the font.
  Vec2 printedSize() const;
  // Where the text block lies in local units, as drawn (alignment and
  // outline included; x, y = bottom-left).
  Rect printedRect() const;

  void Draw(DrawContext& ctx) override;

  // Texts rasterised whole so far in this run (tests); the characters the
  // glyph cache rasterises for counters are not among them.
  static int64_t rasterisations() { return rasterisations_; }
  // The pixel scale a label whose scale changes every frame is rasterised
  // at: `ppl` rounded up to one of kScaleSteps steps an octave.
  static constexpr int kScaleSteps = 8;
  static float BucketScale(float ppl);
  // The one-line picture at `px` pixels rasterised whole, or composed of
  // cached characters as a counter's is (null where it cannot be) (tests).
  SDL_Surface* TestPicture(int px, bool composed) const;

 private:
  // Rasterises at `px` pixels a font unit; null when there is nothing to show.
  SDL_Surface* Rasterise(int px, int wrapPx) const;
  // The picture of `text` in this label's looks (links only when `links`).
  SDL_Surface* RasteriseText(const std::string& text, int px, int wrapPx, bool links) const;
  // A counter's picture from the glyph cache, else rasterised whole.
  SDL_Surface* Picture(int px, int wrapPx, bool counting) const;
  // From the glyph cache; null where it cannot be made so.
  SDL_Surface* Composed(int px, int wrapPx) const;
  int OutlinePixels(int px) const;
  // The fill's colour (before the tint) of row `y` of a picture `h` high.
  Color RowColour(int y, int h) const {
    return gradient_ ? Lerp(top_, bottom_, h > 1 ? float(y) / float(h - 1) : 0.f) : Color::white();
  }
  // The looks of the picture without the text (the glyph cache's key).
  std::string LooksKey(int px, int wrapPx, uint32_t colour) const;
  // The pixel size that keeps the text inside its box (`px` when it fits)
  // and the width its lines wrap at (0: not wrapped).
  struct Fitted {
    int px = 0, wrapPx = 0;
  };
  Fitted Fit(int px, float pxPerUnit) const;
  Fitted FitBox(int px, float pxPerUnit) const;
  int WrapPixels(float pxPerUnit) const;
  // Its camera's pixels a unit, at the laid-out scale.
  float TextPixelsPerUnit() const;
  void SetRaw(std::string t);
  // What the picture depends on changed (the tint's colour is compared at
  // each draw; its alpha is applied when drawing).
  void Changed() {
    Redraw::Mark();
    ++looks_;
  }
  uint64_t looks_ = 0, textLooks_ = 0;
  static inline int64_t rasterisations_ = 0;
  // Whether the text changed at this draw and at the draw of the frame
  // before (a counter counting): then its picture is composed of cached
  // characters where it can be.
  bool counting_ = false;
  // The last draw's picture key and fitted size, kept while the looks, the
  // pixel scale and the colour stay: a label that did not change is drawn
  // without measuring or rasterising anything.
  struct Drawn {
    uint64_t looks = ~uint64_t(0), textLooks = 0;
    int64_t textFrame = -1000;  // the frame of the last change of the text alone
    int px = 0;
    float ppl = 0;
    uint32_t colour = 0;
    int fitted = 0, wrapPx = 0;
    std::string key;
  };
  Drawn drawn_;
  // The pixel scale asked for at the last frame drawn, and whether it
  // differed from the frame's before.
  struct {
    int64_t frame = -1000;
    float ppl = 0;
    bool moving = false;
  } scale_;
  mutable struct {
    uint64_t looks = ~uint64_t(0);
    float ppl = 0;
    Vec2 size;
  } measured_;

  std::string text_, font_;
  std::string shown_;  // only when the text holds markup
  bool marked_ = false;
  std::vector<TextLink> links_;
  Color linkColor_ = Color::FromRGBA(0x2f6fd6ff);
  float fontSize_ = 32;
  Align align_ = Align::Center;
  float maxWidth_ = 0, maxHeight_ = 0;
  Overflow overflow_ = Overflow::Wrap;
  // The last fit worked out, and what it was worked out for.
  struct FitMemo {
    std::string text, font;
    int px = 0;
    Fitted fitted;
    float pxPerUnit = 0, width = 0, height = 0, outline = 0;
    Overflow overflow = Overflow::Wrap;
  };
  mutable FitMemo fit_;
  bool gradient_ = false;
  Color top_ = Color::white(), bottom_ = Color::white();
  float outline_ = 0;
  Color outlineColor_ = Color::black();
};

using UILabel = Label;

enum class NumberFormat {
  Plain,            // 1234567
  Thousands,        // 1,234,567
  Signed,           // +12, -12
  SignedThousands,  // +1,234
};
std::string FormatNumber(int64_t value, NumberFormat format = NumberFormat::Thousands);
// "mm:ss", or "h:mm:ss" from an hour on; negative counts as 0.
std::string FormatDuration(int64_t seconds);

}  // namespace eng
