// Drawing tests that post messages: the drawing set-up with a world attached to the queue.
#pragma once

#include "drawing/tests/drawing_test_support.h"
#include "model/worlds.h"
#include "platform/application.h"

namespace kuv::test {

class DrawingWorldTest : public DrawingTest {
protected:
  void SetUp() override {
    DrawingTest::SetUp();
    SetMainThread();
    world = new TWorld;
    world->AttachToApplication();
  }
  void TearDown() override {
    ClearMessageQueue();
    delete world;
    DrawingTest::TearDown();
  }
  TWorld* world = nullptr;
};

} // namespace kuv::test
