// The string grid (owner-drawn cells, in-place editing) and the header control.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kuv {

// How one cell is drawn; OnDrawCell may change any of it. Colours have red
// in the low byte; -1 is the grid's own colour.
struct TGuiCellStyle {
  std::string Text;
  int32_t TextColor = -1;
  int32_t BackColor = -1;
  bool Bold = false;
  bool Fixed = false;    // the cell is in a fixed row or column
  bool Selected = false; // the cell is the current one
  // A solid frame along the cell's inner edge, FrameWidth pixels wide; none
  // while FrameColor is -1 or FrameWidth is 0.
  int32_t FrameColor = -1;
  int32_t FrameWidth = 0;
};

// A grid of text cells. Fixed rows and columns (at the top and left) are
// drawn as headers and cannot be chosen or edited. Resizing keeps the
// texts of the cells that remain. With editing on, the user edits a cell
// in place (a double click or F2); each committed edit goes to OnSetEditText
// before the cell takes the text. OnSelectCell asks before the current
// cell moves (false keeps it where it is).
class TGuiStringGrid : public TGuiControl {
public:
  TGuiStringGrid();

  int32_t GetColCount() const;
  void SetColCount(int32_t value);
  int32_t GetRowCount() const;
  void SetRowCount(int32_t value);
  int32_t GetFixedCols() const { return FFixedCols; }
  // At most ColCount - 1 (the grid keeps one column to choose).
  void SetFixedCols(int32_t value);
  int32_t GetFixedRows() const { return FFixedRows; }
  void SetFixedRows(int32_t value);
  // Cells outside the grid read empty; writing them does nothing.
  std::string GetCell(int32_t col, int32_t row) const;
  void SetCell(int32_t col, int32_t row, const std::string& text);
  int32_t GetColWidth(int32_t col) const;
  void SetColWidth(int32_t col, int32_t width);
  int32_t GetDefaultRowHeight() const;
  void SetDefaultRowHeight(int32_t value);

  // The current cell (-1, -1 while there is none).
  int32_t GetCol() const;
  int32_t GetRow() const;
  // Moves the current cell as code does: OnSelectCell is not asked.
  void SetCurrent(int32_t col, int32_t row);
  // The user's choice of a cell: asks OnSelectCell, then moves there.
  void ClickCell(int32_t col, int32_t row);

  bool GetEditing() const { return FEditing; }
  void SetEditing(bool value);
  // With column sizing on, the user drags the right edge of a column in a
  // fixed row to give the column a new width.
  bool GetColSizing() const { return FColSizing; }
  void SetColSizing(bool value);
  // The user's in-place edit of a cell, committed: OnSetEditText, then the
  // cell's text.
  void EditCell(int32_t col, int32_t row, const std::string& text);
  // Repaints every cell (after the data behind OnDrawCell changed).
  void Invalidate();

  std::function<bool(int32_t col, int32_t row)> OnSelectCell;
  std::function<void(int32_t col, int32_t row, TGuiCellStyle& style)> OnDrawCell;
  std::function<void(int32_t col, int32_t row, const std::string& text)> OnSetEditText;
  std::function<void(int32_t col, int32_t row)> OnDblClick;
  // A mouse button pressed on a cell, after the press made it current.
  std::function<void(int32_t col, int32_t row)> OnMouseDown;

  // Used by the grid's widget.
  void drawCell(int32_t col, int32_t row, TGuiCellStyle& style) const;
  void committed(int32_t col, int32_t row, const std::string& text);
  // A mouse press (0), move (1) or release (2) of the left button at a point
  // of the cells' area; true when the column sizing took it.
  bool sizingMouse(int kind, int32_t x, int32_t y);

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void applyFixed();
  void* FTable = nullptr; // owned by the panel's widget
  int32_t FFixedCols = 0, FFixedRows = 0;
  bool FEditing = false;
  bool FByCode = false;
  bool FColSizing = false;
  int32_t FSizedCol = -1; // the column being sized, -1 while none is
  int32_t FSizeStartX = 0, FSizeStartWidth = 0;
};

// A row of header sections, each with a caption and a width; clicking a
// section runs OnSectionClick with its index.
class TGuiHeaderControl : public TGuiControl {
public:
  TGuiHeaderControl();
  ~TGuiHeaderControl() override;

  int32_t AddSection(const std::string& text, int32_t width);
  void ClearSections();
  int32_t SectionCount() const;
  std::string SectionText(int32_t index) const;
  int32_t SectionWidth(int32_t index) const;
  void SetSectionWidth(int32_t index, int32_t width);
  // The user's click on a section.
  void ClickSection(int32_t index);

  std::function<void(int32_t index)> OnSectionClick;
  std::function<void(int32_t index, int32_t width)> OnSectionResize;

private:
  void* FModel = nullptr;  // owned here
  void* FHeader = nullptr; // owned by the panel's widget
};

} // namespace kuv
