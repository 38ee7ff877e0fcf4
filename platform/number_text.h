// Numbers as text: integer and float texts read, floats written in the general, the fixed and the
// 23-character scientific form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// ---- Reading integer and float texts ----
//
// An integer text of a width (32 or 64 bits): any number of leading blanks,
// an optional "+" or "-", then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X"; at least one digit and nothing after the
// digits. A decimal value must fit the signed range of the width; a
// hexadecimal one may use every bit ("$FFFFFFFF" is -1 at 32 bits, "-$1" is
// -1, "-$FFFFFFFF" is 1).
//
// The leading value of any text is its value when it is an integer text;
// otherwise the value of the digits read before the first offending
// character (a digit that would leave the width offends), with the sign
// applied, or 0 when there were none.

// True and the value for an integer text; false for anything else, `out`
// then left unchanged.
bool TryStrToInt64Text(std::string_view text, int64_t& out);
bool TryStrToInt32Text(std::string_view text, int32_t& out);

// The leading value at 64 and at 32 bits; never fails.
int64_t LeadingInt64Value(std::string_view text);
int32_t LeadingInt32Value(std::string_view text);

// A float text with the decimal separator `separator`: optional blanks, an
// optional sign, digits with at most one separator (at least one digit),
// optionally "E" or "e" with an optional sign and digits, optional blanks,
// nothing else; no thousand separators. True and the value (a result too
// small for a double gives 0); false for anything else, `out` unchanged, and
// *outOfRange (when given) tells whether the text failed only for a value
// beyond the range of a double.
bool TryStrToFloatText(std::string_view text, char separator, double& out,
                       bool* outOfRange = nullptr);

// True when the text is a float text in the process number format, or
// becomes one after SwapDecimalSeparator(".", ","), tried on a copy.
bool IsFloatStrAnySep(std::string_view text);

// The number read as IsFloatStrAnySep reads it; 0 when both attempts fail.
double StrToFloatAnySep(std::string_view text);

// Replaces the first character that is `a` or `b` by the other one; nothing
// when neither occurs.
void SwapDecimalSeparator(std::string& text, char a, char b);

// ---- Writing floats ----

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
