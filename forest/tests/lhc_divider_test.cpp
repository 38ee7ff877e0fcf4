// The district divider on a small map of four stand groups over two districts: what each
// district's work layers hold while its export script runs, shared border lines in both, the
// district layers never, the brake, the selection by district code, and the refusals.
#include "forest/lhc_divider.h"

#include "exchange/dired_elements.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/model_from_layer.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "symbology/register_classes.h"

#include <geos_c.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The new line is a raw pointer with no owner yet, so the caller has to hand it on, as to a
// feature or to the entity of border lines. Its two vertices keep the given direction, which
// label() later ignores.
TPolyLineElement* segment(double x0, double y0, double x1, double y1) {
  auto* line = new TPolyLineElement;
  line->AddXY(x0, y0);
  line->AddXY(x1, y1);
  return line;
}

// The corners run counterclockwise from the lower left and the first is not repeated at the end,
// so square(0, 0, 100, 100) has four vertices.
TAreaElement* square(double x0, double y0, double x1, double y1) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) area->AddXY(x, y);
  return area;
}

// An empty name leaves the feature's own name untouched. The border lines rely on it: without a
// name, label() identifies them by their ends.
template <class Feature> Feature* feature(TGeometry* geometry, const std::string& name = "") {
  auto* f = new Feature;
  f->SetGeometry(geometry);
  if (!name.empty()) f->SetName(name);
  return f;
}

// The element is created by its class name, so the class has to be registered beforehand. The
// layer is added to the given source, and the returned pointer only serves to fill it.
TEntity* layer(TEntity* source, const char* cls, const char* name) {
  TElement* l = CreateElementByClassName(cls);
  l->SetName(name);
  source->AddElement(l);
  return As<TEntity>(l);
}

// A feature's name, or for an unnamed line its ends as "x0,y0-x1,y1".
std::string label(TElement* e) {
  // A name equal to the class name counts as no name.
  if (!e->GetName().empty() && e->GetName() != e->ClassName()) return e->GetName();
  auto* f = As<TGeometryElement>(e);
  double x0, y0, x1, y1;
  // The extent puts the smaller coordinates first whatever the line's direction. A segment drawn
  // from 90,90 to 10,90 is therefore labelled "10,90-90,90", and the expected sets need only one
  // spelling for each line. An unnamed element must have a geometry here.
  f->GetGeometry()->GetExtent(x0, y0, x1, y1);
  auto n = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
  return n(x0) + "," + n(y0) + "-" + n(x1) + "," + n(y1);
}

// What a district's work layers held when its script ran.
using TSnapshot = std::map<std::string, std::set<std::string>>;

// The main tool of the test: takes the export script's message 113 and notes the divider's
// work layers, ActualName and FullBlockName at that moment.
class TExportSpy : public TTechnology {
public:
  // The snapshot has to be taken inside this call, because the work layers are gone once DoIt()
  // returns. Every message is marked as handled, also those that are then ignored.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    handled = true;
    auto* text = dynamic_cast<TNelpaTextMessage*>(message);
    // The cast of a null message gives null, so it may stand before this check. Messages are also
    // ignored until the fixture has set Divider.
    if (!message || message->GetMessage() != tm_Run || !text || !Divider) return;
    Scripts.push_back(text->GetText());
    TSnapshot snapshot;
    TEntity* work = Divider->GetWorkEntity();
    for (int l = 0; l < work->Count(); ++l) {
      auto* workLayer = As<TEntity>(work->At(l));
      // The index operator makes an entry even for a layer with no features. The tests can then
      // tell an empty work layer, which at() finds, from one that does not exist, for which at()
      // throws. Being a set, the entry keeps neither order nor repetitions.
      std::set<std::string>& names = snapshot[workLayer->GetName()];
      for (int i = 0; i < workLayer->Count(); ++i) names.insert(label(workLayer->At(i)));
    }
    // The four vectors grow together, one entry for each script run, so the same index in all of
    // them means the same district.
    Districts.push_back(Divider->GetActualName());
    Blocks.push_back(Divider->GetFullBlockName());
    Snapshots.push_back(snapshot);
  }
  TLHCDivider* Divider = nullptr;
  std::vector<std::string> Scripts, Districts, Blocks;
  std::vector<TSnapshot> Snapshots;
};

// Four stand groups A, B, C, E of 50 x 100 m side by side from x 0 to 200, built from their
// shared border lines; districts "1" over x 0..100, "2" over 100..200 and "3" over 200..300.
class LHCDivider : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/kuv_divider_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    std::filesystem::create_directories(folder / "src");
    std::filesystem::create_directories(folder / "dst");
    source = new TOwnerEntity;
    work = new TOwnerEntity;
    frames = new TOwnerEntity;
    spy = new TExportSpy;
    world.World->SetMainTool(spy);

    // The border lines and the areas made of them.
    auto* raw = new TRectEntity;
    // The horizontal borders are cut every 50 m so that they meet the vertical ones at their ends.
    // With the five vertical lines below this gives 4 + 4 + 5 = 13 lines around four areas.
    for (double x : {0.0, 50.0, 100.0, 150.0}) {
      raw->AddAndUpdateRect(segment(x, 0, x + 50, 0));
      raw->AddAndUpdateRect(segment(x, 100, x + 50, 100));
    }
    // The inner lines at 50, 100 and 150 are added once and bound the areas on both sides. The one
    // at 100 is also the limit between districts 1 and 2.
    for (double x : {0.0, 50.0, 100.0, 150.0, 200.0}) raw->AddAndUpdateRect(segment(x, 0, x, 100));
    auto* builder = new TCreateAreasFromLinesTool;
    builder->SetInput(raw);
    builder->DoIt();
    auto* built = As<TEntity>(builder->GetOutput());
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->Count(), 4);
    TEntity* areDet = layer(source, "TAreaCollection", "ARE_DET");
    TEntity* linDet = layer(source, "TPolyLineCollection", "LIN_DET");
    const char* names[] = {"A", "B", "C", "E"};
    for (int i = 0; i < built->Count(); ++i) {
      auto* area = As<TAreaElement>(built->At(i));
      // The slot comes from the area's position, so the order in which the builder returns the
      // areas does not matter. Adding 0.5 before the cut to int rounds to the nearest: MinX 100
      // gives 2.5, so slot 2 and the name "C".
      const int slot = static_cast<int>(area->GetMinX() / 50 + 0.5);
      // The reference point is set to the middle of the area, because it decides the district when
      // selecting by location: A gets 25,50 in district 1 and E gets 175,50 in district 2.
      area->SetAbsRef(area->GetMinX() + 25, 50);
      auto* group = feature<TDiredAreaElement>(area, names[slot]);
      group->SetProperties(CreateElementByClassName("TDynamicProperties"));
      // The stand-group areas name their district; E names district 1 though it lies in 2.
      group->GetProperties()->SetPropertyStringByName("LS_KOD", slot < 2 || slot == 3 ? "1" : "2");
      areDet->AddElement(group);
    }
    for (int i = 0; i < raw->Count(); ++i)
      linDet->AddElement(feature<TDiredLineElement>(As<TGeometry>(raw->At(i))));
    // The line features use the same geometries as this entity, so it is kept for TearDown, which
    // destroys it after the source layers.
    lines = raw;
    // The output is detached first, so the builder and the entity of built areas are destroyed one
    // by one. The areas themselves are still in use by the ARE_DET features.
    builder->SetOutput(nullptr);
    DestroyElement(builder);
    DestroyElement(built);

    TEntity* road = layer(source, "TPolyLineCollection", "LIN_CES");
    // The road crosses the limit at x = 100 and is expected in both districts. The line after it
    // runs at y = 150, above all the districts, and is expected in none.
    road->AddElement(feature<TDiredLineElement>(segment(90, 50, 110, 50), "road"));
    road->AddElement(feature<TDiredLineElement>(segment(120, 150, 180, 150), "outside"));
    TEntity* points = layer(source, "TPointCollection", "BOD");
    auto* p1 = new TPointElement;
    p1->SetMinX(10);
    p1->SetMinY(10);
    auto* p2 = new TPointElement;
    p2->SetMinX(160);
    p2->SetMinY(10);
    points->AddElement(feature<TDiredPointElement>(p1, "p1"));
    points->AddElement(feature<TDiredPointElement>(p2, "p2"));
    TEntity* linRev = layer(source, "TPolyLineCollection", "LIN_REV");
    // This line lies right on the limit of districts 1 and 2, and the ARE_REV areas coincide with
    // the districts. Their absence from the work layers thus comes from the layer they are in and
    // not from their location.
    linRev->AddElement(feature<TDiredLineElement>(segment(100, 0, 100, 100), "border"));
    TEntity* areRev = layer(source, "TAreaCollection", "ARE_REV");
    for (int d = 0; d < 3; ++d) {
      const std::string name = std::to_string(d + 1);
      areRev->AddElement(feature<TDiredAreaElement>(square(d * 100, 0, d * 100 + 100, 100), name));
      // The divider takes its districts from these separate areas, in this order, and not from the
      // ARE_REV layer. District 3 contains no stand group and shows what happens with an empty or
      // braked district.
      frames->AddElement(feature<TDiredAreaElement>(square(d * 100, 0, d * 100 + 100, 100), name));
    }

    divider = As<TLHCDivider>(CreateElementByClassName("TLHCDivider"));
    ASSERT_NE(divider, nullptr);
    spy->Divider = divider;
    divider->SetSourceDirectory((folder / "src").string());
    divider->SetDestinationDirectory((folder / "dst").string());
    divider->SetExportScript("KUV\\Export\\Revir.pex");
    divider->SetFrameAreas(frames);
    divider->SetSourceEntity(source);
    divider->SetWorkEntity(work);
    divider->SetBlockName("DET.BLK");
  }
  void TearDown() override {
    // The divider goes first because it was given the work, frame and source entities. The border
    // lines go last, after the features built over them.
    DestroyElement(divider);
    for (TElement* e : std::vector<TElement*>{work, frames, source, lines}) DestroyElement(e);
    world.World->SetMainTool(nullptr);
    std::filesystem::remove_all(folder);
  }
  // Searches the source layers, not the work layers. The result is null both for a missing layer
  // and for a missing feature.
  TElement* findIn(const char* layerName, const std::string& name) {
    auto* l = As<TEntity>(source->FindElementName(layerName));
    for (int i = 0; l && i < l->Count(); ++i)
      if (label(l->At(i)) == name) return l->At(i);
    return nullptr;
  }

  TForestTestWorld world;
  std::filesystem::path folder;
  TEntity *source = nullptr, *work = nullptr, *frames = nullptr, *lines = nullptr;
  TExportSpy* spy = nullptr;
  TLHCDivider* divider = nullptr;
};

using Names = std::set<std::string>;

TEST_F(LHCDivider, EachDistrictHoldsItsFeaturesWhileItsScriptRuns) {
  divider->SetBrzda(2);
  divider->DoIt();
  EXPECT_EQ(divider->GetError(), 0);
  EXPECT_TRUE(world.UI.Shown.empty());
  // Three districts are on offer, so the third is left out by the brake alone. The assertion is
  // fatal because the lines below index the first two entries.
  ASSERT_EQ(spy->Districts, (std::vector<std::string>{"1", "2"})) << "the brake stops at two";
  EXPECT_EQ(spy->Scripts,
            (std::vector<std::string>{"KUV\\Export\\Revir.pex", "KUV\\Export\\Revir.pex"}));
  const std::string dst = (folder / "dst").string();
  // The parts are joined with backslashes even though the destination folder here is a path with
  // forward slashes.
  EXPECT_EQ(spy->Blocks[0], dst + "\\1\\DET.BLK");
  EXPECT_EQ(spy->Blocks[1], dst + "\\2\\DET.BLK");

  const TSnapshot& first = spy->Snapshots[0];
  EXPECT_EQ(first.at("ARE_DET"), (Names{"A", "B"}));
  // Each district gets 7 of the 13 lines: two below, two above and three vertical. The sum is 14
  // because the line at x = 100 is counted twice.
  EXPECT_EQ(first.at("LIN_DET"), (Names{"0,0-50,0", "50,0-100,0", "0,100-50,100", "50,100-100,100",
                                        "0,0-0,100", "50,0-50,100", "100,0-100,100"}));
  EXPECT_EQ(first.at("LIN_CES"), (Names{"road"}));
  EXPECT_EQ(first.at("BOD"), (Names{"p1"}));
  EXPECT_TRUE(first.at("LIN_REV").empty());
  EXPECT_TRUE(first.at("ARE_REV").empty());
  const TSnapshot& second = spy->Snapshots[1];
  EXPECT_EQ(second.at("ARE_DET"), (Names{"C", "E"}));
  EXPECT_EQ(second.at("LIN_DET"),
            (Names{"100,0-150,0", "150,0-200,0", "100,100-150,100", "150,100-200,100",
                   "100,0-100,100", "150,0-150,100", "200,0-200,100"}))
      << "the line between B and C in both districts";
  EXPECT_EQ(second.at("LIN_CES"), (Names{"road"}));
  EXPECT_EQ(second.at("BOD"), (Names{"p2"}));
  EXPECT_TRUE(second.at("ARE_REV").empty());

  // Afterwards the work layers are gone and the features stay where they were.
  EXPECT_EQ(work->Count(), 0);
  for (const char* name : {"A", "B", "C", "E"}) {
    TElement* group = findIn("ARE_DET", name);
    ASSERT_NE(group, nullptr) << name;
    // One owner means that only the source layer still holds the group: the work layer let go of
    // it without destroying it.
    EXPECT_EQ(group->GetOwnersCount(), 1) << name;
  }
}

TEST_F(LHCDivider, StandGroupsByDistrictCodeAndTheirLinesByThem) {
  divider->SetARE_DET_By_LS_KOD(true);
  divider->DoIt();
  // No brake is set here, so all three districts run, including the third, which has no group.
  ASSERT_EQ(spy->Districts, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(spy->Snapshots[0].at("ARE_DET"), (Names{"A", "B", "E"}))
      << "E names district 1 though it lies in 2";
  EXPECT_EQ(spy->Snapshots[1].at("ARE_DET"), (Names{"C"}));
  // E's lines lie outside district 1's extent: none is taken there.
  EXPECT_TRUE(spy->Snapshots[0].at("LIN_DET").count("150,0-150,100") == 0);
  // This line is also the eastern border of C, which is in district 2, so it is taken there
  // although E went elsewhere.
  EXPECT_TRUE(spy->Snapshots[1].at("LIN_DET").count("150,0-150,100") == 1);
  EXPECT_TRUE(spy->Snapshots[1].at("LIN_DET").count("200,0-200,100") == 0)
      << "E's eastern border bounds nothing taken into district 2";
  EXPECT_TRUE(spy->Snapshots[2].at("ARE_DET").empty());
}

// The stand groups as a forest plan's import gives them, units of the forest model over the same
// areas instead of DireD areas: their border lines go with them just the same.
TEST_F(LHCDivider, LinesGoWithTheForestModelsStandGroups) {
  auto* areDet = As<TEntity>(source->FindElementName("ARE_DET"));
  // A copy of the list is needed because the loop adds to the layer and frees from it while going
  // through the elements.
  const std::vector<TElement*> dired(areDet->Elements().begin(), areDet->Elements().end());
  for (TElement* e : dired) {
    auto* area = As<TGeometryElement>(e);
    auto* unit = As<TGeometryElement>(CreateElementByClassName("Tgis_PorostniSkupina"));
    ASSERT_NE(unit, nullptr);
    unit->SetName(area->GetName());
    // The unit takes over the area before the old feature is freed below, so the geometry is never
    // left without a holder. The units get no LS_KOD, and the districts are chosen by location.
    unit->SetGeometry(area->GetGeometry());
    areDet->AddElement(unit);
    areDet->FreeElement(area);
  }
  divider->SetBrzda(2);
  divider->DoIt();
  ASSERT_EQ(spy->Snapshots.size(), 2u);
  EXPECT_EQ(spy->Snapshots[0].at("ARE_DET"), (Names{"A", "B"}));
  EXPECT_EQ(spy->Snapshots[0].at("LIN_DET"),
            (Names{"0,0-50,0", "50,0-100,0", "0,100-50,100", "50,100-100,100", "0,0-0,100",
                   "50,0-50,100", "100,0-100,100"}));
  EXPECT_EQ(spy->Snapshots[1].at("LIN_DET").count("100,0-100,100"), 1u)
      << "the line between B and C in both districts";
}

// A stand group around a clearing that is no group: the lines around the clearing bound the group
// through its hole and go with it.
TEST_F(LHCDivider, LinesAroundAHoleGoWithTheGroupAroundIt) {
  // The stand groups and lines from SetUp are dropped, but the fixture's own entity of border
  // lines stays for TearDown. The lines made here are local and are destroyed at the end of the
  // test.
  source->FreeAll();
  auto* raw = new TRectEntity;
  // Each row is x0, y0, x1, y1 of a square ring. Both rings lie well inside district 1, which
  // spans 0 to 100.
  const double rings[2][4] = {{10, 10, 90, 90}, {40, 40, 60, 60}};
  for (const auto& r : rings) {
    raw->AddAndUpdateRect(segment(r[0], r[1], r[2], r[1]));
    raw->AddAndUpdateRect(segment(r[2], r[1], r[2], r[3]));
    raw->AddAndUpdateRect(segment(r[2], r[3], r[0], r[3]));
    raw->AddAndUpdateRect(segment(r[0], r[3], r[0], r[1]));
  }
  auto* builder = new TCreateAreasFromLinesTool;
  builder->SetInput(raw);
  builder->DoIt();
  auto* built = As<TEntity>(builder->GetOutput());
  ASSERT_NE(built, nullptr);
  TEntity* areDet = layer(source, "TAreaCollection", "ARE_DET");
  TEntity* linDet = layer(source, "TPolyLineCollection", "LIN_DET");
  for (int i = 0; i < built->Count(); ++i) {
    auto* area = As<TAreaElement>(built->At(i));
    // The builder makes an area of the clearing too. Its MinX is 40 and it is skipped, while the
    // group around it starts at 10.
    if (!area || area->GetMinX() > 20) continue; // the clearing
    ASSERT_NE(area->GetHoles(), nullptr);
    // The point has to lie in the ring itself, between x 10 and 40. The middle of the square,
    // 50,50, would fall into the clearing.
    area->SetAbsRef(20, 50);
    areDet->AddElement(feature<TDiredAreaElement>(area, "A"));
  }
  for (int i = 0; i < raw->Count(); ++i)
    linDet->AddElement(feature<TDiredLineElement>(As<TGeometry>(raw->At(i))));
  builder->SetOutput(nullptr);
  DestroyElement(builder);
  DestroyElement(built);

  divider->SetBrzda(1);
  divider->DoIt();
  ASSERT_EQ(spy->Snapshots.size(), 1u);
  EXPECT_EQ(spy->Snapshots[0].at("ARE_DET"), (Names{"A"}));
  // Four lines of the outer ring and four around the clearing, all of them within the district's
  // extent.
  EXPECT_EQ(spy->Snapshots[0].at("LIN_DET"),
            (Names{"10,10-90,10", "90,10-90,90", "10,90-90,90", "10,10-10,90", "40,40-60,40",
                   "60,40-60,60", "40,60-60,60", "40,40-40,60"}));
  // The features are freed before the entity that holds the lines they were built over.
  source->FreeAll();
  DestroyElement(raw);
}

TEST_F(LHCDivider, LinesBeforeTheirAreasGoByLocation) {
  // LIN_DET first: its lines are taken where they meet the district.
  TElement* areas = source->FindElementName("ARE_DET");
  // Taking the layer out and adding it again moves it to the end, behind LIN_DET. When the lines
  // are handled, no stand group of the district has been taken yet to pick them by.
  source->RemoveElement(areas);
  source->AddElement(areas);
  divider->SetBrzda(1);
  divider->DoIt();
  ASSERT_EQ(spy->Snapshots.size(), 1u);
  const Names& taken = spy->Snapshots[0].at("LIN_DET");
  // The line between A and B runs through the inside of district 1, with its midpoint at 50,50, so
  // location alone is enough for it.
  EXPECT_TRUE(taken.count("50,0-50,100"));
  EXPECT_FALSE(taken.count("0,0-50,0"))
      << "on the district's outline: no vertex or midpoint inside, unlike by its areas";
  EXPECT_FALSE(taken.count("150,0-150,100"));
}

TEST_F(LHCDivider, RefusalsAndReports) {
  struct Case {
    const char* what;
    std::string sourceDir, destinationDir;
    bool frames;
    std::string message;
    int32_t error;
  } cases[] = {
      {"missing source folder", (folder / "none").string(), (folder / "dst").string(), true,
       "Zdrojová složka: " + (folder / "none").string() + " nenalezena!!!", 1},
      {"missing destination folder", (folder / "src").string(), (folder / "gone").string(), true,
       "Cílová složka: " + (folder / "gone").string() + " nenalezena!!!", 1},
      {"no destination", (folder / "src").string(), "", true,
       "Dělení LHC po revírech: chybí DestinationDirectory", 2},
      {"no district areas", (folder / "src").string(), (folder / "dst").string(), false,
       "Dělení LHC po revírech: chybí FrameAreas", 2},
  };
  // The same divider runs all the cases, so the messages are cleared and all three inputs set
  // again in each pass. A refusal gives exactly one message and no script run, with error 1 for a
  // folder that is not found and 2 for an input that is not set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.UI.Shown.clear();
    divider->SetSourceDirectory(c.sourceDir);
    divider->SetDestinationDirectory(c.destinationDir);
    divider->SetFrameAreas(c.frames ? frames : nullptr);
    divider->DoIt();
    EXPECT_EQ(divider->GetError(), c.error);
    ASSERT_EQ(world.UI.Shown.size(), 1u);
    EXPECT_EQ(world.UI.Shown[0].text, c.message);
    EXPECT_TRUE(spy->Scripts.empty());
  }

  // A district name that would leave the destination folder is refused; the others go on.
  divider->SetSourceDirectory((folder / "src").string());
  divider->SetDestinationDirectory((folder / "dst").string());
  divider->SetFrameAreas(frames);
  // The district name becomes a folder in the block's path. The first name would climb out of the
  // destination with "..", the second contains a separator.
  frames->At(0)->SetName("..\\..\\x");
  frames->At(1)->SetName("a/b");
  world.UI.Shown.clear();
  divider->DoIt();
  EXPECT_EQ(divider->GetError(), 3);
  EXPECT_EQ(spy->Districts, (std::vector<std::string>{"3"}));
  // One message for each refused district, in the order of the frame areas, so the first one names
  // the first district.
  ASSERT_EQ(world.UI.Shown.size(), 2u);
  EXPECT_NE(world.UI.Shown[0].text.find("..\\..\\x"), std::string::npos);
  EXPECT_EQ(work->Count(), 0);
}

TEST_F(LHCDivider, FullBlockNameJoinsItsPartsWithOneBackslash) {
  // The backslash is added only where the part before it does not already end with one, whether
  // that is the destination or the district name.
  const struct {
    const char* destination;
    const char* district;
    const char* block;
    const char* expected;
  } cases[] = {{"D:\\Bloky", "4", "DET.BLK", "D:\\Bloky\\4\\DET.BLK"},
               {"D:\\Bloky\\", "4", "DET.BLK", "D:\\Bloky\\4\\DET.BLK"},
               {"D:\\Bloky", "4\\", "DET.BLK", "D:\\Bloky\\4\\DET.BLK"}};
  for (const auto& c : cases) {
    divider->SetDestinationDirectory(c.destination);
    divider->SetActualName(c.district);
    divider->SetBlockName(c.block);
    // The value is read by its property name, without running the divider, so it follows from the
    // three values just set.
    EXPECT_EQ(divider->GetPropertyStringByName("FullBlockName"), c.expected);
  }
}

// The divider on the realistic stand map, built from its lines and label points, split by two
// district areas at the middle of the map: each district holds what GEOS predicts.
class LHCDividerOnTheStandMap : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSymbologyClasses(); // the label points of the built areas
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) + "/stand_map.csv");
    files = std::make_unique<TStandMapFiles>(map->Geos, map->Rows, map->Shapes);
    // The skip leaves SetUp here, but TearDown still runs. The pointers set further down are then
    // null, which is why TearDown checks them.
    if (!files->Written) GTEST_SKIP() << "ogr2ogr could not write the shapefiles";
    auto* data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    env.World->GetObjectModel()->AddElement(data);
    lines = new TRectEntity;
    groups = new TRectEntity;
    buildStandMapModel(files->Folder.string(), model, lines, groups);
    // Messages shown while the model was being built are dropped.
    env.UI.Shown.clear();

    // The source layers as a block gives them: the stand groups' areas and the border lines
    // as DireD features over the same geometries.
    source = new TOwnerEntity;
    work = new TOwnerEntity;
    frames = new TOwnerEntity;
    TEntity* areDet = layer(source, "TAreaCollection", "ARE_DET");
    TEntity* linDet = layer(source, "TPolyLineCollection", "LIN_DET");
    for (size_t i = 0; i < map->Rows.size(); ++i) {
      const TStandMapRow& r = map->Rows[i];
      Tgis_PorostniSkupina* group = forestGroupAt(model, r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
      if (!group || !group->GetGeometry()) continue;
      auto* feature = new TDiredAreaElement;
      feature->SetGeometry(group->GetGeometry());
      // The name is the row's index in the map, not a running count, because rows without a group
      // or geometry are skipped. The test turns it back into an index to find the row's GEOS
      // shape.
      feature->SetName(std::to_string(i));
      areDet->AddElement(feature);
    }
    for (TElement* e : lines->Elements())
      if (auto* f = As<TGeometryElement>(e))
        linDet->AddElement(
            feature<TDiredLineElement>(f->GetGeometry(), "L" + std::to_string(linDet->Count())));
    // The districts: west and east of the middle of the map, and a third one far away.
    double x0, y0, x1, y1;
    lines->GetExtent(x0, y0, x1, y1);
    middle = (x0 + x1) / 2;
    // The first two districts meet at the middle and reach 10 m past the map on the outer sides,
    // so the map's outer border does not coincide with theirs. The third starts 1000 m further
    // east.
    const double boxes[3][4] = {{x0 - 10, y0 - 10, middle, y1 + 10},
                                {middle, y0 - 10, x1 + 10, y1 + 10},
                                {x1 + 1000, y0, x1 + 2000, y1}};
    for (int d = 0; d < 3; ++d) {
      const double* b = boxes[d];
      frames->AddElement(
          feature<TDiredAreaElement>(square(b[0], b[1], b[2], b[3]), std::to_string(d + 1)));
      // The same rectangle is kept for GEOS at the same index, so the prediction does not depend
      // on the divider's own geometry. These handles have to be freed by hand.
      districts.push_back(GEOSGeom_createRectangle_r(map->Geos, b[0], b[1], b[2], b[3]));
    }
    spy = new TExportSpy;
    env.World->SetMainTool(spy);
    divider = As<TLHCDivider>(CreateElementByClassName("TLHCDivider"));
    spy->Divider = divider;
    divider->SetSourceDirectory(files->Folder.string());
    divider->SetDestinationDirectory(files->Folder.string());
    divider->SetExportScript("KUV\\Export\\Revir.pex");
    divider->SetFrameAreas(frames);
    divider->SetSourceEntity(source);
    divider->SetWorkEntity(work);
  }
  void TearDown() override {
    if (divider) DestroyElement(divider);
    for (TElement* e : std::vector<TElement*>{work, frames, source, lines, groups})
      if (e) DestroyElement(e);
    // The GEOS context belongs to the map, so the rectangles are destroyed while it still exists
    // and the map is released last.
    for (GEOSGeometry* g : districts) GEOSGeom_destroy_r(map->Geos, g);
    env.World->SetMainTool(nullptr);
    files.reset();
    map.reset();
  }
  // GEOS: whether the point lies in the district's rectangle.
  bool inDistrict(int d, double x, double y) const {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(map->Geos, x, y);
    // The comparison with 1 matters because GEOS returns 2 on an error, which would otherwise
    // count as true. A point exactly on the rectangle's edge is not contained, so it would belong
    // to neither district.
    const bool inside = GEOSContains_r(map->Geos, districts[d], point) == 1;
    GEOSGeom_destroy_r(map->Geos, point);
    return inside;
  }

  TForestTestWorld env;
  std::unique_ptr<TStandMapShapes> map;
  std::unique_ptr<TStandMapFiles> files;
  Tgis_ForestModel* model = nullptr;
  TRectEntity *lines = nullptr, *groups = nullptr;
  TEntity *source = nullptr, *work = nullptr, *frames = nullptr;
  std::vector<GEOSGeometry*> districts;
  double middle = 0;
  TExportSpy* spy = nullptr;
  TLHCDivider* divider = nullptr;
};

TEST_F(LHCDividerOnTheStandMap, DistrictsHoldWhatGEOSPredicts) {
  divider->SetBrzda(2);
  divider->DoIt();
  ASSERT_EQ(spy->Districts, (std::vector<std::string>{"1", "2"})) << "the third is braked";
  TEntity* areDet = As<TEntity>(source->FindElementName("ARE_DET"));
  TEntity* linDet = As<TEntity>(source->FindElementName("LIN_DET"));
  // Guards against a comparison of nearly empty sets, which would pass without showing anything.
  ASSERT_GT(areDet->Count(), 50);

  // Areas: by the reference point of the group's area, or of any of its parts.
  std::vector<Names> areas(2);
  for (int d = 0; d < 2; ++d)
    for (TElement* e : areDet->Elements()) {
      TGeometry* g = As<TGeometryElement>(e)->GetGeometry();
      bool in = false;
      // A group of several parts has a reference point for each part, and one of them inside is
      // enough for the district to take the group.
      if (auto* multi = As<TMultiAreaElement>(g)) {
        for (int p = 0; p < multi->Count(); ++p)
          if (auto* part = As<TRectEntity>(multi->At(p)))
            in = in || inDistrict(d, part->GetX(), part->GetY());
      } else {
        in = inDistrict(d, g->GetX(), g->GetY());
      }
      if (in) areas[d].insert(e->GetName());
    }
  EXPECT_EQ(spy->Snapshots[0].at("ARE_DET"), areas[0]);
  EXPECT_EQ(spy->Snapshots[1].at("ARE_DET"), areas[1]);
  size_t total = areas[0].size() + areas[1].size();
  // A group found in neither district lowers the sum and one with parts in both raises it.
  EXPECT_EQ(total, static_cast<size_t>(areDet->Count())) << "every group in one district";

  // Lines: those along the outline of a group taken (GEOS: the middle of a line's first
  // segment on the group's boundary), so the lines between the districts' groups in both;
  // a line whose extent misses the district's is not looked at.
  std::vector<Names> expected(2);
  int shared = 0;
  for (TElement* e : linDet->Elements()) {
    auto* line = As<TPolyElement>(As<TGeometryElement>(e)->GetGeometry());
    TCoordinate* a = line->GetCoordElement(0);
    TCoordinate* b = line->GetCoordElement(1);
    // The middle of a segment is used because the end of a line is a junction, which also touches
    // the outlines of groups that the line does not bound.
    GEOSGeometry* mid = GEOSGeom_createPointFromXY_r(map->Geos, (a->GetX() + b->GetX()) / 2,
                                                     (a->GetY() + b->GetY()) / 2);
    GEOSGeometry* box = GEOSGeom_createRectangle_r(map->Geos, line->GetMinX(), line->GetMinY(),
                                                   line->GetMaxX(), line->GetMaxY());
    bool inBoth = true;
    for (int d = 0; d < 2; ++d) {
      bool bounds = false;
      // Touching counts as intersecting, so a line lying on the limit between the districts is
      // examined for both.
      if (GEOSIntersects_r(map->Geos, box, districts[d]) != 1) {
        inBoth = false;
        continue;
      }
      for (const std::string& name : areas[d]) {
        GEOSGeometry* outline = GEOSBoundary_r(map->Geos, map->Shapes[std::stoul(name)]);
        // The starting value is above the tolerance, so a distance that GEOS did not fill in does
        // not count as a match.
        double distance = 1;
        GEOSDistance_r(map->Geos, outline, mid, &distance);
        GEOSGeom_destroy_r(map->Geos, outline);
        // One centimetre of tolerance absorbs rounding of the computed midpoint. A single group
        // along the line is enough, so the search ends here.
        if (distance < 0.01) {
          bounds = true;
          break;
        }
      }
      if (bounds) expected[d].insert(label(e));
      inBoth = inBoth && bounds;
    }
    // Adds 1 when the line reached both districts and bounds a group taken in each.
    shared += inBoth;
    GEOSGeom_destroy_r(map->Geos, mid);
    GEOSGeom_destroy_r(map->Geos, box);
  }
  EXPECT_EQ(spy->Snapshots[0].at("LIN_DET"), expected[0]);
  EXPECT_EQ(spy->Snapshots[1].at("LIN_DET"), expected[1]);
  EXPECT_GT(shared, 3) << "lines between groups of both districts go to both";
  EXPECT_EQ(work->Count(), 0);
}

} // namespace
} // namespace kuv
