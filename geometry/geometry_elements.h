// Geometry elements: points, texts, polylines, areas with holes, and geometry strings.
#pragma once

#include "geometry/coordinates.h"
#include "geometry/rect_entity.h"
#include "geometry/short_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class T2DCoordinate;
class TNelpaMessage;
class THolesEntity;

// The base of every geometry: a rectangle entity (its extent and anchor)
// with an identity (UUID text, user id, time stamp), an angle and an index.
// Created empty by its class's constructor; lives in the owner lists like any
// owner entity. It reacts to message 64 (a divided geometry announcing the
// new piece to its owners) through on_tm_DivideGeometry. The rectangle and
// reference point it makes itself lie inside it (one block to make, read and
// free per geometry); one given through SetRect or SetRefCoords is adopted
// and freed as in every rectangle entity.
class TGeometry : public TRectEntity {
  KUV_CLASS(TGeometry)
public:
  // Points and polylines are made by the hundred thousand: elements of
  // their size come from a pool (larger descendants from the heap).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  ~TGeometry() override;

  TRectangle* GetRect() override {
    if (!FRect) FRect = ::new (static_cast<void*>(FRectRoom)) TRectangle;
    return FRect;
  }
  TCoordinate* GetRefCoords() override {
    if (!FRefCoords) FRefCoords = ::new (static_cast<void*>(FRefRoom)) T2DCoordinate;
    return FRefCoords;
  }

  virtual void on_tm_DivideGeometry(TNelpaMessage* message);
  // The simple geometry hit at the point: here the element itself or nil.
  virtual TGeometry* GetSimpleGeometryByXY(double x, double y, double tolerance);
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  bool IsHit(TCoordinate* coordEl, double tolerance) override;
  // The distance to the absolute reference point is below |tolerance|.
  bool IsHitByXY(double x, double y, double tolerance) override;

  // A new random GUID text as UUID; the generator's failure passes on.
  void CreateUUID();
  // False when a child geometry of this one is also a child of the other.
  bool IsIsolatedFrom(TGeometry* biggerGeometry);

  const std::string& GetUUID() const { return FUUID.Get(); }
  void SetUUID(const std::string& value) { FUUID.Set(value); }
  double GetTimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(double value) { FTimeStamp = value; }
  std::string GetTimeStampString() const;
  const std::string& GetUID() const { return FUID.Get(); }
  void SetUID(const std::string& value) { FUID.Set(value); }
  void SetNewUUID(bool value) {
    if (value) CreateUUID();
  }
  bool GetIsDone() const { return FID != -1; }
  void SetIsDone(bool value) { FID = value ? 0 : -1; }
  double GetAngle() const { return FAngle; }
  void SetAngle(double value) { FAngle = value; }
  int32_t GetGIndex() const { return FGIndex; }
  void SetGIndex(int32_t value) { FGIndex = value; }

protected:
  bool keepsInside(const TElement* part) const override {
    return part == reinterpret_cast<const void*>(FRectRoom) ||
           part == reinterpret_cast<const void*>(FRefRoom);
  }

  TShortText FUUID;
  TShortText FUID;
  double FTimeStamp = 0;
  double FAngle = 0;
  int32_t FGIndex = 0;

private:
  // The room of the rectangle and reference point made by the geometry.
  alignas(TRectangle) unsigned char FRectRoom[sizeof(TRectangle)];
  alignas(T2DCoordinate) unsigned char FRefRoom[sizeof(T2DCoordinate)];
};

// A geometry that collects other geometries as children; it adopts the new
// piece of a divided child.
class TGeometryString : public TGeometry {
  KUV_CLASS(TGeometryString)
public:
  void on_tm_DivideGeometry(TNelpaMessage* message) override;
};

class TPolyLineString : public TGeometryString {
  KUV_CLASS(TPolyLineString)
};
class TPointString : public TGeometryString {
  KUV_CLASS(TPointString)
};
class TTextString : public TGeometryString {
  KUV_CLASS(TTextString)
};
class TAreaString : public TGeometryString {
  KUV_CLASS(TAreaString)
};

// A point: writing MinX or MinY moves MaxX or MaxY with it, so the rectangle
// collapses to the point.
class TPointElement : public TGeometry {
  KUV_CLASS(TPointElement)
public:
  void SetMinX(double value) override;
  void SetMinY(double value) override;
};

// A text placed in its rectangle; it is hit anywhere inside the rectangle.
class TTextElement : public TGeometry {
  KUV_CLASS(TTextElement)
public:
  bool IsHitByXY(double x, double y, double tolerance) override;
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& value) { FText = value; }

private:
  std::string FText;
};

// The base of polylines and areas: its children are its vertices
// (T2DCoordinate), in order. Vertices may be shared with other polylines
// (AddPolyLine); each is freed by the last holder that lets it go. The
// rectangle keeps covering the vertices: the geometry's own vertex operations
// (AddXY, InsertXY, AddPolyLine) grow it, and a vertex that moves, however it
// is moved (Xi, Yi, the vertex's own X and Y, through any holder), moves the
// rectangles of every geometry that holds it (see HoldersFollow). Both go on
// to the composite geometries made of the geometry (line chains, multi-part
// areas), and to those made of them. A vertex taken out needs RecalculateRect.
// Inserting or taking out a vertex shifts the index of the singularities on
// the line that lie after it.
class TPolyElement : public TGeometry {
  KUV_CLASS(TPolyElement)
public:
  // Set on the composite geometries (line chains, multi-part areas) from
  // their construction on, so that a geometry tells them among its owners
  // without asking each owner for its class. A bit the coordinates do not use.
  enum : uint32_t { flagComposite = 1u << 18 };
  static_assert((flagComposite & (ModelFlags | flagRectEntity)) == 0);
  // Set once a child of the geometry may be other than a plain vertex: one
  // of the plane point class itself, held by this geometry alone, without a
  // handle. A geometry without it lets its vertices go straight from the
  // child list, without reading them. It stays set.
  enum : uint32_t { flagMixedVertices = 1u << 19 };
  static_assert((flagMixedVertices & (ModelFlags | flagRectEntity | flagComposite)) == 0);
  // Set once a child of the geometry may lie in a run of vertices
  // (T2DCoordinate::MakeRun); without it, its vertices are each made on
  // their own. It stays set.
  enum : uint32_t { flagVertexRuns = 1u << 20 };
  static_assert((flagVertexRuns &
                 (ModelFlags | flagRectEntity | flagComposite | flagMixedVertices)) == 0);

  ~TPolyElement() override;

  // A class that answers other vertices than its own children (in
  // GetCoordsCount and GetCoordElement) is a composite one and carries
  // flagComposite: the ring area of the others walks the child list itself.
  virtual int32_t GetCoordsCount();
  // The vertex at the index, nil outside 0..CoordsCount-1.
  virtual T2DCoordinate* GetCoordElement(int index);
  virtual double GetLength();
  // The signed area of the closed ring: positive when the vertices run clockwise.
  virtual double GetArea();
  // Appends aPoly's vertex elements themselves (shared), forwards when begin
  // is true, backwards otherwise.
  virtual void AddPolyLine(TPolyElement* poly, bool begin);

  using TRectEntity::GetX;
  using TRectEntity::GetY;
  using TRectEntity::SetX;
  using TRectEntity::SetY;
  // Xi[index], Yi[index]: 0 outside the vertices; writes there do nothing.
  // A write moves the vertex itself, with the extent of every holder.
  double GetX(int index);
  double GetY(int index);
  void SetX(int index, double value);
  void SetY(int index, double value);

  double GetLastLength();
  void SetRecalculateLabelProps(bool) { CalculateLabelProps(); }
  // The vertex at index counted from the beginning, or from the end when
  // begin is false; nil beyond the vertices.
  T2DCoordinate* GetOrientedCoordElement(int index, bool begin);
  void GetOrientedCoord(int index, bool begin, double& x, double& y);
  void AddXY(double x, double y);
  // Appends n vertices at once, xy holding x0, y0, x1, y1, ..., each in the
  // coordinate system cs: the same as AddXY with SetCS of each new vertex,
  // one after the other.
  void AddVerticesXY(const double* xy, int n, uint8_t cs);
  void InsertXY(int index, double x, double y);
  // The trapezoid sum of the vertices in the given direction, without the
  // closing edge; the partial area of a line of a ring.
  double GetSubAreaValue(bool fromBegin);
  void GivePointPropsForLength(double length, double& x, double& y, double& angle);
  void GiveLabelProps(double& x, double& y, double& angle);
  // Places the reference point at the middle of the length and stores its angle.
  void CalculateLabelProps();
  // Empties the rectangle and grows it by every vertex.
  void RecalculateRect();

  void AddElement(TElement* element) override;
  void InsertElement(int index, TElement* element) override;
  void Put(int index, TElement* element) override;
  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;

  // After the vertex moved from (oldX, oldY): the rectangles of the
  // geometries that hold it follow, and those of the composite geometries
  // made of them, and so on upwards, each once. A multi-part area takes the
  // extents of its parts together.
  static void HoldersFollow(T2DCoordinate* vertex, double oldX, double oldY);
  // The vertex is about to take a second holder or a handle: the
  // geometries that hold it keep it no longer among plain vertices.
  static void VertexNoLongerPlain(const TCoordinate* vertex);

protected:
  // The vertex that ends the chain after the last one of GetCoordElement, for
  // chains of lines whose vertex sequence omits it; nil for plain vertex lists.
  virtual T2DCoordinate* chainEndVertex() { return nullptr; }
  // The trapezoid sum over the closed ring, in vertex order or reversed.
  double ringArea(bool forwards);
  // Calls segment(a, b) for each pair of consecutive vertices, in vertex order or reversed,
  // until it answers true; a child that is no vertex is passed over, so the vertices on
  // either side of it make the segment.
  template <class Segment> void forEachSegment(bool forwards, Segment segment);
  // After a vertex moved from (oldX, oldY): the rectangle follows.
  void vertexMoved(double oldX, double oldY, double newX, double newY);
  // After a vertex at (x, y) was added: the composite geometries made of
  // this one grow by it (kept out of AddXY, which lines are built by).
  [[gnu::noinline]] void chainsGrow(double x, double y);
  // The composite geometries that take the geometry as a line or a part.
  static void addComposites(TPolyElement* geometry, std::vector<TPolyElement*>& found);
  // The composite geometries made of the given ones, those made of them and
  // so on, each once, nearer ones first; the given ones are not among them.
  static std::vector<TPolyElement*> compositesOf(TPolyElement* const* geometries, size_t count);
  static std::vector<TPolyElement*> compositesOf(TPolyElement* geometry);
  // After a vertex that the geometries hold moved: their rectangles follow,
  // then those of the composite geometries made of them, upwards.
  static void extentsFollow(TPolyElement* const* geometries, size_t count, double oldX, double oldY,
                            double newX, double newY);
  // After a vertex was inserted at the index (shift 1) or taken out of it
  // (shift -1): the singularities on this line that lie after it follow.
  void verticesShifted(int index, int shift);
  // After the element was listed as a child: marks the geometry when it is
  // no plain vertex of it.
  void childListed(const TElement* element);
};

// An open polyline.
class TPolyLineElement : public TPolyElement {
  KUV_CLASS(TPolyLineElement)
public:
  bool IsOverRegionEx(double minX, double minY, double maxX, double maxY) override;
  bool IsHitByXY(double x, double y, double tolerance) override;
  double GetAreaFromBegin(bool begin);
};

// A polygon: its own vertices form the outer ring (closing edge implied);
// its holes are other areas held in a holes entity. The area frees its holes
// entity when destroyed, if it is that entity's owner area (an area copied by
// its stored properties shares the entity, and only the last area it was
// given to frees it). Both links are held by handle, so a freed holes entity
// or area reads as nil.
class TAreaElement : public TPolyElement {
  KUV_CLASS(TAreaElement)
public:
  ~TAreaElement() override;

  virtual double GetFixedArea();
  virtual uint8_t GetFixedAreaIndex();
  virtual bool GetSameFAI();
  // Any value reverses the vertex order.
  virtual void SetSwapBorder(bool value);
  // The point lies strictly inside the outer ring (holes not considered).
  virtual bool XYIsInsideNoHoles(double x, double y);
  void ResetIDs() override;
  bool IsHitByXY(double x, double y, double tolerance) override;
  double GetArea() override;

  THolesEntity* GetHolesEntity() const;
  TRectEntity* GetHoles() const;
  // Stores the entity (the previous one is not freed); a holes entity gets
  // this area as its owner area.
  void SetHoles(TRectEntity* value);
  // Adds the hole to the holes entity (created on first use) and marks it a hole.
  void AddHole(TAreaElement* hole);
  bool GetIsHole() const { return FIsHole; }
  void SetIsHole(bool value) { FIsHole = value; }
  TAreaElement* GetHoleOwnerArea();
  double GetRealWholeArea();
  double GetRealArea();
  double GetWholeArea();
  double GetSavedArea() const { return FSavedArea; }
  void SetFixedArea(double value) { FFixedArea = value; }
  void SetFixedAreaIndex(uint8_t value) { FFixedAreaIndex = value; }
  TAreaElement* GetHoleByXY(double x, double y);
  bool XYIsInside(double x, double y);

protected:
  uint64_t FHolesHandle = 0;
  double FSavedArea = 0;
  double FFixedArea = 0;
  bool FIsHole = false;
  uint8_t FFixedAreaIndex = 0;
};

// The container of an area's holes: its children are the hole areas and
// its rectangle covers them. Created by the area (AddHole) or adopted by it
// (Holes) and freed by its owner area.
class THolesEntity : public TRectEntity {
  KUV_CLASS(THolesEntity)
public:
  TAreaElement* GetOwnerArea() const;
  void SetOwnerArea(TAreaElement* area);

private:
  uint64_t FOwnerAreaHandle = 0;
};

// Registers the classes of the geometry unit, the composite geometries
// included (idempotent).
void RegisterGeometryElementClasses();

} // namespace kuv
