// Registration of the devices library's classes with the class registry.
#pragma once

namespace kuv {

void RegisterDevicesClasses();

} // namespace kuv
