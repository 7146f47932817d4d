/*
 * Switches the sound settings and leads out of the pause by retry, quit or resume. The switches
 * keep three places in step: the game data, the sound manager and the stored preferences, from
 * which optionchk draws the off marks at opening. Retry and quit share acted, so one press per
 * opening takes effect, and both leave the actual restart or exit to CloseCall, set before Close.
 */
#include "ingame/PausePop.h"

#include "core/SecurityPlayerPrefs.h"
#include "engine/Random.h"
#include "ingame/LevelPopups.h"
#include "ingame/PopupParts.h"

void PausePop::BindLayout() {
  title = DialogLayout::Find<eng::Label>(this, "title");
  resume = DialogLayout::Find<eng::Label>(this, "resume");
  gameinfo = DialogLayout::Find<eng::Label>(this, "gameinfo");
  quit = DialogLayout::Find<eng::Label>(this, "quit");
  effect_off = eng::Handle<eng::Node>(FindDescendant("effect_off"));
  bgsound_off = eng::Handle<eng::Node>(FindDescendant("bgsound_off"));
  popup::Bind(this, "effectButton", &PausePop::EffectSoundSetting);
  popup::Bind(this, "bgmButton", &PausePop::BGSoundSetting);
  popup::Bind(this, "retryButton", &PausePop::moveToGameinfo);
  popup::Bind(this, "quitButton", &PausePop::QuitClick);
  popup::Bind(this, "resumeButton", &PausePop::resumeClick);
}

void PausePop::OnInit() {
  acted = false;
  optionchk();
}

void PausePop::optionchk() {
  popup::SetText(title, popup::Text(54));
  popup::SetText(resume, popup::Text(55));
  popup::SetText(gameinfo, popup::Text(204));
  popup::SetText(quit, popup::Text(37));
  // With nothing stored the default 1 counts as on, and the off mark stays hidden.
  popup::Show(effect_off, SecurityPlayerPrefs::GetInt("isEffect", 1) != 1);
  popup::Show(bgsound_off, SecurityPlayerPrefs::GetInt("isBGM", 1) != 1);
}

void PausePop::EffectSoundSetting() {
  GameData* d = popup::Data();
  SoundManager* s = Current<SoundManager>();
  // The game data decides the current state; the sound manager's flag is asked when there is none,
  // and with neither the setting counts as off.
  const bool on = d ? d->Effect_Snd : (s && s->isEffect);
  if (on) {
    if (s) s->isEffect = false;
    SecurityPlayerPrefs::SetInt("isEffect", 0);
    popup::Show(effect_off, true);
  } else {
    // Raised before the click is played, so the sound manager already has effects switched on.
    if (s) s->isEffect = true;
    popup::Play("button_click");
    SecurityPlayerPrefs::SetInt("isEffect", 1);
    popup::Show(effect_off, false);
  }
  if (d) d->Effect_Snd = !on;
}

void PausePop::BGSoundSetting() {
  GameData* d = popup::Data();
  SoundManager* s = Current<SoundManager>();
  const bool on = d ? d->Bg_Snd : (s && s->isBGM);
  if (on) {
    if (s) {
      s->isBGM = false;
      popup::Play("button_click");
      s->StopBGM(false, 0.5f);
    }
    SecurityPlayerPrefs::SetInt("isBGM", 0);
    popup::Show(bgsound_off, true);
  } else {
    if (s) {
      s->isBGM = true;
      popup::Play("button_click");
      // A draw of 1 starts play_bgm2, otherwise play_bgm1.
      const bool second = eng::Random::Rules().Range(0, 2) == 1;
      s->PlayBGM(second ? "play_bgm2" : "play_bgm1", true, true, bgmVolume);
    }
    SecurityPlayerPrefs::SetInt("isBGM", 1);
    popup::Show(bgsound_off, false);
  }
  if (d) d->Bg_Snd = !on;
}

void PausePop::moveToGameinfo() {
  if (acted) return;
  acted = true;
  MatchManager* mm = Current<MatchManager>();
  if (mm) {
    // With the limit at 5, a retry with 5 moves left counts as a failure and one with 6 does not.
    // It is counted before Save.
    if (mm->CurrentLevelData.moveLimit <= kRetryFailMoves) mm->SaveLevelFailCount(true);
    mm->AnalyseGameEnd(false);
    SecurityPlayerPrefs::Save();
  }
  // The manager is looked up again when the callback runs, since it may be gone by then.
  CloseCall = [] {
    if (MatchManager* m = Current<MatchManager>()) m->RestartGame();
  };
  Close();
  popup::Play("play_click");
}

void PausePop::QuitClick() {
  if (acted) return;
  acted = true;
  CloseCall = [] { LevelPopups::EndLevelIfInGame(); };
  Close();
  if (MatchManager* mm = Current<MatchManager>()) mm->AnalyseGameEnd(false);
  SecurityPlayerPrefs::Save();
  if (GameManager* gm = Current<GameManager>()) gm->SetAndSaveAlreadyReachedWorldMap();
}

void PausePop::resumeClick() { Close(); }
