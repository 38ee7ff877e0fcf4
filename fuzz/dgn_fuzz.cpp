// Fuzz target of the DGN import: the bytes read as a design file, once into DireD features and
// once with temporary texts.
#include "exchange/dgn_import.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string path = fuzz::InputFile("input.dgn", data, size);
  for (bool tmpTexts : {false, true}) {
    TDGNImport tool;
    tool.SetFileName(path);
    tool.SetAsTMPText(tmpTexts);
    // Chorded arcs may not grow past what a fuzzing run can hold.
    tool.FMaxArcVertices = 200000;
    tool.DoIt();
  }
  fuzz::Forget();
  return 0;
}
