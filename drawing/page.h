// The page of a drawing device, the map projection and the page projection that converts
// between model coordinates and page pixels.
#pragma once

#include "geometry/geometry_types.h"
#include "geometry/plane_geometry.h"
#include "model/element_ref.h"
#include "model/elements.h"
#include "platform/graphic_objects.h"

#include <cstdint>

namespace kuv {

class TCoordinate;
class TRectangle;

// The pixel surface of a device: its rectangle in device pixels, an optional
// clip region, the background colour and the resolution in pixels per metre.
// A device creates its page as a child and frees it with itself. A new page
// has every field zero. Record: the named element's, then 56 raw bytes
// (Handler, Color, HRes, VRes, Rect, ClipRegion, Clipping, CenterToClipRegion).
class T_Page : public TOwnerElement {
  KUV_CLASS(T_Page)
public:
  uint16_t GetHandler() const { return FHandler; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  TDoubleCoord GetResolution() const { return FResolution; }
  double GetHRes() const { return FResolution.X; }
  double GetVRes() const { return FResolution.Y; }
  const TRect& GetRect() const { return FRect; }
  void SetRect(const TRect& value) { FRect = value; }
  const TRect& GetClipRegion() const { return FClipRegion; }
  void SetClipRegion(const TRect& aCR) { FClipRegion = aCR; }
  bool GetClipping() const { return FClipping; }
  void SetClipping(bool value) { FClipping = value; }
  bool GetCenterToClipRegion() const { return FCenterToClipRegion; }
  void SetCenterToClipRegion(bool value) { FCenterToClipRegion = value; }
  // Right - Left and Bottom - Top (wrapping as 32-bit integers do).
  int32_t GetWidth() const;
  int32_t GetHeight() const;

  void SetRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { FRect = {x1, y1, x2, y2}; }
  void SetRectPoints(TPoint a, TPoint b) { FRect = {a.X, a.Y, b.X, b.Y}; }
  void SetResolution(double x, double y) { FResolution = {x, y}; }
  // Copies everything but Handler from another page; other sources are ignored.
  void Assign(TElement* source);

  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

private:
  uint16_t FHandler = 0;
  TColor FColor = 0;
  TDoubleCoord FResolution;
  TRect FRect;
  TRect FClipRegion;
  bool FClipping = false;
  bool FCenterToClipRegion = false;
};

// The map parameters: the model point at the page centre, the scale, a
// rotation about a centre, and the symbol scale. Abstract: the page
// projection below and the projections of views implement the eight
// accessors. Record: the named element's, then 64 raw bytes (CenterPoint.X,
// CenterPoint.Y, Scale, VirtualScale, MultX, MultY, UniMult, AddX).
class TProjection : public TOwnerElement {
  KUV_CLASS(TProjection)
public:
  virtual TDoubleRect GetModelView() = 0;
  virtual TDoubleRect GetCLipModelView() = 0;
  virtual void SetCenterPoint(const TDoubleCoord& value) = 0;
  virtual void SetCenter_X(double value) = 0;
  virtual void SetCenter_Y(double value) = 0;
  virtual void SetScale(double value) = 0;
  virtual void SetModelView(const TDoubleRect& value) = 0;
  virtual void SetCLipModelView(const TDoubleRect& value) = 0;

  const TDoubleCoord& GetCenterPoint() const { return FCenterPoint; }
  double GetCenter_X() const { return FCenterPoint.X; }
  double GetCenter_Y() const { return FCenterPoint.Y; }
  double GetScale() const { return FScale; }
  double GetAngle() const { return FAngle; }
  // Stores the angle; a rotation centre of exactly (0, 0) becomes the centre point.
  void SetAngle(double value);
  double GetRotateCenter_X() const { return FRotateCenter_X; }
  double GetRotateCenter_Y() const { return FRotateCenter_Y; }
  void SetRotateCenter_X(double value) { FRotateCenter_X = value; }
  void SetRotateCenter_Y(double value) { FRotateCenter_Y = value; }
  // A field of exactly 0 reads as 5000 and keeps 5000 from then on.
  double GetVirtualScale();
  void SetVirtualScale(double value) { FVirtualScale = value; }
  // False for a centre of exactly (0, 0); otherwise 0 < Scale < 1e30.
  bool GetIsOK() const;
  double GetModelMinX() { return GetModelView().MinX; }
  double GetModelMinY() { return GetModelView().MinY; }
  double GetModelMaxX() { return GetModelView().MaxX; }
  double GetModelMaxY() { return GetModelView().MaxY; }

  double GetMultX() const { return FMultX; }
  double GetMultY() const { return FMultY; }
  double GetUniMult() const { return FUniMult; }
  double GetAddX() const { return FAddX; }
  double GetAddY() const { return FAddY; }

  // From another projection: CenterPoint, then Scale through the setters,
  // VirtualScale as read, and the factors. Other sources are ignored.
  virtual void Assign(TElement* source);

  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  double FAngle = 0;
  double FRotateCenter_X = 0;
  double FRotateCenter_Y = 0;
  TDoubleCoord FCenterPoint;
  double FScale = 0;
  double FVirtualScale = 0;
  double FMultX = 0;
  double FMultY = 0;
  double FUniMult = 0;
  double FAddX = 0;
  double FAddY = 0;
};

// A projection bound to a page (which it does not own; a freed page reads as
// none). Model X grows east and Y north; page Y grows downwards. Model to
// page conversions never fail: a zero factor or a non-finite result gives 0,
// and results are clamped to the 32-bit range before rounding (ties to even).
//
// A pixel origin (0, 0 unless set) shifts the page by whole pixels against
// the factors: a tile of a larger device keeps that device's factors and
// subtracts its offset, so every model point falls on the same pixel as on
// the device itself.
class TPageProjection : public TProjection {
  KUV_CLASS(TPageProjection)
public:
  TDoubleRect GetModelView() override;
  TDoubleRect GetCLipModelView() override;
  void SetCenterPoint(const TDoubleCoord& value) override;
  void SetCenter_X(double value) override;
  void SetCenter_Y(double value) override;
  void SetScale(double value) override;
  // Fits the rectangle on the page; a page of zero size or resolution leaves
  // the projection as it was.
  void SetModelView(const TDoubleRect& value) override;
  // Sets the page's clip region (neither Clipping nor the transform change).
  void SetCLipModelView(const TDoubleRect& value) override;

  T_Page* GetPage() const { return FPage.Get(); }
  // Recomputes the transform with the new page.
  void SetPage(T_Page* value);

  // Stores all three and recomputes MultX, MultY, UniMult, AddX and AddY.
  // Without a page only the three are stored. A page with a zero resolution
  // raises EZeroDivide (EInvalidOp for a zero scale too).
  void ChangeProjection(const TDoubleCoord& aCenterPoint, double aScale, T_Page* aPage);
  // Paper metres: Scale 1, Y growing upwards from the page's bottom.
  void ChangeProjectionSimple(T_Page* aPage);
  void ChangeProjectionByRect(const TDoubleRect& aModelRect, T_Page* aPage);
  void ChangeProjectionByRectangle(TRectangle* aModelRect, T_Page* aPage);
  // Keeps the factors of another projection and shifts the page by whole
  // pixels: page pixel = that projection's pixel - (dx, dy).
  void SetPixelOrigin(const TPageProjection& real, int32_t dx, int32_t dy);
  int32_t GetPixelOriginX() const { return FOriginX; }
  int32_t GetPixelOriginY() const { return FOriginY; }

  double GetModelX(int32_t PageX) const {
    return FMultX * (static_cast<double>(PageX) + FOriginX) + FAddX;
  }
  double GetModelY(int32_t PageY) const {
    return FAddY - FMultY * (static_cast<double>(PageY) + FOriginY);
  }
  TDoubleCoord GetModelPoint(int32_t PageX, int32_t PageY) const {
    return {GetModelX(PageX), GetModelY(PageY)};
  }
  // A new T2DCoordinate that the caller owns.
  TCoordinate* GetModelPointElement(int32_t PageX, int32_t PageY) const;
  int32_t GetPageX(double ModelX) const;
  int32_t GetPageY(double ModelY) const;
  TPoint GetPagePoint(double ModelX, double ModelY) const;
  // The pixels of count model points, each as GetPageX and GetPageY give it.
  void GetPagePoints(const TDoubleCoord* model, TPoint* page, size_t count) const;
  TRect GetPageRect(double MinX, double MinY, double MaxX, double MaxY) const;
  TDoubleRect GetModelRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const;
  int32_t GetPageLength(double ModelLength) const;
  int32_t GetPageLengthHoriz1(double ModelLength) const;
  int32_t GetPageLengthVert1(double ModelLength) const;
  double GetModelLength(int32_t PageLength) const { return PageLength * FUniMult; }
  double GetModelLengthHoriz(int32_t PageLength) const { return PageLength * FMultX; }
  double GetModelLengthVert(int32_t PageLength) const { return PageLength * FMultY; }
  double GetModelArea(int32_t aWidth, int32_t aHeight) const {
    return aWidth * FMultX * aHeight * FMultY;
  }

  // The projection's record, then the page's ID (-1 without a page); the
  // page is taken from the elements read so far and the transform recomputed.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

private:
  TElementRef<T_Page> FPage;
  int32_t FOriginX = 0;
  int32_t FOriginY = 0;
};

// Page coordinate of a quotient: clamped to the 32-bit range and rounded
// half to even; 0 for a non-finite value.
int32_t PageCoordinate(double value);

void RegisterPageClasses();

} // namespace kuv
