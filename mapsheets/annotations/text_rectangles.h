// Fitting the rectangles of DireD texts to the text as the stroke font draws it.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TBGIFont;
class TBGIText;
class TDevice;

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
// back into the text. Nothing happens without a device (whose projection
// gives the scale of sizes on paper). The font and its settings live for
// one DoIt.
class TCheckDiredTextRectangle : public TTool {
  KUV_CLASS(TCheckDiredTextRectangle)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TDevice* GetDevice() const;
  void SetDevice(TDevice* value);

  std::string FComment;
  bool FInfoByDruh = false;

private:
  TElementRef<TDevice> FDevice;
};

void RegisterTextRectangleClasses();

} // namespace kuv
