// The renderer of text annotations: map labels of the data drawn in the stroke font, with their
// leader segments.
#pragma once

#include "symbology/dired_interprets.h"

#include <string_view>

namespace kuv {

class TBGIFont;
class TBGIText;

// The layout of a label's text, the one rule of the renderer, the tools that
// make and check labels and the label editor: the kind, the start point
// (x, y), the direction, the attributes exactly {OkT, T30}, the code page
// Latin 2 and the sentence (the UTF-8 text as Windows-1250 bytes, its letters
// turned into CP852) go into the settings, the font takes them and applies
// the style of the kind. With measure the box of the text is computed into
// the settings' rectangle.
void LayoutAnnotationText(TBGIFont& font, TBGIText& info, int32_t kind, double x, double y,
                          double angle, std::string_view text, bool measure);

// Draws each visible text annotation whose rectangle meets the view: its
// text laid out in the text style of its kind (its own Style above 0, else
// its layer's), from its reference point in the direction of its Angle, and
// its leader segments unless the layer is NoGeometry. The annotation
// classes belong to a library above this one: they are reached by
// registered class name and their fields by property name.
class TGeometryTextAnnotationInterpret : public TInterpretTopTextu {
  KUV_CLASS(TGeometryTextAnnotationInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
};

void RegisterAnnotationInterpretClasses();

} // namespace kuv
