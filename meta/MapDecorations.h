#pragma once
// Small scene components of the world map: drifting clouds, a smooth path
// through control points with baked lookups, an object that follows such a
// path, and the two gain animations whose ends are relayed to whoever
// granted the coins or boosters.
#include <functional>
#include <vector>

#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"

class Cloud : public eng::Node {
 public:
  static constexpr float kStep = 0.2f;
  std::vector<eng::Handle<eng::Sprite>> cloudlist;
  int dir = 0;  // 0 drifts left, 1 right
  eng::Vec3 startpos{};
  float nowpos = 0, despos = 0, movegab = 0.2f;

  // Picks the look and the start place (call once the sprites are set).
  void Place(eng::Random& random = eng::Random::Looks());
  void OnEnable() override;

 private:
  eng::Routine Drift();
};

class MotionPath : public eng::Node {
 public:
  int samples = 10;
  std::vector<eng::Vec3> controlPoints;
  bool looping = false;
  eng::AnimationCurve uvLUT, xLUT, yLUT, zLUT;
  std::vector<eng::Vec3> truckPoints;
  float truckpointlength = 0;
  eng::AnimationCurve uvLUT_Truck, xLUT_Truck, yLUT_Truck, zLUT_Truck;
  bool m_IsRebuild = false;

  float length() const { return Length(controlPoints); }
  eng::Vec3 centerPoint() const;
  // The path's point at raw parameter t (0..1), local space.
  eng::Vec3 PointOnPath(float t) const { return PointOn(controlPoints, t); }
  eng::Vec3 NormalOnPath(float t) const;
  float NormalizedUV(float uv) const { return uvLUT.Evaluate(uv); }
  eng::Vec3 PointOnNormalizedPath(float uv) const;   // world
  eng::Vec3 NormalOnNormalizedPath(float uv) const;  // world direction
  eng::Vec3 PointOnNormalizedPathTruck(float uv) const;
  float GetNormalizedUV(int index) const;
  float GetNormalizedUVTruck(int index) const;

  void Init();
  void Rebuild();
  void Rebuild_Truck();

  static float Length(const std::vector<eng::Vec3>& pts);
  static eng::Vec3 PointOn(const std::vector<eng::Vec3>& pts, float t);

 private:
  static void Bake(const std::vector<eng::Vec3>& pts, int samples, float total, eng::AnimationCurve& uv,
                   eng::AnimationCurve& x, eng::AnimationCurve& y, eng::AnimationCurve& z, bool* looping);
  eng::Vec3 ToWorld(eng::Vec3 local) const;
  eng::Vec3 DirToWorld(eng::Vec3 local) const;
};

class FollowMotionPath : public eng::Node {
 public:
  eng::Handle<MotionPath> motionPath;
  float startPosition = 0;
  float speed = 1;  // path units per second; the sign gives the direction
  bool loop = true;
  float uv = 0;
  bool running = true;  // off once a path without loop has ended, or without a path

  void Start() override;
  void Update() override;
  // One step of `seconds` (the engine's frame is the fixed step).
  void Advance(float seconds);
};

// The coin gain animation: a burst of coins that flies to the coin counter.
// Its end goes to the garden when open, else to the coin shop when shown,
// else to the world map's count-up.
class AddGoldAni : public eng::Node {
 public:
  static constexpr double kSeconds = 0.8;
  eng::Vec3 flyTo{};
  // The coins landed where no shop counts them (the world map's label).
  std::function<void()> onLanded;
  void Play();
  void OnAnimationEnd();
};

// The booster gain animation: the booster pops up and fades away.
class AddItemsAni : public eng::Node {
 public:
  static constexpr double kSeconds = 0.9;
  eng::Handle<eng::Sprite> sprite;
  std::function<void()> onEnded;
  void Play();
  void OnAnimationEnd();
};
