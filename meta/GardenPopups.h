#pragma once
// The garden's own popups, shown and hidden by the garden itself (they are not
// on the dialog back stack): the plant catalogue, the plant info, the air
// shop, the collect popup, and the watering button with its cool-down.
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Pictures.h"
#include "core/PlayerRecord.h"
#include "meta/GardenPots.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"

class GardenPop;
class GardenScroll;

// Fits a plant picture into a box: 70 wide when wider than tall, else 60 tall.
void FitPlantImage(eng::Sprite* image);
// A button's look: its sprite ("button_grey" when off) and whether it takes taps.
// (A named constant, as some compilers take no immediate call in a default argument.)
inline constexpr const char* kGardenButtonOn = Pic("Garden", "button_aquagreen");
void SetButtonLook(eng::Sprite* image, eng::UIButton* button, bool on, const char* onSprite = kGardenButtonOn);
// Buttons whose sprites show their state are not tinted by it.
void KeepSpriteColours(eng::UIButton* button);

class MyGardenSlot : public eng::Node {
 public:
  const MyGardenPlantData* plant = nullptr;
  std::function<void(int)> onPress;

  void Build(const nlohmann::json& layout);
  void Init(const MyGardenPlantData* p, std::function<void(int)> press);
  void SetSlotUI();
  void UpdateSlotUI();
  void OnPlantButtonClicked();
  void AddClickEvent(GardenTutorialListener l) { tutorialListener_ = std::move(l); }
  void RemoveClickEvent() { tutorialListener_ = nullptr; }
  bool reachable() const { return reachable_; }
  eng::UIButton* button() const { return button_.get(); }
  eng::Label* buttonLabel() const { return buttonLabel_.get(); }

 private:
  GardenTutorialListener tutorialListener_;
  bool reachable_ = false;
  eng::Handle<eng::Sprite> plantImage_, lockImage_, buttonImage_;
  eng::Handle<eng::Label> nameLabel_, buttonLabel_;
  eng::Handle<eng::UIButton> button_;
};

class MyGardenList : public eng::UIPanel {
 public:
  static constexpr float kClosedHeight = -718;
  std::vector<eng::Handle<MyGardenSlot>> slots;

  void Build(GardenPop* garden, const nlohmann::json& layout);
  void Open(PlantSlot* pot);
  void Close();
  bool IsOpen() const { return isOpen_; }
  PlantSlot* pot() const { return pot_.get(); }
  MyGardenSlot* GetFirstMyGardenSlot() const { return slots.empty() ? nullptr : slots[0].get(); }
  void Update() override;

 private:
  GardenPop* garden_ = nullptr;
  bool isOpen_ = false;
  eng::Handle<PlantSlot> pot_;
  eng::Handle<eng::Node> grid_;
  eng::Handle<GardenScroll> scroll_;
  eng::Vec2 view_{};
  eng::TweenRef slide_;
  nlohmann::json entryLayout_;
  int columns_ = 4;
  eng::Vec2 cell_{168, 240};
};

class PlantInfoPopup : public eng::UIPanel {
 public:
  void Build(GardenPop* garden, const nlohmann::json& layout);
  void Open(PlantSlot* pot);
  void Close();
  void SetUI();
  void OnUpgradeButtonClicked();
  void OnRemoveButtonClicked();
  PlantSlot* pot() const { return pot_.get(); }
  eng::Label* upgradeLabel() const { return upgradeLabel_.get(); }
  eng::Label* growthLabel() const { return growthLabel_.get(); }
  eng::UIButton* upgradeButton() const { return upgradeButton_.get(); }
  eng::UIButton* removeButton() const { return removeButton_.get(); }
  bool auraShown() const { return aura_ && aura_->activeSelf(); }
  void Update() override;

 private:
  bool AtMaxLevel() const;
  GardenPop* garden_ = nullptr;
  eng::Handle<PlantSlot> pot_;
  eng::Handle<eng::Sprite> plantImage_, aura_, upgradeImage_;
  eng::Handle<eng::UIPanel> removeLook_;
  eng::Handle<eng::Label> nameLabel_, growthLabel_, incomeTitle_, incomeLabel_, upgradeLabel_;
  eng::Handle<eng::UIButton> upgradeButton_, removeButton_;
};

class Garden_AirShopPopup : public eng::UIPanel {
 public:
  std::vector<int> productMinutes, productPrices;
  struct Slot {
    eng::Handle<eng::Node> node;
    eng::Handle<eng::Label> airLabel, productLabel, priceLabel;
    eng::Handle<eng::UIButton> buy;
    Decimal air;
  };
  std::vector<Slot> slots;

  void Build(GardenPop* garden, const nlohmann::json& layout);
  void OnInit();
  void OnBuyButtonClicked(int index);
  void BackButtonClick();
  bool IsOpen = false;
  // The coin label follows the record while the shop is shown.
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowCoins();
  GardenPop* garden_ = nullptr;
  eng::Handle<eng::Label> coinLabel_;
  PlayerRecord::Listener record_;
};

class Garden_CollectPopup : public eng::UIPanel {
 public:
  enum class CollectPopupType : int { AFK = 0, OpenContainer = 1 };
  static constexpr int adMultiply = 3;

  void Build(GardenPop* garden, const nlohmann::json& layout);
  // `air` was promised to the balance (and stored) before the popup opened.
  void Open(CollectPopupType kind, double gapSecond, double limitSecond, const Decimal& air);
  void OnCollectButtonClicked();
  void OnShowAdButtonClicked();
  bool IsOpen() const { return activeSelf(); }
  const Decimal& air() const { return air_; }
  CollectPopupType kind() const { return kind_; }
  bool full() const { return full_; }
  eng::UIButton* x3Button() const { return x3Button_.get(); }
  std::string limitText() const { return limitLabel_ ? limitLabel_->text() : ""; }

 private:
  void Hide();
  GardenPop* garden_ = nullptr;
  Decimal air_;
  CollectPopupType kind_ = CollectPopupType::AFK;
  bool full_ = false;
  eng::Handle<eng::Label> descLabel_, limitLabel_, airLabels_[2];
  eng::Handle<eng::Node> groups_[2];
  eng::Handle<eng::Sprite> can_, x3Image_;
  eng::Handle<eng::UIButton> x3Button_;
};

class Garden_WateringButton : public eng::Node {
 public:
  Garden::WateringCoolDown state;
  bool enabledLook = false;

  void Build(GardenPop* garden, eng::Node* button);
  void Init();
  void OnWateringButtonClicked();
  void OnWateringReward();
  void Update() override;
  std::string coolTimeText() const { return label_ ? label_->text() : ""; }

 private:
  void SetLook(bool enabled);
  void RequestVideo();
  GardenPop* garden_ = nullptr;
  eng::Handle<eng::Node> ani_, glow_;
  eng::Handle<eng::Label> label_;
  eng::Handle<eng::UIButton> button_;
  eng::TweenRef idle_;
};
