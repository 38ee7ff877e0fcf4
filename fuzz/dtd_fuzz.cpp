// Fuzz target of the DTD text parser: a template read into a document model whose attributes
// are then tested and which is written out again.
#include "exchange/dtd_model.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string file = fuzz::InputFile("input.dtd", data, size);
  auto* model = new TDTDModel;
  try {
    model->LoadFromFile(file);
    TDTDElements* all = model->GetDTDElements();
    for (int i = 0; i < all->Count(); ++i) {
      auto* d = As<TDTDModelElement>(all->At(i));
      if (!d || d->GetNoAttributes()) continue;
      Txs_Attributes* attributes = d->GetAttributes();
      for (int j = 0; j < attributes->Count(); ++j) {
        std::string errors;
        if (auto* a = attributes->GetAttribute(j)) a->CheckRestriction("value", errors);
      }
      d->FindDTDElement(d->GetName());
    }
    model->SaveToFile(file + ".out");
  } catch (const ENelpa&) {
  }
  DestroyElement(model);
  fuzz::Forget();
  return 0;
}
