// The parcel tools on the village of the cadastre exchange samples: group borders and lines of
// the parcel layer, islands of small parts, areas bounded by lines of one accuracy, multi-part
// areas, the cleaning of a parcel layer, and the colouring and renumbering of groups.
#include "cadastre/parcel_tools.h"

#include "cadastre/tests/village_fixture.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using cadtest::VillageTest;

class ParcelToolsTest : public VillageTest {
protected:
  bool border(TPolyLineElement* line, bool useParZar = false) {
    THraniceSKPTestTool test;
    test.SetUseParZar(useParZar);
    test.SetInput(line);
    test.DoIt();
    return !test.GetResult();
  }
  // Parcel 2/2 moves to a group 2 of its area.
  void secondGroupFor(Tgis_Parcela* p) {
    Tgis_Katastr* k = model->GetKatastrCislo(600001);
    p->SetSkupinaParcel(k->CreateSkupinaParcelCislo(2));
  }
  std::vector<std::string> names(TEntity* list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->At(i)->GetName());
    return out;
  }
};

TEST_F(ParcelToolsTest, GroupBorders) {
  secondGroupFor(Parcel(600001, 2, 2));
  struct Case {
    const char* what;
    double x0, y0, x1, y1;
    bool border;
  } const cases[] = {
      {"between two parcels of one group", 100, 0, 100, 50, false},
      {"between groups 1 and 2 of one area", 100, 50, 200, 50, true},
      {"a group's outer edge", 0, 0, 0, 100, true},
      {"between two cadastral areas", 0, 0, 100, 0, true},
  };
  for (const Case& c : cases) {
    TPolyLineElement* line = BoundaryLine(c.x0, c.y0, c.x1, c.y1);
    ASSERT_NE(line, nullptr) << c.what;
    EXPECT_EQ(border(line), c.border) << c.what;
  }
  // The enclave's ring: a hole of parcel 1 and the area of -5, both of group 1.
  auto* ring = As<TPolyLineElement>(FirstPart(Parcel(600001, -5))->GetGeometry()->At(0));
  ASSERT_NE(ring, nullptr);
  EXPECT_FALSE(border(ring));
  // With UseParZar a part without ParZar does not count.
  TPolyLineElement* ab = BoundaryLine(100, 0, 100, 50);
  FirstPart(Parcel(600001, 1))->FParZar = true;
  FirstPart(Parcel(600001, 2, 1))->FParZar = true;
  EXPECT_FALSE(border(ab, true));
  FirstPart(Parcel(600001, 1))->FParZar = false;
  EXPECT_TRUE(border(ab, true));
  EXPECT_FALSE(border(nullptr));
}

TEST_F(ParcelToolsTest, LinesOfTheParcelLayer) {
  auto fromPAR = [](TElement* line) {
    TPolyLineISFromPARTool test;
    test.SetInput(line);
    test.DoIt();
    return !test.GetResult();
  };
  EXPECT_TRUE(fromPAR(BoundaryLine(100, 0, 100, 50)));
  ASSERT_GT(linParSlu->Count(), 0); // the building outline
  EXPECT_FALSE(fromPAR(As<TGeometryElement>(linParSlu->At(0))->GetGeometry()));
  EXPECT_FALSE(fromPAR(FirstPart(Parcel(600001, 1))->GetGeometry())); // an area
  EXPECT_FALSE(fromPAR(nullptr));
}

TEST_F(ParcelToolsTest, SmallEnclaveOfAnotherGroupIsAnIsland) {
  auto* parts = new TOwnerEntity;
  data->AddElement(parts);
  for (Tgis_Parcela* p : {Parcel(600001, 1), Parcel(600001, -5), Parcel(600001, 2, 1)})
    parts->AddElement(FirstPart(p));
  Tgis_ParcelaCast* enclave = FirstPart(Parcel(600001, -5));
  struct Case {
    const char* what;
    bool ownGroup;
    double minArea;
    std::vector<std::string> found;
  } const cases[] = {
      {"below MinArea but joined to parcel 1 across a line of its group", false, 500, {}},
      {"an enclave of another group below MinArea", true, 500, {"-5"}},
      {"MinArea 0 stands for 50 m2", true, 0, {}},
  };
  for (const Case& c : cases) {
    if (c.ownGroup) secondGroupFor(Parcel(600001, -5));
    auto* tool = new TFindParcelyNoParZar;
    tool->SetInput(parts);
    tool->SetMinArea(c.minArea);
    tool->DoIt();
    EXPECT_EQ(names(tool->GetOE()), c.found) << c.what;
    EXPECT_EQ(tool->GetOutput(), tool->GetOE());
    EXPECT_EQ(tool->GetOE()->GetName(), "PARZAR-");
    EXPECT_EQ(enclave->FParZar, c.found.empty()) << c.what;
    EXPECT_EQ(tool->GetMinArea(), c.minArea == 0 ? 50 : c.minArea);
    EXPECT_TRUE(FirstPart(Parcel(600001, 1))->FParZar); // set for every tested part
    // Its ring borders parcel 1: a group border once it has a group of its own.
    EXPECT_EQ(tool->IsIslandArea(enclave), !c.ownGroup) << c.what;
    DestroyElement(tool);
  }
}

TEST_F(ParcelToolsTest, AreasBoundedByLinesOfOneAccuracy) {
  auto* dired = As<TDiredLineElement>(
      BoundaryLine(100, 0, 100, 50)->FindOwnerClass(&TDiredLineElement::StaticClass()));
  ASSERT_NE(dired, nullptr);
  dired->FPresnost = 7; // the import gives its lines 3
  auto* areas = new TOwnerEntity;
  data->AddElement(areas);
  Tgis_Katastr* k = model->GetKatastrCislo(600001);
  for (int i = 0; i < k->GetParcely()->Count(); ++i)
    areas->AddElement(FirstPart(As<Tgis_Parcela>(k->GetParcely()->At(i))));
  TFindAreasWithLinePresnost tool;
  tool.SetAreas(areas);
  tool.SetLines(linPar);
  tool.SetPresnost(7);
  tool.DoIt();
  EXPECT_EQ(tool.GetOE()->GetName(), "ATR_PUV 7");
  EXPECT_EQ(names(tool.GetOE()), (std::vector<std::string>{"1", "2/1"}));
  tool.SetLines(linParSlu); // the line is no line of that layer
  tool.DoIt();
  EXPECT_EQ(tool.GetOE()->Count(), 2); // the list grows across runs only
}

TEST_F(ParcelToolsTest, MultiPartAreas) {
  auto* features = new TOwnerEntity;
  data->AddElement(features);
  auto square = [](double x) {
    auto* a = new TAreaElement;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
      a->AddXY(x + dx, dy);
    return a;
  };
  for (int parts : {2, 1, 0}) {
    auto* feature = new TGeometryElement;
    feature->SetName("f" + std::to_string(parts));
    if (parts > 0) {
      auto* multi = new TMultiAreaElement;
      for (int i = 0; i < parts; ++i) multi->AddElement(square(i * 2));
      feature->SetGeometry(multi);
    } else {
      feature->SetGeometry(square(0));
    }
    features->AddElement(feature);
  }
  TFindMultiAreas tool;
  tool.SetInput(features);
  tool.DoIt();
  EXPECT_EQ(tool.GetOE()->GetName(), "Multi-Areas ");
  EXPECT_EQ(names(tool.GetOE()), (std::vector<std::string>{"f2"}));
}

TEST_F(ParcelToolsTest, CleaningParcelsOfOneColourAndUnusedLines) {
  auto* areas = new TOwnerEntity;
  data->AddElement(areas);
  Tgis_Parcela* f = Parcel(600001, 3);
  Tgis_Parcela* g = Parcel(600002, 1);
  f->FBarva = 5;
  g->FBarva = 3;
  areas->AddElement(f);
  areas->AddElement(g);
  const int linesBefore = linPar->Count();
  TTestTool tool;
  tool.SetAreasEntity(areas);
  tool.SetLinesEntity(linParSlu);
  tool.SetAreaColor(5);
  tool.DoIt();
  EXPECT_EQ(Parcel(600001, 3), nullptr);
  EXPECT_NE(Parcel(600002, 1), nullptr);
  EXPECT_EQ(linParSlu->Count(), 0); // the building outline bounds no area
  // The parcel lines all bound areas of ARE_PAR still; a line layer ending in an element that is
  // no DireD line is not walked at all.
  tool.SetLinesEntity(linPar);
  tool.DoIt();
  EXPECT_EQ(linPar->Count(), linesBefore);
  auto* unused = new TDiredLineElement;
  auto* loose = new TPolyLineElement;
  loose->AddXY(0, 0);
  loose->AddXY(1, 1);
  unused->SetGeometry(loose);
  linPar->AddElement(unused);
  linPar->AddElement(new TGeometryElement);
  tool.DoIt();
  EXPECT_EQ(linPar->Count(), linesBefore + 2);
  linPar->FreeElementIndex(linPar->Count() - 1);
  tool.DoIt();
  EXPECT_EQ(linPar->Count(), linesBefore);
}

TEST(ParcelGroupTools, ColoursRunOverFourteenAreas) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterCadastreClasses();
  Tgis_ParcelModel model;
  for (int i = 1; i <= 14; ++i) {
    model.CreateKatastrCislo(600000 + i);
    model.CreateSkupinaParcelCislo(1);
    model.CreateSkupinaParcelCislo(2);
  }
  TSetPSKColorByKatastr tool;
  tool.SetParcelModel(&model);
  tool.DoIt();
  std::vector<int32_t> colours;
  for (int i = 0; i < model.Count(); ++i) {
    Tgis_SkupinyParcel* groups = As<Tgis_Katastr>(model.At(i))->GetSkupinyParcel();
    EXPECT_EQ(As<Tgis_SkupinaParcel>(groups->At(0))->FBarva,
              As<Tgis_SkupinaParcel>(groups->At(1))->FBarva);
    colours.push_back(As<Tgis_SkupinaParcel>(groups->At(0))->FBarva);
  }
  EXPECT_EQ(colours, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 1}));
  tool.SetParcelModel(nullptr);
  tool.DoIt(); // nothing to do
}

TEST(ParcelGroupTools, RenumberingKeepsZeroFirst) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterCadastreClasses();
  Tgis_ParcelModel model;
  Tgis_Katastr* area = model.CreateKatastrCislo(600001);
  for (int32_t number : {7, 0, 5, 3}) {
    model.CreateSkupinaParcelCislo(number);
    if (number != 5) model.CreateParcelaCislo(100 + number, 0, 0); // 5 stays empty
  }
  TRenumberSkupinyParcel tool;
  tool.SetParcelModel(&model);
  tool.DoIt();
  std::vector<int32_t> numbers, parcels;
  Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
  for (int i = 0; i < groups->Count(); ++i) {
    auto* group = As<Tgis_SkupinaParcel>(groups->At(i));
    numbers.push_back(group->GetCislo());
    parcels.push_back(As<Tgis_Parcela>(group->GetParcely()->At(0))->GetCislo());
  }
  EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2}));
  // Which group became which: the order of the list decides.
  EXPECT_EQ(parcels.front(), 100);
  EXPECT_EQ(parcels.size(), 3u);
}

} // namespace
} // namespace kuv
