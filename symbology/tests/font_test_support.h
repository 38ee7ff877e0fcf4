// Shared set-up of the stroke-font and point-symbol tests: a root folder and a symbols folder
// of the test's own, registered classes, a headless user interface.
#pragma once

#include "drawing/tests/drawing_test_support.h"
#include "model/string_utils.h"
#include "platform/process_switches.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/recording_device.h"
#include "symbology/tests/stroke_font_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kuv::test {

// An empty root folder of the running test (named by the prefix, the suite
// and the test) with an empty symbols folder "Symboly", both made the
// program's folders; returns the root with its trailing slash.
inline std::string UseTestRootFolder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string root =
      ::testing::TempDir() + prefix + info->test_suite_name() + "_" + info->name() + "/";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "Symboly");
  SetRootFolder(root);
  SetSymbolsFolder("Symboly");
  return root;
}

class FontTest : public DrawingTest {
protected:
  void SetUp() override {
    DrawingTest::SetUp();
    root = UseTestRootFolder("fonts_");
  }
  void TearDown() override {
    SetSymbolsFolder("");
    SetRootFolder("");
    DrawingTest::TearDown();
  }

  // A file of the root folder, or of the symbols folder.
  void rootFile(const std::string& name, const std::string& bytes) {
    WriteFile(root + name, bytes);
  }
  void symbolFile(const std::string& name, const std::string& bytes) {
    WriteFile(root + "Symboly/" + name, bytes);
  }
  // A fixture file of the tests' data folder copied into the symbols folder.
  void symbolFixture(const std::string& name) {
    std::filesystem::copy_file(std::string(KUV_TEST_DATA) + "/" + name, root + "Symboly/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  std::string root;
};

// A font of cap height 10 with "I" (a bar 10 high, advance 4), "L" (a bar
// and a foot, advance 6) and "-" at the base line (advance 5).
inline TFontDef SampleFont(uint8_t cap = 10) {
  TFontDef font;
  font.First = '-';
  font.Count = 'L' - '-' + 1;
  font.Cap = cap;
  font.Glyphs['I'] = {4, {{2, 0, false}, {2, 10, true}, {4, 0, false}}};
  font.Glyphs['L'] = {6, {{1, 10, false}, {1, 0, true}, {5, 0, true}, {6, 0, false}}};
  font.Glyphs['-'] = {5, {{0, 0, false}, {5, 0, true}}};
  return font;
}

} // namespace kuv::test
