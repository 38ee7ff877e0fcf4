// The national map sheets: the node table of the 1:200 000 sheets, quarters and cells, names,
// the sheet of a point, the grid drawing and the rotated map space.
#include "mapsheets/sheets/national_sheets.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/plane_geometry.h"
#include "mapsheets/sheets/sheet_corners.h"
#include "model/class_registry.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

#include <cmath>
#include <string_view>

namespace kuv {

namespace {

// The S-JTSK grid nodes (X, Y) of the 1:200 000 sheet corners, by node
// number; zeros stand for nodes that no sheet uses and for node 17, which
// the table lacks.
struct TNode {
  // Both values are positive and X comes first; Corners200 swaps and negates them to get model
  // coordinates.
  double X, Y;
};
// The index is the node number. Sheet n has its corners at nodes n, n + 1, n + 10 and n + 11, so
// the last entry, 46, is the south-east corner of sheet 35. Keep the zero rows, because removing
// one would shift every later node.
constexpr TNode kNodes[47] = {
    {0, 0},
    {909652.431, 898025.984},
    {924005.96, 805128.319},
    {936890.985, 712015.612},
    {948304.295, 618711.076},
    {958243.045, 525237.972},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {984669.564, 910223.928},
    {999206.329, 816140.335},
    {1012255.843, 721838.956},
    {1023814.856, 627343.298},
    {1033880.484, 532676.92},
    {1042450.217, 437863.421},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {1059686.696, 922421.873},
    {1074406.698, 827152.352},
    {1087620.702, 731662.299},
    {1099325.417, 635975.52},
    {1109517.92, 540115.869},
    {1118195.676, 444107.241},
    {1125356.52, 347973.572},
    {0, 0},
    {0, 0},
    {0, 0},
    {1134703.829, 934619.816},
    {1149607.067, 838164.368},
    {1162985.561, 741485.642},
    {1174835.977, 644607.742},
    {1185155.36, 547554.817},
    {1193941.137, 450351.061},
    {1201191.119, 353020.707},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {1224807.436, 849176.384},
    {1238350.418, 751308.986},
    {1250346.538, 653239.964},
    {1260792.797, 554993.765},
    {1269686.596, 456594.881},
};

// The range test comes first so that the table is not read outside its 47 entries. A node counts
// as given when either coordinate is nonzero.
bool nodeGiven(int n) { return n > 0 && n < 47 && (kNodes[n].X != 0 || kNodes[n].Y != 0); }

TDoubleCoord mid(TDoubleCoord a, TDoubleCoord b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// A start past the end yields an empty part, which raises ENelpa just as text that is not a number
// does. substr cuts the count at the end of the text, so a shorter rest is still converted.
int32_t digits(const std::string& text, size_t from, size_t count) {
  const std::string part = from < text.size() ? text.substr(from, count) : std::string();
  int32_t value = 0;
  if (part.empty() || !TryStrToInt32Text(part, value))
    throw ENelpa("'" + part + "' is not a valid integer value");
  return value;
}

std::string twoDigits(int32_t value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

} // namespace

// --- TMapsZM --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMapsZM, TRectEntity, "NationalSheets") {
  using T = TMapsZM;
  b.FieldInteger<&T::FColor>("Color");
  b.FieldFloat<&T::FPenWidth>("PenWidth");
  b.FieldEnumeration<&T::FPenStyle>("PenStyle", &PenStyleNames());
  b.FieldInteger<&T::FScale>("Scale");
  // The setters of the lower levels check the level above, so the numbers take effect only when
  // assigned from 1:200 000 downwards; Map25 and Map10 both depend on Map50.
  b.Integer<&T::GetMap200, &T::SetMap200>("Map200");
  b.Integer<&T::GetMap100, &T::SetMap100>("Map100");
  b.Integer<&T::GetMap50, &T::SetMap50>("Map50");
  b.Integer<&T::GetMap25, &T::SetMap25>("Map25");
  b.Integer<&T::GetMap10, &T::SetMap10>("Map10");
  b.Float<&T::GetZMCenterX, nullptr>("ZMCenterX").Stored(false);
  b.Float<&T::GetZMCenterY, nullptr>("ZMCenterY").Stored(false);
  b.Float<&T::GetAngle, nullptr>("Angle").Stored(false);
  b.String<&T::GetMapName, &T::SetMapName>("MapName").Stored(false);
}

TMapsZM::TMapsZM() {
  // The loop must end on a number that is not a sheet: SetMap200(58) leaves FMap200 at 0, so
  // nothing is selected afterwards, though F200 still holds the last corners computed.
  for (int32_t n = 1; n <= 58; ++n) {
    SetMap200(n);
    if (!HasCorners200(FMap200)) continue;
    for (const TDoubleCoord& c : F200) GetRect()->UpdateByXY(c.X, c.Y);
  }
}

bool TMapsZM::IsValidMap200(int32_t number) {
  switch (number) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
  case 16:
  case 21:
  case 22:
  case 23:
  case 24:
  case 25:
  case 26:
  case 32:
  case 33:
  case 34:
  case 35:
    return true;
  default:
    return false;
  }
}

// All four nodes must be given. Sheet 16 needs nodes 16, 17, 26 and 27 and fails on 17, although
// IsValidMap200 accepts it.
bool TMapsZM::HasCorners200(int32_t number) {
  return IsValidMap200(number) && nodeGiven(number) && nodeGiven(number + 1) &&
         nodeGiven(number + 10) && nodeGiven(number + 11);
}

bool TMapsZM::Corners200(int32_t number, TCorners& corners) {
  if (!HasCorners200(number)) return false;
  const int nodes[4] = {number, number + 1, number + 10, number + 11};
  // Table X grows southwards and Y westwards, so the model point is (-Y, -X). Node 1 becomes
  // (-898025.984, -909652.431), the north-west corner of sheet 1.
  for (int i = 0; i < 4; ++i) corners[i] = {-kNodes[nodes[i]].Y, -kNodes[nodes[i]].X};
  return true;
}

// Quarters run 1 north-west, 2 north-east, 3 south-west, 4 south-east. The centre o is the mean of
// the four corners, and neighbouring quarters share the same midpoints, so no gap opens between
// them. The result keeps the corner order of its input and can be quartered again.
TMapsZM::TCorners TMapsZM::Quarter(const TCorners& c, int k) {
  const TDoubleCoord m12 = mid(c[0], c[1]), m13 = mid(c[0], c[2]), m24 = mid(c[1], c[3]),
                     m34 = mid(c[2], c[3]), o = mid(m12, m34);
  switch (k) {
  case 1:
    return {c[0], m12, m13, o};
  case 2:
    return {m12, c[1], o, m24};
  case 3:
    return {m13, o, c[2], m34};
  default:
    return {o, m24, m34, c[3]};
  }
}

// Cells are numbered row by row from the north-west, five to a row. Cell 7 gives j = 2 and t = 1,
// the second column of the second row; cell 5 gives j = 5 and t = 0, which is why a remainder of 0
// is turned into 5. The column sides join matching fifths of the north and south edges, and the
// row is then cut from those sides.
TMapsZM::TCorners TMapsZM::Cell(const TCorners& c, int n) {
  const int j = n % 5 == 0 ? 5 : n % 5;
  const int t = (n - 1) / 5;
  auto north = [&](int i) { return PointAlong(c[0], c[1], i / 5.0); };
  auto south = [&](int i) { return PointAlong(c[2], c[3], i / 5.0); };
  const TDoubleCoord nw = north(j - 1), sw = south(j - 1), ne = north(j), se = south(j);
  return {PointAlong(nw, sw, t / 5.0), PointAlong(ne, se, t / 5.0),
          PointAlong(nw, sw, (t + 1) / 5.0), PointAlong(ne, se, (t + 1) / 5.0)};
}

bool TMapsZM::Holds(const TCorners& corners, double x, double y) {
  return PointInQuadrangle(x, y, corners.data());
}

TDoubleRect TMapsZM::Box(const TCorners& corners) {
  // The box starts at the first corner, not at zero: the sheet coordinates are negative, so a zero
  // start would stretch it to the origin.
  TDoubleRect box{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TDoubleCoord& c : corners) {
    box.MinX = std::min(box.MinX, c.X);
    box.MinY = std::min(box.MinY, c.Y);
    box.MaxX = std::max(box.MaxX, c.X);
    box.MaxY = std::max(box.MaxY, c.Y);
  }
  return box;
}

// The numbers of the lower levels are not cleared or recomputed here, so set them again after a
// change of sheet. For sheet 16 the number is accepted but F200 keeps its former corners, so test
// HasCorners200 before using them.
void TMapsZM::SetMap200(int32_t value) {
  FMap200 = 0;
  if (!IsValidMap200(value)) return;
  FMap200 = value;
  Corners200(value, F200);
}

void TMapsZM::SetMap100(int32_t value) {
  FMap100 = 0;
  // The test is for corners and not just for a valid number; with sheet 16 selected, F200 would
  // still describe an earlier sheet and the quarter would be cut from that.
  if (!HasCorners200(FMap200) || value < 1 || value > 4) return;
  FMap100 = value;
  F100 = Quarter(F200, value);
}

void TMapsZM::SetMap50(int32_t value) {
  FMap50 = 0;
  if (FMap100 < 1 || FMap100 > 4 || value < 1 || value > 4) return;
  FMap50 = value;
  F50 = Quarter(F100, value);
}

void TMapsZM::SetMap25(int32_t value) {
  FMap25 = 0;
  if (FMap50 < 1 || FMap50 > 4 || value < 1 || value > 4) return;
  FMap25 = value;
  F25 = Quarter(F50, value);
}

// Cells are cut from the 1:50 000 sheet, as are the 1:25 000 quarters, so Map10 and Map25 do not
// depend on each other.
void TMapsZM::SetMap10(int32_t value) {
  FMap10 = 0;
  if (FMap50 < 1 || FMap50 > 4 || value < 1 || value > 25) return;
  FMap10 = value;
  F10 = Cell(F50, value);
}

// With numbers 12, 3, 4 and cell 5, Scale 10000 builds "12", "-3", "4" and "-05", giving 12-34-05.
// A level with nothing selected shows as 0.
std::string TMapsZM::GetMapName() const {
  if (!IsValidMap200(FMap200)) return {};
  std::string name = twoDigits(FMap200);
  if (FScale < 200000) name += "-" + std::to_string(FMap100);
  if (FScale < 100000) name += std::to_string(FMap50);
  if (FScale == 25000)
    name += std::to_string(FMap25);
  else if (FScale == 10000)
    name += "-" + twoDigits(FMap10);
  return name;
}

void TMapsZM::SetMapName(const std::string& value) {
  FScale = 10000;
  // Characters 0-1, 3, 4 and 6-7 are read and the separators between them skipped. The order
  // matters, since each setter checks the level above. A number that converts but is out of range
  // does not raise: it leaves its level, and those below it, at 0.
  SetMap200(digits(value, 0, 2));
  SetMap100(digits(value, 3, 1));
  SetMap50(digits(value, 4, 1));
  SetMap10(digits(value, 6, 2));
}

std::string TMapsZM::GetNameByCoords(double x, double y) {
  // Sheet 35 is the highest number. When no sheet holds the point, the cursor stays on the last
  // one tried.
  for (int32_t n = 1; n <= 35; ++n) {
    if (!HasCorners200(n)) continue;
    SetMap200(n);
    if (!Holds(F200, x, y)) continue;
    if (FScale > 100000) return GetMapName();
    // The corners are taken by reference to the very member that the setter rewrites, so Holds
    // tests the new sheet on each turn; a copy would test the same corners every time. The lowest
    // number wins when several hold the point.
    auto firstHolding = [&](int last, void (TMapsZM::*set)(int32_t), const TCorners& corners) {
      for (int k = 1; k <= last; ++k) {
        (this->*set)(k);
        if (Holds(corners, x, y)) return true;
      }
      return false;
    };
    if (!firstHolding(4, &TMapsZM::SetMap100, F100)) return {};
    if (FScale > 50000) return GetMapName();
    if (!firstHolding(4, &TMapsZM::SetMap50, F50)) return {};
    if (FScale == 25000) return firstHolding(4, &TMapsZM::SetMap25, F25) ? GetMapName() : "";
    if (FScale == 10000) return firstHolding(25, &TMapsZM::SetMap10, F10) ? GetMapName() : "";
    // Scale 50000 ends here, as does any smaller value other than 25000 and 10000, with the name
    // down to the 1:50 000 sheet.
    return GetMapName();
  }
  return {};
}

const TMapsZM::TCorners& TMapsZM::levelCorners() const {
  if (FScale == 10000) return F10;
  if (FScale == 25000) return F25;
  return F50;
}

double TMapsZM::GetXCorn(int aIndex) const {
  return aIndex >= 1 && aIndex <= 4 ? levelCorners()[aIndex - 1].X : 0;
}

double TMapsZM::GetYCorn(int aIndex) const {
  return aIndex >= 1 && aIndex <= 4 ? levelCorners()[aIndex - 1].Y : 0;
}

double TMapsZM::GetZMCenterX() const {
  return (GetXCorn(1) + GetXCorn(2) + GetXCorn(3) + GetXCorn(4)) / 4;
}

double TMapsZM::GetZMCenterY() const {
  return (GetYCorn(1) + GetYCorn(2) + GetYCorn(3) + GetYCorn(4)) / 4;
}

double TMapsZM::GetAngle() const {
  return DirectionAngle(GetXCorn(4) - GetXCorn(3), GetYCorn(4) - GetYCorn(3));
}

// --- TInterpretZM ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretZM, TInterpret, "NationalSheets") {}

void TInterpretZM::DoIt() {
  TDevice* device = GetDevice();
  // The rectangle is valid only during the pass. Without a projection it is all zeros, which does
  // no harm because Process then returns before using it.
  FPassRect =
      device && device->GetProjection() ? device->GetProjection()->GetModelView() : TDoubleRect{};
  TInterpret::DoIt();
  FPassRect = {};
}

bool TInterpretZM::QProcessBefore(TElement* element) {
  // This compares the exact class, so an element of a class derived from TMapsZM does not pass.
  return element && element->ClassType() == &TMapsZM::StaticClass();
}

bool TInterpretZM::IsItsClass(TElement* element) { return As<TMapsZM>(element) != nullptr; }

// Boxes that only touch count as overlapping. As the sheets are tilted, a box can meet the view
// while its sheet does not; that costs a needless outline but never drops a visible sheet.
bool TInterpretZM::overlaps(const TMapsZM::TCorners& corners) const {
  const TDoubleRect box = TMapsZM::Box(corners);
  return box.MinX <= FPassRect.MaxX && FPassRect.MinX <= box.MaxX && box.MinY <= FPassRect.MaxY &&
         FPassRect.MinY <= box.MaxY;
}

void TInterpretZM::drawQuadrangle(const TMapsZM::TCorners& c) {
  TDevice* device = GetDevice();
  device->MoveTo(c[0].X, c[0].Y);
  // The corners are stored row by row, so the outline visits 0, 1, 3, 2 and 0; array order would
  // draw the diagonals.
  device->LineTo(c[1].X, c[1].Y);
  device->LineTo(c[3].X, c[3].Y);
  device->LineTo(c[2].X, c[2].Y);
  device->LineTo(c[0].X, c[0].Y);
}

void TInterpretZM::Process(TElement* element) {
  TDevice* device = GetDevice();
  auto* zm = As<TMapsZM>(element);
  if (!zm || !device || !device->GetProjection()) return;
  const double viewScale = device->GetProjection()->GetScale();
  if (viewScale > 8000000) return;
  TPen pen;
  pen.Style = zm->FPenStyle;
  pen.Color = zm->FColor;
  pen.Mode = pmCopy;
  device->SetPen(pen);
  device->SetPenWidth(zm->FPenWidth);
  // Zero is outside the range of each setter, so these calls clear the numbers and leave the
  // corners alone.
  zm->SetMap100(0);
  zm->SetMap50(0);
  zm->SetMap25(0);
  zm->SetMap10(0);
  for (int32_t n = 1; n <= 35; ++n) {
    if (!TMapsZM::HasCorners200(n)) continue;
    zm->SetMap200(n);
    if (!overlaps(zm->Corners200())) continue;
    drawQuadrangle(zm->Corners200());
    // Each finer level needs both a Scale that asks for it and a close enough view. With Scale
    // 10000 and a view at 1:500 000, the sheets down to 1:50 000 are drawn but not the cells,
    // which need a view scale below 400000. A sheet outside the view skips all its subdivisions.
    if (zm->FScale <= 100000 && viewScale < 4000000) {
      for (int q = 1; q <= 4; ++q) {
        zm->SetMap100(q);
        if (!overlaps(zm->Corners100())) continue;
        drawQuadrangle(zm->Corners100());
        if (zm->FScale > 50000 || viewScale >= 2000000) continue;
        for (int s = 1; s <= 4; ++s) {
          zm->SetMap50(s);
          if (!overlaps(zm->Corners50())) continue;
          drawQuadrangle(zm->Corners50());
          if (zm->FScale == 25000 && viewScale < 1000000) {
            for (int k = 1; k <= 4; ++k) {
              zm->SetMap25(k);
              if (overlaps(zm->Corners25())) drawQuadrangle(zm->Corners25());
            }
          } else if (zm->FScale == 10000 && viewScale < 400000) {
            for (int k = 1; k <= 25; ++k) {
              zm->SetMap10(k);
              if (overlaps(zm->Corners10())) drawQuadrangle(zm->Corners10());
            }
          }
        }
      }
    }
    // SetMap200 does not clear the quarter number, so it is cleared before the cursor moves to the
    // next sheet.
    zm->SetMap100(0);
  }
}

// --- TZMSpace -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TZMSpace, TMapSpace, "NationalSheets") {
  using T = TZMSpace;
  // SetAngle has an empty body, so assigning Angle changes nothing; the value comes from the south
  // edge of the cursor's sheet.
  b.Float<&T::GetAngle, &T::SetAngle>("Angle").Stored(false);
  b.Float<&T::GetRAngle, nullptr>("RAngle").Stored(false);
  b.Object<TMapsZM, &T::GetZM, &T::SetZM>("ZM").Stored(false);
}

// Reading the cursor may create the child, so even the getters built on this can change the
// element. The callers allow for nil.
TMapsZM* TZMSpace::GetZM() {
  return As<TMapsZM>(FindOrCreateElementName(&TMapsZM::StaticClass(), "ZM"));
}

void TZMSpace::SetZM(TMapsZM* value) {
  TMapsZM* own = GetZM();
  if (!value || !own || value == own) return;
  // The numbers go through the setters from the top level down, so the corners are computed anew
  // in the own cursor. The other order would have the lower numbers checked against the old sheet.
  own->SetScale(value->FScale);
  own->SetMap200(value->FMap200);
  own->SetMap100(value->FMap100);
  own->SetMap50(value->FMap50);
  own->SetMap25(value->FMap25);
  own->SetMap10(value->FMap10);
  own->FColor = value->FColor;
  own->FPenWidth = value->FPenWidth;
  own->FPenStyle = value->FPenStyle;
}

double TZMSpace::GetScale() {
  TMapsZM* zm = GetZM();
  return zm ? zm->FScale : 0;
}

void TZMSpace::SetScale(double value) {
  TMapsZM* zm = GetZM();
  if (!zm) return;
  const double rounded = std::nearbyint(value); // the default rounding: halves to even
  // The range is tested before the cast, because converting a double that does not fit int32_t is
  // undefined. Values outside it give 0, and so does NaN, which fails both comparisons.
  zm->SetScale(rounded >= -2147483648.0 && rounded <= 2147483647.0 ? static_cast<int32_t>(rounded)
                                                                   : 0);
}

double TZMSpace::GetAngle() {
  TMapsZM* zm = GetZM();
  return zm ? zm->GetAngle() : 0;
}

void RegisterNationalSheetClasses() {
  // The flag makes repeated calls harmless: the classes are registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMapsZM::StaticClass());
  RegisterElementClass(&TInterpretZM::StaticClass());
  RegisterElementClass(&TZMSpace::StaticClass());
}

} // namespace kuv
