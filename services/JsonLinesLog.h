#pragma once
// An append-only file of JSON lines, written by a thread of its own so that
// a frame never waits on the disk. Lines are written in the order posted.
// A file that would grow past maxBytes becomes path + ".1" (the one before
// is dropped) and a new one starts.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

class JsonLinesLog {
 public:
  explicit JsonLinesLog(std::string path, long long maxBytes = 0);
  ~JsonLinesLog();  // writes what is left
  JsonLinesLog(const JsonLinesLog&) = delete;
  JsonLinesLog& operator=(const JsonLinesLog&) = delete;

  // Adds the UTC time as "t" and queues the line.
  void Write(nlohmann::ordered_json line);
  // Waits until every queued line is on disk (tests, quit).
  void Flush();
  const std::string& path() const { return path_; }

 private:
  void Run();
  std::string path_;
  long long maxBytes_;
  std::mutex mutex_;
  std::condition_variable wake_, drained_;
  std::deque<std::string> queue_;
  bool stop_ = false;
  bool writing_ = false;
  std::atomic<bool> failed_{false};
  bool warned_ = false;
  bool rollTold_ = false;  // the worker's own
  std::thread worker_;
};
