// A new user's map sheet through pexrun's session: a sheet list read, the detail of an area
// made, a 1:10 000 sheet produced from a template with an include, an .MSI side file and a
// sheet file, and the page exported to PNG, which must look as the reviewed picture.
#include "app/tools/pex_session.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

TEST(MapSheetScenario, SheetFromListTemplateAndSheetFileExportedToPng) {
  const fs::path source = fs::path(KUV_TEST_DATA) / "map_sheet";
  const fs::path work = fs::temp_directory_path() / ("kuv_map_sheet_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "data");
  // The fixtures with @DIR@ standing for the folder they are copied to.
  for (const auto& entry : fs::directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at; (at = bytes.find("@DIR@")) != std::string::npos;)
      bytes.replace(at, 5, work.string());
    std::ofstream(work / entry.path().filename(), std::ios::binary) << bytes;
  }
  const std::string protocol = RunPexSession((work / "list10.pex").string());
  EXPECT_NE(protocol.find("echo Text=Benešov  8-4 Count=1"), std::string::npos) << protocol;
  EXPECT_NE(protocol.find("echo Text=Hotovo Count=5"), std::string::npos) << protocol;
  EXPECT_EQ(protocol.find("box:"), std::string::npos) << protocol;

  TPicture page, expected;
  page.LoadFromFile((work / "list10.png").string());
  expected.LoadFromFile((fs::path(KUV_TEST_DATA) / "map_sheet_page.png").string());
  ASSERT_EQ(page.Width(), expected.Width());
  ASSERT_EQ(page.Height(), expected.Height());
  // Antialiased glyph edges may differ by a few shades, nothing more.
  int shaded = 0, different = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) {
      const TColor a = page.Pixel(x, y), b = expected.Pixel(x, y);
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
      if (most > 32)
        ++different;
      else if (most > 0)
        ++shaded;
    }
  EXPECT_EQ(different, 0);
  EXPECT_LE(shaded, 200);
  fs::remove_all(work);
}

} // namespace
} // namespace kuv
