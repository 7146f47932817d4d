/*
 * Picks which copy of a saved game survives a conflict; null entries are skipped, full ties keep
 * the first.
 */
#include "services/GameServiceSdk.h"

const SavedGameMeta* NewestSavedGame(const std::vector<const SavedGameMeta*>& copies) {
  const SavedGameMeta* best = nullptr;
  for (const SavedGameMeta* m : copies) {
    if (!m) continue;
    if (!best || m->savedAtUtc > best->savedAtUtc ||
        (m->savedAtUtc == best->savedAtUtc && m->playedTimeMs > best->playedTimeMs))
      best = m;
  }
  return best;
}
