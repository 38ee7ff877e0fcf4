// Components, controls and forms over the toolkit's widgets.
#include "platform/gui/gui_controls.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_property_text.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace kuv {

namespace {

// Dynamic properties put on the toolkit's widgets. The first two hold the address of the owning
// control or form, which is how code that walks plain widgets finds its way back to our objects;
// the third holds the caption of a widget that has no text of its own.
const char* const kControlProperty = "kuvControl";
const char* const kFormProperty = "kuvForm";
const char* const kCaptionProperty = "kuvCaption";

// Compares without regard to letter case, byte by byte. The cast to unsigned char is needed
// because tolower is undefined for the negative values that bytes of non-ASCII text can have as
// plain char.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Widgets pass through the class interfaces as void*. A null stays null, which attach relies on
// for "no parent".
QWidget* widgetOf(void* p) { return static_cast<QWidget*>(p); }
QString toQ(const std::string& s) { return QString::fromStdString(s); }

// A widget without the property gives an invalid variant, which reads as 0 and so as a null
// pointer. The toolkit's own inner widgets are told apart from controls this way.
TGuiControl* controlOfWidget(const QWidget* w) {
  return reinterpret_cast<TGuiControl*>(w->property(kControlProperty).value<quintptr>());
}
TGuiForm* formOfWidget(const QWidget* w) {
  return reinterpret_cast<TGuiForm*>(w->property(kFormProperty).value<quintptr>());
}

// VCL lays out aligned children: top ones from the top down, bottom ones
// from the bottom up, then left, right, and client ones fill the rest.
void realignChildren(QWidget* parent) {
  // QRect's right() and bottom() are the last pixel inside, one less than left + width and top +
  // height. That is why the bottom and right cases below add 1 when they work out a position.
  QRect rest = parent->rect();
  // alNone and alCustom are left out, so children with these alignments stay where they were put.
  const TGuiAlign order[] = {TGuiAlign::alTop, TGuiAlign::alBottom, TGuiAlign::alLeft,
                             TGuiAlign::alRight, TGuiAlign::alClient};
  for (TGuiAlign align : order) {
    // Children of the same alignment are placed in the order of the toolkit's child list, so of
    // two top ones the earlier in the list lies above.
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      // isHidden tells whether the child itself is hidden. isVisible would also be false for every
      // child of a window not yet shown, and such a window could not be laid out beforehand.
      if (!w || w->isHidden()) continue;
      TGuiAlign a = TGuiAlign::alNone;
      if (TGuiControl* c = controlOfWidget(w))
        a = c->GetAlign();
      else if (formOfWidget(w))
        a = TGuiAlign::alClient; // a docked form
      if (a != align) continue;
      // For example, in a 320 x 240 parent a top child 30 high gets y 0 and leaves 30 to 239. A
      // bottom child 20 high then gets y 239 + 1 - 20 = 220 and leaves 30 to 219, so a client
      // child gets 320 x 190 at y 30.
      switch (a) {
      case TGuiAlign::alTop:
        w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
        rest.setTop(rest.top() + w->height());
        break;
      case TGuiAlign::alBottom:
        w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
        rest.setBottom(rest.bottom() - w->height());
        break;
      case TGuiAlign::alLeft:
        w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
        rest.setLeft(rest.left() + w->width());
        break;
      case TGuiAlign::alRight:
        w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
        rest.setRight(rest.right() - w->width());
        break;
      default:
        // The client case takes nothing from rest, so several client children lie on top of each
        // other, each with the full remaining area.
        w->setGeometry(rest);
        break;
      }
    }
  }
}

// Children that belong to controls or forms of their own leave a widget
// that is about to be freed: their owners free them.
void releaseChildren(QWidget* widget) {
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w) continue;
    if (controlOfWidget(w) || formOfWidget(w)) {
      w->hide();
      w->setParent(nullptr);
    }
  }
}

// Sees every event before its receiver: the key preview of forms and the
// mouse buttons held, which make a move or resize a size-move.
class TInputWatcher : public QObject {
public:
  // Kept across the whole application, since a move or resize event does not say whether a button
  // is down. Setting a bit twice does no harm when the same press passes more than one receiver.
  Qt::MouseButtons held;
  // Forms whose size-move has begun and waits for the last button to go up. They are held as
  // references and tested before use, because a form may be freed during the drag.
  std::vector<TGuiRef<TGuiForm>> sizeMoving;
  // Only compared, never dereferenced: the event may be long gone. It is dropped at any other kind
  // of event because a later key press can reuse the same address.
  const QEvent* lastKey = nullptr;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    // A key press goes up from the focused widget to its parents as one
    // event, with no other event between.
    if (event->type() != QEvent::KeyPress) lastKey = nullptr;
    switch (event->type()) {
    case QEvent::KeyPress: {
      if (event == lastKey) return false; // the same event passed on to a parent
      // A key from the screen reaches the top-level window's own window
      // object first, then the focused widget: the form sees it there.
      auto* w = qobject_cast<QWidget*>(receiver);
      // A receiver that is not a widget is let through before lastKey is set. If the window
      // object's turn were recorded, the same event would be taken for a repeat when it reaches
      // the focused widget.
      if (!w) return false;
      lastKey = event;
      TGuiForm* form = formOfWidget(w->window());
      if (!form) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      uint16_t vk = VirtualKeyOfToolkitKey(key->key());
      // Zero means the key has no virtual key code, so there is nothing to offer to the form.
      if (!vk) return false;
      bool taken = false;
      // If the preview throws, taken stays false and the key goes on to the focused widget. True
      // makes the filter swallow the event, so neither the widget nor its parents get it.
      GuardedGuiCall(
          [&] { taken = form->PreviewKey(vk, ShiftStateOfToolkit(key->modifiers(), held)); });
      return taken;
    }
    case QEvent::Show:
    case QEvent::WindowActivate: {
      // When a window shows or is raised, the window manager may restack
      // the windows after they painted, and a part that comes uncovered can
      // stay empty (black, or what covered it) until something exposes it
      // again: once the windows have settled, each paints itself anew.
      auto* w = qobject_cast<QWidget*>(receiver);
      if (w && w->isWindow())
        for (int ms : {150, 600})
          QTimer::singleShot(ms, qApp, [] {
            // The windows are listed when the timer fires rather than when it is set, so one freed
            // in the meantime is not touched.
            for (QWidget* window : QApplication::topLevelWidgets())
              if (window->isVisible()) window->update();
          });
      return false;
    }
    case QEvent::Enter: {
      // The pointer entering a control that has a hint makes it the
      // application's hint, which the main window's status bar shows.
      auto* w = qobject_cast<QWidget*>(receiver);
      if (w && controlOfWidget(w) && !w->toolTip().isEmpty())
        ShowApplicationHint(w->toolTip().toStdString());
      return false;
    }
    case QEvent::MouseButtonPress:
      held |= static_cast<QMouseEvent*>(event)->button();
      return false;
    case QEvent::MouseButtonRelease:
      held &= ~static_cast<QMouseEvent*>(event)->button();
      // With two buttons down, releasing the first changes nothing; the size-move ends when the
      // last one goes up.
      if (held == Qt::NoButton) {
        // The list is emptied before any handler runs, because a handler may move windows or run
        // events and so add to sizeMoving. Each form has its own guarded call, so an exception
        // from one does not keep the others from finishing.
        auto forms = std::move(sizeMoving);
        sizeMoving.clear();
        for (auto& ref : forms)
          if (TGuiForm* form = ref.Get()) GuardedGuiCall([form] { form->FinishSizeMove(); });
      }
      return false;
    default:
      return false;
    }
  }
};

// Made on first use and installed once for all forms. The application object must exist by then,
// which is why the form's constructor calls RequireGui first.
TInputWatcher& watcher() {
  static TInputWatcher* w = [] {
    auto* created = new TInputWatcher;
    qApp->installEventFilter(created);
    return created;
  }();
  return *w;
}

// Left is 0, right 1, middle 2. Any further button also counts as 0.
int32_t mouseButton(Qt::MouseButton b) {
  return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0;
}

// The window of a form; its client area is the window itself.
class TFormWidget : public QWidget {
public:
  explicit TFormWidget(TGuiForm* owner) : form(owner) {
    setProperty(kFormProperty, QVariant::fromValue(reinterpret_cast<quintptr>(owner)));
    // Closing only hides the window. The widget belongs to the TGuiForm, whose destructor deletes
    // it; deletion on close would leave the form with a dangling pointer.
    setAttribute(Qt::WA_DeleteOnClose, false);
  }
  TGuiForm* form;

protected:
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    noteSizeMove();
  }
  // The size-move is noted before the layout and OnResize, so a resize handler already sees
  // GetSizeMove as true during a drag.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    noteSizeMove();
    form->Realign();
    if (form->OnResize) GuardedGuiCall(form->OnResize);
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    // The size may have been set while the window was hidden, so the children are laid out again
    // before OnShow sees them.
    form->Realign();
    if (form->OnShow) GuardedGuiCall(form->OnShow);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowDeactivate && form->OnDeactivate)
      GuardedGuiCall(form->OnDeactivate);
    return QWidget::event(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The window closes unless the query answers false: without a handler, or when the handler
    // throws, allowed keeps its true.
    bool allowed = true;
    if (form->OnCloseQuery) GuardedGuiCall([&] { allowed = form->OnCloseQuery(); });
    if (allowed)
      e->accept();
    else
      e->ignore();
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (acceptDrops() && e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    if (!acceptDrops() || !e->mimeData()->hasUrls()) return;
    // Addresses that are not local files are left out, so the handler can get fewer paths than
    // were dropped, or an empty list.
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    e->acceptProposedAction();
    if (form->OnFilesDropped) GuardedGuiCall([&] { form->OnFilesDropped(paths); });
  }
  // The toolkit's default double-click handler calls mousePressEvent, so the second press of a
  // double click also comes through here as 67; mouse() marks it with kGuiDouble.
  void mousePressEvent(QMouseEvent* e) override { mouse(67, mouseButton(e->button()), e); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse(68, mouseButton(e->button()), e); }
  void mouseMoveEvent(QMouseEvent* e) override { mouse(69, 0, e); }
  void wheelEvent(QWheelEvent* e) override {
    if (!form->OnMouse) return;
    int32_t msg = e->angleDelta().y() > 0 ? 70 : 71;
    QPoint p = e->position().toPoint();
    uint32_t shift = ShiftStateOfToolkit(e->modifiers(), e->buttons());
    GuardedGuiCall([&] { form->OnMouse(msg, 0, shift, p.x(), p.y()); });
  }

private:
  // Only a window of its own is moved or resized by the user; a docked
  // form follows its host.
  void noteSizeMove() {
    // Starts a size-move at the first move or resize with a button held; the rest of the drag is
    // stopped by GetSizeMove. With no button held, a change made by the program starts none.
    TInputWatcher& w = watcher();
    if (!isWindow() || w.held == Qt::NoButton || form->GetSizeMove()) return;
    // The form is queued before its handler runs, so FinishSizeMove still comes at the button's
    // release if OnStartSizeMove throws.
    w.sizeMoving.emplace_back(form);
    GuardedGuiCall([this] { form->BeginSizeMove(); });
  }
  void mouse(int32_t msg, int32_t button, QMouseEvent* e) {
    if (!form->OnMouse) return;
    uint32_t shift = ShiftStateOfToolkit(e->modifiers(), e->buttons());
    if (e->type() == QEvent::MouseButtonDblClick) shift |= kGuiDouble;
    QPoint p = e->position().toPoint();
    GuardedGuiCall([&] { form->OnMouse(msg, button, shift, p.x(), p.y()); });
  }
};

// A container control's widget: lays out its aligned children on resize
// and hands files dropped on it to its control.
class TContainerWidget : public QFrame {
protected:
  // A right click here, or on a part inside that leaves it alone.
  void contextMenuEvent(QContextMenuEvent* e) override {
    // Ignoring the event passes it to the parent widget, so a right click on a panel without a
    // menu can open the menu of the panel around it.
    TGuiControl* control = controlOfWidget(this);
    if (control && control->GetPopupMenu())
      GuardedGuiCall([&] { control->PopupAt(e->globalPos().x(), e->globalPos().y()); });
    else
      e->ignore();
  }
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    realignChildren(this);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (acceptDrops() && e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    TGuiControl* control = controlOfWidget(this);
    if (!acceptDrops() || !e->mimeData()->hasUrls() || !control) return;
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    e->acceptProposedAction();
    if (control->OnFilesDropped) GuardedGuiCall([&] { control->OnFilesDropped(paths); });
  }
};

// Pictures by cursor number, filled by LoadGuiCursor and read by ShowGuiCursorOn. The map is built
// at its first use, not at program start when no application object exists yet.
std::map<int32_t, QCursor>& cursors() {
  static std::map<int32_t, QCursor> map;
  return map;
}

std::string boolText(bool b) { return b ? "True" : "False"; }
// Reads what boolText writes, in any letter case, and also 1 and 0. Other text, the empty string
// included, raises instead of counting as false.
bool textBool(const std::string& s) {
  if (sameText(s, "True") || s == "1") return true;
  if (sameText(s, "False") || s == "0") return false;
  throw std::invalid_argument("not a Boolean: " + s);
}
int32_t textInt(const std::string& s) {
  size_t used = 0;
  // Base 0 lets the prefix choose the base: "0x1F" is 31 and "010" is octal 8. stoll itself raises
  // on text without a number or beyond 64 bits; the test of used below refuses trailing text such
  // as "12px".
  long long v = std::stoll(s, &used, 0);
  if (used != s.size()) throw std::invalid_argument("not an integer: " + s);
  return static_cast<int32_t>(v);
}

// The position is the bit number in the anchor set: akLeft is 1, akTop 2, akRight 4, akBottom 8.
// Both conversions below depend on this order.
const char* const kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};

// For example 5, which is 1 + 4, gives "[akLeft,akRight]" and 0 gives "[]". A length above 1 means
// that a name already follows the bracket, so a comma is due.
std::string anchorsText(uint8_t anchors) {
  std::string text = "[";
  for (int i = 0; i < 4; ++i) {
    if (!(anchors & (1 << i))) continue;
    if (text.size() > 1) text += ",";
    text += kAnchorNames[i];
  }
  return text + "]";
}

// The reverse of anchorsText, more lenient: the brackets may be missing, blanks around names and
// empty parts are skipped, letter case does not matter and a repeated name sets the same bit.
// "akLeft, akTop" gives 3; an unknown name raises.
uint8_t textAnchors(std::string s) {
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  uint8_t anchors = 0;
  size_t start = 0;
  // The start may equal the size, after a closing comma or for empty text; substr then gives an
  // empty part, which is skipped.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    std::string part =
        s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // For a part of blanks alone, find_first_not_of gives npos and the erase clears the whole
    // string. The next line then gets npos + 1, which is 0, and has nothing left to erase.
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    if (!part.empty()) {
      int found = -1;
      for (int i = 0; i < 4; ++i)
        if (sameText(part, kAnchorNames[i])) found = i;
      if (found < 0) throw std::invalid_argument("not an anchor: " + part);
      anchors |= static_cast<uint8_t>(1 << found);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return anchors;
}

void applyColor(QWidget* w, int32_t color) {
  if (color < 0) { // a system colour: the widget's own
    w->setAutoFillBackground(false);
    return;
  }
  // Red is in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue 255.
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window,
                   QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

} // namespace

// --- TGuiComponent --------------------------------------------------------------------------

TGuiComponent::TGuiComponent() : FCell(std::make_shared<TGuiComponent*>(this)) {}

// Owned components go first, while this one still has its owner. Then it leaves the owner's list,
// so the owner does not free it a second time, and last the shared cell is cleared for the
// references that still look at it.
TGuiComponent::~TGuiComponent() {
  FreeComponents();
  SetOwner(nullptr);
  *FCell = nullptr;
}

// Frees the newest first. The list is read anew each round, since every destructor changes it
// through SetOwner.
void TGuiComponent::FreeComponents() {
  while (!FComponents.empty()) delete FComponents.back(); // takes itself out
}

void TGuiComponent::SetOwner(TGuiComponent* owner) {
  // Setting the same owner again must not move the component to the end or list it twice: the
  // list's order is the order in which FindComponent and PreviewKey search.
  if (owner == FOwner) return;
  if (FOwner) {
    auto& list = FOwner->FComponents;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FOwner = owner;
  if (owner) owner->FComponents.push_back(this);
}

// Looks at directly owned components, not at what those own in turn. Letter case is ignored, and
// of equal names the first added wins.
TGuiComponent* TGuiComponent::FindComponent(std::string_view name) const {
  for (TGuiComponent* c : FComponents)
    if (sameText(c->GetName(), name)) return c;
  return nullptr;
}

// Indexed by the value of TGuiAlign: GetProperty looks a name up by number and SetProperty casts
// the found index back. The order must therefore match the enumeration.
const std::vector<std::string>& GuiAlignNames() {
  static const std::vector<std::string> names = {"alNone",  "alTop",    "alBottom", "alLeft",
                                                 "alRight", "alClient", "alCustom"};
  return names;
}

// --- TGuiControl ----------------------------------------------------------------------------

TGuiControl::TGuiControl(TGuiControlKind kind) : FKind(kind) {
  // The toolkit cannot create a widget without its application object, so this comes first and
  // raises when there can be none.
  RequireGui();
  QWidget* w = nullptr;
  switch (kind) {
  case TGuiControlKind::Label:
    w = new QLabel;
    break;
  case TGuiControlKind::Edit:
    w = new QLineEdit;
    break;
  case TGuiControlKind::Button:
    w = new QPushButton;
    break;
  case TGuiControlKind::CheckBox:
    w = new QCheckBox;
    break;
  case TGuiControlKind::StatusBar: {
    auto* label = new QLabel;
    label->setFrameShape(QFrame::StyledPanel);
    w = label;
    break;
  }
  case TGuiControlKind::Animation:
    w = new QLabel;
    break;
  // The other kinds become containers, which lay out their children and take dropped files. They
  // have no text of their own, so their caption goes into a property unless a button fills them.
  default:
    w = new TContainerWidget;
    break;
  }
  // From here on realignChildren and the event filter recognise the widget as a control. It has no
  // parent yet and stays hidden until attach places it.
  w->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  FWidget = w;
}

TGuiControl::~TGuiControl() {
  // Done here as well as in the base destructor, so that owned components are freed while this
  // control's widget still exists.
  FreeComponents();
  QWidget* w = widgetOf(FWidget);
  releaseChildren(w);
  // The parent has to be read before the delete; afterwards its remaining aligned children take
  // over the space.
  QWidget* parent = w->parentWidget();
  delete w;
  if (parent) realignChildren(parent);
}

void* TGuiControl::containerWidget() const { return FWidget; }

// Moves the widget to a new parent, or out of any with null. The toolkit hides a widget whose
// parent changes, so visibility is set again. Without a parent it is kept hidden, as it would
// otherwise open as a window of its own.
void TGuiControl::attach(void* parentWidget) {
  QWidget* w = widgetOf(FWidget);
  QWidget* parent = widgetOf(parentWidget);
  QWidget* old = w->parentWidget();
  w->setParent(parent);
  w->setVisible(FVisible && parent);
  // The old parent's aligned children close the gap; with an unchanged parent one layout is
  // enough.
  if (old && old != parent) realignChildren(old);
  if (parent) realignChildren(parent);
}

void TGuiControl::SetParentForm(TGuiForm* form) {
  // A control sits in a form or in another control, so setting one clears the other.
  FParentForm = form;
  FParentControl = nullptr;
  attach(form ? form->ClientWidget() : nullptr);
}

bool TGuiControl::SetParentControl(TGuiControl* control) {
  // A refusal leaves the present placement as it is. Null is accepted and takes the control out of
  // its parent.
  if (control && (!control->IsWindowed() || control == this)) return false;
  FParentControl = control;
  FParentForm = nullptr;
  attach(control ? control->containerWidget() : nullptr);
  if (control) control->childPlaced(FWidget);
  return true;
}

bool TGuiControl::HasParent() const { return widgetOf(FWidget)->parentWidget() != nullptr; }

void TGuiControl::Float() {
  QWidget* w = widgetOf(FWidget);
  // A second call must not move a window that is already floating.
  if (w->isWindow() && w->windowFlags().testFlag(Qt::Tool)) return;
  QWidget* old = w->parentWidget();
  // The screen position is taken while the old parent is still there, so the control floats up
  // where it was seen. After setParent the same call would no longer give that place.
  const QPoint at = old ? w->mapToGlobal(QPoint(0, 0)) : w->pos();
  FParentForm = nullptr;
  FParentControl = nullptr;
  w->setParent(nullptr, Qt::Tool);
  w->move(at);
  w->setVisible(FVisible);
  if (old) realignChildren(old);
}

void TGuiControl::FloatAt(int32_t screenX, int32_t screenY) {
  Float();
  widgetOf(FWidget)->move(screenX, screenY);
}

bool TGuiControl::GetFloating() const {
  QWidget* w = widgetOf(FWidget);
  // Any widget without a parent counts as a window, even a control not yet placed. The Tool flag
  // set by Float tells a floating one apart.
  return w->isWindow() && w->windowFlags().testFlag(Qt::Tool);
}

// Read from the widget, not from the values last asked for, so they show what an alignment made of
// them.
int32_t TGuiWidgetComponent::GetLeft() const { return widgetOf(FWidget)->x(); }
int32_t TGuiWidgetComponent::GetTop() const { return widgetOf(FWidget)->y(); }
int32_t TGuiWidgetComponent::GetWidth() const { return widgetOf(FWidget)->width(); }
int32_t TGuiWidgetComponent::GetHeight() const { return widgetOf(FWidget)->height(); }

void TGuiControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  QWidget* w = widgetOf(FWidget);
  w->setGeometry(left, top, std::max(0, width), std::max(0, height));
  // The alignment overrules part of the bounds. An alTop control given 10, 10, 50, 30 in a parent
  // 320 wide ends with left 0, width 320 and its height of 30 kept.
  if (FAlign != TGuiAlign::alNone && w->parentWidget()) realignChildren(w->parentWidget());
}

void TGuiControl::SetVisible(bool value) {
  FVisible = value;
  QWidget* w = widgetOf(FWidget);
  if (!w->parentWidget()) return; // shows once it is placed
  w->setVisible(value);
  // A hidden control takes no part in the layout, so its siblings gain its space when it hides and
  // give it back when it shows.
  realignChildren(w->parentWidget());
}

bool TGuiControl::GetEnabled() const { return widgetOf(FWidget)->isEnabled(); }
void TGuiControl::SetEnabled(bool value) { widgetOf(FWidget)->setEnabled(value); }

void TGuiControl::SetPopupMenu(TGuiMenu* menu, int submenu) {
  FPopupMenu = menu;
  // The index is not checked here but each time the menu opens, against the items it has then.
  FPopupSubmenu = submenu;
}

TGuiMenu* TGuiControl::GetPopupMenu() const { return FPopupMenu.Get(); }

bool TGuiControl::PopupAt(int32_t screenX, int32_t screenY) {
  TGuiMenu* menu = FPopupMenu.Get();
  if (!menu || FPopupSubmenu < 0 || FPopupSubmenu >= menu->GetCount()) return false;
  PopupGuiSubmenu(*menu, FPopupSubmenu, screenX, screenY);
  return true;
}

void TGuiControl::SetFocus() {
  QWidget* w = widgetOf(FWidget);
  // A container that takes no focus passes it to the first part inside that does. If there is
  // none, the widget itself is asked, which has no effect.
  if (w->focusPolicy() == Qt::NoFocus)
    for (QWidget* child : w->findChildren<QWidget*>())
      if (child->focusPolicy() != Qt::NoFocus) {
        w = child;
        break;
      }
  w->setFocus();
}

void TGuiControl::SetTabStop(bool value) {
  FTabStop = value;
  QWidget* w = widgetOf(FWidget);
  // A control can be made of several widgets, so the parts inside are changed too. Parts added
  // later are not covered until the next call.
  std::vector<QWidget*> parts{w};
  for (QWidget* child : w->findChildren<QWidget*>()) parts.push_back(child);
  for (QWidget* part : parts) {
    const Qt::FocusPolicy policy = part->focusPolicy();
    // Parts that take no focus at all are skipped, or turning the tab stop on would make plain
    // labels focusable. For the rest just the Tab bit changes: StrongFocus, 11, becomes 10 and
    // still takes focus by a click, and goes back to 11.
    if (policy == Qt::NoFocus) continue;
    if (!value && (policy & Qt::TabFocus))
      part->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy & ~Qt::TabFocus));
    if (value && !(policy & Qt::TabFocus))
      part->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy | Qt::TabFocus));
  }
}

void TGuiControl::SetAlign(TGuiAlign value) {
  FAlign = value;
  QWidget* w = widgetOf(FWidget);
  if (w->parentWidget()) realignChildren(w->parentWidget());
}

namespace {

// Where a control's caption shows: on the button that fills the control's
// panel (a radio or speed button), else on the control's own widget.
QWidget* captionWidget(const TGuiControl& control) {
  // A filling widget that is no button, or null, fails the cast, and the control's own widget is
  // used.
  QWidget* filling = widgetOf(GuiFillingWidget(control));
  if (qobject_cast<QAbstractButton*>(filling)) return filling;
  return widgetOf(control.NativeWidget());
}

} // namespace

// The type tests must stay the same as in SetCaption, or a caption would be read from another
// place than it was written to.
std::string TGuiControl::GetCaption() const {
  QWidget* w = captionWidget(*this);
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
  // Empty if no caption was set.
  return w->property(kCaptionProperty).toString().toStdString();
}

void TGuiControl::SetCaption(const std::string& value) {
  QWidget* w = captionWidget(*this);
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(toQ(value));
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(toQ(value));
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(toQ(value));
  else
    w->setProperty(kCaptionProperty, toQ(value));
  if (FAutoSize) widgetOf(FWidget)->adjustSize();
}

// The width the widget wants for its whole caption, including margins and a check box's mark. Zero
// means that there is no such caption, so a comparison with the real width finds nothing cut.
int32_t TGuiControl::CaptionWidth() const {
  QWidget* w = captionWidget(*this);
  if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) return w->sizeHint().width();
  return 0;
}

std::string TGuiControl::GetHint() const { return widgetOf(FWidget)->toolTip().toStdString(); }
void TGuiControl::SetHint(const std::string& value) { widgetOf(FWidget)->setToolTip(toQ(value)); }

void TGuiControl::SetColor(int32_t value) {
  FColor = value;
  applyColor(widgetOf(FWidget), value);
}

std::string TGuiControl::GetFontName() const {
  return widgetOf(FWidget)->font().family().toStdString();
}
void TGuiControl::SetFontName(const std::string& value) {
  QWidget* w = widgetOf(FWidget);
  QFont f = w->font();
  f.setFamily(toQ(value));
  w->setFont(f);
}
bool TGuiControl::FontDrawsText(const std::string& text) const {
  const QFont font = widgetOf(FWidget)->font();
  // When a font is not installed the toolkit quietly takes another. QFontInfo names the family
  // really used, so a difference means the text would be drawn in a substitute.
  if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0) return false;
  const QFontMetrics metrics(font);
  // Goes by whole code points, as one character may take two QChars. Empty text passes as long as
  // the family is there.
  for (const char32_t c : toQ(text).toUcs4())
    if (!metrics.inFontUcs4(c)) return false;
  return true;
}
// Converts pixels at 96 to the inch into points at 72 to the inch, with the fraction cut off: a
// height of -11 gives 11 * 72 / 96 = 8.
int32_t TGuiControl::GetFontSize() const {
  int32_t h = GetFontHeight();
  return (h < 0 ? -h : h) * 72 / 96;
}
// The added 36 is half of 72 and rounds to the nearest pixel: 8 points give -(768 + 36) / 72 =
// -11, where plain division would end at -10. The height is stored negative.
void TGuiControl::SetFontSize(int32_t value) { SetFontHeight(-(value * 96 + 36) / 72); }
int32_t TGuiControl::GetFontHeight() const { return FFontHeight; }
void TGuiControl::SetFontHeight(int32_t value) {
  FFontHeight = value;
  QWidget* w = widgetOf(FWidget);
  QFont f = w->font();
  // Either sign gives the same pixel size, though the stored height keeps it. Zero leaves the size
  // alone, since the toolkit needs a pixel size above 0.
  if (value != 0) f.setPixelSize(value < 0 ? -value : value);
  w->setFont(f);
}
// A bit set: 1 bold, 2 italic, 4 underline, 8 strikeout, so 5 is bold and underlined. SetFontStyle
// reads the same bits.
uint8_t TGuiControl::GetFontStyle() const {
  QFont f = widgetOf(FWidget)->font();
  return static_cast<uint8_t>((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
                              (f.strikeOut() ? 8 : 0));
}
void TGuiControl::SetFontStyle(uint8_t value) {
  QWidget* w = widgetOf(FWidget);
  QFont f = w->font();
  f.setBold(value & 1);
  f.setItalic(value & 2);
  f.setUnderline(value & 4);
  f.setStrikeOut(value & 8);
  w->setFont(f);
}

bool TGuiControl::GetAcceptDrops() const { return widgetOf(FWidget)->acceptDrops(); }
void TGuiControl::SetAcceptDrops(bool value) { widgetOf(FWidget)->setAcceptDrops(value); }

void TGuiControl::Realign() { realignChildren(widgetOf(FWidget)); }

bool TGuiControl::GetProperty(std::string_view name, std::string& value) const {
  // The control's own properties come first, so it can add names or answer a common one
  // differently. False means the name does not exist for this kind of control; names are matched
  // without regard to letter case.
  if (GetOwnProperty(name, value)) return true;
  auto is = [&](const char* n) { return sameText(name, n); };
  // Which kinds have a Caption. The same condition stands in SetProperty, and the two must agree
  // for a value read to be written back.
  bool captioned = FKind != TGuiControlKind::Edit && FKind != TGuiControlKind::ToolBar &&
                   FKind != TGuiControlKind::Animation;
  if (is("Name"))
    value = GetName();
  else if (is("Left"))
    value = std::to_string(GetLeft());
  else if (is("Top"))
    value = std::to_string(GetTop());
  else if (is("Width"))
    value = std::to_string(GetWidth());
  else if (is("Height"))
    value = std::to_string(GetHeight());
  else if (is("Visible"))
    value = boolText(FVisible);
  else if (is("Enabled"))
    value = boolText(GetEnabled());
  else if (is("Hint"))
    value = GetHint();
  else if (is("ShowHint"))
    value = boolText(FShowHint);
  else if (is("Tag"))
    value = std::to_string(FTag);
  else if (is("Align"))
    value = GuiAlignNames()[static_cast<size_t>(FAlign)];
  else if (is("Anchors"))
    value = anchorsText(FAnchors);
  else if (is("Color"))
    value = std::to_string(FColor);
  else if (is("AutoSize"))
    value = boolText(FAutoSize);
  else if (is("TabOrder") && IsWindowed())
    value = std::to_string(FTabOrder);
  else if (is("TabStop") && IsWindowed())
    value = boolText(FTabStop);
  else if (is("Text") && FKind == TGuiControlKind::Edit)
    value = GetCaption();
  else if (is("Caption") && captioned)
    value = GetCaption();
  else if (is("SimpleText") && FKind == TGuiControlKind::StatusBar)
    value = GetCaption();
  else
    return false;
  return true;
}

bool TGuiControl::SetProperty(std::string_view name, const std::string& value) {
  // False means an unknown name, while a known name with a value that cannot be read raises.
  // Callers have to expect both.
  if (SetOwnProperty(name, value)) return true;
  auto is = [&](const char* n) { return sameText(name, n); };
  bool captioned = FKind != TGuiControlKind::Edit && FKind != TGuiControlKind::ToolBar &&
                   FKind != TGuiControlKind::Animation;
  if (is("Name"))
    SetName(value);
  else if (is("Left"))
    SetLeft(textInt(value));
  else if (is("Top"))
    SetTop(textInt(value));
  else if (is("Width"))
    SetWidth(textInt(value));
  else if (is("Height"))
    SetHeight(textInt(value));
  else if (is("Visible"))
    SetVisible(textBool(value));
  else if (is("Enabled"))
    SetEnabled(textBool(value));
  else if (is("Hint"))
    SetHint(value);
  else if (is("ShowHint"))
    SetShowHint(textBool(value));
  else if (is("Tag"))
    SetTag(textInt(value));
  else if (is("Align")) {
    const auto& names = GuiAlignNames();
    auto it = std::find_if(names.begin(), names.end(),
                           [&](const std::string& n) { return sameText(n, value); });
    if (it == names.end()) throw std::invalid_argument("not an alignment: " + value);
    // The index in the name list is the enumeration value: "alClient" is found at 5.
    SetAlign(static_cast<TGuiAlign>(it - names.begin()));
  } else if (is("Anchors"))
    SetAnchors(textAnchors(value));
  else if (is("Color"))
    SetColor(textInt(value));
  else if (is("AutoSize"))
    SetAutoSize(textBool(value));
  else if (is("TabOrder") && IsWindowed())
    SetTabOrder(textInt(value));
  else if (is("TabStop") && IsWindowed())
    SetTabStop(textBool(value));
  else if (is("Text") && FKind == TGuiControlKind::Edit)
    SetCaption(value);
  else if (is("Caption") && captioned)
    SetCaption(value);
  else if (is("SimpleText") && FKind == TGuiControlKind::StatusBar)
    SetCaption(value);
  else
    return false;
  return true;
}

// --- TGuiForm -------------------------------------------------------------------------------

TGuiForm::TGuiForm() {
  // The order matters: the event filter is installed on the application object, and the filter
  // must be in place before the first window gets events.
  RequireGui();
  watcher();
  auto* w = new TFormWidget(this);
  w->setGeometry(0, 0, 320, 240);
  FWidget = w;
}

TGuiForm::~TGuiForm() {
  // No more events of ours reach the handlers while the window goes.
  OnKeyDown = nullptr;
  OnMouse = nullptr;
  OnFilesDropped = nullptr;
  OnStartSizeMove = nullptr;
  OnEndSizeMove = nullptr;
  OnCloseQuery = nullptr;
  OnCanResize = nullptr;
  OnConstrainedResize = nullptr;
  OnResize = nullptr;
  OnShow = nullptr;
  OnDeactivate = nullptr;
  // The docked form's window is a child of this one and would be deleted with it, although its own
  // form still owns it. Undock takes it out first.
  if (TGuiForm* docked = FDocked.Get()) docked->Undock();
  FreeComponents();
  Undock();
  QWidget* w = widgetOf(FWidget);
  releaseChildren(w);
  delete w;
}

void* TGuiForm::ClientWidget() const { return FWidget; }

std::string TGuiForm::GetCaption() const { return widgetOf(FWidget)->windowTitle().toStdString(); }

// Climbs from the focused widget to the nearest one that is a control, so focus in an inner part
// reports the control around it. Empty when there is no focused widget or no control on the way
// up.
std::string TGuiForm::ActiveControlName() const {
  QWidget* window = widgetOf(FWidget);
  for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget())
    if (TGuiControl* control = controlOfWidget(w)) return control->GetName();
  return {};
}
void TGuiForm::SetCaption(const std::string& value) {
  widgetOf(FWidget)->setWindowTitle(toQ(value));
}

void TGuiForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  int32_t w = std::max(0, width), h = std::max(0, height);
  // The query runs only when the size would change. A refusal keeps the old size but not the old
  // place: a 320 x 240 form asked to go to 10, 10 with 400 x 300 still moves there.
  if (OnCanResize && (w != GetWidth() || h != GetHeight())) {
    bool allowed = true;
    GuardedGuiCall([&] { allowed = OnCanResize(w, h); });
    if (!allowed) {
      w = GetWidth();
      h = GetHeight();
    }
  }
  // Compared again, because a refused size is no longer a change and must not be announced.
  if (OnConstrainedResize && (w != GetWidth() || h != GetHeight()))
    GuardedGuiCall(OnConstrainedResize);
  // The place is the frame's, as GetLeft and GetTop read it; the size is
  // the client area's.
  QWidget* widget = widgetOf(FWidget);
  widget->resize(w, h);
  widget->move(left, top);
  Realign(); // a hidden window gets its resize event only when shown
}

bool TGuiForm::GetVisible() const { return widgetOf(FWidget)->isVisible(); }
void TGuiForm::SetVisible(bool value) { widgetOf(FWidget)->setVisible(value); }

// Goes through closeEvent and thus OnCloseQuery. False means that the window stayed open.
bool TGuiForm::Close() { return widgetOf(FWidget)->close(); }

void TGuiForm::SetColor(int32_t value) {
  FColor = value;
  applyColor(widgetOf(FWidget), value);
}

void TGuiForm::SetAlphaBlend(bool value) {
  FAlphaBlend = value;
  // Opacity runs from 0.0 to 1.0, so 128 gives about 0.5. With blending off the window is opaque,
  // while the stored value is kept for later.
  widgetOf(FWidget)->setWindowOpacity(value ? FAlphaBlendValue / 255.0 : 1.0);
}

void TGuiForm::SetAlphaBlendValue(int32_t value) {
  FAlphaBlendValue = std::clamp(value, 0, 255);
  // Applies the new value if blending is on; if it is off the window stays opaque.
  SetAlphaBlend(FAlphaBlend);
}

void TGuiForm::CentreOnScreen() {
  QWidget* w = widgetOf(FWidget);
  // Falls back to the primary screen when the window has none; with no screen at all the form
  // stays where it is.
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The area without the space kept for task bars. In one of 1920 x 1040 at 0, 0 a 320 x 240 form
  // goes to 800, 400.
  const QRect area = screen->availableGeometry();
  SetBounds(area.x() + (area.width() - GetWidth()) / 2,
            area.y() + (area.height() - GetHeight()) / 2, GetWidth(), GetHeight());
}

void TGuiForm::SetStayOnTop(bool value) {
  FStayOnTop = value;
  QWidget* w = widgetOf(FWidget);
  // The wish is stored all the same, and Undock applies it once the form is a window again.
  if (FHost) return; // docked: no window flags of its own
  // The toolkit hides a window when its flags change, so one that was visible has to be shown
  // again.
  bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, value);
  if (shown) w->show();
}

bool TGuiForm::GetAcceptDrops() const { return widgetOf(FWidget)->acceptDrops(); }
void TGuiForm::SetAcceptDrops(bool value) { widgetOf(FWidget)->setAcceptDrops(value); }

void TGuiForm::SetCursorNumber(int32_t value) {
  FCursor = value;
  ShowGuiCursorOn(FWidget, value);
}

void ShowGuiCursorOn(void* widget, int32_t number) {
  auto it = cursors().find(number);
  // Zero, negative and unloaded numbers drop the widget's own cursor, and it then shows its
  // parent's.
  if (number > 0 && it != cursors().end())
    widgetOf(widget)->setCursor(it->second);
  else
    widgetOf(widget)->unsetCursor();
}

void TGuiForm::DockInto(TGuiForm* host) {
  if (!host || host == this) return;
  // Leaves an earlier host first, so that the old one does not keep a link to this form.
  Undock();
  FHost = host;
  host->FDocked = this;
  QWidget* w = widgetOf(FWidget);
  // Changing the parent makes the window a plain child and hides it, hence the show. Realign then
  // gives it the host's free area as a client child.
  w->setParent(widgetOf(host->FWidget));
  w->show();
  host->Realign();
}

void TGuiForm::Undock() {
  TGuiForm* host = FHost.Get();
  // Cleared before anything else, so a second call finds no host and returns.
  FHost = nullptr;
  if (!host) return;
  // The host may hold another form by now; that link must stay.
  if (host->FDocked.Get() == this) host->FDocked = nullptr;
  QWidget* w = widgetOf(FWidget);
  w->hide();
  w->setParent(nullptr);
  // Brings back the flag that SetStayOnTop could only store while docked. The form stays hidden
  // after undocking until someone shows it.
  w->setWindowFlag(Qt::WindowStaysOnTopHint, FStayOnTop);
  host->Realign();
}

void TGuiForm::Realign() { realignChildren(widgetOf(FWidget)); }

bool TGuiForm::PreviewKey(uint16_t key, uint32_t shift) {
  // A docked form's actions keep their shortcuts: the host's own come first.
  for (TGuiForm* form = this; form; form = form->FDocked.Get())
    for (int i = 0; i < form->ComponentCount(); ++i) {
      // The first enabled action with this shortcut wins, in order of ownership, and ends the
      // search. A disabled one is passed over, so a later action with the same shortcut can still
      // take the key.
      auto* action = dynamic_cast<TGuiAction*>(form->Component(i));
      if (action && action->MatchesShortcut(key, shift) && action->GetEnabled()) {
        action->Execute();
        return true;
      }
    }
  // Reached when no action took the key. The handler only watches: false lets the key go on to the
  // focused widget.
  if (OnKeyDown) OnKeyDown(key, shift);
  return false;
}

void TGuiForm::BeginSizeMove() {
  // Set before the handler, so moves that the handler itself causes do not start a second
  // size-move.
  FSizeMove = true;
  if (OnStartSizeMove) OnStartSizeMove();
}

void TGuiForm::FinishSizeMove() {
  // Cleared first, so the handler sees the size-move as over and a handler that throws cannot
  // leave it set.
  FSizeMove = false;
  if (OnEndSizeMove) OnEndSizeMove();
}

TGuiControl* PlaceControl(TGuiControl* control, TGuiForm* window, TGuiControl* parent,
                          const std::string& name, int32_t left, int32_t top, int32_t width,
                          int32_t height) {
  // The window owns the control and frees it, even when another control is the parent that shows
  // it.
  control->SetOwner(window);
  control->SetName(name);
  if (parent)
    control->SetParentControl(parent);
  else
    control->SetParentForm(window);
  // Bounds come after the parent, so that an aligned control is fitted into the parent's space at
  // once.
  control->SetBounds(left, top, width, height);
  return control;
}

bool LoadGuiCursor(int32_t number, const std::string& path) {
  // Numbers start at 1, matching the test in ShowGuiCursorOn. The GUI has to run before a picture
  // can be loaded.
  if (number < 1 || !StartGui()) return false;
  QPixmap picture(toQ(path));
  if (picture.isNull()) {
    // A file that cannot be read also removes the picture loaded earlier under this number, so the
    // number then stands for the default cursor.
    cursors().erase(number);
    return false;
  }
  // Widgets that already show this number keep the old picture until their cursor is set again.
  // The hot spot is the picture's centre.
  cursors()[number] = QCursor(picture);
  return true;
}

void FitLabelsToCaptions(TGuiForm& window) {
  std::vector<TGuiControl*> controls;
  for (int i = 0; i < window.ComponentCount(); ++i)
    if (auto* control = dynamic_cast<TGuiControl*>(window.Component(i)))
      controls.push_back(control);
  // Positions are relative to the parent widget, so they can be compared only between controls
  // that share one.
  auto sameParent = [](const TGuiControl* a, const TGuiControl* b) {
    return widgetOf(a->NativeWidget())->parentWidget() ==
           widgetOf(b->NativeWidget())->parentWidget();
  };
  // One column at a time, the leftmost that cuts a caption first; each round
  // widens a column for good, so the rounds end.
  for (size_t round = 0; round <= controls.size(); ++round) {
    TGuiControl* first = nullptr;
    for (TGuiControl* label : controls)
      if (label->GetKind() == TGuiControlKind::Label && label->CaptionWidth() > label->GetWidth() &&
          (!first || label->GetLeft() < first->GetLeft()))
        first = label;
    if (!first) break;
    // The old left and width are kept, since the column and its right-hand neighbours are found by
    // them. For labels at 8, 60 wide, with a longest caption of 85, need becomes 85 and grow 25.
    const int32_t left = first->GetLeft(), width = first->GetWidth();
    std::vector<TGuiControl*> column;
    int32_t need = width, top = first->GetTop(), bottom = top + first->GetHeight();
    // A column is the labels of one parent with the same left and width. All get the widest
    // caption's width, so their right edges stay in line; top and bottom record the height the
    // column spans.
    for (TGuiControl* label : controls)
      if (label->GetKind() == TGuiControlKind::Label && sameParent(label, first) &&
          label->GetLeft() == left && label->GetWidth() == width) {
        column.push_back(label);
        need = std::max(need, label->CaptionWidth());
        top = std::min(top, label->GetTop());
        bottom = std::max(bottom, label->GetTop() + label->GetHeight());
      }
    const int32_t grow = need - width;
    // Moves what stands to the right of the old column and overlaps its height. With the column
    // from 8 to 68, an edit at 72 goes to 97, while controls wholly above or below stay.
    for (TGuiControl* other : controls)
      if (std::find(column.begin(), column.end(), other) == column.end() &&
          sameParent(other, first) && other->GetLeft() >= left + width - 1 &&
          other->GetTop() < bottom && top < other->GetTop() + other->GetHeight())
        other->SetLeft(other->GetLeft() + grow);
    // Every label of the column now fits its caption, so the next round picks another column.
    for (TGuiControl* label : column) label->SetWidth(need);
  }
  // The window holds every control.
  QWidget* client = widgetOf(window.ClientWidget());
  // Finds the rightmost edge in the window's own coordinates, as controls may sit in nested
  // panels. The window is only widened, with 4 pixels to spare: an edge at 330 asks for 334.
  int32_t right = 0;
  for (TGuiControl* control : controls) {
    QWidget* w = widgetOf(control->NativeWidget());
    // Aligned controls follow the window's size and must not drive it. One outside the client
    // area, floating or not placed, has no position in it, and mapTo needs a true ancestor.
    if (control->GetAlign() != TGuiAlign::alNone || !client || !client->isAncestorOf(w)) continue;
    right = std::max(right, w->mapTo(client, QPoint(w->width(), 0)).x());
  }
  if (right + 4 > window.GetWidth())
    window.SetBounds(window.GetLeft(), window.GetTop(), right + 4, window.GetHeight());
}

} // namespace kuv
