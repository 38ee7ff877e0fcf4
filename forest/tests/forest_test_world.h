// The surroundings of a forest builder test: the classes up to the forest library registered,
// Czech regional settings, a headless user interface and a world attached to the application,
// all undone when it goes. A fixture holds it as its first member, so that it outlives
// whatever the test made.
#pragma once

#include "exchange/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/coordinate_systems.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

namespace kuv {

class TForestTestWorld {
public:
  TForestTestWorld() {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&UI);
    SetMainThread();
    World = new TWCSWorld;
    World->AttachToApplication();
    SetWorld(World);
  }
  ~TForestTestWorld() {
    ClearMessageQueue();
    SetWorld(nullptr);
    delete World;
    SetUserInterface(nullptr);
  }
  TForestTestWorld(const TForestTestWorld&) = delete;
  TForestTestWorld& operator=(const TForestTestWorld&) = delete;

  THeadlessUserInterface UI;
  TWCSWorld* World = nullptr;
};

} // namespace kuv
