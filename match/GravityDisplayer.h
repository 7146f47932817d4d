#pragma once
// The gravity arrow of one cell: a short fade and slide in the direction the
// pieces move, which runs on down every drop chain from its head, one cell
// further every 0.12 s. Any press on a piece fades the arrows out.
#include <memory>
#include <string>
#include <vector>

#include "board/BoardTypes.h"
#include "core/Pictures.h"
#include "engine/Curve.h"
#include "engine/Node.h"

class Board;
class BoardPicture;

class GravityDisplayer : public eng::Node {
 public:
  static constexpr double kSeconds = 0.8;
  static constexpr double kNextAt = 0.15;  // of kSeconds
  static constexpr double kFadeSeconds = 0.3;

  std::vector<std::string> DropDirections = {PicPath("Board/arrow_down"), PicPath("Board/arrow_up"),
                                             PicPath("Board/arrow_right"), PicPath("Board/arrow_left")};
  BoardPicture* target = nullptr;
  eng::Vec3 offset{0, 0, -10};
  eng::RoutineHandle aniCoroutine;
  Board* m_Board = nullptr;

  // The displayer of a cell (made once per cell by Attach).
  static GravityDisplayer* Attach(Board* cell);
  static GravityDisplayer* Of(const Board* cell);
  // The slide of an arrow: the way the pieces move.
  static eng::Vec3 GetDropPosition(DROP_DIR d);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void Play();
  // Ends the arrow at once (a level start).
  void Stop();
  float alpha() const;
  bool playing() const { return aniCoroutine.IsRunning(); }

  // Every arrow eases along the same two curves: in, hold and out for its
  // alpha, and the slide's share of its way.
  static const eng::AnimationCurve& AlphaCurve();
  static const eng::AnimationCurve& PositionCurve();
  // On by default; tests turn off sharing a curve reading between arrows to
  // compare with reading the curves for each.
  static void SetSharedReadings(bool on);

 private:
  struct FadeWave;
  eng::Routine ArrowRoutine(eng::Vec3 slide);
  static eng::Routine FadeWaveRoutine(std::shared_ptr<FadeWave> wave);
  void StartFade();
  // Takes this displayer out of the shared fades: its routines end.
  void LeaveFades();
  // Some shared fade still writes this displayer's arrow.
  bool InFades() const;
  void SetAlpha(float a);
  bool ShowsArrow() const;
  int clickHandler_ = 0;
};
