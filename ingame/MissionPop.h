#pragma once
// The goal popup at the start of every level: the level's goals as a banner
// (one of four layouts for one to four goals), a title, a line of text and,
// when a video is ready, a button that adds three moves. Play begins exactly
// once, when the banner is done: at its end, or when a tap closes it.
#include <vector>

#include "core/BackBaseDialog.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"

class LevelData;
struct MissionData;

class MissionPop : public BackBaseDialog {
 public:
  // How long the banner shows before play starts by itself.
  static constexpr double kBannerSeconds = 1.8;

  struct MissionMenu {
    eng::Handle<eng::Node> root;
    std::vector<eng::Handle<eng::Sprite>> miconlist;
    std::vector<eng::Handle<eng::Label>> counts;
    void MissionListSetting(const std::vector<MissionData>& goals);
  };

  eng::Handle<eng::Label> title, missiontxt;
  std::vector<MissionMenu> missionmenu;
  eng::Handle<eng::UIButton> MovePulsAdObj;
  bool playStarted = false;   // this opening has started play
  bool movePlusTaken = false; // this opening's +3 moves were paid

  void BindLayout();
  void OnInit() override;
  void MissioninfoSetting(const LevelData& level);
  void Click_MissionPop();
  void BackButtonClick() override { Click_MissionPop(); }
  void ADtoMovePlus();
  // The banner is done: the tutorial, if any, then play.
  void Mission_Pop();

 private:
  int serial_ = -1;  // the level this opening belongs to
};
