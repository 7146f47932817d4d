/*
 * Tests the network clock on the loopback address, without any outside server. Packet builds a
 * reply byte by byte, a Responder thread sends it to the first client that asks, and the tests
 * compare the returned ticks, the log and the request that arrived. A query that gets no time must
 * return 0 and log the failure line, within a bounded wait. The responder's thread and the test
 * share the request bytes, which may be read only after the thread has been joined.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/ClockTicks.h"
#include "core/NetworkTime.h"
#include "engine/Debug.h"
#include "engine/Settings.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr const char* kFailed = "Failed to get time from the internet";

// The timestamp goes into bytes 40 to 47, high byte first: a fraction of 0x80000000 becomes 80 00
// 00 00.
Bytes Packet(uint8_t first, uint32_t seconds, uint32_t fraction, size_t size = NetworkTime::kPacketSize) {
  // Never smaller than 48 while the fields are written, so that a 47-byte reply does not write
  // past its end; the resize below then cuts it to the size asked for.
  Bytes p(size < 48 ? 48 : size, 0);
  p[0] = first;
  for (int i = 0; i < 4; ++i) {
    p[40 + i] = uint8_t(seconds >> (24 - 8 * i));
    p[44 + i] = uint8_t(fraction >> (24 - 8 * i));
  }
  p.resize(size);
  return p;
}

// An invalid date gives -1, which differs from the 0 that stands for no time, so a wrong date in a
// test cannot match a failed query.
int64_t Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return ClockTicks::FromDate({y, mo, d, h, mi, s, ms}).value_or(-1);
}

// A one-shot SNTP responder on 127.0.0.1: answers the first datagram with a
// set reply, or stays silent.
class Responder {
 public:
  // Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
  // thread starts last, once the socket and port are set; a request sent before it runs waits in
  // the socket's queue.
  explicit Responder(Bytes reply, bool silent = false) : reply_(std::move(reply)), silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "responder socket";
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread uses the descriptor, so it has to end before the descriptor is closed.
  ~Responder() {
    Join();
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // What the client sent; read after Join.
  const Bytes& Request() {
    Join();
    return request_;
  }

 private:
  // Runs for Request and again for the destructor; joinable makes the second call do nothing.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  void Serve() {
    pollfd p{fd_, POLLIN, 0};
    // Gives up after five seconds, so that Join returns even when no client sends anything.
    if (::poll(&p, 1, 5000) <= 0) return;
    uint8_t buf[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    request_.assign(buf, buf + n);
    if (!silent_) ::sendto(fd_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
  }

  Bytes reply_;
  bool silent_;
  int fd_ = -1;
  uint16_t port_ = 0;
  Bytes request_;
  std::thread thread_;
};

TEST(NetworkTimeTest, TimestampsBecomeUtcTicks) {
  struct Case { uint32_t seconds, fraction; int64_t ticks; };
  // The first row is the distance from 1900 to 1970 in seconds. A fraction of 0x80000000 is half
  // of 2^32 and gives 500 ms. The seconds field wraps at 2036-02-07 06:28:16, so a value of 1
  // means one second after that.
  const Case cases[] = {
      {2'208'988'800u, 0, ClockTicks::kUnixEpoch},
      {3'944'700'000u, 0x8000'0000u, Utc(2025, 1, 1, 6, 0, 0, 500)},
      {3'944'700'000u, 0xFFFF'FFFFu, Utc(2025, 1, 1, 6, 0, 0, 999)},  // truncated, not rounded
      {0xFFFF'FFFFu, 0, Utc(2036, 2, 7, 6, 28, 15)},
      {1u, 0, Utc(2036, 2, 7, 6, 28, 17)},  // after the 2036 wrap of the seconds
  };
  for (const auto& c : cases)
    EXPECT_EQ(NetworkTime::FromNtpTimestamp(c.seconds, c.fraction), c.ticks) << ClockTicks::Format(c.ticks);
}

struct ReplyCase {
  const char* name;
  Bytes reply;
  int64_t expected;  // 0: no time
  const char* why;
};

class NetworkTimeReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(NetworkTimeReplyTest, OneExchangeWithALocalServer) {
  const ReplyCase& c = GetParam();
  Responder server(c.reply);
  eng::LogCapture log;
  int64_t t = NetworkTime::Query("127.0.0.1", server.port(), 2000);
  EXPECT_EQ(t, c.expected);
  // The failure line is tied to the result in both directions: present when no time came back,
  // absent when one did.
  EXPECT_EQ(log.Contains(kFailed), c.expected == 0);
  if (c.why) {
    EXPECT_TRUE(log.Contains(c.why)) << (log.lines().empty() ? "" : log.lines()[0].text);
  }

  // The request is 48 bytes, all zero but the first. 0x1B is 00 011 011 in bits: no leap warning,
  // version 3, mode 3 for a client.
  Bytes request(48, 0);
  request[0] = 0x1B;
  EXPECT_EQ(server.Request(), request);
}

// Defined above the suite because the values below copy it, and variables in one file are
// initialised from top to bottom.
const int64_t kGood = Utc(2025, 1, 1, 6, 0, 0, 500);

// The low three bits of the first byte are the mode. 0x24 gives 4 (server) and 0x1D gives 5
// (broadcast), both accepted; 0x1B gives 3 and 0x21 gives 1, both refused. Extra bytes past 48 do
// no harm, but 47 are too few.
INSTANTIATE_TEST_SUITE_P(
    Replies, NetworkTimeReplyTest,
    ::testing::Values(ReplyCase{"server", Packet(0x24, 3'944'700'000u, 0x8000'0000u), kGood, nullptr},
                      ReplyCase{"broadcast", Packet(0x1D, 3'944'700'000u, 0x8000'0000u), kGood, nullptr},
                      ReplyCase{"longer", Packet(0x24, 3'944'700'000u, 0x8000'0000u, 68), kGood, nullptr},
                      ReplyCase{"short", Packet(0x24, 3'944'700'000u, 0x8000'0000u, 47), 0, "short"},
                      ReplyCase{"empty", Bytes{}, 0, "short"},
                      ReplyCase{"echo", Packet(0x1B, 3'944'700'000u, 0), 0, "mode 3"},
                      ReplyCase{"symmetric", Packet(0x21, 3'944'700'000u, 0), 0, "mode 1"},
                      ReplyCase{"zero", Packet(0x24, 0, 0), 0, "no time"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkTimeTest, SilentServerTimesOutWithinItsBound) {
  struct Case { int timeoutMs; };
  for (Case c : {Case{150}, Case{NetworkTime::kTimeoutMs}}) {
    // The port is open, so no refusal comes back and the client has to wait out its full timeout.
    Responder server({}, /*silent=*/true);
    eng::LogCapture log;
    auto start = Clock::now();
    EXPECT_EQ(NetworkTime::Query("127.0.0.1", server.port(), c.timeoutMs), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(ms, c.timeoutMs - 10);
    EXPECT_LE(ms, c.timeoutMs + 500);
    EXPECT_TRUE(log.Contains(kFailed));
  }
}

TEST(NetworkTimeTest, UnreachableOrUnnamedServerFailsAtOnce) {
  // A port nobody listens on: the refusal ends the wait early.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Binding and closing again yields a port number that was free a moment ago.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);

  eng::LogCapture log;
  auto start = Clock::now();
  EXPECT_EQ(NetworkTime::Query("127.0.0.1", ntohs(a.sin_port), 2000), 0);
  EXPECT_EQ(NetworkTime::Query("", NetworkTime::kPort, 2000), 0);
  eng::Settings::Set(NetworkTime::kHostSetting, "");
  EXPECT_EQ(NetworkTime::GetServerTime(), 0);
  eng::Settings::Reload();
  // Three failing calls together take less than a single 2000 ms timeout, so none of them waited
  // for its end.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  int failures = 0;
  // Each match adds 1, so the total shows that every call logged the failure line exactly once.
  for (const auto& line : log.lines()) failures += line.text.find(kFailed) != std::string::npos;
  EXPECT_EQ(failures, 3);
}

}  // namespace
