/*
 * Stands in for the frame behind FramePort: a test assigns a callable to a slot, and code calling
 * the port reaches it through the matching override. The slot is looked at on every call, so an
 * answer can be set or changed at any time. With an empty slot, a query falls back to FramePort's
 * own answer, a command does nothing, and an optional count is nullopt. One instance serves the
 * whole process, so lambdas that capture a test's locals must be cleared with Reset before those
 * locals go.
 */
#pragma once
// The frame's port scripted by the tests: each answer a test sets replaces the
// default; Reset puts every one back. Frame() is handed in on first use.
#include <functional>
#include <optional>
#include <string>

#include "core/FramePort.h"

struct ScriptedFrame : FramePort {
  std::function<void()> LevelManagerInit_;
  std::function<int()> HighestLevel_, LastLevel_;
  std::function<void(int)> SetPlayingLevel_, StartLevel_;
  std::function<bool()> LevelIdle_, LevelCleared_, LevelInPlay_, IsTutorial_, IsGardenOpen_, IsRewardShowAd_,
      IsOnline_, isSignedIn;
  std::function<void()> TutorialSkip_;
  std::function<void(int, int)> CompareAchivenment_;
  std::function<std::string()> GetLanguage_;
  std::function<std::string(AtlasNames)> GetAtlas_;
  std::function<int()> cashItemCount, openedLevel, worldStageCount;

  // Assigning a fresh object empties every slot but keeps the address, so the pointer given to
  // FramePort::Hand stays valid.
  void Reset() { *this = ScriptedFrame(); }

  // Commands without a slot end here; FramePort's version is not called.
  void LevelManagerInit() override { if (LevelManagerInit_) LevelManagerInit_(); }
  int HighestLevel() override { return HighestLevel_ ? HighestLevel_() : FramePort::HighestLevel(); }
  int LastLevel() override { return LastLevel_ ? LastLevel_() : FramePort::LastLevel(); }
  void SetPlayingLevel(int i) override { if (SetPlayingLevel_) SetPlayingLevel_(i); }
  void StartLevel(int s) override { if (StartLevel_) StartLevel_(s); }
  bool LevelIdle() override { return LevelIdle_ ? LevelIdle_() : FramePort::LevelIdle(); }
  bool LevelCleared() override { return LevelCleared_ ? LevelCleared_() : FramePort::LevelCleared(); }
  bool LevelInPlay() override { return LevelInPlay_ ? LevelInPlay_() : FramePort::LevelInPlay(); }
  bool IsTutorial() override { return IsTutorial_ ? IsTutorial_() : FramePort::IsTutorial(); }
  void TutorialSkip() override { if (TutorialSkip_) TutorialSkip_(); }
  bool IsGardenOpen() override { return IsGardenOpen_ ? IsGardenOpen_() : FramePort::IsGardenOpen(); }
  bool IsRewardShowAd() override { return IsRewardShowAd_ ? IsRewardShowAd_() : FramePort::IsRewardShowAd(); }
  void CompareAchivenment(int t, int v) override { if (CompareAchivenment_) CompareAchivenment_(t, v); }
  bool IsOnline() override { return IsOnline_ ? IsOnline_() : FramePort::IsOnline(); }
  std::string GetLanguage() override { return GetLanguage_ ? GetLanguage_() : FramePort::GetLanguage(); }
  std::string GetAtlas(AtlasNames n) override { return GetAtlas_ ? GetAtlas_(n) : FramePort::GetAtlas(n); }
  bool IsSignedIn() override { return isSignedIn ? isSignedIn() : FramePort::IsSignedIn(); }
  // A scripted 0 is still an answer and differs from nullopt, which means no count was given.
  std::optional<int> CashItemCount() override { return cashItemCount ? std::optional<int>(cashItemCount()) : std::nullopt; }
  std::optional<int> OpenedLevel() override { return openedLevel ? std::optional<int>(openedLevel()) : std::nullopt; }
  std::optional<int> WorldStageCount() override {
    return worldStageCount ? std::optional<int>(worldStageCount()) : std::nullopt;
  }
};

inline ScriptedFrame& Frame() {
  // The lambda runs only once, so the port is handed over a single time, before the first caller
  // gets the reference.
  static ScriptedFrame* f = [] {
    static ScriptedFrame frame;
    FramePort::Hand(&frame);
    return &frame;
  }();
  return *f;
}
