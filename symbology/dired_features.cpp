// Reading the DireD fields of a feature through its published properties.
#include "symbology/dired_features.h"

#include "geometry/coordinates.h"
#include "model/elements.h"

#include <string_view>

namespace kuv {

namespace {

// Reads a feature's attributes by property name, so this code needs no knowledge of the feature
// classes. The lookup goes through the element's runtime class to a getter, and the three typed
// readers turn a missing property or a getter of another kind into 0 or an empty string. The two
// record readers build on them, starting from the defaults of their structures.
const TPropInfo* property(TElement* element, std::string_view name) {
  const TClass* cls = element->ClassType();
  const int index = cls->PropIndex(name);
  return index < 0 ? nullptr : &cls->Prop(index);
}

} // namespace

int64_t PropertyOrdinal(TElement* element, std::string_view name) {
  const TPropInfo* p = property(element, name);
  return p && p->GetOrd ? p->GetOrd(element) : 0;
}

double PropertyReal(TElement* element, std::string_view name) {
  const TPropInfo* p = property(element, name);
  return p && p->GetFloat ? p->GetFloat(element) : 0;
}

std::string PropertyString(TElement* element, std::string_view name) {
  const TPropInfo* p = property(element, name);
  return p && p->GetStr ? p->GetStr(element) : std::string();
}

TDiredFeatureFields ReadDiredFeatureFields(TElement* element) {
  TDiredFeatureFields f;
  // The property lookup dereferences the element, so null has to be caught here.
  if (!element) return f;
  f.Druh = static_cast<int16_t>(PropertyOrdinal(element, "Druh"));
  // The cast keeps the low 16 bits: 40000 becomes -25536, which still has bit 15 set and so still
  // reads as a direct colour.
  f.Barva = static_cast<int16_t>(PropertyOrdinal(element, "Barva"));
  f.Znacka = static_cast<int16_t>(PropertyOrdinal(element, "Znacka"));
  f.Symbol = static_cast<int16_t>(PropertyOrdinal(element, "Symbol"));
  return f;
}

TDiredTextFields ReadDiredTextFields(TElement* element) {
  TDiredTextFields t;
  if (!element) return t;
  t.TextAtrib = static_cast<uint8_t>(PropertyOrdinal(element, "TextAtrib"));
  const int64_t page = PropertyOrdinal(element, "CodePage");
  // The range is checked before the cast to the enumeration; a number outside it leaves the
  // default cpIBM.
  if (page >= 0 && page <= static_cast<int64_t>(TCodePage::cpWindows))
    t.CodePage = static_cast<TCodePage>(page);
  t.DiredFont = static_cast<uint8_t>(PropertyOrdinal(element, "DiredFont"));
  t.Height = PropertyReal(element, "Height");
  t.WidthCoef = PropertyReal(element, "WidthCoef");
  t.Direction = PropertyReal(element, "Direction");
  t.Slope = PropertyReal(element, "Slope");
  t.Distance = PropertyReal(element, "Distance");
  t.TextMode = static_cast<uint8_t>(PropertyOrdinal(element, "TextMode"));
  // The start point is an object property. When it is absent, null or not a TCoordinate, the start
  // stays at 0, 0.
  if (const TPropInfo* p = property(element, "StartPoint"); p && p->GetObj)
    if (auto* start = dynamic_cast<TCoordinate*>(p->GetObj(element))) {
      t.StartX = start->GetX();
      t.StartY = start->GetY();
    }
  t.Text = PropertyString(element, "Text");
  return t;
}

} // namespace kuv
