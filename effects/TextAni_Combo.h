#pragma once
// Word banners over the board: a praise word for a long cascade, a notice
// when the board is shuffled. One label of the list shows at a time, bent
// along an arc, with sparks behind it; the banner returns after 1.03 s.
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "effects/FxSystem.h"
#include "effects/PooledEffect.h"
#include "engine/Curve.h"
#include "engine/Label.h"

// A text bent along a curve: each visible character is lifted to the arc's
// height at its place in the text and turned to the arc's slope there.
class ArchedText : public eng::Node {
 public:
  eng::AnimationCurve vertexCurve{{0, 0, 0, 0}, {0.5f, 0.25f, 0, 0}, {1, 0, 0, 0}};
  float curveScale = 100;

  void SetText(std::string text, std::string font, float size, eng::Color top, eng::Color bottom);
  const std::string& text() const { return text_; }
  const std::string& font() const { return font_; }
  // Lays the characters out flat, then bends them.
  void UpdateCurveMesh();
  void OnEnable() override { UpdateCurveMesh(); }
  void OnDisable() override { LayOutFlat(); }

  struct Glyph {
    eng::Label* label;
    float flatX;  // the middle of the character on the flat line
    float width;
  };
  const std::vector<Glyph>& glyphs() {
    if (!built_) Build();
    return glyphs_;
  }
  // The turn (degrees) and lift of a character whose middle is at `t` of the text's width `w`.
  static void Bend(const eng::AnimationCurve& curve, float scale, float t, float w, float& degrees, float& lift);

 private:
  void LayOutFlat();
  // The characters' labels, made when the text is first shown.
  void Build();
  std::string text_, font_;
  float size_ = 0;
  eng::Color top_, bottom_;
  bool built_ = false;
  std::vector<Glyph> glyphs_;
};

class TextAni_Combo : public PooledEffect {
 public:
  std::vector<ArchedText*> text_ArchedText;
  FxSystem* SparkBehindText = nullptr;

  // Shows the label of `index` (none outside the list) and returns after 1.03 s.
  void SetTextAni(int index);
  // The banner template: six praise words, then the shuffle notice.
  static const PoolTemplate& Template();
  // The rows of the text table they read, in index order.
  static constexpr int kWordTexts[] = {441, 442, 443, 444, 445, 446, 447};

 private:
  // The label of `index` in the current language, in a face that has its letters.
  void Localise(int index);
};
