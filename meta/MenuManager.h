#pragma once
// The world map's side menu: buttons that open the game service, the daily
// gift, the coin shop, the options and the garden, a link to the maker's
// other games, and a settings button that slides out the music, sound-effect
// and notification toggles, each with a cover while it is off. The popup
// buttons wait for the input gate; the toggles, the garden and the link do not.
#include <functional>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"

class MenuManager : public eng::Node {
 public:
  static constexpr float kToggleStep = 125;
  static constexpr double kToggleDelay = 0.1;
  static constexpr const char* kMoreGamesSetting = "links.moreGames";

  std::vector<eng::Handle<eng::Node>> optionButtons;  // from the settings button outward
  std::vector<eng::Handle<eng::Node>> optionCovers;   // 0 music, 1 sound effects, 2 notifications
  eng::Handle<eng::Sprite> dailyGiftBadge;
  eng::Handle<eng::Node> moreGameButton;
  eng::Handle<eng::Node> gardenButton;
  eng::Handle<eng::Node> shareButton;
  // Where the share and more-games buttons are laid out: once shared, the
  // more-games button takes the share's place.
  float shareY = 0, moreGameY = 0;
  // Told once the garden button has opened the garden (the garden tutorial listens).
  std::function<void()> onGardenOpened;
  bool isOpen = false;

  // Finds its buttons under `root` by name and binds them.
  void Bind(eng::Node* root);

  void OnEnable() override;

  void ShowGameCenter();
  void OpenSharePopup();
  // The share button shows until the player has shared once.
  void SetShareButton();
  void OpenDailyGiftPop();
  void OpenShopPopup();
  void OpenOptionPopup();
  void OpenOptionButtons();
  void CloseMenu();
  void ToggleBGMEnable();
  void ToggleSoundEnable();
  void ToggleNotifiEnable();
  void OpenMoreGame();
  void OpenGarden();
  void SetDailyGiftBadge(bool enabled);
  // Cover i shown exactly when its setting is off.
  void SetOptionButtons();

 private:
  void OpenFromMenu(int dialogId);
  void Slide(bool out);
  eng::TweenRef badgeTween_;
};
