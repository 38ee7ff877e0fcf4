// Fuzz target of the scriptable dBase table and the shapefile attribute table: the bytes opened
// as a table by the script element (every row walked into its value elements, a row appended
// and stored), then positioned on row by row as a shapefile's table.
#include "exchange/db_table_element.h"
#include "exchange/shape_table.h"
#include "fuzz/fuzz_support.h"
#include "model/property_access.h"
#include "platform/dbase_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string path = fuzz::InputFile("tabulka.dbf", data, size);
  try {
    TDBTableElement table;
    table.SetFileName(path);
    table.SetActive(true);
    if (table.GetActive()) {
      for (int guard = 0; !table.GetEOF() && guard < 100000; ++guard) table.SetNext(true);
      table.SetAppend(true);
      table.StoreFields();
      table.SetPost(true);
      table.SetRecNo(1);
      table.SetNext(false);
    }
  } catch (const ENelpa&) {
  }
  try {
    TShapeDBFTable table;
    if (table.SetForName(path)) {
      const int32_t rows = table.GetRecordCount();
      for (int32_t n = 1; n <= rows && n <= 100000; ++n)
        if (table.LocateRecNo(n)) (void)table.GetFieldAsString("NAZEV");
      (void)table.LocateRecNo(rows + 1);
      (void)table.LocateRecNo(1);
    }
  } catch (const ENelpa&) {
  }
  fuzz::Forget();
  return 0;
}
