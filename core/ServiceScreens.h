#pragma once
// What the services ask of the screens of the game: which screens a loaded
// video, a cloud load, a share or a sign-in refresh. The scene that composes
// the game hands in the screens' side (GameScreens); until then nothing
// happens. A watched video's reward is not asked here: the game pays it by
// its place's row (VideoRewards).
class ServiceScreens {
 public:
  virtual ~ServiceScreens() = default;
  static ServiceScreens& Get();
  static void Hand(ServiceScreens* s);  // nullptr: back to the defaults

  // The first network has a video loaded (the world map's button follows).
  virtual void SetWorldMapAdButton() {}
  // Our own native ad's "Play": the result's next stage, as its next button
  // does once it shows.
  virtual void PlayNextStage() {}
  // After a cloud load or a share reward.
  virtual void RefreshWorldMap() {}
  virtual void UpdateGoldLabel() {}
};
