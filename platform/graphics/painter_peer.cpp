// A plain QPainter loop over a bitmap: the peer that benchmarks set beside the program's own
// drawing, so that no toolkit type leaves the platform layer.
#include "platform/graphics/painter_peer.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "platform/graphics/image_data.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>

namespace kuv {

void PeerDashedPolylines(TBitmap& bitmap, const std::vector<std::vector<TPoint>>& lines,
                         const std::vector<double>& pattern, TColor color) {
  StartGraphics();
  QPainter painter(&TGraphicAccess::Data(bitmap).Image);
  QPen pen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), 1);
  // Qt measures dash lengths in pen widths, so they equal pixels only because the pen is 1 wide.
  pen.setDashPattern(QList<qreal>(pattern.begin(), pattern.end()));
  painter.setPen(pen);
  std::vector<QPoint> points;
  for (const auto& line : lines) {
    points.clear();
    for (const TPoint& p : line) points.emplace_back(p.X, p.Y);
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
}

// Brush is built once by the constructor; Image gathers the output of successive Fill calls until
// CopyTo reads it.
struct TTexturedAreasPeer::TImpl {
  QImage Image;
  QBrush Brush;
};

TTexturedAreasPeer::TTexturedAreasPeer(int32_t width, int32_t height, const TPeerPattern& pattern)
    : FImpl(new TImpl) {
  StartGraphics();
  QImage texture(pattern.Width, pattern.Height, QImage::Format_ARGB32_Premultiplied);
  const QRgb ink =
      qRgb(pattern.Color & 0xFF, (pattern.Color >> 8) & 0xFF, (pattern.Color >> 16) & 0xFF);
  for (int32_t y = 0; y < pattern.Height; ++y)
    for (int32_t x = 0; x < pattern.Width; ++x)
      texture.setPixel(x, y, pattern.Cells[size_t(y) * pattern.Width + x] ? ink : 0);
  FImpl->Brush = QBrush(texture);
  FImpl->Image = QImage(width, height, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it needs this fill before anything is drawn.
  FImpl->Image.fill(Qt::white);
}

TTexturedAreasPeer::~TTexturedAreasPeer() { delete FImpl; }

// Needs an anchor for each area, since both lists share the index.
void TTexturedAreasPeer::Fill(const std::vector<std::vector<std::vector<TPoint>>>& areas,
                              const std::vector<TPoint>& anchors) {
  QPainter painter(&FImpl->Image);
  // Without this the painter's default pen would outline the areas too.
  painter.setPen(Qt::NoPen);
  painter.setBrush(FImpl->Brush);
  std::vector<QPoint> points;
  for (size_t a = 0; a < areas.size(); ++a) {
    const auto& rings = areas[a];
    // Set anew for each area, or the texture would stay aligned to the previous anchor.
    painter.setBrushOrigin(anchors[a].X, anchors[a].Y);
    // A single ring can go straight to drawPolygon. Several must share one path so that even-odd
    // counts them together and a ring inside another cuts a hole.
    if (rings.size() == 1) {
      points.clear();
      for (const TPoint& p : rings[0]) points.emplace_back(p.X, p.Y);
      painter.drawPolygon(points.data(), static_cast<int>(points.size()), Qt::OddEvenFill);
    } else {
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      for (const auto& ring : rings) {
        QPolygonF polygon;
        for (const TPoint& p : ring) polygon << QPointF(p.X, p.Y);
        // addPolygon does not close its subpath, so the first point is repeated; a ring here needs
        // at least one point.
        polygon << polygon.front();
        path.addPolygon(polygon);
      }
      painter.drawPath(path);
    }
  }
}

void TTexturedAreasPeer::CopyTo(TBitmap& bitmap) const {
  QPainter painter(&TGraphicAccess::Data(bitmap).Image);
  // Source mode overwrites the bitmap's pixels instead of blending with them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, FImpl->Image);
}

} // namespace kuv
