// The sheets of the stable cadastre: one square sheet in a local system and a local system's set
// of sheets, found by a point in local coordinates.
#pragma once

#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

// The side of a sheet in local metres (4000 fathoms of 1.896484 m).
constexpr double kSheetSide_SK = 4000 * 1.896484;

// One sheet of 4000 x 4000 fathoms, known by its place in the local system
// (quadrant, column, row) and by its four corners in the model: P1
// north-west, P2 north-east, P3 south-east, P4 south-west. Made by scripts or
// a reader and added to a TMaps_SK (NextMap), which owns it through its
// column entity. Its extent is the corners' (Update).
class TMap_SK : public TRectEntity {
  KUV_CLASS(TMap_SK)
public:
  // "VS-XII-23": quadrant text, column as a Roman numeral, row.
  std::string GetName() const override;
  void Update() override;

  // "VS", "ZS", "ZJ", "VJ" for quadrants 1 to 4, "?" for any other value.
  std::string GetQuadrant_Text() const;
  // The column as a Roman numeral, "?" when there is none.
  std::string GetColumn_Text() const;
  // The extent in local metres; X is 0 for an unknown quadrant.
  double GetMinX_SK() const;
  double GetMaxX_SK() const;
  double GetMinY_SK() const;
  double GetMaxY_SK() const;
  // Whether the local point lies in the extent (edges included).
  bool XY_SK_IsInside(double aX, double aY) const;

  int32_t FKlad_Code = 0;
  int32_t FQuadrant = 0;
  int32_t FColumn = 0;
  int32_t FRow = 0;
  int32_t FSection = 0;
  double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0, FX3 = 0, FY3 = 0, FX4 = 0, FY4 = 0;
};

// A local system's sheets in three levels of children: quadrant entities,
// in them column entities, in them the sheets (all plain rectangle
// entities with Index = quadrant or column). The finds rely on Sort having
// run and on gap-free numbering; every successful find sets ActualMap.
class TMaps_SK : public TRectEntity {
  KUV_CLASS(TMaps_SK)
public:
  // Files the sheet under its quadrant and column and gives it the set's
  // Klad_Code; nil and other classes are ignored.
  void SetNextMap(TMap_SK* aMap);
  // Sorts quadrants and columns by Index and each column's sheets by Row.
  void SetSort(bool value);
  // The sheet holding the local point: ActualMap when it holds it, else the
  // sheet at the point's quadrant, column and row; nil when there is none.
  TMap_SK* GetMapByXY_SK(double aX, double aY);
  // Quadrant, column, row and section (0) of a local point; always true.
  bool GetQCRSByXY_SK(double aX, double aY, int32_t& Q, int32_t& C, int32_t& R, int32_t& S) const;
  // The sheet at that position of the sorted lists; nil outside them.
  TMap_SK* GetMapByQXRS(int32_t Q, int32_t C, int32_t R, int32_t S);

  TMap_SK* GetActualMap() const { return FActualMap.Get(); }
  void SetActualMap(TMap_SK* value) { FActualMap = value; }

  int32_t FKlad_Code = 0;

private:
  TElementRef<TMap_SK> FActualMap;
};

void RegisterCadastreSheetClasses();

} // namespace kuv
