// Comparing a drawn picture with a reviewed picture of the test data, pixel by pixel.
#pragma once

#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kuv::test {

// Expects the picture to equal the reviewed PNG of that name in the test
// data. KUV_WRITE_GOLDEN=1 writes the picture as the new file, to be
// looked at before it is committed.
inline void ExpectGoldenPicture(const TBitmap& picture, const std::string& name) {
  const std::string golden = std::string(KUV_TEST_DATA) + "/" + name;
  if (std::getenv("KUV_WRITE_GOLDEN")) SaveBitmapAsPng(picture, golden);
  TPicture expected;
  expected.LoadFromFile(golden);
  ASSERT_EQ(expected.Width(), picture.Width());
  ASSERT_EQ(expected.Height(), picture.Height());
  int differing = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (picture.Pixel(x, y) != expected.Pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0) << name;
}

} // namespace kuv::test
