// The set-up of the map-sheet tests: the classes registered and a world
// whose S-JTSK places the sheet lists.
#pragma once

#include "drawing/register_classes.h"
#include "exchange/register_classes.h"
#include "geometry/coordinate_systems.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geometry_test_support.h"
#include "mapsheets/register_classes.h"
#include "model/element_store.h"
#include "model/element_store_values.h"
#include "model/old_stream.h"
#include "model/worlds.h"
#include "model/xml_store.h"
#include "platform/tests/test_folder.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kuv::test {

class SheetTest : public GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    RegisterDrawingClasses();
    RegisterSymbologyClasses();
    RegisterExchangeClasses();
    RegisterMapsheetsClasses();
    world = new TWCSWorld;
    SetWorld(world);
    dir = MakeTestFolder("kuv_sheets_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    SetWorld(nullptr);
    delete world;
    GeometryTest::TearDown();
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  // The fixtures of a folder of the test data copied here, with @DIR@
  // standing for this folder.
  void copyFixtures(const std::string& folder) const {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KUV_TEST_DATA) + "/" + folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (size_t at; (at = bytes.find("@DIR@")) != std::string::npos;)
        bytes.replace(at, 5, dir.string());
      writeFile(entry.path().filename().string(), bytes);
    }
  }
  // The tree written in the old stream format: the file's bytes.
  std::string saveOld(TElement* root) {
    root->ResetID();
    TSaver* saver = TSaver::CreateAll(path("old.nel"));
    saver->SetInput(root);
    saver->DoIt();
    delete saver;
    std::ifstream in(path("old.nel"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Saved and read back: the old stream (0), the binary store (1) or XML (2).
  TElement* roundTrip(TElement* root, int format) {
    if (format == 0) return LoadOldStream(saveOld(root), "old.nel");
    TStringSink sink;
    if (format == 2) {
      TXmlStoreWriter writer;
      EXPECT_TRUE(writer.Write(root, sink));
      TXmlStoreReader reader;
      return reader.Load(sink.Bytes, "sheets.xml");
    }
    TElementStoreWriter writer;
    writer.Write(root, sink);
    TElementStoreReader reader;
    return reader.Load(sink.Bytes, "sheets.nel");
  }

  TWCSWorld* world = nullptr;
  std::filesystem::path dir;
};

} // namespace kuv::test
