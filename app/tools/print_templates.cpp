// The page templates of the default root.
#include "app/tools/print_templates.h"

#include "drawing/desktop.h"
#include "drawing/text_block.h"
#include "geometry/coordinates.h"
#include "geometry/page_layout.h"
#include "model/store_tools.h"
#include "platform/graphic_objects.h"

#include <exception>

namespace kuv {

namespace {

// Lengths on the page are in metres, so a value in millimetres is multiplied by this: 5 mm becomes
// 0.005.
constexpr double kMm = 0.001;
// The inner margin of the frame and the height of the strip under the map.
constexpr double kMargin = 5 * kMm;
constexpr double kStrip = 40 * kMm;
constexpr double kTitleWidth = 80 * kMm;
constexpr const char* kFont = "DejaVu Sans";

TDoubleRect mmRect(double minX, double minY, double maxX, double maxY) {
  return {minX * kMm, minY * kMm, maxX * kMm, maxY * kMm};
}

TDrawRectangle* frame(TDesktop* desktop, const std::string& name, const TDoubleRect& rect,
                      double penWidth) {
  auto* r = new TDrawRectangle;
  r->SetName(name);
  r->SetByDoubleRect(rect);
  r->FPenColor = clBlack;
  r->FPenStyle = psSolid;
  r->FPenWidth = penWidth;
  r->FBrushColor = clWhite;
  // The clear brush leaves the inside unfilled, so the frame draws as an outline whatever the
  // brush colour says.
  r->FBrushStyle = bsClear;
  desktop->AddElement(r);
  return r;
}

// A text whose top-left corner is (x, top) and whose characters are
// height high (all in millimetres).
TText* text(TDesktop* desktop, const std::string& name, const std::string& value, double x,
            double top, double height, bool bold = false) {
  auto* t = new TText;
  t->SetName(name);
  // The rectangle is 1 mm wide however long the text is; its top edge and its height place and
  // size the characters.
  t->SetByDoubleRect(mmRect(x, top - height, x + 1, top));
  t->FText = value;
  t->FColor = clBlack;
  t->FFontName = kFont;
  t->FFontStyle = bold ? TFontStyles(1u << fsBold) : TFontStyles(0);
  desktop->AddElement(t);
  return t;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<TPrintTemplate>& PrintTemplates() {
  // The sheet less 10 mm on every side, which every printer can print.
  static const std::vector<TPrintTemplate> all{
      {"A4_na_vysku.nel", 190, 277},
      {"A4_na_sirku.nel", 277, 190},
      {"A3_na_vysku.nel", 277, 400},
      {"A3_na_sirku.nel", 400, 277},
  };
  return all;
}

// Lays out one page from the bottom-left corner, y upwards, and returns a new desktop that the
// caller must delete.
TDesktop* MakePrintTemplate(const TPrintTemplate& spec) {
  const double w = spec.WidthMm, h = spec.HeightMm;
  // Back to plain millimetres (5, 40 and 80), because mmRect and text multiply by kMm themselves.
  const double m = kMargin / kMm, strip = kStrip / kMm, title = kTitleWidth / kMm;
  auto* desktop = new TDesktop;
  // The name is the file name up to its first dot: "A4_na_vysku.nel" gives "A4_na_vysku".
  desktop->SetName(spec.FileName.substr(0, spec.FileName.find('.')));
  desktop->SetByDoubleRect(mmRect(0, 0, w, h));

  frame(desktop, "RAMEC", mmRect(0, 0, w, h), 0.5 * kMm);

  auto* view = new TView;
  view->SetName("MAPA");
  // On the 190 x 277 sheet this spans 5 to 185 across and 40 to 272 up, so 180 x 232 mm.
  view->SetByDoubleRect(mmRect(m, strip, w - m, h - m));
  view->FPenColor = clBlack;
  view->FPenStyle = psSolid;
  view->FPenWidth = 0.3 * kMm;
  // The MERITKO text below spells this scale out as a fixed string, so change both together.
  view->SetScale(5000);
  desktop->AddElement(view);

  // The title block at the right of the strip.
  const double x = w - m - title;
  // On the 190 mm wide sheet x is 190 - 5 - 80 = 105, so the block spans 105 to 185 across and 5
  // to 35 up.
  frame(desktop, "RAZITKO", mmRect(x, m, w - m, strip - m), 0.3 * kMm);
  text(desktop, "NAZEV", "Mapa", x + 3, strip - m - 3, 5, true);
  text(desktop, "POPIS", "Zpracováno programem KUV", x + 3, strip - m - 12, 3);
  text(desktop, "MERITKO", "Měřítko 1:5000", x + 3, m + 9, 4, true);

  // The legend at the left of the strip.
  text(desktop, "LEGENDA_NADPIS", "Legenda", m, strip - m, 3.5, true);
  auto* legend = new TGeometryElementTable;
  legend->SetName("LEGENDA");
  // The 4.5 mm leaves room for the 3.5 mm heading and a 1 mm gap.
  legend->SetByDoubleRect(mmRect(m, m, x - m, strip - m - 4.5));
  legend->FColor = clBlack;
  legend->FFontName = kFont;
  legend->FTextHeight = 2.5 * kMm;
  legend->FImageWidth = 8 * kMm;
  legend->FImageHeight = 4 * kMm;
  legend->FImageScale = 2000;
  legend->FImageVirtualScale = 5000;
  legend->FMargins = 1 * kMm;
  legend->FProperty1 = "Druh";
  legend->FSortBy1 = "Druh";
  desktop->AddElement(legend);
  return desktop;
}

// A template that fails with a standard exception turns the result false, but the remaining ones
// are still written.
bool WritePrintTemplates(const std::string& folder) {
  bool written = true;
  for (const TPrintTemplate& spec : PrintTemplates()) {
    TDesktop* desktop = MakePrintTemplate(spec);
    TSave* saver = TSave::CreateAll(folder + "/" + spec.FileName);
    saver->SetInput(desktop);
    try {
      saver->DoIt();
    } catch (const std::exception&) {
      written = false;
    }
    // The saver goes first, since the desktop is its input.
    delete saver;
    delete desktop;
  }
  return written;
}

} // namespace kuv
