// Fuzz target of the side index of DireD attribute tables: the bytes read as the .IND of a fixed
// table, through the lookups by object number (which rebuild a wrong index) and slot by slot.
#include "exchange/dired_dbf_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/dbase_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  static const std::string table = [] {
    const std::string path = fuzz::InputFile("L0001.DBF", nullptr, 0);
    WriteEmptyDbfTable(path, {{"CISLO", 'N', 8, 0}, {"VYSKA", 'C', 4, 0}});
    TDbfTable t;
    t.SetTableName(path);
    t.Open();
    for (const char* cislo : {"3", "1", "5", "2", "700000", "x"}) {
      t.Append();
      t.SetFieldAsString(0, cislo == std::string("x") ? "" : cislo);
      t.Post();
    }
    return path;
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::InputFile("L0001.IND", data, size);
  int64_t fromInput = 0;
  for (size_t i = 0; i < size && i < 4; ++i) fromInput = (fromInput << 8) | data[i];
  for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{3}, int64_t{6}, int64_t{-1}, int64_t{500000},
                    int64_t{INT32_MAX}, fromInput})
    (void)SideIndexSlot(input, n);
  auto* dbf = new TDiredDBFTable;
  try {
    if (dbf->SetForName(table))
      for (int32_t n : {3, 0, 2, 9, -7, 500001, static_cast<int32_t>(fromInput)})
        (void)dbf->LocateCislo(n);
  } catch (const ENelpa&) {
  }
  delete dbf;
  fuzz::Forget();
  return 0;
}
