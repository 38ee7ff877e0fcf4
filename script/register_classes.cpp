// Registration of the script library's classes with the class registry.
#include "script/register_classes.h"

#include "script/command_line.h"
#include "script/custom_recursor.h"
#include "script/ini_file_element.h"
#include "script/ini_tools.h"
#include "script/interpret_tables.h"
#include "script/object_model_procedures.h"
#include "script/select_file_dialog.h"
#include "script/selectors.h"
#include "script/thread_tools.h"

namespace kuv {

// Hands registration to one function per script unit, so a new unit's classes reach the registry
// only when its own function is also called here. A repeated call relies on those functions
// guarding themselves, as the selector one does with a static flag.
void RegisterScriptClasses() {
  RegisterCommandLineClasses();
  RegisterSelectorsClasses();
  RegisterCustomRecursorClasses();
  RegisterInterpretTablesClasses();
  RegisterSelectFileDialogClasses();
  RegisterObjectModelProceduresClasses();
  RegisterIniFileElementClasses();
  RegisterIniToolsClasses();
  RegisterThreadToolsClasses();
}

} // namespace kuv
