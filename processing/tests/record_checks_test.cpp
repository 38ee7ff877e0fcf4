// The parcel-part duplication check over a small parcel model, and the kind check over DireD
// features against a kinds table.
#include "processing/checks/record_checks.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_kinds.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Tests two record checks, each with a fixture of its own. ParcelDuplication builds a small parcel
// model, lists some of its parts in a layer and expects TCHeckPARDuplication to mark all parts of
// a parcel whose parts lie in different groups. KindCheck fills a layer with line features and
// expects TCheck_Druhy to report those whose FBarva or FZnacka differ from the kinds table, or
// whose FDruh is not in it. Both checks are run twice on the same data to show that a repeated run
// adds no errors.
TAreaElement* recordSquare(double x, double y) {
  auto* ring = new TAreaElement;
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}})
    ring->AddXY(x + dx, y + dy);
  return ring;
}

std::vector<std::string> childNames(TEntity* entity) {
  std::vector<std::string> names;
  // A null entity gives an empty list, so a check without an error collection can be compared with
  // an empty expectation.
  for (int i = 0; entity && i < entity->Count(); ++i) names.push_back(entity->At(i)->GetName());
  return names;
}

// An error element shares the geometry of the feature it marks and is therefore among the owners
// of that geometry. Counting those owners finds the errors of all checks on the feature, not just
// those of one. A feature without geometry counts 0.
int errorOwners(TGeometryElement* feature) {
  int count = 0;
  TGeometry* geometry = feature->GetGeometry();
  for (int i = 0; geometry && i < geometry->GetOwnersCount(); ++i)
    if (As<TErrorGeometryElement>(geometry->GetOwnerEntity(i))) ++count;
  return count;
}

class ParcelDuplication : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
    model = std::make_unique<Tgis_ParcelModel>();
    model->SetAutoCreate(true);
    layer = std::make_unique<TOwnerEntity>();
    model->CreateKatastrCislo(690);
    g1 = model->CreateSkupinaParcelCislo(1);
    // This leaves group 2 as the current one, which is why parcel selects group 1 again before it
    // creates a parcel.
    g2 = model->CreateSkupinaParcelCislo(2);
  }
  void TearDown() override {
    // The layer lists parts that were created by the model, so it is released before the model.
    layer.reset();
    model.reset();
    SetUserInterface(nullptr);
  }
  // A part of the current parcel in the group given, listed in the layer.
  Tgis_ParcelaCast* part(Tgis_SkupinaParcel* group, double x) {
    Tgis_ParcelaCast* p = model->CreateParCast();
    p->AddGeometry(recordSquare(x, 0));
    // Without a group the part stays as CreateParCast made it, in group 1 with its parcel. Passing
    // g2 is how the tests make a parcel whose parts disagree.
    if (group) p->SetSkupinaParcel(group);
    layer->AddElement(p);
    return p;
  }
  // A new parcel of group 1, the current one.
  void parcel(int32_t number) {
    model->CreateSkupinaParcelCislo(1);
    model->CreateParcelaCislo(number, 0, 0);
  }
  std::unique_ptr<TCHeckPARDuplication> check() {
    auto c = std::make_unique<TCHeckPARDuplication>();
    c->SetName("PAR");
    c->SetErrorCode(9);
    c->SetCreateErrorElements(true);
    c->SetARE_PAR(layer.get());
    return c;
  }

  THeadlessUserInterface ui;
  std::unique_ptr<Tgis_ParcelModel> model;
  std::unique_ptr<TOwnerEntity> layer;
  Tgis_SkupinaParcel* g1 = nullptr;
  Tgis_SkupinaParcel* g2 = nullptr;
};

TEST_F(ParcelDuplication, PartsOfOneGroupPassAndPartsOfTwoGroupsAreAllMarked) {
  parcel(10);
  Tgis_ParcelaCast* a = part(nullptr, 0);
  Tgis_ParcelaCast* b = part(nullptr, 10);
  Tgis_ParcelaCast* c = part(nullptr, 20);
  parcel(11);
  Tgis_ParcelaCast* d = part(nullptr, 40);
  // Parcel 11 now has d in group 1 and e in group 2. Both are expected to be marked, not just the
  // odd one, and the group shows in the names as (1,690) and (2,690).
  Tgis_ParcelaCast* e = part(g2, 50);
  auto c1 = check();
  c1->DoIt();
  for (auto* p : {a, b, c}) EXPECT_EQ(errorOwners(p), 0);
  for (auto* p : {d, e}) EXPECT_EQ(errorOwners(p), 1);
  EXPECT_EQ(childNames(c1->GetErrors()),
            (std::vector<std::string>{"11.1 (1,690)", "11.2 (2,690)"}));
  ASSERT_TRUE(c1->GetHasErrors());
  EXPECT_EQ(As<TErrorGeometryElement>(c1->GetErrors()->At(0))->GetErrorCode(), 9);
  // The check keeps the last part it marked. Its own GetError stays 0 here, while the error
  // elements carry the code 9.
  EXPECT_EQ(c1->GetParC(), e);
  EXPECT_EQ(c1->GetError(), 0);
  // The same check again: every parcel was examined, nothing is added.
  c1->DoIt();
  EXPECT_EQ(c1->GetErrors()->Count(), 2);
  // Parcels 10 and 11 are remembered as solved, whether they passed or failed. That record is what
  // keeps the second run from marking them again.
  EXPECT_EQ(c1->GetSolvedParc()->Count(), 2);
}

TEST_F(ParcelDuplication, PartAlreadyInErrorDoesNotStartItsParcel) {
  parcel(12);
  Tgis_ParcelaCast* a = part(nullptr, 0);
  Tgis_ParcelaCast* b = part(g2, 10);
  // An error element of another check on the first part.
  TErrorElementCollection others;
  auto* foreign = new TErrorGeometryElement;
  // Sharing the geometry makes foreign one of its owners, so part a counts as already in error
  // before the check starts.
  foreign->SetGeometry(a->GetGeometry());
  others.AddElement(foreign);
  auto c1 = check();
  c1->DoIt();
  // The parcel is still reached through its second part, which marks both.
  EXPECT_EQ(c1->GetErrors()->Count(), 2);
  // One owner is the error of the other check and one is the new error. Being marked before keeps
  // a part from starting its parcel but not from being marked along with it.
  EXPECT_EQ(errorOwners(a), 2);
  EXPECT_EQ(errorOwners(b), 1);

  // With only the part in error listed, the parcel is never examined.
  layer->RemoveElement(b);
  auto c2 = check();
  c2->DoIt();
  EXPECT_FALSE(c2->GetHasErrors());
  EXPECT_EQ(c2->GetSolvedParc()->Count(), 0);
}

TEST_F(ParcelDuplication, MessageOfNoPart) {
  TCHeckPARDuplication c;
  // The message describes the current part, and before a run there is none.
  EXPECT_EQ(c.GetErrorMsg(), "?");
  c.DoIt(); // no layer: nothing
  EXPECT_FALSE(c.GetHasErrors());
}

class KindCheck : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
    layer = std::make_unique<TPolyLineCollection>();
    kinds = std::make_unique<TDiredDruhCollection>();
    addKind(12, 5, 7);
    addKind(3, 1, 0);
  }
  void TearDown() override {
    layer.reset();
    kinds.reset();
    SetUserInterface(nullptr);
  }
  // FKOD is the key that a feature's FDruh is looked up by; the other two are the values that the
  // feature must have.
  void addKind(int kod, int barva, int znacka) {
    auto* kind = new TDiredDruh;
    kind->FKOD = kod;
    kind->FBarva = barva;
    kind->FZnacka = znacka;
    kinds->AddElement(kind);
  }
  TDiredLineElement* add(int druh, int barva, int znacka) {
    auto* feature = new TDiredLineElement;
    auto* line = new TPolyLineElement;
    // The number of features already in the layer serves as x, so the lines do not coincide: the
    // first starts at (0, 0), the next at (1, 0).
    line->AddXY(layer->Count(), 0);
    line->AddXY(layer->Count() + 1, 1);
    feature->SetGeometry(line);
    feature->FDruh = static_cast<int16_t>(druh);
    feature->FBarva = static_cast<int16_t>(barva);
    feature->FZnacka = static_cast<int16_t>(znacka);
    layer->AddElement(feature);
    return feature;
  }
  void prepare(TCheck_Druhy& c) {
    c.SetName("Druhy");
    c.SetErrorCode(40);
    c.SetCreateErrorElements(true);
    c.SetLayer(layer.get());
    c.SetDruhy(kinds.get());
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TPolyLineCollection> layer;
  std::unique_ptr<TDiredDruhCollection> kinds;
};

TEST_F(KindCheck, MessagesOfWrongAndUnknownKinds) {
  struct Case {
    int druh, barva, znacka;
    const char* message; // empty: passes
  };
  // A message gives the value found and, in brackets, the one from the table: B:3(5) means 3 where
  // 5 is expected. One wrong value is enough to fail, and the message still shows both. Kind 44 is
  // not in the table, so its message has no brackets.
  const std::vector<Case> cases = {
      {12, 3, 7, "D:12,B:3(5),Z:7(7)"}, {12, 5, 7, ""}, {12, 5, 1, "D:12,B:5(5),Z:1(7)"},
      {44, 1, 2, "Druh?-D:44,B:1,Z:2"}, {3, 1, 0, ""},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    add(c.druh, c.barva, c.znacka);
    if (*c.message) expected.push_back(c.message);
  }
  TCheck_Druhy c;
  prepare(c);
  c.DoIt();
  EXPECT_EQ(childNames(c.GetErrors()), expected);
  EXPECT_EQ(c.GetError(), 40); // the last failure's
  auto* first = As<TErrorGeometryElement>(c.GetErrors()->At(0));
  // The error is placed at the start of the line. The first row fails, and its line begins at (0,
  // 0).
  EXPECT_EQ(first->GetErrX(), 0);
  EXPECT_EQ(first->GetErrY(), 0);
  // A second run adds nothing.
  c.DoIt();
  EXPECT_EQ(c.GetErrors()->Count(), static_cast<int>(expected.size()));
}

TEST_F(KindCheck, PropertyNamesFallBackAndMissingInputsAreReported) {
  add(12, 3, 7);
  TCheck_Druhy c;
  prepare(c);
  c.DoIt();
  // The property names were never set. The run fills in these defaults and reads the features by
  // them.
  EXPECT_EQ(c.GetDruhPropertyName(), "Druh");
  EXPECT_EQ(c.GetBarvaPropertyName(), "Barva");
  EXPECT_EQ(c.GetZnackaPropertyName(), "Znacka");
  EXPECT_EQ(c.GetErrors()->Count(), 1);

  TCheck_Druhy noLayer;
  // Neither input is set, but only the missing layer is reported, because the run ends there.
  noLayer.DoIt();
  TCheck_Druhy noKinds;
  noKinds.SetLayer(layer.get());
  // A collection of another class is treated like a missing table, so the second message appears
  // although the pointer is not null.
  noKinds.SetDruhy(layer.get()); // not a kinds table
  noKinds.DoIt();
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].text, "Check Druhy - Vrstva neexistuje, nebo je prázdná !!!!");
  EXPECT_EQ(ui.Shown[1].text, "Check Druhy - Nejsou definovány druhy pro kontrolu !!!!");
}

} // namespace
} // namespace kuv
