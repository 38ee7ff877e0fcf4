// Registration of the classes of the data exchange formats.
#include "exchange/register_classes.h"

#include "exchange/area_export.h"
#include "exchange/attribute_export.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_export.h"
#include "exchange/dired_readers.h"
#include "exchange/field_transfer.h"
#include "exchange/lhc_export.h"
#include "exchange/table_definitions.h"

namespace kuv {

void RegisterExchangeClasses() {
  RegisterTableDefinitionClasses();
  RegisterDiredElementClasses();
  RegisterDiredReaderClasses();
  RegisterAttributeExportClasses();
  RegisterDiredExportClasses();
  RegisterAreaExportClasses();
  RegisterLHCExportClasses();
}

} // namespace kuv
