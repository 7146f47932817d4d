/*
 * Plays the chest animation for a special stage's bonus, offers a video that multiplies it, and
 * then opens the result popup. The plain bonus is already paid when OnInit runs; this code pays
 * just the extra from a video. OnInit starts ChestRoutine, whose tween ends in Reveal for the
 * amounts, while the routine itself brings up the buttons and the celebration. The exits here pass
 * through CloseAndOpenResultPopup, and leaving makes later presses and rewards do nothing.
 */
#include "ingame/SpecialStageBonusPop.h"

#include "core/DialogManager.h"
#include "core/ObjectPool.h"
#include "core/Pictures.h"
#include "effects/EffectLooks.h"
#include "effects/ParticleManager.h"
#include "core/PlayerRecord.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Tween.h"
#include "ingame/LevelPopups.h"
#include "ingame/PopupParts.h"
#include "core/RewardedVideoPort.h"
#include "board/ReportsPort.h"

using popup::Show;

void SpecialStageBonusPop::BindLayout() {
  buttonParent = eng::Handle<eng::Node>(FindDescendant("buttonParent"));
  showADButton = eng::Handle<eng::Node>(popup::Bind(this, "showADButton", &SpecialStageBonusPop::ShowAdButtonClicked).get());
  popup::Bind(this, "okButton", &SpecialStageBonusPop::BackButtonClick);
  bonusGoldTrans = eng::Handle<eng::Node>(FindDescendant("bonusGoldTrans"));
  bonusWaterTrans = eng::Handle<eng::Node>(FindDescendant("bonusWaterTrans"));
  bonusGoldLabel = DialogLayout::Find<eng::Label>(this, "bonusGoldLabel");
  bonusWaterLabel = DialogLayout::Find<eng::Label>(this, "bonusWaterLabel");
  specialStageIcon = DialogLayout::Find<eng::Sprite>(this, "specialStageIcon");
  light = DialogLayout::Find<eng::Sprite>(this, "light");
}

void SpecialStageBonusPop::OnInit() {
  // at each opening: the language may have changed since the popup was made
  if (eng::Label* t = DialogLayout::Find<eng::Label>(this, "title")) t->setText(popup::Text(416));
  if (eng::Label* t = DialogLayout::Find<eng::Label>(this, "okLabel")) t->setText(popup::Text(10));
  if (eng::Label* t = DialogLayout::Find<eng::Label>(this, "adLabel")) t->setText(popup::Text(417));
  leaving = false;
  // the bonus the driver paid reaches the disk before anything is shown
  SecurityPlayerPrefs::Save();
  // With no stored value this is the first bonus, and SetButtons then holds the video button back.
  isFirstBonus = SecurityPlayerPrefs::GetBool(IS_FIRST_SPECIAL_STAGE_BONUS_KEY, true);
  // A routine left from an earlier opening could otherwise show its buttons or celebration in this
  // one.
  StopRoutine(animationRoutine_);
  Show(buttonParent, false);
  Show(bonusGoldTrans, false);
  Show(bonusWaterTrans, false);
  MatchManager* mm = Current<MatchManager>();
  // Without stage data both amounts are zero, which leads to the early exit below.
  bonusGold = mm && mm->SpecialStageData ? mm->SpecialStageData->bonusGold : 0;
  bonusWater = mm && mm->SpecialStageData ? mm->SpecialStageData->bonusWater : Decimal();
  const bool gold = bonusGold > 0, air = bonusWater > Decimal();
  // With nothing to show, the popup goes straight to the result. The first-bonus mark stays as
  // stored, because BackButtonClick, which clears it, is not passed.
  if (!gold && !air) {
    CloseAndOpenResultPopup();
    return;
  }
  popup::SetText(bonusGoldLabel, "+" + std::to_string(bonusGold));
  popup::SetText(bonusWaterLabel, "+" + Garden::GetAirCurrencyText(bonusWater));
  animationRoutine_ = StartRoutine(ChestRoutine(gold, air));
}

eng::Routine SpecialStageBonusPop::ChestRoutine(bool gold, bool air) {
  eng::Sprite* chest = specialStageIcon.get();
  eng::Sprite* glow = light.get();
  if (chest) {
    chest->setSpriteName(Pic("InGame", "chest_close"));
    chest->setColor({1, 1, 1, 0});
    chest->setLocalScale({1.5f, 1.5f, 1});
    chest->setLocalRotation(0);
    eng::Tween::Fade(chest, 1.f, 0.1);
    eng::Tween::Scale(chest, 1.f, 0.1);
  }
  if (glow) glow->setColor({1, 1, 1, 0});
  if (chest) {
    auto seq = eng::Tween::Sequence().SetTarget(chest);
    // Timeline in seconds: wait until 0.4, ten swings of 0.1 until 1.4, upright again by 1.5. The
    // inserted tweens run alongside: shrink to 0.8 until 1.1 and to 0.5 until 1.2, swell to 2.5
    // until 1.4, fade out from 1.3 to 1.4. Completion, and with it Reveal, comes at 1.5 with the
    // chest invisible.
    seq.AppendInterval(0.4);
    for (int i = 0; i < 10; ++i) seq.Append(eng::Tween::Rotate(chest, i % 2 == 0 ? 10.f : -10.f, 0.1));
    seq.Append(eng::Tween::Rotate(chest, 0.f, 0.1));
    seq.Insert(0.4, eng::Tween::Scale(chest, 0.8f, 0.7));
    seq.Insert(1.1, eng::Tween::Scale(chest, 0.5f, 0.1));
    seq.Insert(1.2, eng::Tween::Scale(chest, 2.5f, 0.2));
    seq.Insert(1.3, eng::Tween::Fade(chest, 0.f, 0.1));
    if (glow) seq.Insert(1.2, eng::Tween::Fade(glow, 0.8f, 0.2));
    seq.OnComplete([h = eng::Handle<SpecialStageBonusPop>(this), gold, air] {
      if (SpecialStageBonusPop* p = h.get()) p->Reveal(gold, air);
    });
  }
  co_await eng::Seconds(0.5);
  SetButtons(-255);
  // 0.5 + 0.7 puts the celebration at 1.2, the moment the chest starts to swell.
  co_await eng::Seconds(0.7);
  // the celebration of the stage's theme; a stage of the default theme has none
  MatchManager* mm = Current<MatchManager>();
  const PoolTemplate* effect =
      SpecialStageEffectTemplate(mm && mm->SpecialStageData ? mm->SpecialStageData->theme : SpecialLevelTheme::Default);
  ObjectPool* pool = Current<ObjectPool>();
  // No template, no pool or an object of another type leaves fx null, and the celebration is
  // skipped.
  if (auto* fx = effect && pool ? dynamic_cast<ParticleManager*>(pool->GetObject(effect, this)) : nullptr) {
    fx->setLocalPosition({0, 0, 0});
    for (FxSystem* s : fx->m_ListParticle)
      if (s) s->setDepth(kEffectDepth);
    fx->Play(position(), 0, -2);
    celebration = eng::Handle<eng::Node>(fx);
  }
}

void SpecialStageBonusPop::Reveal(bool gold, bool air) {
  eng::Sprite* chest = specialStageIcon.get();
  if (chest) {
    // The picture is swapped while the closed chest is faded out; the open one then grows from
    // zero.
    chest->setSpriteName(Pic("InGame", "chest_open"));
    chest->setColor({1, 1, 1, 0});
    chest->setLocalScale({0, 0, 1});
    chest->setLocalRotation(0);
  }
  if (eng::Sprite* glow = light.get()) glow->setColor({1, 1, 1, 0.8f});
  std::vector<eng::Node*> lines;
  if (gold) lines.push_back(bonusGoldTrans.get());
  if (air) lines.push_back(bonusWaterTrans.get());
  auto seq = eng::Tween::Sequence().SetTarget(this);
  seq.AppendInterval(0.1);
  if (chest) seq.Append(eng::Tween::Scale(chest, 1.f, 0.1));
  if (chest) seq.Insert(0.1, eng::Tween::Fade(chest, 1.f, 0.1));
  for (eng::Node* l : lines) {
    if (!l) continue;
    l->SetActive(true);
    l->setLocalScale({0, 0, 1});
    l->setLocalPosition({44, 0, 0});
    // The amounts start together with the chest at 0.1 and rise to y 400 by 0.3; the completion
    // step then lets them settle at 233.
    seq.Insert(0.1, eng::Tween::Scale(l, 0.5f, 0.2));
    seq.Insert(0.1, eng::Tween::LocalMoveY(l, 400, 0.2).SetEase(eng::Ease::InQuad));
  }
  const bool two = lines.size() == 2;
  // Kept as handles, because a node may be destroyed before the sequence completes.
  seq.OnComplete([lines = std::vector<eng::Handle<eng::Node>>(lines.begin(), lines.end()), two] {
    popup::Play("reward");
    for (size_t i = 0; i < lines.size(); ++i) {
      eng::Node* l = lines[i].get();
      if (!l) continue;
      // Gold, at index 0, goes left to x -110 and air right to 230; a single amount keeps its
      // starting x of 44 and grows larger, to 1.2.
      if (two) {
        eng::Tween::Scale(l, 1.f, 0.3);
        eng::Tween::LocalMove(l, {i == 0 ? -110.f : 230.f, 233, 0}, 0.3).SetEase(eng::Ease::OutQuad);
      } else {
        eng::Tween::Scale(l, 1.2f, 0.3);
        eng::Tween::LocalMoveY(l, 233, 0.3).SetEase(eng::Ease::OutQuad);
      }
    }
  });
}

void SpecialStageBonusPop::SetButtons(float y) {
  const bool video =
      !isFirstBonus && RewardedVideoPort::Get().IsAdRewardedReady(RewardVideoPlace::InGame_SpecialStageBonusMultiply);
  Show(showADButton, video);
  if (eng::Node* b = buttonParent.get()) {
    // Without the video button the group stands at x 150 instead of 0.
    b->setLocalPosition({video ? 0.f : 150.f, y, 0});
    b->SetActive(true);
  }
}

void SpecialStageBonusPop::ShowAdButtonClicked() {
  if (leaving) return;
  RewardedVideoPort::Get().ShowRewardedVideo(
      RewardVideoPlace::InGame_SpecialStageBonusMultiply, [h = eng::Handle<SpecialStageBonusPop>(this)] {
        SpecialStageBonusPop* p = h.get();
        // A payout ends in BackButtonClick, which sets leaving, so a second reward callback for
        // the same bonus pays nothing.
        if (!p || p->leaving) return;
        // The plain bonus was paid earlier, so the video adds just the difference: at a factor of
        // 3, 100 gold brings 200 more. The air below is worked out the same way.
        if (GameData* d = popup::Data()) PlayerRecord::Grant(*d, Holding::Coins(), p->bonusGold * (adMultiply - 1));
        ReportsPort::Get().AddMyAir(p->bonusWater * Decimal(adMultiply) - p->bonusWater);
        ReportsPort::Get().SaveMyAir();
        SecurityPlayerPrefs::Save();
        p->BackButtonClick();
      });
}

void SpecialStageBonusPop::BackButtonClick() {
  if (leaving) return;
  // Cleared on leaving by the button, so the next opening may offer the video.
  if (isFirstBonus) {
    SecurityPlayerPrefs::SetBool(IS_FIRST_SPECIAL_STAGE_BONUS_KEY, false);
    isFirstBonus = false;
  }
  CloseAndOpenResultPopup();
}

void SpecialStageBonusPop::CloseAndOpenResultPopup() {
  // Set before anything closes, so that a press or reward arriving meanwhile cannot open the
  // result popup again.
  leaving = true;
  StopRoutine(animationRoutine_);
  if (DialogManager* dm = Current<DialogManager>()) dm->Close(this);
  LevelPopups::OpenResultPopup();
}
