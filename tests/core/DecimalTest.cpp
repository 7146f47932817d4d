/*
 * Checks Decimal mostly through text: strings are parsed, put through one operation and compared
 * as printed, so a wrong scale fails even where the value is right. Most tests walk a table of
 * rows, with SCOPED_TRACE naming the row that failed, and use D() to turn the row's strings into
 * values. The parsing tests call Decimal::Parse directly, because there a refused string is itself
 * a result. No state passes between tests, so rows and tests can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/Decimal.h"

namespace {

const char* const kMax = "79228162514264337593543950335";  // 2^96 - 1
// Added to itself this carries out of 96 bits; added to 2^95 - 1 it lands exactly on kMax. The
// addition rows use both sides of that edge.
const char* const kHalfRange = "39614081257132168796771975168";  // 2^95

// Reports a bad string without stopping the test and hands back a default Decimal, so the
// remaining rows still run. An ASSERT macro would not compile here, since it returns void from the
// enclosing function.
Decimal D(const char* text) {
  auto d = Decimal::Parse(text);
  if (!d) ADD_FAILURE() << "does not parse: " << text;
  return d.value_or(Decimal());
}

TEST(Decimal, ParsesAndPrintsInvariantText) {
  struct Case { const char* in; const char* out; };
  // The last row shows why rounding looks at the whole tail. With one decimal, ...033.55 would
  // round to ...033.6, whose digits without the point are 2^96, one above kMax. So no decimals are
  // kept, and .55 rounds the whole part up to ...034.
  const Case cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"0.00", "0.00"},
      {"-0.000", "0.000"},
      {"-1.50", "-1.50"},
      {"  +12.5\r", "12.5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"007.0700", "7.0700"},
      {kMax, kMax},
      {"-79228162514264337593543950335", "-79228162514264337593543950335"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"7922816251426433759354395033.5", "7922816251426433759354395033.5"},
      // digits past what fits are rounded half to even, on the whole tail
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"0.00000000000000000000000000025", "0.0000000000000000000000000002"},
      {"0.000000000000000000000000000250001", "0.0000000000000000000000000003"},
      {"1.23456789012345678901234567895", "1.2345678901234567890123456790"},
      {"79228162514264337593543950335.49", kMax},
      {"7922816251426433759354395033.55", "7922816251426433759354395034"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto d = Decimal::Parse(c.in);
    // Must stop the test: d is dereferenced below, which an empty optional does not allow.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->ToString(), c.out);
    EXPECT_EQ(Decimal::Parse(d->ToString())->ToString(), c.out);  // round trip keeps the scale
  }
}

TEST(Decimal, RefusesTextThatIsNoNumberOrDoesNotFit) {
  // Blanks around a number are accepted elsewhere, but not between sign and digits. The last three
  // strings are well formed and fail on size alone: 2^96, then kMax with .5, a tie that goes to
  // the even neighbour 2^96, then a larger round number.
  for (const char* bad : {"", " ", "+", "-", ".", "1e5", "1,5", "1.2.3", "12a", "- 1", "0x10", "NaN",
                          "79228162514264337593543950336", "79228162514264337593543950335.5",
                          "100000000000000000000000000000"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Decimal::Parse(bad).has_value());
  }
}

TEST(Decimal, ArithmeticIsExactWhileItFitsAndRoundsOrOverflowsOtherwise) {
  enum Op { Add, Sub, Mul, Div };
  struct Case { const char* a; Op op; const char* b; const char* result; };  // nullptr: no result
  // The expected text also fixes the scale. A sum keeps the longer one (1 - 1.00 gives 0.00), and
  // a product adds the two (2.5 * 4 gives 10.0) unless the digits would not fit, as in kMax * 1.0.
  // A product too small for 28 decimals becomes zero and still counts as success; only results
  // that are too large, or a zero divisor, are refused.
  const Case cases[] = {
      {"0.1", Add, "0.2", "0.3"},
      {"1.10", Add, "2.205", "3.305"},
      {"1", Sub, "1.00", "0.00"},
      {"-5", Add, "3", "-2"},
      {"3", Sub, "5.5", "-2.5"},
      {"79228162514264337593543950334", Add, "1", kMax},
      {kHalfRange, Add, "39614081257132168796771975167", kMax},
      {kHalfRange, Add, kHalfRange, nullptr},
      {kMax, Add, "0.4", kMax},  // the sum is rounded down to scale 0
      {kMax, Add, "0.5", nullptr},  // ...and half to even rounds it up past the top
      {kMax, Add, "1", nullptr},
      {"-79228162514264337593543950335", Sub, "1", nullptr},
      {kMax, Sub, kMax, "0"},
      {"2.5", Mul, "4", "10.0"},
      {"1.1", Mul, "1.1", "1.21"},
      {"-0.5", Mul, "0.5", "-0.25"},
      {kMax, Mul, "1.0", kMax},
      {kMax, Mul, "2", nullptr},
      {"0.00000000000001", Mul, "0.00000000000001", "0.0000000000000000000000000001"},
      {"0.0000000000000001", Mul, "0.0000000000000001", "0.0000000000000000000000000000"},
      {"1", Div, "3", "0.3333333333333333333333333333"},
      {"2", Div, "3", "0.6666666666666666666666666667"},
      {"10", Div, "3", "3.3333333333333333333333333333"},
      {"10", Div, "4", "2.5"},
      {"1.00", Div, "1", "1.00"},
      {"1", Div, "0.5", "2"},
      {"-12.5", Div, "0.5", "-25"},
      {"1234567", Div, "1000000", "1.234567"},
      {kMax, Div, "0.1", nullptr},
      {"1", Div, "0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " op" + std::to_string(int(c.op)) + " " + c.b);
    Decimal a = D(c.a), b = D(c.b), r;
    bool ok = c.op == Add   ? Decimal::TryAdd(a, b, r)
              : c.op == Sub ? Decimal::TrySubtract(a, b, r)
              : c.op == Mul ? Decimal::TryMultiply(a, b, r)
                            : Decimal::TryDivide(a, b, r);
    EXPECT_EQ(ok, c.result != nullptr);
    // Guarded on both sides, so a row whose outcome differs from the table fails above without a
    // null pointer being compared as text.
    if (ok && c.result) { EXPECT_EQ(r.ToString(), c.result); }
  }
}

TEST(Decimal, OperatorsThrowWhereTheTryFormsRefuse) {
  EXPECT_THROW(Decimal::MaxValue + Decimal(1), DecimalOverflow);
  EXPECT_THROW(Decimal::MinValue * Decimal(2), DecimalOverflow);
  EXPECT_THROW(Decimal(1) / Decimal(0), DecimalDivideByZero);
  EXPECT_EQ((D("1.5") + 2).ToString(), "3.5");

  // The saturating forms clamp to the bound on the side of the true result, so MaxValue times -3
  // ends at MinValue. In range they give the ordinary sum.
  EXPECT_EQ(Decimal::AddSaturating(Decimal::MaxValue, 1), Decimal::MaxValue);
  EXPECT_EQ(Decimal::AddSaturating(Decimal::MinValue, -1), Decimal::MinValue);
  EXPECT_EQ(Decimal::MultiplySaturating(Decimal::MaxValue, 3), Decimal::MaxValue);
  EXPECT_EQ(Decimal::MultiplySaturating(Decimal::MaxValue, -3), Decimal::MinValue);
  EXPECT_EQ(Decimal::AddSaturating(D("1.25"), D("2")).ToString(), "3.25");
}

TEST(Decimal, ComparesByValueWhateverTheScale) {
  struct Case { const char* a; const char* b; int order; };
  // The pair ending in .4 and .5 differs by one unit at the very top of the range, where the
  // larger is kMax shifted by one decimal. A comparison through double would call them equal.
  const Case cases[] = {
      {"1.5", "1.50", 0},     {"0", "-0.000", 0},  {"-1", "1", -1},   {"0.1", "0.09", 1},
      {"-2", "-1.99", -1},    {kMax, "79228162514264337593543950334", 1},
      {"7922816251426433759354395033.4", "7922816251426433759354395033.5", -1},
      {"100", "100.0000000000000000000000000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    Decimal a = D(c.a), b = D(c.b);
    EXPECT_EQ(Decimal::Compare(a, b), c.order);
    EXPECT_EQ(Decimal::Compare(b, a), -c.order);
    EXPECT_EQ(a == b, c.order == 0);
    EXPECT_EQ(a < b, c.order < 0);
  }
}

TEST(Decimal, RoundsAndFormatsFixedPlaces) {
  struct Case { const char* in; int places; Decimal::Rounding mode; const char* rounded; };
  // 2.45 is an exact tie and goes to the even 2.4, while 2.451 lies above the tie and goes up.
  // Asking for more places than the value has leaves it alone: 1.5 is not padded.
  const Case cases[] = {
      {"2.5", 0, Decimal::Rounding::ToEven, "2"},       {"3.5", 0, Decimal::Rounding::ToEven, "4"},
      {"2.45", 1, Decimal::Rounding::ToEven, "2.4"},    {"2.451", 1, Decimal::Rounding::ToEven, "2.5"},
      {"-2.5", 0, Decimal::Rounding::AwayFromZero, "-3"}, {"1.999", 0, Decimal::Rounding::ToZero, "1"},
      {"1.5", 3, Decimal::Rounding::ToEven, "1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(D(c.in).Round(c.places, c.mode).ToString(), c.rounded);
  }
  struct Fixed { const char* in; int places; const char* text; };
  // ToFixed differs from Round on both points: it pads with zeros, and ties go away from zero.
  // 12.5 gives 13, where half to even would give 12.
  const Fixed fixed[] = {{"1.005", 2, "1.01"}, {"1.2345", 2, "1.23"}, {"12.5", 0, "13"},
                         {"1", 2, "1.00"},     {"-0.125", 2, "-0.13"}, {"1234.5", 1, "1234.5"}};
  for (const Fixed& f : fixed) {
    SCOPED_TRACE(f.in);
    EXPECT_EQ(D(f.in).ToFixed(f.places), f.text);
  }
}

TEST(Decimal, ConvertsFromWholeNumbersDoublesAndParts) {
  EXPECT_EQ(Decimal(-42).ToString(), "-42");
  // The magnitude of this value is one more than int64_t can hold, so negating it in the signed
  // type would overflow.
  EXPECT_EQ(Decimal(std::numeric_limits<int64_t>::min()).ToString(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::numeric_limits<uint64_t>::max()).ToString(), "18446744073709551615");

  EXPECT_EQ(Decimal::FromDouble(0.1)->ToString(), "0.1");
  EXPECT_EQ(Decimal::FromDouble(-2.5)->ToString(), "-2.5");
  // Fifteen significant digits are kept, which also stops the binary tail of 0.1 from showing up
  // above.
  EXPECT_EQ(Decimal::FromDouble(1.0 / 3)->ToString(), "0.333333333333333");
  EXPECT_EQ(Decimal::FromDouble(1e20)->ToString(), "100000000000000000000");
  EXPECT_FALSE(Decimal::FromDouble(1e30).has_value());
  EXPECT_FALSE(Decimal::FromDouble(std::nan("")).has_value());
  EXPECT_DOUBLE_EQ(D("-1234.5678").ToDouble(), -1234.5678);

  // The words run from low to high, followed by sign and scale: three full words make 2^96 - 1,
  // and 5 in the first word at scale 28 is the tiny value below. 28 is the largest scale accepted.
  Decimal max(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0);
  EXPECT_EQ(max, Decimal::MaxValue);
  EXPECT_EQ(Decimal(5, 0, 0, true, 28).ToString(), "-0.0000000000000000000000000005");
  EXPECT_THROW(Decimal(1, 0, 0, false, 29), std::out_of_range);
  EXPECT_EQ(Decimal(0, 0, 0, true, 2).ToString(), "0.00");  // no negative zero
}

}  // namespace
