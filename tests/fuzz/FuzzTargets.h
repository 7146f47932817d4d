#pragma once
// The fuzz targets: one function per reader of outside input, called by
// libFuzzer in the fuzz build (FuzzMain.cpp) and by the replay test of the
// normal suite, which runs every kept input through the same function. A
// target returns 0; it aborts when the code under it breaks a promise that a
// sanitizer would not see (a record that does not read back as written).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);

// Level text: reader, checker, and the board laid out from a level that passes.
int LevelSetup(const uint8_t* data, size_t size);
// Level text that passes the checker, played a few hundred frames by the bot.
int LevelPlay(const uint8_t* data, size_t size);
// Table text, read as every table of the game.
int Table(const uint8_t* data, size_t size);
// A preference-store file, then its entries read as the save record's values.
int StoreValues(const uint8_t* data, size_t size);
// Binary object text (Base64), or raw bytes of the archive behind it.
int BinaryRecord(const uint8_t* data, size_t size);
// The cloud-save payload.
int CloudPayload(const uint8_t* data, size_t size);
// A network time reply.
int TimeReply(const uint8_t* data, size_t size);
// A cloud folder's metadata file of one device's copy.
int CloudMeta(const uint8_t* data, size_t size);
// The cloud folder's lists, leaderboards.json and achievements.json, and the
// panel that shows them.
int CloudLists(const uint8_t* data, size_t size);
// The garden's pot records, as stored (Base64) and as raw archive bytes.
int GardenRecords(const uint8_t* data, size_t size);

// Quiet logs, a private data folder, a fixed time zone with daylight saving;
// once per process before the first input.
void Init();

// Aborts with the message on stderr.
[[noreturn]] void Broken(const std::string& what);

}  // namespace fuzz
