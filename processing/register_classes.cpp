// Registration of the processing library's classes with the class registry.
#include "processing/register_classes.h"

#include "processing/network/register_classes.h"

namespace kuv {

void RegisterProcessingClasses() { RegisterNetworkClasses(); }

} // namespace kuv
