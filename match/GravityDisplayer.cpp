#include "match/GravityDisplayer.h"

#include <algorithm>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/Item.h"
#include "board/LevelState.h"
#include "engine/Time.h"

GravityDisplayer* GravityDisplayer::Attach(Board* cell) {
  if (!cell) return nullptr;
  if (GravityDisplayer* g = Of(cell)) return g;
  auto* g = cell->AddChild<GravityDisplayer>("GravityDisplayer");
  g->m_Board = cell;
  return g;
}

GravityDisplayer* GravityDisplayer::Of(const Board* cell) {
  if (!cell) return nullptr;
  for (const auto& c : cell->children())
    if (auto* g = dynamic_cast<GravityDisplayer*>(c.get())) return g;
  return nullptr;
}

eng::Vec3 GravityDisplayer::GetDropPosition(DROP_DIR d) {
  switch (d) {
    case DROP_DIR::U: return {0, -0.52f, 0};
    case DROP_DIR::D: return {0, 0.52f, 0};
    case DROP_DIR::L: return {0.52f, 0, 0};
    case DROP_DIR::R: return {-0.52f, 0, 0};
    default: return {0, 0, 0};
  }
}

void GravityDisplayer::Awake() {
  // in, hold, out; the slide eases to its end
  alphaCurve = eng::AnimationCurve({{0, 0}, {0.25f, 1}, {0.7f, 1}, {1, 0}});
  positionCurve = eng::AnimationCurve::EaseInOut(0, 0, 1, 1);
  target = AddChild<BoardPicture>("Arrow");
  target->fallbackShape = BoardPicture::Shape::Diamond;
  target->fallbackSize = 0.3f;
  SetAlpha(0);
}

void GravityDisplayer::OnEnable() {
  eng::Handle<GravityDisplayer> self(this);
  clickHandler_ = Item::AddOnClickHandler([self](Item*) {
    GravityDisplayer* g = self.get();
    if (!g || !g->activeInHierarchy()) return;
    g->StopRoutine(g->aniCoroutine);
    g->aniCoroutine = {};
    g->StartRoutine(g->FadeRoutine());
  });
}

void GravityDisplayer::OnDisable() {
  Item::RemoveOnClickHandler(clickHandler_);
  clickHandler_ = 0;
}

float GravityDisplayer::alpha() const { return target ? target->color().a : 0.f; }

void GravityDisplayer::SetAlpha(float a) {
  if (!target) return;
  eng::Color c = eng::Color::white();
  c.a = a;
  target->setColor(c);
}

void GravityDisplayer::Stop() {
  StopAllRoutines();
  aniCoroutine = {};
  SetAlpha(0);
}

void GravityDisplayer::Play() {
  if (!m_Board || !activeInHierarchy()) return;
  StopRoutine(aniCoroutine);
  const DROP_DIR d = m_Board->DropDir();
  if (d != DROP_DIR::U) m_Board->Level().useDefaultGravity = false;
  if (target && int(d) >= 0 && int(d) < int(DropDirections.size())) target->ShowPicture(DropDirections[size_t(d)]);
  aniCoroutine = StartRoutine(ArrowRoutine(GetDropPosition(d)));
}

eng::Routine GravityDisplayer::ArrowRoutine(eng::Vec3 slide) {
  double t = 0;
  bool nextPlayed = false;
  if (target) target->setLocalPosition(offset);
  while (t < kSeconds) {
    const float f = float(t / kSeconds);
    if (!m_Board->IsPanelFixed()) {
      SetAlpha(alphaCurve.Evaluate(f));
      if (target) target->setLocalPosition(slide * std::clamp(positionCurve.Evaluate(f), 0.f, 1.f) + offset);
    }
    if (!nextPlayed && t > kNextAt * kSeconds) {
      nextPlayed = true;
      for (Board* next : m_Board->GetGravityReferences())
        if (GravityDisplayer* g = Of(next)) g->Play();
    }
    co_await eng::NextFrame();
    t += eng::Time::deltaTime();
  }
  SetAlpha(0);
  aniCoroutine = {};
}

eng::Routine GravityDisplayer::FadeRoutine() {
  const float from = alpha();
  double t = 0;
  while (t < kFadeSeconds) {
    if (!m_Board->IsPanelFixed()) SetAlpha(from * float(1.0 - t / kFadeSeconds));
    co_await eng::NextFrame();
    t += eng::Time::deltaTime();
  }
  SetAlpha(0);
}
