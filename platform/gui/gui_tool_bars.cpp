// Tool bars, image lists, cool bars and status bars over the toolkit's widgets.
#include "platform/gui/gui_tool_bars.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_menus.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QSize>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace kuv {

namespace {

QWidget* barWidgetOf(void* p) { return static_cast<QWidget*>(p); }
constexpr int32_t kSeparatorWidth = 10;

} // namespace

// --- tool bar ---

TGuiToolBar::TGuiToolBar() : TGuiControl(TGuiControlKind::ToolBar) {
  auto* bar = new QToolBar;
  auto* layout = new QHBoxLayout(barWidgetOf(NativeWidget()));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FBar = bar;
  SetHeight(FButtonHeight + 4);
}

TGuiToolBar::~TGuiToolBar() { FPopups.clear(); }

void TGuiToolBar::AddActionButton(TGuiAction* action, bool check, int32_t cursor,
                                  std::function<void(int32_t, int32_t)> onPopup) {
  auto* bar = static_cast<QToolBar*>(FBar);
  TButton button;
  button.Kind = TButtonKind::Action;
  button.Action = action;
  button.Cursor = cursor;
  button.Check = check;
  button.Width = FButtonWidth;
  auto* native = action ? static_cast<QAction*>(action->NativeAction()) : nullptr;
  if (TGuiImageList* images = FImages.Get())
    bar->setIconSize(QSize(images->GetWidth(), images->GetHeight()));
  if (native) {
    native->setCheckable(check);
    bar->addAction(native);
    if (QWidget* w = bar->widgetForAction(native)) {
      const int index = ButtonCount();
      w->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(w, &QWidget::customContextMenuRequested, w, [this, index, w](QPoint p) {
        const QPoint g = w->mapToGlobal(p);
        PopupButton(index, g.x(), g.y());
      });
    }
  }
  FWidgetActions.push_back(native);
  FPopups.push_back(std::move(onPopup));
  FButtons.push_back(button);
}

void TGuiToolBar::AddSeparator(bool divider) {
  auto* bar = static_cast<QToolBar*>(FBar);
  TButton button;
  button.Kind = divider ? TButtonKind::Divider : TButtonKind::Separator;
  button.Width = kSeparatorWidth;
  QAction* native = nullptr;
  if (divider) {
    native = bar->addSeparator();
  } else {
    auto* spacer = new QWidget;
    spacer->setFixedWidth(kSeparatorWidth);
    native = bar->addWidget(spacer);
  }
  FWidgetActions.push_back(native);
  FPopups.emplace_back();
  FButtons.push_back(button);
}

void TGuiToolBar::childPlaced(void* widget) {
  QWidget* w = barWidgetOf(widget);
  if (!w) return;
  w->setMinimumSize(w->size());
  static_cast<QToolBar*>(FBar)->addWidget(w);
}

void TGuiToolBar::PopupButton(int index, int32_t screenX, int32_t screenY) {
  if (index < 0 || index >= ButtonCount()) return;
  if (auto& popup = FPopups[static_cast<size_t>(index)])
    GuardedGuiCall([&] { popup(screenX, screenY); });
}

void TGuiToolBar::Clear() {
  auto* bar = static_cast<QToolBar*>(FBar);
  const bool captions = FShowCaptions;
  SetShowCaptions(false);
  for (size_t i = FButtons.size(); i-- > 0;) {
    if (auto* native = static_cast<QAction*>(FWidgetActions[i])) {
      const bool own = FButtons[i].Kind != TButtonKind::Action;
      bar->removeAction(native);
      if (own) delete native;
    }
  }
  FButtons.clear();
  FWidgetActions.clear();
  FPopups.clear();
  SetShowCaptions(captions);
}

// The buttons' pictures take the list's size, not the style's larger one, so
// that a bar of pictures is no taller than a bar of captions.
void TGuiToolBar::SetImages(TGuiImageList* value) {
  FImages = value;
  if (value)
    static_cast<QToolBar*>(FBar)->setIconSize(QSize(value->GetWidth(), value->GetHeight()));
}

// Captions beside the pictures, or pictures alone; a button without a
// picture shows its caption either way.
void TGuiToolBar::SetShowCaptions(bool value) {
  FShowCaptions = value;
  static_cast<QToolBar*>(FBar)->setToolButtonStyle(value ? Qt::ToolButtonTextBesideIcon
                                                         : Qt::ToolButtonIconOnly);
}

void TGuiToolBar::SetButtonHeight(int32_t value) {
  FButtonHeight = value;
  SetHeight(value + 4);
}

void TGuiToolBar::SetButtonWidth(int32_t value) { FButtonWidth = value; }

// --- cool bar ---

namespace {

// The length along its bars that a cool bar's widget was last arranged for.
constexpr const char* kArrangedLength = "kuvArrangedLength";

// Calls back when the watched widget's length along its bars changes.
class LengthWatch : public QObject {
public:
  LengthWatch(QWidget* widget, std::function<bool()> vertical, std::function<void()> changed)
      : QObject(widget), FVertical(std::move(vertical)), FChanged(std::move(changed)) {
    widget->installEventFilter(this);
  }

protected:
  // Only a length other than the one the bars were last arranged for: a
  // window shown at the size it was arranged for keeps its rows as they are.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(watched);
      const int length = FVertical() ? w->height() : w->width();
      if (length != w->property(kArrangedLength).toInt()) FChanged();
    }
    return false;
  }

private:
  std::function<bool()> FVertical;
  std::function<void()> FChanged;
};

} // namespace

TGuiCoolBar::TGuiCoolBar() : TGuiControl(TGuiControlKind::ControlBar) {
  // A window made wider or narrower takes its bars into fewer or more rows.
  new LengthWatch(
      barWidgetOf(NativeWidget()), [this] { return FVertical; },
      [this] {
        if (!AlignHeld()) Arrange();
      });
}

void TGuiCoolBar::EnableAlign() {
  if (FAlignHeld > 0 && --FAlignHeld == 0) Arrange();
}

void TGuiCoolBar::InsertBar(TGuiControl* bar) {
  if (!bar) return;
  bar->SetAlign(TGuiAlign::alNone);
  bar->SetParentControl(this);
  if (!AlignHeld()) Arrange();
}

void TGuiCoolBar::Arrange() {
  ++FArrangeCount;
  QWidget* self = barWidgetOf(NativeWidget());
  // Bars go in a row (a column when vertical) and on to a further row where
  // the next would pass the bar's length, as long as the bar has one.
  const int32_t length = FVertical ? self->height() : self->width();
  self->setProperty(kArrangedLength, length);
  int32_t pos = 0, row = 0, rowThickness = 0;
  for (QObject* child : self->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isHidden()) continue;
    // A bar not shown yet has not laid out its buttons: its layouts are
    // brought up to date first, the inner ones before the outer.
    const QList<QWidget*> inner = w->findChildren<QWidget*>();
    for (auto it = inner.rbegin(); it != inner.rend(); ++it)
      if (QLayout* layout = (*it)->layout()) layout->activate();
    if (QLayout* layout = w->layout()) layout->activate();
    QSize hint = w->sizeHint();
    if (hint.isEmpty()) hint = w->size(); // a bar that places its buttons itself
    int32_t along = FVertical ? hint.height() : hint.width();
    const int32_t across = FVertical ? hint.width() : hint.height();
    if (pos > 0 && length > 0 && pos + along > length) {
      row += rowThickness;
      pos = 0;
      rowThickness = 0;
    }
    // A bar longer than a whole row gets the row: its tool bar offers the
    // buttons that do not fit behind its extension button.
    if (length > 0 && along > length) along = length;
    if (FVertical)
      w->setGeometry(row, pos, hint.width(), along);
    else
      w->setGeometry(pos, row, along, hint.height());
    pos += along;
    rowThickness = std::max(rowThickness, across);
  }
  const int32_t thickness = row + rowThickness;
  if (GetAutoSize() && thickness > 0) {
    if (FVertical)
      SetWidth(thickness);
    else
      SetHeight(thickness);
  }
}

// --- status bar ---

TGuiStatusBar::TGuiStatusBar() : TGuiControl(TGuiControlKind::Panel) {
  auto* layout = new QHBoxLayout(barWidgetOf(NativeWidget()));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  SetHeight(19);
  show();
}

void TGuiStatusBar::SetSimplePanel(bool value) {
  FSimplePanel = value;
  show();
}

void TGuiStatusBar::SetSimpleText(const std::string& value) {
  FSimpleText = value;
  show();
}

void TGuiStatusBar::SetPanels(int count, int32_t width) {
  FPanels.assign(static_cast<size_t>(std::max(count, 0)), TPanel{width, {}, nullptr});
  show();
}

std::string TGuiStatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  return FPanels[static_cast<size_t>(index)].Text;
}

void TGuiStatusBar::SetPanelText(int index, const std::string& value) {
  if (index < 0 || index >= PanelCount()) return;
  TPanel& panel = FPanels[static_cast<size_t>(index)];
  panel.Text = value;
  if (panel.Label) static_cast<QLabel*>(panel.Label)->setText(QString::fromStdString(value));
}

// Builds the labels anew: the simple one, or one per panel.
void TGuiStatusBar::show() {
  QWidget* self = barWidgetOf(NativeWidget());
  auto* layout = static_cast<QHBoxLayout*>(self->layout());
  if (!layout) return;
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto label = [&](const std::string& text, int32_t width) {
    auto* l = new QLabel(QString::fromStdString(text));
    l->setFrameShape(QFrame::StyledPanel);
    if (width > 0) l->setFixedWidth(width);
    layout->addWidget(l);
    return l;
  };
  if (FSimplePanel) {
    label(FSimpleText, 0);
    for (TPanel& panel : FPanels) panel.Label = nullptr;
    return;
  }
  for (TPanel& panel : FPanels) panel.Label = label(panel.Text, panel.Width);
  layout->addStretch();
}

} // namespace kuv
