/*
 * Holds the one port that callers reach, with a do-nothing instance in place whenever none is
 * handed in.
 */
#include "core/RewardedVideoPort.h"

namespace {
RewardedVideoPort gNoVideos;
RewardedVideoPort* gVideos = &gNoVideos;
}  // namespace

RewardedVideoPort& RewardedVideoPort::Get() { return *gVideos; }
void RewardedVideoPort::Hand(RewardedVideoPort* p) { gVideos = p ? p : &gNoVideos; }
