// Runs every script of tests/scripts/*.pex headless and compares its protocol with the .out file.
#include "platform/regional_settings.h"
#include "script/tools/pex_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(KUV_PEX_SCRIPTS))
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

// Each script runs from a copy of the scripts' folder of its own, so that
// the files it writes go there and nowhere else.
class PexScript : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    copy = fs::temp_directory_path() / ("kuv_pex_" + std::to_string(::getpid()) + "_" + GetParam());
    fs::remove_all(copy);
    fs::copy(KUV_PEX_SCRIPTS, copy, fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(copy, ec);
  }
  fs::path copy;
};

// KUV_UPDATE_PEX_OUT=1 writes the protocols as the new expected files.
TEST_P(PexScript, ProtocolMatchesExpected) {
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const fs::path script = copy / (GetParam() + ".pex");
  const fs::path expectedFile = fs::path(KUV_PEX_SCRIPTS) / (GetParam() + ".out");
  const std::string actual = RunPexSession(script.string());
  if (const char* update = std::getenv("KUV_UPDATE_PEX_OUT"); update && *update == '1') {
    std::ofstream(expectedFile, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expectedFile)) << "no " << expectedFile << "; the protocol is:\n"
                                        << actual;
  EXPECT_EQ(readFile(expectedFile), actual);
}

INSTANTIATE_TEST_SUITE_P(Scripts, PexScript, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

} // namespace
} // namespace kuv
