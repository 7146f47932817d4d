/*
 * Drives the HUD's move counter. A new count goes through SetMoveLimit, which bumps the label and,
 * once the bump ends, writes the number and calls PlayAniamtion to choose the colours and restart
 * the pulse. AddMoveCounts plays its flash and then takes the same path. Build must run first,
 * since it binds the nodes; a node that was not found is skipped.
 */
#include "ingame/UIInGame_MoveLimit.h"

#include <nlohmann/json.hpp>

#include "core/BaseDialog.h"
#include "core/SoundManager.h"
#include "ingame/UIInGame.h"

void UIInGame_MoveLimit::Build(const nlohmann::json& layout) {
  DialogLayout::BuildChildren(this, layout.value("children", nlohmann::json::array()));
  leftMoveLabel = DialogLayout::Find<eng::Label>(this, "leftMoveLabel");
  addMoveCountsEffect = eng::Handle<eng::Node>(FindDescendant("addMoveCountsEffect"));
  pulse = eng::Handle<eng::Node>(FindDescendant("pulse"));
  if (eng::Node* fx = addMoveCountsEffect.get()) fx->SetActive(false);
  loopTime = layout.value("loopTime", loopTime);
}

// Both loops restart from a fixed pose. A yoyo swings between the value it starts from and its
// target, so without the reset a restart in mid-swing would narrow the swing.
void UIInGame_MoveLimit::StartLoops(float scaleSeconds, float rotateSeconds) {
  scaleLoop_.Kill();
  rotateLoop_.Kill();
  eng::Node* p = pulse.get();
  if (!p) return;
  p->setLocalScale(eng::Vec3::one());
  p->setLocalRotation(-4);
  scaleLoop_ = eng::Tween::Scale(p, 1.08f, scaleSeconds).SetEase(eng::Ease::InOutSine).SetLoops(-1, eng::LoopType::Yoyo);
  rotateLoop_ = eng::Tween::Rotate(p, 4.f, rotateSeconds).SetEase(eng::Ease::InOutSine).SetLoops(-1, eng::LoopType::Yoyo);
}

void UIInGame_MoveLimit::PlayAniamtion(bool fast) {
  // Bonus time overrides a low count. With loopTime 1.6 the red look takes 0.08 s per scale leg
  // and 0.16 s per turn, the normal look 0.8 s and 1.6 s.
  const bool red = fast && !(inBonusTime && inBonusTime());
  fastPulse = red;
  eng::Label* l = leftMoveLabel.get();
  if (red) {
    StartLoops(loopTime * 0.05f, loopTime * 0.1f);
    if (l) {
      l->setColor(UIInGame::RED);
      l->SetOutline(UIInGame::RED_EFFECT, 4);
    }
  } else {
    StartLoops(loopTime * 0.5f, loopTime);
    if (l) {
      l->setColor(movesColor);
      l->SetOutline(movesEffectColor, 4);
    }
  }
}

void UIInGame_MoveLimit::Init() { PlayAniamtion(false); }

void UIInGame_MoveLimit::SetMoveLimit(int moves) {
  // Changes at once, while the label's text waits 0.1 s for the bump (0.07 + 0.03) to end.
  shownMoves = moves;
  eng::Label* l = leftMoveLabel.get();
  if (!l) return;
  bump_.Kill();  // the label's only tween
  l->setLocalScale(eng::Vec3::one());
  eng::Handle<UIInGame_MoveLimit> self(this);
  bump_ = eng::Tween::Sequence();
  bump_.SetTarget(l)
      .Append(eng::Tween::Scale(l, bumpScale(moves), 0.07))
      .Append(eng::Tween::Scale(l, 1.f, 0.03))
      .AppendCallback([self, moves] {
        UIInGame_MoveLimit* m = self.get();
        if (!m) return;
        if (eng::Label* x = m->leftMoveLabel.get()) x->setText(std::to_string(moves));
        m->PlayAniamtion(moves < 6);
      });
}

void UIInGame_MoveLimit::AddMoveCounts(int moves) {
  if (eng::Node* fx = addMoveCountsEffect.get()) {
    // Off and on again, so a flash that is still showing is activated anew.
    fx->SetActive(false);
    fx->SetActive(true);
    fx->setLocalScale({0.6f, 0.6f, 1});
    eng::Handle<eng::Node> h(fx);
    eng::Tween::Sequence()
        .SetTarget(fx)
        .Append(eng::Tween::Scale(fx, 1.3f, 0.25).SetEase(eng::Ease::OutBack))
        .AppendInterval(0.5)
        .AppendCallback([h] {
          if (eng::Node* n = h.get()) n->SetActive(false);
        });
  }
  SetMoveLimit(moves);
}

void UIInGame_MoveLimit::ShowWarning() {
  ++warnings;
  if (UIInGame* ui = Current<UIInGame>()) ui->ShowMoveWarningBanner();
  Invoke("PlayWarningSound", 0.5, [] {
    if (SoundManager* s = Current<SoundManager>()) s->PlayEffect("5move_reminder");
  });
}

void UIInGame_MoveLimit::OnDisable() {
  // A flash cut short by disabling the counter must not still be on when the counter comes back.
  if (eng::Node* fx = addMoveCountsEffect.get()) fx->SetActive(false);
}
