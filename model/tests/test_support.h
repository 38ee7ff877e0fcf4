// Shared set-up of the element-model tests: registered classes, Czech
// regional settings and a fresh headless user interface per test.
#pragma once

#include "model/register_classes.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

namespace kuv::test {

class ModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
  }
  void TearDown() override { SetUserInterface(nullptr); }

  THeadlessUserInterface ui;
};

} // namespace kuv::test
