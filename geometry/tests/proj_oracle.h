// PROJ as the oracle of the coordinate conversions: transformations built from pipeline strings,
// and the grid of the territory they are compared on.
#pragma once

#include <proj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv::test {

// WGS84 longitude and latitude in degrees to S-JTSK by PROJ's Křovák, with
// the datum change of the conversions under test (towgs84 570.69, 85.69,
// 462.84, 4.99821, 1.58676, 5.2611, 3.543). PROJ's Křovák gives the
// negated S-JTSK values (-Y, -X).
inline const char* const kProjWgs84ToKrovak =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
    " +step +proj=cart +ellps=WGS84"
    " +step +inv +proj=helmert +x=570.69 +y=85.69 +z=462.84 +rx=4.99821 +ry=1.58676"
    " +rz=5.2611 +s=3.543 +convention=position_vector"
    " +step +inv +proj=cart +ellps=bessel +step +proj=krovak +ellps=bessel";

// Bessel longitude and latitude in degrees to S-JTSK (negated, as above).
inline const char* const kProjBesselToKrovak =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
    " +step +proj=krovak +ellps=bessel";

// Transverse Mercator on Bessel as the Gauss-Krüger system has it:
// longitude and latitude in degrees to easting and northing.
inline const char* const kProjGaussKrueger =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
    " +step +proj=tmerc +ellps=bessel +lat_0=0 +lon_0=16.33333333333333 +k=1"
    " +x_0=85.203 +y_0=-4999934.494";

struct TGeoPoint {
  double Latitude, Longitude;
};

// The territory's grid: 48.5..51.1 N by 12..19 E in steps of 0.05 degrees.
inline const std::vector<TGeoPoint>& TerritoryGrid() {
  static const std::vector<TGeoPoint> grid = [] {
    std::vector<TGeoPoint> points;
    for (int i = 0; i <= 52; ++i)
      for (int j = 0; j <= 140; ++j) points.push_back({48.5 + 0.05 * i, 12 + 0.05 * j});
    return points;
  }();
  return grid;
}

// One PROJ transformation with its own context, freed with the object.
class TProjOracle {
public:
  explicit TProjOracle(const std::string& definition)
      : FContext(proj_context_create()), FPJ(proj_create(FContext, definition.c_str())) {}
  ~TProjOracle() {
    if (FPJ) proj_destroy(FPJ);
    proj_context_destroy(FContext);
  }
  TProjOracle(const TProjOracle&) = delete;
  TProjOracle& operator=(const TProjOracle&) = delete;

  bool Valid() const { return FPJ != nullptr; }
  // (x, y) through the transformation, forward or inverse.
  void Trans(bool forward, double x, double y, double& outX, double& outY) const {
    PJ_COORD c = proj_coord(x, y, 0, 0);
    c = proj_trans(FPJ, forward ? PJ_FWD : PJ_INV, c);
    outX = c.xy.x;
    outY = c.xy.y;
  }

private:
  PJ_CONTEXT* FContext;
  PJ* FPJ;
};

} // namespace kuv::test
