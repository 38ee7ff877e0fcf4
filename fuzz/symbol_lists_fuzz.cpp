// Fuzz target of the readers of the symbol list and the text styles: the bytes read as both
// files, every entry's symbols painted and every style applied to a text that is drawn.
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
#include "symbology/tests/stroke_font_writer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Each input rewrites both list files in a per-process folder, while the fonts they may name are
// written only once. The root folder must be set and the files written before the symbols and the
// font are created, because those load from there. One device serves both halves: the symbol
// entries first, then the text styles.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  // Built on the first call and kept for the process; the process id in the name keeps parallel
  // runs from overwriting each other's files.
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("kuv_symbol_lists_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    // One font that every list entry and style may name.
    test::TFontDef font;
    font.First = 32;
    font.Count = 224;
    // The counter is an int because a uint8_t would wrap at 255 and never end the loop; 32 to 255
    // gives the 224 glyphs declared above.
    for (int c = 32; c < 256; ++c)
      font.Glyphs[static_cast<uint8_t>(c)] = {6, {{0, 0, false}, {3, 10, true}, {6, 0, true}}};
    const std::string bytes = test::StrokeFontBytes(font);
    for (const char* name : {"Simp.CHR", "Goth.CHR", "Bold.CHR", "a.chr", "sym.chr"})
      test::WriteFile((path / name).string(), bytes);
    return path;
  }();
  SetRootFolder(folder.string() + "/");
  SetSymbolsFolder("");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  test::WriteFile((folder / "Fonty.txt").string(), bytes);
  test::WriteFile((folder / "Styly.txt").string(), bytes);

  auto* device = new fuzz::TFuzzDevice(5000);
  TDireDSymbols* symbols = TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"));
  symbols->SetDevice(device);
  auto* point = new TPointElement;
  for (int i = 0; i < symbols->Count() && i < 64; ++i)
    if (auto* entry = As<TBGIFontFile>(symbols->Get(i))) {
      // Widened to 64 bits before multiplying: entry 3 gives 3065, while 2147484 gives 2147484065,
      // beyond int32_t, and is skipped.
      const int64_t code = int64_t{entry->FNumber} * 1000 + 65;
      if (code > INT32_MAX) continue;
      symbols->PaintSymbol(0, 0, 0, 0, static_cast<int32_t>(code));
      symbols->InterpretSymbol(point, static_cast<int32_t>(code));
    }
  delete point;
  delete symbols;

  auto* font = new TBGIFont;
  font->SetDevice(device);
  auto* text = new TBGIText;
  font->SetTextInfo(text);
  font->SetFreeTextInfo(true);
  text->SetVeta("Les 12");
  text->Atributy = T30;
  TTextStyles* styles = font->GetTextStyles();
  for (int i = 0; i < styles->Count() && i < 64; ++i)
    if (auto* style = As<TStrokeTextStyle>(styles->Get(i))) {
      text->Druh = static_cast<int16_t>(style->Druh);
      font->ZobrazText();
      font->CalculateOpsanyObdelnik();
    }
  delete font;
  // Freed last, since the symbols and the font were both given this pointer.
  delete device;
  fuzz::Forget();
  return 0;
}
