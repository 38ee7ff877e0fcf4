// GUIDs: the text form and the system generator.
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>

namespace kuv {
namespace {

// Checks the 38-character text of a GUID against fixed bytes, against the system generator and
// against an installed one. The generator is state shared by the process, so the test that
// installs its own must put the system one back.
TEST(Guid, TextIsBracedUpperCaseHexInFiveGroups) {
  TGuidBytes bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  EXPECT_EQ(GuidToText(bytes), "{A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF}");
}

TEST(Guid, SystemGuidsAreRandomVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = NewGuidText();
    ASSERT_EQ(text.size(), 38u);
    EXPECT_EQ(text[0], '{');
    EXPECT_EQ(text[37], '}');
    // Character 15 opens the third group and holds the version; character 20 opens the fourth,
    // where the variant bits 10xx leave only 8, 9, A or B.
    EXPECT_EQ(text[15], '4');
    EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos) << text;
    for (char c : text.substr(1, 36))
      EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Guid, InstalledGeneratorReplacesTheSystemOne) {
  SetGuidGenerator([] { return TGuidBytes{}; });
  EXPECT_EQ(NewGuidText(), "{00000000-0000-0000-0000-000000000000}");
  SetGuidGenerator(nullptr);
  EXPECT_NE(NewGuidText(), "{00000000-0000-0000-0000-000000000000}");
}

} // namespace
} // namespace kuv
