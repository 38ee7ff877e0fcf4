// Registration of the devices library's classes with the class registry.
#include "devices/register_classes.h"

#include "devices/raster_elements.h"

namespace kuv {

void RegisterDevicesClasses() { RegisterRasterElementClasses(); }

} // namespace kuv
