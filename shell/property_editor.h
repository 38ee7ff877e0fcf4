// The object property editor: every published property of one element on three pages, written
// back from text, with further editors on element-valued properties.
#pragma once

#include "drawing/window_placement.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <array>
#include <cstdint>
#include <string>

namespace kuv {

class TFProp;
class TGuiControl;
class TGuiForm;
class TGuiPageControl;
class TGuiStringGrid;
class TInstanceProperties;

// The editor tool. Its window is made on first use and freed with it.
// Closing the window ends the editor: an editor that has owners (the main
// tool keeps it among its tools) reports EndTask to them and they free it;
// one without owners (opened for an element-valued property) frees itself.
class TObjectPropertyEditor : public TTool, public TWindowPlacement {
  KUV_CLASS(TObjectPropertyEditor)
public:
  ~TObjectPropertyEditor() override;

  TFProp* GetForm();
  // The published Form: the window, made on first read.
  TFProp* PublishedForm() const { return const_cast<TObjectPropertyEditor*>(this)->GetForm(); }
  // Set after the first fill; later fills overwrite rows in place.
  bool JustFilled = false;

  // Nothing unless there is an Input; else the window shows the input's
  // name and class, captions the first page with the framework base class
  // the input descends from, fills the pages and shows (not modal).
  void DoIt() override;
  // The standard tool handling, then message 76 (write back).
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  // An editor without owners frees itself.
  void on_tm_EndTask(TNelpaMessage*& message, bool& handled) override;
  // Quits: an editor with owners tells them; one without ends itself.
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;

  // Fills the three pages from the input's properties.
  void Fill();
  // The editor opened last for an element-valued property (nil once it is gone).
  TObjectPropertyEditor* LastOpened() const { return FLastOpened.Get(); }
  // The reflection of the input (nil before DoIt).
  TInstanceProperties* Properties() const { return FProps; }

protected:
  // The window the placement properties read and write.
  TGuiForm* PlacementWindow() override;

private:
  // Message 76: the selected row's text written back, or a further editor
  // opened on an element-valued property; then the pages are filled again.
  void writeBack(TNelpaMessage* message);

  TFProp* FForm = nullptr;               // owned
  TInstanceProperties* FProps = nullptr; // owned
  TElementRef<TObjectPropertyEditor> FLastOpened;
};

// The editor's window: a label with the input's name and class, the buttons
// Model, Zobraz and Vlastníci, and a page control of three two-column grids
// (name, value): the framework's base properties, the object's own ones and
// its event properties. The user edits a value in place and double-clicks
// it (or presses Enter) to write it back.
// It publishes the selected row to scripts and to further property editors.
class TFProp : public TPersistent {
  KUV_CLASS(TFProp)
public:
  explicit TFProp(TObjectPropertyEditor* tool);
  ~TFProp() override;
  TFProp(const TFProp&) = delete;
  TFProp& operator=(const TFProp&) = delete;

  enum : int { pgElementProperties = 0, pgAscProperties = 1, pgMethods = 2 };

  TObjectPropertyEditor* Tool() const { return FTool.Get(); }
  TGuiForm* Window() const { return FWindow; }
  TGuiControl* lbClassName() const { return FClassName; }
  TGuiPageControl* PageControl() const { return FPageControl; }
  // The grid of a page (sgElementProperties, sgAscProperties, sgMethods).
  TGuiStringGrid* Grid(int page) const { return FGrids[index(page)]; }
  TGuiStringGrid* ActiveGrid() const;

  // The grid's cell selection: column 0 cannot be selected; a value cell
  // sets SelRow.
  bool SelectCell(int32_t col, int32_t row);
  // A double-click (or Enter) on a cell of the active grid: message 76 to
  // the editor with the cell's column and row.
  void DoubleClick(int32_t col, int32_t row);
  // The value column takes the rest of the active grid's width.
  void FitValueColumn();

  // The row last selected (-1 before any), and the name and value of that
  // row in the active page's grid (empty for a row that is not there).
  int32_t GetSelRow() const { return FSelRow; }
  std::string GetPropName() const;
  std::string GetPropString() const;

  // The buttons: 39, 33 and 40 to the main tool with the editor's Input.
  void btExploreClick();
  void btZobrazClick();
  void btOwnersClick();
  // The close box: the editor quits; the window hides.
  bool CloseQuery();

private:
  static size_t index(int page) { return static_cast<size_t>(page < 0 ? 0 : page > 2 ? 2 : page); }
  void postToMain(int32_t number);

  TElementRef<TObjectPropertyEditor> FTool;
  TGuiForm* FWindow = nullptr; // owned; owns the controls
  TGuiControl* FClassName = nullptr;
  TGuiPageControl* FPageControl = nullptr;
  std::array<TGuiStringGrid*, 3> FGrids{};
  int32_t FSelRow = -1;
};

void RegisterPropertyEditorClasses();

} // namespace kuv
