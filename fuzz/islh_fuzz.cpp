// Fuzz target of the ISLH reader: the bytes read as an ISLH file into layers, a forest model and
// a parcel model, with the finishing steps.
#include "exchange/islh_loader.h"
#include "fuzz/fuzz_support.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string path = fuzz::InputFile("input.xml", data, size);
  auto* layers = new TOwnerEntity;
  auto* forest = As<TRectEntity>(CreateElementByClassName("Tgis_ForestModel"));
  auto* parcels = As<TRectEntity>(CreateElementByClassName("Tgis_ParcelModel"));
  {
    TLHC_XMLLoader tool;
    tool.SetFileName(path);
    tool.SetLayers(layers);
    tool.SetLHCModel(forest);
    tool.SetParcelModel(parcels);
    tool.SetPropertyStringByName("G_DIL", "True");
    tool.DoIt();
  }
  delete layers;
  delete forest;
  delete parcels;
  fuzz::Forget();
  return 0;
}
