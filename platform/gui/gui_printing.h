// The system's printers over the toolkit's print support, with the built-in PDF file printer.
#pragma once

#include "platform/printing.h"

namespace kuv {

// The process's printer back end over the toolkit (made on first use; it
// starts the graphics system when asked about printers).
TPrintBackend& SystemPrintBackend();

// The toolkit's printer set-up dialog (setupOnly: printer, paper and
// orientation) or print dialog (also copies and collation), modal, starting
// from the choice; true with the choice filled in when the user confirmed.
bool RunToolkitPrinterDialog(TPlatformPrinterChoice& choice, bool setupOnly);

} // namespace kuv
