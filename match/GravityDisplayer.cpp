#include "match/GravityDisplayer.h"

#include <algorithm>
#include <limits>

#include "board/Board.h"
#include "board/BoardArt.h"
#include "board/Item.h"
#include "board/LevelState.h"
#include "engine/Engine.h"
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

const eng::AnimationCurve& GravityDisplayer::AlphaCurve() {
  static const eng::AnimationCurve curve({{0, 0}, {0.25f, 1}, {0.7f, 1}, {1, 0}});
  return curve;
}

// the slide eases to its end
const eng::AnimationCurve& GravityDisplayer::PositionCurve() {
  static const eng::AnimationCurve curve = eng::AnimationCurve::EaseInOut(0, 0, 1, 1);
  return curve;
}

namespace {
// The arrows of one row of a wave start in one frame and so stand at the same
// point of their curves every frame after: the last reading serves the next
// arrow at that point. A reading depends on the point alone.
struct CurveReading {
  float at = std::numeric_limits<float>::quiet_NaN();
  float alpha = 0, slide = 0;
};
CurveReading gLastReading;
bool gShareReadings = true;

const CurveReading& ReadCurves(float f) {
  if (!(f == gLastReading.at) || !gShareReadings) {
    gLastReading.at = f;
    gLastReading.alpha = GravityDisplayer::AlphaCurve().Evaluate(f);
    gLastReading.slide = std::clamp(GravityDisplayer::PositionCurve().Evaluate(f), 0.f, 1.f);
  }
  return gLastReading;
}
}  // namespace

void GravityDisplayer::SetSharedReadings(bool on) { gShareReadings = on; }

void GravityDisplayer::Awake() {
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
    g->StartFade();
  });
}

void GravityDisplayer::OnDisable() {
  LeaveFades();
  Item::RemoveOnClickHandler(clickHandler_);
  clickHandler_ = 0;
}

// A wall shows no arrow, and neither does a hole: pieces pass over it, but no
// piece stands there to point at (a hole may lie outside the board's outline).
bool GravityDisplayer::ShowsArrow() const { return m_Board && !m_Board->IsPanelFixed() && !m_Board->IsHole(); }

float GravityDisplayer::alpha() const { return target ? target->color().a : 0.f; }

void GravityDisplayer::SetAlpha(float a) {
  if (!target) return;
  eng::Color c = eng::Color::white();
  c.a = a;
  target->setColor(c);
}

void GravityDisplayer::Stop() {
  LeaveFades();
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
    if (ShowsArrow()) {
      const CurveReading& r = ReadCurves(f);
      SetAlpha(r.alpha);
      if (target) target->setLocalPosition(slide * r.slide + offset);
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

// A press fades every cell's arrow: one routine a cell each time was most of
// the work. The fades started one right after another, with no other routine
// started between, share one routine instead, owned by the cells' parent. It
// sits where the first of them would, so each still runs just after the
// routines started before it and before those started after (a later arrow
// still writes last); they all count the same frames, so they end together.
// A displayer whose routines end (a stop, disabled) leaves the fades it is in
// at once. The parent's routines end only when it goes inactive, and then
// every cell under it does too. A cell with no active parent fades on a wave
// of its own.
struct GravityDisplayer::FadeWave {
  struct Fade {
    GravityDisplayer* g;  // null once it left
    float from;
  };
  std::vector<Fade> fades;
  eng::Node* owner = nullptr;
  int64_t frame = 0;
  uint64_t nextRoutineId = 0;  // the engine's count right after the wave started
  eng::RoutineHandle routine;

  FadeWave() { Live().push_back(this); }
  ~FadeWave() { std::erase(Live(), this); }
  FadeWave(const FadeWave&) = delete;
  FadeWave& operator=(const FadeWave&) = delete;
  static std::vector<FadeWave*>& Live() {
    static auto* live = new std::vector<FadeWave*>;  // outlives any wave
    return *live;
  }
};

namespace {
// The wave that later fades may still join.
std::weak_ptr<void> gOpenWave;
}  // namespace

void GravityDisplayer::LeaveFades() {
  for (FadeWave* w : FadeWave::Live())
    for (FadeWave::Fade& f : w->fades)
      if (f.g == this) f.g = nullptr;
}

bool GravityDisplayer::InFades() const {
  for (const FadeWave* w : FadeWave::Live())
    for (const FadeWave::Fade& f : w->fades)
      if (f.g == this) return true;
  return false;
}

void GravityDisplayer::StartFade() {
  // the fade's first step (at full strength) is taken at its start
  const float from = alpha();
  // An arrow already out that no other fade writes would only be written out
  // again each frame: its other writers (a new arrow, a stop) come after.
  if (from == 0 && !InFades()) return;
  eng::Node* owner = m_Board ? m_Board->parent() : nullptr;
  if (!owner || !owner->activeInHierarchy()) owner = this;
  auto& world = eng::Engine::world();
  std::shared_ptr<FadeWave> wave = std::static_pointer_cast<FadeWave>(gOpenWave.lock());
  const bool join = wave && wave->routine.IsRunning() && wave->owner == owner &&
                    wave->frame == eng::Time::frameCount() && wave->nextRoutineId == world.nextRoutineId;
  if (ShowsArrow()) SetAlpha(from);
  if (join) {
    wave->fades.push_back({this, from});
    return;
  }
  wave = std::make_shared<FadeWave>();
  wave->fades.push_back({this, from});
  wave->owner = owner;
  wave->frame = eng::Time::frameCount();
  wave->routine = owner->StartRoutine(FadeWaveRoutine(wave));
  wave->nextRoutineId = world.nextRoutineId;
  gOpenWave = wave;
}

eng::Routine GravityDisplayer::FadeWaveRoutine(std::shared_ptr<FadeWave> wave) {
  double t = 0;
  for (;;) {
    co_await eng::NextFrame();
    t += eng::Time::deltaTime();
    const bool end = !(t < kFadeSeconds);
    const float left = end ? 0.f : float(1.0 - t / kFadeSeconds);
    for (const FadeWave::Fade& f : wave->fades) {
      if (!f.g) continue;
      if (end) f.g->SetAlpha(0);
      else if (f.g->ShowsArrow()) f.g->SetAlpha(f.from * left);
    }
    if (end) co_return;
  }
}
