// Fuzz target of the workbook reader: an .xlsx container read within small limits, written back
// and read again.
#include "fuzz/fuzz_support.h"
#include "platform/workbook.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  TWorkbookReadLimits limits;
  limits.MaxPartBytes = 4u << 20;
  limits.MaxTotalBytes = 16u << 20;
  limits.MaxCells = 100000;
  limits.MaxTextBytes = 16u << 20;
  TWorkbookData book;
  std::string error;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (ReadWorkbookBytes(bytes, book, error, limits)) {
    const std::string file = fuzz::InputFile("output.xlsx", nullptr, 0);
    TWorkbookData again;
    // Sheet names and texts the file format refuses are a writer's error,
    // not a crash; what was written reads back.
    if (WriteWorkbookFile(book, file, error) && !ReadWorkbookFile(file, again, error))
      __builtin_trap();
  }
  fuzz::Forget();
  return 0;
}
