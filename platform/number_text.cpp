// Numbers as text: integer and float readers, float writers.
#include "platform/number_text.h"

#include "platform/regional_settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace kuv {

namespace {

// Reads integer and float texts and writes floats. Both integer widths share readIntegerText,
// which leaves a leading value even on failure; the Try functions pass it on only on success, the
// Leading functions in either case. Float reading checks the form itself and builds a normalized
// copy that the C library converts under the "C" locale, so the process's C locale plays no part.
// The general and the 23-character writers share roundToDigits and lay out its digits, while the
// fixed writer has the library place them.
int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an integer text of the width `bits`: true and the value for an
// integer text, false and the leading value otherwise. The value is in the
// low `bits` bits of the result, sign-extended.
bool readIntegerText(std::string_view s, int bits, int64_t& value) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true, ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true, i += 2;
  }
  const uint64_t signBit = uint64_t{1} << (bits - 1);
  // The largest magnitude allowed. At 32 bits that is 4294967295 for hexadecimal, 2147483648 after
  // a minus and 2147483647 otherwise. The hexadecimal sum is ordered so that it reaches all 64
  // bits without overflow.
  const uint64_t limit = hex ? signBit - 1 + signBit : negative ? signBit : signBit - 1;
  const uint64_t base = hex ? 16 : 10;
  uint64_t acc = 0;
  size_t digits = 0;
  bool ok = true;
  for (; i < n; ++i, ++digits) {
    int d = digitValue(s[i], hex);
    // Tests before multiplying, so acc cannot overflow. At 32 bits with acc 214748364, a next
    // digit 7 passes, as (2147483647 - 7) / 10 is 214748364, while 8 gives 214748363 and stops.
    // After a minus the limit is one higher and 8 passes too.
    if (d < 0 || acc > (limit - static_cast<uint64_t>(d)) / base) {
      ok = false;
      break;
    }
    acc = acc * base + static_cast<uint64_t>(d);
  }
  // Catches an empty text, a lone sign and a prefix such as "0x" with nothing after it.
  if (digits == 0) ok = false;
  // Negated as unsigned, which is defined for the lowest value as well, whose magnitude has no
  // positive signed form.
  uint64_t u = negative ? 0 - acc : acc;
  if (bits == 32)
    value = static_cast<int32_t>(static_cast<uint32_t>(u));
  else
    value = static_cast<int64_t>(u);
  return ok;
}

locale_t cNumericLocale() {
  // Made once on first use and kept for the life of the process.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Reads the text with the process decimal separator, then once more with the
// first "." or "," swapped for the other; `value` is kept when both fail.
bool readFloatAnySep(std::string_view text, double& value) {
  char separator = RegionalSettings().DecimalSeparator;
  if (TryStrToFloatText(text, separator, value)) return true;
  std::string swapped(text);
  // With "," as separator "1.5" fails at first and is read as "1,5" here.
  SwapDecimalSeparator(swapped, '.', ',');
  return TryStrToFloatText(swapped, separator, value);
}

// The magnitude of a finite, non-zero value rounded to `digits` significant
// digits: the digits (no trailing zeros unless `keepZeros`) and the decimal
// exponent of the first one. Rounding that carries (9.99.. -> 10) is already
// in the exponent.
struct TDecimal {
  // Held without a point, whose place follows from the exponent: 1234.5 is "12345" with exponent
  // 3.
  std::string digits;
  int exponent = 0;
};

TDecimal roundToDigits(double magnitude, int digits, bool keepZeros) {
  char buf[64];
  // The precision counts the digits after the point and one stands before it, hence digits - 1.
  auto res =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, digits - 1);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf)); // d.ddde+XX
  size_t e = text.find('e');
  TDecimal d;
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  std::string_view exp = text.substr(e + 1);
  bool negative = exp.front() == '-';
  // Starts behind the sign because from_chars accepts no "+"; the minus is applied afterwards.
  std::from_chars(exp.data() + 1, exp.data() + exp.size(), d.exponent);
  if (negative) d.exponent = -d.exponent;
  if (!keepZeros)
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

} // namespace

// ---- Reading integer and float texts ----

bool TryStrToInt64Text(std::string_view text, int64_t& out) {
  // Read into a local first, so that a failure leaves the caller's variable alone.
  int64_t v = 0;
  if (!readIntegerText(text, 64, v)) return false;
  out = v;
  return true;
}

bool TryStrToInt32Text(std::string_view text, int32_t& out) {
  int64_t v = 0;
  if (!readIntegerText(text, 32, v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

int64_t LeadingInt64Value(std::string_view text) {
  int64_t v = 0;
  // The result is ignored on purpose: "12abc" fails as an integer text but leaves 12 in v.
  readIntegerText(text, 64, v);
  return v;
}

int32_t LeadingInt32Value(std::string_view text) {
  int64_t v = 0;
  readIntegerText(text, 32, v);
  return static_cast<int32_t>(v);
}

bool TryStrToFloatText(std::string_view s, char separator, double& out, bool* outOfRange) {
  // Cleared first, so that a text of the wrong form reports false and only the overflow below sets
  // it.
  if (outOfRange) *outOfRange = false;
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  std::string normal; // the number with "." as separator, for the C library
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') normal += '-';
    ++i;
  }
  size_t digits = 0;
  bool separatorSeen = false;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      normal += s[i];
      ++digits;
    } else if (s[i] == separator && !separatorSeen) {
      normal += '.';
      separatorSeen = true;
    } else {
      // A second separator also ends the digits here and then fails the test for the end of the
      // text.
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) normal += s[i++];
    size_t expDigits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) normal += s[i];
    // An exponent mark needs digits, so "1E" and "1E+" are refused.
    if (expDigits == 0) return false;
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return false;
  // The library sets errno on an error but does not clear it on success, so an old ERANGE would
  // mislead the test below.
  errno = 0;
  char* end = nullptr;
  double v = strtod_l(normal.c_str(), &end, cNumericLocale());
  // ERANGE is also reported for results too small, so the infinity test tells them apart: "1E400"
  // fails, "1E-400" passes.
  if (errno == ERANGE && std::isinf(v)) {
    if (outOfRange) *outOfRange = true;
    return false;
  }
  out = v;
  return true;
}

bool IsFloatStrAnySep(std::string_view text) {
  double v = 0;
  return readFloatAnySep(text, v);
}

double StrToFloatAnySep(std::string_view text) {
  double v = 0;
  return readFloatAnySep(text, v) ? v : 0;
}

void SwapDecimalSeparator(std::string& text, char a, char b) {
  for (char& c : text) {
    if (c == a || c == b) {
      c = c == a ? b : a;
      return;
    }
  }
}

// ---- Writing floats ----

std::string FloatToStrGeneral(double v) {
  return FloatToStrGeneral(v, RegionalSettings().DecimalSeparator);
}

std::string FloatToStrGeneral(double v, char decimalSeparator) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Handled ahead of roundToDigits, which expects a non-zero value; a negative zero loses its sign
  // here.
  if (v == 0) return "0";
  TDecimal d = roundToDigits(std::fabs(v), 15, false);
  std::string out = v < 0 ? "-" : "";
  const std::string& g = d.digits;
  // Judged on the rounded exponent: 999999999999999.9 rounds up to exponent 15 and is written
  // "1E15".
  if (d.exponent >= -4 && d.exponent < 15) {
    if (d.exponent < 0) {
      out += '0';
      out += decimalSeparator;
      // For 0.0001 the exponent is -4, so three zeros go between the separator and the "1".
      out.append(static_cast<size_t>(-d.exponent - 1), '0');
      out += g;
    } else {
      size_t whole = static_cast<size_t>(d.exponent) + 1;
      if (g.size() <= whole) {
        out += g;
        // Restores the zeros that were trimmed: 1200 is "12" with exponent 3, so whole is 4 and
        // two zeros follow.
        out.append(whole - g.size(), '0');
      } else {
        out.append(g, 0, whole);
        out += decimalSeparator;
        out.append(g, whole);
      }
    }
  } else {
    out += g[0];
    if (g.size() > 1) {
      out += decimalSeparator;
      out.append(g, 1);
    }
    out += 'E';
    // std::to_string writes a minus but no plus, which gives "1E20" and "1E-5".
    out += std::to_string(d.exponent);
  }
  return out;
}

std::string FloatToStrFixed23(double v) {
  // The blanks fill up to 23 characters: 20 and 3 here, 19 and 4 for an infinity.
  if (std::isnan(v)) return std::string(20, ' ') + "Nan";
  if (std::isinf(v)) return std::string(19, ' ') + (v < 0 ? "-Inf" : "+Inf");
  std::string out = v < 0 ? "-" : " ";
  TDecimal d;
  // Zero is laid out directly, with 15 digits and exponent 0, since roundToDigits is not meant for
  // it.
  if (v == 0)
    d.digits = std::string(15, '0');
  else
    d = roundToDigits(std::fabs(v), 15, true);
  out += d.digits[0];
  out += '.';
  out.append(d.digits, 1);
  out += d.exponent < 0 ? "E-" : "E+";
  std::string exp = std::to_string(std::abs(d.exponent));
  // A double's decimal exponent has at most three digits, so the subtraction cannot wrap; 3
  // becomes "0003".
  out.append(4 - exp.size(), '0');
  out += exp;
  return out;
}

std::string FloatToStrFixed(double v, int decimals) {
  return FloatToStrFixed(v, decimals, RegionalSettings().DecimalSeparator);
}

std::string FloatToStrFixed(double v, int decimals, char decimalSeparator) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (decimals < 0) decimals = 0;
  // 309 integer digits at most, a sign and a point.
  std::vector<char> buf(static_cast<size_t>(decimals) + 320);
  // Rounds the exact binary value: 1.005 is stored slightly below that, so two decimals give
  // "1.00".
  auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  std::string out(buf.data(), res.ptr);
  // Tested on the finished text, since only rounding shows whether a digit is left: -0.001 with
  // two decimals is "-0.00" and loses its minus.
  if (out.front() == '-' && out.find_first_of("123456789") == std::string::npos) out.erase(0, 1);
  if (size_t point = out.find('.'); point != std::string::npos) out[point] = decimalSeparator;
  return out;
}

} // namespace kuv
