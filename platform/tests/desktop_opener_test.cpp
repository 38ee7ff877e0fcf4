#include "platform/desktop_opener.h"

#include <gtest/gtest.h>

#include <vector>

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
  EXPECT_TRUE(OpenWithDesktop("C:\\Dokumenty\\$(touch x).pdf"));
  SetDesktopOpener(nullptr);
  ASSERT_EQ(3u, opened.size());
  EXPECT_EQ("https://example.org/a b", opened[0]);
  EXPECT_EQ("mailto:someone@example.org", opened[1]);
  EXPECT_EQ("/Dokumenty/$(touch x).pdf", opened[2]);
}

} // namespace
} // namespace kuv
