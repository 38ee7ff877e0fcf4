// The condition filter offscreen: the condition built from the table, the table and the window
// remembered beside the program, and where the built data goes.
#include "shell/condition_filter.h"

#include "model/typed_values.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/ui_service.h"
#include "shell/tests/gui_test_support.h"
#include "shell/text_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kuv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs the condition filter without a person at the screen: the modal call is hooked, the grid is
// filled as a user would fill it, and a queued answer stands for the button. The tests then look
// at the condition text, the protocol lines about skipped rows, the restored table and window, and
// the position of the data in the input. The main tool owns the dialogs, so they are released with
// FreeTool. Within a test the remembered table passes from one dialog to the next through a file
// in the test folder.
class ConditionFilter : public test::WindowTest {
protected:
  TConditionFilterDialog* newDialog(const std::string& properties) {
    auto* dialog = new TConditionFilterDialog;
    tool->AddTool(dialog);
    dialog->SetPropertyStringByName("FilterProperties", properties);
    return dialog;
  }

  // Runs the dialog; in the shown window the grid takes the rows (after
  // what it shows, which goes to `shown`) and `also` runs; then `answer`.
  void run(TConditionFilterDialog* dialog, const Rows& rows, int32_t answer = mrOk,
           Rows* shown = nullptr, const std::function<void(TConditionFilterForm*)>& also = {}) {
    // The hook refers to this call's arguments, so it is valid only during the DoIt below; the
    // next run replaces it.
    ui.OnShowModal = [&](TGuiForm*) {
      TConditionFilterForm* form = dialog->Form();
      ASSERT_NE(form, nullptr);
      TGuiStringGrid* grid = form->SG();
      // Copied before the rows are overwritten, so it holds what the dialog itself restored.
      if (shown) *shown = cells(grid);
      // Grid row 0 is the header, so two rows need a count of 3 and rows[0] goes to grid row 1.
      grid->SetRowCount(static_cast<int32_t>(rows.size()) + 1);
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
          grid->EditCell(static_cast<int32_t>(c), static_cast<int32_t>(r + 1), rows[r][c]);
      if (also) also(form);
    };
    // Has to be queued before DoIt, which asks for the answer while it shows the window.
    ui.ModalAnswers = {answer};
    dialog->DoIt();
  }

  static Rows cells(TGuiStringGrid* grid) {
    Rows rows;
    for (int r = 0; r < grid->GetRowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < grid->GetColCount(); ++c) rows.back().push_back(grid->GetCell(c, r));
    }
    return rows;
  }

  std::vector<std::string> protocolLines() const {
    TTextProtocol* protocol = tool->GetProtocol();
    // There may be no protocol yet, which counts as no lines.
    return protocol ? protocol->Lines() : std::vector<std::string>{};
  }
};

TEST_F(ConditionFilter, ConditionFromTheAcceptedRows) {
  // Cells of a row are joined with AND and rows with OR. Digits stay unquoted and as typed, so 007
  // keeps its zeros, while 7a is quoted. A row with an empty cell is dropped silently; a row with
  // an apostrophe or a parenthesis is dropped with one protocol line. In the last case both rows
  // go, which leaves an empty condition and two lines.
  const struct {
    const char* what;
    Rows rows;
    const char* condition;
    int protocolLines;
  } cases[] = {
      {"two rows",
       {{"1", "A"}, {"2", "B"}},
       "@CONDITION=((Druh=1)AND(Kod='A'))OR((Druh=2)AND(Kod='B'))",
       0},
      {"integers unquoted, the rest quoted",
       {{"007", "7a"}},
       "@CONDITION=((Druh=007)AND(Kod='7a'))",
       0},
      {"a row with an empty cell", {{"1", ""}, {"3", "C"}}, "@CONDITION=((Druh=3)AND(Kod='C'))", 0},
      {"no rows", {}, "@CONDITION=", 0},
      {"an apostrophe", {{"1", "O'K"}, {"2", "B"}}, "@CONDITION=((Druh=2)AND(Kod='B'))", 1},
      {"parentheses", {{"(1", "A"}, {"2", "B)"}}, "@CONDITION=", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    // The protocol keeps growing over the cases, so only the lines added by this one are counted.
    const size_t before = protocolLines().size();
    TConditionFilterDialog* dialog = newDialog("Druh, Kod");
    run(dialog, c.rows);
    EXPECT_EQ(dialog->GetPropertyStringByName("Condition"), c.condition);
    // The protocol lines are looked at only after the queued messages have run.
    deliverAll();
    const std::vector<std::string> lines = protocolLines();
    ASSERT_EQ(lines.size() - before, static_cast<size_t>(c.protocolLines));
    for (size_t i = before; i < lines.size(); ++i)
      EXPECT_NE(lines[i].find("vynechán"), std::string::npos) << lines[i];
    tool->FreeTool(dialog);
  }
  // The protocol names the value it could not write.
  const std::vector<std::string> lines = protocolLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("\"O'K\"") != std::string::npos;
  }));
}

TEST_F(ConditionFilter, ReopeningRestoresTheTableTheWindowAndTheWidths) {
  TConditionFilterDialog* dialog = newDialog("Druh, Kod");
  int32_t dragged = 0;
  run(dialog, {{"1", "A"}, {"2", ""}, {"3", "C"}}, mrOk, nullptr, [&](TConditionFilterForm* form) {
    form->Window()->SetBounds(40, 50, 500, 320);
    form->Window()->SetVisible(true);
    // The user drags the right edge of Kod in the header 69 pixels right.
    TGuiStringGrid* grid = form->SG();
    // The drag starts 1 pixel past the widths of both columns, for example at 129 if each were 64
    // wide, and 8 pixels down, inside the header.
    const int32_t edge = grid->GetColWidth(0) + grid->GetColWidth(1) + 1;
    const int32_t before = grid->GetColWidth(1);
    SendMouseDragToControl(*grid, edge, 8, edge + 69, 8);
    dragged = grid->GetColWidth(1);
    EXPECT_EQ(dragged, before + 69);
  });
  tool->FreeTool(dialog);
  ASSERT_TRUE(std::filesystem::exists(folder / "ConditionFilter.nel"));

  Rows shown;
  int32_t left = 0, top = 0, width = 0, height = 0, kodWidth = 0, fixedRows = 0;
  // The names differ from the first run only in case, and the remembered table must still be taken
  // as belonging to them.
  dialog = newDialog("DRUH, KOD");
  run(dialog, {{"1", "A"}}, mrCancel, &shown, [&](TConditionFilterForm* form) {
    left = form->Window()->GetLeft();
    top = form->Window()->GetTop();
    width = form->Window()->GetWidth();
    height = form->Window()->GetHeight();
    kodWidth = form->SG()->GetColWidth(1);
    fixedRows = form->SG()->GetFixedRows();
  });
  // The header keeps the spelling of the first run, and the row with the empty cell was not
  // remembered, so 3 follows 1 directly.
  EXPECT_EQ(shown, (Rows{{"Druh", "Kod"}, {"1", "A"}, {"3", "C"}}));
  EXPECT_EQ(fixedRows, 1) << "the header row";
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height, kodWidth}),
            std::vector<int32_t>({40, 50, 500, 320, dragged}));
  tool->FreeTool(dialog);

  // Storno kept the file; another property list starts empty and, after
  // OK, replaces it.
  dialog = newDialog("Cislo");
  run(dialog, {{"5"}}, mrOk, &shown);
  // A list of other properties finds nothing to restore and starts with the header and one empty
  // row.
  EXPECT_EQ(shown, (Rows{{"Cislo"}, {""}}));
  tool->FreeTool(dialog);
  dialog = newDialog("Druh, Kod");
  run(dialog, {}, mrCancel, &shown);
  // The OK for Cislo overwrote the earlier table, so its rows 1 and 3 do not come back.
  EXPECT_EQ(shown, (Rows{{"Druh", "Kod"}, {"", ""}}));
  tool->FreeTool(dialog);
}

TEST_F(ConditionFilter, EnterOrDownOnTheLastRowAppendsARow) {
  TConditionFilterDialog* dialog = newDialog("Druh");
  std::vector<int32_t> counts;
  ui.OnShowModal = [&](TGuiForm*) {
    TConditionFilterForm* form = dialog->Form();
    TGuiStringGrid* grid = form->SG();
    // The table starts with the header and one empty row, so row 1 is the last one.
    grid->SetCurrent(0, 1);
    form->KeyDown(13);
    counts.push_back(grid->GetRowCount());
    // Enter added row 2 but left the cursor on row 1, so Down adds nothing and the count stays 3.
    form->KeyDown(40); // not on the last row now
    counts.push_back(grid->GetRowCount());
    grid->SetCurrent(0, 2);
    form->KeyDown(40);
    // An ordinary key on the last row adds nothing; the count of 4 comes from the Down before it.
    form->KeyDown(65);
    counts.push_back(grid->GetRowCount());
  };
  dialog->DoIt();
  EXPECT_EQ(counts, (std::vector<int32_t>{3, 3, 4}));
  tool->FreeTool(dialog);
}

TEST_F(ConditionFilter, DataGoesToItsIndexOrAtTheEnd) {
  // The input holds two elements, so index 2 is already the end, and 7 is beyond it and appends as
  // well.
  const struct {
    int32_t index;
    std::vector<std::string> order;
  } cases[] = {
      {0, {"data", "a", "b"}},
      {1, {"a", "data", "b"}},
      {2, {"a", "b", "data"}},
      {7, {"a", "b", "data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto* input = new TOwnerEntity;
    for (const char* name : {"a", "b"}) input->CreateElement("TNameEntity", name);
    TConditionFilterDialog* dialog = newDialog("Druh");
    dialog->SetInput(input);
    dialog->SetPropertyIntByName("DataIndex", c.index);
    auto* data = new TOwnerEntity;
    data->SetName("data");
    dialog->SetData(data);
    // Called directly, so the placing is tested without showing the window.
    dialog->InsertData();
    std::vector<std::string> order;
    for (int i = 0; i < input->Count(); ++i) order.push_back(input->At(i)->GetName());
    EXPECT_EQ(order, c.order);
    // Inserting adds the input as an owner and does not take the data away from the dialog.
    EXPECT_EQ(data->GetOwnersCount(), 2) << "the dialog's and the input's";
    tool->FreeTool(dialog);
    DestroyElement(input);
  }
}

} // namespace
} // namespace kuv
