#include "app/GameServices.h"

#include <typeinfo>

#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "core/Scenes.h"
#include "core/ServiceRequests.h"
#include "core/ServiceScreens.h"
#include "core/VideoRewards.h"
#include "engine/Node.h"
#include "engine/UIPanel.h"
#include "match/MatchManager.h"
#include "meta/GameScreens.h"
#include "meta/MetaScene.h"
#include "meta/MetaServices.h"

namespace GameServices {

namespace {
// The meta game's outside: the cloud save through the game service; the
// sandbox store and the privacy page as the desktop has them.
class Meta : public DesktopMetaServices {
 public:
  void OpenSavedGame(bool save) override {
    if (save) ServiceRequests::Get().CloudSave();
    else ServiceRequests::Get().CloudLoad();
  }
};

Meta& TheMeta() {
  static Meta meta;
  return meta;
}

GameScreens& TheScreens() {
  static GameScreens screens;
  return screens;
}

VideoRewards::Payer& ThePayer() {
  static VideoRewards::Payer payer(TheScreens());
  return payer;
}

// Keeps the screens' side handed in while the services' objects live.
class Handed : public eng::Node {
 public:
  void OnDestroy() override {
    if (&MetaServices::Get() == &TheMeta()) MetaServices::Install(nullptr);
    if (&ServiceScreens::Get() == &TheScreens()) ServiceScreens::Hand(nullptr);
    if (&VideoOutcomes::Get() == &ThePayer()) VideoOutcomes::Hand(nullptr);
  }
};
}  // namespace

void AddToGameScene(Scenes::GameScene& scene, const Services::Backends& backends) {
  // Tests may have handed in screens, a payer or meta services of their own.
  const ServiceScreens& screens = ServiceScreens::Get();
  if (typeid(screens) == typeid(ServiceScreens)) ServiceScreens::Hand(&TheScreens());
  const VideoOutcomes& outcomes = VideoOutcomes::Get();
  if (typeid(outcomes) == typeid(VideoOutcomes)) VideoOutcomes::Hand(&ThePayer());
  MetaServices& current = MetaServices::Get();
  if (typeid(current) == typeid(MetaServices) || typeid(current) == typeid(DesktopMetaServices))
    MetaServices::Install(&TheMeta());
  scene.root->AddChild<Handed>("GameServices");
  Services::AddToGameScene(scene, backends);
}

void AddToLevelScene(const Services::Backends& backends) {
  GameManager* gm = Current<GameManager>();
  MatchManager* mm = Current<MatchManager>();
  if (!gm || !mm) return;
  Scenes::GameScene view;
  view.root = gm->parent() ? gm->parent() : gm;
  view.gameManager = gm;
  view.dialogManager = Current<DialogManager>();
  for (eng::UIRoot* r : eng::Node::FindObjectsOfType<eng::UIRoot>())
    if (!r->parent()) view.uiRoot = r;
  GameServices::AddToGameScene(view, backends);
  GamePorts ports = mm->ports();
  ports.reports = &Services::LevelReports(MetaScene::Reports());
  mm->SetPorts(ports);
}

}  // namespace GameServices
