// Shared set-up of the geometry tests: registered classes, Czech regional settings, a headless
// user interface, a fixed clock, numbered GUIDs, and helpers that build polylines and areas.
#pragma once

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <utility>

namespace kuv::test {

// 2024-03-01 10:30 as a day count.
inline constexpr double kFixedNow = 45352.4375;

inline double fixedClock() { return kFixedNow; }

// GUIDs 1, 2, 3, ... in their last bytes.
inline uint32_t& guidCounter() {
  static uint32_t counter = 0;
  return counter;
}

inline TGuidBytes numberedGuid() {
  TGuidBytes bytes{};
  uint32_t n = ++guidCounter();
  for (int i = 0; i < 4; ++i) bytes[15 - i] = static_cast<uint8_t>(n >> (8 * i));
  return bytes;
}

// A random walk of short steps from a random start within the square [0, side]².
inline TPolyLineElement* RandomWalkLine(std::mt19937& random, double side, double step,
                                        int vertices) {
  std::uniform_real_distribution<double> unit(0, 1);
  double x = unit(random) * side, y = unit(random) * side;
  auto* line = new TPolyLineElement;
  for (int v = 0; v < vertices; ++v) {
    line->AddXY(x, y);
    x += (unit(random) - 0.5) * step;
    y += (unit(random) - 0.5) * step;
  }
  line->RecalculateRect();
  return line;
}

class GeometryTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetClock(&fixedClock);
    guidCounter() = 0;
    SetGuidGenerator(&numberedGuid);
  }
  void TearDown() override {
    ClearMessageQueue(); // reports a test left behind are not the next test's
    SetGuidGenerator(nullptr);
    SetClock(nullptr);
    SetUserInterface(nullptr);
  }

  THeadlessUserInterface ui;
};

// A geometry test with a world attached to the application, through which
// posted messages (the division of lines among them) are delivered.
class WorldGeometryTest : public GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
  }
  void TearDown() override {
    ClearMessageQueue();
    delete world;
    SetWorld(nullptr);
    GeometryTest::TearDown();
  }

  TWorld* world = nullptr;
};

template <class T = TPolyLineElement>
T* makePoly(std::initializer_list<std::pair<double, double>> points) {
  auto* poly = new T;
  for (auto [x, y] : points) poly->AddXY(x, y);
  return poly;
}

} // namespace kuv::test
