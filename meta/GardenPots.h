#pragma once
// The garden's rows of pots. A row opens once its stage is reached and its
// unlock button pressed; a pot is empty, planting toward a level, or grown and
// earning air once a tick while the garden is shown.
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "meta/GardenData.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

class GardenPop;

// A named part of a layout built under `root`, as a handle (empty when absent).
template <class T> eng::Handle<T> Part(eng::Node* root, const char* name) {
  eng::Node* n = root ? root->FindDescendant(name) : nullptr;
  return eng::Handle<T>(n ? dynamic_cast<T*>(n) : nullptr);
}

// The target a garden tutorial listener is told about.
struct GardenTutorialData {
  enum class TargetType : int { GardenButton = 0, FirstPlantSlot = 1, FirstMyGardenSlot = 2 };
  int index = 0;
  float m_TalkBox_Hight = 0;
  int textTableIndex = 0;
  TargetType targetType = TargetType::GardenButton;
  bool isTargetClickable = false, hasNextButton = false, hasFinger = false, isReverseFinger = false;
};
using GardenTutorialListener = std::function<void(GardenTutorialData::TargetType)>;

class PlantSlot : public eng::Node {
 public:
  int ContainerIdx = 0;
  float reduceTime = 600;  // seconds one video skip counts

  // Builds the pot's parts from the layout.
  void Build(GardenPop* garden, const nlohmann::json& layout);
  void Init(int containerIdx, std::optional<::PlantedSlotData> data);
  const std::optional<::PlantedSlotData>& PlantedSlotData() const { return data_; }
  bool IsPlanting() const { return data_ && data_->isPlanting; }

  void SetUI();
  void OnPlantButtonClicked(int plantIndex);
  // Refused (false) when the air is short or the plant is at its last level.
  bool Upgrade();
  void Remove();
  void OnReduceButtonClicked();
  void StartWatering(float seconds) { clock_.StartWatering(seconds); }
  // The tap on the pot.
  void OnClicked();
  void AddClickEvent(GardenTutorialListener l) { tutorialListener_ = std::move(l); }
  void RemoveClickEvent() { tutorialListener_ = nullptr; }
  double currentPlantingTime() const { return currentPlantingTime_; }
  const Garden::PotClock& clock() const { return clock_; }
  bool isFirstPlanting() const { return isFirstPlanting_; }

  void Update() override;

 private:
  const MyGardenPlantData* Plant() const;
  void UpdatePlantingTime();
  void StartProgress();
  void OnPlantCompleted();
  void SetPlantImage();
  void SetGrowthBar();
  void ShowPlanting();

  GardenPop* garden_ = nullptr;
  std::optional<::PlantedSlotData> data_;
  Garden::PotClock clock_;
  double currentPlantingTime_ = 0, plantingTime_ = 0;
  bool progressRunning_ = false;
  bool isFirstPlanting_ = false;
  GardenTutorialListener tutorialListener_;
  eng::Handle<eng::Sprite> emptyImage_, plantImage_, potImage_, aura_, plantingFill_, growthFill_, skipImage_;
  eng::Handle<eng::Label> growthLabel_, plantingLabel_;
  eng::Handle<eng::Node> plantingBar_, growthBar_;
  eng::Handle<eng::UIButton> potButton_, skipButton_;
  float baseY_ = 0;
};

class PlantSlotContainer : public eng::Node {
 public:
  int index = 0;
  bool isUnlock = false;
  int RequiredLevel = 0;
  std::vector<eng::Handle<PlantSlot>> plantSlots;

  void Build(GardenPop* garden, const nlohmann::json& layout);
  void Init(int idx, int requiredLevel, bool unlock, const std::vector<std::optional<PlantedSlotData>>& datas);
  bool IsReachedLevel() const;
  void SetUI();
  std::vector<std::optional<PlantedSlotData>> GetPlantSlotDatas() const;
  void StartWatering(float seconds);
  void OnUnlockButtonClicked();
  PlantSlot* GetFirstPlantSlot() const { return plantSlots.empty() ? nullptr : plantSlots[0].get(); }

 private:
  GardenPop* garden_ = nullptr;
  std::vector<std::optional<PlantedSlotData>> datas_;
  bool live_ = false;  // the pots hold the row's records
  eng::Handle<eng::Node> cover_;
  eng::Handle<eng::Label> coverLabel_;
  eng::Handle<eng::UIButton> unlockButton_;
};
