// The file selection tool: asks the user for files, or the main tool's host hook.
#include "script/select_file_dialog.h"

#include "model/class_registry.h"
#include "model/host_events.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(TSelectFileDialog, TTool, "t_SelectFile") {
  using T = TSelectFileDialog;
  b.FieldString<&T::FFilter>("Filter");
  b.FieldString<&T::FInitialDir>("InitialDir");
  b.FieldString<&T::FFileName>("FileName");
  b.FieldString<&T::FCaption>("Caption");
  b.FieldBoolean<&T::FResult>("Result");
  b.FieldBoolean<&T::FMultiSelect>("MultiSelect");
  b.Object<TStringListElement, &T::GetFiles, nullptr>("Files");
}

TStringListElement* TSelectFileDialog::GetFiles() {
  if (!FFiles) {
    FFiles = new TStringListElement;
    FFiles->SetName("FILES");
    AddElement(FFiles);
  }
  return FFiles;
}

void TSelectFileDialog::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FFiles) FFiles = nullptr;
}

namespace {

// The file-selection hook of the world's main tool, read through its
// published event; empty without a world, a main tool or a hook.
TMethod selectFileHook() {
  TWorld* world = World();
  TElement* mainTool = world ? world->GetMainTool() : nullptr;
  if (!mainTool) return {};
  const TClass* cls = mainTool->ClassType();
  const int index = cls->PropIndex("On_SelectFile_Event");
  if (index < 0) return {};
  const TPropInfo& info = cls->Prop(index);
  if (info.Kind != tkMethod || !info.GetMeth) return {};
  return info.GetMeth(mainTool);
}

} // namespace

void TSelectFileDialog::DoIt() {
  TTool::DoIt();
  FResult = false;
  const TMethod hook = selectFileHook();
  if (auto selectFile = MethodFunction<TOnSelectFileEvent>(hook)) {
    FResult = selectFile(hook.Data, FCaption, FInitialDir, FFilter, FFileName);
    return;
  }
  TOpenFileRequest request;
  request.Title = FCaption;
  request.Filter = FFilter;
  request.InitialDir = FInitialDir.empty() ? std::string() : ResolvePath(FInitialDir);
  request.FileName = FFileName.empty() ? std::string() : ResolvePath(FFileName);
  request.MultiSelect = FMultiSelect;
  // Scripts ask with it for files to write as well as to read.
  request.FileMustExist = false;
  TStringListElement* files = GetFiles();
  files->FreeAll();
  std::vector<std::string> chosen;
  if (!UI().AskOpenFile(request, chosen) || chosen.empty()) return;
  FFileName = chosen.front();
  files->AddStringList(chosen);
  FResult = true;
}

void RegisterSelectFileDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSelectFileDialog::StaticClass());
}

} // namespace kuv
