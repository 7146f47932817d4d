#pragma once
// The headless campaign: the real game scene (loading, world map, a tap on the
// stage button, goal popup, level, result, back to the map) plays the stages
// of a range in order with the autoplay bot's hands, with the real save record
// in the data folder, the difficulty assist and the result paths. A stage
// already cleared in that folder is skipped, so a second run goes on from the
// stage after the last one cleared. One line per stage.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/Node.h"

// Until the result popup saves a clear itself, this keeps what it would keep
// (the stage record, the best stars, the star total and, for the newest stage,
// the unlock) once the game is back on the map, and lets the map show the
// stars and walk on. It acts only when a clear came back with nothing of it
// stored, so it steps aside by itself once the result popup saves.
class ClearKeeper : public eng::Node {
 public:
  static inline bool lastBridged = false;  // the last clear was kept here
  int pendingStage = 0, pendingScore = 0, pendingStars = 0;
  bool pendingNewest = false;
  void Update() override;
  static bool SaveIfTheResultDidNot(int stage, int score, int stars, bool wasNewest);

 private:
  bool seenClear_ = false;
};

struct CampaignOptions {
  int attempts = 30;              // tries of one stage before the campaign gives up on it
  int waitFrames = 60 * 30;       // frames the map or a screen change may take
};

// Adds the game's parts (meta game, HUD, board, goals, level driver) to the
// game scene; the window and the campaign build the same scene.
void RegisterGameParts();

// 0 when every stage of the range is cleared (or was already); 1 when a stage
// could not be cleared, was locked, had no level, or a wait ran out; 2 for a
// malformed range.
int RunCampaign(const std::string& range, uint64_t seed, std::FILE* out = stdout, const CampaignOptions& opt = {});
