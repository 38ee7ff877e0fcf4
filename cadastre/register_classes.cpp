// Registration of the cadastre classes with the class registry.
#include "cadastre/register_classes.h"

#include "cadastre/cadastre_elements.h"

namespace kuv {

void RegisterCadastreClasses() { RegisterCadastreElementClasses(); }

} // namespace kuv
