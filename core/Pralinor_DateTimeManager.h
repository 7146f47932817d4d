#pragma once
// The stored latest day (the last day the native-ad counter was reset) and the
// whole days between two moments. One lives for the process, made at its start.
#include <cstdint>
#include <string_view>

#include "core/Current.h"

class Pralinor_DateTimeManager {
 public:
  static constexpr const char* kLatestDayKey = "LatestDay";

  Pralinor_DateTimeManager() { SetCurrent(this); }
  ~Pralinor_DateTimeManager() {
    if (Current<Pralinor_DateTimeManager>() == this) SetCurrent<Pralinor_DateTimeManager>(nullptr);
  }
  Pralinor_DateTimeManager(const Pralinor_DateTimeManager&) = delete;
  Pralinor_DateTimeManager& operator=(const Pralinor_DateTimeManager&) = delete;

  // Local clock ticks; 0 (the start of year 1) until set or loaded.
  int64_t LatestDay() const { return latestDay; }
  void SetLatestDay(int64_t ticks);
  // From the stored text form; text that does not read is logged and ignored.
  void SetLatestDay(std::string_view text);

  // Whole days of d2 - d1, the fraction dropped toward zero.
  static int DaysBetween(int64_t d1, int64_t d2);

  // Protected "LatestDay", in the same "yyyy/MM/dd HH:mm:ss" form as the day keys.
  void SaveLatestDay();
  // Loads it when the stored text is not empty.
  void LoadLatestDay();

 private:
  int64_t latestDay = 0;
};
