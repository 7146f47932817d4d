#pragma once
// A frame, the service loop and the screens' side of the services, recorded;
// watched videos paid by their rows onto the recorded screens, as in the game.
#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/ServiceScreens.h"
#include "core/VideoRewards.h"
#include "services/Services.h"
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "services/ServiceLoop.h"

struct RecordingScreens : ServiceScreens, VideoRewardScreens {
  std::vector<std::string> calls;
  bool gardenShopOpen = false, shopShown = false;
  void ContinueLevel() override { calls.push_back("continue"); }
  bool PayGardenShop() override {
    if (gardenShopOpen) calls.push_back("gardenShop");
    return gardenShopOpen;
  }
  bool PayShop() override {
    if (shopShown) calls.push_back("shop");
    return shopShown;
  }
  void PayWorldMapTopRight() override { calls.push_back("worldMap"); }
  void RefreshWorldMap() override { calls.push_back("refreshMap"); }
  void UpdateGoldLabel() override { calls.push_back("gold"); }
};

// An engine, the service loop pumped, recorded screens, and the frame's port
// answered by the services as in the game.
class ServicesFrame {
 public:
  ServicesFrame() {
    FramePort::Hand(&frame);
    eng::PlayerPrefs::OpenInMemory();
    ServiceLoop::Get().Clear();
    engine = std::make_unique<eng::Engine>();
    pump = eng::Node::Create<ServiceLoopPump>("ServiceLoop", nullptr);
    ServiceScreens::Hand(&screens);
    VideoOutcomes::Hand(&payer);
  }
  ~ServicesFrame() {
    VideoOutcomes::Hand(nullptr);
    ServiceScreens::Hand(nullptr);
    engine.reset();
    ServiceLoop::Get().Clear();
    FramePort::Hand(nullptr);
  }
  void Frames(int n) { engine->StepFrames(n); }
  void Seconds(double s) { engine->StepFrames(int(s * eng::kFramesPerSecond + 0.5)); }

  std::unique_ptr<eng::Engine> engine;
  eng::Node* pump = nullptr;
  RecordingScreens screens;
  VideoRewards::Payer payer{screens};
  Services::Frame frame;
};
