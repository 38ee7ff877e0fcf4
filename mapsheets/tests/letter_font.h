// A root folder of the running editor test (removed by the test) with a stroke font of the capital
// letters (a stroke each, 6 units wide) in every code page and the text styles given, made the
// program's folders.
#pragma once

#include "model/string_utils.h"
#include "platform/process_switches.h"
#include "symbology/tests/stroke_font_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kuv::test {

inline std::string UseLetterFontRoot(const std::string& folder, const std::string& styles) {
  // Of this process and test: the shares of a test program run side by side.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string root =
      ::testing::TempDir() + folder + "_" + std::to_string(::getpid()) + "_" + info->name() + "/";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "Symboly");
  TFontDef font;
  font.First = 'A';
  font.Count = 'Z' - 'A' + 1;
  for (char c = 'A'; c <= 'Z'; ++c)
    font.Glyphs[c] = {6, {{0, 0, false}, {5, 10, true}, {6, 0, false}}};
  for (const char* name : {"Simp.LVF", "Simp.KVF", "Simp.CHR"})
    std::ofstream(root + name, std::ios::binary) << StrokeFontBytes(font);
  std::ofstream(root + "Symboly/Styly.txt", std::ios::binary) << styles;
  SetRootFolder(root);
  SetSymbolsFolder("Symboly");
  return root;
}

} // namespace kuv::test
