// The renderer of text annotations: map labels of the data drawn in the stroke font, with their
// leader segments.
#pragma once

#include "symbology/dired_interprets.h"

namespace kuv {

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
