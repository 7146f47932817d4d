#pragma once
// The goal panel of the HUD: the stage label and up to four goal slots, each
// with its icon, the count still needed (a percentage for jam) and a tick once
// met. Reported goals fly from the board into their slot along a curve; the
// slot's count drops when the icon lands.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

struct PoolTemplate;

class UIInGame_MissionSlot : public eng::Node {
 public:
  eng::Vec3 localPos{};  // its place in the four-goal layout
  eng::Handle<eng::Sprite> icon, completeIcon;
  eng::Handle<eng::Label> countLabel;
  MissionData missionInfo;
  int jamTotal = 0;  // the jam-free cells of the level, for the percentage
  eng::TweenRef bump;  // the last bump on an update

  void Bind();
  void SetInfo(const MissionData& goal, int index, int total);
  void SetLabel(int n, bool percent);
  void SetSprite(MissionKind kind);
  // The number a slot shows for a goal: the count, or the jam work done in %.
  static int ShownNumber(const MissionData& goal, int jamTotal);
  static std::string GetMissionSpriteName(MissionKind kind);
};

class UIInGame_Mission : public eng::Node {
 public:
  static constexpr const char* kIconAtlas = "InGame";
  static constexpr float kIconSize = 64;

  std::vector<eng::Vec3> missionSlotPos;
  eng::Handle<eng::Label> currentLevelLabel;
  std::vector<eng::Handle<UIInGame_MissionSlot>> missionSlots;
  eng::Handle<eng::Node> effectRootTrans;
  std::vector<eng::Handle<eng::Sprite>> playingMissionItems;
  int jamTotal = 0;  // set by the goal keeper before Init

  // Builds the slots from the layout's "slots" list and binds the rest by name.
  void Build(const nlohmann::json& layout);

  void Init(const std::vector<MissionData>& goals, int stage);
  void UpdateMissions(int slot, const MissionData& goal);
  void PlayGetMissionItemAni(eng::Vec3 boardPos, int slot, MissionKind kind, int order, bool scale,
                             std::function<void()> onLand);
  void PlayGetMissionArtifactAni(eng::Node* target, int slot, PanelType kind, int order, bool scale,
                                 std::function<void()> onLand);
  // Every flying icon back to the pool; flights cut short never land.
  void ClearMissionItemAnim();
  eng::Node* GetBonusEffectRoot() { return effectRootTrans ? effectRootTrans.get() : this; }

  // The stage label's text: "level N", special stages "Lv " + N mod 10.
  static std::string StageLabel(int stage);
  // The starting speed of a flight by its order in a burst.
  static float FlightSpeed(int order);
  // Board world position -> HUD position (z = 0).
  static eng::Vec3 BoardToHud(eng::Vec3 boardPos);
  // The artifact picture of a layer kind: its name up to the first "_";
  // empty for a kind that is no artifact.
  static std::string ArtifactSpriteName(PanelType kind);

 private:
  eng::Routine Flight(eng::Handle<eng::Sprite> sprite, eng::Vec3 first, int slot, int order, bool scale,
                      std::function<void()> onLand, double delay);
  eng::Sprite* TakeSprite(const std::string& atlas, const std::string& name);
  void ReturnSprite(eng::Sprite* s);
  eng::Handle<eng::Node> flights_;  // runs the flights, so they can be stopped together
};
