// Reading the DireD fields of a feature through its published properties.
#include "symbology/dired_features.h"

#include "geometry/coordinates.h"
#include "model/elements.h"

#include <string_view>

namespace kuv {

namespace {

const TPropInfo* property(TElement* element, std::string_view name) {
  const TClass* cls = element->ClassType();
  const int index = cls->PropIndex(name);
  return index < 0 ? nullptr : &cls->Prop(index);
}

int64_t ordinal(TElement* element, std::string_view name) {
  const TPropInfo* p = property(element, name);
  return p && p->GetOrd ? p->GetOrd(element) : 0;
}

double real(TElement* element, std::string_view name) {
  const TPropInfo* p = property(element, name);
  return p && p->GetFloat ? p->GetFloat(element) : 0;
}

} // namespace

TDiredFeatureFields ReadDiredFeatureFields(TElement* element) {
  TDiredFeatureFields f;
  if (!element) return f;
  f.Druh = static_cast<int16_t>(ordinal(element, "Druh"));
  f.Barva = static_cast<int16_t>(ordinal(element, "Barva"));
  f.Znacka = static_cast<int16_t>(ordinal(element, "Znacka"));
  f.Symbol = static_cast<int16_t>(ordinal(element, "Symbol"));
  return f;
}

TDiredTextFields ReadDiredTextFields(TElement* element) {
  TDiredTextFields t;
  if (!element) return t;
  t.TextAtrib = static_cast<uint8_t>(ordinal(element, "TextAtrib"));
  const int64_t page = ordinal(element, "CodePage");
  if (page >= 0 && page <= static_cast<int64_t>(TCodePage::cpWindows))
    t.CodePage = static_cast<TCodePage>(page);
  t.DiredFont = static_cast<uint8_t>(ordinal(element, "DiredFont"));
  t.Height = real(element, "Height");
  t.WidthCoef = real(element, "WidthCoef");
  t.Direction = real(element, "Direction");
  t.Slope = real(element, "Slope");
  t.Distance = real(element, "Distance");
  t.TextMode = static_cast<uint8_t>(ordinal(element, "TextMode"));
  if (const TPropInfo* p = property(element, "StartPoint"); p && p->GetObj)
    if (auto* start = dynamic_cast<TCoordinate*>(p->GetObj(element))) {
      t.StartX = start->GetX();
      t.StartY = start->GetY();
    }
  if (const TPropInfo* p = property(element, "Text"); p && p->GetStr) t.Text = p->GetStr(element);
  return t;
}

} // namespace kuv
