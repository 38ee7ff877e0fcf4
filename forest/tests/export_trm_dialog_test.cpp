// The block export panel: the paths and numbers the scripts read, the marked button, and the
// scripts each theme button runs, in their order and with the district they see.
#include "forest/export_trm_dialog.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/tests/forest_test_world.h"
#include "model/class_registry.h"
#include "model/file_system_elements.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "platform/graphic_objects.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tool_bars.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The main tool of the test: each script asked for, with the district number the dialog
// published while it ran ("REG2.pex@7").
class TTRMSpy : public TTechnology {
public:
  // Marks every message as handled before looking at it, so anything other than a tm_Run text
  // message is swallowed without being noted. The district is read from the dialog while the call
  // is in progress, so a number the dialog changes between two scripts shows up in the list.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    handled = true;
    auto* text = dynamic_cast<TNelpaTextMessage*>(message);
    // A null message ends here too: dynamic_cast of a null pointer gives null, and message is
    // tested before it is dereferenced.
    if (!message || message->GetMessage() != tm_Run || !text) return;
    std::string name = text->GetText();
    const std::string prefix = "KUV\\TRM\\";
    // The prefix is cut only at the very start of the name: "KUV\TRM\REG2.pex" is noted as
    // "REG2.pex", while a script asked for from another folder keeps its full path and fails the
    // comparison.
    if (name.rfind(prefix, 0) == 0) name = name.substr(prefix.size());
    Runs.push_back(name + "@" + std::to_string(Dialog->GetCisloReviru()));
  }
  // Has to be set before the first tm_Run message arrives, because HandleMessage dereferences it
  // unchecked; SetUp sets it before the spy becomes the main tool.
  TExportTRMDialog* Dialog = nullptr;
  std::vector<std::string> Runs;
};

// Each test gets its own world, dialog, spy and temporary script folder. A fatal assertion in
// SetUp skips the test body but not TearDown.
class ExportTRMDialog : public ::testing::Test {
protected:
  void SetUp() override {
    auto* data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    data->AddElement(model);
    world.World->GetObjectModel()->AddElement(data);
    // These are the districts the all-in-one presses walk, which is where the runs at 3, 7 and 12
    // come from.
    for (int district : {3, 7, 12}) model->CreateSkupina(4, district, 1, "a", "1", "1");
    model->SetActualLHC(nullptr);
    dialog = As<TExportTRMDialog>(CreateElementByClassName("TExportTRMDialog"));
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetTRMForm();
    ASSERT_NE(form, nullptr);
    // The tests use the form's controls without checking them, so a form whose controls were not
    // created has to stop the test here.
    ASSERT_NE(form->ed_Revir, nullptr) << "the windowing layer runs";
    spy = new TTRMSpy;
    spy->Dialog = dialog;
    world.World->SetMainTool(spy);
    // The root folder with the panel's scripts (the spy only notes them).
    char pattern[] = "/tmp/kuv_trm_root_XXXXXX";
    // mkdtemp writes the final name over the six X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root / "KUV" / "TRM");
    std::vector<std::string> names = {"ZRO2",        "CelejRevir",    "LHC2",       "VODKOM2",
                                      "ZRO_START",   "ZRO_WORK",      "ZRO_Finish", "VODKOM_START",
                                      "VODKOM_WORK", "VODKOM_Finish", "CtiLHC",     "CtiRevir"};
    // Eight stems with three endings give 24 names, such as REG, REG1 and REG2; with the twelve
    // above, 36 script files are written.
    for (const char* stem : {"REG", "ODD", "DIL", "PSK", "BZL", "JP", "OP", "HOP"})
      for (const char* suffix : {"", "1", "2"}) names.push_back(std::string(stem) + suffix);
    // Only the presence of the files matters to these tests, as the spy never opens them. The
    // missing-script test deletes single ones again.
    for (const std::string& name : names)
      std::ofstream(root / "KUV" / "TRM" / (name + ".pex")) << "// " << name << "\n";
    SetRootFolder(root.string());
  }
  // The dialog goes first, while the world, the model and the spy it works with are still there.
  // The spy is then taken off as main tool before the fixture's members are destroyed. The unit
  // folder is removed only if the test made one with unitFolder.
  void TearDown() override {
    DestroyElement(dialog);
    world.World->SetMainTool(nullptr);
    SetRootFolder("");
    if (!folder.empty()) std::filesystem::remove_all(folder);
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  // A click toggles the box, so it is sent only when the state differs. Clicking, rather than
  // setting the state, also runs the dialog's handler, which changes the captions.
  void tick(bool allInOne) {
    if (GetChecked(*form->cb_AllInOne) != allInOne) ClickControl(*form->cb_AllInOne);
  }
  // A unit folder with the district folders 05 and 07 holding a detail block, 09 without one.
  std::filesystem::path unitFolder() {
    // The path is kept in the fixture's folder member so that TearDown can remove the tree; a
    // second call in one test would lose the first path.
    char pattern[] = "/tmp/kuv_trm_XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    for (const char* name : {"05", "07", "09"}) std::filesystem::create_directories(folder / name);
    std::ofstream(folder / "05" / "DET.BLK") << "x";
    // The lower-case name has to count as a detail block as well, also on a file system that tells
    // the cases apart: the walk tests expect district 7 to be visited.
    std::ofstream(folder / "07" / "det.blk") << "x";
    std::ofstream(folder / "09" / "ODD.BLK") << "x";
    // A detail block in the unit folder itself must not add a run; only the district folders below
    // it are walked.
    std::ofstream(folder / "DET.BLK") << "x";
    return folder;
  }

  // Declared first and therefore destroyed last, since members go in reverse order. The plain
  // pointers below free nothing by themselves.
  TForestTestWorld world;
  Tgis_ForestModel* model = nullptr;
  TExportTRMDialog* dialog = nullptr;
  TExportTRMDialog_Form* form = nullptr;
  TTRMSpy* spy = nullptr;
  std::filesystem::path folder, root;
};

// The values build on each other: the district left by one block is what the next one starts from,
// so the blocks cannot be reordered freely.
TEST_F(ExportTRMDialog, PathsAndNumbersTheScriptsRead) {
  EXPECT_EQ(form->GetCaption(), "ExportTRMDialog_Form");
  dialog->SetPropertyStringByName("BlockName", "DET.BLK");
  form->ed_TRM->SetCaption("T:\\GIS\\LHC");
  const struct {
    int32_t district;
    const char* path;
    const char* full;
    const char* condition;
  } cases[] = {{5, "T:\\GIS\\LHC\\05\\", "T:\\GIS\\LHC\\05\\05DET.BLK", "LS_KOD=5"},
               {7, "T:\\GIS\\LHC\\07\\", "T:\\GIS\\LHC\\07\\07DET.BLK", "LS_KOD=7"},
               {12, "T:\\GIS\\LHC\\12\\", "T:\\GIS\\LHC\\12\\12DET.BLK", "LS_KOD=12"}};
  // Setting the number is enough to renew the values. For 5 the folder and the file prefix are
  // padded to two digits, "05\" and "05DET.BLK", while the condition keeps the plain number,
  // "LS_KOD=5".
  for (const auto& c : cases) {
    form->ed_Cislo->SetValue(c.district);
    EXPECT_EQ(form->l_TRMRevirPath->GetCaption(), c.path);
    EXPECT_EQ(dialog->GetPropertyStringByName("FullBlockName"), c.full);
    EXPECT_EQ(dialog->GetPropertyStringByName("Condition"), c.condition);
    EXPECT_EQ(dialog->GetPropertyLongIntByName("CisloReviru"), c.district);
  }
  // A backslash already at the end is not doubled. The 12 comes from the last case above.
  form->ed_TRM->SetCaption("T:\\GIS\\LHC\\");
  EXPECT_EQ(form->l_TRMRevirPath->GetCaption(), "T:\\GIS\\LHC\\12\\");
  // The block of the whole unit lies directly in the folder and carries no district prefix.
  EXPECT_EQ(dialog->GetPropertyStringByName("LHCBlockName"), "T:\\GIS\\LHC\\DET.BLK");

  // The district number from the leading digits of the source folder's name.
  const struct {
    // "12abc" gives 12 from its leading digits. "Revir" has none, so the number stays at the 12
    // before it. "05\" gives 5, so a closing backslash does not hide the folder name.
    const char* source;
    int32_t district;
  } sources[] = {{"D:\\Data\\LHC\\12abc", 12}, {"D:\\Data\\LHC\\Revir", 12}, {"D:\\LHC\\05\\", 5}};
  for (const auto& s : sources) {
    form->ed_Revir->SetCaption(s.source);
    EXPECT_EQ(dialog->GetCisloReviru(), s.district) << s.source;
    EXPECT_EQ(dialog->GetSourceDataDirectory(), s.source);
  }
  dialog->SetPropertyStringByName("Text", "Zapisuji");
  EXPECT_EQ(form->StatusBar->GetSimpleText(), "Zapisuji");
  EXPECT_EQ(dialog->GetPropertyStringByName("Text"), "Zapisuji");
}

TEST_F(ExportTRMDialog, ActiveButtonMarksExactlyTheNamedOne) {
  dialog->SetPropertyStringByName("ActiveButton", "REV");
  EXPECT_EQ(form->b_REV->GetFontColor(), clRed);
  // Naming another button has to take the mark off the previous one. The name is in capitals
  // although the button is b_CtiRevir.
  dialog->SetPropertyStringByName("ActiveButton", "CTIREVIR");
  EXPECT_EQ(form->b_REV->GetFontColor(), clBlack);
  EXPECT_EQ(form->b_CtiRevir->GetFontColor(), clRed);
  // Names are compared with regard to case: "rev" matches no button, yet it still clears the old
  // mark, so all eleven end up black.
  dialog->SetPropertyStringByName("ActiveButton", "rev");
  for (TGuiControl* b :
       {form->b_ZRO, form->b_VODKOM, form->b_CtiRevir, form->b_REV, form->b_ODD, form->b_DIL,
        form->b_PSK, form->b_BZL, form->b_JP, form->b_OP, form->b_HOP})
    EXPECT_EQ(b->GetFontColor(), clBlack) << b->GetName();
}

TEST_F(ExportTRMDialog, ThemeButtonsRunTheirScriptsPerDistrict) {
  form->ed_Cislo->SetValue(5);
  // With the all-in-one box clear, the theme's script without a number runs once, for the district
  // entered.
  ClickControl(*form->b_REV);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"REG.pex@5"}));
  EXPECT_EQ(model->GetActualLHC()->FLHC_TRM, 0) << "ed_LHC 0 leaves the unit's number";

  spy->Runs.clear();
  tick(true);
  EXPECT_EQ(form->b_DIL->GetCaption(), "DIL + ZRO");
  EXPECT_EQ(form->Label1->GetCaption(), "Zdroj - adresář LHC");
  form->ed_LHC->SetValue(44);
  // The first script still sees the entered 5; the second one runs once for each district of the
  // model. The 44 in ed_LHC is written to the unit, unlike the 0 before.
  ClickControl(*form->b_REV);
  EXPECT_EQ(spy->Runs,
            (std::vector<std::string>{"REG1.pex@5", "REG2.pex@3", "REG2.pex@7", "REG2.pex@12"}));
  EXPECT_EQ(model->GetActualLHC()->FLHC_TRM, 44);

  spy->Runs.clear();
  // This press puts the district at 1 for its two opening scripts, whereas REG1 above saw the
  // number as it stood.
  ClickControl(*form->b_DIL);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"DIL1.pex@1", "ZRO2.pex@1", "DIL2.pex@3",
                                                 "DIL2.pex@7", "DIL2.pex@12"}));
  EXPECT_EQ(dialog->GetCisloReviru(), 12) << "the last district stays";

  spy->Runs.clear();
  // Runs a single script for the whole unit, with the 12 left by the press before, and then
  // reports the districts.
  ClickControl(*form->b_CtiRevir);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"CtiLHC.pex@12"}));
  ASSERT_FALSE(world.UI.Shown.empty());
  EXPECT_EQ(world.UI.Shown.back().text, "Reviry: 3,7,12");

  spy->Runs.clear();
  // With the box ticked this button runs one script and does not walk the folders as it does when
  // the box is clear.
  ClickControl(*form->b_ZRO);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"LHC2.pex@12"}));
  tick(false);
  EXPECT_EQ(form->b_DIL->GetCaption(), "DIL");
  EXPECT_EQ(form->b_ZRO->GetCaption(), "ZRO");
  spy->Runs.clear();
  ClickControl(*form->b_CelejRevir);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"CelejRevir.pex@12"}));
}

TEST_F(ExportTRMDialog, WithoutDistrictsOnlyTheFirstScriptRuns) {
  // Removing the model's first child takes the groups made in SetUp with it, so no district is
  // left. OP1 still runs, with the number at 0 because none was entered, and OP2 has nothing to
  // run for.
  DestroyElement(model->At(0));
  tick(true);
  ClickControl(*form->b_OP);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"OP1.pex@0"}));
  ASSERT_EQ(world.UI.Shown.size(), 1u);
  EXPECT_EQ(world.UI.Shown[0].text, "Nemohu najít revíry");
}

// The scripts are data outside the program: the first one missing in a press is named once, no
// script runs after it, and the district number stays as it was; the next press starts afresh.
TEST_F(ExportTRMDialog, AMissingScriptIsNamedAndEndsThePress) {
  std::filesystem::remove(root / "KUV" / "TRM" / "REG2.pex");
  std::filesystem::remove(root / "KUV" / "TRM" / "ODD1.pex");
  form->ed_Cislo->SetValue(5);
  tick(true);
  // Ticked, b_CelejRevir begins with the REG scripts, so it stops at the same missing file as
  // b_REV. For b_ODD the very first script is missing and nothing runs.
  const struct {
    TGuiControl* button;
    std::vector<std::string> runs;
    const char* missing;
  } cases[] = {{form->b_REV, {"REG1.pex@5"}, "REG2.pex"},
               {form->b_ODD, {}, "ODD1.pex"},
               {form->b_CelejRevir, {"REG1.pex@5"}, "REG2.pex"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    spy->Runs.clear();
    // Cleared for each press, so that the count of one below belongs to this press alone.
    world.UI.Shown.clear();
    ClickControl(*c.button);
    EXPECT_EQ(spy->Runs, c.runs);
    ASSERT_EQ(world.UI.Shown.size(), 1u);
    // The script named as this system writes its path.
    const std::string missing = (root / "KUV" / "TRM" / c.missing).string();
    // rfind from position 0 compared with 0 tests that the text starts so; what follows
    // "nenalezen" is left open.
    EXPECT_EQ(world.UI.Shown[0].text.rfind("Skript " + missing + " nenalezen", 0), 0u)
        << world.UI.Shown[0].text;
    // REG2 would first have run for district 3, so the number has to be put back to the 5 from
    // before the press.
    EXPECT_EQ(dialog->GetCisloReviru(), 5);
  }
  // The unit export: a missing walk script leaves the source folder as it was.
  std::filesystem::remove(root / "KUV" / "TRM" / "ZRO_WORK.pex");
  // The box must be clear here, because a ticked b_ZRO runs LHC2 and never reaches the folder
  // walk.
  tick(false);
  const std::filesystem::path unit = unitFolder();
  // The folder name "07" also sets the district, which is why the start script is noted at 7.
  form->ed_Revir->SetCaption((unit / "07").string());
  spy->Runs.clear();
  world.UI.Shown.clear();
  ClickControl(*form->b_ZRO);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"ZRO_START.pex@7"}));
  ASSERT_EQ(world.UI.Shown.size(), 1u);
  EXPECT_NE(world.UI.Shown[0].text.find("ZRO_WORK.pex"), std::string::npos);
  EXPECT_EQ(form->ed_Revir->GetCaption(), (unit / "07").string());
}

TEST_F(ExportTRMDialog, UnitExportWalksTheDistrictFoldersWithADetailBlock) {
  const std::filesystem::path unit = unitFolder();
  // The source is one district's folder; the unit folder to be walked is its parent.
  form->ed_Revir->SetCaption((unit / "07").string());
  ClickControl(*form->b_ZRO);
  // Folders 05 and 07 are visited in number order and 09 is left out for lack of a detail block.
  // The last script sees 7, both the last district visited and the one at the start.
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"ZRO_START.pex@7", "ZRO_WORK.pex@5",
                                                 "ZRO_WORK.pex@7", "ZRO_Finish.pex@7"}));
  auto* listed = world.World->GetObjectModel()->FindElementClass(&TDirectoryElement::StaticClass());
  ASSERT_NE(listed, nullptr) << "the scripts find the unit folder in the object model";
  EXPECT_EQ(As<TDirectoryElement>(listed)->GetFileName(), unit.string());

  // A second run replaces the folder element; VOD+KOM runs its own scripts.
  spy->Runs.clear();
  ClickControl(*form->b_VODKOM);
  EXPECT_EQ(spy->Runs, (std::vector<std::string>{"VODKOM_START.pex@7", "VODKOM_WORK.pex@5",
                                                 "VODKOM_WORK.pex@7", "VODKOM_Finish.pex@7"}));
  EXPECT_EQ(world.World->GetObjectModel()->GetClassCount(&TDirectoryElement::StaticClass()), 1);

  // No unit folder: nothing runs.
  spy->Runs.clear();
  // The check is on the parent, "none", which was never created, so the message names that folder
  // and not "05".
  form->ed_Revir->SetCaption((unit / "none" / "05").string());
  ClickControl(*form->b_ZRO);
  EXPECT_TRUE(spy->Runs.empty());
  ASSERT_FALSE(world.UI.Shown.empty());
  EXPECT_EQ(world.UI.Shown.back().text, "Adresář LHC " + (unit / "none").string() + " neexistuje");
}

TEST_F(ExportTRMDialog, BrowsingReplacesTheFolderOnlyOnOK) {
  form->ed_TRM->SetCaption("/nowhere/at/all");
  world.UI.FolderAnswers.push_back("/tmp");
  form->SpeedButton2->Click();
  EXPECT_EQ(form->ed_TRM->GetCaption(), "/tmp");
  // The single folder answer was used up by the first click; with none left the browse counts as
  // cancelled.
  form->SpeedButton2->Click();
  EXPECT_EQ(form->ed_TRM->GetCaption(), "/tmp") << "cancelled";
}

} // namespace
} // namespace kuv
