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

struct CampaignOptions {
  int attempts = 30;              // tries of one stage before the campaign gives up on it
  int waitFrames = 60 * 30;       // frames the map or a screen change may take
  // For measuring: stages already cleared are played again from the map, not
  // skipped, and the frames of the levels themselves are counted and timed
  // (processor time of the game's thread).
  bool replayCleared = false;
  struct LevelFrames {
    int64_t frames = 0;
    double seconds = 0;
  }* levelFrames = nullptr;
};

namespace Services { struct Backends; }

// Adds the game's parts (meta game, HUD, board, goals, level driver, the
// services over the desktop's backends) to the game scene; the window and
// the campaign build the same scene.
void RegisterGameParts();
// The same over other backends (tests).
void RegisterGameParts(const Services::Backends& services);

// 0 when every stage of the range is cleared (or was already); 1 when a stage
// could not be cleared, was locked, had no level, or a wait ran out; 2 for a
// malformed range.
int RunCampaign(const std::string& range, uint64_t seed, std::FILE* out = stdout, const CampaignOptions& opt = {});
