// The list box, check list box, radio button and group, plain memo and spin edit over the
// toolkit's widgets.
#include "platform/gui/gui_list_controls.h"

#include "platform/gui/gui_image_list.h"

#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_property_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSize>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

namespace kuv {

namespace {

QString toQ(const std::string& s) { return QString::fromStdString(s); }
QWidget* widgetOf(void* p) { return static_cast<QWidget*>(p); }

// Qt leaves the roles from Qt::UserRole up to the program, so the number kept here cannot collide
// with the text, icon or check state of the item.
constexpr int kDataRole = Qt::UserRole + 1;

// Runs fn with the flag set, restoring it afterwards.
template <class F> void byCode(bool& flag, F fn) {
  // The old value is put back rather than false, so a nested call does not end the protection of
  // the outer one: entered with true, it leaves true behind.
  bool old = flag;
  flag = true;
  fn();
  flag = old;
}

} // namespace

// --- list box ---

#define LIST static_cast<QListWidget*>(FList)

// The list fills the panel, and its signals become OnClick and OnDblClick. The two item signals
// report the mouse, the row signal adds the keyboard. FList has to be set before
// applySelectionMode, which works through it.
TGuiListBox::TGuiListBox() : TGuiControl(TGuiControlKind::Panel) {
  auto* list = new QListWidget;
  list->setUniformItemSizes(true);
  FillGuiControl(*this, list);
  FList = list;
  applySelectionMode();
  QObject::connect(list, &QListWidget::itemClicked, [this](QListWidgetItem*) {
    if (OnClick) GuardedGuiCall(OnClick);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) {
    if (OnDblClick) GuardedGuiCall(OnDblClick);
  });
  QObject::connect(list, &QListWidget::currentRowChanged, [this](int) {
    // Keys move the current item as clicks do; code does not click.
    if (FByCode || !widgetOf(FList)->hasFocus()) return;
    // While a mouse button is down, the row change is part of a click that itemClicked reports as
    // well; without this return one click on another row would run OnClick twice.
    if (QApplication::mouseButtons() != Qt::NoButton) return; // itemClicked follows
    if (OnClick) GuardedGuiCall(OnClick);
  });
}

// FExtendedSelect has an effect only together with FMultiSelect. In the extended mode a plain
// click replaces the selection and Ctrl or Shift extends it; in the multi mode a click toggles one
// entry and leaves the others.
void TGuiListBox::applySelectionMode() {
  LIST->setSelectionMode(!FMultiSelect     ? QAbstractItemView::SingleSelection
                         : FExtendedSelect ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::MultiSelection);
}

void TGuiListBox::SetMultiSelect(bool value) {
  FMultiSelect = value;
  applySelectionMode();
}

void TGuiListBox::SetExtendedSelect(bool value) {
  FExtendedSelect = value;
  applySelectionMode();
}

// Clearing a filled list can change the current row, which would look like a key press if the list
// has the focus; the flag keeps OnClick from running.
void TGuiListBox::Clear() {
  byCode(FByCode, [&] { LIST->clear(); });
}

// The entry goes to the end and its index is returned. The data is stored as an unsigned 64-bit
// number, so ItemData gives back the full range.
int32_t TGuiListBox::AddItem(const std::string& text, uint64_t data) {
  auto* item = new QListWidgetItem(toQ(text));
  item->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
  // This method serves both list classes, and the cast finds a check list once its construction
  // has got past the base class. Qt draws a check box only for an item that has a check state,
  // hence the explicit Unchecked. It is set before the item joins the list, so itemChanged is not
  // raised for it.
  if (dynamic_cast<TGuiCheckListBox*>(this)) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  byCode(FByCode, [&] { LIST->addItem(item); });
  return LIST->count() - 1;
}

int32_t TGuiListBox::Count() const { return LIST->count(); }

std::string TGuiListBox::ItemText(int32_t index) const {
  QListWidgetItem* item = LIST->item(index);
  return item ? item->text().toStdString() : std::string();
}

// A missing index gives 0, the same as an entry stored with 0; compare the index with Count()
// where the difference matters.
uint64_t TGuiListBox::ItemData(int32_t index) const {
  QListWidgetItem* item = LIST->item(index);
  return item ? item->data(kDataRole).value<qulonglong>() : 0;
}

// Searches from the top, so among entries with equal data the lowest index wins; -1 means no entry
// has it.
int32_t TGuiListBox::IndexOfData(uint64_t data) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (ItemData(i) == data) return i;
  return -1;
}

// With multi-selection the result is the row that has the focus, selected or not; use GetSelected
// to learn what is chosen.
int32_t TGuiListBox::GetItemIndex() const {
  QListWidgetItem* item = LIST->currentItem();
  if (!item) return -1;
  // Without multi-selection the current item is the selected one.
  if (!FMultiSelect && !item->isSelected()) return -1;
  return LIST->row(item);
}

// An index outside the list means no entry: both the selection and the current row are removed.
// OnClick does not run for either case.
void TGuiListBox::SetItemIndex(int32_t index) {
  byCode(FByCode, [&] {
    if (index < 0 || index >= Count()) {
      LIST->clearSelection();
      LIST->setCurrentRow(-1);
      return;
    }
    // In multi-selection just the current row moves: with rows 1 and 2 selected, SetItemIndex(4)
    // leaves those two selected and row 4 unselected. In single selection row 4 becomes the
    // selected one.
    LIST->setCurrentRow(index, FMultiSelect ? QItemSelectionModel::Current
                                            : QItemSelectionModel::ClearAndSelect);
  });
}

bool TGuiListBox::GetSelected(int32_t index) const {
  QListWidgetItem* item = LIST->item(index);
  return item && item->isSelected();
}

// Changes the selection of one entry without moving the current row and without OnClick; an index
// outside the list is ignored.
void TGuiListBox::SetSelected(int32_t index, bool value) {
  QListWidgetItem* item = LIST->item(index);
  if (item) byCode(FByCode, [&] { item->setSelected(value); });
}

// Does by code what a plain mouse click does, handler included. In the multi mode that is not
// extended it toggles, so two calls for the same index leave its selection as it was.
void TGuiListBox::ClickItem(int32_t index) {
  if (index < 0 || index >= Count()) return;
  byCode(FByCode, [&] {
    LIST->setCurrentRow(index, FMultiSelect && !FExtendedSelect
                                   ? QItemSelectionModel::Toggle
                                   : QItemSelectionModel::ClearAndSelect);
  });
  // The signal of the row change was held back by the flag, so OnClick runs exactly once here,
  // after the selection is up to date.
  if (OnClick) GuardedGuiCall(OnClick);
}

// A double click of the mouse begins with a click, so OnClick runs first and OnDblClick finds the
// entry already current.
void TGuiListBox::DoubleClickItem(int32_t index) {
  if (index < 0 || index >= Count()) return;
  ClickItem(index);
  if (OnDblClick) GuardedGuiCall(OnDblClick);
}

// False tells the caller that the name is none of this class's own. Count can be read here, but
// SetOwnProperty refuses it, since it follows from the entries.
bool TGuiListBox::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "ItemIndex"))
    value = std::to_string(GetItemIndex());
  else if (GuiSameText(name, "MultiSelect"))
    value = GuiBoolText(FMultiSelect);
  else if (GuiSameText(name, "ExtendedSelect"))
    value = GuiBoolText(FExtendedSelect);
  else if (GuiSameText(name, "Count"))
    value = std::to_string(Count());
  else
    return false;
  return true;
}

bool TGuiListBox::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "ItemIndex"))
    SetItemIndex(GuiTextInt(value));
  else if (GuiSameText(name, "MultiSelect"))
    SetMultiSelect(GuiTextBool(value));
  else if (GuiSameText(name, "ExtendedSelect"))
    SetExtendedSelect(GuiTextBool(value));
  else
    return false;
  return true;
}

// --- check list box ---

TGuiCheckListBox::TGuiCheckListBox() {
  // Qt raises itemChanged for changes by code as well, so SetChecked sets FByCode to stay silent.
  // The user's tick and ToggleItem leave the flag alone and reach OnClickCheck. The list already
  // exists, because the base constructor has run.
  QObject::connect(LIST, &QListWidget::itemChanged, [this](QListWidgetItem*) {
    if (FByCode) return;
    if (OnClickCheck) GuardedGuiCall(OnClickCheck);
  });
}

bool TGuiCheckListBox::GetChecked(int32_t index) const {
  QListWidgetItem* item = LIST->item(index);
  return item && item->checkState() == Qt::Checked;
}

void TGuiCheckListBox::SetChecked(int32_t index, bool value) {
  QListWidgetItem* item = LIST->item(index);
  if (item) byCode(FByCode, [&] { item->setCheckState(value ? Qt::Checked : Qt::Unchecked); });
}

void TGuiCheckListBox::ToggleItem(int32_t index) {
  QListWidgetItem* item = LIST->item(index);
  if (!item) return;
  // As the user's click: the toolkit's change of the check state.
  item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

#undef LIST

// --- combo box with items ---

#define COMBO static_cast<QComboBox*>(FCombo)

namespace {

// Tells the combo box of a double click on it.
class TComboDoubleClick : public QObject {
public:
  TComboDoubleClick(TGuiItemComboBox* box, QObject* parent) : QObject(parent), box(box) {}
  // Returning false passes the event on, so the combo box still handles the double click itself.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) box->DoubleClick();
    return false;
  }
  TGuiItemComboBox* box;
};

} // namespace

// Two signals lead to OnChange: editTextChanged for typing, and activated for a choice from the
// list, which is the one that still comes when the box is list-only and has no edit field. Setters
// here run under FByCode so that their text changes are not taken for the user's.
TGuiItemComboBox::TGuiItemComboBox() : TGuiControl(TGuiControlKind::Panel) {
  auto* combo = new QComboBox;
  combo->setEditable(true);
  // By default Qt adds a typed text to the items when Enter is pressed; NoInsert keeps the list to
  // what AddItem put there.
  combo->setInsertPolicy(QComboBox::NoInsert);
  FillGuiControl(*this, combo);
  FCombo = combo;
  QObject::connect(combo, &QComboBox::editTextChanged, [this](const QString&) {
    if (FByCode) return;
    if (OnChange) GuardedGuiCall(OnChange);
  });
  QObject::connect(combo, &QComboBox::activated, [this](int) {
    if (FByCode) return;
    if (OnChange) GuardedGuiCall(OnChange);
  });
  // The filter has the combo box as its parent and is deleted with it.
  combo->installEventFilter(new TComboDoubleClick(this, combo));
}

void TGuiItemComboBox::DoubleClick() {
  if (OnDblClick) GuardedGuiCall(OnDblClick);
}

bool TGuiItemComboBox::GetListOnly() const { return !COMBO->isEditable(); }

// Switching creates or removes the edit field inside the combo box; the flag keeps a text signal
// raised by that from reaching OnChange.
void TGuiItemComboBox::SetListOnly(bool value) {
  byCode(FByCode, [&] { COMBO->setEditable(!value); });
}

void TGuiItemComboBox::Clear() {
  byCode(FByCode, [&] { COMBO->clear(); });
}

// Qt makes the first item added to an empty combo box the current one, so GetItemIndex can go from
// -1 to 0 here; the flag keeps OnChange out of it.
int32_t TGuiItemComboBox::AddItem(const std::string& text, uint64_t data) {
  byCode(FByCode, [&] { COMBO->addItem(toQ(text), QVariant::fromValue<qulonglong>(data)); });
  return COMBO->count() - 1;
}

int32_t TGuiItemComboBox::Count() const { return COMBO->count(); }

// Nothing changes when the index is outside the list or the image list has no such picture.
void TGuiItemComboBox::SetItemPicture(int32_t index, const TGuiImageList& images,
                                      int32_t imageIndex) {
  if (index < 0 || index >= Count()) return;
  const auto* pixmap = static_cast<const QPixmap*>(images.NativeImage(imageIndex));
  if (!pixmap) return;
  // The icon size belongs to the whole combo box, so the image list used last sets it for the
  // pictures of all items.
  COMBO->setIconSize(QSize(images.GetWidth(), images.GetHeight()));
  byCode(FByCode, [&] { COMBO->setItemIcon(index, QIcon(*pixmap)); });
}

bool TGuiItemComboBox::HasItemPicture(int32_t index) const {
  return index >= 0 && index < Count() && !COMBO->itemIcon(index).isNull();
}

std::string TGuiItemComboBox::ItemText(int32_t index) const {
  return index >= 0 && index < Count() ? COMBO->itemText(index).toStdString() : std::string();
}

uint64_t TGuiItemComboBox::ItemData(int32_t index) const {
  return index >= 0 && index < Count() ? COMBO->itemData(index).value<qulonglong>() : 0;
}

int32_t TGuiItemComboBox::GetItemIndex() const { return COMBO->currentIndex(); }

// An index outside the list counts as -1, which also empties the edit field, so that no text stays
// behind without an item.
void TGuiItemComboBox::SetItemIndex(int32_t index) {
  if (index < 0 || index >= Count()) index = -1;
  byCode(FByCode, [&] {
    COMBO->setCurrentIndex(index);
    if (index < 0) COMBO->setEditText(QString());
  });
}

std::string TGuiItemComboBox::GetText() const { return COMBO->currentText().toStdString(); }

void TGuiItemComboBox::SetText(const std::string& value) {
  byCode(FByCode, [&] {
    // A text that is an item's chooses it, as the edit of a drop-down does.
    const int at = COMBO->findText(toQ(value), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // The index goes first, because choosing an item writes that item's text into the edit field.
    // Without a match the index becomes -1 and the text stands alone. A list-only box has no edit
    // field, so there an unknown text leaves nothing chosen.
    COMBO->setCurrentIndex(at);
    COMBO->setEditText(toQ(value));
  });
}

int32_t TGuiItemComboBox::GetDropDownCount() const { return COMBO->maxVisibleItems(); }
// Values outside 1 to 1000 are moved to the nearer end: 0 gives 1, 5000 gives 1000.
void TGuiItemComboBox::SetDropDownCount(int32_t value) {
  COMBO->setMaxVisibleItems(std::clamp(value, 1, 1000));
}

// Acts as the user's choice: the signals are held back and OnChange runs once, even if that item
// was already the current one.
void TGuiItemComboBox::ChooseItem(int32_t index) {
  if (index < 0 || index >= Count()) return;
  byCode(FByCode, [&] { COMBO->setCurrentIndex(index); });
  if (OnChange) GuardedGuiCall(OnChange);
}

bool TGuiItemComboBox::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "ItemIndex"))
    value = std::to_string(GetItemIndex());
  else if (GuiSameText(name, "Text"))
    value = GetText();
  else if (GuiSameText(name, "DropDownCount"))
    value = std::to_string(GetDropDownCount());
  else
    return false;
  return true;
}

bool TGuiItemComboBox::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "ItemIndex"))
    SetItemIndex(GuiTextInt(value));
  else if (GuiSameText(name, "Text"))
    SetText(value);
  else if (GuiSameText(name, "DropDownCount"))
    SetDropDownCount(GuiTextInt(value));
  else
    return false;
  return true;
}

#undef COMBO

// --- clicks on any control ---

namespace {

// The filter's address is kept in a dynamic property of the widget under this name, which allows
// one click handler per control.
const char* const kClickProperty = "kuvClickFilter";

// Watches the mouse events of one widget and runs the handler when the left button is released on
// it. It returns false in every case, so the widget's own handling goes on unchanged.
class TClickFilter : public QObject {
public:
  TClickFilter(QObject* parent, std::function<void()> handler)
      : QObject(parent), handler(std::move(handler)) {}
  std::function<void()> handler;

protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    auto* w = qobject_cast<QWidget*>(receiver);
    // Qt sends the release to the widget that got the press, even if the pointer has left it
    // since; the test of the rectangle lets the user cancel a click by moving away.
    if (e->button() == Qt::LeftButton && w && w->rect().contains(e->position().toPoint()))
      GuardedGuiCall(handler);
    return false;
  }
};

// A widget without the property yields an invalid value, which reads as 0 and so becomes nullptr:
// no handler was set.
TClickFilter* clickFilterOf(const TGuiControl& control) {
  return reinterpret_cast<TClickFilter*>(
      widgetOf(control.NativeWidget())->property(kClickProperty).value<quintptr>());
}

} // namespace

// Replaces an earlier handler instead of adding a second one. The old filter is taken off and
// deleted before the new one is installed and its address stored, so the property does not keep
// pointing to the deleted one.
void SetOnControlClick(TGuiControl& control, std::function<void()> handler) {
  QWidget* w = widgetOf(control.NativeWidget());
  if (TClickFilter* old = clickFilterOf(control)) {
    w->removeEventFilter(old);
    delete old;
  }
  auto* filter = new TClickFilter(w, std::move(handler));
  w->installEventFilter(filter);
  w->setProperty(kClickProperty, QVariant::fromValue(reinterpret_cast<quintptr>(filter)));
}

// Runs the handler directly, with no mouse event, so the widget's own reaction to a click does not
// take place.
void ClickGuiControl(TGuiControl& control) {
  if (TClickFilter* filter = clickFilterOf(control)) GuardedGuiCall(filter->handler);
}

// --- radio button, check-box caption side, edit changes ---

namespace {
// The button is either the control's native widget or a direct child of its panel, as with
// TGuiRadioButton. Other controls give nullptr.
QAbstractButton* buttonIn(const TGuiControl& control) {
  QWidget* w = widgetOf(control.NativeWidget());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b;
  return w->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Unchecks the radio buttons that share the parent of the panel holding the
// one given.
void uncheckOtherRadioButtons(QAbstractButton* mine) {
  // Two steps up: the button's parent is its own panel, and the panel's parent is what the group
  // has in common. A panel not yet placed in a parent has no others to uncheck.
  QWidget* panel = mine->parentWidget();
  QWidget* parent = panel ? panel->parentWidget() : nullptr;
  if (!parent) return;
  for (QRadioButton* other : parent->findChildren<QRadioButton*>()) {
    // findChildren searches at every depth, so the grandparent is compared to leave out radio
    // buttons that lie in nested containers, such as those of a radio group.
    if (other == mine || other->parentWidget()->parentWidget() != parent) continue;
    // Qt refuses to uncheck the checked button of an auto-exclusive set, and this one is alone in
    // its panel. Exclusion is therefore off for the moment of the change. The toggled signal this
    // raises carries false, which the connected handler ignores, so the calls do not go round in
    // circles.
    other->setAutoExclusive(false);
    other->setChecked(false);
    other->setAutoExclusive(true);
  }
}
} // namespace

TGuiRadioButton::TGuiRadioButton() : TGuiControl(TGuiControlKind::Panel) {
  auto* button = new QRadioButton;
  FillGuiControl(*this, button);
  // Each button fills a panel of its own, so the exclusion Qt keeps among
  // the buttons of one parent does not reach the others: a button the user
  // checks unchecks the radio buttons of its parent here.
  QObject::connect(button, &QAbstractButton::toggled, button, [button](bool on) {
    if (on) uncheckOtherRadioButtons(button);
  });
}

bool TGuiRadioButton::GetChecked() const { return buttonIn(*this)->isChecked(); }

void TGuiRadioButton::SetChecked(bool value) {
  QAbstractButton* mine = buttonIn(*this);
  // Without this, SetChecked(false) would have no effect on a checked button, for the reason given
  // in uncheckOtherRadioButtons.
  mine->setAutoExclusive(false);
  mine->setChecked(value);
  mine->setAutoExclusive(true);
  // The other radio buttons of the parent are unchecked.
  if (value) uncheckOtherRadioButtons(mine);
}

// The side is not stored but read from the layout direction: right to left puts the mark on the
// right and the caption to its left. A control without a button answers taRightJustify.
TGuiCaptionSide GetCaptionSide(const TGuiControl& button) {
  QAbstractButton* b = buttonIn(button);
  return b && b->layoutDirection() == Qt::RightToLeft ? TGuiCaptionSide::taLeftJustify
                                                      : TGuiCaptionSide::taRightJustify;
}

void SetCaptionSide(TGuiControl& button, TGuiCaptionSide side) {
  if (QAbstractButton* b = buttonIn(button))
    b->setLayoutDirection(side == TGuiCaptionSide::taLeftJustify ? Qt::RightToLeft
                                                                 : Qt::LeftToRight);
}

// Works for controls whose native widget is a line edit and does nothing for others. The earlier
// connection is dropped first, so a second call replaces the handler. It runs for changes by code
// too, since textChanged does not tell them apart.
void SetOnTextChange(TGuiControl& edit, std::function<void()> handler) {
  auto* line = qobject_cast<QLineEdit*>(widgetOf(edit.NativeWidget()));
  if (!line) return;
  QObject::disconnect(line, &QLineEdit::textChanged, nullptr, nullptr);
  QObject::connect(line, &QLineEdit::textChanged,
                   [handler = std::move(handler)](const QString&) { GuardedGuiCall(handler); });
}

// --- radio group ---

#define BOX static_cast<QGroupBox*>(FBox)

TGuiRadioGroup::TGuiRadioGroup() : TGuiControl(TGuiControlKind::Panel) {
  auto* box = new QGroupBox;
  // A layout created with the box as its parent becomes the box's layout and is owned by it;
  // layoutButtons fetches it from there.
  new QGridLayout(box);
  FillGuiControl(*this, box);
  FBox = box;
}

TGuiRadioGroup::~TGuiRadioGroup() = default;

// Fills the grid column by column. The buttons are first taken out of their cells, because a new
// item or column count can move them; removeWidget leaves the buttons themselves alive.
void TGuiRadioGroup::layoutButtons() {
  auto* grid = static_cast<QGridLayout*>(BOX->layout());
  for (void* b : FButtons) grid->removeWidget(widgetOf(b));
  const int32_t n = Count();
  // Rounds up: 7 items in 3 columns give (7 + 3 - 1) / 3 = 3 rows, so item 5 lands in row 2 of
  // column 1 and item 6 in row 0 of column 2. The last columns can stay empty: 5 items in 4
  // columns take 2 rows and fill 3 columns.
  const int32_t perColumn = (n + FColumns - 1) / FColumns;
  for (int32_t i = 0; i < n; ++i)
    grid->addWidget(widgetOf(FButtons[static_cast<size_t>(i)]), perColumn ? i % perColumn : 0,
                    perColumn ? i / perColumn : 0);
}

void TGuiRadioGroup::AddItem(const std::string& text) {
  auto* button = new QRadioButton(toQ(text), BOX);
  // The group keeps the exclusion itself in SetItemIndex, which must be able to uncheck every
  // button for index -1; Qt's own exclusion would prevent that.
  button->setAutoExclusive(false);
  const int32_t index = Count();
  FButtons.push_back(button);
  // The clicked signal comes from the user and not from setChecked, so SetItemIndex does not call
  // itself through it. The captured index stays right because items are added at the end and
  // removed all at once.
  QObject::connect(button, &QAbstractButton::clicked, [this, index] {
    SetItemIndex(index); // the user's choice, with OnClick
  });
  layoutButtons();
}

// Deleting a button also removes it from the grid. The choice is reset to -1 without OnClick.
void TGuiRadioGroup::ClearItems() {
  for (void* b : FButtons) delete widgetOf(b);
  FButtons.clear();
  FItemIndex = -1;
}

int32_t TGuiRadioGroup::Count() const { return static_cast<int32_t>(FButtons.size()); }

std::string TGuiRadioGroup::ItemText(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  return static_cast<QAbstractButton*>(FButtons[static_cast<size_t>(index)])->text().toStdString();
}

// An index outside the group means no choice. The buttons are set even if the index stays the
// same: a click on the checked button has just unchecked it, and this checks it again.
void TGuiRadioGroup::SetItemIndex(int32_t index) {
  if (index < 0 || index >= Count()) index = -1;
  for (int32_t i = 0; i < Count(); ++i)
    static_cast<QAbstractButton*>(FButtons[static_cast<size_t>(i)])->setChecked(i == index);
  const bool changed = index != FItemIndex;
  FItemIndex = index;
  // FItemIndex is already the new one when the handler reads it. OnClick runs for a new choice by
  // the user or by code, but not for the same index again or for -1.
  if (changed && index >= 0 && OnClick) GuardedGuiCall(OnClick);
}

// The lower limit of 1 also protects the division by FColumns in layoutButtons.
void TGuiRadioGroup::SetColumns(int32_t value) {
  FColumns = std::clamp(value, 1, 16);
  layoutButtons();
}

std::string TGuiRadioGroup::GetGroupCaption() const { return BOX->title().toStdString(); }
void TGuiRadioGroup::SetGroupCaption(const std::string& value) { BOX->setTitle(toQ(value)); }

bool TGuiRadioGroup::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "ItemIndex"))
    value = std::to_string(FItemIndex);
  else if (GuiSameText(name, "Columns"))
    value = std::to_string(FColumns);
  else if (GuiSameText(name, "Caption"))
    value = GetGroupCaption();
  else
    return false;
  return true;
}

bool TGuiRadioGroup::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "ItemIndex"))
    SetItemIndex(GuiTextInt(value));
  else if (GuiSameText(name, "Columns"))
    SetColumns(GuiTextInt(value));
  else if (GuiSameText(name, "Caption"))
    SetGroupCaption(value);
  else
    return false;
  return true;
}

#undef BOX

// --- memo ---

#define EDIT static_cast<QPlainTextEdit*>(FEdit)

// A text document in Qt has at least one block, so an empty memo and a memo with one empty line
// look alike to it. FNoLines keeps them apart, and the methods that replace or extend the text
// maintain it.
TGuiMemo::TGuiMemo() : TGuiControl(TGuiControlKind::Panel) {
  auto* edit = new QPlainTextEdit;
  FillGuiControl(*this, edit);
  FEdit = edit;
  SetWordWrap(true);
  SetScrollBars(TGuiScrollBars::ssNone);
  QObject::connect(edit, &QPlainTextEdit::textChanged, [this] {
    // Once there is text the flag is cleared, so a user who types a word and deletes it again
    // leaves one empty line, not none.
    if (!EDIT->document()->isEmpty()) FNoLines = false;
    if (OnChange) GuardedGuiCall(OnChange);
  });
}

int32_t TGuiMemo::LineCount() const {
  if (FNoLines && EDIT->document()->isEmpty()) return 0;
  return EDIT->document()->blockCount();
}

std::string TGuiMemo::Line(int32_t index) const {
  if (index < 0 || index >= LineCount()) return {};
  return EDIT->document()->findBlockByNumber(index).text().toStdString();
}

std::vector<std::string> TGuiMemo::Lines() const {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < LineCount(); ++i) lines.push_back(Line(i));
  return lines;
}

// An empty vector gives no lines, a vector with one empty string gives one line, though the
// document's text is empty in both cases. The break stands between lines, so the last one adds no
// extra empty line.
void TGuiMemo::SetLines(const std::vector<std::string>& lines) {
  QString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += QChar('\n');
    text += toQ(lines[i]);
  }
  EDIT->setPlainText(text);
  FNoLines = lines.empty();
}

// The first line has to fill the block that is already there; inserting a block would leave an
// empty line above it. Adding an empty string twice gives 1 line and then 2, because FNoLines is
// cleared after the first.
void TGuiMemo::AddLine(const std::string& text) {
  if (LineCount() == 0) {
    EDIT->setPlainText(toQ(text));
  } else {
    QTextCursor cursor(EDIT->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(toQ(text));
  }
  FNoLines = false;
}

// The cursor starts at the beginning of the block and selects to its end, so the insertion
// replaces that line's text and keeps the break after it. An index outside the lines is ignored;
// this does not append.
void TGuiMemo::SetLine(int32_t index, const std::string& text) {
  if (index < 0 || index >= LineCount()) return;
  QTextCursor cursor(EDIT->document()->findBlockByNumber(index));
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(toQ(text));
}

// The document still has its one empty block afterwards, and the flag makes LineCount answer 0.
void TGuiMemo::Clear() {
  EDIT->clear();
  FNoLines = true;
}

std::string TGuiMemo::GetText() const { return EDIT->toPlainText().toStdString(); }

// An empty text means no lines here, unlike a vector with one empty string given to SetLines.
void TGuiMemo::SetText(const std::string& text) {
  EDIT->setPlainText(toQ(text));
  FNoLines = text.empty();
}

bool TGuiMemo::GetWordWrap() const { return EDIT->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TGuiMemo::SetWordWrap(bool value) {
  EDIT->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// A bar is either permanently shown or permanently hidden; none appears on demand when the text
// outgrows the memo.
void TGuiMemo::SetScrollBars(TGuiScrollBars value) {
  FScrollBars = value;
  const bool h = value == TGuiScrollBars::ssHorizontal || value == TGuiScrollBars::ssBoth;
  const bool v = value == TGuiScrollBars::ssVertical || value == TGuiScrollBars::ssBoth;
  EDIT->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  EDIT->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TGuiMemo::GetReadOnly() const { return EDIT->isReadOnly(); }
void TGuiMemo::SetReadOnly(bool value) { EDIT->setReadOnly(value); }

namespace {

// The lines of a text file: by its byte-order mark, else Windows-1250.
std::vector<std::string> readTextLines(const std::string& path) {
  std::string bytes;
  // The exception leaves before LoadFromFile reaches SetLines, so the memo keeps its text when the
  // file cannot be read.
  if (!ReadWholeFile(path, bytes)) throw ENelpa("Cannot open file " + path);
  return SplitTextLines(DecodeTextFileBytes(bytes));
}

} // namespace

void TGuiMemo::LoadFromFile(const std::string& path) { SetLines(readTextLines(path)); }

// The text is written in the Windows code page, without a byte-order mark. Each line gets a line
// end, the last one too: the lines "ab" and "" become "ab\r\n\r\n", and a memo without lines gives
// an empty file.
void TGuiMemo::SaveToFile(const std::string& path) const {
  std::string bytes;
  for (int32_t i = 0; i < LineCount(); ++i)
    bytes += Utf8ToCodePage(Line(i), TCodePage::cpWindows) + "\r\n";
  WriteWholeFile(path, bytes);
}

bool TGuiMemo::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "WordWrap"))
    value = GuiBoolText(GetWordWrap());
  else if (GuiSameText(name, "ReadOnly"))
    value = GuiBoolText(GetReadOnly());
  else if (GuiSameText(name, "Text"))
    value = GetText();
  else
    return false;
  return true;
}

bool TGuiMemo::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "WordWrap"))
    SetWordWrap(GuiTextBool(value));
  else if (GuiSameText(name, "ReadOnly"))
    SetReadOnly(GuiTextBool(value));
  else if (GuiSameText(name, "Text"))
    SetText(value);
  else
    return false;
  return true;
}

#undef EDIT

// --- spin edit ---

#define SPIN static_cast<QSpinBox*>(FSpin)

// The range is applied before the signal is connected, so OnChange does not run during
// construction. Later it runs for changes by code as well as by the user.
TGuiSpinEdit::TGuiSpinEdit() : TGuiControl(TGuiControlKind::Panel) {
  auto* spin = new QSpinBox;
  FillGuiControl(*this, spin);
  FSpin = spin;
  applyRange();
  QObject::connect(spin, &QSpinBox::valueChanged, [this](int) {
    if (OnChange) GuardedGuiCall(OnChange);
  });
}

// Both limits at 0 mean no limits, so the full 32-bit range applies. Otherwise a maximum below the
// minimum is raised to it: a minimum of 5 with the maximum still 0 gives 5 to 5, and a maximum of
// 20 set afterwards gives 5 to 20.
void TGuiSpinEdit::applyRange() {
  if (FMin == 0 && FMax == 0)
    SPIN->setRange(INT32_MIN, INT32_MAX);
  else
    SPIN->setRange(FMin, std::max(FMin, FMax));
}

int32_t TGuiSpinEdit::GetValue() const { return SPIN->value(); }
// Qt moves a value outside the range to the nearer limit, so the limits should be set before the
// value.
void TGuiSpinEdit::SetValue(int32_t value) { SPIN->setValue(value); }
// Narrowing the range can move the current value to a limit, and OnChange then runs. FMin keeps
// the number as given, whatever range results from it.
void TGuiSpinEdit::SetMinValue(int32_t value) {
  FMin = value;
  applyRange();
}
void TGuiSpinEdit::SetMaxValue(int32_t value) {
  FMax = value;
  applyRange();
}
int32_t TGuiSpinEdit::GetIncrement() const { return SPIN->singleStep(); }
// A step below 1 becomes 1, so the arrows cannot stand still or run backwards.
void TGuiSpinEdit::SetIncrement(int32_t value) { SPIN->setSingleStep(std::max(1, value)); }

bool TGuiSpinEdit::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "Value"))
    value = std::to_string(GetValue());
  else if (GuiSameText(name, "MinValue"))
    value = std::to_string(FMin);
  else if (GuiSameText(name, "MaxValue"))
    value = std::to_string(FMax);
  else if (GuiSameText(name, "Increment"))
    value = std::to_string(GetIncrement());
  else
    return false;
  return true;
}

bool TGuiSpinEdit::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "Value"))
    SetValue(GuiTextInt(value));
  else if (GuiSameText(name, "MinValue"))
    SetMinValue(GuiTextInt(value));
  else if (GuiSameText(name, "MaxValue"))
    SetMaxValue(GuiTextInt(value));
  else if (GuiSameText(name, "Increment"))
    SetIncrement(GuiTextInt(value));
  else
    return false;
  return true;
}

#undef SPIN

} // namespace kuv
