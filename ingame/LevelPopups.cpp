#include "ingame/LevelPopups.h"

#include <string>

#include <nlohmann/json.hpp>

#include "board/LevelData.h"
#include "core/DialogManager.h"
#include "engine/Debug.h"
#include "engine/Label.h"
#include "ingame/UIInGame.h"
#include "match/BonusTime.h"
#include "board/GamePorts.h"
#include "match/MatchManager.h"

namespace {

template <class T> eng::Node* Make(eng::Node* parent, const nlohmann::json& tpl) {
  T* d = eng::Node::Create<T>(tpl.value("class", "Dialog"), parent);
  DialogLayout::Build(d, tpl);
  d->BindLayout();
  return d;
}

nlohmann::json Template(const char* cls, const char* title, const char* color) {
  return {{"class", cls},
          {"children",
           nlohmann::json::array({{{"type", "box"}, {"name", "Card"}, {"size", {520, 260}}, {"color", color}, {"radius", 28}},
                                  {{"type", "label"},
                                   {"name", "title_txt"},
                                   {"position", {0, 40, 0}},
                                   {"text", title},
                                   {"fontSize", 52},
                                   {"color", "#ffffff"},
                                   {"depth", 1}},
                                  {{"type", "label"},
                                   {"name", "info_txt"},
                                   {"position", {0, -50, 0}},
                                   {"text", ""},
                                   {"fontSize", 34},
                                   {"color", "#ffffff"},
                                   {"depth", 1}}})}};
}

void EndLevelLater(double seconds) {
  if (MatchManager* mm = MatchManager::Get()) mm->Invoke("EndGame", seconds, [mm] { mm->EndGame(); });
}

void SetInfo(BaseDialog* d, const std::string& text) {
  if (auto* l = DialogLayout::Find<eng::Label>(d, "info_txt")) l->setText(text);
}

// The turn engine's view of the in-level screen and its popups.
class InGameScreen : public ScreenPort {
 public:
  void Init() override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->Init();
  }
  void UpdateUIScore(int score) override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->UpdateUIScore(score);
  }
  void ShowScoreTextOnPanel(int score, eng::Vec3 pos, ColorType c) override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->ShowScoreTextOnPanel(score, pos, c);
  }
  void ShowShufflingText() override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->ShowShufflingText();
  }
  void ShowComboText(int combo) override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->ShowComboText(combo);
  }
  void HideSkipButton() override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->HideSkipButton();
  }
  void UseCashItem(Board* cell) override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->UseCashItem(cell);
  }

  void ShowBonusTimeTextEffect() override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->ShowBonusTimeTextEffect();
  }
  void ShowSkipButton(std::function<void()> onSkip) override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->ShowSkipButton(std::move(onSkip));
  }
  void SetMoveLimit(int moves) override {
    if (UIInGame* ui = UIInGame::Instance.get()) ui->SetMoveLimit(moves);
  }

  bool OpenMissionPopup(const LevelData& level) override {
    DialogManager* dm = DialogManager::Instance();
    MissionPop* pop = dm ? dm->Open<MissionPop>(DialogIds::MissionPopup) : nullptr;
    if (!pop) {
      // no popup to show: play starts when the banner would have ended
      if (MatchManager* mm = MatchManager::Get())
        mm->Invoke("Mission_Pop", LevelPopups::kMissionBannerSeconds, [mm] {
          if (mm->CurrentMatchState == MatchState::PrepareGame) mm->ChangeMatchState(MatchState::Playing);
        });
      return false;
    }
    pop->MissioninfoSetting(level);
    return true;
  }
  bool OpenGameContinue(int continueType, int failCnt) override {
    DialogManager* dm = DialogManager::Instance();
    GameContinuePop* pop = dm ? dm->Open<GameContinuePop>(DialogIds::GameContinuePopup) : nullptr;
    if (!pop) {
      EndLevelLater(LevelPopups::kShowSeconds);
      return false;
    }
    pop->continueType = continueType;
    pop->failCnt = failCnt;
    pop->OnInit();
    return true;
  }
  bool OpenGameOver() override { return OpenEnding(DialogIds::GameOverPopup); }
  bool OpenResult() override { return OpenEnding(DialogIds::GameResultPopup); }
  void CloseLevelPopups() override {
    DialogManager* dm = DialogManager::Instance();
    if (!dm) return;
    for (DialogIds id : {DialogIds::MissionPopup, DialogIds::GameContinuePopup, DialogIds::GameOverPopup,
                         DialogIds::GameResultPopup})
      if (dm->IsActive(id)) dm->Close(id);
  }

 private:
  static bool OpenEnding(DialogIds id) {
    DialogManager* dm = DialogManager::Instance();
    if (dm && dm->Open(id)) return true;
    EndLevelLater(LevelPopups::kShowSeconds);
    return false;
  }
};

InGameScreen g_screen;

}  // namespace

ScreenPort& LevelPopups::Screen() { return g_screen; }

void LevelPopups::Install() {
  DialogManager::RegisterClass("MissionPop", &Make<MissionPop>);
  DialogManager::RegisterClass("GameContinuePop", &Make<GameContinuePop>);
  DialogManager::RegisterClass("GameOverPop", &Make<GameOverPop>);
  DialogManager::RegisterClass("GameResultPop", &Make<GameResultPop>);
  DialogManager::RegisterTemplate("MissionPopup", Template("MissionPop", "Goals", "#5a3d8cee"));
  DialogManager::RegisterTemplate("GameContinuePopup", Template("GameContinuePop", "Out of moves", "#8c3d5aee"));
  DialogManager::RegisterTemplate("GameOverPopup", Template("GameOverPop", "Game over", "#3d3d5aee"));
  DialogManager::RegisterTemplate("GameResultPopup", Template("GameResultPop", "Clear!", "#3d8c5aee"));
}

// ---- the popups ----

void MissionPop::MissioninfoSetting(const LevelData& level) {
  std::string goals;
  for (const MissionData& g : level.missionDatas) {
    if (!goals.empty()) goals += "  ";
    goals += std::string(ToName(g.kind)) + " " + std::to_string(g.count);
  }
  SetInfo(this, goals);
  CancelInvoke("Mission_Pop");
  Invoke("Mission_Pop", LevelPopups::kMissionBannerSeconds, [this] { Mission_Pop(); });
}

void MissionPop::Mission_Pop() {
  Close();
  MatchManager* mm = MatchManager::Get();
  // a board that could not be shuffled may already have ended the level
  if (!mm || mm->CurrentMatchState != MatchState::PrepareGame) return;
  mm->CheckAndStartTutorial();
  mm->ChangeMatchState(MatchState::Playing);
}

void GameContinuePop::OnInit() {
  SetInfo(this, "5 moves more?");
  CancelInvoke("Decline");
  // no coins to spend yet: the offer is declined
  Invoke("Decline", LevelPopups::kShowSeconds, [this] {
    Close();
    ScreenPort::Get().OpenGameOver();
  });
}

void GameOverPop::OnInit() {
  CancelInvoke("End");
  Invoke("End", LevelPopups::kShowSeconds, [this] {
    Close();
    if (MatchManager* mm = MatchManager::Get()) mm->EndGame();
  });
}

void GameResultPop::OnInit() {
  if (MatchManager* mm = MatchManager::Get()) SetInfo(this, std::to_string(mm->GameScore));
  CancelInvoke("End");
  Invoke("End", LevelPopups::kShowSeconds, [this] {
    Close();
    if (MatchManager* mm = MatchManager::Get()) mm->EndGame();
  });
}
