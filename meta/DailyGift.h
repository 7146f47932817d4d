#pragma once
// The daily gift's rules: the calendar and the grant of a day (the popup that
// shows them is DailyGiftPop).
#include <cstdint>
#include <vector>

namespace DailyGift {
constexpr int kDays = 7;
constexpr double kSecondRewardDelay = 0.6;
constexpr double kConfirmDelay = 0.2;

// Whether a gift is due at `now` after the claims `times` (local clock ticks):
// yes with no claim, else only on a calendar day after the last claim's, so a
// clock set back never gives a second gift.
bool IsDue(const std::vector<int64_t>& times, int64_t now);
// The grant of day `day` (0..6), doubled when `isAdReward`; nothing unless a
// gift is due.
void GetDailyGift(bool isAdReward, int day);
}  // namespace DailyGift
