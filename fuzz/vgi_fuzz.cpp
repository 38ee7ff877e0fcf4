// Fuzz target of the cadastral map exchange file: the bytes read as a file in both layouts into
// a fresh parcel model, and the object layout's parcels finished.
#include "cadastre/dkm_import.h"
#include "cadastre/parcel_model.h"
#include "fuzz/fuzz_support.h"
#include "geometry/features.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  for (bool objects : {true, false}) {
    // The extension selects the layout.
    const std::string path = fuzz::InputFile(objects ? "input.vgi" : "input.vkm", data, size);
    TOwnerEntity keep;
    auto* model = new Tgis_ParcelModel;
    auto* areas = new TAreaCollection;
    auto* lines = new TPolyLineCollection;
    auto* tool = new TCreateParcelModelFromDKM;
    for (TElement* e : {static_cast<TElement*>(model), static_cast<TElement*>(areas),
                        static_cast<TElement*>(lines), static_cast<TElement*>(tool)})
      keep.AddElement(e);
    tool->SetParcelModel(model);
    tool->SetARE_PAR(areas);
    tool->SetLIN_PAR(lines);
    tool->FFileName = path;
    tool->FVGI = objects;
    tool->CHeckProperties();
    tool->OpenFile();
    tool->ReadData();
    if (objects) tool->CreateParcels();
    keep.FreeAll();
  }
  fuzz::Forget();
  return 0;
}
