// Runs PEX scripts kept as data (NAME.pex beside NAME.out) and compares each protocol with the
// file.
#pragma once

#include "app/tools/pex_session.h"
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kuv::test {

// The names (without extension) of the scripts of a folder, sorted.
inline std::vector<std::string> PexScriptNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".pex") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A test name made of the script's name.
inline std::string PexTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Runs FOLDER/NAME.pex from a copy of the folder of its own, so that the files
// the script writes go there and nowhere else, and compares the protocol with
// FOLDER/NAME.out. KUV_UPDATE_PEX_OUT=1 writes the protocol as the new file.
inline void CheckPexScript(const std::filesystem::path& folder, const std::string& name) {
  namespace fs = std::filesystem;
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const fs::path copy =
      fs::temp_directory_path() / ("kuv_pex_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(copy);
  fs::copy(folder, copy, fs::copy_options::recursive);
  const std::string actual = RunPexSession((copy / (name + ".pex")).string());
  std::error_code ec;
  fs::remove_all(copy, ec);
  const fs::path expectedFile = folder / (name + ".out");
  if (const char* update = std::getenv("KUV_UPDATE_PEX_OUT"); update && *update == '1') {
    std::ofstream(expectedFile, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expectedFile)) << "no " << expectedFile << "; the protocol is:\n"
                                        << actual;
  std::ifstream in(expectedFile, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual);
}

} // namespace kuv::test
