// The object property editor: pages, write-back by double click, further editors, "nil".
#include "shell/property_editor.h"

#include "model/property_access.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Drives the editor through its window as a user would: edit() opens it on an element, type()
// changes a value cell and double-clicks it, and rowOf() and cell() read the grids back. The tests
// then compare what the grid shows with what the element really holds, so a write-back has to
// succeed on both sides.
class PropertyEditor : public test::WindowTest {
protected:
  // Returns the open editor; its form is the way to the grids. The editor is handed to the main
  // tool here, so the tests never delete it.
  TObjectPropertyEditor* edit(TElement* element) {
    auto* editor = new TObjectPropertyEditor;
    tool->AddTool(editor);
    editor->SetInput(element);
    editor->DoIt();
    return editor;
  }

  // The user selects the value cell of the row on the page, types the text
  // and double-clicks it.
  void type(TFProp* form, int page, int32_t row, const std::string& text) {
    // DoubleClick and GetSelRow take no page, so the page meant has to be the active one before
    // the cell is clicked.
    form->PageControl()->SetActivePageIndex(page);
    TGuiStringGrid* grid = form->Grid(page);
    grid->ClickCell(1, row);
    // A fatal assertion ends only this helper, not the calling test, which goes on to its own
    // checks.
    ASSERT_EQ(form->GetSelRow(), row);
    grid->EditCell(1, row, text);
    // Typing alone changes just the grid text; it is the double click that takes the selected row
    // back to the element.
    form->DoubleClick(1, row);
    deliverAll();
  }

  // Finds the first row whose column 0 holds the property name. The result is -1 when the page has
  // no such row, so callers assert it before using it as a row.
  static int32_t rowOf(const TFProp* form, int page, const std::string& name) {
    TGuiStringGrid* grid = form->Grid(page);
    for (int32_t i = 0; i < grid->GetRowCount(); ++i)
      if (grid->GetCell(0, i) == name) return i;
    return -1;
  }
  static std::string cell(const TFProp* form, int page, int32_t col, int32_t row) {
    return form->Grid(page)->GetCell(col, row);
  }

  // The element is added to the object model, so a test uses the pointer without deleting it.
  TOwnerEntity* named(const std::string& name) {
    auto* e = new TOwnerEntity;
    e->SetName(name);
    World()->GetObjectModel()->AddElement(e);
    return e;
  }
};

// The window opens on the pgAscProperties page, yet the cells of the other page can be read at
// once: both are filled without being activated.
TEST_F(PropertyEditor, EntityShowsItsBasePropertiesOnTheFirstPage) {
  TOwnerEntity* element = named("Les");
  TFProp* form = edit(element)->GetForm();
  EXPECT_EQ(form->Window()->GetCaption(), "Properties");
  EXPECT_TRUE(form->Window()->GetVisible());
  EXPECT_EQ(form->lbClassName()->GetCaption(), "Les : TOwnerEntity");
  EXPECT_EQ(form->PageControl()->PageCaption(TFProp::pgElementProperties), "TOwnerEntity");
  EXPECT_EQ(form->PageControl()->GetActivePageIndex(), TFProp::pgAscProperties);
  // An exact count: a property added to or removed from those shown for this base class changes
  // it, here and in the case table of the next test.
  ASSERT_EQ(form->Grid(TFProp::pgElementProperties)->GetRowCount(), 14);
  EXPECT_EQ(cell(form, TFProp::pgElementProperties, 0, 0), "ID");
  EXPECT_EQ(cell(form, TFProp::pgElementProperties, 0, 1), "Name");
  EXPECT_EQ(cell(form, TFProp::pgElementProperties, 1, 1), "Les");
  EXPECT_EQ(form->Grid(TFProp::pgElementProperties)->GetColWidth(0), 151);
  // Write-only element properties hold nothing.
  const int32_t next = rowOf(form, TFProp::pgElementProperties, "NextElement");
  ASSERT_GE(next, 0);
  EXPECT_EQ(cell(form, TFProp::pgElementProperties, 1, next), "nil");
}

// The caption names a base class, not always the input's own: the main tool is shown under
// TOwnerEntity and the quick entity under TEntity. The number of rows goes with that base.
TEST_F(PropertyEditor, PageCaptionIsTheBaseClassTheInputDescendsFrom) {
  struct Case {
    TElement* element;
    std::string caption;
    int32_t baseRows;
  };
  auto* plain = new TOwnerElement;
  World()->GetObjectModel()->AddElement(plain);
  auto* quick = new TQuickEntity;
  World()->GetObjectModel()->AddElement(quick);
  for (const Case& c : {Case{plain, "TOwnerElement", 6}, Case{quick, "TEntity", 14},
                        Case{tool, "TOwnerEntity", 14}}) {
    // The cases share the same lines, so the caption in the trace tells which one failed.
    SCOPED_TRACE(c.caption);
    TFProp* form = edit(c.element)->GetForm();
    EXPECT_EQ(form->PageControl()->PageCaption(TFProp::pgElementProperties), c.caption);
    EXPECT_EQ(form->Grid(TFProp::pgElementProperties)->GetRowCount(), c.baseRows);
  }
}

TEST_F(PropertyEditor, DoubleClickWritesTheRowBackAndRefillsInPlace) {
  TOwnerEntity* target = named("Cíl");
  auto* worker = new TTool;
  worker->SetName("Nástroj");
  World()->GetObjectModel()->AddElement(worker);
  TObjectPropertyEditor* editor = edit(worker);
  TFProp* form = editor->GetForm();
  const int32_t rows = form->Grid(TFProp::pgElementProperties)->GetRowCount();
  // Row 1 is the Name property, as the first test checks.
  type(form, TFProp::pgElementProperties, 1, "Porost");
  EXPECT_EQ(worker->GetName(), "Porost");
  EXPECT_EQ(cell(form, TFProp::pgElementProperties, 1, 1), "Porost");
  // Overwritten, not appended.
  EXPECT_EQ(form->Grid(TFProp::pgElementProperties)->GetRowCount(), rows);
  // The heading keeps the name the element had when the editor was opened; the write-back refills
  // the grid only.
  EXPECT_EQ(form->lbClassName()->GetCaption(), "Nástroj : TTool");

  // The first row of a page is written back too: Input, holding nothing,
  // takes an element named by its handle.
  ASSERT_EQ(cell(form, TFProp::pgAscProperties, 0, 0), "Input");
  EXPECT_EQ(cell(form, TFProp::pgAscProperties, 1, 0), "nil");
  // The typed text identifies the element, but the refilled cell shows its name. The cell is thus
  // read back from the property and does not just keep what was typed.
  type(form, TFProp::pgAscProperties, 0, ObjectToText(target));
  EXPECT_EQ(worker->GetInput(), target);
  EXPECT_EQ(cell(form, TFProp::pgAscProperties, 1, 0), "Cíl");

  // A text the property cannot take leaves the value it really holds.
  const int32_t error = rowOf(form, TFProp::pgAscProperties, "Error");
  ASSERT_GE(error, 0);
  // "sedm" is no number, so Error stays 0 and the refill puts "0" back over the typed text.
  type(form, TFProp::pgAscProperties, error, "sedm");
  EXPECT_EQ(worker->GetError(), 0);
  EXPECT_EQ(cell(form, TFProp::pgAscProperties, 1, error), "0");
}

// Scripts reach the window through the editor's Form and read the selected
// row from it.
TEST_F(PropertyEditor, TheWindowAndItsSelectedRowArePublished) {
  TOwnerEntity* element = named("Les");
  TObjectPropertyEditor* editor = edit(element);
  TFProp* form = editor->GetForm();
  EXPECT_EQ(GetPropObjectByName(editor, "Form"), form);
  form->PageControl()->SetActivePageIndex(TFProp::pgElementProperties);
  const int32_t row = rowOf(form, TFProp::pgElementProperties, "Name");
  ASSERT_GT(row, 0);
  form->Grid(TFProp::pgElementProperties)->ClickCell(1, row);
  // Properties are read as text here, so the row number is compared in its decimal form.
  EXPECT_EQ(GetPropStringByName(form, "SelRow"), std::to_string(row));
  EXPECT_EQ(GetPropStringByName(form, "PropName"), "Name");
  EXPECT_EQ(GetPropStringByName(form, "PropString"), "Les");
}

TEST_F(PropertyEditor, NothingIsWrittenBeforeARowIsSelected) {
  TOwnerEntity* element = named("Les");
  TFProp* form = edit(element)->GetForm();
  form->PageControl()->SetActivePageIndex(TFProp::pgElementProperties);
  form->Grid(TFProp::pgElementProperties)->ClickCell(0, 1); // names cannot be selected
  // A click in the name column leaves the selection at -1, and without a selected row there is no
  // property name either.
  EXPECT_EQ(form->GetSelRow(), -1);
  EXPECT_EQ(form->GetPropName(), "");
  form->Grid(TFProp::pgElementProperties)->EditCell(1, 1, "Jiný");
  form->DoubleClick(1, 1);
  deliverAll();
  EXPECT_EQ(element->GetName(), "Les");
}

TEST_F(PropertyEditor, ElementValuedPropertyOpensASecondEditor) {
  TOwnerEntity* target = named("Cíl");
  auto* worker = new TTool;
  worker->SetName("Nástroj");
  World()->GetObjectModel()->AddElement(worker);
  worker->SetInput(target);
  TFProp* form = edit(worker)->GetForm();
  const int32_t input = rowOf(form, TFProp::pgAscProperties, "Input");
  const int32_t output = rowOf(form, TFProp::pgAscProperties, "Output");
  ASSERT_GE(input, 0);
  ASSERT_GE(output, 0);
  EXPECT_EQ(cell(form, TFProp::pgAscProperties, 1, input), "Cíl");
  EXPECT_EQ(cell(form, TFProp::pgAscProperties, 1, output), "nil");

  // Counted after the first editor was added, so only a further tool would change the number.
  const int toolsBefore = tool->GetTools()->Count();
  form->Grid(TFProp::pgAscProperties)->ClickCell(1, input);
  // Nothing was typed: a double click on an unchanged cell that holds an element opens that
  // element instead of writing the row.
  form->DoubleClick(1, input);
  deliverAll();
  EXPECT_EQ(worker->GetInput(), target);             // not written
  EXPECT_EQ(tool->GetTools()->Count(), toolsBefore); // the new editor belongs to no one

  // The new editor is not among the main tool's tools, so it is reached through the form that
  // opened it.
  TObjectPropertyEditor* second = form->Tool()->LastOpened();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetInput(), target);
  EXPECT_EQ(second->GetForm()->lbClassName()->GetCaption(), "Cíl : TOwnerEntity");
  EXPECT_TRUE(second->GetForm()->Window()->GetVisible());
  // Its own window ends it.
  const uint64_t handle = second->Handle();
  // After the delivery the second editor is gone and its pointer must not be used; the handle read
  // beforehand still allows asking for it.
  EXPECT_TRUE(second->GetForm()->Window()->Close());
  deliverAll();
  EXPECT_EQ(TElement::FromHandle(handle), nullptr);
  EXPECT_EQ(form->Tool()->LastOpened(), nullptr);
}

} // namespace
} // namespace kuv
