// The peer of the line-drawing benchmarks: a plain QPainter drawing line segments onto a
// bitmap, for measuring our own drawing against it.
#include "platform/graphics/line_peer.h"

#include "platform/graphics/image_data.h"

#include <QLine>
#include <QPainter>
#include <QPen>

#include <vector>

namespace kuv {

struct TLineSegmentsPeer::TImpl {
  QPainter Painter;
  std::vector<QLine> Lines;
};

TLineSegmentsPeer::TLineSegmentsPeer(TBitmap& bitmap, TColor color, int32_t width)
    : FImpl(new TImpl) {
  FImpl->Painter.begin(&TGraphicAccess::Data(bitmap).Image);
  FImpl->Painter.setPen(
      QPen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), width));
}

TLineSegmentsPeer::~TLineSegmentsPeer() {
  FImpl->Painter.end();
  delete FImpl;
}

void TLineSegmentsPeer::DrawLines(const int32_t* xy, size_t segments) {
  std::vector<QLine>& lines = FImpl->Lines;
  lines.resize(segments);
  for (size_t i = 0; i < segments; ++i)
    lines[i] = QLine(xy[4 * i], xy[4 * i + 1], xy[4 * i + 2], xy[4 * i + 3]);
  FImpl->Painter.drawLines(lines.data(), static_cast<int>(segments));
}

} // namespace kuv
