// Registration of the classes of the data exchange formats.
#include "exchange/register_classes.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_readers.h"
#include "exchange/field_transfer.h"
#include "exchange/table_definitions.h"

namespace kuv {

void RegisterExchangeClasses() {
  RegisterTableDefinitionClasses();
  RegisterDiredElementClasses();
  RegisterDiredReaderClasses();
}

} // namespace kuv
