// Pens, brushes and fonts: the style names that stored files and scripts use.
#include "platform/graphic_objects.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace kuv {
namespace {

// Uses enum members as indexes into the tables of pen style, brush style and pen mode names, and
// checks how colour values reduce to plain RGB numbers. Each pair couples a member with its
// spelling, so a reordered enum or table shows as a mismatch at that index. A table's size is
// asserted before it is indexed, because an ordinal past the end of a shorter table would read
// outside it.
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

TEST(GraphicObjects, PenModeNamesStandAtTheirOrdinals) {
  const std::pair<TPenMode, const char*> modes[] = {{pmBlack, "pmBlack"},
                                                    {pmNot, "pmNot"},
                                                    {pmCopy, "pmCopy"},
                                                    {pmXor, "pmXor"},
                                                    {pmNotXor, "pmNotXor"}};
  // Five of the sixteen modes are spelled out below, so this count is what notices a mode added or
  // lost among the rest.
  ASSERT_EQ(PenModeNames().size(), 16u);
  for (const auto& [mode, name] : modes) EXPECT_EQ(PenModeNames()[mode], name);
  EXPECT_EQ(TPen{}.Mode, pmCopy);
}

TEST(GraphicObjects, SystemColoursTurnIntoPlainColours) {
  // A plain colour loses its top byte, as 0x7F123456 gives 0x123456. The last case is a system
  // colour in raw form, top bit set and index 0x18, and gives the same value as clInfoBk. An index
  // without a colour of its own, here 200, gives black.
  const std::pair<TColor, TColor> cases[] = {
      {clRed, 0x0000FF},           {0x7F123456, 0x123456},
      {clWindow, clWhite},         {clWindowText, clBlack},
      {clBtnFace, 0xF0F0F0},       {clInfoBk, 0xE1FFFF},
      {SystemColor(200), clBlack}, {clNone, clWhite},
      {clDefault, clBlack},        {static_cast<TColor>(0x80000018), 0xE1FFFF}};
  for (const auto& [color, rgb] : cases) EXPECT_EQ(ColorToRGB(color), rgb) << std::hex << color;
  // The top bit marks a system colour, which makes the signed value negative.
  EXPECT_LT(clBtnFace, 0);
  // Red sits in the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x030201.
  EXPECT_EQ(RGB(1, 2, 3), 0x030201);
  EXPECT_EQ(GetRValue(0x030201), 1);
  EXPECT_EQ(GetGValue(0x030201), 2);
  EXPECT_EQ(GetBValue(0x030201), 3);
}

} // namespace
} // namespace kuv
