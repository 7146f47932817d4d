/*
 * Turns a running score into a label, a bar and lit stars, all measured against the third mark.
 * Init stores the marks, clears what the last level left and calls SetScoreRate for the fractions;
 * UpdateScore then compares each score with them. Build has to come before Init, and Init before
 * the first UpdateScore.
 */
#include "ingame/UIInGame_Score.h"

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "engine/Tween.h"

void UIInGame_Score::Build(const nlohmann::json& layout) {
  DialogLayout::BuildChildren(this, layout.value("children", nlohmann::json::array()));
  for (int i = 0; i < 3; ++i) {
    starTransforms[size_t(i)] = eng::Handle<eng::Node>(FindDescendant("starMark" + std::to_string(i + 1)));
    starObjs[size_t(i)] = eng::Handle<eng::Node>(FindDescendant("star" + std::to_string(i + 1)));
  }
  scoreLabel = DialogLayout::Find<eng::Label>(this, "scoreLabel");
  scoreGauge = DialogLayout::Find<eng::Sprite>(this, "scoreGauge");
  if (eng::Sprite* g = scoreGauge.get()) {
    // the bar grows from its left end, where the star marks count from
    g->setPivot({0, 0.5f});
    g->setFillMethod(eng::Sprite::FillMethod::Horizontal, eng::Sprite::FillOrigin::Left);
  }
}

// Without a usable third mark there is nothing to divide by: a mark above zero counts as the full
// bar, any other as its start. Otherwise 3000 of 12000 gives 0.25.
float UIInGame_Score::Fraction(int64_t mark, int64_t third) {
  if (third <= 0) return mark <= 0 ? 0.f : 1.f;
  return float(mark) / float(third);
}

bool UIInGame_Score::starLit(int i) const {
  eng::Node* s = i >= 0 && i < 3 ? starObjs[size_t(i)].get() : nullptr;
  return s && s->activeSelf();
}

void UIInGame_Score::Init(int64_t first, int64_t second, int64_t third) {
  marks[0] = first;
  marks[1] = second;
  marks[2] = third;
  for (auto& h : starObjs)
    if (eng::Node* s = h.get()) {
      // Ends a star's shrink from the last level before hiding it.
      eng::Tween::Kill(s);
      s->SetActive(false);
    }
  if (eng::Sprite* g = scoreGauge.get()) g->setFillAmount(0);
  if (eng::Label* l = scoreLabel.get()) {
    // A bump left running would later write its old score over the "0".
    eng::Tween::Kill(l);
    l->setLocalScale(eng::Vec3::one());
    l->setText("0");
  }
  SetScoreRate();
}

// Needs the marks already stored. The third star mark stays where the layout put it and sets the
// scale for the other two, which move in x and keep their height.
void UIInGame_Score::SetScoreRate() {
  firstScoreRate = Fraction(marks[0], marks[2]);
  secondScoreRate = Fraction(marks[1], marks[2]);
  thirdScoreRateOnGauge = 1;
  eng::Sprite* bar = scoreGauge.get();
  eng::Node* third = starTransforms[2].get();
  const float W = bar ? bar->size().x : 0;
  const float X3 = third ? third->localPosition().x : 0;
  const float k = X3 > 0 ? W / X3 : 1.f;
  const float rates[2] = {firstScoreRate, secondScoreRate};
  for (int i = 0; i < 2; ++i)
    if (eng::Node* m = starTransforms[size_t(i)].get())
      m->setLocalPosition({rates[i] * W * k, m->localPosition().y, 0});
}

void UIInGame_Score::UpdateScore(int64_t score) {
  if (eng::Label* l = scoreLabel.get()) {
    // The bump is the only tween the label ever has: ending it by its handle
    // spares a search of every running tween on each score.
    bump_.Kill();
    l->setLocalScale(eng::Vec3::one());
    eng::Handle<eng::Label> hl(l);
    const std::string text = std::to_string(score);
    bump_ = eng::Tween::Sequence();
    bump_.SetTarget(l)
        .Append(eng::Tween::Scale(l, 1.2f, 0.07))
        .Append(eng::Tween::Scale(l, 1.f, 0.03))
        .AppendCallback([hl, text] {
          if (eng::Label* x = hl.get()) x->setText(text);
        });
  }
  // The same float division as in Fraction, so a score equal to a mark reaches it exactly. A third
  // mark of 0 gives 1, which lights every star at once.
  const float x = marks[2] > 0 ? float(score) / float(marks[2]) : 1.f;
  // True only when the star goes from hidden to lit, so onStars is told once per star. With marks
  // 3000, 6000 and 12000, a first score of 7000 gives 0.58 and calls onStars(1), then onStars(2).
  // At score 0 a star can light, but the x > 0 test, placed after light, holds back the pose.
  auto light = [&](int i) {
    eng::Node* s = starObjs[size_t(i)].get();
    if (!s || s->activeSelf()) return false;
    s->SetActive(true);
    s->setLocalScale({2, 2, 2});
    eng::Tween::Scale(s, 1.f, 0.3).SetEase(eng::Ease::InQuad);
    return true;
  };
  // the pose follows a star when it lights, so a lower pose never comes back
  if (x >= firstScoreRate && light(0) && x > 0 && onStars) onStars(1);
  if (x >= secondScoreRate && light(1) && x > 0 && onStars) onStars(2);
  if (x >= 1 && light(2) && onStars) onStars(3);
  if (eng::Sprite* g = scoreGauge.get()) g->setFillAmount(x * thirdScoreRateOnGauge);
}
