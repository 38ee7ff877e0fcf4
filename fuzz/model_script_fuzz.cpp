// Fuzz target of the model-script lines: the text read line by line into a model script, its
// relative patterns matched against a small folder index, the lines written back and read
// again, and the model built from what names no files (element layers and index records).
#include "exchange/dynamic_model.h"
#include "exchange/model_scripts.h"
#include "fuzz/fuzz_support.h"
#include "geometry/page_layout.h"
#include "model/typed_values.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // A folder index of three records in two groups.
  auto* index = new TOwnerEntity;
  for (const char* group : {"SHP", "BLK"}) {
    auto* records = new TOwnerEntity;
    records->SetName(group);
    index->AddElement(records);
    for (const char* name : {"D:\\MAPA\\A\\X.", "D:\\MAPA\\Y.", "D:\\MAPA\\A\\B\\Z."}) {
      auto* record = new TPathRectInfoElement;
      record->SetName(std::string(name) + group);
      record->FPath = "\\nowhere\\" + record->GetName();
      records->AddElement(record);
    }
  }

  auto* creator = new TModelScriptCreator;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    creator->SetNextLayer(std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  if (TModelScript* script = creator->GetModelScript()) {
    for (int i = 0; i < script->Count(); ++i)
      if (auto* layer = As<TLayerScript>(script->At(i)))
        if (!IsAbsolutePath(layer->GetDescription())) layer->FillWildNames("D:\\MAPA\\", index);
    const std::vector<std::string> lines = ModelScriptLines(script);
    auto* again = new TModelScriptCreator;
    for (const std::string& line : lines) again->SetNextLayer(line);
    if (ModelScriptLines(again->GetModelScript()) != lines) __builtin_trap();
    DestroyElement(again->GetModelScript());
    DestroyElement(again);

    auto* builder = new TModelByScriptCreator;
    builder->SetInput(script);
    builder->DoIt();
    DestroyElement(builder->GetOutput());
    DestroyElement(builder);
    DestroyElement(script);
  }
  DestroyElement(creator);
  DestroyElement(index);
  fuzz::Forget();
  return 0;
}
