// The finder's parcel page over a small cadastre model: the read-outs under the mouse, the
// cascade from cadastral area to parcel, and the parcel made current by "Najdi".
#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "drawing/input_events.h"
#include "editing/register_classes.h"
#include "forest/lhc_finder.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"
#include "symbology/tests/recording_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

TAreaElement* square(double x, double y, double size) {
  auto* ring = new TAreaElement;
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}})
    ring->AddXY(x + dx, y + dy);
  return ring;
}

std::vector<std::string> items(const TGuiItemComboBox* box) {
  std::vector<std::string> texts;
  for (int i = 0; i < box->Count(); ++i) texts.push_back(box->ItemText(i));
  return texts;
}

// Cadastral area 611 "Lhota" over 0..100, groups 1 (parcel 5, its part at 10..20) and 2
// (parcel 6, its part at 50..60).
class LHCFinderParcels : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterShellClasses();
    RegisterSymbologyClasses();
    RegisterEditingClasses();
    RegisterCadastreClasses();
    auto* data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ParcelModel;
    data->AddElement(model);
    world.World->GetObjectModel()->AddElement(data);
    area = model->CreateKatastrCislo(611);
    area->FNazev = "Lhota";
    area->AddGeometry(square(0, 0, 100));
    model->CreateSkupinaParcelCislo(1);
    parcel = model->CreateParcelaCislo(5, 0, 0);
    part = model->CreateParCast();
    part->AddGeometry(square(10, 10, 10));
    model->CreateSkupinaParcelCislo(2);
    model->CreateParcelaCislo(6, 0, 0);
    model->CreateParCast()->AddGeometry(square(50, 50, 10));
    model->SetActualKatastr(nullptr);
    tool = As<TLHCFinderFrame>(CreateElementByClassName("TLHCFinderFrame"));
    ASSERT_NE(tool, nullptr);
    tool->SetActive(true);
    form = tool->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->ed_KU, nullptr) << "the windowing layer runs";
  }
  void TearDown() override {
    DestroyElement(tool);
    ClearMessageQueue();
  }
  static void choose(TGuiItemComboBox* box, const std::string& text) {
    for (int i = 0; i < box->Count(); ++i)
      if (box->ItemText(i) == text) return box->ChooseItem(i);
    ADD_FAILURE() << "no entry " << text;
  }
  std::vector<std::string> readOut() const {
    return {form->l_KU->GetCaption(), form->l_SKP->GetCaption(), form->l_PAR->GetCaption()};
  }
  // The mouse at model (x, y) on a 1000 pixel page over 0..1000.
  void mouseAt(double x, double y) {
    tool->PostMouseEvent(tm_MouseMove, tool, 0, 0, static_cast<int32_t>(x),
                         static_cast<int32_t>(1000 - y), false);
    ProcessMessages();
  }

  TForestTestWorld world;
  Tgis_ParcelModel* model = nullptr;
  Tgis_Katastr* area = nullptr;
  Tgis_Parcela* parcel = nullptr;
  Tgis_ParcelaCast* part = nullptr;
  TLHCFinderFrame* tool = nullptr;
  TLHCFinder_Form* form = nullptr;
};

TEST_F(LHCFinderParcels, ReadOutsUnderTheMouseOnTheParcelPage) {
  EXPECT_EQ(form->GetParcelModel(), model);
  EXPECT_EQ(items(form->ed_KU), (std::vector<std::string>{"611"}));
  EXPECT_EQ(items(form->ed_KUNazev), (std::vector<std::string>{"Lhota"}));
  auto* device = new test::TRecordingDevice;
  device->GetProjection()->SetModelView({0, 0, 1000, 1000});
  tool->SetDevice(device);
  form->PageControl1->SetActivePageIndex(1);
  ASSERT_TRUE(tool->GetPAR());
  mouseAt(15, 15);
  EXPECT_EQ(readOut(), (std::vector<std::string>{part->GetPropertyStringByName("KU_KOD"),
                                                 part->GetPropertyStringByName("Skupar_Cis"),
                                                 part->GetName()}));
  EXPECT_EQ(form->l_KU->GetCaption(), "611");
  mouseAt(80, 80);
  EXPECT_EQ(readOut(), (std::vector<std::string>{"611", "Lhota", ""})) << "the area alone";
  mouseAt(500, 500);
  EXPECT_EQ(readOut(), (std::vector<std::string>{"?", "?", "?"}));
  // The forest page reads nothing here: no forest model.
  form->PageControl1->SetActivePageIndex(0);
  mouseAt(15, 15);
  EXPECT_EQ(form->l_LHC->GetCaption(), "?");
}

TEST_F(LHCFinderParcels, CascadeFromAreaToParcelAndFind) {
  choose(form->ed_KUNazev, "Lhota");
  EXPECT_EQ(form->ed_KU->GetText(), "611") << "the name picks the number";
  EXPECT_EQ(items(form->ed_SkParc), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(items(form->ed_Parcela), (std::vector<std::string>{"5", "6"}));
  choose(form->ed_SkParc, "2");
  ASSERT_GT(form->ed_ParcelaSK->Count(), 0);
  for (const std::string& name : items(form->ed_ParcelaSK)) EXPECT_EQ(name, "6");
  choose(form->ed_SkParc, "1");
  choose(form->ed_ParcelaSK, "5");
  EXPECT_EQ(form->ed_Parcela->GetText(), "5");
  // Without a map window "Najdi" only makes the parcel current.
  ClickControl(*form->BitBtn2);
  EXPECT_EQ(model->GetActualParcela(), parcel);
  EXPECT_EQ(model->GetActualKatastr(), area);
  // A number that names no group leaves the cadastral area as the target.
  form->ed_SkParc->SetText("x");
  form->ed_Parcela->SetText("");
  ClickControl(*form->BitBtn4);
  EXPECT_EQ(model->GetActualSkupinaParcel(), nullptr);
  EXPECT_EQ(model->GetActualKatastr(), area);
  EXPECT_FALSE(form->GetSraf());
}

} // namespace
} // namespace kuv
