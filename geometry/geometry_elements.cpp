// Geometry elements: points, texts, polylines, areas with holes, geometry strings.
#include "geometry/geometry_elements.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/plane_geometry.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/prefetch.h"
#include "platform/date_time.h"
#include "platform/fixed_pool.h"
#include "platform/guid.h"
#include "platform/handles.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

namespace kuv {

namespace {

constexpr double kPi = 3.14159265358979323846;

template <class T> T* resolveHandle(uint64_t handle) {
  // Handle 0 stands for no object and gives null, and so does an object that is not a T; callers
  // test the result before use.
  return handle ? As<T>(static_cast<TObject*>(ResolveHandle(handle))) : nullptr;
}

} // namespace

// --- TGeometry -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometry, TRectEntity, "GeometryElements") {
  using T = TGeometry;
  b.String<&T::GetUUID, &T::SetUUID>("UUID");
  b.Float<&T::GetTimeStamp, &T::SetTimeStamp>("TimeStamp");
  b.String<&T::GetTimeStampString, nullptr>("TimeStampString");
  b.String<&T::GetUID, &T::SetUID>("UID");
  b.Boolean<nullptr, &T::SetNewUUID>("NewUUID").Stored(false);
  b.Boolean<&T::GetIsDone, &T::SetIsDone>("IsDone").Stored(false);
  b.Float<&T::GetAngle, &T::SetAngle>("Angle");
  b.Integer<&T::GetGIndex, &T::SetGIndex>("GIndex");
}

using GeometryPool = TFixedPool<sizeof(TPolyLineElement), 4096, 1024>;

void* TGeometry::operator new(size_t size) {
  // The pool's block size is that of TPolyLineElement. The new and the delete operator must name
  // the same pool and the same size, or memory would go back to a place it did not come from.
  return PooledNew<GeometryPool, sizeof(TPolyLineElement)>(size);
}

void TGeometry::operator delete(void* p, size_t size) {
  PooledDelete<GeometryPool, sizeof(TPolyLineElement)>(p, size);
}

TGeometry::~TGeometry() {
  // The parts kept inside go with the geometry's memory.
  dropRect();
  dropRefCoords();
}

void TGeometry::on_tm_DivideGeometry(TNelpaMessage*) {}

TGeometry* TGeometry::GetSimpleGeometryByXY(double x, double y, double tolerance) {
  return IsHitByXY(x, y, tolerance) ? this : nullptr;
}

void TGeometry::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TRectEntity::HandleMessage(message, handled);
  // The base class goes first and may change the message pointer, which is passed by reference, so
  // it is tested for null only here. A message the base has handled does not reach the division
  // handler.
  if (!handled && message && message->GetMessage() == tm_DivideGeometry)
    on_tm_DivideGeometry(message);
}

bool TGeometry::IsHit(TCoordinate* coordEl, double tolerance) {
  return coordEl && IsHitByXY(coordEl->GetX(), coordEl->GetY(), tolerance);
}

bool TGeometry::IsHitByXY(double x, double y, double tolerance) {
  // The distance must be strictly below the tolerance, whose sign does not matter. A tolerance of
  // 0 therefore hits nothing, not even the exact position.
  return PointDistance(x, y, GetX(), GetY()) < std::fabs(tolerance);
}

void TGeometry::CreateUUID() { FUUID.Set(NewGuidText()); }

// Asks the direct children only and stops at the first one that has biggerGeometry as an owner. A
// geometry without child geometries counts as isolated.
bool TGeometry::IsIsolatedFrom(TGeometry* biggerGeometry) {
  for (int i = 0; i < Count(); ++i)
    if (auto* child = As<TGeometry>(At(i)))
      if (child->IsMyOwner(biggerGeometry)) return false;
  return true;
}

std::string TGeometry::GetTimeStampString() const { return DateTimeToText(FTimeStamp); }

// --- geometry strings ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryString, TGeometry, "GeometryElements") {}

// Collects the element the message carries as a child of this string. It is reached through
// TGeometry::HandleMessage, whose own handler does nothing.
void TGeometryString::on_tm_DivideGeometry(TNelpaMessage* message) {
  if (message) AddElement(message->GetData());
}

KUV_IMPLEMENT_CLASS(TPolyLineString, TGeometryString, "GeometryElements") {}
KUV_IMPLEMENT_CLASS(TPointString, TGeometryString, "GeometryElements") {}
KUV_IMPLEMENT_CLASS(TTextString, TGeometryString, "GeometryElements") {}
KUV_IMPLEMENT_CLASS(TAreaString, TGeometryString, "GeometryElements") {}

// --- TPointElement, TTextElement -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPointElement, TGeometry, "GeometryElements") {}

// A point has no width: setting the lower bound sets the upper one as well, so SetMinX(5) leaves
// both at 5. SetMinY does the same for the height.
void TPointElement::SetMinX(double value) {
  TGeometry::SetMinX(value);
  SetMaxX(value);
}

void TPointElement::SetMinY(double value) {
  TGeometry::SetMinY(value);
  SetMaxY(value);
}

KUV_IMPLEMENT_CLASS(TTextElement, TGeometry, "GeometryElements") {
  b.String<&TTextElement::GetText, &TTextElement::SetText>("Text");
}

// A text is hit anywhere in its rectangle, and the tolerance plays no part.
bool TTextElement::IsHitByXY(double x, double y, double) { return PointIsInside(x, y); }

// --- TPolyElement --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyElement, TGeometry, "GeometryElements") {
  using T = TPolyElement;
  b.Integer<&T::GetCoordsCount, nullptr>("CoordsCount").Stored(false);
  b.Float<&T::GetLength, nullptr>("Length").Stored(false);
  b.Float<&T::GetLastLength, nullptr>("LastLength").Stored(false);
  b.Float<&T::GetArea, nullptr>("Area").Stored(false);
  b.Boolean<nullptr, &T::SetRecalculateLabelProps>("RecalculateLabelProps").Stored(false);
}

// Looks one level up only; compositesOf repeats it to climb further. The cast is unchecked and
// relies on flagComposite being set on nothing but TPolyElement classes.
void TPolyElement::addComposites(TPolyElement* geometry, std::vector<TPolyElement*>& found) {
  for (TElement* owner : geometry->FOwners)
    if (owner && (owner->Flags() & flagComposite))
      found.push_back(static_cast<TPolyElement*>(owner));
}

std::vector<TPolyElement*> TPolyElement::compositesOf(TPolyElement* const* geometries,
                                                      size_t count) {
  std::vector<TPolyElement*> found;
  for (size_t i = 0; i < count; ++i) addComposites(geometries[i], found);
  if (found.empty()) return found;
  std::vector<TPolyElement*> result;
  // The list grows while it is walked, hence the index instead of an iterator. For a line in a
  // chain that is itself in an area, found starts with the chain, and handling the chain appends
  // the area. Leaving out the given geometries and those already in the result keeps each
  // composite to one entry and ends the walk even if owners form a circle.
  for (size_t next = 0; next < found.size(); ++next) {
    TPolyElement* composite = found[next];
    if (std::find(geometries, geometries + count, composite) != geometries + count ||
        std::find(result.begin(), result.end(), composite) != result.end())
      continue;
    result.push_back(composite);
    addComposites(composite, found);
  }
  return result;
}

std::vector<TPolyElement*> TPolyElement::compositesOf(TPolyElement* geometry) {
  // Most calls for a geometry nobody owns end here, without a vector being filled.
  if (geometry->FOwners.Count() == 0) return {};
  return compositesOf(&geometry, 1);
}

TPolyElement::~TPolyElement() {
  // The vertices go first, under the same rule as the entity's FreeAll
  // (freed unless another holder keeps them) but without asking each one
  // for its class and owners: a layer frees millions of them. Plain
  // vertices (no handle, no watch, no second holder, of the class itself)
  // have destructors with nothing to do: they are gathered and their
  // memory goes back together.
  constexpr int kBatch = 64;
  TElement* plain[kBatch];
  int gathered = 0;
  const bool watched = ElementWatchOn();
  int n = Count();
  // The short way is open only while childListed, Put and VertexNoLongerPlain have left
  // flagMixedVertices unset. Code that lists a vertex past them must keep that promise, because
  // the vertices' destructors are not run here.
  if (!(FFlags & flagMixedVertices) && !watched) {
    // Every child is a plain vertex: the child list alone tells what to
    // free (a nil entry is passed over).
    TElement* const* items = FElements.begin();
    // Batches are taken from the end of the list: with 150 children the indexes run 149 to 86, 85
    // to 22 and 21 to 0.
    for (int end = n; end > 0; end -= kBatch) {
      size_t taken = 0;
      for (int i = end; i-- > std::max(0, end - kBatch);) {
        plain[taken] = items[i];
        taken += items[i] != nullptr; // a nil entry is written over by the next
      }
      T2DCoordinate::FreePlainVertices(plain, taken, FFlags & flagVertexRuns);
    }
    // The list still points to freed vertices; it has to be emptied before the base destructors
    // look at the children.
    Clear();
    return;
  }
  // Otherwise the walk runs from the last child and stops at the first
  // that is no coordinate; the rest is left to FreeAll. The vertices are
  // asked for well ahead: a line's first ones too, and the walk does little
  // else but wait for them.
  constexpr int kAhead = 16;
  int i = n - 1;
  // The first ones whole: a child that is no vertex (an area's boundary
  // line) is read further on by FreeAll, its owner list word often in the
  // second cache line of its header.
  for (int k = i; k >= 0 && k > i - kAhead; --k) PrefetchLines(At(k));
  // A vertex with a handle, or any vertex while elements are watched, must go through its real
  // destructor and so cannot join the batch.
  const uint32_t special = TElement::flagHasHandle | (watched ? TElement::flagWatched : 0u);
  for (; i >= 0; --i) {
    if (i >= kAhead) __builtin_prefetch(At(i - kAhead));
    TElement* child = At(i);
    if (!child || !(child->Flags() & TCoordinate::flagCoordinate)) break;
    auto* vertex = static_cast<TCoordinate*>(child);
    if (!(child->Flags() & special) && !vertex->HasHolderList() &&
        typeid(*child) == typeid(T2DCoordinate)) {
      plain[gathered++] = child;
      if (gathered == kBatch) {
        T2DCoordinate::FreePlainVertices(plain, kBatch, true);
        gathered = 0;
      }
      continue;
    }
    // ReleaseHold answers whether the vertex may go now; one that another geometry still holds
    // only loses this holder.
    if (vertex->ReleaseHold(this)) delete child;
  }
  // The last batch is usually not full, and its count may be 0.
  T2DCoordinate::FreePlainVertices(plain, static_cast<size_t>(gathered), true);
  if (i < 0) {
    Clear();
  } else {
    // Only the entries above i have been dealt with. They leave the list from the end, so the
    // remaining indexes stay valid: with 10 children and i = 3, entries 9 down to 4 go and FreeAll
    // finds 0 to 3 untouched.
    for (int j = n - 1; j > i; --j) FElements.Delete(j);
  }
}

// To be called when a listed vertex stops being plain. Each holding geometry is marked, since
// otherwise its destructor would take the short way and skip the vertex's own destructor.
void TPolyElement::VertexNoLongerPlain(const TCoordinate* vertex) {
  vertex->ForEachHold([](TEntity* holder) {
    if (auto* geometry = As<TPolyElement>(holder)) geometry->SetFlag(flagMixedVertices, true);
  });
}

// Runs after an element has entered the list and keeps the two flags the destructor depends on.
// Neither flag is taken back here when the element leaves, so they mean that such a child has been
// listed at some time, not that one is there now.
void TPolyElement::childListed(const TElement* element) {
  // Noted before the early return below, so that a list already marked as mixed still learns of
  // vertices made in runs.
  if (element && (element->Flags() & TCoordinate::flagCoordinate) &&
      static_cast<const TCoordinate*>(element)->InRun())
    FFlags |= flagVertexRuns;
  if (FFlags & flagMixedVertices) return;
  const bool plain = element && typeid(*element) == typeid(T2DCoordinate) &&
                     !(element->Flags() & flagHasHandle) &&
                     static_cast<const TCoordinate*>(element)->HeldOnlyBy(this);
  if (!plain) FFlags |= flagMixedVertices;
}

int32_t TPolyElement::GetCoordsCount() { return Count(); }

T2DCoordinate* TPolyElement::GetCoordElement(int index) {
  if (index < 0 || index >= GetCoordsCount()) return nullptr;
  // Every plane point, and only a plane point, carries the flag.
  TElement* child = At(index);
  return child && (child->Flags() & TCoordinate::flagPlanePoint)
             ? static_cast<T2DCoordinate*>(child)
             : nullptr;
}

// Passes each pair of neighbouring vertices to the callback, which returns true to stop the walk.
// Five vertices give four pairs; the closing edge of a ring is not among them. Walking backwards,
// the first argument is the vertex later in the list.
template <class Segment> void TPolyElement::forEachSegment(bool forwards, Segment segment) {
  const int n = GetCoordsCount();
  T2DCoordinate* previous = nullptr;
  for (int i = 0; i < n; ++i) {
    T2DCoordinate* current = GetCoordElement(forwards ? i : n - 1 - i);
    if (!current) continue; // no vertex: the walk joins its neighbours
    if (previous && segment(previous, current)) return;
    previous = current;
  }
}

// The length of the open line: the way from the last vertex back to the first is not counted, not
// even for an area.
double TPolyElement::GetLength() {
  double length = 0;
  forEachSegment(true, [&](T2DCoordinate* a, T2DCoordinate* b) {
    length += PointDistance(a->GetX(), a->GetY(), b->GetX(), b->GetY());
    return false;
  });
  return length;
}

namespace {

// The trapezoid sum over the closed ring of the plane points among the
// items, in list order or reversed, as ringArea adds it up; an item that is
// no plane point is passed over, and a first item that is none gives 0.
double vertexListRingArea(TElement* const* items, int n, bool forwards) {
  auto vertexAt = [items](int index) -> const T2DCoordinate* {
    TElement* item = items[index];
    return item && (item->Flags() & TCoordinate::flagPlanePoint)
               ? static_cast<const T2DCoordinate*>(item)
               : nullptr;
  };
  if (n <= 0) return 0;
  const int step = forwards ? 1 : -1;
  int index = forwards ? 0 : n - 1;
  const T2DCoordinate* first = vertexAt(index);
  if (!first) return 0;
  const double firstX = first->GetX(), firstY = first->GetY();
  double lastX = firstX, lastY = firstY, sum = 0;
  for (int k = 1; k < n; ++k) {
    index += step;
    const T2DCoordinate* vertex = vertexAt(index);
    if (!vertex) continue;
    const double x = vertex->GetX(), y = vertex->GetY();
    // The sum is signed. With x to the right and y upwards, the square (0,0), (0,1), (1,1), (1,0)
    // runs clockwise and adds 0 + 1 + 0, giving 1; the same square in the opposite order gives -1.
    sum += (x - lastX) * (y + lastY) / 2;
    lastX = x;
    lastY = y;
  }
  // The closing edge back to the first vertex. If the ring repeats its first vertex at the end,
  // this term is 0.
  return sum + (firstX - lastX) * (firstY + lastY) / 2;
}

} // namespace

double TPolyElement::ringArea(bool forwards) {
  // Only the composite geometries answer other vertices than their own
  // children: the others are summed over the child list at once.
  if (!(Flags() & flagComposite)) return vertexListRingArea(FElements.begin(), Count(), forwards);
  int n = GetCoordsCount();
  if (n <= 0) return 0;
  T2DCoordinate* first = GetCoordElement(forwards ? 0 : n - 1);
  if (!first) return 0;
  double sum = 0;
  // Starts at the first vertex, so a ring with a single vertex closes on itself and gives 0.
  T2DCoordinate* last = first;
  forEachSegment(forwards, [&](T2DCoordinate* a, T2DCoordinate* b) {
    sum += (b->GetX() - a->GetX()) * (b->GetY() + a->GetY()) / 2;
    last = b;
    return false;
  });
  sum += (first->GetX() - last->GetX()) * (first->GetY() + last->GetY()) / 2;
  return sum;
}

// Signed by the direction of the vertices; TAreaElement answers with the absolute area less its
// holes instead.
double TPolyElement::GetArea() { return ringArea(true); }

// Appends the vertices of poly, in their order or reversed when begin is false. The vertex objects
// themselves are added, not copies, so both geometries then share them and moving one changes
// both.
void TPolyElement::AddPolyLine(TPolyElement* poly, bool begin) {
  if (!poly) return;
  int n = poly->GetCoordsCount();
  TRectangle* rect = GetRect();
  // Gathered once before the loop: each composite above this geometry has to grow with every
  // vertex added, and looking them up per vertex would repeat the same search.
  std::vector<TPolyElement*> chains = compositesOf(this);
  // A chain of lines finds its vertices one after the other only while no
  // list changes: its vertices are read before any is added here.
  std::vector<T2DCoordinate*> read;
  if (poly->Flags() & flagComposite) {
    read.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) read.push_back(poly->GetCoordElement(begin ? i : n - 1 - i));
  }
  for (int i = 0; i < n; ++i) {
    T2DCoordinate* vertex =
        read.empty() ? poly->GetCoordElement(begin ? i : n - 1 - i) : read[static_cast<size_t>(i)];
    if (!vertex) continue;
    AddElement(vertex);
    rect->UpdateByXY(vertex->GetX(), vertex->GetY());
    for (TPolyElement* chain : chains) chain->GetRect()->UpdateByXY(vertex->GetX(), vertex->GetY());
  }
}

// Gives 0 for an index without a vertex, which cannot be told from a coordinate of 0;
// GetCoordElement shows the difference.
double TPolyElement::GetX(int index) {
  T2DCoordinate* vertex = GetCoordElement(index);
  return vertex ? vertex->GetX() : 0;
}

double TPolyElement::GetY(int index) {
  T2DCoordinate* vertex = GetCoordElement(index);
  return vertex ? vertex->GetY() : 0;
}

void TPolyElement::SetX(int index, double value) {
  T2DCoordinate* vertex = GetCoordElement(index);
  if (!vertex) return;
  // The old position is read before the change, because extentsFollow needs it to see whether the
  // vertex lay on an edge of the rectangle.
  const double oldX = vertex->GetX(), oldY = vertex->GetY();
  vertex->SetX(value);       // its holders follow
  TPolyElement* self = this; // it lists the vertex without holding it (Put)
  if (vertex->NoOwners() && oldX != value) extentsFollow(&self, 1, oldX, oldY, value, oldY);
}

void TPolyElement::SetY(int index, double value) {
  T2DCoordinate* vertex = GetCoordElement(index);
  if (!vertex) return;
  const double oldX = vertex->GetX(), oldY = vertex->GetY();
  vertex->SetY(value);
  TPolyElement* self = this;
  if (vertex->NoOwners() && oldY != value) extentsFollow(&self, 1, oldX, oldY, oldX, value);
}

// Called once the vertex has its new position, with the old one passed in. Holders that are not
// TPolyElement are passed over.
void TPolyElement::HoldersFollow(T2DCoordinate* vertex, double oldX, double oldY) {
  if (!vertex) return;
  const double newX = vertex->GetX(), newY = vertex->GetY();
  if (!vertex->HasHolderList()) { // the usual vertex, held once
    vertex->ForEachHold([&](TEntity* holder) {
      if (auto* geometry = As<TPolyElement>(holder))
        extentsFollow(&geometry, 1, oldX, oldY, newX, newY);
    });
    return;
  }
  // One geometry can hold a vertex more than once, as when a ring ends at its first vertex. Each
  // holder is listed once, so its extent is not worked out again for every hold.
  std::vector<TPolyElement*> holders;
  vertex->ForEachHold([&](TEntity* holder) {
    auto* geometry = As<TPolyElement>(holder);
    if (geometry && std::find(holders.begin(), holders.end(), geometry) == holders.end())
      holders.push_back(geometry);
  });
  extentsFollow(holders.data(), holders.size(), oldX, oldY, newX, newY);
}

// The given geometries are brought up to date first and the composites above them afterwards. The
// order matters, since a composite that is rebuilt from its parts needs their rectangles to be
// right already.
void TPolyElement::extentsFollow(TPolyElement* const* geometries, size_t count, double oldX,
                                 double oldY, double newX, double newY) {
  auto follow = [&](TPolyElement* geometry) {
    if ((geometry->Flags() & flagComposite) && As<TMultiAreaElement>(geometry))
      geometry->ResetAndUpdate(); // the parts' extents together
    else
      geometry->vertexMoved(oldX, oldY, newX, newY);
  };
  for (size_t i = 0; i < count; ++i) follow(geometries[i]);
  bool owned = false;
  // Spares the search for composites in the usual case that none of the geometries has an owner.
  for (size_t i = 0; i < count && !owned; ++i) owned = geometries[i]->FOwners.Count() > 0;
  if (!owned) return;
  for (TPolyElement* composite : compositesOf(geometries, count)) follow(composite);
}

// Only ever widens the rectangles, which is enough for a vertex that has been added; a moved
// vertex goes through extentsFollow.
void TPolyElement::chainsGrow(double x, double y) {
  for (TPolyElement* chain : compositesOf(this)) chain->GetRect()->UpdateByXY(x, y);
}

void TPolyElement::vertexMoved(double oldX, double oldY, double newX, double newY) {
  TRectangle* rect = GetRect();
  // Only a vertex on an edge can have held the rectangle open. In a square from 0 to 10, a vertex
  // moving from (10,5) to (7,5) forces a full recalculation, while one moving from (5,5) to (12,5)
  // just widens the rectangle to 12.
  if (oldX == rect->GetMinX() || oldX == rect->GetMaxX() || oldY == rect->GetMinY() ||
      oldY == rect->GetMaxY())
    RecalculateRect(); // the rectangle may have to shrink
  else
    rect->UpdateByXY(newX, newY);
}

double TPolyElement::GetLastLength() {
  // The first segment of the walk from the end.
  double length = 0;
  forEachSegment(false, [&](T2DCoordinate* a, T2DCoordinate* b) {
    length = PointDistance(a->GetX(), a->GetY(), b->GetX(), b->GetY());
    // Stops after the first pair. With fewer than two vertices the callback never runs and the
    // length stays 0.
    return true;
  });
  return length;
}

// Counts from the end when begin is false: with 5 vertices, index 1 gives vertex 3. An index out
// of range gives null in either direction, a negative one through the check in GetCoordElement.
T2DCoordinate* TPolyElement::GetOrientedCoordElement(int index, bool begin) {
  int n = GetCoordsCount();
  if (index >= n) return nullptr;
  return GetCoordElement(begin ? index : n - 1 - index);
}

void TPolyElement::GetOrientedCoord(int index, bool begin, double& x, double& y) {
  T2DCoordinate* vertex = GetOrientedCoordElement(index, begin);
  x = vertex ? vertex->GetX() : 0;
  y = vertex ? vertex->GetY() : 0;
}

void TPolyElement::AddXY(double x, double y) {
  auto* vertex = new T2DCoordinate(x, y);
  // Lines and areas take a child as every entity does: the vertex is held
  // and listed here without the two virtual calls (lines are built by the
  // million vertices). Other classes may take children their own way.
  const std::type_info& type = typeid(*this);
  if (type == typeid(TPolyLineElement) || type == typeid(TAreaElement)) {
    // This branch does not pass through childListed and need not: a new T2DCoordinate held by this
    // geometry alone is plain, so the flags stay as they are. Whatever AddElement is made to do
    // besides has to be done here as well.
    FElements.Create();
    // Naming the class turns off the virtual dispatch of AddOwner.
    vertex->TCoordinate::AddOwner(this);
    FElements.Add(vertex);
  } else {
    AddElement(vertex);
  }
  // The held rectangle when there is one (a class that redirects its
  // rectangle holds none), else the virtual getter.
  (FRect ? FRect : GetRect())->UpdateByXY(x, y);
  if (FOwners.Count() > 0) [[unlikely]] // lines are mostly built before anything takes them
    chainsGrow(x, y);
}

// Takes n pairs in the order x, y, x, y, so xy must hold 2 * n numbers. All the new vertices get
// the same cs; n of 0 or less adds nothing.
void TPolyElement::AddVerticesXY(const double* xy, int n, uint8_t cs) {
  if (n <= 0) return;
  const std::type_info& type = typeid(*this);
  if ((type != typeid(TPolyLineElement) && type != typeid(TAreaElement)) || FOwners.Count() > 0) {
    // Other classes take their children their own way, and a geometry held
    // already has composite geometries to grow: vertex by vertex.
    for (int i = 0; i < n; ++i) {
      AddXY(xy[2 * i], xy[2 * i + 1]);
      // AddXY does not return the vertex, so it is fetched as the last child, with a check because
      // another class may have placed it differently.
      if (Count() > 0)
        if (auto* vertex = As<TCoordinate>(At(Count() - 1))) vertex->SetCS(cs);
    }
    return;
  }
  // A new line or area: the vertices are made in runs held by it and listed
  // as AddXY does, the list made large enough once and filled a run at a
  // time; a few left over are made one by one.
  FElements.Create();
  FElements.Reserve(static_cast<uint32_t>(Count()) + static_cast<uint32_t>(n));
  TRectangle* rect = FRect ? FRect : GetRect();
  TElement* made[T2DCoordinate::kRunMost];
  for (int done = 0; done < n;) {
    // Each round takes at most kRunMost vertices, the size of the made array. A round with fewer
    // than kRunFewest left makes them singly.
    const int batch = std::min(T2DCoordinate::kRunMost, n - done);
    const double* at = xy + 2 * done;
    if (batch >= T2DCoordinate::kRunFewest) {
      // Append goes past childListed, so the flag is set by hand; the destructor passes it on when
      // it frees the vertices.
      FFlags |= flagVertexRuns;
      T2DCoordinate::MakeRun(this, at, batch, cs, made);
      FElements.Append(made, static_cast<size_t>(batch));
    } else {
      for (int k = 0; k < batch; ++k) {
        auto* vertex = new T2DCoordinate(at[2 * k], at[2 * k + 1]);
        vertex->SetCS(cs);
        vertex->TCoordinate::AddOwner(this);
        made[0] = vertex;
        FElements.Append(made, 1);
      }
    }
    for (int k = 0; k < batch; ++k) rect->UpdateByXY(at[2 * k], at[2 * k + 1]);
    done += batch;
  }
}

void TPolyElement::InsertXY(int index, double x, double y) {
  auto* vertex = new T2DCoordinate(x, y);
  // Until the list has taken the vertex it belongs to this method, which must free it both when
  // InsertElement throws and when it returns without having listed it.
  try {
    InsertElement(index, vertex);
  } catch (...) {
    delete vertex;
    throw;
  }
  if (vertex->NoOwners()) { // an entity without children takes index 0 only
    delete vertex;
    return;
  }
  GetRect()->UpdateByXY(x, y);
  chainsGrow(x, y);
}

// The signed area between the open line and the x axis: from (0,2) to (3,2) it is 3 * 4 / 2 = 6.
// No closing edge is added, so the values of lines that together form a ring add up to the ring's
// area.
double TPolyElement::GetSubAreaValue(bool fromBegin) {
  double sum = 0;
  forEachSegment(fromBegin, [&](T2DCoordinate* a, T2DCoordinate* b) {
    sum += (b->GetX() - a->GetX()) * (b->GetY() + a->GetY());
    return false;
  });
  return sum / 2;
}

// Finds the point at a given distance along the line. On (0,0), (10,0), (10,10) a length of 15
// passes the first segment, with s becoming 10, and goes 5 into the second, to (10,5). The angle
// is that segment's direction plus a quarter turn. Without vertices all three results are 0.
void TPolyElement::GivePointPropsForLength(double length, double& x, double& y, double& angle) {
  x = y = angle = 0;
  int n = GetCoordsCount();
  if (n == 0) return;
  auto takeLast = [&] {
    if (T2DCoordinate* last = GetCoordElement(n - 1)) {
      x = last->GetX();
      y = last->GetY();
    }
    angle = 0;
  };
  // At or beyond the end the last vertex is given, with angle 0 rather than the direction of the
  // last segment.
  if (length >= GetLength() || n == 1) {
    takeLast();
    return;
  }
  double s = 0;
  bool found = false;
  forEachSegment(true, [&](T2DCoordinate* a, T2DCoordinate* b) {
    double ax = a->GetX(), ay = a->GetY(), bx = b->GetX(), by = b->GetY();
    double segment = PointDistance(ax, ay, bx, by);
    // The strict comparison puts a length that falls exactly on a vertex at the start of the next
    // segment, and for lengths from 0 up it never picks a segment of no length.
    if (length < s + segment) {
      StepTowardsPoint(ax, ay, bx, by, length - s, 0, x, y);
      angle = DirectionAngle(bx - ax, by - ay) + kPi / 2;
      found = true;
      return true;
    }
    s += segment;
    return false;
  });
  if (!found) takeLast(); // a length in a part that the vertex sequence does not cover
}

void TPolyElement::GiveLabelProps(double& x, double& y, double& angle) {
  // The label sits halfway along the line, measured over its length and not by the number of
  // vertices.
  GivePointPropsForLength(GetLength() / 2, x, y, angle);
}

void TPolyElement::CalculateLabelProps() {
  double x, y, angle;
  GiveLabelProps(x, y, angle);
  SetAbsRefX(x);
  SetAbsRefY(y);
  FAngle = angle;
}

void TPolyElement::RecalculateRect() {
  // The limits start inside out, so that the first vertex sets all four. A geometry without any
  // vertex keeps them that way, which a reader of the rectangle has to expect.
  SetMinX(1e30);
  SetMinY(1e30);
  SetMaxX(-1e30);
  SetMaxY(-1e30);
  TRectangle* rect = GetRect();
  int n = GetCoordsCount();
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* vertex = GetCoordElement(i))
      rect->UpdateByXY(vertex->GetX(), vertex->GetY());
  // This vertex is taken in apart from the walk above; it may be null, and it can only widen the
  // rectangle.
  if (T2DCoordinate* end = chainEndVertex()) rect->UpdateByXY(end->GetX(), end->GetY());
}

namespace {

bool isVertex(const TElement* element) {
  return element && (element->Flags() & TCoordinate::flagCoordinate);
}

} // namespace

void TPolyElement::AddElement(TElement* element) {
  const int before = Count();
  TGeometry::AddElement(element);
  // The base class may decline the element, so the flags are touched only if the list has really
  // grown.
  if (Count() > before) childListed(element);
}

void TPolyElement::InsertElement(int index, TElement* element) {
  const int before = Count();
  TGeometry::InsertElement(index, element);
  if (Count() <= before) return;
  childListed(element);
  // Only a vertex moves the vertex indexes that singularities remember; other children do not
  // count.
  if (isVertex(element)) verticesShifted(index, 1);
}

void TPolyElement::Put(int index, TElement* element) {
  // A vertex put in a list is not held by it: never one of its plain vertices.
  FFlags |= flagMixedVertices;
  TGeometry::Put(index, element);
}

void TPolyElement::RemoveElement(TElement* element) {
  // The index is looked up first, since the element can no longer be found once it is out of the
  // list. It stays -1 for a child that is no vertex or is not listed here.
  const int index = isVertex(element) ? IndexOf(element) : -1;
  TGeometry::RemoveElement(element);
  if (index >= 0) verticesShifted(index, -1);
}

void TPolyElement::RemoveElementIndex(int index) {
  // The kind of child is determined before the removal, because afterwards At(index) is a
  // different child or none.
  const bool vertex = index >= 0 && index < Count() && isVertex(At(index));
  TGeometry::RemoveElementIndex(index);
  if (vertex) verticesShifted(index, -1);
}

void TPolyElement::FreeElement(TElement* element) {
  // Everything needed from the element is read before the call, as it may no longer exist
  // afterwards; below, only the index is used.
  const int index = isVertex(element) ? IndexOf(element) : -1;
  TGeometry::FreeElement(element);
  if (index >= 0) verticesShifted(index, -1);
}

void TPolyElement::FreeElementIndex(int index) {
  const bool vertex = index >= 0 && index < Count() && isVertex(At(index));
  TGeometry::FreeElementIndex(index);
  if (vertex) verticesShifted(index, -1);
}

// Keeps each singularity on this line at the same vertex after an insertion or a removal. For one
// at index 3, an insertion at 3 makes it 4 and one at 4 leaves it; a removal at 2 makes it 2, and
// a removal at 3 leaves the number, which then means the vertex that followed.
void TPolyElement::verticesShifted(int index, int shift) {
  // Without any singularity the walk over the owners is spared, which counts when lines are edited
  // vertex by vertex.
  if (!TSingularity::AnyAlive()) return;
  for (int i = 0, n = GetOwnersCount(); i < n; ++i) {
    auto* singularity = As<TSingularity>(GetOwnerEntity(i));
    if (!singularity || singularity->GetLine() != this) continue;
    const int32_t at = singularity->GetCoordIndex();
    if (shift > 0 ? index <= at : index < at) singularity->SetCoordIndex(at + shift);
  }
}

// --- TPolyLineElement ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineElement, TPolyElement, "GeometryElements") {}

// Tested segment by segment up to the first that overlaps, so a long bent line is not reported
// just because its whole rectangle covers the region. A line with a single vertex has no segment
// and gives false.
bool TPolyLineElement::IsOverRegionEx(double minX, double minY, double maxX, double maxY) {
  bool over = false;
  forEachSegment(true, [&](T2DCoordinate* a, T2DCoordinate* b) {
    over =
        SegmentBoxesOverlap(a->GetX(), a->GetY(), b->GetX(), b->GetY(), minX, minY, maxX, maxY, 0);
    return over;
  });
  return over;
}

bool TPolyLineElement::IsHitByXY(double x, double y, double tolerance) {
  int n = GetCoordsCount();
  // The vertices are tried before the segments, because near an end or a corner the foot of the
  // perpendicular may lie on no segment. For the line from (0,0) to (10,0), the point (-0.5,0)
  // with tolerance 1 is found only here.
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* v = GetCoordElement(i))
      if (PointsAreNear(x, y, v->GetX(), v->GetY(), tolerance)) return true;
  bool hit = false;
  forEachSegment(true, [&](T2DCoordinate* a, T2DCoordinate* b) {
    bool onSegment;
    double fx, fy, distance;
    ProjectPointOnLine(x, y, a->GetX(), a->GetY(), b->GetX(), b->GetY(), onSegment, fx, fy,
                       distance);
    // The foot must lie on the segment itself, not on its extension, and the distance must be
    // strictly below the tolerance.
    hit = onSegment && distance < tolerance;
    return hit;
  });
  return hit;
}

// Closes the line into a ring, unlike GetSubAreaValue, and turns the sign with the direction.
double TPolyLineElement::GetAreaFromBegin(bool begin) { return ringArea(begin); }

// --- TAreaElement --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAreaElement, TPolyElement, "GeometryElements") {
  using T = TAreaElement;
  b.Object<TRectEntity, &T::GetHoles, &T::SetHoles>("Holes");
  // Assigning this property adds one more hole; it does not replace those already there.
  b.Object<TAreaElement, nullptr, &T::AddHole>("NextHole").Stored(false);
  b.Boolean<&T::GetIsHole, &T::SetIsHole>("IsHole");
  b.Object<TAreaElement, &T::GetHoleOwnerArea, nullptr>("HoleOwnerArea");
  b.Float<&T::GetRealWholeArea, nullptr>("RealWholeArea");
  b.Float<&T::GetRealArea, nullptr>("RealArea");
  b.Float<&T::GetWholeArea, nullptr>("WholeArea");
  b.Float<&T::GetSavedArea, nullptr>("SavedArea");
  b.Boolean<&T::GetSameFAI, nullptr>("SameFAI");
  b.Float<&T::GetFixedArea, &T::SetFixedArea>("FixedArea");
  b.Integer<&T::GetFixedAreaIndex, &T::SetFixedAreaIndex>("FixedAreaIndex", TOrdType::otUByte);
  b.Boolean<nullptr, &T::SetSwapBorder>("SwapBorder").Stored(false);
}

TAreaElement::~TAreaElement() {
  THolesEntity* holes = GetHolesEntity();
  // The area deletes its holes entity only if that entity names it as owner. One that has since
  // been given to another area is left alone.
  if (holes && holes->GetOwnerArea() == this) delete holes;
}

// The link is a handle resolved at each call. This getter accepts a THolesEntity only, while
// GetHoles below also gives any other TRectEntity that was set.
THolesEntity* TAreaElement::GetHolesEntity() const {
  return resolveHandle<THolesEntity>(FHolesHandle);
}

TRectEntity* TAreaElement::GetHoles() const { return resolveHandle<TRectEntity>(FHolesHandle); }

void TAreaElement::SetHoles(TRectEntity* value) {
  FHolesHandle = value ? value->Handle() : 0;
  // Only a THolesEntity is told its owner, and that link is what lets the destructor delete it.
  // Any other entity is merely referred to.
  if (auto* holes = As<THolesEntity>(value)) holes->SetOwnerArea(this);
}

void TAreaElement::AddHole(TAreaElement* hole) {
  if (!hole) return;
  TRectEntity* holes = GetHoles();
  if (!holes) {
    // The holes entity is made with the first hole. It needs both links: the handle here leads
    // from the area to its holes, and the owner area leads back for GetHoleOwnerArea and the
    // destructor.
    auto* created = new THolesEntity;
    created->SetOwnerArea(this);
    FHolesHandle = created->Handle();
    holes = created;
  }
  holes->AddAndUpdateRect(hole);
  // Without this mark GetHoleOwnerArea would answer null for the hole.
  hole->SetIsHole(true);
}

// Goes up from a hole through the first THolesEntity among its owners to the area around it. Null
// for an area not marked as a hole, or one with no such owner.
TAreaElement* TAreaElement::GetHoleOwnerArea() {
  if (!FIsHole) return nullptr;
  for (int i = 0, n = GetOwnersCount(); i < n; ++i)
    if (auto* holes = As<THolesEntity>(GetOwnerEntity(i))) return holes->GetOwnerArea();
  return nullptr;
}

// The ring area is 0 when the first vertex is missing.
double TAreaElement::GetRealWholeArea() { return TPolyElement::GetArea(); }

// Not a pure reading: every call refreshes FSavedArea, for which GetArea and the areas of holes
// also come through here.
double TAreaElement::GetWholeArea() {
  FSavedArea = std::fabs(GetRealWholeArea());
  return FSavedArea;
}

// Absolute areas throughout, so the directions of the borders do not matter: a ring of 100 with
// holes of 10 and 5 gives 85. A hole counts with its whole ring, without regard to holes of its
// own.
double TAreaElement::GetArea() {
  double area = GetWholeArea();
  if (TRectEntity* holes = GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) area -= hole->GetWholeArea();
  return area;
}

double TAreaElement::GetRealArea() {
  double area = GetRealWholeArea();
  if (TRectEntity* holes = GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) area -= std::fabs(hole->GetRealWholeArea());
  return area;
}

double TAreaElement::GetFixedArea() { return FFixedArea; }
uint8_t TAreaElement::GetFixedAreaIndex() { return FFixedAreaIndex; }
bool TAreaElement::GetSameFAI() { return true; }

// The argument is ignored: each assignment reverses the border, and a second one restores it. With
// 5 children the pairs 0 and 4, then 1 and 3 change places. GetRealWholeArea changes its sign by
// this, GetWholeArea does not.
void TAreaElement::SetSwapBorder(bool) {
  // Reversed in place: the vertices keep their holders.
  for (int i = 0, j = Count() - 1; i < j; ++i, --j) ExchangeElementsIndex(i, j);
}

bool TAreaElement::XYIsInsideNoHoles(double x, double y) {
  // A temporary vertex on the stack, only there to hand the position to PointInPolygon; no
  // geometry holds it.
  T2DCoordinate point(x, y);
  return PointInPolygon(this, &point);
}

TAreaElement* TAreaElement::GetHoleByXY(double x, double y) {
  TRectEntity* holes = GetHoles();
  if (!holes) return nullptr;
  for (int i = 0; i < holes->Count(); ++i)
    if (auto* hole = As<TAreaElement>(holes->At(i)))
      if (hole->PointIsInside(x, y) && hole->XYIsInsideNoHoles(x, y)) return hole;
  return nullptr;
}

bool TAreaElement::XYIsInside(double x, double y) {
  return XYIsInsideNoHoles(x, y) && !GetHoleByXY(x, y);
}

bool TAreaElement::IsHitByXY(double x, double y, double tolerance) {
  if (!RegionIsInside(x - tolerance, y - tolerance, x + tolerance, y + tolerance)) return false;
  // The tolerance matters for the rectangle test only. The decision itself is exact: a position
  // just outside the border is no hit, nor is one in a hole.
  return XYIsInside(x, y);
}

void TAreaElement::ResetIDs() {
  TPolyElement::ResetIDs();
  if (TRectEntity* holes = GetHoles()) {
    holes->ResetIDs();
    // Set after the reset, which would otherwise replace it.
    holes->SetID(-2);
  }
}

// --- THolesEntity --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(THolesEntity, TRectEntity, "GeometryElements") {
  b.Object<TAreaElement, &THolesEntity::GetOwnerArea, nullptr>("OwnerArea");
}

TAreaElement* THolesEntity::GetOwnerArea() const {
  // A handle like the one in the area, so the two refer to each other without either holding a
  // pointer; null when no owner is set.
  return resolveHandle<TAreaElement>(FOwnerAreaHandle);
}

void THolesEntity::SetOwnerArea(TAreaElement* area) {
  FOwnerAreaHandle = area ? area->Handle() : 0;
}

// Further calls do nothing. Only the classes listed here are registered, including the composite
// ones defined elsewhere, so a new element class needs its own entry.
void RegisterGeometryElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TGeometry::StaticClass(), &TPointElement::StaticClass(), &TTextElement::StaticClass(),
        &TPolyElement::StaticClass(), &TPolyLineElement::StaticClass(),
        &TMultiPolyLineElement::StaticClass(), &TAreaElement::StaticClass(),
        &TMultiAreaElement::StaticClass(), &TPolyLineAreaElement::StaticClass(),
        &THolesEntity::StaticClass(), &TPointString::StaticClass(), &TTextString::StaticClass(),
        &TPolyLineString::StaticClass(), &TAreaString::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
