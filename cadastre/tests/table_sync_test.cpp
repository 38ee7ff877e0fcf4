// Synchronising the cadastre model with dBase tables written by make_sync_tables.py: the frame's
// table choice and checks, compare-only difference lines, the normal run, the part matches, the
// property columns at the parcel and the part level and in aID mode, the selection layer, the
// one-area limit, the silenced misses, the aID moves, the parcel-group and cadastral-area modes,
// and a run that stops on a missing field.
#include "cadastre/table_sync.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "cadastre/table_sync_window.h"
#include "exchange/tests/cad_test_support.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "model/property_sets.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/process_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kuv {
namespace {

using cadtest::CadProtocol;

using TChoices = std::vector<std::pair<const char*, const char*>>;

// The address of a parcel and its parts by their earlier-register number.
const TChoices kPartAddress = {{"ed_Katastr", "KU_KOD"},
                               {"ed_PARCIS", "PARCIS"},
                               {"ed_PARPOD", "PARPOD"},
                               {"ed_PKCIS", "PKCIS"},
                               {"ed_PKPOD", "PKPOD"}};

class TableSyncTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    cadtest::CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterCadastreClasses();
    const std::string script =
        std::string(KUV_TEST_DATA).substr(0, std::string(KUV_TEST_DATA).rfind("/data")) +
        "/make_sync_tables.py";
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + folder.string() + "'").c_str()), 0);
    data = new TOwnerEntity;
    data->SetName("Data");
    world->GetObjectModel()->AddElement(data);
    model = new Tgis_ParcelModel;
    owners = new Tgis_Majitele;
    data->AddElement(model);
    data->AddElement(owners);
    // Area 600001 "Horní Lhota": parcels 100, 101, 125 and the building parcel -125 of one part
    // each, and 300 of three parts with the earlier-register number 900.
    k1 = model->CreateKatastrCislo(600001);
    k1->FNazev = "Horní Lhota";
    model->CreateSkupinaParcelCislo(1);
    struct Parcel {
      int32_t number;
      int parts;
      const char* aID;
    } const parcels[] = {
        {100, 1, "A1"}, {101, 1, "A2"}, {-125, 1, "A3"}, {300, 3, "A4"}, {125, 1, "A5"}};
    for (const Parcel& p : parcels) {
      Tgis_Parcela* parcel = model->CreateParcelaCislo(p.number, 0, 0);
      parcel->FVymera = 12.34562;
      parcel->FLV = 11;
      parcel->FKultura = 10;
      parcel->FPUPFL = true;
      for (int i = 0; i < p.parts; ++i) {
        Tgis_ParcelaCast* part = model->CreateParCast();
        part->FaID = p.aID;
        part->FVymera = 12.34562;
        if (p.number == 300) part->FPKCIS = 900;
      }
    }
    k2 = model->CreateKatastrCislo(600002);
    k2->FNazev = "Dolní Lhota";
    model->CreateSkupinaParcelCislo(1);
    tool = new TSynchronize_Table_ParcelModel;
    form = tool->Form();
    form->SetParcelModel(model);
    CadProtocol().clear();
  }
  void TearDown() override {
    DestroyElement(tool);
    cadtest::CadImportTest::TearDown();
  }
  std::string table(const char* name) { return (folder / name).string(); }
  // A new tool with a new form on the model, as at the start of a session.
  void newForm() {
    DestroyElement(tool);
    tool = new TSynchronize_Table_ParcelModel;
    form = tool->Form();
    form->SetParcelModel(model);
  }
  // A new form on the table in a mode (its switch; nullptr: parcel mode) with its columns.
  void newForm(const char* file, const char* mode, const TChoices& choices) {
    newForm();
    form->SetTableName(table(file));
    if (mode) form->SetChecked(mode, true);
    columns(choices);
  }
  void columns(const TChoices& choices) {
    for (auto [control, field] : choices) form->SetColumn(control, field);
  }
  // The protocol of the run without its title line.
  std::vector<std::string> run() {
    CadProtocol().clear();
    form->Hobluj();
    ProcessMessages();
    std::vector<std::string> lines = CadProtocol();
    if (!lines.empty() && lines.front().rfind("Synchronizace", 0) == 0) lines.erase(lines.begin());
    return lines;
  }
  Tgis_Parcela* parcel(Tgis_Katastr* k, int32_t number) {
    return k->GetParcelaCislo(number, 0, -1);
  }
  Tgis_ParcelaCast* firstPart(Tgis_Parcela* p) { return As<Tgis_ParcelaCast>(p->At(0)); }
  std::vector<Tgis_ParcelaCast*> parts(Tgis_Parcela* p) {
    std::vector<Tgis_ParcelaCast*> out;
    for (int i = 0; i < p->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(p->At(i))) out.push_back(part);
    return out;
  }
  // The protocol of the last run without its title lines, which name the table's path.
  static std::vector<std::string> untitled() {
    std::vector<std::string> lines;
    for (const std::string& line : CadProtocol())
      if (line.rfind("Synchronizace", 0) != 0) lines.push_back(line);
    return lines;
  }
  // The property columns of vlastnosti.dbf with the three free pairs (the third one writes the
  // category into SuperID); cb_PK0 off puts parcel 100 (PK number 0) at the parcel level.
  void propertyColumns() {
    form->SetTableName(table("vlastnosti.dbf"));
    columns(kPartAddress);
    columns({{"ed_KatparKod", "KATPAR"},
             {"ed_LVC", "LVC"},
             {"ed_1", "POZN"},
             {"ed_2", "ZMENA"},
             {"ed_3", "KATPAR"}});
    form->SetEditText("Edit1", "Poznamka");
    form->SetEditText("Edit2", "Zmena");
    form->SetEditText("Edit3", "SuperID");
    form->SetChecked("cb_PK0", false);
  }
  int toolLists() {
    int n = 0;
    for (int i = 0; i < tool->Count(); ++i)
      for (const char* name : {"Nown", "Nown PK", "Multi PK", "PCs", "PARS"})
        if (tool->At(i)->GetName() == name) ++n;
    return n;
  }

  TOwnerEntity* data = nullptr;
  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* owners = nullptr;
  Tgis_Katastr *k1 = nullptr, *k2 = nullptr;
  TSynchronize_Table_ParcelModel* tool = nullptr;
  TSynchronize_Table_ParcelModel_Form* form = nullptr;
};

const std::vector<std::pair<const char*, const char*>> kParcelColumns = {
    {"ed_Katastr", "KU_KOD"},  {"ed_PARCIS", "PARCIS"}, {"ed_PARPOD", "PARPOD"},
    {"ed_Parskukn", "DRUH"},   {"ed_Vymera", "VYMERA"}, {"ed_LV", "LV"},
    {"ed_Kultura", "KULTURA"}, {"ed_PUPFL", "PUPFL"}};

TEST_F(TableSyncTest, TableChoiceLampAndColumns) {
  const std::string path = table("parcely.dbf");
  for (size_t n = 1; n < path.size(); n += 7) {
    form->SetTableName(path.substr(0, n));
    EXPECT_FALSE(form->LampLime()) << path.substr(0, n);
  }
  form->SetTableName(path);
  EXPECT_TRUE(form->LampLime());
  EXPECT_EQ(form->FieldList().front(), "KU_KOD");
  EXPECT_EQ(form->ColumnItems("ed_3"), form->FieldList());
  ui.FileAnswers.push_back({table("skupiny.dbf")});
  form->ChooseTable();
  ASSERT_EQ(ui.FileRequests.size(), 1u);
  EXPECT_EQ(ui.FileRequests[0].Filter, "DB tabulky|*.DBF;*.DB");
  EXPECT_EQ(form->ColumnItems("ed_Katastr"),
            (std::vector<std::string>{"KU_KOD", "SKP", "VLASTNIK"}));
  // A text naming no file leaves the table open with a red lamp.
  form->SetTableName(table("nic.dbf"));
  EXPECT_FALSE(form->LampLime());
  EXPECT_TRUE(form->Table().Active());
}

TEST_F(TableSyncTest, ChecksRefuseMissingChoices) {
  struct Case {
    std::vector<std::pair<const char*, bool>> switches;
    std::vector<std::pair<const char*, const char*>> choices;
    bool withTable;
    const char* message; // nullptr: the run may start
    const char* focus;
  } const cases[] = {
      {{},
       {},
       false,
       "DB Tabulka není nastavena nebo nejde otevřít ... Další pokus !",
       "ed_TableName"},
      {{},
       {},
       true,
       "Položka pro č.Katastru je povinná(jako všechno co je červeně)... znova!",
       "ed_Katastr"},
      {{},
       {{"ed_Katastr", "KU_KOD"}},
       true,
       "Položka pro číslo parcely je povinná(jako všechno co je červeně)... znova!",
       "ed_PARCIS"},
      {{{"cb_SKP", true}},
       {{"ed_Katastr", "KU_KOD"}},
       true,
       "Položka pro číslo SKP je povinná(jako všechno co je červeně)... znova!",
       "ed_PARCIS"},
      {{{"cb_Kat", true}}, {{"ed_Katastr", "KU_KOD"}}, true, nullptr, ""},
      {{{"cb_ByID", true}},
       {},
       true,
       "Položka pro aID je povinná(jako všechno co je červeně)... znova!",
       "ed_aID"},
      {{},
       {{"ed_Katastr", "KU_KOD"}, {"ed_PARCIS", "PARCIS"}},
       true,
       "Položka pro podlomení je povinná(jako všechno co je červeně)... znova!",
       "ed_PARPOD"},
      {{},
       {{"ed_Katastr", "KU_KOD"},
        {"ed_PARCIS", "PARCIS"},
        {"ed_PARPOD", "PARPOD"},
        {"ed_PKCIS", "PKCIS"}},
       true,
       "Položky pro PK číslo a PK podlomení musí být vyplněny obě nebo žádná!",
       "ed_PKCIS"},
      {{{"cb_OneKU", true}},
       {},
       true,
       "Musíte vybrat aspoň jeden katastr !(nebo nezaškrtávat jeden KU)",
       "combo_KU"},
  };
  for (const Case& c : cases) {
    newForm();
    if (c.withTable) form->SetTableName(table("parcely.dbf"));
    for (auto [name, on] : c.switches) form->SetChecked(name, on);
    for (auto [control, field] : c.choices) form->SetColumn(control, field);
    ui.Clear();
    const bool agreed = form->Check();
    EXPECT_EQ(agreed, c.message == nullptr) << (c.message ? c.message : "");
    EXPECT_EQ(ui.Texts(),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    if (c.message) {
      EXPECT_EQ(form->Focused(), c.focus);
    }
  }
  // The one-area limit takes the chosen area.
  EXPECT_EQ(form->KatastrItems(),
            (std::vector<std::string>{"600001 Horní Lhota", "600002 Dolní Lhota"}));
}

TEST_F(TableSyncTest, CompareOnlyListsDifferencesAndWritesNothing) {
  form->SetTableName(table("parcely.dbf"));
  for (auto& c : kParcelColumns) form->SetColumn(c.first, c.second);
  form->SetChecked("cb_TestOnly", true);
  EXPECT_TRUE(form->GetProtocol()); // compare-only switches the protocol on
  const std::vector<std::string> lines = run();
  const std::vector<std::string> expected = {"START****",
                                             " Vlastnosti: 600001,101/0",
                                             "   Vymera: P DB 12,3459 KUV 12,34562",
                                             "   LV: P DB 12 KUV 11",
                                             "   PUPFL: P DB NE KUV ANO",
                                             " Vlastnosti: 600001,-125/0",
                                             "   Vymera: P DB 0,5 KUV 12,34562",
                                             "   LV: P DB 13 KUV 11",
                                             "   Kultura: P DB 13 KUV 10",
                                             "   PUPFL: P DB NE KUV ANO",
                                             " chybí v KUVu: 600001,7/0",
                                             " Vlastnosti: 600001,300/0",
                                             "   Vymera: P DB 500 KUV 12,34562",
                                             "   LV: P DB 15 KUV 11",
                                             " chybí v DB: 600001 Horní Lhota,125",
                                             "    ****",
                                             "END ****",
                                             "konec Synchronizace parcel"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(parcel(k1, 101)->FVymera, 12.34562);
  EXPECT_EQ(parcel(k1, -125)->FLV, 11);
  EXPECT_EQ(form->ErrText(), "Nenalezeno 1 parcel");
  EXPECT_EQ(toolLists(), 0);
  EXPECT_FALSE(model->GetFullTest());
}

TEST_F(TableSyncTest, NormalRunWritesTheParcels) {
  form->SetTableName(table("parcely.dbf"));
  for (auto& c : kParcelColumns) form->SetColumn(c.first, c.second);
  form->SetColumn("ed_Vlastnik", "VLASTNIK");
  EXPECT_TRUE(run().empty()); // the protocol is off
  EXPECT_DOUBLE_EQ(parcel(k1, 101)->FVymera, 12.3459);
  EXPECT_EQ(parcel(k1, 101)->FLV, 12);
  EXPECT_FALSE(parcel(k1, 101)->FPUPFL);
  EXPECT_DOUBLE_EQ(parcel(k1, -125)->FVymera, 0.5); // kind 4: the building parcel
  EXPECT_EQ(parcel(k1, -125)->FKultura, 13);
  EXPECT_DOUBLE_EQ(parcel(k1, 125)->FVymera, 12.34562);
  EXPECT_EQ(parcel(k1, 100)->GetVlastnik(), "77");
  ASSERT_NE(owners->GetMajitelCislo("77"), nullptr);
  EXPECT_EQ(parcel(k1, 101)->GetVlastnik(), "0"); // "0" changes no owner
  EXPECT_EQ(owners->GetMajitelCislo("0"), nullptr);
}

TEST_F(TableSyncTest, OnePKNumberMatchingThreePartsIsListedAsMultiple) {
  form->SetTableName(table("parcely.dbf"));
  columns(kPartAddress);
  columns({{"ed_Vymera", "VYMERA"}});
  form->SetChecked("cb_Protocol", true);
  const std::vector<std::string> lines = run();
  Tgis_Parcela* p300 = parcel(k1, 300);
  for (int i = 0; i < p300->Count(); ++i)
    EXPECT_DOUBLE_EQ(As<Tgis_ParcelaCast>(p300->At(i))->FVymera, 500) << i;
  EXPECT_DOUBLE_EQ(p300->FVymera, 1500); // the sum of its parts
  // Parcel 125 (kind not given, so 125 itself) is matched by PK 0/0 through cb_PK0.
  EXPECT_DOUBLE_EQ(firstPart(parcel(k1, 125))->FVymera, 0.5);
  const std::vector<std::string> expected = {
      "START****",
      " chybí v KUVu: 600001,7/0",
      " chybí v DB: 600001 Horní Lhota,-125",
      " Násobné části: 600001 Horní Lhota,300 PK: 900 Dil: 0",
      "    ****",
      "END ****",
      "konec Synchronizace parcel"};
  EXPECT_EQ(lines, expected);
}

TEST_F(TableSyncTest, ByIDMovesAPartToAnotherArea) {
  form->SetTableName(table("aid.dbf"));
  form->SetChecked("cb_ByID", true);
  columns({{"ed_aID", "AID"},
           {"ed_Katastr", "KU_KOD"},
           {"ed_PARCIS", "PARCIS"},
           {"ed_PARPOD", "PARPOD"},
           {"ed_Vymera", "VYMERA"},
           {"ed_LV", "LV"}});
  form->SetChecked("cb_Protocol", true);
  Tgis_ParcelaCast* moving = firstPart(parcel(k1, 125));
  firstPart(parcel(k1, 101))->FaID = ""; // a part without aID has a group of its own
  const std::vector<std::string> lines = run();
  Tgis_Parcela* target = parcel(k2, 125);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(moving->GetParcela(), target);
  EXPECT_EQ(target->FLV, 21);
  EXPECT_EQ(target->FKultura, 10); // taken from the old parcel
  EXPECT_DOUBLE_EQ(moving->FVymera, 2.0);
  EXPECT_DOUBLE_EQ(target->FVymera, 2.0);
  EXPECT_EQ(parcel(k1, 125)->PartCount(), 0);
  const std::vector<std::string> expected = {"Příprava parcel podle aID ...",
                                             "START****",
                                             " aID chybí v KUVu: CHYBI",
                                             " chybí v DB: A3",
                                             " chybí v DB: A4",
                                             " chybí v DB: ",
                                             "    ****",
                                             "END ****",
                                             "konec Synchronizace parcel"};
  EXPECT_EQ(CadProtocol().size(), expected.size() + 1);
  std::vector<std::string> got = CadProtocol();
  got.erase(got.begin() + 1); // the title with the table's path
  EXPECT_EQ(got, expected);
  (void)lines;
}

TEST_F(TableSyncTest, GroupsOwnersAndAMissingGroupCountedOnce) {
  form->SetTableName(table("skupiny.dbf"));
  form->SetChecked("cb_SKP", true);
  form->SetChecked("cb_Protocol", true);
  columns({{"ed_Katastr", "KU_KOD"}, {"ed_PARCIS", "SKP"}, {"ed_Parskukn", "VLASTNIK"}});
  const std::vector<std::string> lines = run();
  EXPECT_EQ(k1->GetSkupinaParcelCislo(1)->GetVlastnik(), "55"); // the second record writes nothing
  EXPECT_EQ(form->ErrText(), "Nenalezeno 1 Skupin parcel");
  const std::vector<std::string> expected = {
      "START****", " Chybí v KUVu: 600001, 9",  " chybí v DB: 600002 Dolní Lhota, 1", "    ****",
      "END ****",  "konec Synchronizace parcel"};
  EXPECT_EQ(lines, expected);
}

TEST_F(TableSyncTest, AreasAreWrittenButNotInCompareOnlyMode) {
  form->SetTableName(table("katastry.dbf"));
  columns({{"ed_Katastr", "KU_KOD"}, {"ed_PARCIS", "NAZEV"}, {"ed_PARPOD", "NOVY"}});
  form->SetChecked("cb_TestOnly", true);
  form->SetChecked("cb_Kat", true);
  EXPECT_FALSE(form->ControlEnabled("cb_TestOnly"));
  EXPECT_EQ(form->ControlCaption("Label3"), "Položka názvu katastru");
  run();
  EXPECT_EQ(k1->FNazev, "Horní Lhota");
  EXPECT_EQ(k1->GetCislo_(), 0);
  form->SetChecked("cb_TestOnly", false);
  run();
  EXPECT_EQ(k1->FNazev, "Horní Lhota nová");
  EXPECT_EQ(k1->GetCislo_(), 610001);
  EXPECT_EQ(form->ErrText(), "Nenalezeno 1 Katastrů");
  form->SetChecked("cb_Kat", false);
  EXPECT_EQ(form->ControlCaption("Label3"), "Položka čísla parcely:   (PARCIS).............");
  EXPECT_TRUE(form->ControlEnabled("cb_ByID"));
}

TEST_F(TableSyncTest, MissingFieldStopsTheRunWhichStillEnds) {
  form->SetTableName(table("parcely.dbf"));
  for (auto& c : kParcelColumns) form->SetColumn(c.first, c.second);
  form->SetColumn("ed_Vymera", "NEEXISTUJE");
  EXPECT_THROW(form->Hobluj(), EDbfFieldNotFound);
  ProcessMessages();
  EXPECT_FALSE(model->GetFullTest());
  EXPECT_EQ(toolLists(), 0);
  ASSERT_FALSE(CadProtocol().empty());
  EXPECT_EQ(CadProtocol().back().rfind("Chyba v záznamu 1: ", 0), 0u) << CadProtocol().back();
}

TEST_F(TableSyncTest, ToolShowsItsFormOnTheModelOfData) {
  auto* other = new Tgis_ParcelModel;
  data->AddElement(other);
  data->RemoveElement(other);
  tool->SetParcelModel(other);
  tool->SetErrorsToProtocol(true);
  int shown = 0;
  ui.OnShowModal = [&](TGuiForm*) {
    ++shown;
    form->SetTableName(table("parcely.dbf"));
    for (auto& c : kParcelColumns) form->SetColumn(c.first, c.second);
    // The table's file goes while it is open: the run still reads it.
    std::filesystem::remove(table("parcely.dbf"));
    form->Hobluj();
  };
  tool->DoIt();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(tool->GetParcelModel(), model);
  EXPECT_TRUE(form->GetProtocol());
  EXPECT_DOUBLE_EQ(parcel(k1, 101)->FVymera, 12.3459);
  DestroyElement(other);
  // Without a parcel model in "Data" nothing is shown.
  data->RemoveElement(model);
  ui.OnShowModal = nullptr;
  tool->DoIt();
  EXPECT_EQ(tool->GetParcelModel(), nullptr);
  // The import leaves each file's model in a group of its own: found there.
  auto* group = new TOwnerEntity;
  group->SetName("bylany_vfk");
  data->AddElement(group);
  group->AddElement(model);
  ui.OnShowModal = [&](TGuiForm*) { ++shown; };
  tool->DoIt();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(tool->GetParcelModel(), model);
  group->RemoveElement(model);
  DestroyElement(group);
  data->AddElement(model);
  EXPECT_EQ(CreateElementByClassName("TSynchronize_Table_Model"), nullptr);
}

// The window runs in a child process, so that the windowing layer started there leaves the other
// tests headless. The child's exit code names the first check that failed.
TEST_F(TableSyncTest, WindowShowsTheStateAndTakesTheChoices) {
  auto child = [&] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!StartGui()) ::_exit(10);
    form->SetParcelModel(model);
    TSyncWindow window(*form);
    TGuiForm* f = window.Form();
    auto* edit = dynamic_cast<TGuiControl*>(f->FindComponent("ed_TableName"));
    auto* lamp = dynamic_cast<TGuiControl*>(f->FindComponent("p_Dioda"));
    if (!edit || !lamp) ::_exit(11);
    if (lamp->GetColor() != 0x0000FF) ::_exit(12); // red
    edit->SetCaption(table("parcely.dbf"));
    if (!form->LampLime() || lamp->GetColor() != 0x00FF00) ::_exit(13);
    auto* vymera = dynamic_cast<TGuiComboBox*>(f->FindComponent("ed_Vymera"));
    if (!vymera || vymera->GetItems() != form->FieldList()) ::_exit(14);
    for (auto& c : kParcelColumns)
      if (auto* combo = dynamic_cast<TGuiComboBox*>(f->FindComponent(c.first)))
        combo->SetText(c.second);
    auto* kat = dynamic_cast<TGuiControl*>(f->FindComponent("cb_Kat"));
    auto* testOnly = dynamic_cast<TGuiControl*>(f->FindComponent("cb_TestOnly"));
    if (!kat || !testOnly) ::_exit(15);
    ClickControl(*kat);
    if (!form->Checked("cb_Kat") || testOnly->GetEnabled()) ::_exit(16);
    if (vymera->GetVisible()) ::_exit(20); // the property panel hides in area mode
    ClickControl(*kat);
    auto* start = dynamic_cast<TGuiControl*>(f->FindComponent("BitBtn1"));
    if (!start) ::_exit(17);
    ClickControl(*start);
    if (std::abs(parcel(k1, 101)->FVymera - 12.3459) > 1e-9) ::_exit(18);
    auto* err = dynamic_cast<TGuiControl*>(f->FindComponent("l_Err"));
    if (!err || err->GetCaption() != "Nenalezeno 1 parcel") ::_exit(19);
    ::_exit(0);
  };
  // Started afresh, the child holds no toolkit that earlier tests of this process made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(TableSyncTest, ForestAndOwnerFormsOfferTheirColumnsAndRefuseMissingChoices) {
  auto* forestModel = new Tgis_ForestModel;
  data->AddElement(forestModel);
  struct Case {
    const char* tool;
    std::vector<std::string> columns;
    std::vector<std::pair<const char*, const char*>> choices;
    const char* refusal;
  } const cases[] = {
      {"TSynchronize_Table_ForestModel",
       {"ed_LHC", "ed_ODD", "ed_DIL", "ed_POR", "ed_PSK", "ed_1", "ed_2", "ed_3", "ed_4", "ed_5"},
       {{"ed_ODD", "KU_KOD"}},
       "Položka pro Dílec je povinná(jako všechno co je červeně)... znova!"},
      {"TSynchronize_Table_Majitele",
       {"ed_Vlastnik", "ed_MAJ_DRUH", "ed_MAJ_KOD", "ed_JMENO", "ed_PRIJMENI", "ed_ADRESA",
        "ed_COMMENT"},
       {},
       "Položka pro č.Vlastníka je povinná(jako všechno co je červeně)... znova!"},
  };
  for (const Case& c : cases) {
    auto* made = As<TSynchronize_Table_Model>(CreateElementByClassName(c.tool));
    ASSERT_NE(made, nullptr) << c.tool;
    TSynchronizeTableForm* frame = nullptr;
    if (auto* f = As<TSynchronize_Table_ForestModel>(made)) frame = f->Form();
    if (auto* o = As<TSynchronize_Table_Majitele>(made)) frame = o->Form();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->columnNames(), c.columns);
    ui.Clear();
    ui.OnShowModal = [&](TGuiForm*) {
      frame->SetTableName(table("parcely.dbf"));
      for (const std::string& column : c.columns)
        EXPECT_EQ(frame->ColumnItems(column), frame->FieldList()) << column;
      for (auto [control, field] : c.choices) frame->SetColumn(control, field);
      frame->Hobluj();
    };
    made->DoIt();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{c.refusal})) << c.tool;
    DestroyElement(made);
  }
  ui.OnShowModal = nullptr;
}

// The forest of two units numbered 5 (the model's first) and 3: in both, compartment 1,
// sub-compartment a, stand 1 with stand groups; unit 5 has stand 2 besides. The stand group 1
// of unit 5 holds DREVINA "Smrk" in its property set.
class ForestOwnerSyncTest : public TableSyncTest {
protected:
  void SetUp() override {
    TableSyncTest::SetUp();
    forest = new Tgis_ForestModel;
    data->AddElement(forest);
    for (const char* name : {"1", "2", "101a", "99"})
      groups[name] = forest->CreateSkupina(5, 1, 1, "a", "1", name);
    other = forest->CreateSkupina(5, 1, 1, "a", "2", "1");
    far = forest->CreateSkupina(3, 1, 1, "a", "1", "1");
    groups["1"]->SetProperties(new TDynamicProperties);
    groups["1"]->SetPropertyStringByName("DREVINA", "Smrk");
    groups["101a"]->SetProperties(new TDynamicProperties);
    groups["101a"]->SetPropertyStringByName("DREVINA", "Smrk");
    forestTool = new TSynchronize_Table_ForestModel;
    forestTool->SetForestModel(forest);
    forestForm = forestTool->Form();
    forestForm->SetForestModel(forest);
    forestForm->SetTableName(table("les.dbf"));
  }
  void TearDown() override {
    DestroyElement(forestTool);
    TableSyncTest::TearDown();
  }
  std::string drevina(Tgis_PorostniSkupina* group) {
    return group->GetPropertyStringByName("DREVINA");
  }
  std::vector<std::string> listNames(const char* list) {
    std::vector<std::string> names;
    for (int i = 0; i < forestTool->Count(); ++i)
      if (forestTool->At(i)->GetName() == list)
        for (int j = 0; j < As<TEntity>(forestTool->At(i))->Count(); ++j) {
          TElement* unit = As<TEntity>(forestTool->At(i))->At(j);
          names.push_back(unit->GetPropertyStringByName("LHC") + "/" +
                          unit->GetPropertyStringByName("Porost") + "/" + unit->GetName());
        }
    return names;
  }
  std::vector<std::string> forestRun() {
    CadProtocol().clear();
    forestForm->Hobluj();
    ProcessMessages();
    return CadProtocol();
  }

  Tgis_ForestModel* forest = nullptr;
  std::map<std::string, Tgis_PorostniSkupina*> groups;
  Tgis_PorostniSkupina *other = nullptr, *far = nullptr;
  TSynchronize_Table_ForestModel* forestTool = nullptr;
  TSynchronize_TABLE_ForestModel_Form* forestForm = nullptr;
};

TEST_F(ForestOwnerSyncTest, StandGroupRecordsWriteIntoTheFirstUnitAndSkipGroupsAboveTheLimit) {
  for (auto [control, field] : std::vector<std::pair<const char*, const char*>>{{"ed_ODD", "ODD"},
                                                                                {"ed_DIL", "DIL"},
                                                                                {"ed_POR", "POR"},
                                                                                {"ed_PSK", "PSK"},
                                                                                {"ed_1", "DREVINA"},
                                                                                {"ed_2", "POZN"},
                                                                                {"ed_3", "DIL"}})
    forestForm->SetColumn(control, field);
  forestForm->SetEditText("Edit1", "DREVINA");
  forestForm->SetEditText("Edit2", "POZNAMKA");
  // A pair without a property name is not active.
  forestForm->SetChecked("cb_BZL", true);
  forestForm->SetChecked("cb_Protocol", true);
  const std::vector<std::string> expected = {"Synchronizace lesa s tabulkou: " + table("les.dbf"),
                                             "START****",
                                             " -KUV: 5,1,a,1,7",
                                             " -KUV: 5,9,a,1",
                                             " -KUV: 5,9,a,1,1",
                                             " -----",
                                             " -DB: 5,1,a,2,1",
                                             " -DB: 3,1,a,1,1",
                                             "END ****",
                                             "konec Synchronizace lesa"};
  EXPECT_EQ(forestRun(), expected);
  EXPECT_EQ(drevina(groups["1"]), "SMRK");
  EXPECT_EQ(drevina(groups["2"]), "Borovice");
  EXPECT_EQ(groups["2"]->GetPropertyStringByName("POZNAMKA"), "druhá");
  EXPECT_EQ(drevina(groups["99"]), "Dub");
  EXPECT_EQ(drevina(groups["101a"]), "Smrk");
  EXPECT_TRUE(other->GetNoProperties());
  EXPECT_TRUE(far->GetNoProperties());
  EXPECT_EQ(forestForm->ErrText(), "Nenalezeno 2 skupin");
  EXPECT_EQ(listNames("Solved"), (std::vector<std::string>{"5/1/1", "5/1/2", "5/1/99"}));
  EXPECT_EQ(listNames("NotSolved"), (std::vector<std::string>{"5/2/1", "3/1/1"}));
}

TEST_F(ForestOwnerSyncTest, CheckModeComparesIgnoringCaseAndChangesNothing) {
  for (auto [control, field] :
       std::vector<std::pair<const char*, const char*>>{{"ed_LHC", "LHC"},
                                                        {"ed_ODD", "ODD"},
                                                        {"ed_DIL", "DIL"},
                                                        {"ed_POR", "POR"},
                                                        {"ed_PSK", "PSK"},
                                                        {"ed_1", "DREVINA"}})
    forestForm->SetColumn(control, field);
  forestForm->SetEditText("Edit1", "DREVINA");
  forestForm->SetChecked("cb_CHeck", true);
  // Without the protocol only the differences are posted.
  const std::vector<std::string> expected = {" !CHK: 5,1,a,1,2  ::DREVINA:: L:  D: Borovice",
                                             " !CHK: 5,1,a,1,101a  ::DREVINA:: L: Smrk D: Jedle",
                                             " !CHK: 5,1,a,1,99  ::DREVINA:: L:  D: Dub"};
  EXPECT_EQ(forestRun(), expected);
  EXPECT_EQ(drevina(groups["1"]), "Smrk");
  // Comparing gives no stand group an empty property set.
  EXPECT_TRUE(groups["2"]->GetNoProperties());
  EXPECT_TRUE(groups["99"]->GetNoProperties());
}

TEST_F(ForestOwnerSyncTest, CheckModeRefusesStandAddressingAfterMakingItsLists) {
  for (auto [control, field] : std::vector<std::pair<const char*, const char*>>{
           {"ed_ODD", "ODD"}, {"ed_DIL", "DIL"}, {"ed_POR", "POR"}, {"ed_1", "DREVINA"}})
    forestForm->SetColumn(control, field);
  forestForm->SetEditText("Edit1", "DREVINA");
  forestForm->SetChecked("cb_CHeck", true);
  ui.Clear();
  EXPECT_TRUE(forestRun().empty());
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{"Kontrola funguje jen s adresací na úrovni PSK!"}));
  std::vector<std::string> children;
  for (int i = 0; i < forestTool->Count(); ++i) children.push_back(forestTool->At(i)->GetName());
  EXPECT_NE(std::find(children.begin(), children.end(), "Solved"), children.end());
  EXPECT_NE(std::find(children.begin(), children.end(), "NotSolved"), children.end());
  EXPECT_EQ(drevina(groups["1"]), "Smrk");
}

TEST_F(ForestOwnerSyncTest, StandAddressingGivesEveryGroupOfTheStandTheSameValues) {
  for (auto [control, field] : std::vector<std::pair<const char*, const char*>>{
           {"ed_ODD", "ODD"}, {"ed_DIL", "DIL"}, {"ed_POR", "POR"}, {"ed_1", "DREVINA"}})
    forestForm->SetColumn(control, field);
  forestForm->SetEditText("Edit1", "DREVINA");
  forestForm->SetChecked("cb_Protocol", true);
  const std::vector<std::string> got = forestRun();
  // Every record of stand 1 writes all its groups; the last one (Buk) stays.
  for (const char* name : {"1", "2", "101a", "99"}) EXPECT_EQ(drevina(groups[name]), "Buk") << name;
  EXPECT_TRUE(other->GetNoProperties());
  EXPECT_EQ(forestForm->ErrText(), "Nenalezeno 1 porostů");
  EXPECT_EQ(listNames("Solved"), (std::vector<std::string>{"5/1/1"}));
  EXPECT_EQ(listNames("NotSolved"), (std::vector<std::string>{"5/2/2", "3/1/1"}));
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[got.size() - 4], " -DB: 5,1,a,2");
  EXPECT_EQ(got[got.size() - 3], " -DB: 3,1,a,1");
}

TEST_F(ForestOwnerSyncTest, AnEmptyForestStopsTheRunWhenNoUnitColumnIsGiven) {
  auto* empty = new Tgis_ForestModel;
  data->AddElement(empty);
  forestForm->SetForestModel(empty);
  forestForm->SetColumn("ed_ODD", "ODD");
  forestForm->SetColumn("ed_DIL", "DIL");
  ui.Clear();
  EXPECT_TRUE(forestRun().empty());
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Model LHC žádné LHC neobsahuje!!!"}));
  EXPECT_EQ(forestTool->Count(), 0);
}

class OwnerSyncTest : public TableSyncTest {
protected:
  void SetUp() override {
    TableSyncTest::SetUp();
    twelve = owners->CreateMajitelCislo("12");
    twelve->FFixMaj = true;
    seventy = owners->CreateMajitelCislo("77");
    seventy->FPrijmeni = "Stará";
    ownerTool = new TSynchronize_Table_Majitele;
    ownerForm = ownerTool->Form();
    ownerForm->SetMajitele(owners);
    ownerForm->SetTableName(table("majitele.dbf"));
    for (auto [control, field] :
         std::vector<std::pair<const char*, const char*>>{{"ed_Vlastnik", "VLASTNIK"},
                                                          {"ed_MAJ_DRUH", "DRUH"},
                                                          {"ed_MAJ_KOD", "KOD"},
                                                          {"ed_JMENO", "JMENO"},
                                                          {"ed_PRIJMENI", "PRIJMENI"},
                                                          {"ed_ADRESA", "ADRESA"},
                                                          {"ed_COMMENT", "POZN"}})
      ownerForm->SetColumn(control, field);
    ownerForm->SetChecked("cb_Protocol", true);
    wasTransliterating = BDETransLiterateSwitch();
  }
  void TearDown() override {
    SetBDETransLiterateSwitch(wasTransliterating);
    DestroyElement(ownerTool);
    TableSyncTest::TearDown();
  }
  std::vector<std::string> ownerRun() {
    CadProtocol().clear();
    ownerForm->Hobluj();
    ProcessMessages();
    std::vector<std::string> lines = CadProtocol();
    if (lines.size() >= 2) lines.erase(lines.begin(), lines.begin() + 2); // title and START
    return lines;
  }

  Tgis_Majitel *twelve = nullptr, *seventy = nullptr;
  TSynchronize_Table_Majitele* ownerTool = nullptr;
  TSynchronize_TABLE_Majitele_Form* ownerForm = nullptr;
  bool wasTransliterating = true;
};

TEST_F(OwnerSyncTest, MissingNumbersAreCountedOnceAndTheNamedOwnersUpdated) {
  SetBDETransLiterateSwitch(true);
  ownerForm->SetChecked("cb_FixMAJ", false);
  const std::vector<std::string> expected = {" chybí v DB: " + seventy->GetName() + " (77)",
                                             " Chybí v KUVu: 0012",
                                             " Chybí v KUVu: 55",
                                             " Chybí v KUVu: 56",
                                             "    ****",
                                             "END ****",
                                             "konec Synchronizace Majitelů"};
  EXPECT_EQ(ownerRun(), expected);
  // 0012 is not owner 12: owner 12 keeps the values of its own record.
  EXPECT_EQ(twelve->FMAJ_DRUH, 3);
  EXPECT_EQ(twelve->FMAJ_KOD, "K12");
  EXPECT_EQ(twelve->FJmeno, "Jiří");
  EXPECT_EQ(twelve->FPrijmeni, "Žák");
  EXPECT_EQ(twelve->FComment, "a");
  EXPECT_FALSE(twelve->FFixMaj);
  EXPECT_EQ(seventy->FPrijmeni, "Stará");
  EXPECT_EQ(owners->Count(), 2);
  EXPECT_EQ(ownerForm->ErrText(), "Nenalezeno 3 Majitelů, 0 vytvořeno");
  EXPECT_EQ(ownerTool->Count(), 0); // the lists and placeholders are gone
}

TEST_F(OwnerSyncTest, CreationMakesEachMissingOwnerOnceAndUpdatesItFromLaterRecords) {
  ownerForm->SetChecked("cb_CreateNew", true);
  const std::vector<std::string> got = ownerRun();
  Tgis_Majitel* made = owners->GetMajitelCislo("55");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(owners->GetMajitelCislo("0012"), nullptr);
  ASSERT_NE(owners->GetMajitelCislo("56"), nullptr);
  EXPECT_EQ(owners->Count(), 5);
  EXPECT_EQ(made->FAdresa, "Lhota 5");
  EXPECT_EQ(made->FComment, "f");
  for (const char* number : {"12", "0012", "55", "56"})
    EXPECT_TRUE(owners->GetMajitelCislo(number)->FFixMaj) << number;
  EXPECT_EQ(ownerForm->ErrText(), "Nenalezeno 0 Majitelů, 3 vytvořeno");
  const std::vector<std::string> expected = {
      " chybí v DB: " + seventy->GetName() + " (77)",
      " Vytvořen nový: " + owners->GetMajitelCislo("0012")->GetName() + " (0012)",
      " Vytvořen nový: " + made->GetName() + " (55)",
      " Vytvořen nový: " + owners->GetMajitelCislo("56")->GetName() + " (56)",
      "    ****",
      "END ****",
      "konec Synchronizace Majitelů"};
  EXPECT_EQ(got, expected);
}

TEST_F(OwnerSyncTest, NamesAreConvertedOnlyWhenTheOptionSaysSo) {
  SetBDETransLiterateSwitch(false);
  ownerForm->SetChecked("cb_FixMAJ", false);
  ownerRun();
  // The CP852 bytes read as the system's own page; the code keeps its field's conversion.
  EXPECT_EQ(twelve->FJmeno, "Jiýˇ");
  EXPECT_NE(twelve->FPrijmeni, "Žák");
  EXPECT_EQ(twelve->FMAJ_KOD, "K12");
}

TEST_F(TableSyncTest, ByIDCompareOnlyListsPartDifferencesAndMovesNothing) {
  form->SetTableName(table("aid.dbf"));
  form->SetChecked("cb_ByID", true);
  form->SetChecked("cb_TestOnly", true);
  columns({{"ed_aID", "AID"},
           {"ed_Katastr", "KU_KOD"},
           {"ed_PARCIS", "PARCIS"},
           {"ed_PARPOD", "PARPOD"},
           {"ed_Vymera", "VYMERA"},
           {"ed_LV", "LV"}});
  Tgis_ParcelaCast* part = firstPart(parcel(k1, 125));
  run();
  std::vector<std::string> got = CadProtocol();
  ASSERT_GT(got.size(), 3u);
  got.erase(got.begin(), got.begin() + 3); // the preparation, the title and START
  const std::vector<std::string> expected = {" Vlastnosti pro aID : A5",
                                             "   KU_KOD: PC DB 600002 KUV 600001",
                                             "   Vymera: PC DB 2 KUV 12,34562",
                                             "   LV: P DB 21 KUV 11",
                                             " aID chybí v KUVu: CHYBI",
                                             " chybí v DB: A2",
                                             " chybí v DB: A3",
                                             " chybí v DB: A4",
                                             "    ****",
                                             "END ****",
                                             "konec Synchronizace parcel"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(part->GetParcela(), parcel(k1, 125));
  EXPECT_EQ(k2->GetParcelaCislo(125, 0, -1), nullptr);
}

// Parcel 100 at the parcel level: the parcel takes the category, every part takes it and the
// part's list number by name, and every part takes the free pairs. Parcel 300 at the part level:
// all three matched parts take the area, category and list number, only the first the free
// pairs, and without cb_FillSumVym the parcel keeps its own area. The selection layer the tool
// was given is emptied first and then holds the parts the run touched.
TEST_F(TableSyncTest, PropertyColumnsAtTheParcelAndThePartLevel) {
  propertyColumns();
  form->SetColumn("ed_Vymera", "VYMERA");
  form->SetChecked("cb_FillSumVym", false);
  form->SetChecked("cb_Select", true);
  auto* layer = new TOwnerEntity;
  auto* stale = new TOwnerEntity;
  data->AddElement(layer);
  data->AddElement(stale);
  layer->AddElement(stale);
  // The layer as a script gives it to the tool, which hands it to its form.
  tool->SetLayerForSelect(layer);
  ui.OnShowModal = [&](TGuiForm*) { form->Hobluj(); };
  tool->DoIt();
  ui.OnShowModal = nullptr;
  EXPECT_EQ(form->GetLayerForSelect(), layer);
  Tgis_Parcela* p100 = parcel(k1, 100);
  Tgis_Parcela* p300 = parcel(k1, 300);
  EXPECT_DOUBLE_EQ(p100->FVymera, 3.0);
  EXPECT_EQ(p100->FKATPAR_KOD, 5);
  Tgis_ParcelaCast* only = firstPart(p100);
  EXPECT_EQ(only->FKATPAR_KOD, 5);
  EXPECT_EQ(only->FLVC, 41);
  EXPECT_EQ(only->FPoznamka, "první");
  EXPECT_EQ(only->FZmena, "Z1");
  EXPECT_EQ(only->FSuperID, 5);
  EXPECT_DOUBLE_EQ(p300->FVymera, 12.34562);
  const std::vector<Tgis_ParcelaCast*> three = parts(p300);
  ASSERT_EQ(three.size(), 3u);
  for (size_t i = 0; i < three.size(); ++i) {
    EXPECT_DOUBLE_EQ(three[i]->FVymera, 500) << i;
    EXPECT_EQ(three[i]->FKATPAR_KOD, 6) << i;
    EXPECT_EQ(three[i]->FLVC, 42) << i;
    EXPECT_EQ(three[i]->FPoznamka, i == 0 ? "druhá" : "") << i;
    EXPECT_EQ(three[i]->FZmena, i == 0 ? "Z2" : "") << i;
    EXPECT_EQ(three[i]->FSuperID, i == 0 ? 6 : 0) << i;
  }
  // Parcel 101 has no part of PK number 77: nothing is applied to it.
  EXPECT_EQ(firstPart(parcel(k1, 101))->FKATPAR_KOD, 0);
  EXPECT_EQ(parcel(k1, 101)->FKATPAR_KOD, 0);
  std::vector<TElement*> selected;
  for (int i = 0; i < layer->Count(); ++i) selected.push_back(layer->At(i));
  EXPECT_EQ(selected, (std::vector<TElement*>{only, three[0], three[1], three[2]}));
  EXPECT_EQ(stale->GetOwnersCount(), 1);
  EXPECT_EQ(form->ErrText(), "Nenalezeno 1 parcel a 1 částí");
}

// Compare-only: the category is compared on the parcel and on every part of it at the parcel
// level, on each matched part at the part level; the free pairs only on the first matched part.
TEST_F(TableSyncTest, CompareOnlyListsThePropertyColumnsByLevel) {
  propertyColumns();
  form->SetColumn("ed_Vymera", "VYMERA");
  form->SetChecked("cb_TestOnly", true);
  run();
  std::vector<std::string> expected = {"START****",
                                       " Vlastnosti: 600001,100/0",
                                       "   Vymera: P DB 3 KUV 12,34562",
                                       "   KATPAR_KOD: P DB 5 KUV 0",
                                       "   KATPAR_KOD: PC DB 5 KUV 0",
                                       "   LVc: PC DB 41 KUV 0",
                                       " Vlastnosti: 600001,300/0 PK: 900/0 n:3"};
  for (const char* line : {"   Vymera: PC DB 500 KUV 12,34562", "   KATPAR_KOD: PC DB 6 KUV 0",
                           "   LVc: PC DB 42 KUV 0"})
    expected.insert(expected.end(), 3, line);
  for (const char* line :
       {"   Poznamka: PC DB druhá KUV ", "   Zmena: PC DB Z2 KUV ", "   SuperID: PC DB 6 KUV 0",
        " chybí v KUVu: 600002,7/0", " chybí v KUVu: 600001,101/0 PK: 77/0",
        " chybí v DB: 600001 Horní Lhota,-125",
        " Násobné části: 600001 Horní Lhota,300 PK: 900 Dil: 0",
        " chybí v DB: 600001 Horní Lhota,125", "    ****", "END ****",
        "konec Synchronizace parcel"})
    expected.push_back(line);
  EXPECT_EQ(untitled(), expected);
  EXPECT_EQ(firstPart(parcel(k1, 100))->FKATPAR_KOD, 0);
  EXPECT_EQ(firstPart(parcel(k1, 300))->FPoznamka, "");
}

// The PUPFL column read as yes/no or as text, for the parcel or (cb_pupflc) for its parts: at
// the parcel level every part takes it, at the part level every matched part.
TEST_F(TableSyncTest, PUPFLColumnAsYesNoOrTextForTheParcelOrItsParts) {
  struct Case {
    bool pupflc, asText;
    const char* field;
    std::vector<std::string> differences;
  } const cases[] = {
      {false,
       false,
       "PUPFL",
       {" Vlastnosti: 600001,100/0", "   PUPFL: P DB True KUV False",
        " Vlastnosti: 600001,300/0 PK: 900/0 n:3", "   PUPFL: P DB False KUV True"}},
      {false,
       true,
       "PUPFLT",
       {" Vlastnosti: 600001,100/0", "   PUPFL: P DB ANO KUV NE",
        " Vlastnosti: 600001,300/0 PK: 900/0 n:3", "   PUPFL: P DB NE KUV ANO"}},
      {true,
       false,
       "PUPFL",
       {" Vlastnosti: 600001,100/0", "   PUPFLc: PC DB True KUV False",
        " Vlastnosti: 600001,300/0 PK: 900/0 n:3", "   PUPFLc: PC DB False KUV True",
        "   PUPFLc: PC DB False KUV True", "   PUPFLc: PC DB False KUV True"}},
      {true,
       true,
       "PUPFLT",
       {" Vlastnosti: 600001,100/0", "   PUPFLc: PC DB ANO KUV NE",
        " Vlastnosti: 600001,300/0 PK: 900/0 n:3", "   PUPFLc: PC DB NE KUV ANO",
        "   PUPFLc: PC DB NE KUV ANO", "   PUPFLc: PC DB NE KUV ANO"}},
  };
  Tgis_Parcela* p100 = parcel(k1, 100);
  Tgis_Parcela* p300 = parcel(k1, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.pupflc ? " of the parts" : " of the parcel"));
    // The table says yes for parcel 100 and no for parcel 300: the model says the opposite.
    auto reset = [&] {
      p100->FPUPFL = false;
      p300->FPUPFL = true;
      firstPart(p100)->FPUPFLc = false;
      for (Tgis_ParcelaCast* part : parts(p300)) part->FPUPFLc = true;
    };
    reset();
    form->SetTableName(table("vlastnosti.dbf"));
    columns(kPartAddress);
    columns({{"ed_PUPFL", c.field}});
    form->SetChecked("cb_PK0", false);
    form->SetChecked("cb_pupflc", c.pupflc);
    form->SetChecked("cb_boolAsText", c.asText);
    form->SetChecked("cb_TestOnly", true);
    run();
    std::vector<std::string> differences;
    for (const std::string& line : CadProtocol())
      if (line.rfind(" Vlastnosti", 0) == 0 || line.rfind("   P", 0) == 0)
        differences.push_back(line);
    EXPECT_EQ(differences, c.differences);
    EXPECT_FALSE(p100->FPUPFL);
    form->SetChecked("cb_TestOnly", false);
    run();
    EXPECT_EQ(p100->FPUPFL, !c.pupflc);
    EXPECT_EQ(p300->FPUPFL, c.pupflc);
    EXPECT_EQ(firstPart(p100)->FPUPFLc, c.pupflc);
    for (Tgis_ParcelaCast* part : parts(p300)) EXPECT_EQ(part->FPUPFLc, !c.pupflc);
  }
}

// In aID mode every part of the aID's group is a record of its own: each gets the columns, the
// free pairs included, and is collected in the selection layer, compare-only or not.
TEST_F(TableSyncTest, ByIDAppliesThePropertyColumnsToEveryPartOfTheAID) {
  form->SetTableName(table("vlastnosti.dbf"));
  form->SetChecked("cb_ByID", true);
  columns({{"ed_aID", "AID"}, {"ed_KatparKod", "KATPAR"}, {"ed_LVC", "LVC"}, {"ed_1", "POZN"}});
  form->SetEditText("Edit1", "Poznamka");
  form->SetChecked("cb_TestOnly", true);
  form->SetChecked("cb_Select", true);
  auto* layer = new TOwnerEntity;
  data->AddElement(layer);
  form->SetLayerForSelect(layer);
  run();
  std::vector<std::string> expected = {
      "Příprava parcel podle aID ...", "START****",
      " Vlastnosti pro aID : A1",      "   KATPAR_KOD: PC DB 5 KUV 0",
      "   LVC: PC DB 41 KUV 0",        "   Poznamka: PC DB první KUV "};
  for (int i = 0; i < 3; ++i)
    for (const char* line : {" Vlastnosti pro aID : A4", "   KATPAR_KOD: PC DB 6 KUV 0",
                             "   LVC: PC DB 42 KUV 0", "   Poznamka: PC DB druhá KUV "})
      expected.push_back(line);
  for (const char* line :
       {" aID chybí v KUVu: A9", " aID chybí v KUVu: A8", " chybí v DB: A2", " chybí v DB: A3",
        " chybí v DB: A5", "    ****", "END ****", "konec Synchronizace parcel"})
    expected.push_back(line);
  EXPECT_EQ(untitled(), expected);
  const std::vector<Tgis_ParcelaCast*> three = parts(parcel(k1, 300));
  ASSERT_EQ(layer->Count(), 4);
  EXPECT_EQ(layer->At(0), firstPart(parcel(k1, 100)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layer->At(i + 1), three[static_cast<size_t>(i)]);
  EXPECT_EQ(three[0]->FLVC, 0);

  form->SetChecked("cb_TestOnly", false);
  run();
  EXPECT_EQ(firstPart(parcel(k1, 100))->FKATPAR_KOD, 5);
  EXPECT_EQ(firstPart(parcel(k1, 100))->FPoznamka, "první");
  for (Tgis_ParcelaCast* part : three) {
    EXPECT_EQ(part->FKATPAR_KOD, 6);
    EXPECT_EQ(part->FLVC, 42);
    EXPECT_EQ(part->FPoznamka, "druhá");
  }
  EXPECT_EQ(layer->Count(), 4);
  EXPECT_EQ(form->ErrText(), "Nenalezeno 2 parcel dle aID");
}

// The one-area limit: records of other areas are skipped and not counted, and the end report
// names only what the area lacks; aID mode ignores the limit.
TEST_F(TableSyncTest, OneAreaLimitSkipsTheOtherAreasRecordsAndItsReport) {
  k2->CreateParcelaCislo(9, 0, 0); // in no record
  const std::vector<std::string> end = {"    ****", "END ****", "konec Synchronizace parcel"};
  struct Case {
    const char* what;
    const char* file;
    const char* mode; // the mode's switch, or nullptr for parcel mode
    TChoices choices;
    bool limit;
    std::vector<std::string> lines;
    const char* err;
  };
  const TChoices parcelChoices = {
      {"ed_Katastr", "KU_KOD"}, {"ed_PARCIS", "PARCIS"}, {"ed_PARPOD", "PARPOD"}};
  const TChoices groupChoices = {{"ed_Katastr", "KU_KOD"}, {"ed_PARCIS", "SKP"}};
  const Case cases[] = {
      {"parcels",
       "vlastnosti.dbf",
       nullptr,
       parcelChoices,
       false,
       {"START****", " chybí v KUVu: 600002,7/0", " chybí v DB: 600001 Horní Lhota,-125",
        " chybí v DB: 600001 Horní Lhota,125", " chybí v DB: 600002 Dolní Lhota,9"},
       "Nenalezeno 1 parcel"},
      {"parcels of one area",
       "vlastnosti.dbf",
       nullptr,
       parcelChoices,
       true,
       {"Jen pro katastr: 600001 Horní Lhota", "START****", " chybí v DB: 600001 Horní Lhota,-125",
        " chybí v DB: 600001 Horní Lhota,125"},
       ""},
      {"groups",
       "skupiny.dbf",
       "cb_SKP",
       groupChoices,
       false,
       {"START****", " Chybí v KUVu: 600001, 9", " chybí v DB: 600002 Dolní Lhota, 1"},
       "Nenalezeno 1 Skupin parcel"},
      {"groups of one area",
       "skupiny.dbf",
       "cb_SKP",
       groupChoices,
       true,
       {"Jen pro katastr: 600001 Horní Lhota", "START****", " Chybí v KUVu: 600001, 9"},
       "Nenalezeno 1 Skupin parcel"},
      {"aID of one area",
       "vlastnosti.dbf",
       "cb_ByID",
       {{"ed_aID", "AID"}},
       true,
       {"Příprava parcel podle aID ...", "START****", " aID chybí v KUVu: A9",
        " aID chybí v KUVu: A8", " chybí v DB: A2", " chybí v DB: A3", " chybí v DB: A5"},
       "Nenalezeno 2 parcel dle aID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newForm(c.file, c.mode, c.choices);
    form->SetChecked("cb_Protocol", true);
    form->SetChecked("cb_OneKU", c.limit);
    form->SetKatastrIndex(0);
    run();
    if (c.limit) {
      EXPECT_EQ(form->GetOneKU(), k1);
    } else {
      EXPECT_EQ(form->GetOneKU(), nullptr);
    }
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(untitled(), expected);
    EXPECT_EQ(form->ErrText(), c.err);
  }
}

// cb_NoKUV keeps the records that miss their parcel, part, aID or group out of the protocol;
// they are still counted.
TEST_F(TableSyncTest, NoKUVKeepsTheMissesOutOfTheProtocolButCountsThem) {
  struct Case {
    const char* file;
    const char* mode;
    TChoices choices;
    std::vector<std::string> misses;
    const char* err;
  } const cases[] = {
      {"vlastnosti.dbf",
       nullptr,
       kPartAddress,
       {" chybí v KUVu: 600002,7/0", " chybí v KUVu: 600001,101/0 PK: 77/0"},
       "Nenalezeno 1 parcel a 1 částí"},
      {"aid.dbf",
       "cb_ByID",
       {{"ed_aID", "AID"}},
       {" aID chybí v KUVu: CHYBI"},
       "Nenalezeno 1 parcel dle aID"},
      {"skupiny.dbf",
       "cb_SKP",
       {{"ed_Katastr", "KU_KOD"}, {"ed_PARCIS", "SKP"}},
       {" Chybí v KUVu: 600001, 9"},
       "Nenalezeno 1 Skupin parcel"},
  };
  for (const Case& c : cases) {
    for (bool noKUV : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (noKUV ? " without misses" : " with misses"));
      newForm(c.file, c.mode, c.choices);
      form->SetChecked("cb_PK0", false);
      form->SetChecked("cb_Protocol", true);
      form->SetChecked("cb_NoKUV", noKUV);
      run();
      std::vector<std::string> misses;
      for (const std::string& line : CadProtocol())
        if (line.find("v KUVu") != std::string::npos) misses.push_back(line);
      EXPECT_EQ(misses, noKUV ? std::vector<std::string>{} : c.misses);
      EXPECT_EQ(form->ErrText(), c.err);
    }
  }
}

} // namespace
} // namespace kuv
