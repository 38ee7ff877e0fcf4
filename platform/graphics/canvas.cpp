// The canvas: lines, shapes, fills and pictures by our own pixel engine; texts by QPainter.
#include "platform/graphics/canvas.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "platform/graphics/image_data.h"
#include "platform/graphics/raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <optional>

namespace kuv {

namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TRect normalized(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Rectangles that do not meet give a left beyond the right, such as 0..4 with 6..9 giving 6..4;
// the loops and tests of copyImage and copyUnscaled take that as nothing to draw.
TRect intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

// Scaled units of the fills of curved and stroked outlines.
constexpr int32_t kCurveScale = 256;

// Rounds to 1/256 pixel: 1.5 becomes 384. The clamp comes first because llround has no defined
// result outside the 64-bit range, and it leaves room for the offsets fillPath adds.
int64_t toCurveUnits(double v) {
  constexpr double limit = 4.0e12;
  return static_cast<int64_t>(std::llround(std::clamp(v * kCurveScale, -limit, limit)));
}

// The colour of a pixel of a graphic's image, with its alpha.
struct Texel {
  uint8_t B, G, R, A;
};

// Checks no bounds; callers do that first. A format other than 24-bit is read as 32-bit pixels
// with straight alpha, which is how TPicture stores such images.
Texel texelAt(const QImage& image, int32_t x, int32_t y) {
  const uchar* row = image.constScanLine(y);
  if (image.format() == QImage::Format_BGR888) {
    const uchar* p = row + static_cast<int64_t>(x) * 3;
    return Texel{p[0], p[1], p[2], 255};
  }
  const QRgb c = reinterpret_cast<const QRgb*>(row)[x];
  return Texel{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
               static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qAlpha(c))};
}

// Blends over a destination that has no alpha of its own, rounding to nearest. Source 200 over 100
// at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0 leaves the pixel untouched.
void putTexel(uint8_t* dest, const Texel& t) {
  if (t.A == 255) {
    dest[0] = t.B;
    dest[1] = t.G;
    dest[2] = t.R;
  } else if (t.A != 0) {
    const auto mix = [&](uint8_t s, uint8_t d) {
      return static_cast<uint8_t>((s * t.A + d * (255 - t.A) + 127) / 255);
    };
    dest[0] = mix(t.B, dest[0]);
    dest[1] = mix(t.G, dest[1]);
    dest[2] = mix(t.R, dest[2]);
  }
}

} // namespace

// What a canvas remembers between calls: its drawing settings, the pen's position, and buffers and
// a font that later calls reuse.
struct TCanvasState {
  TPen Pen;
  TBrush Brush;
  TCanvasFont Font;
  TPoint PenPos;
  // No value means the whole image. The rectangle is kept as given and cut to the image on each
  // use, so it still holds after the bitmap is resized.
  std::optional<TRect> Clip;
  TPoint Origin;
  // Position in the dash pattern for thin LineTo calls. MoveTo sets it back to 0; outline keeps a
  // phase of its own.
  int64_t DashPhase = 0;
  raster::Filler Filler;
  std::vector<int32_t> Ring; // scratch points
  // The Qt font of Font, made when a text needs it.
  std::optional<QFont> QtFont;
  // Set together with QtFont by qtFont and stale once QtFont is reset, so read it only after
  // calling qtFont.
  int32_t Ascent = 0;
};

// The parts of the canvas's drawing that the public operations share.
struct TCanvasPainter {
  // Gives the engine the pixel memory and the clip in force. It is built anew for each operation,
  // because a resize replaces the memory; for an empty image it returns early, and callers take a
  // null Bits as nothing to draw on.
  static raster::Target target(TCanvas& canvas) {
    raster::Target t;
    QImage& image = canvas.image_.Image;
    if (image.isNull()) return t;
    const TRect clip = canvas.ClipRect();
    // Detaches pixels shared with another image, so that drawing here does not change that one.
    t.Bits = image.bits();
    t.Stride = image.bytesPerLine();
    t.ClipLeft = clip.Left;
    t.ClipTop = clip.Top;
    t.ClipRight = clip.Right;
    t.ClipBottom = clip.Bottom;
    return t;
  }

  static raster::Ink penInk(const TCanvas& canvas) {
    return raster::MakeInk(canvas.state_->Pen.Color, canvas.state_->Pen.Mode);
  }

  // The brush's ink, or nothing for a clear brush.
  static std::optional<raster::Ink> brushInk(const TCanvas& canvas) {
    const TBrush& brush = canvas.state_->Brush;
    if (brush.Style == bsClear) return std::nullopt;
    raster::Ink ink = raster::MakeInk(brush.Color, canvas.state_->Pen.Mode);
    ink.Hatch = raster::HatchPattern(brush.Style);
    // The hatch is anchored to the pattern origin, not to the shape, so shapes side by side join
    // without a seam.
    ink.OriginX = canvas.state_->Origin.X;
    ink.OriginY = canvas.state_->Origin.Y;
    return ink;
  }

  // Widths of 0 and below count as thin too.
  static bool thinPen(const TCanvas& canvas) { return canvas.state_->Pen.Width <= 1; }

  // A pen outline along points; closed: back to the first point too.
  static void outline(TCanvas& canvas, const int32_t* points, int32_t count, bool closed) {
    // Thin pens step pixel by pixel with dashes; wider ones are stroked as a solid filled area,
    // since strokeWide does not look at the pen's style.
    TCanvasState& s = *canvas.state_;
    if (s.Pen.Style == psClear || count < 2) return;
    const raster::Target t = target(canvas);
    if (t.Bits == nullptr) return;
    if (thinPen(canvas)) {
      const raster::Ink ink = penInk(canvas);
      const raster::DashPattern dashes = raster::PenDashes(s.Pen.Style);
      // One phase serves the whole outline, so the pattern is not started again at each corner.
      int64_t phase = 0;
      const int32_t segments = closed ? count : count - 1;
      for (int32_t i = 0; i < segments; ++i) {
        const int32_t j = i + 1 == count ? 0 : i + 1;
        raster::StepLine(t, ink, dashes, phase, points[2 * i], points[2 * i + 1], points[2 * j],
                         points[2 * j + 1]);
      }
      return;
    }
    // Stroked about the first point, so that the same shape moved by whole
    // pixels gives the same pixels moved.
    const TPoint at{points[0], points[1]};
    QPainterPath path;
    // Half a pixel in, so that the stroke is centred on the pixel and not on its corner.
    path.moveTo(0.5, 0.5);
    for (int32_t i = 1; i < count; ++i)
      path.lineTo(double(int64_t(points[2 * i]) - at.X) + 0.5,
                  double(int64_t(points[2 * i + 1]) - at.Y) + 0.5);
    if (closed) path.closeSubpath();
    strokeWide(canvas, path, at);
  }

  // Fills the stroke of a path with the wide pen (centred, round caps and joins).
  static void strokeWide(TCanvas& canvas, const QPainterPath& path, TPoint at) {
    TCanvasState& s = *canvas.state_;
    QPainterPathStroker stroker;
    stroker.setWidth(s.Pen.Width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Not even-odd: the outline of a stroke can cross itself, and even-odd would leave holes where
    // it overlaps.
    fillPath(canvas, stroker.createStroke(path), at, penInk(canvas), false);
  }

  // Fills a path whose coordinates are relative to the pixel at.
  static void fillPath(TCanvas& canvas, const QPainterPath& path, TPoint at, const raster::Ink& ink,
                       bool evenOdd) {
    const raster::Target t = target(canvas);
    if (t.Bits == nullptr) return;
    raster::Filler& filler = canvas.state_->Filler;
    filler.Reset(kCurveScale);
    // The whole-pixel offset is added after rounding, as an integer, so a shape rounds the same
    // wherever it lies: 1.5 at pixel 10 becomes 384 + 2560 = 2944.
    const int64_t dx = int64_t(at.X) * kCurveScale, dy = int64_t(at.Y) * kCurveScale;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
      const qsizetype n = polygon.size();
      for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[i + 1 == n ? 0 : i + 1];
        filler.AddEdge(toCurveUnits(a.x()) + dx, toCurveUnits(a.y()) + dy, toCurveUnits(b.x()) + dx,
                       toCurveUnits(b.y()) + dy);
      }
    }
    filler.Fill(t, ink, evenOdd);
  }

  // Fills rings of whole-pixel points even-odd with the brush.
  static void fillRings(TCanvas& canvas, const int32_t* points, const int32_t* counts,
                        int32_t ringCount) {
    // All rings go into one fill, so under the even-odd rule a ring inside another cuts a hole in
    // it.
    const std::optional<raster::Ink> ink = brushInk(canvas);
    if (!ink) return;
    const raster::Target t = target(canvas);
    if (t.Bits == nullptr) return;
    raster::Filler& filler = canvas.state_->Filler;
    filler.Reset(2);
    const int32_t* ring = points;
    for (int32_t r = 0; r < ringCount; ++r) {
      filler.AddRing(ring, counts[r]);
      // Two numbers per point; a negative count moves on by nothing.
      ring += 2 * static_cast<int64_t>(std::max(counts[r], 0));
    }
    filler.Fill(t, *ink, true);
  }

  // A copy pixel for pixel (the same size): rows of a 24-bit source are
  // copied whole; other sources pixel by pixel without the stretch arithmetic.
  static void copyUnscaled(const raster::Target& t, const TRect& visible, const TRect& d,
                           const TRect& s, const QImage& source) {
    // The part of the visible rectangle whose source pixels exist.
    const int32_t offsetX = s.Left - d.Left, offsetY = s.Top - d.Top;
    // A source pixel is the destination pixel plus the offset. With the destination at 10 and the
    // source at 3 the offset is -7, so a source 20 pixels wide covers destination columns 7 to 26,
    // cut further by the visible part.
    const int32_t left = std::max(visible.Left, -offsetX);
    const int32_t right = std::min(visible.Right, source.width() - offsetX);
    const int32_t top = std::max(visible.Top, -offsetY);
    const int32_t bottom = std::min(visible.Bottom, source.height() - offsetY);
    if (left >= right || top >= bottom) return;
    const bool rows = source.format() == QImage::Format_BGR888;
    for (int32_t y = top; y < bottom; ++y) {
      uint8_t* row = t.Bits + int64_t(y) * t.Stride;
      const uchar* from = source.constScanLine(y + offsetY);
      if (rows) {
        // memcpy needs separate memory, which holds because StretchDraw and CopyRect pass a copy
        // when source and destination are the same image.
        std::memcpy(row + int64_t(left) * 3, from + int64_t(left + offsetX) * 3,
                    static_cast<size_t>(right - left) * 3);
        continue;
      }
      const auto* pixels = reinterpret_cast<const QRgb*>(from);
      for (int32_t x = left; x < right; ++x) {
        const QRgb c = pixels[x + offsetX];
        putTexel(row + int64_t(x) * 3,
                 Texel{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                       static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qAlpha(c))});
      }
    }
  }

  // Copies source's rectangle into dest, stretched by nearest pixel.
  static void copyImage(TCanvas& canvas, const TRect& dest, const QImage& source,
                        const TRect& sourceRect) {
    const raster::Target t = target(canvas);
    if (t.Bits == nullptr || source.isNull()) return;
    const TRect d = normalized(dest.Left, dest.Top, dest.Right, dest.Bottom);
    const TRect s =
        normalized(sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom);
    if (d.IsEmpty() || s.IsEmpty()) return;
    // Just the visible part is walked, while the scaling below still uses the full d, so a clip
    // hides pixels without shifting the rest.
    const TRect visible = intersect(d, TRect{t.ClipLeft, t.ClipTop, t.ClipRight, t.ClipBottom});
    const int64_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    if (dw == sw && dh == sh) {
      copyUnscaled(t, visible, d, s, source);
      return;
    }
    for (int32_t y = visible.Top; y < visible.Bottom; ++y) {
      // Nearest pixel: the source pixel under the destination pixel's centre.
      const int64_t sy = s.Top + (2 * (int64_t(y) - d.Top) + 1) * sh / (2 * dh);
      // A source rectangle may reach outside its image; the destination pixels there stay as they
      // are.
      if (sy < 0 || sy >= source.height()) continue;
      uint8_t* row = t.Bits + int64_t(y) * t.Stride;
      for (int32_t x = visible.Left; x < visible.Right; ++x) {
        // Integer form of (offset + 1/2) * sw / dw, in 64 bits. Two source columns over four give
        // 2/8, 6/8, 10/8 and 14/8, so columns 0, 0, 1, 1; four over two give columns 1 and 3.
        const int64_t sx = s.Left + (2 * (int64_t(x) - d.Left) + 1) * sw / (2 * dw);
        if (sx < 0 || sx >= source.width()) continue;
        putTexel(row + int64_t(x) * 3,
                 texelAt(source, static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
      }
    }
  }

  static const QFont& qtFont(TCanvas& canvas) {
    TCanvasState& s = *canvas.state_;
    // Made once and reused until SetFont or SetFontHeight resets it; the returned reference is
    // valid until then.
    if (s.QtFont) return *s.QtFont;
    StartGraphics();
    QFont font(QString::fromStdString(SubstituteFontName(s.Font.Name)));
    // Without antialiasing, glyph pixels have just the text colour; without merging, Qt takes no
    // glyphs from other fonts.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setBold(s.Font.Style & FontStyleBit(fsBold));
    font.setItalic(s.Font.Style & FontStyleBit(fsItalic));
    font.setUnderline(s.Font.Style & FontStyleBit(fsUnderline));
    font.setStrikeOut(s.Font.Style & FontStyleBit(fsStrikeOut));
    // A negative height is the em size itself, so -16 asks for 16 pixels; 0 gives 11. A positive
    // one is worked out below.
    int32_t pixels = s.Font.Height < 0 ? -s.Font.Height : 11;
    if (s.Font.Height > 0) {
      // A cell height: the em size that gives that cell.
      font.setPixelSize(s.Font.Height);
      // Measures the font at the wanted height, then scales by the result: for 20, if the cell
      // comes out as 25, the size is 20 * 20 / 25 = 16. The cell is held to at least 1 to avoid
      // dividing by 0.
      const QFontMetrics cell(font);
      const int32_t cellHeight = std::max(1, cell.ascent() + cell.descent());
      pixels = std::max<int32_t>(
          1, static_cast<int32_t>(std::lround(double(s.Font.Height) * s.Font.Height / cellHeight)));
    }
    font.setPixelSize(std::clamp(pixels, 1, 10000));
    s.QtFont = font;
    s.Ascent = QFontMetrics(font).ascent();
    return *s.QtFont;
  }
};

TCanvas::TCanvas(TImageData& image) : image_(image), state_(std::make_unique<TCanvasState>()) {}

TCanvas::~TCanvas() = default;

const TPen& TCanvas::Pen() const { return state_->Pen; }
void TCanvas::SetPen(const TPen& pen) { state_->Pen = pen; }
void TCanvas::SetPenColor(TColor color) { state_->Pen.Color = color; }
void TCanvas::SetPenStyle(TPenStyle style) { state_->Pen.Style = style; }
void TCanvas::SetPenWidth(int32_t width) { state_->Pen.Width = width; }
void TCanvas::SetPenMode(TPenMode mode) { state_->Pen.Mode = mode; }
const TBrush& TCanvas::Brush() const { return state_->Brush; }
void TCanvas::SetBrush(const TBrush& brush) { state_->Brush = brush; }
void TCanvas::SetBrushColor(TColor color) { state_->Brush.Color = color; }
void TCanvas::SetBrushStyle(TBrushStyle style) { state_->Brush.Style = style; }
const TCanvasFont& TCanvas::Font() const { return state_->Font; }

void TCanvas::SetFont(const TCanvasFont& font) {
  const TCanvasFont& old = state_->Font;
  // The Qt font depends on name, height and style; colour and escapement are applied as the text
  // is painted, so changing them keeps the font. old refers to the stored font and must be
  // compared before the assignment below.
  if (font.Name != old.Name || font.Height != old.Height || font.Style != old.Style)
    state_->QtFont.reset();
  state_->Font = font;
}

void TCanvas::SetFontColor(TColor color) { state_->Font.Color = color; }

void TCanvas::SetFontHeight(int32_t height) {
  if (height == state_->Font.Height) return;
  state_->Font.Height = height;
  state_->QtFont.reset();
}

void TCanvas::SetFontEscapement(int32_t tenthsOfDegree) {
  state_->Font.Escapement = tenthsOfDegree;
}

TPoint TCanvas::PenPos() const { return state_->PenPos; }

void TCanvas::MoveTo(int32_t x, int32_t y) {
  state_->PenPos = TPoint{x, y};
  // A moved pen starts the dash pattern afresh.
  state_->DashPhase = 0;
}

void TCanvas::LineTo(int32_t x, int32_t y) {
  const TPoint from = state_->PenPos;
  // The pen moves even when nothing is drawn, as with a clear pen or an empty image.
  state_->PenPos = TPoint{x, y};
  if (state_->Pen.Style == psClear || from == state_->PenPos) return;
  if (TCanvasPainter::thinPen(*this)) {
    const raster::Target t = TCanvasPainter::target(*this);
    if (t.Bits == nullptr) return;
    raster::StepLine(t, TCanvasPainter::penInk(*this), raster::PenDashes(state_->Pen.Style),
                     state_->DashPhase, from.X, from.Y, x, y);
    return;
  }
  const int32_t points[] = {from.X, from.Y, x, y};
  TCanvasPainter::outline(*this, points, 2, false);
}

void TCanvas::Polyline(const int32_t* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  TCanvasPainter::outline(*this, points, count, false);
  state_->PenPos = TPoint{points[2 * (count - 1)], points[2 * (count - 1) + 1]};
}

void TCanvas::Polygon(const int32_t* points, int32_t count) {
  if (points == nullptr || count < 2) return;
  // The fill comes first, so the outline stays on top of it.
  TCanvasPainter::fillRings(*this, points, &count, 1);
  TCanvasPainter::outline(*this, points, count, true);
}

void TCanvas::PolyPolygon(const int32_t* points, const int32_t* counts, int32_t ringCount) {
  if (points == nullptr || counts == nullptr || ringCount <= 0) return;
  TCanvasPainter::fillRings(*this, points, counts, ringCount);
  const int32_t* ring = points;
  for (int32_t r = 0; r < ringCount; ++r) {
    TCanvasPainter::outline(*this, ring, counts[r], true);
    ring += 2 * static_cast<int64_t>(std::max(counts[r], 0));
  }
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TRect r = normalized(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  // Right and bottom are exclusive: for 0, 0, 10, 10 the fill covers pixels 0 to 9 and the outline
  // runs through 0 and 9.
  FillRect(r);
  state_->Ring.assign(
      {r.Left, r.Top, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, r.Left, r.Bottom - 1});
  TCanvasPainter::outline(*this, state_->Ring.data(), 4, true);
}

void TCanvas::FillRect(const TRect& rect) {
  const std::optional<raster::Ink> ink = TCanvasPainter::brushInk(*this);
  if (!ink) return;
  const raster::Target t = TCanvasPainter::target(*this);
  if (t.Bits == nullptr) return;
  const TRect r = intersect(normalized(rect.Left, rect.Top, rect.Right, rect.Bottom),
                            TRect{t.ClipLeft, t.ClipTop, t.ClipRight, t.ClipBottom});
  // r is already cut to the clip, so plain spans will do; FrameRect, which does not cut its
  // rectangle, uses PaintClippedSpan.
  for (int32_t y = r.Top; y < r.Bottom; ++y) raster::PaintSpan(t, *ink, y, r.Left, r.Right);
}

void TCanvas::FrameRect(const TRect& rect) {
  const TRect r = normalized(rect.Left, rect.Top, rect.Right, rect.Bottom);
  if (r.IsEmpty()) return;
  const raster::Target t = TCanvasPainter::target(*this);
  if (t.Bits == nullptr) return;
  // Takes the brush's colour but not its style, so a clear or hatched brush still gives a solid
  // frame, one pixel wide whatever the pen.
  const raster::Ink ink = raster::MakeInk(state_->Brush.Color, state_->Pen.Mode);
  raster::PaintClippedSpan(t, ink, r.Top, r.Left, r.Right);
  // Each pixel is painted once, since a mode that combines with what is there would show a second
  // pass. A 3 x 1 rectangle gets its top row and no more, and the side loop leaves out the
  // corners.
  if (r.Bottom - 1 > r.Top) raster::PaintClippedSpan(t, ink, r.Bottom - 1, r.Left, r.Right);
  for (int32_t y = r.Top + 1; y < r.Bottom - 1; ++y) {
    raster::PaintClippedSpan(t, ink, y, r.Left, r.Left + 1);
    if (r.Right - 1 > r.Left) raster::PaintClippedSpan(t, ink, y, r.Right - 1, r.Right);
  }
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TRect r = normalized(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  QPainterPath path;
  path.addEllipse(QRectF(0, 0, r.Width(), r.Height()));
  if (const std::optional<raster::Ink> ink = TCanvasPainter::brushInk(*this))
    TCanvasPainter::fillPath(*this, path, TPoint{r.Left, r.Top}, *ink, true);
  if (state_->Pen.Style == psClear) return;
  // The outline through the pixels along the ellipse, as a ring.
  QPainterPath centre;
  // Runs through pixel centres: at width 10 from 0.5 to 9.5, so rounding down gives columns 0 to 9
  // and stays inside the rectangle.
  centre.addEllipse(QRectF(0.5, 0.5, r.Width() - 1.0, r.Height() - 1.0));
  std::vector<int32_t>& ring = state_->Ring;
  ring.clear();
  for (const QPolygonF& polygon : centre.toSubpathPolygons())
    for (const QPointF& p : polygon) {
      const int32_t x = r.Left + static_cast<int32_t>(std::floor(p.x()));
      const int32_t y = r.Top + static_cast<int32_t>(std::floor(p.y()));
      if (ring.size() >= 2 && ring[ring.size() - 2] == x && ring.back() == y) continue;
      ring.push_back(x);
      ring.push_back(y);
    }
  // The curve ends where it began, and outline draws the closing segment itself, so the doubled
  // point goes.
  if (ring.size() >= 4 && ring[0] == ring[ring.size() - 2] && ring[1] == ring.back())
    ring.resize(ring.size() - 2);
  const auto count = static_cast<int32_t>(ring.size() / 2);
  // outline draws nothing for fewer than two points, so a ring of a single pixel is painted here
  // directly.
  if (count == 1) {
    if (const raster::Target t = TCanvasPainter::target(*this); t.Bits != nullptr)
      raster::PaintClippedSpan(t, TCanvasPainter::penInk(*this), ring[1], ring[0], ring[0] + 1);
    return;
  }
  TCanvasPainter::outline(*this, ring.data(), count, true);
}

void TCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (text.empty() || image_.Image.isNull()) return;
  const QFont& font = TCanvasPainter::qtFont(*this);
  const TRect clip = ClipRect();
  if (clip.IsEmpty()) return;
  QPainter painter(&image_.Image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
  painter.setFont(font);
  const TColor rgb = ColorToRGB(state_->Font.Color);
  painter.setPen(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  // Moving to x, y before rotating makes the text turn about its top-left corner.
  painter.translate(x, y);
  // Escapement counts tenths of a degree counter-clockwise, while Qt turns clockwise for positive
  // angles: 900 becomes rotate(-90).
  if (state_->Font.Escapement != 0) painter.rotate(-state_->Font.Escapement / 10.0);
  // drawText takes the baseline, so going down by the ascent puts the top of the cell at y.
  painter.drawText(QPointF(0, state_->Ascent), toQString(text));
}

int32_t TCanvas::TextWidth(std::string_view text) { return TextExtent(text).cx; }

int32_t TCanvas::TextHeight(std::string_view text) { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(std::string_view text) {
  // Needs no image, so it also works on an empty bitmap. The height is that of the font cell,
  // whatever the text, and escapement plays no part.
  const QFontMetrics metrics(TCanvasPainter::qtFont(*this));
  return TSize{static_cast<int32_t>(metrics.horizontalAdvance(toQString(text))),
               static_cast<int32_t>(metrics.ascent() + metrics.descent())};
}

int32_t TCanvas::FontCellHeight() {
  const QFontMetrics metrics(TCanvasPainter::qtFont(*this));
  return static_cast<int32_t>(metrics.ascent() + metrics.descent());
}

int32_t TCanvas::FontDescent() {
  return static_cast<int32_t>(QFontMetrics(TCanvasPainter::qtFont(*this)).descent());
}

TColor TCanvas::Pixel(int32_t x, int32_t y) const {
  const QImage& image = image_.Image;
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
  const Texel t = texelAt(image, x, y);
  return RGB(t.R, t.G, t.B);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  QImage& image = image_.Image;
  const TRect clip = ClipRect();
  // The clip lies within the image, so this test also guards the memory access; on an empty image
  // no point passes.
  if (x < clip.Left || y < clip.Top || x >= clip.Right || y >= clip.Bottom) return;
  const TColor rgb = ColorToRGB(color);
  uint8_t* p = image.scanLine(y) + static_cast<int64_t>(x) * 3;
  p[0] = GetBValue(rgb);
  p[1] = GetGValue(rgb);
  p[2] = GetRValue(rgb);
}

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic& graphic) {
  StretchDraw(TRect{x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) {
  const TImageData& data = TGraphicAccess::Data(graphic);
  if (data.Image.isNull()) return;
  // Drawing a bitmap onto its own canvas: from a copy of its pixels.
  // (A shallow copy would make the canvas's own pixels copy themselves on write.)
  QImage own;
  if (&data == &image_) own = data.Image.copy();
  const QImage& source = &data == &image_ ? own : data.Image;
  TCanvasPainter::copyImage(*this, rect, source, TRect{0, 0, source.width(), source.height()});
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  // Compares the image data and not the canvases, since what matters is whether the pixels are the
  // same. Without the copy, rows already written could be read again as source.
  if (&source.image_ == &image_) {
    // Copying within one bitmap: from a copy of its pixels.
    const QImage copy = image_.Image.copy();
    TCanvasPainter::copyImage(*this, dest, copy, sourceRect);
    return;
  }
  TCanvasPainter::copyImage(*this, dest, source.image_.Image, sourceRect);
}

TRect TCanvas::ClipRect() const {
  const TRect whole{0, 0, image_.Image.width(), image_.Image.height()};
  return state_->Clip ? intersect(*state_->Clip, whole) : whole;
}

void TCanvas::SetClipRect(const TRect& rect) {
  const TRect r = normalized(rect.Left, rect.Top, rect.Right, rect.Bottom);
  // An empty rectangle lifts the clip; it does not shut off drawing.
  if (r.IsEmpty())
    state_->Clip.reset();
  else
    state_->Clip = r;
}

void TCanvas::ResetClipRect() { state_->Clip.reset(); }

TPoint TCanvas::PatternOrigin() const { return state_->Origin; }
void TCanvas::SetPatternOrigin(TPoint origin) { state_->Origin = origin; }

int32_t TCanvas::PixelsPerInchX() const { return image_.DpiX; }
int32_t TCanvas::PixelsPerInchY() const { return image_.DpiY; }

void TCanvas::SetPixelsPerInch(int32_t dpiX, int32_t dpiY) {
  // Zero and below fall back to 96. The values live in the image data, so Assign copies them and
  // SaveBitmapAsBmp writes them.
  image_.DpiX = dpiX > 0 ? dpiX : 96;
  image_.DpiY = dpiY > 0 ? dpiY : 96;
}

int32_t TCanvas::BitsPerPixel() const { return 24; }
int32_t TCanvas::Width() const { return image_.Image.width(); }
int32_t TCanvas::Height() const { return image_.Image.height(); }

} // namespace kuv
