// The cadastre elements: colour and symbol codes by name, and area parts gathered.
#include "cadastre/cadastre_elements.h"

#include "cadastre/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class CadastreElementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
  }
};

TEST_F(CadastreElementsTest, ElementsCarryCodesAndGatherAreaParts) {
  for (const char* name :
       {"Tgis_Katastr", "Tgis_SkupinaParcel", "Tgis_Parcela", "Tgis_ParcelaCast"}) {
    auto* element = As<Tgis_KatastralElement>(CreateElementByClassName(name));
    ASSERT_NE(element, nullptr) << name;
    element->SetPropertyStringByName("Barva", "-1");
    element->SetPropertyStringByName("Znacka", "5");
    EXPECT_EQ(element->FBarva, -1) << name;
    EXPECT_EQ(element->FZnacka, 5) << name;
    auto* first = new TAreaElement;
    first->AddXY(0, 0);
    first->AddXY(1, 0);
    first->AddXY(1, 1);
    auto* second = new TAreaElement;
    second->AddXY(5, 0);
    second->AddXY(6, 0);
    second->AddXY(6, 1);
    element->AddGeometry(first);
    element->AddGeometry(second);
    auto* multi = As<TMultiAreaElement>(element->GetGeometry());
    ASSERT_NE(multi, nullptr) << name;
    EXPECT_EQ(multi->Count(), 2) << name;
    delete element;
  }
}

TEST_F(CadastreElementsTest, AbstractBasesAreNotRegistered) {
  EXPECT_EQ(GetRegisteredClass("Tgis_KatastralElement"), nullptr);
  EXPECT_EQ(GetRegisteredClass("Tgis_ParcelaElement"), nullptr);
  EXPECT_TRUE(Tgis_ParcelaCast::StaticClass().InheritsFrom(&Tgis_ParcelaElement::StaticClass()));
  EXPECT_FALSE(Tgis_Katastr::StaticClass().InheritsFrom(&Tgis_ParcelaElement::StaticClass()));
}

} // namespace
} // namespace kuv
