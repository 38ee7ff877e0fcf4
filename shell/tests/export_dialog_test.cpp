// The block export settings dialog offscreen: the path it proposes and the path it answers.
#include "shell/export_dialog.h"

#include "platform/gui/gui_text_controls.h"
#include "platform/ui_service.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

using ExportDialog = test::WindowTest;

// The dialog joins Directory and BlockName into the path it proposes, and after it ends BlockName
// holds the answer in place of the bare name.
TEST_F(ExportDialog, BlockPathFromFolderAndNameAnsweredAfterOK) {
  const struct {
    const char* what;
    const char* directory;
    const char* blockName;
    int32_t answer;
    const char* typed; // nullptr: the edit as shown
    const char* shown;
    // BlockName after DoIt: the whole path on OK, an empty text after Storno. Without a folder no
    // path is proposed, so B1 alone gives an empty result too.
    const char* result;
  } cases[] = {
      {"folder and name", "C:\\Data", "B1", mrOk, nullptr, "C:\\Data\\B1", "C:\\Data\\B1"},
      {"folder with its backslash", "C:\\Data\\", "B1", mrOk, nullptr, "C:\\Data\\B1",
       "C:\\Data\\B1"},
      {"Storno", "C:\\Data", "B1", mrCancel, nullptr, "C:\\Data\\B1", ""},
      {"no folder", "", "B1", mrOk, nullptr, "", ""},
      {"typed path", "C:\\Data", "B1", mrOk, "D:\\Jinam\\B2", "C:\\Data\\B1", "D:\\Jinam\\B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* dialog = new TExportLHCDialog;
    tool->AddTool(dialog);
    dialog->SetPropertyStringByName("Directory", c.directory);
    dialog->SetPropertyStringByName("BlockName", c.blockName);
    dialog->SetPropertyStringByName("ControlDirectory", "C:\\Ridici");
    std::string shown;
    // Starts as true, so the check below fails if the callback never ran.
    bool backupEnabled = true;
    // The callback runs while the dialog is up, the moment when the proposed path can be read and
    // another one typed. It captures this pass's locals by reference, so each pass installs its
    // own.
    ui.OnShowModal = [&](TGuiForm*) {
      shown = dialog->Form()->ed_BlockName()->GetCaption();
      backupEnabled = dialog->Form()->c_Backup()->GetEnabled();
      if (c.typed) dialog->Form()->ed_BlockName()->SetCaption(c.typed);
    };
    ui.ModalAnswers = {c.answer};
    dialog->DoIt();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(dialog->GetPropertyStringByName("BlockName"), c.result);
    // The control folder passes through unchanged, even when the dialog is cancelled.
    EXPECT_EQ(dialog->GetPropertyStringByName("ControlDirectory"), "C:\\Ridici");
    EXPECT_FALSE(backupEnabled);
    tool->FreeTool(dialog);
  }
}

TEST_F(ExportDialog, FolderButtonsStartAtTheEditsFolderAndTakeTheChoice) {
  auto* dialog = new TExportLHCDialog;
  tool->AddTool(dialog);
  TExportLHCDialog_Form* form = dialog->Form();
  const struct {
    TGuiControl* edit;
    TGuiControl* button;
  } rows[] = {{form->ed_BlockName(), form->b_TEZ()},
              {form->ed_ControlDirectory(), form->c_ControlDirectory()}};
  const std::string chosen = (folder / "Bloky").string();
  std::filesystem::create_directories(chosen);
  for (const auto& row : rows) {
    // The requests of the previous row are dropped, so the count of two and the indexes below
    // belong to this row.
    ui.FolderRequests.clear();
    row.edit->SetCaption("C:\\nikde");
    // One answer for two clicks: the first click takes it, and the second finds none left, which
    // counts as cancelling.
    ui.FolderAnswers = {chosen};
    ClickControl(*row.button);
    EXPECT_EQ(row.edit->GetCaption(), chosen);
    ClickControl(*row.button); // cancelled: the edit stays
    EXPECT_EQ(row.edit->GetCaption(), chosen);
    ASSERT_EQ(ui.FolderRequests.size(), 2u);
    EXPECT_EQ(ui.FolderRequests[0].Folder, "") << "no such folder here";
    // The second request starts at the folder chosen by the first click, because the edit now
    // names one that exists.
    EXPECT_EQ(ui.FolderRequests[1].Folder, chosen);
    EXPECT_TRUE(ui.FolderRequests[0].CreateMissing);
  }
}

} // namespace
} // namespace kuv
