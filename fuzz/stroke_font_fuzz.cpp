// Fuzz target of the stroke-font reader: the bytes read as a text font and as a symbol font,
// every character code drawn and measured in each size mode, slanted and turned, and every
// glyph painted as a point symbol.
#include "drawing/device.h"
#include "drawing/page.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "geometry/geometry_elements.h"
#include "model/string_utils.h"
#include "platform/process_switches.h"
#include "symbology/point_symbols.h"
#include "symbology/stroke_font.h"
#include "symbology/symbol_files.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The stream is a temporary, so it closes at the end of the statement and the bytes are in the
// file before a reader opens it. A file left by the previous input is replaced whole.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  // Made once per process and named by its process id, so that fuzzers running side by side do not
  // overwrite each other's fonts. The list stays the same; only the two font files change with
  // each input.
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("kuv_stroke_font_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    writeFile(path / "Fonty.txt",
              "1 sym.chr M 3.5 0.25\r\n2 sym.chr D 1 0.1\r\n3 sym.chr S 10 0\r\n");
    return path;
  }();
  SetRootFolder(folder.string() + "/");
  SetSymbolsFolder("");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writeFile(folder / "Simp.CHR", bytes);
  // The symbol font carries the signature whatever the input's first bytes.
  std::string symbol = bytes;
  // Four bytes replace four, so the length and everything after them stay as in the input; a
  // shorter input is left as it is.
  if (symbol.size() >= 4) symbol.replace(0, 4, std::string("PK\x08\x08", 4));
  writeFile(folder / "sym.chr", symbol);

  std::string all(256, '\0');
  for (int c = 0; c < 256; ++c) all[static_cast<size_t>(c)] = static_cast<char>(c);
  auto* device = new fuzz::TFuzzDevice(5000);
  auto* font = new TBGIFont;
  font->SetDevice(device);
  auto* text = new TBGIText;
  font->SetTextInfo(text);
  font->SetFreeTextInfo(true);
  text->SetVeta(all);
  text->KoefSirky = 1.5;
  text->Rozestupy = 0.5;
  text->Vyska = 10;
  text->Smer = 0.5;
  text->Sklon = 0.3;
  // Six passes, three modes by two attribute sets, all changing the one text object the font
  // already holds.
  for (uint8_t mode = 0; mode < 3; ++mode)
    for (TTextAtrib atributy : {TTextAtrib{0}, TTextAtrib{T30}}) {
      text->RezimTextu = mode;
      text->Atributy = atributy;
      font->ZobrazText();
      font->CalculateOpsanyObdelnik();
      font->ZaklSirkaTextu(all);
    }
  font->VratVektory();
  font->NastavVyskuTextuVMetrech(3);
  delete font;

  TDireDSymbols* symbols = TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"));
  symbols->SetDevice(device);
  auto* point = new TPointElement;
  point->SetAngle(1);
  TDoubleRect box;
  // Each character code goes to all three calls under a different thousand: 1065 is painted, 2065
  // interpreted and 3065 measured. The thousands match the numbers that open the lines of
  // Fonty.txt.
  for (int32_t code = 1000; code < 1256; ++code) {
    symbols->PaintSymbol(0, 0, 0.25, 0, code);
    symbols->InterpretSymbol(point, code + 1000);
    symbols->OpsanyObdelnik(point, code + 2000, box);
  }
  delete point;
  delete symbols;
  // The font and the symbols were both given this device, so it goes after them.
  delete device;
  fuzz::Forget();
  return 0;
}
