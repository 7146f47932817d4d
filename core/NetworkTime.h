#pragma once
// The network time: one SNTP exchange with an internet time server. It blocks
// the caller while the name resolves and then for at most the receive time-out,
// so the loading sequence never waits longer than that for a silent server.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class NetworkTime {
 public:
  static constexpr uint16_t kPort = 123;
  static constexpr int kTimeoutMs = 3000;
  static constexpr size_t kPacketSize = 48;
  // The setting that names the time server.
  static constexpr const char* kHostSetting = "time.server";

  // Asks the configured server. UTC clock ticks, or 0 (no time) on any failure,
  // which is logged as "Failed to get time from the internet".
  static int64_t GetServerTime();
  // The same exchange with a given server, port and receive time-out.
  static int64_t Query(const std::string& host, uint16_t port = kPort, int timeoutMs = kTimeoutMs);

  // The reply's transmit timestamp as UTC clock ticks; nullopt when the reply
  // is shorter than a packet, is not from a server (mode 4 or 5) or carries no
  // time. `why` tells which, for the log.
  static std::optional<int64_t> ReadReply(const uint8_t* data, size_t size, std::string* why = nullptr);
  // NTP seconds and fraction since 1900 as clock ticks (millisecond precision).
  static int64_t FromNtpTimestamp(uint32_t seconds, uint32_t fraction);
};
