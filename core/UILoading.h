#pragma once
// The loading screen: the root of the Main state. Its bar follows the loading
// steps, and it stays up for at least a second, until both have ended.
#include "core/Current.h"
#include "core/UIBase.h"
#include "engine/Label.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/UIPanel.h"

class UILoading : public UIBase {
 public:
  static constexpr double kMinimumSeconds = 1.0;

  eng::Handle<eng::UIAnchor> AnchorTop, AnchorBottom;
  eng::Handle<eng::Drawable> Background;
  eng::Handle<eng::Sprite> LoadingBar;  // filled from 0 to 1
  eng::Handle<eng::Sprite> LoadingBarBG;
  eng::Handle<eng::Label> LoadingLabel;  // stays hidden
  eng::Handle<eng::Node> LightEffect;    // on once the screen is released

  int maxStep = 8;
  int currentStep = 0;
  bool isLoadingEnd = false;
  bool isLoadingTimeEnd = false;

  UILoading() { GameState = GAMESTATE::Main; }

  // Makes the loading screen with its pictures under `parent`.
  static UILoading* Create(eng::Node* parent);

  void Awake() override;
  void OnStart() override {}
  void OnEnd() override {}

  void Init();
  void UpdateProgress();
  void LoadingEnd();
  void HideLoading();
  // The end of loading: the first screen.
  void ChanageState();

  // Fits the layout to a screen wider than 2:3.
  void FitToScreen(int width, int height);
  bool released() const { return released_; }

 private:
  eng::Routine CheckLoadingTimeRoutine();
  bool released_ = false;
};
