#pragma once
// Moments as clock ticks: 100-nanosecond intervals since 0001-01-01 00:00:00
// (proleptic Gregorian calendar). Deadlines that must survive a restart are
// stored this way, taken from the device's local clock; the network time is the
// same count in UTC. The local "now" can be replaced so that tests can step the
// calendar.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct DateParts {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
  bool operator==(const DateParts&) const = default;
};

class ClockTicks {
 public:
  static constexpr int64_t kPerMillisecond = 10'000;
  static constexpr int64_t kPerSecond = 10'000'000;
  static constexpr int64_t kPerMinute = 60 * kPerSecond;
  static constexpr int64_t kPerHour = 60 * kPerMinute;
  static constexpr int64_t kPerDay = 24 * kPerHour;
  // 9999-12-31 23:59:59.9999999, the last moment the calendar holds.
  static constexpr int64_t kMax = 3'155'378'975'999'999'999;
  // 1970-01-01, where the system clock counts from.
  static constexpr int64_t kUnixEpoch = 621'355'968'000'000'000;

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);
  // nullopt when a part is out of its range (month 13, 31 April, 24:00, ...).
  static std::optional<int64_t> FromDate(const DateParts& d);
  // Ticks outside 0..kMax are clamped first.
  static DateParts ToDate(int64_t ticks);

  // "yyyy/MM/dd HH:mm:ss", the form the day keys are stored in.
  static std::string Format(int64_t ticks);
  // Reads exactly that form; nullopt for anything else.
  static std::optional<int64_t> Parse(std::string_view text);

  // The device's local wall clock, or the source a test set.
  static int64_t Now();
  // The system clock in UTC (no test source).
  static int64_t SystemUtcNow();
  static void SetNowSource(std::function<int64_t()> source);  // empty: the system clock
  static void ResetNowSource() { SetNowSource(nullptr); }

  // `deadline` minus `now`, saturated instead of overflowing (stored deadlines
  // may be garbage).
  static int64_t Remaining(int64_t deadline, int64_t now);
  // A deadline has passed when it minus now is 0 or less; 0 has always passed.
  static bool HasPassed(int64_t deadline) { return Remaining(deadline, Now()) <= 0; }
  // `ticks` plus a number of seconds, rounded to the millisecond, saturated.
  static int64_t AddSeconds(int64_t ticks, double seconds);
};
