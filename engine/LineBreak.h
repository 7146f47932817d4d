#pragma once
// Where a text may go onto a new line: after a run of spaces, after a hyphen
// inside a word, and between
// the characters of Japanese and Chinese, which use no spaces, except where
// the line-breaking rules of those scripts forbid it (no line starts with a
// closing mark, a small kana or "。、", none ends with an opening mark).
// Korean and the Latin scripts break at spaces only.
#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// One code point from UTF-8 at i (advancing i); U+FFFD for a broken sequence.
char32_t NextCodePoint(const std::string& s, size_t& i);

struct LineBreak {
  size_t end;   // the line before the break ends here (bytes, exclusive)
  size_t next;  // and the next line starts here (past the spaces)
};

// The breaks inside [begin, end) of `s`, in order; none at its edges.
std::vector<LineBreak> LineBreaks(const std::string& s, size_t begin, size_t end);

// The pieces no line may split ([begin, end) byte ranges of `s`), over every
// paragraph (lines of `s` split at '\n').
std::vector<std::pair<size_t, size_t>> UnbreakablePieces(const std::string& s);

}  // namespace eng
