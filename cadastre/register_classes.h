// Registration of the cadastre classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of this library with the class registry (idempotent).
void RegisterCadastreClasses();

} // namespace kuv
