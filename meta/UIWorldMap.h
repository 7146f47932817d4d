#pragma once
// The world-map screen root: the coin and star counters with their count-ups,
// the super-sale icon, the daily-gift check, the top-right rewarded video on
// the shared reward cursor, the stage list and the side menu. Its layout is
// "UI/WorldMap". Only the game scene's builder makes it, after the time
// manager, so the ad button's calls to that are not checked.
#include <string>
#include <vector>

#include "core/Current.h"
#include "core/GameManager.h"
#include "core/PlayerRecord.h"
#include "core/UIBase.h"
#include "engine/Colored.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

namespace Scenes { struct GameScene; }
class AddGoldAni;
class AddItemsAni;
class MenuManager;

class UIWorldMap : public UIBase {
 public:
  static constexpr float kBoosterGainWidth = 100;

  // The sprite atlases by AtlasNames, set on the scene.
  std::vector<std::string> atlases{AtlasOf(AtlasNames::UI), AtlasOf(AtlasNames::Game)};
  eng::Handle<eng::Label> goldLabel, starLabel, superSaleTimeLabel, adCoolTimeLabel;
  eng::Handle<AddGoldAni> addGoldAni;
  eng::Handle<AddItemsAni> addItemsAni;
  eng::Handle<eng::UIButton> addGoldButton, adButton;
  eng::Handle<MenuManager> menuManager;
  eng::Handle<eng::Node> superSaleIcon, adButtonEffect;
  // The top-right button's animator parameters.
  bool adIdleAni = false, adIdleStop = true;

  // Coin count-up state.
  int addedGold = 0;
  eng::Color orignGoldColor = eng::Color::white();
  int currentGold = 0;
  int moveGap = 0;

  UIWorldMap() { GameState = GAMESTATE::WorldMap; }

  // Adds the world-map root, laid out, to a game scene being built.
  static void AddToGameScene(Scenes::GameScene& scene);
  // Lays the screen out from its template (once).
  void Build();

  void Awake() override;
  // The coin and star counters follow the record while the map is shown.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnStart() override;
  void OnEnd() override {}

  // The map drawn from the record: on showing and after a cloud load.
  void SetData();
  void ShowGardenTutorial();
  void UpdateGoldLabel();
  void UpdateStarLabel();
  void SetSuperSale();
  void CheckAndOpenDailyGift();
  void SetAdButton();
  void PlayAdButtonIdle();
  void DisableAdButton();
  void UpdateZephrinAdsRewardResult();
  void SetGoldAndShowAnimation(int gold);
  void ShowAddItemAnimation(const std::string& itemName);
  void AddGold();
  void EnableGoldAnim(bool on);
  void EndAddItemAnimation();
  void ClickedAdButton();
  void ClickedAddGoldButton();
  void SetTopRightAdRemainText(const std::string& text);
  void SetSuperSaleLabel(const std::string& text);

  // The atlas at that place of the list; "" (logged) past its end.
  std::string GetAtlas(AtlasNames name) const;

  bool IsShown() const;
  bool countingUp() const { return countingUp_; }
  // Coin and booster gain animations under way (the input gate waits for them).
  int gainsRunning() const { return gains_; }

 private:
  eng::Routine ShowAd();
  eng::Routine ShowGardenTutorialOnceSettled();
  void OnRecordChanged(Holding h);
  bool countingUp_ = false;
  // Coins granted whose flight to the counter has not landed yet: the counter
  // shows the balance without them until its count-up adds them.
  int heldGold_ = 0;
  bool built_ = false;
  PlayerRecord::Listener record_;
  int gains_ = 0;
};
