/*
 * Converts between calendar dates, text and a 64-bit tick count, and reads the current time as
 * ticks. Text passes through DateParts both ways: Format splits ticks with ToDate, while Parse
 * checks the shape and leaves the range checks to FromDate. Now adds the local UTC offset to
 * SystemUtcNow, unless a replacement source sits in the one shared function object. Remaining and
 * AddSeconds saturate, so extreme ticks give an end value and not a wrapped one.
 */
#include "core/ClockTicks.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// Days before each month, by leap year then month - 1; neighbouring entries differ by a month's
// length, and the 13th entry closes December.
constexpr int kDaysTo[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

std::function<int64_t()>& nowSource() {
  static std::function<int64_t()> s;
  return s;
}

int64_t Clamp(int64_t t) { return t < 0 ? 0 : t > ClockTicks::kMax ? ClockTicks::kMax : t; }

// The caller must have checked that s holds at + n characters; `out` changes only on success.
bool Digits(std::string_view s, size_t at, size_t n, int& out) {
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}
}  // namespace

bool ClockTicks::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int ClockTicks::DaysInMonth(int y, int m) {
  if (m < 1 || m > 12) return 0;
  const int* t = kDaysTo[IsLeapYear(y)];
  return t[m] - t[m - 1];
}

std::optional<int64_t> ClockTicks::FromDate(const DateParts& d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > DaysInMonth(d.year, d.month) || d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 ||
      d.second < 0 || d.second > 59 || d.millisecond < 0 || d.millisecond > 999)
    return std::nullopt;
  int64_t y = d.year - 1;
  // Whole days before the date: 2000-03-01 gives 1999*365 + 499 - 19 + 4 + 60 + 1 - 1 = 730179.
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysTo[IsLeapYear(d.year)][d.month - 1] + d.day - 1;
  return days * kPerDay + d.hour * kPerHour + d.minute * kPerMinute + d.second * kPerSecond +
         d.millisecond * kPerMillisecond;
}

DateParts ClockTicks::ToDate(int64_t ticks) {
  ticks = Clamp(ticks);
  int64_t n = ticks / kPerDay;
  int64_t y400 = n / 146097;
  n -= y400 * 146097;
  int64_t y100 = n / 36524;
  if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
  n -= y100 * 36524;
  int64_t y4 = n / 1461;
  n -= y4 * 1461;
  int64_t y1 = n / 365;
  if (y1 == 4) y1 = 3;  // the last day of a leap cycle
  n -= y1 * 365;

  DateParts d;
  d.year = int(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  const int* t = kDaysTo[IsLeapYear(d.year)];
  // n is now the zero-based day of the year: 59 gives March 1 in a common year (59 - 59 + 1) and
  // February 29 in a leap year (59 - 31 + 1).
  int m = 1;
  while (n >= t[m]) ++m;
  d.month = m;
  d.day = int(n - t[m - 1]) + 1;
  int64_t inDay = ticks % kPerDay;
  d.hour = int(inDay / kPerHour);
  d.minute = int(inDay / kPerMinute % 60);
  d.second = int(inDay / kPerSecond % 60);
  d.millisecond = int(inDay / kPerMillisecond % 1000);
  return d;
}

std::string ClockTicks::Format(int64_t ticks) {
  DateParts d = ToDate(ticks);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  return buf;
}

std::optional<int64_t> ClockTicks::Parse(std::string_view s) {
  // yyyy/MM/dd HH:mm:ss
  if (s.size() != 19 || s[4] != '/' || s[7] != '/' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  DateParts d;
  if (!Digits(s, 0, 4, d.year) || !Digits(s, 5, 2, d.month) || !Digits(s, 8, 2, d.day) ||
      !Digits(s, 11, 2, d.hour) || !Digits(s, 14, 2, d.minute) || !Digits(s, 17, 2, d.second))
    return std::nullopt;
  return FromDate(d);
}

int64_t ClockTicks::SystemUtcNow() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return kUnixEpoch + ns / 100;
}

int64_t ClockTicks::Now() {
  // A replacement's value is returned as it is, without the clamp.
  if (auto& s = nowSource()) return s();
  int64_t utc = SystemUtcNow();
  std::time_t secs = std::time_t((utc - kUnixEpoch) / kPerSecond);
  std::tm local{};
  if (!localtime_r(&secs, &local)) return utc;
  return Clamp(utc + int64_t(local.tm_gmtoff) * kPerSecond);
}

void ClockTicks::SetNowSource(std::function<int64_t()> source) { nowSource() = std::move(source); }

int64_t ClockTicks::Remaining(int64_t deadline, int64_t now) {
  int64_t r;
  // Subtraction overflows only when the signs differ, so comparing the operands tells which end
  // was passed.
  if (__builtin_sub_overflow(deadline, now, &r)) return deadline < now ? INT64_MIN : INT64_MAX;
  return r;
}

int64_t ClockTicks::AddSeconds(int64_t ticks, double seconds) {
  if (std::isnan(seconds)) return Clamp(ticks);
  // Beyond the calendar either way; keeps llround in range.
  if (seconds > 4e11) return kMax;
  if (seconds < -4e11) return 0;
  // At the 4e11 limit this is 4e14 ms, or 4e18 ticks, which still fits 64 bits.
  int64_t add = std::llround(seconds * 1000.0) * kPerMillisecond;
  int64_t r;
  if (__builtin_add_overflow(ticks, add, &r)) return add < 0 ? 0 : kMax;
  return Clamp(r);
}
