// Floating-point numbers as text: the general, the fixed and the 23-character scientific form.
#pragma once

#include <string>

namespace kuv {

// The shortest general form: the value rounded to 15 significant digits,
// trailing zeros dropped. Fixed notation when the rounded magnitude is at
// least 0.0001 and below 1E15 ("1234,5", "0,0001"), otherwise a mantissa and
// an exponent with no "+" and no leading zeros ("1E20", "1,5E-7"). Zero (of
// either sign) gives "0", infinities "INF" and "-INF", a NaN "NAN".
// The first form uses the process decimal separator (RegionalSettings()).
std::string FloatToStrGeneral(double v);
std::string FloatToStrGeneral(double v, char decimalSeparator);

// Always 23 characters, "." as separator: a sign ("-" or a blank), one digit,
// ".", 14 digits, "E", the exponent's sign and 4 exponent digits, the mantissa
// rounded to 15 significant digits (" 1.50000000000000E+0000",
// "-1.00000000000000E-0003"). Infinities give "+Inf"/"-Inf" after 19 blanks,
// a NaN "Nan" after 20 blanks.
std::string FloatToStrFixed23(double v);

// Fixed notation with exactly `decimals` decimals (a negative count counts as
// 0), correctly rounded. A result that rounds to zero carries no minus sign.
// Infinities and NaN give "INF", "-INF" and "NAN". The first form uses the
// process decimal separator.
std::string FloatToStrFixed(double v, int decimals);
std::string FloatToStrFixed(double v, int decimals, char decimalSeparator);

} // namespace kuv
