// Line segments for joining: the segment view of polylines, the working list of segments, the
// trees that find them and the tools that build the list.
#pragma once

#include "geometry/quad_tree.h"
#include "geometry/topology_nodes.h"
#include "model/tools.h"

#include <cstdint>

namespace kuv {

class TPolyLineElement;

// A segment's bounding box.
struct TSegmentBox {
  double minX, minY, maxX, maxY;
};

// The segment from vertex Index to vertex Index + 1 of its line (P1 and P2).
// It owns no geometry: it reads and moves its line's vertices in place. Line
// and NewAbscissa are references that read nil once their element is freed.
// Made by code and owned by the list (or tree) that holds it.
class TTopLinAbscissa : public TOwnerElement {
  KUV_CLASS(TTopLinAbscissa)
public:
  TPolyLineElement* GetLine() const;
  void SetLine(TPolyLineElement* value);
  int32_t GetIndex() const { return FIndex; }
  void SetIndex(int32_t value) { FIndex = value; }
  // The line's integer property "Cislo"; -1 without a line.
  int32_t GetLineNo() const;
  double GetX1() const;
  double GetY1() const;
  double GetX2() const;
  double GetY2() const;
  // P1 and P2 at once (zeros without a line or vertex, as the getters).
  void GetPoints(double& x1, double& y1, double& x2, double& y2) const;
  // The box of P1 and P2, each vertex read once.
  TSegmentBox GetBox() const;
  void SetX1(double value);
  void SetY1(double value);
  void SetX2(double value);
  void SetY2(double value);
  double GetXmin() const;
  double GetYmin() const;
  double GetXmax() const;
  double GetYmax() const;
  double GetLength() const;
  bool GetIsFirst() const { return FIndex == 0; }
  bool GetIsLast() const;
  bool GetIsMargin() const { return GetIsFirst() || GetIsLast(); }
  bool GetFixedBegin() const { return FFixedBegin; }
  void SetFixedBegin(bool value) { FFixedBegin = value; }
  bool GetFixedEnd() const { return FFixedEnd; }
  void SetFixedEnd(bool value) { FFixedEnd = value; }
  bool GetIsNew() const { return FIsNew; }
  void SetIsNew(bool value) { FIsNew = value; }
  bool GetIsNewEnd() const { return FIsNewEnd; }
  void SetIsNewEnd(bool value) { FIsNewEnd = value; }
  bool GetIsDeleted() const { return FIsDeleted; }
  void SetIsDeleted(bool value) { FIsDeleted = value; }
  TTopLinAbscissa* GetNewAbscissa() const;
  void SetNewAbscissa(TTopLinAbscissa* value);
  bool GetSwap() const { return FSwap; }
  void SetSwap(bool value) { FSwap = value; }

  bool JoinToPoint(bool begin, double x, double y, double snapDistance);
  bool IsJoinedPoint(bool begin, TTopLinAbscissa* absc, bool abscBegin, double snapDistance,
                     double& distance, double& x, double& y);
  bool JoinToAbscPoint(bool begin, TTopLinAbscissa* absc, bool abscBegin, double snapDistance);
  bool JoinToAbsc(bool begin, TTopLinAbscissa* absc, double snapDistance, double& px, double& py);
  bool IsJoinToAbsc(bool begin, TTopLinAbscissa* absc, double snapDistance, double& distance,
                    double& px, double& py);
  void RelationToPoint(TTopLinAbscissa* absc, bool begin, double snapDistance, bool& nearPoint,
                       bool& danger, double& px, double& py, double& pataX, double& pataY);
  // Inserts (x, y) after P1 and answers the segment of the second half
  // (IsNew, in no list; the caller owns it).
  void CreateDividedWith(double x, double y, TTopLinAbscissa*& absc);
  void IdentTest(TTopLinAbscissa* absc, bool& id11, bool& id22, bool& id12, bool& id21) const;
  bool IsIdenticalTo(TTopLinAbscissa* absc) const;
  bool IsOverRectangle(double xmin, double ymin, double xmax, double ymax, double tolerance) const;
  // Frees the line's vertex at Index.
  void RemoveFromLine();

private:
  void point(bool begin, double& x, double& y) const;
  void movePoint(bool begin, double x, double y);
  bool fixed(bool begin) const { return begin ? FFixedBegin : FFixedEnd; }
  void fix(bool begin) { (begin ? FFixedBegin : FFixedEnd) = true; }
  bool projectEnd(bool begin, TTopLinAbscissa* absc, double snapDistance, double& distance,
                  double& px, double& py);

  TTopoRef FLine;
  TTopoRef FNewAbscissa;
  int32_t FIndex = 0;
  bool FFixedBegin = false;
  bool FFixedEnd = false;
  bool FIsNew = false;
  bool FIsNewEnd = false;
  bool FIsDeleted = false;
  bool FSwap = false;
};

// An ordered list of segments in runs (consecutive items of one line): the
// new line's segments first, then those of nearby stored lines. It owns its
// segments.
class TLinesAbscEntity : public TEntity {
  KUV_CLASS(TLinesAbscEntity)
public:
  TTopLinAbscissa* GetAbsc(int index) const;
  TPolyLineElement* GetLine(int index) const;
  int32_t GetIndex(int index) const;
  int GetLastAbscIndexForSameLine(int index) const;
  bool ContainLine(const TPolyLineElement* line) const;
  bool IsChanged() const;
  void InsertAbsc(int index, TTopLinAbscissa* absc);
  void DeleteAbsc(int index);
  void GiveEndProps(int index, bool& runEnd, bool& physicaly, bool& logicaly) const;
};

// A stored line's vertex near a new segment, with the foot of its
// perpendicular onto the segment.
class TAbscPoint : public TElement {
  KUV_CLASS(TAbscPoint)
public:
  double X = 0, Y = 0, PataX = 0, PataY = 0;
  TPolyLineElement* Line = nullptr;
};

// The points found for one new segment, ascending by the distance from the
// segment's start to each foot.
class TPointsLine : public TEntity {
  KUV_CLASS(TPointsLine)
public:
  void AddPoint(TAbscPoint* point);
  double StartX = 0, StartY = 0;
};

// The tree of stored lines: leaves split above 128; divided lines are not followed.
class TQTreeTopLin : public TRectEntityQTree {
  KUV_CLASS(TQTreeTopLin)
public:
  int32_t GetMaxLeafCount() override { return 128; }
  void on_tm_DivideGeometry(TNelpaMessage*) override {}
};

// A tree of segments by their bounding boxes: leaves split above 32.
class TQTreeTopLinAbsc : public TQTree {
  KUV_CLASS(TQTreeTopLinAbsc)
public:
  int32_t GetMaxLeafCount() override { return 32; }
  bool GetElementRect(TElement* element, double& xmin, double& ymin, double& xmax,
                      double& ymax) override;
  bool ElementIsOverRectangle(TElement* element, double xmin, double ymin, double xmax,
                              double ymax) override;
  void on_tm_DivideGeometry(TNelpaMessage*) override {}
};

// Input a polyline; Output a new list of its segments (the caller's).
class TCreateLinesAbscEntity : public TTool {
  KUV_CLASS(TCreateLinesAbscEntity)
public:
  void DoIt() override;
};

// Input a segment list; Output a new one-leaf segment tree over it (the caller's).
class TCreateLinQTreeAbsc : public TTool {
  KUV_CLASS(TCreateLinQTreeAbsc)
public:
  void DoIt() override;
};

// Appends to LinesAbsc the segments of the stored lines (Input, a
// TQTreeTopLin) that lie within Tolerance of a segment of QTreeAbsc.
class TAddLinesIntoLinesAbscEntity : public TTool {
  KUV_CLASS(TAddLinesIntoLinesAbscEntity)
public:
  void DoIt() override;

  TLinesAbscEntity* GetLinesAbsc() const { return FLinesAbsc; }
  void SetLinesAbsc(TLinesAbscEntity* value) { FLinesAbsc = value; }
  TQTreeTopLinAbsc* GetQTreeAbsc() const { return FQTreeAbsc; }
  void SetQTreeAbsc(TQTreeTopLinAbsc* value) { FQTreeAbsc = value; }
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  bool GetCompareOnlyDifferentSource() const { return FCompareOnlyDifferentSource; }
  void SetCompareOnlyDifferentSource(bool value) { FCompareOnlyDifferentSource = value; }
  TElement* GetRefContainer() const { return FRefContainer; }
  void SetRefContainer(TElement* value) { FRefContainer = value; }

private:
  bool passesSourceFilter(TPolyLineElement* line) const;

  TLinesAbscEntity* FLinesAbsc = nullptr;
  TQTreeTopLinAbsc* FQTreeAbsc = nullptr;
  double FTolerance = 0;
  bool FCompareOnlyDifferentSource = false;
  TElement* FRefContainer = nullptr;
};

// The register of imported objects of the line's first owner that publishes
// "ObjectRegister"; nil when none does.
TElement* LineObjectRegister(TPolyLineElement* line);

} // namespace kuv
