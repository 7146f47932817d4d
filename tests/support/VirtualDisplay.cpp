/*
 * Starts programs for a test, gives it an X server of its own and reads back what that server
 * holds. A display is a server process plus a connection to it, and the connection must close
 * before the process ends. Window searches and property reads go through that connection, so they
 * report the server's view and not the program's own. Failures come back as false, an empty value
 * or a reason in text, for the test to report.
 */
#include "tests/support/VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/ChildWait.h"

extern char** environ;

namespace xtest {

// Tries the PATH folders in order, cutting one off the front each round. Empty entries are
// skipped, and an unset PATH finds nothing.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  for (std::string rest = path ? path : ""; !rest.empty();) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    bool replaced = false;
    // Compares up to and including the '=', so "DISPLAY=:160" replaces "DISPLAY=:0" but leaves
    // "DISPLAYS=1" alone. Each entry of env must therefore hold an '='.
    for (const std::string& n : env) replaced |= v.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
    if (!replaced) vars.push_back(v);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  // These arrays only point into args and vars, so neither may change before the spawn. Both end
  // in a null pointer, as the call requires.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (quiet) {
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  }
  // The call returns an error number instead of setting errno. A pid of -1 marks that there is no
  // child, which Running and the destructor rely on.
  if (posix_spawnp(&pid_, args[0].c_str(), &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&files);
}

// Running reaps a child that has already ended, so the signal goes only to one not yet reaped.
// Wait then reaps it, by force after 5 s, and no zombie is left.
Child::~Child() {
  if (!Running()) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  childwait::Wait(pid_, &status, 5000);
}

bool Child::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // Once reaped, the number may be given to another process, so it is forgotten before anything
  // can signal it.
  pid_ = -1;
  return false;
}

using Clock = std::chrono::steady_clock;

VirtualDisplay::VirtualDisplay(int w, int h) {
  int first = 160, last = 199;
  // "170-179" sets both ends; "170" alone moves only the first and leaves the last at 199.
  if (const char* r = std::getenv("PRALINOR_TEST_DISPLAYS")) std::sscanf(r, "%d-%d", &first, &last);
  for (int n = first; n <= last && !x; ++n) {
    if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
    const std::string d = ":" + std::to_string(n);
    server = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", d, "-screen", "0", std::to_string(w) + "x" + std::to_string(h) + "x24",
                                 "-nolisten", "tcp"},
        std::vector<std::string>{}, true);
    // Connecting fails until the server listens, so it is tried every 50 ms for up to 20 s. A
    // server that exits, as when its number is taken, ends the wait early and the next number is
    // tried.
    for (const auto end = Clock::now() + std::chrono::seconds(20); server->Running() && Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      if ((x = XOpenDisplay(d.c_str()))) break;
    if (x) name = d;
    else server.reset();
  }
}

VirtualDisplay::~VirtualDisplay() {
  // Runs before the server member is destroyed. Were the server to end first, Xlib would meet a
  // broken connection and by default end the test process.
  if (x) XCloseDisplay(x);
}

// Any property type is accepted, so a window id can be read as well as a number. Xlib hands 32-bit
// items over as an array of long, even where long has 64 bits, hence the cast. A missing property
// or an index past its end gives no value.
std::optional<long> CardinalOf(Display* x, XWindow w, const char* prop, int index) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> v;
  if (XGetWindowProperty(x, w, XInternAtom(x, prop, False), 0, 64, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      data && format == 32 && long(n) > index)
    v = reinterpret_cast<long*>(data)[index];
  if (data) XFree(data);
  return v;
}

// Depth first, the window before its children, because a window manager may put the program's
// window inside a frame of its own. A window without the pid property never matches.
XWindow WindowOf(Display* x, XWindow w, pid_t pid) {
  XWindowAttributes a;
  if (CardinalOf(x, w, "_NET_WM_PID") == pid && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)
    return w;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(x, w, &root, &parent, &kids, &n))
    for (unsigned i = 0; i < n && !found; ++i) found = WindowOf(x, kids[i], pid);
  if (kids) XFree(kids);
  return found;
}

XWindow RootOf(Display* x) { return DefaultRootWindow(x); }

namespace {
// Xlib's handler takes no user data, so the code is passed through a global.
int gXError = 0;
int NoteXError(Display*, XErrorEvent* e) {
  gXError = e->error_code;
  return 0;
}
}  // namespace

ServerPicture Shown(Display* x, XWindow w) {
  ServerPicture p;
  // a window not wholly on the screen cannot be read: an error to report,
  // not Xlib's default of ending the process
  gXError = 0;
  auto* was = XSetErrorHandler(NoteXError);
  XWindowAttributes a{};
  XImage* im = nullptr;
  if (XGetWindowAttributes(x, w, &a))
    im = XGetImage(x, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  // Makes the server answer all that was asked, so a late error still meets this handler and not
  // the restored one.
  XSync(x, False);
  XSetErrorHandler(was);
  if (!im) {
    p.why = "the server gave no picture of the window (X error " + std::to_string(gXError) + ")";
    return p;
  }
  p.w = im->width;
  p.h = im->height;
  // Rows follow each other without padding: in a picture 432 wide, pixel (2, 1) is at 1 * 432 + 2
  // = 434.
  p.rgb.resize(size_t(p.w) * size_t(p.h));
  // the pixel as the window's 24-bit visual holds it: the byte a 32-bit
  // image has beyond it is not shown
  for (int y = 0; y < p.h; ++y)
    for (int px = 0; px < p.w; ++px)
      p.rgb[size_t(y) * size_t(p.w) + size_t(px)] = uint32_t(XGetPixel(im, px, y)) & 0xFFFFFFu;
  XDestroyImage(im);
  return p;
}

}  // namespace xtest
