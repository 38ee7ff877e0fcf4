// The printer chosen in the system's set-up dialog.
#include "platform/printing.h"

namespace kuv {

TPlatformPrinterChoice& PlatformPrinterChoice() {
  static TPlatformPrinterChoice choice;
  return choice;
}

} // namespace kuv
