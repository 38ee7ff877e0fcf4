// Line joining: snapping the lines of a layer onto each other, dividing them at crossings and
// shared ends, and cutting them into pieces at the new nodes.
#include "geometry/line_joining.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_end_tree.h"
#include "geometry/line_segments.h"
#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Frees an element that no owner took in; one that an owner holds stays with it.
struct TFreeUnowned {
  // A piece made in cutLine is handed to the owners of the old line through a message, so whether
  // it lives on is known only afterwards, from its owner count.
  void operator()(TElement* element) const {
    if (element->NoOwners()) delete element;
  }
};

// The last item of the first run (the new line); -1 for an empty list.
int firstRunEnd(TLinesAbscEntity* list) {
  // The joiners ask for this again instead of keeping the number, because each half inserted into
  // the new line moves the end of the first run one place on.
  return list->Count() > 0 ? list->GetLastAbscIndexForSameLine(0) : -1;
}

bool inFirstRun(TLinesAbscEntity* list, int index, TPolyLineElement* first) {
  // Checks the bound and the line at each step, so a loop over the new line stays right while its
  // body inserts or deletes items, and it also stops when the run has been emptied and another
  // line has moved to the front.
  return index < list->Count() && list->GetLine(index) == first;
}

// The boxes of the two segments, A's grown by tolerance, overlap or touch.
bool boxesMeet(const TSegmentBox& a, const TSegmentBox& bb, double tolerance) {
  // The comparisons include equality: with tolerance 0.5, a box A ending at x = 10 still meets a
  // box starting at 10.5. With tolerance 0, boxes that merely touch meet as well.
  return a.minX - tolerance <= bb.maxX && a.maxX + tolerance >= bb.minX &&
         a.minY - tolerance <= bb.maxY && a.maxY + tolerance >= bb.minY;
}
bool boxesMeet(const TSegmentBox& a, const TTopLinAbscissa* b, double tolerance) {
  return boxesMeet(a, b->GetBox(), tolerance);
}

// Where the line was last found in a plain list: the lines of a layer are
// cut roughly in the layer's order, so the next one lies near. The cache is
// a guess only; any index it holds merely decides where the search starts.
struct TPlainListHint {
  // The pointer is compared with the owner's address and not followed, so a hint left by a list
  // that is gone does no harm. A new list at the same address just starts its search from an odd
  // place.
  const TEntity* list = nullptr;
  int index = 0;
};
// One set per thread, so no locking is needed. Four lists are remembered, and a fifth takes over
// the slots in turn.
thread_local std::array<TPlainListHint, 4> tPlainListHints;
thread_local size_t tPlainListHintNext = 0;

// The index of the line in the list, or -1: searched from the back (a line
// cut again is one of the earlier pieces, appended at the list's end) and
// both ways from where the list's last line was found, step by step, so a
// line near either place is found after few reads.
int findInPlainList(TEntity* owner, const TElement* line) {
  const int count = owner->Count();
  TPlainListHint* hint = nullptr;
  for (TPlainListHint& h : tPlainListHints)
    if (h.list == owner) hint = &h;
  if (!hint) {
    hint = &tPlainListHints[tPlainListHintNext++ % tPlainListHints.size()];
    *hint = {owner, count - 1};
  }
  // The list may have shrunk since the hint was stored, so the start is brought back into its
  // range.
  const int start = std::clamp(hint->index, 0, std::max(count - 1, 0));
  int back = count - 1, down = start, up = start + 1;
  int found = -1;
  // Three cursors move one step per round. With 10 items and a hint of 3, the reads go 9, 3, 4,
  // then 8, 2, 5, and so on. Each cursor is checked against its own bound, and the search gives up
  // when all three have run out.
  while (found < 0 && (back >= 0 || down >= 0 || up < count)) {
    if (back >= 0 && owner->At(back) == line)
      found = back;
    else if (down >= 0 && owner->At(down) == line)
      found = down;
    else if (up < count && owner->At(up) == line)
      found = up;
    --back;
    --down;
    ++up;
  }
  // A failed search leaves the old hint in place.
  if (found >= 0) hint->index = found;
  return found;
}

// Takes the line out of those of its owners that are plain lists (their
// removal is the entity's own). Freeing the line afterwards leaves the other
// owners as before.
void leavePlainLists(TPolyLineElement* line) {
  // Owners are taken from the back, and the index is limited again after each removal, because
  // leaving a list shortens the owner list. With three owners, removing at 2 leaves two, and the
  // next index is min(1, 1) = 1.
  for (int o = line->GetOwnersCount() - 1; o >= 0;
       o = std::min(o - 1, line->GetOwnersCount() - 1)) {
    TEntity* owner = line->GetOwnerEntity(o);
    if (!owner) continue;
    // The exact class is compared, not the ancestry: a cell of the line-end tree is also a
    // TRectEntity but overrides removal, so it has to be left to the ordinary freeing of the line.
    const TClass* cls = owner->ClassType();
    if (cls != &TPolyLineString::StaticClass() && cls != &TGeometryString::StaticClass() &&
        cls != &TRectEntity::StaticClass())
      continue;
    if (const int i = findInPlainList(owner, line); i >= 0) owner->RemoveElementIndex(i);
  }
}

// The boxes of the list's items, in list order, when no line has items in
// two runs (a division then changes the boxes of the divided item alone);
// false otherwise.
bool runBoxes(TLinesAbscEntity* list, std::vector<TSegmentBox>& boxes) {
  // A line counts as split in two runs when it comes up again after another one: for A A B A the
  // insertion fails at index 3. On false the boxes are only partly filled and must not be used.
  const int count = list->Count();
  boxes.resize(count);
  std::unordered_set<const TPolyLineElement*> lines;
  const TPolyLineElement* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    TTopLinAbscissa* item = list->GetAbsc(i);
    if (!item) return false;
    const TPolyLineElement* line = item->GetLine();
    if (i == 0 || line != previous) {
      if (!lines.insert(line).second) return false;
      previous = line;
    }
    boxes[i] = item->GetBox();
  }
  return true;
}

// B is the segment right after A in the same line.
bool followsIn(const TTopLinAbscissa* a, const TTopLinAbscissa* b) {
  // Such neighbours share a vertex by nature. The joiners use this test so that a self test
  // doesn't take that shared vertex for a contact between two separate places.
  return b->GetLine() == a->GetLine() && b->GetIndex() == a->GetIndex() + 1;
}

std::string lineNumberText(TPolyLineElement* line) {
  return line && line->HasPropertyByName("Cislo") ? line->GetPropertyStringByName("Cislo") : "";
}

// Text already as wide as asked is returned unchanged: "7" at width 3 gets two spaces in front,
// "1234" gets none.
std::string padLeft(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string fixed2(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// Runs a tool on the list and frees it; the protocol switch comes back.
void runOnList(TProtocolTool* owner, TProtocolTool* tool, TLinesAbscEntity* list) {
  // The list is changed in place, and the tool is taken over and deleted on both paths. The
  // protocol switch goes back only when the tool turned it off, so one failed opening silences the
  // owner too, and it can't be turned on from here.
  owner->CopyProtocolTo(tool);
  tool->SetInput(list);
  try {
    tool->DoIt();
  } catch (...) {
    if (!tool->GetUseProtocol()) owner->SetUseProtocol(false);
    delete tool;
    throw;
  }
  if (!tool->GetUseProtocol()) owner->SetUseProtocol(false);
  delete tool;
}

} // namespace

// --- TProtocolTool -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProtocolTool, TTool, "LineJoining") {
  using T = TProtocolTool;
  b.String<&T::GetProtocol, &T::SetProtocol>("Protocol");
  b.Boolean<&T::GetUseProtocol, &T::SetUseProtocol>("UseProtocol");
  b.Integer<&T::GetProtocoledLine, &T::SetProtocoledLine>("ProtocoledLine");
}

// The file is opened for appending and closed again for each text, so what was written stays there
// if a later step raises. Binary mode keeps the explicit line ending as it is. After a failed
// opening the switch goes off, which gives one message instead of one per text.
void TProtocolTool::WriteProtocol(const std::string& text) {
  if (!FUseProtocol) return;
  std::ofstream out(FProtocol, std::ios::binary | std::ios::app);
  if (!out) {
    UI().ShowMessage("Protocol " + FProtocol + " open error");
    FUseProtocol = false;
    return;
  }
  out << EncodeAnsiText(text) << "\r\n";
}

void TProtocolTool::CopyProtocolTo(TProtocolTool* tool) const {
  tool->SetProtocol(FProtocol);
  tool->SetUseProtocol(FUseProtocol);
  tool->SetProtocoledLine(FProtocoledLine);
}

// Progress is shown from 1001 items on. The decision is kept in FItemsProgress, so that itemStep
// and endItems agree with it even though the list grows during the run.
void TProtocolTool::beginItems(const std::string& name, int count) {
  FItemsProgress = count > 1000;
  if (FItemsProgress) StartProgress(name, 0, count);
}

// Acts on every tenth index, 0 included. Messages are processed there even when no progress is
// shown.
void TProtocolTool::itemStep(int index, const std::string& text) {
  if (index % 10 != 0) return;
  if (FItemsProgress) {
    SetProgress(index);
    SetProgressText(text + std::to_string(index));
  }
  ProcessMessages();
}

void TProtocolTool::endItems() {
  if (!FItemsProgress) return;
  SetProgressText("OK.");
  EndProgress();
  FItemsProgress = false;
}

// --- zero segments -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDeleteZeroAbscInFirstLine, TProtocolTool, "LineJoining") {
  using T = TDeleteZeroAbscInFirstLine;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
}

// Runs over the new line alone. After a deletion the next item stands at the same index, so i
// moves on only when the item is kept. With a snap distance of 0, only segments whose two ends are
// exactly equal go. All items of the line may be deleted, and the list then begins with another
// line or is empty.
void TDeleteZeroAbscInFirstLine::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  if (!list || list->Count() == 0) return;
  TPolyLineElement* first = list->GetLine(0);
  int i = 0;
  while (inFirstRun(list, i, first)) {
    TTopLinAbscissa* a = list->GetAbsc(i);
    double x1, y1, x2, y2;
    a->GetPoints(x1, y1, x2, y2);
    const bool zero = (x1 == x2 && y1 == y2) ||
                      (FSnapDistance > 0 && PointsAreNear(x1, y1, x2, y2, FSnapDistance));
    if (zero)
      list->DeleteAbsc(i);
    else
      ++i;
  }
}

// --- vertex to vertex ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPoinPointJoiner, TProtocolTool, "LineJoining") {
  using T = TPoinPointJoiner;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Boolean<&T::GetOnlyEnds, &T::SetOnlyEnds>("OnlyEnds");
  b.Boolean<&T::GetSelfTest, &T::SetSelfTest>("SelfTest");
}

// Moves one end of the segment to the nearest acceptable vertex, first among the later segments of
// its own line (with SelfTest), then among the other lines. The second search runs after the first
// move, so a vertex of another line has the last word.
void TPoinPointJoiner::joinEnd(TLinesAbscEntity* list, int index, int firstEnd, bool begin) {
  TTopLinAbscissa* a = list->GetAbsc(index);
  const TSegmentBox box = a->GetBox();
  double keptX = 0, keptY = 0;
  // The nearest acceptable vertex of the items from..to.
  auto scan = [&](int from, int to) {
    bool found = false;
    double best = 0;
    for (int j = from; j <= to && j < list->Count(); ++j) {
      TTopLinAbscissa* b = list->GetAbsc(j);
      if (!boxesMeet(box, b, FSnapDistance)) continue;
      for (bool bBegin : {true, false}) {
        // The start of a later segment is the same vertex as the end of the segment before it, so
        // starts are tried on first segments alone.
        if (bBegin && !b->GetIsFirst()) continue;
        double distance = 0, x = 0, y = 0;
        // The strict comparison keeps the vertex found first when two are equally far.
        if (a->IsJoinedPoint(begin, b, bBegin, FSnapDistance, distance, x, y) &&
            (!found || distance < best)) {
          found = true;
          best = distance;
          keptX = x;
          keptY = y;
        }
      }
    }
    return found;
  };
  if (FSelfTest && scan(index + 1, firstEnd)) a->JoinToPoint(begin, keptX, keptY, FSnapDistance);
  // Only a join to another line fixes the end. TNewPointOldAbscJoiner leaves fixed ends alone, so
  // a vertex already placed on a foreign vertex isn't pulled off it onto a nearby segment.
  if (scan(firstEnd + 1, list->Count() - 1) && a->JoinToPoint(begin, keptX, keptY, FSnapDistance)) {
    if (begin)
      a->SetFixedBegin(true);
    else
      a->SetFixedEnd(true);
  }
}

void TPoinPointJoiner::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  if (!list || list->Count() == 0) return;
  TPolyLineElement* first = list->GetLine(0);
  beginItems("Porovnání bodů", list->Count());
  for (int i = 0; inFirstRun(list, i, first); ++i) {
    itemStep(i, "Porovnávání nových bodů s body: ");
    const int firstEnd = firstRunEnd(list);
    TTopLinAbscissa* a = list->GetAbsc(i);
    // Each vertex of the line is handled once: a line of 3 segments has 4 vertices, the starts of
    // all three and the end of the last. With OnlyEnds, just the start of the first segment and
    // the end of the last remain.
    if (!FOnlyEnds || a->GetIsFirst()) joinEnd(list, i, firstEnd, true);
    if (a->GetIsLast()) joinEnd(list, i, firstEnd, false);
  }
  endItems();
}

// --- new vertex onto old segment -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNewPointOldAbscJoiner, TProtocolTool, "LineJoining") {
  using T = TNewPointOldAbscJoiner;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Boolean<&T::GetDivideOldLine, &T::SetDivideOldLine>("DivideOldLine");
  b.Boolean<&T::GetOnlyEnds, &T::SetOnlyEnds>("OnlyEnds");
  b.Boolean<&T::GetSelfTest, &T::SetSelfTest>("SelfTest");
}

// Puts vertices of the new line onto segments passing within the snap distance and, with
// DivideOldLine, divides the segment hit at that point, so that both lines get a vertex there.
void TNewPointOldAbscJoiner::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  if (!list || list->Count() == 0) return;
  TPolyLineElement* first = list->GetLine(0);
  beginItems("Nové body a staré úsečky", list->Count());
  for (int i = 0; inFirstRun(list, i, first); ++i) {
    itemStep(i, "Porovnávání nových bodů s úsečkami: ");
    TTopLinAbscissa* a = list->GetAbsc(i);
    if (FOnlyEnds && !a->GetIsMargin()) continue;
    // With SelfTest the search starts at the next segment of the same line; otherwise it starts
    // past the first run, whose end is asked for anew for each i.
    int j = FSelfTest ? i + 1 : firstRunEnd(list) + 1;
    // Divides B at the foot; answers whether a new half was inserted after it.
    auto divide = [&](TTopLinAbscissa* b, double px, double py) {
      // The half goes right behind the divided segment, which keeps the items of a line in their
      // order. The lambda reads j at the moment of the call, so it must run before j is advanced.
      if (!FDivideOldLine) return false;
      TTopLinAbscissa* half = nullptr;
      b->CreateDividedWith(px, py, half);
      if (!half) return false;
      list->InsertAbsc(j + 1, half);
      return true;
    };
    TSegmentBox box = a->GetBox();
    while (j < list->Count()) {
      TTopLinAbscissa* b = list->GetAbsc(j);
      if (!boxesMeet(box, b, FSnapDistance)) {
        ++j;
        continue;
      }
      double px = 0, py = 0;
      // A moved end moves A's box.
      auto moved = [&] {
        // Answers true so that it can stand in the conditions below: it runs only after a
        // successful join and before the division.
        box = a->GetBox();
        return true;
      };
      // If the start was joined but B wasn't divided, control falls through and the end of A is
      // tried against the same B.
      if (!a->GetFixedBegin() && (!FOnlyEnds || a->GetIsFirst()) &&
          a->JoinToAbsc(true, b, FSnapDistance, px, py) && moved() && divide(b, px, py)) {
        ++j; // the new half is examined next
        continue;
      }
      if (a->GetIsLast() && !a->GetFixedEnd() && a->JoinToAbsc(false, b, FSnapDistance, px, py) &&
          moved() && divide(b, px, py)) {
        // Passes over B and its new half: with B at 7 the half is at 8, and the search goes on at
        // 9. After a join of the start it would go on at 8.
        j += 2;
        continue;
      }
      ++j;
    }
  }
  endItems();
}

// --- old vertices into a new segment -------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNewAbscOldPointJoiner, TProtocolTool, "LineJoining") {
  using T = TNewAbscOldPointJoiner;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Boolean<&T::GetSelfTest, &T::SetSelfTest>("SelfTest");
}

// Works the other way round from the step before: old vertices lying near a new segment become
// vertices of that segment. The points are collected first and the segment is divided afterwards,
// so all of them are measured against the whole segment.
void TNewAbscOldPointJoiner::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  if (!list || list->Count() == 0) return;
  TPolyLineElement* first = list->GetLine(0);
  beginItems("Nové úsečky - staré body", list->Count());
  int i = 0;
  while (inFirstRun(list, i, first)) {
    itemStep(i, "Porovnávání nových úseček s body: ");
    TTopLinAbscissa* a = list->GetAbsc(i);
    auto points = std::make_unique<TPointsLine>();
    points->StartX = a->GetX1();
    points->StartY = a->GetY1();
    auto test = [&](TTopLinAbscissa* b, bool begin) {
      bool nearPoint = false, danger = false;
      double px = 0, py = 0, pataX = 0, pataY = 0;
      a->RelationToPoint(b, begin, FSnapDistance, nearPoint, danger, px, py, pataX, pataY);
      // A vertex counts only when it is near and not reported as dangerous.
      if (!nearPoint || danger) return;
      auto* point = new TAbscPoint;
      point->X = px;
      point->Y = py;
      point->PataX = pataX;
      point->PataY = pataY;
      point->Line = b->GetLine();
      points->AddPoint(point);
    };
    const TSegmentBox box = a->GetBox();
    for (int j = FSelfTest ? i + 1 : firstRunEnd(list) + 1; j < list->Count(); ++j) {
      TTopLinAbscissa* b = list->GetAbsc(j);
      // The segment following A starts at A's own end, so its start would turn up as a near point.
      if (followsIn(a, b) || !boxesMeet(box, b, FSnapDistance)) continue;
      test(b, true);
      if (b->GetIsLast()) test(b, false);
    }
    int at = i;
    TTopLinAbscissa* current = a;
    for (int k = 0; k < points->Count(); ++k) {
      // The cast holds because the list is filled only by the lambda above, with TAbscPoint
      // objects.
      auto* point = static_cast<TAbscPoint*>(points->At(k));
      TTopLinAbscissa* half = nullptr;
      // The segment is cut at the old vertex itself (X, Y), not at PataX, PataY, so it is led
      // through that vertex. Each cut is made in the half left by the one before, so the loop
      // relies on the points being ordered from the segment's start.
      current->CreateDividedWith(point->X, point->Y, half);
      // When a point makes no half, the rest of this segment's points are given up as well.
      if (!half) break;
      half->SetIsNewEnd(true);
      list->InsertAbsc(at + 1, half);
      ++at;
      current = half;
    }
    points.reset();
    // Steps over the halves just made, which were already covered by the test of the whole
    // segment: a segment at 4 cut twice fills 4 to 6, and the next one is at 7.
    i = at + 1;
    ProcessMessages();
  }
  endItems();
}

// --- segment against segment ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAbscAbscJoiner, TProtocolTool, "LineJoining") {}

// Compares the new segments with the others by exact coordinates. It marks duplicates and shared
// vertices, and it divides segments that cross. IsNewEnd on an item means a node at that item's
// start, which is why it isn't set on the first segment of a line: its start is an end already.
void TAbscAbscJoiner::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  if (!list || list->Count() == 0) return;
  TPolyLineElement* first = list->GetLine(0);
  beginItems("Nové a staré úsečky", list->Count());
  // The items' boxes are read once; a division renews the divided item's box
  // and adds that of its new half.
  std::vector<TSegmentBox> boxes;
  const bool kept = runBoxes(list, boxes);
  // Where a line has items in two runs, the stored boxes can't be kept up to date by renewing one
  // item, so each box is read from its item instead.
  auto boxAt = [&](int index) { return kept ? boxes[index] : list->GetAbsc(index)->GetBox(); };
  auto divided = [&](int index, TTopLinAbscissa* half) {
    if (!kept) return;
    // Must be called after the half is inserted into the list, so that boxes and list keep the
    // same indexes.
    boxes[index] = list->GetAbsc(index)->GetBox();
    boxes.insert(boxes.begin() + index + 1, half->GetBox());
  };
  for (int i = 0; inFirstRun(list, i, first); ++i) {
    itemStep(i, "Porovnávání nových úseček s úsečkami: ");
    TTopLinAbscissa* a = list->GetAbsc(i);
    int j = FSelfTest ? i + 1 : firstRunEnd(list) + 1;
    TSegmentBox box = boxAt(i);
    while (j < list->Count()) {
      TTopLinAbscissa* b = list->GetAbsc(j);
      // No tolerance is needed here: in TLinComparator the steps before have already moved near
      // vertices onto each other.
      if (!boxesMeet(box, boxAt(j), 0)) {
        ++j;
        continue;
      }
      bool id11, id22, id12, id21;
      a->IdentTest(b, id11, id22, id12, id21);
      // Both ends agree, in the same or the opposite direction, so A lies on B. A is marked as
      // deleted and refers to B, and Swap records the opposite direction. TSaveChangedLines then
      // gives the stored line in place of this stretch.
      if ((id11 && id22) || (id12 && id21)) {
        a->SetIsDeleted(true);
        a->SetSwap(!id11);
        a->SetNewAbscissa(b);
        const bool same = id11 && id22;
        // Nodes are needed on B where the new line begins or ends. In the same direction the
        // line's first segment touches B's start; in the opposite direction its last segment does.
        // The node at B's far end is marked on the segment that follows B, since marks belong to
        // starts.
        const bool enters = same ? a->GetIsFirst() : a->GetIsLast();
        const bool leaves = same ? a->GetIsLast() : a->GetIsFirst();
        if (enters) b->SetIsNewEnd(!b->GetIsFirst());
        if (leaves && !b->GetIsLast())
          if (TTopLinAbscissa* next = list->GetAbsc(j + 1); next && followsIn(b, next))
            next->SetIsNewEnd(true);
        // A duplicate is settled by the first match, and later segments aren't compared with it.
        break;
      }
      if (id11) {
        a->SetIsNewEnd(!a->GetIsFirst());
        b->SetIsNewEnd(!b->GetIsFirst());
      } else if (id12) {
        a->SetIsNewEnd(!a->GetIsFirst());
      } else if (id21) {
        // A's end meeting B's start is ordinary when B follows A in the same line, and it makes no
        // node then.
        if (!followsIn(a, b)) b->SetIsNewEnd(!b->GetIsFirst());
      } else if (!id22) {
        double x = 0, y = 0, ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
        a->GetPoints(ax1, ay1, ax2, ay2);
        b->GetPoints(bx1, by1, bx2, by2);
        bool parallel = false, onA = false, onB = false;
        LineIntersection(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, x, y, parallel, onA, onB);
        if (!parallel && onA && onB) {
          // A crossing at an existing vertex divides only the other segment.
          const bool atA = (x == ax1 && y == ay1) || (x == ax2 && y == ay2);
          const bool atB = (x == bx1 && y == by1) || (x == bx2 && y == by2);
          TTopLinAbscissa* half = nullptr;
          if (!atA) {
            a->CreateDividedWith(x, y, half);
            if (half) {
              half->SetIsNewEnd(true);
              // A is divided first. Its half pushes B one place on, and the shorter A gets a new
              // box; the half itself is compared when i reaches it. With A at 2 and B at 9, A's
              // half is at 3, B at 10 and B's half at 11, and the search goes on at 12.
              list->InsertAbsc(i + 1, half);
              divided(i, half);
              ++j; // B moved one place on
              box = boxAt(i);
            }
          }
          if (!atB) {
            half = nullptr;
            b->CreateDividedWith(x, y, half);
            if (half) {
              half->SetIsNewEnd(true);
              list->InsertAbsc(j + 1, half);
              divided(j, half);
              ++j;
            }
          }
        }
      }
      ++j;
    }
  }
  // Divisions that did not become nodes are undone.
  for (int i = 0; inFirstRun(list, i, first); ++i) {
    TTopLinAbscissa* a = list->GetAbsc(i);
    // References to items about to be deleted are cleared first; otherwise a new segment would
    // keep a pointer to a freed one.
    if (TTopLinAbscissa* na = a->GetNewAbscissa(); na && na->GetIsNew() && !na->GetIsNewEnd())
      a->SetNewAbscissa(nullptr);
  }
  // Item 0 is left out, and the loop covers the old lines as well as the new one. An index
  // advances only when its item is kept.
  int k = 1;
  while (k < list->Count()) {
    TTopLinAbscissa* item = list->GetAbsc(k);
    if (item->GetIsNew() && !item->GetIsNewEnd())
      list->DeleteAbsc(k);
    else
      ++k;
  }
  endItems();
}

// --- comparing one line --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLinComparator, TProtocolTool, "LineJoining") {
  using T = TLinComparator;
  b.Object<TQTreeTopLin, &T::GetQTree, &T::SetQTree>("QTree");
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Boolean<&T::GetOnlyEnds, &T::SetOnlyEnds>("OnlyEnds");
  b.Boolean<&T::GetSelfTest, &T::SetSelfTest>("SelfTest");
  b.Boolean<&T::GetCompareOnlyDifferentSource, &T::SetCompareOnlyDifferentSource>(
      "CompareOnlyDifferentSource");
  b.Object<TElement, &T::GetRefContainer, &T::SetRefContainer>("RefContainer");
}

TQTreeTopLin* TLinComparator::GetQTree() const { return As<TQTreeTopLin>(FQTree.Get()); }
void TLinComparator::SetQTree(TQTreeTopLin* value) { FQTree.Set(value); }

void TLinComparator::runJoiner(TProtocolTool* tool, TLinesAbscEntity* list) {
  runOnList(this, tool, list);
}

// Builds the list of the new line's segments, adds those of the stored lines near it, and runs the
// joiners in a fixed order: vertices to vertices, vertices onto segments, old vertices into
// segments, crossings. The last step compares exactly, so it depends on the snapping done before.
// The list is passed by reference, so the caller can free it when a step raises.
void TLinComparator::compare(TPolyLineElement* line, TLinesAbscEntity*& list) {
  auto create = std::make_unique<TCreateLinesAbscEntity>();
  create->SetInput(line);
  create->DoIt();
  list = As<TLinesAbscEntity>(create->GetOutput());
  create.reset();
  if (!list) return;
  // Building the segment tree raises for a line off the grid (a coordinate
  // that is no number): the tools and the tree are owned here throughout.
  auto makeTree = std::make_unique<TCreateLinQTreeAbsc>();
  makeTree->SetInput(list);
  makeTree->DoIt();
  std::unique_ptr<TQTreeTopLinAbsc> segments(As<TQTreeTopLinAbsc>(makeTree->GetOutput()));
  makeTree.reset();
  auto add = std::make_unique<TAddLinesIntoLinesAbscEntity>();
  add->SetLinesAbsc(list);
  add->SetQTreeAbsc(segments.get());
  add->SetTolerance(FSnapDistance);
  add->SetCompareOnlyDifferentSource(FCompareOnlyDifferentSource);
  add->SetRefContainer(GetRefContainer());
  add->SetInput(GetQTree());
  add->DoIt();
  add.reset();
  // The segment tree describes the segments as they were before any was moved or divided, so it is
  // dropped before the joiners start.
  segments.reset();

  auto removeZeros = [&](double snap) {
    auto* zeros = new TDeleteZeroAbscInFirstLine;
    zeros->SetSnapDistance(snap);
    runJoiner(zeros, list);
  };
  // Only this first pass removes short segments by the snap distance, and not with OnlyEnds. The
  // later passes use 0 and clear away just those segments whose two ends a join has brought to the
  // same point.
  if (list->Count() > 0 && !FOnlyEnds) removeZeros(FSnapDistance);
  if (list->Count() > 0) {
    auto* points = new TPoinPointJoiner;
    points->SetSnapDistance(FSnapDistance);
    points->SetOnlyEnds(FOnlyEnds);
    points->SetSelfTest(FSelfTest);
    runJoiner(points, list);
    removeZeros(0);
  }
  if (list->Count() > 0) {
    auto* onto = new TNewPointOldAbscJoiner;
    onto->SetSnapDistance(FSnapDistance);
    onto->SetDivideOldLine(true);
    onto->SetOnlyEnds(FOnlyEnds);
    onto->SetSelfTest(FSelfTest);
    runJoiner(onto, list);
    removeZeros(0);
  }
  // OnlyEnds isn't handed to these two steps: old vertices and crossings divide the new line
  // whatever its value.
  if (list->Count() > 0) {
    auto* into = new TNewAbscOldPointJoiner;
    into->SetSnapDistance(FSnapDistance);
    into->SetSelfTest(FSelfTest);
    runJoiner(into, list);
    removeZeros(0);
    auto* crossings = new TAbscAbscJoiner;
    crossings->SetSelfTest(FSelfTest);
    runJoiner(crossings, list);
  }
}

void TLinComparator::DoIt() {
  // The output is cleared first, so a line that fails leaves none behind, and TJoinLines takes
  // that as nothing to save.
  SetOutput(nullptr);
  auto* line = As<TPolyLineElement>(GetInput());
  if (!line || !GetQTree()) return;
  TLinesAbscEntity* list = nullptr;
  try {
    compare(line, list);
  } catch (const ENelpa& e) {
    // An ENelpa is written to the protocol and ends the work on this line alone; any other
    // exception goes on to the caller. The list may still be null here, which delete accepts.
    delete list;
    WriteProtocol("Chyba při komparaci linie č." + lineNumberText(line) + ": " + e.what());
    return;
  } catch (...) {
    delete list;
    throw;
  }
  SetOutput(list);
}

// --- dividing long segments ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDivideAbscs, TProtocolTool, "LineJoining") {
  using T = TDivideAbscs;
  b.Float<&T::GetMaxOutputAbscLength, &T::SetMaxOutputAbscLength>("MaxOutputAbscLength");
  b.Float<&T::GetRoundKoef, &T::SetRoundKoef>("RoundKoef");
  b.Boolean<&T::GetDivideLines, &T::SetDivideLines>("DivideLines");
}

void TDivideAbscs::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  // The negated comparison also turns away a length that is no number.
  if (!list || !(FMaxOutputAbscLength > 0)) return;
  for (int k = 0; k < list->Count(); ++k) {
    TTopLinAbscissa* a = list->GetAbsc(k);
    const double length = a->GetLength();
    if (!(length > FMaxOutputAbscLength)) continue;
    // Gives equal steps no longer than the limit: for length 25 and limit 10 it is 25 / (2 + 1),
    // about 8.33. One step is cut off here, and the remainder, inserted at k + 1, is measured anew
    // in its turn: 16.67 / 2 gives 8.33 again. An exact multiple gets one part more than needed:
    // 20 is cut into three.
    const double step = length / (std::trunc(length / FMaxOutputAbscLength) + 1);
    double x = 0, y = 0;
    StepTowardsPoint(a->GetX1(), a->GetY1(), a->GetX2(), a->GetY2(), step, FRoundKoef, x, y);
    TTopLinAbscissa* half = nullptr;
    a->CreateDividedWith(x, y, half);
    if (!half) continue;
    // With DivideLines the cut is a node, where the line is divided into pieces; without it only a
    // vertex is added.
    half->SetIsNewEnd(FDivideLines);
    list->InsertAbsc(k + 1, half);
  }
}

// --- saving --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSaveChangedLines, TProtocolTool, "LineJoining") {
  using T = TSaveChangedLines;
  b.Object<TElement, &T::GetNewLines, &T::SetNewLines>("NewLines");
  b.Object<TQTreeTopLin, &T::GetQTree, &T::SetQTree>("QTree");
  b.Float<&T::GetMinLength, &T::SetMinLength>("MinLength");
  b.Boolean<&T::GetSetLinesLabelPoint, &T::SetSetLinesLabelPoint>("SetLinesLabelPoint");
}

TQTreeTopLin* TSaveChangedLines::GetQTree() const { return As<TQTreeTopLin>(FQTree.Get()); }
void TSaveChangedLines::SetQTree(TQTreeTopLin* value) { FQTree.Set(value); }

namespace {

bool runChanged(TLinesAbscEntity* list, int first, int last) {
  for (int k = first; k <= last; ++k) {
    TTopLinAbscissa* a = list->GetAbsc(k);
    if (a->GetIsNew() || a->GetIsNewEnd() || a->GetIsDeleted()) return true;
  }
  return false;
}

bool runHasInnerEnd(TLinesAbscEntity* list, int first, int last) {
  // The last item is left out, because its end is the end of the line and divides nothing.
  for (int k = first; k < last; ++k) {
    bool runEnd, physicaly, logicaly;
    list->GiveEndProps(k, runEnd, physicaly, logicaly);
    if (runEnd || physicaly || logicaly) return true;
  }
  return false;
}

} // namespace

// Replaces one line by its pieces between nodes. For each piece the line's owners get
// tm_DivideGeometry with a new line, or with the stored line that the piece duplicates. The old
// line is deleted at the end, since all pieces take their vertices from it.
void TSaveChangedLines::cutLine(TLinesAbscEntity* list, int first, int last) {
  TPolyLineElement* line = list->GetLine(first);
  TQTreeTopLin* tree = GetQTree();
  if (!line) return;
  // The features whose geometry this line is: once every piece is announced
  // they are replaced by their copies and go with the line.
  std::vector<TElementRef<TElement>> features;
  for (int o = 0; o < line->GetOwnersCount(); ++o)
    if (auto* feature = As<TGeometryElement>(line->GetOwnerEntity(o));
        feature && feature->GetGeometry() == line) {
      features.emplace_back();
      features.back().Set(feature);
    }
  TPolyLineElement* announced = nullptr;
  int startVertex = 0;
  int k = first;
  while (k <= last) {
    // The piece runs from item k to item e.
    int e = k, endVertex = line->GetCoordsCount() - 1;
    for (;; ++e) {
      bool runEnd, physicaly, logicaly;
      list->GiveEndProps(e, runEnd, physicaly, logicaly);
      // An item's index is that of its start vertex, so a node behind it lies at index + 1. With a
      // node behind item 1 of a line, the first piece takes vertices 0 to 2 and the next one
      // starts at 2. Without a node the piece runs to the last vertex.
      if (physicaly || logicaly) {
        endVertex = list->GetAbsc(e)->GetIndex() + 1;
        break;
      }
      if (runEnd || e >= last) break;
    }
    TTopLinAbscissa* head = list->GetAbsc(k);
    // The mark of the first item decides for the whole piece.
    if (head->GetIsDeleted()) {
      TTopLinAbscissa* stored = head->GetNewAbscissa();
      TPolyLineElement* storedLine = stored ? stored->GetLine() : nullptr;
      // Successive pieces that lie on the same stored line announce it once.
      if (storedLine && storedLine != announced) {
        // Angle tells the direction along with the message: 1 when the stored line runs the
        // opposite way, otherwise 0. The messages are processed right after posting, before the
        // next piece changes the value.
        line->SetAngle(head->GetSwap() ? 1 : 0);
        storedLine->SetGIndex(line->GetGIndex());
        line->PostMsgToOwners(tm_DivideGeometry, storedLine, false);
        ProcessMessages();
        announced = storedLine;
      }
    } else {
      // The piece is freed unless an owner took it in (also when a step raises).
      std::unique_ptr<TPolyLineElement, TFreeUnowned> piece(
          As<TPolyLineElement>(CreateElementCopy(line)));
      if (!piece) piece.reset(new TPolyLineElement);
      // The mark passes to the piece, so TJoinLines doesn't process a piece of a finished line
      // again when it comes across it in the input.
      piece->SetIsDone(line->GetIsDone());
      for (int v = startVertex; v <= endVertex; ++v) piece->AddXY(line->GetX(v), line->GetY(v));
      // A piece not longer than MinLength is neither announced nor stored and is freed at the end
      // of this block.
      if (piece->GetLength() > FMinLength) {
        piece->RecalculateRect();
        piece->CalculateLabelProps();
        piece->SetGIndex(line->GetGIndex());
        line->SetAngle(0);
        line->PostMsgToOwners(tm_DivideGeometry, piece.get(), false);
        ProcessMessages();
        if (tree) tree->Add(piece.get());
        // The items now belong to the piece, with indexes counted from its first vertex: item 3 of
        // a piece starting at vertex 2 becomes item 1. Segments of the new line that duplicate
        // them reach the piece this way, and not the deleted line. Items behind e still carry the
        // old line's indexes, which the next round needs.
        for (int m = k; m <= e; ++m) {
          TTopLinAbscissa* item = list->GetAbsc(m);
          item->SetIndex(item->GetIndex() - startVertex);
          item->SetLine(piece.get());
        }
      }
    }
    startVertex = endVertex;
    k = e + 1;
  }
  leavePlainLists(line);
  delete line;
  // Handling the messages may have freed a feature, so each one is asked for again. One that has
  // been given another geometry stays.
  for (TElementRef<TElement>& ref : features)
    if (auto* feature = As<TGeometryElement>(ref.Get()); feature && !feature->GetGeometry())
      delete feature;
}

void TSaveChangedLines::DoIt() {
  auto* list = As<TLinesAbscEntity>(GetInput());
  TQTreeTopLin* tree = GetQTree();
  if (!list || !tree || list->Count() == 0) return;
  try {
    const int firstEnd = firstRunEnd(list);
    int k = firstEnd + 1;
    // The old lines are cut before the new one, because duplicates in the new line must already
    // refer to the pieces when they are announced. The end of each run is read before cutting,
    // since cutting gives the items other lines.
    while (k < list->Count()) {
      const int last = list->GetLastAbscIndexForSameLine(k);
      if (runChanged(list, k, last) && runHasInnerEnd(list, k, last)) cutLine(list, k, last);
      k = last + 1;
    }
    TPolyLineElement* line = list->GetLine(0);
    // The new line is cut on any change, even without an inner node: a line that duplicates a
    // stored one throughout is replaced by it here. An unchanged line goes into the tree itself,
    // if it is long enough.
    if (runChanged(list, 0, firstEnd)) {
      cutLine(list, 0, firstEnd);
    } else if (line && line->GetCoordsCount() >= 2 && line->GetLength() > FMinLength) {
      tree->Add(line);
    }
  } catch (const std::exception& e) {
    // The failure is shown and not passed on, so the joining continues with the next line.
    TTopLinAbscissa* head = list->GetAbsc(0);
    UI().ShowMessage("Chyba při ukládání linie č. " +
                     std::to_string(head ? head->GetLineNo() : -1) + " : " + e.what());
  }
}

// --- joining a layer -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TJoinLines, TTool, "LineJoining") {
  using T = TJoinLines;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Float<&T::GetMinLength, &T::SetMinLength>("MinLength");
  b.Boolean<&T::GetOnlyEnds, &T::SetOnlyEnds>("OnlyEnds");
  b.Boolean<&T::GetSelfTest, &T::SetSelfTest>("SelfTest");
  b.Boolean<&T::GetPrepocitavatPopBodyLinii, &T::SetPrepocitavatPopBodyLinii>(
      "PrepocitavatPopBodyLinii");
  b.Boolean<&T::GetCompareOnlyDifferentSource, &T::SetCompareOnlyDifferentSource>(
      "CompareOnlyDifferentSource");
  b.Float<&T::GetMaxOutputAbscLength, &T::SetMaxOutputAbscLength>("MaxOutputAbscLength");
  b.Float<&T::GetRoundKoef, &T::SetRoundKoef>("RoundKoef");
  b.Boolean<&T::GetDivideOutputLines, &T::SetDivideOutputLines>("DivideOutputLines");
  b.String<&T::GetProtocol, &T::SetProtocol>("Protocol");
  b.Boolean<&T::GetUseProtocol, &T::SetUseProtocol>("UseProtocol");
  b.Integer<&T::GetProtocoledLine, &T::SetProtocoledLine>("ProtocoledLine");
  b.Object<TEntity, &T::GetFixedLines, &T::SetFixedLines>("FixedLines");
}

TEntity* TJoinLines::GetFixedLines() const { return As<TEntity>(FFixedLines.Get()); }
void TJoinLines::SetFixedLines(TEntity* value) { FFixedLines.Set(value); }

void TJoinLines::SetProtocol(const std::string& value) {
  FProtocol = value;
  // While a load is under way the file isn't emptied at once. That waits for DoIt, which does it
  // only when the protocol is in use.
  FProtocolToStart = IsLoadUnderWay();
  if (!FProtocolToStart) std::ofstream(value, std::ios::binary | std::ios::trunc);
}

void TJoinLines::protocolSettingsTo(TProtocolTool* tool) const {
  tool->SetProtocol(FProtocol);
  tool->SetUseProtocol(FUseProtocol);
  tool->SetProtocoledLine(FProtocoledLine);
}

void TJoinLines::protocolSettingsFrom(const TProtocolTool* tool) {
  if (!tool->GetUseProtocol()) FUseProtocol = false;
}

void TJoinLines::Process(TPolyLineElement* line) {
  // Lines no longer than MinLength, or whose length is no number, are neither marked nor stored in
  // the tree.
  if (!line || !FQTree || !(line->GetLength() > FMinLength)) return;
  line->SetIsDone(true);
  TElement* source = LineObjectRegister(line);
  auto* comparator = new TLinComparator;
  protocolSettingsTo(comparator);
  comparator->SetQTree(FQTree);
  comparator->SetSnapDistance(FSnapDistance);
  comparator->SetOnlyEnds(FOnlyEnds);
  comparator->SetSelfTest(FSelfTest);
  comparator->SetCompareOnlyDifferentSource(FCompareOnlyDifferentSource);
  comparator->SetRefContainer(source);
  comparator->SetInput(line);
  try {
    comparator->DoIt();
  } catch (...) {
    protocolSettingsFrom(comparator);
    delete comparator;
    throw;
  }
  // The list outlives the comparator and belongs to this method from here on; both ways out below
  // free it.
  auto* list = As<TLinesAbscEntity>(comparator->GetOutput());
  protocolSettingsFrom(comparator);
  delete comparator;
  if (!list) return;
  try {
    // Removal of zero segments can take the whole line out of the list. The first run is then
    // another line, which must not be divided and saved as the new one.
    if (list->Count() > 0 && list->GetLine(0) == line) {
      if (FMaxOutputAbscLength > 0) {
        // Has to follow the comparison: TAbscAbscJoiner deletes new segments that are no nodes,
        // and with DivideLines off that would undo these cuts.
        auto divide = std::make_unique<TDivideAbscs>();
        divide->SetMaxOutputAbscLength(FMaxOutputAbscLength);
        divide->SetRoundKoef(FRoundKoef);
        divide->SetDivideLines(FDivideOutputLines);
        divide->SetInput(list);
        divide->DoIt();
      }
      auto save = std::make_unique<TSaveChangedLines>();
      protocolSettingsTo(save.get());
      save->SetQTree(FQTree);
      save->SetMinLength(FMinLength);
      save->SetSetLinesLabelPoint(FPrepocitavatPopBodyLinii);
      save->SetInput(list);
      save->DoIt();
      protocolSettingsFrom(save.get());
    }
  } catch (...) {
    delete list;
    throw;
  }
  delete list;
}

// Joins the lines of the input one by one: each is compared with the tree of lines stored so far,
// and its pieces are stored there for the lines that come later. The tree is the output.
void TJoinLines::DoIt() {
  TTool::DoIt();
  auto* input = As<TRectEntity>(GetInput());
  if (!input) return;
  if (FProtocolToStart && FUseProtocol) {
    FProtocolToStart = false;
    std::ofstream(FProtocol, std::ios::binary | std::ios::trunc);
  }
  TQTreeTopLin* tree = nullptr;
  try {
    auto marks = std::make_unique<TOznacLinie>();
    marks->SetInput(input);
    marks->DoIt();
    marks.reset();
    tree = new TQTreeTopLin;
    tree->SetForRectangle(input->GetMinX(), input->GetMinY(), input->GetMaxX(), input->GetMaxY());
    FQTree = tree;
    // Fixed lines are in the tree from the start, so every processed line is compared with them.
    // Their mark keeps them from being processed when they are in the input too.
    if (TEntity* fixed = GetFixedLines())
      for (int i = 0; i < fixed->Count(); ++i)
        if (auto* line = As<TPolyLineElement>(fixed->At(i))) {
          line->SetIsDone(true);
          tree->Add(line);
        }
    const int count = input->Count();
    // A scratch input gives its lines up at once; a line freed meanwhile
    // (cut) reads nil through its handle.
    std::vector<uint64_t> handles;
    if (FInputIsScratch) {
      handles.resize(static_cast<size_t>(count));
      // The handles are taken before the lines leave the input, and the removal runs from the back
      // so that the remaining indexes don't shift.
      TElement::Handles(input->Elements().begin(), handles.data(), handles.size());
      for (int i = count - 1; i >= 0; --i) input->RemoveElementIndex(i);
    }
    const bool progress = count > 100;
    if (progress) StartProgress("Spojování linií", 0, count - 1);
    int done = 0;
    // Going backwards leaves pieces appended to the input behind the index. The input can also
    // shrink when lines are cut, which is why the index is checked against the current count.
    for (int i = count - 1; i >= 0; --i) {
      TElement* item = nullptr;
      if (FInputIsScratch)
        item = TElement::FromHandle(handles[static_cast<size_t>(i)]);
      else if (i < input->Count())
        item = input->At(i);
      auto* line = As<TPolyLineElement>(item);
      if (!line) continue;
      std::string text = "Lin " + std::to_string(i);
      if (line->GetCoordsCount() > 100)
        text += " crds: " + padLeft(std::to_string(line->GetCoordsCount()), 3) + ": " +
                padLeft(fixed2(line->GetLength()), 6) + " m";
      SetProgressText(text);
      SetProgress(done++);
      ProcessMessages();
      // Asked after the messages have been processed and just before the work, so pieces and fixed
      // lines are passed over.
      if (!line->GetIsDone()) Process(line);
    }
    SetProgressText("OK.");
    if (progress) EndProgress();
    FQTree = nullptr;
    SetOutput(tree);
  } catch (const std::exception& e) {
    // The pointer is cleared before the tree is freed, so Process does nothing if it is called
    // outside a run.
    FQTree = nullptr;
    delete tree;
    EndProgress();
    UI().ShowMessage(e.what());
  }
}

void RegisterLineJoiningClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // Only the joining tool is registered here; it and the comparator create the other tools
  // directly.
  RegisterElementClass(&TJoinLines::StaticClass());
}

} // namespace kuv
