// The rectangle entity: an owner entity with an extent and a reference point.
#pragma once

#include "geometry/geometry_types.h"
#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

class TCoordinate;
class TRectangle;

// A reference position on the 3 x 3 grid of fractions {0, 0.5, 1}, counted
// column by column from the lower left (1..9); 0 when off the grid.
using TRefPosition = uint8_t;

// An entity with a bounding rectangle and a reference point held relative to
// it (fractions of the width and height; 0, 0 is the lower-left corner).
// Both are owned and created on first read (the rectangle empty, the point at
// 0, 0); replacing either through its setter frees the old one. They are not
// children. Every geometry, feature and layer is one. A class may make them
// inside its own memory (the geometries do): such a part is destroyed in
// place instead of freed, by that class's destructor.
class TRectEntity : public TOwnerEntity {
  KUV_CLASS(TRectEntity)
public:
  // Set on every rectangle entity from its construction on (among the
  // element flags), so that indexes tell them without asking for the class.
  enum : uint32_t { flagRectEntity = 1u << 1 };

  TRectEntity() { FFlags |= flagRectEntity; }
  ~TRectEntity() override;

  virtual void SetMinX(double value);
  virtual void SetMinY(double value);
  virtual void SetRefPosition(TRefPosition value);
  virtual TRectangle* GetRect();
  virtual void SetRect(TRectangle* value);
  virtual TCoordinate* GetRefCoords();
  virtual void SetRefCoords(TCoordinate* value);
  virtual bool IsOverRegionEx(double minX, double minY, double maxX, double maxY);
  virtual bool IsHit(TCoordinate* coordEl, double tolerance);
  virtual bool IsHitByXY(double x, double y, double tolerance);
  // Grows the rectangle by every child, in order (no reset first).
  virtual void Update();
  virtual void ResetAndUpdate();

  // Copies Index and a duplicate of Source's rectangle (not the reference point).
  virtual void Assign(TElement* source);
  int32_t GetSize() override;
  TElement* CreateEnvelope() override;
  // Record: the named entity's, then MinX, MinY, MaxX, MaxY (floats, set
  // through the setters); the reference point is not part of it.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

  int32_t GetIndex() const { return FIndex; }
  void SetIndex(int32_t value) { FIndex = value; }
  double GetMinX();
  double GetMinY();
  double GetMaxX();
  double GetMaxY();
  // The four numbers of the rectangle (GetRect) read at once.
  void GetExtent(double& minX, double& minY, double& maxX, double& maxY);
  // The rectangle held by this entity itself, nil before the first read
  // (nothing is created; a subclass may answer another one from GetRect).
  TRectangle* HeldRect() const { return FRect; }
  void SetMaxX(double value);
  void SetMaxY(double value);
  bool GetIsValid();
  // The extent's width and height; 1e-5 where the rectangle's is exactly 0.
  double GetWidth();
  double GetHeight();
  void SetWidth(double value);
  void SetHeight(double value);
  double GetCenterX();
  double GetCenterY();
  double GetX();
  double GetY();
  void SetX(double value);
  void SetY(double value);
  double GetRelRefX();
  double GetRelRefY();
  void SetRelRefX(double value);
  void SetRelRefY(double value);
  double GetDeltaRefX();
  double GetDeltaRefY();
  void SetDeltaRefX(double value);
  void SetDeltaRefY(double value);
  double GetAbsRefX() { return GetX(); }
  double GetAbsRefY() { return GetY(); }
  // The fraction of the extent from min to max at which value lies, as the
  // absolute reference point's setters work it out.
  static double RefFraction(double value, double min, double max);
  void SetAbsRefX(double value);
  void SetAbsRefY(double value);
  // SetAbsRefX(x), then SetAbsRefY(y), the rectangle and the point found once.
  void SetAbsRef(double x, double y);
  std::string GetHorizAllign();
  std::string GetVertAllign();
  void SetHorizAllign(const std::string& value);
  void SetVertAllign(const std::string& value);
  TRefPosition GetRefPosition();
  void SetDeltaX(double value) { Move(value, 0); }
  void SetDeltaY(double value) { Move(0, value); }
  void SetUpdateNoReset(bool value);
  void SetUpdateByElement(TElement* element) { UpdateRect(element); }

  void SetByDoubleRect(const TDoubleRect& rect);
  void UpdateRect(TElement* element);
  void AddAndUpdateRect(TElement* element);
  void Move(double deltaX, double deltaY);
  bool IsInsideRegion(double minX, double minY, double maxX, double maxY);
  bool RegionIsInside(double minX, double minY, double maxX, double maxY);
  bool IsOverRegion(double minX, double minY, double maxX, double maxY);
  bool PointIsInside(double x, double y);
  TDoubleRect InterSectByRect(const TDoubleRect& rect);
  double GetMaxLength();
  void SetRelRefCoords(double x, double y);

protected:
  // Whether the part (the held rectangle or reference point) lies inside
  // this element's own memory; no part does here.
  virtual bool keepsInside(const TElement* part) const;
  // Let go of the held rectangle or reference point (freed, or destroyed in
  // place when kept inside) and forget it.
  void dropRect();
  void dropRefCoords();

  // The held rectangle and reference point without creating them.
  TRectangle* FRect = nullptr;
  TCoordinate* FRefCoords = nullptr;
  int32_t FIndex = 0;
};

static_assert((TRectEntity::flagRectEntity & TElement::ModelFlags) == 0,
              "the rectangle entities' flag is a bit of its own");

// Registers the classes of the coordinate unit: points, rectangles,
// rectangle entities and the page-layout records (idempotent).
void RegisterCoordinateClasses();

} // namespace kuv
