// Whole-file and replacing writes: the target changes only when a write completes.
#include "platform/file_io.h"

#include "platform/exceptions.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kuv {
namespace {

class FileIo : public ::testing::Test {
protected:
  void SetUp() override {
    dir = test::MakeTestFolder("kuv_file_io_");
    target = (dir / "soubor.bin").string();
    WriteWholeFile(target, "previous");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  size_t files() const {
    size_t n = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file();
    return n;
  }
  std::string read() const {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(target, bytes));
    return bytes;
  }
  std::filesystem::path dir;
  std::string target;
};

TEST_F(FileIo, UncommittedWriteLeavesTheTargetAndNoTemporaryFile) {
  {
    TReplacingFile file(target);
    file.Write("new content", 11);
  }
  EXPECT_EQ(read(), "previous");
  EXPECT_EQ(files(), 1u);
}

TEST_F(FileIo, CommitReplacesWithWhatWasWrittenAndPatched) {
  TReplacingFile file(target);
  std::string big(9 << 20, 'x'); // past the write-back step
  file.Write(big.data(), big.size());
  file.Write("tail", 4);
  file.WriteAt(2, "AB", 2);
  file.Commit();
  std::string bytes = read();
  ASSERT_EQ(bytes.size(), big.size() + 4);
  EXPECT_EQ(bytes.substr(0, 5), "xxABx");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "tail");
  EXPECT_EQ(files(), 1u);
}

TEST_F(FileIo, UnwritableTargetRaises) {
  EXPECT_THROW(TReplacingFile((dir / "chybí" / "x.bin").string()), ENelpa);
  EXPECT_THROW(WriteWholeFile((dir / "chybí" / "x.bin").string(), "x"), ENelpa);
}

} // namespace
} // namespace kuv
