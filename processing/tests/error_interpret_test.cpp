// The error renderer: the operations it calls for each kind of geometry, and the pixels it draws
// at two scales against reviewed pictures.
#include "processing/checks/error_interpret.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "platform/graphics/bitmap.h"
#include "processing/checks/check_framework.h"
#include "processing/register_classes.h"
#include "symbology/tests/golden_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kuv {
namespace {

TAreaElement* errorRendererSquare(double x, double y, double side) {
  auto* area = new TAreaElement;
  area->AddXY(x, y);
  area->AddXY(x + side, y);
  area->AddXY(x + side, y + side);
  area->AddXY(x, y + side);
  return area;
}

TPolyLineElement* errorRendererLine(std::initializer_list<std::pair<double, double>> points) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : points) line->AddXY(x, y);
  return line;
}

// The scene of error elements, each over a feature of the layer: model
// (0, 0) to (200, 100).
class ErrorRendererScene {
public:
  ErrorRendererScene() {
    features = std::make_unique<TGeometryElementCollection>();
    errors = std::make_unique<TErrorElementCollection>();
    // A polyline with an error position at its middle vertex.
    add(errorRendererLine({{10, 10}, {40, 40}, {70, 15}}), 40, 40);
    // An area with a hole.
    TAreaElement* holed = errorRendererSquare(90, 10, 40);
    holed->AddHole(errorRendererSquare(100, 20, 15));
    holed->ResetAndUpdate();
    add(holed);
    // A multi-area of two parts, each bounded by lines.
    auto* multi = new TMultiAreaElement;
    for (double x : {140.0, 170.0}) {
      auto* part = new TPolyLineAreaElement;
      part->AddPolyLine(errorRendererLine({{x, 10}, {x + 20, 10}, {x + 20, 30}}), true);
      part->AddPolyLine(errorRendererLine({{x + 20, 30}, {x, 30}, {x, 10}}), true);
      multi->AddElement(part);
    }
    multi->ResetAndUpdate();
    add(multi);
    // A point with a position beside it.
    auto* point = new TPointElement;
    point->SetMinX(25);
    point->SetMinY(70);
    add(point, 35, 80);
    // A text with a position inside it.
    auto* text = new TTextElement;
    text->SetText("chyba");
    text->SetMinX(60);
    text->SetMinY(60);
    text->SetMaxX(100);
    text->SetMaxY(75);
    add(text, 80, 65);
    // A one-vertex line, and an error at x = 0 that shows no position.
    add(errorRendererLine({{120, 70}}), 0, 70);
    // A feature whose geometry a solver freed after the error was recorded.
    TGeometryElement* gone = add(errorRendererLine({{150, 60}, {190, 90}}));
    DestroyElement(gone->GetGeometry());
    features->ResetAndUpdate();
    errors->ResetAndUpdate();
  }

  TGeometryElement* add(TGeometry* geometry, double errX = 0, double errY = 0) {
    auto* feature = new TGeometryElement;
    feature->SetGeometry(geometry);
    features->AddElement(feature);
    auto* error = new TErrorGeometryElement;
    error->SetGeometry(geometry);
    error->KeepExtent();
    error->SetErrX(errX);
    error->SetErrY(errY);
    errors->AddElement(error);
    return feature;
  }

  std::unique_ptr<TGeometryElementCollection> features;
  std::unique_ptr<TErrorElementCollection> errors;
};

class ErrorRenderer : public ::testing::Test {
protected:
  void SetUp() override { RegisterProcessingClasses(); }

  // Draws the scene at the given metres per pixel, centred on (100, 50).
  void draw(TBitmap& picture, double metresPerPixel, int32_t color = 0) {
    picture.Clear(clWhite);
    TBitmapDevice device;
    device.SetBitmap(&picture);
    device.GetProjection()->ChangeProjection(
        {100, 50}, device.GetPage()->GetHRes() * metresPerPixel, device.GetPage());
    TErrorGeometryElementInterpret interpret;
    interpret.SetColor(color);
    interpret.Reset(&device);
    smallR = interpret.GetSmallR();
    bigR = interpret.GetBigR();
    interpret.SetInput(scene.errors.get());
    interpret.DoIt();
    interpret.Close();
    drawnColor = interpret.GetColor();
    device.SetBitmap(nullptr);
  }

  ErrorRendererScene scene;
  double smallR = 0;
  double bigR = 0;
  int32_t drawnColor = 0;
};

TEST_F(ErrorRenderer, ReviewedPictureAtOneMetrePerPixel) {
  TBitmap picture(220, 120);
  draw(picture, 1);
  EXPECT_DOUBLE_EQ(smallR, 4);
  EXPECT_DOUBLE_EQ(bigR, 6);
  EXPECT_EQ(drawnColor, static_cast<int32_t>(clGray)) << "an unset colour becomes grey";
  test::ExpectGoldenPicture(picture, "error_renderer_1m.png");
}

TEST_F(ErrorRenderer, MarksKeepTheirPixelSizeAtTwoMetresPerPixel) {
  TBitmap picture(120, 70);
  draw(picture, 2);
  EXPECT_DOUBLE_EQ(smallR, 8);
  EXPECT_DOUBLE_EQ(bigR, 12);
  test::ExpectGoldenPicture(picture, "error_renderer_2m.png");
}

TEST_F(ErrorRenderer, FreedGeometryLeavesTheErrorWithoutOne) {
  auto* last = As<TErrorGeometryElement>(scene.errors->At(scene.errors->Count() - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetGeometry(), nullptr);
  EXPECT_EQ(last->GetMinX(), 150);
  EXPECT_EQ(last->GetMaxY(), 90);
  TBitmap picture(220, 120);
  draw(picture, 1, 0x00FF00);
  EXPECT_EQ(drawnColor, 0x00FF00);
}

} // namespace
} // namespace kuv
