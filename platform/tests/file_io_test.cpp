// Whole-file and replacing writes: the target changes only when a write completes.
#include "platform/file_io.h"

#include "platform/exceptions.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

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

// Files put in place together: a file written through the object and one
// written by its name by another writer replace their old files at once;
// when one cannot be put on disk, none is replaced and no temporary stays.
TEST_F(FileIo, FilesCommittedTogetherReplaceAllOrNone) {
  const std::string other = (dir / "tabulka.dbf").string();
  auto readOther = [&] {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(other, bytes));
    return bytes;
  };
  WriteWholeFile(other, "old table");
  {
    TReplacingFile file(target);
    TReplacingFile table(other);
    file.Write("new", 3);
    const std::string byName = table.HandOverByName();
    std::remove(byName.c_str());
    EXPECT_THROW(CommitTogether({&file, nullptr, &table}), ENelpa);
  }
  EXPECT_EQ(read(), "previous");
  EXPECT_EQ(readOther(), "old table");
  EXPECT_EQ(files(), 2u);

  TReplacingFile file(target);
  TReplacingFile table(other);
  file.Write("new", 3);
  WriteWholeFile(table.HandOverByName(), "new table");
  CommitTogether({&file, nullptr, &table});
  EXPECT_EQ(read(), "new");
  EXPECT_EQ(readOther(), "new table");
  EXPECT_EQ(files(), 2u);
}

// A process that has ended (and was reaped).
pid_t endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// What writes killed in the middle left beside the file goes; the temporary
// of a write under way (here or in a live process) stays, and so does every
// other name.
TEST_F(FileIo, InterruptedWritesOfTheFileAreRemovedAndNothingElse) {
  const std::string ended = std::to_string(endedProcess());
  const std::string own = std::to_string(::getpid());
  const std::string live = std::to_string(::getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"soubor.bin.~" + ended + "-0.tmp", true},      {"soubor.bin.~" + ended + "-17.tmp", true},
      {"soubor.bin.~" + own + "-999999.tmp", true}, // an earlier process of this number
      {"soubor.bin.~" + live + "-3.tmp", false},    // under way in a live process
      {"soubor.bin.~" + ended + "-x.tmp", false},     {"soubor.bin.~" + ended + ".tmp", false},
      {"soubor.bin.~" + ended + "-1.tmp.bak", false}, {"soubor.bin.~-1.tmp", false},
      {"soubor.bin~" + ended + "-1.tmp", false},      {"soubor.bi.~" + ended + "-1.tmp", false},
      {"jiny.bin.~" + ended + "-1.tmp", false},       {"xsoubor.bin.~" + ended + "-1.tmp", false},
  };
  for (const auto& c : cases) std::ofstream(dir / c.name) << "useknuto";
  std::filesystem::create_directory(dir / ("soubor.bin.~" + ended + "-5.tmp"));
  TReplacingFile underWay(target);
  underWay.Write("nové", 5);
  const size_t before = files();

  RemoveInterruptedWrites(target);
  for (const auto& c : cases)
    EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ("soubor.bin.~" + ended + "-5.tmp")));
  EXPECT_EQ(files(), before - 3);
  underWay.Commit();
  EXPECT_EQ(read(), std::string("nové", 5));
}

} // namespace
} // namespace kuv
