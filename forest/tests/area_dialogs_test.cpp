// The typology, district and water dialogs answered after their controls were set: the forest
// type group following the type, the change note joined, districts joined and merged by number,
// water areas named, and the results that write nothing.
#include "forest/area_dialogs.h"

#include "exchange/dired_elements.h"
#include "forest/forest_areas.h"
#include "forest/forest_units.h"
#include "forest/tests/dialog_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/gui/gui_list_controls.h"
#include "shell/register_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// The ring is closed by giving the first corner again as the fifth point. The caller must hand the
// new area on, to kept() or to a feature through AddGeometry.
TAreaElement* rect(double x, double y, double w, double h) {
  auto* a = new TAreaElement;
  for (auto [px, py] : {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}})
    a->AddXY(px, py);
  return a;
}

class AreaDialogs : public ::testing::Test {
protected:
  void SetUp() override { RegisterShellClasses(); }
  // Runs before the members are destroyed, so the test world is still there while the elements go.
  // The walk from the front takes the dialogs before the areas and features they were last given.
  void TearDown() override {
    for (TElement* e : loose) DestroyElement(e);
  }
  // The class is found by its registered name, so SetUp must have run. Dialogs go to the front of
  // the list to be destroyed first; holders and results are appended.
  template <class T> T* make(const char* name) {
    auto* d = As<T>(CreateElementByClassName(name));
    loose.insert(loose.begin(), d);
    return d;
  }
  // Gives the area an owner that TearDown destroys, so that it is not left over when a run puts it
  // into no feature.
  TAreaElement* kept(TAreaElement* area) {
    auto* holder = new TOwnerEntity;
    holder->AddElement(area);
    loose.push_back(holder);
    return area;
  }

  TForestTestWorld world;
  std::vector<TElement*> loose;
};

TEST_F(AreaDialogs, TypologyTypeGivesItsGroupAndTheNoteIsJoined) {
  auto* dialog = make<TTypPDialog>("TTypPDialog");
  TTypPDialog_Form* form = dialog->GetForm();
  ASSERT_NE(form->ed_LT, nullptr);
  TAreaElement* area = kept(rect(0, 0, 100, 50));
  test::RunAnswered(world.UI, dialog, area, nullptr, 1, [&] {
    EXPECT_EQ(form->ed_TVL->GetCaption(), "  -");
    EXPECT_FALSE(form->b_Delete->GetEnabled());
    EXPECT_EQ(form->l_Area->GetCaption(), "5000");
    // The group follows as soon as the type is set, "1A3" giving "1A", before the dialog is
    // answered.
    form->ed_LT->SetCaption("1A3");
    EXPECT_EQ(form->ed_SLT->GetCaption(), "1A");
    form->ed_Zmena->SetText("první\nřádek");
    EXPECT_EQ(form->ed_Zmena->GetText(), "prvnířádek");
    // size() counts bytes: in UTF-8 the 10 letters take 13, since í, ř and á need two each, so the
    // label ends in [13].
    EXPECT_EQ(form->l_Zmena->GetCaption(),
              "Změna [" + std::to_string(std::string("prvnířádek").size()) + "]");
    form->ed_CHS->SetCaption("13");
  });
  auto* lt = As<Tgis_LT>(dialog->GetOutput());
  ASSERT_NE(lt, nullptr);
  // No layer holds the new feature, so the test has to destroy it.
  loose.push_back(lt);
  EXPECT_EQ(lt->GetGeometry(), area);
  EXPECT_EQ(lt->FLT, "1A3");
  EXPECT_EQ(lt->FSLT, "1A");
  EXPECT_EQ(lt->FZmena, "prvnířádek");
  EXPECT_EQ(lt->FCHS, 13);
  EXPECT_EQ(lt->FBarva, 9);
  // Existing: read back; Storno and delete write nothing.
  for (int32_t answer : {2, 3}) {
    // The form is filled from lt before the lambda runs. The second pass also shows that it is
    // filled anew, as the first left "9Z9" in the control.
    test::RunAnswered(world.UI, dialog, area, lt, answer, [&] {
      EXPECT_EQ(form->ed_LT->GetCaption(), "1A3");
      EXPECT_TRUE(form->b_Delete->GetEnabled());
      form->ed_LT->SetCaption("9Z9");
    });
    EXPECT_EQ(lt->FLT, "1A3");
  }
}

TEST_F(AreaDialogs, DistrictsJoinAndMergeByNumber) {
  auto* layer = new TAreaCollection;
  layer->SetName("REV");
  // The layer must stand in the object model under this name for the path "ObjectModel.REV" to
  // lead to it.
  world.World->GetObjectModel()->AddElement(layer);
  auto* seven = new Tgis_LS;
  seven->SetCislo(7);
  seven->AddGeometry(rect(0, 0, 10, 10));
  layer->AddElement(seven);
  auto* eight = new Tgis_LS;
  eight->SetCislo(8);
  eight->AddGeometry(rect(20, 0, 10, 10));
  layer->AddElement(eight);
  auto* dialog = make<TRevPDialog>("TRevPDialog");
  dialog->SetLayerName("ObjectModel.REV");
  dialog->SetColor(5);
  TRevPDialog_Form* form = dialog->GetForm();
  // A new area with an existing number joins that district.
  TAreaElement* area = kept(rect(40, 0, 10, 10));
  // Only an area is passed, no district. The number 7 alone selects the existing one, which gets
  // the name and grows from one part to two.
  test::RunAnswered(world.UI, dialog, area, nullptr, 1, [&] {
    EXPECT_FALSE(form->b_Delete->GetEnabled());
    form->ed_Cislo->SetValue(7);
    form->ed_Nazev->SetCaption("Horní");
  });
  EXPECT_EQ(dialog->GetLayer(), layer);
  EXPECT_EQ(dialog->GetOutput(), seven);
  EXPECT_EQ(seven->FNazev, "Horní");
  EXPECT_EQ(seven->GetGeometry()->Count(), 2);
  // Renumbering 8 onto 7 merges it there and frees it from the layer.
  TElementRef<TElement> watch = eight;
  test::RunAnswered(world.UI, dialog, eight->GetGeometry(), eight, 1, [&] {
    EXPECT_EQ(form->ed_Cislo->GetValue(), 8);
    form->ed_Cislo->SetValue(7);
  });
  EXPECT_EQ(dialog->GetOutput(), seven);
  // From here on eight points to a freed element. Only the reference may be asked, which turns nil
  // when its element goes.
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(layer->Count(), 1);
  // The two parts from before and the one that came over from 8.
  EXPECT_EQ(seven->GetGeometry()->Count(), 3);
  // A new number of its own makes a new district, not added to the layer.
  TAreaElement* lone = kept(rect(60, 0, 10, 10));
  test::RunAnswered(world.UI, dialog, lone, nullptr, 1, [&] { form->ed_Cislo->SetValue(9); });
  auto* nine = As<Tgis_LS>(dialog->GetOutput());
  ASSERT_NE(nine, nullptr);
  loose.push_back(nine);
  EXPECT_EQ(nine->GetCislo(), 9);
  EXPECT_EQ(nine->FBarva, 5);
  EXPECT_EQ(layer->IndexOf(nine), -1);
}

TEST_F(AreaDialogs, WaterAreasAreNamedAndOtherFeaturesLeftAlone) {
  auto* dialog = make<TVodPDialog>("TVodPDialog");
  // A new water feature takes its values from these settings: group to FDruh, colour to FBarva,
  // symbol to FZnacka. The last one names the property that holds the typed name.
  dialog->SetGroup(60);
  dialog->SetColor(3);
  dialog->SetSymbol(12);
  dialog->SetDynamicProp("REKA_NADRZ");
  TVODPDialog_Form* form = dialog->GetForm();
  TAreaElement* area = kept(rect(0, 0, 200, 100));
  test::RunAnswered(world.UI, dialog, area, nullptr, 1, [&] {
    // 200 × 100 is 20,000 m², shown as 2, so this form counts in hectares, while the typology form
    // shows 5000 for 100 × 50.
    EXPECT_EQ(form->l_Area->GetCaption(), "2");
    form->ed_Name->SetCaption("Vltava");
  });
  auto* water = As<TDiredAreaElement>(dialog->GetOutput());
  ASSERT_NE(water, nullptr);
  loose.push_back(water);
  EXPECT_EQ(water->FDruh, 60);
  EXPECT_EQ(water->FBarva, 3);
  EXPECT_EQ(water->FZnacka, 12);
  EXPECT_EQ(water->GetPropertyStringByName("REKA_NADRZ"), "Vltava");
  test::RunAnswered(world.UI, dialog, area, water, 2, [&] {
    EXPECT_EQ(form->ed_Name->GetCaption(), "Vltava");
    form->ed_Name->SetCaption("Labe");
  });
  EXPECT_EQ(water->GetPropertyStringByName("REKA_NADRZ"), "Vltava");
  // A feature that is no DireD area: no form.
  auto* other = new TGeometryElement;
  loose.push_back(other);
  // The runs above have already shown the form, so the count is compared with its value here. DoIt
  // is called directly because no form comes up to be answered.
  const int shows = world.UI.ModalShows;
  dialog->SetInput(area);
  dialog->SetOutput(other);
  dialog->DoIt();
  EXPECT_EQ(world.UI.ModalShows, shows);
}

} // namespace
} // namespace kuv
