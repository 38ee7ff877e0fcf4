// The parcel and parcel-group dialog and the cadastral-area dialog run headless: the form is
// filled from the model, the test types into it where the user would, and the answer decides
// what is written back.
#include "cadastre/parcel_dialogs.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/tests/cad_test_support.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/property_sets.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv {
namespace {

// Builds a small cadastral model for each test, runs a dialog over it with a scripted answer and
// then checks the model. The base fixture makes one area with two parcels, and the derived
// fixtures add parcel groups or a second area. runParcel and runArea replace the previous dialog,
// set the answer and the callback, and call DoIt, which runs the callback in the shown form and
// then acts on the answer: 1 writes, 2 and 3 leave the model alone. Input therefore belongs in the
// callback, and checks of the model after the run. The areas come from square, which closes its
// ring by repeating the first corner.
TAreaElement* square(double x0, double y0, double x1, double y1) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) area->AddXY(x, y);
  return area;
}

// Owns the two dialogs and destroys them itself. The other element pointers refer into the tree
// hung under world, so a pointer is stale once a dialog has removed its element, as happens to p11
// when its last part moves away.
class ParcelDialogTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    cadtest::CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterSymbologyClasses();
    RegisterCadastreClasses();
    data = new TOwnerEntity;
    data->SetName("Data");
    world->GetObjectModel()->AddElement(data);
    model = new Tgis_ParcelModel;
    owners = new Tgis_Majitele;
    managers = new TGis_OLHs;
    for (TElement* e : std::initializer_list<TElement*>{model, owners, managers})
      data->AddElement(e);
    // Area 600001 with group 1: parcels 10 and 11 of one part each.
    k1 = model->CreateKatastrCislo(600001);
    k1->FNazev = "Horní Lhota";
    // These calls name no parent: each new element goes into the one the call before made current,
    // so group 1 lands in area 600001, parcel 10 in group 1 and part10 in parcel 10. Another order
    // would build another tree.
    g1 = model->CreateSkupinaParcelCislo(1);
    p10 = model->CreateParcelaCislo(10, 0, 0);
    part10 = model->CreateParCast();
    part10->AddGeometry(square(0, 0, 100, 100));
    p11 = model->CreateParcelaCislo(11, 0, 0);
    part11 = model->CreateParCast();
    part11->AddGeometry(square(100, 0, 200, 100));
    owner77 = owners->CreateMajitelCislo("77");
    owner77->FPrijmeni = "Novák";
  }
  void TearDown() override {
    // The callback refers to variables of a run that has ended, so it is dropped first.
    ui.OnShowModal = nullptr;
    // Both dialogs hold elements of the model as input and output, so they go before the base
    // class tears the model down. A test that ran no dialog passes null here.
    DestroyElement(dialog);
    DestroyElement(areaDialog);
    cadtest::CadImportTest::TearDown();
  }
  // Runs the parcel dialog on the output; `type` acts in the shown form.
  void runParcel(TElement* output, TElement* input, bool par, int32_t answer,
                 const std::function<void(TKatastrPDialog_Form&)>& type) {
    // The dialog is kept after DoIt so that a test can read GetOutput; it lasts until the next run
    // or TearDown.
    DestroyElement(dialog);
    dialog = new TKatastrPDialog;
    // True edits a parcel part, false a parcel group.
    dialog->FPAR = par;
    dialog->FColor = 255;
    dialog->FDynamicProps = dynamicProps;
    dialog->FOnlyPSKManipulate = onlyPSK;
    dialog->SetOutput(output);
    dialog->SetInput(input);
    // The answer is queued before DoIt because nobody presses a button. It holds even if the
    // callback leaves the form untouched.
    ui.ModalAnswers = {answer};
    // Capturing by reference is enough: the form is shown inside DoIt, while `type` still exists.
    ui.OnShowModal = [&](TGuiForm*) { type(*dialog->Form()); };
    dialog->DoIt();
  }
  // The counterpart of runParcel for cadastral areas. Its colour 7, like the 255 there, is what
  // the tests later look for in FBarva.
  void runArea(TElement* output, TElement* input, int32_t answer,
               const std::function<void(TKUPDialog_Form&)>& type) {
    DestroyElement(areaDialog);
    areaDialog = new TKUPDialog;
    areaDialog->FColor = 7;
    areaDialog->SetOutput(output);
    areaDialog->SetInput(input);
    ui.ModalAnswers = {answer};
    ui.OnShowModal = [&](TGuiForm*) { type(*areaDialog->Form()); };
    areaDialog->DoIt();
  }
  // Gives -1 for a missing parcel, so that it cannot pass for an empty one.
  int32_t partCount(Tgis_Parcela* p) { return p ? p->PartCount() : -1; }

  TOwnerEntity* data = nullptr;
  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* owners = nullptr;
  TGis_OLHs* managers = nullptr;
  Tgis_Katastr* k1 = nullptr;
  Tgis_SkupinaParcel* g1 = nullptr;
  Tgis_Parcela *p10 = nullptr, *p11 = nullptr;
  Tgis_ParcelaCast *part10 = nullptr, *part11 = nullptr;
  Tgis_Majitel* owner77 = nullptr;
  TKatastrPDialog* dialog = nullptr;
  TKUPDialog* areaDialog = nullptr;
  // This and onlyPSK are read when runParcel builds the dialog, so a test sets them before the
  // call.
  std::string dynamicProps;
  bool onlyPSK = false;
};

TEST_F(ParcelDialogTest, TheRegisterKindCodeFollowsNumberBuildingFlagAndMarks) {
  TKatastrPDialog_Form form;
  // All steps act on one form, each starting from the state the last one left, so they cannot be
  // reordered. The three values are what the form must show after the step.
  struct Step {
    std::function<void()> act;
    const char* number;
    bool building;
    // The sign and the building flag follow each other: typing -12 checks the flag, and clicking
    // the flag turns -12 into 12. With no mark the code is 1 for a building and 2 otherwise. The
    // GP mark makes that 6 or 7, a PK number 4 or 5, and NEP gives 3 even though the PK number 900
    // is still there.
    const char* code;
  } const steps[] = {
      {[&] { form.SetText("ed_Cislo", "-12"); }, "-12", true, "1"},
      {[&] { form.Click("cb_Stavebni"); }, "12", false, "2"},
      {[&] { form.Click("cb_GP"); }, "12", false, "7"},
      {[&] { form.Click("cb_Stavebni"); }, "-12", true, "6"},
      {[&] { form.Click("cb_GP"); }, "-12", true, "1"},
      {[&] { form.SetText("ed_PKCis", "900"); }, "-12", true, "4"},
      {[&] { form.SetText("ed_Cislo", "12"); }, "12", false, "5"},
      {[&] { form.Click("cb_NEP"); }, "12", false, "3"},
      {[&] { form.SetText("ed_Cislo", "0"); }, "0", false, "3"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(form.Text("ed_Cislo"), steps[i].number) << "step " << i;
    EXPECT_EQ(form.Checked("cb_Stavebni"), steps[i].building) << "step " << i;
    EXPECT_EQ(form.Text("l_PARSKUKN"), steps[i].code) << "step " << i;
  }
}

TEST_F(ParcelDialogTest, TheFormShowsThePartAndItsOwner) {
  part11->SetMajitel(owner77);
  part11->FPKCIS = 900;
  // Number 11 with PK number 900 alone would give code 5; the GP mark takes precedence, so 7 is
  // expected below.
  part11->FGP = true;
  runParcel(part11, part11->GetGeometry(), true, 2, [&](TKatastrPDialog_Form& form) {
    EXPECT_EQ(form.Text("ed_KU"), "600001");
    EXPECT_EQ(form.Text("ed_SkParc"), "1");
    EXPECT_EQ(form.Text("ed_Cislo"), "11");
    EXPECT_EQ(form.Text("ed_PKCis"), "900");
    EXPECT_EQ(form.Text("ed_Vlastnik"), "77");
    EXPECT_EQ(form.Text("l_PARSKUKN"), "7");
    // The part measures 100 by 100, and its 10000 square units show as 1.
    EXPECT_EQ(form.Text("l_pcArea"), "1");
    EXPECT_EQ(form.Text("l_KUNazev"), "Horní Lhota");
    // The option to move a single area belongs to groups and cadastral areas, not to parts.
    EXPECT_FALSE(form.Visible("cb_AreaOnly"));
    EXPECT_EQ(form.Items("ed_KU"), std::vector<std::string>{"600001"});
    EXPECT_EQ(form.Items("ed_Parcela"), (std::vector<std::string>{"10", "11"}));
    // Choosing parcel 10 in the list copies its numbers.
    form.Choose("ed_Parcela", 0);
    EXPECT_EQ(form.Text("ed_Cislo"), "10");
    // An unknown owner number turns lime, "0" red.
    form.SetText("ed_Vlastnik", "78");
    EXPECT_EQ(form.FontColor("ed_Vlastnik"), clLime);
    form.SetText("ed_Vlastnik", "0");
    EXPECT_EQ(form.FontColor("ed_Vlastnik"), clRed);
    // With no owner found, the name label falls back to dots.
    EXPECT_EQ(form.Text("l_MajName"), ".....");
  });
  // Choosing parcel 10 changed the form alone; answer 2 discards it.
  EXPECT_EQ(part11->GetParcela(), p11); // Storno
}

TEST_F(ParcelDialogTest, RenumberingAPartMovesItAndFreesTheEmptyParcel) {
  runParcel(part11, part11->GetGeometry(), true, 1, [](TKatastrPDialog_Form& form) {
    // Area and group stay as the form loaded them, so this names the existing parcel 10. The part
    // joins it; parcel 11 is not renumbered.
    form.SetText("ed_Cislo", "10");
    form.SetText("ed_LV", "42");
    // The form takes a decimal comma, and the typed value replaces the area measured from the
    // geometry.
    form.SetText("ed_PCVymera", "0,5");
  });
  EXPECT_EQ(part11->GetParcela(), p10);
  EXPECT_EQ(partCount(p10), 2);
  // Parcel 11 lost its only part and is gone from the area, so p11 must not be used from here on.
  EXPECT_EQ(k1->GetParcelaCislo(11, 0, 0), nullptr);
  EXPECT_EQ(dialog->GetOutput(), part11);
  // The title deed number is stored on the parcel, the typed area and the colour on the part.
  EXPECT_EQ(p10->FLV, 42);
  EXPECT_DOUBLE_EQ(part11->GetVymera(), 0.5);
  EXPECT_EQ(part11->FBarva, 255);
  EXPECT_EQ(part11->FZnacka, 1);
  EXPECT_EQ(part11->GetSkupinaParcel(), g1);
}

TEST_F(ParcelDialogTest, NothingIsWrittenWhenATextIsNoNumberOrTheAnswerIsNotOK) {
  // The first case answers OK with a text that is no whole number. The other two have valid texts
  // but an answer other than OK, so no message is expected.
  struct Case {
    int32_t answer;
    const char* lv;
    std::vector<std::string> messages;
  } const cases[] = {
      {1, "12a", {"LV: \"12a\" není celé číslo!"}},
      {2, "42", {}},
      {3, "42", {}},
  };
  for (const Case& c : cases) {
    // Removes the messages of the previous case, which would otherwise be compared again.
    ui.Clear();
    runParcel(part11, part11->GetGeometry(), true, c.answer, [&](TKatastrPDialog_Form& form) {
      form.SetText("ed_Cislo", "10");
      form.SetText("ed_LV", c.lv);
      form.SetText("ed_Vlastnik", "77");
    });
    EXPECT_EQ(ui.Texts(), c.messages) << c.answer;
    // The valid parcel number and owner are dropped along with the bad text: the form is checked
    // as a whole before anything is written.
    EXPECT_EQ(part11->GetParcela(), p11) << c.answer;
    EXPECT_EQ(partCount(p10), 1) << c.answer;
    EXPECT_EQ(p11->FLV, 0) << c.answer;
    EXPECT_EQ(part11->GetMajitel(), nullptr) << c.answer;
    EXPECT_EQ(part11->FBarva, 0) << c.answer;
  }
}

TEST_F(ParcelDialogTest, ANewPartGoesIntoTheParcelTypedAndTheOwnerOfTheWholeArea) {
  // 40 by 50 is 2000 square units, shown as "0,2".
  TAreaElement* drawn = square(200, 0, 240, 50);
  runParcel(nullptr, drawn, true, 1, [](TKatastrPDialog_Form& form) {
    EXPECT_FALSE(form.Visible("cb_AreaOnly"));
    EXPECT_EQ(form.Text("l_pcArea"), "0,2");
    form.SetText("ed_KU", "600001");
    form.SetText("ed_SkParc", "1");
    form.SetText("ed_Cislo", "-12");
    form.SetText("ed_Vlastnik", "77");
    // Assigns owner 77 to the whole cadastral area, which is why the check below asks k1 and not
    // the part.
    form.Click("cb_IsKUMajitel");
  });
  // The sign is part of the number, so the building parcel is found under -12 and not under 12.
  Tgis_Parcela* made = k1->GetParcelaCislo(-12, 0, 0);
  ASSERT_NE(made, nullptr);
  auto* part = As<Tgis_ParcelaCast>(dialog->GetOutput());
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetParcela(), made);
  // The drawn area itself becomes the geometry; no copy is made, and the test must not free it.
  EXPECT_EQ(part->GetGeometry(), drawn);
  EXPECT_EQ(made->GetSkupinaParcel(), g1);
  EXPECT_EQ(k1->GetMajitel(), owner77);
  // Saved again without "(Celé KU)" and with owner 0: the area's owner goes, the part has none.
  runParcel(part, drawn, true, 1, [](TKatastrPDialog_Form& form) {
    // The box comes up checked because the first run gave the area an owner.
    EXPECT_TRUE(form.Checked("cb_IsKUMajitel"));
    form.Click("cb_IsKUMajitel");
    form.SetText("ed_Vlastnik", "0");
  });
  EXPECT_EQ(k1->GetMajitel(), nullptr);
  EXPECT_EQ(part->GetMajitel(), nullptr);
}

TEST_F(ParcelDialogTest, TheOwnerHintSumsUpTheTitleDeed) {
  auto* person = new Tgis_Person;
  person->FOPSUB_TYPE = "OFO";
  person->FJMENO = "Jan";
  person->FPRIJMENI = "Novák";
  person->FOBEC = "Lhota";
  auto* share = new Tgis_Vlastnictvi;
  share->FTYPRAV_KOD = 30;
  share->FPODIL_CITATEL = 1;
  share->FPODIL_JMENOVATEL = 2;
  auto* deed = new tgis_Tel;
  // The hint is gathered upwards from the owner: the deed above it, then the share, then the
  // person.
  data->AddElement(person);
  person->AddElement(share);
  share->AddElement(deed);
  deed->AddElement(owner77);
  part11->SetMajitel(owner77);
  std::string hint, without;
  runParcel(part11, part11->GetGeometry(), true, 2,
            [&](TKatastrPDialog_Form& form) { hint = form.Hint("ed_Vlastnik"); });
  runParcel(part10, part10->GetGeometry(), true, 2,
            [&](TKatastrPDialog_Form& form) { without = form.Hint("ed_Vlastnik"); });
  // The first line holds right code, person type, share and name: 30, OFO, 1/2 and Jan Novák. The
  // second holds dots and the address, which brings its own leading blank as there is no street.
  EXPECT_EQ(hint, "30 OFO 1/2  Jan Novák\r\n  ....." + person->GetAdresa_Full());
  // part10 was never given an owner.
  EXPECT_EQ(without, "Bez majitele!");
}

TEST_F(ParcelDialogTest, FreeAttributesAreShownAndWrittenByName) {
  // part11 gets its property set up front so that DREVINA has a stored value to show. part10
  // starts without one, for the second half of the test.
  part11->SetProperties(new TDynamicProperties);
  part11->SetPropertyStringByName("DREVINA", "smrk");
  // The names are separated by commas, and one containing a blank stands in quotes.
  dynamicProps = "DREVINA,\"MISTNI NAZEV\"";
  runParcel(part11, part11->GetGeometry(), true, 1, [](TKatastrPDialog_Form& form) {
    EXPECT_TRUE(form.Visible("PanelDynamic"));
    EXPECT_EQ(form.GetDynamicProp("DREVINA"), "smrk");
    // A listed attribute that the part does not have yet still gets a row, with an empty value.
    EXPECT_EQ(form.GetDynamicProp("MISTNI NAZEV"), "");
    form.SetDynamicProp("MISTNI NAZEV", "U lesa");
    form.SetDynamicProp("NIC", "x"); // no such row
  });
  EXPECT_EQ(part11->GetPropertyStringByName("MISTNI NAZEV"), "U lesa");
  EXPECT_EQ(part11->GetPropertyStringByName("DREVINA"), "smrk");
  // The form has rows for the two listed names only, so the value for NIC never reaches the part.
  EXPECT_EQ(part11->GetPropertyStringByName("NIC"), "");
  // A part without a property set gets one.
  ASSERT_TRUE(part10->GetNoProperties());
  // The attribute list set above still applies to this run, so DREVINA has a row to write to.
  runParcel(part10, part10->GetGeometry(), true, 1,
            [](TKatastrPDialog_Form& form) { form.SetDynamicProp("DREVINA", "buk"); });
  EXPECT_EQ(part10->GetPropertyStringByName("DREVINA"), "buk");
}

// The window runs in a child process, so that the windowing layer started there leaves the other
// tests headless. The child's exit code names the first check that failed.
TEST_F(ParcelDialogTest, TheWindowTakesTypingAndShowsTheState) {
  // Each check leaves through _exit, which ends the process at once without running destructors or
  // exit handlers. Codes 10 to 17 mark the checks in order, and 0 is reached after the last.
  auto child = [&] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform variable has to be set before this call, since Qt reads it at start;
    // "offscreen" needs no display.
    if (!StartGui()) ::_exit(10);
    TKatastrPDialog_Form form;
    TGuiForm* window = form.Window();
    if (!window) ::_exit(11);
    // Gives null both for an unknown name and for a component that is no control. Exit code 12
    // catches either for the controls tested there.
    auto control = [&](const char* name) {
      return dynamic_cast<TGuiControl*>(window->FindComponent(name));
    };
    TGuiControl* number = control("ed_Cislo");
    TGuiControl* building = control("cb_Stavebni");
    TGuiControl* code = control("l_PARSKUKN");
    if (!number || !building || !code || !control("BitBtn1") || !control("SG")) ::_exit(12);
    // Stands for typing into the window. The form's own state must follow, including the building
    // flag that goes with a negative number.
    number->SetCaption("-12");
    if (form.Text("ed_Cislo") != "-12" || !GetChecked(*building)) ::_exit(13);
    if (code->GetCaption() != "1") ::_exit(14);
    ClickControl(*building);
    // The click flips the sign in the form's state and must show in the window's field too.
    if (form.Text("ed_Cislo") != "12" || number->GetCaption() != "12") ::_exit(15);
    if (code->GetCaption() != "2") ::_exit(16);
    form.SetVisible("Panel_Parcela", false);
    // The check that follows reads the window's own control, not the form's record of what is
    // visible.
    form.Refresh();
    if (control("Panel_Parcela")->GetVisible()) ::_exit(17);
    ::_exit(0);
  };
  // Started afresh, the child holds no toolkit that earlier tests of this process made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts any error output; only the exit code decides.
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// Adds group 2 with two areas and group 3 with one, so that moving a single area can be told from
// moving the whole geometry. The squares lie apart from each other and from the parcels.
class ParcelGroupDialogTest : public ParcelDialogTest {
protected:
  void SetUp() override {
    // The base must run first: the groups are made in its area k1.
    ParcelDialogTest::SetUp();
    // Group 2 drawn as two areas, group 3 as one.
    g2 = k1->CreateSkupinaParcelCislo(2);
    a1 = square(0, 200, 10, 210);
    a2 = square(20, 200, 30, 210);
    g2->AddGeometry(a1);
    g2->AddGeometry(a2);
    g3 = k1->CreateSkupinaParcelCislo(3);
    a3 = square(40, 200, 50, 210);
    g3->AddGeometry(a3);
  }
  // Lists a group's areas whether its geometry is a collection, a single area or missing, in the
  // order kept, so that tests need not care which form it has.
  std::vector<TElement*> areasOf(Tgis_SkupinaParcel* group) {
    std::vector<TElement*> areas;
    TGeometry* geometry = group->GetGeometry();
    if (auto* multi = As<TMultiAreaElement>(geometry))
      for (int i = 0; i < multi->Count(); ++i) areas.push_back(multi->At(i));
    else if (geometry)
      areas.push_back(geometry);
    return areas;
  }
  Tgis_SkupinaParcel *g2 = nullptr, *g3 = nullptr;
  TAreaElement *a1 = nullptr, *a2 = nullptr, *a3 = nullptr;
};

TEST_F(ParcelGroupDialogTest, OnlyTheEditedAreaMovesWhenTheOptionIsChecked) {
  runParcel(g2, a1, false, 1, [](TKatastrPDialog_Form& form) {
    EXPECT_TRUE(form.Visible("cb_AreaOnly"));
    EXPECT_FALSE(form.Checked("cb_AreaOnly"));
    // For a group this field shows the number of areas instead of their size, and Label9 is
    // renamed to match.
    EXPECT_EQ(form.Text("l_AreaCount"), "2");
    EXPECT_EQ(form.Text("Label9"), "Počet Geom.ploch");
    EXPECT_FALSE(form.Visible("Panel_Parcela"));
    EXPECT_FALSE(form.Enabled("ed_Vlastnik"));
    form.SetText("ed_SkParc", "3");
    // The box starts unchecked; without this click both areas of group 2 would move, as the next
    // test shows.
    form.Click("cb_AreaOnly");
  });
  EXPECT_EQ(dialog->GetOutput(), g3);
  EXPECT_EQ(areasOf(g2), std::vector<TElement*>{a2});
  // The moved area is appended behind the one already there, and it is the same object, not a
  // copy.
  EXPECT_EQ(areasOf(g3), (std::vector<TElement*>{a3, a1}));
  EXPECT_EQ(g3->FBarva, 255);
}

TEST_F(ParcelGroupDialogTest, TheWholeGeometryJoinsTheGroupOfTheNumberOtherwise) {
  // The input is again a1 alone, but with the box unchecked a2 goes along.
  runParcel(g2, a1, false, 1, [](TKatastrPDialog_Form& form) { form.SetText("ed_SkParc", "3"); });
  EXPECT_EQ(dialog->GetOutput(), g3);
  EXPECT_TRUE(areasOf(g2).empty());
  EXPECT_EQ(areasOf(g3), (std::vector<TElement*>{a3, a1, a2}));
}

TEST_F(ParcelGroupDialogTest, ANewGroupNeedsAreaAndNumber) {
  // Counted beforehand to show that the refused entry leaves no half-made group behind.
  const int groups = k1->GetSkupinyParcel()->Count();
  TAreaElement* drawn = square(60, 200, 70, 210);
  runParcel(nullptr, drawn, false, 1, [](TKatastrPDialog_Form& form) {
    form.SetText("ed_KU", "");
    form.SetText("ed_SkParc", "");
  });
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Skupina parcel potřebuje katastr a číslo skupiny!"});
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  EXPECT_EQ(k1->GetSkupinyParcel()->Count(), groups);
  // The refused dialog did not take over the area, so the test frees it. The second area ends up
  // in the new group and is not freed here.
  DestroyElement(drawn);
  // With both given the group is made in the model with the drawn area.
  TAreaElement* second = square(80, 200, 90, 210);
  runParcel(nullptr, second, false, 1, [](TKatastrPDialog_Form& form) {
    form.SetText("ed_KU", "600001");
    form.SetText("ed_SkParc", "9");
    form.SetText("ed_Kategorie", "4");
  });
  Tgis_SkupinaParcel* made = k1->GetSkupinaParcelCislo(9);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(dialog->GetOutput(), made);
  EXPECT_EQ(made->GetGeometry(), second);
  EXPECT_EQ(made->FKATPAR_KOD, 4);
}

TEST_F(ParcelGroupDialogTest, TheRestrictedModeMergesIntoAGroupOfTheSameOwner) {
  // Groups 2 and 3 hold the parcels of owner 77; group 1 is left empty.
  part10->SetMajitel(owner77);
  part11->SetMajitel(owner77);
  // Moves the parcels out of group 1, so that the two groups under test each have a parcel of the
  // same owner.
  p10->SetSkupinaParcel(g2);
  p11->SetSkupinaParcel(g3);
  onlyPSK = true;
  runParcel(g2, a1, false, 1, [](TKatastrPDialog_Form& form) {
    EXPECT_FALSE(form.Enabled("ed_KU"));
    EXPECT_FALSE(form.Enabled("BitBtn1"));
    // Group 1 has no parcels left and is not offered, though it lies in the same area.
    EXPECT_EQ(form.Items("ed_SkParc"), (std::vector<std::string>{"2", "3"}));
    form.SetText("ed_SkParc", "3");
  });
  EXPECT_EQ(dialog->GetOutput(), g3);
  // Merging takes the parcels along as well as the areas, and p11 stays where it was.
  EXPECT_EQ(p10->GetSkupinaParcel(), g3);
  EXPECT_EQ(p11->GetSkupinaParcel(), g3);
  EXPECT_TRUE(areasOf(g2).empty());
  EXPECT_EQ(areasOf(g3), (std::vector<TElement*>{a3, a1, a2}));
}

// Adds area 600002 with its own name, region and geometry, and gives 600001 a geometry too, so
// that merging and renumbering have two complete areas to work on.
class CadastralAreaDialogTest : public ParcelDialogTest {
protected:
  void SetUp() override {
    ParcelDialogTest::SetUp();
    k2 = model->CreateKatastrCislo(600002);
    k2->FNazev = "Dolní Lhota";
    k2->FKraj = "CZ063";
    b1 = square(0, -100, 100, 0);
    k2->AddGeometry(b1);
    c1 = square(0, 0, 200, 100);
    k1->AddGeometry(c1);
  }
  Tgis_Katastr* k2 = nullptr;
  TAreaElement *b1 = nullptr, *c1 = nullptr;
};

TEST_F(CadastralAreaDialogTest, ChoosingAnAreaLoadsItUnlessItIsCurrent) {
  runArea(k2, b1, 2, [&](TKUPDialog_Form& form) {
    EXPECT_EQ(form.Text("ed_KU"), "600002");
    EXPECT_EQ(form.Text("ed_Nazev"), "Dolní Lhota");
    // Sorted by name, not by creation or number: entry 0 is 600002 and entry 1 is 600001.
    EXPECT_EQ(form.Items("c_Nazev"), (std::vector<std::string>{"Dolní Lhota", "Horní Lhota"}));
    form.SetText("ed_Nazev", "Jiná");
    form.Choose("c_Nazev", 0); // the current area: nothing is loaded
    EXPECT_EQ(form.Text("ed_Nazev"), "Jiná");
    form.Choose("c_Nazev", 1);
    EXPECT_EQ(form.Text("ed_KU"), "600001");
    EXPECT_EQ(form.Text("ed_Nazev"), "Horní Lhota");
    // Choosing from the list also makes that area current in the model at once, before the dialog
    // is answered.
    EXPECT_EQ(model->GetActualKatastr(), k1);
  });
  EXPECT_EQ(k2->FNazev, "Dolní Lhota"); // Storno
}

TEST_F(CadastralAreaDialogTest, RenumberingMergesIntoAnExistingAreaOrRenames) {
  runArea(k2, b1, 1, [](TKUPDialog_Form& form) {
    // Area 600002 has a single geometry, so there is nothing to pick from and the option is
    // hidden.
    EXPECT_FALSE(form.Visible("cb_AreaOnly"));
    form.SetText("ed_KU", "600001");
  });
  EXPECT_EQ(areaDialog->GetOutput(), k1);
  // The old area loses its geometry to 600001, but the object itself remains and can still be
  // asked.
  EXPECT_EQ(k2->GetGeometry(), nullptr);
  auto* merged = As<TMultiAreaElement>(k1->GetGeometry());
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->Count(), 2);
  // The area taken over gets every value of the form.
  EXPECT_EQ(k1->FNazev, "Dolní Lhota");
  // The form was loaded from 600002, so its name and region replace those of 600001 once the
  // number leads there.
  EXPECT_EQ(k1->FKraj, "CZ063");
  EXPECT_EQ(k1->FBarva, 7);

  runArea(k1, c1, 1, [](TKUPDialog_Form& form) {
    EXPECT_TRUE(form.Visible("cb_AreaOnly"));
    // With two areas the option shows, and unlike in the group dialog it starts checked.
    EXPECT_TRUE(form.Checked("cb_AreaOnly"));
    // Unchecked, the new number applies to the whole cadastral area. As 600005 does not exist yet,
    // k1 itself is renumbered and keeps both geometries.
    form.Click("cb_AreaOnly");
    form.SetText("ed_KU", "600005");
    form.SetText("ed_Vlastnik", "0");
  });
  EXPECT_EQ(areaDialog->GetOutput(), k1);
  EXPECT_EQ(k1->GetCislo(), 600005);
  EXPECT_EQ(model->GetKatastrCislo(600005), k1);
  EXPECT_EQ(As<TMultiAreaElement>(k1->GetGeometry())->Count(), 2);
}

TEST_F(CadastralAreaDialogTest, TheAreaOnlyOptionMovesOneAreaAndResultsTwoAndThreeNothing) {
  // The second area makes the single-area option available, checked by default.
  k2->AddGeometry(square(0, -200, 100, -100));
  for (int32_t answer : {2, 3}) {
    runArea(k2, b1, answer, [](TKUPDialog_Form& form) { form.SetText("ed_KU", "600001"); });
    EXPECT_EQ(As<TMultiAreaElement>(k2->GetGeometry())->Count(), 2) << answer;
    EXPECT_EQ(k1->GetGeometry(), c1) << answer;
  }
  // The box is left as it comes, so b1 alone moves.
  runArea(k2, b1, 1, [](TKUPDialog_Form& form) { form.SetText("ed_KU", "600001"); });
  EXPECT_EQ(areaDialog->GetOutput(), k1);
  // The geometry stays a collection even with one area left in it.
  EXPECT_EQ(As<TMultiAreaElement>(k2->GetGeometry())->Count(), 1);
  EXPECT_EQ(As<TMultiAreaElement>(k1->GetGeometry())->Count(), 2);
  // A new area with no code goes into area 0.
  TAreaElement* drawn = square(500, 500, 510, 510);
  // The empty callback leaves the code blank, which counts as 0; the fixture made no such area, so
  // the dialog has to create it.
  runArea(nullptr, drawn, 1, [](TKUPDialog_Form&) {});
  Tgis_Katastr* zero = model->GetKatastrCislo(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->GetGeometry(), drawn);
}

} // namespace
} // namespace kuv
