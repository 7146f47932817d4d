/*
 * Sends one SNTP request over UDP and turns the server's answer into UTC clock ticks. Query runs
 * Exchange, which resolves the host, sends, waits and receives; ReadReply then checks the bytes
 * and FromNtpTimestamp converts them. Failures go through Fail, which logs the reason and gives 0,
 * so callers must treat 0 as no time.
 */
#include "core/NetworkTime.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include "core/ClockTicks.h"
#include "engine/Debug.h"
#include "engine/Settings.h"

using eng::Debug;

namespace {
// 1900-01-01 00:00:00, where NTP counts from.
constexpr int64_t kNtpEpoch = 693'595 * ClockTicks::kPerDay;

constexpr const char* kFailed = "Failed to get time from the internet";

// NTP sends numbers with the highest byte first: the bytes 0, 0, 1, 2 give 258 on a machine of
// either byte order.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int64_t Fail(const std::string& why) {
  Debug::Log(Debug::Str(kFailed, ": ", why));
  return 0;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

int64_t Exchange(const std::string& host, uint16_t port, int timeoutMs) {
  if (host.empty()) return Fail("no time server configured");

  addrinfo hints{};
  hints.ai_family = AF_INET;  // the exchange is IPv4 only
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // Frees the address list on every return below. A unique_ptr does not call its deleter for null,
  // so a failed look-up needs no special case.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
  if (rc != 0 || !found) return Fail(Debug::Str("cannot resolve ", host, " (", ::gai_strerror(rc), ")"));

  Fd s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)};
  if (s.fd < 0) return Fail(Debug::Str("socket: ", std::strerror(errno)));
  // Connecting a UDP socket sends nothing. It fixes the peer, so send needs no address and
  // datagrams from other addresses are not delivered here.
  if (::connect(s.fd, found->ai_addr, found->ai_addrlen) != 0)
    return Fail(Debug::Str("connect: ", std::strerror(errno)));

  uint8_t packet[NetworkTime::kPacketSize] = {};
  packet[0] = 0x1B;  // leap indicator 0, version 3, mode 3 (client)
  if (::send(s.fd, packet, sizeof packet, 0) != ssize_t(sizeof packet))
    return Fail(Debug::Str("send: ", std::strerror(errno)));

  // The wait for the reply is bounded, whatever signals arrive meanwhile.
  using Clock = std::chrono::steady_clock;
  // The deadline is set once, so a poll cut short by a signal resumes with only the rest:
  // interrupted after 1200 of 3000 ms, it waits at most 1800 more.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{s.fd, POLLIN, 0};
    int ready = ::poll(&p, 1, left > 0 ? int(left) : 0);
    if (ready > 0) break;
    if (ready == 0) return Fail(Debug::Str("no reply within ", timeoutMs, " ms"));
    if (errno != EINTR) return Fail(Debug::Str("poll: ", std::strerror(errno)));
  }

  std::memset(packet, 0, sizeof packet);
  // MSG_DONTWAIT keeps the time limit intact: poll can report a datagram that is then dropped, and
  // a blocking receive would wait on without end.
  ssize_t got = ::recv(s.fd, packet, sizeof packet, MSG_DONTWAIT);
  if (got < 0) return Fail(Debug::Str("receive: ", std::strerror(errno)));

  std::string why;
  auto t = NetworkTime::ReadReply(packet, size_t(got), &why);
  if (!t) return Fail(why);
  return *t;
}
}  // namespace

int64_t NetworkTime::FromNtpTimestamp(uint32_t seconds, uint32_t fraction) {
  // Seconds with the top bit clear belong to the era that starts in 2036
  // (no server answers with a time before 1968).
  int64_t secs = int64_t(seconds);
  // Example: seconds 0 becomes 4294967296, which is 2036-02-07 06:28:16 UTC.
  if ((seconds & 0x8000'0000u) == 0) secs += int64_t(1) << 32;
  // The fraction counts parts of 2^32 of a second: 0x80000000 * 1000 >> 32 is 500 ms. It is
  // widened first because the product does not fit in 32 bits.
  int64_t ms = secs * 1000 + ((int64_t(fraction) * 1000) >> 32);
  return kNtpEpoch + ms * ClockTicks::kPerMillisecond;
}

std::optional<int64_t> NetworkTime::ReadReply(const uint8_t* data, size_t size, std::string* why) {
  auto reject = [&](std::string reason) -> std::optional<int64_t> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (!data || size < kPacketSize) return reject(Debug::Str("reply too short (", size, " bytes)"));
  int mode = data[0] & 0x07;
  if (mode != 4 && mode != 5) return reject(Debug::Str("not a server reply (mode ", mode, ")"));
  // Bytes 40 to 47 are the transmit timestamp, when the server sent the reply; the travel time
  // back is not added.
  uint32_t seconds = BigEndian32(data + 40);
  uint32_t fraction = BigEndian32(data + 44);
  if (seconds == 0 && fraction == 0) return reject("reply carries no time");
  return FromNtpTimestamp(seconds, fraction);
}

int64_t NetworkTime::Query(const std::string& host, uint16_t port, int timeoutMs) {
  try {
    return Exchange(host, port, timeoutMs);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

int64_t NetworkTime::GetServerTime() { return Query(eng::Settings::GetString(kHostSetting, ""), kPort, kTimeoutMs); }
