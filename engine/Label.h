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
  // Past maxWidth: wrap onto more lines, or shrink to fit one line.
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
    Redraw::Mark();
    SetRaw(std::move(t));
  }
  // The text as drawn, and its links.
  const std::string& shownText() const { return links_.empty() && !marked_ ? text_ : shown_; }
  const std::vector<TextLink>& links() const { return links_; }
  Color linkColor() const { return linkColor_; }
  void setLinkColor(Color c) { Redraw::Mark(); linkColor_ = c; }
  // The byte offset in shownText() of the character drawn at a point in the
  // label's local space, or -1 where there is none.
  int CharacterAt(Vec2 local) const;
  // The address of the link at that character; empty when there is none.
  std::string LinkAt(Vec2 local) const;
  const std::string& font() const { return font_; }
  void setFont(std::string f) { Redraw::Mark(); font_ = std::move(f); }
  float fontSize() const { return fontSize_; }
  void setFontSize(float s) { Redraw::Mark(); fontSize_ = s; }
  Align alignment() const { return align_; }
  void setAlignment(Align a) { Redraw::Mark(); align_ = a; }
  float maxWidth() const { return maxWidth_; }
  void setMaxWidth(float w, Overflow o = Overflow::Wrap) {
    Redraw::Mark();
    maxWidth_ = w;
    overflow_ = o;
  }

  // Top-to-bottom colours, multiplied with the label colour.
  void SetGradient(Color top, Color bottom) {
    Redraw::Mark();
    gradient_ = true;
    top_ = top;
    bottom_ = bottom;
  }
  void ClearGradient() { Redraw::Mark(); gradient_ = false; }
  bool hasGradient() const { return gradient_; }
  // An outline `width` local units wide.
  void SetOutline(Color c, float width) {
    Redraw::Mark();
    outlineColor_ = c;
    outline_ = width;
  }
  void ClearOutline() { Redraw::Mark(); outline_ = 0; }

  // The text block's size in local units, measured with the font.
  Vec2 printedSize() const;
  // Where the text block lies in local units, as drawn (alignment and
  // outline included; x, y = bottom-left).
  Rect printedRect() const;

  void Draw(DrawContext& ctx) override;

 private:
  // Rasterises at `px` pixels a font unit; null when there is nothing to show.
  SDL_Surface* Rasterise(int px, int wrapPx) const;
  int FitPixels(int px, float pxPerUnit) const;
  void SetRaw(std::string t);

  std::string text_, font_;
  std::string shown_;  // only when the text holds markup
  bool marked_ = false;
  std::vector<TextLink> links_;
  Color linkColor_ = Color::FromRGBA(0x2f6fd6ff);
  float fontSize_ = 32;
  Align align_ = Align::Center;
  float maxWidth_ = 0;
  Overflow overflow_ = Overflow::Wrap;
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
