// The filled shape.
#include "platform/gui/gui_shape.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace kuv {

// Paints a rectangle by giving the panel's widget a background brush. Each setter stores its value
// and calls apply, which rebuilds the brush from both fields, so the order of the setters does not
// matter.
TGuiShape::TGuiShape() : TGuiControl(TGuiControlKind::Panel) { apply(); }

void TGuiShape::SetBrushStyle(TGuiBrushStyle value) {
  FStyle = value;
  apply();
}

void TGuiShape::SetBrushColor(int32_t value) {
  FBrushColor = value;
  apply();
}

void TGuiShape::apply() {
  auto* w = static_cast<QWidget*>(NativeWidget());
  if (!w) return;
  // Indexed by the value of TGuiBrushStyle, so the order must match that enum.
  static const Qt::BrushStyle patterns[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                            Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
  const QColor color(FBrushColor & 0xFF, (FBrushColor >> 8) & 0xFF, (FBrushColor >> 16) & 0xFF);
  QPalette palette = w->palette();
  palette.setBrush(QPalette::Window, QBrush(color, patterns[static_cast<int>(FStyle)]));
  w->setPalette(palette);
  w->setAutoFillBackground(FStyle != TGuiBrushStyle::bsClear);
}

} // namespace kuv
