// The district divider: work layers per district filled by location (or by the district code),
// then the export script run on them.
#include "forest/lhc_divider.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "network/spatial_analysis.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "shell/program_arguments.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kuv {

namespace {

// The path with a trailing backslash (one already there is kept).
std::string trailingBackslash(std::string path) { return IncludeBackslash(path); }

// The reference point as GetX and GetY give it, from the extent read once.
void referencePoint(TRectEntity* geometry, double minX, double minY, double maxX, double maxY,
                    double& x, double& y) {
  TCoordinate* relative = geometry->GetRefCoords();
  const double width = maxX - minX, height = maxY - minY;
  x = minX + relative->GetX() * (width == 0 ? 1e-5 : width);
  y = minY + relative->GetY() * (height == 0 ? 1e-5 : height);
}

} // namespace

// The district area made ready for many point tests: its edges (of every part and hole)
// sorted into horizontal bands, so that a point is tested against the few edges of its band
// only. A point within a hair of an edge is left to the area's own test, which decides its
// border the way every other tool does.
class TDistrictArea {
public:
  explicit TDistrictArea(TAreaElement* area) : FArea(area) {
    addRings(area);
    area->GetExtent(FMinX, FMinY, FMaxX, FMaxY);
    const size_t bands = std::max<size_t>(1, FEdges.size());
    FBandHeight = (FMaxY - FMinY) / double(bands);
    FBands.resize(bands);
    if (!(FBandHeight > 0)) {
      FBandHeight = 0;
      for (size_t e = 0; e < FEdges.size(); ++e) FBands[0].push_back(uint32_t(e));
      return;
    }
    for (size_t e = 0; e < FEdges.size(); ++e) {
      const TEdge& edge = FEdges[e];
      const size_t from = band(std::min(edge.y1, edge.y2) - kHair);
      const size_t to = band(std::max(edge.y1, edge.y2) + kHair);
      for (size_t b = from; b <= to; ++b) FBands[b].push_back(uint32_t(e));
    }
    // A grid over the area whose cells no edge comes near is inside or outside as a whole:
    // its centre, tested once, answers for every point in it.
    if (!(FMaxX > FMinX)) return;
    FCellWidth = (FMaxX - FMinX) / kGrid;
    FCellHeight = (FMaxY - FMinY) / kGrid;
    FCells.assign(size_t(kGrid) * kGrid, kNearEdge);
    std::vector<bool> near(FCells.size(), false);
    for (const TEdge& edge : FEdges) {
      const size_t c1 = column(edge.minX - kHair), c2 = column(edge.maxX + kHair);
      const size_t r1 = row(std::min(edge.y1, edge.y2) - kHair);
      const size_t r2 = row(std::max(edge.y1, edge.y2) + kHair);
      for (size_t r = r1; r <= r2; ++r)
        for (size_t c = c1; c <= c2; ++c) near[r * kGrid + c] = true;
    }
    for (size_t r = 0; r < size_t(kGrid); ++r)
      for (size_t c = 0; c < size_t(kGrid); ++c)
        if (!near[r * kGrid + c])
          FCells[r * kGrid + c] = crossings(FMinX + (double(c) + 0.5) * FCellWidth,
                                            FMinY + (double(r) + 0.5) * FCellHeight)
                                      ? kInside
                                      : kOutside;
  }

  // Whether the extent overlaps the area's.
  bool Overlaps(double x1, double y1, double x2, double y2) const {
    return x1 <= FMaxX && FMinX <= x2 && y1 <= FMaxY && FMinY <= y2;
  }

  bool Contains(double x, double y) const {
    if (x < FMinX || x > FMaxX || y < FMinY || y > FMaxY) return false;
    if (!FCells.empty()) {
      const uint8_t cell = FCells[row(y) * kGrid + column(x)];
      if (cell != kNearEdge) return cell == kInside;
    }
    return crossings(x, y);
  }

private:
  struct TEdge {
    double x1, y1, x2, y2, minX, maxX, dxdy;
  };
  static constexpr double kHair = 1e-7;
  static constexpr int kGrid = 128;
  enum : uint8_t { kOutside, kInside, kNearEdge };

  size_t column(double x) const {
    if (x <= FMinX) return 0;
    return std::min(size_t(kGrid - 1), size_t((x - FMinX) / FCellWidth));
  }
  size_t row(double y) const {
    if (y <= FMinY || FCellHeight <= 0) return 0;
    return std::min(size_t(kGrid - 1), size_t((y - FMinY) / FCellHeight));
  }
  // Crossings of the edges of the point's band by a ray to the east.
  bool crossings(double x, double y) const {
    bool inside = false;
    for (uint32_t e : FBands[band(y)]) {
      const TEdge& edge = FEdges[e];
      if (x >= edge.minX - kHair && x <= edge.maxX + kHair && nearEdge(edge, x, y))
        return FArea->XYIsInside(x, y);
      if ((edge.y1 > y) != (edge.y2 > y) && x < edge.x1 + (y - edge.y1) * edge.dxdy)
        inside = !inside;
    }
    return inside;
  }

  size_t band(double y) const {
    if (FBandHeight <= 0 || y <= FMinY) return 0;
    return std::min(FBands.size() - 1, size_t((y - FMinY) / FBandHeight));
  }
  static bool nearEdge(const TEdge& e, double x, double y) {
    const double dx = e.x2 - e.x1, dy = e.y2 - e.y1;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - e.x1) * dx + (y - e.y1) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = e.x1 + t * dx - x, py = e.y1 + t * dy - y;
    return px * px + py * py <= kHair * kHair;
  }
  void addRings(TAreaElement* area) {
    if (auto* multi = As<TMultiAreaElement>(area)) {
      for (int p = 0; p < multi->Count(); ++p)
        if (auto* part = As<TAreaElement>(multi->At(p))) addRings(part);
    } else {
      const int32_t n = area->GetCoordsCount();
      for (int32_t i = 0; i < n; ++i) {
        T2DCoordinate* a = area->GetCoordElement(i);
        T2DCoordinate* b = area->GetCoordElement((i + 1) % n);
        if (!a || !b) continue;
        const double ax = a->GetX(), bx = b->GetX();
        const double ay = a->GetY(), by = b->GetY();
        FEdges.push_back({ax, ay, bx, by, std::min(ax, bx), std::max(ax, bx),
                          ay == by ? 0 : (bx - ax) / (by - ay)});
      }
    }
    if (TRectEntity* holes = area->GetHoles())
      for (int h = 0; h < holes->Count(); ++h)
        if (auto* hole = As<TAreaElement>(holes->At(h))) addRings(hole);
  }

  TAreaElement* FArea;
  std::vector<TEdge> FEdges;
  std::vector<std::vector<uint32_t>> FBands;
  std::vector<uint8_t> FCells; // kGrid x kGrid, row by row
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0, FBandHeight = 0, FCellWidth = 0,
         FCellHeight = 0;
};

KUV_IMPLEMENT_CLASS(TLHCDivider, TTool, "LHCDivider") {
  using T = TLHCDivider;
  b.String<&T::GetSourceDirectory, &T::SetSourceDirectory>("SourceDirectory");
  b.String<&T::GetDestinationDirectory, &T::SetDestinationDirectory>("DestinationDirectory");
  b.String<&T::GetExportScript, &T::SetExportScript>("ExportScript");
  b.Object<TEntity, &T::GetFrameAreas, &T::SetFrameAreas>("FrameAreas").Stored(false);
  b.Object<TEntity, &T::GetSourceEntity, &T::SetSourceEntity>("SourceEntity").Stored(false);
  b.Object<TEntity, &T::GetWorkEntity, &T::SetWorkEntity>("WorkEntity").Stored(false);
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  b.String<&T::GetFullBlockName, nullptr>("FullBlockName").Stored(false);
  b.Integer<&T::GetBrzda, &T::SetBrzda>("Brzda");
  b.Boolean<&T::GetARE_DET_By_LS_KOD, &T::SetARE_DET_By_LS_KOD>("ARE_DET_By_LS_KOD");
  b.String<&T::GetActualName, &T::SetActualName>("ActualName").Stored(false);
}

std::string TLHCDivider::GetFullBlockName() const {
  return trailingBackslash(trailingBackslash(FDestinationDirectory) + FActualName) + FBlockName;
}

bool TLHCDivider::IsSafeDistrictName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos &&
         name.find_first_of("\\/") == std::string::npos;
}

void TLHCDivider::DoIt() {
  TTool::DoIt();
  SetError(0);
  if (!FSourceDirectory.empty() && !FolderExists(FSourceDirectory)) {
    UI().ShowMessage("Zdrojová složka: " + FSourceDirectory + " nenalezena!!!");
    SetError(1);
    return;
  }
  if (!FDestinationDirectory.empty() && !FolderExists(FDestinationDirectory)) {
    UI().ShowMessage("Cílová složka: " + FDestinationDirectory + " nenalezena!!!");
    SetError(1);
    return;
  }
  // What the divider cannot go without is named instead of silently doing nothing.
  std::string missing;
  if (FSourceDirectory.empty()) missing += " SourceDirectory";
  if (FDestinationDirectory.empty()) missing += " DestinationDirectory";
  if (!FFrameAreas) missing += " FrameAreas";
  if (!FWorkEntity) missing += " WorkEntity";
  if (!missing.empty()) {
    UI().ShowMessage("Dělení LHC po revírech: chybí" + missing);
    SetError(2);
    return;
  }
  StartProgress("Dělení LHC po revírech", 0, 100);
  TEntity* frames = FFrameAreas.Get();
  int taken = 0;
  for (int i = 0; i < frames->Count() && (FBrzda <= 0 || taken < FBrzda); ++i) {
    TElementRef<TElement> child(frames->At(i));
    ++taken;
    CreateWorkModel();
    auto* feature = As<TGeometryElement>(child.Get());
    auto* area = feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
    if (!area) continue;
    FActualName = feature->GetName();
    if (!IsSafeDistrictName(FActualName)) {
      UI().ShowMessage("Revír \"" + FActualName +
                       "\" nelze použít jako název složky; neexportován");
      SetError(3);
      FreeWorkModel();
      continue;
    }
    SelectByArea(area);
    SetProgress(0);
    SetProgressText(" Zápis rev.č. " + FActualName + " na disk");
    ProcessMessages();
    RunExportScript();
    ProcessMessages();
    ProcessMessages();
    FreeWorkModel();
    if (!FFrameAreas) break; // the script took the district areas away
    frames = FFrameAreas.Get();
  }
  EndProgress();
}

void TLHCDivider::CreateWorkModel() {
  TEntity* work = FWorkEntity.Get();
  TEntity* source = FSourceEntity.Get();
  if (!work || !source) return;
  work->FreeAll();
  for (int i = 0; i < source->Count(); ++i) {
    TElement* layer = source->At(i);
    TElement* copy = CreateElementByClassName(layer->ClassType()->Name());
    if (!copy) continue;
    copy->SetName(layer->GetName());
    work->AddElement(copy);
  }
}

bool TLHCDivider::boundsTakenArea(TElement* line, int depth) const {
  // The line's owners are the areas built on it; above them stand the area
  // features (DireD areas of a block, or the stand groups of a forest plan),
  // or a multi-part area, or a hole's ring and its holes entity.
  if (depth > 4) return false;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TElement* owner = line->GetOwnerEntity(i);
    if (!owner) continue;
    if (FTakenAreas.count(owner)) return true;
    if ((As<TGeometry>(owner) || As<THolesEntity>(owner)) && boundsTakenArea(owner, depth + 1))
      return true;
    // A hole's ring: its holes entity names the area around the hole.
    if (auto* holes = As<THolesEntity>(owner))
      if (TAreaElement* outer = holes->GetOwnerArea(); outer && boundsTakenArea(outer, depth + 1))
        return true;
  }
  return false;
}

bool TLHCDivider::takeByLocation(TGeometryElement* feature, TAreaElement* area,
                                 const TDistrictArea& district, bool linesByAreas,
                                 TSpatialAnalysisTool& relate) {
  TGeometry* geometry = feature->GetGeometry();
  if (!geometry) return false;
  double x1, y1, x2, y2, x, y;
  geometry->GetExtent(x1, y1, x2, y2);
  if (!district.Overlaps(x1, y1, x2, y2)) return false;
  // Plain areas and points, by far the most, are told by their class alone.
  const TClass* cls = geometry->ClassType();
  if (cls == &TAreaElement::StaticClass() || cls == &TPointElement::StaticClass()) {
    referencePoint(geometry, x1, y1, x2, y2, x, y);
    return district.Contains(x, y);
  }
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int p = 0; p < multi->Count(); ++p)
      if (auto* part = As<TAreaElement>(multi->At(p))) {
        double px1, py1, px2, py2;
        part->GetExtent(px1, py1, px2, py2);
        referencePoint(part, px1, py1, px2, py2, x, y);
        if (district.Contains(x, y)) return true;
      }
    return false;
  }
  if (auto* line = As<TPolyLineElement>(geometry)) {
    if (linesByAreas) return boundsTakenArea(line);
    return relate.Relate_Line_Area(line, area);
  }
  // An area, a point or a text: by its reference point.
  referencePoint(geometry, x1, y1, x2, y2, x, y);
  return district.Contains(x, y);
}

void TLHCDivider::SelectByArea(TAreaElement* area) {
  TEntity* source = FSourceEntity.Get();
  TEntity* work = FWorkEntity.Get();
  if (!source || !work || !area) return;
  TSpatialAnalysisTool relate;
  const TDistrictArea district(area);
  FTakenAreas.clear();
  TEntity* standGroupAreas = nullptr;
  for (int l = 0; l < source->Count(); ++l) {
    auto* layer = As<TEntity>(source->At(l));
    if (!layer || layer->Count() == 0) continue;
    const std::string name = layer->GetName();
    SetProgressText("Rev.č. " + FActualName + " Vrstva " + name);
    SetMaxProgress(layer->Count() - 1);
    SetProgress(0);
    ProcessMessages();
    if (name == "LIN_REV" || name == "ARE_REV") continue;
    auto* target = As<TEntity>(work->FindElementName(name));
    if (!target) continue;
    bool byCode = false, linesByAreas = false;
    if (name == "ARE_DET") {
      standGroupAreas = target;
      byCode = FARE_DET_By_LS_KOD;
    }
    if (name == "LIN_DET" && standGroupAreas) linesByAreas = true;
    // The work layer's extent grows with every feature taken while the feature is at hand; a
    // layer that held features already is measured again at the end.
    auto* extent = As<TRectEntity>(target);
    const bool growing = extent && target->Count() == 0;
    if (growing) extent->GetRect()->Reset();
    for (int i = 0; i < layer->Count(); ++i) {
      if (i % 100 == 0) {
        SetProgress(i);
        ProcessMessages();
        if (i >= layer->Count()) break;
      }
      TElement* element = layer->At(i);
      bool take = false;
      if (byCode) {
        take = element->GetPropertyStringByName("LS_KOD") == FActualName;
      } else if (auto* feature = As<TGeometryElement>(element)) {
        take = takeByLocation(feature, area, district, linesByAreas, relate);
      }
      if (!take) continue;
      target->AddElement(element);
      if (growing) extent->UpdateRect(element);
      if (target == standGroupAreas) FTakenAreas.insert(element);
    }
    if (extent && !growing) extent->ResetAndUpdate();
  }
  FTakenAreas.clear();
}

void TLHCDivider::RunExportScript() {
  PostStoredScript(this, FExportScript);
  ProcessMessages();
}

void TLHCDivider::FreeWorkModel() {
  if (TEntity* work = FWorkEntity.Get()) work->FreeAll();
}

void RegisterLHCDividerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLHCDivider::StaticClass());
}

} // namespace kuv
