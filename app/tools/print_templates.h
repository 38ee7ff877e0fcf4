// The page templates of the default root: A4 and A3 desktops with a frame, a map view, a scale
// text, a legend table and a title block, written by kuvsablony into app/default_root.
#pragma once

#include <string>
#include <vector>

namespace kuv {

class TDesktop;

// One page template: its file name in the template folder and its paper
// extent in millimetres (the printable part of the sheet).
struct TPrintTemplate {
  std::string FileName;
  double WidthMm = 0;
  double HeightMm = 0;
};

// The templates of the default root, in the order they are written.
const std::vector<TPrintTemplate>& PrintTemplates();

// A new desktop of the template; the caller frees it. Its elements are
// found by name: "RAMEC" (the frame), "MAPA" (the view, scale 1:5000),
// "MERITKO" (the scale text), "LEGENDA" (the legend table), "NAZEV" and
// "POPIS" (the title block's texts) and "RAZITKO" (its frame).
TDesktop* MakePrintTemplate(const TPrintTemplate& spec);

// Writes every template into the folder; false when one cannot be written.
bool WritePrintTemplates(const std::string& folder);

} // namespace kuv
