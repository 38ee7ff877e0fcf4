// Registration of the script library's classes with the class registry.
#include "script/register_classes.h"

#include "script/object_model_procedures.h"

namespace kuv {

void RegisterScriptClasses() { RegisterObjectModelProceduresClasses(); }

} // namespace kuv
