// The drawing canvas: pen, brush and font on a bitmap's pixels, with the pixel rules every device
// relies on.
#pragma once

#include "platform/graphic_objects.h"
#include "platform/pixel_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TGraphic;
class TBitmap;
struct TImageData;
struct TCanvasState;

// The font of a canvas. Height is in pixels: a negative height is the
// character height (the em size), a positive one the cell height (ascent plus
// descent), 0 the default height. Escapement is the text direction in tenths
// of a degree counter-clockwise. Name is the face asked for; the canvas draws
// with the installed face the substitution table gives for it.
struct TCanvasFont {
  std::string Name = "MS Sans Serif";
  TColor Color = clBlack;
  int32_t Height = -11;
  TFontStyles Style = 0;
  TFontCharset Charset = kDefaultCharset;
  int32_t Escapement = 0;
  friend bool operator==(const TCanvasFont&, const TCanvasFont&) = default;

  // Size in typographic points at dpi pixels per inch (a positive height
  // counts as the character height here), and the height of a size.
  int32_t Size(int32_t dpi) const;
  static int32_t HeightOfSize(int32_t size, int32_t dpi);
};

// The canvas font of a font value (its Size in points at dpi) and back.
TCanvasFont CanvasFontOf(const TFont& font, int32_t dpi);
TFont FontValueOf(const TCanvasFont& font, int32_t dpi);

// The installed face that draws a face name: "Arial", "MS Sans Serif",
// "Tahoma", "System" and names that are not installed map to installed
// faces; installed faces draw themselves. Compared without regard to case.
std::string SubstituteFontName(std::string_view name);

// The substitution table itself: asked name and installed face.
struct TFontSubstitute {
  const char* Name;
  const char* Face;
};
const std::vector<TFontSubstitute>& FontSubstitutes();

// A canvas draws on the pixels of one bitmap (TBitmap::Canvas), which owns it
// and keeps it as long as itself. Coordinates are pixels of the bitmap, Y
// downwards. Every drawing operation clips to the clip box.
//
// Pixel rules:
// - A 1-pixel line from A to B sets the pixels stepped from A towards B along
//   the longer axis, B left out; A = B draws nothing. Pixels outside the clip
//   box are left out without changing which pixels the line sets elsewhere,
//   and moving both ends by whole pixels moves the pixels with them.
// - Styled 1-pixel pens: dash 18 on 6 off, dot 3/3, dash-dot 9/6/3/6,
//   dash-dot-dot 9/3/3/3/3/3; the pattern runs on along a polyline and from one
//   LineTo to the next and starts again at MoveTo. Wider styled pens draw
//   solid; psClear draws nothing; psAlternate sets every other pixel;
//   psInsideFrame and psUserStyle draw solid.
// - Wider pens are centred on the line, with round caps and joins.
// - Polygons fill by the even-odd rule the pixels whose centre is inside
//   (brush), then draw the outline as a closed ring (pen).
// - Rectangles (corners in any order) cover min..max-1 on each axis.
// - Texts: (X, Y) is the top-left of the text cell, the background stays,
//   the text turns about (X, Y) by the font's escapement; no antialiasing.
// - The pen's mode applies to lines and outlines, and to the brush's fills.
// - Hatch brushes are 8 x 8 patterns aligned to the pattern origin: the
//   pixel (x, y) of the canvas is the pixel (x + origin x, y + origin y) of
//   the pattern's grid, so a tile drawn with its place on a larger device as
//   origin continues that device's hatches seamlessly.
class TCanvas {
public:
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();

  // Drawing values. Setting a pen, brush or font takes a copy.
  const TPen& Pen() const;
  void SetPen(const TPen& pen);
  void SetPenColor(TColor color);
  void SetPenStyle(TPenStyle style);
  void SetPenWidth(int32_t width);
  void SetPenMode(TPenMode mode);
  const TBrush& Brush() const;
  void SetBrush(const TBrush& brush);
  void SetBrushColor(TColor color);
  void SetBrushStyle(TBrushStyle style);
  const TCanvasFont& Font() const;
  void SetFont(const TCanvasFont& font);
  void SetFontColor(TColor color);
  void SetFontHeight(int32_t height);
  void SetFontEscapement(int32_t tenthsOfDegree);

  // The pen position.
  TPoint PenPos() const;
  void MoveTo(int32_t x, int32_t y);
  // A line from the pen position to (x, y), which becomes the pen position.
  void LineTo(int32_t x, int32_t y);

  // Shapes from packed points: count pairs of 32-bit X, Y one after the other.
  void Polyline(const int32_t* points, int32_t count);
  void Polygon(const int32_t* points, int32_t count);
  // Rings one after the other in points, counts[i] points each; the fill is
  // even-odd over all rings together, then each ring's outline.
  void PolyPolygon(const int32_t* points, const int32_t* counts, int32_t ringCount);

  // Rectangles: corners in any order, covering min..max-1 on each axis.
  // Rectangle fills with the brush and frames with the pen; FillRect fills
  // with the brush only; FrameRect draws a 1-pixel frame in the brush's colour.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  // The ellipse inscribed in the rectangle: brush inside, pen outline.
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // Texts (UTF-8) with the font.
  void TextOut(int32_t x, int32_t y, std::string_view text);
  int32_t TextWidth(std::string_view text);
  int32_t TextHeight(std::string_view text);
  TSize TextExtent(std::string_view text);
  // The font's cell height and the part of it below the base line, in pixels.
  int32_t FontCellHeight();
  int32_t FontDescent();

  // Pixels as plain colours; outside the bitmap Pixel reads -1. SetPixel
  // does nothing outside the clip box.
  TColor Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor color);

  // Pictures: Draw puts the picture's top-left at (x, y) at its own size
  // (transparent pixels of a picture with an alpha channel are blended);
  // StretchDraw fits it into rect by nearest pixel. CopyRect copies the
  // pixels of source's rectangle into dest, stretched by nearest pixel when
  // the sizes differ.
  void Draw(int32_t x, int32_t y, const TGraphic& graphic);
  void StretchDraw(const TRect& rect, const TGraphic& graphic);
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

  // The clip box: the bitmap's rectangle, narrowed by SetClipRect.
  // SetClipRect with an empty rectangle or ResetClipRect gives the whole
  // bitmap again.
  TRect ClipRect() const;
  void SetClipRect(const TRect& rect);
  void ResetClipRect();

  // Where the canvas's pixel (0, 0) lies on the grid of hatch patterns.
  TPoint PatternOrigin() const;
  void SetPatternOrigin(TPoint origin);

  // Logical pixels per inch (96 on bitmaps unless set) and bits per pixel.
  int32_t PixelsPerInchX() const;
  int32_t PixelsPerInchY() const;
  void SetPixelsPerInch(int32_t dpiX, int32_t dpiY);
  int32_t BitsPerPixel() const;

  // Size of the bitmap underneath.
  int32_t Width() const;
  int32_t Height() const;

private:
  friend class TBitmap;
  friend struct TCanvasPainter;
  explicit TCanvas(TImageData& image);
  TImageData& image_;
  std::unique_ptr<TCanvasState> state_;
};

} // namespace kuv
