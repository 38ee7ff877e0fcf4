// Pens, brushes and fonts: the style names that stored files and scripts use.
#include "platform/graphic_objects.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace kuv {
namespace {

TEST(GraphicObjects, StyleNamesStandAtTheOrdinalsOfTheirMembers) {
  const std::pair<TPenStyle, const char*> pens[] = {{psSolid, "psSolid"},
                                                    {psDash, "psDash"},
                                                    {psDot, "psDot"},
                                                    {psDashDot, "psDashDot"},
                                                    {psDashDotDot, "psDashDotDot"},
                                                    {psClear, "psClear"},
                                                    {psInsideFrame, "psInsideFrame"},
                                                    {psUserStyle, "psUserStyle"},
                                                    {psAlternate, "psAlternate"}};
  ASSERT_EQ(PenStyleNames().size(), std::size(pens));
  for (const auto& [style, name] : pens) EXPECT_EQ(PenStyleNames()[style], name);

  const std::pair<TBrushStyle, const char*> brushes[] = {
      {bsSolid, "bsSolid"},       {bsClear, "bsClear"},         {bsHorizontal, "bsHorizontal"},
      {bsVertical, "bsVertical"}, {bsFDiagonal, "bsFDiagonal"}, {bsBDiagonal, "bsBDiagonal"},
      {bsCross, "bsCross"},       {bsDiagCross, "bsDiagCross"}};
  ASSERT_EQ(BrushStyleNames().size(), std::size(brushes));
  for (const auto& [style, name] : brushes) EXPECT_EQ(BrushStyleNames()[style], name);
}

} // namespace
} // namespace kuv
