/*
 * Moves the map's scenery and plays the coin and item gain animations. MotionPath turns control
 * points into a smooth curve and bakes tables that translate a share of its length into a curve
 * parameter, which lets FollowMotionPath travel at an even speed. MotionPath::Init must run before
 * a path is followed, because it creates those tables. A cloud needs Place before it is enabled,
 * since Place sets the distance that Drift covers. The gain animations end by passing control to
 * the screen that counts or finishes the gain.
 */
#include "meta/MapDecorations.h"

#include <algorithm>
#include <cmath>

#include "core/DialogManager.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "meta/MetaServices.h"
#include "meta/ShopPop.h"
#include "meta/UIWorldMap.h"

using eng::Vec3;

// ---- clouds ----

void Cloud::Place(eng::Random& random) {
  const int a = random.Range(0, 4);
  dir = random.Range(0, 2);
  nowpos = despos = 0;
  for (auto& h : cloudlist)
    if (eng::Node* c = h.get()) c->SetActive(false);
  // Each row lists the clouds to show, and -1 marks an empty place that the loop skips. The index
  // a must stay within 0 to 3.
  static constexpr int kShown[4][3] = {{0, 1, 2}, {0, 2, -1}, {1, 2, -1}, {0, 1, -1}};
  for (int i : kShown[a])
    if (i >= 0 && i < int(cloudlist.size()))
      if (eng::Node* c = cloudlist[size_t(i)].get()) c->SetActive(true);
  Vec3 p = localPosition();
  const float up = float(random.Range(200, 300));
  // Direction 1 drifts right from the current position. The other direction starts 300 further
  // right and drifts left.
  if (dir == 1) {
    p.y += up;
    movegab = kStep;
  } else {
    p.x += 300;
    p.y += up;
    movegab = -kStep;
  }
  setLocalPosition(p);
  despos = 700;
  startpos = p;
}

void Cloud::OnEnable() { StartRoutine(Drift()); }

eng::Routine Cloud::Drift() {
  // Movement is a fixed kStep per frame, independent of frame time. Once nowpos has reached
  // despos, enabling the cloud again moves nothing until Place resets the count.
  while (nowpos < despos) {
    nowpos += kStep;
    Vec3 p = localPosition();
    p.x += movegab;
    setLocalPosition(p);
    co_await eng::NextFrame();
  }
}

// ---- paths ----

float MotionPath::Length(const std::vector<Vec3>& pts) {
  if (pts.size() < 2) return 0;
  // The length is the sum of straight pieces, 20 per control point; three points give 60 pieces.
  // More pieces come closer to the true curve.
  const int n = int(pts.size()) * 20;
  float total = 0;
  Vec3 prev = PointOn(pts, 0);
  for (int i = 1; i <= n; ++i) {
    Vec3 p = PointOn(pts, float(i) / float(n));
    total += Vec3::Distance(prev, p);
    prev = p;
  }
  return total;
}

// A Catmull-Rom spline, which passes through the control points. The sections share t equally
// whatever their length, so equal steps in t are not equal distances. With 5 points, t = 0.6 gives
// f = 2.4, which is section 2 at u = 0.4.
Vec3 MotionPath::PointOn(const std::vector<Vec3>& pts, float t) {
  const int n = int(pts.size());
  if (n == 0) return {};
  if (n == 1) return pts[0];
  const bool closed = pts.front() == pts.back();
  auto at = [&](int i) -> Vec3 {
    // The first and last sections need a neighbour beyond the ends. A closed path takes it from
    // the other side, skipping the duplicated end point; an open one mirrors the nearest point.
    if (i < 0) return closed ? pts[size_t(n - 2)] : pts[0] + (pts[0] - pts[1]);
    if (i >= n) return closed ? pts[1] : pts[size_t(n - 1)] + (pts[size_t(n - 1)] - pts[size_t(n - 2)]);
    return pts[size_t(i)];
  };
  const int sections = n - 1;
  const float f = std::clamp(t, 0.f, 1.f) * float(sections);
  // At t = 1 the min keeps the last section with u = 1 instead of moving on to a section that does
  // not exist.
  const int s = std::min(int(f), sections - 1);
  const float u = f - float(s);
  const Vec3 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
  const float u2 = u * u, u3 = u2 * u;
  return (p1 * 2.f + (p2 - p0) * u + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * u2 + (p1 * 3.f - p0 - p2 * 3.f + p3) * u3) *
         0.5f;
}

Vec3 MotionPath::centerPoint() const {
  Vec3 sum{};
  for (const Vec3& p : controlPoints) sum += p;
  return controlPoints.empty() ? sum : sum / float(controlPoints.size());
}

// Yields the direction of travel, not a perpendicular: Bake fills these tables from the difference
// between neighbouring samples.
Vec3 MotionPath::NormalOnPath(float t) const { return {xLUT.Evaluate(t), yLUT.Evaluate(t), zLUT.Evaluate(t)}; }

Vec3 MotionPath::ToWorld(Vec3 local) const { return TransformPoint(local); }
// Subtracting the transformed origin removes the node's position, so only its rotation and scale
// act on the direction.
Vec3 MotionPath::DirToWorld(Vec3 local) const { return TransformPoint(local) - TransformPoint({}); }

Vec3 MotionPath::PointOnNormalizedPath(float uv) const { return ToWorld(PointOnPath(uvLUT.Evaluate(uv))); }
Vec3 MotionPath::NormalOnNormalizedPath(float uv) const { return DirToWorld(NormalOnPath(uvLUT.Evaluate(uv))); }
Vec3 MotionPath::PointOnNormalizedPathTruck(float uv) const {
  return ToWorld(PointOn(truckPoints, uvLUT_Truck.Evaluate(uv)));
}

namespace {
float LengthThrough(const std::vector<Vec3>& pts, int index) {
  if (index <= 0 || pts.size() < 2) return 0;
  const int last = std::min(index, int(pts.size()) - 1);
  // Measures the leading part as a curve of its own. Its last section lacks the neighbour it has
  // in the full path, so the share is an approximation.
  std::vector<Vec3> part(pts.begin(), pts.begin() + last + 1);
  return MotionPath::Length(part);
}
}  // namespace

float MotionPath::GetNormalizedUV(int index) const {
  const float total = length();
  return total > 0 ? LengthThrough(controlPoints, index) / total : 0;
}

float MotionPath::GetNormalizedUVTruck(int index) const {
  return truckpointlength > 0 ? LengthThrough(truckPoints, index) / truckpointlength : 0;
}

void MotionPath::Bake(const std::vector<Vec3>& pts, int samples, float total, eng::AnimationCurve& uv,
                      eng::AnimationCurve& x, eng::AnimationCurve& y, eng::AnimationCurve& z, bool* looping) {
  uv.Clear();
  x.Clear();
  y.Clear();
  z.Clear();
  // These two keys make the table an identity, which is what remains when the path is too short to
  // sample.
  uv.AddKey(0, 0);
  uv.AddKey(1, 1);
  if (pts.size() < 2 || total <= 0) return;
  // samples counts per section: 5 points with 10 samples give a step of 1/40.
  const float step = 1.f / float(pts.size() - 1) / float(samples);
  Vec3 prev = pts[0];
  float acc = 0;
  for (int i = 1;; ++i) {
    const float t = step * float(i);
    if (t >= 1) break;
    Vec3 p = PointOn(pts, t);
    const float d = Vec3::Distance(prev, p);
    acc += d;
    uv.AddKey(acc / total, t);
    // Coinciding samples have no direction, and dividing by their distance of zero would spoil the
    // tables.
    if (d > 0) {
      Vec3 dir = (p - prev) / d;
      x.AddKey(t, dir.x);
      y.AddKey(t, dir.y);
      z.AddKey(t, dir.z);
    }
    prev = p;
  }
  const bool closed = pts.front() == pts.back();
  if (looping) *looping = closed;
  if (closed) {
    Vec3 end = PointOn(pts, 1);
    const float d = Vec3::Distance(prev, end);
    if (d > 0) {
      Vec3 dir = (end - prev) / d;
      // On a closed path both ends get the closing direction, so a follower does not jerk round at
      // the seam.
      for (float t : {0.f, 1.f}) {
        x.AddKey(t, dir.x);
        y.AddKey(t, dir.y);
        z.AddKey(t, dir.z);
      }
    }
  }
}

void MotionPath::Rebuild() {
  m_IsRebuild = true;
  samples = std::max(samples, 2);
  Bake(controlPoints, samples, length(), uvLUT, xLUT, yLUT, zLUT, &looping);
}

void MotionPath::Rebuild_Truck() {
  samples = std::max(samples, 2);
  Bake(truckPoints, samples, truckpointlength, uvLUT_Truck, xLUT_Truck, yLUT_Truck, zLUT_Truck, nullptr);
}

void MotionPath::Init() {
  if (controlPoints.size() < 2) controlPoints = {{0, 0, -5}, {0, 0, 5}};
  truckPoints.clear();
  // The second lane lies 30 higher and 140 to the right, or to the left when x is over 220: x =
  // 200 becomes 340, x = 250 becomes 110.
  for (const Vec3& p : controlPoints) truckPoints.push_back(p + (p.x > 220 ? Vec3{-140, 30, 0} : Vec3{140, 30, 0}));
  // This length must be known before Rebuild_Truck, which passes it to Bake as the total.
  truckpointlength = Length(truckPoints);
  Rebuild();
  Rebuild_Truck();
}

// ---- following a path ----

void FollowMotionPath::Start() {
  uv = startPosition;
  if (!motionPath) running = false;
}

void FollowMotionPath::Update() {
  if (running) Advance(eng::Time::deltaTime());
}

void FollowMotionPath::Advance(float seconds) {
  MotionPath* path = motionPath.get();
  if (!path) return;
  const float len = path->length();
  // Speed is distance per second, so dividing by the length gives a share of the path: speed 50 on
  // a length of 500 for 0.1 seconds adds 0.01.
  if (len > 0) uv += speed / len * seconds;
  bool stop = false;
  if (loop) {
    // Wraps at both ends, for travel in either direction: -0.02 becomes 0.98 and 1.03 becomes
    // 0.03.
    if (uv < 0) uv += 1;
    uv = std::fmod(uv, 1.f);
  } else if (uv > 1) {
    stop = true;
  }
  Vec3 p = path->PointOnNormalizedPath(uv);
  Vec3 n = path->NormalOnNormalizedPath(uv);
  if (speed <= 0) n = -n;
  // The path answers in world space, while the position is set relative to the parent.
  if (eng::Node* parentNode = parent()) p = parentNode->InverseTransformPoint(p);
  setLocalPosition(p);
  if (n.x != 0 || n.y != 0) setLocalRotation(std::atan2(n.y, n.x) * 180.f / eng::kPi);
  if (stop) running = false;
}

// ---- gain relays ----

namespace {
// Shows a gain animation; false when nothing would be on screen to animate
// (a shop opened inside a level): the caller ends the gain at once, so the
// count-up runs and the input gate opens again.
bool BeginGain(eng::Node* n) {
  n->SetActive(true);
  // The node's own flag is on now, but an inactive ancestor still keeps it off the screen. In that
  // case the flag is taken back.
  if (!n->activeInHierarchy()) {
    n->SetActive(false);
    return false;
  }
  eng::Tween::Kill(n);
  n->setLocalPosition({0, 0, 0});
  n->setLocalScale({0.2f, 0.2f, 1});
  return true;
}
}  // namespace

void AddGoldAni::Play() {
  if (!BeginGain(this)) {
    OnAnimationEnd();
    return;
  }
  eng::Handle<AddGoldAni> self(this);
  // The parts add up to kSeconds: 0.3 to grow, 0.1 to hold, and the rest to fly while Join shrinks
  // the node alongside.
  eng::Tween::Sequence()
      .Append(eng::Tween::Scale(this, 1.2f, 0.3).SetEase(eng::Ease::OutBack))
      .AppendInterval(0.1)
      .Append(eng::Tween::LocalMove(this, flyTo, kSeconds - 0.4).SetEase(eng::Ease::InQuad))
      .Join(eng::Tween::Scale(this, 0.4f, kSeconds - 0.4))
      .AppendCallback([self] {
        if (AddGoldAni* a = self.get()) a->OnAnimationEnd();
      })
      .SetTarget(this);
}

void AddGoldAni::OnAnimationEnd() {
  // The shop counts its own balance up, wherever it was opened.
  DialogManager* dm = Current<DialogManager>();
  // The first match takes the gain: an active shop, then an open garden, then the world map. Only
  // the garden branch hides the node here.
  if (dm && dm->IsActive(DialogIds::ShopPopup))
    if (auto* shop = dm->GetDialog<ShopPop>(DialogIds::ShopPopup)) {
      shop->AddMyGold();
      return;
    }
  if (MetaServices::Get().IsGardenOpen()) {  // the garden counts its own label
    eng::Tween::Kill(this);
    SetActive(false);
    return;
  }
  if (UIWorldMap* map = Current<UIWorldMap>()) map->AddGold();
}

void AddItemsAni::Play() {
  if (!BeginGain(this)) {
    OnAnimationEnd();
    return;
  }
  // The fade of an earlier run left the sprite transparent, so its alpha has to be restored first.
  if (eng::Sprite* s = sprite.get()) s->setAlpha(1);
  eng::Handle<AddItemsAni> self(this);
  auto seq = eng::Tween::Sequence()
                 .Append(eng::Tween::Scale(this, 1.4f, 0.35).SetEase(eng::Ease::OutBack))
                 .Append(eng::Tween::LocalMoveY(this, 120, kSeconds - 0.35).SetEase(eng::Ease::OutQuad));
  if (eng::Sprite* s = sprite.get()) seq.Join(eng::Tween::Fade(s, 0.f, kSeconds - 0.35));
  seq.AppendCallback([self] {
       if (AddItemsAni* a = self.get()) a->OnAnimationEnd();
     })
      .SetTarget(this);
}

void AddItemsAni::OnAnimationEnd() {
  if (UIWorldMap* map = Current<UIWorldMap>()) map->EndAddItemAnimation();
}
