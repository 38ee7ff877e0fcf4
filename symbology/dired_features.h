// What the DireD renderers read from a DireD feature. The feature classes live in a library
// above this one; they are named by their registered class names and read through their
// published properties.
#pragma once

#include "platform/code_pages.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TElement;

inline constexpr const char* kDiredPointClass = "TDiredPointElement";
inline constexpr const char* kDiredLineClass = "TDiredLineElement";
inline constexpr const char* kDiredAreaClass = "TDiredAreaElement";
inline constexpr const char* kDiredTextClass = "TDiredTextElement";

// A published property of the element read by name: an ordinal, a number
// or a string; 0 or empty when the element has no such property.
int64_t PropertyOrdinal(TElement* element, std::string_view name);
double PropertyReal(TElement* element, std::string_view name);
std::string PropertyString(TElement* element, std::string_view name);

// The DireD attributes of every feature; 0 for a property the element lacks.
struct TDiredFeatureFields {
  int16_t Druh = 0;
  int16_t Barva = 0;  // colour code
  int16_t Znacka = 0; // line, point or area symbol
  int16_t Symbol = 0; // point symbol at a line's reference point
};
TDiredFeatureFields ReadDiredFeatureFields(TElement* element);

// The text settings of a DireD text; the text as UTF-8.
struct TDiredTextFields {
  uint8_t TextAtrib = 0;
  TCodePage CodePage = TCodePage::cpIBM;
  uint8_t DiredFont = 0;
  double Height = 0, WidthCoef = 0, Direction = 0, Slope = 0, Distance = 0;
  uint8_t TextMode = 0;
  double StartX = 0, StartY = 0;
  std::string Text;
};
TDiredTextFields ReadDiredTextFields(TElement* element);

} // namespace kuv
