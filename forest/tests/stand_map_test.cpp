// The stand map fixture (made by make_stand_map.py: a jittered grid of stand groups sharing
// exact borders, islands cut out as holes, stands in two pieces, official areas rounded to
// four decimals) built into a forest model: every unit's area against GEOS, every level the
// sum of the level below, the official areas as the map gives them.
#include "exchange/register_classes.h"
#include "forest/balancing.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/register_classes.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The area parts of a unit's geometry in order.
std::vector<TAreaElement*> standMapParts(Tgis_ForestUnit* unit) {
  std::vector<TAreaElement*> parts;
  TGeometry* geometry = unit->GetGeometry();
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int i = 0; i < multi->Count(); ++i) parts.push_back(As<TAreaElement>(multi->At(i)));
  } else if (auto* area = As<TAreaElement>(geometry)) {
    parts.push_back(area);
  }
  return parts;
}

class StandMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    geos = GEOS_init_r();
    reader = GEOSWKTReader_create_r(geos);
    rows = standMapRows(std::string(KUV_TEST_DATA) + "/stand_map.csv");
    for (const TStandMapRow& row : rows)
      shapes.push_back(GEOSWKTReader_read_r(geos, reader, row.wkt.c_str()));
    ASSERT_GE(rows.size(), 150u) << KUV_TEST_DATA << "/stand_map.csv: the stand map fixture";
    for (size_t i = 0; i < shapes.size(); ++i) ASSERT_NE(shapes[i], nullptr) << "row " << i + 2;
  }
  void TearDown() override {
    for (GEOSGeometry* g : shapes) GEOSGeom_destroy_r(geos, g);
    GEOSWKTReader_destroy_r(geos, reader);
    GEOS_finish_r(geos);
  }
  double geosArea(const GEOSGeometry* g) {
    double area = 0;
    GEOSArea_r(geos, g, &area);
    return area;
  }
  // A ring as an area element (GEOS repeats the first vertex at the end; we do not).
  TAreaElement* ringArea(const GEOSGeometry* ring) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos, ring);
    unsigned int n = 0;
    GEOSCoordSeq_getSize_r(geos, seq, &n);
    auto* area = new TAreaElement;
    for (unsigned int i = 0; i + 1 < n; ++i) {
      double x = 0, y = 0;
      GEOSCoordSeq_getXY_r(geos, seq, i, &x, &y);
      area->AddXY(x, y);
    }
    return area;
  }
  // Gives the unit the polygons; the first part carries the official area.
  void giveGeometry(Tgis_ForestUnit* group, const GEOSGeometry* shape, double vymera) {
    const int parts = GEOSGetNumGeometries_r(geos, shape);
    for (int p = 0; p < parts; ++p) {
      const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos, shape, p);
      TAreaElement* area = ringArea(GEOSGetExteriorRing_r(geos, polygon));
      for (int h = 0; h < GEOSGetNumInteriorRings_r(geos, polygon); ++h)
        area->AddHole(ringArea(GEOSGetInteriorRingN_r(geos, polygon, h)));
      area->SetFixedArea(p == 0 ? vymera : 0);
      group->AddGeometry(area);
    }
  }

  // Every unit of the model against GEOS and against the sum of its sub-units. With
  // outlines, each stand is first given its outline (the union of its groups) with the
  // stand's official area.
  void checkAreasByLevel(Tgis_ForestModel* model, bool outlines) {
    std::map<std::string, double> plocha, vymera; // expected, by path
    std::map<std::string, std::vector<GEOSGeometry*>> standShapes;
    std::map<std::string, double> standOfficial;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TStandMapRow& r = rows[i];
      const std::vector<std::string> paths = standMapPaths(r);
      plocha[paths[5]] = geosArea(shapes[i]) / 10000;
      vymera[paths[5]] = r.vymera;
      standShapes[paths[4]].push_back(GEOSGeom_clone_r(geos, shapes[i]));
      standOfficial[paths[4]] = r.standVymera;
    }
    for (auto& [path, parts] : standShapes) {
      double sum = 0;
      for (GEOSGeometry* g : parts) sum += geosArea(g);
      GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                      static_cast<unsigned int>(parts.size()));
      GEOSGeometry* outline = GEOSUnaryUnion_r(geos, all);
      EXPECT_NEAR(geosArea(outline), sum, 1e-5) << path << ": groups share exact borders";
      const std::vector<std::string> up = [&] {
        std::vector<std::string> p{path};
        while (p.back().find('/') != std::string::npos)
          p.push_back(p.back().substr(0, p.back().rfind('/')));
        return p;
      }();
      if (outlines) {
        Tgis_PorostniSkupina* any = nullptr;
        for (size_t i = 0; i < rows.size() && !any; ++i)
          if (standMapPaths(rows[i])[4] == path)
            any = model->CreateSkupina(rows[i].lhc, rows[i].ls, rows[i].odd, rows[i].dil,
                                       rows[i].por, rows[i].psk);
        ASSERT_NE(any, nullptr);
        giveGeometry(any->Get_Porost(), outline, standOfficial[path]);
      }
      const double standPlocha = (outlines ? geosArea(outline) : sum) / 10000;
      const double standVymera = outlines ? standOfficial[path] : 0;
      for (const std::string& p : up) {
        plocha[p] += standPlocha;
        vymera[p] += standVymera;
      }
      GEOSGeom_destroy_r(geos, outline);
      GEOSGeom_destroy_r(geos, all);
    }
    // Every unit against GEOS and against the sum of its sub-units in collection order.
    struct TAt {
      Tgis_ForestUnit* unit;
      std::string path;
    };
    std::vector<TAt> todo;
    for (int i = 0; i < model->Count(); ++i) {
      auto* lhc = As<Tgis_ForestUnit>(model->At(i));
      todo.push_back({lhc, lhc->GetName()});
    }
    size_t checked = 0;
    while (!todo.empty()) {
      const TAt at = todo.back();
      todo.pop_back();
      SCOPED_TRACE(at.path);
      ++checked;
      ASSERT_EQ(plocha.count(at.path), 1u);
      EXPECT_NEAR(at.unit->GetPlocha(), plocha[at.path], 1e-9);
      EXPECT_NEAR(at.unit->GetVymera(), vymera[at.path], 1e-9);
      auto* items = As<Tgis_ItemsForestUnit>(at.unit);
      if (!items) continue;
      Tgis_ForestModelCollection* collection = items->GetItems();
      ASSERT_NE(collection, nullptr);
      double plochaBelow = 0, vymeraBelow = 0;
      for (int i = 0; i < collection->Count(); ++i) {
        auto* sub = As<Tgis_ForestUnit>(collection->At(i));
        ASSERT_NE(sub, nullptr);
        plochaBelow += sub->GetPlocha();
        vymeraBelow += sub->GetVymera();
        todo.push_back({sub, at.path + "/" + sub->GetName()});
      }
      // A stand with an outline reports the outline; every other level is exactly the sum
      // of the level below.
      if (As<Tgis_Porost>(at.unit) && outlines) {
        EXPECT_NEAR(at.unit->GetPlocha(), plochaBelow, 1e-9);
        continue;
      }
      EXPECT_EQ(at.unit->GetPlocha(), plochaBelow);
      if (!As<Tgis_Porost>(at.unit)) {
        EXPECT_EQ(at.unit->GetVymera(), vymeraBelow);
      }
    }
    EXPECT_EQ(checked, plocha.size()) << "every unit of the map is in the model";
  }

  GEOSContextHandle_t geos = nullptr;
  GEOSWKTReader* reader = nullptr;
  std::vector<TStandMapRow> rows;
  std::vector<GEOSGeometry*> shapes;
};

TEST_F(StandMapTest, FixtureIsARealisticMap) {
  std::map<std::string, std::vector<GEOSGeometry*>> standParts;
  int holes = 0, multiPart = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(GEOSisValid_r(geos, shapes[i]), 1) << i;
    const std::string stand = std::to_string(rows[i].odd) + rows[i].dil + rows[i].por;
    standParts[stand].push_back(GEOSGeom_clone_r(geos, shapes[i]));
    multiPart += GEOSGetNumGeometries_r(geos, shapes[i]) > 1;
    for (int p = 0; p < GEOSGetNumGeometries_r(geos, shapes[i]); ++p)
      holes += GEOSGetNumInteriorRings_r(geos, GEOSGetGeometryN_r(geos, shapes[i], p));
    // Official areas are the hectares rounded to four decimals.
    EXPECT_NEAR(rows[i].vymera, geosArea(shapes[i]) / 10000, 0.00005 + 1e-12);
    EXPECT_EQ(std::round(rows[i].vymera * 1e4) / 1e4, rows[i].vymera);
  }
  EXPECT_GE(standParts.size(), 100u);
  EXPECT_GT(holes, 0);
  EXPECT_GT(multiPart, 0);
  // Some stands lie in two or more pieces that do not touch.
  int split = 0;
  for (auto& [stand, parts] : standParts) {
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    static_cast<unsigned int>(parts.size()));
    GEOSGeometry* outline = GEOSUnaryUnion_r(geos, all);
    split += GEOSGetNumGeometries_r(geos, outline) > 1;
    GEOSGeom_destroy_r(geos, outline);
    GEOSGeom_destroy_r(geos, all);
  }
  EXPECT_GT(split, 0);
  // The groups tile the map without gaps or overlaps: their union is the grid's rectangle.
  std::vector<GEOSGeometry*> clones;
  for (GEOSGeometry* g : shapes) clones.push_back(GEOSGeom_clone_r(geos, g));
  GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                  static_cast<unsigned int>(clones.size()));
  GEOSGeometry* merged = GEOSUnaryUnion_r(geos, all);
  double sum = 0;
  for (GEOSGeometry* g : shapes) sum += geosArea(g);
  EXPECT_NEAR(geosArea(merged), 1800.0 * 1200.0, 1e-5);
  EXPECT_NEAR(sum, 1800.0 * 1200.0, 1e-5);
  GEOSGeom_destroy_r(geos, merged);
  GEOSGeom_destroy_r(geos, all);
}

TEST_F(StandMapTest, NavigatorModelAreasMatchGeosAndSumByLevel) {
  // Stands without an outline of their own sum up their groups' areas and have no official
  // area; stands given their outline (the union of their groups) and its official area
  // report those.
  for (const bool outlines : {false, true}) {
    SCOPED_TRACE(outlines ? "stands with outlines" : "groups only");
    auto* model = new Tgis_ForestModel;
    model->SetAutoCreate(true);
    for (size_t i = 0; i < rows.size(); ++i) {
      const TStandMapRow& r = rows[i];
      Tgis_PorostniSkupina* group = model->CreateSkupina(r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
      ASSERT_NE(group, nullptr) << i;
      giveGeometry(group, shapes[i], r.vymera);
    }
    checkAreasByLevel(model, outlines);
    DestroyElement(model);
  }
}

// The model step of a stand map builder: each area read becomes a stand group by the path
// in its attributes, its geometry moved into the group with the group's official area.
class TStandMapBuilder : public TCreateModelFromLayer {
  KUV_CLASS(TStandMapBuilder)
public:
  void CreateModel() override {
    TCreateModelFromLayer::CreateModel();
    TEntity* layer = GetAreasLayer();
    for (int i = 0; layer && i < layer->Count(); ++i) {
      auto* feature = As<TGeometryElement>(layer->At(i));
      auto* area = feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
      if (!area) continue;
      auto text = [&](const char* name) { return feature->GetPropertyStringByName(name); };
      auto number = [&](const char* name) { return std::atoi(text(name).c_str()); };
      Tgis_PorostniSkupina* group = Model.CreateSkupina(number("LHC"), number("LS"), number("ODD"),
                                                        text("DIL"), text("POR"), text("PSK"));
      std::string vymera = text("VYMERA");
      for (char& c : vymera)
        if (c == ',') c = '.';
      auto* first = As<TMultiAreaElement>(area) ? As<TAreaElement>(area->At(0)) : area;
      for (int p = 0; As<TMultiAreaElement>(area) && p < area->Count(); ++p)
        As<TAreaElement>(area->At(p))->SetFixedArea(0);
      first->SetFixedArea(std::strtod(vymera.c_str(), nullptr));
      feature->RemoveElement(area);
      group->AddGeometry(area);
    }
  }
  Tgis_ForestModel Model;
};
KUV_IMPLEMENT_CLASS(TStandMapBuilder, TCreateModelFromLayer, "tests") {}

TEST_F(StandMapTest, BuilderReadsTheShapefileIntoTheSameModel) {
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  SetMainThread();
  auto* world = new TWCSWorld;
  world->AttachToApplication();
  SetWorld(world);
  auto* builder = new TStandMapBuilder;
  auto* dataModel = new TStringListElement;
  auto* areas = new TRectEntity;
  builder->SetComment("Mapa");
  builder->SetDirectory(KUV_TEST_DATA);
  builder->SetDataModel(dataModel);
  builder->SetAreasLayer(areas);
  dataModel->AddNameString("ARE", "stand_map.shp");
  builder->DoIt();
  ProcessMessages();
  EXPECT_EQ(builder->GetError(), 0);
  EXPECT_TRUE(ui.Shown.empty());
  // Each group of the model against the fixture's row of the same path.
  Tgis_ForestModel& model = builder->Model;
  size_t groups = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TStandMapRow& r = rows[i];
    SCOPED_TRACE(standMapPaths(r).back());
    Tgis_PorostniSkupina* group = model.CreateSkupina(r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
    ASSERT_NE(group, nullptr);
    ++groups;
    EXPECT_NEAR(group->GetPlocha(), geosArea(shapes[i]) / 10000, 1e-9);
    EXPECT_EQ(group->GetVymera(), r.vymera);
    auto* multi = As<TMultiAreaElement>(group->GetGeometry());
    EXPECT_EQ(multi ? multi->Count() : 1, GEOSGetNumGeometries_r(geos, shapes[i]));
  }
  EXPECT_EQ(groups, rows.size());
  // Every level above sums its groups exactly as in the navigator's model; stands without
  // an outline have no official area.
  checkAreasByLevel(&model, false);
  DestroyElement(builder);
  DestroyElement(dataModel);
  DestroyElement(areas);
  ClearMessageQueue();
  SetWorld(nullptr);
  delete world;
  SetUserInterface(nullptr);
}

// Rounds half away from zero to a multiple of the single-precision step 10^digit, the
// rounding the balancing works with.
double standMapRound(double x, int digit) {
  const double step = static_cast<float>(std::pow(10.0, digit));
  const double units = std::floor(std::fabs(x) / step + 0.5);
  return std::copysign(units * step, x);
}

// The balancing rule worked out on GEOS areas: shares of the official area in proportion to
// the areas, the rounding difference spread over the six largest parts (earlier parts first
// among equals), what is left of it to the largest.
std::vector<double> standMapShares(const std::vector<double>& areas, double vymera, int digit) {
  const auto rnd = [&](double x) { return standMapRound(x, digit); };
  double total = 0;
  for (double a : areas) total += a;
  std::vector<double> shares;
  std::vector<size_t> largest;
  double fixed = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    shares.push_back(rnd(vymera / total * areas[i]));
    fixed += shares.back();
    auto at =
        std::find_if(largest.begin(), largest.end(), [&](size_t j) { return areas[j] < areas[i]; });
    largest.insert(at, i);
    if (largest.size() > 6) largest.pop_back();
  }
  const double difference = rnd(vymera - fixed);
  if (difference == 0) return shares;
  double sum = 0;
  for (size_t j : largest) sum += areas[j];
  double rest = difference;
  for (size_t j : largest) {
    const double share = rnd(difference / sum * areas[j]);
    shares[j] += share;
    rest -= share;
  }
  if (rest != 0) shares[largest.front()] += rest;
  return shares;
}

TEST_F(StandMapTest, BalancingSharesOutStandAreasOntoGroups) {
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  SetMainThread();
  auto* world = new TWCSWorld;
  world->AttachToApplication();
  SetWorld(world);
  auto* model = new Tgis_ForestModel;
  model->SetAutoCreate(true);
  // Each group part gets its reference point inside it, as a label point would be.
  std::map<Tgis_PorostniSkupina*, size_t> rowOf;
  std::map<std::string, std::vector<size_t>> standRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TStandMapRow& r = rows[i];
    Tgis_PorostniSkupina* group = model->CreateSkupina(r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
    ASSERT_NE(group, nullptr) << i;
    giveGeometry(group, shapes[i], r.vymera);
    rowOf[group] = i;
    standRows[standMapPaths(r)[4]].push_back(i);
    const std::vector<TAreaElement*> parts = standMapParts(group);
    ASSERT_EQ(static_cast<int>(parts.size()), GEOSGetNumGeometries_r(geos, shapes[i])) << i;
    for (size_t p = 0; p < parts.size(); ++p) {
      GEOSGeometry* inside =
          GEOSPointOnSurface_r(geos, GEOSGetGeometryN_r(geos, shapes[i], static_cast<int>(p)));
      double x = 0, y = 0;
      GEOSGeomGetX_r(geos, inside, &x);
      GEOSGeomGetY_r(geos, inside, &y);
      GEOSGeom_destroy_r(geos, inside);
      TAreaElement* part = parts[p];
      // The reference point moves; the polygon stays where it is.
      part->GetRefCoords()->SetX((x - part->GetMinX()) / part->GetWidth());
      part->GetRefCoords()->SetY((y - part->GetMinY()) / part->GetHeight());
      ASSERT_NEAR(part->GetX(), x, 1e-6);
      ASSERT_NEAR(part->GetY(), y, 1e-6);
    }
  }
  // Each stand gets its outline (the union of its groups) with its official area; every
  // seventh stand of at least half a hectare is moved 12 % off it, up and down in turn.
  // The outline's parts carry fixed-area indexes 10, 11, ...
  struct TStandMapStand {
    Tgis_Porost* stand;
    GEOSGeometry* outline;
    double vymera;
    bool moved;
  };
  std::vector<TStandMapStand> stands;
  int picked = 0;
  for (auto& [path, members] : standRows) {
    std::vector<GEOSGeometry*> parts;
    for (size_t i : members) parts.push_back(GEOSGeom_clone_r(geos, shapes[i]));
    GEOSGeometry* all = GEOSGeom_createCollection_r(geos, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    static_cast<unsigned int>(parts.size()));
    GEOSGeometry* outline = GEOSUnaryUnion_r(geos, all);
    GEOSGeom_destroy_r(geos, all);
    Tgis_Porost* stand =
        model
            ->CreateSkupina(rows[members[0]].lhc, rows[members[0]].ls, rows[members[0]].odd,
                            rows[members[0]].dil, rows[members[0]].por, rows[members[0]].psk)
            ->Get_Porost();
    double vymera = rows[members[0]].standVymera;
    const bool moved = vymera >= 0.5 && stands.size() % 7 == 0;
    if (moved) vymera *= picked++ % 2 == 0 ? 1.12 : 0.88;
    giveGeometry(stand, outline, vymera);
    const std::vector<TAreaElement*> own = standMapParts(stand);
    for (size_t p = 0; p < own.size(); ++p) own[p]->SetFixedAreaIndex(static_cast<uint8_t>(10 + p));
    stands.push_back({stand, outline, vymera, moved});
  }
  ASSERT_GE(picked, 4);

  auto* tool = new TVyrovnani_ZAK_DET;
  tool->SetInput(model);
  tool->SetaDigit(-2);
  tool->DoIt();
  ProcessMessages();

  std::set<TElement*> inOE;
  if (auto* oe = As<TRectEntity>(tool->GetOutput()))
    for (int i = 0; i < oe->Count(); ++i) inOE.insert(oe->At(i));
  for (const TStandMapStand& s : stands) {
    SCOPED_TRACE(
        standMapPaths(rows[rowOf[As<Tgis_PorostniSkupina>(s.stand->GetItems()->At(0))]])[4]);
    EXPECT_EQ(inOE.count(s.stand), s.moved ? 1u : 0u);
    // The group parts in walk order with their GEOS polygons.
    std::vector<TAreaElement*> parts;
    std::vector<const GEOSGeometry*> polygons;
    for (int g = 0; g < s.stand->GetItems()->Count(); ++g) {
      auto* group = As<Tgis_PorostniSkupina>(s.stand->GetItems()->At(g));
      ASSERT_EQ(rowOf.count(group), 1u);
      const GEOSGeometry* shape = shapes[rowOf[group]];
      const std::vector<TAreaElement*> own = standMapParts(group);
      for (size_t p = 0; p < own.size(); ++p) {
        parts.push_back(own[p]);
        polygons.push_back(GEOSGetGeometryN_r(geos, shape, static_cast<int>(p)));
      }
    }
    std::vector<double> areas;
    for (const GEOSGeometry* polygon : polygons) areas.push_back(geosArea(polygon));
    const std::vector<double> expected = standMapShares(areas, s.vymera, -2);
    double sum = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
      EXPECT_NEAR(parts[p]->GetFixedArea(), expected[p], 1e-9) << "part " << p;
      sum += parts[p]->GetFixedArea();
      // The index of the outline part the group part lies in.
      int under = -1;
      for (int o = 0; o < GEOSGetNumGeometries_r(geos, s.outline); ++o)
        if (GEOSCovers_r(geos, GEOSGetGeometryN_r(geos, s.outline, o), polygons[p]) == 1) under = o;
      ASSERT_GE(under, 0) << "part " << p;
      EXPECT_EQ(parts[p]->GetFixedAreaIndex(), 10 + under) << "part " << p;
    }
    EXPECT_NEAR(sum, standMapRound(s.vymera, -2), 1e-9);
  }
  for (TStandMapStand& s : stands) GEOSGeom_destroy_r(geos, s.outline);
  DestroyElement(tool);
  DestroyElement(model);
  ClearMessageQueue();
  SetWorld(nullptr);
  delete world;
  SetUserInterface(nullptr);
}

} // namespace
} // namespace kuv
