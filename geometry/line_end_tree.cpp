// The line-end point tree of the topology engine and the walkers that visit lines, areas and
// the tree's leaves.
#include "geometry/line_end_tree.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <cstdint>
#include <vector>

namespace kuv {

namespace {

// Files the end points of lines in a tree of rectangles split into quarters, and walks element
// hierarchies for the lines, areas or leaves in them. A cell starts as a leaf with a list of
// begins and one of ends, and gets four sub-cells once it is too full. The gauge walkers for lines
// and areas first run a counting pass that clears the done marks; the collectors then set the
// mark, so an element with several owners is taken once. The tree reader gathers lines in such a
// walk and files them afterwards in one go.
const char* const kCellNames[4] = {"LEVY DOLNI", "LEVY HORNI", "PRAVY DOLNI", "PRAVY HORNI"};

bool isLine(TElement* element) { return As<TPolyLineElement>(element) != nullptr; }

// Most elements the walks meet are plain vertices (no line, no area, nothing
// to walk into) and plain lines (the sides of areas): they are told apart by
// their class alone.
bool isVertex(TElement* element) {
  return element && element->ClassType() == &T2DCoordinate::StaticClass();
}
bool isPlainLine(TElement* element) {
  return element && element->ClassType() == &TPolyLineElement::StaticClass();
}

// What the line and area walkers ask of an element, answered by its class
// alone; each class is looked at once and its answers kept.
struct TWalkKind {
  const TClass* cls = nullptr;
  bool vertex = false, plainLine = false, line = false, ownerEntity = false, area = false;
};

// Looks the class up in eight thread-local slots filled in turn, so a ninth class overwrites slot
// 0. The answer refers into a slot and has to be read before a later lookup can refill it. The
// element must not be nil.
const TWalkKind& walkKindOf(TElement* element) {
  thread_local TWalkKind known[8];
  thread_local unsigned next = 0;
  const TClass* cls = element->ClassType();
  for (const TWalkKind& kind : known)
    if (kind.cls == cls) return kind;
  TWalkKind& kind = known[next++ % 8];
  kind.cls = cls;
  kind.vertex = isVertex(element);
  kind.plainLine = isPlainLine(element);
  kind.line = isLine(element);
  kind.ownerEntity = As<TOwnerEntity>(element) != nullptr;
  kind.area = As<TAreaElement>(element) != nullptr;
  return kind;
}

// Entities that the line and area walkers go into: no vertex, no line.
bool walkedInto(TElement* element) {
  if (!element) return false;
  const TWalkKind& kind = walkKindOf(element);
  // An area passes this test and a line does not, so the walkers go on below an area but stop at a
  // line.
  return !kind.vertex && !kind.plainLine && kind.ownerEntity && !kind.line;
}

void endPoint(TPolyElement* line, bool begin, double& x, double& y) {
  line->GetOrientedCoord(0, begin, x, y);
}

// Runs a counting walker of class W over the input and answers its count.
template <class W> int32_t countWith(TElement* input, int32_t (W::*count)() const) {
  auto* counter = new W;
  counter->SetInput(input);
  try {
    counter->DoIt();
  } catch (...) {
    delete counter;
    throw;
  }
  const int32_t result = (counter->*count)();
  delete counter;
  return result;
}

} // namespace

// --- TSpaceRect, TSpaceLineBegEndCell ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSpaceRect, TRectEntity, "TopoQTree") {
  b.Boolean<&TSpaceRect::GetLast, nullptr>("Last");
}

KUV_IMPLEMENT_CLASS(TSpaceLineBegEndCell, TSpaceRect, "TopoQTree") {}

int TSpaceLineBegEndCell::leafEnds() const {
  // A line with both ends in this leaf counts twice, since it is listed once for each end.
  return (FBegins ? FBegins->Count() : 0) + (FEnds ? FEnds->Count() : 0);
}

int32_t TSpaceLineBegEndCell::GetCount() {
  if (FLast) return leafEnds();
  int32_t sum = 0;
  for (auto* cell : FCells)
    if (cell) sum += cell->GetCount();
  return sum;
}

int32_t TSpaceLineBegEndCell::GetLastIndex() { return Count() - 1; }

TSpaceLineBegEndCell* TSpaceLineBegEndCell::subCellFor(double x, double y) const {
  // A point on a half line belongs to the right or upper side, and so does a NaN. In a square from
  // 0 to 100, (50, 20) is right but not upper, which gives index 2. quarterOf in AddLines sorts by
  // the same rule, and the two must stay alike.
  const bool right = !(x < FHalfX);
  const bool upper = !(y < FHalfY);
  return FCells[(right ? 2 : 0) + (upper ? 1 : 0)];
}

bool TSpaceLineBegEndCell::canKeepAll(double x, double y) {
  // A square that no longer halves (its half point falls on an edge) keeps
  // whatever reaches it.
  const double minX = GetMinX(), minY = GetMinY(), maxX = GetMaxX(), maxY = GetMaxY();
  const double hx = (minX + maxX) / 2, hy = (minY + maxY) / 2;
  // This also covers a rectangle without width or height: with minY and maxY both 5, hy is 5 and
  // equals minY. It bounds the descent in AddLine, since doubles cannot be halved without end.
  if (hx <= minX || hx >= maxX || hy <= minY || hy >= maxY) return true;
  // Ends that all lie at one point never part by splitting.
  for (TPolyLineString* list : {FBegins, FEnds}) {
    if (!list) continue;
    const bool begin = list == FBegins;
    for (TElement* element : list->Elements()) {
      auto* line = As<TPolyElement>(element);
      if (!line) return false;
      double ex, ey;
      endPoint(line, begin, ex, ey);
      if (ex != x || ey != y) return false;
    }
  }
  return true;
}

void TSpaceLineBegEndCell::store(TPolyElement* line, bool begin) {
  TPolyLineString*& list = begin ? FBegins : FEnds;
  if (!list) {
    list = new TPolyLineString;
    list->SetName(begin ? "BEGINS" : "ENDS");
    AddElement(list);
  }
  list->AddAndUpdateRect(line);
}

void TSpaceLineBegEndCell::makeCells() {
  const double minX = GetMinX(), minY = GetMinY(), maxX = GetMaxX(), maxY = GetMaxY();
  FHalfX = (minX + maxX) / 2;
  FHalfY = (minY + maxY) / 2;
  // The order is the one subCellFor computes, and neighbours share the half value as an edge, so
  // no gap opens. In a square from 0 to 100, cell 1 spans x 0 to 50 and y 50 to 100.
  const double x0[4] = {minX, minX, FHalfX, FHalfX};
  const double x1[4] = {FHalfX, FHalfX, maxX, maxX};
  const double y0[4] = {minY, FHalfY, minY, FHalfY};
  const double y1[4] = {FHalfY, maxY, FHalfY, maxY};
  for (int i = 0; i < 4; ++i) {
    // The sub-cells take the class of this cell, so a derived cell splits into its own kind.
    auto* cell = static_cast<TSpaceLineBegEndCell*>(ClassType()->CreateInstance());
    cell->SetName(kCellNames[i]);
    cell->SetMinX(x0[i]);
    cell->SetMinY(y0[i]);
    cell->SetMaxX(x1[i]);
    cell->SetMaxY(y1[i]);
    FCells[i] = cell;
  }
  FLast = false;
  for (auto* cell : FCells) AddElement(cell);
}

void TSpaceLineBegEndCell::split() {
  // The sub-cells must exist before the re-filing, and the old lists are freed last, so a line is
  // listed in a sub-cell before its former list lets go of it.
  makeCells();
  // The sub-cells are fresh: each takes up to 256 ends, so re-filing never splits.
  for (TPolyLineString* list : {FBegins, FEnds}) {
    if (!list) continue;
    const bool begin = list == FBegins;
    for (TElement* element : list->Elements()) {
      auto* line = As<TPolyElement>(element);
      if (!line) continue;
      double x, y;
      endPoint(line, begin, x, y);
      subCellFor(x, y)->store(line, begin);
    }
  }
  TPolyLineString* begins = FBegins;
  TPolyLineString* ends = FEnds;
  FBegins = FEnds = nullptr;
  if (begins) FreeElement(begins);
  if (ends) FreeElement(ends);
}

void TSpaceLineBegEndCell::AddLine(TPolyElement* line, bool begin) {
  if (!line || line->GetCoordsCount() < 1) return;
  double x, y;
  endPoint(line, begin, x, y);
  // A loop, not recursion: ends lying close together split cells many times.
  TSpaceLineBegEndCell* cell = this;
  for (;;) {
    if (cell->FLast) {
      if (cell->leafEnds() < kMaxLeafEnds || cell->canKeepAll(x, y)) {
        cell->store(line, begin);
        return;
      }
      // One split may not be enough: when the stored ends all fall into one quarter, that sub-cell
      // is full again and the next turn weighs it anew.
      cell->split();
    }
    cell = cell->subCellFor(x, y);
  }
}

namespace {

struct TFiledEnd {
  TPolyElement* line;
  bool begin;
  double x, y;
};

// A fresh leaf to fill with the ends [begin, end) of one of two lists: it
// takes the first `kept` as they come (a split hands them down so), then
// weighs each further end as AddLine does.
struct TCellFill {
  TSpaceLineBegEndCell* cell;
  // begin and end are positions in the list, while kept is a number counted from begin: the ends
  // from begin up to begin + kept are already accepted.
  size_t begin, end, kept;
  int list;
};

} // namespace

void TSpaceLineBegEndCell::AddLines(TPolyElement* const* lines, size_t count) {
  // The bulk way needs an empty leaf. Otherwise the lines go in one at a time, begin before end,
  // which is also the order of the bulk list.
  if (!FLast || leafEnds() > 0) {
    for (size_t i = 0; i < count; ++i) {
      AddLine(lines[i], true);
      AddLine(lines[i], false);
    }
    return;
  }
  std::vector<TFiledEnd> ends;
  ends.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    TPolyElement* line = lines[i];
    if (!line || line->GetCoordsCount() < 1) continue;
    for (bool begin : {true, false}) {
      TFiledEnd end{line, begin, 0, 0};
      endPoint(line, begin, end.x, end.y);
      ends.push_back(end);
    }
  }
  if (ends.empty()) return;
  // A split hands the ends down into the other list, quarter by quarter.
  std::vector<TFiledEnd> lists[2] = {std::move(ends), {}};
  lists[1].resize(lists[0].size());
  std::vector<TCellFill> work{{this, 0, lists[0].size(), 0, 0}};
  while (!work.empty()) {
    const TCellFill fill = work.back();
    work.pop_back();
    TSpaceLineBegEndCell* cell = fill.cell;
    const std::vector<TFiledEnd>& from = lists[fill.list];
    std::vector<TFiledEnd>& into = lists[1 - fill.list];
    // The leaf takes an end while it holds fewer than the limit, while its
    // square no longer halves, or when all it holds lie at the end's point.
    const double minX = cell->GetMinX(), minY = cell->GetMinY(), maxX = cell->GetMaxX(),
                 maxY = cell->GetMaxY();
    const double hx = (minX + maxX) / 2, hy = (minY + maxY) / 2;
    const bool keepsAll = hx <= minX || hx >= maxX || hy <= minY || hy >= maxY;
    const TFiledEnd& first = from[fill.begin];
    size_t splitAt = fill.end;
    bool samePoint = true;
    for (size_t i = fill.begin; i < fill.end && !keepsAll; ++i) {
      const TFiledEnd& end = from[i];
      const bool atFirst = end.x == first.x && end.y == first.y;
      // Splits at the first end that lies past the handed-down ones, finds the leaf at its limit
      // and breaks the single-point rule. With a limit of 4 and nothing handed down, five ends at
      // (1, 1) stay together, and a sixth at (2, 2) sets splitAt to fill.begin + 5.
      if (i - fill.begin >= fill.kept && i - fill.begin >= size_t(kMaxLeafEnds) &&
          !(samePoint && atFirst)) {
        splitAt = i;
        break;
      }
      samePoint = samePoint && atFirst;
    }
    if (splitAt == fill.end) {
      // A split hands its ends down list by list: the begins, then the ends.
      const size_t kept = fill.begin + fill.kept;
      // The order decides which list becomes the earlier child of the cell: of a handed-down end
      // and a begin after it, the begin is stored first, so BEGINS is made before ENDS, as in
      // split.
      for (bool begin : {true, false})
        for (size_t i = fill.begin; i < kept; ++i)
          if (from[i].begin == begin) cell->store(from[i].line, begin);
      for (size_t i = kept; i < fill.end; ++i) cell->store(from[i].line, from[i].begin);
      continue;
    }
    // The ends before the split are handed down as they are; the rest are
    // weighed again in the sub-cells. Each keeps its order.
    cell->makeCells();
    auto quarterOf = [cell](const TFiledEnd& end) {
      return (end.x < cell->FHalfX ? 0 : 2) + (end.y < cell->FHalfY ? 0 : 1);
    };
    size_t sizes[4] = {0, 0, 0, 0}, kept[4] = {0, 0, 0, 0};
    for (size_t i = fill.begin; i < fill.end; ++i) {
      const int q = quarterOf(from[i]);
      ++sizes[q];
      if (i < splitAt) ++kept[q];
    }
    // The start of each quarter's range: with fill.begin 10 and sizes 3, 0, 2, 1 they are 10, 13,
    // 13 and 15. The copy in starts is needed because at moves on below.
    size_t at[4];
    at[0] = fill.begin;
    for (int q = 1; q < 4; ++q) at[q] = at[q - 1] + sizes[q - 1];
    const size_t starts[4] = {at[0], at[1], at[2], at[3]};
    // The copy is stable: ends keep their order within a quarter, so the accepted ones stay in
    // front, where kept[q] counts them.
    for (size_t i = fill.begin; i < fill.end; ++i) into[at[quarterOf(from[i])]++] = from[i];
    for (int q = 3; q >= 0; --q)
      if (sizes[q] > 0)
        work.push_back({cell->FCells[q], starts[q], starts[q] + sizes[q], kept[q], 1 - fill.list});
  }
}

void TSpaceLineBegEndCell::FreeLineLists() {
  TPolyLineString* begins = FBegins;
  TPolyLineString* ends = FEnds;
  FBegins = FEnds = nullptr;
  if (begins) FreeElement(begins);
  if (ends) FreeElement(ends);
}

// Compares addresses and does not touch the element. The overrides below call it before the base
// class acts, because that call may destroy the element and leave its address behind in the cell.
void TSpaceLineBegEndCell::ForgetList(TElement* element) {
  if (element == FBegins) FBegins = nullptr;
  if (element == FEnds) FEnds = nullptr;
  for (auto*& cell : FCells)
    if (cell == element) cell = nullptr;
}

void TSpaceLineBegEndCell::RemoveElement(TElement* element) {
  ForgetList(element);
  TSpaceRect::RemoveElement(element);
}

void TSpaceLineBegEndCell::RemoveElementIndex(int index) {
  // The child has to be looked up while it is still listed; an index outside the list goes to the
  // base class unchanged.
  if (index >= 0 && index < Count()) ForgetList(At(index));
  TSpaceRect::RemoveElementIndex(index);
}

void TSpaceLineBegEndCell::FreeElement(TElement* element) {
  ForgetList(element);
  TSpaceRect::FreeElement(element);
}

void TSpaceLineBegEndCell::FreeElementIndex(int index) {
  if (index >= 0 && index < Count()) ForgetList(At(index));
  TSpaceRect::FreeElementIndex(index);
}

// --- TProchazecObjektu ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProchazecObjektu, TRecursor, "Prochazec") {
  using T = TProchazecObjektu;
  b.String<nullptr, &T::SetGaugeCaption>("GaugeCaption").Stored(false);
  b.String<nullptr, &T::SetProtocol>("Protocol").Stored(false);
}

void TProchazecObjektu::GaugeMaxValue(int32_t value) {
  SetMaxProgress(value);
  ProcessMessages();
}

void TProchazecObjektu::GaugeSet(int32_t value) {
  SetProgress(value);
  ProcessMessages();
}

void TProchazecObjektu::DoIt() { TRecursor::DoIt(); }

// --- line walkers --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProchazecLinii, TProchazecObjektu, "Prochazec") {}

bool TProchazecLinii::QGoInside(TElement* element) { return walkedInto(element); }

// The casts in the Process methods are unchecked and rely on this test letting only lines through.
bool TProchazecLinii::QProcessBefore(TElement* element) {
  if (!element) return false;
  const TWalkKind& kind = walkKindOf(element);
  return kind.plainLine || (!kind.vertex && kind.line);
}

void TProchazecLinii::Process(TElement*) { ++FLineCount; }

KUV_IMPLEMENT_CLASS(TOznacLinie, TProchazecLinii, "Prochazec") {}

void TOznacLinie::Process(TElement* element) {
  ++FLineCount;
  static_cast<TGeometry*>(element)->SetIsDone(false);
}

KUV_IMPLEMENT_CLASS(TProchazecLiniiGauge, TProchazecLinii, "Prochazec") {}

void TProchazecLiniiGauge::DoIt() {
  FLineCount = 0;
  // Has to run before the walk proper, as it clears the marks and gives the gauge its upper end. A
  // line with several owners is counted at each meeting.
  const int32_t count = countWith<TOznacLinie>(GetInput(), &TOznacLinie::LineCount);
  if (count > 100) StartProgress(GetName(), 0, count);
  TProchazecObjektu::DoIt();
}

KUV_IMPLEMENT_CLASS(THledacLinii, TProchazecLiniiGauge, "Prochazec") {}

void THledacLinii::SetRect(double minX, double minY, double maxX, double maxY) {
  FMinX = minX;
  FMinY = minY;
  FMaxX = maxX;
  FMaxY = maxY;
}

void THledacLinii::DoIt() {
  FList = As<TEntity>(GetOutput());
  if (!FList) {
    FList = new TPolyLineString;
    SetOutput(FList);
    AddElement(FList);
  }
  TProchazecLiniiGauge::DoIt();
}

void THledacLinii::Process(TElement* element) {
  auto* line = static_cast<TPolyLineElement*>(element);
  // Counts before the mark is tested, so a line met again moves the gauge as it did in the
  // counting pass.
  GaugeSet(++FLineCount);
  if (line->GetIsDone()) return;
  // Four zeros stand for no limit, so a region that is just the point (0, 0) cannot be asked for.
  const bool everywhere = FMinX == 0 && FMinY == 0 && FMaxX == 0 && FMaxY == 0;
  if (everywhere || line->IsOverRegion(FMinX, FMinY, FMaxX, FMaxY)) {
    if (auto* rect = As<TRectEntity>(FList))
      rect->AddAndUpdateRect(line);
    else if (FList)
      FList->AddElement(line);
  }
  line->SetIsDone(true);
}

KUV_IMPLEMENT_CLASS(TReadLinesIntoQTree, TProchazecLiniiGauge, "Prochazec") {}

void TReadLinesIntoQTree::DoIt() {
  // Without parameters the input itself gives the tree's rectangle, otherwise parameter 0 does. If
  // that is no valid rectangle, the run ends here and Output stays as it was.
  auto* extent = As<TRectEntity>(NoParameters() ? GetInput() : GetParameter(0));
  if (!extent || !extent->GetIsValid()) return;
  FTree = new TSpaceLineBegEndCell;
  FTree->SetName("QTREE");
  double minX, minY, maxX, maxY;
  extent->GetExtent(minX, minY, maxX, maxY);
  FTree->SetMinX(minX);
  FTree->SetMinY(minY);
  FTree->SetMaxX(maxX);
  FTree->SetMaxY(maxY);
  GaugeSetModulo(10);
  FLines.clear();
  try {
    TProchazecLiniiGauge::DoIt();
    std::vector<TPolyElement*> lines;
    lines.reserve(FLines.size());
    // The walk notes handles, not addresses, because the gauge lets messages be handled meanwhile.
    // A line that is gone by now gives nil and is left out.
    for (uint64_t handle : FLines)
      if (auto* line = static_cast<TPolyElement*>(TElement::FromHandle(handle)))
        lines.push_back(line);
    FTree->AddLines(lines.data(), lines.size());
  } catch (...) {
    FLines = {};
    delete FTree;
    FTree = nullptr;
    throw;
  }
  FLines = {};
  SetOutput(FTree);
  FTree = nullptr;
}

void TReadLinesIntoQTree::Process(TElement* element) {
  auto* line = static_cast<TPolyLineElement*>(element);
  ++FLineCount;
  if (line->GetIsDone()) return;
  FLines.push_back(line->Handle());
  line->SetIsDone(true);
  // The gauge moves only after the line is noted and marked, and the line is not used afterwards.
  // A repeated line returns earlier, so if the 64th meeting is a repeat, the next step comes at
  // 128 at the soonest.
  if (FLineCount % 64 == 0) GaugeSet(FLineCount);
}

// --- area walkers --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProchazecPloch, TProchazecObjektu, "Prochazec") {}

// An area is walked into as well as processed, so areas lying below another area are met too.
bool TProchazecPloch::QGoInside(TElement* element) { return walkedInto(element); }

bool TProchazecPloch::QProcessBefore(TElement* element) {
  if (!element) return false;
  const TWalkKind& kind = walkKindOf(element);
  return !kind.vertex && !kind.plainLine && kind.area;
}

void TProchazecPloch::Process(TElement*) { ++FAreaCount; }

KUV_IMPLEMENT_CLASS(TOznacPlochy, TProchazecPloch, "Prochazec") {}

void TOznacPlochy::Process(TElement* element) {
  ++FAreaCount;
  static_cast<TGeometry*>(element)->SetIsDone(false);
}

KUV_IMPLEMENT_CLASS(TProchazecPlochGauge, TProchazecPloch, "Prochazec") {}

void TProchazecPlochGauge::DoIt() {
  const int32_t count = countWith<TOznacPlochy>(GetInput(), &TOznacPlochy::AreaCount);
  if (count > 100) {
    StartProgress(GetName(), 0, count);
    GaugeSetModulo(10);
  }
  TProchazecObjektu::DoIt();
}

KUV_IMPLEMENT_CLASS(THledacPloch, TProchazecPlochGauge, "Prochazec") {
  b.Boolean<&THledacPloch::GetIncludeHoles, &THledacPloch::SetIncludeHoles>("IncludeHoles");
}

void THledacPloch::SetRect(double minX, double minY, double maxX, double maxY) {
  FMinX = minX;
  FMinY = minY;
  FMaxX = maxX;
  FMaxY = maxY;
}

void THledacPloch::DoIt() {
  if (!As<TEntity>(GetInput())) return;
  FList = As<TEntity>(GetOutput());
  if (!FList) {
    FList = new TAreaString;
    SetOutput(FList);
    AddElement(FList);
  }
  TProchazecPlochGauge::DoIt();
}

void THledacPloch::Process(TElement* element) {
  auto* area = static_cast<TAreaElement*>(element);
  // A hole left out here is neither counted nor marked.
  if (area->GetIsHole() && !FIncludeHoles) return;
  ++FAreaCount;
  if (area->GetIsDone()) return;
  const bool everywhere = FMinX == 0 && FMinY == 0 && FMaxX == 0 && FMaxY == 0;
  if (everywhere || area->IsOverRegion(FMinX, FMinY, FMaxX, FMaxY)) {
    if (auto* rect = As<TRectEntity>(FList))
      rect->AddAndUpdateRect(area);
    else if (FList)
      FList->AddElement(area);
  }
  area->SetIsDone(true);
}

namespace {

// The areas met so far: their addresses in an open table that grows by
// doubling, so that meeting one costs no allocation.
class TMetAreas {
public:
  // True when the element was not met before.
  bool Insert(const TElement* element) {
    // Keeps the table at most half full, so a probe ends at an empty slot at the latest. The first
    // element makes 16 slots; the ninth finds 2 * 9 > 16 and doubles them to 32. A nil element
    // would match an empty slot and must not be passed.
    if (2 * (FUsed + 1) > FSlots.size()) grow();
    const size_t mask = FSlots.size() - 1;
    for (size_t i = slotOf(element, mask);; i = (i + 1) & mask) {
      if (FSlots[i] == element) return false;
      if (!FSlots[i]) {
        FSlots[i] = element;
        ++FUsed;
        return true;
      }
    }
  }

private:
  // The shift by 4 drops low address bits that aligned objects share, and the product spreads the
  // rest. The mask needs a table size that is a power of two.
  static size_t slotOf(const TElement* element, size_t mask) {
    return static_cast<size_t>(
               (reinterpret_cast<uintptr_t>(element) >> 4) * 0x9e3779b97f4a7c15ull >> 20) &
           mask;
  }
  void grow() {
    // Small at first: most walks meet a few areas, and the table is cleared for each walk.
    std::vector<const TElement*> old(FSlots.empty() ? 16 : 2 * FSlots.size(), nullptr);
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TElement* element : old)
      if (element) {
        size_t i = slotOf(element, mask);
        while (FSlots[i]) i = (i + 1) & mask;
        FSlots[i] = element;
      }
  }

  std::vector<const TElement*> FSlots;
  size_t FUsed = 0;
};

} // namespace

// Lists each area below the entity once, holes included. The table of met areas takes the place of
// the done marks, which stay untouched, so no counting pass is needed first.
void CollectAreasOnce(TEntity* under, TEntity* list) {
  if (!under || !list) return;
  auto* rectList = As<TRectEntity>(list);
  TMetAreas met;
  struct TFrame {
    TEntity* entity;
    int next;
    int count;
  };
  std::vector<TFrame> stack{{under, 0, under->Count()}};
  while (!stack.empty()) {
    TFrame& f = stack.back();
    // The count taken at the push keeps children appended during the walk out of it; the live
    // count covers a list that has become shorter.
    if (f.next >= f.count || f.next >= f.entity->Count()) {
      stack.pop_back();
      continue;
    }
    TElement* child = f.entity->At(f.next++);
    if (!child) continue;
    const TWalkKind& kind = walkKindOf(child);
    if (!kind.vertex && !kind.plainLine && kind.area) {
      // A repeated area is not walked into again either, while other entities with several owners
      // are walked at each meeting.
      if (!met.Insert(child)) continue;
      if (rectList)
        rectList->AddAndUpdateRect(child);
      else
        list->AddElement(child);
    }
    if (!kind.vertex && !kind.plainLine && kind.ownerEntity && !kind.line) {
      auto* entity = static_cast<TEntity*>(child);
      // Has to be the last step of the turn: push_back may move the frames, which would leave f
      // dangling.
      stack.push_back({entity, 0, entity->Count()});
    }
  }
}

// --- leaf walkers --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProchazecListuQTree, TProchazecObjektu, "Prochazec") {
  b.Integer<&TProchazecListuQTree::GetLeavesCount, nullptr>("LeavesCount").Stored(false);
}

void TProchazecListuQTree::DoIt() {
  FLeavesCount = 0;
  TProchazecObjektu::DoIt();
}

bool TProchazecListuQTree::QGoInside(TElement* element) {
  return As<TSpaceLineBegEndCell>(element) != nullptr;
}

bool TProchazecListuQTree::QProcessBefore(TElement* element) {
  auto* cell = As<TSpaceLineBegEndCell>(element);
  return cell && cell->GetLast();
}

void TProchazecListuQTree::Process(TElement*) { ++FLeavesCount; }

KUV_IMPLEMENT_CLASS(TProchazecListuQTreeGauge, TProchazecListuQTree, "Prochazec") {}

void TProchazecListuQTreeGauge::DoIt() {
  // This pass only counts and leaves the tree as it is. The base DoIt then sets FLeavesCount to 0,
  // so the gauge starts from the beginning.
  const int32_t count =
      countWith<TProchazecListuQTree>(GetInput(), &TProchazecListuQTree::GetLeavesCount);
  if (count > 100) StartProgress(GetName(), 0, count);
  TProchazecListuQTree::DoIt();
}

void TProchazecListuQTreeGauge::Process(TElement* element) {
  GaugeSet(++FLeavesCount);
  ProcessLeaf(static_cast<TSpaceLineBegEndCell*>(element));
}

void RegisterLineEndTreeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSpaceLineBegEndCell::StaticClass());
  RegisterElementClass(&TOznacLinie::StaticClass());
  RegisterElementClass(&THledacLinii::StaticClass());
  RegisterElementClass(&THledacPloch::StaticClass());
  RegisterElementClass(&TReadLinesIntoQTree::StaticClass());
  RegisterElementClass(&TProchazecListuQTree::StaticClass());
}

} // namespace kuv
