// The object property editor: its tool, the filling of its pages and the write-back of a row.
#include "shell/property_editor.h"

#include "drawing/input_events.h"
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <exception>

namespace kuv {

// --- TObjectPropertyEditor ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TObjectPropertyEditor, TTool, "F_Prop") {
  using T = TObjectPropertyEditor;
  b.Object<TFProp, &T::PublishedForm, nullptr>("Form").Stored(false);
  b.Integer<&T::GetLeft, &T::SetLeft>("Left").Stored(false);
  b.Integer<&T::GetTop, &T::SetTop>("Top").Stored(false);
  b.Integer<&T::GetWidth, &T::SetWidth>("Width").Stored(false);
  b.Integer<&T::GetHeight, &T::SetHeight>("Height").Stored(false);
  b.String<&T::GetCaption, &T::SetCaption>("Caption").Stored(false);
}

// The form goes first, while the tool it points back to still has its properties. Its destructor
// also detaches the window's handlers.
TObjectPropertyEditor::~TObjectPropertyEditor() {
  delete FForm;
  FForm = nullptr;
  delete FProps;
  FProps = nullptr;
}

// The form is built on first use and then kept, so an editor that never shows itself does not
// reach the RequireGui call in TFProp's constructor.
TFProp* TObjectPropertyEditor::GetForm() {
  if (!FForm) FForm = new TFProp(this);
  return FForm;
}

// Asking for the placement window creates the form if there is none yet.
TGuiForm* TObjectPropertyEditor::PlacementWindow() { return GetForm()->Window(); }

namespace {

// The framework base class that names the first page.
std::string baseClassName(const TObject* object) {
  // The first match wins, so the order of the names decides the caption. A TNELPALHCProject
  // derives from TOwnerEntity and gets that name, whatever later names would match too. A name
  // that is not registered is skipped.
  for (const char* name :
       {"TOwnerEntity", "TNameEntity", "TEntity", "TOwnerElement", "TNameElement", "TElement"})
    if (const TClass* cls = GetRegisteredClass(name); cls && object->InheritsFrom(cls)) return name;
  return "TElement";
}

// How many of the input's properties are the framework's base ones: those
// that TEntity declares for an entity, those of TElement for another element.
int baseCount(const TObject* object) {
  // Entities must be tested first, since the element test below would give them the count of
  // TElement instead. Fill treats the result as a limit on the property index, which relies on the
  // base properties being listed first.
  if (As<TEntity>(object)) return TEntity::StaticClass().PropCount();
  if (As<TElement>(object)) return TElement::StaticClass().PropCount();
  return 0;
}

// Gives the grid a readable text for a property that holds an object. An element with an empty
// name yields an empty cell, while a null object yields "nil".
std::string objectText(const TObject* object) {
  if (!object) return "nil";
  if (auto* element = As<TElement>(object)) return element->GetName();
  return object->ClassName();
}

} // namespace

// Binds the editor to its current input, fills the pages and only then shows the window. Without
// an input it stops early and leaves the form and the earlier properties as they were.
void TObjectPropertyEditor::DoIt() {
  TTool::DoIt();
  TElement* input = GetInput();
  if (!input) return;
  delete FProps;
  // Cleared before the allocation, so that a throwing new does not leave a dangling pointer for
  // the destructor to delete again.
  FProps = nullptr;
  FProps = new TInstanceProperties;
  FProps->SetInstance(input);
  FProps->SetPropName("NAME");
  TFProp* form = GetForm();
  // An input named "Les" of class TNELPALHCProject gives "Les : TNELPALHCProject".
  form->lbClassName()->SetCaption(FProps->GetPropString() + " : " + input->ClassName());
  form->PageControl()->Page(TFProp::pgElementProperties)->SetEnabled(true);
  form->PageControl()->SetPageCaption(TFProp::pgElementProperties, baseClassName(input));
  Fill();
  form->Window()->SetVisible(true);
}

void TObjectPropertyEditor::Fill() {
  TElement* input = GetInput();
  TFProp* form = GetForm();
  // If the input was replaced after DoIt, FProps still describes the old one. Nothing is filled
  // until DoIt runs again and binds the new input.
  if (!FProps || !input || FProps->GetInstance() != input) return;
  const int n = baseCount(input);
  // Rows used so far on each page in this pass, indexed by the page constants.
  int32_t placed[3] = {0, 0, 0};
  std::string name;
  try {
    for (int32_t i = 0; i < FProps->GetPropCount(); ++i) {
      FProps->SetPropIndex(i);
      name = FProps->GetPropName();
      const TTypeKind kind = FProps->GetPropKind();
      const std::string value =
          kind == tkClass ? objectText(GetPropObjectByName(input, name)) : FProps->GetPropString();
      // The index is tested before the kind. With n = 4, properties 0 to 3 go to the first page
      // even if one is a method; from 4 on, methods and other properties are split between the
      // remaining pages.
      const int page = i < n              ? TFProp::pgElementProperties
                       : kind == tkMethod ? TFProp::pgMethods
                                          : TFProp::pgAscProperties;
      TGuiStringGrid* grid = form->Grid(page);
      int32_t row;
      // The first fill appends. A new grid has one empty row, which takes the first property; the
      // next ones add rows 1, 2 and so on. Later fills overwrite the rows in place, otherwise each
      // write-back would list the properties again.
      if (!JustFilled) {
        if (grid->GetRowCount() == 1 && grid->GetCell(0, 0).empty()) {
          row = 0;
        } else {
          row = grid->GetRowCount();
          grid->SetRowCount(row + 1);
        }
      } else {
        // On the first page the index is also the row, because every property before it went to
        // that page as well.
        row = page == TFProp::pgElementProperties ? i : placed[page];
        if (row >= grid->GetRowCount()) grid->SetRowCount(row + 1);
      }
      ++placed[page];
      grid->SetCell(0, row, name);
      grid->SetCell(1, row, value);
    }
  } catch (const std::exception&) {
    // An exception ends the whole pass, so the properties after the failing one are not placed.
    // The name was kept outside the try block so that it can be reported here.
    UI().ShowMessage("Error filling property form (" + name + ")");
  }
  JustFilled = true;
}

// tm_EndTask is taken out before the base class sees it, because its handler can delete this
// object. Other messages go to the base class first, and a row is written back only if the message
// is still there and unhandled.
void TObjectPropertyEditor::HandleMessage(TNelpaMessage*& message, bool& handled) {
  if (message && message->GetMessage() == tm_EndTask) {
    on_tm_EndTask(message, handled); // may free the editor: nothing follows
    return;
  }
  TTool::HandleMessage(message, handled);
  if (handled || !message) return;
  if (message->GetMessage() == tm_PropertyEditorPrivate) {
    writeBack(message);
    handled = true;
  }
}

// Without owners the editor does not delete itself here but posts tm_EndTask to itself, so the
// deletion happens in that message's handler. With owners the base class decides.
void TObjectPropertyEditor::on_tm_QuitTask(TNelpaMessage*& message, bool& handled) {
  if (GetOwnersCount() > 0) {
    TTool::on_tm_QuitTask(message, handled);
    return;
  }
  PostMsg(tm_EndTask, this, nullptr, false);
}

void TObjectPropertyEditor::on_tm_EndTask(TNelpaMessage*&, bool& handled) {
  // Set before the deletion; after it no member may be touched.
  handled = true;
  // An editor with owners is freed by them.
  if (GetOwnersCount() == 0) delete this;
}

// Writes the selected row back to the input, or opens a further editor if the row holds an
// element. The name and text come from the form's selected row; the event's Y serves only to
// reject a negative row.
void TObjectPropertyEditor::writeBack(TNelpaMessage* message) {
  auto* event = As<TNelpaMouseEvent>(message);
  // Any row of a page, the first included, can be written back.
  if (!event || event->GetY() < 0 || !FProps || !FForm) return;
  const std::string name = FForm->GetPropName();
  if (name.empty()) return;
  const std::string text = FForm->GetPropString();
  FProps->SetPropName(name);
  // Confirms that the name was really selected, ignoring case. Without this check the text could
  // be written to a different property.
  if (!AsciiSameText(FProps->GetPropName(), name)) return; // no such property
  // An element is edited in an editor of its own rather than replaced by text. A null or
  // non-element object falls through to SetPropString.
  if (FProps->GetPropKind() == tkClass) {
    if (auto* element = As<TElement>(GetPropObjectByName(GetInput(), name))) {
      // Not deleted here: while it has no owners, the new editor frees itself on tm_EndTask.
      auto* editor = new TObjectPropertyEditor;
      FLastOpened = editor;
      editor->SetInput(element);
      editor->DoIt();
      Fill();
      return;
    }
  }
  FProps->SetPropString(text);
  // Reads the values again, so the grid shows what the property now holds, which may differ from
  // the typed text.
  Fill();
}

// --- TFProp ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFProp, TPersistent, "F_Prop") {
  using T = TFProp;
  b.Integer<&T::GetSelRow, nullptr>("SelRow").Stored(false);
  b.String<&T::GetPropName, nullptr>("PropName").Stored(false);
  b.String<&T::GetPropString, nullptr>("PropString").Stored(false);
}

// Builds the window in code: a top panel with the class label and buttons, and below it three
// pages with one grid each. The handlers capture this, so the destructor has to detach them before
// the window goes.
TFProp::TFProp(TObjectPropertyEditor* tool) : FTool(tool) {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("FProp");
  FWindow->SetCaption("Properties");
  FWindow->SetBounds(0, 0, 330, 420);
  TGuiControl* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), FWindow, nullptr,
                                    "Panel1", 0, 0, 330, 56);
  panel->SetAlign(TGuiAlign::alTop);
  FClassName = PlaceControl(new TGuiControl(TGuiControlKind::Label), FWindow, panel, "lbClassName",
                            4, 4, 318, 16);
  FClassName->SetCaption("TElement");
  struct TButton {
    const char* name;
    const char* caption;
    void (TFProp::*click)();
  };
  // Buttons are 75 wide and placed 80 apart, so they start at 4, 84 and 164.
  int32_t left = 4;
  for (const TButton& b : {TButton{"btExplore", "Model", &TFProp::btExploreClick},
                           TButton{"btZobraz", "Zobraz", &TFProp::btZobrazClick},
                           TButton{"btOwners", "Vlastníci", &TFProp::btOwnersClick}}) {
    TGuiControl* button = PlaceControl(new TGuiControl(TGuiControlKind::Button), FWindow, panel,
                                       b.name, left, 24, 75, 25);
    button->SetCaption(b.caption);
    // The member pointer is copied into the handler because b refers to a temporary list that is
    // gone after the loop.
    SetOnClick(*button, [this, click = b.click] { (this->*click)(); });
    left += 80;
  }

  FPageControl = new TGuiPageControl;
  FPageControl->SetOwner(FWindow);
  FPageControl->SetName("PageControl");
  FPageControl->SetParentForm(FWindow);
  FPageControl->SetAlign(TGuiAlign::alClient);
  // The order must match the pg constants: Fill picks grids by them, and ActiveGrid uses the tab
  // index as an index into FGrids.
  const struct {
    const char* page;
    const char* caption;
    const char* grid;
  } pages[] = {{"tsElementProperties", "El.vlastnosti", "sgElementProperties"},
               {"tsAscProperties", "Vlastnosti", "sgAscProperties"},
               {"tsMethods", "Metody", "sgMethods"}};
  for (size_t i = 0; i < 3; ++i) {
    TGuiControl* page = FPageControl->AddPage(pages[i].caption);
    page->SetName(pages[i].page);
    auto* grid = new TGuiStringGrid;
    grid->SetOwner(FWindow);
    grid->SetName(pages[i].grid);
    grid->SetParentControl(page);
    grid->SetAlign(TGuiAlign::alClient);
    grid->SetColCount(2);
    // Fill recognises an unused grid by this single row with an empty first cell. With no fixed
    // rows, row 0 can hold a property.
    grid->SetRowCount(1);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetColWidth(0, 151);
    grid->SetColWidth(1, 145);
    grid->SetDefaultRowHeight(20);
    grid->SetEditing(true);
    grid->OnSelectCell = [this](int32_t col, int32_t row) { return SelectCell(col, row); };
    grid->OnDblClick = [this](int32_t col, int32_t row) { DoubleClick(col, row); };
    FGrids[i] = grid;
  }
  FPageControl->SetActivePageIndex(pgAscProperties);
  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  FWindow->OnResize = [this] { FitValueColumn(); };
  // Return acts as a double click on the current cell of the active page.
  FWindow->OnKeyDown = [this](uint16_t key, uint32_t) {
    constexpr uint16_t vkReturn = 13;
    if (key != vkReturn) return;
    if (TGuiStringGrid* grid = ActiveGrid()) DoubleClick(grid->GetCol(), grid->GetRow());
  };
  FWindow->Realign();
}

// The handlers are detached first, so that closing or resizing during the deletion cannot call
// into a half-destroyed form. The grids are owned by the window and are not deleted separately.
TFProp::~TFProp() {
  FWindow->OnKeyDown = nullptr;
  FWindow->OnResize = nullptr;
  FWindow->OnCloseQuery = nullptr;
  for (TGuiStringGrid* grid : FGrids) {
    grid->OnSelectCell = nullptr;
    grid->OnDblClick = nullptr;
  }
  delete FWindow;
}

TGuiStringGrid* TFProp::ActiveGrid() const {
  const int32_t page = FPageControl->GetActivePageIndex();
  // Without a valid active page the result is null, which callers must test.
  return page >= 0 && page < 3 ? FGrids[static_cast<size_t>(page)] : nullptr;
}

// Refusing column 0 keeps the property names from being selected for editing. FSelRow changes only
// when a value cell is accepted.
bool TFProp::SelectCell(int32_t col, int32_t row) {
  if (col == 0) return false;
  FSelRow = row;
  return true;
}

// Posts a message instead of writing directly. The tool's HandleMessage passes it to writeBack,
// which then reads the selected row from this form.
void TFProp::DoubleClick(int32_t col, int32_t row) {
  TObjectPropertyEditor* tool = Tool();
  if (!tool) return;
  FitValueColumn();
  TNelpaMouseEvent::CreateAll(tm_PropertyEditorPrivate, tool, tool, 0, mbLeft, col, row, true)
      ->Post();
}

void TFProp::FitValueColumn() {
  TGuiStringGrid* grid = ActiveGrid();
  if (!grid) return;
  // Gives the value column what the name column leaves: a grid 330 wide with a name column of 151
  // yields 178. The lower bound of 0 covers a grid narrower than its name column.
  grid->SetColWidth(1, std::max(0, grid->GetWidth() - grid->GetColWidth(0) - 1));
}

// FSelRow is a single number applied to whichever page is active. A missing grid or negative row
// gives an empty name, on which writeBack stops.
std::string TFProp::GetPropName() const {
  TGuiStringGrid* grid = ActiveGrid();
  return grid && FSelRow >= 0 ? grid->GetCell(0, FSelRow) : std::string();
}

std::string TFProp::GetPropString() const {
  TGuiStringGrid* grid = ActiveGrid();
  return grid && FSelRow >= 0 ? grid->GetCell(1, FSelRow) : std::string();
}

// Sends the edited element to the world's main tool; the three buttons differ only in the message
// number.
void TFProp::postToMain(int32_t number) {
  TObjectPropertyEditor* tool = Tool();
  if (!tool) return;
  TWorld* world = World();
  tool->PostMsg(number, world ? world->GetMainTool() : nullptr, tool->GetInput(), false);
}

void TFProp::btExploreClick() { postToMain(tm_Explore); }
void TFProp::btZobrazClick() { postToMain(tm_AddView); }
void TFProp::btOwnersClick() { postToMain(tm_ExploreOwners); }

// Lets the window close at once, while the tool ends separately: tm_QuitTask leads to tm_EndTask,
// which frees an editor without owners.
bool TFProp::CloseQuery() {
  if (TObjectPropertyEditor* tool = Tool()) tool->PostMsg(tm_QuitTask, tool, nullptr, false);
  return true;
}

void RegisterPropertyEditorClasses() {
  RegisterElementClass(&TObjectPropertyEditor::StaticClass());
}

} // namespace kuv
