// The quad tree of rectangle entities, its walker and the script tools that fill and ask it.
#include "geometry/quad_tree.h"

#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree_ahead.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/prefetch.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/fixed_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// Going through the elements of a leaf (walks, splits), how many places
// ahead the next elements are asked into the cache, and the rectangles of
// rectangle entities (read from the elements asked for earlier). Only the
// cache is told: every test still reads the extent as it is then.
constexpr int kElementAhead = 8;
constexpr int kRectAhead = 4;

// The helpers below are inlined by force, as those of model/prefetch.h: a
// call of a function that only reads memory and prefetches is taken for one
// without effect and left out.
[[gnu::always_inline]] inline void prefetchRect(const TElement* element) {
  if (element && (element->Flags() & TRectEntity::flagRectEntity))
    if (const TRectangle* rect = static_cast<const TRectEntity*>(element)->HeldRect())
      PrefetchLines(rect);
}

// Filling a tree from a list, what each element will be asked is fetched in
// stages ahead of it, each from what the stage before brought in: the
// element (kFillAhead places ahead), its extent and child list, a feature's
// geometry, then the line's child list (its vertices follow in order).
constexpr size_t kFillAhead = 16;

[[gnu::always_inline]] inline void prefetchForFill(TElement* element, size_t stage) {
  if (!element || !(element->Flags() & TRectEntity::flagRectEntity)) return;
  auto* entity = static_cast<TRectEntity*>(element);
  // (The class is told by the address of its type record, without comparing
  // names: a feature whose record lay elsewhere would only go unfetched.)
  const bool feature = &typeid(*element) == &typeid(TGeometryElement);
  switch (stage) {
  case 0:
    PrefetchLines(entity->HeldRect());
    __builtin_prefetch(entity->Elements().begin());
    break;
  case 1: // (a stale pointer is only fetched)
    if (feature) PrefetchLines(static_cast<TGeometryElement*>(element)->GeometryHint());
    break;
  default:
    if (feature)
      if (TGeometry* geometry = CachedGeometry(static_cast<TGeometryElement*>(element)))
        __builtin_prefetch(geometry->Elements().begin());
    break;
  }
}

[[noreturn]] void abstractError() { throw ENelpa("Abstract Error"); }
[[noreturn]] void growthError() { throw ENelpa("Chyba při rozšiřování QTree"); }

// Coordinates the integer cell arithmetic can take without leaving 64-bit
// integers: finite and within 2^40 of the origin.
constexpr double kGridLimit = 1099511627776.0;

void requireGrid(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v) || std::fabs(v) > kGridLimit) growthError();
}

// A square side that QWidth can hold.
int32_t gridWidth(int64_t width) {
  if (width < 0 || width > std::numeric_limits<int32_t>::max()) growthError();
  return static_cast<int32_t>(width);
}

// A corner rounded to the grid (ties to even); the value is on the grid.
int64_t gridOrigin(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

// The square of a root at (x, y) of the width grown over the rectangle
// (which it does not cover), on the grid.
void grownSquare(double x, double y, int32_t width, double xmin, double ymin, double xmax,
                 double ymax, int64_t& newX, int64_t& newY, int32_t& newWidth) {
  requireGrid({xmin, ymin, xmax, ymax, x, y});
  const int64_t oldX = gridOrigin(x), oldY = gridOrigin(y);
  int64_t widthX, widthY;
  ExtendQuadSpan(oldX, width, xmin, xmax, newX, widthX);
  ExtendQuadSpan(oldY, width, ymin, ymax, newY, widthY);
  newWidth = gridWidth(std::max(widthX, widthY));
}

// The way down from the grown square to the cell that is the old square: the
// quarter taken at each level.
std::vector<int> wayDown(int64_t x, int64_t y, int64_t width, double oldXMin, double oldYMin,
                         int64_t oldWidth) {
  const int64_t oldX = gridOrigin(oldXMin), oldY = gridOrigin(oldYMin);
  std::vector<int> path;
  while (width > oldWidth) {
    const int64_t half = width / 2;
    int pick = -1;
    for (int k = 0; k < 4 && pick < 0; ++k) {
      const int64_t cx = x + (k & 1) * half, cy = y + (k >> 1) * half;
      if (cx <= oldX && oldX + oldWidth <= cx + half && cy <= oldY && oldY + oldWidth <= cy + half)
        pick = k;
    }
    if (pick < 0) growthError();
    path.push_back(pick);
    x += (pick & 1) * half;
    y += (pick >> 1) * half;
    width = half;
  }
  return path;
}

// The element as a quad-tree node; nil for anything else.
TQTree* asNode(TElement* element) {
  return element && (element->Flags() & TQTree::flagQuadNode) ? static_cast<TQTree*>(element)
                                                              : nullptr;
}

// The element as a rectangle entity; nil for anything else.
TRectEntity* asRectEntity(TElement* element) {
  return element && (element->Flags() & TRectEntity::flagRectEntity)
             ? static_cast<TRectEntity*>(element)
             : nullptr;
}

// Whether the element's own IsHitByXY answers true only for points within
// its extent grown by the tolerance (and a rounding margin): rectangle
// entities and texts test the extent itself, lines their vertices and the
// perpendicular feet on their segments, areas the points inside them; a
// feature answers as its geometry, whose extent is its own. Only these exact
// classes: a subclass may test otherwise. The classes are told by the
// addresses of their type records (comparing names would cost a string
// compare for every other class): a record that lay elsewhere would only
// leave the hit to be asked.
bool hitKeepsToExtent(TElement* element) {
  if (&typeid(*element) == &typeid(TGeometryElement)) {
    element = static_cast<TGeometryElement*>(element)->GetGeometry();
    if (!element) return true; // never hit
  }
  const std::type_info* type = &typeid(*element);
  return type == &typeid(TRectEntity) || type == &typeid(TTextElement) ||
         type == &typeid(TPolyLineElement) || type == &typeid(TAreaElement);
}

bool hasElementOver(TQTree* tree, TQTree* node, double xmin, double ymin, double xmax,
                    double ymax) {
  if (!node->IsOverRectangle(xmin, ymin, xmax, ymax)) return false;
  if (node->GetIsLeaf()) {
    for (int i = 0; i < node->Count(); ++i)
      if (TElement* e = node->At(i); e && tree->ElementIsOverRectangle(e, xmin, ymin, xmax, ymax))
        return true;
    return false;
  }
  for (int i = 0; i < node->Count(); ++i)
    if (auto* child = asNode(node->At(i));
        child && hasElementOver(tree, child, xmin, ymin, xmax, ymax))
      return true;
  return false;
}

} // namespace

// --- TQTree --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TQTree, TRectEntity, "QTree") {
  using T = TQTree;
  b.Integer<&T::GetLevel, &T::SetLevel>("Level");
  b.Boolean<&T::GetIsLeaf, nullptr>("IsLeaf");
  b.Float<&T::GetQXMin, &T::SetQXMin>("QXMin").Stored(false);
  b.Float<&T::GetQYMin, &T::SetQYMin>("QYMin").Stored(false);
  b.Integer<&T::GetQWidth, &T::SetQWidth>("QWidth");
  b.Integer<&T::GetQMinWidth, &T::SetQMinWidth>("QMinWidth");
  b.Integer<&T::GetElements_Count, nullptr>("Elements_Count");
  b.Integer<&T::GetLeavesCount, nullptr>("LeavesCount");
  b.Integer<&T::GetMaxLeafCountSetting, &T::SetMaxLeafCount>("MaxLeafCount");
}

TQTree::TQTree() {
  FFlags |= flagQuadNode;
  syncRect();
}

TQTree::~TQTree() {
  // Nothing reaches the tree while its nodes go.
  RetireElement(this);
  releaseSubtree();
}

namespace {
using TQuadNodePool = TFixedPool<(sizeof(TRectEntityQTree) + 7) / 8 * 8, 4096, 256>;
}

void* TQTree::operator new(size_t size) {
  return PooledNew<TQuadNodePool, sizeof(TRectEntityQTree)>(size);
}

void TQTree::operator delete(void* p, size_t size) {
  PooledDelete<TQuadNodePool, sizeof(TRectEntityQTree)>(p, size);
}

namespace {

// The entries of a subtree in the order releaseSubtree lets go of them: the
// nodes level by level, each node's entries from the last to the first, a
// node's quarters in the order met.
std::vector<TElement*> entriesInReleaseOrder(TQTree* root) {
  // Only the quarters of cells are read: a leaf's entries are not, as
  // reading each would take as long as letting it go.
  std::vector<TElement*> entries;
  std::vector<TQTree*> nodes{root};
  for (size_t k = 0; k < nodes.size(); ++k) {
    TQTree* node = nodes[k];
    const bool leaf = node->Count() != 4 || node->GetIsLeaf(); // a cell has four quarters
    for (int i = node->Count() - 1; i >= 0; --i) {
      TElement* child = node->At(i);
      entries.push_back(child);
      if (!leaf && child && (child->Flags() & TQTree::flagQuadNode))
        nodes.push_back(static_cast<TQTree*>(child));
    }
  }
  return entries;
}

// Takes the node out of the element's owners; true when none is left. An
// owner entity (most entries) is told without a virtual call, and keeps its
// owner list's block: trees are mostly made anew over the same elements.
[[gnu::always_inline]] inline bool dropOwner(TElement* element, TQTree* node) {
  if (element->Flags() & TElement::flagOwnerEntity) {
    auto* entity = static_cast<TOwnerEntity*>(element);
    entity->RemoveOwnerKeepingRoom(node);
    return entity->NoOwners();
  }
  element->RemoveOwner(node);
  return element->NoOwners();
}

} // namespace

void TQTree::releaseSubtree() {
  // A node emptied by the release of the subtree above it (or never
  // filled) has nothing to let go of.
  if (Count() == 0) return;
  // Each element is asked into the cache twice as far ahead as its owner
  // list, which is read from it. The places ahead are taken from the entries
  // as listed beforehand, across the ends of leaves, while what is let go
  // keeps to that list: an element listed in a node not yet emptied is alive.
  // Once anything is freed (which may change other lists) or an entry
  // differs, only the node's own list is looked ahead in.
  std::vector<TElement*> listed;
  try {
    listed = entriesInReleaseOrder(this);
  } catch (...) {
    // Without the list, the elements are let go as well.
  }
  size_t next = 0; // the place in `listed` of the entry let go
  std::vector<TQTree*> emptied{this};
  try {
    for (size_t k = 0; k < emptied.size(); ++k) {
      TQTree* node = emptied[k];
      TSuperList& list = node->FElements;
      // From the last child to the first, as an entity frees its children.
      for (int i = list.Count() - 1; i >= 0; i = std::min(i - 1, list.Count() - 1)) {
        TElement* child = list[i];
        if (next < listed.size() && listed[next] == child) {
          if (next + 2 * kElementAhead < listed.size())
            PrefetchElementHead(listed[next + 2 * kElementAhead]);
          if (next + kElementAhead < listed.size()) PrefetchOwnersOf(listed[next + kElementAhead]);
          ++next;
        } else {
          next = listed.size();
          if (i >= 2 * kElementAhead) PrefetchElementHead(list[i - 2 * kElementAhead]);
          if (i >= kElementAhead) PrefetchOwnersOf(list[i - kElementAhead]);
        }
        if (!child) continue;
        list.Put(i, nullptr);
        if (!dropOwner(child, node)) continue;
        if (child->Flags() & flagQuadNode) {
          emptied.push_back(static_cast<TQTree*>(child)); // freed once empty
        } else {
          next = listed.size();
          DestroyElement(child);
        }
      }
      list.Clear();
    }
  } catch (...) {
    // What is left stays listed: the entity's own release goes on with it.
  }
  for (size_t k = emptied.size(); k-- > 1;) DestroyElement(emptied[k]);
}

void TQTree::syncRect() {
  TRectEntity::SetMinX(FQXMin);
  TRectEntity::SetMinY(FQYMin);
  SetMaxX(FQXMin + FQWidth);
  SetMaxY(FQYMin + FQWidth);
}

void TQTree::SetQXMin(double value) {
  FQXMin = value;
  syncRect();
}

void TQTree::SetQYMin(double value) {
  FQYMin = value;
  syncRect();
}

void TQTree::SetQWidth(int32_t value) {
  FQWidth = value;
  syncRect();
}

void TQTree::SetMinX(double value) { SetQXMin(value); }
void TQTree::SetMinY(double value) { SetQYMin(value); }

bool TQTree::GetIsLeaf() const {
  if (Count() == 0) return true;
  TElement* first = At(0);
  return !first || !(first->Flags() & flagQuadNode);
}

int32_t TQTree::GetElements_Count() const {
  if (GetIsLeaf()) return Count();
  int32_t n = 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* child = asNode(At(i))) n += child->GetElements_Count();
  return n;
}

int32_t TQTree::GetLeavesCount() const {
  if (GetIsLeaf()) return 1;
  int32_t n = 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* child = asNode(At(i))) n += child->GetLeavesCount();
  return n;
}

int32_t TQTree::GetMaxLeafCount() {
  if (FMaxLeafCount > 0) return FMaxLeafCount;
  abstractError();
}

void TQTree::AddToLeaf(TElement* element) {
  if (ElementMeetsSquare(element, FQXMin, FQYMin, FQXMin + FQWidth, FQYMin + FQWidth))
    AddElement(element);
}

bool TQTree::ElementMeetsSquare(TElement* element, double xmin, double ymin, double xmax,
                                double ymax) {
  double exmin, eymin, exmax, eymax;
  return GetElementRect(element, exmin, eymin, exmax, eymax) &&
         !(xmin > exmax || xmax < exmin || ymin > eymax || ymax < eymin);
}

bool TQTree::GetElementRect(TElement*, double&, double&, double&, double&) { abstractError(); }

bool TQTree::ElementIsOverRectangle(TElement* element, double xmin, double ymin, double xmax,
                                    double ymax) {
  TRectEntity* entity = asRectEntity(element);
  return entity && entity->IsOverRegion(xmin, ymin, xmax, ymax);
}

void TQTree::on_tm_DivideGeometry(TNelpaMessage* message) {
  if (!message) return;
  auto* piece = As<TRectEntity>(message->GetData());
  double xmin, ymin, xmax, ymax;
  if (piece && GetElementRect(piece, xmin, ymin, xmax, ymax))
    PutIntoLeaves(piece, xmin, ymin, xmax, ymax);
}

void TQTree::RemoveElement(TElement* element) {
  FInseparable = 0;
  TRectEntity::RemoveElement(element);
}

void TQTree::FreeAll() {
  FInseparable = 0;
  TRectEntity::FreeAll();
}

void TQTree::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TRectEntity::HandleMessage(message, handled);
  if (!handled && message && message->GetMessage() == tm_DivideGeometry)
    on_tm_DivideGeometry(message);
}

bool TQTree::IsOverRectangle(double xmin, double ymin, double xmax, double ymax) const {
  return !(FQXMin > xmax || FQXMin + FQWidth < xmin || FQYMin > ymax || FQYMin + FQWidth < ymin);
}

bool TQTree::XYIsIn(double x, double y) const {
  return FQXMin < x && x <= FQXMin + FQWidth && FQYMin < y && y <= FQYMin + FQWidth;
}

bool TQTree::HasLeafOverRectangle(double xmin, double ymin, double xmax, double ymax) {
  if (!IsOverRectangle(xmin, ymin, xmax, ymax)) return false;
  if (GetIsLeaf()) return true;
  for (int i = 0; i < Count(); ++i)
    if (auto* child = asNode(At(i)); child && child->HasLeafOverRectangle(xmin, ymin, xmax, ymax))
      return true;
  return false;
}

bool TQTree::HasElementOverRectangle(double xmin, double ymin, double xmax, double ymax) {
  return hasElementOver(this, this, xmin, ymin, xmax, ymax);
}

void TQTree::GetPaterAndSelfIndex(TQTree*& pater, int& index) {
  pater = nullptr;
  index = -1;
  for (int i = 0, n = GetOwnersCount(); i < n; ++i) {
    if (auto* owner = asNode(GetOwnerEntity(i))) {
      pater = owner;
      index = owner->IndexOf(this);
      return;
    }
  }
}

void TQTree::SetForRectangle(double xmin, double ymin, double xmax, double ymax) {
  requireGrid({xmin, ymin, xmax, ymax});
  int64_t ox, oy, size;
  QuadSquareForRect(xmin, ymin, xmax, ymax, ox, oy, size);
  FQWidth = gridWidth(size);
  FQXMin = static_cast<double>(ox);
  FQYMin = static_cast<double>(oy);
  syncRect();
}

void TQTree::Add(TElement* element) {
  double xmin, ymin, xmax, ymax;
  if (GetElementRect(element, xmin, ymin, xmax, ymax))
    PutIntoLeaves(element, xmin, ymin, xmax, ymax);
}

void TQTree::Extend(TElement* element) {
  double xmin, ymin, xmax, ymax;
  if (!GetElementRect(element, xmin, ymin, xmax, ymax)) return;
  if (FQWidth == 0)
    SetForRectangle(xmin, ymin, xmax, ymax);
  else
    ExtendQuad(xmin, ymin, xmax, ymax);
  PutIntoLeaves(element, xmin, ymin, xmax, ymax);
}

namespace {

// How a shadow entry meets a square: a plain rectangle entity as its extent
// does; a polyline (or a feature of one) as one of its segments' boxes does,
// over its vertices read once into the fill's own array (boxLine: two or more
// vertices, all numbers, whose box is the entry's extent, so that a square
// away from the extent or holding it is told without the vertices); any other
// element is asked.
enum class TShadowKind : uint8_t { plain, line, boxLine, asked };

// An element as a shadow leaf holds it: with the extent it had when it came.
// (A cell's entries are copies in a row: what weighing them reads first lies
// in order.)
struct TShadowEntry {
  static constexpr uint8_t kUnweighed = 0xFF;
  double xmin, ymin, xmax, ymax;
  TElement* element;
  // For a line: its vertices in the fill's blocks (the boxes of their runs
  // after them), and for a line of numbers their count.
  const double* vertices;
  uint32_t time; // its place among the elements given
  uint32_t count;
  TShadowKind kind;
  // Whether the extent came from plane corners, and whether the element's
  // hit by a point keeps to its extent (as a leaf's boxes tell them).
  bool planeExtent;
  bool hitInBox;
  // In a leaf, the quarters of the leaf it meets, once weighed for a split.
  uint8_t quarters;
};

// The smaller and the greater of two numbers as fmin and fmax give them (a
// NaN gives way to a number); a zero's sign may differ, which no comparison
// tells.
double minOf(double a, double b) {
  if (std::isnan(a)) return b;
  return b < a ? b : a;
}

double maxOf(double a, double b) {
  if (std::isnan(a)) return b;
  return b > a ? b : a;
}

// A cell of the shadow tree: its square, and the index of its first quarter
// (the four are in a row), -1 in a leaf. What a descent reads, kept apart
// from the rest (TShadowCell) so that the cells of a level share cache lines.
struct TShadowNode {
  double x, y;
  int32_t width;
  int32_t first;
};

// The rest of a cell: its level, and in a leaf its entries with their
// weighing as a leaf of the tree keeps it.
struct TShadowCell {
  int32_t level = 0;
  int32_t inseparable = 0;
  unsigned inseparableQuarters = 0;
  std::vector<TShadowEntry> entries;
};

// How many arrivals the leaves made after the root's first split must have
// in all to be settled on two threads: below, starting a thread costs about
// what it saves.
constexpr size_t kApartArrivals = 2048;
// A leaf settled on two threads whose split leaves at least so many
// arrivals hands its quarters on, each to be settled by either thread.
constexpr size_t kHandOnArrivals = 4096;

} // namespace

// The rectangle-entity quad tree's insertion replayed on plain data, with
// the same arithmetic and the same tests (an element that is no plain
// rectangle entity is asked as the tree asks it): the cells, splits and
// growths come out as adding the elements to the tree one by one makes them.
// A leaf's fate depends only on the elements that reach it, in their order:
// those a split hands it (weighed at the next arrival), then those that
// overlap its square. So the root is followed element by element while it is
// a leaf and as it grows; every leaf made after that (a quarter of the first
// split, a cell beside the way down on a growth) is then worked out on its
// own from the elements that came after it was made, and its quarters from
// the part of those left when it splits, as a sort partitions its input.
// Those leaves are worked out on two threads when they are many and their
// weighing asks no element (see StartSettling).
class TQTree::TShadowFill {
public:
  explicit TShadowFill(TQTree* tree) : FMaxLeafCount(tree->GetMaxLeafCount()) {
    FNodes.push_back({tree->FQXMin, tree->FQYMin, tree->FQWidth, -1});
    FCells.emplace_back().level = tree->FLevel;
  }
  // A worker still settling stops after its leaf.
  ~TShadowFill() {
    if (FWork) {
      FWork->Stop();
      FWork->Join();
    }
  }
  TShadowFill(const TShadowFill&) = delete;
  TShadowFill& operator=(const TShadowFill&) = delete;

  // Keeps the vertices of a polyline (or of the polyline of a feature) whose
  // class tests a square by its segments' boxes, and answers the entry's
  // kind: a line when they were kept.
  TShadowKind ReadLine(TElement* element, const double extent[4], const double*& at,
                       uint32_t& vertices) {
    // (The classes are told by the addresses of their type records: a
    // record that lay elsewhere would only leave the entry asked.)
    TElement* geometry = element;
    if (&typeid(*geometry) == &typeid(TGeometryElement))
      geometry = static_cast<TGeometryElement*>(geometry)->GetGeometry();
    if (!geometry || &typeid(*geometry) != &typeid(TPolyLineElement)) return TShadowKind::asked;
    auto* line = static_cast<TPolyLineElement*>(geometry);
    // The vertices' count, their box (NaNs make it the whole plane), the
    // boxes of their runs, then the vertices (read after room for the runs of
    // as many vertices as the line has children, and moved up to the runs).
    // The class's vertices are its children that are plane points (as
    // GetCoordElement gives them), read here from the list itself.
    const TSuperList& children = line->Elements();
    const int n = children.Count();
    const size_t most = static_cast<size_t>(n);
    double* head = takeVertices(5 + 4 * runsOf(most) + 2 * most);
    at = head;
    double* const read = head + 5 + 4 * runsOf(most);
    double* to = read;
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    bool numbers = true;
    size_t count = 0;
    TElement* const* items = children.begin();
    for (int i = 0; i < n; ++i) {
      if (i + kElementAhead < n) __builtin_prefetch(items[i + kElementAhead]);
      TElement* child = items[i];
      if (!child || !(child->Flags() & TCoordinate::flagPlanePoint))
        continue; // no vertex: its neighbours make a segment
      auto* v = static_cast<T2DCoordinate*>(child);
      const double x = v->GetX(), y = v->GetY();
      *to++ = x;
      *to++ = y;
      ++count;
      numbers = numbers && !std::isnan(x) && !std::isnan(y);
      xmin = std::min(xmin, x);
      ymin = std::min(ymin, y);
      xmax = std::max(xmax, x);
      ymax = std::max(ymax, y);
    }
    if (!numbers) xmin = ymin = -HUGE_VAL, xmax = ymax = HUGE_VAL;
    double* const kept = head + 5 + 4 * runsOf(count);
    if (kept != read) std::memmove(kept, read, 2 * count * sizeof(double));
    if (numbers) keepRunBoxes(kept, count, head + 5);
    head[0] = static_cast<double>(count);
    head[1] = xmin;
    head[2] = ymin;
    head[3] = xmax;
    head[4] = ymax;
    vertices = static_cast<uint32_t>(count);
    return numbers && count >= 2 && xmin == extent[0] && ymin == extent[1] && xmax == extent[2] &&
                   ymax == extent[3]
               ? TShadowKind::boxLine
               : TShadowKind::line;
  }

  // What reading an element for the fill gave: nothing yet, no entry (it has
  // no extent), an entry, or an element the replay cannot stand for.
  enum class TRead : uint8_t { unread, none, entry, stop };

  // Reads the element as the fill takes it into `entry` (its time left to set).
  TRead Read(TQTree* tree, TElement* element, TShadowEntry& entry) {
    double xmin, ymin, xmax, ymax;
    if (!tree->GetElementRect(element, xmin, ymin, xmax, ymax)) return TRead::none;
    // (Told by the address of the type record: a miss only reads the
    // element as ReadLine does, which then leaves it asked.)
    const bool plain = &typeid(*element) == &typeid(TRectEntity);
    const double* vertices = nullptr;
    const double extent[4] = {xmin, ymin, xmax, ymax};
    uint32_t vertexCount = 0;
    const TShadowKind kind =
        plain ? TShadowKind::plain : ReadLine(element, extent, vertices, vertexCount);
    // (A plain rectangle entity, or a line weighed by the boxes of its
    // segments, meeting a leaf meets one of its quarters: a split never
    // leaves it without an owner.)
    if ((element->Flags() & flagQuadNode) ||
        !(plain || kind == TShadowKind::boxLine || element->GetOwnersCount() > 0))
      return TRead::stop;
    // The rectangle takeBoxes reads: a feature's is its geometry's (the one
    // its cache holds; without one the entry is asked each time).
    TRectEntity* held = static_cast<TRectEntity*>(element);
    if (&typeid(*element) == &typeid(TGeometryElement))
      held = CachedGeometry(static_cast<TGeometryElement*>(element));
    const TRectangle* rect = held ? held->HeldRect() : nullptr;
    const bool planeExtent = rect && rect->HasPlaneCorners();
    const bool hitInBox = planeExtent && hitKeepsToExtent(held);
    entry = {xmin, ymin,        xmax, ymax,        element,  vertices,
             0,    vertexCount, kind, planeExtent, hitInBox, TShadowEntry::kUnweighed};
    return TRead::entry;
  }

  // Takes over the vertices another shadow read (its entries point into them).
  void AdoptVertices(TShadowFill& other) {
    for (auto& block : other.FVertexBlocks) FVertexBlocks.push_back(std::move(block));
    other.FVertexBlocks.clear();
    other.FBlockLeft = 0;
  }

  // The next element, as Extend takes it (a square the grid cannot take raises).
  void Extend(const TShadowEntry& entry) {
    FAsked = FAsked || entry.kind == TShadowKind::asked;
    TShadowNode& root = FNodes[0];
    const uint32_t time = entry.time;
    if (root.width == 0) {
      requireGrid({entry.xmin, entry.ymin, entry.xmax, entry.ymax});
      int64_t ox, oy, size;
      QuadSquareForRect(entry.xmin, entry.ymin, entry.xmax, entry.ymax, ox, oy, size);
      root.width = gridWidth(size);
      root.x = static_cast<double>(ox);
      root.y = static_cast<double>(oy);
    } else {
      extendQuad(entry.xmin, entry.ymin, entry.xmax, entry.ymax, time);
    }
    if (FNodes[0].first >= 0) {
      for (TMadeLeaf& made : FMade)
        if (time >= made.from && overlaps(FNodes[static_cast<size_t>(made.node)], entry))
          made.arrivals.push_back(entry);
      return;
    }
    if (!overlaps(FNodes[0], entry)) return;
    if (arrive(0, entry)) {
      const int32_t first = split(0);
      // Room for about the share of the elements still to come that a
      // quarter of an even spread gets, and those crossing its edges.
      const size_t coming = FComing > time + 1 ? FComing - time - 1 : 0;
      for (int k = 0; k < 4; ++k) {
        FMade.push_back({first + k, time + 1, {}});
        FMade.back().arrivals.reserve(coming / 4 + coming / 16);
      }
    }
  }

  // How many elements the fill is given (the room taken ahead follows it).
  void Expect(size_t count) { FComing = count; }

  // Once every element came: when the leaves made after the root's first
  // split have many arrivals and no entry is asked (settling them then reads
  // and writes only the fill's own arrays), takes each of those leaves out
  // into a shadow of its own and starts a worker settling them, the largest
  // first (see settleApart); the calling thread joins in at Finish. Without
  // a second hardware thread, Finish settles them all in place; when no
  // thread can be started, apart on the calling thread.
  void StartSettling() {
    static const unsigned threads = std::thread::hardware_concurrency();
    if (FAsked || threads < 2) return;
    size_t arriving = 0;
    for (const TMadeLeaf& made : FMade) arriving += made.arrivals.size();
    if (arriving < kApartArrivals) return;
    FWork = std::make_unique<TApartWork>();
    FApart.reserve(FMade.size());
    for (TMadeLeaf& made : FMade) {
      auto& leaf = FApart.emplace_back(std::make_unique<TApartLeaf>());
      leaf->shadow.reset(new TShadowFill(this, leaf.get(), made.node));
      leaf->arrivals = made.arrivals.data();
      leaf->count = made.arrivals.size();
      FWork->waiting.push_back(leaf.get());
    }
    std::make_heap(FWork->waiting.begin(), FWork->waiting.end(), TApartLeaf::Smaller);
    try {
      FWork->worker = std::thread([this] {
        try {
          TParts room;
          settleApart(room);
        } catch (...) {
          FWork->failure = std::current_exception();
          FWork->Stop();
        }
      });
    } catch (const std::system_error&) {
      // No thread: the calling thread settles them all.
    }
  }

  // Works out the leaves made after the root's first split: takes its share
  // of those a worker settles and puts their cells into the shadow, else
  // settles them in place. A failure of the worker is raised here.
  void Finish() {
    if (FWork) {
      finishApart();
      return;
    }
    for (TMadeLeaf& made : FMade) {
      settle(made.node, made.arrivals.data(), made.arrivals.size(), FParts, 0);
      std::vector<TShadowEntry>().swap(made.arrivals);
    }
  }

  // Makes the tree (an empty leaf) what the shadow is, with the boxes a walk
  // reads beside each node's children, current as the tree is made. With
  // `places`, the place of each leaf entry in the order the leaves are
  // filled (placeOf[time] for an entry's time).
  void MakeTree(TQTree* tree, const uint32_t* placeOf = nullptr,
                std::vector<uint32_t>* places = nullptr) {
    std::vector<TQTree*> boxed;
    // The leaves in the order they are met, filled once all nodes are made:
    // each entry is then asked into the cache some places ahead across the
    // ends of leaves, as most leaves hold few more entries than that.
    std::vector<std::pair<TQTree*, const TShadowCell*>> leaves;
    std::vector<std::pair<int32_t, TQTree*>> pending{{0, tree}};
    while (!pending.empty()) {
      auto [index, node] = pending.back();
      pending.pop_back();
      const TShadowNode& shadow = FNodes[static_cast<size_t>(index)];
      const TShadowCell& cell = FCells[static_cast<size_t>(index)];
      node->FQXMin = shadow.x;
      node->FQYMin = shadow.y;
      node->FQWidth = shadow.width;
      node->FLevel = cell.level;
      node->FMaxLeafCount = tree->FMaxLeafCount;
      node->syncRect();
      if (shadow.first < 0) {
        leaves.emplace_back(node, &cell);
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        TObject* made = tree->ClassType()->CreateInstance();
        auto* quarter = As<TQTree>(made);
        if (!quarter) {
          delete made;
          abstractError();
        }
        node->AddElement(quarter);
        pending.emplace_back(shadow.first + k, quarter);
        const TShadowNode& square = FNodes[static_cast<size_t>(shadow.first + k)];
        node->FCellBoxes[k] = {square.x, square.y, square.x + square.width, square.y + square.width,
                               quarter};
      }
      std::vector<TEntryBox>().swap(node->FBoxes);
      std::vector<uint8_t>().swap(node->FHitInBox);
      node->FBoxesAreCells = true;
      node->FBoxData = node->FCellBoxes;
      node->FBoxCount = 4;
      boxed.push_back(node);
    }
    // The entries of all leaves in the order they are filled, each element
    // told by its place among those given, and each leaf's boxes, taken in
    // one pass over the cells' entries (which lie apart, long out of the
    // cache); the owners are then added element by element (see
    // listEntriesByElement).
    std::vector<TElement*> entries;
    std::vector<uint32_t> keys;
    std::vector<TQTree*> leafNodes;
    std::vector<uint32_t> counts;
    size_t total = 0;
    uint32_t keyCount = 0;
    for (const auto& [node, cell] : leaves) total += cell->entries.size();
    entries.reserve(total);
    keys.reserve(total);
    leafNodes.reserve(leaves.size());
    counts.reserve(leaves.size());
    if (places) places->reserve(total);
    for (size_t j = 0; j < leaves.size(); ++j) {
      // The cells some leaves ahead, then their nodes and the start of their entries.
      if (j + 2 * kLeafAhead < leaves.size()) __builtin_prefetch(leaves[j + 2 * kLeafAhead].second);
      if (j + kLeafAhead < leaves.size()) {
        __builtin_prefetch(&leaves[j + kLeafAhead].first->FBoxes);
        const auto* ahead =
            reinterpret_cast<const char*>(leaves[j + kLeafAhead].second->entries.data());
        for (size_t line = 0; line < kLeafLinesAhead; ++line) __builtin_prefetch(ahead + 64 * line);
      }
      const auto [node, cell] = leaves[j];
      fillLeafBoxes(node, cell->entries);
      leafNodes.push_back(node);
      counts.push_back(static_cast<uint32_t>(cell->entries.size()));
      for (const TShadowEntry& entry : cell->entries) {
        entries.push_back(entry.element);
        keys.push_back(entry.time);
        keyCount = std::max(keyCount, entry.time + 1);
      }
      if (places)
        for (const TShadowEntry& entry : cell->entries) places->push_back(placeOf[entry.time]);
    }
    listEntriesByElement(leafNodes.data(), counts.data(), leafNodes.size(), entries.data(),
                         keys.data(), keyCount);
    size_t at = 0;
    for (const auto& [node, cell] : leaves) {
      const size_t count = cell->entries.size();
      TElement* const* held = entries.data() + at;
      at += count;
      node->FInseparable = cell->inseparable;
      node->FInseparableQuarters = cell->inseparableQuarters;
      node->FInseparableLast =
          cell->inseparable > 0 ? held[static_cast<size_t>(cell->inseparable - 1)] : nullptr;
      if (keepLeafBoxes(node, held, count)) boxed.push_back(node);
    }
    // Nothing moved an extent since they were read: the boxes are current now.
    const uint64_t stamp = ExtentChanges();
    for (TQTree* node : boxed) node->FBoxesStamp = stamp;
    for (TQTree* node : boxed) {
      if (!node->FBoxesAreCells) continue;
      for (int k = 0; k < 4; ++k) {
        const auto* quarter = static_cast<const TQTree*>(node->FCellBoxes[k].element);
        if (quarter->FBoxesStamp == stamp)
          node->FCellLinks[k] = {stamp, quarter->FBoxData, quarter->FBoxCount,
                                 quarter->FBoxesAreCells};
      }
    }
  }

private:
  // Room for where the entries handed to quarters lie, per depth: one for each thread settling.
  class TPart;
  using TParts = std::deque<std::array<TPart, 4>>;
  // Where the entries handed to a quarter lie.
  using THanded = std::unique_ptr<const TShadowEntry*[]>;
  struct TApartLeaf;
  struct TApartWork;

  // The shadow of a leaf settled apart (made after the root's first split,
  // or a quarter handed on): the leaf first, as the shadow it is taken out
  // of made it.
  TShadowFill(TShadowFill* from, TApartLeaf* leaf, int32_t made)
      : FMaxLeafCount(from->FMaxLeafCount), FLeaf(leaf), FFill(from->FFill ? from->FFill : from) {
    FNodes.push_back(from->FNodes[static_cast<size_t>(made)]);
    FCells.push_back(std::move(from->FCells[static_cast<size_t>(made)]));
  }

  // Making the tree, how many leaves ahead the entries of a leaf are asked
  // into the cache (their first lines; the rest follow in order).
  static constexpr size_t kLeafAhead = 2;
  static constexpr size_t kLeafLinesAhead = 8;

  // The boxes of a leaf's entries, as takeBoxes reads them once the leaf
  // holds exactly those (see keepLeafBoxes).
  static void fillLeafBoxes(TQTree* node, const std::vector<TShadowEntry>& entries) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    node->FBoxes.resize(entries.size());
    node->FHitInBox.assign(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      const TShadowEntry& e = entries[i];
      TEntryBox& box = node->FBoxes[i];
      if (e.planeExtent && !std::isnan(e.xmin + e.ymin + e.xmax + e.ymax)) {
        box = {e.xmin, e.ymin, e.xmax, e.ymax, e.element};
        node->FHitInBox[i] = e.hitInBox;
      } else {
        box = {-nan, -nan, -nan, -nan, e.element};
      }
    }
  }

  // Keeps the boxes fillLeafBoxes took for a leaf just filled with the
  // elements; false (nothing kept) when the leaf does not hold exactly those.
  static bool keepLeafBoxes(TQTree* node, TElement* const* elements, size_t count) {
    if (static_cast<size_t>(node->Count()) != count) return false;
    for (size_t i = 0; i < count; ++i)
      if (node->At(static_cast<int>(i)) != elements[i]) return false;
    node->FBoxesAreCells = false;
    node->FBoxData = node->FBoxes.data();
    node->FBoxCount = static_cast<int32_t>(count);
    return true;
  }

  // A leaf made after the root's first split, and the first element that can reach it.
  struct TMadeLeaf {
    int32_t node;
    uint32_t from;
    // The elements that reached it (whose extent overlaps its square), in their order.
    std::vector<TShadowEntry> arrivals;
  };

  // Whether weighing the entry against the square, or against its
  // quarters, will read the entry's vertices: its vertices are then asked
  // into the cache ahead of it (at most so many).
  static constexpr size_t kVerticesAhead = 64;
  [[gnu::always_inline]] static void prefetchVertices(const TShadowEntry& entry,
                                                      const TShadowNode& node, bool quarters) {
    if (entry.kind == TShadowKind::boxLine) {
      const double half = quarters ? node.width / 2 : node.width;
      // Within one cell of the grid of that width, its box alone tells.
      const double x = node.x + (entry.xmin >= node.x + half ? half : 0);
      const double y = node.y + (entry.ymin >= node.y + half ? half : 0);
      if (x <= entry.xmin && entry.xmax <= x + half && y <= entry.ymin && entry.ymax <= y + half)
        return;
    } else if (entry.kind != TShadowKind::line) {
      return;
    }
    // Its count, box and runs, and its vertices (of a long line the first
    // ones): which of its runs a test reads is not known ahead.
    const double* end = verticesOf(entry) + 2 * std::min(size_t{entry.count}, kVerticesAhead);
    for (const double* at = entry.vertices; at < end; at += 8) __builtin_prefetch(at);
  }

  static bool overlaps(const TShadowNode& node, const TShadowEntry& entry) {
    return !(node.x > entry.xmax || node.x + node.width < entry.xmin || node.y > entry.ymax ||
             node.y + node.width < entry.ymin);
  }

  bool meets(const TShadowEntry& entry, double xmin, double ymin, double xmax, double ymax) const {
    switch (entry.kind) {
    case TShadowKind::plain:
      return !(entry.xmin > xmax || entry.xmax < xmin || entry.ymin > ymax || entry.ymax < ymin);
    case TShadowKind::boxLine:
      if (entry.xmin > xmax || entry.xmax < xmin || entry.ymin > ymax || entry.ymax < ymin)
        return false;
      if (xmin <= entry.xmin && entry.xmax <= xmax && ymin <= entry.ymin && entry.ymax <= ymax)
        return true; // its first segment lies in the square
      return numberLineMeets(entry, xmin, ymin, xmax, ymax);
    case TShadowKind::line:
      return lineMeets(entry, xmin, ymin, xmax, ymax);
    case TShadowKind::asked:
      break;
    }
    return static_cast<TRectEntity*>(entry.element)->IsOverRegionEx(xmin, ymin, xmax, ymax);
  }

  // lineMeets for a line whose vertices are all numbers (no NaN to give
  // way), run by run.
  static bool numberLineMeets(const TShadowEntry& entry, double xmin, double ymin, double xmax,
                              double ymax) {
    const size_t count = entry.count;
    const double* box = runsOf(entry);
    for (size_t from = 0; from + 1 < count; from += kRun, box += 4) {
      if (box[0] > xmax || box[2] < xmin || box[1] > ymax || box[3] < ymin) continue;
      if (xmin <= box[0] && box[2] <= xmax && ymin <= box[1] && box[3] <= ymax) return true;
      // The run's segments are weighed together, without a branch for each.
      const double* v = verticesOf(entry) + 2 * from;
      bool any = false;
      for (size_t i = from, to = std::min(from + kRun, count - 1); i < to; ++i, v += 2) {
        const double sx1 = std::min(v[0], v[2]), sx2 = std::max(v[0], v[2]);
        const double sy1 = std::min(v[1], v[3]), sy2 = std::max(v[1], v[3]);
        any |= (sx2 >= xmin) & (sx1 <= xmax) & (sy2 >= ymin) & (sy1 <= ymax);
      }
      if (any) return true;
    }
    return false;
  }

  // Whether a segment of the kept line has a box overlapping or touching the
  // square (the segments' boxes lie within the vertices' box).
  static bool lineMeets(const TShadowEntry& entry, double xmin, double ymin, double xmax,
                        double ymax) {
    const double* line = entry.vertices;
    if (line[1] > xmax || line[3] < xmin || line[2] > ymax || line[4] < ymin) return false;
    const size_t count = entry.count;
    const double* v = verticesOf(entry);
    for (size_t i = 1; i < count; ++i, v += 2) {
      const double x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
      if (minOf(ymin, ymax) > maxOf(y1, y2)) continue;
      if (minOf(y1, y2) > maxOf(ymin, ymax)) continue;
      if (minOf(xmin, xmax) > maxOf(x1, x2)) continue;
      if (minOf(x1, x2) > maxOf(xmin, xmax)) continue;
      return true;
    }
    return false;
  }

  // The quarters of the node (bits 0 to 3) that the entry meets.
  unsigned quartersOf(const TShadowNode& node, const TShadowEntry& entry) const {
    const int32_t half = node.width / 2;
    if (entry.kind != TShadowKind::boxLine) {
      unsigned quarters = 0;
      for (int k = 0; k < 4; ++k) {
        const double x = node.x + (k & 1) * half, y = node.y + (k >> 1) * half;
        if (meets(entry, x, y, x + half, y + half)) quarters |= 1u << k;
      }
      return quarters;
    }
    // A line of numbers whose box is its extent: the quarters its box lies
    // in are met; those its box only overlaps are weighed by its segments,
    // all of them in one pass over the runs. The quarters' edges are the
    // node's edges and middle lines (as makeQuarters places them); a box
    // meets the left quarters when it reaches from the node's left edge to
    // the middle, the right ones from the middle to the right edge, and lies
    // in them when it keeps within those; the same for the lower and upper
    // ones. (The tests are made for all four quarters at once, without a
    // branch for each.)
    const double left = node.x, middleX = node.x + half, right = (node.x + half) + half;
    const double bottom = node.y, middleY = node.y + half, top = (node.y + half) + half;
    auto quartersMet = [&](double sx1, double sy1, double sx2, double sy2) {
      const unsigned toLeft = (sx2 >= left) & (sx1 <= middleX);
      const unsigned toRight = (sx2 >= middleX) & (sx1 <= right);
      const unsigned toBottom = (sy2 >= bottom) & (sy1 <= middleY);
      const unsigned toTop = (sy2 >= middleY) & (sy1 <= top);
      return (toLeft & toBottom) | (toRight & toBottom) << 1 | (toLeft & toTop) << 2 |
             (toRight & toTop) << 3;
    };
    auto quartersHolding = [&](double sx1, double sy1, double sx2, double sy2) {
      const unsigned inLeft = (left <= sx1) & (sx2 <= middleX);
      const unsigned inRight = (middleX <= sx1) & (sx2 <= right);
      const unsigned inBottom = (bottom <= sy1) & (sy2 <= middleY);
      const unsigned inTop = (middleY <= sy1) & (sy2 <= top);
      return (inLeft & inBottom) | (inRight & inBottom) << 1 | (inLeft & inTop) << 2 |
             (inRight & inTop) << 3;
    };
    const unsigned met = quartersHolding(entry.xmin, entry.ymin, entry.xmax, entry.ymax);
    const unsigned open = quartersMet(entry.xmin, entry.ymin, entry.xmax, entry.ymax) & ~met;
    if (!open) return met;
    const size_t count = entry.count;
    const double* box = runsOf(entry);
    unsigned hit = 0;
    for (size_t from = 0; from + 1 < count && hit != open; from += kRun, box += 4) {
      // The segments of a run meet only quarters its box meets; all of them
      // meet a quarter that holds the box.
      const unsigned reach = quartersMet(box[0], box[1], box[2], box[3]);
      if (!(open & reach & ~hit)) continue;
      if (std::has_single_bit(reach) && (quartersHolding(box[0], box[1], box[2], box[3]) & reach)) {
        hit |= reach;
        continue;
      }
      // The run's segments are weighed together, without a branch for each.
      const double* v = verticesOf(entry) + 2 * from;
      unsigned reached = 0;
      for (size_t i = from, to = std::min(from + kRun, count - 1); i < to; ++i, v += 2)
        reached |= quartersMet(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                               std::max(v[1], v[3]));
      hit |= open & reached;
    }
    return met | hit;
  }

  bool splitSeparates(int32_t index) {
    const TShadowNode& node = FNodes[static_cast<size_t>(index)];
    TShadowCell& cell = FCells[static_cast<size_t>(index)];
    const int count = static_cast<int>(cell.entries.size());
    for (int i = cell.inseparable; i < count; ++i) {
      if (i + kElementAhead < count)
        prefetchVertices(cell.entries[static_cast<size_t>(i + kElementAhead)], node, true);
      TShadowEntry& entry = cell.entries[static_cast<size_t>(i)];
      if (entry.quarters == TShadowEntry::kUnweighed)
        entry.quarters = static_cast<uint8_t>(quartersOf(node, entry));
      const unsigned quarters = entry.quarters;
      if (i == 0) {
        cell.inseparableQuarters = quarters;
      } else if (quarters != cell.inseparableQuarters) {
        cell.inseparable = 0;
        return true;
      }
      cell.inseparable = i + 1;
    }
    return std::has_single_bit(cell.inseparableQuarters);
  }

  // An element reaching the leaf (it overlaps the square): whether the leaf splits now.
  bool arrive(int32_t index, const TShadowEntry& entry) {
    const TShadowNode node = FNodes[static_cast<size_t>(index)];
    std::vector<TShadowEntry>& entries = FCells[static_cast<size_t>(index)].entries;
    if (meets(entry, node.x, node.y, node.x + node.width, node.y + node.width))
      entries.emplace_back(entry).quarters = TShadowEntry::kUnweighed;
    // A cell of width 1 keeps whatever it is given.
    return node.width >= 2 && static_cast<int>(entries.size()) > FMaxLeafCount &&
           splitSeparates(index);
  }

  // The arrivals of a leaf: the entries themselves in a row (a made leaf's),
  // or where they lie (those a split handed on). The entry at `i`, and where it lies.
  static const TShadowEntry& entryAt(const TShadowEntry* arrivals, size_t i) { return arrivals[i]; }
  static const TShadowEntry& entryAt(const TShadowEntry* const* arrivals, size_t i) {
    return *arrivals[i];
  }
  static const TShadowEntry* placeOf(const TShadowEntry* arrivals, size_t i) {
    return arrivals + i;
  }
  static const TShadowEntry* placeOf(const TShadowEntry* const* arrivals, size_t i) {
    return arrivals[i];
  }
  // Asks an arrival some places ahead into the cache when it lies apart
  // (those in a row are fetched as they are read in order).
  [[gnu::always_inline]] static void prefetchArrival(const TShadowEntry*, size_t, size_t) {}
  [[gnu::always_inline]] static void prefetchArrival(const TShadowEntry* const* arrivals, size_t i,
                                                     size_t count) {
    if (i + kArrivalAhead < count) __builtin_prefetch(arrivals[i + kArrivalAhead]);
  }
  static constexpr size_t kArrivalAhead = 2 * kElementAhead;

  // The leaf given the elements that reach it after it was made, in their
  // order. A split hands the rest of them to the quarters they reach (where
  // they lie, not copied), in the lists of `room` for the depth. (A leaf
  // settled apart hands its quarters on instead when many arrivals are left.)
  template <class TArrival>
  void settle(int32_t index, const TArrival* arrivals, size_t count, TParts& room, size_t depth) {
    for (size_t i = 0; i < count; ++i) {
      prefetchArrival(arrivals, i, count);
      if (i + kElementAhead < count)
        prefetchVertices(entryAt(arrivals, i + kElementAhead), FNodes[static_cast<size_t>(index)],
                         false);
      if (!arrive(index, entryAt(arrivals, i))) continue;
      if (room.size() <= depth) room.resize(depth + 1);
      std::array<TPart, 4>& parts = room[depth];
      const size_t rest = count - i - 1;
      const TShadowEntry** to[4];
      for (int k = 0; k < 4; ++k) to[k] = parts[static_cast<size_t>(k)].Reset(rest);
      // The quarters' edges (as makeQuarters places them): each arrival's
      // extent is compared with the node's edges and middle lines once for
      // all four (as overlaps does).
      const TShadowNode node = FNodes[static_cast<size_t>(index)];
      const int32_t half = node.width / 2;
      const double left = node.x, middleX = node.x + half, right = (node.x + half) + half;
      const double bottom = node.y, middleY = node.y + half, top = (node.y + half) + half;
      for (size_t j = i + 1; j < count; ++j) {
        prefetchArrival(arrivals, j, count);
        const TShadowEntry* at = placeOf(arrivals, j);
        const TShadowEntry& e = *at;
        const bool toLeft = !(left > e.xmax || middleX < e.xmin);
        const bool toRight = !(middleX > e.xmax || right < e.xmin);
        const bool toBottom = !(bottom > e.ymax || middleY < e.ymin);
        const bool toTop = !(middleY > e.ymax || top < e.ymin);
        if (toLeft & toBottom) *to[0]++ = at;
        if (toRight & toBottom) *to[1]++ = at;
        if (toLeft & toTop) *to[2]++ = at;
        if (toRight & toTop) *to[3]++ = at;
      }
      size_t arriving[4];
      for (int k = 0; k < 4; ++k)
        arriving[k] = static_cast<size_t>(to[k] - parts[static_cast<size_t>(k)].Begin());
      const int32_t first = split(index, arriving);
      if (depth == 0 && FLeaf && rest >= kHandOnArrivals) {
        handOn(first, parts, arriving);
        return;
      }
      for (int k = 0; k < 4; ++k) {
        const TShadowEntry* const* from = parts[static_cast<size_t>(k)].Begin();
        settle(first + k, from, static_cast<size_t>(to[k] - from), room, depth + 1);
      }
      return;
    }
  }

  // Four empty cells covering the node's quarters, one level down: the index of the first.
  int32_t makeQuarters(int32_t index) {
    const int32_t first = static_cast<int32_t>(FNodes.size());
    const TShadowNode node = FNodes[static_cast<size_t>(index)];
    const int32_t level = FCells[static_cast<size_t>(index)].level + 1;
    const int32_t half = node.width / 2;
    for (int k = 0; k < 4; ++k) {
      FNodes.push_back({node.x + (k & 1) * half, node.y + (k >> 1) * half, half, -1});
      FCells.emplace_back().level = level;
    }
    return first;
  }

  // Splits the leaf: its entries go to the quarters they meet, in their
  // order. The index of the first quarter. With `arriving`, how many more
  // elements may reach each quarter: each quarter's room is then taken at
  // once for what it will hold before it splits in turn.
  int32_t split(int32_t index, const size_t* arriving = nullptr) {
    const int32_t first = makeQuarters(index);
    std::vector<TShadowEntry> entries;
    entries.swap(FCells[static_cast<size_t>(index)].entries);
    const TShadowNode node = FNodes[static_cast<size_t>(index)];
    const size_t count = entries.size();
    // Each entry is weighed against the four quarters at once: its vertices
    // are read once (and not at all when the split's test weighed it).
    size_t held[4] = {};
    for (size_t i = 0; i < count; ++i) {
      if (i + kElementAhead < count) prefetchVertices(entries[i + kElementAhead], node, true);
      TShadowEntry& entry = entries[i];
      if (entry.quarters == TShadowEntry::kUnweighed)
        entry.quarters = static_cast<uint8_t>(quartersOf(node, entry));
      for (int k = 0; k < 4; ++k) held[k] += entry.quarters >> k & 1u;
    }
    const size_t most = static_cast<size_t>(std::max(FMaxLeafCount, 0)) + 1;
    for (int k = 0; k < 4; ++k)
      FCells[static_cast<size_t>(first + k)].entries.reserve(
          std::min(held[k] + (arriving ? arriving[k] : 0), std::max(held[k], most)));
    for (const TShadowEntry& entry : entries)
      for (int k = 0; k < 4; ++k)
        if (entry.quarters >> k & 1u)
          FCells[static_cast<size_t>(first + k)].entries.emplace_back(entry).quarters =
              TShadowEntry::kUnweighed;
    FNodes[static_cast<size_t>(index)].first = first;
    return first;
  }

  void extendQuad(double xmin, double ymin, double xmax, double ymax, uint32_t time) {
    TShadowNode& root = FNodes[0];
    if (root.x <= xmin && xmax <= root.x + root.width && root.y <= ymin &&
        ymax <= root.y + root.width)
      return;
    int64_t newX, newY;
    int32_t newWidth;
    grownSquare(root.x, root.y, root.width, xmin, ymin, xmax, ymax, newX, newY, newWidth);
    if (root.first < 0) {
      if (FCells[0].level != 0) return;
      root.x = static_cast<double>(newX);
      root.y = static_cast<double>(newY);
      root.width = newWidth;
      // Its entries are weighed against the new quarters.
      for (TShadowEntry& entry : FCells[0].entries) entry.quarters = TShadowEntry::kUnweighed;
      return;
    }
    const std::vector<int> path = wayDown(newX, newY, newWidth, root.x, root.y, root.width);
    const int32_t kept = root.first;
    root = {static_cast<double>(newX), static_cast<double>(newY), newWidth, -1};
    int32_t node = 0;
    for (int pick : path) {
      const int32_t first = makeQuarters(node);
      FNodes[static_cast<size_t>(node)].first = first;
      for (int k = 0; k < 4; ++k)
        if (k != pick) FMade.push_back({first + k, time, {}});
      node = first + pick;
    }
    FNodes[static_cast<size_t>(node)].first = kept;
  }

  // A leaf settled apart: its shadow, the elements that reach it, and when
  // its split handed its quarters on to be settled apart in turn (its cells
  // 1 to 4), theirs.
  struct TApartLeaf {
    std::unique_ptr<TShadowFill> shadow;
    // The arrivals: a made leaf's list (kept until all are settled: those
    // handed on lie there), or where those a split handed over lie.
    const TShadowEntry* arrivals = nullptr;
    THanded handed;
    size_t count = 0;
    std::unique_ptr<TApartLeaf> quarters[4];

    static bool Smaller(const TApartLeaf* a, const TApartLeaf* b) { return a->count < b->count; }
  };

  // The settling on two threads. Under the mutex: the leaves waiting (a
  // heap, the largest on top), how many are being settled, whether a thread
  // failed. What failed in the worker, read once it ended.
  struct TApartWork {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TApartLeaf*> waiting;
    int settling = 0;
    bool stop = false;
    std::exception_ptr failure;
    std::thread worker;

    void Stop() {
      std::lock_guard guard(mutex);
      stop = true;
      changed.notify_all();
    }
    void Join() {
      if (worker.joinable()) worker.join();
    }
  };

  // Settles the leaves waiting, the largest first, until none is left and
  // neither thread is settling one (which may hand on more), or a thread
  // failed.
  void settleApart(TParts& room) {
    TApartWork& work = *FWork;
    std::unique_lock lock(work.mutex);
    for (;;) {
      work.changed.wait(
          lock, [&work] { return work.stop || !work.waiting.empty() || work.settling == 0; });
      if (work.stop || work.waiting.empty()) return;
      std::pop_heap(work.waiting.begin(), work.waiting.end(), TApartLeaf::Smaller);
      TApartLeaf* leaf = work.waiting.back();
      work.waiting.pop_back();
      ++work.settling;
      lock.unlock();
      try {
        if (leaf->handed)
          leaf->shadow->settle(0, leaf->handed.get(), leaf->count, room, 0);
        else
          leaf->shadow->settle(0, leaf->arrivals, leaf->count, room, 0);
      } catch (...) {
        lock.lock();
        --work.settling;
        throw;
      }
      leaf->handed.reset();
      leaf->arrivals = nullptr;
      lock.lock();
      --work.settling;
      if (work.waiting.empty() && work.settling == 0) work.changed.notify_all();
    }
  }

  // In the shadow of a leaf settled apart, hands the quarters of its split on
  // to wait, each with its cell and the arrivals left for it (in `parts`).
  void handOn(int32_t first, std::array<TPart, 4>& parts, const size_t arriving[4]) {
    for (int k = 0; k < 4; ++k) {
      auto quarter = std::make_unique<TApartLeaf>();
      quarter->shadow.reset(new TShadowFill(this, quarter.get(), first + k));
      quarter->handed = parts[static_cast<size_t>(k)].Take();
      quarter->count = arriving[k];
      FLeaf->quarters[k] = std::move(quarter);
    }
    TApartWork& work = *FFill->FWork;
    std::lock_guard guard(work.mutex);
    for (const auto& quarter : FLeaf->quarters) {
      work.waiting.push_back(quarter.get());
      std::push_heap(work.waiting.begin(), work.waiting.end(), TApartLeaf::Smaller);
    }
    work.changed.notify_all();
  }

  // Takes the calling thread's share of the leaves settled apart, then puts
  // their cells into the shadow.
  void finishApart() {
    try {
      settleApart(FParts);
    } catch (...) {
      FWork->Stop();
      FWork->Join();
      throw;
    }
    FWork->Join();
    if (FWork->failure) std::rethrow_exception(FWork->failure);
    for (TMadeLeaf& made : FMade) std::vector<TShadowEntry>().swap(made.arrivals);
    size_t total = FNodes.size();
    for (const auto& leaf : FApart) total += cellsBelow(*leaf);
    FNodes.reserve(total);
    FCells.reserve(total);
    for (size_t i = 0; i < FMade.size(); ++i) place(*FApart[i], FMade[i].node);
  }

  // The cells a leaf settled apart holds below it.
  static size_t cellsBelow(const TApartLeaf& leaf) {
    size_t count = leaf.shadow->FNodes.size() - 1;
    for (const auto& quarter : leaf.quarters)
      if (quarter) count += cellsBelow(*quarter);
    return count;
  }

  // Puts the cells of a leaf settled apart into the shadow: the leaf at its
  // place, those below it after the cells there, and then those of its
  // quarters handed on (at the places of its cells 1 to 4), each in turn:
  // where settling it in place puts them.
  void place(TApartLeaf& leaf, int32_t at) {
    TShadowFill& apart = *leaf.shadow;
    const int32_t shift = static_cast<int32_t>(FNodes.size()) - 1;
    auto placed = [shift](TShadowNode node) {
      if (node.first >= 0) node.first += shift;
      return node;
    };
    const TShadowNode node = placed(apart.FNodes[0]);
    FNodes[static_cast<size_t>(at)] = node;
    FCells[static_cast<size_t>(at)] = std::move(apart.FCells[0]);
    for (size_t k = 1; k < apart.FNodes.size(); ++k) {
      FNodes.push_back(placed(apart.FNodes[k]));
      FCells.push_back(std::move(apart.FCells[k]));
    }
    leaf.shadow.reset();
    for (int k = 0; k < 4; ++k)
      if (leaf.quarters[k]) place(*leaf.quarters[k], node.first + k);
  }

  int FMaxLeafCount;
  size_t FComing = 0;
  std::vector<TShadowNode> FNodes;
  std::vector<TShadowCell> FCells;
  // The leaves made after the root's first split.
  std::vector<TMadeLeaf> FMade;
  // Some entry is asked (no plain rectangle entity nor line of the fill's arrays).
  bool FAsked = false;
  // Settling on two threads: the made leaves taken out (by their places in
  // FMade), and the work. In the shadow of a leaf settled apart: its leaf,
  // and the fill it was taken out of.
  std::vector<std::unique_ptr<TApartLeaf>> FApart;
  std::unique_ptr<TApartWork> FWork;
  TApartLeaf* FLeaf = nullptr;
  TShadowFill* FFill = nullptr;
  // Room for where the entries handed to a quarter lie, kept for the whole fill.
  class TPart {
  public:
    // The room for `count` entries, from its start.
    const TShadowEntry** Reset(size_t count) {
      if (FRoom < count) {
        FRoom = std::max(count, 2 * FRoom);
        FEntries = std::make_unique_for_overwrite<const TShadowEntry*[]>(FRoom);
      }
      return FEntries.get();
    }
    const TShadowEntry* const* Begin() const { return FEntries.get(); }
    // The room, handed over with what it holds; this part is left with none.
    THanded Take() {
      FRoom = 0;
      return std::move(FEntries);
    }

  private:
    THanded FEntries;
    size_t FRoom = 0;
  };
  TParts FParts; // per depth (growing keeps them in place)
  // A line's segments are gone through in runs of kRun (the last run may be
  // shorter), each run with the box of its vertices kept before the
  // vertices: a run whose box lies away from a square has no segment
  // meeting it, and one whose box lies inside it has all its segments
  // meeting it.
  static constexpr size_t kRun = 8;
  static size_t runsOf(size_t vertices) { return vertices < 2 ? 0 : (vertices - 2) / kRun + 1; }

  // The boxes of the runs of a line of numbers, and the vertices of a line.
  static const double* runsOf(const TShadowEntry& entry) { return entry.vertices + 5; }
  static const double* verticesOf(const TShadowEntry& entry) {
    return entry.vertices + 5 + 4 * runsOf(size_t{entry.count});
  }

  // The boxes of the runs of the line's vertices, into `box`.
  static void keepRunBoxes(const double* vertices, size_t count, double* box) {
    for (size_t from = 0; from + 1 < count; from += kRun, box += 4) {
      const double* v = vertices + 2 * from;
      double xmin = v[0], ymin = v[1], xmax = v[0], ymax = v[1];
      for (size_t i = 1, last = std::min(kRun, count - 1 - from); i <= last; ++i) {
        xmin = std::min(xmin, v[2 * i]);
        ymin = std::min(ymin, v[2 * i + 1]);
        xmax = std::max(xmax, v[2 * i]);
        ymax = std::max(ymax, v[2 * i + 1]);
      }
      box[0] = xmin;
      box[1] = ymin;
      box[2] = xmax;
      box[3] = ymax;
    }
  }

  // Room for a line's vertices, in blocks that stay where they are: a line
  // read never moves those read before it.
  double* takeVertices(size_t count) {
    if (FBlockLeft < count) {
      const size_t size = std::max(count, kVertexBlock);
      FVertexBlocks.push_back(std::make_unique_for_overwrite<double[]>(size));
      FBlockAt = FVertexBlocks.back().get();
      FBlockLeft = size;
    }
    double* taken = FBlockAt;
    FBlockAt += count;
    FBlockLeft -= count;
    return taken;
  }

  // The vertices of the lines, each line's headed by their count and box.
  static constexpr size_t kVertexBlock = size_t{1} << 13;
  std::vector<std::unique_ptr<double[]>> FVertexBlocks;
  double* FBlockAt = nullptr;
  size_t FBlockLeft = 0;
};

namespace {

// How many elements a fill must be given for the later half of them to be
// read on a second thread.
constexpr size_t kReadApart = 8192;

unsigned hardwareThreads() {
  static const unsigned threads = std::thread::hardware_concurrency();
  return threads;
}

// Asks the elements ahead into the cache as a fill reads them, the list
// ending at `end`.
[[gnu::always_inline]] inline void prefetchForFill(TElement* const* elements, size_t i,
                                                   size_t end) {
  if (i + kFillAhead < end) PrefetchLines(elements[i + kFillAhead]);
  for (size_t stage = 0; stage < 3; ++stage)
    if (const size_t ahead = kFillAhead * (3 - stage) / 4; i + ahead < end)
      prefetchForFill(elements[i + ahead], stage);
}

} // namespace

// Reads the later part of a long list into entries on a second thread
// while the calling thread reads and takes the first part: the reading
// then costs about half. It reads only elements whose reading changes
// nothing (see ReadsApart), in the order given; from the first other
// element, and from wherever the calling thread stops it (when the calling
// thread meets such an element itself), the calling thread reads the rest.
// The entries are taken in the list's order, as reading them there gives.
class TQTree::TFillReader {
public:
  TFillReader(TQTree* tree, TElement* const* elements, size_t from, size_t to)
      : FTree(tree), FShadow(tree), FElements(elements), FFrom(from), FTo(to),
        FRead(std::make_unique_for_overwrite<TShadowFill::TRead[]>(to - from)),
        FEntries(std::make_unique_for_overwrite<TShadowEntry[]>(to - from)) {}
  ~TFillReader() { halt(); }
  TFillReader(const TFillReader&) = delete;
  TFillReader& operator=(const TFillReader&) = delete;

  // Whether reading the element changes nothing, neither it nor what it
  // shares with others: a plain rectangle entity or a line with plane
  // corners, or a feature whose line (the one its cache holds, still its
  // child) has them. (Told by the addresses of the type records: a miss
  // leaves the element to the calling thread.) What a fill asks ahead of
  // the elements it reads changes nothing either (see prefetchForFill).
  static bool ReadsApart(TElement* element) {
    if (!(element->Flags() & TRectEntity::flagRectEntity)) return false;
    const std::type_info* type = &typeid(*element);
    auto* held = static_cast<TRectEntity*>(element);
    if (type == &typeid(TGeometryElement)) {
      TGeometry* geometry = CachedGeometry(static_cast<TGeometryElement*>(element));
      if (!geometry || &typeid(*geometry) != &typeid(TPolyLineElement)) return false;
      held = geometry;
    } else if (type != &typeid(TRectEntity) && type != &typeid(TPolyLineElement)) {
      return false;
    }
    const TRectangle* rect = held->HeldRect();
    return rect && rect->HasPlaneCorners();
  }

  // Starts the second thread: false when none can be started.
  bool Start() {
    try {
      FThread = std::thread([this] { readApart(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  // Waits until the second thread has read its part, and hands the vertices
  // read to the fill's shadow.
  void Join(TShadowFill& shadow) {
    if (FThread.joinable()) FThread.join();
    shadow.AdoptVertices(FShadow);
  }
  // Stops the second thread after the element it reads, and hands the
  // vertices read to the fill's shadow.
  void Stop(TShadowFill& shadow) {
    halt();
    shadow.AdoptVertices(FShadow);
  }

  // Once joined or stopped: the element at `i` as the second thread read it
  // (unread when it did not).
  TShadowFill::TRead Taken(size_t i, TShadowEntry& entry) const {
    if (i >= FReadTo) return TShadowFill::TRead::unread;
    const TShadowFill::TRead read = FRead[i - FFrom];
    if (read == TShadowFill::TRead::entry) entry = FEntries[i - FFrom];
    return read;
  }

private:
  void halt() {
    FStop.store(true, std::memory_order_relaxed);
    if (FThread.joinable()) FThread.join();
  }

  void readApart() {
    size_t i = FFrom;
    try {
      for (; i < FTo && !FStop.load(std::memory_order_relaxed); ++i) {
        TElement* element = FElements[i];
        if (!element) {
          FRead[i - FFrom] = TShadowFill::TRead::none;
          continue;
        }
        if (!ReadsApart(element)) break;
        prefetchForFill(FElements, i, FTo);
        const TShadowFill::TRead read = FShadow.Read(FTree, element, FEntries[i - FFrom]);
        FRead[i - FFrom] = read;
        if (read == TShadowFill::TRead::stop) break;
      }
    } catch (...) {
      // (The calling thread reads it again, and fails as it may.)
    }
    FReadTo = i;
  }

  TQTree* FTree;
  TShadowFill FShadow; // holds the vertices read
  TElement* const* FElements;
  size_t FFrom, FTo;
  std::unique_ptr<TShadowFill::TRead[]> FRead;
  std::unique_ptr<TShadowEntry[]> FEntries;
  size_t FReadTo = 0; // written by the second thread, read once it ended
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

void TQTree::ExtendAll(TElement* const* elements, size_t count,
                       const std::function<void()>& meanwhile, std::vector<uint32_t>* places) {
  if (places) places->clear();
  bool waiting = static_cast<bool>(meanwhile);
  // The replay stands for this exact class's tests, on an empty tree, for
  // elements held by some other owner too (a split then frees none of them)
  // that are no quad-tree nodes. It changes nothing until the tree is made.
  if (typeid(*this) == typeid(TRectEntityQTree) && Count() == 0) {
    TShadowFill shadow(this);
    shadow.Expect(count);
    bool replayed = count < 0xFFFFFFFFu;
    uint32_t time = 0;
    // With places asked for: the place in `elements` of each entry, by its time.
    std::vector<uint32_t> placeOf;
    if (places) placeOf.reserve(count);
    // A long list's later part is read on a second thread meanwhile (see TFillReader).
    std::unique_ptr<TFillReader> reader;
    size_t apartFrom = count;
    try {
      if (replayed && count >= kReadApart && hardwareThreads() >= 2) {
        apartFrom = count / 2;
        reader = std::make_unique<TFillReader>(this, elements, apartFrom, count);
        if (!reader->Start()) reader.reset();
      }
      bool reading = reader != nullptr; // the second thread
      for (size_t i = 0; i < count && replayed; ++i) {
        TElement* element = elements[i];
        if (!element) continue;
        TShadowEntry entry;
        TShadowFill::TRead read = TShadowFill::TRead::unread;
        if (reader && i >= apartFrom) {
          if (reading) reader->Join(shadow);
          reading = false;
          read = reader->Taken(i, entry);
        } else if (reading && !TFillReader::ReadsApart(element)) {
          // Reading it may change it, or what it shares with others: the
          // second thread stops first.
          reader->Stop(shadow);
          reading = false;
        }
        if (read == TShadowFill::TRead::unread) {
          prefetchForFill(elements, i, count);
          read = shadow.Read(this, element, entry);
        }
        if (read == TShadowFill::TRead::none) continue;
        replayed = read == TShadowFill::TRead::entry;
        if (!replayed) break;
        entry.time = time++;
        if (places) placeOf.push_back(static_cast<uint32_t>(i));
        shadow.Extend(entry);
      }
      if (reader) reader->Stop(shadow);
      if (replayed) shadow.StartSettling();
    } catch (...) {
      // A square the grid cannot take, or an element's test failing: adding
      // them one by one goes as far as it goes.
      replayed = false;
      reader.reset(); // (stopped before anything changes an element)
    }
    // (Raising, it leaves the tree as it was: the shadow stops its worker.)
    if (waiting) {
      waiting = false;
      meanwhile();
    }
    if (replayed) {
      try {
        shadow.Finish();
      } catch (...) {
        replayed = false; // settling failed (out of memory, an element's test): one by one
      }
    }
    if (replayed) {
      shadow.MakeTree(this, places ? placeOf.data() : nullptr, places);
      return;
    }
  }
  for (size_t i = 0; i < count; ++i)
    if (elements[i]) Extend(elements[i]);
  if (waiting) meanwhile();
}

void TQTree::ExtendQuad(double xmin, double ymin, double xmax, double ymax) {
  if (FQXMin <= xmin && xmax <= FQXMin + FQWidth && FQYMin <= ymin && ymax <= FQYMin + FQWidth)
    return;
  int64_t newX, newY;
  int32_t newWidth;
  grownSquare(FQXMin, FQYMin, FQWidth, xmin, ymin, xmax, ymax, newX, newY, newWidth);

  if (GetIsLeaf()) {
    if (FLevel != 0) return;
    FQXMin = static_cast<double>(newX);
    FQYMin = static_cast<double>(newY);
    FQWidth = newWidth;
    syncRect();
    return;
  }

  // The way down from the new square to the cell that is the old square,
  // found before anything changes: a failure leaves the tree as it was.
  const std::vector<int> path = wayDown(newX, newY, newWidth, FQXMin, FQYMin, FQWidth);

  std::vector<TElement*> kept;
  for (int i = 0; i < Count() && kept.size() < 4; ++i) kept.push_back(At(i));
  for (TElement* child : kept) RemoveElement(child);
  FreeAll();
  FQXMin = static_cast<double>(newX);
  FQYMin = static_cast<double>(newY);
  FQWidth = newWidth;
  syncRect();
  TQTree* node = this;
  for (int pick : path) {
    TQTree* quarters[4];
    node->makeQuarters(quarters);
    for (TQTree* quarter : quarters) node->AddElement(quarter);
    node = quarters[pick];
  }
  for (TElement* child : kept) node->AddElement(child);
}

void TQTree::Empty() {
  if (GetIsLeaf()) {
    FreeAll();
    return;
  }
  for (int i = 0; i < Count(); ++i)
    if (auto* child = asNode(At(i))) child->Empty();
}

void TQTree::PutIntoLeaves(TElement* element, double xmin, double ymin, double xmax, double ymax) {
  if (!IsOverRectangle(xmin, ymin, xmax, ymax)) return;
  if (GetIsLeaf()) {
    AddToLeaf(element);
    // A cell of width 1 keeps whatever it is given.
    if (FQWidth < 2) return;
    if (Count() > GetMaxLeafCount() && splitSeparates()) SplitLeaf();
    return;
  }
  for (int i = 0; i < 4; ++i) {
    try {
      if (auto* child = asNode(Get(i))) child->PutIntoLeaves(element, xmin, ymin, xmax, ymax);
    } catch (...) {
      // A child that fails is passed over; the others still get the element.
    }
  }
}

void TQTree::makeQuarters(TQTree* quarters[4]) {
  const int32_t half = FQWidth / 2;
  for (int k = 0; k < 4; ++k) {
    TObject* made = ClassType()->CreateInstance();
    auto* node = As<TQTree>(made);
    if (!node) {
      delete made;
      for (int j = 0; j < k; ++j) delete quarters[j];
      abstractError();
    }
    node->FQXMin = FQXMin + (k & 1) * half;
    node->FQYMin = FQYMin + (k >> 1) * half;
    node->FQWidth = half;
    node->FLevel = FLevel + 1;
    node->FMaxLeafCount = FMaxLeafCount;
    node->syncRect();
    quarters[k] = node;
  }
}

unsigned TQTree::quartersOf(TElement* element) {
  if (!element) return 0;
  const int32_t half = FQWidth / 2;
  unsigned quarters = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = FQXMin + (k & 1) * half, y = FQYMin + (k >> 1) * half;
    if (ElementMeetsSquare(element, x, y, x + half, y + half)) quarters |= 1u << k;
  }
  return quarters;
}

bool TQTree::splitSeparates() {
  const int count = Count();
  // Entries taken out by other means than RemoveElement (the list no longer
  // reaches the last entry weighed, or holds another one there) are weighed anew.
  if (FInseparable > count || (FInseparable > 0 && At(FInseparable - 1) != FInseparableLast))
    FInseparable = 0;
  for (int i = FInseparable; i < count; ++i) {
    TElement* entry = At(i);
    const unsigned quarters = quartersOf(entry);
    if (i == 0) {
      FInseparableQuarters = quarters;
    } else if (quarters != FInseparableQuarters) {
      FInseparable = 0;
      return true;
    }
    FInseparable = i + 1;
    FInseparableLast = entry;
  }
  return std::has_single_bit(FInseparableQuarters);
}

void TQTree::takeBoxes() {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const uint64_t stamp = ExtentChanges();
  const int count = Count();
  FBoxesAreCells = !GetIsLeaf();
  if (FBoxesAreCells && count <= 4) {
    std::vector<TEntryBox>().swap(FBoxes);
    FBoxData = FCellBoxes;
  } else {
    FBoxes.resize(static_cast<size_t>(count));
    FBoxData = FBoxes.data();
  }
  FBoxCount = count;
  FHitInBox.assign(FBoxesAreCells ? 0 : static_cast<size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    TEntryBox& box = FBoxData[i];
    TElement* element = At(i);
    if (FBoxesAreCells) {
      if (TQTree* node = asNode(element))
        box = {node->FQXMin, node->FQYMin, node->FQXMin + node->FQWidth,
               node->FQYMin + node->FQWidth, element};
      else
        box = {-nan, -nan, -nan, -nan, element};
      continue;
    }
    if (i + kElementAhead < count) PrefetchLines(At(i + kElementAhead));
    if (i + kRectAhead < count) prefetchRect(At(i + kRectAhead));
    TRectEntity* entity = asRectEntity(element);
    if (!entity || asNode(element)) {
      box = {nan, nan, nan, nan, element};
      continue;
    }
    TRectangle* rect = entity->GetRect();
    if (rect->HasPlaneCorners()) {
      rect->GetExtent(box.xmin, box.ymin, box.xmax, box.ymax);
      box.element = element;
      if (!std::isnan(box.xmin + box.ymin + box.xmax + box.ymax)) {
        FHitInBox[static_cast<size_t>(i)] = hitKeepsToExtent(entity);
        continue;
      }
    }
    box = {-nan, -nan, -nan, -nan, element};
  }
  // A rectangle made on its first read moved the count: read again next time.
  FBoxesStamp = stamp;
}

TQTree* TQTree::childByXY(double x, double y) {
  if (!boxesCurrent()) takeBoxes();
  if (boxesCurrent() && FBoxesAreCells) {
    // The squares kept beside the cells; an element among them (NaNs) is asked.
    const TEntryBox* boxes = FBoxData;
    for (int i = 0, count = Count(); i < count; ++i) {
      const TEntryBox& b = boxes[i];
      if (b.xmin < x && x <= b.xmax && b.ymin < y && y <= b.ymax)
        return static_cast<TQTree*>(At(i));
      if (std::isnan(b.xmin))
        if (TQTree* child = asNode(At(i)); child && child->XYIsIn(x, y)) return child;
    }
    return nullptr;
  }
  for (int i = 0; i < Count(); ++i)
    if (TQTree* child = asNode(At(i)); child && child->XYIsIn(x, y)) return child;
  return nullptr;
}

TRectEntity* TQTree::firstHitByXY(double x, double y, double tolerance) {
  if (!boxesCurrent()) takeBoxes();
  // A hit lies within the extent grown by the tolerance; the margin covers
  // the rounding of the tests and the slack a line's test allows a foot on
  // its segment. A NaN anywhere rejects nothing.
  const double grow =
      std::fabs(tolerance) * (1 + 1e-9) + 1e-3 + 1e-9 * (std::fabs(x) + std::fabs(y));
  for (int i = 0; i < Count(); ++i) {
    // The boxes are used while nothing changes (a test may change things).
    if (boxesCurrent() && !FBoxesAreCells && FHitInBox[static_cast<size_t>(i)]) {
      const TEntryBox& b = FBoxData[i];
      if (x < b.xmin - grow || x > b.xmax + grow || y < b.ymin - grow || y > b.ymax + grow)
        continue;
    }
    auto* entity = As<TRectEntity>(At(i));
    if (entity && entity->IsHitByXY(x, y, tolerance)) return entity;
  }
  return nullptr;
}

void TQTree::SplitLeaf() {
  TQTree* quarters[4];
  makeQuarters(quarters);
  try {
    for (int i = 0; i < Count(); ++i) {
      if (i + kElementAhead < Count()) PrefetchLines(At(i + kElementAhead));
      if (i + kRectAhead < Count()) prefetchRect(At(i + kRectAhead));
      if (TElement* element = At(i))
        for (TQTree* quarter : quarters) quarter->AddToLeaf(element);
    }
  } catch (...) {
    // The leaf still holds every element: the quarters only let go of them.
    for (TQTree* quarter : quarters) delete quarter;
    throw;
  }
  FreeAll();
  std::vector<TEntryBox>().swap(FBoxes);
  std::vector<uint8_t>().swap(FHitInBox);
  FBoxData = nullptr;
  FBoxCount = 0;
  for (TQTree* quarter : quarters) AddElement(quarter);
}

// --- TRectEntityQTree ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRectEntityQTree, TQTree, "QTree") {
  using T = TRectEntityQTree;
  b.Object<TRectEntity, nullptr, &T::SetNextRectEntity>("NextRectEntity").Stored(false);
}

int32_t TRectEntityQTree::GetMaxLeafCount() { return FMaxLeafCount > 0 ? FMaxLeafCount : 64; }

void TRectEntityQTree::AddToLeaf(TElement* element) {
  if (TRectEntityQTree::ElementMeetsSquare(element, FQXMin, FQYMin, FQXMin + FQWidth,
                                           FQYMin + FQWidth))
    AddElement(element);
}

bool TRectEntityQTree::ElementMeetsSquare(TElement* element, double xmin, double ymin, double xmax,
                                          double ymax) {
  TRectEntity* entity = asRectEntity(element);
  return entity && entity->IsOverRegionEx(xmin, ymin, xmax, ymax);
}

bool TRectEntityQTree::GetElementRect(TElement* element, double& xmin, double& ymin, double& xmax,
                                      double& ymax) {
  TRectEntity* entity = asRectEntity(element);
  if (!entity) return false;
  entity->GetExtent(xmin, ymin, xmax, ymax);
  return true;
}

void TRectEntityQTree::SetNextRectEntity(TRectEntity* value) {
  if (value) Extend(value);
}

// --- TQTreeWalker --------------------------------------------------------------------------------

bool TQTreeWalker::CellIsOverSearch(TQTree* node) {
  return node->IsOverRectangle(FXmin - FTolerance, FYmin - FTolerance, FXmax + FTolerance,
                               FYmax + FTolerance);
}

TElement* TQTreeWalker::GetFirstElementForRectangle(TQTree* tree, double xmin, double ymin,
                                                    double xmax, double ymax, double tolerance) {
  FNode = nullptr;
  FKnownNode = nullptr;
  FIndex = 0;
  FDepth = 0;
  if (!tree || !tree->IsOverRectangle(xmin - tolerance, ymin - tolerance, xmax + tolerance,
                                      ymax + tolerance))
    return nullptr;
  FTree = tree;
  FPlainTest = tree->ClassType() == &TRectEntityQTree::StaticClass();
  FPlainCells = typeid(*this) == typeid(TQTreeWalker);
  FXmin = xmin;
  FYmin = ymin;
  FXmax = xmax;
  FYmax = ymax;
  FTolerance = tolerance;
  FNode = tree;
  FStart = nullptr;
  if (FPlainCells) startInside();
  return GetNextElement();
}

void TQTreeWalker::startInside() {
  const double xmin = FXmin - FTolerance, ymin = FYmin - FTolerance;
  const double xmax = FXmax + FTolerance, ymax = FYmax + FTolerance;
  // Down the cells while one of them holds the grown search strictly inside:
  // no other cell of the tree then meets the search (the cells of a node are
  // its four quarters, which is checked on the way), so the walk from there
  // finds what the walk from the root finds, in the same order.
  TQTree* node = FNode;
  int depth = 0;
  const uint64_t began = ExtentChanges();
  // The way the last walk went down still stands when nothing changed since:
  // the deepest cell of it that holds the search strictly inside is where
  // going down from the root would pass (every cell above it holds it too,
  // and was checked as below then).
  if (FDownTree == node && FDownStamp == began)
    for (int d = std::min(FDownCount, kPathCapacity) - 1; d >= 1; --d) {
      TQTree* cell = FDown[d];
      const double x = cell->FQXMin, y = cell->FQYMin, side = cell->FQWidth;
      if (x < xmin && xmax < x + side && y < ymin && ymax < y + side) {
        node = cell;
        depth = d;
        FStart = node;
        FNode = node;
        break;
      }
    }
  FDown[0] = FTree;
  // Kept only when nothing changed on the way (a rectangle made on a first
  // read moves the count).
  auto keepWay = [&] {
    FDownTree = ExtentChanges() == began ? FTree : nullptr;
    FDownCount = std::min(depth + 1, kPathCapacity);
    FDownStamp = began;
  };
  for (;;) {
    // A leaf is no way down; its boxes serve only a walk that tests its
    // elements by their extents.
    if (!FPlainTest && node->GetIsLeaf()) return keepWay();
    if (!node->boxesCurrent()) node->takeBoxes();
    if (!node->boxesCurrent() || !node->FBoxesAreCells || node->FBoxCount != 4) return keepWay();
    const TQTree::TEntryBox* boxes = node->FBoxData;
    const double half = node->FQWidth / 2;
    TQTree* inside = nullptr;
    for (int k = 0; k < 4; ++k) {
      const TQTree::TEntryBox& b = boxes[k];
      const double x = node->FQXMin + (k & 1) * half, y = node->FQYMin + (k >> 1) * half;
      if (!(b.xmin == x && b.ymin == y && b.xmax == x + half && b.ymax == y + half))
        return keepWay();
      if (b.xmin < xmin && xmax < b.xmax && b.ymin < ymin && ymax < b.ymax)
        inside = static_cast<TQTree*>(b.element);
    }
    if (!inside) return keepWay();
    node = inside;
    if (++depth < kPathCapacity) FDown[depth] = node;
    FStart = node;
    FNode = node;
  }
}

void TQTreeWalker::climb() {
  if (FNode == FStart && FDepth == 0) { // the search lies inside the node the walk started at
    FNode = nullptr;
    return;
  }
  if (FDepth > 0 && FDepth <= kPathCapacity) {
    const TStep& step = FPath[FDepth - 1];
    const TQTree* parent = step.parent;
    const bool there =
        parent->boxesCurrent()
            ? step.index < parent->FBoxCount && parent->FBoxData[step.index].element == FNode
            : step.index < parent->Count() && parent->At(step.index) == FNode;
    if (there) {
      --FDepth;
      FNode = step.parent;
      FIndex = step.index + 1;
      return;
    }
    FDepth = 0; // the tree changed under the walk: the cells tell the way up from here
  } else if (FDepth > kPathCapacity) {
    --FDepth;
  }
  TQTree* pater;
  int index;
  FNode->GetPaterAndSelfIndex(pater, index);
  FNode = pater;
  FIndex = index + 1;
}

TElement* TQTreeWalker::nextInLeaf(double xmin, double ymin, double xmax, double ymax) {
  const TQTree::TEntryBox* boxes = FKnownBoxes;
  const int count = FKnownCount;
  for (; FIndex < count; ++FIndex) {
    const TQTree::TEntryBox& b = boxes[FIndex];
    // A NaN fails every comparison: such entries go on to the test below
    // (a negative NaN is asked, a positive one never returned). All four
    // compared at once: most entries lie away from the search.
    if ((b.xmin > xmax) | (b.xmax < xmin) | (b.ymin > ymax) | (b.ymax < ymin)) continue;
    TElement* child = b.element;
    if (std::isnan(b.xmin) &&
        (!std::signbit(b.xmin) ||
         !static_cast<TRectEntity*>(child)->IsOverRegion(xmin, ymin, xmax, ymax)))
      continue;
    ++FIndex;
    return child;
  }
  return nullptr;
}

bool TQTreeWalker::knowBoxes() {
  if (FKnownNode == FNode && FKnownStamp == ExtentChanges()) return true;
  FKnownNode = nullptr;
  if (FIndex == 0 && !FNode->boxesCurrent()) FNode->takeBoxes();
  if (!FNode->boxesCurrent()) return false;
  FKnownNode = FNode;
  FKnownBoxes = FNode->FBoxData;
  FKnownCount = FNode->FBoxCount;
  FKnownCells = FNode->FBoxesAreCells;
  FKnownStamp = FNode->FBoxesStamp;
  // The parent keeps them beside the cell, for the next walk that enters it.
  if (FDepth > 0 && FDepth <= kPathCapacity) {
    const TStep& step = FPath[FDepth - 1];
    TQTree* parent = step.parent;
    if (step.index < 4 && parent->FBoxData == parent->FCellBoxes && parent->boxesCurrent() &&
        step.index < parent->FBoxCount && parent->FCellBoxes[step.index].element == FNode)
      parent->FCellLinks[step.index] = {FKnownStamp, FKnownBoxes, FKnownCount, FKnownCells};
  }
  return true;
}

TElement* TQTreeWalker::GetNextElement() {
  const double xmin = FXmin - FTolerance, ymin = FYmin - FTolerance;
  const double xmax = FXmax + FTolerance, ymax = FYmax + FTolerance;
  while (FNode) {
    // Entering a node, the extents or squares kept beside its children are
    // read again when anything changed since. They are used as long as
    // nothing changes: the caller may change things between two elements,
    // and the rest of the node is then tested the long way.
    // (The boxes of a leaf serve only a walk that tests elements by their
    // extents: the others ask each element.)
    if ((FPlainTest || (FPlainCells && !FNode->GetIsLeaf())) && knowBoxes()) {
      const int count = FKnownCount;
      if (FIndex >= count) {
        climb();
        continue;
      }
      if (!FKnownCells) {
        if (FPlainTest) {
          if (TElement* found = nextInLeaf(xmin, ymin, xmax, ymax)) return found;
          continue;
        }
      } else if (FPlainCells) {
        const TQTree::TEntryBox* boxes = FKnownBoxes;
        const bool linked = boxes == FNode->FCellBoxes;
        bool descended = false;
        for (; FIndex < count; ++FIndex) {
          const TQTree::TEntryBox& b = boxes[FIndex];
          if (b.xmin > xmax || b.xmax < xmin || b.ymin > ymax || b.ymax < ymin) continue;
          if (std::isnan(b.xmin)) break; // an element among the cells: the long way
          if (FDepth < kPathCapacity) FPath[FDepth] = {FNode, FIndex};
          ++FDepth;
          auto* cell = static_cast<TQTree*>(b.element);
          // The cell's boxes as its parent keeps them, when nothing changed since.
          if (linked && FIndex < 4 && FNode->FCellLinks[FIndex].stamp == FKnownStamp) {
            const TQTree::TCellLink& link = FNode->FCellLinks[FIndex];
            FKnownNode = cell;
            FKnownBoxes = link.boxes;
            FKnownCount = link.count;
            FKnownCells = link.cells;
          }
          FNode = cell;
          FIndex = 0;
          descended = true;
          break;
        }
        if (descended || FIndex >= count) continue;
      }
    }
    const TSuperList& items = FNode->Elements();
    const int count = items.Count();
    if (FIndex >= count) {
      climb();
      continue;
    }
    TElement* const* children = items.begin();
    // The children of this node in a row: elements are tested where they
    // lie, the ones a few places ahead already on their way to the cache.
    for (; FIndex < count; ++FIndex) {
      if (FIndex + kElementAhead < count) PrefetchLines(children[FIndex + kElementAhead]);
      if (FIndex + kRectAhead < count) prefetchRect(children[FIndex + kRectAhead]);
      TElement* child = children[FIndex];
      if (!child) continue;
      if (child->Flags() & TQTree::flagQuadNode) {
        if (!FNode->GetIsLeaf() && CellIsOverSearch(static_cast<TQTree*>(child))) {
          if (FDepth < kPathCapacity) FPath[FDepth] = {FNode, FIndex};
          ++FDepth;
          FNode = static_cast<TQTree*>(child);
          FIndex = 0;
          break;
        }
        continue;
      }
      const bool over =
          FPlainTest ? (child->Flags() & TRectEntity::flagRectEntity) &&
                           static_cast<TRectEntity*>(child)->IsOverRegion(xmin, ymin, xmax, ymax)
                     : FTree->ElementIsOverRectangle(child, xmin, ymin, xmax, ymax);
      if (over) {
        ++FIndex;
        return child;
      }
    }
  }
  return nullptr;
}

// --- TAddEntityToQTree ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAddEntityToQTree, TTool, "QTree") {}

std::string TAddEntityToQTree::NumberToPropertyName(int32_t number) {
  return number == 0 ? "Output" : std::string();
}

void TAddEntityToQTree::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  if (!GetOutput()) {
    auto* made = new TRectEntityQTree;
    made->SetName("REQT");
    SetOutput(made);
  }
  auto* tree = As<TRectEntityQTree>(GetOutput());
  if (!tree || input->NoElements()) return;
  const int32_t last = input->GetLastIndex();
  if (GetNoProgress()) {
    // No steps to report between: the entities go in at once, to the same tree.
    std::vector<TElement*> entities;
    entities.reserve(static_cast<size_t>(input->Count()));
    for (int32_t i = 0; i < input->Count(); ++i)
      if (auto* entity = As<TRectEntity>(input->At(i)); entity && entity->GetIsValid())
        entities.push_back(entity);
    tree->ExtendAll(entities.data(), entities.size());
    ProcessMessages();
    return;
  }
  StartProgress("Tvorba QTree", 0, last);
  SetProgressText("Bude se ukládat " + input->GetPropertyStringByName("Count") + " elementů");
  const int32_t step = std::max(last / 30, 10);
  // Messages handled between the steps may shorten the list: the count is read anew.
  for (int32_t i = 0; i <= last && i < input->Count(); ++i) {
    auto* entity = As<TRectEntity>(input->At(i));
    if (entity && entity->GetIsValid()) tree->SetNextRectEntity(entity);
    if (i % step == 0) {
      SetProgress(i);
      ProcessMessages();
    }
  }
  SetProgressText("OK.");
  ProcessMessages();
}

// --- TFindRectEntityInQTreeByXY ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFindRectEntityInQTreeByXY, TTool, "QTree") {
  using T = TFindRectEntityInQTreeByXY;
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
}

void TFindRectEntityInQTreeByXY::DoIt() {
  if (GetBusy()) return;
  SetBusy(true);
  struct BusyEnd {
    TTool* tool;
    ~BusyEnd() { tool->SetBusy(false); }
  } busyEnd{this};
  auto* tree = As<TRectEntityQTree>(GetInput());
  if (!tree) return;
  SetOutput(nullptr);
  // The cells own their upper edges only, so the root's lower edges belong to
  // no cell: a point on them, or below them within Tolerance, is looked for in
  // the leaf just inside, where the elements along those edges are.
  double x = FX, y = FY;
  const double xmin = tree->GetQXMin(), ymin = tree->GetQYMin();
  const double tolerance = std::max(FTolerance, 0.0);
  if (x <= xmin && x >= xmin - tolerance) x = std::nextafter(xmin, HUGE_VAL);
  if (y <= ymin && y >= ymin - tolerance) y = std::nextafter(ymin, HUGE_VAL);
  if (!tree->XYIsIn(x, y)) return;
  TQTree* node = tree;
  while (node && !node->GetIsLeaf()) node = node->childByXY(x, y);
  if (node)
    if (TRectEntity* hit = node->firstHitByXY(FX, FY, FTolerance)) SetOutput(hit);
}

// --- TQTreeHasElementOverRectangle ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TQTreeHasElementOverRectangle, TResultTool, "QTree") {
  using T = TQTreeHasElementOverRectangle;
  b.Object<TRectEntity, &T::GetREntity, &T::SetREntity>("REntity");
}

std::string TQTreeHasElementOverRectangle::NumberToPropertyName(int32_t number) {
  return number == 0 ? "REntity" : std::string();
}

void TQTreeHasElementOverRectangle::DoIt() {
  auto* tree = As<TQTree>(GetInput());
  if (!tree || !FREntity) return;
  const bool over = tree->HasElementOverRectangle(FREntity->GetMinX(), FREntity->GetMinY(),
                                                  FREntity->GetMaxX(), FREntity->GetMaxY());
  SetResult(over ? "true" : "false");
}

void RegisterQuadTreeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TQTree::StaticClass(), &TRectEntityQTree::StaticClass(), &TAddEntityToQTree::StaticClass(),
        &TFindRectEntityInQTreeByXY::StaticClass(), &TQTreeHasElementOverRectangle::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
