// Registration of the script library's classes with the class registry.
#include "script/register_classes.h"

#include "script/object_model_procedures.h"
#include "script/selectors.h"

namespace kuv {

void RegisterScriptClasses() {
  RegisterSelectorsClasses();
  RegisterObjectModelProceduresClasses();
}

} // namespace kuv
