// The system's printers over the toolkit's print support, with the built-in PDF file printer.
#pragma once

#include "platform/printing.h"

namespace kuv {

// The process's printer back end over the toolkit (made on first use; it
// starts the graphics system when asked about printers).
TPrintBackend& SystemPrintBackend();

} // namespace kuv
