#pragma once
// The HUD's move counter: the moves left with a bump on every change, red
// with a fast pulse below six (not during bonus time), a warning when a spent
// move leaves exactly five, and a flash when moves are added.
#include <nlohmann/json_fwd.hpp>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Tween.h"

struct PoolTemplate;

class UIInGame_MoveLimit : public eng::Node {
 public:
  eng::Handle<eng::Label> leftMoveLabel;
  eng::Handle<eng::Node> addMoveCountsEffect;
  eng::Handle<eng::Node> pulse;  // what the looping scale and rotation move
  eng::Handle<eng::Node> warningRoot;  // where the warning shows
  float loopTime = 1.6f;
  eng::Color movesColor = eng::Color::white();
  eng::Color movesEffectColor{0.36f, 0.16f, 0.42f, 1};
  // Reads "is the level in bonus time" (the pulse keeps its slow look then).
  bool (*inBonusTime)() = nullptr;

  // What the counter shows (tests read it).
  int shownMoves = 0;
  bool fastPulse = false;
  int warnings = 0;

  void Build(const nlohmann::json& layout);
  void Init();
  void SetMoveLimit(int moves);
  void AddMoveCounts(int moves);
  void ShowWarning();
  void PlayAniamtion(bool fast);
  float bumpScale(int moves) const { return moves < 6 ? 1.5f : 1.2f; }

  void OnDisable() override;

 private:
  void StartLoops(float scaleSeconds, float rotateSeconds);
  eng::TweenRef scaleLoop_, rotateLoop_;
  eng::TweenRef bump_;  // the counter label's bump, the last one made
};
