// A triangulated irregular network from contour lines and spot heights.
#include "devices/terrain/tin.h"

#include "geometry/features.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/tick_count.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace kuv {

namespace {

// A height as the features hold it: "." or "," as decimal separator; 0 when no number.
double heightOf(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (char& c : text)
    if (c == ',') c = '.';
  double value = 0;
  auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || rest != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

// The ends of a segment that lies along another from their shared end.
bool alongFrom(double sx, double sy, double ax, double ay, double bx, double by) {
  double ux = ax - sx, uy = ay - sy, vx = bx - sx, vy = by - sy;
  if (!(ux * vx + uy * vy > 0)) return false;
  double cross = ux * vy - uy * vx;
  return std::fabs(cross) <= 1e-12 * std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
}

} // namespace

// --- TPoint3DElement, TEdge3DElement, TSortEdges3D -----------------------------------------------

KUV_IMPLEMENT_CLASS(TPoint3DElement, TPointElement, "TIN") {
  using T = TPoint3DElement;
  b.Float<&T::GetZ, &T::SetZ>("Z");
}

KUV_IMPLEMENT_CLASS(TEdge3DElement, TRectEntity, "TIN") {
  using T = TEdge3DElement;
  b.Float<&T::GetLength, &T::SetLength>("Length");
  b.Boolean<&T::GetSO, &T::SetSO>("SO");
}

void TPoint3DElement::Place(double x, double y) {
  SetMinX(x);
  SetMinY(y);
  FPX = x;
  FPY = y;
}

TPoint3DElement* TEdge3DElement::End(int index) {
  return index < Count() ? static_cast<TPoint3DElement*>(As<TPoint3DElement>(At(index))) : nullptr;
}

KUV_IMPLEMENT_CLASS(TSortEdges3D, TSortElements, "TIN") {}

int32_t TSortEdges3D::CompareElements(TElement* E1, TElement* E2) {
  auto* a = As<TEdge3DElement>(E1);
  auto* b = As<TEdge3DElement>(E2);
  double la = a ? a->GetLength() : NAN, lb = b ? b->GetLength() : NAN;
  if (la > lb) return 1;
  if (la == lb) return 0;
  return -1;
}

void TSortEdges3D::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input || input->Count() == 0) return;
  std::vector<std::pair<double, TElement*>> keyed;
  keyed.reserve(static_cast<size_t>(input->Count()));
  for (TElement* element : input->Elements()) {
    auto* edge = As<TEdge3DElement>(element);
    if (!edge || std::isnan(edge->GetLength())) {
      TSortElements::DoIt();
      return;
    }
    keyed.emplace_back(edge->GetLength(), element);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  int n = static_cast<int>(keyed.size());
  for (int i = 0; i < n; ++i)
    input->Put(FDown ? n - 1 - i : i, keyed[static_cast<size_t>(i)].second);
}

// --- TCreate_TIN ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreate_TIN, TTool, "TIN") {
  using T = TCreate_TIN;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Object<TEntity, &T::GetPoints, &T::SetPoints>("Points");
  b.FieldString<&T::FZ_LIN>("Z_LIN");
  b.FieldString<&T::FZ_PNT>("Z_PNT");
  b.FieldFloat<&T::FTolerance>("Tolerance");
  b.FieldFloat<&T::FEdgeTolerance>("EdgeTolerance");
  b.FieldString<&T::FComment>("Comment");
  b.FieldBoolean<&T::FUseRectFilter>("UseRectFilter");
  b.FieldFloat<&T::FFilterMinX>("FilterMinX");
  b.FieldFloat<&T::FFilterMinY>("FilterMinY");
  b.FieldFloat<&T::FFilterMaxX>("FilterMaxX");
  b.FieldFloat<&T::FFilterMaxY>("FilterMaxY");
  b.FieldFloat<&T::FMinZ>("MinZ");
  b.FieldInteger<&T::FNVertexes>("NVertexes");
  b.FieldInteger<&T::FNEdges>("NEdges");
  b.FieldInteger<&T::FNSOEdges>("NSOEdges");
  b.FieldInteger<&T::FNRealEdges>("NRealEdges");
  b.FieldInteger<&T::FVertexesTime>("VertexesTime", TOrdType::otULong);
}

TElement* TCreate_TIN::child(const std::string& name) const {
  for (TElement* element : Elements())
    if (element && element->GetName() == name) return element;
  return nullptr;
}

template <class T> T* TCreate_TIN::replaceChild(const std::string& name) {
  if (TElement* old = child(name)) FreeElement(old);
  auto* entity = new T;
  entity->SetName(name);
  AddElement(entity);
  return entity;
}

TRectEntity* TCreate_TIN::Vertexes() const { return As<TRectEntity>(child("VERTEXES")); }
TRectEntity* TCreate_TIN::RealEdges() const { return As<TRectEntity>(child("RealEdges")); }
TRectEntity* TCreate_TIN::Edges() const { return As<TRectEntity>(child("Edges")); }
TRectEntity* TCreate_TIN::SameOriginEdges() const {
  return As<TRectEntity>(child("SameOriginEdges"));
}

void TCreate_TIN::DoIt() {
  SetError(0);
  if (!FLines || FLines->Count() == 0) {
    SetError(1);
    return;
  }
  if (FZ_LIN.empty()) {
    SetError(2);
    return;
  }
  if (FPoints && FPoints->Count() > 0 && FZ_PNT.empty()) {
    SetError(3);
    return;
  }
  if (FComment.empty()) FComment = GetName();
  StartProgress(FComment, 0, 0);
  FJoined.clear();
  CreateEntities();
  CreateVertexes();
  if (FUnbounded) {
    refuseUnbounded();
    return;
  }
  try {
    CreateQTree();
  } catch (const ENelpa&) {
    // Finite positions too far out for the quad trees' cells.
    refuseUnbounded();
    return;
  }
  ProcessVertexes();
  FreeVertexes();
  ProcessEdges();
  FJoined.clear();
  FCells.clear();
  FCell = 0;
  FColumns = FRows = 0;
}

void TCreate_TIN::refuseUnbounded() {
  SetError(4);
  PostTextMsg(tm_AddToProtocol, FComment + ": souřadnice bodů jsou mimo rozsah, síť nelze vytvořit",
              nullptr);
  FreeVertexes();
  // The edge tree of an earlier run, or the part of this run's made.
  if (TElement* tree = child("RealEdgesQTree")) FreeElement(tree);
  if (TRectEntity* realEdges = RealEdges()) realEdges->FreeAll();
  FJoined.clear();
  FCells.clear();
  FCell = 0;
  FColumns = FRows = 0;
}

void TCreate_TIN::CreateEntities() {
  replaceChild<TRectEntity>("SameOriginEdges");
  replaceChild<TRectEntity>("Edges");
  replaceChild<TRectEntity>("RealEdges");
  replaceChild<TRectEntity>("VERTEXES");
}

bool TCreate_TIN::joined(TPoint3DElement* a, TPoint3DElement* b) const {
  auto na = static_cast<size_t>(a->Number), nb = static_cast<size_t>(b->Number);
  if (a->Number < 0 || b->Number < 0 || na >= FJoined.size() || nb >= FJoined.size()) return false;
  // The shorter list: a point where many lines meet has a long one.
  const std::vector<int32_t>& list =
      FJoined[na].size() <= FJoined[nb].size() ? FJoined[na] : FJoined[nb];
  const int32_t other = &list == &FJoined[na] ? b->Number : a->Number;
  return std::find(list.begin(), list.end(), other) != list.end();
}

void TCreate_TIN::markJoined(TPoint3DElement* a, TPoint3DElement* b) {
  auto na = static_cast<size_t>(a->Number), nb = static_cast<size_t>(b->Number);
  if (a->Number < 0 || b->Number < 0 || na >= FJoined.size() || nb >= FJoined.size()) return;
  FJoined[na].push_back(b->Number);
  FJoined[nb].push_back(a->Number);
}

TEdge3DElement* TCreate_TIN::newEdge(TPoint3DElement* a, TPoint3DElement* b) {
  auto* edge = new TEdge3DElement;
  edge->AddElement(a);
  edge->AddElement(b);
  edge->ResetAndUpdate();
  edge->SetLength(std::hypot(b->PX() - a->PX(), b->PY() - a->PY()));
  markJoined(a, b);
  return edge;
}

void TCreate_TIN::CreateVertexes() {
  TRectEntity* vertexes = Vertexes();
  TRectEntity* realEdges = RealEdges();
  if (FMinZ == 0) FMinZ = 1;
  FUnbounded = false;
  int32_t count = 0;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  // The points by position: a vertex or a spot height where a point already
  // stands is that point, so a line that stands still (its vertex repeated)
  // or passes a place again adds nothing there. Positions that are no
  // finite numbers make no point: the run is refused (Unbounded).
  std::map<std::pair<double, double>, TPoint3DElement*> byPosition;
  auto inFilter = [&](double x, double y) {
    return !FUseRectFilter ||
           (x >= FFilterMinX && x <= FFilterMaxX && y >= FFilterMinY && y <= FFilterMaxY);
  };
  auto pointAt = [&](double x, double y, double z, TElement* origin, bool end) -> TPoint3DElement* {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      FUnbounded = true;
      return nullptr;
    }
    auto [entry, fresh] = byPosition.try_emplace(std::make_pair(x, y), nullptr);
    if (!fresh) {
      if (end) entry->second->SetaEnd(true);
      return entry->second;
    }
    auto* point = new TPoint3DElement;
    point->Place(x, y);
    point->SetZ(z);
    point->SetOrigin(origin);
    point->SetaEnd(end);
    point->Number = count++;
    FJoined.emplace_back();
    vertexes->AddElement(point);
    entry->second = point;
    minX = std::fmin(minX, x);
    minY = std::fmin(minY, y);
    maxX = std::fmax(maxX, x);
    maxY = std::fmax(maxY, y);
    return point;
  };

  SetProgressText("* Vertexes LIN");
  SetMaxProgress(FLines->Count() - 1);
  for (int i = 0; i < FLines->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    auto* feature = As<TGeometryElement>(FLines->At(i));
    auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
    if (!line) continue;
    double z = heightOf(feature->GetPropertyStringByName(FZ_LIN));
    if (z < FMinZ) continue;
    int last = line->GetCoordsCount() - 1;
    TPoint3DElement* prev = nullptr;
    for (int k = 0; k <= last; ++k) {
      double x = line->GetX(k), y = line->GetY(k);
      TPoint3DElement* point =
          inFilter(x, y) ? pointAt(x, y, z, feature, k == 0 || k == last) : nullptr;
      // A segment that repeats one of the network's is not made twice.
      if (prev && point && prev != point && !joined(prev, point))
        realEdges->AddElement(newEdge(prev, point));
      prev = point;
    }
  }
  if (FPoints && FPoints->Count() > 0) {
    SetProgressText("* Vertexes PNT");
    SetProgress(0);
    SetMaxProgress(FPoints->Count() - 1);
    for (int i = 0; i < FPoints->Count(); ++i) {
      SetProgress(i);
      ProcessMessages();
      auto* feature = As<TGeometryElement>(FPoints->At(i));
      auto* geometry = feature ? As<TPointElement>(feature->GetGeometry()) : nullptr;
      if (!geometry) continue;
      double z = heightOf(feature->GetPropertyStringByName(FZ_PNT));
      double x = geometry->GetMinX(), y = geometry->GetMinY();
      if (z < FMinZ || !inFilter(x, y)) continue;
      pointAt(x, y, z, feature, false);
    }
  }
  // Finite positions whose distances are not (the extent passes the range
  // of a double) leave no cell size and no length to work with.
  if (count > 0 && !(std::isfinite(maxX - minX) && std::isfinite(maxY - minY))) FUnbounded = true;
  FNVertexes = count;
}

void TCreate_TIN::CreateQTree() {
  SetProgress(0);
  SetProgressText("* Vertexes QTree");
  auto fill = [this](const std::string& name, TRectEntity* input) {
    auto* tree = replaceChild<TRectEntityQTree>(name);
    TAddEntityToQTree filler;
    filler.SetInput(input);
    filler.SetOutput(tree);
    filler.DoIt();
    filler.SetInput(nullptr);
    filler.SetOutput(nullptr);
  };
  fill("VertexesQTree", Vertexes());
  SetProgressText("* Edges QTree");
  fill("RealEdgesQTree", RealEdges());
  makeGrid();
  TRectEntity* realEdges = RealEdges();
  for (int i = 0; i < realEdges->Count(); ++i)
    if (auto* edge = As<TEdge3DElement>(realEdges->At(i)); edge && edge->Count() >= 2)
      indexSegment(edge->End(0), edge->End(1));
}

void TCreate_TIN::ProcessVertexes() {
  uint64_t start = TickCount64();
  TRectEntity* vertexes = Vertexes();
  auto* tree = As<TQTree>(child("VertexesQTree"));
  TRectEntity* edges = Edges();
  TRectEntity* sameOrigin = SameOriginEdges();
  SetProgressText("Vertex processing ");
  SetMaxProgress(vertexes->Count() - 1);
  SetProgress(0);
  if (FTolerance < 10) FTolerance = 1000;
  if (FEdgeTolerance < 1) FEdgeTolerance = 100;
  // The candidates, made into edges after the search: a new edge's extent
  // would make the trees take their entries' boxes anew at every walk, and
  // the search consults only the contour segments.
  std::vector<std::pair<TPoint3DElement*, TPoint3DElement*>> found;
  for (int i = 0; i < vertexes->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    auto* p = As<TPoint3DElement>(vertexes->At(i));
    if (!p || !tree) continue;
    double px = p->PX(), py = p->PY();
    TQTreeWalker walker;
    for (TElement* element = walker.GetFirstElementForRectangle(
             tree, px - FTolerance, py - FTolerance, px + FTolerance, py + FTolerance, 0);
         element; element = walker.GetNextElement()) {
      auto* r = As<TPoint3DElement>(element);
      // A pair is tried from its point that comes first: the test is the
      // same from either end, and the edge starts where the pair was met.
      if (!r || r == p || r->Number < p->Number || joined(p, r)) continue;
      if (r->PX() == px && r->PY() == py) continue;
      if (!TestEdges(p, r, nullptr)) continue;
      markJoined(p, r);
      found.emplace_back(p, r);
    }
  }
  for (auto [p, r] : found) {
    TEdge3DElement* edge = newEdge(p, r);
    if (p->GetZ() != r->GetZ() ||
        (p->GetaEnd() && r->GetaEnd() && edge->GetLength() < 2 * FEdgeTolerance)) {
      edges->AddElement(edge);
    } else {
      edge->SetSO(true);
      sameOrigin->AddElement(edge);
    }
  }
  FVertexesTime = static_cast<uint32_t>(TickCount64() - start);
  FNEdges = edges->Count();
  FNSOEdges = sameOrigin->Count();
}

bool TCreate_TIN::TestEdges(TPoint3DElement* P1, TPoint3DElement* P2, TEdge3DElement* E1) {
  if (!P1 || !P2) {
    if (!E1 || E1->Count() < 2) return false;
    P1 = E1->End(0);
    P2 = E1->End(1);
    if (!P1 || !P2) return false;
  }
  // During a run the network's segments are also in a grid of its own,
  // which answers every segment near P1-P2 (the tree's entries take their
  // boxes anew after every change of an extent, which the run makes by the
  // hundred thousand).
  if (FCell > 0) return passesGrid(P1, P2);
  auto* tree = As<TQTree>(child("RealEdgesQTree"));
  if (!tree) return true;
  double edgeTolerance = FEdgeTolerance < 1 ? 100 : FEdgeTolerance;
  double x1 = P1->PX(), y1 = P1->PY();
  double dx = P2->PX() - x1, dy = P2->PY() - y1;
  double m = std::fmax(std::fabs(dx), std::fabs(dy));
  double steps = std::floor(m / edgeTolerance);
  if (!(steps < 1e7)) steps = 1e7;
  int64_t n = static_cast<int64_t>(steps);
  double sx = dx / static_cast<double>(n + 1), sy = dy / static_cast<double>(n + 1);
  double half = m / static_cast<double>(n + 1) + 1;
  for (int64_t k = 0; k <= n; ++k) {
    double t = static_cast<double>(k) + 0.5;
    double cx = x1 + t * sx, cy = y1 + t * sy;
    TQTreeWalker walker;
    for (TElement* found = walker.GetFirstElementForRectangle(tree, cx - half, cy - half, cx + half,
                                                              cy + half, 0);
         found; found = walker.GetNextElement())
      if (auto* f = As<TEdge3DElement>(found); f && !TestEdge(P1, P2, f)) return false;
  }
  return true;
}

bool TCreate_TIN::TestEdge(TPoint3DElement* P1, TPoint3DElement* P2, TEdge3DElement* F) {
  if (F->Count() < 2) return false;
  TPoint3DElement* a = F->End(0);
  TPoint3DElement* b = F->End(1);
  if (!a || !b) return false;
  return passes(P1, P2, a, b);
}

bool TCreate_TIN::passes(TPoint3DElement* P1, TPoint3DElement* P2, TPoint3DElement* a,
                         TPoint3DElement* b) const {
  // An edge that ends in the segment's end passes, unless it runs along the
  // segment from there (a straight contour through a middle vertex).
  if (a == P1 || b == P1 || a == P2 || b == P2) {
    TPoint3DElement* shared = (a == P1 || b == P1) ? P1 : P2;
    TPoint3DElement* ownOther = shared == P1 ? P2 : P1;
    TPoint3DElement* edgeOther = a == shared ? b : a;
    if (edgeOther == ownOther) return true;
    return !alongFrom(shared->PX(), shared->PY(), ownOther->PX(), ownOther->PY(), edgeOther->PX(),
                      edgeOther->PY());
  }
  return !SegmentsIntersect(P1->PX(), P1->PY(), P2->PX(), P2->PY(), a->PX(), a->PY(), b->PX(),
                            b->PY());
}

// --- the network's own index of its segments, for the crossing tests ---
//
// The sampled squares of the tree search cover every edge that meets P1-P2
// (the square of the sample next to the meeting point holds it), and an edge
// that does not meet the segment passes whatever finds it; so any index that
// answers every segment meeting P1-P2 decides the same. The grid's cells are
// about twice a contour segment long; a segment is filed in every cell its
// box touches, and a test visits the cells along P1-P2 piece by piece.

void TCreate_TIN::makeGrid() {
  FCells.clear();
  FCell = 0;
  FColumns = FRows = 0;
  TRectEntity* vertexes = Vertexes();
  if (!vertexes || vertexes->Count() == 0) return;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (TElement* element : vertexes->Elements())
    if (auto* point = As<TPoint3DElement>(element)) {
      minX = std::fmin(minX, point->PX());
      minY = std::fmin(minY, point->PY());
      maxX = std::fmax(maxX, point->PX());
      maxY = std::fmax(maxY, point->PY());
    }
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
    return;
  double total = 0;
  int32_t segments = 0;
  for (TElement* element : RealEdges()->Elements())
    if (auto* edge = As<TEdge3DElement>(element)) {
      total += edge->GetLength();
      ++segments;
    }
  double width = maxX - minX, height = maxY - minY;
  double cell = segments > 0 ? 2 * total / segments : 0;
  // Not more cells than about two per point.
  double cells = std::max(1024.0, 2.0 * vertexes->Count());
  double smallest = std::sqrt(width * height / cells);
  smallest = std::fmax(smallest, std::fmax(width, height) / 4096);
  if (!(cell >= smallest)) cell = smallest;
  if (!(cell > 0) || !std::isfinite(cell)) cell = std::fmax(1, std::fmax(width, height));
  FCell = cell;
  FGridX = minX;
  FGridY = minY;
  FColumns = static_cast<int32_t>(std::floor(width / cell)) + 1;
  FRows = static_cast<int32_t>(std::floor(height / cell)) + 1;
  FCells.assign(static_cast<size_t>(FColumns) * static_cast<size_t>(FRows), {});
}

int32_t TCreate_TIN::columnOf(double x) const {
  double c = std::floor((x - FGridX) / FCell);
  if (!(c > 0)) return 0;
  return c >= FColumns - 1 ? FColumns - 1 : static_cast<int32_t>(c);
}

int32_t TCreate_TIN::rowOf(double y) const {
  double r = std::floor((y - FGridY) / FCell);
  if (!(r > 0)) return 0;
  return r >= FRows - 1 ? FRows - 1 : static_cast<int32_t>(r);
}

void TCreate_TIN::indexSegment(TPoint3DElement* a, TPoint3DElement* b) {
  if (FCell <= 0 || !a || !b) return;
  TSegment segment{std::min(a->PX(), b->PX()),
                   std::min(a->PY(), b->PY()),
                   std::max(a->PX(), b->PX()),
                   std::max(a->PY(), b->PY()),
                   a,
                   b};
  int32_t c0 = columnOf(segment.minX), c1 = columnOf(segment.maxX);
  int32_t r0 = rowOf(segment.minY), r1 = rowOf(segment.maxY);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      FCells[static_cast<size_t>(r) * static_cast<size_t>(FColumns) + static_cast<size_t>(c)]
          .push_back(segment);
}

bool TCreate_TIN::passesGrid(TPoint3DElement* P1, TPoint3DElement* P2) {
  double x1 = P1->PX(), y1 = P1->PY(), x2 = P2->PX(), y2 = P2->PY();
  double minX = std::min(x1, x2), maxX = std::max(x1, x2);
  double minY = std::min(y1, y2), maxY = std::max(y1, y2);
  double dx = x2 - x1, dy = y2 - y1;
  double pieces = std::ceil(std::fmax(std::fabs(dx), std::fabs(dy)) / FCell);
  if (!(pieces >= 1)) pieces = 1;
  if (pieces > 1e6) pieces = 1e6;
  auto n = static_cast<int32_t>(pieces);
  // The pieces' ends are rounded; their boxes are widened by far more than that.
  double margin = 1e-9 * (1 + std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2));
  double ax = x1, ay = y1;
  for (int32_t k = 1; k <= n; ++k) {
    double t = static_cast<double>(k) / n;
    double bx = k == n ? x2 : x1 + t * dx, by = k == n ? y2 : y1 + t * dy;
    int32_t c0 = columnOf(std::fmin(ax, bx) - margin), c1 = columnOf(std::fmax(ax, bx) + margin);
    int32_t r0 = rowOf(std::fmin(ay, by) - margin), r1 = rowOf(std::fmax(ay, by) + margin);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        for (const TSegment& segment :
             FCells[static_cast<size_t>(r) * static_cast<size_t>(FColumns) +
                    static_cast<size_t>(c)]) {
          // Apart from the segment's box it can neither cross nor touch it.
          if (segment.maxX < minX || segment.minX > maxX || segment.maxY < minY ||
              segment.minY > maxY)
            continue;
          if (!passes(P1, P2, segment.a, segment.b)) return false;
        }
    ax = bx;
    ay = by;
  }
  return true;
}

void TCreate_TIN::FreeVertexes() {
  SetProgressText("Vertexes free");
  if (TElement* tree = child("VertexesQTree")) FreeElement(tree);
  if (TElement* vertexes = child("VERTEXES")) FreeElement(vertexes);
}

void TCreate_TIN::processEdgeSet(TRectEntity* set, const std::string& name) {
  SetProgressText(name + " Sorting");
  auto* sorter = new TSortEdges3D;
  sorter->SetInput(set);
  sorter->SetDown(true);
  sorter->DoIt();
  sorter->SetInput(nullptr);
  delete sorter;
  SetProgressText(name + " processing");
  SetMaxProgress(set->Count() - 1);
  SetProgress(0);
  TRectEntity* realEdges = RealEdges();
  auto* tree = As<TQTree>(child("RealEdgesQTree"));
  for (int i = set->Count() - 1; i >= 0; --i) {
    SetProgress(i);
    ProcessMessages();
    auto* edge = As<TEdge3DElement>(set->At(i));
    if (edge && TestEdges(nullptr, nullptr, edge)) {
      set->RemoveElementIndex(i);
      realEdges->AddElement(edge);
      if (tree) tree->Extend(edge);
      indexSegment(edge->End(0), edge->End(1));
    } else {
      set->FreeElementIndex(i);
    }
  }
}

void TCreate_TIN::ProcessEdges() {
  processEdgeSet(Edges(), "Edges");
  processEdgeSet(SameOriginEdges(), "S.O.Edges");
  FNRealEdges = RealEdges()->Count();
}

void RegisterTinClasses() {
  RegisterElementClass(&TPoint3DElement::StaticClass());
  RegisterElementClass(&TEdge3DElement::StaticClass());
  RegisterElementClass(&TSortEdges3D::StaticClass());
  RegisterElementClass(&TCreate_TIN::StaticClass());
}

} // namespace kuv
