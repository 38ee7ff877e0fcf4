// Runs every script of tests/data/scripts/*.pex headless, with the geometry classes registered,
// and compares its protocol with the .out file.
#include "geometry/register_classes.h"
#include "platform/regional_settings.h"
#include "script/tools/pex_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

const fs::path scriptFolder = fs::path(KUV_TEST_DATA) / "scripts";

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(scriptFolder))
    if (entry.path().extension() == ".pex") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GeometryPexScript : public ::testing::TestWithParam<std::string> {};

// KUV_UPDATE_PEX_OUT=1 writes the protocols as the new expected files.
TEST_P(GeometryPexScript, ProtocolMatchesExpected) {
  RegisterGeometryClasses();
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const fs::path script = scriptFolder / (GetParam() + ".pex");
  const fs::path expectedFile = scriptFolder / (GetParam() + ".out");
  const std::string actual = RunPexSession(script.string());
  if (const char* update = std::getenv("KUV_UPDATE_PEX_OUT"); update && *update == '1') {
    std::ofstream(expectedFile, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expectedFile)) << "no " << expectedFile << "; the protocol is:\n"
                                        << actual;
  EXPECT_EQ(readFile(expectedFile), actual);
}

INSTANTIATE_TEST_SUITE_P(Scripts, GeometryPexScript, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

} // namespace
} // namespace kuv
