#include "core/RewardedVideoPort.h"

namespace {
RewardedVideoPort gNoVideos;
RewardedVideoPort* gVideos = &gNoVideos;
}  // namespace

RewardedVideoPort& RewardedVideoPort::Get() { return *gVideos; }
void RewardedVideoPort::Install(RewardedVideoPort* p) { gVideos = p ? p : &gNoVideos; }
