/*
 * Finds where a UTF-8 text may be split into lines. LineBreaks walks one byte range, decoding with
 * NextCodePoint and judging each gap by the characters on both sides of it; UnbreakablePieces runs
 * it over each paragraph and returns what lies between the breaks. Positions are byte offsets into
 * the whole string, and no state is kept between calls.
 */
#include "engine/LineBreak.h"

#include <algorithm>

namespace eng {

char32_t NextCodePoint(const std::string& s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  // A stray continuation byte (0x80 to 0xBF) gives -1 and is consumed alone, so i still advances.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead byte's payload: E3 81 82 has two extra bytes, so 0x3F >> 2 leaves 3,
  // which grows to 0xC1 and then 0x3042.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that does not fit is left unread, so the next call starts on it.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

namespace {

// Ideographs, kana, their punctuation and the full-width forms; not Hangul,
// whose words are spaced.
bool BreaksBetweenCharacters(char32_t c) {
  // Of these ranges only 0x3130 to 0x318F lies inside those accepted below, so this test has to
  // come first.
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF)) return false;
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool OneOf(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// Closing marks, stops, small kana and the length mark: never at a line's start.
bool NoLineStart(char32_t c) {
  return OneOf(c, U"、。，．・：；？！）］｝〕〉》」』】〙〗〟’”｠»‐゠–〜～ー々〻ヽヾゝゞ…‥"
                  U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
                  U"!%),.:;?]}");
}

// Opening marks: never at a line's end.
bool NoLineEnd(char32_t c) { return OneOf(c, U"（［｛〔〈《「『【〘〖〝‘“｟«([{"); }

}  // namespace

std::vector<LineBreak> LineBreaks(const std::string& s, size_t begin, size_t end) {
  std::vector<LineBreak> out;
  end = std::min(end, s.size());
  char32_t prev = 0;
  bool first = true;
  for (size_t i = begin; i < end;) {
    if (s[i] == ' ') {
      size_t j = i;
      while (j < end && s[j] == ' ') ++j;
      // A run at the range's start or end gives no break: "ab  cd" gives {2, 4}, "ab  " gives
      // none.
      if (!first && j < end) out.push_back({i, j});
      i = j;
      prev = ' ';
      first = false;
      continue;
    }
    const size_t at = i;
    const char32_t c = NextCodePoint(s, i);
    // The bound 0x40 leaves out digits, so "3-4" stays whole.
    const bool afterHyphen = prev == '-' && c != '-' && c > 0x40 && !NoLineStart(c);  // "Schlangen-|Pflanze"
    if (!first && prev != ' ' &&
        (afterHyphen || ((BreaksBetweenCharacters(prev) || BreaksBetweenCharacters(c)) && !NoLineStart(c) &&
                         !NoLineEnd(prev))))
      out.push_back({at, at});
    prev = c;
    first = false;
  }
  return out;
}

std::vector<std::pair<size_t, size_t>> UnbreakablePieces(const std::string& s) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t start = 0;
  while (start <= s.size()) {
    const size_t parEnd = std::min(s.find('\n', start), s.size());
    size_t piece = start;
    while (piece < parEnd && s[piece] == ' ') ++piece;
    for (const LineBreak& b : LineBreaks(s, start, parEnd)) {
      if (b.end > piece) out.emplace_back(piece, b.end);
      piece = b.next;
    }
    // LineBreaks reports nothing for spaces at the paragraph's end, so they are trimmed here.
    size_t last = parEnd;
    while (last > piece && s[last - 1] == ' ') --last;
    if (last > piece) out.emplace_back(piece, last);
    // After the last paragraph this is s.size() + 1, which ends the loop.
    start = parEnd + 1;
  }
  return out;
}

}  // namespace eng
