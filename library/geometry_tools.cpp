// Script library: geometry tools (the part of a feature at a point, the normal direction of a
// line, reversing a line, plain areas) and point conversions between WGS84, S-JTSK and
// Gauss-Krüger.
#include "library/geometry_tools.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/gauss_krueger.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/wgs84_jtsk.h"
#include "platform/number_text.h"

#include <cmath>

namespace kuv {

namespace {

// The polyline of the input: itself, or the geometry of a feature; nil otherwise.
TPolyLineElement* inputLine(TElement* input) {
  // A feature is unwrapped to its geometry first; one whose geometry is not a polyline yields nil,
  // which callers test before they touch the line.
  if (auto* feature = As<TGeometryElement>(input))
    return As<TPolyLineElement>(feature->GetGeometry());
  return As<TPolyLineElement>(input);
}

} // namespace

// --- TGetSimpleGeometryByXY, TLineAngleAtXY ----------------------------------------------------

KUV_IMPLEMENT_CLASS(TGetSimpleGeometryByXY, TTool, "t_PexPro1") {
  using T = TGetSimpleGeometryByXY;
  b.FieldFloat<&T::FX>("X");
  b.FieldFloat<&T::FY>("Y");
  b.FieldFloat<&T::FTolerance>("Tolerance");
}

// Shared by the two tools that take a point and a tolerance, so that positions 0, 1 and 2 mean the
// same in both. Other numbers give an empty name.
static std::string xyToleranceName(int32_t number) {
  static const char* const names[] = {"X", "Y", "Tolerance"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

std::string TGetSimpleGeometryByXY::NumberToPropertyName(int32_t number) {
  return xyToleranceName(number);
}

void TGetSimpleGeometryByXY::DoIt() {
  // Cleared first, so that an input that is not a feature leaves nil and not the output of an
  // earlier run.
  SetOutput(nullptr);
  if (auto* feature = As<TGeometryElement>(GetInput()))
    SetOutput(feature->GetSimpleGeometryByXY(FX, FY, FTolerance));
}

KUV_IMPLEMENT_CLASS(TLineAngleAtXY, TResultTool, "t_PexPro1") {
  using T = TLineAngleAtXY;
  b.FieldFloat<&T::FX>("X");
  b.FieldFloat<&T::FY>("Y");
  b.FieldFloat<&T::FTolerance>("Tolerance");
}

std::string TLineAngleAtXY::NumberToPropertyName(int32_t number) { return xyToleranceName(number); }

void TLineAngleAtXY::DoIt() {
  FResult = "0";
  TPolyLineElement* line = inputLine(GetInput());
  if (!line) return;
  // The raised value is written back into the property. The distance test below is strict, so a
  // Tolerance of 0 would match nothing, not even a point exactly on the line.
  if (FTolerance < 0.001) FTolerance = 0.001;
  const int count = line->GetCoordsCount();
  // Segments are tried in vertex order and the first hit ends the search, even if a later one is
  // nearer. With fewer than two vertices there is no segment and the result stays "0".
  for (int i = 0; i + 1 < count; ++i) {
    const double x1 = line->GetX(i), y1 = line->GetY(i);
    const double x2 = line->GetX(i + 1), y2 = line->GetY(i + 1);
    bool onSegment = false;
    double fx = 0, fy = 0, distance = 0;
    ProjectPointOnLine(FX, FY, x1, y1, x2, y2, onSegment, fx, fy, distance);
    // The distance alone would also accept a point close to the line's extension beyond an end,
    // hence the box test on the projected point.
    if (PointInSegmentBox(fx, fy, x1, y1, x2, y2) && distance < FTolerance) {
      // Adds a quarter turn in radians: a direction of 1 gives about 2.5708. The sum is not
      // brought back into a fixed range.
      FResult = FloatToStrGeneral(DirectionAngle(x2 - x1, y2 - y1) + 1.5707963267948966);
      return;
    }
  }
}

// --- TLineSwapDirection, TGetAreaElement -------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLineSwapDirection, TResultTool, "t_PexPro1") {}

void TLineSwapDirection::DoIt() {
  FResult = "0";
  TPolyLineElement* line = inputLine(GetInput());
  if (!line) return;
  // Reversed in place: the vertices keep their owner links as they are.
  for (int i = 0, j = line->Count() - 1; i < j; ++i, --j) line->ExchangeElementsIndex(i, j);
  // An area stores with its line a flag for the direction in which it runs through it. The
  // vertices now run the other way, so the flag has to be inverted too, or the area's boundary
  // would no longer join up. Owners of other kinds are passed over.
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    auto* area = As<TPolyLineAreaElement>(line->GetOwnerEntity(i));
    if (!area) continue;
    const int index = area->IndexOf(line);
    if (index >= 0) area->SetOrigin(index, !area->GetOrigin(index));
  }
  line->CalculateLabelProps();
  FResult = "1";
}

KUV_IMPLEMENT_CLASS(TGetAreaElement, TTool, "t_PexPro1") {}

void TGetAreaElement::DoIt() {
  SetOutput(nullptr);
  if (auto* area = As<TPolyLineAreaElement>(GetInput())) SetOutput(area->CreateAreaElement());
}

// --- point conversions -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TWGS84toJTSK, TTool, "t_PexPro1") {
  using T = TWGS84toJTSK;
  b.Object<T2DCoordinate, &T::GetCoord, &T::SetCoord>("Coord");
  b.FieldFloat<&T::FLatitude>("Latitude");
  b.FieldFloat<&T::FLongitude>("Longitude");
}

T2DCoordinate* TWGS84toJTSK::GetCoord() const {
  return As<T2DCoordinate>(TElement::FromHandle(FCoord));
}
// Nil is stored as handle 0, the field's initial value, so setting nil equals never having set
// Coord.
void TWGS84toJTSK::SetCoord(T2DCoordinate* value) { FCoord = value ? value->Handle() : 0; }

std::string TWGS84toJTSK::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"Latitude", "Longitude", "Coord"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

namespace {

// Step 1 of every conversion: a coordinate input becomes Coord; without
// one, a Coord held before stays, else a new coordinate is made.
template <class Tool> T2DCoordinate* coordOf(Tool* tool, bool& fromInput) {
  // A template because the two tool classes that call it have only bases without a Coord in
  // common. fromInput tells the caller whether the coordinate brings source values or merely
  // receives the result.
  auto* coord = As<T2DCoordinate>(tool->GetInput());
  fromInput = coord != nullptr;
  if (!coord) coord = tool->GetCoord();
  // The new coordinate is stored in the tool below, so a second run without input reuses it for as
  // long as it exists.
  if (!coord) coord = new T2DCoordinate;
  tool->SetCoord(coord);
  tool->SetOutput(coord);
  return coord;
}

} // namespace

bool TWGS84toJTSK::convert(double& x, double& y) {
  TDoubleCoord point;
  const bool ok = Wgs84ToJtsk(FLatitude, FLongitude, point);
  // The point holds the national Y (westing) first, as internal X does.
  x = -point.X;
  // Both signs change: a national point (740000, 1040000) becomes (-740000, -1040000).
  // TJTSKtoWGS84::convert negates again to undo this.
  y = -point.Y;
  return ok;
}

void TWGS84toJTSK::DoIt() {
  bool fromInput = false;
  T2DCoordinate* coord = coordOf(this, fromInput);
  if (fromInput) {
    // X is read as latitude and Y as longitude, before the same object is overwritten with the
    // result. A second run on the same input would therefore take the converted values for
    // degrees.
    FLatitude = coord->GetX();
    FLongitude = coord->GetY();
  }
  double x = 0, y = 0;
  const bool ok = convert(x, y);
  // Whatever convert left behind on failure is dropped; Error tells this (0, 0) from a converted
  // one.
  if (!ok) x = y = 0;
  coord->SetX(x);
  coord->SetY(y);
  SetError(ok ? 0 : 1);
}

KUV_IMPLEMENT_CLASS(TWGS84toGK, TWGS84toJTSK, "t_PexPro1") {}

bool TWGS84toGK::convert(double& x, double& y) {
  double northing = 0, easting = 0;
  GeographicToGaussKrueger(FLatitude, FLongitude, northing, easting);
  x = easting;
  y = northing;
  // No status is taken from the transformation, so a value that is not finite is the sign of
  // failure.
  return std::isfinite(x) && std::isfinite(y);
}

KUV_IMPLEMENT_CLASS(TJTSKtoWGS84, TTool, "t_PexPro1") {
  using T = TJTSKtoWGS84;
  b.Object<T2DCoordinate, &T::GetCoord, &T::SetCoord>("Coord");
  // X and Y go through setters, not plain fields, so that assigning either one also raises FXYSet.
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
}

T2DCoordinate* TJTSKtoWGS84::GetCoord() const {
  return As<T2DCoordinate>(TElement::FromHandle(FCoord));
}
void TJTSKtoWGS84::SetCoord(T2DCoordinate* value) { FCoord = value ? value->Handle() : 0; }
// Even setting 0 counts as giving the point, and the mark stays for later runs. With only X set, Y
// keeps its former value, at first 0.
void TJTSKtoWGS84::SetX(double value) {
  FX = value;
  FXYSet = true;
}
void TJTSKtoWGS84::SetY(double value) {
  FY = value;
  FXYSet = true;
}

std::string TJTSKtoWGS84::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"X", "Y", "Coord"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

bool TJTSKtoWGS84::convert(double x, double y, double& latitude, double& longitude) {
  return JtskToWgs84({-x, -y}, latitude, longitude);
}

void TJTSKtoWGS84::DoIt() {
  bool fromInput = false;
  T2DCoordinate* coord = coordOf(this, fromInput);
  double x = FX, y = FY;
  // Once X or Y was set, an input coordinate is only the place for the result and its own values
  // are ignored.
  if (fromInput && !FXYSet) {
    x = coord->GetX();
    y = coord->GetY();
  }
  double latitude = 0, longitude = 0;
  const bool ok = convert(x, y, latitude, longitude);
  if (!ok) latitude = longitude = 0;
  // Latitude goes into X and longitude into Y, the order in which TWGS84toJTSK reads its input.
  coord->SetX(latitude);
  coord->SetY(longitude);
  SetError(ok ? 0 : 1);
}

KUV_IMPLEMENT_CLASS(TGKtoWGS84, TJTSKtoWGS84, "t_PexPro1") {}

bool TGKtoWGS84::convert(double x, double y, double& latitude, double& longitude) {
  // The northing comes first here, while X holds the easting, hence the swapped arguments.
  GaussKruegerToGeographic(y, x, latitude, longitude);
  return std::isfinite(latitude) && std::isfinite(longitude);
}

} // namespace kuv
