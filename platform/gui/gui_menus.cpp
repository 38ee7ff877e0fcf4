// Actions, main menus, the menu bar and timers over the toolkit.
#include "platform/gui/gui_menus.h"

#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/key_codes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace kuv {

namespace {

// Native objects pass through the headers as void*, so the pointer must come from a QAction stored
// as exactly that type; a static_cast from void* checks nothing.
QAction* actionOf(void* p) { return static_cast<QAction*>(p); }
QString toQ(const std::string& s) { return QString::fromStdString(s); }

// A button of the menu bar. Its letter drops its menu also when another
// button's caption has the same letter: the toolkit would then only move the
// focus to it. Each further press of the letter drops the next such menu.
class TMenuBarButton : public QToolButton {
public:
  using QToolButton::QToolButton;

protected:
  // The toolkit marks a shortcut ambiguous when several widgets claim the same key. Returning true
  // ends the handling here, so the base class doesn't also act on it; a letter with one taker goes
  // to the base class.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->isAmbiguous() &&
        isEnabled() && menu()) {
      setFocus(Qt::ShortcutFocusReason);
      showMenu();
      return true;
    }
    return QToolButton::event(e);
  }
};

// The arrow keys in a menu dropped from a menu bar: Left and Right close it
// and drop the menu of the button beside it, as a menu bar does (Right on an
// item with a submenu opens that submenu instead).
class TMenuBarArrows : public QObject {
public:
  // Keeps a pointer to the bar's own vector, not a copy, so one filter goes on working after the
  // buttons are freed and made anew.
  explicit TMenuBarArrows(std::vector<void*>* buttons, QObject* parent)
      : QObject(parent), FButtons(buttons) {}

protected:
  // Returning false passes the key on to the menu, so its usual handling stays for the other keys
  // and when there is no neighbour to drop; true swallows it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu) return false;
    if (key == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu()) return false;
    const int n = static_cast<int>(FButtons->size());
    for (int i = 0; i < n; ++i) {
      auto* button = static_cast<QToolButton*>((*FButtons)[static_cast<size_t>(i)]);
      // The bar shown is the one that dropped it (the main window's bar hides
      // while the map window shows the same menu).
      if (button->menu() != menu || !button->isVisible()) continue;
      // The next button that drops a menu, round the bar.
      for (int step = 1; step < n; ++step) {
        // C++ keeps the sign of a remainder, hence the added n. With 4 buttons, Left from button 0
        // gives -1 % 4 = -1, then 3, the last button; Right from button 3 gives 4 % 4 = 0, the
        // first.
        const int at = ((key == Qt::Key_Right ? i + step : i - step) % n + n) % n;
        auto* next = static_cast<QToolButton*>((*FButtons)[static_cast<size_t>(at)]);
        if (!next->isVisible() || !next->isEnabled() || !next->menu()) continue;
        menu->hide();
        QPointer<QToolButton> target = next;
        // showMenu does not return until its menu closes, so the next menu drops from the event
        // loop, after this key event has ended and the old menu is hidden. With the button as
        // context, the call is dropped if the button is deleted meanwhile.
        QTimer::singleShot(0, next, [target] {
          if (!target) return;
          target->setFocus(Qt::TabFocusReason);
          target->showMenu();
        });
        return true;
      }
      return false;
    }
    return false;
  }

private:
  std::vector<void*>* FButtons;
};

// Turns a caption with a letter mark into its plain text: "&File" gives "File", so both spellings
// compare equal in FindItem.
std::string withoutAmpersands(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  return out;
}

} // namespace

// --- TGuiAction -----------------------------------------------------------------------------

TGuiAction::TGuiAction() {
  RequireGui();
  auto* action = new QAction;
  // The lambdas hold this; the connections end with the QAction, which the destructor deletes.
  QObject::connect(action, &QAction::triggered, [this] { Execute(); });
  QObject::connect(action, &QAction::hovered, [this] { Hover(); });
  FAction = action;
}

TGuiAction::~TGuiAction() { delete actionOf(FAction); }

namespace {

// A button that shows its picture only still names its action: the tool tip
// is the caption, with the hint below it when there is one of its own.
void updateToolTip(QAction* action) {
  // The hint is kept as the action's status tip. Caption "&Open" with hint "Opens a file" gives
  // two lines, "Open" and "Opens a file"; with hint "Open" it gives just "Open".
  const QString caption = toQ(withoutAmpersands(action->text().toStdString()));
  const QString hint = action->statusTip();
  action->setToolTip(hint.isEmpty() || hint == caption ? caption
                     : caption.isEmpty()               ? hint
                                                       : caption + "\n" + hint);
}

} // namespace

std::string TGuiAction::GetCaption() const { return actionOf(FAction)->text().toStdString(); }
// The tool tip is built from caption and hint together, so a change of either must build it again.
void TGuiAction::SetCaption(const std::string& value) {
  actionOf(FAction)->setText(toQ(value));
  updateToolTip(actionOf(FAction));
}
std::string TGuiAction::GetHint() const { return actionOf(FAction)->statusTip().toStdString(); }
void TGuiAction::SetHint(const std::string& value) {
  actionOf(FAction)->setStatusTip(toQ(value));
  updateToolTip(actionOf(FAction));
}
std::string TGuiAction::GetToolTip() const { return actionOf(FAction)->toolTip().toStdString(); }

// A text that cannot be parsed is still kept and returned by GetShortcut, but key 0 makes
// MatchesShortcut refuse every key.
void TGuiAction::SetShortcut(const std::string& value) {
  FShortcut = value;
  if (!ParseShortcut(value, FKey, FShift)) {
    FKey = 0;
    FShift = 0;
  }
  // Shown beside the menu item; the owning form answers the keys itself.
  actionOf(FAction)->setShortcut(QKeySequence(toQ(value)));
  // The narrow context keeps the toolkit from answering the shortcut across the whole window,
  // which would compete with the form's own answer.
  actionOf(FAction)->setShortcutContext(Qt::WidgetShortcut);
}

bool TGuiAction::MatchesShortcut(uint16_t key, uint32_t shift) const {
  // Other bits of shift are ignored, but these three must match exactly: an action on Ctrl+E does
  // not answer Ctrl+Shift+E.
  const uint32_t modifiers = kGuiShift | kGuiAlt | kGuiCtrl;
  return FKey != 0 && key == FKey && (shift & modifiers) == FShift;
}

// The toolkit disables hidden actions; ours keep their own state.
bool TGuiAction::GetEnabled() const { return FEnabled; }
void TGuiAction::SetEnabled(bool value) {
  FEnabled = value;
  actionOf(FAction)->setEnabled(value);
}
bool TGuiAction::GetChecked() const { return actionOf(FAction)->isChecked(); }
void TGuiAction::SetChecked(bool value) {
  QAction* action = actionOf(FAction);
  // A check mark needs a checkable action. Clearing the mark leaves it checkable, so from then on
  // the user's click toggles the mark before Execute runs.
  if (value) action->setCheckable(true);
  action->setChecked(value);
}
bool TGuiAction::GetVisible() const { return actionOf(FAction)->isVisible(); }
void TGuiAction::SetVisible(bool value) { actionOf(FAction)->setVisible(value); }

std::function<void()>& ApplicationHintEvent() {
  // Made on the first call and shared by the whole program; callers set the handler through the
  // returned reference.
  static std::function<void()> event;
  return event;
}

void ShowApplicationHint(const std::string& hint) {
  // The hint is stored before the event runs, so a handler reads the new text. The event runs even
  // if the text is empty or unchanged.
  Application().Hint = hint;
  if (ApplicationHintEvent()) GuardedGuiCall(ApplicationHintEvent());
}

void TGuiAction::Hover() { ShowApplicationHint(GetHint()); }

bool TGuiAction::Execute() {
  // Visibility is not tested: a hidden action that is enabled still runs, for instance from its
  // shortcut.
  if (!GetEnabled() || !OnExecute) return false;
  GuardedGuiCall(OnExecute);
  return true;
}

// --- TGuiMenu -------------------------------------------------------------------------------

TGuiMenu::TGuiMenu() { RequireGui(); }

TGuiMenu::~TGuiMenu() {
  // The QActions of plain items have no toolkit parent, so deleting the submenus would not free
  // them. Actions added from outside stay alive; their owner frees them.
  FreeComponents(); // the plain items' actions
  for (void* submenu : FSubmenus) delete static_cast<QMenu*>(submenu);
}

int TGuiMenu::AddSubmenu(const std::string& caption) {
  // Both vectors grow together: the returned index finds the native menu in one and its item list
  // in the other.
  FSubmenus.push_back(new QMenu(toQ(caption)));
  FItemActions.emplace_back();
  return static_cast<int>(FSubmenus.size()) - 1;
}

void TGuiMenu::AddAction(int submenu, TGuiAction* action, const std::string& caption) {
  auto* menu = static_cast<QMenu*>(FSubmenus.at(static_cast<size_t>(submenu)));
  if (caption.empty()) {
    // The item is the action itself here, so later changes to its caption, enabled state or check
    // mark show in the menu.
    menu->addAction(actionOf(action->NativeAction()));
    FItemActions[static_cast<size_t>(submenu)].push_back(action);
    return;
  }
  // An item with its own caption runs the action.
  TGuiAction* item = AddItem(submenu, caption, [action] { action->Execute(); });
  item->SetName(action->GetName() + "Item");
}

TGuiAction* TGuiMenu::AddItem(int submenu, const std::string& caption,
                              std::function<void()> onClick, bool visible) {
  auto* item = new TGuiAction;
  // The owner tells plain items from actions that are merely shown: FreeItem refuses anything this
  // menu does not own.
  item->SetOwner(this);
  item->SetCaption(caption);
  item->SetVisible(visible);
  item->OnExecute = std::move(onClick);
  auto* menu = static_cast<QMenu*>(FSubmenus.at(static_cast<size_t>(submenu)));
  menu->addAction(actionOf(item->NativeAction()));
  FItemActions[static_cast<size_t>(submenu)].push_back(item);
  return item;
}

void TGuiMenu::AddSeparator(int submenu) {
  static_cast<QMenu*>(FSubmenus.at(static_cast<size_t>(submenu)))->addSeparator();
  // The null entry holds the separator's place, so the list keeps the order of the native menu.
  FItemActions[static_cast<size_t>(submenu)].push_back(nullptr);
}

void TGuiMenu::FreeItem(TGuiAction* item) {
  if (!item || item->GetOwner() != this) return;
  // The pointer leaves the lists before the item is deleted, so Items and FindItem cannot meet a
  // freed action. The native menu drops the entry when the QAction is destroyed.
  for (auto& list : FItemActions) std::erase(list, item);
  delete item;
}

void TGuiMenu::ClearSubmenu(int submenu) {
  auto* menu = static_cast<QMenu*>(FSubmenus.at(static_cast<size_t>(submenu)));
  std::vector<TGuiAction*> items;
  items.swap(FItemActions[static_cast<size_t>(submenu)]);
  menu->clear();
  for (TGuiAction* item : items)
    if (item->GetOwner() == this) delete item;
}

void TGuiMenu::SetCaption(int submenu, const std::string& caption) {
  static_cast<QMenu*>(FSubmenus.at(static_cast<size_t>(submenu)))->setTitle(toQ(caption));
}

int TGuiMenu::GetCount() const { return static_cast<int>(FSubmenus.size()); }

std::string TGuiMenu::GetCaption(int submenu) const {
  return static_cast<QMenu*>(FSubmenus.at(static_cast<size_t>(submenu)))->title().toStdString();
}

std::vector<TGuiMenu::TItem> TGuiMenu::Items(int submenu) const {
  std::vector<TItem> items;
  for (TGuiAction* action : FItemActions.at(static_cast<size_t>(submenu))) {
    if (!action)
      items.push_back({"-", nullptr, true});
    else
      items.push_back({action->GetCaption(), action, action->GetVisible()});
  }
  return items;
}

// Answers the first match in submenu order, hidden items included. For an action added under a
// caption of its own, that is the menu's item, not the action.
TGuiAction* TGuiMenu::FindItem(const std::string& caption) const {
  for (const auto& list : FItemActions)
    for (TGuiAction* action : list)
      if (action && withoutAmpersands(action->GetCaption()) == withoutAmpersands(caption))
        return action;
  return nullptr;
}

void* TGuiMenu::NativeSubmenu(int submenu) const {
  return FSubmenus.at(static_cast<size_t>(submenu));
}

// --- TMenuBar -------------------------------------------------------------------------------

TMenuBar::TMenuBar() : TGuiControl(TGuiControlKind::ToolBar) {
  auto* bar = static_cast<QWidget*>(NativeWidget());
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch stays last and takes the spare width, which keeps the buttons packed at the left.
  layout->addStretch(1);
  SetAutoSize(true);
}

TMenuBar::~TMenuBar() { freeButtons(); }

void TMenuBar::freeButtons() {
  while (!FButtons.empty()) {
    // Deleting a button takes it out of the bar's widget and layout, so the widget will not delete
    // it again. The submenu it dropped belongs to the TGuiMenu and stays.
    delete static_cast<QToolButton*>(FButtons.back());
    FButtons.pop_back();
  }
}

void TMenuBar::SetMenu(TGuiMenu* menu) {
  // Setting the same menu again keeps the buttons, even if submenus were added since. Null over
  // null goes on while buttons remain, which clears those left by a menu that has gone.
  if (menu == FMenu.Get() && (menu || FButtons.empty())) return;
  freeButtons();
  FMenu = menu;
  if (menu) makeButtons(*menu);
  // The bar took another length: the bars beside it on a cool bar move.
  if (auto* cool = dynamic_cast<TGuiCoolBar*>(GetParentControl()); cool && !cool->AlignHeld())
    cool->Arrange();
}

void TMenuBar::makeButtons(TGuiMenu& menu) {
  auto* bar = static_cast<QWidget*>(NativeWidget());
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  // Made once and kept for every later menu; the bar's widget is its parent.
  if (!FArrows) FArrows = new TMenuBarArrows(&FButtons, bar);
  auto* arrows = static_cast<TMenuBarArrows*>(FArrows);
  for (int i = 0; i < menu.GetCount(); ++i) {
    auto* button = new TMenuBarButton(bar);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setText(toQ(menu.GetCaption(i)));
    auto* dropped = static_cast<QMenu*>(menu.NativeSubmenu(i));
    button->setMenu(dropped);
    // Submenus outlive the buttons, so one shown here before may still carry the filter; taking it
    // off first keeps it installed once.
    dropped->removeEventFilter(arrows);
    dropped->installEventFilter(arrows);
    // Inserting at i puts the button before the stretch. This relies on the earlier buttons having
    // been freed.
    layout->insertWidget(i, button);
    FButtons.push_back(button);
  }
  if (GetAutoSize()) bar->adjustSize();
}

std::string TMenuBar::ButtonCaption(int index) const {
  return static_cast<QToolButton*>(FButtons.at(static_cast<size_t>(index)))->text().toStdString();
}

// --- TGuiTimer ------------------------------------------------------------------------------

TGuiTimer::TGuiTimer() {
  RequireGui();
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [this] { Fire(); });
  FTimer = timer;
  // The defaults are enabled and 1000 ms, so a new timer runs at once; until OnTimer is set, Fire
  // does nothing.
  restart();
}

TGuiTimer::~TGuiTimer() { delete static_cast<QTimer*>(FTimer); }

void TGuiTimer::SetEnabled(bool value) {
  FEnabled = value;
  restart();
}

void TGuiTimer::SetInterval(uint32_t value) {
  FInterval = value;
  restart();
}

// Each change of a setting starts the wait afresh, even when the value is the same. An interval of
// 0 leaves the timer stopped, where the toolkit would fire it on every turn of its loop. The
// toolkit takes an int, so 3000000000 is cut to 2147483647 rather than turning negative.
void TGuiTimer::restart() {
  auto* timer = static_cast<QTimer*>(FTimer);
  timer->stop();
  if (FEnabled && FInterval > 0)
    timer->start(static_cast<int>(std::min<uint32_t>(FInterval, 0x7FFFFFFF)));
}

void TGuiTimer::Fire() {
  if (OnTimer) GuardedGuiCall(OnTimer);
}

} // namespace kuv
