// The world an import benchmark runs in: every class registered, a headless
// user interface, a world with coordinate systems attached, and a data folder
// removed at the end.
#pragma once

#include "app/all_classes.h"
#include "geometry/coordinate_systems.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <filesystem>
#include <system_error>

namespace kuv::bench {

struct TBenchWorld {
  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  std::filesystem::path dataFolder;

  explicit TBenchWorld(std::filesystem::path folder) : dataFolder(std::move(folder)) {
    RegisterAllClasses();
    SetMainThread();
    SetUserInterface(&ui);
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
  }
  ~TBenchWorld() {
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder, ignored);
  }
  TBenchWorld(const TBenchWorld&) = delete;
  TBenchWorld& operator=(const TBenchWorld&) = delete;
};

} // namespace kuv::bench
