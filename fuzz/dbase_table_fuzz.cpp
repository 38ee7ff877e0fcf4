// Fuzz target of the dBase record engine: the bytes read as a table row by row (all fields, with
// and without the deleted rows), indexed by CISLO, read as a kind catalogue, and then edited:
// a row appended, the first row changed and deleted.
#include "exchange/dired_dbf_table.h"
#include "exchange/dired_kinds.h"
#include "fuzz/fuzz_support.h"
#include "platform/dbase_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void readAll(kuv::TDbfTable& table) {
  for (table.First(); !table.Eof(); table.Next()) {
    for (int i = 0; i < table.FieldCount(); ++i) {
      (void)table.FieldAsString(i);
      try {
        (void)table.FieldAsInteger(i);
        (void)table.FieldAsFloat(i);
      } catch (const kuv::EDbfError&) {
      }
    }
    (void)table.Deleted();
  }
  table.First();
  table.MoveBy(3);
  table.MoveBy(-2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string path = fuzz::InputFile("znacky.dbf", data, size);
  try {
    TDbfTable table;
    table.SetTableName(path);
    table.SetReadOnly(true);
    table.Open();
    readAll(table);
    table.SetShowDeleted(true);
    readAll(table);
    if (table.FindField("CISLO") >= 0) (void)BuildSideIndex(table);
  } catch (const EDbfError&) {
  }
  try {
    TDiredDruhy druhy;
    druhy.SetDBFPath(path.substr(0, path.size() - std::string("znacky.dbf").size()));
  } catch (const EDbfError&) {
  }
  try {
    TDbfTable table;
    table.SetTableName(path);
    table.Open();
    table.Append();
    for (int i = 0; i < table.FieldCount(); ++i) {
      try {
        table.SetFieldAsString(i, "1");
      } catch (const EDbfError&) {
      }
    }
    table.Post();
    table.First();
    if (!table.Eof()) {
      table.Edit();
      table.SetFieldAsString(0, "");
      table.Post();
      table.Delete();
    }
    readAll(table);
  } catch (const EDbfError&) {
  }
  fuzz::Forget();
  return 0;
}
