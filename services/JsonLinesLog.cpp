/*
 * Writes events as JSON lines through a queue and one worker thread. Write stamps and queues a
 * line, and Run takes the whole queue as a batch, checks the room left for the player's store,
 * rolls the file over if needed and appends. mutex_ guards queue_, stop_ and writing_, and is
 * released during disk work so that Write does not wait on it.
 */
#include "services/JsonLinesLog.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "core/ClockTicks.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace {
std::string UtcNow() {
  const DateParts d = ClockTicks::ToDate(ClockTicks::SystemUtcNow());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return buf;
}
}  // namespace

namespace {
// Gives -1 when the file system does not answer, which LeavesRoom takes as unknown and lets the
// write go ahead.
long long FreeBytes(const std::string& folder) {
  struct statvfs v {};
  if (::statvfs(folder.c_str(), &v) != 0) return -1;
  return (long long)v.f_bavail * (long long)v.f_frsize;
}

// Files take whole blocks of their file system.
long long BlockBytes(const std::string& folder) {
  struct statvfs v {};
  return ::statvfs(folder.c_str(), &v) == 0 && v.f_frsize > 0 ? (long long)v.f_frsize : 1;
}

// Rounds up to whole blocks: with blocks of 4096, 5000 becomes 8192 and 0 stays 0.
long long InBlocks(long long bytes, long long block) { return (bytes + block - 1) / block * block; }

std::string Folder(const std::string& file) {
  const std::string f = std::filesystem::path(file).parent_path().string();
  return f.empty() ? "." : f;
}
}  // namespace

JsonLinesLog::JsonLinesLog(std::string path, long long maxBytes, Room room)
    : path_(std::move(path)), maxBytes_(maxBytes > 0 ? maxBytes : kEventLogBytes), room_(std::move(room)) {
  eng::MakePrivateDirs(std::filesystem::path(path_).parent_path().string());
  // events are the game's own: a full folder gives their room to the store
  eng::AddGivableFile(path_);
  eng::AddGivableFile(path_ + ".1");
  // Started last, since Run uses the paths and limits set up above.
  worker_ = std::thread([this] { Run(); });
}

JsonLinesLog::~JsonLinesLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep. Run empties the queue before it stops, and the join must end before the files are
    // given up.
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
  eng::RemoveGivableFile(path_);
  eng::RemoveGivableFile(path_ + ".1");
}

void JsonLinesLog::Write(nlohmann::ordered_json line) {
  nlohmann::ordered_json out = {{"t", UtcNow()}};
  // A "t" in the caller's line replaces the stamp.
  for (auto& [k, v] : line.items()) out[k] = v;
  std::string text = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (failed_ && !warned_) {  // said once, from the main loop
    warned_ = true;
    eng::Debug::LogWarning("event log " + path_ + " could not be written");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(text));
  }
  wake_.notify_one();
}

void JsonLinesLog::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: the worker may have taken the last lines out and still be
  // writing them. Dropped or failed batches end the wait too.
  drained_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

bool JsonLinesLog::LeavesRoom(long long adding, std::string* why) const {
  if (room_.storeFile.empty()) return true;
  const std::string storeFolder = Folder(room_.storeFile);
  // events on another file system take nothing from the store
  struct stat a {}, b {};
  if (::stat(storeFolder.c_str(), &a) == 0 && ::stat(Folder(path_).c_str(), &b) == 0 && a.st_dev != b.st_dev)
    return true;
  const long long free = (room_.freeBytes ? room_.freeBytes : FreeBytes)(storeFolder);
  if (free < 0) return true;  // unknown: the write itself says if it fails
  // in whole blocks: a line may start a block, a copy of the store fills its last
  const long long block = BlockBytes(storeFolder);
  auto sizeOf = [](const std::string& file) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(file, ec);
    return ec ? 0ll : (long long)n;
  };
  const long long size = sizeOf(path_);
  // Counts just the new blocks: with blocks of 4096, a file of 4000 bytes growing by 200 takes
  // 4096.
  const long long takes = InBlocks(size + adding, block) - InBlocks(size, block);
  // A store of 10000 bytes needs 36384 with the slack, kept as 36864 in blocks of 4096.
  const long long keep = InBlocks(2 * sizeOf(room_.storeFile) + kStoreSlack, block);
  if (free - takes >= keep) return true;
  if (why) *why = eng::Debug::Str(free, " bytes free in ", storeFolder, ", ", keep, " kept for the store");
  return false;
}

void JsonLinesLog::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // A stop with lines still queued goes round again, so they are handled before the thread ends.
    if (queue_.empty() && stop_) break;
    std::deque<std::string> batch;
    batch.swap(queue_);
    writing_ = true;
    lock.unlock();
    long long adding = 0;
    for (const auto& l : batch) adding += (long long)l.size() + 1;
    if (std::string why; !LeavesRoom(adding, &why)) {
      lock.lock();
      writing_ = false;
      if (!dropTold_) {  // said once; later lines go in again once there is room
        dropTold_ = true;
        eng::Debug::LogWarning("event log " + path_ + ": events dropped to keep room for the player's store (" + why +
                               ")");
      }
      drained_.notify_all();
      continue;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    std::string rollWhy;
    // An empty or missing file is not rolled over, so a batch larger than maxBytes_ is still
    // written whole. At the default limit of 1048576, a file of 1048000 bytes rolls when 1000 more
    // arrive.
    const bool rollFailed = !ec && size > 0 && (long long)size + adding > maxBytes_ &&
                            eng::RollOver(path_, &rollWhy) != eng::Rolled::Moved;
    std::string text;
    for (const auto& l : batch) (text += l) += '\n';
    bool failed = true;
    if (const int fd = eng::OpenPrivateAppend(path_); fd >= 0) {
      size_t done = 0;
      // write may take part of the text, so the loop goes on from done; an interrupted call is
      // repeated, and other errors leave the batch marked as failed.
      while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
      }
      failed = done < text.size();
      ::close(fd);
    }
    lock.lock();
    writing_ = false;
    if (failed) failed_ = true;
    if (rollFailed && !rollTold_) {  // said once; the file was emptied instead
      rollTold_ = true;
      eng::Debug::LogWarning("event log " + path_ + " cannot roll over to " + path_ + ".1 (" + rollWhy +
                             "); it starts again from empty");
    }
    drained_.notify_all();
  }
  drained_.notify_all();
}
