// The stand map fixture (made by make_stand_map.py: a jittered grid of stand groups sharing
// exact borders, islands cut out as holes, stands in two pieces, official areas rounded to
// four decimals) built into a forest model: every unit's area against GEOS, every level the
// sum of the level below, the official areas as the map gives them.
#include "exchange/register_classes.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/geometry_elements.h"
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

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kuv {
namespace {

// One row of the fixture: the group's path, its official area and its polygons as GEOS
// reads them.
struct TStandMapRow {
  int32_t lhc = 0, ls = 0, odd = 0;
  std::string dil, por, psk;
  double vymera = 0, standVymera = 0;
  std::string wkt;
};

// Splits a CSV line whose only quoted field is the first (the WKT).
std::vector<std::string> standMapFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t end = line.find('"', 1);
    fields.push_back(line.substr(1, end - 1));
    pos = end + 2;
  }
  while (pos <= line.size()) {
    const size_t comma = line.find(',', pos);
    const size_t end = comma == std::string::npos ? line.size() : comma;
    fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

std::vector<TStandMapRow> standMapRows() {
  std::ifstream in(std::string(KUV_TEST_DATA) + "/stand_map.csv");
  std::vector<TStandMapRow> rows;
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = standMapFields(line);
    if (f.size() != 9) continue;
    rows.push_back({std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), f[4],
                    f[5], f[6], std::strtod(f[7].c_str(), nullptr),
                    std::strtod(f[8].c_str(), nullptr), f[0]});
  }
  return rows;
}

// The path of a unit: "1/1/3/b/2/1" for a group, its first parts for the units above.
std::vector<std::string> standMapPaths(const TStandMapRow& r) {
  std::vector<std::string> paths{std::to_string(r.lhc)};
  for (const std::string& part : {std::to_string(r.ls), std::to_string(r.odd), r.dil, r.por, r.psk})
    paths.push_back(paths.back() + "/" + part);
  return paths;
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
    rows = standMapRows();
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

} // namespace
} // namespace kuv
