// Fitting the rectangles of DireD texts to the text as the stroke font draws it.
#pragma once

#include "mapsheets/annotations/annotation_tools.h"

#include "platform/code_pages.h"

#include <string>

namespace kuv {

class TBGIFont;
class TBGIText;
class TDevice;
class TDiredTextElement;

// The settings of a DireD text: its kind, colour, symbol, font, sizes,
// direction, slope, spacing, attributes, text mode and start point, and its
// text (a text of the Windows code page as CP852 in Latin 2, others as stored).
void DescribeDiredText(TBGIText& info, TElement* text);

// A new DireD text of measured settings: a text geometry holding the text,
// the settings' box as its extent and the start point as its reference
// point, and the settings' kind, attributes, colour, symbol, text mode,
// direction, font, start point, height, width coefficient, slope and
// spacing, in the code page given.
TDiredTextElement* DiredTextOfSettings(TBGIText& info, const std::string& text, TCodePage codePage);

// Measures a DireD text with the font: the settings take the text's own
// (a text of the Windows code page as CP852 in Latin 2, others as stored);
// with infoByDruh the style of its kind is applied and written back into
// the text (with colorByDruh its colour too); the geometry takes the box
// around the lettering and the start point as its reference point. False
// when the text has no geometry.
bool MeasureDiredText(TBGIFont& font, TBGIText& info, TElement* text, bool infoByDruh,
                      bool colorByDruh);

// A tool made by scripts and importers: Input is a DireD text or an entity
// of them; each text's geometry takes the box around its lettering as its
// rectangle and the start point as its reference point. With InfoByDruh the
// text style of the text's kind is applied first and its settings written
// back into the text (with ColorByDruh its colour too). Texts are measured
// only with a device (whose projection gives the scale of sizes on paper).
class TCheckDiredTextRectangle : public TBGIFTool {
  KUV_CLASS(TCheckDiredTextRectangle)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  void SetInfoByDruh(bool value) { FInfoByDruh = value; }
  // Measures one DireD text; false without a geometry or a device.
  bool CHeckRectangle(TElement* text);

  bool FInfoByDruh = false;
  bool FColorByDruh = false;
};

void RegisterTextRectangleClasses();

} // namespace kuv
