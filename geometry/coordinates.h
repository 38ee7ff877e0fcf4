// Point elements (plane and 3D) and the axis-aligned rectangle element.
#pragma once

#include "geometry/geometry_types.h"
#include "model/elements.h"
#include "model/extent_changes.h"
#include "platform/fixed_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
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
// extents along. The holds are one word, the holder word: nil, the one
// holder, or a small list of holds of its own, made for the few vertices that
// are shared. The word is not in the coordinate (millions of vertices live at
// once): a plane point made on its own keeps it just before itself, a vertex
// of a run (the vertices a line makes at once, see T2DCoordinate::MakeRun)
// finds the run's holder in the run, and any other coordinate (a member of
// another object, one on the stack) keeps it in a table aside. Like any owner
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
    if ((holderWord() & kHolderList) || (FFlags & kWordAside)) dropHolders();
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
    if (!holderWord())
      setHolderWord(reinterpret_cast<uintptr_t>(entity));
    else
      addHolder(entity);
  }
  // Lets go of one hold of the entity; nothing when it holds none.
  void RemoveOwner(TEntity* entity) override {
    const uintptr_t word = holderWord();
    if (word == reinterpret_cast<uintptr_t>(entity))
      setHolderWord(0);
    else if (word & kHolderList)
      removeHolder(entity);
  }
  int32_t GetOwnersCount() const override;
  bool NoOwners() const override { return holderWord() == 0; }
  bool IsPossibleToFree() override;
  // Lets go of one hold of the holder as an owner freeing it would; true
  // when that was the last one (or none was kept) and the caller is to
  // delete the coordinate (the holder is then left as it was).
  bool ReleaseHold(TEntity* holder) {
    if (!(holderWord() & kHolderList)) return true;
    removeHolder(holder);
    return false;
  }
  // Whether more than one hold is kept (the holders are then in a list of
  // their own, which the destructor frees).
  bool HasHolderList() const { return holderWord() & kHolderList; }
  // Whether the coordinate lies in a run of vertices (T2DCoordinate::MakeRun).
  bool InRun() const { return FFlags & kInRun; }
  // Whether the entity is the one holder, holding it once.
  bool HeldOnlyBy(const TEntity* entity) const {
    return holderWord() == reinterpret_cast<uintptr_t>(entity);
  }
  // Calls f(holder) for every hold, in the order they were taken (an entity
  // that holds the coordinate twice comes twice).
  template <class F> void ForEachHold(F f) const {
    const uintptr_t word = holderWord();
    if (!(word & kHolderList)) {
      if (word) f(reinterpret_cast<TEntity*>(word));
      return;
    }
    for (TEntity* holder : *reinterpret_cast<std::vector<TEntity*>*>(word & ~kHolderList))
      f(holder);
  }

protected:
  // A vertex with a handle is no plain vertex of its lines any more.
  void HandleTaken() const override;

  static constexpr int kCSShift = 10; // bits 10..17
  static constexpr uintptr_t kHolderList = 1;
  // Lets go of the list of holds and of the word aside.
  void dropHolders();
  // Where the holder word is: kAlone, in the word just before the
  // coordinate; kInRun, in its run (bits kRunIndexShift and up tell its
  // place there), where kHeldByRun says that the run's holder is its one
  // holder; kWordAside, in the table aside; none of them, no holds.
  static constexpr uint32_t kAlone = 1u << 31, kInRun = 1u << 30, kHeldByRun = 1u << 29,
                            kWordAside = 1u << 28;
  static constexpr int kRunIndexShift = 20; // bits 20..27
  static_assert(((flagCoordinate | flagPlanePoint | (0xFFu << kCSShift)) & ModelFlags) == 0,
                "the coordinates' flags are bits of their own");
  // Bits 18 and 19 are left to the geometries (TPolyElement's flags).

  // The head of a run: the vertices follow it, each kRunSlot bytes.
  struct TRun {
    TEntity* holder;  // of the vertices marked kHeldByRun
    uintptr_t* words; // the other vertices' holder words, made when first needed
    uint32_t live;    // vertices not deleted yet
    uint32_t capacity;
    uint64_t unused;
  };
  static constexpr size_t kRunSlot = 32;
  static_assert(sizeof(TRun) == kRunSlot);

  // (Reached through the address as a number: the compiler is not to take
  // the memory around a coordinate for the coordinate's.)
  TRun* run() const {
    const size_t index = (FFlags >> kRunIndexShift) & 0xFF;
    return reinterpret_cast<TRun*>(reinterpret_cast<uintptr_t>(this) - kRunSlot * (index + 1));
  }
  uintptr_t* wordBefore() const {
    return reinterpret_cast<uintptr_t*>(reinterpret_cast<uintptr_t>(this) - sizeof(uintptr_t));
  }
  uintptr_t holderWord() const {
    const uint32_t flags = FFlags;
    if (flags & kAlone) return *wordBefore();
    if (flags & kHeldByRun) return reinterpret_cast<uintptr_t>(run()->holder);
    if (flags & (kInRun | kWordAside)) return holderWordElsewhere();
    return 0;
  }
  void setHolderWord(uintptr_t word) {
    if (FFlags & kAlone)
      *wordBefore() = word;
    else
      setHolderWordElsewhere(word);
  }

private:
  void addHolder(TEntity* entity);
  void removeHolder(TEntity* entity);
  uintptr_t holderWordElsewhere() const;
  void setHolderWordElsewhere(uintptr_t word);
};

namespace detail {
// The plane point T2DCoordinate's operator new made last on this thread, until
// its constructor has seen it.
inline thread_local void* tFreshPoint = nullptr;
} // namespace detail

// A plane point, the vertex of every line and area. Millions of them live at
// once: one made on its own comes from a pool of fixed-size blocks with its
// holder word before it, and a line made with its vertices at once takes
// them in runs (MakeRun), blocks of up to kRunMost vertices side by side
// with their holder at the head. Moving a held vertex moves the extents of
// the geometries that hold it (see TPolyElement::HoldersFollow); while a load
// is under way it only keeps its values.
class T2DCoordinate : public TCoordinate {
  KUV_CLASS(T2DCoordinate)
public:
  T2DCoordinate() { made(); }
  T2DCoordinate(double x, double y) : FX(x), FY(y) { made(); }

  static void* operator new(size_t size);
  // Deletes the point and gives its memory back: its pool block, or its
  // place in its run (the run goes with its last vertex).
  static void operator delete(T2DCoordinate* point, std::destroying_delete_t, size_t size);
  // The memory of a point whose construction failed.
  static void operator delete(void* p, size_t size);

  // The most vertices of one run, and the fewest a run is made for (fewer
  // are made on their own).
  static constexpr int kRunMost = 256, kRunFewest = 4;
  // Makes n plane points (kRunFewest to kRunMost) at x0, y0, x1, y1, ... in
  // one run, each in the coordinate system cs and held once by holder,
  // written to made in order.
  static void MakeRun(TEntity* holder, const double* xy, int n, uint8_t cs, TElement** made);
  // Frees n vertices at once, as deleting each would, without running their
  // destructors: plane points of this class itself, without a handle, a
  // watch or more than one hold. Unless some may lie in runs, their memory
  // is not read.
  static void FreePlainVertices(TElement* const* vertices, size_t n, bool inRuns);

  double GetX() const final { return FX; }
  double GetY() const final { return FY; }
  void SetX(double value) final {
    const double old = FX;
    FX = value;
    NoteExtentChange();
    if (!(old == value) && holderWord()) holdersFollow(old, FY);
  }
  void SetY(double value) final {
    const double old = FY;
    FY = value;
    NoteExtentChange();
    if (!(old == value) && holderWord()) holdersFollow(FX, old);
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
  struct TRunTag {};
  // A vertex of a run, placed by MakeRun.
  T2DCoordinate(TRunTag, double x, double y, uint32_t flags) : FX(x), FY(y) {
    FFlags |= flagPlanePoint | flags;
  }
  void made() {
    FFlags |= flagPlanePoint;
    if (this == detail::tFreshPoint) {
      FFlags |= kAlone;
      detail::tFreshPoint = nullptr;
    }
  }
  // After the point moved from (oldX, oldY): its holders' extents follow.
  void holdersFollow(double oldX, double oldY);
  // Gives back the memory of a point made on its own.
  static void freeAlone(void* point, size_t size);
  // The vertex of the run at slot is gone: the run goes when it was the last.
  static void leaveRun(TRun* run, void* slot);
};

static_assert(sizeof(T2DCoordinate) == 32, "a vertex is 32 bytes");

// The pool of plane points made on their own, each block with the holder
// word before the point; reached inline, as vertices are made one by one.
using TVertexPool = TFixedPool<sizeof(uintptr_t) + sizeof(T2DCoordinate), 4096, 4096>;

inline void* T2DCoordinate::operator new(size_t size) {
  // A descendant's block keeps its alignment: the word is the second of 16 bytes.
  char* block = size == sizeof(T2DCoordinate)
                    ? static_cast<char*>(TVertexPool::Allocate()) + sizeof(uintptr_t)
                    : static_cast<char*>(::operator new(size + 16)) + 16;
  reinterpret_cast<uintptr_t*>(block)[-1] = 0;
  detail::tFreshPoint = block;
  return block;
}

inline void T2DCoordinate::operator delete(T2DCoordinate* point, std::destroying_delete_t,
                                           size_t size) {
  TRun* run = point->FFlags & kInRun ? point->run() : nullptr;
  point->~T2DCoordinate();
  if (run)
    leaveRun(run, point);
  else
    freeAlone(point, size);
}

inline void T2DCoordinate::operator delete(void* p, size_t size) {
  if (detail::tFreshPoint == p) detail::tFreshPoint = nullptr; // no point was made there
  freeAlone(p, size);
}

inline void T2DCoordinate::freeAlone(void* point, size_t size) {
  if (size == sizeof(T2DCoordinate))
    TVertexPool::Free(static_cast<char*>(point) - sizeof(uintptr_t));
  else
    ::operator delete(static_cast<char*>(point) - 16);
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
