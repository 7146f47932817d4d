/*
 * Does decimal arithmetic on whole-number coefficients, with Big as the wide workspace for results
 * that outgrow 96 bits. An operation first brings its operands to a common scale or computes a raw
 * product or quotient in Big, then passes it to DecimalMath::Fit, which lowers the scale and
 * rounds until the coefficient fits, or reports overflow. Parse and FromDouble end in Fit as well,
 * while Round does its own cut because its result has fewer digits. The Try forms return false
 * where the operators throw and the saturating forms pick an end value.
 */
#include "core/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {
__extension__ using u128 = unsigned __int128;
constexpr u128 kLimit = u128(1) << 96;  // coefficients stay below this

// Unsigned integer wide enough for every intermediate: a 96-bit coefficient
// times 10^56 (a division at the widest scale gap) needs 283 bits.
struct Big {
  // 12 limbs give 384 bits, well above the 283 needed.
  static constexpr int N = 12;  // 32-bit limbs, least significant first
  std::array<uint32_t, N> d{};

  Big() = default;
  explicit Big(u128 v) {
    for (int i = 0; i < 4; ++i) d[i] = uint32_t(v >> (32 * i));
  }
  bool IsZero() const {
    return std::all_of(d.begin(), d.end(), [](uint32_t x) { return x == 0; });
  }
  bool FitsU128() const {
    for (int i = 4; i < N; ++i)
      if (d[i]) return false;
    return true;
  }
  // Ignores the limbs above the fourth, so FitsU128 has to hold for this to be the whole value.
  u128 Low128() const {
    u128 v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 32) | d[i];
    return v;
  }
  bool FitsCoefficient() const { return FitsU128() && Low128() < kLimit; }
  bool IsOdd() const { return d[0] & 1; }
  // Limb times m plus carry stays below 2^64. A carry out of the top limb is lost, so callers must
  // keep the product within 384 bits.
  void MulSmall(uint32_t m) {
    uint64_t carry = 0;
    for (auto& x : d) {
      uint64_t t = uint64_t(x) * m + carry;
      x = uint32_t(t);
      carry = t >> 32;
    }
  }
  void AddSmall(uint32_t a) {
    uint64_t carry = a;
    for (auto& x : d) {
      if (!carry) break;
      uint64_t t = uint64_t(x) + carry;
      x = uint32_t(t);
      carry = t >> 32;
    }
  }
  // Returns the remainder.
  uint32_t DivSmall(uint32_t m) {
    uint64_t rem = 0;
    // Goes from the top limb down, carrying the remainder along; rem < m keeps each quotient
    // within 32 bits.
    for (int i = N - 1; i >= 0; --i) {
      uint64_t cur = (rem << 32) | d[i];
      d[i] = uint32_t(cur / m);
      rem = cur % m;
    }
    return uint32_t(rem);
  }
  void MulPow10(int k) {
    // 10^9 is the largest power of ten a 32-bit factor can hold: k = 20 becomes two steps of 9 and
    // one multiplication by 100.
    for (; k >= 9; k -= 9) MulSmall(1000000000u);
    static constexpr uint32_t p[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (k > 0) MulSmall(p[k]);
  }
  // Divides by 10^k; true when a non-zero remainder was dropped.
  bool DivPow10(int k) {
    bool dropped = false;
    // Remainders are gathered over all steps, so a non-zero digit anywhere in the cut part is
    // reported.
    for (; k >= 9; k -= 9) dropped |= DivSmall(1000000000u) != 0;
    static constexpr uint32_t p[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (k > 0) dropped |= DivSmall(p[k]) != 0;
    return dropped;
  }
  // Long division by a divisor below 2^96; returns the remainder.
  u128 DivWide(u128 m) {
    Big q;
    u128 rem = 0;
    // Brings down one bit at a time. rem stays below m, which is below 2^96, so the shift cannot
    // overflow 128 bits; m must not be zero.
    for (int bit = 32 * N - 1; bit >= 0; --bit) {
      rem = (rem << 1) | ((d[bit / 32] >> (bit % 32)) & 1);
      if (rem >= m) {
        rem -= m;
        q.d[bit / 32] |= 1u << (bit % 32);
      }
    }
    *this = q;
    return rem;
  }
  static Big Mul(u128 a, u128 b) {
    Big x(a), y(b), r;
    for (int i = 0; i < 4; ++i) {
      uint64_t carry = 0;
      for (int j = 0; j < 4 && i + j < N; ++j) {
        uint64_t t = uint64_t(x.d[i]) * y.d[j] + r.d[i + j] + carry;
        r.d[i + j] = uint32_t(t);
        carry = t >> 32;
      }
      // Row i is the first to reach limb i + 4, so the carry is stored there, not added.
      r.d[i + 4] = uint32_t(carry);
    }
    return r;
  }
  static int Cmp(const Big& a, const Big& b) {
    for (int i = N - 1; i >= 0; --i)
      if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
    return 0;
  }
  void Add(const Big& o) {
    uint64_t carry = 0;
    for (int i = 0; i < N; ++i) {
      uint64_t t = uint64_t(d[i]) + o.d[i] + carry;
      d[i] = uint32_t(t);
      carry = t >> 32;
    }
  }
  void Sub(const Big& o) {  // requires *this >= o
    int64_t borrow = 0;
    for (int i = 0; i < N; ++i) {
      int64_t t = int64_t(d[i]) - o.d[i] - borrow;
      // A negative difference borrows 2^32 from the next limb: 0 - 1 leaves 4294967295 and a
      // borrow of 1.
      borrow = t < 0;
      d[i] = uint32_t(t + (borrow << 32));
    }
  }
};

std::string U128ToString(u128 v) {
  if (v == 0) return "0";
  std::string s;
  // Digits come out lowest first, hence the reversal.
  while (v) {
    s.push_back(char('0' + int(v % 10)));
    v /= 10;
  }
  std::reverse(s.begin(), s.end());
  return s;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

// Turns an exact magnitude c / 10^scale (plus a dropped tail below the last
// digit when `sticky`) into a coefficient below 2^96 at a scale of at most 28,
// dropping digits with the chosen rounding. False when even scale 0 overflows.
struct DecimalMath {
  static bool Fit(Big c, int scale, bool sticky, bool negative, Decimal::Rounding mode, Decimal& out) {
    // k is the number of digits to cut, starting with those beyond scale 28.
    int k = std::max(0, scale - Decimal::kMaxScale);
    for (;;) {
      // Each try cuts from the untouched c, so the value is rounded once. Rounding 2.549 in two
      // steps would give 2.55 and then 2.6, where one cut of two digits gives 2.5.
      Big q = c;
      bool rest = sticky;
      int digit = 0;
      if (k > 0) {
        // The last digit cut decides the rounding and the ones below it only count as zero or not:
        // 12345 with k = 3 leaves q = 12, digit = 3 and rest true from the 45.
        rest |= q.DivPow10(k - 1);
        digit = int(q.DivSmall(10));
      }
      if (!q.FitsCoefficient()) {
        // Cutting more than `scale` digits would remove whole-number digits, so this is the
        // overflow.
        if (++k > scale) return false;
        continue;
      }
      bool up = false;
      if (k > 0 || rest) {
        switch (mode) {
          // An exact half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Anything
          // non-zero below the 5 makes it more than half.
          case Decimal::Rounding::ToEven: up = digit > 5 || (digit == 5 && (rest || q.IsOdd())); break;
          case Decimal::Rounding::AwayFromZero: up = digit >= 5; break;
          case Decimal::Rounding::ToZero: break;
        }
      }
      u128 v = q.Low128() + (up ? 1 : 0);
      // Rounding up 2^96 - 1 gives 2^96, which no longer fits, so one more digit has to go.
      if (v >= kLimit) {
        if (++k > scale) return false;
        continue;
      }
      out = Decimal(v, scale - k, negative);
      return true;
    }
  }

  // Both magnitudes at the larger of the two scales.
  static int Align(const Decimal& a, const Decimal& b, Big& x, Big& y) {
    // 1.5 and 2.25 become 150 and 225 at scale 2. Scaling up loses nothing, as Big has room for 28
    // more digits.
    int s = std::max(a.scale_, b.scale_);
    x = Big(a.coef_);
    y = Big(b.coef_);
    x.MulPow10(s - a.scale_);
    y.MulPow10(s - b.scale_);
    return s;
  }

  // Adds magnitudes of equal sign; otherwise takes the smaller from the larger and keeps the
  // larger one's sign. 1.5 - 2.25 compares 150 with 225 and gives 75 at scale 2, negated: -0.75.
  static bool AddSigned(const Decimal& a, const Decimal& b, bool negateB, Decimal& out) {
    Big x, y;
    int s = Align(a, b, x, y);
    bool na = a.neg_, nb = b.neg_ != negateB && !b.isZero();
    if (na == nb) {
      x.Add(y);
      return Fit(x, s, false, na, Decimal::Rounding::ToEven, out);
    }
    int c = Big::Cmp(x, y);
    // Sub needs the larger magnitude on the left. Equal ones give zero, whose sign the Decimal
    // constructor drops.
    if (c >= 0) {
      x.Sub(y);
      return Fit(x, s, false, na, Decimal::Rounding::ToEven, out);
    }
    y.Sub(x);
    return Fit(y, s, false, nb, Decimal::Rounding::ToEven, out);
  }
};

Decimal::Decimal(uint32_t lo, uint32_t mid, uint32_t hi, bool negative, int scale) {
  if (scale < 0 || scale > kMaxScale) throw std::out_of_range("Decimal scale must be 0..28");
  coef_ = (u128(hi) << 64) | (u128(mid) << 32) | lo;
  scale_ = uint8_t(scale);
  // Keeps the rule that zero is never negative, whatever the caller passes.
  neg_ = negative && coef_ != 0;
}

std::optional<Decimal> Decimal::Parse(std::string_view t) {
  size_t i = 0, n = t.size();
  while (i < n && IsSpace(t[i])) ++i;
  while (n > i && IsSpace(t[n - 1])) --n;
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  Big c;
  int digits = 0, significant = 0, scale = 0;
  bool sticky = false, point = false;
  for (; i < n; ++i) {
    char ch = t[i];
    if (ch == '.' && !point) {
      point = true;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    ++digits;
    int v = ch - '0';
    if (!point) {
      // Leading zeros do not count towards the 29-digit limit, so "000…01" of any length still
      // reads.
      if (significant == 0 && v == 0) continue;
      if (++significant > 29) return std::nullopt;  // at least 10^29: never fits
      c.MulSmall(10);
      c.AddSmall(uint32_t(v));
    } else if (scale <= kMaxScale) {  // one digit past the last place decides the rounding
      c.MulSmall(10);
      c.AddSmall(uint32_t(v));
      ++scale;
    } else {
      // Digits past the 29th decimal place cannot be stored, but a non-zero one still turns an
      // apparent half into more than half.
      sticky |= v != 0;
    }
  }
  // Rejects empty text, a lone sign and a lone point; "5." and ".5" have a digit and are accepted.
  if (digits == 0) return std::nullopt;
  Decimal out;
  if (!DecimalMath::Fit(c, scale, sticky, neg, Rounding::ToEven, out)) return std::nullopt;
  return out;
}

std::optional<Decimal> Decimal::FromDouble(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  // Also turns -0.0 into plain zero.
  if (v == 0) return Decimal();
  char buf[40];
  // d.dddddddddddddde±x: the 15 significant digits a double carries reliably
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  if (r.ec != std::errc()) return std::nullopt;
  std::string_view s(buf, size_t(r.ptr - buf));
  bool neg = s[0] == '-';
  if (neg) s.remove_prefix(1);
  size_t e = s.find('e');
  int exp = 0;
  // from_chars does not accept a leading '+', which to_chars writes for exponents of zero and up,
  // so it is skipped.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp);
  Big c;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') {
      c.MulSmall(10);
      c.AddSmall(uint32_t(s[i] - '0'));
    }
  // The 15 digits were read as a whole number, which is 10^14 times the mantissa. 1234.5 has exp
  // 3, so 123450000000000 at scale 11.
  int scale = 14 - exp;
  if (scale < 0) {
    // More than 29 added zeros can never fit; refusing here also bounds the multiplication.
    if (-scale > 29) return std::nullopt;
    c.MulPow10(-scale);
    scale = 0;
  }
  // c is below 10^15, so at scale 44 or more the value is under 10^-29 and rounds to zero.
  if (scale > 14 + 28 + 1) return Decimal();  // far below the smallest step
  Decimal out;
  if (!DecimalMath::Fit(c, scale, false, neg, Rounding::ToEven, out)) return std::nullopt;
  // Stops at scale 0, so zeros that belong to the whole number stay: 1234.5 ends as 12345 at scale
  // 1, and 1500 keeps its zeros.
  while (out.scale_ > 0 && out.coef_ % 10 == 0) {
    out.coef_ /= 10;
    --out.scale_;
  }
  if (out.coef_ == 0) out.neg_ = false;
  return out;
}

std::string Decimal::ToString() const {
  std::string digits = U128ToString(coef_);
  if (scale_ > 0) {
    // Pads so that a digit stands before the point: coefficient 5 at scale 3 becomes "0005", then
    // "0.005".
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale_, 1, '.');
  }
  return neg_ ? "-" + digits : digits;
}

std::string Decimal::ToFixed(int decimals) const {
  decimals = std::clamp(decimals, 0, kMaxScale);
  // Round never adds places, so missing ones are appended below: 2 with two decimals becomes "2."
  // and then "2.00". A small negative that rounds to zero prints without a minus.
  Decimal r = Round(decimals, Rounding::AwayFromZero);
  std::string s = r.ToString();
  int have = r.scale_;
  if (have < decimals) {
    if (have == 0) s.push_back('.');
    s.append(size_t(decimals - have), '0');
  }
  return s;
}

double Decimal::ToDouble() const {
  // The conversion and the division may each round, so the result is close but not exact.
  double v = double(coef_) / std::pow(10.0, scale_);
  return neg_ ? -v : v;
}

bool Decimal::TryAdd(const Decimal& a, const Decimal& b, Decimal& out) {
  return DecimalMath::AddSigned(a, b, false, out);
}

bool Decimal::TrySubtract(const Decimal& a, const Decimal& b, Decimal& out) {
  return DecimalMath::AddSigned(a, b, true, out);
}

bool Decimal::TryMultiply(const Decimal& a, const Decimal& b, Decimal& out) {
  // The raw scale can reach 56, and Fit cuts it back to 28 or less. 1.50 * 2.0 is 3000 at scale 3,
  // printed as "3.000".
  return DecimalMath::Fit(Big::Mul(a.coef_, b.coef_), a.scale_ + b.scale_, false, a.neg_ != b.neg_,
                          Rounding::ToEven, out);
}

bool Decimal::TryDivide(const Decimal& a, const Decimal& b, Decimal& out) {
  if (b.isZero()) return false;
  // The quotient keeps the dividend's scale less the divisor's, and takes as
  // many further digits as the exact result needs, up to what fits.
  int s = a.scale_ - b.scale_;
  int t = std::max(s, 0);
  Big q(a.coef_);
  // A divisor with more places than the dividend needs extra zeros: 1 / 0.25 has s = -2, so 100 is
  // divided by 25 and gives 4 at scale 0.
  q.MulPow10(t - s);
  u128 rem = q.DivWide(b.coef_);
  // Continues the long division digit by digit, at most one place beyond scale 28, so Fit has a
  // digit to round on. 1 / 3 stops with 29 threes and a remainder, and Fit leaves 28 threes.
  while (rem != 0 && t <= kMaxScale && q.FitsCoefficient()) {
    rem *= 10;
    q.MulSmall(10);
    q.AddSmall(uint32_t(rem / b.coef_));
    rem %= b.coef_;
    ++t;
  }
  return DecimalMath::Fit(q, t, rem != 0, a.neg_ != b.neg_, Rounding::ToEven, out);
}

Decimal Decimal::AddSaturating(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (TryAdd(a, b, r)) return r;
  return a.neg_ ? MinValue : MaxValue;  // only same signs overflow
}

Decimal Decimal::MultiplySaturating(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (TryMultiply(a, b, r)) return r;
  // The exact product's sign picks the end, since the failed attempt leaves no usable result in r.
  return a.neg_ != b.neg_ ? MinValue : MaxValue;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (!Decimal::TryAdd(a, b, r)) throw DecimalOverflow();
  return r;
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (!Decimal::TrySubtract(a, b, r)) throw DecimalOverflow();
  return r;
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  Decimal r;
  if (!Decimal::TryMultiply(a, b, r)) throw DecimalOverflow();
  return r;
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  // Checked first because TryDivide answers false for a zero divisor and for overflow alike.
  if (b.isZero()) throw DecimalDivideByZero();
  Decimal r;
  if (!Decimal::TryDivide(a, b, r)) throw DecimalOverflow();
  return r;
}

Decimal Decimal::operator-() const { return Decimal(coef_, scale_, !neg_); }

Decimal Decimal::Abs() const { return Decimal(coef_, scale_, false); }

int Decimal::Compare(const Decimal& a, const Decimal& b) {
  if (a.isZero() && b.isZero()) return 0;
  // With both-zero handled above, different signs settle the order without aligning.
  if (a.neg_ != b.neg_) return a.neg_ ? -1 : 1;
  Big x, y;
  DecimalMath::Align(a, b, x, y);
  int c = Big::Cmp(x, y);
  // For two negatives the larger magnitude is the smaller value.
  return a.neg_ ? -c : c;
}

Decimal Decimal::Round(int decimals, Rounding mode) const {
  decimals = std::clamp(decimals, 0, kMaxScale);
  if (scale_ <= decimals) return *this;
  Big c(coef_);
  // k is at least 1 here. For 1.005 to two places, c becomes 100 and digit 5: AwayFromZero gives
  // 1.01, while ToEven keeps 1.00 because 100 is even.
  int k = scale_ - decimals;
  bool rest = c.DivPow10(k - 1);
  int digit = int(c.DivSmall(10));
  bool up = false;
  switch (mode) {
    case Rounding::ToEven: up = digit > 5 || (digit == 5 && (rest || c.IsOdd())); break;
    case Rounding::AwayFromZero: up = digit >= 5; break;
    case Rounding::ToZero: break;
  }
  return Decimal(c.Low128() + (up ? 1 : 0), decimals, neg_);  // fewer digits: always fits
}

namespace Garden {

std::string GetAirCurrencyText(const Decimal& value) {
  struct Suffix {
    const char* text;
    int64_t size;
  };
  static constexpr Suffix kSuffixes[] = {{"Q", 1'000'000'000'000'000}, {"T", 1'000'000'000'000},
                                         {"B", 1'000'000'000},         {"M", 1'000'000},
                                         {"K", 1'000}};
  // Tries the largest suffix first, so the first quotient above one wins: 2,500,000 fails Q, T and
  // B and gives "2.50M".
  for (const Suffix& s : kSuffixes) {
    const Decimal q = value / Decimal(s.size);
    // Strictly above one, so 1,000 itself is written out as "1000". ToFixed rounds, so 1,999 reads
    // "2.00K".
    if (q > Decimal::One) return q.ToFixed(2) + s.text;
  }
  // Zero and negative amounts also end here, as whole numbers without a suffix.
  return value.ToFixed(0);
}

}  // namespace Garden
