// Registration of the processing library's classes: checks, line and area tools.
#pragma once

namespace kuv {

// Registers every class of the processing library and of the line network
// under it (idempotent).
void RegisterProcessingClasses();

} // namespace kuv
