// The check framework: error elements, the check tool base, the check technology and the
// attribute checks.
#include "processing/checks/check_framework.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/extent_changes.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"

#include <exception>

namespace kuv {

namespace {
const char* const unitName = "CheckTools";

// The geometry of the element when it is a feature that has one.
TGeometry* featureGeometry(TElement* element) {
  auto* feature = As<TGeometryElement>(element);
  return feature ? feature->GetGeometry() : nullptr;
}
} // namespace

// --- error elements ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TErrorGeometryElement, TGeometryElement, unitName) {
  using T = TErrorGeometryElement;
  b.Integer<&T::GetErrorCode, &T::SetErrorCode>("ErrorCode");
  b.Float<&T::GetErrX, &T::SetErrX>("ErrX");
  b.Float<&T::GetErrY, &T::SetErrY>("ErrY");
}

// Without a geometry the extent kept earlier stays as it is, which lets an error still be located
// after its geometry is gone.
void TErrorGeometryElement::KeepExtent() {
  TGeometry* geometry = GetGeometry();
  if (!geometry) return;
  TDoubleRect extent;
  geometry->GetExtent(extent.MinX, extent.MinY, extent.MaxX, extent.MaxY);
  // The element owns its rectangle: the old one is freed and a new one made, so a pointer to the
  // former rectangle does not outlive this call. The change is announced only once the new extent
  // is in place.
  delete FRect;
  FRect = new TRectangle(extent);
  NoteExtentChange();
}

KUV_IMPLEMENT_CLASS(TErrorElementCollection, TGeometryElementCollection, unitName) {}

// --- TCheckTool ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckTool, TTool, unitName) {
  using T = TCheckTool;
  b.Integer<&T::GetError, &T::SetError>("Error").Stored(false);
  b.String<&T::GetErrorTxt, &T::SetErrorTxt>("ErrorTxt");
  b.String<&T::GetErrorMsg, nullptr>("ErrorMsg").Stored(false);
  b.String<&T::GetResultMsg, nullptr>("ResultMsg").Stored(false);
  b.Boolean<&T::GetDontSendErrors, &T::SetDontSendErrors>("DontSendErrors");
  b.Boolean<&T::GetCheckGeometry, &T::SetCheckGeometry>("CheckGeometry");
  b.Integer<&T::GetErrorCode, &T::SetErrorCode>("ErrorCode");
  b.Boolean<&T::GetFullCheck, &T::SetFullCheck>("FullCheck");
  b.Boolean<&T::GetCreateErrorElements, &T::SetCreateErrorElements>("CreateErrorElements");
  b.Object<TEntity, &T::GetKnownErrors, &T::SetKnownErrors>("KnownErrors").Stored(false);
  b.Boolean<&T::GetHasErrors, nullptr>("HasErrors").Stored(false);
  b.Object<TErrorElementCollection, &T::GetErrors, nullptr>("Errors").Stored(false);
  b.Boolean<&T::GetHasSkippedErrors, nullptr>("HasSkippedErrors").Stored(false);
  b.Object<TErrorElementCollection, &T::GetSkippedErrors, nullptr>("SkippedErrors").Stored(false);
}

int32_t TCheckTool::GetErrorNumber() { return FErrorCode; }
std::string TCheckTool::GetErrorMsg() { return {}; }
std::string TCheckTool::GetResultMsg() { return {}; }
bool TCheckTool::CheckInput() { return true; }
std::string TCheckTool::GetErrorTxt() { return FErrorTxt; }
// Clears only the result number; the recorded errors and the skipped ones stay.
void TCheckTool::Reset() { FError = 0; }

// The message is asked for at this moment, so the state GetErrorMsg reads, such as FError and
// Input, must already describe the failure. Geometry and owner are given later by AddErrorElement.
TErrorGeometryElement* TCheckTool::CreateErrorElement() {
  auto* error = new TErrorGeometryElement;
  error->SetErrorCode(FErrorCode);
  error->SetName(GetErrorMsg());
  return error;
}

// An error with another code is refused before aSkipKnown is written, so the caller must set it
// beforehand. Membership in the known errors is tested first and wins over the check's own
// collection. An error that another check recorded under the same code does not count unless it is
// among the known ones.
bool TCheckTool::CHeckErrorElement(TErrorGeometryElement* aErr, bool& aSkipKnown) {
  if (aErr->GetErrorCode() != FErrorCode) return false;
  TEntity* known = FKnownErrors;
  aSkipKnown = known && aErr->IsMyOwner(known);
  if (aSkipKnown) return true;
  TErrorElementCollection* errors = FErrors;
  return errors && aErr->IsMyOwner(errors);
}

void TCheckTool::DoIt() {
  TTool::DoIt();
  // Whatever CheckInput leaves in FError is overwritten here. Derived checks rely on this: they
  // set FError during the check only so that the error element gets its message.
  FError = CheckInput() ? 0 : GetErrorNumber();
}

// Finds earlier records through the geometry: error elements are among its owners, so no error
// layer has to be searched. A second run over the same failing feature therefore adds no
// duplicate.
void TCheckTool::AddErrorElement() {
  if (!FCreateErrorElements) return;
  auto* feature = As<TGeometryElement>(GetInput());
  if (!feature) return;
  TGeometry* geometry = feature->GetGeometry();
  if (!geometry) return;
  bool recorded = false;
  // The owner list does not change while it is walked: a known error met
  // again gains an owner, not the geometry.
  for (int i = 0; i < geometry->GetOwnersCount(); ++i) {
    auto* owner = As<TErrorGeometryElement>(geometry->GetOwnerEntity(i));
    if (!owner) continue;
    bool skip = false;
    if (!CHeckErrorElement(owner, skip)) continue;
    recorded = true;
    // The walk goes on after a match, so several known errors on one geometry are all put among
    // the skipped ones.
    if (skip) GetSkippedErrors()->AddAndUpdateRect(owner);
  }
  if (recorded) return;
  TErrorGeometryElement* error = CreateErrorElement();
  // The order matters: KeepExtent does nothing until the geometry is set, and the extent should
  // stand before the error joins the collection.
  error->SetGeometry(geometry);
  error->KeepExtent();
  GetErrors()->AddAndUpdateRect(error);
}

// Reading Errors creates the collection and makes it Output, so code that only wants to know
// whether there are failures should ask GetHasErrors. The name is taken once; renaming the check
// later does not rename the collection.
TErrorElementCollection* TCheckTool::GetErrors() {
  if (TErrorElementCollection* errors = FErrors) return errors;
  auto* errors = new TErrorElementCollection;
  errors->SetName(GetName());
  AddElement(errors);
  FErrors = errors;
  SetOutput(errors);
  return errors;
}

// Unlike the error collection, this one does not become Output.
TErrorElementCollection* TCheckTool::GetSkippedErrors() {
  if (TErrorElementCollection* skipped = FSkippedErrors) return skipped;
  auto* skipped = new TErrorElementCollection;
  skipped->SetName("SKIP-" + GetName());
  AddElement(skipped);
  FSkippedErrors = skipped;
  return skipped;
}

// Reads the reference directly, so that asking does not create an empty collection.
bool TCheckTool::GetHasErrors() const {
  TErrorElementCollection* errors = FErrors;
  return errors && errors->Count() > 0;
}

bool TCheckTool::GetHasSkippedErrors() const {
  TErrorElementCollection* skipped = FSkippedErrors;
  return skipped && skipped->Count() > 0;
}

// With CheckGeometry set, a feature without geometry is still examined itself.
TElement* TCheckTool::checkedObject() {
  TElement* input = GetInput();
  if (FCheckGeometry)
    if (TGeometry* geometry = featureGeometry(input)) return geometry;
  return input;
}

// --- TCheckAndCreateErrorElements ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckAndCreateErrorElements, TTechnology, unitName) {
  using T = TCheckAndCreateErrorElements;
  b.Object<TEntity, &T::GetKnownErrors, &T::SetKnownErrors>("KnownErrors").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

// Prepares the check tools, runs the tools feature by feature and gathers the error collections at
// the end. The output is made before Input is looked at, so an empty layer or a technology without
// tools still leaves an empty output.
void TCheckAndCreateErrorElements::DoIt() {
  TTool::DoIt();
  auto* output = new TGeometryElementCollection;
  output->SetName(FComment);
  AddElement(output);
  SetOutput(output);
  auto* input = As<TEntity>(GetInput());
  if (!input || input->Count() == 0 || NoTools()) return;

  StartProgress(FComment, 0, input->GetLastIndex());
  TTools* tools = GetTools();
  // Only check tools get these settings, though other tools in the list run as well. The known
  // errors replace those a check had, even when none are given here.
  for (int t = 0; t < tools->Count(); ++t)
    if (auto* check = As<TCheckTool>(tools->At(t))) {
      check->SetFullCheck(true);
      check->SetCreateErrorElements(true);
      check->SetKnownErrors(FKnownErrors);
    }
  for (int i = 0; i < input->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    auto* feature = As<TGeometryElement>(input->At(i));
    if (!feature) continue;
    // A tool may leave the list while the layer is checked: the list is read
    // afresh for every tool.
    for (int t = 0; t < tools->Count(); ++t) {
      auto* tool = As<TTool>(tools->At(t));
      if (!tool) continue;
      tool->SetInput(feature);
      // The result is not looked at: a failed check does not keep the later tools from running on
      // the same feature.
      tool->DoIt();
    }
    if (i >= input->Count()) break;
  }
  // GetHasErrors is asked first because GetErrors would create a collection for a check without
  // failures. The checks keep owning their lists, so failures of earlier runs are still in them.
  for (int t = 0; t < tools->Count(); ++t)
    if (auto* check = As<TCheckTool>(tools->At(t)))
      if (check->GetHasErrors()) output->AddAndUpdateRect(check->GetErrors());
}

// --- TIntegerPropertyFilter ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TIntegerPropertyFilter, TBooleanTool, unitName) {
  using T = TIntegerPropertyFilter;
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
  b.Boolean<&T::GetExclude, &T::SetExclude>("Exclude");
  b.String<&T::GetValuesString, &T::SetValuesString>("ValuesString");
  // Can only be written: each assignment appends one value to the list.
  b.Integer<nullptr, &T::SetNextValue>("NextValue").Stored(false);
}

TIntegerListElement* TIntegerPropertyFilter::GetValues() {
  if (TIntegerListElement* values = FValues) return values;
  auto* values = new TIntegerListElement;
  AddElement(values);
  FValues = values;
  return values;
}

// Setting the present list again must not free it, and a list that is already a child is not added
// twice. After nil, the next GetValues makes a new, empty list.
void TIntegerPropertyFilter::SetValues(TIntegerListElement* value) {
  if (TIntegerListElement* old = FValues; old && old != value) FreeElement(old);
  FValues = value;
  if (value && !value->IsMyOwner(this)) AddElement(value);
}

std::string TIntegerPropertyFilter::GetValuesString() {
  std::string text;
  TIntegerListElement* values = GetValues();
  for (int i = 0; i < values->Count(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values->GetInteger(i));
  }
  return text;
}

// Earlier values are not cleared: "1,2" followed by "3, x,7" leaves 1, 2, 3 and 7, as the piece
// "x" is no integer and is passed over.
void TIntegerPropertyFilter::SetValuesString(const std::string& value) {
  std::string_view rest = value;
  while (true) {
    const size_t comma = rest.find(',');
    int32_t number;
    if (TryStrToInt32Text(TrimSpaces(rest.substr(0, comma)), number))
      GetValues()->AddInteger(number);
    // Without a further comma the piece just read was the last one, since substr up to npos takes
    // the whole rest.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

void TIntegerPropertyFilter::SetNextValue(int32_t value) { GetValues()->AddInteger(value); }

void TIntegerPropertyFilter::DoIt() {
  TTool::DoIt();
  // The answer for "not in the list" is set first and turned round only by a hit. With values 1
  // and 2, a property of 2 gives true, or false with Exclude; a property of 5 gives the reverse.
  // Without Input or a property name this first answer stands and LastValue keeps its former
  // value.
  FResult = FExclude;
  TElement* input = GetInput();
  if (!input || FPropertyName.empty()) return;
  FLastValue = input->GetPropertyLongIntByName(FPropertyName);
  if (GetValues()->ValueExists(FLastValue)) FResult = !FExclude;
}

// --- TCheckPropsTool -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPropsTool, TCheckTool, unitName) {
  using T = TCheckPropsTool;
  b.String<&T::GetTestCondition, &T::SetTestCondition>("TestCondition");
  b.String<&T::GetMsgProp, &T::SetMsgProp>("MsgProp");
}

TCheckPropsTool::~TCheckPropsTool() { dropCondition(); }

// The three steps belong together: a cleared FCompiled makes the next check compile afresh.
// FReported is kept, so a text already reported shows no second box.
void TCheckPropsTool::dropCondition() {
  delete FCondition;
  FCondition = nullptr;
  FCompiled = false;
}

void TCheckPropsTool::SetTestCondition(const std::string& value) {
  // Setting the same text again keeps the compiled condition.
  if (value == FTestCondition) return;
  FTestCondition = value;
  dropCondition();
}

// The insertion succeeds only for a text not yet in the set, so a faulty condition met by 500
// features shows one box, not 500.
void TCheckPropsTool::reportCondition() {
  if (FReported.insert(FTestCondition).second)
    UI().ShowMessage("Condition processing Error\r\n" + FTestCondition);
}

// Compiles on first use, then evaluates the condition for the checked object. An empty condition
// or a missing Input passes. The object is given anew for every evaluation, as the compiled
// condition is reused from one feature to the next.
bool TCheckPropsTool::CheckInput() {
  if (FTestCondition.empty() || !GetInput()) return true;
  try {
    if (!FCompiled) {
      // Set before the compiling, so that a text that raises is not compiled again for each
      // feature. Later calls find no condition and fail through FReported.
      FCompiled = true;
      FCondition = CompileCondition(FTestCondition);
    }
  } catch (const std::exception&) {
    reportCondition();
    return false;
  }
  if (!FCondition) {
    // Nothing compiled: a failed compilation already showed its box.
    if (FReported.count(FTestCondition)) return false;
    // Compiling gave no condition but raised nothing: the element passes.
    return true;
  }
  bool passes = false;
  try {
    FCondition->SetParamItem(0, checkedObject());
    passes = FCondition->IsTrue();
  } catch (const std::exception&) {
    reportCondition();
    // The condition may keep the element it was given: compile afresh.
    dropCondition();
    return false;
  }
  // GetErrorMsg lists the property values only while FError is above 0, and AddErrorElement asks
  // for that text. DoIt replaces this 1 with 0 or the error number afterwards.
  FError = 1;
  if (!passes) AddErrorElement();
  return passes;
}

// Builds the name from the properties listed in MsgProp: "Code, Name" with the values 12 and Elm
// gives ": 12 * Elm". Each name is looked for on Input first and then on its geometry; "?" stands
// when Input lacks it and there is no geometry to ask.
std::string TCheckPropsTool::GetErrorMsg() {
  std::string text = ": ";
  if (FError <= 0) return text;
  TElement* input = GetInput();
  bool first = true;
  std::string_view rest = FMsgProp;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string name = TrimSpaces(rest.substr(0, comma));
    std::string value = "?";
    if (input && input->HasPropertyByName(name))
      value = input->GetPropertyStringByName(name);
    else if (TGeometry* geometry = featureGeometry(input))
      value = geometry->GetPropertyStringByName(name);
    if (!first) text += " * ";
    text += value;
    first = false;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return text;
}

// --- TCheckPropsByFilter -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPropsByFilter, TCheckTool, unitName) {
  using T = TCheckPropsByFilter;
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
  b.String<&T::GetValuesString, &T::SetValuesString>("ValuesString");
  b.Boolean<&T::GetExclude, &T::SetExclude>("Exclude");
}

TIntegerPropertyFilter* TCheckPropsByFilter::GetFilter() {
  if (TIntegerPropertyFilter* filter = FFilter) return filter;
  auto* filter = new TIntegerPropertyFilter;
  AddElement(filter);
  FFilter = filter;
  return filter;
}

TIntegerListElement* TCheckPropsByFilter::GetErrorValues() {
  if (TIntegerListElement* values = FErrorValues) return values;
  auto* values = new TIntegerListElement;
  // Both settings are made while the list is empty, so they hold for each value added later.
  values->SetSorted(true);
  values->SetDuplicates(false);
  AddElement(values);
  FErrorValues = values;
  return values;
}

// Hands the checked object to the filter and takes its answer as the verdict. A failing value is
// collected even when CreateErrorElements is off, so ResultMsg is filled without any error
// elements.
bool TCheckPropsByFilter::CheckInput() {
  TIntegerPropertyFilter* filter = GetFilter();
  filter->SetInput(checkedObject());
  filter->DoIt();
  if (filter->GetResult()) return true;
  GetErrorValues()->AddInteger(filter->GetLastValue());
  // The error element is named while the failure stands, also right after a pass.
  FError = GetErrorNumber();
  AddErrorElement();
  return false;
}

std::string TCheckPropsByFilter::GetErrorMsg() {
  TElement* input = GetInput();
  if (FError <= 0 || !input) return {};
  return input->GetPropertyStringByName(GetPropertyName());
}

// Failing values 7, 3 and 7 give "3,7". The list is not emptied between runs, so the text covers
// everything that failed since the check was made.
std::string TCheckPropsByFilter::GetResultMsg() {
  std::string text;
  TIntegerListElement* values = GetErrorValues();
  for (int i = 0; i < values->Count(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values->GetInteger(i));
  }
  return text;
}

void RegisterCheckFrameworkClasses() {
  // The flag is set before the loop, so a repeated call registers nothing twice.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TErrorGeometryElement::StaticClass(), &TErrorElementCollection::StaticClass(),
        &TCheckTool::StaticClass(), &TCheckAndCreateErrorElements::StaticClass(),
        &TIntegerPropertyFilter::StaticClass(), &TCheckPropsTool::StaticClass(),
        &TCheckPropsByFilter::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
