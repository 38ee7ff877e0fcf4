// Registration of the map-sheet library's classes with the class registry.
#pragma once

namespace kuv {

void RegisterMapsheetsClasses();

} // namespace kuv
