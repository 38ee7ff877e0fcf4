// Floating-point numbers as text.
#include "platform/number_text.h"

#include "platform/regional_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kuv {

namespace {

// The magnitude of a finite, non-zero value rounded to `digits` significant
// digits: the digits (no trailing zeros unless `keepZeros`) and the decimal
// exponent of the first one. Rounding that carries (9.99.. -> 10) is already
// in the exponent.
struct TDecimal {
  std::string digits;
  int exponent = 0;
};

TDecimal roundToDigits(double magnitude, int digits, bool keepZeros) {
  char buf[64];
  auto res =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, digits - 1);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf)); // d.ddde+XX
  size_t e = text.find('e');
  TDecimal d;
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  std::string_view exp = text.substr(e + 1);
  bool negative = exp.front() == '-';
  std::from_chars(exp.data() + 1, exp.data() + exp.size(), d.exponent);
  if (negative) d.exponent = -d.exponent;
  if (!keepZeros)
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

} // namespace

std::string FloatToStrGeneral(double v) {
  return FloatToStrGeneral(v, RegionalSettings().DecimalSeparator);
}

std::string FloatToStrGeneral(double v, char decimalSeparator) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return "0";
  TDecimal d = roundToDigits(std::fabs(v), 15, false);
  std::string out = v < 0 ? "-" : "";
  const std::string& g = d.digits;
  if (d.exponent >= -4 && d.exponent < 15) {
    if (d.exponent < 0) {
      out += '0';
      out += decimalSeparator;
      out.append(static_cast<size_t>(-d.exponent - 1), '0');
      out += g;
    } else {
      size_t whole = static_cast<size_t>(d.exponent) + 1;
      if (g.size() <= whole) {
        out += g;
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
    out += std::to_string(d.exponent);
  }
  return out;
}

std::string FloatToStrFixed23(double v) {
  if (std::isnan(v)) return std::string(20, ' ') + "Nan";
  if (std::isinf(v)) return std::string(19, ' ') + (v < 0 ? "-Inf" : "+Inf");
  std::string out = v < 0 ? "-" : " ";
  TDecimal d;
  if (v == 0)
    d.digits = std::string(15, '0');
  else
    d = roundToDigits(std::fabs(v), 15, true);
  out += d.digits[0];
  out += '.';
  out.append(d.digits, 1);
  out += d.exponent < 0 ? "E-" : "E+";
  std::string exp = std::to_string(std::abs(d.exponent));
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
  auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  std::string out(buf.data(), res.ptr);
  if (out.front() == '-' && out.find_first_of("123456789") == std::string::npos) out.erase(0, 1);
  if (size_t point = out.find('.'); point != std::string::npos) out[point] = decimalSeparator;
  return out;
}

} // namespace kuv
