// Shared set-up of the parcel import tests: a world with headless dialogs, a temporary folder,
// a fresh parcel model with its layers, and readers of what the builders made.
#pragma once

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/register_classes.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv::parceltest {

// A vertex in model coordinates. The tolerant operator== and the stream operator below let gtest
// compare and print whole vertex lists.
struct TParcelXY {
  double x, y;
};

class ParcelImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterMapsheetsClasses();
    RegisterCadastreClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    // The dialogs of the code under test end in ui, where a test can read the messages instead of
    // being blocked by a window.
    SetUserInterface(&ui);
    SetMainThread();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TTechnology);
    // The process id separates parallel test processes and the serial separates the tests inside
    // one: process 4711 gets kuv_parcels_4711_0, then kuv_parcels_4711_1.
    static std::atomic<int> serial{0};
    folder = std::filesystem::temp_directory_path() /
             ("kuv_parcels_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
    model = new Tgis_ParcelModel;
    arePar = new TAreaCollection;
    linPar = new TPolyLineCollection;
    // keep owns the model and both layers, so TearDown frees them in one call. The casts give the
    // braced list one element type.
    for (TEntity* e : {static_cast<TEntity*>(model), static_cast<TEntity*>(arePar),
                       static_cast<TEntity*>(linPar)})
      keep.AddElement(e);
  }
  void TearDown() override {
    // Waiting messages are handled while the elements they may refer to still exist. After that
    // the elements go, and the world goes last, once it is no longer the current one.
    ProcessMessages();
    ClearMessageQueue();
    keep.FreeAll();
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
    // With an error code remove_all does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder / name).string();
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete when its path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
  // The parcels of the cadastral area by name ("12/3"), in list order.
  std::vector<std::string> ParcelNames(int32_t area) {
    std::vector<std::string> names;
    // An unknown area number ends as an empty list, not as a failure.
    Tgis_Katastr* katastr = model->GetKatastrCislo(area);
    Tgis_KParcely* parcels = katastr ? katastr->GetParcely() : nullptr;
    for (int i = 0; parcels && i < parcels->Count(); ++i)
      names.push_back(parcels->At(i)->GetName());
    return names;
  }
  static std::vector<TParcelXY> Vertices(TPolyElement* poly) {
    std::vector<TParcelXY> out;
    for (int k = 0; poly && k < poly->GetCoordsCount(); ++k)
      out.push_back({poly->GetX(k), poly->GetY(k)});
    return out;
  }
  static std::vector<TParcelXY> Vertices(TElement* feature) {
    // A feature of another class, or one whose geometry is no poly element, gives an empty list
    // through the overload above.
    auto* f = As<TGeometryElement>(feature);
    return Vertices(f ? As<TPolyElement>(f->GetGeometry()) : nullptr);
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  std::filesystem::path folder;
  TOwnerEntity keep;
  Tgis_ParcelModel* model = nullptr;
  TAreaCollection* arePar = nullptr;
  TPolyLineCollection* linPar = nullptr;
};

inline bool operator==(const TParcelXY& a, const TParcelXY& b) {
  // Each axis is compared on its own: x = 1 equals 1.0000005 but not 1.000002.
  return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6;
}
inline std::ostream& operator<<(std::ostream& os, const TParcelXY& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

} // namespace kuv::parceltest
