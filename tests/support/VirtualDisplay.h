#pragma once
// A virtual X display of a test's own (Xvfb) and what its server shows: the
// Xlib side is kept in VirtualDisplay.cpp, so that its macros (Bool, None,
// Status) never meet the game's headers.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace xtest {

bool OnPath(const std::string& name);

// A program started with `env` over this one's, asked to end (killed after
// 5 s) when this goes; its output dropped when `quiet`.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Xvfb at the first free display number of PRALINOR_TEST_DISPLAYS ("160-199"
// unless set): one with no lock file, and the next when another server took
// it first; ready once it takes a connection (`x` null: none could start).
struct VirtualDisplay {
  std::string name;
  std::unique_ptr<Child> server;
  _XDisplay* x = nullptr;
  VirtualDisplay(int w, int h);
  ~VirtualDisplay();
};

using XWindow = unsigned long;
std::optional<long> CardinalOf(_XDisplay* x, XWindow w, const char* prop, int index = 0);
// A viewable window of the process, searched under `w` (0: none).
XWindow WindowOf(_XDisplay* x, XWindow w, pid_t pid);
XWindow RootOf(_XDisplay* x);

// What the server shows of `w`: its pixels as 0xRRGGBB, rows packed, and its
// size; empty when it cannot be read (`why` says what went wrong).
struct ServerPicture {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  std::string why;
};
ServerPicture Shown(_XDisplay* x, XWindow w);

}  // namespace xtest
