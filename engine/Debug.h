#pragma once
// The one logging facade. Every line goes to the console (stderr), to the log
// file once one is opened, and to any listener a test installs.
#include <exception>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace eng {

class Node;

enum class LogLevel { Info, Warning, Error, Exception };

// Raised by Debug::Assert(false); carries no message.
struct AssertionError : std::exception {
  const char* what() const noexcept override { return ""; }
};

class Debug {
 public:
  static void Log(std::string_view message, const Node* context = nullptr);
  static void LogWarning(std::string_view message, const Node* context = nullptr);
  static void LogError(std::string_view message, const Node* context = nullptr);
  static void LogException(const std::exception& e);
  static void LogException(std::exception_ptr e);
  static void DrawLine(Vec3 start, Vec3 end, Color color = Color::white(), float duration = 0, bool depthTest = true);
  static void DrawRay(Vec3 start, Vec3 dir, Color color = Color::white(), float duration = 0, bool depthTest = true);
  static void Break();
  static bool isDebugBuild();
  static void Assert(bool condition);

  // Opens (appending) the log file; lines before this go to stderr only.
  // Once it holds maxBytes it becomes path + ".1" (the one before is
  // dropped) and a new file starts.
  static void OpenLogFile(const std::string& path, long long maxBytes = 0);
  static void CloseLogFile();
  static bool LogFileOpen();
  static void SetConsole(bool on);

  using Listener = std::function<void(LogLevel, const std::string&)>;
  static int AddListener(Listener l);
  static void RemoveListener(int id);

  // Builds a message from parts without a stream at the call site.
  template <class... A> static std::string Str(const A&... parts) {
    std::ostringstream os;
    (os << ... << parts);
    return os.str();
  }

  // Lines logged on other threads are held until the game's thread (the
  // first that logged) writes them here; every frame does.
  static void FlushOtherThreads();

 private:
  static void Write(LogLevel level, std::string_view message);
};

// Records every line while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  struct Line { LogLevel level; std::string text; };
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<Line> lines_;
};

}  // namespace eng
