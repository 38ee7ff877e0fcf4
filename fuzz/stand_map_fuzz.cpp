// Fuzz target of the stand-map build: the input is one byte of mode (bit 0 clear: the border
// lines and the group areas; set: the border lines and the label points), then the lines'
// ".shp" and ".dbf" and the areas' or points' ".shp" and ".dbf", each but the last after its
// length (four bytes, little-endian). The files are read through the model script into the
// forest-model builder with an empty parcel model to fill, as the import scripts run it; then
// the builder, the models and the layers are freed as the program frees them.
#include "cadastre/parcel_model.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/tests/forest_build_support.h"
#include "fuzz/fuzz_support.h"
#include "geometry/rect_entity.h"
#include "model/typed_values.h"
#include "model/worlds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// The next part of the input: after its length, or the rest when aLast.
std::string nextPart(const uint8_t* data, size_t size, size_t& pos, bool aLast) {
  size_t length = size - pos;
  if (!aLast) {
    if (size - pos < 4) {
      pos = size;
      return {};
    }
    const uint8_t* p = data + pos;
    length = std::min(size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16 | size_t(p[3]) << 24,
                      size - pos - 4);
    pos += 4;
  }
  std::string part(reinterpret_cast<const char*>(data + pos), length);
  pos += length;
  return part;
}

kuv::TStringListElement* dataModel(kuv::TTool* tool, const char* kind, const char* file) {
  auto* list = new kuv::TStringListElement;
  list->AddNameString(kind, file);
  tool->AddElement(list);
  return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  if (size < 1) return 0;
  const bool byPoints = data[0] & 1;
  const char* second = byPoints ? "points" : "areas";
  size_t pos = 1;
  std::string folder;
  for (const std::string& name : {std::string("lines.shp"), std::string("lines.dbf"),
                                  std::string(second) + ".shp", std::string(second) + ".dbf"}) {
    const std::string part = nextPart(data, size, pos, name == std::string(second) + ".dbf");
    const std::string path =
        fuzz::InputFile(name.c_str(), reinterpret_cast<const uint8_t*>(part.data()), part.size());
    folder = std::filesystem::path(path).parent_path().string();
  }
  auto* world = new TWorld;
  SetWorld(world);
  auto* forest = new Tgis_ForestModel;
  auto* parcels = new Tgis_ParcelModel;
  auto* lines = new TRectEntity;
  auto* areas = new TRectEntity;
  TCreateModelFromLayer* reading = nullptr;
  TCreateForestModel* tool = nullptr;
  try {
    if (byPoints) {
      // The borders go into the lines layer first, as the import scripts read them.
      reading = new TCreateModelFromLayer;
      reading->SetDataModel(dataModel(reading, "LIN", "lines.shp"));
      reading->SetDirectory(folder);
      reading->SetLinesLayer(lines);
      reading->DoIt();
    }
    tool = new TCreateForestModel;
    tool->SetDataModel(byPoints ? dataModel(tool, "PNT", "points.shp")
                                : dataModel(tool, "ARE", "areas.shp"));
    if (!byPoints) tool->GetDataModel()->AddNameString("LIN", "lines.shp");
    tool->SetDirectory(folder);
    tool->SetForestModel(forest);
    tool->SetParcelModel(parcels);
    tool->SetLinesLayer(lines);
    tool->SetAreasLayer(areas);
    tool->SetSkupinaGroup(-1);
    tool->SetPorostGroup(-2);
    tool->FCreateByLinesAndPoints = byPoints;
    nameStandMapAttributes(tool);
    TStringListElement* transfer = tool->GetTransferModel();
    transfer->AddNameString("PLOCHA", "FIXEDAREA");
    transfer->AddNameString("KVAL", "FIXEDAREAINDEX");
    transfer->AddNameString("KP", "KATPAR_KOD");
    transfer->AddNameString("DYNAMIC", "POZN");
    tool->DoIt();
  } catch (const ENelpa&) {
  }
  for (TElement* e : std::initializer_list<TElement*>{reading, tool, forest, parcels, lines, areas})
    DestroyElement(e);
  SetWorld(nullptr);
  delete world;
  fuzz::Forget();
  return 0;
}
