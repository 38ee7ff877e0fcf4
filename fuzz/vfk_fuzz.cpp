// Fuzz target of the cadastre exchange file (VFK): the bytes read line by line, every block's
// columns defined and every data line's values looked up and read as numbers.
#include "cadastre/vfk_reader.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  std::map<std::string, TVfkBlock> blocks;
  TVfkReader reader("input.vfk");
  int64_t sum = 0;
  reader.Read(std::string_view(reinterpret_cast<const char*>(data), size),
              [&](const TVfkLine& line) {
                if (line.Kind == 'B' || line.Kind == 'H') {
                  blocks[line.Tag].Define(line);
                  return;
                }
                const auto found = blocks.find(line.Tag);
                if (found == blocks.end()) return;
                const TVfkBlock& block = found->second;
                for (const char* column : {"ID", "SOURADNICE_Y", "TEXT", "PARAMETRY_SPOJENI"}) {
                  const std::string_view value = TVfkBlock::Value(line, block.Column(column));
                  sum += VfkInteger(VfkUnquote(value)) + static_cast<int64_t>(VfkFloat(value) != 0);
                }
              });
  for (const TVfkProblem& problem : reader.Problems())
    sum += static_cast<int64_t>(problem.Text().size());
  (void)sum;
  fuzz::Forget();
  return 0;
}
