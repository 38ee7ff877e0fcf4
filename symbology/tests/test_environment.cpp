// The symbology tests' process starts the windowed toolkit application before
// its first test, so that the tests of windows and the tests that only draw
// pictures (which would otherwise start a windowless one first) can share a
// process.
#include "platform/gui/gui_application.h"

#include <gtest/gtest.h>

namespace {

class TWindowsFirst : public ::testing::Environment {
public:
  void SetUp() override { kuv::StartGui(); }
};

const ::testing::Environment* const windowsFirst =
    ::testing::AddGlobalTestEnvironment(new TWindowsFirst);

} // namespace
