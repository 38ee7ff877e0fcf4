// Registration of the processing library's classes with the class registry.
#include "processing/register_classes.h"

#include "processing/lines/gravity_sync.h"
#include "processing/network/register_classes.h"

namespace kuv {

void RegisterProcessingClasses() {
  RegisterNetworkClasses();
  RegisterGravitySyncClasses();
}

} // namespace kuv
