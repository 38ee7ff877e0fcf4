// The keyboard focus inside a form: which of its controls has it, and giving it to one.
#include "platform/gui/gui_focus.h"

#include "platform/gui/gui_controls.h"

#include <QApplication>
#include <QWidget>

namespace kuv {

namespace {

// The owned control (searched through the owners' lists) whose widget is w.
TGuiControl* controlOf(const TGuiComponent& owner, const QWidget* w) {
  std::vector<const TGuiComponent*> pending{&owner};
  while (!pending.empty()) {
    const TGuiComponent* component = pending.back();
    pending.pop_back();
    for (int i = 0; i < component->ComponentCount(); ++i) {
      TGuiComponent* child = component->Component(i);
      if (auto* control = dynamic_cast<TGuiControl*>(child))
        if (control->NativeWidget() == w) return control;
      pending.push_back(child);
    }
  }
  return nullptr;
}

} // namespace

TGuiControl* FocusedControl(const TGuiForm& form) {
  const auto* window = static_cast<const QWidget*>(form.NativeWidget());
  for (const QWidget* w = window ? window->focusWidget() : nullptr; w && w != window;
       w = w->parentWidget())
    if (TGuiControl* control = controlOf(form, w)) return control;
  return nullptr;
}

void FocusControl(TGuiControl& control) {
  auto* w = static_cast<QWidget*>(control.NativeWidget());
  // A control over a panel takes the focus in its inner widget.
  QWidget* target = w->focusProxy() ? w->focusProxy() : w;
  if (target->focusPolicy() == Qt::NoFocus) {
    const auto children = w->findChildren<QWidget*>();
    for (QWidget* child : children)
      if (child->focusPolicy() != Qt::NoFocus) {
        target = child;
        break;
      }
  }
  target->setFocus(Qt::OtherFocusReason);
}

bool IsActiveForm(const TGuiForm& form) {
  const auto* window = static_cast<const QWidget*>(form.NativeWidget());
  return window && window->isVisible() && QApplication::activeWindow() == window->window();
}

void ActivateForm(TGuiForm& form) {
  auto* window = static_cast<QWidget*>(form.NativeWidget());
  if (!window || !window->isVisible()) return;
  window->raise();
  window->activateWindow();
}

bool StayOnTopWindowShownBesides(const void* widget) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != widget && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      return true;
  return false;
}

} // namespace kuv
