// The watch window: PEX lines run against the explorer's selected element.
#include "shell/watch_form.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "script/command_line.h"

namespace kuv {

TWatchForm::TWatchForm() : FCells(10) {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("WatchForm");
  FWindow->SetCaption("WatchForm");
  FWindow->SetBounds(0, 0, 420, 260);
  FInterpreter = new TCommandLine;
  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  FWindow->OnResize = [this] { Resized(); };
  FSectionWidths = {200, FWindow->GetWidth() - 200};
  layOutColumns();
  FWindow->SetVisible(true);
}

TWatchForm::~TWatchForm() {
  FWindow->OnResize = nullptr;
  FWindow->OnCloseQuery = nullptr;
  delete FWindow;
  delete FInterpreter;
}

void TWatchForm::SetActiveElement(TElement* element) {
  if (FInterpreter) FInterpreter->SetActiveElement(element);
}

std::string TWatchForm::Cell(int32_t col, int32_t row) const {
  if (col < 0 || col > 1 || row < 0 || row >= RowCount()) return {};
  return FCells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TWatchForm::SetCell(int32_t col, int32_t row, const std::string& text) {
  if (col < 0 || col > 1 || row < 0 || row >= RowCount()) return;
  FCells[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

void TWatchForm::Run() {
  if (!FInterpreter) return;
  for (auto& row : FCells) {
    if (row[0].empty()) {
      row[1].clear();
      continue;
    }
    FInterpreter->SetLine(row[0]);
    FInterpreter->DoIt();
    row[1] = FInterpreter->GetResultLine();
  }
}

void TWatchForm::layOutColumns() { FColWidths = {FSectionWidths[0], FSectionWidths[1] - 20}; }

void TWatchForm::Resized() {
  FSectionWidths[1] = FWindow->GetWidth() - FSectionWidths[0];
  layOutColumns();
}

void TWatchForm::SectionResizing(int32_t section, int32_t width) {
  if (section != 0 || width == FColWidths[0]) return;
  FSectionWidths[0] = width;
  layOutColumns();
}

bool TWatchForm::CloseQuery() {
  delete FInterpreter;
  FInterpreter = nullptr;
  FClosed = true;
  return true;
}

} // namespace kuv
