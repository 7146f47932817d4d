/*
 * Sends each log line to stderr, the log file and the listeners. All the logging calls end in
 * Write, which does this work only on the owner thread; on another thread it queues the line until
 * the owner calls FlushOtherThreads. The sink has no lock of its own, so opening or closing the
 * file and adding or removing listeners belong on the owner thread too.
 */
#include "engine/Debug.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Resources.h"

namespace eng {
namespace {
struct Sink {
  std::FILE* file = nullptr;
  std::string path;
  long long size = 0;  // bytes in the file so far
  long long limit = kRollOverBytes;
  bool console = true;
  bool rollFailTold = false;
  int nextId = 1;
  std::map<int, Debug::Listener> listeners;
};
Sink& sink() {
  static Sink s;
  return s;
}
std::FILE* OpenAppend(const std::string& path) {
  const int fd = OpenPrivateAppend(path);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
  // When fdopen fails the descriptor is still ours to close; when it succeeds, fclose closes both.
  if (!f && fd >= 0) ::close(fd);
  return f;
}
// Lines written on other threads wait here for the game's thread (the first
// to log), so that sinks and listeners only ever run there. Never freed: a
// worker may still log while the program ends.
struct Deferred {
  std::mutex lock;
  std::vector<std::pair<LogLevel, std::string>> lines;
  std::thread::id owner = std::this_thread::get_id();
  // set with a line added, so a frame with none waiting takes no lock
  std::atomic<bool> waiting{false};
};
Deferred& deferred() {
  static Deferred* d = new Deferred;
  return *d;
}

const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
    case LogLevel::Exception: return "[exception] ";
  }
  return "";
}
}  // namespace

void Debug::FlushOtherThreads() {
  Deferred& d = deferred();
  // The acquire pairs with the release in Write. A line added just after this check waits for the
  // next flush.
  if (!d.waiting.load(std::memory_order_acquire)) return;
  std::vector<std::pair<LogLevel, std::string>> lines;
  {
    std::lock_guard<std::mutex> g(d.lock);
    // The lines are taken under the lock but written after it is let go, so workers can go on
    // logging while listeners run. The flag is cleared under the same lock, so a line added after
    // the swap sets it again.
    lines.swap(d.lines);
    d.waiting.store(false, std::memory_order_relaxed);
  }
  for (auto& [level, text] : lines) Write(level, text);
}

void Debug::Write(LogLevel level, std::string_view message) {
  Deferred& d = deferred();
  if (std::this_thread::get_id() != d.owner) {
    std::lock_guard<std::mutex> g(d.lock);
    // The text is copied because the view may not outlive the caller's call.
    d.lines.emplace_back(level, std::string(message));
    d.waiting.store(true, std::memory_order_release);
    return;
  }
  Sink& s = sink();
  if (s.console) std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(message.size()), message.data());
  if (s.file) {
    int n = std::fprintf(s.file, "%s%.*s\n", Prefix(level), int(message.size()), message.data());
    std::fflush(s.file);
    // fprintf returns a negative number on failure, which must not lower the count.
    if (n > 0) s.size += n;
    // Past the limit the file becomes the previous one and a new one starts.
    if (s.size >= s.limit) {
      std::fclose(s.file);
      std::string why;
      const Rolled rolled = RollOver(s.path, &why);
      s.file = OpenAppend(s.path);
      // Counted from 0 even when the roll-over failed, so the next try comes after another limit's
      // worth of bytes, not at every line.
      s.size = 0;
      if (rolled != Rolled::Moved && !s.rollFailTold) {
        // Set before the nested Write: under a limit smaller than the warning itself, that call
        // rolls over again and would otherwise recurse without end. Listeners get this warning
        // before the line that caused it.
        s.rollFailTold = true;
        Write(LogLevel::Warning, Str("the log ", s.path, " cannot roll over to ", s.path, ".1 (", why,
                                     rolled == Rolled::Emptied ? "); it starts again from empty"
                                                               : "); it cannot be emptied either"));
      }
    }
  }
  if (!s.listeners.empty()) {
    std::string text(message);
    // A listener removed by another during this loop still gets this line, and one added gets only
    // later lines.
    auto copy = s.listeners;  // a listener may remove itself
    for (auto& [id, l] : copy) l(level, text);
  }
}

void Debug::Log(std::string_view m, const Node*) { Write(LogLevel::Info, m); }
void Debug::LogWarning(std::string_view m, const Node*) { Write(LogLevel::Warning, m); }
void Debug::LogError(std::string_view m, const Node*) { Write(LogLevel::Error, m); }
void Debug::LogException(const std::exception& e) {
  // typeid on the reference gives the thrown object's own type, in the compiler's spelling of it.
  Write(LogLevel::Exception, Str(typeid(e).name(), ": ", e.what()));
}
void Debug::LogException(std::exception_ptr e) {
  try {
    // Rethrowing is how the type behind the pointer is reached; a null pointer logs nothing.
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogException(ex);
  } catch (...) {
    Write(LogLevel::Exception, "unknown exception");
  }
}
void Debug::DrawLine(Vec3, Vec3, Color, float, bool) {}  // no scene view on the desktop
void Debug::DrawRay(Vec3, Vec3, Color, float, bool) {}
void Debug::Break() { Write(LogLevel::Warning, "Debug.Break"); }
bool Debug::isDebugBuild() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}
void Debug::Assert(bool condition) {
  // Thrown in every build, unlike the assert macro, which NDEBUG removes.
  if (!condition) throw AssertionError{};
}

void Debug::OpenLogFile(const std::string& path, long long maxBytes) {
  // Closing first also takes back the previous path's AddGivableFile entry.
  CloseLogFile();
  Sink& s = sink();
  s.path = path;
  AddGivableFile(path + ".1");
  s.limit = maxBytes > 0 ? maxBytes : kRollOverBytes;
  s.rollFailTold = false;
  struct stat st{};
  // A file left at or over the limit by an earlier run is rolled over before the first line is
  // added.
  if (::stat(path.c_str(), &st) == 0 && st.st_size >= s.limit) RollOver(path);
  s.file = OpenAppend(path);
  // Asked again after opening, since the roll-over may have changed the file; lines are appended,
  // so the count starts at its present length.
  s.size = s.file && ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
  if (!s.file) Write(LogLevel::Warning, Str("cannot open log file ", path));
}
void Debug::CloseLogFile() {
  if (sink().file) std::fclose(sink().file);
  sink().file = nullptr;
  // Tests the path, not the file, because the entry was added even if opening failed.
  if (!sink().path.empty()) RemoveGivableFile(sink().path + ".1");
  sink().path.clear();
}
bool Debug::LogFileOpen() { return sink().file != nullptr; }
void Debug::SetConsole(bool on) { sink().console = on; }

int Debug::AddListener(Listener l) {
  // Ids count up and are not reused, so removing an old id cannot hit a newer listener.
  int id = sink().nextId++;
  sink().listeners[id] = std::move(l);
  return id;
}
void Debug::RemoveListener(int id) { sink().listeners.erase(id); }

LogCapture::LogCapture() {
  // The listener holds this object's address, so the capture must stay in place until its
  // destructor removes it. Lines from other threads arrive only with a flush.
  id_ = Debug::AddListener([this](LogLevel l, const std::string& t) { lines_.push_back({l, t}); });
}
LogCapture::~LogCapture() { Debug::RemoveListener(id_); }
bool LogCapture::Contains(std::string_view f) const {
  // Texts are kept without the level's prefix, so searching for "[error] " does not find errors;
  // Count does.
  for (auto& l : lines_)
    if (l.text.find(f) != std::string::npos) return true;
  return false;
}
int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace eng
