// A triangulated irregular network from contour lines and spot heights: its points, its edges and
// the tool that builds it.
#pragma once

#include "geometry/geometry_elements.h"
#include "model/element_ref.h"
#include "model/sorted_entities.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TQTree;
class TRectEntityQTree;

// A vertex of the network with its height.
class TPoint3DElement : public TPointElement {
  KUV_CLASS(TPoint3DElement)
public:
  double GetZ() const { return FZ; }
  void SetZ(double value) { FZ = value; }
  TElement* GetOrigin() const { return FOrigin; }
  void SetOrigin(TElement* value) { FOrigin = value; }
  bool GetaEnd() const { return FaEnd; }
  void SetaEnd(bool value) { FaEnd = value; }
  // The plane position the run gave the point (points do not move during a run).
  double PX() const { return FPX; }
  double PY() const { return FPY; }
  void Place(double x, double y);

  // The index among the run's points (not stored).
  int32_t Number = -1;

private:
  double FZ = 0;
  double FPX = 0, FPY = 0;
  TElement* FOrigin = nullptr; // not owned
  bool FaEnd = false;
};

// An edge: its two children are its end points.
class TEdge3DElement : public TRectEntity {
  KUV_CLASS(TEdge3DElement)
public:
  double GetLength() const { return FLength; }
  void SetLength(double value) { FLength = value; }
  bool GetSO() const { return FSO; }
  void SetSO(bool value) { FSO = value; }
  TPoint3DElement* End(int index);

private:
  double FLength = 0;
  bool FSO = false;
};

// Sorts edges by Length.
class TSortEdges3D : public TSortElements {
  KUV_CLASS(TSortEdges3D)
public:
  int32_t CompareElements(TElement* E1, TElement* E2) override;
  // Sorts by the lengths read once; children that are no edges, or lengths
  // that are no numbers, leave the order to the general insertion sort.
  void DoIt() override;
};

class TCreate_TIN : public TTool {
  KUV_CLASS(TCreate_TIN)
public:
  void DoIt() override;

  void CreateEntities();
  void CreateVertexes();
  void CreateQTree();
  void ProcessVertexes();
  void FreeVertexes();
  void ProcessEdges();
  // The segment P1-P2 (or the ends of E1 when a point is not given) crosses
  // no edge of the network.
  bool TestEdges(TPoint3DElement* P1, TPoint3DElement* P2, TEdge3DElement* E1);
  // The segment P1-P2 passes edge F: F ends in P1 or P2 without lying along
  // the segment, or the two segments do not meet.
  bool TestEdge(TPoint3DElement* P1, TPoint3DElement* P2, TEdge3DElement* F);

  TEntity* GetLines() const { return FLines.Get(); }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetPoints() const { return FPoints.Get(); }
  void SetPoints(TEntity* value) { FPoints = value; }
  std::string FZ_LIN, FZ_PNT, FComment;
  double FTolerance = 0, FEdgeTolerance = 0;
  bool FUseRectFilter = false;
  double FFilterMinX = 0, FFilterMinY = 0, FFilterMaxX = 0, FFilterMaxY = 0;
  double FMinZ = 0;
  int32_t FNVertexes = 0, FNEdges = 0, FNSOEdges = 0, FNRealEdges = 0;
  uint32_t FVertexesTime = 0;

  // The named children of the run (nil before it).
  TRectEntity* Vertexes() const;
  TRectEntity* RealEdges() const;
  TRectEntity* Edges() const;
  TRectEntity* SameOriginEdges() const;

private:
  TElement* child(const std::string& name) const;
  template <class T> T* replaceChild(const std::string& name);
  // Error 4: a point's position, or the distance between two, is no finite
  // number, or lies beyond what the quad trees hold; told to the protocol,
  // and the run's points, segments and trees go.
  void refuseUnbounded();
  void processEdgeSet(TRectEntity* set, const std::string& name);
  bool joined(TPoint3DElement* a, TPoint3DElement* b) const;
  void markJoined(TPoint3DElement* a, TPoint3DElement* b);
  TEdge3DElement* newEdge(TPoint3DElement* a, TPoint3DElement* b);
  bool passes(TPoint3DElement* P1, TPoint3DElement* P2, TPoint3DElement* a,
              TPoint3DElement* b) const;
  // The grid of the network's segments during a run: made over the points'
  // extent (no cells outside a run).
  void makeGrid();
  int32_t columnOf(double x) const;
  int32_t rowOf(double y) const;
  void indexSegment(TPoint3DElement* a, TPoint3DElement* b);
  // The segment P1-P2 passes every segment of the grid near it.
  bool passesGrid(TPoint3DElement* P1, TPoint3DElement* P2);

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FPoints;
  // The points joined to each point, by the points' numbers, during a run.
  std::vector<std::vector<int32_t>> FJoined;
  // CreateVertexes met a position that is no finite number, or an extent
  // whose width or height is none.
  bool FUnbounded = false;
  double FCell = 0;
  double FGridX = 0, FGridY = 0;
  int32_t FColumns = 0, FRows = 0;
  // A segment with its box, filed by value in every cell the box touches (a
  // test may meet it more than once).
  struct TSegment {
    double minX, minY, maxX, maxY;
    TPoint3DElement* a;
    TPoint3DElement* b;
  };
  std::vector<std::vector<TSegment>> FCells;
};

void RegisterTinClasses();

} // namespace kuv
