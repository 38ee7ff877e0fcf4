// The stable-cadastre sheets: local extents, filing in a set and finding by local point.
#include "mapsheets/sheets/cadastre_sheets.h"

#include "drawing/device.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "mapsheets/sheets/sheet_corners.h"
#include "model/class_registry.h"
#include "model/sorted_entities.h"
#include "model/string_utils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kuv {

namespace {

// The row of the base line of the local system: rows are counted southward from it.
int32_t baseRow(int32_t kladCode) {
  // The row returned here is the one whose lower limit is Y 0 in GetMinY_SK. For code 1 that is
  // row 33, and row 34 begins at -7585.936. Codes other than 1 and 2 share the default.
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
  // Written as a negated comparison so that NaN, which fails every comparison, is clamped too.
  // Converting a double beyond the int32_t range would be undefined.
  if (!(n < 1e9)) return 1000000000;
  return static_cast<int32_t>(n);
}

// Quadrant 1..4 from the first two letters of an upper-cased text; 0 for others.
int32_t quadrantOf(const std::string& text) {
  if (text.size() < 2) return 0;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  // Case does not matter and letters after the second are ignored.
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  if (a == 'V' && b == 'S') return 1;
  if (a == 'Z' && b == 'S') return 2;
  if (a == 'Z' && b == 'J') return 3;
  if (a == 'V' && b == 'J') return 4;
  return 0;
}

// The blank-trimmed parts of a name split at "-", each with whether a "-"
// ended it.
struct TNamePart {
  std::string Text;
  bool Dashed = false;
};
std::vector<TNamePart> nameParts(const std::string& name) {
  std::vector<TNamePart> parts;
  // Positions are counted from 1.
  int position = 1;
  for (;;) {
    char32_t delimiter = 0;
    int next = position;
    std::string token = ReadTrimmedToken(name, TCharSet{'-'}, position, delimiter, next);
    parts.push_back({token, delimiter == '-'});
    // The result holds one to four parts, so parts[0] can be read without a check, even for an
    // empty name. "VS-IX-33-5" gives VS, IX and 33 marked as dashed and 5 not; whatever follows a
    // fourth dash is left unread.
    if (delimiter != '-' || parts.size() == 4) break;
    position = next;
  }
  return parts;
}

void sortByInteger(TEntity* entity, const char* property) {
  auto* sorter = new TSortElementsByInteger;
  // The property is given by its registered name, so renaming "Row" or "Index" in a class
  // description would break the sorting.
  sorter->SetPropertyName(property);
  sorter->SetInput(entity);
  sorter->DoIt();
  delete sorter;
}

} // namespace

KUV_IMPLEMENT_CLASS(TMap_SK, TRectEntity, "MapSK") {
  using T = TMap_SK;
  // Full name, texts and SK limits are worked out from the number fields, so they are marked as
  // not stored; the numbers and the corners are the real state.
  b.String<&T::GetFullName, &T::SetFullName>("FullName").Stored(false);
  b.FieldInteger<&T::FKlad_Code>("Klad_Code");
  b.FieldInteger<&T::FQuadrant>("Quadrant");
  b.String<&T::GetQuadrant_Text, &T::SetQuadrant_Text>("Quadrant_Text").Stored(false);
  b.FieldInteger<&T::FColumn>("Column");
  b.String<&T::GetColumn_Text, &T::SetColumn_Text>("Column_Text").Stored(false);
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
  b.Object<TElement, nullptr, &T::SetByGeometry>("ByGeometry").Stored(false);
}

std::string TMap_SK::GetName() const {
  // The section is left out on purpose of the key: sheets are named by quadrant, column and row,
  // as in "ZS-IV-35", and GetFullName adds the section when it is above 0.
  return GetQuadrant_Text() + "-" + GetColumn_Text() + "-" + std::to_string(FRow);
}

void TMap_SK::SetName(const std::string& name) {
  // Everything is cleared first, so parts absent from the name end as 0 and do not keep values of
  // an earlier name.
  FQuadrant = FColumn = FRow = FSection = 0;
  const std::vector<TNamePart> parts = nameParts(name);
  SetQuadrant_Text(parts[0].Text);
  // "ZS-IV-35-7" sets quadrant 2, column 4, row 35 and section 7.
  for (size_t i = 1; i < parts.size() && parts[i - 1].Dashed; ++i) {
    if (i == 1) SetColumn_Text(parts[i].Text);
    if (i == 2) FRow = IntegerOr0(parts[i].Text);
    if (i == 3) FSection = IntegerOr0(parts[i].Text);
  }
}

std::string TMap_SK::GetFullName() const {
  return FSection > 0 ? GetName() + "-" + std::to_string(FSection) : GetName();
}

// The rectangle is taken from the extreme corners: 4 holds the least X, 3 the least Y, 2 the
// greatest X and 1 the greatest Y. Call it after changing a corner, because searching by point
// tests rectangles first.
void TMap_SK::Update() { SetByDoubleRect({FX4, FY3, FX2, FY1}); }

bool TMap_SK::IsHitByXY(double x, double y, double) {
  // PointInQuadrangle walks its corners 1, 2, 4, 3.
  const TDoubleCoord corners[4] = {{FX1, FY1}, {FX2, FY2}, {FX4, FY4}, {FX3, FY3}};
  return PointInQuadrangle(x, y, corners);
}

bool TMap_SK::IsHit(TCoordinate* coordEl, double tolerance) {
  return coordEl && IsHitByXY(coordEl->GetX(), coordEl->GetY(), tolerance);
}

void TMap_SK::SetQuadrant_Text(const std::string& value) { FQuadrant = quadrantOf(value); }

void TMap_SK::SetColumn_Text(const std::string& value) { FColumn = RomanToInt(value); }

void TMap_SK::SetByGeometry(TElement* value) {
  auto* poly = As<TPolyElement>(value);
  if (!poly) return;
  // The starting values presume coordinates between -5000000 and 0 on both axes. A vertex that
  // does not beat the start leaves that corner unchanged.
  FY1 = FX2 = -5000000;
  FY3 = FX4 = 0;
  const int count = poly->GetCoordsCount();
  for (int i = 0; i < count; ++i) {
    const double x = poly->GetX(i), y = poly->GetY(i);
    // Each corner is the vertex extreme in one direction, and one vertex may serve for several.
    // Strict comparison keeps the earliest of equal vertices, so a repeated closing point changes
    // nothing.
    if (y > FY1) FX1 = x, FY1 = y;
    if (x > FX2) FX2 = x, FY2 = y;
    if (y < FY3) FX3 = x, FY3 = y;
    if (x < FX4) FX4 = x, FY4 = y;
  }
  Update();
}

TMap_SK* TMap_SK::CreateSection(int32_t aSection) {
  // A sheet has 20 sections in 4 columns and 5 rows, numbered along side 1-2 and then row by row
  // towards side 4-3. For a number outside that range nothing is created; otherwise the caller
  // gets a new element to own.
  if (aSection < 1 || aSection > 20) return nullptr;
  auto* section = new TMap_SK;
  // SetName resets the section to 0, so it must come before FSection is assigned. The name does
  // not carry the Klad code, which is why that is copied separately.
  section->SetName(GetName());
  section->FKlad_Code = FKlad_Code;
  section->FSection = aSection;
  // Section 7 gives c = 2 and r = 1, the third column of the second row.
  const int c = (aSection - 1) % 4, r = (aSection - 1) / 4;
  const TDoubleCoord p1{FX1, FY1}, p2{FX2, FY2}, p3{FX3, FY3}, p4{FX4, FY4};
  // First the column strip is cut out between sides 1-2 and 4-3, for section 7 from 2/4 to 3/4;
  // then the strip is cut across, from 1/5 to 2/5. Dividing the sides and not the bounding
  // rectangle lets the sections follow a skewed sheet.
  const TDoubleCoord s1 = PointAlong(p1, p2, c / 4.0), s2 = PointAlong(p1, p2, (c + 1) / 4.0),
                     s4 = PointAlong(p4, p3, c / 4.0), s3 = PointAlong(p4, p3, (c + 1) / 4.0);
  const TDoubleCoord q1 = PointAlong(s1, s4, r / 5.0), q4 = PointAlong(s1, s4, (r + 1) / 5.0),
                     q2 = PointAlong(s2, s3, r / 5.0), q3 = PointAlong(s2, s3, (r + 1) / 5.0);
  section->FX1 = q1.X, section->FY1 = q1.Y, section->FX2 = q2.X, section->FY2 = q2.Y;
  section->FX3 = q3.X, section->FY3 = q3.Y, section->FX4 = q4.X, section->FY4 = q4.Y;
  section->Update();
  return section;
}

void TMap_SK::SectionByXY(double aX, double aY) {
  // Stays 0 when the point lies beyond the last dividing line of either direction.
  FSection = 0;
  const TDoubleCoord p1{FX1, FY1}, p2{FX2, FY2}, p3{FX3, FY3}, p4{FX4, FY4};
  int column = 0, row = 0;
  // The dividing lines run from side 4-3 to side 1-2, and the first one with the point on its left
  // closes the column. The fourth is the sheet's own side 3-2. Points outside side 1-4 are not
  // turned away here, so GetMapByXY tests the quadrangle first.
  for (int i = 1; i <= 4 && !column; ++i) {
    const TDoubleCoord a = PointAlong(p4, p3, i / 4.0), b = PointAlong(p1, p2, i / 4.0);
    if (IsLeftOfLine(a.X, a.Y, b.X, b.Y, aX, aY)) column = i;
  }
  for (int j = 1; j <= 5 && !row; ++j) {
    const TDoubleCoord a = PointAlong(p1, p4, j / 5.0), b = PointAlong(p2, p3, j / 5.0);
    if (IsLeftOfLine(a.X, a.Y, b.X, b.Y, aX, aY)) row = j;
  }
  // The inverse of the split in CreateSection: column 3 and row 2 give 4 * 1 + 3 = 7.
  if (column && row) FSection = 4 * (row - 1) + column;
}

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
  // Columns are counted from 1 away from the axis on both sides, so the formulas mirror each
  // other. Column 3 spans 15171.872 to 22757.808 in quadrants 1 and 4, and -22757.808 to
  // -15171.872 in 2 and 3. An unset quadrant gives 0 for both limits.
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
  // The row is subtracted because numbers grow southward while Y grows northward: with code 1, row
  // 35 begins at -2 * 7585.936 = -15171.872.
  return (static_cast<double>(baseRow(FKlad_Code)) - FRow) * 4000 * 1.896484;
}

double TMap_SK::GetMaxY_SK() const { return GetMinY_SK() + kSheetSide_SK; }

bool TMap_SK::XY_SK_IsInside(double aX, double aY) const {
  // Limits are inclusive, so a point on a shared edge is inside both neighbours and GetMapByXY_SK
  // stays with the actual sheet.
  return GetMinX_SK() <= aX && aX <= GetMaxX_SK() && GetMinY_SK() <= aY && aY <= GetMaxY_SK();
}

KUV_IMPLEMENT_CLASS(TMaps_SK, TRectEntity, "MapSK") {
  using T = TMaps_SK;
  b.FieldInteger<&T::FKlad_Code>("Klad_Code");
  b.Boolean<nullptr, &T::SetUpdateAll>("UpdateAll").Stored(false);
  b.Boolean<nullptr, &T::SetSort>("Sort").Stored(false);
  b.Object<TMap_SK, nullptr, &T::SetNextMap>("NextMap").Stored(false);
  b.Object<TMap_SK, &T::GetActualMap, &T::SetActualMap>("ActualMap").Stored(false);
  b.String<nullptr, &T::SetFindMapName>("FindMapName").Stored(false);
  b.Boolean<nullptr, &T::SetResetSections>("ResetSections").Stored(false);
  b.FieldBoolean<&T::FSections>("Sections").Stored(false);
  b.FieldFloat<&T::FFindX>("FindX").Stored(false);
  b.FieldFloat<&T::FFindY>("FindY").Stored(false);
  b.Boolean<nullptr, &T::SetFindMapXY>("FindMapXY").Stored(false);
  b.Boolean<nullptr, &T::SetFindMapXY_SK>("FindMapXY_SK").Stored(false);
}

void TMaps_SK::SetNextMap(TMap_SK* aMap) {
  if (!aMap) return;
  // Sheets are kept in a tree of quadrant, column and sheet. The two upper levels are found by
  // their texts, such as "VS" and "IX", and created on first use.
  auto* quadrant = As<TRectEntity>(
      FindOrCreateElementName(&TRectEntity::StaticClass(), aMap->GetQuadrant_Text()));
  if (!quadrant) return;
  // GetMapByQXRS finds quadrants and columns by this index and SetSort orders them by it, so it
  // has to equal the sheet's own number.
  quadrant->SetIndex(aMap->FQuadrant);
  auto* column = As<TRectEntity>(
      quadrant->FindOrCreateElementName(&TRectEntity::StaticClass(), aMap->GetColumn_Text()));
  if (!column) return;
  column->SetIndex(aMap->FColumn);
  column->AddElement(aMap);
  // The Y limits of a sheet depend on the code, so a filed sheet takes over that of its set.
  aMap->FKlad_Code = FKlad_Code;
}

void TMaps_SK::SetSort(bool value) {
  if (!value) return;
  // Quadrants and columns are ordered by number, not by name, since Roman numerals do not sort as
  // text: IX would come before V.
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
  // Neighbouring queries mostly hit the same sheet, so the last one found is tried first; its
  // section is then left as it was.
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
  // Columns begin at 1 next to the axis: a point one and a half sheet sides away on either side is
  // in column 2.
  C = sheetsFrom(aX) + 1;
  R = baseRow(FKlad_Code) - sheetsFrom(aY);
  S = 0;
  return true;
}

TMap_SK* TMaps_SK::GetMapByQXRS(int32_t Q, int32_t C, int32_t R, int32_t S) {
  if (TMap_SK* actual = FActualMap.Get();
      actual && actual->FQuadrant == Q && actual->FColumn == C && actual->FRow == R) {
    // The section asked for is written into the sheet found, here and in the search below, so a
    // lookup changes the sheet.
    actual->FSection = S;
    return actual;
  }
  // Cleared before the search, so after a miss no actual sheet remains.
  FActualMap = nullptr;
  auto byIndex = [](TEntity* list, int32_t index) -> TEntity* {
    // A plain scan, so the lookup works whether or not the set has been sorted; among equal
    // indexes the first one wins.
    for (int i = 0; i < list->Count(); ++i)
      if (auto* entry = As<TRectEntity>(list->At(i)); entry && entry->GetIndex() == index)
        return entry;
    return nullptr;
  };
  TEntity* column = nullptr;
  if (TEntity* quadrant = byIndex(this, Q)) column = byIndex(quadrant, C);
  if (!column) return nullptr;
  for (int i = 0; i < column->Count(); ++i) {
    auto* sheet = As<TMap_SK>(column->At(i));
    if (!sheet || sheet->FRow != R) continue;
    sheet->FSection = S;
    FActualMap = sheet;
    return sheet;
  }
  return nullptr;
}

void TMaps_SK::SetUpdateAll(bool) {
  for (int q = 0; q < Count(); ++q) {
    auto* quadrant = As<TRectEntity>(At(q));
    if (!quadrant) continue;
    for (int c = 0; c < quadrant->Count(); ++c) {
      auto* column = As<TRectEntity>(quadrant->At(c));
      if (!column) continue;
      for (int i = 0; i < column->Count(); ++i)
        if (auto* sheet = As<TMap_SK>(column->At(i))) sheet->Update();
      // The order is from the inside out: sheets, then their column, the quadrant and finally the
      // set, because each rectangle is built on those below it. The qualified call runs the
      // TRectEntity version even where a class overrides it.
      column->TRectEntity::Update();
    }
    quadrant->TRectEntity::Update();
  }
  TRectEntity::Update();
}

void TMaps_SK::SetResetSections(bool) {
  for (int q = 0; q < Count(); ++q)
    if (auto* quadrant = As<TEntity>(At(q)))
      for (int c = 0; c < quadrant->Count(); ++c)
        if (auto* column = As<TEntity>(quadrant->At(c)))
          for (int i = 0; i < column->Count(); ++i)
            if (auto* sheet = As<TMap_SK>(column->At(i))) sheet->FSection = 0;
}

TMap_SK* TMaps_SK::GetMapByName(const std::string& aName) {
  // With no actual sheet the shortcut in GetMapByQXRS cannot apply, so a name is always looked up
  // in the tree.
  FActualMap = nullptr;
  const std::vector<TNamePart> parts = nameParts(aName);
  // Quadrant, column and row are required; "VS-IX" alone finds nothing. A missing section counts
  // as 0.
  if (parts.size() < 3 || !parts[1].Dashed) return nullptr;
  const int32_t quadrant = quadrantOf(parts[0].Text);
  const int32_t column = RomanToInt(parts[1].Text);
  const int32_t row = IntegerOr0(parts[2].Text);
  const int32_t section = parts.size() > 3 && parts[2].Dashed ? IntegerOr0(parts[3].Text) : 0;
  return GetMapByQXRS(quadrant, column, row, section);
}

TMap_SK* TMaps_SK::GetMapByXY(double aX, double aY) {
  if (TMap_SK* actual = FActualMap.Get(); actual && actual->IsHitByXY(aX, aY, 0)) {
    if (FSections) actual->SectionByXY(aX, aY);
    return actual;
  }
  FActualMap = nullptr;
  // Rectangles of the set, quadrant and column rule out whole branches before the exact test of a
  // sheet's quadrangle. They must be up to date, so run UpdateAll after corners have changed, or a
  // sheet may be missed.
  if (!PointIsInside(aX, aY)) return nullptr;
  for (int q = 0; q < Count(); ++q) {
    auto* quadrant = As<TRectEntity>(At(q));
    if (!quadrant || !quadrant->PointIsInside(aX, aY)) continue;
    for (int c = 0; c < quadrant->Count(); ++c) {
      auto* column = As<TRectEntity>(quadrant->At(c));
      if (!column || !column->PointIsInside(aX, aY)) continue;
      for (int i = 0; i < column->Count(); ++i) {
        auto* sheet = As<TMap_SK>(column->At(i));
        if (!sheet || !sheet->IsHitByXY(aX, aY, 0)) continue;
        // Only with FSections on is the section worked out; otherwise the sheet keeps the one it
        // had until ResetSections clears it.
        if (FSections) sheet->SectionByXY(aX, aY);
        FActualMap = sheet;
        return sheet;
      }
    }
  }
  return nullptr;
}

// --- TInterpretMap_SK -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretMap_SK, TRectInterpret, "MapSK") {
  using T = TInterpretMap_SK;
  b.FieldBoolean<&T::FShowSections>("ShowSections");
  b.FieldInteger<&T::FColor>("Color");
  b.FieldInteger<&T::FSectionsColor>("SectionsColor");
  b.FieldBoolean<&T::FNoSelect>("NoSelect");
}

bool TInterpretMap_SK::QProcessBefore(TElement* element) { return IsItsClass(element); }

bool TInterpretMap_SK::IsItsClass(TElement* element) {
  // The class is compared exactly, so elements of derived classes are not drawn by this
  // interpreter. Process also relies on it: what is not a TMaps_SK must be a TMap_SK, which allows
  // its static_cast.
  return element && (element->ClassType() == &TMaps_SK::StaticClass() ||
                     element->ClassType() == &TMap_SK::StaticClass());
}

void TInterpretMap_SK::Process(TElement* element) {
  TDevice* device = GetDevice();
  if (!device || !IsItsClass(element)) return;
  // For a set only the highlight of its actual sheet is drawn, as a red area, and FNoSelect turns
  // that off.
  if (auto* set = As<TMaps_SK>(element)) {
    TMap_SK* actual = set->GetActualMap();
    if (FNoSelect || !actual) return;
    auto* area = new TAreaElement;
    area->AddXY(actual->FX1, actual->FY1);
    area->AddXY(actual->FX2, actual->FY2);
    area->AddXY(actual->FX3, actual->FY3);
    area->AddXY(actual->FX4, actual->FY4);
    // The first corner is repeated to close the ring.
    area->AddXY(actual->FX1, actual->FY1);
    TBrush brush;
    brush.Color = clRed;
    device->SetBrush(brush);
    TPen pen;
    // An invisible pen leaves the fill without an outline of its own.
    pen.Style = psClear;
    device->SetPen(pen);
    device->Polygon(area);
    DestroyElement(area);
    return;
  }
  auto* sheet = static_cast<TMap_SK*>(element);
  // Sheets that do not reach into the drawn rectangle are left out before any line is computed.
  if (!sheet->IsOverRegion(FRect.MinX, FRect.MinY, FRect.MaxX, FRect.MaxY)) return;
  const TDoubleCoord p1{sheet->FX1, sheet->FY1}, p2{sheet->FX2, sheet->FY2},
      p3{sheet->FX3, sheet->FY3}, p4{sheet->FX4, sheet->FY4};
  auto line = [device](TDoubleCoord a, TDoubleCoord b) {
    device->MoveTo(a.X, a.Y);
    device->LineTo(b.X, b.Y);
  };
  TPen pen;
  if (FShowSections) {
    pen.Color = FSectionsColor;
    device->SetPen(pen);
    // Three lines one way and four the other give the 4 by 5 division of CreateSection, with the
    // same fractions of the sides.
    for (int i = 1; i <= 3; ++i) line(PointAlong(p1, p2, i / 4.0), PointAlong(p4, p3, i / 4.0));
    for (int j = 1; j <= 4; ++j) line(PointAlong(p1, p4, j / 5.0), PointAlong(p2, p3, j / 5.0));
  }
  // The outline comes after the section lines, so its colour stays on top where they meet the
  // border.
  pen.Color = FColor;
  device->SetPen(pen);
  device->MoveTo(p1.X, p1.Y);
  device->LineTo(p2.X, p2.Y);
  device->LineTo(p3.X, p3.Y);
  device->LineTo(p4.X, p4.Y);
  device->LineTo(p1.X, p1.Y);
}

void RegisterCadastreSheetClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMap_SK::StaticClass());
  RegisterElementClass(&TMaps_SK::StaticClass());
  RegisterElementClass(&TInterpretMap_SK::StaticClass());
}

} // namespace kuv
