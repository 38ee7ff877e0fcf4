// The simple point dialog: the feature it makes for a bare point, what each answer writes, the
// colour list, the form's controls and an unknown element class.
#include "editing/point_dialogs.h"

#include "app/all_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/tests/gui_test_support.h"
#include "shell/text_protocol.h"

namespace kuv::test {
namespace {

class SimplePointDialogTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterAllClasses();
    dialog = new TSimplePointDialog;
    dialog->SetName("Dialog");
    World()->GetObjectModel()->AddElement(dialog);
    // Comes after RegisterAllClasses, because a class name that is not registered is dropped
    // instead of being kept for later.
    dialog->SetElementClassName("TDiredPointElement");
    dialog->SetDruh(5);
    dialog->SetSymbol(1020);
    // The value serves as a zero-based index into this list: 0 gives colour 4, 1 gives 12 and 2
    // gives 10.
    dialog->SetColorList("4,12,10");
    // Names the feature property that the value is written to and read from.
    dialog->SetValueName("Presnost");
    layer = new TPointCollection;
    World()->GetObjectModel()->AddElement(layer);
  }
  // A DireD point in the layer with kind 1, symbol 2, colour 3 and value 2.
  TGeometryElement* existing() {
    auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredPointElement"));
    feature->SetGeometry(new TPointElement);
    // These values differ from the dialog's own kind 5 and symbol 1020, so an unwanted write shows
    // up in the comparison.
    for (auto [name, value] :
         {std::pair<const char*, int32_t>{"Druh", 1}, {"Znacka", 2}, {"Barva", 3}, {"Presnost", 2}})
      feature->SetPropertyLongIntByName(name, value);
    layer->AddElement(feature);
    return feature;
  }
  // The order is kind, symbol, colour, value; the expected vectors in the tests follow it.
  static std::vector<int32_t> fields(TElement* e) {
    std::vector<int32_t> v;
    for (const char* name : {"Druh", "Znacka", "Barva", "Presnost"})
      v.push_back(e->GetPropertyLongIntByName(name));
    return v;
  }

  TSimplePointDialog* dialog = nullptr;
  TPointCollection* layer = nullptr;
};

// The feature takes over the very point it was given, not a copy. Value 2 selects the third
// colour, 10, and skipping the form counts as OK, result 1.
TEST_F(SimplePointDialogTest, ABarePointWithoutTheFormBecomesAFeatureOfTheClass) {
  dialog->SetValue_(2);
  auto* point = new TPointElement;
  point->SetMinX(10);
  point->SetMinY(20);
  dialog->SetInput(point);
  dialog->SetDontShowForm(true);
  dialog->DoIt();
  EXPECT_EQ(ui.ModalShows, 0);
  auto* feature = As<TGeometryElement>(dialog->GetOutput());
  ASSERT_NE(feature, nullptr);
  layer->AddElement(feature);
  EXPECT_EQ(feature->ClassName(), "TDiredPointElement");
  EXPECT_EQ(feature->GetGeometry(), point);
  EXPECT_EQ(fields(feature), (std::vector<int32_t>{5, 1020, 10, 2}));
  EXPECT_EQ(dialog->GetResult(), 1);
}

// With OK the value 1 picks colour 12, the second in the list, and kind and symbol come from the
// dialog. The other three answers must leave all four fields at 1, 2, 3, 2.
TEST_F(SimplePointDialogTest, OnlyOKWritesIntoAnExistingFeature) {
  struct Answer {
    int32_t result;
    std::vector<int32_t> fields;
  };
  // The user sets the spin box to 1 before answering.
  for (const Answer& a : {Answer{1, {5, 1020, 12, 1}}, Answer{2, {1, 2, 3, 2}},
                          Answer{3, {1, 2, 3, 2}}, Answer{4, {1, 2, 3, 2}}}) {
    SCOPED_TRACE(a.result);
    TGeometryElement* feature = existing();
    // No expected value is -1, so the check below also fails if the form was never shown.
    int32_t shownValue = -1;
    // Runs while the form is up, standing in for the user: it first reads what the dialog put into
    // the spin box, then changes it.
    ui.OnShowModal = [&](TGuiForm*) {
      shownValue = dialog->GetForm()->ed_Value()->GetValue();
      dialog->GetForm()->ed_Value()->SetValue(1);
    };
    ui.ModalAnswers = {a.result};
    dialog->SetInput(feature);
    dialog->SetDontShowForm(false);
    dialog->DoIt();
    EXPECT_EQ(shownValue, 2) << "the spin box shows the feature's value";
    EXPECT_EQ(dialog->GetOutput(), feature);
    EXPECT_EQ(dialog->GetResult(), a.result);
    EXPECT_EQ(fields(feature), a.fields);
    // The dialog keeps its value between rounds. The second round starts with the 1 left by OK,
    // loads 2 from the new feature and must stay at 2, since the user's 1 is discarded.
    EXPECT_EQ(dialog->GetValue_(), a.result == 1 ? 1 : 2);
  }
}

TEST_F(SimplePointDialogTest, TheColourListSkipsWhatIsNoIntegerAndEndsInColourZero) {
  // Dropping x closes the gap, so 7 moves from the fourth place to the third and value 2 finds it.
  dialog->SetColorList("3, 5, x, 7");
  EXPECT_EQ(dialog->GetColorList(), "3,5,7");
  EXPECT_EQ(dialog->GetPropertyStringByName("ColorList"), "3,5,7");
  TIntegerListElement* colors = dialog->GetColors();
  EXPECT_EQ(colors->GetName(), "COLORS");
  EXPECT_EQ(dialog->GetColors(), colors) << "found again, not made anew";
  struct ValueColour {
    int32_t value, colour;
  };
  // Value 3 is just past the last of three entries and -1 lies before the first; both give colour
  // 0 instead of reading outside the list.
  for (auto [value, colour] :
       {ValueColour{0, 3}, ValueColour{2, 7}, ValueColour{3, 0}, ValueColour{-1, 0}}) {
    dialog->SetValue_(value);
    EXPECT_EQ(dialog->GetColor(), colour) << value;
  }
  dialog->SetColorList("");
  dialog->SetValue_(0);
  EXPECT_EQ(dialog->GetColor(), 0);
}

TEST_F(SimplePointDialogTest, TheFormFollowsTheSettings) {
  // The form exists before any DoIt, and the same pointer is used throughout, so each setting
  // changed below has to reach the form that is already built.
  TSimplePointDialog_Form* form = dialog->GetForm();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->ed_Value(), nullptr);
  EXPECT_EQ(form->Label1()->GetCaption(), "Naléhavost:");
  EXPECT_TRUE(GetLabelCentred(*form->Label1()));
  EXPECT_EQ(form->ed_Value()->GetMaxValue(), 4);
  EXPECT_EQ(form->b_OK()->GetCaption(), "&OK");
  EXPECT_EQ(form->b_Delete()->GetCaption(), "Zrušit bod");
  EXPECT_EQ(form->b_Angle()->GetCaption(), "Úhel");
  EXPECT_EQ(form->b_Storno()->GetCaption(), "&Storno");
  EXPECT_FALSE(form->b_Angle()->GetEnabled());
  EXPECT_FALSE(form->GetIsPossibleToClose());
  dialog->SetPropertyStringByName("AllowAngleChange", "true");
  EXPECT_TRUE(form->b_Angle()->GetEnabled());
  dialog->SetPropertyStringByName("ValueCaption", "Stupeň:");
  EXPECT_EQ(form->Label1()->GetCaption(), "Stupeň:");
  dialog->SetPropertyStringByName("MinValue", "-2");
  dialog->SetPropertyStringByName("MaxValue", "9");
  EXPECT_EQ(form->ed_Value()->GetMinValue(), -2);
  EXPECT_EQ(form->ed_Value()->GetMaxValue(), 9);
  // The buttons answer their results.
  struct Button {
    TGuiControl* control;
    int32_t result;
  };
  for (auto [control, result] : {Button{form->b_OK(), 1}, Button{form->b_Storno(), 2},
                                 Button{form->b_Delete(), 3}, Button{form->b_Angle(), 4}}) {
    TGuiForm* window = form->Window();
    // Cleared before each click, so a button that sets no result cannot pass on a value left over
    // from before.
    window->SetModalResult(0);
    ClickControl(*control);
    EXPECT_EQ(window->GetModalResult(), result);
  }
}

TEST_F(SimplePointDialogTest, AnUnknownClassIsReportedAndBarePointsAreIgnored) {
  dialog->SetElementClassName("TNoSuchPoint");
  EXPECT_EQ(dialog->GetElementClassName(), "");
  // Pending messages are delivered before the protocol is looked at, since the report is expected
  // there only afterwards.
  deliverAll();
  ASSERT_NE(tool->GetProtocol(), nullptr);
  std::vector<std::string> lines = tool->GetProtocol()->Lines();
  ASSERT_FALSE(lines.empty());
  // The report starts with the name the dialog was given in SetUp. A search is used so that text
  // around it in the line does not matter.
  EXPECT_NE(lines.back().find("Dialog: ElementClass TNoSuchPoint not found"), std::string::npos)
      << lines.back();
  auto* point = new TPointElement;
  layer->AddElement(point);
  dialog->SetInput(point);
  dialog->SetDontShowForm(true);
  dialog->DoIt();
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  // Neither is a class that holds no geometry taken.
  dialog->SetElementClassName("TStringElement");
  // The same bare point is still the input. TStringElement may well be a known class, but without
  // a geometry it cannot carry the point, so again no output is made.
  dialog->DoIt();
  EXPECT_EQ(dialog->GetOutput(), nullptr);
}

} // namespace
} // namespace kuv::test
