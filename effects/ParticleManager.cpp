/*
 * Sets the frames or the tint of a group of systems, then plays them together. Both Play overloads
 * stop the systems first, place the object, prepare each system and finish in
 * PlayAllAndScheduleReturn, which times the return by the longest span.
 */
#include "effects/ParticleManager.h"

#include <algorithm>

#include "engine/Debug.h"

void ParticleManager::StopAll() {
  for (FxSystem* s : m_ListParticle)
    if (s) s->Stop(true);
}

void ParticleManager::PlayAllAndScheduleReturn() {
  DestroyItem = 0;
  for (FxSystem* s : m_ListParticle) {
    if (!s) continue;
    s->PlaySystem();
    // particletime ends up as the span of the last system played, DestroyItem as the longest; with
    // no systems DestroyItem stays 0.
    particletime = s->Span();
    DestroyItem = std::max(DestroyItem, particletime);
  }
  // a second play of one use replaces the first one's return
  CancelInvoke("Restore");
  Invoke("Restore", DestroyItem, [this] { Restore(); });
}

void ParticleManager::Play(eng::Vec3 pos, int tex_index, float z) {
  StopAll();
  setPosition({pos.x, pos.y, pos.z + z});
  if (m_One_MatSystem) {
    // A bad setup is logged but still reaches the play below, so the object gets its return.
    if (m_ListParticle.empty() || m_ImageTotalCnt < 1 || m_ImageBundleCnt <= 0) {
      eng::Debug::LogError("EffectManager가 세팅되지 않았습니다. : " + name(), this);
    } else {
      const int T = m_ImageTotalCnt;
      // With T = 12, a bundle of 3 and tex_index 2, F is 6 and systems 0, 1 and 2 get 6/12, 7/12
      // and 8/12.
      const int F = tex_index * m_ImageBundleCnt;
      for (size_t i = 0; i < m_ListParticle.size(); ++i) {
        FxSystem* s = m_ListParticle[i];
        // An empty entry still uses up its i, so later systems keep their own frames.
        if (!s) continue;
        s->sheetAnimation = true;
        if (m_ImageRandom) {
          float low = float(F) / float(T), high = float(F + m_ImageRandomCnt) / float(T);
          if (F + m_ImageRandomCnt > T) {
            high = low;
            eng::Debug::LogError("이펙트 이미지의 갯수를 벗어난 범위가 입력됨." + name(), this);
          }
          s->SetFrameRange(low, high);
        } else if (F + int(i) > T) {
          // past the sheet: the last picture is shown
          eng::Debug::LogError("이펙트 index보다 이미지가 적다!" + name(), this);
          s->SetFrameConstant(1.f);
        } else {
          constant = float(F + int(i)) / float(T);
          s->SetFrameConstant(constant);
        }
      }
    }
  }
  PlayAllAndScheduleReturn();
}

void ParticleManager::Play(eng::Vec3 pos, eng::Color color, float z) {
  StopAll();
  setPosition({pos.x, pos.y, pos.z + z});
  if (m_ListParticle.empty()) eng::Debug::LogError("EffectManager가 세팅되지 않았습니다. : " + name(), this);
  for (FxSystem* s : m_ListParticle) {
    if (!s) continue;
    s->sheetAnimation = false;
    s->SetStartRgb(color);
  }
  PlayAllAndScheduleReturn();
}
