// Page-layout rectangle entities and the extent record of a data path.
#include "geometry/page_layout.h"

#include "geometry/tests/geometry_test_support.h"
#include "model/property_access.h"

namespace kuv {
namespace {

using PageLayout = test::GeometryTest;

// The child reaches to 50 while the box ends at 10 and 2. Update must not grow a text box over its
// children, and the reference height must survive as well.
TEST_F(PageLayout, TextBoxUpdateKeepsItsExtent) {
  TText text;
  text.SetByDoubleRect({0, 0, 10, 2});
  text.SetAbsRefY(1);
  auto* child = new TRectEntity;
  child->SetByDoubleRect({0, 0, 50, 50});
  text.AddElement(child);
  text.Update();
  EXPECT_EQ(text.GetMaxX(), 10);
  EXPECT_EQ(text.GetMaxY(), 2);
  EXPECT_EQ(text.GetAbsRefY(), 1);
}

// An envelope is a new element of the same class that carries the extent and the drawing values.
// The caller owns it and deletes it.
TEST_F(PageLayout, EnvelopesCopyTheirDrawingValues) {
  TDrawRectangle frame;
  frame.SetByDoubleRect({1, 1, 2, 2});
  SetPropStringByName(&frame, "PenStyle", "psDash");
  SetPropStringByName(&frame, "PenWidth", "0,5");
  TElement* envelope = frame.CreateEnvelope();
  auto* copy = As<TDrawRectangle>(envelope);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetPropStringByName(copy, "PenStyle"), "psDash");
  EXPECT_EQ(copy->FPenWidth, 0.5);
  EXPECT_EQ(copy->GetMaxX(), 2);
  delete envelope;

  TText text;
  text.SetByDoubleRect({0, 0, 10, 3});
  text.FText = "Lesní správa";
  TElement* textEnvelope = text.CreateEnvelope();
  EXPECT_EQ(As<TText>(textEnvelope)->FText, "Lesní správa");
  EXPECT_EQ(As<TText>(textEnvelope)->GetHeight(), 3);
  delete textEnvelope;
}

// The pen's width of 7 must be ignored: the frame keeps its own 0.002, and so does the envelope
// made from it.
TEST_F(PageLayout, PenAndBrushGiveColourAndStyleButNotTheWidth) {
  TDrawRectangle frame;
  frame.FPenWidth = 0.002;
  frame.SetPen(TPen{0x0000FF, psDashDot, 7});
  frame.SetBrush(TBrush{0x00FF00, bsDiagCross});
  // Colours are published as decimal numbers: 0x0000FF reads as 255, and 0x00FF00 below as 65280.
  EXPECT_EQ(GetPropStringByName(&frame, "PenColor"), "255");
  EXPECT_EQ(GetPropStringByName(&frame, "PenStyle"), "psDashDot");
  EXPECT_EQ(frame.FPenWidth, 0.002);
  EXPECT_EQ(GetPropStringByName(&frame, "BrushColor"), "65280");
  EXPECT_EQ(GetPropStringByName(&frame, "BrushStyle"), "bsDiagCross");

  TElement* envelope = frame.CreateEnvelope();
  auto* copy = As<TDrawRectangle>(envelope);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FPenColor, 0x0000FF);
  EXPECT_EQ(copy->FPenStyle, psDashDot);
  EXPECT_EQ(copy->FPenWidth, 0.002);
  EXPECT_EQ(copy->FBrushColor, 0x00FF00);
  EXPECT_EQ(copy->FBrushStyle, bsDiagCross);
  delete envelope;
}

// The font's size of 72 is not taken over, because the height of a text is the height of its
// extent, here 3.
TEST_F(PageLayout, FontGivesNameColourStyleAndCharsetButKeepsTheExtent) {
  TText text;
  text.SetByDoubleRect({0, 0, 10, 3});
  text.SetAbsRefY(1);
  TFont font;
  font.Name = "Arial";
  font.Color = 0x800000;
  font.Size = 72;
  font.Style = FontStyleBit(fsBold) | FontStyleBit(fsStrikeOut);
  font.Charset = 238;
  text.SetFont(font);
  EXPECT_EQ(GetPropStringByName(&text, "FontName"), "Arial");
  EXPECT_EQ(GetPropStringByName(&text, "Color"), "8388608");
  // The style is a bit set written as a number: bold is bit 0 and strike-out bit 3, so 1 + 8 = 9.
  EXPECT_EQ(GetPropStringByName(&text, "FontStyle"), "9");
  EXPECT_EQ(GetPropStringByName(&text, "Charset"), "238");
  EXPECT_EQ(text.GetHeight(), 3);
  EXPECT_EQ(text.GetAbsRefY(), 1);

  TElement* envelope = text.CreateEnvelope();
  auto* copy = As<TText>(envelope);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FFontName, "Arial");
  EXPECT_EQ(copy->FColor, 0x800000);
  EXPECT_EQ(copy->FFontStyle, font.Style);
  EXPECT_EQ(copy->FCharset, 238);
  EXPECT_EQ(copy->GetHeight(), 3);
  delete envelope;
}

// The marker reads the name from its target each time and does not own it. When the target is
// deleted elsewhere, the marker must drop its pointer, so that asking for the name afterwards
// gives an empty string.
TEST_F(PageLayout, SelectionMarkerForgetsAFreedTarget) {
  TSelectedElement marker;
  EXPECT_EQ(marker.GetSelectName(), "");
  auto* target = new TRectEntity;
  target->SetName("Rám");
  marker.SetSel(target);
  EXPECT_EQ(marker.GetSelectName(), "Rám");
  delete target;
  EXPECT_EQ(marker.GetSel(), nullptr);
  EXPECT_EQ(marker.GetSelectName(), "");
}

TEST_F(PageLayout, PathRecordResetClearsExtentAndKinds) {
  TPathRectInfoElement info;
  info.SetByDoubleRect({0, 0, 1, 1});
  info.FA = info.FR = true;
  // The time is a day count with a fraction: 45352 is the first of March 2024, and 0.4375 of 24
  // hours is 10.5 hours, hence 10:30.
  info.FaTime = 45352.4375;
  EXPECT_EQ(info.GetaTimeString(), "1.3.2024 10:30:00");
  // One call clears the extent, which then counts as not valid, and both flags.
  info.Reset();
  EXPECT_FALSE(info.GetIsValid());
  EXPECT_FALSE(info.FA);
  EXPECT_FALSE(info.FR);
}

} // namespace
} // namespace kuv
