// Removing files as a save's backup rotation does: the name goes at once,
// whatever the file's size; a large file's space is given back later.
#include "platform/file_operations.h"

#include "platform/tests/test_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

class FileOperations : public ::testing::Test {
protected:
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, size_t size) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << std::string(size, 'k');
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir = test::MakeTestFolder("kuv_file_operations_");
};

TEST_F(FileOperations, RemoveTakesTheNameAtOnceAndLeavesOtherNamesWhole) {
  constexpr size_t kLarge = size_t{3} << 20;
  struct Case {
    const char* what;
    size_t size; // of a file made under the name; 0: none
    bool linked; // a second name of the file, which must keep its bytes
  } cases[] = {
      {"no file", 0, false},
      {"a small file", 100, false},
      {"a large file", kLarge, false},
      {"a large file with a second name", kLarge, true},
  };
  TFileOperations operations;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir / "Data.NQ ").string();
    const std::string other = (dir / "Data.NQ_").string();
    if (c.size) write("Data.NQ ", c.size);
    if (c.linked) fs::create_hard_link(path, other);
    EXPECT_TRUE(operations.Remove(path));
    EXPECT_FALSE(fs::exists(path));
    if (c.linked) {
      EXPECT_EQ(read(other), std::string(c.size, 'k'));
      fs::remove(other);
    }
    // The name is free for the next file at once.
    write("Data.NQ ", 10);
    EXPECT_EQ(read(path), std::string(10, 'k'));
    fs::remove(path);
  }
}

TEST_F(FileOperations, RemoveTakesALinkAndLeavesItsTargetAndRefusesAFolder) {
  TFileOperations operations;
  const std::string target = write("target.nel", size_t{2} << 20);
  const std::string link = (dir / "link.nel").string();
  fs::create_symlink(target, link);
  EXPECT_TRUE(operations.Remove(link));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(fs::file_size(target), size_t{2} << 20);

  const std::string folder = (dir / "folder").string();
  fs::create_directory(folder);
  EXPECT_FALSE(operations.Remove(folder));
  EXPECT_TRUE(fs::is_directory(folder));
}

// Many large files removed one after another, as saves in a row remove
// their oldest backups, are all gone.
TEST_F(FileOperations, LargeFilesRemovedInARowAreAllGone) {
  TFileOperations operations;
  for (int i = 0; i < 20; ++i) {
    const std::string path = write("backup" + std::to_string(i), size_t{2} << 20);
    ASSERT_TRUE(operations.Remove(path));
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
} // namespace kuv
