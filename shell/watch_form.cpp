// The watch window: PEX lines run against the explorer's selected element.
#include "shell/watch_form.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "script/command_line.h"

namespace kuv {

// Shows a header over a two-column grid and, on a double click in the grid, runs the lines of its
// first column through one command-line interpreter, writing the results beside them. The header
// leads the layout: Resized and SectionResizing copy its section widths to the grid columns.
// CloseQuery ends the interpreter but not the form, so the methods that use the interpreter check
// for null first.
TWatchForm::TWatchForm() {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("WatchForm");
  FWindow->SetCaption("WatchForm");
  FWindow->SetBounds(0, 0, 420, 260);
  FHeader = new TGuiHeaderControl;
  FHeader->SetOwner(FWindow);
  FHeader->SetName("HeaderControl1");
  FHeader->SetParentForm(FWindow);
  FHeader->SetAlign(TGuiAlign::alTop);
  FHeader->SetHeight(20);
  FHeader->AddSection("Property", 200);
  FHeader->AddSection("Value", FWindow->GetWidth() - 200);
  FHeader->OnSectionResize = [this](int32_t section, int32_t width) {
    SectionResizing(section, width);
  };
  FGrid = new TGuiStringGrid;
  FGrid->SetOwner(FWindow);
  FGrid->SetName("SG");
  FGrid->SetParentForm(FWindow);
  FGrid->SetAlign(TGuiAlign::alClient);
  FGrid->SetColCount(2);
  FGrid->SetRowCount(10);
  FGrid->SetFixedCols(0);
  FGrid->SetFixedRows(0);
  FGrid->SetEditing(true);
  FGrid->OnDblClick = [this](int32_t, int32_t) { Run(); };
  FInterpreter = new TCommandLine;
  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  FWindow->OnResize = [this] { Resized(); };
  FWindow->Realign();
  Resized();
  FWindow->SetVisible(true);
}

TWatchForm::~TWatchForm() {
  // The handlers capture this form, so they are detached before the window is deleted and cannot
  // call into it meanwhile. FInterpreter is already null after a close, and deleting null does
  // nothing.
  FWindow->OnResize = nullptr;
  FWindow->OnCloseQuery = nullptr;
  FGrid->OnDblClick = nullptr;
  FHeader->OnSectionResize = nullptr;
  delete FWindow;
  delete FInterpreter;
}

void TWatchForm::SetActiveElement(TElement* element) {
  if (FInterpreter) FInterpreter->SetActiveElement(element);
}

void TWatchForm::Run() {
  if (!FInterpreter) return;
  for (int32_t row = 0; row < FGrid->GetRowCount(); ++row) {
    const std::string line = FGrid->GetCell(0, row);
    if (line.empty()) {
      FGrid->SetCell(1, row, "");
      continue;
    }
    // One interpreter serves the rows from top to bottom, so each result must be read before the
    // next line is set.
    FInterpreter->SetLine(line);
    FInterpreter->DoIt();
    FGrid->SetCell(1, row, FInterpreter->GetResultLine());
  }
}

void TWatchForm::Resized() {
  FGrid->SetColWidth(0, FHeader->SectionWidth(0));
  // The second column is 20 narrower than its section: sections of 200 and 220 give columns of 200
  // and 200.
  FGrid->SetColWidth(1, FHeader->SectionWidth(1) - 20);
}

void TWatchForm::SectionResizing(int32_t section, int32_t width) {
  if (section != 0 || width == FGrid->GetColWidth(0)) return;
  FGrid->SetColWidth(0, width);
  FGrid->SetColWidth(1, FHeader->SectionWidth(1) - 20);
}

bool TWatchForm::CloseQuery() {
  delete FInterpreter;
  // Null marks the interpreter as gone for Run, SetActiveElement and the destructor, which would
  // otherwise use or free it again.
  FInterpreter = nullptr;
  FClosed = true;
  return true;
}

} // namespace kuv
