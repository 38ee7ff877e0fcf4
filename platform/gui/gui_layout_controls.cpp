// Splitter, scroll box, page control, speed buttons, drive and folder lists, and drag and drop
// of texts between controls, over the toolkit's widgets.
#include "platform/gui/gui_layout_controls.h"

#include "platform/drives.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_property_text.h"
#include "platform/gui/gui_tree_controls.h"
#include "platform/paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <stdexcept>

namespace kuv {

namespace {

// Builds each control as a panel and, for all but the splitter, lays a Qt widget inside it with
// FillGuiControl. A property on the native widget leads back to its control, which is how the
// splitter finds its neighbour, a speed button the rest of its group and a page control its pages.
// Choosing a drive sends the linked folder list to that drive's root before OnChange runs. Drag
// and drop hangs on event filters whose addresses are also kept in widget properties, so the
// functions at the end can run the same callbacks without a mouse. Callbacks of the program run
// inside GuardedGuiCall.
QString toQ(const std::string& s) { return QString::fromStdString(s); }
QWidget* widgetOf(void* p) { return static_cast<QWidget*>(p); }

const char* const kControlProperty = "kuvControl";

// A widget without the property yields 0 and so nullptr, which is how callers tell the toolkit's
// own widgets from controls.
TGuiControl* controlOfWidget(const QWidget* w) {
  return reinterpret_cast<TGuiControl*>(w->property(kControlProperty).value<quintptr>());
}

} // namespace

// --- splitter ---

namespace {

// Moves its splitter as the mouse drags it.
class TSplitterDrag : public QObject {
public:
  // The splitter's widget is the parent, so the filter is freed with it.
  TSplitterDrag(TGuiSplitter* splitter, QObject* parent) : QObject(parent), splitter(splitter) {}
  TGuiSplitter* splitter;
  int32_t last = 0;
  bool dragging = false;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Uses screen coordinates because the splitter itself shifts as its neighbour is resized,
    // which would upset positions relative to it. It casts the event, so it may be called for
    // mouse events only.
    auto position = [&] {
      QPoint p = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const TGuiAlign a = splitter->GetAlign();
      return a == TGuiAlign::alTop || a == TGuiAlign::alBottom ? p.y() : p.x();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
      dragging = true;
      last = position();
      return true;
    case QEvent::MouseMove:
      if (!dragging) return false;
      GuardedGuiCall([&] {
        // Each move passes on only the distance since the previous one: a press at 200 followed by
        // moves to 205 and 203 calls DragBy(5), then DragBy(-2).
        int32_t now = position();
        splitter->DragBy(now - last);
        last = now;
      });
      return true;
    case QEvent::MouseButtonRelease:
      dragging = false;
      return true;
    default:
      return false;
    }
  }
};

} // namespace

TGuiSplitter::TGuiSplitter() : TGuiControl(TGuiControlKind::Panel) {
  QWidget* w = widgetOf(NativeWidget());
  w->installEventFilter(new TSplitterDrag(this, w));
  w->setCursor(Qt::SplitHCursor);
  SetAlign(TGuiAlign::alLeft);
  SetBounds(0, 0, 3, 100);
}

// Searches the siblings afresh on each call, so a changed layout needs no bookkeeping. Answers
// nullptr without a parent or a touching control; if several touch, the last in child order wins.
TGuiControl* TGuiSplitter::ResizedControl() const {
  QWidget* me = widgetOf(NativeWidget());
  QWidget* parent = me->parentWidget();
  if (!parent) return nullptr;
  const TGuiAlign a = GetAlign();
  // The control of the same alignment whose edge touches the splitter.
  TGuiControl* best = nullptr;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    TGuiControl* c = w ? controlOfWidget(w) : nullptr;
    // isHidden is true only for a widget hidden itself, so neighbours are also found while the
    // window is not yet shown.
    if (!c || c == this || c->GetAlign() != a || w->isHidden()) continue;
    bool touches = false;
    switch (a) {
    case TGuiAlign::alLeft:
      // QRect's right() is x + width - 1, hence the + 1: a control at 0 with width 100 ends at 99
      // and touches a splitter at x 100. The other sides follow the same rule.
      touches = w->geometry().right() + 1 == me->x();
      break;
    case TGuiAlign::alRight:
      touches = me->geometry().right() + 1 == w->x();
      break;
    case TGuiAlign::alTop:
      touches = w->geometry().bottom() + 1 == me->y();
      break;
    case TGuiAlign::alBottom:
      touches = me->geometry().bottom() + 1 == w->y();
      break;
    default:
      break;
    }
    if (touches) best = c;
  }
  return best;
}

// Moving right or down enlarges a left or top neighbour but shrinks a right or bottom one: with
// alRight, width 100 and delta -10 the result is 110. The size never goes below FMinSize, and
// OnMoved runs even when that limit held it.
void TGuiSplitter::DragBy(int32_t delta) {
  TGuiControl* c = ResizedControl();
  if (!c || delta == 0) return;
  const TGuiAlign a = GetAlign();
  if (a == TGuiAlign::alLeft)
    c->SetWidth(std::max(FMinSize, c->GetWidth() + delta));
  else if (a == TGuiAlign::alRight)
    c->SetWidth(std::max(FMinSize, c->GetWidth() - delta));
  else if (a == TGuiAlign::alTop)
    c->SetHeight(std::max(FMinSize, c->GetHeight() + delta));
  else if (a == TGuiAlign::alBottom)
    c->SetHeight(std::max(FMinSize, c->GetHeight() - delta));
  if (OnMoved) GuardedGuiCall(OnMoved);
}

// --- scroll box ---

#define AREA static_cast<QScrollArea*>(FArea)

TGuiScrollBox::TGuiScrollBox() : TGuiControl(TGuiControlKind::Panel) {
  auto* area = new QScrollArea;
  auto* inside = new QWidget;
  area->setWidget(inside);
  // The scroll area leaves the inner widget's size alone, so UpdateArea has to set it. Both fields
  // must be set before applyBars, which uses them.
  area->setWidgetResizable(false);
  FillGuiControl(*this, area);
  FArea = area;
  FInside = inside;
  applyBars();
}

// Controls that others own leave the scrolled area before it goes.
TGuiScrollBox::~TGuiScrollBox() {
  for (QObject* child : widgetOf(FInside)->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && controlOfWidget(w)) {
      w->hide();
      w->setParent(nullptr);
    }
  }
}

void* TGuiScrollBox::containerWidget() const { return FInside; }

// Sizes the inner widget to reach the furthest edges of its children that are not hidden, counted
// from its origin, and at least to fill the viewport. A child at x 150 with width 100 needs 250
// pixels. With no children the rectangle is null, its right() is -1, and the viewport's size wins.
void TGuiScrollBox::UpdateArea() {
  QWidget* inside = widgetOf(FInside);
  QRect all;
  for (QObject* child : inside->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isHidden()) all |= w->geometry();
  const QSize view = AREA->viewport()->size();
  inside->resize(std::max(all.right() + 1, view.width()),
                 std::max(all.bottom() + 1, view.height()));
}

void TGuiScrollBox::applyBars() {
  // A bar appears only when its own flag and FAutoScroll are both on, and then only as the
  // contents need it; turning FAutoScroll off hides both bars but keeps their flags.
  auto policy = [&](bool on) {
    return !on           ? Qt::ScrollBarAlwaysOff
           : FAutoScroll ? Qt::ScrollBarAsNeeded
                         : Qt::ScrollBarAlwaysOff;
  };
  AREA->setHorizontalScrollBarPolicy(policy(FHorz));
  AREA->setVerticalScrollBarPolicy(policy(FVert));
  UpdateArea();
}

void TGuiScrollBox::SetAutoScroll(bool value) {
  FAutoScroll = value;
  applyBars();
}
void TGuiScrollBox::SetHorzVisible(bool value) {
  FHorz = value;
  applyBars();
}
void TGuiScrollBox::SetVertVisible(bool value) {
  FVert = value;
  applyBars();
}

bool TGuiScrollBox::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "AutoScroll"))
    value = GuiBoolText(FAutoScroll);
  else if (GuiSameText(name, "HorzScrollBar.Visible"))
    value = GuiBoolText(FHorz);
  else if (GuiSameText(name, "VertScrollBar.Visible"))
    value = GuiBoolText(FVert);
  else
    return false;
  return true;
}

bool TGuiScrollBox::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "AutoScroll"))
    SetAutoScroll(GuiTextBool(value));
  else if (GuiSameText(name, "HorzScrollBar.Visible"))
    SetHorzVisible(GuiTextBool(value));
  else if (GuiSameText(name, "VertScrollBar.Visible"))
    SetVertVisible(GuiTextBool(value));
  else
    return false;
  return true;
}

#undef AREA

// --- page control ---

#define TABS static_cast<QTabWidget*>(FTabs)

TGuiPageControl::TGuiPageControl() : TGuiControl(TGuiControlKind::Panel) {
  auto* tabs = new QTabWidget;
  FillGuiControl(*this, tabs);
  FTabs = tabs;
  // Qt sends this signal for changes made by code as well as by the user, and also when the first
  // tab is added. OnChange can therefore run inside AddPage, before FPages holds the new page.
  QObject::connect(tabs, &QTabWidget::currentChanged, [this](int) {
    if (OnChange) GuardedGuiCall(OnChange);
  });
}

TGuiControl* TGuiPageControl::AddPage(const std::string& caption) {
  auto* page = new TGuiControl(TGuiControlKind::Panel);
  page->SetOwner(this);
  page->SetCaption(caption);
  QWidget* w = widgetOf(page->NativeWidget());
  TABS->addTab(w, toQ(caption));
  FPages.emplace_back(page);
  return page;
}

int32_t TGuiPageControl::PageCount() const { return TABS->count(); }

// QTabWidget answers a null widget for an index outside the tabs, which becomes nullptr here.
TGuiControl* TGuiPageControl::Page(int32_t index) const {
  QWidget* w = TABS->widget(index);
  return w ? controlOfWidget(w) : nullptr;
}

std::string TGuiPageControl::PageCaption(int32_t index) const {
  return TABS->tabText(index).toStdString();
}

void TGuiPageControl::SetPageCaption(int32_t index, const std::string& caption) {
  if (index >= 0 && index < PageCount()) TABS->setTabText(index, toQ(caption));
}

// Answers -1 while there are no pages.
int32_t TGuiPageControl::GetActivePageIndex() const { return TABS->currentIndex(); }
void TGuiPageControl::SetActivePageIndex(int32_t index) {
  if (index >= 0 && index < PageCount()) TABS->setCurrentIndex(index);
}

bool TGuiPageControl::GetOwnProperty(std::string_view name, std::string& value) const {
  if (!GuiSameText(name, "ActivePageIndex")) return false;
  value = std::to_string(GetActivePageIndex());
  return true;
}

// The result tells only whether the name is known: an index outside the pages changes nothing, yet
// still answers true.
bool TGuiPageControl::SetOwnProperty(std::string_view name, const std::string& value) {
  if (!GuiSameText(name, "ActivePageIndex")) return false;
  SetActivePageIndex(GuiTextInt(value));
  return true;
}

#undef TABS

// --- speed button ---

namespace {
// Looks only among direct children, so a tool button nested deeper is not mistaken for this
// control's own.
QToolButton* toolButtonOf(const TGuiControl& c) {
  return widgetOf(c.NativeWidget())->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

TGuiSpeedButton::TGuiSpeedButton() : TGuiControl(TGuiControlKind::Panel) {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setCheckable(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FillGuiControl(*this, button);
  SetBounds(0, 0, 23, 22);
  // The group rule decides the state, not the toolkit.
  QObject::connect(button, &QToolButton::clicked, [this, button](bool) {
    // Must come before Click, which reads the state through GetDown. Without it a raised button
    // would already look down, and Click would leave it there or raise it again.
    button->setChecked(!button->isChecked()); // undo the toolkit's toggle
    Click();
  });
}

bool TGuiSpeedButton::GetDown() const { return toolButtonOf(*this)->isChecked(); }

// Only a button in a nonzero group can stay down. Pressing one raises its siblings of the same
// group: with A and B in group 1 and C in group 2, SetDown(true) on B raises A and leaves C.
void TGuiSpeedButton::SetDown(bool value) {
  if (value && FGroupIndex == 0) return;
  toolButtonOf(*this)->setChecked(value);
  if (!value) return;
  QWidget* parent = widgetOf(NativeWidget())->parentWidget();
  if (!parent) return;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    auto* other = w ? dynamic_cast<TGuiSpeedButton*>(controlOfWidget(w)) : nullptr;
    // Sets the toolkit's button directly rather than through SetDown or Click, so the raised
    // siblings run no OnClick.
    if (other && other != this && other->FGroupIndex == FGroupIndex)
      toolButtonOf(*other)->setChecked(false);
  }
}

// Group 0 holds no pressed state, so a button moved there comes up.
void TGuiSpeedButton::SetGroupIndex(int32_t value) {
  FGroupIndex = value;
  if (value == 0) toolButtonOf(*this)->setChecked(false);
}

bool TGuiSpeedButton::GetFlat() const { return toolButtonOf(*this)->autoRaise(); }
void TGuiSpeedButton::SetFlat(bool value) { toolButtonOf(*this)->setAutoRaise(value); }

void TGuiSpeedButton::SetGlyph(TGuiImageList* images, int32_t index) {
  const auto* pixmap = images ? static_cast<const QPixmap*>(images->NativeImage(index)) : nullptr;
  toolButtonOf(*this)->setIcon(pixmap ? QIcon(*pixmap) : QIcon());
}

// In a group, a raised button goes down, and one already down comes up only with FAllowAllUp;
// otherwise it stays down. Outside a group the state never changes. OnClick runs in each of these
// cases, after the state is settled.
void TGuiSpeedButton::Click() {
  if (FGroupIndex != 0) {
    if (!GetDown())
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
  }
  if (OnClick) GuardedGuiCall(OnClick);
}

bool TGuiSpeedButton::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "Down"))
    value = GuiBoolText(GetDown());
  else if (GuiSameText(name, "GroupIndex"))
    value = std::to_string(FGroupIndex);
  else if (GuiSameText(name, "AllowAllUp"))
    value = GuiBoolText(FAllowAllUp);
  else if (GuiSameText(name, "Flat"))
    value = GuiBoolText(GetFlat());
  else if (GuiSameText(name, "Caption"))
    value = toolButtonOf(*this)->text().toStdString();
  else
    return false;
  return true;
}

// The order of calls matters: setting Down to true is ignored while the group is 0, so GroupIndex
// has to be set first.
bool TGuiSpeedButton::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "Down"))
    SetDown(GuiTextBool(value));
  else if (GuiSameText(name, "GroupIndex"))
    SetGroupIndex(GuiTextInt(value));
  else if (GuiSameText(name, "AllowAllUp"))
    SetAllowAllUp(GuiTextBool(value));
  else if (GuiSameText(name, "Flat"))
    SetFlat(GuiTextBool(value));
  else if (GuiSameText(name, "Caption"))
    toolButtonOf(*this)->setText(toQ(value));
  else
    return false;
  return true;
}

// --- drive list and folder list ---

#define COMBO static_cast<QComboBox*>(FCombo)

TGuiDriveComboBox::TGuiDriveComboBox() : TGuiControl(TGuiControlKind::Panel) {
  auto* combo = new QComboBox;
  FillGuiControl(*this, combo);
  FCombo = combo;
  Refresh();
  SetDrive('C');
  // Qt sends activated only for the user's choice, so SetDrive repeats these steps for changes by
  // code. Choosing the same drive again also sends it and takes the folder list back to the root.
  QObject::connect(combo, &QComboBox::activated, [this](int) {
    if (TGuiDirectoryListBox* list = FDirList.Get())
      list->SetDirectory(std::string(1, GetDrive()) + ":\\");
    if (OnChange) GuardedGuiCall(OnChange);
  });
}

// Rebuilds the items and selects the former drive again, or the first item if that drive is gone.
// The signals are blocked meanwhile, and neither the folder list nor OnChange is told.
void TGuiDriveComboBox::Refresh() {
  const char current = COMBO->count() ? GetDrive() : 'C';
  const QSignalBlocker block(COMBO);
  COMBO->clear();
  const uint32_t mask = LogicalDrivesMask();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) COMBO->addItem(QString(QChar('a' + i)) + ":");
  const int at = COMBO->findText(QString(QChar(std::tolower(current))) + ":");
  COMBO->setCurrentIndex(std::max(0, at));
}

std::vector<char> TGuiDriveComboBox::Drives() const {
  std::vector<char> drives;
  for (int i = 0; i < COMBO->count(); ++i)
    drives.push_back(static_cast<char>(std::toupper(COMBO->itemText(i).at(0).toLatin1())));
  return drives;
}

char TGuiDriveComboBox::GetDrive() const {
  const QString text = COMBO->currentText();
  return text.isEmpty() ? 'C' : static_cast<char>(std::toupper(text.at(0).toLatin1()));
}

// The items are in lower case while callers see upper case, so the letter is lowered for the
// search. A drive that is not listed or is already current changes nothing and runs no OnChange.
void TGuiDriveComboBox::SetDrive(char letter) {
  const int at =
      COMBO->findText(QString(QChar(std::tolower(static_cast<unsigned char>(letter)))) + ":");
  if (at < 0 || at == COMBO->currentIndex()) return;
  COMBO->setCurrentIndex(at);
  // The list moves first so that an OnChange handler can read the new folder from it. If the root
  // cannot be opened, SetDirectory refuses and the list stays where it was.
  if (TGuiDirectoryListBox* list = FDirList.Get())
    list->SetDirectory(std::string(1, GetDrive()) + ":\\");
  if (OnChange) GuardedGuiCall(OnChange);
}

// A list that already shows a folder keeps it; only an empty one is sent to the current drive's
// root.
void TGuiDriveComboBox::SetDirList(TGuiDirectoryListBox* list) {
  FDirList = list;
  if (list && list->GetDirectory().empty()) list->SetDirectory(std::string(1, GetDrive()) + ":\\");
}

#undef COMBO

#define LIST static_cast<QListWidget*>(FList)

TGuiDirectoryListBox::TGuiDirectoryListBox() : TGuiControl(TGuiControlKind::Panel) {
  auto* list = new QListWidget;
  FillGuiControl(*this, list);
  FList = list;
  QObject::connect(list, &QListWidget::itemDoubleClicked,
                   [this, list](QListWidgetItem* item) { OpenEntry(list->row(item)); });
}

namespace {

// "C:\Data\B1\" -> "C:\Data\B1", "/data/b1/" -> "/data/b1"; a drive root keeps its
// "\", the root of this system its "/".
std::string trimFolder(std::string path) {
  // The length that must survive the trimming: 1 for "/" and 3 for a root such as "C:\". A bare
  // "C:" is shorter than that and gets its "\" added afterwards.
  const size_t root = !path.empty() && path.front() == '/' ? 1 : 3;
  while (path.size() > root && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

} // namespace

// Answers false and keeps the old folder when the path is empty or not a directory; the error code
// keeps a failed check from throwing. Setting the same folder again rereads its entries but runs
// no OnChange.
bool TGuiDirectoryListBox::SetDirectory(const std::string& path) {
  // A copy is needed: OpenEntry passes an element of FPaths, which fill() clears. Trimming also
  // makes "C:\Data\" and "C:\Data" count as the same folder.
  const std::string folder = trimFolder(path);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(ResolvePath(folder), ec)) return false;
  const bool changed = folder != FDirectory;
  FDirectory = folder;
  fill();
  if (changed && OnChange) GuardedGuiCall(OnChange);
  return true;
}

// Rebuilds the rows and FPaths together, so that row i opens FPaths[i]. "C:\Data\B1" first gives
// the rows "C:\", "Data" and "B1" with the paths "C:\", "C:\Data" and "C:\Data\B1"; the subfolders
// of B1 follow.
void TGuiDirectoryListBox::fill() {
  LIST->clear();
  FPaths.clear();
  // The way down: the root ("C:\", or "/" for a folder of this system), then
  // each folder of the path.
  const char delimiter = FDirectory.front() == '/' ? '/' : '\\';
  std::string way;
  if (delimiter == '/') {
    way = "/";
    LIST->addItem(toQ(way));
    FPaths.push_back(way);
  }
  size_t start = 0;
  while (start < FDirectory.size()) {
    size_t sep = FDirectory.find(delimiter, start);
    std::string part = FDirectory.substr(start, sep == std::string::npos ? sep : sep - start);
    if (!part.empty()) {
      // The first part gets a delimiter to form the root, "C:" becoming "C:\". Later parts get one
      // before them unless the way already ends in it, so "/" and "data" join as "/data".
      way =
          way.empty() ? part + delimiter : (way.back() == delimiter ? way : way + delimiter) + part;
      const std::string shown = FPaths.empty() ? way : part;
      LIST->addItem(QString(FPaths.size(), ' ') + toQ(shown));
      FPaths.push_back(trimFolder(way));
    }
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  std::vector<std::string> names;
  std::error_code ec;
  // The forms with an error code do not throw: a folder that cannot be read gives no names, and an
  // error part way keeps those found so far.
  for (std::filesystem::directory_iterator it(ResolvePath(FDirectory), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Kept apart from ec so that one entry whose type cannot be read is passed over without ending
    // the loop.
    std::error_code typeError;
    if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted; the comparison goes by character
  // code, which puts "B" before "a".
  std::sort(names.begin(), names.end());
  // A root already ends in the delimiter; adding another would give "C:\\Data".
  const std::string base = FDirectory.back() == delimiter ? FDirectory : FDirectory + delimiter;
  for (const std::string& name : names) {
    LIST->addItem(QString(FPaths.size(), ' ') + toQ(name));
    FPaths.push_back(base + name);
  }
}

// Strips the indentation from the shown texts; the order is that of the rows, so a position here
// is an index for OpenEntry.
std::vector<std::string> TGuiDirectoryListBox::Entries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < LIST->count(); ++i)
    entries.push_back(LIST->item(i)->text().trimmed().toStdString());
  return entries;
}

// If the folder has vanished since the list was filled, SetDirectory refuses it and the rows stay
// as they are.
void TGuiDirectoryListBox::OpenEntry(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= FPaths.size()) return;
  SetDirectory(FPaths[static_cast<size_t>(index)]);
}

#undef LIST

// --- drag and drop of texts ---

const char* GuiDragFormat() { return "application/x-kuv-drag-text"; }

namespace {

// Takes the program's drag texts for its widget; other drags pass on.
class TDropFilter : public QObject {
public:
  TDropFilter(QObject* parent, TGuiDropTarget target)
      : QObject(parent), target(std::move(target)) {}
  TGuiDropTarget target;

  // A target without CanAccept takes every text.
  bool accepts(const std::string& text) {
    bool ok = true;
    if (target.CanAccept) GuardedGuiCall([&] { ok = target.CanAccept(text); });
    return ok;
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // The enter and move events both derive from QDropEvent in Qt, so one cast serves both.
      // CanAccept is asked again on each move and must therefore be quick.
      auto* e = static_cast<QDropEvent*>(event);
      if (!e->mimeData()->hasFormat(GuiDragFormat())) return false;
      if (accepts(e->mimeData()->data(GuiDragFormat()).toStdString()))
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!e->mimeData()->hasFormat(GuiDragFormat())) return false;
      const std::string text = e->mimeData()->data(GuiDragFormat()).toStdString();
      // The drop asks once more, since the answer may have changed since the last move. A refused
      // drop is still consumed, so the widget does not handle the text itself.
      if (!accepts(text)) return true;
      e->acceptProposedAction();
      // The position is relative to the widget that carries the filter, and OnDrop gets it in
      // those coordinates.
      const QPoint p = e->position().toPoint();
      if (target.OnDrop) GuardedGuiCall([&] { target.OnDrop(text, p.x(), p.y()); });
      return true;
    }
    default:
      return false;
    }
  }
};

const char* const kDropProperty = "kuvDropTarget";

// Keeps one drop filter per widget: an earlier one is removed and deleted before the new one goes
// in. The property lets dropOn find the filter later.
void setTarget(QWidget* w, TGuiDropTarget target) {
  if (auto* old = reinterpret_cast<TDropFilter*>(w->property(kDropProperty).value<quintptr>())) {
    w->removeEventFilter(old);
    delete old;
  }
  auto* filter = new TDropFilter(w, std::move(target));
  w->installEventFilter(filter);
  w->setProperty(kDropProperty, QVariant::fromValue(reinterpret_cast<quintptr>(filter)));
  w->setAcceptDrops(true);
}

// Does what a mouse drop does, without an event: CanAccept, then OnDrop. Answers false when the
// widget has no target or the text is refused; true does not promise that an OnDrop was set.
bool dropOn(QWidget* w, const std::string& text, int32_t x, int32_t y) {
  auto* filter = reinterpret_cast<TDropFilter*>(w->property(kDropProperty).value<quintptr>());
  if (!filter || !filter->accepts(text)) return false;
  if (filter->target.OnDrop) GuardedGuiCall([&] { filter->target.OnDrop(text, x, y); });
  return true;
}

// Starts a drag of the program's text when the left button moves far enough
// from where it was pressed on the widget.
class TDragFilter : public QObject {
public:
  TDragFilter(QObject* parent, std::function<std::string()> text)
      : QObject(parent), text(std::move(text)) {}
  std::function<std::string()> text;

  std::string dragText() {
    std::string value;
    if (text) GuardedGuiCall([&] { value = text(); });
    return value;
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Only remembers the point; the press goes on to the widget, so selecting an item still
      // works.
      if (e->button() == Qt::LeftButton) pressed = e->position().toPoint();
      return false;
    }
    if (event->type() != QEvent::MouseMove) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // The distance is the sum of both axes: from (10, 10) to (14, 17) it is 4 + 7 = 11, which
    // starts a drag when the start distance is 10. Shorter moves stay with the widget.
    if (!(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - pressed).manhattanLength() < QApplication::startDragDistance())
      return false;
    const std::string value = dragText();
    // An empty text means there is nothing to drag at this spot, and the move stays with the
    // widget.
    if (value.empty()) return false;
    auto* data = new QMimeData;
    data->setData(GuiDragFormat(), QByteArray::fromStdString(value));
    // The drag takes over the data, and Qt frees the drag object itself, so neither is deleted
    // here. exec returns only when the drag has ended.
    auto* drag = new QDrag(watched);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    return true;
  }

private:
  QPoint pressed;
};

const char* const kDragProperty = "kuvDragSource";

TDragFilter* dragFilterOf(QWidget* w) {
  return reinterpret_cast<TDragFilter*>(w->property(kDragProperty).value<quintptr>());
}

} // namespace

// A second call swaps the text function inside the existing filter; installing another filter
// would leave two answering the same mouse moves.
void SetGuiDragSource(TGuiControl& control, std::function<std::string()> text) {
  QWidget* w = widgetOf(control.NativeWidget());
  if (TDragFilter* old = dragFilterOf(w)) {
    old->text = std::move(text);
    return;
  }
  auto* filter = new TDragFilter(w, std::move(text));
  w->installEventFilter(filter);
  w->setProperty(kDragProperty, QVariant::fromValue(reinterpret_cast<quintptr>(filter)));
}

// Asks the source for its text just as a mouse drag would; a control without a source gives an
// empty string.
std::string GuiDragText(TGuiControl& control) {
  TDragFilter* filter = dragFilterOf(widgetOf(control.NativeWidget()));
  return filter ? filter->dragText() : std::string();
}

void SetGuiDropTarget(TGuiControl& control, TGuiDropTarget target) {
  setTarget(widgetOf(control.NativeWidget()), std::move(target));
}

void SetGuiDropTarget(TGuiForm& form, TGuiDropTarget target) {
  setTarget(widgetOf(form.NativeWidget()), std::move(target));
}

bool DropGuiText(TGuiControl& control, const std::string& text, int32_t x, int32_t y) {
  return dropOn(widgetOf(control.NativeWidget()), text, x, y);
}

bool DropGuiText(TGuiForm& form, const std::string& text, int32_t x, int32_t y) {
  return dropOn(widgetOf(form.NativeWidget()), text, x, y);
}

} // namespace kuv
