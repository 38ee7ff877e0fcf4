// Registration of the line-network library's classes.
#pragma once

namespace kuv {

// Registers every class of the line-network library (idempotent).
void RegisterNetworkClasses();

} // namespace kuv
