// The line-end point tree of the topology engine and the walkers that visit lines, areas and
// the tree's leaves.
#pragma once

#include "geometry/rect_entity.h"
#include "model/recursors.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuv {

class TPolyElement;
class TPolyLineString;
class TEntity;

// A square cell; Last is true while it is a leaf.
class TSpaceRect : public TRectEntity {
  KUV_CLASS(TSpaceRect)
public:
  bool GetLast() const { return FLast; }

protected:
  bool FLast = true;
};

// A cell of the line-end tree. A leaf files lines under their first vertex
// in its "BEGINS" list and under their last vertex in its "ENDS" list (both
// children of the cell, each an owner of its lines, created on first use).
// A leaf holding 256 ends splits into four sub-cells ("LEVY DOLNI",
// "LEVY HORNI", "PRAVY DOLNI", "PRAVY HORNI", children in that order) when
// one more end arrives; a full leaf whose ends all lie at the new end's point,
// or whose square can no longer be halved, keeps every end instead. The root
// is owned by whoever made it; sub-cells are owned by their parent cell.
class TSpaceLineBegEndCell : public TSpaceRect {
  KUV_CLASS(TSpaceLineBegEndCell)
public:
  static constexpr int kMaxLeafEnds = 256;

  // Files the line under its first vertex (begin true) or its last.
  void AddLine(TPolyElement* line, bool begin);
  // Files both ends of each line, to the tree AddLine gives taking the first
  // and then the last end of each line in turn: the same cells, and in each
  // list the same lines in the same order. The cells are built at once from
  // the whole set, so no leaf files its lines anew when it splits.
  void AddLines(TPolyElement* const* lines, size_t count);
  // Ends held: in a leaf its two lists' sizes, in an inner cell the sum of
  // the sub-cells'.
  int32_t GetCount() override;
  int32_t GetLastIndex() override;

  TPolyLineString* Begins() const { return FBegins; }
  TPolyLineString* Ends() const { return FEnds; }
  // The sub-cells: left lower, left upper, right lower, right upper.
  TSpaceLineBegEndCell* SubCell(int index) const { return FCells[index]; }
  double HalfX() const { return FHalfX; }
  double HalfY() const { return FHalfY; }
  // Frees both lists of a leaf; the lines stay with their other owners.
  void FreeLineLists();

protected:
  void ForgetList(TElement* element);
  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;

private:
  int leafEnds() const;
  bool canKeepAll(double x, double y);
  void split();
  // Makes the four sub-cells; the cell is no longer a leaf.
  void makeCells();
  void store(TPolyElement* line, bool begin);
  TSpaceLineBegEndCell* subCellFor(double x, double y) const;

  double FHalfX = 0;
  double FHalfY = 0;
  TSpaceLineBegEndCell* FCells[4] = {nullptr, nullptr, nullptr, nullptr};
  TPolyLineString* FBegins = nullptr;
  TPolyLineString* FEnds = nullptr;
};

// The root of the walkers: a recursor that shows the busy cursor while it
// walks and reports progress through its tool's progress run.
class TProchazecObjektu : public TRecursor {
  KUV_CLASS(TProchazecObjektu)
public:
  void GaugeMaxValue(int32_t value);
  void GaugeSet(int32_t value);
  void GaugeSetModulo(int32_t value) { FModulo = value; }
  void GaugeShow() {}
  void GaugeHide() {}
  void DoIt() override;

  void SetGaugeCaption(const std::string& value) { SetProgressText(value); }
  void SetProtocol(const std::string&) {}

protected:
  int32_t FModulo = 0;
};

// Visits every polyline under Input (entering owner entities that are no
// polylines) and counts them.
class TProchazecLinii : public TProchazecObjektu {
  KUV_CLASS(TProchazecLinii)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  int32_t LineCount() const { return FLineCount; }

protected:
  int32_t FLineCount = 0;
};

// Counts the polylines and clears their processed mark.
class TOznacLinie : public TProchazecLinii {
  KUV_CLASS(TOznacLinie)
public:
  void Process(TElement* element) override;
};

// A line walk that clears every mark first and reports progress above 100 lines.
class TProchazecLiniiGauge : public TProchazecLinii {
  KUV_CLASS(TProchazecLiniiGauge)
public:
  void DoIt() override;
};

// Collects each polyline under Input once into a TPolyLineString: Output when
// set, else a new list that becomes Output and a child of the walker. With a
// search rectangle (not all four zero) only lines meeting it are collected.
class THledacLinii : public TProchazecLiniiGauge {
  KUV_CLASS(THledacLinii)
public:
  void SetRect(double minX, double minY, double maxX, double maxY);
  void DoIt() override;
  void Process(TElement* element) override;

private:
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
  TEntity* FList = nullptr;
};

// Files both ends of every polyline under Input into a new line-end tree
// named "QTREE" spanning the extent (Input, or the first parameter); the
// tree becomes Output and belongs to the caller.
class TReadLinesIntoQTree : public TProchazecLiniiGauge {
  KUV_CLASS(TReadLinesIntoQTree)
public:
  void DoIt() override;
  void Process(TElement* element) override;

private:
  TSpaceLineBegEndCell* FTree = nullptr;
  // The lines met in the walk, by handle, filed together at its end: a line
  // freed meanwhile (a message handled during the walk) is left out.
  std::vector<uint64_t> FLines;
};

// Visits every area under Input and counts them.
class TProchazecPloch : public TProchazecObjektu {
  KUV_CLASS(TProchazecPloch)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  int32_t AreaCount() const { return FAreaCount; }

protected:
  int32_t FAreaCount = 0;
};

// Counts the areas and clears their processed mark.
class TOznacPlochy : public TProchazecPloch {
  KUV_CLASS(TOznacPlochy)
public:
  void Process(TElement* element) override;
};

class TProchazecPlochGauge : public TProchazecPloch {
  KUV_CLASS(TProchazecPlochGauge)
public:
  void DoIt() override;
};

// Collects each area under Input once into a TAreaString (Output, or a new
// list that becomes Output and the walker's child); holes only with IncludeHoles.
class THledacPloch : public TProchazecPlochGauge {
  KUV_CLASS(THledacPloch)
public:
  void SetRect(double minX, double minY, double maxX, double maxY);
  void DoIt() override;
  void Process(TElement* element) override;
  bool GetIncludeHoles() const { return FIncludeHoles; }
  void SetIncludeHoles(bool value) { FIncludeHoles = value; }

private:
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
  bool FIncludeHoles = false;
  TEntity* FList = nullptr;
};

// Adds every area under `under`, holes included, to `list` once, in the order
// an area walker meets them first (as THledacPloch with IncludeHoles and no
// rectangle does, without its count or progress). An area met again is not
// walked into again: everything under it was met the first time.
void CollectAreasOnce(TEntity* under, TEntity* list);

// Visits the leaf cells of a line-end tree (entering only its cells) and
// counts them; subclasses do their work per leaf in ProcessLeaf.
class TProchazecListuQTree : public TProchazecObjektu {
  KUV_CLASS(TProchazecListuQTree)
public:
  void DoIt() override;
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  int32_t GetLeavesCount() const { return FLeavesCount; }

protected:
  virtual void ProcessLeaf(TSpaceLineBegEndCell*) {}
  int32_t FLeavesCount = 0;
};

// A leaf walk with progress above 100 leaves.
class TProchazecListuQTreeGauge : public TProchazecListuQTree {
  KUV_CLASS(TProchazecListuQTreeGauge)
public:
  void DoIt() override;
  void Process(TElement* element) override;
};

void RegisterLineEndTreeClasses();

} // namespace kuv
