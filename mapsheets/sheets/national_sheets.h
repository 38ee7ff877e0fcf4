// The national map sheets from 1:200 000 down to 1:10 000: a sheet cursor that names the
// sheets and finds the one holding a point, its grid renderer, and the map space it rotates.
#pragma once

#include "drawing/interpret.h"
#include "geometry/geometry_types.h"
#include "mapsheets/sheets/map_space.h"
#include "platform/graphic_objects.h"

#include <array>
#include <cstdint>
#include <string>

namespace kuv {

// The sheet cursor: one sheet number at each level and that sheet's four
// corners at each level, in the order north-west, north-east, south-west,
// south-east (model coordinates). Made by scripts, the sheet guide and
// TZMSpace; owns nothing. Construction visits every 1:200 000 sheet to make
// the extent the union of the sheets and ends with none selected.
//
// The node table of the sheet corners lacks node 17, the north-east corner
// of sheet 16: sheet 16 can be selected and named, but it has no corners, so
// it has no quarters, is never found by a point, never drawn, and stays out
// of the extent.
class TMapsZM : public TRectEntity {
  KUV_CLASS(TMapsZM)
public:
  using TCorners = std::array<TDoubleCoord, 4>;

  TMapsZM();

  // The validating setters: the number reads 0 unless it is valid under the
  // level above, and the corners change only with a valid number.
  void SetMap200(int32_t value);
  void SetMap100(int32_t value);
  void SetMap50(int32_t value);
  void SetMap25(int32_t value);
  void SetMap10(int32_t value);
  void SetScale(int32_t value) { FScale = value; }
  int32_t GetMap200() const { return FMap200; }
  int32_t GetMap100() const { return FMap100; }
  int32_t GetMap50() const { return FMap50; }
  int32_t GetMap25() const { return FMap25; }
  int32_t GetMap10() const { return FMap10; }

  // 12, 12-3, 12-34, 12-341 or 12-34-05 by Scale; empty without a valid
  // 1:200 000 sheet.
  std::string GetMapName() const;
  // Reads the 1:10 000 form "12-34-05" (Scale becomes 10000); a number that
  // does not convert raises ENelpa, the numbers set before it kept.
  void SetMapName(const std::string& value);
  // The name of the sheet at the cursor's level holding the point, the
  // cursor left on it; empty when none holds it.
  std::string GetNameByCoords(double x, double y);

  // Corner 1..4 of the selected sheet at the cursor's level (1:10 000,
  // 1:25 000, else 1:50 000); 0 for another index.
  double GetXCorn(int aIndex) const;
  double GetYCorn(int aIndex) const;
  double GetZMCenterX() const;
  double GetZMCenterY() const;
  // The direction of the south edge (corner 3 to corner 4), in (0, 2 pi].
  double GetAngle() const;

  // Whether the number is a 1:200 000 sheet, and whether that sheet has corners.
  static bool IsValidMap200(int32_t number);
  static bool HasCorners200(int32_t number);
  // The corners of a 1:200 000 sheet from the node table; false without them.
  static bool Corners200(int32_t number, TCorners& corners);
  // Quarter 1..4 and cell 1..25 of a sheet.
  static TCorners Quarter(const TCorners& sheet, int k);
  static TCorners Cell(const TCorners& sheet, int n);
  // Inside or on the quadrangle north-west, north-east, south-east, south-west.
  static bool Holds(const TCorners& corners, double x, double y);
  // The axis-parallel box of the corners.
  static TDoubleRect Box(const TCorners& corners);

  const TCorners& Corners200() const { return F200; }
  const TCorners& Corners100() const { return F100; }
  const TCorners& Corners50() const { return F50; }
  const TCorners& Corners25() const { return F25; }
  const TCorners& Corners10() const { return F10; }

  int32_t FColor = 0;
  double FPenWidth = 1;
  TPenStyle FPenStyle = psSolid;
  int32_t FScale = 200000;
  int32_t FMap200 = 0;
  int32_t FMap100 = 0;
  int32_t FMap50 = 0;
  int32_t FMap25 = 0;
  int32_t FMap10 = 0;

private:
  const TCorners& levelCorners() const;

  TCorners F200{}, F100{}, F50{}, F25{}, F10{};
};

// Draws the sheet grid of each TMapsZM it meets, the levels shown by the
// element's Scale and the view scale. Drawing moves the element's cursor.
class TInterpretZM : public TInterpret {
  KUV_CLASS(TInterpretZM)
public:
  // The pass rectangle is the model view of the device's projection.
  void DoIt() override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;

private:
  void drawQuadrangle(const TMapsZM::TCorners& corners);
  bool overlaps(const TMapsZM::TCorners& corners) const;

  TDoubleRect FPassRect{};
};

// A map space whose scale and rotation are those of its own sheet cursor,
// the child "ZM" (made on first use).
class TZMSpace : public TMapSpace {
  KUV_CLASS(TZMSpace)
public:
  TMapsZM* GetZM();
  // Copies scale, sheet numbers and pen from another cursor; nil changes nothing.
  void SetZM(TMapsZM* value);
  double GetScale() override;
  // The cursor's Scale: the value rounded to an integer, halves to even.
  void SetScale(double value) override;
  double GetAngle();
  void SetAngle(double) {}
  double GetRAngle() { return -GetAngle(); }
};

void RegisterNationalSheetClasses();

} // namespace kuv
