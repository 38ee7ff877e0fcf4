// The unit geometry tools on the stand map fixture built from its lines and label points: the
// stands' areas from the stand-group lines against the GEOS union of their groups, the connection
// check with nothing missing, the required parameters, and the selection by number; on a small
// forest the connection check's lists of groups under no stand and under two.
#include "forest/unit_geometry.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "exchange/dired_elements.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/stand_dialog.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/small_forest.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "symbology/area_parts.h"
#include "symbology/register_classes.h"
#include "symbology/tests/golden_picture.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The stand map is written to files and read back into a forest model, which gives the border
// lines and stand groups; the detail lines are made from the borders. The model sits in "Data"
// within the world's object model, while the four collections are destroyed in TearDown.
class UnitGeometry : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    RegisterSymbologyClasses(); // the label points of the built areas
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) + "/stand_map.csv");
    files = std::make_unique<TStandMapFiles>(map->Geos, map->Rows, map->Shapes);
    // GTEST_SKIP returns from SetUp at this point, so nothing below is built, and gtest leaves out
    // the test body but still calls TearDown.
    if (!files->Written) GTEST_SKIP() << "ogr2ogr could not write the shapefiles";
    data = new TOwnerEntity;
    // The name matters: the connection check is given no model by these tests and looks for one in
    // "Data".
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    env.World->GetObjectModel()->AddElement(data);
    lines = new TRectEntity;
    groups = new TRectEntity;
    stands = new TAreaCollection;
    // The borders and the label points, as the import scripts read them.
    buildStandMapModel(files->Folder.string(), model, lines, groups);
    // Messages shown while the model was being built are dropped, so the tests can demand an exact
    // list or an empty one.
    env.UI.Shown.clear();
    // The detail lines as DireD lines over the same geometries, as blocks give them.
    detLines = new TPolyLineCollection;
    for (TElement* e : lines->Elements())
      if (auto* f = As<TGeometryElement>(e)) {
        auto* line = new TDiredLineElement;
        line->SetGeometry(f->GetGeometry());
        detLines->AddElement(line);
      }
  }
  void TearDown() override {
    for (TElement* e : std::vector<TElement*>{stands, detLines, lines, groups}) DestroyElement(e);
    // The files were made from the map's context, rows and shapes, so they go before the map.
    files.reset();
    map.reset();
  }
  TCreateLHCGeometry* newTool() {
    auto* tool = As<TCreateLHCGeometry>(CreateElementByClassName("TCreateLHCGeometry"));
    tool->SetLIN_DET(detLines);
    // This collection is where the tool puts its result: it is empty before DoIt and holds the
    // stands afterwards. It belongs to the fixture, so it outlives the tool.
    tool->SetARE_Unit(stands);
    tool->SetForestModel(model);
    tool->SetUnitClassName("Tgis_Porost");
    // The comment becomes the first line of the tool's messages, as the test of the missing
    // parameter shows.
    tool->SetComment("Porosty");
    tool->SetUnitColor(6);
    return tool;
  }

  std::unique_ptr<TStandMapShapes> map;
  std::unique_ptr<TStandMapFiles> files;
  TOwnerEntity* data = nullptr;
  Tgis_ForestModel* model = nullptr;
  TRectEntity* lines = nullptr;
  TPolyLineCollection* detLines = nullptr;
  TRectEntity* groups = nullptr;
  TAreaCollection* stands = nullptr;
};

TEST_F(UnitGeometry, StandAreasAreTheUnionsOfTheirGroups) {
  TCreateLHCGeometry* tool = newTool();
  // With the finishing message switched off, a run without trouble must show nothing at all, which
  // is checked below.
  tool->SetWithoutFinishPrompt(true);
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_TRUE(env.UI.Shown.empty());
  // GEOS: the union of the groups of each stand.
  std::map<std::string, std::vector<GEOSGeometry*>> byStand;
  for (size_t i = 0; i < map->Rows.size(); ++i) {
    const TStandMapRow& r = map->Rows[i];
    // Clones are collected because the collection built from them later takes them over, while the
    // originals must stay with the map.
    byStand[standMapPaths(r)[4]].push_back(GEOSGeom_clone_r(map->Geos, map->Shapes[i]));
  }
  int checked = 0;
  for (TElement* e : stands->Elements()) {
    auto* stand = As<Tgis_Porost>(e);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->FBarva, 6);
    // The key has to be spelt exactly like the fixture's stand path, with the five parts from LHC
    // to the stand's name joined by slashes, or the stand would not be matched.
    const std::string key = std::to_string(stand->GetLHC()) + "/" +
                            std::to_string(stand->GetLS_Kod()) + "/" +
                            std::to_string(stand->GetOddeleni()) + "/" +
                            std::string(1, stand->GetDilec()) + "/" + stand->GetName();
    std::vector<GEOSGeometry*> parts;
    for (auto& [path, shapes] : byStand)
      if (path == key) parts = shapes;
    // A stand whose key is not in the fixture, or was already used, is passed over. The count and
    // the empty map demanded after the loop keep this from hiding a general mismatch.
    if (parts.empty()) continue;
    GEOSGeometry* all = GEOSGeom_createCollection_r(map->Geos, GEOS_GEOMETRYCOLLECTION,
                                                    parts.data(), unsigned(parts.size()));
    GEOSGeometry* uni = GEOSUnaryUnion_r(map->Geos, all);
    auto* own = As<TAreaElement>(stand->GetGeometry());
    ASSERT_NE(own, nullptr) << key;
    // The absolute value makes the comparison independent of the direction in which the ring runs.
    EXPECT_NEAR(std::fabs(own->GetArea()), map->Area(uni), 1e-4) << key;
    GEOSGeom_destroy_r(map->Geos, uni);
    GEOSGeom_destroy_r(map->Geos, all);
    // Destroying the collection has freed the clones, so their entry must go as well. Otherwise
    // the cleanup at the end would free them a second time.
    byStand.erase(key);
    ++checked;
  }
  EXPECT_GT(checked, 50);
  // This is the opposite direction of the check: no stand known from the fixture may be left
  // without an area made by the tool.
  EXPECT_TRUE(byStand.empty()) << byStand.size() << " stands not matched, first "
                               << (byStand.empty() ? "" : byStand.begin()->first);
  for (auto& [path, shapes] : byStand)
    for (GEOSGeometry* g : shapes) GEOSGeom_destroy_r(map->Geos, g);
  DestroyElement(tool);
}

TEST_F(UnitGeometry, TheConnectionCheckFindsEveryGroupUnderItsStand) {
  TCreateLHCGeometry* geometry = newTool();
  geometry->SetWithoutFinishPrompt(true);
  // The stands need their areas before the check can find which one lies under a group, so the
  // geometry tool has to run first.
  geometry->DoIt();
  DestroyElement(geometry);
  auto* check = As<TCheckForestConnection>(CreateElementByClassName("TCheckForestConnection"));
  check->SetDetLayer(groups);
  check->DoIt();
  auto* result = As<TEntity>(check->GetOutput());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetName(), "Chyby propojení DETailu na ZAK");
  // The first child of the result lists groups with no stand under some part, the second those
  // that lie in several stands.
  EXPECT_EQ(As<TEntity>(result->At(0))->Count(), 0) << "no group without a stand";
  EXPECT_EQ(As<TEntity>(result->At(1))->Count(), 0) << "no group in several stands";
  ASSERT_FALSE(env.UI.Shown.empty());
  EXPECT_EQ(env.UI.Shown.back().text, "Hotovo, " + std::to_string(groups->Count()) +
                                          " ploch aktualizováno, 0 porostů nenalezeno, 0por.sk "
                                          "ve více porostech");
  DestroyElement(check);
}

TEST_F(UnitGeometry, MissingParametersAreNamedAndChangeNothing) {
  auto* tool = As<TCreateLHCGeometry>(CreateElementByClassName("TCreateLHCGeometry"));
  tool->SetComment("Porosty");
  tool->DoIt();
  // Only the comment is set, so the tool stops at its missing model with error 4 and exactly one
  // message, in which the comment and the reason are separated by a line break.
  EXPECT_EQ(tool->GetError(), 4);
  ASSERT_EQ(env.UI.Shown.size(), 1u);
  EXPECT_EQ(env.UI.Shown[0].text, "Porosty\r\nPovinný parametr Model LHC chybí");
  DestroyElement(tool);
}

TEST_F(UnitGeometry, GroupsAreSelectedByTheirLeadingNumber) {
  auto* select =
      As<TSelectPorostniSkupinaNumber>(CreateElementByClassName("TSelectPorostniSkupinaNumber"));
  // One limit is set through its property name as text and the other through its setter, so both
  // ways are exercised. With 1 and 1 only groups numbered 1 remain.
  select->SetPropertyStringByName("Min", "1");
  select->SetMax(1);
  select->SetInput(groups);
  select->DoIt();
  auto* out = As<TEntity>(select->GetOutput());
  ASSERT_NE(out, nullptr);
  // The expected number is counted independently over the same input. That it is above zero keeps
  // two empty results from passing as equal.
  int expected = 0;
  for (TElement* e : groups->Elements())
    if (auto* g = As<Tgis_PorostniSkupina>(e); g && StandGroupNumber(g->GetSkupina()) == 1)
      ++expected;
  EXPECT_EQ(out->Count(), expected);
  EXPECT_GT(expected, 0);
  DestroyElement(out);
  DestroyElement(select);
}

// The stands drawn headless: each filled with a colour of its own, then the outlines of their
// areas in one line colour. The picture is the reviewed one; away from the borders every
// stand shows its fill, on the borders between stands the line colour, and on the lines
// between groups of one stand no line.
TEST_F(UnitGeometry, StandsAndTheirBordersDrawnHeadless) {
  TCreateLHCGeometry* tool = newTool();
  tool->SetWithoutFinishPrompt(true);
  tool->DoIt();
  DestroyElement(tool);
  ASSERT_GT(stands->Count(), 50);
  const TColor palette[] = {0x9FE2BF, 0x7FD4FF, 0xC6A3F5, 0x8CC8A0, 0xB4E6F0, 0xA0B4E6};
  // This colour is not in the palette, so finding it in the picture means a line and not a fill.
  const TColor lineColour = 0x5A1E00;
  TBitmap picture(480, 360);
  picture.Clear(clWhite);
  auto* device = new TBitmapDevice;
  device->SetBitmap(&picture);
  double x0, y0, x1, y1;
  lines->GetExtent(x0, y0, x1, y1);
  // The view is the extent of the border lines with 5 units of margin on each side, so the
  // outermost borders do not fall on the picture's edge.
  device->GetProjection()->SetModelView({x0 - 5, y0 - 5, x1 + 5, y1 + 5});
  device->GetProjection()->SetCLipModelView(device->GetProjection()->GetModelView());
  // Each part of a stand's area as a plain area: filled with the holes left out, then the
  // outline of the part and of its holes.
  TPen noPen;
  // No outline is drawn in the first pass; with the clear pen the areas are only filled.
  noPen.Style = psClear;
  device->SetPen(noPen);
  for (int k = 0; k < stands->Count(); ++k) {
    TBrush brush;
    // The colour follows the stand's index, so the eighth stand, k = 7, gets entry 1. The pixel
    // check further down uses the same k % 6, so the order of the stands must not change in
    // between.
    brush.Color = palette[k % 6];
    device->SetBrush(brush);
    forEachArea(As<Tgis_Porost>(stands->At(k))->GetGeometry(), [&](TAreaElement* part) {
      TPlainArea plain(part);
      device->PolyPolygon(plain.Get());
    });
  }
  TPen linePen;
  linePen.Color = lineColour;
  device->SetPen(linePen);
  TBrush hollow;
  // The outlines come in a second pass over all stands and with an empty brush. Drawn together
  // with the fills, a border could be covered again by the neighbour filled later.
  hollow.Style = bsClear;
  device->SetBrush(hollow);
  for (TElement* e : stands->Elements())
    forEachArea(As<Tgis_Porost>(e)->GetGeometry(), [&](TAreaElement* part) {
      TPlainArea plain(part);
      device->Polygon(plain.Get());
      if (TRectEntity* holes = plain.Get()->GetHoles())
        for (TElement* h : holes->Elements())
          if (auto* hole = As<TAreaElement>(h)) device->Polygon(hole);
    });
  TPageProjection* projection = device->GetProjection();
  test::ExpectGoldenPicture(picture, "stand_map_stands.png");

  // GEOS: each stand's shape as the union of its groups.
  std::map<std::string, std::vector<GEOSGeometry*>> byStand;
  for (size_t i = 0; i < map->Rows.size(); ++i)
    byStand[standMapPaths(map->Rows[i])[4]].push_back(GEOSGeom_clone_r(map->Geos, map->Shapes[i]));
  std::vector<GEOSGeometry*> outlines;
  std::map<std::string, GEOSGeometry*> shapes;
  for (auto& [path, parts] : byStand) {
    GEOSGeometry* all = GEOSGeom_createCollection_r(map->Geos, GEOS_GEOMETRYCOLLECTION,
                                                    parts.data(), unsigned(parts.size()));
    shapes[path] = GEOSUnaryUnion_r(map->Geos, all);
    // Two sets of geometries come out of this loop: the boundaries go to the borders collection,
    // which takes them over, while the unions stay in the map and are freed separately at the end.
    outlines.push_back(GEOSBoundary_r(map->Geos, shapes[path]));
    GEOSGeom_destroy_r(map->Geos, all);
  }
  GEOSGeometry* borders = GEOSGeom_createCollection_r(map->Geos, GEOS_GEOMETRYCOLLECTION,
                                                      outlines.data(), unsigned(outlines.size()));
  // The length of one pixel in map units. The distances below are measured by it, so the margins
  // hold at the scale of this picture.
  const double pixel = projection->GetModelLength(1);
  auto distanceToBorders = [&](double x, double y) {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(map->Geos, x, y);
    double distance = 0;
    GEOSDistance_r(map->Geos, borders, point, &distance);
    GEOSGeom_destroy_r(map->Geos, point);
    return distance;
  };
  // Whether the line colour is at the point's pixel or next to it.
  auto lineNear = [&](double x, double y) {
    // The 3 by 3 block of pixels around the point allows for rounding, which can put the drawn
    // line one pixel beside the computed place.
    const int px = projection->GetPageX(x), py = projection->GetPageY(y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (picture.Pixel(px + dx, py + dy) == lineColour) return true;
    return false;
  };

  int fills = 0;
  for (int k = 0; k < stands->Count(); ++k) {
    auto* stand = As<Tgis_Porost>(stands->At(k));
    const std::string key = std::to_string(stand->GetLHC()) + "/" +
                            std::to_string(stand->GetLS_Kod()) + "/" +
                            std::to_string(stand->GetOddeleni()) + "/" +
                            std::string(1, stand->GetDilec()) + "/" + stand->GetName();
    auto found = shapes.find(key);
    if (found == shapes.end()) continue;
    // GEOS gives a point that lies on the shape itself; a centroid could fall outside a bent stand
    // or into a hole.
    GEOSGeometry* inside = GEOSPointOnSurface_r(map->Geos, found->second);
    double x = 0, y = 0;
    GEOSGeomGetX_r(map->Geos, inside, &x);
    GEOSGeomGetY_r(map->Geos, inside, &y);
    GEOSGeom_destroy_r(map->Geos, inside);
    // Closer than three pixels to a border the line colour could cover the fill, so such narrow
    // stands are left out. The count after the loop makes sure that enough remain.
    if (distanceToBorders(x, y) < 3 * pixel) continue;
    EXPECT_EQ(picture.Pixel(projection->GetPageX(x), projection->GetPageY(y)), palette[k % 6])
        << key;
    ++fills;
  }
  EXPECT_GT(fills, 30);
  int onBorders = 0, inner = 0;
  for (TElement* e : detLines->Elements()) {
    auto* line = As<TPolyElement>(As<TGeometryElement>(e)->GetGeometry());
    T2DCoordinate* a = line->GetCoordElement(0);
    T2DCoordinate* b = line->GetCoordElement(1);
    // The sample is the middle of the line's first segment, away from the end points where other
    // lines join.
    const double x = (a->GetX() + b->GetX()) / 2, y = (a->GetY() + b->GetY()) / 2;
    const double distance = distanceToBorders(x, y);
    // Practically on a stand border, the line must be visible. Beyond three pixels it must not be,
    // because the segment then separates groups of one stand. Distances in between decide nothing
    // and are skipped.
    if (distance < 0.01) {
      EXPECT_TRUE(lineNear(x, y)) << "a border at " << x << " " << y;
      ++onBorders;
    } else if (distance > 3 * pixel) {
      EXPECT_FALSE(lineNear(x, y)) << "a line between groups of one stand at " << x << " " << y;
      ++inner;
    }
  }
  EXPECT_GT(onBorders, 100);
  EXPECT_GT(inner, 5);
  GEOSGeom_destroy_r(map->Geos, borders);
  for (auto& [path, shape] : shapes) GEOSGeom_destroy_r(map->Geos, shape);
  // The picture is a local variable owned by the test, so the device lets go of it before it is
  // destroyed.
  device->SetBitmap(nullptr);
  DestroyElement(device);
}

// The connection check: each stand group of the detail layer moves into the stand under it, or
// with FixPorost into the stand of its own letter in that stand's sub-compartment. Group 7 lies
// under no stand, group 8 partly; group 6 lies under both stands and stays in the first.
TEST_F(SmallForest, ConnectionCheckListsMissingAndMultipleStands) {
  // The two stands adjoin at x = 25: the first spans 0 to 25 and the second 25 to 35. The groups
  // below are placed by these numbers.
  stand1->SetGeometry(rectangle(0, 0, 25, 10));
  stand2->SetGeometry(rectangle(25, 0, 35, 10));
  for (bool fix : {false, true}) {
    SCOPED_TRACE(fix ? "FixPorost" : "the stand under it");
    auto* det = new TAreaCollection;
    data->AddElement(det);
    std::map<std::string, Tgis_PorostniSkupina*> g;
    // All groups start in stand 3 of sub-compartment b, so any other place at the end is the work
    // of the check. The suffix gives the second round names of its own, apart from the groups the
    // first round left in the model.
    for (const char* name : {"5", "6", "7", "8", "9"})
      g[name] = model->CreateSkupina(1, 1, 1, "b", "3", std::string(name) + (fix ? "f" : ""));
    g["5"]->AddGeometry(rectangle(2, 2, 8, 8));
    g["6"]->AddGeometry(rectangle(12, 2, 18, 8));
    g["6"]->AddGeometry(rectangle(27, 2, 33, 8));
    g["7"]->AddGeometry(rectangle(50, 2, 56, 8));
    // The first part of group 8 lies under no stand and the second in stand2. It is therefore
    // listed as missing a stand and still moves to the stand found. Group 9 gets no geometry at
    // all, stays where it was and is in neither list.
    g["8"]->AddGeometry(rectangle(50, 2, 56, 8));
    g["8"]->AddGeometry(rectangle(27, 2, 33, 8));
    for (const char* name : {"5", "6", "7", "8", "9"}) det->AddElement(g[name]);
    // A feature that is not a stand group, lying inside the first stand. It must appear in neither
    // list.
    auto* stray = new TGeometryElement;
    stray->SetGeometry(rectangle(2, 2, 3, 3));
    det->AddElement(stray);
    model->UpdateAllUnits();
    env.UI.Clear();
    auto* check = As<TCheckForestConnection>(CreateElementByClassName("TCheckForestConnection"));
    check->SetDetLayer(det);
    check->SetFixPorost(fix);
    check->DoIt();
    auto* result = As<TEntity>(check->GetOutput());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->Count(), 2);
    // Turns one list of the result into its heading and the names in order, so a single comparison
    // covers heading, contents and order.
    auto names = [&](int list) {
      std::vector<std::string> out;
      auto* entity = As<TEntity>(result->At(list));
      for (int i = 0; i < entity->Count(); ++i) out.push_back(entity->At(i)->GetName());
      return entity->GetName() + ": " + ::testing::PrintToString(out);
    };
    const std::string suffix = fix ? "f" : "";
    EXPECT_EQ(names(0),
              "Pod částí skupiny chybí porost: " +
                  ::testing::PrintToString(std::vector<std::string>{"7" + suffix, "8" + suffix}));
    EXPECT_EQ(names(1), "Skupina ve více porostech: " +
                            ::testing::PrintToString(std::vector<std::string>{"6" + suffix}));
    EXPECT_EQ(env.UI.Texts(),
              std::vector<std::string>{"Hotovo, 6 ploch aktualizováno, 2 porostů nenalezeno, "
                                       "1por.sk ve více porostech"});
    auto path = [&](const char* name) {
      Tgis_Porost* stand = g[name]->Get_Porost();
      return std::to_string(stand->GetOddeleni()) + "/" + std::string(1, stand->GetDilec()) + "/" +
             stand->GetName();
    };
    // With FixPorost the group keeps the stand letter 3 and takes only the sub-compartment from
    // the place: group 5 goes to 1/a/3 instead of 1/a/1, and group 8 to 1/c/3 instead of 1/c/2.
    // Groups 7 and 9 have no stand under them and stay in 1/b/3 both times.
    const std::map<std::string, std::string> expected =
        fix ? std::map<std::string, std::string>{{"5", "1/a/3"},
                                                 {"6", "1/a/3"},
                                                 {"7", "1/b/3"},
                                                 {"8", "1/c/3"},
                                                 {"9", "1/b/3"}}
            : std::map<std::string, std::string>{
                  {"5", "1/a/1"}, {"6", "1/a/1"}, {"7", "1/b/3"}, {"8", "1/c/2"}, {"9", "1/b/3"}};
    for (const auto& [name, where] : expected) EXPECT_EQ(path(name.c_str()), where) << name;
    DestroyElement(check);
  }
}

// Without a detail layer, or without a forest model given or in "Data", the check says so and
// makes no result.
TEST_F(SmallForest, ConnectionCheckNeedsItsLayerAndAModel) {
  auto* det = new TAreaCollection;
  data->AddElement(det);
  // Each case lacks exactly one of the two things, so the message can be tied to it.
  struct Case {
    bool layer, modelInData;
    const char* message;
  } const cases[] = {{false, true, "Není nastavena vrstva ploch DETailu"},
                     {true, false, "Nelze najít Model LHC"}};
  for (const Case& c : cases) {
    // The model is only taken out of "Data", not destroyed, and is put back after the loop so that
    // the fixture ends with the structure it began with.
    if (!c.modelInData) data->RemoveElement(model);
    env.UI.Clear();
    auto* check = As<TCheckForestConnection>(CreateElementByClassName("TCheckForestConnection"));
    if (c.layer) check->SetDetLayer(det);
    check->DoIt();
    EXPECT_EQ(env.UI.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(check->GetOutput(), nullptr);
    // Besides the missing output, the check must not have kept a partly built result as a child.
    EXPECT_EQ(check->Count(), 0);
    DestroyElement(check);
  }
  data->AddElement(model);
}

} // namespace
} // namespace kuv
