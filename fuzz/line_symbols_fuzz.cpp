// Fuzz target of the line-symbol file reader: the bytes read as the symbol file, every symbol
// named by a code line read through the library and drawn along polylines with bends, clipped.
#include "drawing/device.h"
#include "drawing/page.h"
#include "fuzz/fuzz_support.h"
#include "geometry/geometry_elements.h"
#include "symbology/glyph_outlines.h"
#include "symbology/line_symbols.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Draws nothing; the symbols still walk their patterns and cuts.
class TFuzzDevice : public kuv::TDevice {
public:
  TFuzzDevice() {
    FPage->SetRect(0, 0, 200, 200);
    FPage->SetResolution(1000, 1000);
    FProjection->ChangeProjection({100, 100}, 100, FPage);
    FProjection->SetVirtualScale(1000);
  }
};

// A stroke font whose glyph of code c runs through a few points derived
// from c, so that glyph elements have outlines to cut.
class TFuzzFont : public kuv::TGlyphOutlineFont {
public:
  bool NovyFontJmenem(const std::string& name) override { return name.size() % 3 != 0; }
  bool VratTahyZnaku(uint8_t kod, std::vector<kuv::TGlyphStroke>& tahy, int32_t& sirka) override {
    tahy.clear();
    for (int i = 0; i < (kod & 7); ++i)
      tahy.push_back({(kod * (i + 1)) % 64 - 32, (kod >> i) % 64 - 20, ((kod >> i) & 1) != 0});
    sirka = kod % 5 == 0 ? 0 : kod % 40;
    return kod != 13;
  }
};

kuv::TGlyphOutlineFont* makeFont() { return new TFuzzFont; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  SetGlyphFontFactory(&makeFont);
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("kuv_line_symbols_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path / "linzn.txt";
  }();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  // The codes of the file's code lines, and 0 (the first symbol).
  std::set<int32_t> codes{0};
  {
    bool ok = false;
    TCteniParametru reader(file.string(), ok);
    bool parametr = false, info = false, posledni = !ok;
    std::string nazev, hodnota;
    while (!posledni && codes.size() < 32) {
      reader.DejRadek(parametr, info, posledni, nazev, hodnota);
      if (parametr && nazev == "KOD") codes.insert(reader.DejLongIntParametr());
    }
  }

  auto* device = new TFuzzDevice;
  auto* library = TLinioveZnacky::CreateAll(file.string());
  library->Device = device;
  const std::vector<std::vector<TDoubleCoord>> shapes{
      {{0, 0}, {13, 0}, {13, 10}, {2, 10}},  // left turns
      {{0, 0}, {10, 0}, {15, -8}, {15, -9}}, // right turns, a short segment
      {{0, 0}, {10, 0}, {0, 0}, {0, 0}},     // turning back, a null segment
      {{-500, -3}, {500, 4}},                // a long line across the window
  };
  std::vector<TPolyLineElement*> lines;
  for (const auto& shape : shapes) {
    auto* line = new TPolyLineElement;
    for (const TDoubleCoord& p : shape) line->AddXY(p.X, p.Y);
    lines.push_back(line);
  }
  for (int32_t code : codes) {
    TLiniovaZnacka* Z = library->VratZnackuDleKodu(code);
    if (!Z) continue;
    for (TPolyLineElement* line : lines) Z->ZobrazLinii(device, 0xFF, line, true, {-2, -2, 12, 9});
  }
  // The same file at another symbol scale.
  device->GetProjection()->SetVirtualScale(5000);
  if (TLiniovaZnacka* Z = library->VratZnackuDleKodu(*codes.rbegin()))
    Z->ZobrazLinii(device, 0xFF, lines[0], true, {-2, -2, 12, 9});
  for (TPolyLineElement* line : lines) delete line;
  delete library;
  delete device;
  SetGlyphFontFactory(nullptr);
  fuzz::Forget();
  return 0;
}
