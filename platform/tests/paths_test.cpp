// Windows-style paths resolved against the file system.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Checks that backslash paths in any letter case resolve to the names really on disk. Each test
// gets a small tree under the temporary folder, named by process id so that parallel runs do not
// collide, and TearDown removes it with whatever the test added.
class Paths : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kuv_paths_" + std::to_string(::getpid()));
    fs::create_directories(root / "Scripts" / "KUV");
    std::ofstream(root / "Scripts" / "KUV" / "EditorStart.PEX") << "x";
    base = root.string();
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  std::string base;
};

TEST_F(Paths, ComponentsMatchWithoutRegardToCase) {
  std::string windows = base + "\\scripts\\kuv\\editorstart.pex";
  EXPECT_EQ(ResolvePath(windows), base + "/Scripts/KUV/EditorStart.PEX");
}

TEST_F(Paths, MissingComponentsKeepTheNameAsGiven) {
  EXPECT_EQ(ResolvePath(base + "\\SCRIPTS\\New\\File.txt"), base + "/Scripts/New/File.txt");
  EXPECT_EQ(ResolvePath(base + "/scripts/kuv/"), base + "/Scripts/KUV/");
}

TEST_F(Paths, FolderComponentsMatchOnlyFolders) {
  // The program file "kuv" beside the folder of its scripts "KUV".
  std::ofstream(root / "kuv") << "program";
  // The file "kuv" cannot hold SysReg.Pex, and no folder of that name exists here yet, so the
  // given spelling stays.
  EXPECT_EQ(ResolvePath(base + "\\KUV\\SysReg.Pex"), base + "/KUV/SysReg.Pex");
  EXPECT_EQ(ResolvePath(base + "\\KUV\\"), base + "/KUV/");
  EXPECT_EQ(ResolvePath(base + "\\KUV"), base + "/kuv"); // the last one may be a file
  fs::create_directories(root / "Kuv");
  EXPECT_EQ(ResolvePath(base + "\\KUV\\SysReg.Pex"), base + "/Kuv/SysReg.Pex");
}

TEST_F(Paths, DriveLettersAndNetworkPaths) {
  // The variable gives the folder that stands for drive K; a drive without one, like Q below,
  // resolves from "/".
  setenv("KUV_DRIVE_K", base.c_str(), 1);
  EXPECT_EQ(ResolvePath("k:\\SCRIPTS\\kuv"), base + "/Scripts/KUV");
  unsetenv("KUV_DRIVE_K");
  EXPECT_EQ(ResolvePath("Q:\\nowhere\\x.txt"), "/nowhere/x.txt");
  EXPECT_EQ(ResolvePath("\\\\server\\share\\a"), "/server/share/a");
}

TEST_F(Paths, RelativePathsStayRelative) {
  // The working folder is process-wide and TearDown deletes root, so it is put back before the
  // test ends.
  fs::path previous = fs::current_path();
  fs::current_path(root);
  EXPECT_EQ(ResolvePath("scripts\\KUV\\editorstart.pex"), "Scripts/KUV/EditorStart.PEX");
  EXPECT_EQ(ResolvePath(".\\scripts"), "./Scripts");
  EXPECT_EQ(ResolvePath(""), ".");
  fs::current_path(previous);
}

} // namespace
} // namespace kuv
