// The SMO sheet renderer: the colour of each series, the scales at which names are written, and
// the walk through the sheets below a sheet.
#include "symbology/smo_interpret.h"

#include "app/all_classes.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "model/class_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A page of 1000 x 1000 pixels at 4000 pixels a metre centred on the sheet.
class TSheetDevice : public TDevice {
public:
  // The page has to be set up before the projection is computed from it. It covers a quarter of a
  // metre of paper: 25 km at 1:100 000 and 500 km at 1:2 000 000, so the 5 x 4 km sheet always
  // fits.
  explicit TSheetDevice(double scale) {
    FPage->SetRect(0, 0, 1000, 1000);
    FPage->SetResolution(4000, 4000);
    FProjection->ChangeProjection({2500, 2000}, scale, FPage);
  }
  // Hands out the device's own pen, so changes made through the pointer show in the next recorded
  // rectangle.
  TPen* GetPen() override { return &pen; }
  TBrush* GetBrush() override { return &brush; }
  TFont* GetFont() override { return &font; }
  void SetPen(const TPen& value) override { pen = value; }
  void SetBrush(const TBrush& value) override { brush = value; }
  void SetFont(const TFont& value) override { font = value; }
  // Records the pen colour and whether the brush is clear along with the corners, so one string
  // comparison covers the drawing state too.
  void Rectangle(double X1, double Y1, double X2, double Y2) override {
    char text[96];
    std::snprintf(text, sizeof text, "rect %06X %g,%g,%g,%g%s", static_cast<unsigned>(pen.Color),
                  X1, Y1, X2, Y2, brush.Style == bsClear ? " clear" : "");
    ops.push_back(text);
  }
  void TextOut(double X, double Y, const std::string& Text) override {
    char text[96];
    std::snprintf(text, sizeof text, "text %g,%g %s %s", X, Y, font.Name.c_str(), Text.c_str());
    ops.push_back(text);
  }
  TPen pen;
  TBrush brush;
  TFont font;
  std::vector<std::string> ops;
};

class SmoRenderer : public ::testing::Test {
protected:
  void SetUp() override { RegisterAllClasses(); }
  // Every call gets a new device, so the returned list holds the operations of this drawing alone,
  // in order.
  std::vector<std::string> draw(TElement* sheet, double scale) {
    TSheetDevice device(scale);
    TSMO_Interpret interpret;
    interpret.Reset(&device);
    interpret.SetInput(sheet);
    interpret.DoIt();
    interpret.Close();
    return device.ops;
  }
};

TEST_F(SmoRenderer, SeriesColourAndLabelScale) {
  struct Case {
    const char* className;
    const char* colour;
    // Two scales on either side of the limit for names: a TSMO_10 sheet is labelled at 1:500 000
    // and no longer at 1:1 000 000.
    double labelled, unlabelled;
  };
  const Case cases[] = {
      {"TSMO_50", "000000", 4000000, 5000000}, {"TSMO", "000000", 4000000, 5000000},
      {"TSMO_25", "FF0000", 2000000, 2500000}, {"TSMO_10", "0000FF", 500000, 1000000},
      {"TSMO_5", "008000", 400000, 500000},    {"TSMO_2", "000080", 100000, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    // Creation by name needs the classes registered in SetUp(), and the cast needs each listed
    // class to derive from TRectEntity.
    auto* sheet = static_cast<TRectEntity*>(CreateElementByClassName(c.className));
    sheet->SetName("Sheet");
    sheet->SetByDoubleRect({0, 0, 5000, 4000});
    const std::string rect = std::string("rect ") + c.colour + " 0,0,5000,4000 clear";
    // The name comes after the outline and starts at the smallest X and largest Y of the sheet.
    EXPECT_EQ(draw(sheet, c.labelled), (std::vector<std::string>{rect, "text 0,4000 Arial Sheet"}));
    EXPECT_EQ(draw(sheet, c.unlabelled), std::vector<std::string>{rect});
    delete sheet;
  }
}

TEST_F(SmoRenderer, WalksTheSheetsBelowAndSkipsThoseOutside) {
  auto* sheet = new TSMO_10;
  sheet->SetName("BN 0-0");
  sheet->SetByDoubleRect({0, 0, 5000, 4000});
  auto* inside = new TSMO_5;
  inside->SetName("BN 0-1");
  inside->SetByDoubleRect({2500, 0, 5000, 2000});
  auto* outside = new TSMO_5;
  outside->SetName("far");
  // At 1:2 000 000 the page reaches 250 km from its centre, to about x = 252 500, so this sheet
  // lies well outside.
  outside->SetByDoubleRect({900000, 900000, 902500, 902000});
  sheet->AddElement(inside);
  sheet->AddElement(outside);
  // At 1:2 000 000 no name is written.
  EXPECT_EQ(draw(sheet, 2000000), (std::vector<std::string>{"rect 0000FF 0,0,5000,4000 clear",
                                                            "rect 008000 2500,0,5000,2000 clear"}));
  TSMO_Interpret interpret;
  // False even for the sheet whose lower sheet was just drawn, so that drawing does not depend on
  // a true answer here.
  EXPECT_FALSE(interpret.CanUniGoInside(sheet));
  TMapSpace plain;
  EXPECT_FALSE(interpret.IsItsClass(&plain));
  delete sheet;
}

} // namespace
} // namespace kuv
