// A triangle of a terrain surface as a feature: its heights, slope and downhill direction.
#pragma once

#include "geometry/features.h"

namespace kuv {

// A feature whose area geometry's first three vertices carry heights.
// Calculate computes MinZ, MaxZ, Slope (radians) and Orientation (the
// downhill direction, radians counter-clockwise from +X, in [0, 2π)).
class TTerrainGeometryElement : public TPropertyGeometryElement {
  KUV_CLASS(TTerrainGeometryElement)
public:
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  void SetCalculate(bool value);
  double GetSlope() const { return FSlope; }
  void SetSlope(double value) { FSlope = value; }
  double GetOrientation() const { return FOrientation; }
  void SetOrientation(double value) { FOrientation = value; }
  double GetSlope_DEG() const { return FSlope * 57.29577951308232; }
  void SetSlope_DEG(double value) { FSlope = value * 0.017453292519943295; }
  double GetOrientation_DEG() const { return FOrientation * 57.29577951308232; }
  void SetOrientation_DEG(double value) { FOrientation = value * 0.017453292519943295; }
  double GetMinZ() const { return FMinZ; }
  void SetMinZ(double value) { FMinZ = value; }
  double GetMaxZ() const { return FMaxZ; }
  void SetMaxZ(double value) { FMaxZ = value; }
  double GetZ() const { return (FMinZ + FMaxZ) / 2; }

private:
  int32_t FColor = 0;
  double FSlope = 0;
  double FOrientation = 0;
  double FMinZ = 0;
  double FMaxZ = 0;
};

void RegisterTerrainTriangleClasses();

} // namespace kuv
