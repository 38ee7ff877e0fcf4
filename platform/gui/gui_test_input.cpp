// Input as the toolkit delivers it, made up for a form; and what the toolkit shows.
#include "platform/gui/gui_test_input.h"

#include "platform/gui/gui_controls.h"
#include "platform/gui/key_codes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace kuv {

namespace {
// Makes up keyboard, mouse, drop and window events and hands them straight to the widgets with
// QApplication::sendEvent. That call delivers at once instead of queueing, so the handlers have
// run by the time a function returns. ShownControlText works the other way and reads back what a
// label or button displays.
QWidget* windowOf(TGuiForm& form) { return static_cast<QWidget*>(form.NativeWidget()); }
} // namespace

void SendKeyToForm(TGuiForm& form, uint16_t vk, uint32_t shift) {
  QWidget* w = windowOf(form);
  // With no focused widget the form's own widget takes the key.
  QWidget* target = w->focusWidget() ? w->focusWidget() : w;
  auto modifiers = static_cast<Qt::KeyboardModifiers>(ToolkitModifiersOfShiftState(shift));
  // A shown window gets the key as from the screen: its window object
  // first, which passes it on to the focused widget.
  QObject* receiver = w->windowHandle() ? static_cast<QObject*>(w->windowHandle()) : target;
  QKeyEvent press(QEvent::KeyPress, ToolkitKeyOfVirtualKey(vk), modifiers);
  QApplication::sendEvent(receiver, &press);
  QKeyEvent release(QEvent::KeyRelease, ToolkitKeyOfVirtualKey(vk), modifiers);
  QApplication::sendEvent(receiver, &release);
}

namespace {
// Qt offers a drag to a widget before it drops, so the enter event goes first. Both events point
// to the same local data, which has to live until the drop has been handled.
void sendFiles(QWidget* w, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
}
} // namespace

void SendFilesToForm(TGuiForm& form, const std::vector<std::string>& paths) {
  sendFiles(windowOf(form), paths);
}

void SendFilesToControl(TGuiControl& control, const std::vector<std::string>& paths) {
  sendFiles(static_cast<QWidget*>(control.NativeWidget()), paths);
}

void SendMouseDragToControl(TGuiControl& control, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto* w = static_cast<QWidget*>(control.NativeWidget());
  // The widget under the press gets all three events, even when the end point lies outside it, as
  // Qt does while a button is held.
  QWidget* target = w->childAt(x1, y1);
  if (!target) target = w;
  // Events carry positions in the receiver's own coordinates: for a child at (10, 20), a press at
  // (15, 30) becomes (5, 10).
  const QPoint from = target->mapFrom(w, QPoint(x1, y1)), to = target->mapFrom(w, QPoint(x2, y2));
  QMouseEvent press(QEvent::MouseButtonPress, from, target->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  // A move names no button as its cause but lists the left one as held; the release below does the
  // reverse.
  QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

void SendSizeMoveToForm(TGuiForm& form, int32_t left, int32_t top, int32_t width, int32_t height) {
  QWidget* w = windowOf(form);
  QPointF at(1, 1);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // The bounds change between press and release, so the form sees the resize while the button is
  // down.
  w->setGeometry(left, top, width, height);
  QCoreApplication::processEvents(); // the window system's own geometry events
  // The global position is worked out again, as the window has moved since the press.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Only the event is sent; the active window itself does not change.
void SendDeactivateToForm(TGuiForm& form) {
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(windowOf(form), &deactivate);
}

bool SendCloseToForm(TGuiForm& form) { return form.Close(); }

std::string ShownControlText(const TGuiControl& control) {
  QWidget* w = static_cast<QWidget*>(control.NativeWidget());
  // A panel filled by a single widget shows that widget's text, so the search steps into it.
  if (QLayout* layout = w->layout(); layout && layout->count() == 1 && layout->itemAt(0)->widget())
    w = layout->itemAt(0)->widget();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  return "";
}

} // namespace kuv
