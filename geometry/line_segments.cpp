// Line segments for joining: the segment view of polylines, the working list of segments, the
// trees that find them and the tools that build the list.
#include "geometry/line_segments.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_set>

namespace kuv {

namespace {

// Feet of perpendiculars may lie this far outside a segment's box.
constexpr double kFootTolerance = 0.0001;

// Orders the corners, so the segment's direction does not matter: (10, 0) to (0, 5) gives 0, 0,
// 10, 5.
TSegmentBox segmentBox(double x1, double y1, double x2, double y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The limits are inclusive. A horizontal or vertical segment has a box of zero height or width, so
// without the tolerance a rounding error in a foot would put it outside. A coordinate that is not
// a number fails every comparison and counts as outside.
bool inBox(double x, double y, const TSegmentBox& box, double tolerance) {
  return x >= box.minX - tolerance && x <= box.maxX + tolerance && y >= box.minY - tolerance &&
         y <= box.maxY + tolerance;
}

} // namespace

// --- TTopLinAbscissa -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTopLinAbscissa, TOwnerElement, "TopLin") {}

// The static cast holds because SetLine is the only writer of FLine and takes nothing but
// polylines.
TPolyLineElement* TTopLinAbscissa::GetLine() const {
  return static_cast<TPolyLineElement*>(FLine.Get());
}
void TTopLinAbscissa::SetLine(TPolyLineElement* value) { FLine.Set(value); }
TTopLinAbscissa* TTopLinAbscissa::GetNewAbscissa() const {
  return static_cast<TTopLinAbscissa*>(FNewAbscissa.Get());
}
void TTopLinAbscissa::SetNewAbscissa(TTopLinAbscissa* value) { FNewAbscissa.Set(value); }

// Tells two cases apart: -1 means there is no line, 0 that the line lacks the property (or holds 0
// in it).
int32_t TTopLinAbscissa::GetLineNo() const {
  TPolyLineElement* line = GetLine();
  if (!line) return -1;
  return line->HasPropertyByName("Cislo") ? line->GetPropertyLongIntByName("Cislo") : 0;
}

namespace {

// Compared by address with ClassType(), so only the exact class matches; a subclass of
// TPolyLineElement goes through its own GetCoordElement.
const TClass* plainLineClass() {
  static const TClass* const cls = &TPolyLineElement::StaticClass();
  return cls;
}

// The child as GetCoordElement gives it: a plane point, or nil (every plane
// point, and only a plane point, carries the flag).
T2DCoordinate* planePoint(TElement* element) {
  return element && (element->Flags() & TCoordinate::flagPlanePoint)
             ? static_cast<T2DCoordinate*>(element)
             : nullptr;
}

// The line's vertex at the index, as GetCoordElement gives it; a plain
// polyline's is read straight from its children, the rest ask the line.
T2DCoordinate* vertexOf(TPolyLineElement* line, int index) {
  if (!line) return nullptr;
  if (line->ClassType() != plainLineClass()) return line->GetCoordElement(index);
  if (index < 0 || index >= line->Count()) return nullptr;
  return planePoint(line->At(index));
}

} // namespace

// A missing line or vertex reads as (0, 0), which a caller can't tell from a real vertex at the
// origin.
void TTopLinAbscissa::point(bool begin, double& x, double& y) const {
  T2DCoordinate* vertex = vertexOf(GetLine(), begin ? FIndex : FIndex + 1);
  x = vertex ? vertex->GetX() : 0;
  y = vertex ? vertex->GetY() : 0;
}

TSegmentBox TTopLinAbscissa::GetBox() const {
  double x1, y1, x2, y2;
  GetPoints(x1, y1, x2, y2);
  return segmentBox(x1, y1, x2, y2);
}

void TTopLinAbscissa::GetPoints(double& x1, double& y1, double& x2, double& y2) const {
  TPolyLineElement* line = GetLine();
  T2DCoordinate *p1, *p2;
  // One range check covers both vertices, so the children can be read directly. With 4 children,
  // index 2 passes (reads 2 and 3); index 3 falls to vertexOf, which finds P1 but no vertex 4, so
  // P2 becomes zeros.
  if (line && line->ClassType() == plainLineClass() && FIndex >= 0 && FIndex + 1 < line->Count()) {
    p1 = planePoint(line->At(FIndex));
    p2 = planePoint(line->At(FIndex + 1));
  } else {
    p1 = vertexOf(line, FIndex);
    p2 = vertexOf(line, FIndex + 1);
  }
  x1 = p1 ? p1->GetX() : 0;
  y1 = p1 ? p1->GetY() : 0;
  x2 = p2 ? p2->GetX() : 0;
  y2 = p2 ? p2->GetY() : 0;
}

// Writes to the line itself, so the neighbour sharing the vertex moves too: P2 of segment 2 is P1
// of segment 3. The fixed flags are left to the callers.
void TTopLinAbscissa::movePoint(bool begin, double x, double y) {
  TPolyLineElement* line = GetLine();
  if (!line) return;
  const int index = begin ? FIndex : FIndex + 1;
  line->SetX(index, x);
  line->SetY(index, y);
}

double TTopLinAbscissa::GetX1() const {
  double x, y;
  point(true, x, y);
  return x;
}
double TTopLinAbscissa::GetY1() const {
  double x, y;
  point(true, x, y);
  return y;
}
double TTopLinAbscissa::GetX2() const {
  double x, y;
  point(false, x, y);
  return x;
}
double TTopLinAbscissa::GetY2() const {
  double x, y;
  point(false, x, y);
  return y;
}
// Like the other three setters, this moves the line's shared vertex, not a private copy, and does
// nothing without a line.
void TTopLinAbscissa::SetX1(double value) {
  if (TPolyLineElement* line = GetLine()) line->SetX(FIndex, value);
}
void TTopLinAbscissa::SetY1(double value) {
  if (TPolyLineElement* line = GetLine()) line->SetY(FIndex, value);
}
void TTopLinAbscissa::SetX2(double value) {
  if (TPolyLineElement* line = GetLine()) line->SetX(FIndex + 1, value);
}
void TTopLinAbscissa::SetY2(double value) {
  if (TPolyLineElement* line = GetLine()) line->SetY(FIndex + 1, value);
}
double TTopLinAbscissa::GetXmin() const { return std::min(GetX1(), GetX2()); }
double TTopLinAbscissa::GetYmin() const { return std::min(GetY1(), GetY2()); }
double TTopLinAbscissa::GetXmax() const { return std::max(GetX1(), GetX2()); }
double TTopLinAbscissa::GetYmax() const { return std::max(GetY1(), GetY2()); }
double TTopLinAbscissa::GetLength() const {
  return std::hypot(GetX2() - GetX1(), GetY2() - GetY1());
}

// A line of n vertices has segments 0 to n - 2, so with 5 vertices index 3 is the last. A segment
// without a line counts as last, which stops callers from looking for a successor.
bool TTopLinAbscissa::GetIsLast() const {
  TPolyLineElement* line = GetLine();
  return !line || FIndex >= line->Count() - 2;
}

// Moves the end without asking for or setting its fixed flag, unlike JoinToAbscPoint and
// JoinToAbsc.
bool TTopLinAbscissa::JoinToPoint(bool begin, double x, double y, double snapDistance) {
  double ox, oy;
  point(begin, ox, oy);
  if (!PointsAreNear(ox, oy, x, y, snapDistance)) return false;
  movePoint(begin, x, y);
  return true;
}

// The trial form of JoinToAbscPoint: it moves and fixes nothing, so a caller can compare
// candidates by distance first. x and y are filled even when the answer is false; distance is set
// only when it is true.
bool TTopLinAbscissa::IsJoinedPoint(bool begin, TTopLinAbscissa* absc, bool abscBegin,
                                    double snapDistance, double& distance, double& x, double& y) {
  if (!absc) return false;
  absc->point(abscBegin, x, y);
  double ox, oy;
  point(begin, ox, oy);
  if (fixed(begin) || !PointsAreNear(ox, oy, x, y, snapDistance)) return false;
  distance = PointDistance(ox, oy, x, y);
  return true;
}

// An end can be joined this way once: fix() marks it, and later calls for the same end are
// refused. Only this segment's end moves; the point of absc stays where it is.
bool TTopLinAbscissa::JoinToAbscPoint(bool begin, TTopLinAbscissa* absc, bool abscBegin,
                                      double snapDistance) {
  if (!absc || fixed(begin)) return false;
  double x, y, ox, oy;
  absc->point(abscBegin, x, y);
  point(begin, ox, oy);
  if (!PointsAreNear(ox, oy, x, y, snapDistance)) return false;
  movePoint(begin, x, y);
  fix(begin);
  return true;
}

// Shared by JoinToAbsc and IsJoinToAbsc, so the trial and the real join follow the same rules.
// With absc from (0, 0) to (10, 0) and a snap distance of 2, an end at (4, 1) gives the foot (4,
// 0) at distance 1 and is accepted; an end at (12, 1) has its foot at (12, 0), outside the box,
// and is refused.
bool TTopLinAbscissa::projectEnd(bool begin, TTopLinAbscissa* absc, double snapDistance,
                                 double& distance, double& px, double& py) {
  if (!absc || fixed(begin)) return false;
  double x1, y1, x2, y2, bx1, by1, bx2, by2;
  GetPoints(x1, y1, x2, y2);
  absc->GetPoints(bx1, by1, bx2, by2);
  // A cheap rejection before the projection: boxes farther apart than the snap distance can't hold
  // an acceptable foot.
  if (!SegmentBoxesOverlap(x1, y1, x2, y2, bx1, by1, bx2, by2, snapDistance)) return false;
  const double x = begin ? x1 : x2, y = begin ? y1 : y2;
  // An end lying exactly on a vertex of absc is already joined, so there is nothing to project.
  // The comparison is exact; an end a hair away goes on.
  if ((x == bx1 && y == by1) || (x == bx2 && y == by2)) return false;
  bool onSegment = false;
  ProjectPointOnLine(x, y, bx1, by1, bx2, by2, onSegment, px, py, distance);
  // The box test decides here with kFootTolerance, not onSegment. The distance must be strictly
  // smaller, so a snap distance of 0 accepts nothing.
  return inBox(px, py, segmentBox(bx1, by1, bx2, by2), kFootTolerance) && distance < snapDistance;
}

// px and py mean something only when the answer is true; several refusals come before the
// projection writes them.
bool TTopLinAbscissa::JoinToAbsc(bool begin, TTopLinAbscissa* absc, double snapDistance, double& px,
                                 double& py) {
  double distance = 0;
  if (!projectEnd(begin, absc, snapDistance, distance, px, py)) return false;
  movePoint(begin, px, py);
  fix(begin);
  return true;
}

bool TTopLinAbscissa::IsJoinToAbsc(bool begin, TTopLinAbscissa* absc, double snapDistance,
                                   double& distance, double& px, double& py) {
  return projectEnd(begin, absc, snapDistance, distance, px, py);
}

// Projects one end of absc (begin chooses which) onto this segment, the reverse of projectEnd, and
// moves nothing. Callers must check nearPoint before using the coordinates, because the early
// returns may leave px, py, pataX and pataY unset.
void TTopLinAbscissa::RelationToPoint(TTopLinAbscissa* absc, bool begin, double snapDistance,
                                      bool& nearPoint, bool& danger, double& px, double& py,
                                      double& pataX, double& pataY) {
  nearPoint = false;
  danger = false;
  if (!absc) return;
  bool id11, id22, id12, id21;
  IdentTest(absc, id11, id22, id12, id21);
  // The same segment in either direction has no point of its own to relate.
  if ((id11 && id22) || (id12 && id21)) return;
  // The chosen end of absc already coincides with P1 or P2. id11 and id21 concern its start, id12
  // and id22 its end.
  if (begin ? (id11 || id21) : (id12 || id22)) return;
  // The following segment of the same line touches this one by nature, so its far end is not
  // reported as a near point.
  if ((id11 || id22 || id12 || id21) && absc->GetLine() == GetLine() &&
      absc->GetIndex() == FIndex + 1)
    return;
  absc->point(begin, px, py);
  // The same for the segment before: a point equal to the vertex ahead of P1 is already connected
  // to this segment through the line.
  if (!GetIsFirst()) {
    TPolyLineElement* line = GetLine();
    if (line && line->GetX(FIndex - 1) == px && line->GetY(FIndex - 1) == py) return;
  }
  double x1, y1, x2, y2;
  GetPoints(x1, y1, x2, y2);
  bool onSegment = false;
  double distance = 0;
  ProjectPointOnLine(px, py, x1, y1, x2, y2, onSegment, pataX, pataY, distance);
  // Written as a negated "less than" so that a distance that is not a number also counts as not
  // near.
  if (!inBox(pataX, pataY, segmentBox(x1, y1, x2, y2), kFootTolerance) ||
      !(distance < snapDistance))
    return;
  nearPoint = true;
  // Danger means the foot lies closer to an end of this segment than the point lies to the foot.
  // On (0, 0) to (10, 0), with a snap distance of 3, the point (1, 2) has its foot 1 from P1 at
  // distance 2, so it is dangerous; (5, 2) has its foot 5 from both ends and is not.
  danger = PointDistance(pataX, pataY, x1, y1) < distance ||
           PointDistance(pataX, pataY, x2, y2) < distance;
}

void TTopLinAbscissa::CreateDividedWith(double x, double y, TTopLinAbscissa*& absc) {
  absc = nullptr;
  TPolyLineElement* line = GetLine();
  if (!line) return;
  // This segment keeps its index and shrinks to the first half. Dividing A-B at index 0 by M gives
  // A, M, B: this one becomes A-M, the new one at index 1 is M-B. Segments further along the line
  // now have indices one too low until InsertAbsc places the new one in the list.
  line->InsertXY(FIndex + 1, x, y);
  absc = new TTopLinAbscissa;
  absc->SetLine(line);
  absc->SetIndex(FIndex + 1);
  absc->SetIsNew(true);
}

// The first digit names this segment's point, the second that of absc: id12 is P1 here against P2
// there. Equality is exact, without tolerance, and absc must not be nil.
void TTopLinAbscissa::IdentTest(TTopLinAbscissa* absc, bool& id11, bool& id22, bool& id12,
                                bool& id21) const {
  double x1, y1, x2, y2, ax1, ay1, ax2, ay2;
  GetPoints(x1, y1, x2, y2);
  absc->GetPoints(ax1, ay1, ax2, ay2);
  id11 = x1 == ax1 && y1 == ay1;
  id22 = x2 == ax2 && y2 == ay2;
  id12 = x1 == ax2 && y1 == ay2;
  id21 = x2 == ax1 && y2 == ay1;
}

bool TTopLinAbscissa::IsIdenticalTo(TTopLinAbscissa* absc) const {
  if (!absc) return false;
  bool id11, id22, id12, id21;
  IdentTest(absc, id11, id22, id12, id21);
  return (id11 && id22) || (id12 && id21);
}

// Compares boxes only, so a diagonal segment can pass though it merely skirts the rectangle.
// Touching counts: a box ending at x = 10 meets a rectangle starting at 10.5 with a tolerance of
// 0.5.
bool TTopLinAbscissa::IsOverRectangle(double xmin, double ymin, double xmax, double ymax,
                                      double tolerance) const {
  const TSegmentBox box = GetBox();
  return box.minX - tolerance <= xmax && box.maxX + tolerance >= xmin &&
         box.minY - tolerance <= ymax && box.maxY + tolerance >= ymin;
}

// Frees P1, so the preceding segment now reaches to P2. From A, B, C, D, removing segment 1 (B-C)
// leaves A, C, D, and the former segment 2 (C-D) must become 1; DeleteAbsc does that renumbering.
void TTopLinAbscissa::RemoveFromLine() {
  TPolyLineElement* line = GetLine();
  if (!line || FIndex < 0 || FIndex >= line->Count()) return;
  line->FreeElementIndex(FIndex);
  // The freed vertex may have defined the line's extent, which the tree searches rely on.
  line->RecalculateRect();
}

// --- TLinesAbscEntity ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLinesAbscEntity, TEntity, "TopLin") {}

TTopLinAbscissa* TLinesAbscEntity::GetAbsc(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  TElement* element = At(index);
  // The exact class is the usual case and skips the general check; a subclass still gets through
  // As.
  if (element && element->ClassType() == &TTopLinAbscissa::StaticClass())
    return static_cast<TTopLinAbscissa*>(element);
  return As<TTopLinAbscissa>(element);
}

TPolyLineElement* TLinesAbscEntity::GetLine(int index) const {
  TTopLinAbscissa* absc = GetAbsc(index);
  return absc ? absc->GetLine() : nullptr;
}

int32_t TLinesAbscEntity::GetIndex(int index) const {
  TTopLinAbscissa* absc = GetAbsc(index);
  return absc ? absc->GetIndex() : -1;
}

// Relies on the segments of a line standing side by side. For lines A, A, B, B, index 0 gives 1
// and index 2 gives 3. Neighbours whose lines were freed all read nil and count as one run.
int TLinesAbscEntity::GetLastAbscIndexForSameLine(int index) const {
  TPolyLineElement* line = GetLine(index);
  int last = index;
  while (last + 1 < Count() && GetLine(last + 1) == line) ++last;
  return last;
}

bool TLinesAbscEntity::ContainLine(const TPolyLineElement* line) const {
  for (int i = 0; i < Count(); ++i)
    if (GetLine(i) == line) return true;
  return false;
}

// Looks at the flags only; a segment whose ends were merely moved does not count as a change.
bool TLinesAbscEntity::IsChanged() const {
  for (int i = 0; i < Count(); ++i)
    if (TTopLinAbscissa* absc = GetAbsc(i); absc && (absc->GetIsNew() || absc->GetIsDeleted()))
      return true;
  return false;
}

// Meant for the result of CreateDividedWith, placed right after the divided segment. With indices
// 0, 1, 2, dividing 1 yields a new 2 to insert at position 2, and the old 2 becomes 3. When
// appended, nothing follows and no index changes.
void TLinesAbscEntity::InsertAbsc(int index, TTopLinAbscissa* absc) {
  if (!absc) return;
  if (index < 0 || index >= Count()) {
    AddElement(absc);
    return;
  }
  InsertElement(index, absc);
  TPolyLineElement* line = absc->GetLine();
  for (int i = index + 1; i < Count() && GetLine(i) == line; ++i)
    GetAbsc(i)->SetIndex(GetAbsc(i)->GetIndex() + 1);
}

// The vertex goes first, then the followers in the run step down by one to match the shortened
// line, and the segment itself is freed last because its line is still needed for the loop.
void TLinesAbscEntity::DeleteAbsc(int index) {
  TTopLinAbscissa* absc = GetAbsc(index);
  if (!absc) return;
  absc->RemoveFromLine();
  TPolyLineElement* line = absc->GetLine();
  for (int i = index + 1; i < Count() && GetLine(i) == line; ++i)
    GetAbsc(i)->SetIndex(GetAbsc(i)->GetIndex() - 1);
  FreeElementIndex(index);
}

void TLinesAbscEntity::GiveEndProps(int index, bool& runEnd, bool& physicaly,
                                    bool& logicaly) const {
  runEnd = index >= Count() - 1;
  TTopLinAbscissa* absc = GetAbsc(index);
  physicaly = absc && absc->GetIsLast();
  logicaly = false;
  // Once the line physically ends, the next item is not examined, so runEnd then tells only
  // whether the list itself ends here.
  if (runEnd || physicaly) return;
  TTopLinAbscissa* next = GetAbsc(index + 1);
  if (next->GetLine() != absc->GetLine())
    runEnd = true;
  else if (next->GetIsNewEnd() || next->GetIsDeleted())
    logicaly = true;
}

// --- points near a segment -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAbscPoint, TElement, "TopLin") {}
KUV_IMPLEMENT_CLASS(TPointsLine, TEntity, "TopLin") {}

// StartX and StartY must be set before the first point is added, since the order is measured from
// them. With feet at distances 2 and 5, a new one at 3 goes to position 1. Equal distances keep
// the order of arrival because the comparison is strict.
void TPointsLine::AddPoint(TAbscPoint* point) {
  const double d = PointDistance(StartX, StartY, point->PataX, point->PataY);
  int at = Count();
  for (int i = 0; i < Count(); ++i) {
    auto* other = static_cast<TAbscPoint*>(At(i));
    if (PointDistance(StartX, StartY, other->PataX, other->PataY) > d) {
      at = i;
      break;
    }
  }
  InsertElement(at, point);
}

// --- trees ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TQTreeTopLin, TRectEntityQTree, "TopLin") {}
KUV_IMPLEMENT_CLASS(TQTreeTopLinAbsc, TQTree, "TopLin") {}

// The box is read from the line's vertices at the moment of the call, so a vertex moved later is
// not reflected in a box taken earlier.
bool TQTreeTopLinAbsc::GetElementRect(TElement* element, double& xmin, double& ymin, double& xmax,
                                      double& ymax) {
  auto* absc = As<TTopLinAbscissa>(element);
  if (!absc) return false;
  const TSegmentBox box = absc->GetBox();
  xmin = box.minX;
  ymin = box.minY;
  xmax = box.maxX;
  ymax = box.maxY;
  return true;
}

bool TQTreeTopLinAbsc::ElementIsOverRectangle(TElement* element, double xmin, double ymin,
                                              double xmax, double ymax) {
  auto* absc = As<TTopLinAbscissa>(element);
  // Tolerance is 0 because searchers grow the rectangle themselves, as
  // TAddLinesIntoLinesAbscEntity does; adding it here too would count it twice.
  return absc && absc->IsOverRectangle(xmin, ymin, xmax, ymax, 0);
}

// --- tools ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateLinesAbscEntity, TTool, "TopLin") {}

// A line of n vertices gives n - 1 segments, and at first list position and vertex index agree.
// Fewer than two vertices give an empty list, while an input that is no polyline leaves Output
// untouched.
void TCreateLinesAbscEntity::DoIt() {
  auto* line = As<TPolyLineElement>(GetInput());
  if (!line) return;
  auto* list = new TLinesAbscEntity;
  for (int i = 0; i + 1 < line->GetCoordsCount(); ++i) {
    auto* absc = new TTopLinAbscissa;
    absc->SetLine(line);
    absc->SetIndex(i);
    list->AddElement(absc);
  }
  SetOutput(list);
}

KUV_IMPLEMENT_CLASS(TCreateLinQTreeAbsc, TTool, "TopLin") {}

void TCreateLinQTreeAbsc::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  if (!list) return;
  // Placing the tree raises for a line off the grid (a coordinate that is no number).
  auto tree = std::make_unique<TQTreeTopLinAbsc>();
  // The square is taken from the first line alone, which fits a list made by
  // TCreateLinesAbscEntity, where all segments share one line. An empty list skips this step and
  // gives an empty tree.
  if (TPolyLineElement* line = list->GetLine(0)) {
    double minX, minY, maxX, maxY;
    line->GetExtent(minX, minY, maxX, maxY);
    tree->SetForRectangle(minX, minY, maxX, maxY);
  }
  for (int i = 0; i < list->Count(); ++i) tree->AddElement(list->At(i));
  // Ownership passes on only here; until then the unique_ptr frees the tree if placing it raises.
  SetOutput(tree.release());
}

KUV_IMPLEMENT_CLASS(TAddLinesIntoLinesAbscEntity, TTool, "TopLin") {
  using T = TAddLinesIntoLinesAbscEntity;
  b.Object<TLinesAbscEntity, &T::GetLinesAbsc, &T::SetLinesAbsc>("LinesAbsc");
  b.Object<TQTreeTopLinAbsc, &T::GetQTreeAbsc, &T::SetQTreeAbsc>("QTreeAbsc");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.Boolean<&T::GetCompareOnlyDifferentSource, &T::SetCompareOnlyDifferentSource>(
      "CompareOnlyDifferentSource");
  b.Object<TElement, &T::GetRefContainer, &T::SetRefContainer>("RefContainer");
}

// Owners without the property are skipped, but the first one that has it decides, even when its
// value is nil or can't be read as an object.
TElement* LineObjectRegister(TPolyLineElement* line) {
  if (!line) return nullptr;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TEntity* owner = line->GetOwnerEntity(i);
    if (!owner) continue;
    const TClass* cls = owner->ClassType();
    const int prop = cls->PropIndex("ObjectRegister");
    if (prop < 0) continue;
    const TPropInfo& info = cls->Prop(prop);
    if (info.Kind != tkClass || !info.GetObj) return nullptr;
    return As<TElement>(info.GetObj(owner));
  }
  return nullptr;
}

// A line without a register gives nil, so it passes against a set RefContainer but is refused when
// RefContainer is nil too.
bool TAddLinesIntoLinesAbscEntity::passesSourceFilter(TPolyLineElement* line) const {
  return !FCompareOnlyDifferentSource || LineObjectRegister(line) != FRefContainer;
}

void TAddLinesIntoLinesAbscEntity::DoIt() {
  // Cleared first, so a run that stops on missing inputs does not leave the previous result
  // behind.
  SetOutput(nullptr);
  auto* stored = As<TQTreeTopLin>(GetInput());
  if (!FLinesAbsc || !FQTreeAbsc || !stored) return;
  const double t = FTolerance;
  // Only stored segments within Tolerance of a segment of the tree are
  // taken: they lie in the box of those segments grown by Tolerance, and
  // the walk need not cover the rest of the tree's square.
  double minX = 0, minY = 0, maxX = -1, maxY = -1;
  for (TElement* e : FQTreeAbsc->Elements()) {
    auto* absc = As<TTopLinAbscissa>(e);
    if (!absc) continue;
    const TSegmentBox box = absc->GetBox();
    // maxX below minX marks the box as still empty. The first segment replaces it outright;
    // merging with the initial zeros would stretch the box to the origin.
    if (maxX < minX) {
      minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
      continue;
    }
    minX = std::min(minX, box.minX);
    minY = std::min(minY, box.minY);
    maxX = std::max(maxX, box.maxX);
    maxY = std::max(maxY, box.maxY);
  }
  // A tree without segments has nothing to be near to, so the list is returned as it came.
  if (maxX < minX) {
    SetOutput(FLinesAbsc);
    return;
  }
  // The lines of the list and those examined: a line returned by several
  // leaves is weighed once (it gives the same segments each time).
  std::unordered_set<const TElement*> seen;
  // Lines already in the list are marked beforehand, otherwise their segments would be added a
  // second time.
  for (int i = 0; i < FLinesAbsc->Count(); ++i) seen.insert(FLinesAbsc->GetLine(i));
  TQTreeWalker walker;
  for (TElement* e = walker.GetFirstElementForRectangle(stored, minX, minY, maxX, maxY, t); e;
       e = walker.GetNextElement()) {
    auto* line = As<TPolyLineElement>(e);
    // A line is marked before the source filter runs, so a refused line is not put through its
    // owner search again when another leaf returns it.
    if (!line || !seen.insert(line).second || !passesSourceFilter(line)) continue;
    double lx0, ly0, lx1, ly1;
    line->GetExtent(lx0, ly0, lx1, ly1);
    // Drops the whole line before a segment is allocated for each of its sides. With maxX 100 and
    // a tolerance of 2, a line starting at x = 102 stays and one starting at 102.5 is dropped.
    if (lx0 > maxX + t || lx1 < minX - t || ly0 > maxY + t || ly1 < minY - t) continue;
    for (int i = 0; i + 1 < line->GetCoordsCount(); ++i) {
      // Lets pending messages run during a long search, so the line, the list and both trees must
      // outlive whatever their handlers do.
      ProcessMessages();
      auto* absc = new TTopLinAbscissa;
      // Line and index must be set before GetBox, which reads the vertices through them.
      absc->SetLine(line);
      absc->SetIndex(i);
      const TSegmentBox box = absc->GetBox();
      // Segments that fail are deleted at once, as nothing else owns them. A run in the list may
      // therefore have gaps, such as indices 3 and 7, so neighbours in the list need not be
      // neighbours on the line.
      if (FQTreeAbsc->HasElementOverRectangle(box.minX - t, box.minY - t, box.maxX + t,
                                              box.maxY + t))
        FLinesAbsc->AddElement(absc);
      else
        delete absc;
    }
  }
  // Output is the same list that was passed in, extended in place, not a copy.
  SetOutput(FLinesAbsc);
}

} // namespace kuv
