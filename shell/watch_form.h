// The watch window: a grid of PEX lines evaluated against one element, with their results.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TCommandLine;
class TElement;
class TGuiControl;
class TGuiForm;

// A window with a header ("Property", "Value") over a grid of 10 rows: each
// row's first cell holds a PEX line, which Run evaluates with the window's
// own interpreter against ActiveElement and whose result goes into the
// second cell. Made by the explorer and shown at once; it owns its
// interpreter and frees it with itself. OnClosed runs when the user closes
// it (the explorer then forgets it).
class TWatchForm {
public:
  TWatchForm();
  ~TWatchForm();
  TWatchForm(const TWatchForm&) = delete;
  TWatchForm& operator=(const TWatchForm&) = delete;

  TGuiForm* Window() const { return FWindow; }
  TCommandLine* C() const { return FInterpreter; }
  void SetActiveElement(TElement* element);

  // The grid's cells (column 0 the line, column 1 its result).
  int32_t RowCount() const { return static_cast<int32_t>(FCells.size()); }
  std::string Cell(int32_t col, int32_t row) const;
  void SetCell(int32_t col, int32_t row, const std::string& text);
  // Column widths of the grid and of the header's sections.
  int32_t ColWidth(int32_t col) const { return FColWidths[static_cast<size_t>(col & 1)]; }
  int32_t SectionWidth(int32_t section) const {
    return FSectionWidths[static_cast<size_t>(section & 1)];
  }

  // Evaluates every row: a line in column 0 is run and its result line
  // written into column 1; a row without a line gets an empty column 1.
  void Run();
  // The grid's double-click.
  void DoubleClick() { Run(); }
  // The window was resized: the grid's columns follow the header.
  void Resized();
  // A header section is being dragged to that width.
  void SectionResizing(int32_t section, int32_t width);

  // The close box: the interpreter is freed and the window hides.
  bool CloseQuery();
  bool Closed() const { return FClosed; }

private:
  void layOutColumns();

  TGuiForm* FWindow = nullptr;          // owned
  TCommandLine* FInterpreter = nullptr; // owned
  std::vector<std::array<std::string, 2>> FCells;
  std::array<int32_t, 2> FColWidths{200, 200};
  std::array<int32_t, 2> FSectionWidths{200, 200};
  bool FClosed = false;
};

} // namespace kuv
