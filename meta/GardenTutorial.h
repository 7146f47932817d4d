#pragma once
// The garden tutorial: on the world map it points at the garden button, then
// at the first pot and at the first plant of the catalogue, each time with a
// talk box and a finger. It lifts the live target onto its overlay, listens
// for the tap on it and puts it back afterwards. Once finished or skipped a
// stored flag keeps it from showing again.
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Current.h"
#include "engine/Label.h"
#include "engine/Tween.h"
#include "engine/UIButton.h"
#include "engine/UIPanel.h"
#include "meta/GardenPots.h"

class GardenPop;

class GardenTutorial : public eng::Node {
 public:
  static constexpr const char* kDoneKey = "IsGardenTutorialDone";
  static constexpr int kNextTextIdx = 23;
  static constexpr int kSkipTextIdx = 403;

  std::vector<GardenTutorialData> gardenTutorialDatas;
  bool isGardenTutorialDone = false;
  int currentGardenTutorialIndex = 0;
  std::optional<GardenTutorialData> currentGardenTutorialData;
  bool IsTutorial = false;

  // The world map's garden button and its tutorial listener; until the map
  // offers them the first step points at nothing and goes on with Next.
  std::function<eng::Node*()> GetOpenGardenButton;
  std::function<void(GardenTutorialListener)> AddOpenGardenButtonClickEvent;
  std::function<void()> RemoveOpenGardenButtonClickEvent;

  static GardenTutorial* Create(eng::Node* uiParent, const nlohmann::json& layout);

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

  // The world map calls this each time it is shown once the player has
  // reached it before.
  void ShowGardenTutorial();
  void LoadIsGardenTutorialDone();
  void SaveIsGardenTutorialDone();
  void SetGardenTutorialDone();
  void SetGardenTutorial();
  void OnTutorialButtonClicked(GardenTutorialData::TargetType type);
  void OnSkip();
  void GerdenTutorialReset();
  // The screen it shows on was left: put everything back, not done.
  void EndWithScreen();

  eng::Node* target() const { return gardenTutorialTarget_.get(); }
  eng::Node* nextButton() const { return next_.get(); }
  eng::Node* skipButton() const { return skip_.get(); }
  eng::Node* finger() const { return finger_.get(); }
  eng::UIPanel* overlay() const { return root_.get(); }

 private:
  void Build(const nlohmann::json& layout);
  GardenPop* Garden() const;
  eng::Node* TargetOf(GardenTutorialData::TargetType type) const;
  void Subscribe(GardenTutorialData::TargetType type, bool on);
  void SetGardenTarget(GardenTutorialData::TargetType type);
  void MoveTargetToTouchPos(eng::Node* target, eng::Vec3 point);
  void MoveTargetToOriginPos();
  void SetFinger(eng::Vec3 point, eng::Vec3 offset);
  void SetButtonPosition(eng::Node* button, int slot);
  void OnGardenTutorialEnd();
  eng::Routine StepEnd();
  void Finish();

  eng::Handle<eng::UIPanel> root_;  // the overlay, shown while a step is
  eng::Handle<eng::Node> talkBox_, finger_;
  eng::Handle<eng::Label> talkLabel_, nextLabel_, skipLabel_;
  eng::Handle<eng::UIButton> next_, skip_;
  eng::Handle<eng::Node> gardenTutorialTarget_, originParent_;
  eng::Vec3 originLocal_{};  // the target's place in its own parent
  eng::Vec3 fingerOffset_{};
  eng::Handle<eng::Collider2D> targetCollider_;
  bool lifted_ = false;
  bool isDirty = false;
  bool subscribed_ = false;
  float slotY_ = -150;
  std::vector<float> slotX_{0, 150, -150};
  eng::TweenRef fingerTween_;
};
