// Fuzz target of the SMO sheet list: the bytes read as MAPLSMO.TXT into an index, then the
// names and sheets of a few points asked, the detail of an area made and the index freed.
#include "fuzz/fuzz_support.h"
#include "geometry/coordinate_systems.h"
#include "mapsheets/sheets/smo_index.h"
#include "model/worlds.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  static TWCSWorld* world = [] {
    auto* w = new TWCSWorld;
    SetWorld(w);
    return w;
  }();
  (void)world;
  const std::string file = fuzz::InputFile("MAPLSMO.TXT", data, size);
  auto* smo = new TSMO;
  try {
    smo->Create_SMO_50_ByScript(file);
  } catch (const std::exception&) {
    // A bad line ends the reading; the sheets before it stay.
  }
  // A few sheets at most get their detail, so that an input stays quick.
  for (int c = 0; c < smo->GetColumnCount() && c < 2; ++c)
    if (TSpaces* column = smo->GetColumn(c))
      for (int r = 0; r < column->Count() && r < 2; ++r)
        if (auto* sheet = As<TSMO_50>(column->GetSpace(r))) {
          const double x = sheet->GetMinX() + 1234.5, y = sheet->GetMinY() + 987.25;
          std::string n50, n25, n10, n5, n2;
          smo->GetSMONamesByCoord(x, y, n50, n25, n10, n5, n2);
          for (double scale : {50000, 25000, 10000, 5000, 2000})
            (void)smo->GetNameOfScale(scale, x, y, true);
          auto* area = new TRectEntity;
          area->SetByDoubleRect({x - 3000, y - 3000, x + 3000, y + 3000});
          smo->SetCreate5DetailByEntity(area);
          delete area;
          (void)smo->GetSMO_5(x, y);
          (void)smo->Get_SMO_50_ByName(sheet->GetName());
        }
  delete smo;
  fuzz::Forget();
  return 0;
}
