#include "meta/MetaScene.h"

#include <typeinfo>

#include <nlohmann/json.hpp>

#include "core/DialogManager.h"
#include "core/Scenes.h"
#include "core/TimeManager.h"
#include "meta/DailyGiftPop.h"
#include "meta/FitController.h"
#include "meta/InfoPops.h"
#include "meta/LevelManager.h"
#include "meta/MetaServices.h"
#include "meta/OptionPop.h"
#include "meta/ShopPop.h"
#include "meta/UIWorldMap.h"

namespace MetaScene {
namespace {

template <class T> eng::Node* Make(eng::Node* parent, const nlohmann::json& tpl) {
  T* d = eng::Node::Create<T>(tpl.value("class", "Dialog"), parent);
  DialogLayout::Build(d, tpl);
  d->BindLayout();
  return d;
}

eng::Node* MakePolicy(eng::Node* parent, const nlohmann::json& tpl) {
  auto* d = static_cast<PolicyPop*>(Make<PolicyPop>(parent, tpl));
  static const char* kTerms = "links.termsOfService";
  if (tpl.value("link", "") == kTerms) d->linkSetting = kTerms;
  return d;
}

DesktopMetaServices g_desktop;

}  // namespace

void RegisterDialogs() {
  DialogManager::RegisterClass("ShopPop", &Make<ShopPop>);
  DialogManager::RegisterClass("DailyGiftPop", &Make<DailyGiftPop>);
  DialogManager::RegisterClass("OptionPop", &Make<OptionPop>);
  DialogManager::RegisterClass("LanguagePop", &Make<LanguagePop>);
  DialogManager::RegisterClass("GameinfoPop", &Make<GameinfoPop>);
  DialogManager::RegisterClass("GameQuitPop", &Make<GameQuitPop>);
  DialogManager::RegisterClass("PolicyPop", &MakePolicy);
}

void AddToGameScene(Scenes::GameScene& scene) {
  RegisterDialogs();
  // Tests may have installed services of their own; otherwise the desktop answers.
  if (typeid(MetaServices::Get()) == typeid(MetaServices)) MetaServices::Install(&g_desktop);
  TimeManager::SetAdReadySource([](RewardVideoPlace p) { return MetaServices::Get().IsRewardedVideoReady(p); });
  if (scene.uiRoot) scene.uiRoot->AddChild<FitController>("FitController");
  LevelManager::AddToGameScene(scene);
  UIWorldMap::AddToGameScene(scene);
}

}  // namespace MetaScene
