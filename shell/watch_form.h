// The watch window: a grid of PEX lines evaluated against one element, with their results.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

class TCommandLine;
class TElement;
class TGuiForm;
class TGuiHeaderControl;
class TGuiStringGrid;

// A window with a header ("Property", "Value") over a grid of 10 rows: each
// row's first cell holds a PEX line, which Run evaluates with the window's
// own interpreter against its ActiveElement and whose result goes into the
// second cell. Made by the explorer and shown at once; it owns its
// interpreter. Closing it frees the interpreter and hides it; the explorer
// then treats it as gone and frees it outside the close event.
class TWatchForm {
public:
  TWatchForm();
  ~TWatchForm();
  TWatchForm(const TWatchForm&) = delete;
  TWatchForm& operator=(const TWatchForm&) = delete;

  TGuiForm* Window() const { return FWindow; }
  TGuiStringGrid* SG() const { return FGrid; }
  TGuiHeaderControl* Header() const { return FHeader; }
  // The interpreter (nil once the window was closed).
  TCommandLine* C() const { return FInterpreter; }
  void SetActiveElement(TElement* element);

  // Evaluates every row: a line in column 0 is run and its first result line
  // written into column 1; a row without a line gets an empty column 1.
  void Run();
  // The window was resized: the grid's columns follow the header.
  void Resized();
  // A header section is being dragged to that width.
  void SectionResizing(int32_t section, int32_t width);
  // The close box: the interpreter is freed and the window hides.
  bool CloseQuery();
  bool Closed() const { return FClosed; }

private:
  TGuiForm* FWindow = nullptr; // owned; owns the controls
  TGuiHeaderControl* FHeader = nullptr;
  TGuiStringGrid* FGrid = nullptr;
  TCommandLine* FInterpreter = nullptr; // owned
  bool FClosed = false;
};

} // namespace kuv
