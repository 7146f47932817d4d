/*
 * Keeps a tap area the size of its parent label's printed text and, on a release over it that was
 * not a scroll, opens the link found at that point.
 */
#include "meta/UILabel_HyperLink.h"

#include "engine/Debug.h"
#include "meta/MetaText.h"

eng::Label* UILabel_HyperLink::label() const { return dynamic_cast<eng::Label*>(parent()); }

void UILabel_HyperLink::Fit() {
  eng::Label* l = label();
  if (!l) return;
  // Measuring draws the text, so only when it changed.
  if (l->text() == fittedText_ && l->font() == fittedFont_ && l->fontSize() == fittedSize_ && l->maxWidth() == fittedWidth_) return;
  fittedText_ = l->text();
  fittedFont_ = l->font();
  fittedSize_ = l->fontSize();
  fittedWidth_ = l->maxWidth();
  const eng::Vec2 size = l->printedSize();
  // The box is placed by its centre: text 200 wide puts it at x = 100 when left-aligned, -100 when
  // right-aligned and 0 otherwise.
  const float cx = l->alignment() == eng::Label::Align::Left    ? size.x / 2
                   : l->alignment() == eng::Label::Align::Right ? -size.x / 2
                                                                : 0.f;
  SetBox(size, {cx, 0});
}

void UILabel_HyperLink::OnPointerRelease(const eng::PointerEvent& e) {
  if (e.under == this && !e.scrolled) OnClick(e.ui);
}

void UILabel_HyperLink::OnClick(eng::Vec2 uiPoint) {
  eng::Label* l = label();
  if (!l) return;
  // The link lookup works in the label's own coordinates, so the interface point is converted
  // first.
  const eng::Vec3 local = l->InverseTransformPoint(eng::Vec3(uiPoint));
  const std::string link = l->LinkAt({local.x, local.y});
  if (link.empty()) return;
  MetaText::OpenAddress(link, "text link");
}
