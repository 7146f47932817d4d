/*
 * Keeps one remembered moment in clock ticks, moves it to and from the protected store as text,
 * and counts the whole days between two moments.
 */
#include "core/Pralinor_DateTimeManager.h"

#include <limits>
#include <string>

#include "core/ClockTicks.h"
#include "core/SecurityPlayerPrefs.h"
#include "engine/Debug.h"

namespace {
Pralinor_DateTimeManager processDays;  // registers itself before main
}  // namespace

void Pralinor_DateTimeManager::SetLatestDay(int64_t ticks) { latestDay = ticks; }

void Pralinor_DateTimeManager::SetLatestDay(std::string_view text) {
  if (auto t = ClockTicks::Parse(text)) {
    latestDay = *t;
    return;
  }
  eng::Debug::LogWarning(eng::Debug::Str("LatestDay: unreadable date \"", text, "\", kept ", ClockTicks::Format(latestDay)));
}

int Pralinor_DateTimeManager::DaysBetween(int64_t d1, int64_t d2) {
  int64_t days = ClockTicks::Remaining(d2, d1) / ClockTicks::kPerDay;
  // The 64-bit count is clamped before the narrowing cast, so a distance beyond the range of int
  // gives the nearest limit instead of a wrapped number.
  if (days > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (days < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(days);
}

void Pralinor_DateTimeManager::SaveLatestDay() {
  SecurityPlayerPrefs::SetString(kLatestDayKey, ClockTicks::Format(latestDay));
}

void Pralinor_DateTimeManager::LoadLatestDay() {
  std::string text = SecurityPlayerPrefs::GetString(kLatestDayKey, "");
  // With nothing stored the present value stays and no warning is logged.
  if (!text.empty()) SetLatestDay(text);
}
