#pragma once
// A 128-bit decimal number: an unsigned 96-bit coefficient, a sign and a
// power-of-ten scale from 0 to 28 (value = ±coefficient / 10^scale). Sums,
// differences and products are exact while they fit; when they do not, the
// scale is lowered and the result rounded half to even, and a result that
// does not fit even at scale 0 is an overflow. The garden's air is counted in
// it. Text is culture-invariant in both directions ("-1234.50").
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

struct DecimalOverflow : std::overflow_error {
  DecimalOverflow() : std::overflow_error("Value was either too large or too small for a Decimal.") {}
};
struct DecimalDivideByZero : std::domain_error {
  DecimalDivideByZero() : std::domain_error("Attempted to divide by zero.") {}
};

class Decimal {
  __extension__ using u128 = unsigned __int128;

 public:
  static constexpr int kMaxScale = 28;
  enum class Rounding { ToEven, AwayFromZero, ToZero };

  constexpr Decimal() = default;
  // Whole numbers convert implicitly, as they do to money types.
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  constexpr Decimal(T v) : coef_(Magnitude(v)), neg_(IsNegative(v)) {}
  // From the raw parts; throws std::out_of_range for a scale above 28.
  Decimal(uint32_t lo, uint32_t mid, uint32_t hi, bool negative, int scale);

  static const Decimal MaxValue;  // 79228162514264337593543950335 = 2^96 - 1
  static const Decimal MinValue;
  static const Decimal Zero;
  static const Decimal One;

  // "[ws][+|-]digits[.digits][ws]" with '.' as the only separator; digits past
  // what fits are rounded half to even. nullopt when the text is not a number
  // or its value does not fit.
  static std::optional<Decimal> Parse(std::string_view text);
  // Rounded to 15 significant digits, trailing zeros dropped; nullopt for NaN,
  // infinities and values that do not fit.
  static std::optional<Decimal> FromDouble(double v);

  // All digits of the scale are kept: 1.50 prints "1.50", zero at scale 2 "0.00".
  std::string ToString() const;
  // Rounded half away from zero to exactly `decimals` places ("1.005" -> "1.01" for 2).
  std::string ToFixed(int decimals) const;
  double ToDouble() const;

  uint32_t lo() const { return uint32_t(coef_); }
  uint32_t mid() const { return uint32_t(coef_ >> 32); }
  uint32_t hi() const { return uint32_t(coef_ >> 64); }
  int scale() const { return scale_; }
  bool isNegative() const { return neg_; }
  bool isZero() const { return coef_ == 0; }

  // Exact arithmetic with the rounding described above; the operators throw
  // DecimalOverflow / DecimalDivideByZero, the Try forms answer false instead.
  static bool TryAdd(const Decimal& a, const Decimal& b, Decimal& out);
  static bool TrySubtract(const Decimal& a, const Decimal& b, Decimal& out);
  static bool TryMultiply(const Decimal& a, const Decimal& b, Decimal& out);
  static bool TryDivide(const Decimal& a, const Decimal& b, Decimal& out);
  // An overflowing result becomes MaxValue (or MinValue when negative).
  static Decimal AddSaturating(const Decimal& a, const Decimal& b);
  static Decimal MultiplySaturating(const Decimal& a, const Decimal& b);

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
  Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
  Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
  Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

  // By value: 1.5 == 1.50.
  friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
  friend std::weak_ordering operator<=>(const Decimal& a, const Decimal& b) { return Compare(a, b) <=> 0; }
  static int Compare(const Decimal& a, const Decimal& b);

  // To at most `decimals` places (0..28); a value with fewer places is unchanged.
  Decimal Round(int decimals, Rounding mode = Rounding::ToEven) const;
  Decimal Truncate() const { return Round(0, Rounding::ToZero); }
  Decimal Abs() const;

 private:
  template <class T> static constexpr u128 Magnitude(T v) {
    if constexpr (std::is_signed_v<T>)
      return v < 0 ? u128(0) - u128(static_cast<long long>(v)) : u128(v);
    else
      return u128(v);
  }
  template <class T> static constexpr bool IsNegative(T v) {
    if constexpr (std::is_signed_v<T>) return v < 0;
    else return false;
  }
  constexpr Decimal(u128 coef, int scale, bool neg) : coef_(coef), scale_(uint8_t(scale)), neg_(neg && coef != 0) {}
  friend struct DecimalMath;

  u128 coef_ = 0;  // below 2^96
  uint8_t scale_ = 0;
  bool neg_ = false;  // never set for zero
};

inline constexpr Decimal Decimal::MaxValue{(Decimal::u128(1) << 96) - 1, 0, false};
inline constexpr Decimal Decimal::MinValue{(Decimal::u128(1) << 96) - 1, 0, true};
inline constexpr Decimal Decimal::Zero{};
inline constexpr Decimal Decimal::One{1};

// How an air amount is written, in the garden and wherever air is paid:
// "1000" up to 1,000, then two decimals and a suffix: 1,001 → "1.00K",
// 1,234,567 → "1.23M"; the largest suffix is "Q".
namespace Garden {
std::string GetAirCurrencyText(const Decimal& value);
}
