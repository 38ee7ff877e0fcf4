// The forest tests' process starts the windowed toolkit application, offscreen, before its first
// test, so that the dialogs have their controls.
#include "platform/gui/gui_application.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class TWindowsFirst : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kuv::StartGui();
  }
};

const ::testing::Environment* const windowsFirst =
    ::testing::AddGlobalTestEnvironment(new TWindowsFirst);

} // namespace
