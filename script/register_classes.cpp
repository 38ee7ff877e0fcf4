// Registration of the script library's classes with the class registry.
#include "script/register_classes.h"

#include "script/command_line.h"
#include "script/object_model_procedures.h"
#include "script/selectors.h"

namespace kuv {

void RegisterScriptClasses() {
  RegisterCommandLineClasses();
  RegisterSelectorsClasses();
  RegisterObjectModelProceduresClasses();
}

} // namespace kuv
