// Point symbols taken out of DireD line features.
#include "processing/lines/line_symbols.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kuv {
namespace {

// Checks that each line feature with a nonzero symbol yields one point feature at the middle of
// its line, turned a quarter from it. symbolLine() builds the input, and the test runs the tool
// first with its own output list and then with a given one.
TDiredLineElement* symbolLine(double x0, double y0, double x1, double y1, int symbol, int barva) {
  auto* line = new TPolyLineElement;
  line->AddXY(x0, y0);
  line->AddXY(x1, y1);
  line->CalculateLabelProps();
  auto* feature = new TDiredLineElement;
  feature->SetGeometry(line);
  feature->FSymbol = static_cast<int16_t>(symbol);
  feature->FBarva = static_cast<int16_t>(barva);
  // This value and FDruh below must not reach the point, whose FZnacka comes from FSymbol and
  // whose FDruh comes from the tool's group.
  feature->FZnacka = 99;
  feature->FDruh = 3;
  return feature;
}

TEST(ExtractSymbolsFromLines, OnePointPerLineWithASymbol) {
  RegisterProcessingClasses();
  TPolyLineCollection layer;
  TDiredLineElement* first = symbolLine(0, 0, 10, 0, 4, 6);
  TDiredLineElement* third = symbolLine(20, 20, 30, 30, 12, 2);
  layer.AddElement(first);
  layer.AddElement(symbolLine(0, 0, 0, 10, 0, 6)); // no symbol
  layer.AddElement(third);
  // It carries a symbol, so only its type can keep it out of the result.
  auto* point = new TDiredPointElement;
  point->FSymbol = 5; // not a line
  layer.AddElement(point);
  TExtractSymbolsFromLines tool;
  tool.SetGroup(7);
  tool.SetInput(&layer);
  tool.DoIt();
  auto* output = As<TPointCollection>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->IsMyOwner(&tool));
  ASSERT_EQ(output->Count(), 2);
  // The middle of (0, 0) to (10, 0) is (5, 0), and that of (20, 20) to (30, 30) is (25, 25).
  struct Expected {
    double x, y, angle;
    int znacka, barva;
  };
  // The angle across the line: the line's own angle and a quarter turn.
  const Expected expected[] = {{5, 0, first->GetGeometry()->GetAngle() + M_PI / 2, 4, 6},
                               {25, 25, third->GetGeometry()->GetAngle() + M_PI / 2, 12, 2}};
  for (int i = 0; i < 2; ++i) {
    auto* symbol = As<TDiredPointElement>(output->At(i));
    ASSERT_NE(symbol, nullptr);
    auto* geometry = As<TPointElement>(symbol->GetGeometry());
    ASSERT_NE(geometry, nullptr);
    EXPECT_NEAR(geometry->GetX(), expected[i].x, 1e-9);
    EXPECT_NEAR(geometry->GetY(), expected[i].y, 1e-9);
    EXPECT_NEAR(geometry->GetAngle(), expected[i].angle, 1e-12);
    EXPECT_EQ(symbol->FZnacka, expected[i].znacka);
    EXPECT_EQ(symbol->FBarva, expected[i].barva);
    EXPECT_EQ(symbol->FDruh, 7);
  }
  // The list's own rectangle must cover the new points.
  EXPECT_NEAR(output->GetMinX(), 5, 1e-9);
  EXPECT_NEAR(output->GetMaxY(), 25, 1e-9);
  // Into a given output, again.
  TPointCollection given;
  TExtractSymbolsFromLines again;
  again.SetInput(&layer);
  again.SetOutput(&given);
  again.DoIt();
  EXPECT_EQ(given.Count(), 2);
  // A given output stays outside the tool, which holds nothing itself.
  EXPECT_EQ(again.Count(), 0);
}

} // namespace
} // namespace kuv
