// Fuzz target of the sheet-file interpreter: the bytes run as a sheet file on a desktop of a
// few named texts, a text block and a group of texts. A line that would run a tool class runs
// the echo probe instead, so that no other tool starts.
#include "drawing/desktop.h"
#include "drawing/text_block.h"
#include "fuzz/fuzz_support.h"
#include "geometry/page_layout.h"
#include "mapsheets/production/sheet_file_interpreter.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "platform/locale_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// The one tool a sheet file may run here: it only reads its input's name.
class TSheetFileEcho : public TTool {
  KUV_CLASS(TSheetFileEcho)
public:
  void DoIt() override {
    if (GetInput()) (void)GetInput()->GetName();
  }
};

KUV_IMPLEMENT_CLASS(TSheetFileEcho, TTool, "SheetFileFuzz") {}

} // namespace kuv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  static const bool registered = [] {
    RegisterElementClass(&TSheetFileEcho::StaticClass());
    return true;
  }();
  (void)registered;
  auto* desktop = new TDesktop;
  for (const char* name : {"Titul", "Meritko", "Nazev"}) {
    auto* text = new TText;
    text->SetName(name);
    text->FText = "?:";
    desktop->AddElement(text);
  }
  auto* block = new TTextBlock;
  block->SetName("Legenda");
  desktop->AddElement(block);
  auto* group = new TOwnerEntity;
  group->SetName("Texty");
  group->AddElement(new TText);
  desktop->AddElement(group);

  // A target that is no child and no property of the desktop names a tool: the echo probe.
  // Lines naming files are left out.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    std::string target, value;
    if (AsciiUpperCase(line).find("FILENAME") != std::string::npos) {
      line.clear(); // no file of the disk is read
    } else if (SplitNameValue(line, target, value)) {
      const size_t cut = target.find_first_of("().:");
      const bool child = cut != std::string::npos && target[cut] == '.';
      if (!child && GetPropIndexByName(desktop, target.substr(0, cut)) < 0)
        line = "TSheetFileEcho=" + value;
    }
    lines += line + "\n";
    start = end + 1;
  }
  const std::string file =
      fuzz::InputFile("list.M3C", reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
  TMSCInterpret* interpret = TMSCInterpret::CreateAll(file);
  interpret->SetInput(desktop);
  interpret->DoIt();
  DestroyElement(interpret);
  delete desktop;
  fuzz::Forget();
  return 0;
}
