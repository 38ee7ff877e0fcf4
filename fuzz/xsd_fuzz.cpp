// Fuzz target of the schema loader: a schema (which may include itself) read into a document
// model whose attribute declarations then test a few values.
#include "exchange/dtd_model.h"
#include "exchange/xsd_load.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string file = fuzz::InputFile("input.xsd", data, size);
  TElement* output = nullptr;
  try {
    TXSDLoad loader;
    loader.SetFileName(file);
    loader.DoIt();
    output = loader.GetOutput();
    if (auto* model = As<TDTDModel>(output)) {
      TDTDElements* all = model->GetDTDElements();
      for (int i = 0; i < all->Count(); ++i) {
        auto* d = As<TDTDModelElement>(all->At(i));
        if (!d || d->GetNoAttributes()) continue;
        Txs_Attributes* attributes = d->GetAttributes();
        for (int j = 0; j < attributes->Count(); ++j)
          for (const char* value : {"", "123", "ANO", "2024-01-05", "-1,5"}) {
            std::string errors;
            if (auto* a = attributes->GetAttribute(j)) a->CheckRestriction(value, errors);
          }
      }
    }
  } catch (const ENelpa&) {
  }
  DestroyElement(output);
  fuzz::Forget();
  return 0;
}
