#pragma once
// What the services ask of the screens of the game: where a watched video's
// reward goes and which screens a cloud load, a share or a sign-in refresh.
// The scene that composes the game hands in the screens' side (GameScreens);
// until then nothing happens.
class ServiceScreens {
 public:
  virtual ~ServiceScreens() = default;
  static ServiceScreens& Get();
  static void Hand(ServiceScreens* s);  // nullptr: back to the defaults

  // A watched continue video: every popup closed, then the level goes on.
  virtual void ContinueLevel() {}
  // The coin shop's free-coin video: the garden's shop when it is open, else
  // the shop popup when shown; false when neither took it.
  virtual bool PayGardenShop() { return false; }
  virtual bool PayShop() { return false; }
  // The world map's top-right video without an action of its own.
  virtual void PayWorldMapTopRight() {}
  // The first network has a video loaded (the world map's button follows).
  virtual void SetWorldMapAdButton() {}
  // After a cloud load or a share reward.
  virtual void RefreshWorldMap() {}
  virtual void UpdateGoldLabel() {}
};
