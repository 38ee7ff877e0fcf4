// The label point placer: moves the reference point of an area to a point inside it, found as
// the middle of the widest run of the middle row of the area rasterised on an invisible page.
#pragma once

#include "drawing/canvas_device.h"
#include "geometry/geometry_types.h"
#include "model/recursors.h"
#include "model/tools.h"
#include "platform/pixel_types.h"
#include "symbology/area_symbols.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kuv {

class TAreaElement;
class TCoordinate;
class THranice;

// A vertex buffer of page pixels (8 bytes a point).
using PVrcholy = TBodL*;

// A drawing device that is never shown: a square page of _PageSize pixels at
// 200 dots per inch, serving the projection and the conversion of vertices
// to pixels. It draws nothing.
class TAnalDevice : public TCanvasDevice {
  KUV_CLASS(TAnalDevice)
public:
  int32_t Get_PageSize() const { return F_PageSize; }
  void Set_PageSize(int32_t value) { F_PageSize = value; }
  // Creates the page when missing; its side becomes _PageSize, at least 500
  // pixels; then the projection is recomputed with its centre and scale.
  void SetupPage(TObject* Sender) override;

private:
  int32_t F_PageSize = 0;
};

// One ring of an area in page pixels. It owns its point buffer (a
// std::malloc block of Size bytes) and frees it when destroyed.
class TIntegerPolygon : public TElement {
  KUV_CLASS(TIntegerPolygon)
public:
  ~TIntegerPolygon() override;
  int32_t GetCount() const { return FCount; }
  int32_t GetBufferSize() const { return FSize; }
  PVrcholy GetPoints() const { return FPoints; }
  // Adopts the buffer of count points and size bytes, freeing the one held.
  void SetBuffer(PVrcholy points, int32_t size, int32_t count);

private:
  int32_t FCount = 0;
  int32_t FSize = 0;
  PVrcholy FPoints = nullptr;
};

// The rings of the area being analysed: the outer ring first, then one per
// hole with points.
class TPolygonList : public TEntity {
  KUV_CLASS(TPolygonList)
public:
  // The sum of the rings' point counts.
  int32_t GetPointsCount() const;
};

// The analysis of a rasterised area on the edge table the hatch fill uses,
// here with slopes and cross values in single precision.
class TAnalArea : public TPlosnaZnacka {
  KUV_CLASS(TAnalArea)
public:
  TAnalArea();
  ~TAnalArea() override;
  // The middle pixel of the widest even-odd run of the middle row between the
  // lowest row and the upper row of the first edge; the leftmost among equal
  // runs. (0, 0) without edges; x is 0 when the row has no run.
  TPoint FindCentroid(TPolygonList* PolygonList);
  // The same for rings given as count point buffers of the lengths given.
  TPoint FindCentroid(const TBodL* const* rings, const int32_t* lengths, int32_t count);
  // Builds the edge table of the rings: PocetHran edges; NejnizsiY the
  // smallest row of all points, at most 10000.
  void UvodniZpracovaniPolyHranice(TPolygonList* PolygonList, int32_t& PocetHran,
                                   int32_t& NejnizsiY);

private:
  std::unique_ptr<THranice> FHranice;
  // The rings' points and counts handed to the edge table, kept between runs.
  std::vector<int32_t> FCoords, FLengths;
  // The cross values × 1000 on the middle row, kept between runs.
  std::vector<int32_t> FCrossings;
  std::vector<const TBodL*> FRings;
};

// Moves the reference point of its input area to a point inside it: the
// widest run of the middle row of rasters of 500, 1000, 5000 and 10000
// pixels a side, then rays across the area, and when anything fails the
// centre of the area's rectangle. Output is the area.
class TAreaPointPlacer : public TTool {
  KUV_CLASS(TAreaPointPlacer)
public:
  TAreaElement* GetArea() const;
  void SetArea(TAreaElement* value);
  bool GetNotRectify() const { return FNotRectify; }
  void SetNotRectify(bool value) { FNotRectify = value; }
  // Created on first use as children; setting one frees the previous one.
  TAnalDevice* GetDevice();
  void SetDevice(TAnalDevice* value);
  TPolygonList* GetPolygonList();
  void SetPolygonList(TPolygonList* value);
  TAnalArea* GetAnalArea();
  void SetAnalArea(TAnalArea* value);

  void DoIt() override;

private:
  // One raster attempt with a page of that side; true when the area holds the point found.
  bool rasterAttempt(TAreaElement* area, int32_t side);
  // Reads the vertices of the area and of its holes once for all attempts.
  void readRings(TAreaElement* area);
  // Adds the vertices of one ring; one without points only when always.
  void readRing(TAreaElement* ring, bool always);
  // Whether the area holds the point, answered from the vertices read.
  bool insideRead(TAreaElement* area, double x, double y);
  // The rays across the area when no raster attempt succeeded.
  void rayFallback(TAreaElement* area);
  void freeRings();

  bool FNotRectify = false;
  // The vertices of the rings of the area being placed, one after another,
  // the count of each, and the same rings in page pixels of one attempt.
  std::vector<TDoubleCoord> FVertices;
  std::vector<int32_t> FRingLengths;
  std::vector<TPoint> FPagePoints;
  std::vector<TBodL> FPixels;
  std::vector<int32_t> FPixelLengths;
  std::vector<const TBodL*> FPixelRings;
  // The holes whose vertices were read, in the order of their rings; the
  // vertices answer the inside test only when every ring is a plain area or a
  // chain of lines, whose inside tests read the same vertices.
  std::vector<TAreaElement*> FHolesRead;
  bool FRingsRead = false;
  // The reference point of the area being placed, and its rectangle once read.
  TCoordinate* FRef = nullptr;
  TDoubleRect FExtent;
  bool FExtentRead = false;
  TElementRef<TAnalDevice> FDevice;
  TElementRef<TPolygonList> FPolygonList;
  TElementRef<TAnalArea> FAnalArea;
};

// Places the label point of every area geometry of a tree (the parts of a
// multi-part area, not the multi-part area itself).
class TMultiAreaPointPlacer : public TRecursor {
  KUV_CLASS(TMultiAreaPointPlacer)
public:
  int32_t GetProcessAreaCount() const { return FProcessAreaCount; }
  void SetProcessAreaCount(int32_t value) { FProcessAreaCount = value; }
  TAreaPointPlacer* GetPointPlacer() const { return FPointPlacer.Get(); }

  void DoIt() override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;

private:
  int32_t FProcessAreaCount = 0;
  TElementRef<TAreaPointPlacer> FPointPlacer;
};

// Registers the classes of the placer and hands it to the topology tools (idempotent).
void RegisterLabelPointClasses();

} // namespace kuv
