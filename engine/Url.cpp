/*
 * Checks an address against a short list of schemes, then either records it or hands it to
 * xdg-open in a detached process. Recording follows SetRecording once that was called, and
 * otherwise is on when there is no display. The check comes first in both cases, so a refused
 * address is not recorded either.
 */
#include "engine/Url.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "engine/Debug.h"

namespace eng {
namespace {
struct UrlState {
  // Empty until SetRecording is called; while empty, the environment is consulted on each query.
  std::optional<bool> recording;
  std::vector<std::string> opened;
};
UrlState& urlState() {
  static UrlState s;
  return s;
}

// The prefix must be in lower case, since only s is folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool NoDisplay() {
  const char* video = std::getenv("SDL_VIDEODRIVER");
  // These drivers count as no display even when DISPLAY is set.
  if (video && (std::string_view(video) == "offscreen" || std::string_view(video) == "dummy")) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as missing.
  return !(x && *x) && !(w && *w);
}

bool OnPath(const char* prog) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // After the last entry rest becomes empty, which ends the loop.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    if (::access((dir + "/" + prog).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Double fork, so the handler is never left as a zombie of the game.
bool Launch(const std::string& url) {
  char prog[] = "xdg-open";
  char* argv[] = {prog, const_cast<char*>(url.c_str()), nullptr};
  // The child exits at once and is reaped below, while the orphaned grandchild runs the handler.
  // The child's exit code only tells whether the second fork worked, so true does not mean that
  // the handler opened the address.
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
      }
      ::execvp(prog, argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then repeated so that the child is still reaped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

bool Url::IsAllowed(std::string_view url) {
  size_t rest;
  if (StartsWithNoCase(url, "https://")) rest = 8;
  else if (StartsWithNoCase(url, "http://")) rest = 7;
  else if (StartsWithNoCase(url, "mailto:")) rest = 7;
  else return false;
  if (url.size() == rest) return false;
  // No spaces or control characters: a handler could read them as more arguments.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool Url::Open(std::string_view url) {
  if (!IsAllowed(url)) {
    Debug::LogWarning("Url.Open: only http, https and mailto addresses are opened");
    return false;
  }
  if (recording()) {
    auto& o = urlState().opened;
    // Dropping the oldest 512 at once keeps the list at 1024 entries or fewer without shifting it
    // on every call.
    if (o.size() >= 1024) o.erase(o.begin(), o.begin() + 512);
    o.emplace_back(url);
    return true;
  }
  // Looked up beforehand because a failed exec happens in the grandchild, where Launch cannot see
  // it.
  if (!OnPath("xdg-open")) {
    Debug::LogWarning("Url.Open: xdg-open is not installed; the address is not opened");
    return false;
  }
  if (!Launch(std::string(url))) {
    Debug::LogWarning("Url.Open: the address handler could not be started");
    return false;
  }
  return true;
}

void Url::SetRecording(bool on) { urlState().recording = on; }
bool Url::recording() { return urlState().recording.value_or(NoDisplay()); }
const std::vector<std::string>& Url::Opened() { return urlState().opened; }
void Url::ClearOpened() { urlState().opened.clear(); }

}  // namespace eng
