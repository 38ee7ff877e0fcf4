// The ISLH reader's finishing steps: extents and labels, stand-group colours and hatches, and the
// boundary-line layers of stand groups and parcels.
#include "exchange/dired_elements.h"
#include "exchange/islh_loader.h"
#include "exchange/islh_models.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/number_text.h"
#include "symbology/label_points.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// In 64 bits: an age near the integer limit must not overflow.
int32_t islhDecade(int32_t age) { return static_cast<int32_t>((int64_t{age} + 9) / 10); }
int32_t islhAgeClass(int32_t age) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{age} + 19, 179) / 20);
}
int32_t islhStockingClass(int32_t z) { return z >= 7 ? 10 : z >= 4 ? 6 : 3; }

int32_t islhColour(int32_t d) {
  static const int32_t colours[] = {15, 14, 14, 11, 11, 9, 9, 10, 10, 6, 6, 7, 7, 5, 5};
  return d >= 0 && d <= 14 ? colours[d] : 2;
}

int32_t islhInt(const std::string& text) {
  int32_t value = 0;
  return TryStrToInt32Text(text, value) ? value : 0;
}

// The rings of an area geometry: the outer rings of its parts and their holes.
void collectRings(TGeometry* geometry, std::vector<TPolyLineAreaElement*>& rings) {
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int i = 0; i < multi->Count(); ++i) collectRings(As<TGeometry>(multi->At(i)), rings);
    return;
  }
  auto* ring = As<TPolyLineAreaElement>(geometry);
  if (!ring) return;
  rings.push_back(ring);
  if (TRectEntity* holes = ring->GetHoles())
    for (int i = 0; i < holes->Count(); ++i) collectRings(As<TGeometry>(holes->At(i)), rings);
}

// The file gives every ring of a stand group whole, so neighbouring groups each hold their own
// copy of the border between them. Here each ring made of one polyline is cut where borders
// meet (at every vertex with other than two neighbours among all the rings' vertices) and where
// a ring starts, and a piece that two rings run along becomes one polyline held by both, so that
// a boundary line lies between the two areas it separates. The rings keep their vertices in
// order from the same first one. Vertices are matched by exact position.
void shareRingBorders(TEntity* areas) {
  std::vector<TPolyLineAreaElement*> found;
  for (int i = 0; i < areas->Count(); ++i)
    if (auto* feature = As<TGeometryElement>(areas->At(i)))
      collectRings(feature->GetGeometry(), found);
  std::map<std::pair<double, double>, int32_t> numbers;
  std::vector<std::pair<double, double>> positions;
  struct TCycle {
    TPolyLineAreaElement* ring;
    std::vector<int32_t> vertices; // closed implicitly: the last one joins the first
  };
  std::vector<TCycle> cycles;
  for (TPolyLineAreaElement* ring : found) {
    auto* line = As<TPolyLineElement>(ring->Count() == 1 ? ring->At(0) : nullptr);
    if (!line || As<TMultiPolyLineElement>(line)) continue;
    const bool forwards = ring->GetOrigin(0);
    TCycle cycle{ring, {}};
    for (int k = 0; k < line->GetCoordsCount(); ++k) {
      T2DCoordinate* vertex = line->GetOrientedCoordElement(k, forwards);
      if (!vertex) continue;
      const auto [at, added] = numbers.try_emplace({vertex->GetX(), vertex->GetY()},
                                                   static_cast<int32_t>(positions.size()));
      if (added) positions.push_back(at->first);
      if (cycle.vertices.empty() || cycle.vertices.back() != at->second)
        cycle.vertices.push_back(at->second);
    }
    while (cycle.vertices.size() > 1 && cycle.vertices.front() == cycle.vertices.back())
      cycle.vertices.pop_back();
    if (cycle.vertices.size() >= 3) cycles.push_back(std::move(cycle));
  }
  std::vector<std::vector<int32_t>> neighbours(positions.size());
  for (const TCycle& cycle : cycles)
    for (size_t i = 0; i < cycle.vertices.size(); ++i) {
      const int32_t a = cycle.vertices[i], b = cycle.vertices[(i + 1) % cycle.vertices.size()];
      neighbours[a].push_back(b);
      neighbours[b].push_back(a);
    }
  // Cut points: where borders meet, and where a ring starts, so that it keeps its first vertex.
  std::vector<bool> cut(positions.size());
  for (size_t v = 0; v < neighbours.size(); ++v) {
    std::sort(neighbours[v].begin(), neighbours[v].end());
    cut[v] = std::unique(neighbours[v].begin(), neighbours[v].end()) - neighbours[v].begin() != 2;
  }
  for (const TCycle& cycle : cycles) cut[cycle.vertices[0]] = true;
  // The pieces made so far by their first two vertices from either end: the polyline and
  // whether it runs that way.
  std::map<std::pair<int32_t, int32_t>, std::pair<TPolyLineElement*, bool>> pieces;
  auto piece = [&](const std::vector<int32_t>& path) {
    const auto known = pieces.find({path[0], path[1]});
    if (known != pieces.end()) return known->second;
    auto* line = new TPolyLineElement;
    for (int32_t v : path) line->AddXY(positions[v].first, positions[v].second);
    line->RecalculateRect();
    const size_t last = path.size() - 1;
    pieces[{path[0], path[1]}] = {line, true};
    pieces[{path[last], path[last - 1]}] = {line, false};
    return std::pair<TPolyLineElement*, bool>{line, true};
  };
  for (const TCycle& cycle : cycles) {
    const std::vector<int32_t>& c = cycle.vertices;
    std::vector<std::pair<TPolyLineElement*, bool>> chain;
    std::vector<int32_t> path;
    size_t i = 0;
    do {
      path.assign(1, c[i]);
      do {
        i = (i + 1) % c.size();
        path.push_back(c[i]);
      } while (!cut[c[i]]);
      chain.push_back(piece(path));
    } while (i != 0);
    TPolyLineAreaElement* ring = cycle.ring;
    TElement* whole = ring->At(0);
    ring->RemoveElement(whole);
    if (whole->NoOwners()) DestroyElement(whole);
    for (const auto& [line, forwards] : chain) ring->AddPolyLine(line, forwards);
  }
}

} // namespace

TStandGroupCodes StandGroupCodes(const std::vector<std::pair<int32_t, int32_t>>& layers,
                                 bool format2013, int32_t previousZnacka) {
  TStandGroupCodes codes;
  if (layers.empty()) return codes;
  int32_t d = 0;
  int32_t znacka = previousZnacka;
  // The oldest and second oldest layers; ties keep the earlier one.
  int32_t a1 = 0, z1 = 0, a2 = 0, z2 = 0;
  bool second = false;
  for (const auto& [age, stocking] : layers) {
    if (age > a1) {
      a2 = a1;
      z2 = z1;
      a1 = age;
      z1 = stocking;
    } else if (age > a2) {
      a2 = age;
      z2 = stocking;
    }
  }
  second = layers.size() > 1 && a2 > 0;
  if (!second) {
    // One layer, or only one with an age: the rule of a single layer.
    const int32_t a = layers.size() == 1 ? layers[0].first : a1;
    const int32_t z = layers.size() == 1 ? layers[0].second : z1;
    d = islhDecade(a);
    if (a > 0) znacka = z >= 7 ? 1 : z < 4 ? 20000 + islhAgeClass(a) : 10000 + islhAgeClass(a);
  } else {
    d = islhDecade(a1);
    int32_t s1 = islhStockingClass(z1), s2 = islhStockingClass(z2);
    if (s2 > s1) {
      std::swap(a1, a2);
      std::swap(s1, s2);
    }
    int32_t base = 0;
    if (s1 == s2) {
      if (islhAgeClass(a2) < islhAgeClass(a1)) std::swap(a1, a2);
      base = s1 == 6 ? 10000 : 26000;
    } else if (s1 == 10 && s2 == 3) {
      base = 20000;
    } else if (s1 == 10 && s2 == 6) {
      base = 10000;
    } else {
      base = 25000; // (6, 3)
    }
    znacka = base + 10 * islhAgeClass(a1) + islhAgeClass(a2);
  }
  codes.Barva = islhColour(d);
  codes.Znacka = format2013 ? 1 : znacka;
  codes.VEK_ST = static_cast<uint8_t>(d & 0xFF);
  return codes;
}

void TLHC_XMLLoader::UpdateLayers() {
  if (FTest) {
    if (auto* test = As<TRectEntity>(FTestLayer.Get())) test->ResetAndUpdate();
    return;
  }
  TEntity* layers = FLayers.Get();
  if (!layers || layers->Count() == 0) return;
  for (int i = 0; i < layers->Count(); ++i) {
    auto* layer = As<TRectEntity>(layers->At(i));
    if (!layer) continue;
    for (int j = 0; j < layer->Count(); ++j) {
      auto* feature = As<TGeometryElement>(layer->At(j));
      TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
      if (!geometry) continue;
      geometry->Update();
      if (auto* line = As<TPolyLineElement>(geometry)) line->CalculateLabelProps();
    }
    layer->ResetAndUpdate();
  }
  if (TForestModelSink* model = forest()) model->UpdateAllUnits();
  UpdatePSKByWorkLevel();
  if (!FNewFormat) FindDetLines();
  if (FPAR) MakeParcelLines();
}

void TLHC_XMLLoader::UpdatePSKByWorkLevel() {
  TEntity* layers = FLayers.Get();
  TForestModelSink* model = forest();
  if (!layers || !model) return;
  bool distinct = false;
  if (auto* symbols = As<TEntity>(layers->FindElementName("ARE_DETW"))) {
    {
      TMultiAreaPointPlacer placer;
      placer.SetInput(symbols);
      placer.DoIt();
    }
    bool first = true;
    int32_t firstBarva = 0;
    for (int i = 0; i < symbols->Count(); ++i) {
      auto* symbol = As<TDiredAreaElement>(symbols->At(i));
      if (!symbol) continue;
      if (first) {
        firstBarva = symbol->FBarva;
        first = false;
      } else if (symbol->FBarva != firstBarva) {
        distinct = true;
      }
      if (TElement* group = model->StandGroupAt(symbol->GetX(), symbol->GetY())) {
        group->SetPropertyIntByName("Barva", symbol->FBarva);
        group->SetPropertyIntByName("Znacka", symbol->FZnacka);
      }
    }
    FLayerCache.clear();
    layers->FreeElement(symbols);
  }
  if (distinct) return;
  auto* groups = As<TEntity>(layers->FindElementName("ARE_DET"));
  if (!groups) return;
  std::vector<std::pair<int32_t, int32_t>> standLayers;
  for (int i = 0; i < groups->Count(); ++i) {
    TElement* group = groups->At(i);
    if (!group || !InheritsFromRegistered(group, "Tgis_PorostniSkupina")) continue;
    standLayers.clear();
    if (auto* etz = As<TStringListElement>(As<TEntity>(group)->FindElementName("ETZ")))
      for (int k = 0; k < etz->Count(); ++k)
        standLayers.emplace_back(islhInt(etz->GetNameAtIndex(k)), islhInt(etz->GetString(k)));
    const TStandGroupCodes codes = StandGroupCodes(
        standLayers, FFormat2013, static_cast<int32_t>(group->GetPropertyIntByName("Znacka")));
    group->SetPropertyIntByName("Barva", codes.Barva);
    group->SetPropertyIntByName("Znacka", codes.Znacka);
    group->SetPropertyIntByName("VEK_ST", codes.VEK_ST);
  }
}

void TLHC_XMLLoader::makeBoundaryLines(const char* lineLayer, const char* lineClass,
                                       const char* areaLayer, const char* areaClass, bool parcels) {
  TEntity* lines = layer(lineLayer, lineClass);
  TEntity* areas = layer(areaLayer, areaClass);
  if (!lines || !areas) return;
  if (!parcels) shareRingBorders(areas);
  TLineExtractor extractor;
  extractor.SetInput(areas);
  extractor.SetNoDuplicates(true);
  extractor.DoIt();
  if (TEntity* found = extractor.GetLines())
    for (int i = 0; i < found->Count(); ++i) {
      auto* polyline = As<TPolyLineElement>(found->At(i));
      if (!polyline) continue;
      auto* line = new TDiredLineElement;
      if (parcels) {
        line->FDruh = 8210;
        line->FBarva = static_cast<int16_t>(-25600);
        line->FZnacka = 17350;
        line->FPresnost = static_cast<uint8_t>(polyline->GetGIndex() & 0xFF);
      } else {
        line->FDruh = 1;
      }
      line->SetGeometry(polyline);
      lines->AddElement(line);
    }
  if (auto* rect = As<TRectEntity>(lines)) rect->ResetAndUpdate();
}

void TLHC_XMLLoader::FindDetLines() {
  makeBoundaryLines("LIN_DET", "TPolyLineCollection", "ARE_DET", "TAreaCollection", false);
}

void TLHC_XMLLoader::MakeParcelLines() {
  makeBoundaryLines("LIN_PAR", "TGeometryElementCollection", "ARE_PAR",
                    "TGeometryElementCollection", true);
}

} // namespace kuv
