/*
 * Compares the lower-case hex digests of Md5Hex and Sha1Hex with the known answers for four
 * messages.
 */
#include "platform/hashes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(Hashes, StandardVectors) {
  // The lengths matter: the empty text is padding alone, and the last text has 56 bytes, which
  // leaves no room for the length field in its 64-byte block and forces a second one.
  const struct {
    std::string text, md5, sha1;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
       "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.md5, Md5Hex(c.text)) << c.text;
    EXPECT_EQ(c.sha1, Sha1Hex(c.text)) << c.text;
  }
}

} // namespace
} // namespace kuv
