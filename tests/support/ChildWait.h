#pragma once
// Bounded waits on a test's child process: a child that hangs (a rule broken
// so that it never reports or never ends) fails the test in seconds, and is
// killed, instead of holding the run until its timeout.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>

namespace childwait {

constexpr int kWaitMs = 8000;

// Kills and reaps the child; nothing when there is none.
inline void Kill(pid_t child) {
  if (child <= 0) return;
  ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Reads exactly n bytes within ms. False on a timeout, an end or an error,
// and then the child (when given) is killed.
inline bool Read(int fd, void* buf, size_t n, pid_t child = -1, int ms = kWaitMs) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(ms);
  auto* p = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    pollfd pfd{fd, POLLIN, 0};
    const int r = left > 0 ? ::poll(&pfd, 1, int(left)) : 0;
    if (r < 0 && errno == EINTR) continue;
    ssize_t k = -1;
    if (r > 0) k = ::read(fd, p + got, n - got);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      Kill(child);
      return false;
    }
    got += size_t(k);
  }
  return true;
}

// Waits for the child to end within ms; false when it had to be killed.
inline bool Wait(pid_t child, int* status, int ms = kWaitMs) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const pid_t r = ::waitpid(child, status, WNOHANG);
    if (r == child) return true;
    if (r < 0 && errno != EINTR) return false;
    if (clock::now() >= end) {
      Kill(child);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace childwait
