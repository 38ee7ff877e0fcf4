// The ISLH reader on its own (layers, no models): map symbols into layers, coordinates, the
// encodings and references of values, skipped elements, test areas, damaged and empty files, the
// stand-group rule table, and (with a stand of a forest model) the stand-group boundary lines.
#include "exchange/islh_loader.h"

#include "exchange/dired_elements.h"
#include "exchange/islh_models.h"
#include "exchange/tests/cad_test_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/property_sets.h"
#include "model/typed_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// Feeds small ISLH documents to TLHC_XMLLoader and checks the layers, the protocol and the
// messages shown. Read wraps a body into the root element and ReadFile does the loading, both on
// one loader member, so settings such as FSkip or FTest are put on it before the call. Since
// ReadFile replaces the layers pointer without freeing the old entity, a test that reads
// repeatedly deletes the layers first; TearDown frees the last ones. The stand-group test adds a
// minimal forest model, and the rule table at the end calls StandGroupCodes directly, without a
// file.
class IslhLoaderTest : public cadtest::CadImportTest {
protected:
  void TearDown() override {
    delete layers;
    cadtest::CadImportTest::TearDown();
  }
  // Reads the document (a body wrapped into a DATAISLH root) into fresh layers.
  TLHC_XMLLoader&
  Read(const std::string& body,
       const std::string& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    return ReadFile(Write("plan.xml", declaration + "<DATAISLH>" + body + "</DATAISLH>"));
  }
  TLHC_XMLLoader& ReadFile(const std::string& path) {
    layers = new TOwnerEntity;
    loader.SetFileName(path);
    loader.SetLayers(layers);
    loader.DoIt();
    ProcessMessages();
    return loader;
  }
  // Gives null for a layer that was not made, which the tests use to show that something was left
  // out.
  TEntity* Layer(const std::string& name) { return As<TEntity>(layers->FindElementName(name)); }
  std::string LayerNames() {
    std::string names;
    for (int i = 0; i < layers->Count(); ++i)
      names += (names.empty() ? "" : " ") + layers->At(i)->GetName();
    return names;
  }

  TLHC_XMLLoader loader;
  TEntity* layers = nullptr;
};

TEST_F(IslhLoaderTest, AreaSymbolsGoToLayersByNameKindAndDefault) {
  auto* kinds = new TOwnerEntity;
  auto* item = new TStringElement;
  // An entry maps a kind, held as the name, to a layer, held as the text: 500 goes to ARE_VODA.
  item->SetName("500");
  item->SetAsString("ARE_VODA");
  kinds->AddElement(item);
  loader.SetARE_Druhy_L(kinds);
  Read("<KPO PLO_DRUH=\"110\"/><KPO PLO_DRUH=\"111\"/><KPO PLO_DRUH=\"500\"/>"
       "<KPO PLO_DRUH=\"1\" L_=\"ARE_DET\"/><KPO PLO_DRUH=\"1\" L_=\"ARE_X\"/>");
  // Names stand in the order of first use: 110 makes ARE_DETW, 111 has no entry and falls to
  // ARE_SRF, 500 follows the table, and the symbol naming ARE_DET joins ARE_DETW, which makes its
  // count 2.
  EXPECT_EQ(LayerNames(), "ARE_DETW ARE_SRF ARE_VODA ARE_X");
  EXPECT_EQ(Layer("ARE_DETW")->Count(), 2);
  EXPECT_TRUE(loader.FNewFormat);
  EXPECT_TRUE(Layer("ARE_X")->Is<TAreaCollection>());
}

TEST_F(IslhLoaderTest, IgnoredLayerNamesFallBackToKindAndLeaveTheFormat) {
  for (bool format2013 : {false, true}) {
    SCOPED_TRACE(format2013);
    delete layers;
    layers = nullptr;
    loader.FNewFormat = false;
    // Just one of the two switches is on in a pass, so either alone must make the loader ignore
    // L_.
    loader.FIgnoreL_ = !format2013;
    loader.FFormat2013 = format2013;
    Read("<KLO LIN_DRUH=\"2\" L_=\"LIN_CESTY\"><L><B S=\"1$2\"/><B S=\"3$4\"/></L></KLO>");
    EXPECT_FALSE(loader.FNewFormat);
    ASSERT_NE(Layer("LIN_SLU"), nullptr) << LayerNames();
    EXPECT_EQ(Layer("LIN_CESTY"), nullptr);
  }
}

// Three spellings of one point. 10.25$7.5 is exchanged and negated to X -7.5, Y -10.25; the pair
// with minus signs is already in that form and only loses its blanks; a decimal comma counts as a
// point.
TEST_F(IslhLoaderTest, CoordinatePairsAreTakenAsTheyStandOrNegatedAndExchanged) {
  Read("<KBO BOD_DRUH=\"4\" BOD_UHELZN=\"1.5\"><B S=\"10.25$7.5\"/></KBO>"
       "<KBO BOD_DRUH=\"4\"><B S=\" -7.5 $ -10.25 \"/></KBO>"
       "<KBO BOD_DRUH=\"4\"><B S=\"10,25$7,5\"/></KBO>");
  TEntity* points = Layer("PNT_SLU");
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* feature = As<TDiredPointElement>(points->At(i));
    ASSERT_NE(feature->GetGeometry(), nullptr);
    EXPECT_DOUBLE_EQ(feature->GetGeometry()->GetX(), -7.5) << i;
    EXPECT_DOUBLE_EQ(feature->GetGeometry()->GetY(), -10.25) << i;
    EXPECT_EQ(feature->FDruh, 4);
  }
  EXPECT_DOUBLE_EQ(As<TGeometryElement>(points->At(0))->GetGeometry()->GetAngle(), 1.5);
}

TEST_F(IslhLoaderTest, BadCoordinatesAreReportedAndSkipped) {
  Read("<KLO LIN_DRUH=\"2\"><L><B S=\"1$2\"/><B S=\"x$y\"/><B/><B S=\"3$4\"/></L></KLO>");
  auto* line = As<TGeometryElement>(Layer("LIN_SLU")->At(0));
  ASSERT_NE(line->GetGeometry(), nullptr);
  EXPECT_EQ(As<TPolyElement>(line->GetGeometry())->GetCoordsCount(), 2);
  EXPECT_TRUE(ProtocolHas({"neplatné souřadnice", "x$y"}));
  EXPECT_TRUE(ProtocolHas({"bez souřadnic"}));
  ASSERT_EQ(ui.Shown.size(), 1u); // one summary, not a box per item
  EXPECT_NE(ui.Shown[0].text.find("nastalo chyb: 2"), std::string::npos);
}

TEST_F(IslhLoaderTest, ValuesAreDecodedByTheDeclaredEncodingAndTheirReferencesResolved) {
  const std::string utf8 = "\xC5\xBD\xC4\x8F\xC3\xA1r"; // "Žďár"
  const std::string cp1250 = "\x8E\xEF\xE1r";
  const std::string refs = " &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos; &#268;&#x10C;";
  const std::string expected = utf8 + " & <b> \"c\" 'd' ČČ";
  const struct {
    std::string declaration, name;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", utf8},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", utf8},
      {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", cp1250},
      {"<?xml version=\"1.0\"?>", cp1250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    delete layers;
    // The loader is reused and the UTF-8 cases run first; without the reset their flag could carry
    // over to the Windows-1250 ones.
    loader.Futf8 = false;
    Read("<KTO TXT_STYL=\"3\" TEXT=\"" + c.name + refs + "\"><B S=\"1$2\"/></KTO>", c.declaration);
    auto* text = As<TDiredTextElement>(Layer("TXT_TXT")->At(0));
    // With no encoding declared, a byte order mark decides for UTF-8 and its absence for
    // Windows-1250.
    EXPECT_EQ(text->GetText(), expected);
    EXPECT_EQ(text->FBarva, 13);
    EXPECT_EQ(text->FDiredFont, 8);
    ASSERT_NE(text->GetStartPoint(), nullptr);
    EXPECT_DOUBLE_EQ(text->GetStartPoint()->GetX(), -2);
  }
}

TEST_F(IslhLoaderTest, CesLinesKeepEveryAttribute) {
  Read("<CES A=\"1\" B=\"dva\"><L><B S=\"1$2\"/><B S=\"3$4\"/></L></CES>");
  auto* line = As<TDiredLineElement>(Layer("LIN_CELDS")->At(0));
  ASSERT_NE(line, nullptr);
  // The CES element gives no kind, so 2100 comes from the loader; its attributes turn into
  // properties of the same names.
  EXPECT_EQ(line->FDruh, 2100);
  EXPECT_EQ(line->GetPropertyStringByName("A"), "1");
  EXPECT_EQ(line->GetPropertyStringByName("B"), "dva");
  EXPECT_TRUE(loader.FNewFormat);
  EXPECT_NE(line->GetGeometry(), nullptr);
}

TEST_F(IslhLoaderTest, SkippedElementsLeaveTheirGeometryOut) {
  // Names are split at the comma and the blanks round them do not count.
  loader.FSkip = "KPO , KTO";
  Read("<KPO PLO_DRUH=\"1\"><P><L><B S=\"1$2\"/></L></P></KPO>"
       "<KTO TEXT=\"x\"><B S=\"1$2\"/></KTO><KLO LIN_DRUH=\"1\"><L><B S=\"1$2\"/></L></KLO>");
  EXPECT_EQ(Layer("ARE_SRF"), nullptr);
  EXPECT_EQ(Layer("TXT_TXT"), nullptr);
  ASSERT_NE(Layer("LIN_SLU"), nullptr);
}

TEST_F(IslhLoaderTest, WithoutStandGroupsOrLayerNamesTheStandLayersStillComeEmpty) {
  Read("<KLO LIN_DRUH=\"1\"><L><B S=\"1$2\"/><B S=\"3$4\"/></L></KLO>");
  // One map line is enough to bring the empty stand layers, while a document with no content makes
  // no layers, as the next test shows.
  EXPECT_EQ(LayerNames(), "LIN_SLU LIN_DET ARE_DET");
  EXPECT_EQ(Layer("LIN_DET")->Count(), 0);
}

TEST_F(IslhLoaderTest, ZeroByteAndEmptyDocumentsGiveNothing) {
  for (const std::string& bytes : {std::string(), std::string("<DATAISLH/>"), std::string("\n")}) {
    delete layers;
    ReadFile(Write("empty.xml", bytes));
    EXPECT_EQ(layers->Count(), 0);
    EXPECT_TRUE(cadtest::CadProtocol().empty());
    EXPECT_TRUE(ui.Shown.empty());
  }
}

TEST_F(IslhLoaderTest, MissingFileIsToldAndReadsNothing) {
  layers = new TOwnerEntity;
  loader.SetLayers(layers);
  loader.SetFileName((folder / "none.xml").string());
  loader.DoIt();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Soubor " + (folder / "none.xml").string() + " neexistuje");
  EXPECT_EQ(layers->Count(), 0);
}

TEST_F(IslhLoaderTest, TruncatedFileKeepsWhatWasReadAndNamesTheOffset) {
  const std::string whole =
      "<DATAISLH><KLO LIN_DRUH=\"1\"><L><B S=\"1$2\"/><B S=\"3$4\"/></L></KLO>"
      "<KLO LIN_DRUH=\"2\"><L><B S=\"5$6\"/></L></KLO></DATAISLH>";
  // Cuts the document at each length from 1 byte to one short of the whole, so that the end falls
  // inside tags, names and values and between elements. Length 0 is left to the test of empty
  // files.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    delete layers;
    // Protocol and boxes pile up over reads and are cleared, so that a pass sees its own only.
    cadtest::CadProtocol().clear();
    ui.Shown.clear();
    ReadFile(Write("cut.xml", whole.substr(0, cut)));
    for (const std::string& line : cadtest::CadProtocol())
      EXPECT_NE(line.find("bajt "), std::string::npos) << line;
    EXPECT_LE(ui.Shown.size(), 1u);
  }
  delete layers;
  cadtest::CadProtocol().clear();
  // Ends right after the 5, inside the value. The reported offset is where the attribute begins,
  // not where the file stops.
  ReadFile(Write("cut.xml", whole.substr(0, whole.find("S=\"5") + 4)));
  EXPECT_TRUE(ProtocolHas({"atributu \"S\"", "bajt " + std::to_string(whole.find("S=\"5"))}));
  // The second line stays although its only point was lost.
  EXPECT_EQ(Layer("LIN_SLU")->Count(), 2);
}

TEST_F(IslhLoaderTest, GeometryWithoutLayersIsReportedOnceAndSkipped) {
  loader.SetFileName(Write("plan.xml",
                           "<DATAISLH><KPO PLO_DRUH=\"1\"><P><L><B S=\"1$2\"/>"
                           "</L></P></KPO><KLO><L><B S=\"1$2\"/></L></KLO></DATAISLH>"));
  loader.DoIt();
  ProcessMessages();
  // L and B elements are counted, P is not: two under KPO and two under KLO make 4, told in a
  // single line.
  ASSERT_EQ(cadtest::CadProtocol().size(), 1u);
  EXPECT_TRUE(ProtocolHas({"4 geometrických prvků", "vynechány"}));
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(IslhLoaderTest, GeometryOfUnitsWithoutTheirModelIsSkippedNotGivenToTheAreaBefore) {
  // Neither a forest nor a parcel model: the rings of the stand group and
  // of the parcel must not become holes of the area symbol read before.
  Read("<KPO PLO_DRUH=\"1\"><P><L><B S=\"1$2\"/><B S=\"1$9\"/><B S=\"9$9\"/></L></P></KPO>"
       "<PSK PSK=\"1\"><P><L><B S=\"3$4\"/></L></P></PSK>"
       "<P_KN_LHP PARCIS=\"1\"><P><L><B S=\"3$4\"/></L></P></P_KN_LHP>");
  auto* area = As<TAreaElement>(As<TGeometryElement>(Layer("ARE_SRF")->At(0))->GetGeometry());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetHoles(), nullptr);
  EXPECT_EQ(As<TPolyElement>(area->At(0))->GetCoordsCount(), 3);
  EXPECT_TRUE(ProtocolHas({"4 geometrických prvků"}));
  EXPECT_EQ(Layer("ARE_DET")->Count(), 0);
}

TEST_F(IslhLoaderTest, TestModeReadsOnlyTestAreas) {
  auto* test = new TAreaCollection;
  loader.FTest = true;
  loader.FTestElement = "ZKUS";
  loader.SetTestLayer(test);
  Read("<LHC LHC_KOD=\"1\"/><KLO><L><B S=\"1$2\"/></L></KLO>"
       "<ZKUS><P><L><B S=\"1$2\"/><B S=\"1$4\"/><B S=\"3$4\"/><B S=\"1$2\"/></L></P></ZKUS>");
  EXPECT_EQ(layers->Count(), 0);
  ASSERT_EQ(test->Count(), 1);
  auto* area = As<TDiredAreaElement>(test->At(0));
  EXPECT_EQ(area->FBarva, 9);
  // 1$2, 1$4 and 3$4 become X -2, -4, -4 and Y -1, -1, -3, so the smallest X is -4 and the largest
  // Y is -1.
  double x1, y1, x2, y2;
  test->GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, -4);
  EXPECT_DOUBLE_EQ(y2, -1);
  delete test;
}

// A forest model that only hands out stand groups: plain area features it keeps.
class TStandGroupsOnly : public TRectEntity, public TForestModelSink {
public:
  TElement* CreateLHCCislo(int32_t) override { return nullptr; }
  TElement* CreateLSCislo(int32_t) override { return nullptr; }
  TElement* CreateOddeleniCislo(int32_t) override { return nullptr; }
  TElement* CreateDilecName(const std::string&) override { return nullptr; }
  TElement* CreatePorostName(const std::string&) override { return nullptr; }
  // The one factory here that gives a unit. The group is added before it is returned, so the model
  // keeps it and the loader only has to fill in its geometry.
  TElement* CreateSkupinaName(const std::string& name) override {
    auto* group = new TGeometryElement;
    group->SetName(name);
    AddElement(group);
    return group;
  }
  TElement* CurrentDilec() override { return nullptr; }
  void UpdateAllUnits() override {}
  TElement* StandGroupAt(double, double) override { return nullptr; }
};

TEST_F(IslhLoaderTest, StandGroupBoundaryLinesLieBetweenTheAreasTheySeparate) {
  // Groups 1 and 2 share the side x = 10; group 3 fills the hole of group 1, its ring given the
  // other way round; each ring comes whole, as the file gives them.
  auto* model = new TStandGroupsOnly;
  loader.SetLHCModel(model);
  // Closes the ring by repeating its first point and writes both numbers with a minus sign, so the
  // loader takes them as they stand: (10, 0) is read as X -10.
  auto ring = [](std::vector<std::pair<int, int>> points) {
    std::string text = "<L>";
    points.push_back(points.front());
    for (auto [x, y] : points)
      text += "<B S=\"-" + std::to_string(x) + "$-" + std::to_string(y) + "\"/>";
    return text + "</L>";
  };
  Read("<PSK PSK=\"1\"><P>" + ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}}) +
       ring({{3, 3}, {6, 3}, {6, 6}, {3, 6}}) + "</P></PSK>" + "<PSK PSK=\"2\"><P>" +
       ring({{10, 0}, {20, 0}, {20, 10}, {10, 10}}) + "</P></PSK>" + "<PSK PSK=\"3\"><P>" +
       ring({{3, 3}, {3, 6}, {6, 6}, {6, 3}}) + "</P></PSK>");
  // The rings by the group they bound.
  std::map<TElement*, std::string> rings;
  std::map<std::string, double> areas;
  TEntity* groups = Layer("ARE_DET");
  ASSERT_EQ(groups->Count(), 3);
  for (int i = 0; i < groups->Count(); ++i) {
    auto* group = As<TGeometryElement>(groups->At(i));
    auto* area = As<TPolyLineAreaElement>(group->GetGeometry());
    ASSERT_NE(area, nullptr);
    // Rings are keyed by geometry pointer, since a boundary line has the ring objects among its
    // owners, not the groups.
    rings[area] = group->GetName();
    const double firstX[] = {0, -10, -3}; // each ring starts where the file starts it
    EXPECT_DOUBLE_EQ(area->GetCoordElement(0)->GetX(), firstX[i]);
    if (TRectEntity* holes = area->GetHoles()) rings[holes->At(0)] = group->GetName() + " díra";
  }
  // The absolute value takes the direction of a ring out of the comparison; group 3 is given the
  // other way round.
  for (auto [ring, name] : rings) areas[name] = std::abs(As<TAreaElement>(ring)->GetArea());
  // Each line once, beside the areas it separates; the areas keep their shapes.
  std::vector<std::string> sides;
  double length = 0;
  TEntity* lines = Layer("LIN_DET");
  for (int i = 0; i < lines->Count(); ++i) {
    auto* line = As<TPolyLineElement>(As<TGeometryElement>(lines->At(i))->GetGeometry());
    ASSERT_NE(line, nullptr);
    length += line->GetLength();
    std::vector<std::string> names;
    for (int k = 0; k < line->GetOwnersCount(); ++k)
      if (auto found = rings.find(line->GetOwnerEntity(k)); found != rings.end())
        names.push_back(found->second);
    // Sorted so that the order of owners does not matter: the shared side is 1|2, whichever ring
    // comes first.
    std::sort(names.begin(), names.end());
    std::string side;
    for (const std::string& name : names) side += (side.empty() ? "" : "|") + name;
    sides.push_back(side);
  }
  std::sort(sides.begin(), sides.end());
  // Group 1's ring is cut also where it starts, so that it keeps its first vertex.
  EXPECT_EQ(sides, (std::vector<std::string>{"1", "1", "1 díra|3", "1|2", "2"}));
  // Group 1 has 30 of free sides, cut into 10 and 20 at its start (0, 0); then come the shared
  // side of 10, the free 30 of group 2 and the hole's 12. Shared borders counted twice would give
  // 104 instead of 82.
  EXPECT_DOUBLE_EQ(length, 30 + 10 + 30 + 12);
  EXPECT_EQ(areas, (std::map<std::string, double>{{"1", 91}, {"1 díra", 9}, {"2", 100}, {"3", 9}}));
  // The layers go before the model, because ARE_DET lists groups the model keeps; the null then
  // stops TearDown from deleting the layers again.
  delete layers;
  layers = nullptr;
  delete model;
}

TEST(IslhStandGroupCodesTest, RuleTable) {
  const struct {
    // Pairs of an age and a second value, in no fixed order: 85/9 with 30/2 gives the same codes
    // either way round.
    std::vector<std::pair<int32_t, int32_t>> layers;
    bool format2013;
    // vekSt is the age of the oldest layer in tens, rounded up: 35 gives 4, 120 gives 12, no age
    // gives 0.
    int32_t barva, znacka, vekSt;
  } cases[] = {
      {{}, false, 15, 1, 0},
      {{{35, 8}}, false, 11, 1, 4},
      {{{35, 5}}, false, 11, 10002, 4},
      {{{35, 3}}, false, 11, 20002, 4},
      {{{0, 3}}, false, 15, 77, 0}, // no age: the hatch stays
      {{{85, 9}, {30, 2}}, false, 6, 20052, 9},
      {{{30, 2}, {85, 9}}, false, 6, 20052, 9},
      {{{30, 5}, {85, 5}}, false, 6, 10025, 9},
      {{{120, 8}, {40, 8}}, false, 7, 26026, 12},
      {{{85, 5}, {30, 2}}, false, 6, 25052, 9},
      {{{85, 9}, {30, 5}}, false, 6, 10052, 9},
      {{{200, 9}}, false, 2, 1, 20},
      {{{200, 2}}, false, 2, 20008, 20},
      {{{85, 9}, {30, 2}}, true, 6, 1, 9},
      {{{85, 9}, {0, 2}}, false, 6, 1, 9}, // only the oldest has an age
      {{{15, 8}, {15, 2}, {5, 9}}, false, 14, 20011, 2},
  };
  for (const auto& c : cases) {
    // 77 is passed in as the hatch already there. It comes back only in the row whose single layer
    // has age 0; the empty list gives 1.
    const TStandGroupCodes codes = StandGroupCodes(c.layers, c.format2013, 77);
    std::string layers;
    for (const auto& [a, z] : c.layers) layers += std::to_string(a) + "/" + std::to_string(z) + " ";
    EXPECT_EQ(codes.Barva, c.barva) << layers;
    EXPECT_EQ(codes.Znacka, c.znacka) << layers;
    EXPECT_EQ(codes.VEK_ST, c.vekSt) << layers;
  }
}

} // namespace
} // namespace kuv
