/*
 * Reads and writes text files through the engine's file calls, adding or stripping the byte-order
 * mark on the way, and converts bytes to and from Base64. The file methods pass their path through
 * NormalisePath first, and the Base64 pair shares one alphabet: kB64 maps index to character,
 * B64Index maps back.
 */
#include "core/FileHelpers.h"

#include <algorithm>

#include "engine/Resources.h"

namespace {
const std::string kBom = "\xEF\xBB\xBF";
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for characters outside the alphabet, "=" included, so Decode has to deal with padding
// before calling this.
int B64Index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string JFileMgr::NormalisePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool JFileMgr::File_Create_String(const std::string& path, const std::string& text) {
  return eng::WriteFileAtomic(NormalisePath(path), kBom + text);  // logs its own failure
}

bool JFileMgr::File_Replace_String(const std::string& path, const std::string& text) {
  const std::string file = NormalisePath(path);
  const auto old = eng::ReadFile(file);
  // A file shorter than the mark simply compares unequal, and an unreadable one counts as having
  // no mark.
  const bool bom = old && old->compare(0, kBom.size(), kBom) == 0;
  return eng::WriteFileAtomic(file, bom ? kBom + text : text, nullptr, 0644);
}

std::optional<std::string> JFileMgr::File_Read_String(const std::string& path) {
  auto text = eng::ReadFile(NormalisePath(path));
  if (text && text->compare(0, kBom.size(), kBom) == 0) text->erase(0, kBom.size());
  return text;
}

namespace base64 {

std::string Encode(const std::string& bytes) {
  // Read as unsigned, since a negative char would spread its sign bits over the whole 24-bit
  // group.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  std::string out;
  // Rounds up to whole groups: 1 to 3 bytes take 4 characters, 4 bytes take 8.
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    unsigned v = unsigned(p[i]) << 16;
    if (i + 1 < n) v |= unsigned(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    // The bytes 4D 61 make v = 4D6100, indices 19, 22, 4 and one pad: "TWE=".
    out += i + 1 < n ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kB64[v & 63] : '=';
  }
  return out;
}

std::optional<std::string> Decode(const std::string& s) {
  if (s.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(s.size() / 4 * 3);
  for (size_t i = 0; i < s.size(); i += 4) {
    bool last = i + 4 == s.size();
    int pad = 0;
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = s[i + k];
      // Padding counts only as the third or fourth character of the last group; elsewhere "="
      // falls through and is refused.
      if (c == '=' && last && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      int x = B64Index(c);
      // The pad test refuses a character after "=", as in "TW=E".
      if (x < 0 || pad > 0) return std::nullopt;
      v = (v << 6) | unsigned(x);
    }
    out += static_cast<char>((v >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

}  // namespace base64
