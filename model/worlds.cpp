// The world: root entity of the running system.
#include "model/worlds.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

// Publishes the world to scripts as named properties, keeps its role children and takes in the
// application's messages and exceptions. Each role is held twice, in the child list and in a
// reference field: role and setRole fill both, and RemoveElement clears the field once the child
// is gone. The hooks set by AttachToApplication lead to HandleWinMessage and HandleException until
// the destructor takes them down. The Applic settings are not stored in the world; they read and
// write the shared Application() data, so a change shows in every world.
KUV_IMPLEMENT_CLASS(TObjectModel, TOwnerEntity, "Worlds") {}
KUV_IMPLEMENT_CLASS(TWorkPlace, TOwnerEntity, "Worlds") {}

// --- the application object ---------------------------------------------------------

KUV_IMPLEMENT_CLASS(TApplication, TObject, "Forms") {}

// Made on the first call and never deleted, so a pointer from GetApplication stays valid until the
// program ends.
TApplication& TApplication::Instance() {
  static TApplication* app = new TApplication;
  return *app;
}

// --- the world ------------------------------------------------------------------------

static TWorld* globalWorld = nullptr;
// Shared by all worlds, so a write through one world replaces what another wrote.
static TElementRef<TOwnerElement> testElement;

TWorld* World() { return globalWorld; }
// Changes only the pointer; the previous world is not freed.
void SetWorld(TWorld* world) { globalWorld = world; }

TOwnerElement* TestElement() { return testElement; }

KUV_IMPLEMENT_CLASS(TWorld, TEntity, "Worlds") {
  b.Object<TApplication, &TWorld::GetApplication, nullptr>("Application");
  b.String<&TWorld::GetApplicExeName, nullptr>("ApplicExeName");
  b.String<&TWorld::GetApplicDir, nullptr>("ApplicDir");
  b.String<&TWorld::GetApplicHelpFile, &TWorld::SetApplicHelpFile>("ApplicHelpFile");
  b.String<&TWorld::GetApplicHint, &TWorld::SetApplicHint>("ApplicHint");
  b.Boolean<&TWorld::GetApplicShowHint, &TWorld::SetApplicShowHint>("ApplicShowHint");
  b.Integer<&TWorld::GetApplicHintColor, &TWorld::SetApplicHintColor>("ApplicHintColor");
  b.Integer<&TWorld::GetApplicHintPause, &TWorld::SetApplicHintPause>("ApplicHintPause");
  b.Object<TObject, &TWorld::GetApplicMainForm, nullptr>("ApplicMainForm");
  b.String<&TWorld::GetApplicTitle, &TWorld::SetApplicTitle>("ApplicTitle");
  // There is no getter, so the property can only be written; code reads the element through
  // TestElement().
  b.Object<TOwnerElement, nullptr, &TWorld::SetTestElement>("TestElement");
  b.Object<TTechnology, &TWorld::GetMainTool, &TWorld::SetMainTool>("MainTool");
  b.Object<TSystemRegister, &TWorld::GetSystemRegister, &TWorld::SetSystemRegister>(
      "SystemRegister");
  // SetObjectClasses has an empty body: an assignment is accepted and changes nothing.
  b.Object<TOwnerEntity, &TWorld::GetObjectClasses, &TWorld::SetObjectClasses>("ObjectClasses");
  b.Object<TWorkPlace, &TWorld::GetWorkPlace, &TWorld::SetWorkPlace>("WorkPlace");
  b.Object<TObjectModel, &TWorld::GetObjectModel, &TWorld::SetObjectModel>("ObjectModel");
  b.String<&TWorld::GetUID, &TWorld::SetUID>("UID");
}

TWorld::TWorld() {
  // The registry is named and adopted only if there is one; otherwise the ObjectClasses role stays
  // nil.
  if (TNelpaClasses* registry = NelpaClasses()) {
    FObjectClasses = registry;
    registry->SetName("ObjectClasses");
    AddElement(registry);
  }
}

static TWorld* attachedWorld = nullptr;

TWorld::~TWorld() {
  // The hooks capture a plain pointer to their world and must not outlive it. If another world has
  // attached since, the hooks are its own and stay.
  if (attachedWorld == this) {
    SetMessageHook(nullptr);
    SetExceptionHook(nullptr);
    attachedWorld = nullptr;
  }
  if (globalWorld == this) globalWorld = nullptr;
}

void TWorld::AttachToApplication() {
  // The last world to attach takes over both hooks.
  attachedWorld = this;
  SetMessageHook([this](TWinMessage& m, bool& handled) { HandleWinMessage(m, handled); });
  SetExceptionHook([this](const std::exception& e) { HandleException(nullptr, e); });
}

void TWorld::HandleWinMessage(TWinMessage& message, bool& handled) {
  // Both numbers must match before LParam is read as a pointer; in other messages it may be any
  // value.
  if (message.Msg != WM_NELPA_MESSAGE || message.WParam != NELPA_MESSAGE_WPARAM) return;
  DeliverMessage(reinterpret_cast<TNelpaMessage*>(message.LParam), handled);
  handled = true; // the message object is gone either way
}

void TWorld::DeliverMessage(TNelpaMessage* message, bool& handled) {
  // Reads the field rather than calling GetMainTool, so a missing main tool does not raise Error()
  // for each message.
  DeliverElementMessage(message, FMainTool.Get(), handled);
}

void TWorld::Error() {}

// The exception ends here as a message to the user; the sender is not used.
void TWorld::HandleException(TObject*, const std::exception& exception) {
  UI().ShowMessage(std::string("World Level Error :") + exception.what());
}

// Makes the child when the field reads nil, so a role whose child was freed gets a new, empty one
// on the next call.
template <class T> T* TWorld::role(TElementRef<T>& field, const char* name) {
  if (T* present = field) return present;
  auto* made = new T;
  made->SetName(name);
  AddElement(made);
  field = made;
  return made;
}

template <class T> void TWorld::setRole(TElementRef<T>& field, T* value) {
  T* previous = field;
  if (previous && previous == value) return; // freeing it first would adopt a freed child
  // Cleared before the free, so the role never points to a child that is being destroyed.
  field = nullptr;
  if (previous) FreeElement(previous);
  field = value;
  AddElement(value);
}

// Unlike the roles made on first use, a missing main tool is not created: Error() is called and
// the result is nil.
TTechnology* TWorld::GetMainTool() {
  if (!FMainTool) Error();
  return FMainTool;
}

void TWorld::SetMainTool(TTechnology* tool) { setRole(FMainTool, tool); }

TSystemRegister* TWorld::GetSystemRegister() { return role(FSystemRegister, "System register"); }
void TWorld::SetSystemRegister(TSystemRegister* value) { setRole(FSystemRegister, value); }
TWorkPlace* TWorld::GetWorkPlace() { return role(FWorkPlace, "Work place"); }
void TWorld::SetWorkPlace(TWorkPlace* value) { setRole(FWorkPlace, value); }
TObjectModel* TWorld::GetObjectModel() { return role(FObjectModel, "Object model"); }
void TWorld::SetObjectModel(TObjectModel* value) { setRole(FObjectModel, value); }

// Keeps a reference only; the element does not become a child of the world.
void TWorld::SetTestElement(TOwnerElement* element) { testElement = element; }

void TWorld::RemoveElement(TElement* element) {
  TEntity::RemoveElement(element);
  // An element still in the child list after the base call keeps its role.
  if (!element || IndexOf(element) >= 0) return;
  if (element == FMainTool) FMainTool = nullptr;
  if (element == FSystemRegister) FSystemRegister = nullptr;
  if (element == FWorkPlace) FWorkPlace = nullptr;
  if (element == FObjectModel) FObjectModel = nullptr;
  if (element == FObjectClasses) FObjectClasses = nullptr;
}

std::string TWorld::GetApplicExeName() const { return Application().ExeName; }

std::string TWorld::GetApplicDir() const {
  const std::string& exe = Application().ExeName;
  // Accepts both kinds of slash and keeps the last one: "/opt/app/run" gives "/opt/app/", while a
  // bare "run" gives "./".
  size_t slash = exe.find_last_of("/\\");
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string TWorld::GetApplicHelpFile() const { return Application().HelpFile; }
void TWorld::SetApplicHelpFile(const std::string& v) { Application().HelpFile = v; }
std::string TWorld::GetApplicHint() const { return Application().Hint; }
void TWorld::SetApplicHint(const std::string& v) { Application().Hint = v; }
bool TWorld::GetApplicShowHint() const { return Application().ShowHint; }
void TWorld::SetApplicShowHint(bool v) { Application().ShowHint = v; }
int32_t TWorld::GetApplicHintColor() const { return Application().HintColor; }
void TWorld::SetApplicHintColor(int32_t v) { Application().HintColor = v; }
int32_t TWorld::GetApplicHintPause() const { return Application().HintPause; }
void TWorld::SetApplicHintPause(int32_t v) { Application().HintPause = v; }
std::string TWorld::GetApplicTitle() const { return Application().Title; }
void TWorld::SetApplicTitle(const std::string& v) { Application().Title = v; }

void RegisterWorldsClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering, so any later call returns at once.
  done = true;
  RegisterElementClass(&TObjectModel::StaticClass());
  RegisterElementClass(&TWorld::StaticClass());
}

} // namespace kuv
