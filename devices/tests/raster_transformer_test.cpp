// The georeferencing tool: a picture opened through the dialog, six identical points picked
// through the window's messages, the residuals of the affine fit, the transform button from the
// fourth active point on, and the written TIFF beside GDAL's warp with the same points.
#include "devices/rasters/raster_transformer.h"

#include "devices/rasters/raster_server.h"
#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/tests/world_test_support.h"
#include "geometry/transformations.h"
#include "model/property_access.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/tests/test_folder.h"

#include <cmath>

namespace kuv {
namespace {

// Each test works in a folder of its own, which TearDown removes before the base class takes the
// world apart. The base SetUp has to come first, since the test classes and the raster factory are
// put in on top of the world it builds.
class RasterTransformer : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterDevicesClasses();
    SetRasterServerFactory(FileRasterServerFactory());
    folder = test::MakeTestFolder("kuv_rastr_");
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DrawingWorldTest::TearDown();
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  std::filesystem::path folder;
};

// The affine fit of the points by least squares, solved here on its own: for each target
// coordinate the normal equations of (1, zX, zY).
std::array<double, 6> fitAffine(const std::vector<TIDBod*>& points) {
  // The normal matrix n depends on the picture coordinates alone, so both target coordinates share
  // it and differ just in their right sides bx and by. FActive is not looked at here: the caller
  // has to pass exactly the points that the tool's own fit used.
  double n[3][3] = {}, bx[3] = {}, by[3] = {};
  for (const TIDBod* p : points) {
    const double v[3] = {1, p->FzX, p->FzY};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) n[r][c] += v[r] * v[c];
      bx[r] += v[r] * p->FcX;
      by[r] += v[r] * p->FcY;
    }
  }
  // The elimination overwrites its matrix, so every call works on a fresh copy of n with the right
  // side as a fourth column.
  auto solve = [&](const double b[3]) {
    double m[3][4];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] = n[r][c];
      m[r][3] = b[r];
    }
    // Gauss-Jordan elimination with row pivoting. Each column is cleared above and below its
    // pivot, which leaves a diagonal matrix, so an unknown is its right side over its diagonal
    // element. Points on one line would make a pivot zero; the fit needs three that are not.
    for (int c = 0; c < 3; ++c) {
      int pivot = c;
      for (int r = c + 1; r < 3; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
      std::swap(m[c], m[pivot]);
      for (int r = 0; r < 3; ++r)
        if (r != c) {
          const double f = m[r][c] / m[c][c];
          // Starting at column c is enough, because the pivot row already holds zeros to the left
          // of it.
          for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
        }
    }
    return std::array<double, 3>{m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
  };
  const auto x = solve(bx), y = solve(by);
  // The order is constant, zX factor, zY factor, first for FcX and then for FcY, as the residual
  // checks index it.
  return {x[0], x[1], x[2], y[0], y[1], y[2]};
}

TEST_F(RasterTransformer, PointsResidualsAndTheWrittenRaster) {
  // The picture: a PNG without georeference.
  const std::string picture = path("scan.png");
  // The pattern is made of blocks 4 pixels wide and 3 high, for example (8, 6) in band 1 is 2 * 37
  // + 2 * 11 + 70 = 166. Two samplings that differ by a fraction of a pixel thus disagree at block
  // edges alone.
  test::WritePeerRaster(picture, {"PNG", 160, 120, 3, {}, false, {}, {}, [](int b, int x, int y) {
                                    return uint8_t((x / 4 * 37 + y / 3 * 11 + b * 70) % 256);
                                  }});
  // The map window.
  TBitmap mapPicture(800, 600);
  auto* mapDevice = new TBitmapDevice;
  mapDevice->SetBitmap(&mapPicture);
  // The rectangle is 400 by 300, the same shape as the bitmap of 800 by 600, and it covers the map
  // positions that truth yields for the six points.
  mapDevice->GetProjection()->ChangeProjectionByRect({-745000, -1045000, -744600, -1044700},
                                                     mapDevice->GetPage());
  auto* tool = new TRasterTransformer;
  world->AddElement(tool);
  tool->SetDevice(mapDevice);
  tool->On_Activate();
  TRasterTransformer_Form* form = tool->Form();
  ASSERT_NE(form->Image, nullptr);

  // The answer has to be queued before the click, because the file dialog takes it while
  // b_OpenClick runs.
  ui.FileAnswers.push_back({picture});
  form->b_OpenClick();
  ASSERT_TRUE(tool->Ready);
  EXPECT_EQ(tool->Status().Status, rtsPosition);
  form->b_PointClick();
  EXPECT_EQ(tool->Status().Status, rtsIDPoint);

  // The map position of a picture pixel, with a small error of each point's own.
  auto truth = [](double px, double py, int k, double& mx, double& my) {
    // The errors are -0.8, 0 or 0.8 in x and -0.55 or 0.55 in y; point 0 gets -0.8 and -0.55. They
    // follow no affine rule, so the residuals cannot all vanish.
    mx = -744950 + 1.9 * px + 0.35 * py + (k % 3 - 1) * 0.8;
    my = -1044720 - 0.3 * px - 2.05 * py + (k % 2 - 0.5) * 1.1;
  };
  TPageProjection* map = mapDevice->GetProjection();
  const int pictureX[] = {10, 150, 140, 20, 80, 60}, pictureY[] = {12, 8, 110, 100, 60, 30};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    // A first click in the picture, a second one refused, then the map.
    const int32_t vx = tool->GetPageX(pictureX[k]), vy = tool->GetPageY(pictureY[k]);
    form->Image->OnMouse(tm_MouseUp, mbLeft, 0, vx, vy);
    ProcessMessages();
    form->Image->OnMouse(tm_MouseUp, mbLeft, 0, vx + 5, vy);
    ProcessMessages();
    EXPECT_EQ(form->GetStatusText(), "Na MAPĚ ! Ne v rastru proboha!");
    // The refused click lay 5 view pixels further right, so RasX must still be that of the first
    // one. It is compared through GetModelX and not with pictureX, since the way to the view and
    // back may round.
    EXPECT_EQ(tool->Status().RasX, tool->GetModelX(vx));
    double mx, my;
    truth(tool->Status().RasX, tool->Status().RasY, k, mx, my);
    // The map position goes back to whole page pixels here, so the point stored differs a little
    // from truth. That is why the fit below reads FcX and FcY from the table.
    TNelpaMouseEvent::CreateAll(tm_MouseUp, mapDevice, tool, 0, mbLeft, map->GetPageX(mx),
                                map->GetPageY(my), true)
        ->Post();
    ProcessMessages();
    EXPECT_EQ(form->GetTransformVisible(), k >= 3);
    EXPECT_EQ(form->Lines().size(), size_t(k + 1));
  }
  TTransformationTable* table = tool->Table();
  std::vector<TIDBod*> points;
  for (int32_t i = 0; i < table->Count(); ++i) points.push_back(table->GetIDBod(i));
  const auto f = fitAffine(points);
  for (const TIDBod* p : points) {
    // A residual is the picked map position minus the fitted one, in this sign.
    EXPECT_NEAR(p->FOdchX, p->FcX - (f[0] + f[1] * p->FzX + f[2] * p->FzY), 1e-9);
    EXPECT_NEAR(p->FOdchY, p->FcY - (f[3] + f[4] * p->FzX + f[5] * p->FzY), 1e-9);
  }
  // Without this check, residuals that were all zero by mistake in both fits would go unnoticed.
  EXPECT_GT(std::fabs(points[0]->FOdchX), 0.01);
  // Points switched off and on again through the list.
  for (int32_t index : {0, 1, 2}) form->lbClickCheck(index);
  EXPECT_EQ(form->Checks(), (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_FALSE(form->GetTransformVisible());
  for (int32_t index : {2, 1, 0}) form->lbClickCheck(index);
  EXPECT_TRUE(form->GetTransformVisible());
  EXPECT_NEAR(points[2]->FOdchX,
              points[2]->FcX - (f[0] + f[1] * points[2]->FzX + f[2] * points[2]->FzY), 1e-9);

  // The written raster beside gdalwarp with the same points (pixel centres at +0.5); the tool
  // frees its points when it has written the raster.
  std::vector<std::string> gcps;
  // The points are turned into text before the transform click, as the pointers are of no use
  // after it.
  for (const TIDBod* p : points)
    for (const std::string& a :
         {std::string("-gcp"), std::to_string(p->FzX + 0.5), std::to_string(p->FzY + 0.5),
          std::to_string(p->FcX), std::to_string(p->FcY)})
      gcps.push_back(a);
  const std::string written = path("scan.tif");
  ui.SaveFileAnswers.push_back(written);
  form->b_TransformClick();
  EXPECT_EQ(tool->Status().Status, rtsWaitForFile);
  EXPECT_FALSE(tool->Ready);
  const test::TPeerPixels ours = test::ReadPeer(written);
  test::PeerTranslate(picture, path("gcps.tif"), gcps);
  const auto& t = ours.transform;
  // The extent and size of the written raster are forced on gdalwarp so that both grids match
  // pixel for pixel. With t[5] negative, t[3] + rows * t[5] is the lower edge. The value 255 fills
  // what the picture does not cover.
  test::PeerWarp(path("gcps.tif"), path("warped.tif"),
                 {"-order", "1", "-r", "near", "-dstnodata", "255", "-te", std::to_string(t[0]),
                  std::to_string(t[3] + ours.rows * t[5]),
                  std::to_string(t[0] + ours.columns * t[1]), std::to_string(t[3]), "-ts",
                  std::to_string(ours.columns), std::to_string(ours.rows)});
  const test::TPeerPixels peer = test::ReadPeer(path("warped.tif"));
  ASSERT_EQ(peer.columns, ours.columns);
  ASSERT_EQ(peer.rows, ours.rows);
  // A pixel counts once, however many of its bands differ. Half a percent may differ, for example
  // 600 pixels of 400 by 300, which leaves room for rounding at the block edges.
  int64_t differing = 0;
  for (int y = 0; y < ours.rows; ++y)
    for (int x = 0; x < ours.columns; ++x)
      for (int b = 0; b < 3; ++b)
        if (ours.at(b, x, y) != peer.at(b, x, y)) {
          ++differing;
          break;
        }
  EXPECT_LE(differing, int64_t{ours.columns} * ours.rows / 200) << differing;
  EXPECT_GT(ours.columns, 100);
  tool->On_DeActivate();
  // The tool lets go of the device before the device is deleted, and the device lets go of the
  // bitmap, which lives on the stack.
  tool->SetDevice(nullptr);
  mapDevice->SetBitmap(nullptr);
  delete mapDevice;
}

TEST_F(RasterTransformer, ZoomToOneToOneLeavesNothingOfTheEarlierView) {
  const std::string picture = path("small.png");
  test::WritePeerRaster(picture, {"PNG", 60, 40, 3, {}, false, {}, {}, [](int b, int x, int y) {
                                    return uint8_t(x * 4 + y + b);
                                  }});
  auto* tool = new TRasterTransformer;
  world->AddElement(tool);
  tool->On_Activate();
  TRasterTransformer_Form* form = tool->Form();
  ui.FileAnswers.push_back({picture});
  form->b_OpenClick();
  ASSERT_TRUE(tool->Ready);
  form->b_ZoomInClick();
  form->b_ZoomInClick();
  // Scale is picture pixels per view pixel. Opening fits the whole picture into the view by the
  // larger of the two ratios, and each zoom step multiplies by 0.75, so two steps give 0.5625 of
  // it.
  EXPECT_DOUBLE_EQ(tool->Scale,
                   std::max(60.0 / form->View()->Width(), 40.0 / form->View()->Height()) * 0.75 *
                       0.75);
  form->b_Zoom1Click();
  EXPECT_DOUBLE_EQ(tool->Scale, 1);
  const TBitmap& view = *form->View();
  int64_t wrong = 0;
  // Every view pixel is checked. At 1:1 the picture takes up 60 by 40 pixels and the rest must be
  // black, so a remnant of the enlarged view counts as wrong.
  for (int32_t y = 0; y < view.Height(); ++y)
    for (int32_t x = 0; x < view.Width(); ++x) {
      const int32_t px = tool->GetModelX(x), py = tool->GetModelY(y);
      const bool inside = px >= 0 && px < 60 && py >= 0 && py < 40;
      const TColor shown = view.Pixel(x, y);
      // Band 0 sits in the lowest byte of the colour. The sum may pass 255 and wraps as in the
      // written picture: x 59, y 39, band 2 is 277 and becomes 21.
      auto channel = [&](int b) { return TColor(uint8_t(px * 4 + py + b)) << (8 * b); };
      if (inside ? shown != (channel(0) | channel(1) | channel(2)) : shown != clBlack) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  tool->On_DeActivate();
}

} // namespace
} // namespace kuv
