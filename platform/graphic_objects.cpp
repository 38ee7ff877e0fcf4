// The member names of the pen and brush styles.
#include "platform/graphic_objects.h"

namespace kuv {

const std::vector<std::string>& PenStyleNames() {
  static const auto* names = new std::vector<std::string>{
      "psSolid", "psDash",        "psDot",       "psDashDot",  "psDashDotDot",
      "psClear", "psInsideFrame", "psUserStyle", "psAlternate"};
  return *names;
}

const std::vector<std::string>& BrushStyleNames() {
  static const auto* names =
      new std::vector<std::string>{"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                   "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
  return *names;
}

} // namespace kuv
