#pragma once
// The level tutorials: on some stages a series of pages that darken the
// screen, leave a few board cells and HUD objects uncovered, show a talk box
// and point with a finger or an arrow. A page ends by Next (nothing to
// touch), by the taught move (two cells to touch) or by Skip and the back
// key, which end the whole tutorial. The driver also unlocks the boosters
// whose unlock stage is being played.
//
// The pages are data, "Data/Tutorial/TutorialDatas.json"; see the designers'
// notes in the README for how a page is written.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/BoardTypes.h"
#include "core/Current.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

class MatchManager;
namespace eng { class Label; class UIButton; class UIPanel; }

enum class UIType : int { WorldMap = 0, ThreeMatch = 1, Popup = 2 };

struct BoardInfo {
  bool touch = false;
  eng::Vec2 coordinate;  // column x, row y (integer parts)
  eng::Vec2 addPos;      // shift of the uncovered square, HUD units, y downwards
};

struct TargetInfo {
  bool touch = false;
  bool arrow = false;
  UIType type = UIType::ThreeMatch;
  int index = 0;
  eng::Vec2 bound{100, 100};
};

struct TutorialData {
  int m_Stage = 0;
  int m_Page = 0;
  std::vector<BoardInfo> List_MaskBoard;
  std::vector<TargetInfo> List_MaskTarget;
  float m_TalkBox_Hight = -300;
  bool m_ArrowBottom = false;
  int m_TextTableIndex = 0;
  std::vector<ColorType> List_Seed;
  // Teach the first legal swap the board offers when the page is shown
  // (for stages whose pieces are random).
  bool m_HintMove = false;
};

// A HUD object a page may uncover, by the name of its node under the HUD.
struct TutorialTarget {
  int Stage = 0, Page = 0, Index = 0;
  std::string Obj;
};

class TutorialManager : public eng::Node {
 public:
  static constexpr const char* kDataPath = "Data/Tutorial/TutorialDatas.json";
  static constexpr int kNextText = 23, kLastNextText = 397, kSkipText = 409;
  static constexpr float kCellHud = 70.3f;

  std::vector<TutorialData> tutorialDatas;
  std::vector<TutorialTarget> tutorialTargets;
  std::vector<int> itemUnlockLevels;  // entry i: the stage that unlocks booster i

  bool IsTutorial = false;
  std::vector<TutorialData> currentInfos;
  int currentInfoIndex = 0;
  const TutorialData* currentInfo = nullptr;
  std::function<void()> onNextButtonClick, onSkipButtonClick;
  // The two cells of the move the page waits for (cell indices), or none.
  std::vector<int> taughtMove;
  int pagesShown = 0;  // pages shown since the scene began (tests, the bot)

  // Reads pages, HUD targets and unlock stages from JSON; bad entries are
  // logged and left out. False when the text is no JSON object.
  bool LoadData(const nlohmann::json& j);
  void LoadDataFile();

  void Awake() override;
  void OnDestroy() override;

  bool StartTutorial(int stage, int firstPage, int lastPage);
  void SetTutorial();
  void OnNextButtonClicked();
  void OnSkipButtonClicked();
  void OnTutorialEnd();
  void Reset(bool pageOnly);
  void EnableItemCovers(int stage, bool data, bool effect);
  bool NextShown() const;
  bool SkipShown() const;
  eng::UIButton* NextButton() const { return nextButton.get(); }
  eng::UIButton* SkipButton() const { return skipButton.get(); }

 private:
  void Build();
  // A page, by its parts: the talk box, the uncovered cells, the lifted HUD
  // objects, and how it ends (Next or the finger) with Skip.
  void ShowPage(const TutorialData& page);
  void ShowTalkBox(const TutorialData& page);
  void UncoverCells(const TutorialData& page, std::vector<eng::Vec3>& points);
  static std::vector<BoardInfo> TaughtMoveCells(const TutorialData& page, MatchManager& mm);
  void LiftTargets(const TutorialData& page, eng::UIPanel& root, std::vector<eng::Vec3>& points);
  void PointArrow(const TutorialData& page, const TargetInfo& t, eng::Vec3 at);
  void ShowPageEnd(const std::vector<eng::Vec3>& points);
  void ShowFinger(const std::vector<eng::Vec3>& points);
  void Cover(const std::vector<eng::Vec3>& holes, eng::Vec2 cellSize);
  void PutTargetsBack();
  eng::Routine EndPageRoutine();
  void SetButtonPostion(eng::UIButton* b, int slot);

  eng::Handle<eng::UIPanel> tutorialRootTrans;
  eng::Handle<eng::Node> textBoxTransform, maskGrid, finger, arrow;
  eng::Handle<eng::Label> textLabel, nextLabel;
  eng::Handle<eng::UIButton> nextButton, skipButton;
  eng::TweenRef sqFinger, arrowTween;
  struct Moved {
    eng::Handle<eng::Node> obj, parent;
    eng::Vec3 localPos;
  };
  std::vector<Moved> moved_;
  int switchListener_ = 0;
  bool isDirty = false;
  bool ending_ = false;
};
