// The sheets of the stable cadastre: one square sheet in a local system and a local system's set
// of sheets, found by a point in local coordinates.
#pragma once

#include "drawing/interpret.h"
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
// column entity. Its extent is the corners' (Update). Its name is computed
// from the numbers and writing a name sets them.
class TMap_SK : public TRectEntity {
  KUV_CLASS(TMap_SK)
public:
  // "VS-XII-23": quadrant text, column as a Roman numeral, row.
  std::string GetName() const override;
  // Quadrant, column, row and section from "VS-XII-23-5"; the missing parts
  // and numbers that do not convert read 0.
  void SetName(const std::string& name) override;
  // The name, and "-" and the section when there is one.
  std::string GetFullName() const;
  void SetFullName(const std::string& value) { SetName(value); }
  void Update() override;
  // Inside or on the quadrangle P1, P2, P3, P4; the tolerance is not used.
  bool IsHit(TCoordinate* coordEl, double tolerance) override;
  bool IsHitByXY(double x, double y, double tolerance) override;

  // "VS", "ZS", "ZJ", "VJ" for quadrants 1 to 4, "?" for any other value.
  std::string GetQuadrant_Text() const;
  // Quadrant 1..4 from the first two letters (any case); 0 for others.
  void SetQuadrant_Text(const std::string& value);
  // The column as a Roman numeral, "?" when there is none.
  std::string GetColumn_Text() const;
  void SetColumn_Text(const std::string& value);
  // The extent in local metres; X is 0 for an unknown quadrant.
  double GetMinX_SK() const;
  double GetMaxX_SK() const;
  double GetMinY_SK() const;
  double GetMaxY_SK() const;
  // Whether the local point lies in the extent (edges included).
  bool XY_SK_IsInside(double aX, double aY) const;
  // The corners from a polygon: the first top-most, right-most,
  // bottom-most and left-most vertices; anything else is ignored.
  void SetByGeometry(TElement* value);
  // Section 1..20 (rows of four from the north-west) as a sheet of its own,
  // owned by the caller; nil for another number.
  TMap_SK* CreateSection(int32_t aSection);
  // Section := the section holding the model point, 0 outside the sheet's
  // column and row lines.
  void SectionByXY(double aX, double aY);

  int32_t FKlad_Code = 0;
  int32_t FQuadrant = 0;
  int32_t FColumn = 0;
  int32_t FRow = 0;
  int32_t FSection = 0;
  double FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0, FX3 = 0, FY3 = 0, FX4 = 0, FY4 = 0;
};

// A local system's sheets in three levels of children: quadrant entities,
// in them column entities, in them the sheets (all plain rectangle
// entities with Index = quadrant or column). Every successful find sets
// ActualMap, a reference that does not own.
class TMaps_SK : public TRectEntity {
  KUV_CLASS(TMaps_SK)
public:
  // Files the sheet under its quadrant and column and gives it the set's
  // Klad_Code; nil and other classes are ignored.
  void SetNextMap(TMap_SK* aMap);
  // Sorts quadrants and columns by Index and each column's sheets by Row.
  void SetSort(bool value);
  // Every sheet's Update, then the columns', quadrants' and the set's
  // extents grown by their children (not emptied first).
  void SetUpdateAll(bool value);
  void SetResetSections(bool value);
  // The sheet holding the local point: ActualMap when it holds it, else the
  // sheet at the point's quadrant, column and row; nil when there is none.
  TMap_SK* GetMapByXY_SK(double aX, double aY);
  // The sheet holding the model point: ActualMap when it holds it, else the
  // first sheet inside the quadrant and column extents that hold it.
  TMap_SK* GetMapByXY(double aX, double aY);
  // "VS-XII-23" or "VS-XII-23-5"; nil for a name with fewer parts.
  TMap_SK* GetMapByName(const std::string& aName);
  // Quadrant, column, row and section (0) of a local point; always true.
  bool GetQCRSByXY_SK(double aX, double aY, int32_t& Q, int32_t& C, int32_t& R, int32_t& S) const;
  // The sheet of that quadrant, column and row (gaps in the numbering and
  // the order of the lists do not matter); its Section becomes S. Nil when
  // the set has no such sheet.
  TMap_SK* GetMapByQXRS(int32_t Q, int32_t C, int32_t R, int32_t S);

  TMap_SK* GetActualMap() const { return FActualMap.Get(); }
  void SetActualMap(TMap_SK* value) { FActualMap = value; }
  void SetFindMapName(const std::string& value) { GetMapByName(value); }
  void SetFindMapXY(bool) { GetMapByXY(FFindX, FFindY); }
  void SetFindMapXY_SK(bool) { GetMapByXY_SK(FFindX, FFindY); }

  int32_t FKlad_Code = 0;
  bool FSections = false;
  double FFindX = 0;
  double FFindY = 0;

private:
  TElementRef<TMap_SK> FActualMap;
};

// Draws sets and sheets: the set's ActualMap filled red (unless NoSelect),
// each sheet in view outlined in Color, with its section lines in
// SectionsColor when ShowSections is on.
class TInterpretMap_SK : public TRectInterpret {
  KUV_CLASS(TInterpretMap_SK)
public:
  bool QProcessBefore(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Process(TElement* element) override;

  bool FShowSections = false;
  int32_t FColor = 0;
  int32_t FSectionsColor = 0;
  bool FNoSelect = false;
};

void RegisterCadastreSheetClasses();

} // namespace kuv
