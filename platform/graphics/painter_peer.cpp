// A plain QPainter loop over a bitmap: the peer that benchmarks set beside the program's own
// drawing, so that no toolkit type leaves the platform layer.
#include "platform/graphics/painter_peer.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"
#include "platform/graphics/image_data.h"

#include <QList>
#include <QPainter>
#include <QPen>
#include <QPoint>

namespace kuv {

void PeerDashedPolylines(TBitmap& bitmap, const std::vector<std::vector<TPoint>>& lines,
                         const std::vector<double>& pattern, TColor color) {
  StartGraphics();
  QPainter painter(&TGraphicAccess::Data(bitmap).Image);
  QPen pen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), 1);
  pen.setDashPattern(QList<qreal>(pattern.begin(), pattern.end()));
  painter.setPen(pen);
  std::vector<QPoint> points;
  for (const auto& line : lines) {
    points.clear();
    for (const TPoint& p : line) points.emplace_back(p.X, p.Y);
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
}

} // namespace kuv
