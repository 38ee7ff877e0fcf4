// An ISLH file read into the forest model, the parcel model and their layers: the hierarchy,
// the stand-group colours and hatches, the parcel parts and points, and the boundary layers.
#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/dired_elements.h"
#include "exchange/islh_loader.h"
#include "exchange/tests/cad_test_support.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kuv {

namespace cadtest {
KUV_IMPLEMENT_CLASS(TCadProtocolKeeper, TTechnology, "tests") {}
} // namespace cadtest

namespace {

std::string islhPlan(const std::string& name) {
  // The plans are the reader's own fixtures, beside its tests.
  const std::string data = KUV_TEST_DATA;
  // Cuts the data path at its last "/cadastre/", so a path such as /src/cadastre/tests/data leads
  // to /src/exchange/tests/data/islh/ plus the name. Without that part in the path nothing is cut,
  // because rfind then gives npos, and the result points below the cadastre data instead.
  return data.substr(0, data.rfind("/cadastre/")) + "/exchange/tests/data/islh/" + name;
}

std::string islhFileText(const std::string& path) {
  // Binary mode keeps the bytes as they are in the file. A file that can't be opened gives an
  // empty string and no error, so a wrong path only shows in the checks that follow.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds the three containers the loader fills: the layers, the forest model and the parcel model.
// A test calls Read with a plan and then looks into the containers, either directly or through
// Layer, LayerNames and Units. The fixture owns the containers, and gtest builds a new fixture for
// each test, so nothing read by one test reaches another.
class IslhImportTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    cadtest::CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterCadastreClasses();
  }
  void TearDown() override {
    // The layers go before the models, the same order as in the tests that replace their
    // containers midway. Those tests must put new objects into the members, since whatever the
    // members point to is deleted here.
    delete layers;
    delete forest;
    delete parcels;
    cadtest::CadImportTest::TearDown();
  }
  void Read(const std::string& path) {
    // The loader lives only as long as this call, so its format flag is copied out at the end, and
    // the messages it may have queued are processed while it still exists. What it read stays in
    // the containers.
    TLHC_XMLLoader loader;
    loader.SetFileName(path);
    loader.SetLayers(layers);
    loader.SetLHCModel(forest);
    loader.SetParcelModel(parcels);
    loader.DoIt();
    ProcessMessages();
    newFormat = loader.FNewFormat;
  }
  // Null for a name that no layer has; the symbol colour test relies on this to show that ARE_DETW
  // is missing. Tests that use the result unchecked need the layer to be there.
  TEntity* Layer(const std::string& name) { return As<TEntity>(layers->FindElementName(name)); }
  // The names in layer order with single spaces between them, so a comparison checks the order
  // too. It also serves as the failure message when a wanted layer is missing.
  std::string LayerNames() {
    std::string names;
    for (int i = 0; i < layers->Count(); ++i)
      names += (names.empty() ? "" : " ") + layers->At(i)->GetName();
    return names;
  }
  // Every unit of the forest model, depth first, as "class name [Nazev]".
  std::string Units() {
    // A stack replaces recursion. Children are pushed from last to first, so the first child is
    // popped next and units come out in model order, each parent before its children. Collections
    // are only walked through unless they are units themselves. A unit with an empty Nazev still
    // leaves the space before the bar, as in "Tgis_LS 1 |".
    std::string out;
    std::vector<TEntity*> stack{forest};
    while (!stack.empty()) {
      TEntity* entity = stack.back();
      stack.pop_back();
      for (int i = entity->Count() - 1; i >= 0; --i)
        if (auto* child = As<TEntity>(entity->At(i)))
          if (child->Is<Tgis_ForestUnit>() || child->Is<Tgis_ForestModelCollection>())
            stack.push_back(child);
      if (entity->Is<Tgis_ForestUnit>())
        out += entity->ClassName() + " " + entity->GetName() + " " +
               entity->GetPropertyStringByName("Nazev") + "|";
    }
    return out;
  }

  TEntity* layers = new TOwnerEntity;
  Tgis_ForestModel* forest = new Tgis_ForestModel;
  Tgis_ParcelModel* parcels = new Tgis_ParcelModel;
  bool newFormat = false;
};

TEST_F(IslhImportTest, PlanFillsTheForestHierarchyAndTheStandGroupCodes) {
  Read(islhPlan("plan_utf8.xml"));
  EXPECT_EQ(Units(), "Tgis_LHC 101 Lesní správa Žďár & Bor|Tgis_LS 1 |Tgis_Oddeleni 1 |"
                     "Tgis_Dilec a |Tgis_Porost 1 |Tgis_PorostniSkupina 1 |Tgis_Oddeleni 2 |"
                     "Tgis_Dilec b |Tgis_Porost 2 |Tgis_PorostniSkupina 3 |");
  auto* lhc = As<Tgis_LHC>(forest->At(0));
  EXPECT_EQ(lhc->FROK, 2015);
  EXPECT_EQ(lhc->FLHC_TAX, "Řehoř");

  TEntity* groups = Layer("ARE_DET");
  ASSERT_NE(groups, nullptr) << LayerNames();
  ASSERT_EQ(groups->Count(), 2);
  auto* psk = As<Tgis_PorostniSkupina>(groups->At(0));
  EXPECT_EQ(psk->FZnacka, 20052);
  // The code can be read both as the number in the field and as the text of this property, and the
  // two must agree.
  EXPECT_EQ(psk->GetPropertyStringByName("KOD_SRF"), "20052");
  EXPECT_EQ(psk->FBarva, 6);
  EXPECT_EQ(psk->FVEK_ST, 9);
  auto* area = As<TAreaElement>(psk->GetGeometry());
  ASSERT_NE(area, nullptr);
  ASSERT_NE(area->GetHoles(), nullptr);
  EXPECT_EQ(area->GetHoles()->Count(), 1);
  EXPECT_DOUBLE_EQ(area->GetCoordElement(0)->GetX(), -2000);
  EXPECT_DOUBLE_EQ(area->GetCoordElement(0)->GetY(), -1000);
  // Mark 1 is also what the first group gets in the symbol colour test when equal symbol colours
  // give way.
  auto* bare = As<Tgis_PorostniSkupina>(groups->At(1));
  EXPECT_EQ(bare->FBarva, 15);
  EXPECT_EQ(bare->FZnacka, 1);

  // The area symbol of kind 110 was read, lent its colour and was dropped;
  // the symbols that name their layers keep the stand-group lines away.
  EXPECT_EQ(LayerNames(), "ARE_DET LIN_CESTY TXT_NAZVY ARE_PAR PNT_PAR LIN_PAR");
  // The flag depends on the part of the plan from the first "<KLO" on: the test that cuts the plan
  // there expects false.
  EXPECT_TRUE(newFormat);
  auto* text = As<TDiredTextElement>(Layer("TXT_NAZVY")->At(0));
  EXPECT_EQ(text->GetText(), "Hájenka \"U Buku\"");
  EXPECT_DOUBLE_EQ(text->GetStartPoint()->GetX(), -7.5);
  EXPECT_DOUBLE_EQ(text->GetStartPoint()->GetY(), -10.25);
  // Two of the four limits are checked: x1 lies 100 below the X of the first group's first vertex,
  // and y2 is that vertex's own Y.
  double x1, y1, x2, y2;
  forest->GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, -2100);
  EXPECT_DOUBLE_EQ(y2, -1000);
}

TEST_F(IslhImportTest, PlanFillsTheParcelModelAndItsLayers) {
  Read(islhPlan("plan_utf8.xml"));
  auto* area = As<Tgis_Katastr>(parcels->At(0));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetCislo(), 690);
  EXPECT_EQ(area->FNazev, "Nové Město");
  auto* part = As<Tgis_ParcelaCast>(Layer("ARE_PAR")->At(0));
  ASSERT_NE(part, nullptr);
  // The parcel is reached through its part. Culture (10 and 11) and the PUPFL flag (true and
  // false) differ between the two, so a value stored on the wrong one would show.
  Tgis_Parcela* parcel = part->GetParcela();
  EXPECT_EQ(parcel->GetName(), "125/3");
  EXPECT_DOUBLE_EQ(parcel->FVymera, 1.25);
  EXPECT_TRUE(parcel->FPUPFL);
  EXPECT_EQ(parcel->FLV, 77);
  EXPECT_EQ(parcel->FKultura, 10);
  EXPECT_EQ(part->FKulturaC, 11);
  EXPECT_FALSE(part->FPUPFLc);
  EXPECT_EQ(part->FPoznamka, "lesní cesta");
  EXPECT_EQ(part->FZmena, "z1");
  EXPECT_EQ(part->FSuperID, 1);
  EXPECT_EQ(part->FBarva, 9);
  EXPECT_EQ(part->FATR_PUV, 300);
  EXPECT_EQ(part->GetKU_KOD(), 690);

  TEntity* points = Layer("PNT_PAR");
  ASSERT_EQ(points->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* point = As<TDiredPointElement>(points->At(i));
    // The name is put together from the area number 690, the parcel name and, in brackets, the
    // part's FATR_PUV of 300. The point's properties are the part object itself, not a copy.
    EXPECT_EQ(point->GetName(), "P 690 125/3 (300)");
    EXPECT_EQ(point->FZnacka, 1022);
    EXPECT_EQ(point->GetProperties(), part);
  }
  EXPECT_DOUBLE_EQ(As<TGeometryElement>(points->At(1))->GetGeometry()->GetX(), -2050);

  TEntity* lines = Layer("LIN_PAR");
  ASSERT_EQ(lines->Count(), 1);
  auto* line = As<TDiredLineElement>(lines->At(0));
  EXPECT_EQ(line->FDruh, 8210);
  EXPECT_EQ(line->FBarva, -25600);
  EXPECT_EQ(line->FZnacka, 17350);
  // Only the low byte of the part's 300 arrives here: 300 - 256 = 44.
  EXPECT_EQ(line->FPresnost, 300 & 0xFF);
  // The boundary line is the part's own polyline, shared.
  auto* ring = As<TPolyLineAreaElement>(part->GetGeometry());
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->At(0), line->GetGeometry());
}

TEST_F(IslhImportTest, BothEncodingsGiveTheSameNames) {
  Read(islhPlan("plan_utf8.xml"));
  // Both results are kept as string copies, because the elements they come from are deleted before
  // the second read.
  const std::string utf8 = Units();
  const std::string text = As<TDiredTextElement>(Layer("TXT_NAZVY")->At(0))->GetText();
  delete layers;
  delete forest;
  delete parcels;
  // The second plan gets empty containers, so matching names can't be left over from the first.
  layers = new TOwnerEntity;
  forest = new Tgis_ForestModel;
  parcels = new Tgis_ParcelModel;
  Read(islhPlan("plan_cp1250.xml"));
  EXPECT_EQ(Units(), utf8);
  EXPECT_EQ(As<TDiredTextElement>(Layer("TXT_NAZVY")->At(0))->GetText(), text);
  // Checked against a literal as well, since two equally garbled readings would still match each
  // other.
  EXPECT_EQ(As<Tgis_Katastr>(parcels->At(0))->FNazev, "Nové Město");
}

TEST_F(IslhImportTest, WithoutLayerNamesTheStandGroupBoundariesAreSharedByTheRings) {
  std::string plan = islhFileText(islhPlan("plan_utf8.xml"));
  // Drops everything from the first "<KLO" on and closes the two elements that are still open
  // there, so the XML stays well formed.
  plan = plan.substr(0, plan.find("<KLO")) + "</LHC></DATAISLH>";
  Read(Write("plan.xml", plan));
  EXPECT_FALSE(newFormat);
  TEntity* lines = Layer("LIN_DET");
  ASSERT_NE(lines, nullptr) << LayerNames();
  // The side the two groups share, the rest of group 1's outer ring in two (cut at its first
  // vertex), the rest of group 3's and the hole of group 1.
  ASSERT_EQ(lines->Count(), 5);
  auto* first =
      As<TPolyLineAreaElement>(As<TGeometryElement>(Layer("ARE_DET")->At(0))->GetGeometry());
  auto* second =
      As<TPolyLineAreaElement>(As<TGeometryElement>(Layer("ARE_DET")->At(1))->GetGeometry());
  ASSERT_TRUE(first && second);
  // The hole is a ring of its own and its line isn't found among the outer ring's polylines, so it
  // has to be searched separately.
  TEntity* hole = As<TEntity>(first->GetHoles()->At(0));
  int shared = 0;
  for (int i = 0; i < lines->Count(); ++i) {
    auto* line = As<TDiredLineElement>(lines->At(i));
    EXPECT_EQ(line->FDruh, 1);
    EXPECT_EQ(line->FBarva, 0);
    // The lines are the rings' own polylines, not copies.
    TElement* geometry = line->GetGeometry();
    const bool inFirst = first->IndexOf(geometry) >= 0 || hole->IndexOf(geometry) >= 0;
    const bool inSecond = second->IndexOf(geometry) >= 0;
    EXPECT_TRUE(inFirst || inSecond) << i;
    if (inFirst && inSecond) ++shared;
  }
  // One line belongs to both groups. With two for the rest of group 1's outer ring, one for the
  // rest of group 3's and one for the hole, that makes the five lines.
  EXPECT_EQ(shared, 1);
  // Cutting the ring into shared polylines must not move its start: the first vertex is the same
  // as in the uncut plan.
  EXPECT_DOUBLE_EQ(first->GetCoordElement(0)->GetX(), -2000);
  EXPECT_DOUBLE_EQ(first->GetCoordElement(0)->GetY(), -1000);
}

TEST_F(IslhImportTest, DistinctSymbolColoursStandAndEqualOnesGiveWayToTheStandLayers) {
  const std::string head =
      "<DATAISLH><LHC LHC_KOD=\"1\"><ODD ODD=\"1\"><DIL DIL=\"a\"><POR POR=\"1\">";
  // A closed square of side 10 whose first point is repeated at the end. Both groups have the same
  // VEK and ZAKM, so without symbols nothing but position and name sets them apart.
  auto group = [](const char* name, int y) {
    const std::string a = std::to_string(y), b = std::to_string(y + 10);
    return std::string("<PSK PSK=\"") + name + "\"><ETZ VEK=\"35\" ZAKM=\"8\"/><P><L><B S=\"" + a +
           "$0\"/><B S=\"" + a + "$10\"/><B S=\"" + b + "$10\"/><B S=\"" + b + "$0\"/><B S=\"" + a +
           "$0\"/></L></P></PSK>";
  };
  // A square that lies 2 inside the group square with the same y: for y = 20 the group spans 20 to
  // 30 and the symbol 22 to 28. Each symbol thus falls into exactly one group.
  auto symbol = [](int colour, int y) {
    const std::string a = std::to_string(y + 2), b = std::to_string(y + 8);
    return "<KPO PLO_DRUH=\"110\" PLO_BARVA=\"" + std::to_string(colour) +
           "\" PLO_ZNACKA=\"4\"><P><L><B S=\"" + a + "$2\"/><B S=\"" + a + "$8\"/><B S=\"" + b +
           "$8\"/><B S=\"" + b + "$2\"/><B S=\"" + a + "$2\"/></L></P></KPO>";
  };
  // Colours 3 and 5 differ, so each group takes the colour of its own symbol, and the first group
  // the mark 4. With 3 and 3 the symbol colours are dropped: both groups get 11, and the mark is
  // 1.
  const struct {
    int first, second;
    int32_t barva1, barva2, znacka;
  } cases[] = {{3, 5, 3, 5, 4}, {3, 3, 11, 11, 1}};
  for (const auto& c : cases) {
    // Each round needs an empty forest and empty layers. The parcel model is kept, as these plans
    // contain no parcels.
    delete layers;
    delete forest;
    layers = new TOwnerEntity;
    forest = new Tgis_ForestModel;
    Read(Write("plan.xml", head + group("1", 0) + group("2", 20) + "</POR></DIL></ODD>" +
                               symbol(c.first, 0) + symbol(c.second, 20) + "</LHC></DATAISLH>"));
    TEntity* groups = Layer("ARE_DET");
    ASSERT_EQ(groups->Count(), 2);
    EXPECT_EQ(As<Tgis_ForestUnit>(groups->At(0))->FBarva, c.barva1);
    EXPECT_EQ(As<Tgis_ForestUnit>(groups->At(1))->FBarva, c.barva2);
    EXPECT_EQ(As<Tgis_ForestUnit>(groups->At(0))->FZnacka, c.znacka);
    EXPECT_EQ(Layer("ARE_DETW"), nullptr);
  }
}

TEST_F(IslhImportTest, SubCompartmentsFromStandNamesAndAStandWithoutName) {
  Read(Write("plan.xml", "<DATAISLH><LHC LHC_KOD=\"1\" LHP_OD=\"2015-01-01\"><ODD ODD=\"3\">"
                         "<DIL DIL=\"1\"/><POR POR=\"b\"/><POR/></ODD><OP OP=\"9\"/></LHC>"
                         "</DATAISLH>"));
  // A stand directly under the ODD gets a sub-compartment named by its own name in capitals: "b"
  // goes under "B". The stand without a name becomes "a" under "A". The LS 1 appears although the
  // plan has no such element, and the name "1" of the empty DIL doesn't appear at all.
  EXPECT_EQ(Units(), "Tgis_LHC 1 |Tgis_LS 1 |Tgis_Oddeleni 3 |Tgis_Dilec B |Tgis_Porost b |"
                     "Tgis_Dilec A |Tgis_Porost a |Tgis_PorostniSkupina 9 |");
  // The LHP_OD written as 2015-01-01 leaves the year at 0.
  EXPECT_EQ(As<Tgis_LHC>(forest->At(0))->FROK, 0);
}

TEST_F(IslhImportTest, ParcelsOfEveryKindAndPointsBeforeAnyParcel) {
  Read(Write("plan.xml", "<DATAISLH><B_KN_X><B S=\"1$2\"/></B_KN_X>"
                         "<P_KN_MIMOLHP KATUZE_KOD=\"5\" PARCIS=\"25\" DRUH=\"1\"/>"
                         "<P_KN_MIMOLHP KATUZE_KOD=\"5\" PARCIS=\"25\" DRUH=\"2\" LV=\"4\"/>"
                         "<P_KN_0 KATUZE_KOD=\"5\" PARCIS=\"25\" DRUH=\"2\" VYMERA=\"9\"/>"
                         "</DATAISLH>"));
  // A point read before any parcel has no part to be named after, so a dash stands in place of
  // area and parcel.
  EXPECT_EQ(Layer("PNT_PAR")->At(0)->GetName(), "P -");
  TEntity* parts = Layer("ARE_PAR");
  ASSERT_EQ(parts->Count(), 3);
  // All three entries have the number 25. DRUH 1 puts a minus before it, while the two with DRUH 2
  // are told apart by .1 and .2. The colour differs between those two as well, 11 for P_KN_MIMOLHP
  // and 10 for P_KN_0.
  const struct {
    const char* name;
    int32_t barva;
  } expected[] = {{"-25", 4}, {"25.1", 11}, {"25.2", 10}};
  for (int i = 0; i < 3; ++i) {
    auto* part = As<Tgis_ParcelaCast>(parts->At(i));
    EXPECT_EQ(part->GetName(), expected[i].name);
    EXPECT_EQ(part->FBarva, expected[i].barva);
    EXPECT_EQ(part->GetLV(), 0); // only parts of the plan's own parcels carry these
    // The plan does give LV 4 to the second entry and VYMERA 9 to the third, so these zeros show
    // that the attributes are passed over.
    EXPECT_DOUBLE_EQ(part->GetParcela()->FVymera, 0);
  }
}

} // namespace
} // namespace kuv
