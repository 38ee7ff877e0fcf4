#include "platform/desktop_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv {
namespace {

std::vector<std::string> opened;
bool recordOpen(const std::string& target) {
  opened.push_back(target);
  return true;
}

TEST(DesktopOpener, AddressesPassAndPathsResolve) {
  SetDesktopOpener(&recordOpen);
  opened.clear();
  EXPECT_TRUE(OpenWithDesktop("https://example.org/a b"));
  EXPECT_TRUE(OpenWithDesktop("mailto:someone@example.org"));
  // The drive is dropped and backslashes turn into slashes, while "$(touch x)" must arrive as
  // plain text.
  EXPECT_TRUE(OpenWithDesktop("C:\\Dokumenty\\$(touch x).pdf"));
  // Reset before ASSERT_EQ, which leaves the test at once on a failure and would keep the recorder
  // installed.
  SetDesktopOpener(nullptr);
  ASSERT_EQ(3u, opened.size());
  EXPECT_EQ("https://example.org/a b", opened[0]);
  EXPECT_EQ("mailto:someone@example.org", opened[1]);
  EXPECT_EQ("/Dokumenty/$(touch x).pdf", opened[2]);
}

// xdg-open ends with an error at once when the desktop has no application for the target (no
// web browser for a page): the opener says so, as it does when there is no xdg-open at all.
TEST(DesktopOpener, XdgOpenThatFindsNoApplicationIsAFailure) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kuv_opener_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const char* path = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string savedPath = path ? path : "";
  setenv("PATH", folder.c_str(), 1);
  const struct {
    const char* Case;
    const char* Script; // none: no xdg-open in PATH
    bool Opened;
  } rows[] = {
      {"no xdg-open", nullptr, false},
      {"no application for the target", "#!/bin/sh\nexit 3\n", false},
      {"opened", "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/target\"\n", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    // Rows share the folder, so a script or target left by the previous row would falsify this
    // one.
    fs::remove(folder / "xdg-open");
    fs::remove(folder / "target");
    if (row.Script) {
      // The temporary stream closes at the end of this statement, so the script is complete before
      // it is run.
      std::ofstream(folder / "xdg-open") << row.Script;
      fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(XdgOpen("/srv/kuv/a b.html"), row.Opened);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kXdgOpenAnswerMs))
        << "an opener that ended is not waited for longer";
    if (row.Opened) {
      std::ifstream in(folder / "target");
      std::string target((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(target, "/srv/kuv/a b.html");
    }
  }
  setenv("PATH", savedPath.c_str(), 1);
  fs::remove_all(folder);
}

} // namespace
} // namespace kuv
