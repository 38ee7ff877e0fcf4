// Fuzz target of the tile folder's definition file: arbitrary bytes read as "MapTiles.xml", every
// tile name checked to stay inside the folder, and the layer drawn over a small view.
#include "devices/web/map_tiles.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "model/string_utils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string file = fuzz::InputFile("MapTiles.xml", data, size);
  auto* layer = new TGis_NelpaTilesLayer;
  layer->SetMapDir(ExtractFilePath(file));
  bool read = true;
  try {
    layer->ReadDefinition();
  } catch (const EMapTilesError&) {
    read = false;
  }
  // A well-formed file is read whole; the extent of its levels is never NaN.
  if (read && (layer->FError != 0 || !layer->FRegistered)) std::abort();
  for (int i = 0; i < layer->Count(); ++i) {
    TGis_NelpaTilesMatrix* m = layer->GetTileMatrix(i);
    if (!m) std::abort();
    if (std::isnan(m->GetMaxX()) || std::isnan(m->GetMaxY())) std::abort();
    const std::string name = layer->TileFileName(m, 0, 0);
    if (!name.empty()) {
      const std::string rest = name.substr(layer->GetMapDir().size());
      if (name.compare(0, layer->GetMapDir().size(), layer->GetMapDir()) != 0 ||
          rest.find_first_of("/\\") != std::string::npos || rest.find("..") != std::string::npos)
        std::abort();
    }
  }
  // However many tiles the levels have, a pass looks at no more than the folder holds.
  fuzz::TFuzzDevice device(1000);
  TGis_NelpaTilesLayerInterpret interpret;
  interpret.Reset(&device);
  interpret.SetInput(layer);
  interpret.DoIt();
  interpret.Close();
  interpret.SetDevice(nullptr);
  DestroyElement(layer);
  fuzz::Forget();
  return 0;
}
