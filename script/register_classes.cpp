// Registration of the script library's classes with the class registry.
#include "script/register_classes.h"

#include "script/command_line.h"
#include "script/ini_file_element.h"
#include "script/ini_tools.h"
#include "script/object_model_procedures.h"
#include "script/selectors.h"
#include "script/thread_tools.h"

namespace kuv {

void RegisterScriptClasses() {
  RegisterCommandLineClasses();
  RegisterSelectorsClasses();
  RegisterObjectModelProceduresClasses();
  RegisterIniFileElementClasses();
  RegisterIniToolsClasses();
  RegisterThreadToolsClasses();
}

} // namespace kuv
