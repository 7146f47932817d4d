#pragma once
// An append-only file of JSON lines, written by a thread of its own so that
// a frame never waits on the disk. Lines are written in the order posted.
// A file that would grow past maxBytes (kEventLogBytes unless told) becomes
// path + ".1" (the one before is dropped) and a new one starts.
//
// The player's store comes first: lines that would leave the store's folder
// without room for the store's next write (a whole new copy of it, and what
// it may grow by, in the file system's blocks) are dropped, and the first
// drop is logged; a store write that still finds no room takes the files'
// room back, the oldest first.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

// The file whose room an event log keeps ("": none), and how a folder's free
// bytes are read (none: the file system's answer for this user).
struct EventLogRoom {
  std::string storeFile;
  long long (*freeBytes)(const std::string& folder) = nullptr;
};

class JsonLinesLog {
 public:
  static constexpr long long kEventLogBytes = 1ll << 20;
  // What the store's next write may need beyond twice its size.
  static constexpr long long kStoreSlack = 16ll << 10;
  using Room = EventLogRoom;

  explicit JsonLinesLog(std::string path, long long maxBytes = 0, Room room = {});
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
  // False when `adding` bytes would leave the store's folder too little room.
  bool LeavesRoom(long long adding, std::string* why) const;
  std::string path_;
  long long maxBytes_;
  Room room_;
  std::mutex mutex_;
  std::condition_variable wake_, drained_;
  std::deque<std::string> queue_;
  bool stop_ = false;
  bool writing_ = false;
  std::atomic<bool> failed_{false};
  bool warned_ = false;
  bool rollTold_ = false;  // the worker's own
  bool dropTold_ = false;  // the worker's own
  std::thread worker_;
};
