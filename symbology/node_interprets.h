// Renderers that mark topology nodes for inspection: a small triangle at the node and the
// number of its branches beside it.
#pragma once

#include "drawing/interpret.h"

#include <cstdint>
#include <string>

namespace kuv {

class TNode;

// Draws the nodes met in its input (and nothing inside them): a red triangle of 5 page units
// round the node and its branch count in size 8 at the upper right corner.
class TNodeInterpret : public TRectInterpret {
  KUV_CLASS(TNodeInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;

protected:
  // The triangle in the pen colour given and the text in the font size given.
  void drawNode(TNode* node, int32_t color, int32_t fontSize, const std::string& text);
};

// As TNodeInterpret, coloured by the node's name read as a number: red for 0
// (or a name that is no number), fuchsia for 3, lime otherwise; the count
// follows a space in size 10, marked " *" for 2 and " !" for 3.
class TNodeInterpretEx : public TNodeInterpret {
  KUV_CLASS(TNodeInterpretEx)
public:
  void Process(TElement* element) override;
};

void RegisterNodeInterpretClasses();

} // namespace kuv
