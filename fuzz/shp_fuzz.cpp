// Fuzz target of the shapefile import: the input is a ".shp" and its ".dbf" (the first four bytes,
// little-endian, give the length of the ".shp" part; the rest is the table). Every record is
// read, each feature's attribute row is read by field name, and the kinds are read one by one.
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_import.h"
#include "fuzz/fuzz_support.h"
#include "geometry/features.h"
#include "model/worlds.h"
#include "platform/dbase_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  if (size < 4) return 0;
  const size_t declared =
      size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
  const size_t shpSize = std::min(declared, size - 4);
  const std::string shp = fuzz::InputFile("fuzz.shp", data + 4, shpSize);
  fuzz::InputFile("fuzz.dbf", data + 4 + shpSize, size - 4 - shpSize);
  auto* world = new TWorld;
  SetWorld(world);
  try {
    TShapeFileImport tool;
    tool.SetFileName(shp);
    tool.DoIt();
    if (auto* layer = As<TEntity>(tool.GetOutput())) {
      for (int i = 0; i < layer->Count(); ++i) {
        TElement* feature = layer->At(i);
        (void)feature->GetPropertyStringByName("NAZEV");
        (void)feature->GetPropertyStringByName("kod");
        (void)feature->HasPropertyByName("plocha");
      }
      tool.SetOutput(nullptr);
      delete layer;
    }
    delete tool.ReadAreas();
    delete tool.ReadLines();
    delete tool.ReadPoints();
  } catch (const ENelpa&) {
  }
  SetWorld(nullptr);
  delete world;
  fuzz::Forget();
  return 0;
}
