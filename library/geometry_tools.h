// Script library: geometry tools (the part of a feature at a point, the normal direction of a
// line, reversing a line, plain areas) and point conversions between WGS84, S-JTSK and
// Gauss-Krüger.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class T2DCoordinate;

// Output: the simple geometry of the input feature at (X, Y) within
// Tolerance; nil for anything else.
class TGetSimpleGeometryByXY : public TTool {
  KUV_CLASS(TGetSimpleGeometryByXY)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FX = 0, FY = 0, FTolerance = 0;
};

// The direction of the first segment of the input line (a polyline or a
// feature of one) that passes within Tolerance (at least 0.001) of (X, Y),
// turned by a right angle; "0" when none.
class TLineAngleAtXY : public TResultTool {
  KUV_CLASS(TLineAngleAtXY)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  double FX = 0, FY = 0, FTolerance = 0;
};

// Reverses the vertices of the input line (a polyline or a feature of one)
// and flips its orientation in every area made of lines that holds it, so
// their boundaries keep their course. "1" when done, else "0".
class TLineSwapDirection : public TResultTool {
  KUV_CLASS(TLineSwapDirection)
public:
  void DoIt() override;
};

// Output: a new plain area (owned by nobody) built from the input area of
// lines; nil for any other input.
class TGetAreaElement : public TTool {
  KUV_CLASS(TGetAreaElement)
public:
  void DoIt() override;
};

// The point conversions write their result into Coord: a coordinate given
// as input, the coordinate set before, or a new one (which the caller owns,
// as Output). Coord is referred to by handle: a freed one reads nil. Error
// is 0 on success and 1 when the conversion failed, Coord then (0, 0).

// Latitude and Longitude (degrees; from a coordinate input's X and Y) to
// S-JTSK: Coord = (-Y, -X) of the national grid.
class TWGS84toJTSK : public TTool {
  KUV_CLASS(TWGS84toJTSK)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  T2DCoordinate* GetCoord() const;
  void SetCoord(T2DCoordinate* value);
  double FLatitude = 0, FLongitude = 0;

protected:
  // Coord as the conversions find it (step 1 of every conversion).
  T2DCoordinate* takeCoord(bool readsInput);
  virtual bool convert(double& x, double& y);

private:
  uint64_t FCoord = 0;
};

// Gauss-Krüger easting and northing of Latitude and Longitude.
class TWGS84toGK : public TWGS84toJTSK {
  KUV_CLASS(TWGS84toGK)

protected:
  bool convert(double& x, double& y) override;
};

// The S-JTSK point given as internal X and Y to WGS84: Coord = (latitude,
// longitude). With a coordinate as input and X and Y never set, the point
// is taken from that coordinate.
class TJTSKtoWGS84 : public TTool {
  KUV_CLASS(TJTSKtoWGS84)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  T2DCoordinate* GetCoord() const;
  void SetCoord(T2DCoordinate* value);
  double GetX() const { return FX; }
  void SetX(double value);
  double GetY() const { return FY; }
  void SetY(double value);

protected:
  virtual bool convert(double x, double y, double& latitude, double& longitude);

private:
  uint64_t FCoord = 0;
  double FX = 0, FY = 0;
  bool FXYSet = false;
};

// Gauss-Krüger (X easting, Y northing) to WGS84.
class TGKtoWGS84 : public TJTSKtoWGS84 {
  KUV_CLASS(TGKtoWGS84)

protected:
  bool convert(double x, double y, double& latitude, double& longitude) override;
};

} // namespace kuv
