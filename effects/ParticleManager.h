#pragma once
// A particle bundle: the systems of one effect, played together on chosen
// frames of their texture sheet (or tinted), returning to the pool once the
// longest of them has died out.
#include <vector>

#include "effects/FxSystem.h"
#include "effects/PooledEffect.h"

class ParticleManager : public PooledEffect {
 public:
  std::vector<FxSystem*> m_ListParticle;  // empty entries are skipped
  bool m_One_MatSystem = true;
  int m_ImageTotalCnt = 0;
  int m_ImageBundleCnt = 0;
  bool m_ImageRandom = false;
  int m_ImageRandomCnt = 0;
  float DestroyItem = 0;
  float particletime = 0;
  float constant = 0;

  // At pos + (0, 0, z), on the frames of sheet index `tex_index`.
  void Play(eng::Vec3 pos, int tex_index, float z);
  // At pos + (0, 0, z), tinted (each system keeps its alpha), no sheet animation.
  void Play(eng::Vec3 pos, eng::Color color, float z);

 private:
  void StopAll();
  void PlayAllAndScheduleReturn();
};
