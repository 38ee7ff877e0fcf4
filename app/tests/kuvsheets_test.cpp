// kuvsheets on a small sheet list: the 13 fields of each point, the sheets made for its
// square, and the exit status of a list that does not read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// What one run of the program leaves behind, filled by run() and compared by the tests. A status
// of -1 means that no pipe opened or the shell did not exit normally; it cannot be mistaken for an
// exit code, which lies in 0 to 255.
struct TSheetsRun {
  int status = -1;
  std::string out, err;
};

class KuvSheets : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep the folders of tests running at the same time apart.
    base = fs::temp_directory_path() /
           ("kuv_kuvsheets_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(base);
  }
  void TearDown() override { fs::remove_all(base); }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps "\r\n" and single bytes such as \x9a as given; the temporary stream closes
    // at the end of the statement, so the bytes are in the file before a program reads it.
    std::ofstream(base / name, std::ios::binary) << bytes;
  }
  TSheetsRun run(const std::string& list, const std::string& points) {
    write("points.txt", points);
    TSheetsRun r;
    // The single quotes let the shell take paths with spaces. The pipe carries standard output
    // only, so standard error goes to a file.
    const std::string command = std::string("'") + KUV_KUVSHEETS + "' '" + (base / list).string() +
                                "' <'" + (base / "points.txt").string() + "' 2>'" +
                                (base / "err.txt").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    // Waits for the process to end, so err.txt is complete when it is read below.
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(base / "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    r.err = text.str();
    return r;
  }
  fs::path base;
};

TEST_F(KuvSheets, NamesAndSheetsOfPoints) {
  // Windows-1250 names, a blank line at the end.
  write("MAPLSMO.TXT", "SLOUPEC RADEK ZKRATKA NAZEV\r\n30 55 ABCD Bene\x9aov\r\n"
                       "30 54 EFGH Sever\r\n\r\n");
  const TSheetsRun r = run("MAPLSMO.TXT", "-752600 -1102100\n0 0\n-752499.7 -1099999.7\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The byte \x9a comes out as a UTF-8 "š". The point 0 0 lies in no listed square: "Není" stands
  // in the sixth field and dashes in the last three.
  EXPECT_EQ(r.out, "Benešov|ABCD25-2|ABCD 0-0|ABCD 1-1|ABCD 1-1 / 2|Benešov  |Benešov  25-2|"
                   "Benešov    0-0|Benešov    1-1|Benešov    1-1 / 2|Benešov|ABCD 0-0|ABCD 1-1\n"
                   "|||||Není|||||-|-|-\n"
                   "Sever|EFGH25-4|EFGH 0-8|EFGH 0-9|EFGH 0-9 / 3|Sever  |Sever  25-4|"
                   "Sever    0-8|Sever    0-9|Sever    0-9 / 3|Sever|EFGH 0-8|EFGH 0-9\n");
}

TEST_F(KuvSheets, ListErrorsGoToStderr) {
  write("bad.txt", "HEAD\n3x 55 ABCD Alfa\n");
  struct Case {
    const char* list;
    const char* error;
  };
  // chybi.txt is never written, so opening it fails.
  for (const Case& c : {Case{"bad.txt", "'3x' is not a valid integer value"},
                        Case{"chybi.txt", "Cannot open file"}}) {
    SCOPED_TRACE(c.list);
    const TSheetsRun r = run(c.list, "1 1\n");
    EXPECT_EQ(r.status, 1);
    // A valid point is supplied, yet nothing may be printed for it once the list has failed.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

} // namespace
} // namespace kuv
