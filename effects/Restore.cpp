#include "effects/Restore.h"

#include "engine/Animator.h"

void BaseRestore::SetRestoreTime(float time) {
  CancelInvoke();
  Invoke("Restore", time, [this] { Restore(); });
}

void EffectRestore::OnEnable() { Invoke("Restore", RestoreTime, [this] { Restore(); }); }

void AnimatorRestore::OnEnable() {
  if (!m_Animator) m_Animator = GetComponentInChildren<eng::Animator>(true);
  StartRoutine(RestartAndReturn());
}

eng::Routine AnimatorRestore::RestartAndReturn() {
  // the animator under it enters its state once it is enabled itself: after this frame's work
  co_await eng::EndOfFrame();
  double length = 0;
  if (m_Animator && !m_Animator->currentState().empty()) {
    m_Animator->Play(m_Animator->currentState(), 0);
    length = m_Animator->currentLength();
  }
  Invoke("Restore", length, [this] { Restore(); });
}
