// The object property editor: pages, write-back by double click, further editors, "nil".
#include "shell/property_editor.h"

#include "platform/gui/gui_controls.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class PropertyEditor : public test::WindowTest {
protected:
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
    form->SetActivePage(page);
    ASSERT_TRUE(form->SelectCell(1, row));
    form->EditCell(1, row, text);
    form->PointerAt(1, row);
    form->DoubleClick();
    deliverAll();
  }

  static int32_t rowOf(const TFProp* form, int page, const std::string& name) {
    const auto& rows = form->Rows(page);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][0] == name) return static_cast<int32_t>(i);
    return -1;
  }

  TOwnerEntity* named(const std::string& name) {
    auto* e = new TOwnerEntity;
    e->SetName(name);
    World()->GetObjectModel()->AddElement(e);
    return e;
  }
};

TEST_F(PropertyEditor, EntityShowsItsBasePropertiesOnTheFirstPage) {
  TOwnerEntity* element = named("Les");
  TFProp* form = edit(element)->GetForm();
  EXPECT_EQ(form->Window()->GetCaption(), "Properties");
  EXPECT_TRUE(form->Window()->GetVisible());
  EXPECT_EQ(form->lbClassName()->GetCaption(), "Les : TOwnerEntity");
  EXPECT_EQ(form->PageCaption(TFProp::pgElementProperties), "TOwnerEntity");
  EXPECT_EQ(form->GetActivePage(), TFProp::pgAscProperties);
  const auto& rows = form->Rows(TFProp::pgElementProperties);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[0][0], "ID");
  EXPECT_EQ(rows[1][0], "Name");
  EXPECT_EQ(rows[1][1], "Les");
  // Write-only element properties hold nothing.
  const int32_t next = rowOf(form, TFProp::pgElementProperties, "NextElement");
  ASSERT_GE(next, 0);
  EXPECT_EQ(rows[static_cast<size_t>(next)][1], "nil");
}

TEST_F(PropertyEditor, PageCaptionIsTheBaseClassTheInputDescendsFrom) {
  struct Case {
    TElement* element;
    std::string caption;
    size_t baseRows;
  };
  auto* plain = new TOwnerElement;
  World()->GetObjectModel()->AddElement(plain);
  auto* quick = new TQuickEntity;
  World()->GetObjectModel()->AddElement(quick);
  for (const Case& c : {Case{plain, "TOwnerElement", 6}, Case{quick, "TEntity", 14},
                        Case{tool, "TOwnerEntity", 14}}) {
    SCOPED_TRACE(c.caption);
    TFProp* form = edit(c.element)->GetForm();
    EXPECT_EQ(form->PageCaption(TFProp::pgElementProperties), c.caption);
    EXPECT_EQ(form->Rows(TFProp::pgElementProperties).size(), c.baseRows);
  }
}

TEST_F(PropertyEditor, DoubleClickWritesTheRowBackAndRefillsInPlace) {
  TOwnerEntity* target = named("Cíl");
  auto* worker = new TTool;
  worker->SetName("Nástroj");
  World()->GetObjectModel()->AddElement(worker);
  TObjectPropertyEditor* editor = edit(worker);
  TFProp* form = editor->GetForm();
  const size_t rows = form->Rows(TFProp::pgElementProperties).size();
  type(form, TFProp::pgElementProperties, 1, "Porost");
  EXPECT_EQ(worker->GetName(), "Porost");
  EXPECT_EQ(form->Rows(TFProp::pgElementProperties)[1][1], "Porost");
  EXPECT_EQ(form->Rows(TFProp::pgElementProperties).size(), rows); // overwritten, not appended
  EXPECT_EQ(form->lbClassName()->GetCaption(), "Nástroj : TTool");

  // The first row of a page is written back too: Input, holding nothing,
  // takes an element named by its handle.
  ASSERT_EQ(form->Rows(TFProp::pgAscProperties)[0][0], "Input");
  EXPECT_EQ(form->Rows(TFProp::pgAscProperties)[0][1], "nil");
  type(form, TFProp::pgAscProperties, 0, ObjectToText(target));
  EXPECT_EQ(worker->GetInput(), target);
  EXPECT_EQ(form->Rows(TFProp::pgAscProperties)[0][1], "Cíl");

  // A text the property cannot take leaves the value it really holds.
  const int32_t error = rowOf(form, TFProp::pgAscProperties, "Error");
  ASSERT_GE(error, 0);
  type(form, TFProp::pgAscProperties, error, "sedm");
  EXPECT_EQ(worker->GetError(), 0);
  EXPECT_EQ(form->Rows(TFProp::pgAscProperties)[static_cast<size_t>(error)][1], "0");
}

TEST_F(PropertyEditor, NothingIsWrittenBeforeARowIsSelected) {
  TOwnerEntity* element = named("Les");
  TFProp* form = edit(element)->GetForm();
  EXPECT_FALSE(form->SelectCell(0, 1)); // names cannot be selected
  EXPECT_EQ(form->GetSelRow(), -1);
  EXPECT_EQ(form->GetPropName(), "");
  form->SetActivePage(TFProp::pgElementProperties);
  form->EditCell(1, 1, "Jiný");
  form->PointerAt(1, 1);
  form->DoubleClick();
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
  EXPECT_EQ(form->Rows(TFProp::pgAscProperties)[static_cast<size_t>(input)][1], "Cíl");
  EXPECT_EQ(form->Rows(TFProp::pgAscProperties)[static_cast<size_t>(output)][1], "nil");

  const int toolsBefore = tool->GetTools()->Count();
  form->SetActivePage(TFProp::pgAscProperties);
  ASSERT_TRUE(form->SelectCell(1, input));
  form->PointerAt(1, input);
  form->DoubleClick();
  deliverAll();
  EXPECT_EQ(worker->GetInput(), target);             // not written
  EXPECT_EQ(tool->GetTools()->Count(), toolsBefore); // the new editor belongs to no one

  TObjectPropertyEditor* second = form->Tool()->LastOpened();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetInput(), target);
  EXPECT_EQ(second->GetForm()->lbClassName()->GetCaption(), "Cíl : TOwnerEntity");
  EXPECT_TRUE(second->GetForm()->Window()->GetVisible());
  // Its own window ends it.
  const uint64_t handle = second->Handle();
  EXPECT_TRUE(second->GetForm()->Window()->Close());
  deliverAll();
  EXPECT_EQ(TElement::FromHandle(handle), nullptr);
  EXPECT_EQ(form->Tool()->LastOpened(), nullptr);
}

} // namespace
} // namespace kuv
