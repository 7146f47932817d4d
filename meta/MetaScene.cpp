/*
 * Plugs the meta game into a scene: popup classes, services, screens and the end-of-level reports.
 * AddToGameScene first does all that a lone level needs through AddToLevelScene, then adds the
 * interface fit, the levels, the world map and the garden. The desktop services and the reports
 * are single static objects, shared by every scene.
 */
#include "meta/MetaScene.h"

#include <typeinfo>

#include <nlohmann/json.hpp>

#include "core/DialogManager.h"
#include "core/Scenes.h"
#include "core/TimeManager.h"
#include "ingame/UIInGame.h"
#include "match/MatchManager.h"
#include "board/ReportsPort.h"
#include "meta/DailyGiftPop.h"
#include "meta/FitController.h"
#include "meta/GardenPop.h"
#include "meta/InfoPops.h"
#include "meta/LevelManager.h"
#include "meta/MetaServices.h"
#include "meta/OptionPop.h"
#include "meta/ShopPop.h"
#include "meta/UIWorldMap.h"

namespace MetaScene {
namespace {

// Builds the popup with the common maker, then fills in its link and texts from the template. A
// text index missing there keeps the dialog's own default.
eng::Node* MakePolicy(eng::Node* parent, const nlohmann::json& tpl) {
  auto* d = static_cast<PolicyPop*>(DialogManager::MakeDialog<PolicyPop>(parent, tpl));
  static const char* kTerms = "links.termsOfService";
  // Just this one link is taken over from the template; any other value, or none, leaves
  // linkSetting as the dialog set it.
  if (tpl.value("link", "") == kTerms) d->linkSetting = kTerms;
  d->textIndex = tpl.value("textIndex", d->textIndex);
  d->linkTextIndex = tpl.value("linkTextIndex", d->linkTextIndex);
  return d;
}

// Static because Install keeps only a pointer to it, which must stay valid across scenes.
DesktopMetaServices g_desktop;

// The end of a level as the meta game hears it; analytics have no service yet.
class MetaReports : public ReportsPort {
 public:
  void AddMyAir(const Decimal& air) override { GardenPop::AddBonusAir(air); }
  void SaveMyAir() override { GardenPop::SaveBonusAir(); }
  // Answers 0 when there is no in-game interface or the type lies outside 0..2, so the array is
  // not read out of range.
  int UsedCashCount(int type) override {
    UIInGame* ui = Current<UIInGame>();
    return ui && type >= 0 && type < 3 ? ui->UsedCashCounts()[size_t(type)] : 0;
  }
};
MetaReports g_reports;

}  // namespace

void RegisterDialogs() {
  DialogManager::RegisterClass("ShopPop", &DialogManager::MakeDialog<ShopPop>);
  DialogManager::RegisterClass("DailyGiftPop", &DialogManager::MakeDialog<DailyGiftPop>);
  DialogManager::RegisterClass("OptionPop", &DialogManager::MakeDialog<OptionPop>);
  DialogManager::RegisterClass("LanguagePop", &DialogManager::MakeDialog<LanguagePop>);
  DialogManager::RegisterClass("GameinfoPop", &DialogManager::MakeDialog<GameinfoPop>);
  DialogManager::RegisterClass("GameQuitPop", &DialogManager::MakeDialog<GameQuitPop>);
  DialogManager::RegisterClass("SharePop", &DialogManager::MakeDialog<SharePop>);
  // The one class with a maker of its own, since the common one does not carry over the policy
  // fields.
  DialogManager::RegisterClass("PolicyPop", &MakePolicy);
}

void AddToLevelScene() {
  RegisterDialogs();
  // Tests may have installed services of their own; otherwise the desktop answers.
  MetaServices& current = MetaServices::Get();
  // typeid gives the object's real class, so this matches only the plain do-nothing default. An
  // implementation derived from it is left in place, which also makes repeated calls harmless.
  if (typeid(current) == typeid(MetaServices)) MetaServices::Install(&g_desktop);
}

void AddToGameScene(Scenes::GameScene& scene) {
  AddToLevelScene();
  if (scene.uiRoot) scene.uiRoot->AddChild<FitController>("FitController");
  LevelManager::AddToGameScene(scene);
  UIWorldMap::AddToGameScene(scene);
  GardenPop::AddToGameScene(scene);
}

ReportsPort& Reports() { return g_reports; }

}  // namespace MetaScene
