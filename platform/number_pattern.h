// Numbers written by a pattern: "0" a digit always shown, "#" a digit shown when needed, "." the
// decimal point, "," grouping of thousands, up to three sections (positive; negative; zero)
// separated by ";"; text before and after the placeholders is kept. An empty pattern gives the
// general form.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// The value written by the pattern with that decimal separator.
std::string FormatFloatPattern(std::string_view pattern, double value, char decimalSeparator);
// The same with the process decimal separator.
std::string FormatFloatPattern(std::string_view pattern, double value);

} // namespace kuv
