// Registration of the application shell's classes with the class registry.

#include "shell/register_classes.h"
#include "model/class_registry.h"
#include "shell/condition_filter.h"
#include "shell/element_tree_view.h"
#include "shell/explorer.h"
#include "shell/export_dialog.h"
#include "shell/form_tool.h"
#include "shell/layer_statistics.h"
#include "shell/memo_form_device.h"
#include "shell/nelpa_dialog.h"
#include "shell/options.h"
#include "shell/progress_monitor.h"
#include "shell/project_dialogs.h"
#include "shell/project_records.h"
#include "shell/property_editor.h"
#include "shell/script_controls.h"
#include "shell/select_dir.h"
#include "shell/text_protocol.h"

namespace kuv {

// Makes the shell's element classes known to the class registry, four of them directly and the
// others through the register function of their own unit. A static flag lets the work run once per
// process, so callers need not agree on who calls first.
void RegisterShellClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a call coming back in from one of them returns at once
  // instead of starting over.
  done = true;
  RegisterElementClass(&TBaseOptions::StaticClass());
  RegisterElementClass(&TTextProtocol::StaticClass());
  RegisterElementClass(&TProcessMonitor::StaticClass());
  RegisterElementClass(&TProgressMonitor::StaticClass());
  RegisterProjectRecordClasses();
  RegisterLayerStatisticsClasses();
  RegisterFormToolClasses();
  RegisterScriptControlClasses();
  RegisterElementTreeViewClasses();
  RegisterNelpaDialogClasses();
  RegisterMemoFormDeviceClasses();
  RegisterExplorerClasses();
  RegisterPropertyEditorClasses();
  RegisterProjectDialogClasses();
  RegisterSelectDirClasses();
  RegisterExportDialogClasses();
  RegisterConditionFilterClasses();
}

} // namespace kuv
