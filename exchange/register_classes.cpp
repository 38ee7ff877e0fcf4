// Registration of the classes of the data exchange formats.
#include "exchange/register_classes.h"

#include "exchange/area_export.h"
#include "exchange/attribute_export.h"
#include "exchange/data_import.h"
#include "exchange/db_table_element.h"
#include "exchange/developer_test_services.h"
#include "exchange/dgn_import.h"
#include "exchange/dired_area_reader.h"
#include "exchange/dired_block_reader.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_export.h"
#include "exchange/dired_kinds.h"
#include "exchange/dired_readers.h"
#include "exchange/dxf_import.h"
#include "exchange/dynamic_model.h"
#include "exchange/field_transfer.h"
#include "exchange/import_sources.h"
#include "exchange/islh_loader.h"
#include "exchange/layer_import_dialog.h"
#include "exchange/lhc_export.h"
#include "exchange/model_scripts.h"
#include "exchange/nelpa_excel.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_export.h"
#include "exchange/shape_import.h"
#include "exchange/shape_table.h"
#include "exchange/table_definitions.h"
#include "exchange/tmp_texts.h"
#include "exchange/xsd_load.h"

namespace kuv {

// Makes the exchange classes known to the class registry by calling each module's own registration
// function in turn. No flag is kept here: a repeated call goes through the whole list again and
// relies on the called functions to ignore it, as RegisterRegisterClasses and
// RegisterNelpaExcelClasses do with a static flag. A new module needs its header included above
// and its call added here.
void RegisterExchangeClasses() {
  RegisterTableDefinitionClasses();
  RegisterDiredElementClasses();
  // TRegister::GetAndCreateBlockRegister looks its class up by name in the registry and returns
  // nullptr for an unknown one, so this must have run before block registers are created that way.
  RegisterRegisterClasses();
  RegisterDiredKindClasses();
  RegisterDiredReaderClasses();
  RegisterDiredAreaReaderClasses();
  RegisterDiredBlockReaderClasses();
  RegisterImportSourceClasses();
  RegisterAttributeExportClasses();
  RegisterDiredExportClasses();
  RegisterAreaExportClasses();
  RegisterLHCExportClasses();
  RegisterShapeTableClasses();
  RegisterShapeElementClasses();
  RegisterShapeImportClasses();
  RegisterShapeExportClasses();
  RegisterDBTableElementClasses();
  RegisterXSDLoadClasses();
  RegisterTmpTextClasses();
  RegisterDgnImportClasses();
  RegisterDxfImportClasses();
  RegisterModelScriptClasses();
  RegisterDynamicModelClasses();
  RegisterIslhLoaderClasses();
  RegisterNelpaExcelClasses();
  InstallDeveloperTestServices();
  RegisterLayerImportDialogClasses();
  RegisterDataImportClasses();
}

} // namespace kuv
