// Tools: status, parameters, task messages, progress and activity.
#include "model/tools.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/meta_models.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/locale_text.h"

#include <map>
#include <string>

namespace kuv {

// --- TProgressMessage, TParameters, TToolProperties -------------------------------------------

KUV_IMPLEMENT_CLASS(TProgressMessage, TNelpaMessage, "Tools") {
  using T = TProgressMessage;
  b.FieldString<&T::FProcessName>("ProcessName");
  b.FieldInteger<&T::FMinProgress>("MinProgress");
  b.FieldInteger<&T::FMaxProgress>("MaxProgress");
  b.FieldInteger<&T::FProgress>("Progress");
}

KUV_IMPLEMENT_CLASS(TParameters, TOwnerEntity, "Tools") {}
KUV_IMPLEMENT_CLASS(TToolProperties, TOwnerElement, "Tools") {}

// --- TTool ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTool, TOwnerEntity, "Tools") {
  using T = TTool;
  b.Object<TElement, &T::GetInput, &T::SetInput>("Input").Stored(false);
  b.Object<TElement, &T::GetOutput, &T::SetOutput>("Output").Stored(false);
  b.Boolean<&T::GetBusy, &T::SetBusy>("Busy").Stored(false);
  b.Boolean<&T::GetIdle, &T::SetIdle>("Idle").Stored(false);
  b.Boolean<&T::GetZeroActivity, &T::SetZeroActivity>("ZeroActivity");
  b.Boolean<&T::GetHighActivity, &T::SetHighActivity>("HighActivity");
  b.Boolean<&T::GetInProgress, &T::SetInProgress>("InProgress").Stored(false);
  b.Boolean<&T::GetBreakWork, &T::SetBreakWork>("BreakWork").Stored(false);
  b.Boolean<&T::GetDynamicTool, &T::SetDynamicTool>("DynamicTool");
  b.Object<TToolModel, &T::GetSelfModel, &T::SetSelfModel>("SelfModel").Stored(false);
  b.Integer<&T::GetError, &T::SetError>("Error").Stored(false);
  // With a setter and no getter this works as a command: each assignment files the element as a
  // parameter under its own name, and UpdateModel passes over it.
  b.Object<TElement, nullptr, &T::AddNamedParameter>("NextParameter").Stored(false);
  b.Boolean<&T::GetNoProgress, &T::SetNoProgress>("NoProgress");
  b.Boolean<&T::GetClient, &T::SetClient>("Client");
  b.Integer<&T::GetMuteFileEvents, &T::SetMuteFileEvents>("MuteFileEvents").Stored(false);
}

TTool::~TTool() {
  // Ending the progress delivers messages: none of them reaches the tool.
  RetireElement(this);
  if (GetInProgress()) EndProgress();
}

void TTool::SetStatus(TToolStatusBit bit, bool on) {
  if (on)
    FStatus = static_cast<TToolStatus>(FStatus | (1u << bit));
  else
    FStatus = static_cast<TToolStatus>(FStatus & ~(1u << bit));
}

void TTool::SetInput(TElement* element) { FInPut = element; }
void TTool::SetOutput(TElement* element) {
  // A tool that hands on its input (most do) knows its handle already.
  if (element && element == FInPut.Get() && !(element->Flags() & TElement::flagRetired))
    FOutput.SetKnown(element, FInPut.Handle());
  else
    FOutput = element;
}

// Even GetParameter and FreeParameters make the list when there is none. NoParameters looks at the
// field instead, so it can be asked without creating one.
TParameters* TTool::GetParameters() {
  if (!FParameters) {
    FParameters = new TParameters;
    AddElement(FParameters);
  }
  return FParameters;
}

void TTool::SetParameters(TParameters* parameters) {
  // Freeing the list about to be adopted again would leave the field on a
  // freed list when the tool is its only owner.
  if (parameters && parameters == FParameters) return;
  if (FParameters) FreeElement(FParameters); // forgets the field
  FParameters = parameters;
  AddElement(parameters);
}

TElement* TTool::GetNameParameter(const std::string& name) {
  return GetParameters()->GetElement(name);
}

void TTool::SetNameParameter(const std::string& name, TElement* element) {
  GetParameters()->SetElement(name, element);
}

void TTool::SetBreakWork(bool value) {
  if (value) {
    SetStatus(st_BREAK, true);
  } else {
    // Both bits go, because GetBreakWork is true while either is set.
    SetStatus(st_BREAK, false);
    SetStatus(st_BREAK_AND_DOIT, false);
  }
}

void TTool::DoIt() { SetStatus(st_FOCUSED, true); }

bool TTool::IsPossibleToQuit() { return true; }

bool TTool::ReadyForZeroActivity() {
  // The mark is set even when the answer is no. It is what makes a later SetHighActivity(false)
  // post tm_ReadyForZeroActivity, so the news follows once the high activity is over;
  // EndZeroActivity takes the mark back.
  SetZeroActivity(true);
  return !GetHighActivity();
}

void TTool::EndZeroActivity() { SetZeroActivity(false); }

void TTool::SetHighActivity(bool value) {
  SetStatus(st_HighActivity, value);
  // The test is on the new value, not on a change: a repeated false posts again while the
  // ZeroActivity mark stands.
  if (!value && GetZeroActivity() && !IsLoadUnderWay())
    PostMsg(tm_ReadyForZeroActivity, nullptr, nullptr, false);
}

// --- building from the model
// ----------------------------------------------------------------------

TToolModel* TTool::GetSelfModel() { return FindElement<TToolModel>(); }

void TTool::SetSelfModel(TToolModel* model) {
  TToolModel* present = GetSelfModel();
  if (present && present == model) return; // freeing it first would adopt a freed model
  // GetSelfModel returns the first model child, so an old one left in place would hide the new
  // one.
  if (present) FreeElement(present);
  AddElement(model);
}

void TTool::CreateSelfByModel() {
  TToolModel* model = GetSelfModel();
  if (!model) {
    PostTextMsg(tm_AddToProtocol,
                "Tool: " + GetName() + " class: " + ClassName() + " Has no model!", nullptr);
    return;
  }
  SetDynamicTool(model->GetDynamicTool());
  if (!model->GetNoModelProperties()) {
    TModelProperties* properties = model->GetModelProperties();
    for (int i = 0; i < properties->Count(); ++i) {
      auto* property = As<TPropertyModel>(properties->At(i));
      if (!property) continue;
      // A link-only property leaves the tool's value alone but still gets its links below. Each
      // value is set before the links of its property, and the model's own links come after all
      // properties.
      if (!property->GetLinkOnly())
        SetPropertyStringByName(property->GetName(), property->GetValue());
      property->LinkAll();
    }
  }
  model->LinkAll();
}

void TTool::CreateDynamicPart() {}
void TTool::DestroyDynamicPart() {}

void TTool::UpdateModel() {
  TToolModel* model = GetSelfModel();
  if (!model || model->GetNoModelProperties()) return;
  TModelProperties* properties = model->GetModelProperties();
  // A property the model names more than once is a sequence of settings (a
  // tool bar's "ActualCaption" once per button), and one without a getter is
  // a command ("NewScriptAction"): one current value cannot stand for them,
  // so their models keep what they say.
  std::map<std::string, int> named;
  for (int i = 0; i < properties->Count(); ++i)
    if (auto* property = As<TPropertyModel>(properties->At(i)))
      ++named[AsciiUpperCase(property->GetName())];
  const TClass* cls = ClassType();
  for (int i = 0; i < properties->Count(); ++i)
    if (auto* property = As<TPropertyModel>(properties->At(i))) {
      // Names are counted in upper case, so "Caption" and "CAPTION" make 2 and both models keep
      // their text.
      if (named[AsciiUpperCase(property->GetName())] > 1) continue;
      const int index = cls->PropIndex(property->GetName());
      // Only a property found without a getter is skipped; a name that PropIndex does not find
      // still goes to GetPropertyStringByName.
      if (index >= 0 && !cls->Prop(index).HasGetter()) continue;
      property->SetValue(GetPropertyStringByName(property->GetName()));
    }
}

void TTool::on_tm_StartTask(TNelpaMessage*&, bool&) {}

void TTool::on_tm_QuitTask(TNelpaMessage*&, bool&) {
  // A refusal ends here without a reply: st_FOCUSED stays as it was and the owners get no
  // tm_EndTask. Neither path touches `handled`, so a descendant's HandleMessage can go on with the
  // message.
  if (!IsPossibleToQuit()) return;
  SetStatus(st_FOCUSED, false);
  PostMsgToOwners(tm_EndTask, nullptr, false);
}

void TTool::on_tm_EndTask(TNelpaMessage*&, bool&) {}
void TTool::on_tm_Done(TNelpaMessage*&, bool&) {}

std::string TTool::NumberToPropertyName(int32_t) { return {}; }

void TTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TOwnerEntity::HandleMessage(message, handled);
  // The base class gets the message first and has it by reference, so both the flag and the
  // pointer are tested before GetMessage is called.
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_StartTask:
    on_tm_StartTask(message, handled);
    break;
  case tm_EndTask:
    on_tm_EndTask(message, handled);
    break;
  case tm_QuitTask:
    on_tm_QuitTask(message, handled);
    break;
  case tm_Done:
    on_tm_Done(message, handled);
    break;
  default:
    break;
  }
}

// --- children held in fields
// ----------------------------------------------------------------------

void TTool::ForgetChild(TElement* child) {
  // Only the reference is cleared; the child itself is left to the caller. An override for further
  // fields has to call this one too, or FParameters would keep a child that has left.
  if (child && child == FParameters) FParameters = nullptr;
}

void TTool::RemoveElement(TElement* element) {
  TOwnerEntity::RemoveElement(element);
  // Done after the removal, and only if the child is really gone: while IndexOf still finds it,
  // the field stays as it is.
  if (element && IndexOf(element) < 0) ForgetChild(element);
}

void TTool::RemoveElementIndex(int index) {
  // Fetched before the removal, since afterwards the index means another child or none.
  TElement* element = index >= 0 && index < Count() ? At(index) : nullptr;
  TOwnerEntity::RemoveElementIndex(index);
  if (element && IndexOf(element) < 0) ForgetChild(element);
}

void TTool::FreeElement(TElement* element) {
  // When freeing, the field is cleared first, because the pointer may no longer be valid after the
  // base call.
  ForgetChild(element);
  TOwnerEntity::FreeElement(element);
}

void TTool::FreeElementIndex(int index) {
  if (index >= 0 && index < Count()) ForgetChild(At(index));
  TOwnerEntity::FreeElementIndex(index);
}

void TTool::FreeAll() {
  // Every child is forgotten before the base starts freeing, so FParameters cannot lead to a freed
  // list in the meantime.
  for (TElement* child : Elements()) ForgetChild(child);
  TOwnerEntity::FreeAll();
}

// --- parameters
// ------------------------------------------------------------------------------------

bool TTool::NoParameters() const { return !FParameters || FParameters->NoElements(); }

void TTool::AddParameter(TElement* element) { GetParameters()->AddElement(element); }

void TTool::AddNamedParameter(TElement* element) {
  if (element) SetNameParameter(element->GetName(), element);
}

void TTool::FreeParameter(TElement* element) { GetParameters()->FreeElement(element); }
void TTool::FreeParameters() { GetParameters()->FreeAll(); }
TElement* TTool::GetParameter(int index) { return GetParameters()->Get(index); }
void TTool::PutParameter(int index, TElement* element) { GetParameters()->Put(index, element); }

std::string TTool::GetPropertyNumber(int32_t number) {
  // The base NumberToPropertyName names nothing, so numbers have an effect only in classes that
  // override it. An empty result can mean no such property or an empty value.
  std::string name = NumberToPropertyName(number);
  return name.empty() ? std::string() : GetPropertyStringByName(name);
}

void TTool::SetPropertyNumber(int32_t number, const std::string& text) {
  std::string name = NumberToPropertyName(number);
  if (!name.empty()) SetPropertyStringByName(name, text);
}

// --- progress
// ------------------------------------------------------------------------------------------

namespace {

// The caller fills only the fields its number needs, the others staying 0 or empty, and then has
// to Post the message, which hands it over.
TProgressMessage* progressMessage(int32_t number, TTool* sender) {
  auto* m = new TProgressMessage;
  m->SetMessage(number);
  m->SetSender(sender);
  return m;
}

} // namespace

void TTool::StartProgress(const std::string& processName, int32_t minimum, int32_t maximum) {
  // Returning here leaves InProgress as it was. When that is false, the SetProgress,
  // SetMaxProgress, SetProgressText and EndProgress calls that follow do nothing, so callers need
  // no test of their own.
  if (GetNoProgress() || !IsMainThread()) return;
  TProgressMessage* m = progressMessage(tm_StartProgress, this);
  m->FProcessName = processName;
  m->FMinProgress = minimum;
  m->FMaxProgress = maximum;
  m->Post();
  // Set before ProcessMessages, because handlers run in there and may already report progress or
  // end the run.
  SetInProgress(true);
  ProcessMessages();
}

// The report waits until messages are next delivered; unlike StartProgress, this does not deliver
// them itself. The value is not checked against the limits.
void TTool::SetProgress(int32_t value) {
  if (!GetInProgress()) return;
  TProgressMessage* m = progressMessage(tm_Progress, this);
  m->FProgress = value;
  m->Post();
}

void TTool::SetMaxProgress(int32_t value) {
  if (!GetInProgress()) return;
  TProgressMessage* m = progressMessage(tm_MaxProgress, this);
  m->FMaxProgress = value;
  m->Post();
}

void TTool::SetProgressText(const std::string& text) {
  if (GetInProgress()) PostTextMsg(tm_ProgressText, text, nullptr);
}

void TTool::EndProgress() {
  if (!GetInProgress()) return;
  PostMsg(tm_EndProgress, nullptr, nullptr, false);
  // Cleared before ProcessMessages: a handler that calls EndProgress again then finds no open run,
  // and no second end is posted.
  SetInProgress(false);
  ProcessMessages();
}

// --- TResultTool, TBooleanTool
// ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TResultTool, TTool, "Tools") {
  b.String<&TResultTool::GetResult, &TResultTool::SetResult>("Result").Stored(false);
}

KUV_IMPLEMENT_CLASS(TBooleanTool, TTool, "Tools") {
  b.Boolean<&TBooleanTool::GetResult, &TBooleanTool::SetResult>("Result").Stored(false);
}

void RegisterToolsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TProgressMessage::StaticClass(), &TToolProperties::StaticClass(), &TTool::StaticClass(),
        &TResultTool::StaticClass(), &TBooleanTool::StaticClass(), &TTechnology::StaticClass(),
        &TSeqTechnology::StaticClass(), &TSelectTechnology::StaticClass()})
    RegisterElementClass(cls);
}

// Takes ownership: the tool must come from new and may not be used after the call, so a result has
// to be fetched some other way. An exception from DoIt is passed on unchanged after the delete,
// whose destructor also ends an open progress run.
void RunAndFree(TTool* tool) {
  try {
    tool->DoIt();
  } catch (...) {
    delete tool;
    throw;
  }
  delete tool;
}

} // namespace kuv
