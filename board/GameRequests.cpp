/*
 * Hands out the installed receiver of board requests, or a shared do-nothing one.
 */
#include "board/GameRequests.h"

namespace {
MissionRequests* g_live = nullptr;
}

MissionRequests& MissionRequests::Get() {
  static MissionRequests none;
  return g_live ? *g_live : none;
}

void MissionRequests::Install(MissionRequests* m) { g_live = m; }
