// Export from a PEX script: the script runs in a folder of its own, and the pictures it writes
// there are checked by their first bytes.
#include "script/tests/pex_script_driver.h"

#include <fstream>

namespace kuv {
namespace {

std::string head(const std::filesystem::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  return in ? bytes : std::string();
}

TEST(ExportScript, ExportsByModelFromAScriptBuiltRenderer) {
  namespace fs = std::filesystem;
  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  const fs::path work =
      fs::temp_directory_path() / ("kuv_export_script_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  test::CheckPexScript(scripts, "export_by_model");
  EXPECT_EQ(head(work / "map.png", 4), "\x89PNG");
  EXPECT_EQ(head(work / "map.jpg", 3), "\xFF\xD8\xFF");
  EXPECT_EQ(head(work / "map.bmp", 2), "BM");
  EXPECT_FALSE(fs::exists(work / "none.bmp"));
  fs::current_path(previous);
  fs::remove_all(work);
}

} // namespace
} // namespace kuv
