// Fuzz target of map-sheet templates: the bytes up to a line "[@MSI]" are the template, the
// rest its .MSI side file; the desktop is read and freed. An include names the template
// itself whatever file it gives, so that only the input is read (and refused as a loop).
#include "drawing/desktop.h"
#include "fuzz/fuzz_support.h"
#include "mapsheets/production/template_generator.h"
#include "platform/locale_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find("[@MSI]");
  std::string text(bytes.substr(0, split));
  const std::string msi(split == std::string_view::npos ? std::string_view()
                                                        : bytes.substr(split + 6));
  const std::string templateFile = fuzz::InputFile("sablona.tpl", nullptr, 0);
  // Every line naming a file names the template.
  std::string safe;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (AsciiUpperCase(line).find("FILENAME") != std::string::npos)
      line = "FileName=" + templateFile;
    safe += line + "\n";
    start = end + 1;
  }
  fuzz::InputFile("sablona.tpl", reinterpret_cast<const uint8_t*>(safe.data()), safe.size());
  fuzz::InputFile("sablona.MSI", reinterpret_cast<const uint8_t*>(msi.data()), msi.size());
  auto* generator = new TMSTemplateGenerator;
  generator->SetTemplateFileName(templateFile);
  generator->DoIt();
  DestroyElement(generator->GetOutput());
  DestroyElement(generator);
  fuzz::Forget();
  return 0;
}
