// The label point placer of areas and its walk over entity trees.
#include "symbology/label_points.h"

#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/number_text.h"
#include "symbology/edge_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace kuv {

// --- TAnalDevice ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAnalDevice, TCanvasDevice, "LabelPoints") {
  using T = TAnalDevice;
  b.Integer<&T::Get_PageSize, &T::Set_PageSize>("_PageSize");
}

namespace {
// 200 dots per inch.
constexpr double kAnalResolution = 7874.0157480314965;
} // namespace

void TAnalDevice::SetupPage(TObject*) {
  if (!FPage) {
    FPage = new T_Page;
    AddElement(FPage);
  }
  if (F_PageSize < 500) F_PageSize = 500;
  const TRect page{0, 0, F_PageSize, F_PageSize};
  FPage->SetRect(page);
  FPage->SetClipRegion(page);
  FPage->SetResolution(kAnalResolution, kAnalResolution);
  if (FProjection)
    FProjection->ChangeProjection(FProjection->GetCenterPoint(), FProjection->GetScale(), FPage);
}

// --- TIntegerPolygon -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TIntegerPolygon, TElement, "LabelPoints") {
  using T = TIntegerPolygon;
  b.Integer<&T::GetCount, nullptr>("Count").Stored(false);
  b.Integer<&T::GetBufferSize, nullptr>("Size").Stored(false);
}

TIntegerPolygon::~TIntegerPolygon() { std::free(FPoints); }

void TIntegerPolygon::SetBuffer(PVrcholy points, int32_t size, int32_t count) {
  if (points != FPoints) std::free(FPoints);
  FPoints = points;
  FSize = size;
  FCount = count;
}

// --- TPolygonList --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolygonList, TEntity, "LabelPoints") {
  b.Integer<&TPolygonList::GetPointsCount, nullptr>("PointsCount").Stored(false);
}

int32_t TPolygonList::GetPointsCount() const {
  int32_t sum = 0;
  for (int i = 0; i < Count(); ++i)
    if (auto* ring = As<TIntegerPolygon>(At(i))) sum += ring->GetCount();
  return sum;
}

// --- TAnalArea -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAnalArea, TPlosnaZnacka, "LabelPoints") {}

TAnalArea::TAnalArea() = default;
TAnalArea::~TAnalArea() = default;

void TAnalArea::UvodniZpracovaniPolyHranice(TPolygonList* PolygonList, int32_t& PocetHran,
                                            int32_t& NejnizsiY) {
  FCoords.clear();
  FLengths.clear();
  if (PolygonList)
    for (int i = 0; i < PolygonList->Count(); ++i) {
      auto* ring = As<TIntegerPolygon>(PolygonList->At(i));
      if (!ring || ring->GetCount() <= 0 || !ring->GetPoints()) continue;
      for (int32_t k = 0; k < ring->GetCount(); ++k) {
        FCoords.push_back(ring->GetPoints()[k].X);
        FCoords.push_back(ring->GetPoints()[k].Y);
      }
      FLengths.push_back(ring->GetCount());
    }
  if (!FHranice) FHranice = std::make_unique<THranice>();
  FHranice->Sestav(FCoords.data(), FLengths.data(), static_cast<int32_t>(FLengths.size()), false,
                   true);
  PocetHran = static_cast<int32_t>(FHranice->Count());
  NejnizsiY = std::min(10000, FHranice->Konec());
}

TPoint TAnalArea::FindCentroid(TPolygonList* PolygonList) {
  FRings.clear();
  FLengths.clear();
  if (PolygonList)
    for (int i = 0; i < PolygonList->Count(); ++i)
      if (auto* ring = As<TIntegerPolygon>(PolygonList->At(i))) {
        FRings.push_back(ring->GetPoints());
        FLengths.push_back(ring->GetCount());
      }
  return FindCentroid(FRings.data(), FLengths.data(), static_cast<int32_t>(FRings.size()));
}

TPoint TAnalArea::FindCentroid(const TBodL* const* rings, const int32_t* lengths, int32_t count) {
  // Only the middle row is looked at, and the table's entries answer it each
  // alone. The upper row of the table is the highest vertex of the rings that
  // span more than one row: the outline turns there, so the entry of the edge
  // that reaches it is not shortened. The lowest row is that of all vertices.
  int32_t top = INT32_MIN, lowest = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const TBodL* points = rings[i];
    const int32_t n = lengths[i];
    if (n <= 0 || !points) continue;
    int32_t low = points[0].Y, high = points[0].Y;
    for (int32_t k = 1; k < n; ++k) {
      low = std::min(low, points[k].Y);
      high = std::max(high, points[k].Y);
    }
    lowest = std::min(lowest, low);
    if (low != high) top = std::max(top, high);
  }
  if (top == INT32_MIN) return {0, 0}; // no edges
  lowest = std::min(10000, lowest);
  const int32_t middle = lowest + (top - lowest) / 2;
  // The cross values × 1000 of the entries on the middle row, as the table
  // would have them there.
  FCrossings.clear();
  for (int32_t i = 0; i < count; ++i) {
    const TBodL* points = rings[i];
    const int32_t n = lengths[i];
    if (n <= 0 || !points) continue;
    // The edges that the table takes (THranice::HranyKruhu), from the vertex
    // before to vertex k; the row of the vertex after them, where the outline
    // next leaves y1, is looked for only for the edges that reach the middle.
    int32_t x0 = points[n - 1].X, y0 = points[n - 1].Y;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x1 = points[k].X, y1 = points[k].Y;
      // An entry runs from y0 towards y1 at most.
      if (y1 != y0 && middle >= std::min(y0, y1) && middle <= std::max(y0, y1)) {
        int32_t y2 = y1;
        for (int32_t j = k + 1; j <= k + n && y2 == y1; ++j) y2 = points[j < n ? j : j - n].Y;
        int32_t upper, rows;
        THranice::Rozsah(y0, y1, y2, upper, rows);
        if (upper >= middle && rows - (int64_t{upper} - middle) > 0)
          FCrossings.push_back(
              THranice::X1000Na(THranice::Hrana(x0, y0, x1, y1, y2, true), middle));
      }
      x0 = x1;
      y0 = y1;
    }
  }
  // A row meets few edges: sorted in place.
  if (FCrossings.size() <= 16)
    for (size_t i = 1; i < FCrossings.size(); ++i)
      for (size_t j = i; j > 0 && FCrossings[j - 1] > FCrossings[j]; --j)
        std::swap(FCrossings[j - 1], FCrossings[j]);
  else
    std::sort(FCrossings.begin(), FCrossings.end());
  bool found = false;
  int32_t left = 0, right = 0;
  for (size_t i = 0; i + 1 < FCrossings.size(); i += 2) {
    const int32_t s = FCrossings[i] / 1000, e = FCrossings[i + 1] / 1000;
    if (!found || e - s > right - left) {
      found = true;
      left = s;
      right = e;
    }
  }
  return {found ? left + (right - left) / 2 : 0, middle};
}

// --- TAreaPointPlacer ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAreaPointPlacer, TTool, "LabelPoints") {
  using T = TAreaPointPlacer;
  b.Object<TAreaElement, &T::GetArea, &T::SetArea>("Area").Stored(false);
  b.Boolean<&T::GetNotRectify, &T::SetNotRectify>("NotRectify");
  b.Object<TAnalDevice, &T::GetDevice, &T::SetDevice>("Device").Stored(false);
  b.Object<TPolygonList, &T::GetPolygonList, &T::SetPolygonList>("PolygonList").Stored(false);
  b.Object<TAnalArea, &T::GetAnalArea, &T::SetAnalArea>("AnalArea").Stored(false);
}

TAreaElement* TAreaPointPlacer::GetArea() const { return As<TAreaElement>(GetInput()); }
void TAreaPointPlacer::SetArea(TAreaElement* value) { SetInput(value); }

namespace {

// Frees the field's element (when it is there) and adopts the new one as a child.
template <class T> void exchangeChild(TTool* tool, TElementRef<T>& field, T* value) {
  T* present = field.Get();
  if (present == value) return;
  if (present) tool->FreeElement(present);
  field = value;
  if (value) tool->AddElement(value);
}

} // namespace

TAnalDevice* TAreaPointPlacer::GetDevice() {
  if (!FDevice) exchangeChild(this, FDevice, new TAnalDevice);
  return FDevice.Get();
}
void TAreaPointPlacer::SetDevice(TAnalDevice* value) { exchangeChild(this, FDevice, value); }

TPolygonList* TAreaPointPlacer::GetPolygonList() {
  if (!FPolygonList) exchangeChild(this, FPolygonList, new TPolygonList);
  return FPolygonList.Get();
}
void TAreaPointPlacer::SetPolygonList(TPolygonList* value) {
  exchangeChild(this, FPolygonList, value);
}

TAnalArea* TAreaPointPlacer::GetAnalArea() {
  if (!FAnalArea) exchangeChild(this, FAnalArea, new TAnalArea);
  return FAnalArea.Get();
}
void TAreaPointPlacer::SetAnalArea(TAnalArea* value) { exchangeChild(this, FAnalArea, value); }

void TAreaPointPlacer::freeRings() {
  if (TPolygonList* rings = FPolygonList.Get()) rings->FreeAll();
}

namespace {

// A ring whose vertices are read as the inside test reads them: a plain area
// (its vertex children) or a chain of lines (the vertices of its plain copy).
bool readableRing(const TAreaElement* ring) {
  return ring->ClassType() == &TAreaElement::StaticClass() ||
         ring->ClassType() == &TPolyLineAreaElement::StaticClass();
}

} // namespace

void TAreaPointPlacer::readRing(TAreaElement* ring, bool always) {
  const size_t first = FVertices.size();
  auto add = [&](TElement* child) {
    if (!child || !(child->Flags() & TCoordinate::flagPlanePoint)) return;
    auto* vertex = static_cast<T2DCoordinate*>(child);
    FVertices.push_back({vertex->GetX(), vertex->GetY()});
  };
  if (ring->ClassType() == &TAreaElement::StaticClass()) {
    // A plain area gives its children as they are held.
    for (TElement* child : ring->Elements()) add(child);
  } else if (ring->ClassType() == &TPolyLineAreaElement::StaticClass()) {
    // A chain of lines gives the vertices its plain copy would hold.
    static_cast<TPolyLineAreaElement*>(ring)->ForEachOutlineVertex(add);
  } else {
    // Other chains of lines through a plain copy, other areas as entities.
    auto* lines = As<TPolyLineAreaElement>(ring);
    const std::unique_ptr<TAreaElement> plain(lines ? lines->CreateAreaElementNoHole() : nullptr);
    TEntity* source = plain ? plain.get() : ring;
    const int32_t count = source->GetCount();
    for (int32_t i = 0; i < count; ++i) add(source->Get(i));
  }
  const auto read = static_cast<int32_t>(FVertices.size() - first);
  if (read > 0 || always || FRingsRead) FRingLengths.push_back(read);
}

void TAreaPointPlacer::readRings(TAreaElement* area) {
  FVertices.clear();
  FRingLengths.clear();
  FHolesRead.clear();
  TRectEntity* holes = area->GetHoles();
  FRingsRead = readableRing(area);
  if (FRingsRead && holes)
    for (int i = 0; i < holes->Count() && FRingsRead; ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) FRingsRead = readableRing(hole);
  readRing(area, true);
  if (holes)
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) {
        readRing(hole, false);
        if (FRingsRead) FHolesRead.push_back(hole);
      }
}

bool TAreaPointPlacer::insideRead(TAreaElement* area, double x, double y) {
  if (!FRingsRead) return area->XYIsInside(x, y);
  const TDoubleCoord* ring = FVertices.data();
  if (!PointInRing(ring, FRingLengths[0], x, y)) return false;
  ring += FRingLengths[0];
  for (size_t k = 0; k < FHolesRead.size(); ++k) {
    const int32_t n = FRingLengths[k + 1];
    if (FHolesRead[k]->PointIsInside(x, y) && PointInRing(ring, n, x, y)) return false;
    ring += n;
  }
  return true;
}

namespace {

// Puts the reference point at that fraction of the rectangle; the area stays where it is.
void setRelRef(TAreaElement* area, double x, double y) {
  TCoordinate* ref = area->GetRefCoords();
  ref->SetX(x);
  ref->SetY(y);
}

} // namespace

bool TAreaPointPlacer::rasterAttempt(TAreaElement* area, int32_t side) {
  TAnalDevice* device = GetDevice();
  // The fit below sets the whole projection: a page of that side needs no set-up again.
  T_Page* page = device->GetPage();
  if (device->Get_PageSize() != side || !page || page->GetRect() != TRect{0, 0, side, side}) {
    device->Set_PageSize(side);
    device->SetupPage(this);
  }
  TPageProjection* projection = device->GetProjection();
  if (!FExtentRead) {
    area->GetExtent(FExtent.MinX, FExtent.MinY, FExtent.MaxX, FExtent.MaxY);
    FExtentRead = true;
  }
  projection->ChangeProjectionByRect(FExtent, device->GetPage());

  // The rings in page pixels, each without repeats of a pixel in a row.
  auto clamp = [](int32_t v) { return v < -32000 ? -32000 : v > 32000 ? 32000 : v; };
  FPagePoints.resize(FVertices.size());
  projection->GetPagePoints(FVertices.data(), FPagePoints.data(), FVertices.size());
  FPixels.resize(FVertices.size());
  FPixelLengths.clear();
  FPixelRings.clear();
  const TPoint* pagePoint = FPagePoints.data();
  TBodL* pixels = FPixels.data();
  for (const int32_t n : FRingLengths) {
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k, ++pagePoint) {
      const TBodL point{clamp(pagePoint->X), clamp(pagePoint->Y)};
      if (count > 0 && pixels[count - 1].X == point.X && pixels[count - 1].Y == point.Y) continue;
      pixels[count++] = point;
    }
    FPixelRings.push_back(pixels);
    FPixelLengths.push_back(count);
    pixels += n;
  }

  const TPoint pixel = GetAnalArea()->FindCentroid(FPixelRings.data(), FPixelLengths.data(),
                                                   static_cast<int32_t>(FPixelRings.size()));
  const double x = projection->GetModelX(pixel.X);
  const double y = projection->GetModelY(pixel.Y);
  // The reference point moves there, relative to the rectangle just read.
  FRef->SetX(TRectEntity::RefFraction(x, FExtent.MinX, FExtent.MaxX));
  FRef->SetY(TRectEntity::RefFraction(y, FExtent.MinY, FExtent.MaxY));
  return insideRead(area, x, y);
}

void TAreaPointPlacer::rayFallback(TAreaElement* area) {
  auto* lines = As<TPolyLineAreaElement>(area);
  TAreaElement* temporary = lines ? lines->CreateAreaElement() : nullptr;
  TAreaElement* work = temporary ? temporary : area;
  try {
    setRelRef(area, 0, 0.5);
    double nearest = 0, second = 0;
    int32_t count = 0;
    bool moved = false;
    HorizontalRayCrossings(work, area->GetAbsRefX() - 1, area->GetAbsRefY(), nearest, second,
                           count);
    if (count >= 2 && count % 2 == 0) {
      area->SetAbsRefX((nearest + second) / 2);
      moved = true;
    } else {
      setRelRef(area, 0, 0.3);
      HorizontalRayCrossings(work, area->GetAbsRefX() - 1e10, area->GetAbsRefY(), nearest, second,
                             count);
      if (count >= 2 && count % 2 == 0) {
        area->SetAbsRefX((nearest + second) / 2);
        moved = true;
      }
    }
    const double x = area->GetAbsRefX(), y = area->GetAbsRefY();
    if (moved && !area->XYIsInside(x, y))
      PostTextMsg(tm_AddToProtocol,
                  "Chyba umístění pop.bodu u plochy \r\n" + FloatToStrGeneral(x) + " ; " +
                      FloatToStrGeneral(y),
                  nullptr);
  } catch (...) {
    delete temporary;
    throw;
  }
  delete temporary;
}

void TAreaPointPlacer::DoIt() {
  TElement* input = GetInput();
  SetOutput(input);
  TAreaElement* area = As<TAreaElement>(input);
  if (!area) return;
  try {
    FRef = area->GetRefCoords();
    setRelRef(area, 0, 0.5);
    FExtentRead = false;
    readRings(area);
    bool placed = false;
    for (int32_t side : {500, 1000, 5000, 10000}) {
      placed = rasterAttempt(area, side);
      if (placed) break;
    }
    if (!placed) rayFallback(area);
  } catch (...) {
    // Whatever went wrong, the label stands in the middle of the rectangle.
    freeRings();
    try {
      setRelRef(area, 0.5, 0.5);
    } catch (...) {
    }
    return;
  }
  freeRings();
}

// --- TMultiAreaPointPlacer -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMultiAreaPointPlacer, TRecursor, "LabelPoints") {
  using T = TMultiAreaPointPlacer;
  b.Integer<&T::GetProcessAreaCount, &T::SetProcessAreaCount>("ProcessAreaCount");
  b.Object<TAreaPointPlacer, &T::GetPointPlacer, nullptr>("PointPlacer").Stored(false);
}

namespace {

// Placers kept between placements, so that each placement does not make a
// device, a page and a raster area of its own and free them again: a placer
// sets up all it uses for each area. The pool lives as long as the program.
class TPlacerPool {
public:
  static TPlacerPool& Instance() {
    static auto* pool = new TPlacerPool;
    return *pool;
  }
  TAreaPointPlacer* Take() {
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      if (!FFree.empty()) {
        TAreaPointPlacer* placer = FFree.back();
        FFree.pop_back();
        return placer;
      }
    }
    return new TAreaPointPlacer;
  }
  // Takes the placer back as a new one would be: no input, no output, rectifying.
  void Give(TAreaPointPlacer* placer) {
    placer->SetInput(nullptr);
    placer->SetOutput(nullptr);
    placer->SetNotRectify(false);
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      if (FFree.size() < kKept) {
        FFree.push_back(placer);
        return;
      }
    }
    delete placer;
  }

private:
  static constexpr size_t kKept = 4;
  std::mutex FMutex;
  std::vector<TAreaPointPlacer*> FFree;
};

} // namespace

void TMultiAreaPointPlacer::DoIt() {
  if (!As<TEntity>(GetInput())) return;
  TAreaPointPlacer* placer = TPlacerPool::Instance().Take();
  FPointPlacer = placer;
  FProcessAreaCount = 0;
  try {
    TRecursor::DoIt();
  } catch (...) {
    // A failure ends the walk; the areas placed so far keep their points.
  }
  FPointPlacer = nullptr;
  TPlacerPool::Instance().Give(placer);
}

bool TMultiAreaPointPlacer::QProcessBefore(TElement* element) {
  return As<TAreaElement>(element) && !As<TMultiAreaElement>(element);
}

bool TMultiAreaPointPlacer::QGoInside(TElement* element) {
  // A plain line or a plain area holds its vertices and no areas: the walk
  // passes its vertices by.
  const TClass* cls = element->ClassType();
  if (cls == &TPolyLineElement::StaticClass() || cls == &TAreaElement::StaticClass()) return false;
  return As<TEntity>(element);
}

void TMultiAreaPointPlacer::Process(TElement* element) {
  auto* area = As<TAreaElement>(element);
  TAreaPointPlacer* placer = FPointPlacer.Get();
  if (!area || !placer) return;
  try {
    placer->SetNotRectify(true);
    placer->SetInput(area);
    placer->DoIt();
    ++FProcessAreaCount;
  } catch (...) {
  }
}

// --- the placer of the topology tools ------------------------------------------------------------

namespace {

class TLabelPointService : public TAreaLabelPlacer {
public:
  void PlaceLabelPoint(TAreaElement* area) override {
    if (!area) return;
    TAreaPointPlacer* placer = TPlacerPool::Instance().Take();
    placer->SetInput(area);
    try {
      placer->DoIt();
    } catch (...) {
      TPlacerPool::Instance().Give(placer);
      throw;
    }
    TPlacerPool::Instance().Give(placer);
  }
  void PlaceLabelPoints(TEntity* areas) override {
    if (!areas) return;
    auto* placer = new TMultiAreaPointPlacer;
    placer->SetInput(areas);
    placer->DoIt();
    delete placer;
  }
};

} // namespace

void RegisterLabelPointClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMultiAreaPointPlacer::StaticClass());
  static TLabelPointService service;
  SetAreaLabelPlacer(&service);
}

} // namespace kuv
