// The image control, the editable combo box and menu pop-ups over the toolkit's widgets.
#include "platform/gui/gui_view_controls.h"

#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/key_codes.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>

namespace kuv {

namespace {

// Puts toolkit widgets inside panel controls and translates between the two sides. The image's
// view widget reads the bitmap and the drag table through a pointer back to its owner and turns
// paint, mouse and resize events into work on that owner. The drag state lives in the view, and
// the cursor setters ask for it before they touch the pointer. The combo box wraps a toolkit combo
// placed the same way and converts strings at each call. The button and menu functions keep no
// state and act on the native widgets of what they are given.
QWidget* widgetOf(void* p) { return static_cast<QWidget*>(p); }

// Adding the child to the panel's layout also makes it a child of the panel's widget, which then
// frees it. A widget takes one layout, so this is called once for a panel.
void fill(TGuiControl& panel, QWidget* child) {
  auto* layout = new QVBoxLayout(widgetOf(panel.NativeWidget()));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

int32_t mouseButton(Qt::MouseButton b) {
  return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0;
}

// Paints the bitmap stretched over itself; no background is erased. With
// the drag table it tracks drags of the left button itself.
class TImageView : public QWidget {
public:
  explicit TImageView(TGuiImage* owner) : image(owner) {
    // Promises Qt that paintEvent covers the whole widget, which is why a view without a bitmap is
    // filled white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and plain moves would send no
    // 69.
    setMouseTracking(true);
  }
  TGuiImage* image;
  enum class Drag : uint8_t { None, Pending, Running } drag = Drag::None;
  QPoint dragFrom;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TBitmap* bitmap = image->GetBitmap();
    if (!bitmap || bitmap->Empty()) {
      painter.fillRect(rect(), Qt::white);
      return;
    }
    // The QImage copies nothing: it reads the bitmap's own rows of three bytes a pixel, so the
    // bitmap must stay alive until the drawing is done.
    const QImage view(bitmap->ScanLine(0), bitmap->Width(), bitmap->Height(),
                      bitmap->BytesPerLine(), QImage::Format_BGR888);
    painter.drawImage(rect(), view);
  }
  void mousePressEvent(QMouseEvent* e) override { mouse(67, mouseButton(e->button()), e); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!image->GetDragTable() || drag == Drag::None) return mouse(68, mouseButton(e->button()), e);
    const bool running = drag == Drag::Running;
    // Cleared before the handlers run, so GetDragging is already false inside 68, 74 and 75.
    drag = Drag::None;
    if (!running) return mouse(68, mouseButton(e->button()), e);
    if (rect().contains(e->position().toPoint())) mouse(74, 0, e);
    mouse(75, 0, e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const bool left = (e->buttons() & Qt::LeftButton) != 0;
    if (!image->GetDragTable() || drag == Drag::None) {
      mouse(69, 0, e);
      // The drag table is read again after the 69 handler, so a handler that turns it on makes
      // this same move the pending one.
      if (image->GetDragTable() && left && drag == Drag::None) {
        drag = Drag::Pending;
        dragFrom = e->position().toPoint();
      }
      return;
    }
    const QPoint p = e->position().toPoint();
    if (drag == Drag::Pending) {
      // From (10, 10), another event at (10, 10) sends nothing; one at (11, 10) starts the drag.
      if (std::abs(p.x() - dragFrom.x()) < 1 && std::abs(p.y() - dragFrom.y()) < 1) return;
      // Set before 72 goes out, so a cursor given to SetDragCursor in that handler shows at once.
      drag = Drag::Running;
      mouse(72, 0, e);
    }
    if (rect().contains(p)) mouse(73, 0, e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (image->OnResize) GuardedGuiCall(image->OnResize);
  }

private:
  // On a release Qt leaves the released button out of buttons(), so a left release carries no
  // kGuiLeft.
  void mouse(int32_t msg, int32_t button, QMouseEvent* e) {
    if (!image->OnMouse) return;
    const uint32_t shift = ShiftStateOfToolkit(e->modifiers(), e->buttons());
    const QPoint p = e->position().toPoint();
    GuardedGuiCall([&] { image->OnMouse(msg, button, shift, p.x(), p.y()); });
  }
};

QMenu* submenuOf(const TGuiMenu& menu, int submenu) {
  return static_cast<QMenu*>(menu.NativeSubmenu(submenu));
}

} // namespace

// --- image ---

TGuiImage::TGuiImage() : TGuiControl(TGuiControlKind::Panel) {
  auto* view = new TImageView(this);
  fill(*this, view);
  FView = view;
}

TGuiImage::~TGuiImage() {
  OnMouse = nullptr;
  OnResize = nullptr;
}

bool TGuiImage::GetDragging() const {
  return static_cast<TImageView*>(FView)->drag == TImageView::Drag::Running;
}

void TGuiImage::SetCursorNumber(int32_t value) {
  FCursor = value;
  if (!GetDragging()) ShowGuiCursorOn(FView, value);
}

void TGuiImage::SetDragCursor(int32_t value) {
  FDragCursor = value;
  if (GetDragging()) ShowGuiCursorOn(FView, value);
}

void TGuiImage::CursorPoint(int32_t& x, int32_t& y) const {
  const QPoint p = widgetOf(FView)->mapFromGlobal(QCursor::pos());
  x = p.x();
  y = p.y();
}

// The pointer is kept and read at later paints, so the bitmap must live until another one or null
// is set; null shows white.
void TGuiImage::SetBitmap(TBitmap* value) {
  FBitmap = value;
  Refresh();
}

void TGuiImage::Refresh() {
  ++FRefreshCount;
  // Only asks for a repaint; Qt may merge several requests into one paint, so the count is of
  // calls, not of paints.
  widgetOf(FView)->update();
}

void TGuiImage::ClientToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY) const {
  const QPoint p = widgetOf(FView)->mapToGlobal(QPoint(x, y));
  screenX = p.x();
  screenY = p.y();
}

void TGuiImage::FormToClient(const TGuiForm& form, int32_t x, int32_t y, int32_t& cx,
                             int32_t& cy) const {
  // Goes through screen points: with the form's client area at (100, 100) and the view at (130,
  // 150), form point (40, 60) is (140, 160) on the screen and (10, 10) in the view.
  const QPoint global = widgetOf(form.ClientWidget())->mapToGlobal(QPoint(x, y));
  const QPoint p = widgetOf(FView)->mapFromGlobal(global);
  cx = p.x();
  cy = p.y();
}

// --- combo box ---

TGuiComboBox::TGuiComboBox() : TGuiControl(TGuiControlKind::Panel) {
  auto* combo = new QComboBox;
  combo->setEditable(true);
  // Keeps Enter from adding the typed text to the items.
  combo->setInsertPolicy(QComboBox::NoInsert);
  fill(*this, combo);
  FCombo = combo;
}

void TGuiComboBox::SetItems(const std::vector<std::string>& items) {
  auto* combo = static_cast<QComboBox*>(FCombo);
  // Clearing and refilling the combo changes its edit text, so what the user typed is saved here
  // and put back at the end.
  const QString text = combo->currentText();
  combo->clear();
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
  combo->setEditText(text);
}

std::vector<std::string> TGuiComboBox::GetItems() const {
  auto* combo = static_cast<QComboBox*>(FCombo);
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

std::string TGuiComboBox::GetText() const {
  return static_cast<QComboBox*>(FCombo)->currentText().toStdString();
}

void TGuiComboBox::SetText(const std::string& value) {
  static_cast<QComboBox*>(FCombo)->setEditText(QString::fromStdString(value));
}

// --- buttons ---

void SetGuiButtonDown(TGuiControl& button, bool down) {
  if (auto* b = qobject_cast<QAbstractButton*>(widgetOf(button.NativeWidget()))) {
    // Qt ignores setChecked on a button that is not checkable. The button stays checkable
    // afterwards.
    b->setCheckable(true);
    b->setChecked(down);
  }
}

bool GetGuiButtonDown(const TGuiControl& button) {
  auto* b = qobject_cast<QAbstractButton*>(widgetOf(button.NativeWidget()));
  return b && b->isChecked();
}

// --- menus ---

void PopupGuiSubmenu(TGuiMenu& menu, int submenu, int32_t screenX, int32_t screenY) {
  submenuOf(menu, submenu)->popup(QPoint(screenX, screenY));
}

void SetGuiSubmenuVisible(TGuiMenu& menu, int submenu, bool visible) {
  // The menu action is the submenu's entry in the menu that holds it, so the items inside keep
  // their own visibility.
  submenuOf(menu, submenu)->menuAction()->setVisible(visible);
}

bool GetGuiSubmenuVisible(const TGuiMenu& menu, int submenu) {
  return submenuOf(menu, submenu)->menuAction()->isVisible();
}

} // namespace kuv
