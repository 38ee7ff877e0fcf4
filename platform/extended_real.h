// The 80-bit extended real of stored files, converted exactly to and from double.
#pragma once

namespace kuv {

// Bytes of the 80-bit format: the 64-bit significand with its explicit
// integer bit (little-endian), then 15 exponent bits biased by 16383 and the
// sign bit (little-endian 16-bit word).
constexpr int kExtendedSize = 10;

// Widens a double exactly (every double is an extended value). Infinities
// keep their sign; a NaN stays a NaN with its sign and payload.
void DoubleToExtended(double value, unsigned char out[kExtendedSize]);

// Narrows an extended value to the nearest double (ties to even). Values
// beyond the double range become an infinity of their sign, values below half
// the smallest subnormal a zero of their sign; NaNs stay NaNs. Unnormal and
// pseudo-denormal encodings are read by their value; an exponent of all ones
// with a zero fraction is an infinity whatever the integer bit says.
double ExtendedToDouble(const unsigned char in[kExtendedSize]);

} // namespace kuv
