#include "engine/QuitSignals.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace eng {
namespace {

volatile sig_atomic_t gSignalled = 0;

// A frame stuck for longer (a runaway draw) never reaches the quit at its
// end: the run ends here. The store was written at the end of the last frame.
void OnStuck(int) {
  static const char kLine[] = "pralinor: the quit signal was not answered in time; ending now\n";
  if (::write(2, kLine, sizeof kLine - 1) < 0) {}
  ::_exit(128 + (gSignalled ? int(gSignalled) : SIGTERM));
}

void OnSignal(int sig) {
  if (!gSignalled) {
    struct itimerval t {};
    t.it_value.tv_usec = long(kQuitGraceMs % 1000) * 1000;
    t.it_value.tv_sec = kQuitGraceMs / 1000;
    ::setitimer(ITIMER_REAL, &t, nullptr);
  }
  if (!gSignalled) gSignalled = sig;
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction stuck {};
  stuck.sa_handler = OnStuck;
  sigemptyset(&stuck.sa_mask);
  sigaction(SIGALRM, &stuck, nullptr);
}

bool QuitSignalled() { return gSignalled != 0; }

int QuitSignal() { return gSignalled; }

void ClearQuitSignal() {
  struct itimerval off {};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  gSignalled = 0;
}

}  // namespace eng
