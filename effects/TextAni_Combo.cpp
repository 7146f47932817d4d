/*
 * Lays a word out as one label per character along a curve, and shows one such word at a time as a
 * banner. SetText stores the word and drops the old glyphs; a hidden word is built only when
 * UpdateCurveMesh next runs, which sets the labels in a flat centred row and then lifts and turns
 * the active ones. SetTextAni hides all words, lets Localise refresh the chosen one, shows and
 * bends it, and books the return to the pool.
 */
#include "effects/TextAni_Combo.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/FontManager.h"
#include "core/Pictures.h"
#include "core/TableDataManager.h"
#include "effects/EffectLooks.h"
#include "engine/Font.h"

namespace {
// Bytes of the UTF-8 character starting at s[i].
size_t CharLength(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte tells the length: 0xEC >> 4 is 14, so 3 bytes. A byte that fits no pattern
  // counts as 1, which keeps the caller's loop moving.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string is clipped to the bytes left.
  return std::min(n, s.size() - i);
}
// The advance of a character in the label's own units, whichever camera it
// ends up under; measured once a run (measuring is slow).
float GlyphWidth(const eng::Label* l) {
  // Widths are kept per unit of font size, so one entry serves every size: 32 px measured at 64 px
  // is stored as 0.5 and gives 42 at size 84.
  static std::map<std::string, float> widths;
  const std::string key = l->font() + "|" + l->text();
  auto it = widths.find(key);
  if (it == widths.end()) {
    constexpr int kPx = 64;
    int w = 0, h = 0;
    TTF_Font* f = eng::Fonts::Get(l->font(), kPx, 0, eng::Fonts::DetectScript(l->text()));
    // A failed measurement is stored as 0 as well, and Build then puts in its own width.
    if (!f || TTF_SizeUTF8(f, l->text().c_str(), &w, &h) != 0) w = 0;
    it = widths.emplace(key, float(w) / kPx).first;
  }
  return it->second * l->fontSize();
}
}  // namespace

void ArchedText::SetText(std::string text, std::string font, float size, eng::Color top, eng::Color bottom) {
  for (Glyph& g : glyphs_) eng::Node::Destroy(g.label);
  glyphs_.clear();
  text_ = std::move(text);
  font_ = std::move(font);
  size_ = size;
  top_ = top;
  bottom_ = bottom;
  built_ = false;
  // A hidden word stays unbuilt here, so changing it again before it is shown costs no labels.
  if (activeInHierarchy()) UpdateCurveMesh();
}

void ArchedText::Build() {
  built_ = true;
  float x = 0;
  for (size_t i = 0; i < text_.size();) {
    const size_t n = CharLength(text_, i);
    const std::string ch = text_.substr(i, n);
    i += n;
    auto* l = AddChild<eng::Label>("Glyph", ch, font_, size_);
    l->SetGradient(top_, bottom_);
    l->SetOutline(eng::Color::FromRGBA(0x5a1f4aff), size_ * 0.08f);
    float w = GlyphWidth(l);
    // Half the font size stands in for an unknown width, 42 at size 84, so that the next glyph
    // doesn't land on this one.
    if (!(w > 0)) w = size_ * 0.5f;
    // flatX is the glyph's centre: widths 40 and 60 give centres 20 and 70.
    glyphs_.push_back({l, x + w / 2, w});
    x += w;
    if (ch == " ") l->SetActive(false);  // nothing to draw, only its room
  }
}

void ArchedText::Bend(const eng::AnimationCurve& curve, float scale, float t0, float W, float& degrees,
                      float& lift) {
  // The slope is taken between two points 0.0001 of the width apart, with the run scaled by W so
  // that run and rise are in the same units.
  const float t1 = t0 + 0.0001f;
  const float y0 = curve.Evaluate(t0) * scale, y1 = curve.Evaluate(t1) * scale;
  const float tx = W * 0.0001f, ty = y1 - y0;
  const float len = std::sqrt(tx * tx + ty * ty);
  // rounding can take the cosine a hair past 1
  const float cosA = len > 0 ? std::clamp(tx / len, -1.f, 1.f) : 1.f;
  float a = std::acos(cosA) * 57.29578f;
  // The arc cosine can't tell up from down, so a slope that doesn't rise is mirrored: equal run
  // and rise give 45, an equal fall gives 315, and a flat curve gives 360, the same as no turn.
  if (!(ty > 0)) a = 360 - a;
  degrees = a;
  lift = y0;
}

void ArchedText::LayOutFlat() {
  // The last centre plus half its width is the full width. For widths 40 and 60 that is 100, and
  // the centres move to -30 and 20 around the origin.
  float W = glyphs_.empty() ? 0 : glyphs_.back().flatX + glyphs_.back().width / 2;
  for (Glyph& g : glyphs_) {
    g.label->setLocalPosition({g.flatX - W / 2, 0, 0});
    g.label->setLocalRotation(0);
  }
}

void ArchedText::UpdateCurveMesh() {
  if (!built_) Build();
  if (glyphs_.empty()) return;
  // Laid flat first, so glyphs the bend leaves out still have their place and no turn from an
  // earlier layout.
  LayOutFlat();
  const float minX = 0, maxX = glyphs_.back().flatX + glyphs_.back().width / 2;
  const float W = maxX - minX;
  if (!(W > 0)) return;  // nothing wide enough to bend
  for (Glyph& g : glyphs_) {
    // Spaces are inactive and need no bend; their room is already in the flatX of the glyphs after
    // them.
    if (!g.label->activeSelf()) continue;
    float degrees = 0, lift = 0;
    Bend(vertexCurve, curveScale, (g.flatX - minX) / W, W, degrees, lift);
    g.label->setLocalPosition({g.flatX - W / 2, lift, 0});
    g.label->setLocalRotation(degrees);
  }
}

void TextAni_Combo::SetTextAni(int index) {
  for (ArchedText* t : text_ArchedText)
    if (t) t->SetActive(false);
  if (index >= 0 && index < int(text_ArchedText.size()) && text_ArchedText[size_t(index)]) {
    // Done while the label is still hidden, so a changed word is only stored here and gets built
    // once, by UpdateCurveMesh below.
    Localise(index);
    text_ArchedText[size_t(index)]->SetActive(true);
    if (SparkBehindText) SparkBehindText->PlaySystem();
    text_ArchedText[size_t(index)]->UpdateCurveMesh();
  }
  // An index without a word shows nothing but still books the return; a repeated call restarts the
  // 1.03 s.
  CancelInvoke("Restore");
  Invoke("Restore", 1.03, [this] { Restore(); });
}

namespace {
constexpr const char* kBannerFont = "Effects/Banner";
constexpr float kWordSize = 84;
const eng::Color kWordTops[] = {eng::Color::FromRGBA(0xfff7a8ff), eng::Color::FromRGBA(0xffe27aff),
                                eng::Color::FromRGBA(0xffc2f0ff), eng::Color::FromRGBA(0xa8f0ffff),
                                eng::Color::FromRGBA(0xc7ffa8ff), eng::Color::FromRGBA(0xffd0a0ff),
                                eng::Color::FromRGBA(0xffffffff)};
const eng::Color kWordBottom = eng::Color::FromRGBA(0xff7ab8ff);
void RegisterBannerFont() {
  static bool done = false;
  if (done) return;
  done = true;
  // a rounded face where the system has one
  const char* rounded = "/usr/share/fonts/truetype/nanum/NanumSquareRoundEB.ttf";
  std::error_code ec;
  // The fallback file is registered under the same name, so the rest of the code needn't know
  // which face it got.
  eng::Fonts::Register(kBannerFont, std::filesystem::is_regular_file(rounded, ec) ? rounded : eng::Fonts::kFallbackFile);
}
}  // namespace

const PoolTemplate& TextAni_Combo::Template() {
  // The template is made once, while its function builds a new banner with its own labels at each
  // call.
  static const PoolTemplate t{"TextAni_Combo", [](eng::Node* parent) -> eng::Node* {
    RegisterBannerFont();
    auto* b = parent->AddChild<TextAni_Combo>("TextAni_Combo");
    b->SparkBehindText = b->AddChild<FxSystem>("SparkBehindText");
    auto& s = b->SparkBehindText->settings;
    s.atlas = kEffectAtlas;
    s.sprite = Pic("Effects", "fx_spark");
    s.burst = 24;
    s.speedMin = 120;
    s.speedMax = 360;
    s.sizeStart = 46;
    s.sizeEnd = 6;
    s.lifetimeMin = 0.4f;
    s.lifetimeMax = 0.8f;
    s.gravity = {0, -200};
    s.colorStart = {1, 0.95f, 0.7f, 1};
    s.colorEnd = {1, 0.7f, 0.9f, 0};
    b->SparkBehindText->setLocalPosition({0, 20, 0.1f});
    // the words of a game without its tables; each showing takes the table's
    const char* words[] = {"Nice!", "Great!", "Super!", "Amazing!", "Fantastic!", "Unstoppable!", "Shuffle!"};
    // words and kWordTops both have 7 entries, and the loop count must stay within them. The order
    // matters, since a word's place in text_ArchedText is the index SetTextAni takes.
    for (int i = 0; i < 7; ++i) {
      auto* a = b->AddChild<ArchedText>("Text" + std::to_string(i));
      a->SetText(words[i], kBannerFont, kWordSize, kWordTops[i], kWordBottom);
      a->SetActive(false);
      b->text_ArchedText.push_back(a);
    }
    return b;
  }};
  return t;
}

void TextAni_Combo::Localise(int index) {
  const TableDataManager* tables = Current<TableDataManager>();
  ArchedText* label = text_ArchedText[size_t(index)];
  // Without tables, or past the end of kWordTexts, the label keeps the words it has.
  if (!tables || index >= int(std::size(kWordTexts))) return;
  const std::string text = tables->GetLocalizeText(kWordTexts[size_t(index)]);
  // the rounded banner face where it has the letters, else the language's own
  std::string font = kBannerFont;
  // One missing letter moves the whole word to the language's font, so a word never mixes two
  // faces; if that font can't be had, the banner face stays.
  if (!eng::Fonts::MissingGlyphs(font, text).empty()) {
    const Language lang = tables->currentLanguage;
    const std::string_view resource = FontManager::FontResourceFor(lang);
    if (auto f = FontManager::GetFont(resource.empty() ? "Font/Sansita-Bold" : resource, lang)) font = f->name;
  }
  // SetText destroys and rebuilds the glyphs, so it is skipped when neither the words nor the font
  // changed.
  if (text != label->text() || font != label->font())
    label->SetText(text, font, kWordSize, kWordTops[size_t(index) % std::size(kWordTops)], kWordBottom);
}
