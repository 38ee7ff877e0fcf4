// Drawing tests that post messages: the drawing set-up with a world attached to the queue.
#pragma once

#include "drawing/tests/drawing_test_support.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <string>

namespace kuv::test {

// Sets the option MEMORY_TILE of the world's RASTER list, making the list
// when the system register has none.
inline void SetMemoryTile(TWorld* world, const std::string& value) {
  TSystemRegister* reg = world->GetSystemRegister();
  auto* raster = As<TStringListElement>(reg->FindElementName("RASTER"));
  if (!raster) {
    raster = new TStringListElement;
    raster->SetName("RASTER");
    reg->AddElement(raster);
  }
  raster->SetStringByName("MEMORY_TILE", value);
}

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
