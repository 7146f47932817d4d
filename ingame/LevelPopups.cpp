/*
 * Connects the turn engine with the HUD and the level popups. Calls from the engine arrive at one
 * stateless screen object, which looks up the current HUD or dialog manager each time and passes
 * the call on. When a popup cannot be opened, most openers fall back to another popup or to a
 * delayed step, so that the level moves on without it. Install has to register the popup classes
 * before their dialogs are opened.
 */
#include "ingame/LevelPopups.h"

#include <nlohmann/json.hpp>

#include "board/LevelData.h"
#include "core/DialogManager.h"
#include "core/GameManager.h"
#include "ingame/GameContinuePop.h"
#include "ingame/GameOverPop.h"
#include "ingame/GameResultPop.h"
#include "ingame/ItemBuyPop.h"
#include "ingame/MissionPop.h"
#include "ingame/PausePop.h"
#include "ingame/SpecialStageBonusPop.h"
#include "ingame/UIInGame.h"
#include "board/GamePorts.h"
#include "core/FramePort.h"
#include "match/MatchManager.h"

namespace {

// The template's parts are built before BindLayout runs, because BindLayout finds them by name.
template <class T> eng::Node* Make(eng::Node* parent, const nlohmann::json& tpl) {
  T* d = eng::Node::Create<T>(tpl.value("class", "Dialog"), parent);
  DialogLayout::Build(d, tpl);
  d->BindLayout();
  return d;
}

// Looked up per call and not stored, so a HUD that has been replaced or is absent is handled;
// without one the display calls do nothing.
UIInGame* Hud() { return Current<UIInGame>(); }

// The turn engine's view of the in-level screen and its popups.
class InGameScreen : public ScreenPort {
 public:
  void Init() override {
    // Counted even when there is no HUD, since delayed work compares this number to tell whether
    // its level is still the current one.
    ++LevelPopups::levelSerial;
    if (UIInGame* ui = Hud()) ui->Init();
  }
  void UpdateUIScore(int score) override {
    if (UIInGame* ui = Hud()) ui->UpdateUIScore(score);
  }
  void ShowScoreTextOnPanel(int score, eng::Vec3 pos, ColorType c) override {
    if (UIInGame* ui = Hud()) ui->ShowScoreTextOnPanel(score, pos, c);
  }
  void ShowShufflingText() override {
    if (UIInGame* ui = Hud()) ui->ShowShufflingText();
  }
  void ShowComboText(int combo) override {
    if (UIInGame* ui = Hud()) ui->ShowComboText(combo);
  }
  void HideSkipButton() override {
    if (UIInGame* ui = Hud()) ui->HideSkipButton();
  }
  void UseCashItem(Board* cell) override {
    if (UIInGame* ui = Hud()) ui->UseCashItem(cell);
  }
  void SelectCandyMon(bool on) override {
    if (UIInGame* ui = Hud()) ui->SelectCandyMon(on);
  }
  bool StartTutorial(int stage) override {
    UIInGame* ui = Hud();
    return ui && ui->StartTutorial(stage);
  }
  void GetHudBand(float& topY, float& bottomY) override {
    UIInGame* ui = Hud();
    // Without a HUD, or when the HUD has no band to give, the port's own default fills both
    // values.
    if (!ui || !ui->GetHudBand(topY, bottomY)) ScreenPort::GetHudBand(topY, bottomY);
  }
  void ShowBonusTimeTextEffect() override {
    if (UIInGame* ui = Hud()) ui->ShowBonusTimeTextEffect();
  }
  void ShowSkipButton(std::function<void()> onSkip) override {
    if (UIInGame* ui = Hud()) ui->ShowSkipButton(std::move(onSkip));
  }
  void SetMoveLimit(int moves) override {
    if (UIInGame* ui = Hud()) ui->SetMoveLimit(moves);
  }

  bool OpenMissionPopup(const LevelData& level) override {
    DialogManager* dm = Current<DialogManager>();
    MissionPop* pop = dm ? dm->Open<MissionPop>(DialogIds::MissionPopup) : nullptr;
    if (!pop) {
      // no popup to show: play starts when the banner would have ended
      if (MatchManager* mm = Current<MatchManager>())
        mm->Invoke("Mission_Pop", MissionPop::kBannerSeconds, [mm] {
          // The state is checked again when the delay ends: if the level has left PrepareGame in
          // the meantime, it must not be put back into play.
          if (mm->CurrentMatchState == MatchState::PrepareGame) mm->ChangeMatchState(MatchState::Playing);
        });
      return false;
    }
    pop->MissioninfoSetting(level);
    return true;
  }
  bool OpenGameContinue(int continueType, int failCnt) override {
    DialogManager* dm = Current<DialogManager>();
    GameContinuePop* pop = dm ? dm->Open<GameContinuePop>(DialogIds::GameContinuePopup) : nullptr;
    // A continue offer that cannot be shown counts as a loss: the game-over popup is tried next,
    // and if that fails too the level ends after half a second.
    if (!pop) return OpenGameOver();
    pop->continueType = continueType;
    pop->failCnt = failCnt;
    // Called after both fields are set, so the popup is initialised with the values of this loss.
    pop->OnInit();
    return true;
  }
  bool OpenGameOver() override {
    DialogManager* dm = Current<DialogManager>();
    if (dm && dm->Open(DialogIds::GameOverPopup)) return true;
    EndLater();
    return false;
  }
  bool OpenResult() override {
    // True even when no result popup opens, because OpenResultPopup then schedules the end of the
    // level itself.
    LevelPopups::OpenResultPopup();
    return true;
  }
  bool OpenSpecialStageBonus() override {
    DialogManager* dm = Current<DialogManager>();
    if (dm && dm->Open(DialogIds::SpecialStageBonusPopup)) return true;
    // Without the bonus popup the result follows directly; false tells the caller that the bonus
    // was not shown.
    LevelPopups::OpenResultPopup();
    return false;
  }
  void CloseLevelPopups() override {
    DialogManager* dm = Current<DialogManager>();
    if (!dm) return;
    for (DialogIds id : {DialogIds::MissionPopup, DialogIds::GameContinuePopup, DialogIds::GameOverPopup,
                         DialogIds::GameResultPopup, DialogIds::GameResultPopup_NativeAds, DialogIds::PausePopup,
                         DialogIds::SpecialStageBonusPopup})
      if (BaseDialog* d = dm->GetDialog(id)) {
        // Cleared before closing, and for inactive dialogs as well, so that a callback left from
        // the old level cannot act on the next one.
        d->CloseCall = nullptr;
        if (d->activeSelf()) dm->Close(d);
      }
  }

 private:
  // With no popup to show, the level still ends.
  static void EndLater() {
    if (MatchManager* mm = Current<MatchManager>()) mm->Invoke("EndGame", 0.5, [mm] { mm->EndGame(); });
  }
};

InGameScreen g_screen;

}  // namespace

void LevelPopups::Install() {
  DialogManager::RegisterClass("MissionPop", &Make<MissionPop>);
  DialogManager::RegisterClass("GameContinuePop", &Make<GameContinuePop>);
  DialogManager::RegisterClass("GameOverPop", &Make<GameOverPop>);
  DialogManager::RegisterClass("GameResultPop", &Make<GameResultPop>);
  DialogManager::RegisterClass("PausePop", &Make<PausePop>);
  DialogManager::RegisterClass("ItemBuyPop", &Make<ItemBuyPop>);
  DialogManager::RegisterClass("SpecialStageBonusPop", &Make<SpecialStageBonusPop>);
}

ScreenPort& LevelPopups::Screen() { return g_screen; }

int LevelPopups::OpenedIndex() {
  return FramePort::Get().HighestLevel();
}

int LevelPopups::LastLevel() { return EndOfLevel::LastLevel(); }

void LevelPopups::EndLevelIfInGame() {
  GameManager* gm = Current<GameManager>();
  MatchManager* mm = Current<MatchManager>();
  // A missing game manager counts as being in the level, so a driver running without one can still
  // end its level.
  if (mm && (!gm || gm->GetGameState() == GAMESTATE::InGame)) mm->EndGame();
}

void LevelPopups::OpenResultPopup() {
  DialogManager* dm = Current<DialogManager>();
  if (!dm) return;
  // The native-ad layout is tried only when such an ad has loaded; if its dialog does not open,
  // the ordinary result below is used.
  if (ReportsPort::Get().IsNativeADLoadSucceedFirstTime() && dm->Open(DialogIds::GameResultPopup_NativeAds))
    return;
  if (!dm->Open(DialogIds::GameResultPopup))
    if (MatchManager* mm = Current<MatchManager>()) mm->Invoke("EndGame", 0.5, [mm] { mm->EndGame(); });
}
