// The stable-cadastre sheets: local extents, filing in a set and finding by local point.
#include "mapsheets/sheets/cadastre_sheets.h"

#include "model/class_registry.h"
#include "model/sorted_entities.h"
#include "model/string_utils.h"

#include <cmath>
#include <cstdlib>

namespace kuv {

namespace {

// The row of the base line of the local system: rows are counted southward from it.
int32_t baseRow(int32_t kladCode) {
  switch (kladCode) {
  case 1:
    return 33;
  case 2:
    return 32;
  default:
    return 45;
  }
}

// trunc(|v| / side) as an integer; far points clamp instead of overflowing.
int32_t sheetsFrom(double v) {
  double n = std::trunc(std::fabs(v) / kSheetSide_SK);
  if (!(n < 1e9)) return 1000000000;
  return static_cast<int32_t>(n);
}

void sortByInteger(TEntity* entity, const char* property) {
  auto* sorter = new TSortElementsByInteger;
  sorter->SetPropertyName(property);
  sorter->SetInput(entity);
  sorter->DoIt();
  delete sorter;
}

} // namespace

KUV_IMPLEMENT_CLASS(TMap_SK, TRectEntity, "MapSK") {
  using T = TMap_SK;
  b.FieldInteger<&T::FKlad_Code>("Klad_Code");
  b.FieldInteger<&T::FQuadrant>("Quadrant");
  b.String<&T::GetQuadrant_Text, nullptr>("Quadrant_Text").Stored(false);
  b.FieldInteger<&T::FColumn>("Column");
  b.String<&T::GetColumn_Text, nullptr>("Column_Text").Stored(false);
  b.FieldInteger<&T::FRow>("Row");
  b.FieldInteger<&T::FSection>("Section");
  b.FieldFloat<&T::FX1>("X1");
  b.FieldFloat<&T::FY1>("Y1");
  b.FieldFloat<&T::FX2>("X2");
  b.FieldFloat<&T::FY2>("Y2");
  b.FieldFloat<&T::FX3>("X3");
  b.FieldFloat<&T::FY3>("Y3");
  b.FieldFloat<&T::FX4>("X4");
  b.FieldFloat<&T::FY4>("Y4");
  b.Float<&T::GetMinX_SK, nullptr>("MinX_SK").Stored(false);
  b.Float<&T::GetMinY_SK, nullptr>("MinY_SK").Stored(false);
  b.Float<&T::GetMaxX_SK, nullptr>("MaxX_SK").Stored(false);
  b.Float<&T::GetMaxY_SK, nullptr>("MaxY_SK").Stored(false);
}

std::string TMap_SK::GetName() const {
  return GetQuadrant_Text() + "-" + GetColumn_Text() + "-" + std::to_string(FRow);
}

void TMap_SK::Update() { SetByDoubleRect({FX4, FY3, FX2, FY1}); }

std::string TMap_SK::GetQuadrant_Text() const {
  switch (FQuadrant) {
  case 1:
    return "VS";
  case 2:
    return "ZS";
  case 3:
    return "ZJ";
  case 4:
    return "VJ";
  default:
    return "?";
  }
}

std::string TMap_SK::GetColumn_Text() const {
  std::string roman = IntToRoman(FColumn);
  return roman.empty() ? "?" : roman;
}

double TMap_SK::GetMinX_SK() const {
  if (FQuadrant == 1 || FQuadrant == 4) return (FColumn * 4000.0 - 4000) * 1.896484;
  if (FQuadrant == 2 || FQuadrant == 3) return FColumn * -4000.0 * 1.896484;
  return 0;
}

double TMap_SK::GetMaxX_SK() const {
  if (FQuadrant == 1 || FQuadrant == 4) return FColumn * 4000.0 * 1.896484;
  if (FQuadrant == 2 || FQuadrant == 3) return (4000 - FColumn * 4000.0) * 1.896484;
  return 0;
}

double TMap_SK::GetMinY_SK() const {
  return (static_cast<double>(baseRow(FKlad_Code)) - FRow) * 4000 * 1.896484;
}

double TMap_SK::GetMaxY_SK() const { return GetMinY_SK() + kSheetSide_SK; }

bool TMap_SK::XY_SK_IsInside(double aX, double aY) const {
  return GetMinX_SK() <= aX && aX <= GetMaxX_SK() && GetMinY_SK() <= aY && aY <= GetMaxY_SK();
}

KUV_IMPLEMENT_CLASS(TMaps_SK, TRectEntity, "MapSK") {
  using T = TMaps_SK;
  b.FieldInteger<&T::FKlad_Code>("Klad_Code");
  b.Boolean<nullptr, &T::SetSort>("Sort").Stored(false);
  b.Object<TMap_SK, nullptr, &T::SetNextMap>("NextMap").Stored(false);
  b.Object<TMap_SK, &T::GetActualMap, &T::SetActualMap>("ActualMap").Stored(false);
}

void TMaps_SK::SetNextMap(TMap_SK* aMap) {
  if (!aMap) return;
  auto* quadrant = As<TRectEntity>(
      FindOrCreateElementName(&TRectEntity::StaticClass(), aMap->GetQuadrant_Text()));
  if (!quadrant) return;
  quadrant->SetIndex(aMap->FQuadrant);
  auto* column = As<TRectEntity>(
      quadrant->FindOrCreateElementName(&TRectEntity::StaticClass(), aMap->GetColumn_Text()));
  if (!column) return;
  column->SetIndex(aMap->FColumn);
  column->AddElement(aMap);
  aMap->FKlad_Code = FKlad_Code;
}

void TMaps_SK::SetSort(bool value) {
  if (!value) return;
  sortByInteger(this, "Index");
  for (int q = 0; q < Count(); ++q) {
    auto* quadrant = As<TEntity>(At(q));
    if (!quadrant) continue;
    sortByInteger(quadrant, "Index");
    for (int c = 0; c < quadrant->Count(); ++c)
      if (auto* column = As<TEntity>(quadrant->At(c))) sortByInteger(column, "Row");
  }
}

TMap_SK* TMaps_SK::GetMapByXY_SK(double aX, double aY) {
  if (TMap_SK* actual = FActualMap.Get(); actual && actual->XY_SK_IsInside(aX, aY)) return actual;
  int32_t q = 0, c = 0, r = 0, s = 0;
  GetQCRSByXY_SK(aX, aY, q, c, r, s);
  return GetMapByQXRS(q, c, r, s);
}

bool TMaps_SK::GetQCRSByXY_SK(double aX, double aY, int32_t& Q, int32_t& C, int32_t& R,
                              int32_t& S) const {
  if (aX >= 0)
    Q = aY >= 0 ? 1 : 4;
  else
    Q = aY >= 0 ? 2 : 3;
  C = sheetsFrom(aX) + 1;
  R = baseRow(FKlad_Code) - sheetsFrom(aY);
  S = 0;
  return true;
}

TMap_SK* TMaps_SK::GetMapByQXRS(int32_t Q, int32_t C, int32_t R, int32_t S) {
  if (TMap_SK* actual = FActualMap.Get();
      actual && actual->FQuadrant == Q && actual->FColumn == C && actual->FRow == R) {
    actual->FSection = S;
    return actual;
  }
  FActualMap = nullptr;
  // Positions are counted from the first entry's number, in 64 bits so
  // that far-off numbers cannot wrap into the list.
  auto at = [](TEntity* list, int64_t first, int64_t wanted) -> TElement* {
    int64_t index = wanted - first;
    if (index < 0 || index >= list->Count()) return nullptr;
    return list->At(static_cast<int>(index));
  };
  if (Count() == 0) return nullptr;
  auto* first = As<TRectEntity>(At(0));
  if (!first) return nullptr;
  auto* quadrant = As<TEntity>(at(this, first->GetIndex(), Q));
  if (!quadrant || quadrant->Count() == 0) return nullptr;
  auto* firstColumn = As<TRectEntity>(quadrant->At(0));
  if (!firstColumn) return nullptr;
  auto* column = As<TEntity>(at(quadrant, firstColumn->GetIndex(), C));
  if (!column || column->Count() == 0) return nullptr;
  auto* firstSheet = As<TMap_SK>(column->At(0));
  if (!firstSheet) return nullptr;
  auto* sheet = As<TMap_SK>(at(column, firstSheet->FRow, R));
  if (!sheet) return nullptr;
  sheet->FSection = S;
  FActualMap = sheet;
  return sheet;
}

void RegisterCadastreSheetClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMap_SK::StaticClass());
  RegisterElementClass(&TMaps_SK::StaticClass());
}

} // namespace kuv
