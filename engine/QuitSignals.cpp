#include "engine/QuitSignals.h"

#include <signal.h>

namespace eng {
namespace {

volatile sig_atomic_t gSignalled = 0;

void OnSignal(int) { gSignalled = 1; }

}  // namespace

void InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool QuitSignalled() { return gSignalled != 0; }

void ClearQuitSignal() { gSignalled = 0; }

}  // namespace eng
