// Point elements (plane and 3D) and the axis-aligned rectangle element.
#pragma once

#include "geometry/geometry_types.h"
#include "model/elements.h"
#include "model/extent_changes.h"
#include "platform/fixed_pool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kuv {

// A point. Not registered: the getters of X, Y and Z read -1 and the setters
// do nothing; T2DCoordinate and T3DCoordinate hold the values.
//
// Coordinates are the vertices of lines and areas: they are plain elements
// without the owner list of TOwnerElement, but they keep their holders (the
// entities whose child lists hold them, one entry per hold), so that a vertex
// shared by several polylines is freed only by the last one that lets it go
// (an owner's free or destruction releases one hold; the element is deleted
// when it was the last), and so that a moved vertex takes its holders'
// extents along. One holder is kept in the element itself; more go to a small
// list of their own, made for the few vertices that are shared. Like any owner
// list, it learns of holds through AddOwner and RemoveOwner: an entity that
// drops an entry without RemoveOwner (Put, Clear) is still named. Deleting a
// held coordinate directly leaves its holders with a dangling entry, as for
// any element without an owner list.
//
// The coordinate system number lives in the element's flag word.
class TCoordinate : public TElement {
  KUV_CLASS(TCoordinate)
public:
  // Marks coordinates among the element flags, so that lists of vertices
  // can be told and freed without asking each element for its class; plane
  // points (T2DCoordinate and descendants) hold X and Y in their own fields.
  enum : uint32_t { flagCoordinate = 1u << 8, flagPlanePoint = 1u << 9 };

  TCoordinate() { FFlags |= flagCoordinate; }
  ~TCoordinate() override {
    if (FHolders & kHolderList) delete holderList();
  }

  virtual double GetX() const;
  virtual double GetY() const;
  virtual double GetZ() const;
  virtual void SetX(double value);
  virtual void SetY(double value);
  virtual void SetZ(double value);
  // A new element of the same class with the same X, Y, Z and CS.
  virtual TCoordinate* CreateDuplicate();
  // The point as a degenerate extent.
  virtual TDoubleRect GetRegion();
  TElement* CreateEnvelope() override;
  // Record: the element's, then CS (integer).
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

  uint8_t GetCS() const { return static_cast<uint8_t>(FFlags >> kCSShift); }
  void SetCS(uint8_t cs) {
    FFlags = (FFlags & ~(0xFFu << kCSShift)) | (static_cast<uint32_t>(cs) << kCSShift);
  }

  void AddOwner(TEntity* entity) override {
    if (!FHolders)
      FHolders = reinterpret_cast<uintptr_t>(entity);
    else
      addHolder(entity);
  }
  // Lets go of one hold of the entity; nothing when it holds none.
  void RemoveOwner(TEntity* entity) override {
    if (FHolders == reinterpret_cast<uintptr_t>(entity))
      FHolders = 0;
    else if (FHolders & kHolderList)
      removeHolder(entity);
  }
  int32_t GetOwnersCount() const override;
  bool NoOwners() const override { return FHolders == 0; }
  bool IsPossibleToFree() override;
  // Lets go of one hold of the holder as an owner freeing it would; true
  // when that was the last one (or none was kept) and the caller is to
  // delete the coordinate (the holder is then left as it was).
  bool ReleaseHold(TEntity* holder) {
    if (!(FHolders & kHolderList)) return true;
    removeHolder(holder);
    return false;
  }
  // Whether more than one hold is kept (the holders are then in a list of
  // their own, which the destructor frees).
  bool HasHolderList() const { return FHolders & kHolderList; }
  // Whether the entity is the one holder, holding it once.
  bool HeldOnlyBy(const TEntity* entity) const {
    return FHolders == reinterpret_cast<uintptr_t>(entity);
  }
  // Calls f(holder) for every hold, in the order they were taken (an entity
  // that holds the coordinate twice comes twice).
  template <class F> void ForEachHold(F f) const {
    if (!(FHolders & kHolderList)) {
      if (FHolders) f(reinterpret_cast<TEntity*>(FHolders));
      return;
    }
    for (TEntity* holder : *holderList()) f(holder);
  }

protected:
  // A vertex with a handle is no plain vertex of its lines any more.
  void HandleTaken() const override;

  static constexpr int kCSShift = 10; // bits 10..17
  static constexpr uintptr_t kHolderList = 1;
  static_assert(((flagCoordinate | flagPlanePoint | (0xFFu << kCSShift)) & ModelFlags) == 0,
                "the coordinates' flags are bits of their own");
  // Bits 18 and above are left to the geometries (TPolyElement::flagComposite).

  // Nil, the one holder, or the list of holds tagged with kHolderList.
  uintptr_t FHolders = 0;

private:
  void addHolder(TEntity* entity);
  void removeHolder(TEntity* entity);
  std::vector<TEntity*>* holderList() const {
    return reinterpret_cast<std::vector<TEntity*>*>(FHolders & ~kHolderList);
  }
};

// A plane point, the vertex of every line and area. Millions of them live at
// once, so they come from a pool of fixed-size blocks. Moving a held vertex
// moves the extents of the geometries that hold it (see
// TPolyElement::HoldersFollow); while a load is under way it only keeps its
// values.
class T2DCoordinate : public TCoordinate {
  KUV_CLASS(T2DCoordinate)
public:
  T2DCoordinate() { FFlags |= flagPlanePoint; }
  T2DCoordinate(double x, double y) : FX(x), FY(y) { FFlags |= flagPlanePoint; }

  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  double GetX() const final { return FX; }
  double GetY() const final { return FY; }
  void SetX(double value) final {
    const double old = FX;
    FX = value;
    NoteExtentChange();
    if (FHolders && !(old == value)) holdersFollow(old, FY);
  }
  void SetY(double value) final {
    const double old = FY;
    FY = value;
    NoteExtentChange();
    if (FHolders && !(old == value)) holdersFollow(FX, old);
  }
  // Record: the coordinate's, then X and Y as 16 raw bytes (two
  // little-endian doubles, no tags).
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  friend class TRectangle; // grows its corners by a point at once
  double FX = 0;
  double FY = 0;

private:
  // After the point moved from (oldX, oldY): its holders' extents follow.
  void holdersFollow(double oldX, double oldY);
};

static_assert(sizeof(T2DCoordinate) <= 40, "a vertex stays within 40 bytes");

// The pool of vertices; reached inline, as vertices are made one by one.
using TVertexPool = TFixedPool<sizeof(T2DCoordinate), 4096, 4096>;

inline void* T2DCoordinate::operator new(size_t size) {
  return PooledNew<TVertexPool, sizeof(T2DCoordinate)>(size);
}

inline void T2DCoordinate::operator delete(void* p, size_t size) {
  PooledDelete<TVertexPool, sizeof(T2DCoordinate)>(p, size);
}

// A point with a height.
class T3DCoordinate : public T2DCoordinate {
  KUV_CLASS(T3DCoordinate)
public:
  double GetZ() const override { return FZ; }
  void SetZ(double value) override { FZ = value; }
  // Record: the plane point's, then Z (float).
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

private:
  double FZ = 0;
};

// An axis-aligned rectangle held as two corner coordinates, which it owns
// and frees with itself (they are not children). A new rectangle is empty:
// Min at (1e30, 1e30), Max at (-1e30, -1e30), so the first point added
// becomes both corners. A missing corner (after writing nil) is created at
// (0, 0) on the next read.
//
// The corners the rectangle makes itself live inside it, so that an extent
// is read from one block (indexes test millions of them); a corner given
// through SetMin or SetMax is adopted as it is and deleted when replaced or
// with the rectangle, while an inner corner is only let go of.
class TRectangle : public TElement {
  KUV_CLASS(TRectangle)
public:
  TRectangle();
  explicit TRectangle(const TDoubleRect& rect); // CreateDoubleRect
  ~TRectangle() override;

  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  TCoordinate* GetMin();
  TCoordinate* GetMax();
  // Frees the old corner, adopts the given one and sorts the rectangle.
  void SetMin(TCoordinate* value);
  void SetMax(TCoordinate* value);

  double GetMinX() { return GetMin()->GetX(); }
  double GetMinY() { return GetMin()->GetY(); }
  double GetMaxX() { return GetMax()->GetX(); }
  double GetMaxY() { return GetMax()->GetY(); }
  // Whether both corners are plane points: the numbers they hold are the
  // extent, and each change of them moves ExtentChanges.
  bool HasPlaneCorners() const {
    return FMin && FMax && (FMin->Flags() & FMax->Flags() & TCoordinate::flagPlanePoint);
  }
  // The four numbers at once; plane-point corners are read without a virtual call.
  void GetExtent(double& minX, double& minY, double& maxX, double& maxY) {
    if (FMin == &FMinCorner && FMax == &FMaxCorner) {
      minX = FMinCorner.GetX();
      minY = FMinCorner.GetY();
      maxX = FMaxCorner.GetX();
      maxY = FMaxCorner.GetY();
      return;
    }
    if (FMin && FMax && (FMin->Flags() & FMax->Flags() & TCoordinate::flagPlanePoint)) {
      auto* lo = static_cast<const T2DCoordinate*>(FMin);
      auto* hi = static_cast<const T2DCoordinate*>(FMax);
      minX = lo->GetX();
      minY = lo->GetY();
      maxX = hi->GetX();
      maxY = hi->GetY();
      return;
    }
    minX = GetMinX();
    minY = GetMinY();
    maxX = GetMaxX();
    maxY = GetMaxY();
  }
  void SetMinX(double v) { GetMin()->SetX(v); }
  void SetMinY(double v) { GetMin()->SetY(v); }
  void SetMaxX(double v) { GetMax()->SetX(v); }
  void SetMaxY(double v) { GetMax()->SetY(v); }
  double GetWidth() { return GetMaxX() - GetMinX(); }
  double GetHeight() { return GetMaxY() - GetMinY(); }
  void SetWidth(double v) { SetMaxX(GetMinX() + v); }
  void SetHeight(double v) { SetMaxY(GetMinY() + v); }
  TDoubleRect GetDoubleRect();
  TDoubleCoord GetCenterCoord();

  virtual TRectangle* CreateDuplicate();
  void Assign(TElement* source);
  int32_t GetSize() override;
  TElement* CreateEnvelope() override;
  // Record: the element's, then MinX, MinY, MaxX, MaxY (floats), set as
  // read (not sorted).
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

  void Reset();
  void Sort();
  // The rectangle widened by 10 units on every side (redraw regions).
  TDoubleRect AsDoubleRect();
  void UpdateByXY(double x, double y) {
    // The usual corners, read and written without a virtual call: layers
    // grow their rectangles by millions of vertices.
    if (FMin && FMax && (FMin->Flags() & FMax->Flags() & TCoordinate::flagPlanePoint)) {
      auto* lo = static_cast<T2DCoordinate*>(FMin);
      auto* hi = static_cast<T2DCoordinate*>(FMax);
      // x < MinX sets MinX, x > MaxX sets MaxX, and so on, without branches;
      // the four numbers are one change of the extent.
      lo->FX = std::min(lo->FX, x);
      hi->FX = std::max(hi->FX, x);
      lo->FY = std::min(lo->FY, y);
      hi->FY = std::max(hi->FY, y);
      NoteExtentChange();
      return;
    }
    updateByXYSlow(x, y);
  }
  void UpdateByDoubleRect(const TDoubleRect& rect);
  void UpdateByCoordinate(TCoordinate* coordinate);
  void UpdateByRectangle(TRectangle* rect);
  bool IsValid();
  double Dimension();
  void Grow(double deltaX, double deltaY);
  void GrowbyKoef(double koef);
  void Move(double deltaX, double deltaY);
  bool IsOverlap(TRectangle* rect);

private:
  void updateByXYSlow(double x, double y);
  // Deletes an adopted corner; the inner ones stay.
  void releaseCorner(TCoordinate* corner);
  // Puts the inner corner back at (0, 0) and answers it.
  [[gnu::noinline]] TCoordinate* resetCorner(T2DCoordinate& corner);

  // The numbers GetExtent reads lie within 64 bytes: corners first, then
  // the pointers to the corners in use.
  T2DCoordinate FMinCorner;
  T2DCoordinate FMaxCorner;
  TCoordinate* FMin = nullptr;
  TCoordinate* FMax = nullptr;
};

} // namespace kuv
