// The parcel model's navigator, the parcel and part values, and the frame selector.
#include "cadastre/parcel_model.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class ParcelModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
  }
  Tgis_ParcelModel model;
};

TEST_F(ParcelModelTest, ChainMovesAndClearsBelow) {
  EXPECT_EQ(model.CreateParcelaCislo(1, 0, 0), nullptr); // no current area
  EXPECT_EQ(model.CreateParCast(), nullptr);
  model.SetKatastr_Cislo(690);
  EXPECT_EQ(model.GetKatastr_Cislo(), -1); // AutoCreate is off
  auto* area = As<Tgis_Katastr>(model.CreateKatastrCislo(690));
  ASSERT_NE(area, nullptr);
  auto* parcel = As<Tgis_Parcela>(model.CreateParcelaCislo(125, 3, 0));
  auto* first = As<Tgis_ParcelaCast>(model.CreateParCast());
  auto* second = As<Tgis_ParcelaCast>(model.CreateParCast());
  EXPECT_EQ(model.GetActualParCast(), second);
  EXPECT_EQ(model.CreateParcelaCislo(125, 3, 0), parcel); // found again
  EXPECT_EQ(model.GetActualParCast(), nullptr);
  EXPECT_EQ(model.GetParcelaCislo(125, 3, 5), nullptr); // another former area
  EXPECT_EQ(model.GetActualParcela(), nullptr);
  EXPECT_EQ(model.GetParcelaCislo(125, 3, -1), parcel); // any former area
  EXPECT_EQ(model.CreateKatastrCislo(690), area);
  EXPECT_EQ(model.GetActualParcela(), parcel); // the same area keeps the chain
  model.CreateKatastrCislo(700);
  EXPECT_EQ(model.GetActualParcela(), nullptr);
  EXPECT_EQ(parcel->GetName(), "125/3");
  EXPECT_EQ(first->GetName(), "125/3.1");
  EXPECT_EQ(second->GetName(), "125/3.2");
  EXPECT_EQ(second->GetKU_KOD(), 690);
  Tgis_ParcelaCast loose;
  EXPECT_EQ(loose.GetName(), "?");
  EXPECT_EQ(loose.GetKU_KOD(), -1);
}

TEST_F(ParcelModelTest, PartValuesOfTheParcelAndFlagTexts) {
  model.CreateKatastrCislo(1);
  auto* parcel = As<Tgis_Parcela>(model.CreateParcelaCislo(-48, 2, 0));
  auto* part = As<Tgis_ParcelaCast>(model.CreateParCast());
  part->SetPropertyStringByName("LV", "77");
  part->SetPropertyStringByName("Kultura", "10");
  EXPECT_EQ(parcel->FLV, 77);
  EXPECT_EQ(parcel->FKultura, 10);
  const struct {
    const char* text;
    bool flag;
  } cases[] = {{"ano", true}, {"", true}, {"NE", false}, {"A", true}, {"x", false}};
  for (const auto& c : cases) {
    part->SetPropertyStringByName("PUPFL_Text", c.text);
    part->SetPropertyStringByName("PUPFLc_Text", c.text);
    EXPECT_EQ(parcel->FPUPFL, c.flag) << c.text;
    EXPECT_EQ(part->FPUPFLc, c.flag) << c.text;
    EXPECT_EQ(part->GetPropertyStringByName("PUPFL_Text"), c.flag ? "ANO" : "NE");
  }
  parcel->SetPropertyStringByName("Vymera", "1,5");
  EXPECT_DOUBLE_EQ(parcel->FVymera, 1.5);
  parcel->SetName("12 / 4");
  EXPECT_EQ(parcel->GetName(), "12/4");
}

TEST_F(ParcelModelTest, SelectorFindsThePartUnderThePoint) {
  auto* area = As<Tgis_Katastr>(model.CreateKatastrCislo(1));
  model.CreateParcelaCislo(5, 0, 0);
  auto* part = As<Tgis_ParcelaCast>(model.CreateParCast());
  auto* ring = new TAreaElement;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
    ring->AddXY(x, y);
  part->AddGeometry(ring);
  model.SetUpdateAll(false); // any value recomputes
  double x1, y1, x2, y2;
  area->GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x2, 10);
  TParcelModelSelector selector;
  selector.SetParcelModel(&model);
  selector.SetX(5);
  selector.SetY(5);
  selector.DoIt();
  EXPECT_EQ(selector.GetActualParCast(), part);
  EXPECT_EQ(selector.GetActualKatastr(), area);
  EXPECT_EQ(selector.GetActualParcela(), nullptr);
  selector.SetX(50);
  selector.DoIt();
  EXPECT_EQ(selector.GetActualParCast(), nullptr);
}

} // namespace
} // namespace kuv
