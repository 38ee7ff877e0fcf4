// Features drawn by a renderer and kept as simple DireD line work.
#include "processing/lines/line_symbols.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "platform/graphics/bitmap.h"
#include "processing/checks/check_framework.h"
#include "processing/register_classes.h"
#include "symbology/bgi_text.h"
#include "symbology/register_classes.h"
#include "symbology/tests/font_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kuv {
namespace {

class CopyAsSimpleLines : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    // The bitmap is attached before the projection is set, as the projection is built from the
    // device's page and resolution.
    device.SetBitmap(&picture);
    device.GetProjection()->ChangeProjection({50, 50}, device.GetPage()->GetHRes(),
                                             device.GetPage());
    errors = std::make_unique<TErrorElementCollection>();
  }
  // The device refers to a bitmap it does not own, so it is detached while both members still
  // exist.
  void TearDown() override { device.SetBitmap(nullptr); }

  // One error element over a polyline of the given vertices, with its
  // position at (errX, errY).
  void addError(int vertices, double errX, double errY) {
    auto* line = new TPolyLineElement;
    // The height alternates so that the line has an extent in both directions: three vertices give
    // (10, 20), (20, 25) and (30, 20).
    for (int i = 0; i < vertices; ++i) line->AddXY(10 + 10 * i, 20 + 5 * (i % 2));
    line->RecalculateRect();
    // The line belongs to features; the error element added below merely shares it.
    features.AddElement(line);
    auto* error = new TErrorGeometryElement;
    error->SetGeometry(line);
    error->KeepExtent();
    error->SetErrX(errX);
    error->SetErrY(errY);
    errors->AddElement(error);
    errors->ResetAndUpdate();
  }

  TBitmap picture{100, 100};
  TBitmapDevice device;
  // Declared before errors, and so destroyed after it: the error elements are gone before the
  // lines they share are freed.
  TOwnerEntity features;
  std::unique_ptr<TErrorElementCollection> errors;
};

// The count is n squares, n - 1 segments, one position mark and one frame. For n = 3 that is 3 + 2
// + 1 + 1 = 7 lines.
TEST_F(CopyAsSimpleLines, ErrorElementOfNVerticesGivesTwoNPlusOneLines) {
  for (int n : {2, 3, 6}) {
    SCOPED_TRACE(n);
    errors = std::make_unique<TErrorElementCollection>();
    addError(n, 10, 20); // the position at the first vertex
    TCopyAsSimpleLines tool;
    tool.SetDevice(&device);
    tool.SetInterpretName("TErrorGeometryElementInterpret");
    tool.SetInput(errors.get());
    tool.DoIt();
    EXPECT_EQ(tool.GetError(), 0);
    auto* output = As<TEntity>(tool.GetOutput());
    ASSERT_NE(output, nullptr);
    // The output was not set beforehand; the tool made it and owns it, so it lives no longer than
    // the tool.
    EXPECT_TRUE(output->IsMyOwner(&tool));
    // A square at every vertex, a segment between two, the position's square
    // and the frame round the extent.
    ASSERT_EQ(output->Count(), 2 * n + 1);
    // Strokes are told apart by their vertices: two make a segment, five a closed rectangle with
    // the first corner repeated. The closed ones are the n squares, the position mark and the
    // frame, hence n + 2.
    int segments = 0, closed = 0;
    for (int i = 0; i < output->Count(); ++i) {
      auto* feature = As<TDiredLineElement>(output->At(i));
      ASSERT_NE(feature, nullptr);
      EXPECT_EQ(feature->FDruh, 1);
      EXPECT_EQ(feature->FBarva, 13);
      EXPECT_EQ(feature->FZnacka, 0);
      auto* line = As<TPolyLineElement>(feature->GetGeometry());
      ASSERT_NE(line, nullptr);
      // A mark is drawn in pixels and turned back into map units; a width of zero would mean that
      // its size was lost on the way.
      EXPECT_GT(line->GetMaxX() - line->GetMinX(), 0) << "marks have their pixel size";
      if (line->GetCoordsCount() == 2) ++segments;
      if (line->GetCoordsCount() == 5) ++closed;
    }
    EXPECT_EQ(segments, n - 1);
    EXPECT_EQ(closed, n + 2);
    // The last stroke, the frame, comes first.
    auto* frame = As<TPolyLineElement>(As<TDiredLineElement>(output->At(0))->GetGeometry());
    EXPECT_DOUBLE_EQ(frame->GetMinX(), 10);
    // The vertices are 10 apart starting at 10, so for n = 3 the frame ends at 30.
    EXPECT_DOUBLE_EQ(frame->GetMaxX(), 10 + 10 * (n - 1));
    auto* rect = As<TRectEntity>(output);
    ASSERT_NE(rect, nullptr);
    // The position mark is centred on x = 10 and reaches 12 units to the left, to -2, beyond the
    // line itself.
    EXPECT_DOUBLE_EQ(rect->GetMinX(), 10 - 12) << "the output's extent holds the position mark";
    EXPECT_EQ(tool.Count(), 2) << "the renderer and the output stay; the recording is gone";
    // The error elements go before the lines whose geometry they share, and both must be gone
    // before the next n starts.
    errors.reset();
    features.FastFreeAll();
  }
}

TEST_F(CopyAsSimpleLines, RunsThatDrawNothing) {
  addError(3, 20, 20);
  struct Case {
    const char* what;
    bool device;
    bool entityInput;
    bool entityOutput;
    const char* interpretName;
    int error;
    bool output; // an output layer exists afterwards
  };
  // The first three rows stop with error 1 before anything is drawn. An unusable renderer name is
  // no error: the run ends with 0 and leaves an empty output layer. In the third row the output
  // that exists is the element set by the test, not one made by the tool.
  const Case cases[] = {
      {"no device", false, true, false, "TErrorGeometryElementInterpret", 1, false},
      {"input no entity", true, false, false, "TErrorGeometryElementInterpret", 1, false},
      {"output no entity", true, true, true, "TErrorGeometryElementInterpret", 1, true},
      {"not a renderer", true, true, false, "TPointElement", 0, true},
      {"no such class", true, true, false, "TNoSuchInterpret", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the tool, which may hold it as input or output, so it is destroyed after the
    // tool.
    TElement notAnEntity;
    TCopyAsSimpleLines tool;
    if (c.device) tool.SetDevice(&device);
    tool.SetInterpretName(c.interpretName);
    tool.SetInput(c.entityInput ? static_cast<TElement*>(errors.get()) : &notAnEntity);
    if (c.entityOutput) tool.SetOutput(&notAnEntity);
    tool.DoIt();
    EXPECT_EQ(tool.GetError(), c.error);
    EXPECT_EQ(tool.GetInterpret(), nullptr);
    EXPECT_EQ(tool.GetOutput() != nullptr, c.output);
    // The cast gives null both for a missing output and for the element that is no entity, so the
    // count is tested just where a layer exists.
    if (auto* output = As<TEntity>(tool.GetOutput())) {
      EXPECT_EQ(output->Count(), 0);
    }
  }
}

TEST_F(CopyAsSimpleLines, PositionalArgumentsAndProgressStep) {
  TCopyAsSimpleLines tool;
  const char* names[] = {"Device", "Comment", "Output", "InterpretName"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tool.NumberToPropertyName(i), names[i]);
  // Position 1 is the comment and position 3 the renderer name, as in the list above; counting
  // starts at 0.
  tool.SetPropertyNumber(1, "Kopie");
  tool.SetPropertyNumber(3, "TErrorGeometryElementInterpret");
  EXPECT_EQ(tool.GetComment(), "Kopie");
  EXPECT_EQ(tool.GetInterpretName(), "TErrorGeometryElementInterpret");
  // Children between two progress reports.
  const std::pair<int, int> steps[] = {{5000, 50}, {80, 1}, {0, 1}, {250, 2}, {100000, 50}};
  // The values agree with one hundredth of the count, kept between 1 and 50: 250 gives 2, 80 would
  // give 0 and is raised to 1, and 100000 would give 1000 and is cut to 50. The lower bound keeps
  // the step from being zero for an empty layer.
  for (auto [count, step] : steps)
    EXPECT_EQ(TCopyAsSimpleLines::ProgressStep(count), step) << count;
}

TEST_F(CopyAsSimpleLines, SettingTheRendererFreesTheOneBefore) {
  TCopyAsSimpleLines tool;
  addError(2, 20, 20);
  tool.SetDevice(&device);
  tool.SetInterpretName("TErrorGeometryElementInterpret");
  tool.SetInput(errors.get());
  tool.DoIt();
  // A reference of this kind turns null when its element is freed, which is how the test can see
  // the old renderer go; a plain pointer would be left dangling.
  TElementRef<TInterpret> first = tool.GetInterpret();
  ASSERT_NE(first.Get(), nullptr);
  // A second run into the same output adds its lines again, with a new renderer.
  tool.DoIt();
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_NE(tool.GetInterpret(), nullptr);
  // Two vertices give 2 * 2 + 1 = 5 lines per run, and the second run adds to the first: 10.
  EXPECT_EQ(As<TEntity>(tool.GetOutput())->Count(), 2 * (2 * 2 + 1));
}

// The standard map renderer draws a DireD text with the stroke font.
class CopyTextsAsSimpleLines : public test::FontTest {
protected:
  void SetUp() override {
    FontTest::SetUp();
    RegisterSymbologyClasses();
    RegisterExchangeClasses();
    RegisterProcessingClasses();
    // Both font files get the same bytes, so the strokes are the same whichever of them is opened.
    rootFile("Simp.CHR", test::StrokeFontBytes(test::SampleFont()));
    rootFile("Simp.LVF", test::StrokeFontBytes(test::SampleFont()));
    // The style is declared for DRUH=5, the kind given to the text below, and its height of 10
    // equals the text's own.
    symbolFile("Styly.txt",
               "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n");
  }
  test::TRecordingDevice device;
};

TEST_F(CopyTextsAsSimpleLines, OneLinePerStroke) {
  TGeometryElementCollection layer;
  auto* geometry = new TTextElement;
  // A rectangle of zero size: the text is placed by a single point, which is also its start point.
  geometry->SetByDoubleRect({100, 100, 100, 100});
  geometry->SetText("IL-");
  auto* text = new TDiredTextElement;
  text->SetGeometry(geometry);
  text->FDruh = 5;
  text->FBarva = 3;
  text->FCodePage = TCodePage::cpIBM;
  text->FHeight = 10;
  text->FWidthCoef = 1;
  text->FTextMode = 1;
  text->FTextAtrib = T30;
  text->SetStartPoint(new T2DCoordinate(100, 100));
  layer.AddElement(text);
  layer.ResetAndUpdate();
  TCopyAsSimpleLines tool;
  tool.SetDevice(&device);
  // No renderer name is set, so the tool falls back on its default, the map renderer.
  tool.SetInput(&layer);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 0);
  auto* output = As<TEntity>(tool.GetOutput());
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(output->Count(), 3);
  struct Expected {
    const char* stroke;
    int vertices;
    double minX, minY, maxX, maxY;
  };
  // The last stroke first.
  const Expected expected[] = {{"the dash", 2, 110, 100, 115, 100},
                               {"the L", 3, 105, 100, 109, 110},
                               {"the bar of the I", 2, 102, 100, 102, 110}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].stroke);
    auto* line = As<TDiredLineElement>(output->At(i));
    ASSERT_NE(line, nullptr);
    // Kind and colour are the fixed ones of the copy, 1 and 13; the text's own 5 and 3 are not
    // carried over.
    EXPECT_EQ(line->FDruh, 1);
    EXPECT_EQ(line->FBarva, 13);
    auto* stroke = As<TPolyLineElement>(line->GetGeometry());
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->GetCoordsCount(), expected[i].vertices);
    // The coordinates have been through scaling in floating point, so they are compared within a
    // small tolerance instead of exactly.
    EXPECT_NEAR(stroke->GetMinX(), expected[i].minX, 1e-9);
    EXPECT_NEAR(stroke->GetMinY(), expected[i].minY, 1e-9);
    EXPECT_NEAR(stroke->GetMaxX(), expected[i].maxX, 1e-9);
    EXPECT_NEAR(stroke->GetMaxY(), expected[i].maxY, 1e-9);
  }
}

} // namespace
} // namespace kuv
