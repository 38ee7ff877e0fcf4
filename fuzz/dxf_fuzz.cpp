// Fuzz target of the DXF import: the bytes read as a text DXF file into a target entity.
#include "exchange/dxf_import.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string path = fuzz::InputFile("input.dxf", data, size);
  auto* lines = new TOwnerEntity;
  {
    TDxfImport tool;
    // Inserts and chorded arcs may not grow past what a fuzzing run can hold.
    tool.FMaxInsertVertices = 200000;
    tool.FMaxInsertFeatures = 20000;
    tool.FMaxArcVertices = 200000;
    tool.SetFileName(path);
    tool.SetLines(lines);
    tool.DoIt();
  }
  delete lines;
  fuzz::Forget();
  return 0;
}
