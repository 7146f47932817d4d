/*
 * Keeps one unowned pointer per interface and falls back to a shared static no-op object while
 * none is installed, so callers need no null test.
 */
#include "match/LevelRequests.h"

namespace {
GoalRequests* g_goals = nullptr;
ScreenRequests* g_screen = nullptr;
}  // namespace

GoalRequests& GoalRequests::Get() {
  static GoalRequests none;
  return g_goals ? *g_goals : none;
}
void GoalRequests::Install(GoalRequests* g) { g_goals = g; }

ScreenRequests& ScreenRequests::Get() {
  static ScreenRequests none;
  return g_screen ? *g_screen : none;
}
void ScreenRequests::Install(ScreenRequests* s) { g_screen = s; }
