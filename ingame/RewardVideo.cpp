/*
 * Hands out the installed backend, or a refusing default; owns neither installed object.
 */
#include "ingame/RewardVideo.h"

namespace {
RewardVideo gNever;
RewardVideo* gLive = &gNever;
}  // namespace

RewardVideo& RewardVideo::Get() { return *gLive; }
void RewardVideo::Install(RewardVideo* r) { gLive = r ? r : &gNever; }
