// The text dialogs: the grid of variable texts and the memo of a text
// block, answered through the modal call of the user interface.
#include "drawing/text_block.h"
#include "geometry/page_layout.h"
#include "mapsheets/production/text_dialogs.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/typed_values.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"

namespace kuv {
namespace {

// Drives the two text dialogs without a user. A test puts its checks and edits into
// ui.OnShowModal, which gets the form while it is shown, and queues the closing answer in
// ui.ModalAnswers. It then runs the dialog and looks at the texts, which may change on mrOk but
// not on mrCancel.
class TextDialogs : public test::SheetTest {
protected:
  static TEntity* texts(int count) {
    auto* entity = new TOwnerEntity;
    for (int i = 0; i < count; ++i) {
      auto* text = new TText;
      text->SetName("T" + std::to_string(i));
      text->FText = "text " + std::to_string(i);
      entity->AddElement(text);
    }
    return entity;
  }
  static TGuiStringGrid* gridOf(TGuiForm* form) {
    return dynamic_cast<TGuiStringGrid*>(form->FindComponent("Grid"));
  }
};

TEST_F(TextDialogs, GridRowsAndConfirmedTexts) {
  struct Case {
    int count, rows;
  };
  // Three texts still give nine rows, the rest of them blank, while ten texts give ten.
  for (const Case c : {Case{3, 9}, Case{10, 10}}) {
    SCOPED_TRACE(c.count);
    TEntity* input = texts(c.count);
    std::vector<std::string> shownCells;
    int rows = 0;
    ui.OnShowModal = [&](TGuiForm* form) {
      EXPECT_EQ(form->GetCaption(), "Nastavení proměnných textů");
      TGuiStringGrid* grid = gridOf(form);
      ASSERT_NE(grid, nullptr);
      rows = grid->GetRowCount();
      for (int r = 0; r < rows; ++r)
        shownCells.push_back(grid->GetCell(0, r) + "|" + grid->GetCell(1, r));
      grid->SetCell(1, 1, "nový");
    };
    // Cancel comes first on the same input: the second pass can only find "text 1" if the
    // cancelled edit was dropped.
    for (int answer : {mrCancel, mrOk}) {
      ui.ModalAnswers.push_back(answer);
      shownCells.clear();
      TVarTextDialog dialog;
      dialog.SetInput(input);
      dialog.DoIt();
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(shownCells[0], "T0|text 0");
      EXPECT_EQ(shownCells[c.count - 1],
                "T" + std::to_string(c.count - 1) + "|text " + std::to_string(c.count - 1));
      if (c.rows > c.count) {
        EXPECT_EQ(shownCells[c.count], "|");
      }
      EXPECT_EQ(static_cast<TText*>(input->At(1))->FText, answer == mrOk ? "nový" : "text 1");
      EXPECT_EQ(static_cast<TText*>(input->At(0))->FText, "text 0");
    }
    delete input;
  }
  // The handler refers to variables of the loop body that no longer exist, so it is removed before
  // another dialog runs.
  ui.OnShowModal = nullptr;
  const int shows = ui.ModalShows;
  TEntity* empty = texts(0);
  TVarTextDialog dialog;
  dialog.SetInput(empty);
  dialog.DoIt();
  // Without texts no form is shown at all.
  EXPECT_EQ(ui.ModalShows, shows);
  delete empty;
}

TEST_F(TextDialogs, TextBlockLinesReplacedUnsorted) {
  auto* block = new TTextBlock;
  block->SetName("Legenda");
  for (const char* line : {"c", "a", "b"}) block->GetLines()->AddString(line);
  block->SetSorted(true);
  ui.OnShowModal = [&](TGuiForm* form) {
    EXPECT_EQ(form->GetCaption(), "Legenda");
    auto* memo = dynamic_cast<TGuiMemo*>(form->FindComponent("ListBox"));
    ASSERT_NE(memo, nullptr);
    // The lines were added as c, a, b, so the memo shows the sorted order. The check runs again
    // after the cancelled pass and proves that the block kept its lines.
    EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"a", "b", "c"}));
    memo->SetLines({"z", "y"});
  };
  for (int answer : {mrCancel, mrOk}) {
    ui.ModalAnswers.push_back(answer);
    TD_TxtBlkTool tool;
    tool.SetInput(block);
    tool.DoIt();
  }
  // Confirming turns sorting off; otherwise "z", "y" would come back as "y", "z".
  EXPECT_FALSE(block->GetSorted());
  EXPECT_EQ(block->GetLines()->CreateStringList(), (std::vector<std::string>{"z", "y"}));
  const int shows = ui.ModalShows;
  TText text;
  TD_TxtBlkTool tool;
  tool.SetInput(&text);
  tool.DoIt();
  // A plain text is no text block, so the tool shows nothing.
  EXPECT_EQ(ui.ModalShows, shows);
  tool.SetInput(nullptr);
  ui.OnShowModal = nullptr;
  delete block;
}

} // namespace
} // namespace kuv
