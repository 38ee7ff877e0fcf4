// Entries of the disk: whether a path lies inside a folder once ".." and links are resolved.
#include "platform/file_system.h"

#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

namespace fs = std::filesystem;

TEST(FileSystem, InsideFolderCountsAfterDotDotAndLinksAreResolved) {
  const fs::path base = test::MakeTestFolder("kuv_inside_");
  fs::create_directories(base / "skripty" / "etc");
  fs::create_directories(base / "skripty2");
  fs::create_directories(base / "jinde");
  std::ofstream(base / "skripty" / "a.pex") << "";
  std::ofstream(base / "jinde" / "b.pex") << "";
  fs::create_symlink(base / "jinde" / "b.pex", base / "skripty" / "odkaz.pex");
  fs::create_directory_symlink(base / "jinde", base / "skripty" / "slozka");
  fs::create_directory_symlink(base / "skripty", base / "zkratka");
  const std::string folder = (base / "skripty").string();
  struct Case {
    fs::path path;
    std::string folder;
    bool inside;
  } cases[] = {
      {base / "skripty" / "a.pex", folder, true},
      {base / "skripty" / "etc" / "nova.pex", folder, true}, // a new name inside
      {base / "skripty" / "a.pex", folder + "/", true},      // the folder with a separator
      {base / "zkratka" / "a.pex", folder, true},            // reached through a link
      {base / "skripty" / "a.pex", (base / "zkratka").string(), true},
      {base / "skripty" / ".." / "jinde" / "b.pex", folder, false},
      {base / "skripty" / "nic" / ".." / ".." / "jinde" / "b.pex", folder, false},
      {base / "skripty" / "odkaz.pex", folder, false},        // a link that leads out
      {base / "skripty" / "slozka" / "b.pex", folder, false}, // a folder link that leads out
      {base / "skripty2" / "c.pex", folder, false},           // a name that only begins alike
      {base / "skripty", folder, false},                      // the folder itself
      {base / "skripty" / "a.pex", "", false},
      {"", folder, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInsideFolder(c.path.string(), c.folder), c.inside) << c.path << " in " << c.folder;
  fs::remove_all(base);
}

} // namespace
} // namespace kuv
