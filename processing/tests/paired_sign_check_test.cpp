// The paired sign check: sequences of first and second signs, the facing test, and the areas the
// two signs point into compared by their attributes.
#include "processing/checks/paired_sign_check.h"

#include "exchange/dired_elements.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/worlds.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs TCheck_PULSLU_Pairs over point features that stand for first signs (Presnost 10) and second
// signs (Presnost 11), and compares the names of the error elements with an expected list. The
// order in which sign adds the points matters, because a second sign is paired with the first sign
// just before it. The tests cover the sequence itself, whether the two signs face each other, and,
// through ByProperties or CheckForest, whether the places they point into match. Those places are
// found by a probe point 2 units ahead of each sign.
constexpr double kPi = std::numbers::pi;
constexpr int kGroup = 42;

class PairedSigns : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    points.FreeAll();
    areas.FreeAll();
    SetUserInterface(nullptr);
  }
  TDiredPointElement* sign(double x, double y, double angle, int presnost, int druh = kGroup) {
    auto* p = new TPointElement;
    p->SetMinX(x);
    p->SetMinY(y);
    p->SetAngle(angle);
    auto* f = new TDiredPointElement;
    f->SetGeometry(p);
    f->FDruh = static_cast<int16_t>(druh);
    f->FPresnost = static_cast<uint8_t>(presnost);
    points.AddElement(f);
    return f;
  }
  // Signs by their Presnost: a first sign faces north from (x, 0), a second faces south from
  // (x, -5) with `secondAngle`; each second sign moves x on. A negative value is a point of
  // another kind.
  void layout(const std::vector<int>& sequence, double secondAngle = kPi) {
    double x = 0;
    // The sequence {10, 11, 10, 11} gives points at (0, 0), (0, -5), (100, 0) and (100, -5). Only
    // an 11 moves x on, so two first signs in a row land on the same spot.
    for (int s : sequence) {
      if (s < 0) {
        sign(x + 1, -2, 0, 10, kGroup + 1);
      } else if (s == 11) {
        sign(x, -5, secondAngle, 11);
        x += 100;
      } else {
        sign(x, 0, 0, s);
      }
    }
  }
  std::vector<std::string> run(TCheck_PULSLU_Pairs& check) {
    check.SetPoints(&points);
    check.SetPulsluGroup(kGroup);
    check.SetCreateErrorElements(true);
    check.DoIt();
    std::vector<std::string> names;
    // The names are kept in the order of recording, unsorted, so the expected lists also check
    // that order.
    for (int i = 0; check.GetHasErrors() && i < check.GetErrors()->Count(); ++i)
      names.push_back(check.GetErrors()->At(i)->GetName());
    return names;
  }
  TGeometryElement* area(double x0, double y0, double x1, double y1, const std::string& name) {
    auto* a = new TAreaElement;
    a->AddXY(x0, y0);
    a->AddXY(x1, y0);
    a->AddXY(x1, y1);
    a->AddXY(x0, y1);
    auto* f = new TGeometryElement;
    f->SetGeometry(a);
    f->SetName(name);
    areas.AddAndUpdateRect(f);
    return f;
  }

  THeadlessUserInterface ui;
  TGeometryElementCollection points;
  TAreaCollection areas;
};

TEST_F(PairedSigns, Sequences) {
  struct Case {
    const char* what;
    std::vector<int> sequence;
    double secondAngle;
    std::vector<std::string> errors;
  };
  // The angles must differ by more than 3 pi/4: exactly that much fails and 0.01 more passes. Of
  // two first signs in a row the earlier one is odd, and the later one takes the second sign. A
  // sign of no role is reported itself but does not part the 10 and the 11 around it.
  const std::vector<Case> cases = {
      {"pairs facing each other", {10, 11, 10, 11}, kPi, {}},
      {"a first sign without its second", {10, 10, 11}, kPi, {"Lichá: 10"}},
      {"a leading second sign", {11, 10, 11}, kPi, {"Lichá: 11"}},
      {"a trailing first sign", {10, 11, 10}, kPi, {"Lichá: 10"}},
      {"a sign of no role", {10, 5, 11}, kPi, {"Presnost: 5"}},
      {"another kind between", {10, -1, 11}, kPi, {}},
      {"angles exactly 3 pi/4 apart", {10, 11}, 3 * kPi / 4, {"Uhel: 10", "Uhel: 11"}},
      {"angles a little over 3 pi/4 apart", {10, 11}, 3 * kPi / 4 + 0.01, {}},
      {"not opposite", {10, 11}, 0, {"Uhel: 10", "Uhel: 11"}},
  };
  for (const Case& c : cases) {
    // The points are shared by all rows, so those of the row before must go first.
    points.FreeAll();
    layout(c.sequence, c.secondAngle);
    TCheck_PULSLU_Pairs check;
    EXPECT_EQ(run(check), c.errors) << c.what;
  }
}

TEST_F(PairedSigns, SecondSignOnTheProbeSideDoesNotFace) {
  sign(0, 0, 0, 10);
  // The angles are opposite, yet both signs are reported: the second one must also lie on the
  // proper side of the first.
  sign(0, 5, kPi, 11); // north of the first: on the side its probe points to
  TCheck_PULSLU_Pairs check;
  EXPECT_EQ(run(check), (std::vector<std::string>{"Uhel: 10", "Uhel: 11"}));
}

TEST_F(PairedSigns, AreasComparedByAttributes) {
  // The first sign's probe point is (x, 2), the second's (x, -7).
  area(-10, -1, 300, 10, "Les");
  area(-10, -20, 50, -1, "les");
  area(50, -20, 300, -1, "Pole");
  // The pair at x = 0 probes "Les" and "les", which count as equal, so it gives no error. The pair
  // at x = 100 probes "Les" and "Pole". The pair at x = 500 hits no area and gets the missing
  // comment on both sides. Each message names the sign's own area first and the other one second.
  layout({10, 11, 10, 11});
  sign(500, 0, 0, 10);
  sign(500, -5, kPi, 11);
  TCheck_PULSLU_Pairs check;
  check.SetByProperties(true);
  check.SetByPropertiesLevel(&areas);
  check.SetByPropertiesList("Name");
  check.SetByPropertiesComment("BP");
  check.SetByPropertiesMissingComment("nic");
  EXPECT_EQ(run(check), (std::vector<std::string>{"BP 10:Les :Pole ", "BP 11:Pole :Les ",
                                                  "BP 10:nic:nic", "BP 11:nic:nic"}));
  EXPECT_EQ(check.FindElementName("BPQT"), nullptr);

  // Without a list of attributes there is nothing to compare, so the run switches ByProperties off
  // and reports nothing.
  TCheck_PULSLU_Pairs noList;
  noList.SetByProperties(true);
  noList.SetByPropertiesLevel(&areas);
  EXPECT_EQ(run(noList), std::vector<std::string>{});
  EXPECT_FALSE(noList.GetByProperties());
}

TEST_F(PairedSigns, StandGroupsOfTheForestModel) {
  RegisterForestClasses();
  auto* world = new TWorld;
  SetWorld(world);
  auto* data = new TOwnerEntity;
  data->SetName("Data");
  world->GetObjectModel()->AddElement(data);
  auto* model = new Tgis_ForestModel;
  data->AddElement(model);
  // The two calls differ only in odd, so equal names further down still give two separate groups.
  auto group = [&](int odd, double y0, double y1) {
    model->CreateLHCCislo(1);
    model->CreateLSCislo(1);
    model->CreateOddeleniCislo(odd);
    model->CreateDilecName("A");
    model->CreatePorostName("1");
    auto* g = As<Tgis_PorostniSkupina>(model->CreateSkupinaName("1"));
    auto* area = new TAreaElement;
    for (auto [x, y] : {std::pair{-10.0, y0}, {300.0, y0}, {300.0, y1}, {-10.0, y1}})
      area->AddXY(x, y);
    g->AddGeometry(area);
  };
  // The first pair's probes (0, 2) and (0, -7) lie in one group, the second's in two.
  group(1, -20, 10);
  group(2, 10, 30);
  model->UpdateAllUnits();
  layout({10, 11});
  // With the first sign at (100, 9) the probe is (100, 11), in the second group. The second sign
  // at (100, 4) probes (100, 2), in the first group, so both signs are reported.
  sign(100, 9, 0, 10);
  sign(100, 4, kPi, 11);
  TCheck_PULSLU_Pairs check;
  check.SetCheckForest(true);
  EXPECT_EQ(run(check), (std::vector<std::string>{"Různá PSK: 10", "Různá PSK: 11"}));
  // The global world is unset before the object is destroyed, so that it does not point to freed
  // memory.
  SetWorld(nullptr);
  DestroyElement(world);
}

} // namespace
} // namespace kuv
