// Stand labels thinned by a script over real stands and stand groups of the forest model, which
// lies above this library: the script runs in the headless session of every class.
#include "app/tools/pex_session.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// KUV_UPDATE_PEX_OUT=1 writes the expected protocol anew (read it before committing it).
TEST(StandLabelsScriptTest, OnlyTheFirstLinkedLabelOfAStandStaysVisible) {
  RegisterPexSessionClasses();
  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  const std::string protocol = RunPexSession((scripts / "stand_labels.pex").string());
  const fs::path expected = scripts / "stand_labels.out";
  const char* update = std::getenv("KUV_UPDATE_PEX_OUT");
  if (update && *update == '1') std::ofstream(expected, std::ios::binary) << protocol;
  EXPECT_EQ(test::FileBytes(expected), protocol);
}

} // namespace
} // namespace kuv
