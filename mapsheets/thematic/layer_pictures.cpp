// The pictures of the thematic map windows, drawn on a 22 x 22 grid and stretched to the list.
#include "mapsheets/thematic/layer_pictures.h"

#include "platform/graphic_objects.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_image_list.h"

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// Draws small pictures in code and adds them to an image list. Each drawing function paints on a
// fresh bitmap prepared by drawn, and greyed derives a pale copy from the finished result pixel by
// pixel. The fuchsia background is handed to the list as the transparent colour, so no drawing may
// use it for visible parts. The order in which pictures are added fixes the indexes by which the
// layer list picks them.
constexpr int32_t kSize = 22;
// The background, shown transparent.
constexpr TColor kClear = clFuchsia;

// Pen and brush are set before draw runs, so a picture needs to state just what differs. The
// bitmap is new each time, so the width 2 pen of lines does not carry over to the next picture.
std::unique_ptr<TBitmap> drawn(const std::function<void(TCanvas&)>& draw) {
  auto bitmap = std::make_unique<TBitmap>(kSize, kSize);
  bitmap->Clear(kClear);
  TCanvas& canvas = bitmap->Canvas();
  canvas.SetPenStyle(psSolid);
  canvas.SetPenWidth(1);
  canvas.SetBrushStyle(bsSolid);
  draw(canvas);
  return bitmap;
}

void fill(TCanvas& canvas, TColor color, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  canvas.SetBrushColor(color);
  canvas.FillRect({left, top, right, bottom});
}

// A "T" of bars.
void letterT(TCanvas& canvas, TColor color) {
  fill(canvas, color, 4, 3, 18, 6);
  fill(canvas, color, 9, 3, 13, 17);
}

void other(TCanvas& canvas) {
  canvas.SetPenColor(clGray);
  canvas.SetBrushColor(clSilver);
  canvas.Rectangle(4, 4, 18, 18);
}

void lines(TCanvas& canvas) {
  canvas.SetPenColor(clNavy);
  canvas.SetPenWidth(2);
  // Coordinates run x, y, x, y; the count passed to Polyline is of points, so these eight numbers
  // are 4.
  const int32_t points[] = {2, 17, 8, 6, 14, 15, 20, 4};
  canvas.Polyline(points, 4);
}

void areas(TCanvas& canvas) {
  canvas.SetPenColor(clGreen);
  canvas.SetBrushColor(clLime);
  const int32_t points[] = {3, 6, 16, 3, 19, 16, 7, 19};
  canvas.Polygon(points, 4);
}

void points(TCanvas& canvas) {
  canvas.SetPenColor(clMaroon);
  canvas.SetBrushColor(clRed);
  for (auto [x, y] : {std::pair{3, 12}, std::pair{11, 4}, std::pair{13, 14}})
    canvas.Ellipse(x, y, x + 6, y + 6);
}

void texts(TCanvas& canvas) { letterT(canvas, clBlack); }

void asText(TCanvas& canvas) {
  letterT(canvas, clBlue);
  fill(canvas, clBlue, 3, 19, 19, 21);
}

void raster(TCanvas& canvas) {
  // Four squares with sides of 8 that meet at 11, leaving a margin of 3 around the block from 3 to
  // 19.
  fill(canvas, clOlive, 3, 3, 11, 11);
  fill(canvas, clTeal, 11, 3, 19, 11);
  fill(canvas, clYellow, 3, 11, 11, 19);
  fill(canvas, clPurple, 11, 11, 19, 19);
}

// Every drawn pixel as a light grey of its brightness.
std::unique_ptr<TBitmap> greyed(const TBitmap& picture) {
  auto grey = std::make_unique<TBitmap>(kSize, kSize);
  grey->Clear(kClear);
  TCanvas& canvas = grey->Canvas();
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      // The mask leaves the three colour bytes, so that the comparison with kClear is not upset by
      // anything in the top byte.
      const TColor c = picture.Pixel(x, y) & 0xFFFFFF;
      if (c == kClear) continue;
      const int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      // The weights add up to 100, so dividing by 200 halves the brightness to 0 to 127 and the
      // result lies in 128 to 255. Black gives 128, white 255, and pure red 128 + 7650 / 200 =
      // 166. Equal channels can never match the fuchsia background.
      const int32_t light = 128 + (r * 30 + g * 59 + b * 11) / 200;
      canvas.SetPixel(x, y, static_cast<TColor>(light | light << 8 | light << 16));
    }
  return grey;
}

} // namespace

void AddLayerKindPictures(TGuiImageList& images) {
  using Draw = void (*)(TCanvas&);
  // The order must follow the values of TLayerPicture. The assertion below checks the number of
  // entries but would not notice two of them swapped.
  const Draw kinds[] = {other, lines, areas, points, texts, asText, raster};
  static_assert(std::size(kinds) == kLayerPictureGrey);
  std::vector<std::unique_ptr<TBitmap>> pictures;
  for (Draw draw : kinds) pictures.push_back(drawn(draw));
  // All colour pictures go in before the first grey one; that is what puts raster at 6 and its
  // grey twin at 6 + 7 = 13 in a list that was empty.
  for (const auto& picture : pictures) images.Add(*picture, kClear);
  for (const auto& picture : pictures) images.Add(*greyed(*picture), kClear);
}

void AddMapPicture(TGuiImageList& images) {
  images.Add(*drawn([](TCanvas& canvas) {
    // A sheet with a folded corner, a road and a wood on it.
    canvas.SetPenColor(clBlack);
    canvas.SetBrushColor(clWhite);
    // The outline cuts the top right corner from (14, 2) to (19, 7); the fold below joins the same
    // two points through (14, 7).
    const int32_t sheet[] = {3, 2, 14, 2, 19, 7, 19, 20, 3, 20};
    canvas.Polygon(sheet, 5);
    const int32_t fold[] = {14, 2, 14, 7, 19, 7};
    canvas.Polyline(fold, 3);
    fill(canvas, clLime, 6, 11, 12, 17);
    canvas.SetPenColor(clRed);
    const int32_t road[] = {5, 8, 11, 9, 17, 15};
    canvas.Polyline(road, 3);
  }),
             kClear);
}

} // namespace kuv
