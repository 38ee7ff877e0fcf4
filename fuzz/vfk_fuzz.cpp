// Fuzz target of the cadastre exchange file (VFK): the bytes read by the ISKN builder into a
// parcel model with owners and persons, as a file and, line by line, through its line
// processing; then the lines, links and areas are made from what was read.
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "fuzz/fuzz_support.h"
#include "geometry/composite_geometries.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string path = fuzz::InputFile("input.vfk", data, size);
  for (bool byLine : {false, true}) {
    auto* holder = new TOwnerEntity;
    auto* model = new Tgis_ParcelModel;
    auto* majitele = new Tgis_Majitele;
    auto* lide = new Tgis_People;
    auto* arePar = new TAreaCollection;
    auto* linPar = new TPolyLineCollection;
    auto* linParSlu = new TPolyLineCollection;
    auto* pnt = new TPointCollection;
    for (TElement* e : {static_cast<TElement*>(model), static_cast<TElement*>(majitele),
                        static_cast<TElement*>(lide), static_cast<TElement*>(arePar),
                        static_cast<TElement*>(linPar), static_cast<TElement*>(linParSlu),
                        static_cast<TElement*>(pnt)})
      holder->AddElement(e);
    {
      TCreateParcelModelFromISKN tool;
      tool.SetParcelModel(model);
      tool.SetMajitele(majitele);
      tool.SetLide(lide);
      tool.SetARE_PAR(arePar);
      tool.SetLIN_PAR(linPar);
      tool.SetLIN_PARSLU(linParSlu);
      tool.SetPNT(pnt);
      tool.FWithOutDialog = true;
      tool.FFileName = path;
      if (!byLine) {
        tool.DoIt();
      } else {
        tool.PrepareData();
        const std::string text(reinterpret_cast<const char*>(data), size);
        size_t pos = 0;
        while (pos <= text.size()) {
          size_t end = text.find('\n', pos);
          if (end == std::string::npos) end = text.size();
          tool.ProcessLine(text.substr(pos, end - pos));
          pos = end + 1;
        }
        tool.ProcessAfterRead();
        tool.FinishData();
      }
    }
    delete holder;
  }
  fuzz::Forget();
  return 0;
}
