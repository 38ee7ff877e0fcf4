// The check framework: error elements sharing the checked geometry, known errors, the check
// technology over a layer, the integer filter and the two attribute checks.
#include "processing/checks/check_framework.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A line feature from (x, 0) to (x + 10, 0) with the kind and colour given.
TDiredLineElement* frameworkLine(double x, int32_t druh, int32_t barva = 0) {
  auto* feature = new TDiredLineElement;
  auto* line = new TPolyLineElement;
  line->AddXY(x, 0);
  line->AddXY(x + 10, 0);
  feature->SetGeometry(line);
  // Set through the published names, the same names that the filters, conditions and message lists
  // below refer to.
  feature->SetPropertyLongIntByName("Druh", druh);
  feature->SetPropertyLongIntByName("Barva", barva);
  return feature;
}

// A check that fails every element, with the message "bad" + ErrorTxt.
class TFrameworkFailAll : public TCheckTool {
public:
  // Asks for an error element on each call and leaves the decision to the base class: the tests
  // below show that it depends on CreateErrorElements, on the input having geometry and on the
  // errors already known.
  bool CheckInput() override {
    AddErrorElement();
    return false;
  }
  // The text returned here becomes the name of the error element, so an ErrorTxt of "!" is found
  // again as "bad!".
  std::string GetErrorMsg() override { return "bad" + FErrorTxt; }
};

class CheckFramework : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
    layer = std::make_unique<TPolyLineCollection>();
  }
  void TearDown() override {
    layer.reset();
    SetUserInterface(nullptr);
  }
  TDiredLineElement* add(double x, int32_t druh, int32_t barva = 0) {
    TDiredLineElement* feature = frameworkLine(x, druh, barva);
    layer->AddElement(feature);
    return feature;
  }
  // Runs the check over every feature of the layer; the Error of each run.
  static std::vector<int32_t> runOver(TCheckTool& check, TEntity* entity) {
    // One code per child in layer order, 0 for a pass, so {1000, 0} means that the first child
    // failed and the second passed.
    std::vector<int32_t> errors;
    for (int i = 0; i < entity->Count(); ++i) {
      check.SetInput(entity->At(i));
      check.DoIt();
      errors.push_back(check.GetError());
    }
    return errors;
  }
  // A null entity gives an empty list, because the loop tests the pointer before it asks for the
  // count.
  static std::vector<std::string> names(TEntity* entity) {
    std::vector<std::string> result;
    for (int i = 0; entity && i < entity->Count(); ++i) result.push_back(entity->At(i)->GetName());
    return result;
  }
  // Counts the error elements among the owners of the feature's geometry. The feature is an owner
  // too, so GetOwnersCount is higher than this by at least one. The feature must have geometry, as
  // the pointer is used without a test.
  int errorOwners(TGeometryElement* feature) {
    int count = 0;
    TGeometry* geometry = feature->GetGeometry();
    for (int i = 0; i < geometry->GetOwnersCount(); ++i)
      if (As<TErrorGeometryElement>(geometry->GetOwnerEntity(i))) ++count;
    return count;
  }

  THeadlessUserInterface ui;
  std::unique_ptr<TPolyLineCollection> layer;
};

// An error element holds the very geometry of the failed feature, not a copy, so the geometry has
// two owners while the error exists. Freeing the error must take away its ownership and leave the
// line whole for the feature.
TEST_F(CheckFramework, ErrorElementSharesTheGeometryAndLeavesItWhenFreed) {
  TDiredLineElement* feature = add(0, 1);
  TFrameworkFailAll check;
  check.SetName("Fail");
  check.SetErrorCode(77);
  check.SetErrorTxt("!");
  check.SetCreateErrorElements(true);
  check.SetInput(feature);
  check.DoIt();
  EXPECT_EQ(check.GetError(), 77);
  ASSERT_TRUE(check.GetHasErrors());
  TErrorElementCollection* errors = check.GetErrors();
  EXPECT_EQ(errors->GetName(), "Fail");
  EXPECT_EQ(check.GetOutput(), errors);
  auto* error = As<TErrorGeometryElement>(errors->At(0));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetName(), "bad!");
  EXPECT_EQ(error->GetErrorCode(), 77);
  EXPECT_EQ(error->GetGeometry(), feature->GetGeometry());
  // The checked line runs from x = 0 to 10; the error layer's extent has grown to take in the
  // error without an explicit update here.
  EXPECT_EQ(errors->GetMaxX(), 10);
  EXPECT_EQ(errorOwners(feature), 1);

  errors->FreeElement(error);
  ASSERT_NE(feature->GetGeometry(), nullptr);
  // Down from two owners to the feature alone, with both vertices still in place.
  EXPECT_EQ(feature->GetGeometry()->GetOwnersCount(), 1);
  EXPECT_EQ(As<TPolyElement>(feature->GetGeometry())->GetCoordsCount(), 2);
}

// Whether an error is a repeat is decided by geometry, code and the check's own layer together.
// The same check meeting the same geometry adds nothing, while another check records its own error
// even under the same code.
TEST_F(CheckFramework, OneErrorPerGeometryAndCodeAcrossRunsAndChecks) {
  add(0, 1);
  add(20, 2);
  TFrameworkFailAll first;
  first.SetErrorCode(5);
  first.SetCreateErrorElements(true);
  runOver(first, layer.get());
  // Two lines run twice would give four errors if the second run did not recognise those of the
  // first.
  runOver(first, layer.get());
  EXPECT_EQ(first.GetErrors()->Count(), 2) << "a second run finds its own errors";

  TFrameworkFailAll sameCode;
  sameCode.SetErrorCode(5);
  sameCode.SetCreateErrorElements(true);
  runOver(sameCode, layer.get());
  EXPECT_EQ(sameCode.GetErrors()->Count(), 2) << "another check records them in its own layer";

  TFrameworkFailAll otherCode;
  otherCode.SetErrorCode(6);
  otherCode.SetCreateErrorElements(true);
  runOver(otherCode, layer.get());
  EXPECT_EQ(otherCode.GetErrors()->Count(), 2);
  // One each from first, sameCode and otherCode; the repeated run of first added none.
  EXPECT_EQ(errorOwners(As<TGeometryElement>(layer->At(0))), 3);

  TFrameworkFailAll silent;
  silent.SetErrorCode(5);
  // The failure code is still reported for both lines; just the recording is switched off.
  EXPECT_EQ(runOver(silent, layer.get()), (std::vector<int32_t>{5, 5}));
  EXPECT_FALSE(silent.GetHasErrors()) << "without CreateErrorElements nothing is recorded";
}

// With a layer of known errors set, a failure already listed there under the same geometry and
// code is kept out of the check's own errors and goes to a separate layer named "SKIP-" plus the
// check's name.
TEST_F(CheckFramework, KnownErrorMetAgainGoesToTheSkippedLayer) {
  add(0, 1);
  TFrameworkFailAll earlier;
  earlier.SetErrorCode(5);
  earlier.SetCreateErrorElements(true);
  runOver(earlier, layer.get());
  // This layer belongs to the earlier check, which is declared first and therefore outlives the
  // check that refers to it.
  TErrorElementCollection* known = earlier.GetErrors();

  TFrameworkFailAll check;
  check.SetName("Angles");
  check.SetErrorCode(5);
  check.SetCreateErrorElements(true);
  check.SetKnownErrors(known);
  EXPECT_EQ(runOver(check, layer.get()), std::vector<int32_t>{5});
  // Unlike the check's own errors, the skipped layer is not freed of repeats: one known error met
  // in two runs is listed twice.
  runOver(check, layer.get());
  EXPECT_FALSE(check.GetHasErrors());
  ASSERT_TRUE(check.GetHasSkippedErrors());
  EXPECT_EQ(check.GetSkippedErrors()->GetName(), "SKIP-Angles");
  EXPECT_EQ(check.GetSkippedErrors()->Count(), 2) << "every meeting lists the known error";
  // The skipped layer lists the known error element itself, so the pointers are equal.
  EXPECT_EQ(check.GetSkippedErrors()->At(0), known->At(0));
  EXPECT_NE(check.GetOutput(), check.GetSkippedErrors());
}

// An error element needs geometry to share. A feature without one and an input that is no feature
// at all still return the failure code, but leave no error layer behind.
TEST_F(CheckFramework, FeatureWithoutGeometryOrNoFeatureFailsWithoutErrorElement) {
  auto* bare = new TDiredLineElement;
  layer->AddElement(bare);
  TFrameworkFailAll check;
  check.SetErrorCode(9);
  check.SetCreateErrorElements(true);
  TStringElement text;
  check.SetInput(&text);
  check.DoIt();
  EXPECT_EQ(check.GetError(), 9);
  EXPECT_EQ(runOver(check, layer.get()), std::vector<int32_t>{9});
  EXPECT_FALSE(check.GetHasErrors());
}

// An empty layer, a missing tool and a null input end alike: the output exists, is empty and
// carries the comment as its name, so a caller can use it without a null test.
TEST_F(CheckFramework, TechnologyWithNothingToDoGivesAnEmptyCollectionNamedComment) {
  add(0, 1);
  TPolyLineCollection empty;
  struct Case {
    TEntity* input;
    bool withTool;
  };
  for (const Case& c : {Case{&empty, true}, Case{layer.get(), false}, Case{nullptr, true}}) {
    TCheckAndCreateErrorElements technology;
    technology.SetComment("Kontrola");
    if (c.withTool) technology.AddTool(new TFrameworkFailAll);
    technology.SetInput(c.input);
    technology.DoIt();
    auto* output = As<TGeometryElementCollection>(technology.GetOutput());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetName(), "Kontrola");
    EXPECT_EQ(output->Count(), 0);
    EXPECT_FALSE(technology.GetInProgress()) << "no progress run";
  }
}

// Three checks run over the kinds 1, 7 and 3, with a string element among the features. The output
// gathers the error layers of the checks that failed something, named after them and in the order
// in which the tools were added.
TEST_F(CheckFramework, TechnologyRunsEveryToolOverTheFeaturesAndGathersTheErrorLayers) {
  add(0, 1);
  add(20, 7);
  layer->AddElement(new TStringElement); // no feature: skipped
  add(40, 3);
  TCheckAndCreateErrorElements technology;
  technology.SetComment("Run");
  auto* all = new TFrameworkFailAll;
  all->SetName("All");
  all->SetErrorCode(1);
  auto* byKind = new TCheckPropsByFilter;
  byKind->SetName("Kinds");
  byKind->SetPropertyName("Druh");
  byKind->SetValuesString("1,3");
  auto* passing = new TCheckPropsTool;
  passing->SetName("Pass");
  passing->SetTestCondition("Druh < 100");
  technology.AddTool(all);
  technology.AddTool(byKind);
  technology.AddTool(passing);
  technology.SetInput(layer.get());
  technology.DoIt();
  // Neither switch was set on the tools above; the technology turns on full checking and the
  // recording of error elements itself.
  EXPECT_TRUE(all->GetFullCheck());
  EXPECT_TRUE(passing->GetCreateErrorElements());
  auto* output = As<TGeometryElementCollection>(technology.GetOutput());
  ASSERT_NE(output, nullptr);
  // "Pass" is missing because each kind is below 100, and a check without errors contributes no
  // layer.
  EXPECT_EQ(names(output), (std::vector<std::string>{"All", "Kinds"}));
  EXPECT_EQ(all->GetErrors()->Count(), 3);
  // The values 1 and 3 are allowed, so just the feature of kind 7 fails, and its error is named by
  // that value.
  EXPECT_EQ(names(byKind->GetErrors()), std::vector<std::string>{"7"});
  // The last failing line runs from x = 40 to 50, so the outer collection's extent covers the
  // layers inside it.
  EXPECT_EQ(output->GetMaxX(), 50);
  EXPECT_TRUE(ui.Shown.empty());
}

// The answer is whether the value is in the list, turned round by Exclude. Where there is no value
// to look up, for want of a property name or of an input, the answer is Exclude itself.
TEST_F(CheckFramework, IntegerFilterValuesAndResults) {
  TIntegerPropertyFilter filter;
  // Blanks round a number are dropped, and so is "x", which is no number; the rest of the list is
  // still read.
  filter.SetValuesString("1, 2,x,3");
  EXPECT_EQ(filter.GetValuesString(), "1,2,3");
  filter.SetNextValue(-4);
  // Setting the string adds to the values already held instead of replacing them, so 8 comes after
  // 1, 2, 3 and -4.
  filter.SetValuesString(" 8 ");
  EXPECT_EQ(filter.GetValuesString(), "1,2,3,-4,8");

  struct Case {
    int32_t druh;
    bool exclude;
    std::string property;
    bool result;
  };
  // With the list 1, 2, 3, -4, 8: kind 2 is in it and gives true, or false under Exclude; kind 5
  // is not and gives the reverse. The last two rows have no property name, so kind 2 no longer
  // matters.
  const Case cases[] = {
      {2, false, "Druh", true}, {5, false, "Druh", false}, {2, true, "Druh", false},
      {5, true, "Druh", true},  {2, false, "", false},     {2, true, "", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TDiredLineElement> feature(frameworkLine(0, c.druh));
    filter.SetPropertyName(c.property);
    filter.SetExclude(c.exclude);
    filter.SetInput(feature.get());
    filter.DoIt();
    EXPECT_EQ(filter.GetResult(), c.result) << c.druh << " " << c.exclude << " " << c.property;
    // The feature is freed at the end of this turn, so the filter must let go of it first.
    filter.SetInput(nullptr);
  }
  filter.SetPropertyName("Druh");
  // Exclude is still true from the last case, hence the true answer without an input.
  filter.DoIt();
  EXPECT_TRUE(filter.GetResult()) << "without Input the answer is Exclude";
}

TEST_F(CheckFramework, PropsByFilterNamesEveryErrorByItsValueAndSumsThemUp) {
  // The count is read before the line is added, so the lines start at x = 0, 10, 20, 30 and 40.
  for (int32_t druh : {5, 1, 3, 5, 9}) add(10.0 * layer->Count(), druh);
  TCheckPropsByFilter check;
  check.SetPropertyName("Druh");
  check.SetValuesString("1");
  check.SetCreateErrorElements(true);
  // Kind 1 is the one allowed value and passes with 0. The others give 1100, the code this check
  // has without SetErrorCode.
  EXPECT_EQ(runOver(check, layer.get()), (std::vector<int32_t>{1100, 0, 1100, 1100, 1100}));
  // The summary lists each failing value once and in ascending order, whereas the error elements
  // below keep one entry per feature in layer order, with 5 twice.
  EXPECT_EQ(check.GetResultMsg(), "3,5,9");
  EXPECT_EQ(names(check.GetErrors()), (std::vector<std::string>{"5", "3", "5", "9"}));
  check.SetInput(layer->At(0));
  check.DoIt();
  EXPECT_EQ(check.GetErrorMsg(), "5");
  check.SetInput(layer->At(1));
  check.DoIt();
  // A pass clears the message, so the "5" of the run before does not linger.
  EXPECT_EQ(check.GetErrorMsg(), "");
}

TEST_F(CheckFramework, PropsByFilterOnTheGeometryStillNamesTheFeaturesValue) {
  TDiredLineElement* feature = add(0, 4);
  // Kind and GIndex both start at 4, so the value 6 reported below can come from the GIndex but
  // not from the kind.
  feature->GetGeometry()->SetGIndex(4);
  TCheckPropsByFilter check;
  check.SetPropertyName("GIndex");
  check.SetValuesString("4");
  check.SetCheckGeometry(true);
  check.SetCreateErrorElements(true);
  check.SetInput(feature);
  check.DoIt();
  EXPECT_EQ(check.GetError(), 0) << "the geometry's GIndex is looked at";
  feature->GetGeometry()->SetGIndex(6);
  // The same input is run again without being set anew; the changed GIndex is noticed because the
  // value is read during the run.
  check.DoIt();
  EXPECT_EQ(check.GetError(), 1100);
  EXPECT_EQ(check.GetResultMsg(), "6");
}

TEST_F(CheckFramework, PropsToolConditionAndMessage) {
  add(0, 12, 3);
  add(20, 2, 3);
  TCheckPropsTool check;
  // A condition states what a good element fulfils: kind 12 fails with 1000, the code used when
  // none is set, and kind 2 passes.
  check.SetTestCondition("Druh < 10");
  // The names are split at commas and trimmed. Their values follow ": " and are joined by " * ",
  // which makes ": 12 * 3 * " for the first line.
  check.SetMsgProp("Druh, Barva,Nothing");
  check.SetCreateErrorElements(true);
  EXPECT_EQ(runOver(check, layer.get()), (std::vector<int32_t>{1000, 0}));
  // A name that neither the feature nor its geometry publishes reads empty
  // from the geometry; "?" is left for an element without geometry.
  EXPECT_EQ(names(check.GetErrors()), std::vector<std::string>{": 12 * 3 * "});
  auto* bare = new TDiredLineElement;
  bare->SetPropertyLongIntByName("Druh", 40);
  layer->AddElement(bare);
  check.SetInput(bare);
  check.DoIt();
  EXPECT_EQ(check.GetError(), 1000);
  // The colour was not set on this feature and reads 0; "Nothing" can be looked up nowhere and
  // gives "?".
  EXPECT_EQ(check.GetErrorMsg(), ": 40 * 0 * ?");
  EXPECT_TRUE(ui.Shown.empty());

  check.SetTestCondition("");
  // An empty condition passes everything, even the feature of kind 40 without geometry, which is
  // now the third child.
  EXPECT_EQ(runOver(check, layer.get()), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(CheckFramework, BrokenConditionIsShownOncePerTextAndEveryElementFails) {
  for (int i = 0; i < 5; ++i) add(20.0 * i, i);
  TCheckPropsTool check;
  check.SetCreateErrorElements(true);
  // The open bracket leaves an expression that cannot be evaluated.
  const std::string broken = "Druh < (";
  check.SetTestCondition(broken);
  // Each of the five elements fails with the usual code, yet the message appears once, not five
  // times.
  EXPECT_EQ(runOver(check, layer.get()), std::vector<int32_t>(5, 1000));
  EXPECT_FALSE(check.GetHasErrors()) << "an element that could not be judged gets no error element";
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Condition processing Error\r\n" + broken);

  check.SetTestCondition("Druh < 3");
  // A broken condition leaves no lasting state: with a valid one the kinds 0, 1 and 2 pass again
  // and 3 and 4 fail.
  EXPECT_EQ(runOver(check, layer.get()), (std::vector<int32_t>{0, 0, 0, 1000, 1000}));
  check.SetTestCondition(broken);
  runOver(check, layer.get());
  EXPECT_EQ(ui.Shown.size(), 1u) << "the same text is not shown again by this check";

  TCheckPropsTool another;
  another.SetTestCondition(broken);
  runOver(another, layer.get());
  // The memory of shown texts belongs to the single check, so a new one shows the text again, once
  // for its whole run.
  EXPECT_EQ(ui.Shown.size(), 2u);
}

} // namespace
} // namespace kuv
