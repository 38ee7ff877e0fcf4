// Shared set-up of the drawing tests: registered classes, Czech regional settings, a headless
// user interface.
#pragma once

#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

namespace kuv::test {

class DrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
  }
  void TearDown() override {
    ClearMessageQueue();
    SetUserInterface(nullptr);
  }

  THeadlessUserInterface ui;
};

} // namespace kuv::test
