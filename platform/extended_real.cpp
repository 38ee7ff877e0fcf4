// The 80-bit extended real of stored files, converted exactly to and from double.
#include "platform/extended_real.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kuv {

namespace {

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr uint64_t kTopBit = uint64_t{1} << 63;

void store(unsigned char out[kExtendedSize], uint64_t significand, unsigned exponentAndSign) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &significand, 8);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(significand >> (8 * i));
  }
  out[8] = static_cast<unsigned char>(exponentAndSign);
  out[9] = static_cast<unsigned char>(exponentAndSign >> 8);
}

} // namespace

void DoubleToExtended(double value, unsigned char out[kExtendedSize]) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  unsigned sign = (bits >> 63) ? 0x8000u : 0u;
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (exponent == 0x7FF) { // infinity or NaN
    store(out, kTopBit | (fraction << 11), sign | 0x7FFFu);
    return;
  }
  if (exponent == 0) {
    if (fraction == 0) {
      store(out, 0, sign);
      return;
    }
    // A subnormal double: normalise, the extended range holds it.
    int shift = std::countl_zero(fraction);
    int e = 63 - 1074 - shift;
    store(out, fraction << shift, sign | static_cast<unsigned>(e + kExtendedBias));
    return;
  }
  store(out, kTopBit | (fraction << 11),
        sign | static_cast<unsigned>(exponent - kDoubleBias + kExtendedBias));
}

double ExtendedToDouble(const unsigned char in[kExtendedSize]) {
  uint64_t significand = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&significand, in, 8);
  } else {
    for (int i = 0; i < 8; ++i) significand |= uint64_t{in[i]} << (8 * i);
  }
  unsigned word = in[8] | (unsigned{in[9]} << 8);
  uint64_t sign = (word & 0x8000u) ? kTopBit : 0;
  int exponent = static_cast<int>(word & 0x7FFFu);
  if (exponent == 0x7FFF) {
    uint64_t fraction = significand & ~kTopBit;
    if (fraction == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    // A NaN: keep the top 52 fraction bits, and make sure one is set.
    uint64_t payload = fraction >> 11;
    if (payload == 0) payload = uint64_t{1} << 51;
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | payload);
  }
  if (significand == 0) return std::bit_cast<double>(sign);
  // value = significand * 2^(e - 63), with significand normalised to bit 63.
  int shift = std::countl_zero(significand);
  significand <<= shift;
  int e = (exponent == 0 ? 1 : exponent) - kExtendedBias - shift;
  if (e > kDoubleBias) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  if (e >= 1 - kDoubleBias) {
    uint64_t mantissa = significand >> 11;
    uint64_t rest = significand & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (mantissa & 1))) ++mantissa;
    if (mantissa == (uint64_t{1} << 53)) {
      mantissa >>= 1;
      ++e;
      if (e > kDoubleBias) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    }
    uint64_t biased = static_cast<uint64_t>(e + kDoubleBias);
    return std::bit_cast<double>(sign | (biased << 52) | (mantissa & ((uint64_t{1} << 52) - 1)));
  }
  // Subnormal range: count units of 2^-1074. A carry into bit 52 gives the
  // smallest normal number, which the bit pattern expresses by itself.
  int drop = -1011 - e; // bits of the significand below one unit; more than 11
  if (drop > 64) return std::bit_cast<double>(sign);
  uint64_t units, rest, half;
  if (drop == 64) {
    units = 0;
    rest = significand;
    half = kTopBit;
  } else {
    units = significand >> drop;
    rest = significand & ((uint64_t{1} << drop) - 1);
    half = uint64_t{1} << (drop - 1);
  }
  if (rest > half || (rest == half && (units & 1))) ++units;
  return std::bit_cast<double>(sign | units);
}

} // namespace kuv
