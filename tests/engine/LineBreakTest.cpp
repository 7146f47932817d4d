// Where lines may break: spaces, hyphens inside words, and between the
// characters of Japanese and Chinese with their line-breaking rules.
#include <gtest/gtest.h>

#include "engine/LineBreak.h"

namespace {

using eng::UnbreakablePieces;

// The pieces no line may split, as text.
std::vector<std::string> Pieces(const std::string& s) {
  std::vector<std::string> out;
  for (const auto& [b, e] : UnbreakablePieces(s)) out.push_back(s.substr(b, e - b));
  return out;
}

TEST(LineBreak, PiecesOfEachScript) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"Play  now", {"Play", "now"}},
      {" lead and trail ", {"lead", "and", "trail"}},
      {"Klapperschlangen-Pflanze", {"Klapperschlangen-", "Pflanze"}},
      {"-5 -- x", {"-5", "--", "x"}},
      // Korean is spaced: it breaks at spaces only
      {"스테이지 클리어", {"스테이지", "클리어"}},
      // Japanese: between characters, never before "。、", a closing mark,
      // a small kana or the length mark, never after an opening mark
      {"そろえて消そう。", {"そ", "ろ", "え", "て", "消", "そ", "う。"}},
      {"「ボム」だ", {"「ボ", "ム」", "だ"}},
      {"チョコ", {"チョ", "コ"}},
      {"ベスト更新！", {"ベ", "ス", "ト", "更", "新！"}},
      {"2つ", {"2", "つ"}},
      // Chinese, with full-width punctuation
      {"巧克力，小心！", {"巧", "克", "力，", "小", "心！"}},
      {"a\nb c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
}

TEST(LineBreak, BreaksSkipTheSpacesAndNeverSitAtTheEdges) {
  const std::string s = "ab  cd";
  const auto breaks = eng::LineBreaks(s, 0, s.size());
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].end, 2u);
  EXPECT_EQ(breaks[0].next, 4u);
  EXPECT_TRUE(eng::LineBreaks("  ab  ", 0, 6).empty());
  const std::string ja = "消そう";
  for (const auto& b : eng::LineBreaks(ja, 0, ja.size())) EXPECT_TRUE(b.end > 0 && b.end < ja.size());
  // a broken UTF-8 sequence is one character
  EXPECT_EQ(Pieces("a\xE3\x81 b").size(), 2u);
}

}  // namespace
