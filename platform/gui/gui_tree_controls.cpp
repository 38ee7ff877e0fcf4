// The image list, the tree view and the list view over the toolkit's item views.
#include "platform/gui/gui_tree_controls.h"

#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_property_text.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>
#include <vector>

namespace kuv {

namespace {

// Builds a tree view and a list view from Qt's item widgets and shows callers only node handles
// and row indexes. The tree keeps its data in the items of a QTreeWidget; the list keeps rows and
// columns in one TListModel, which a report and an icon or list widget both show with one shared
// selection. User actions come in as Qt signals, model edits or a filtered mouse event and go out
// to the handlers through GuardedGuiCall. Updates must be begun and ended in pairs: list rows
// added meanwhile reach the widgets at the outermost end.
QString toQ(const std::string& s) { return QString::fromStdString(s); }
QWidget* widgetOf(void* p) { return static_cast<QWidget*>(p); }

// Item data roles for what a tree node carries besides its text and icon; both are kept on column
// 0. They start above Qt::UserRole so that they cannot meet a role Qt draws with.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// A null list, or an index for which the list gives no picture, yields an empty icon, so callers
// need not test either.
QIcon iconOf(TGuiImageList* images, int32_t index) {
  if (!images) return {};
  const auto* pixmap = static_cast<const QPixmap*>(images->NativeImage(index));
  return pixmap ? QIcon(*pixmap) : QIcon();
}

} // namespace

// --- tree view ---

namespace {

// A node handle is the address of the Qt item itself under another type; no node object exists
// behind it. Null stays null both ways, and a handle is dead as soon as its item is deleted.
QTreeWidgetItem* itemOf(TGuiTreeNode* node) { return reinterpret_cast<QTreeWidgetItem*>(node); }
TGuiTreeNode* nodeOf(QTreeWidgetItem* item) { return reinterpret_cast<TGuiTreeNode*>(item); }

// The tree widget with right-click selection and with drags that carry the text the view's handler
// supplies.
class TTreeWidget : public QTreeWidget {
public:
  explicit TTreeWidget(TGuiTreeView* view) : view(view) {
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
  }
  TGuiTreeView* view;

protected:
  void mousePressEvent(QMouseEvent* e) override {
    // With right-click selection on, the right press only moves the current item to the one under
    // the pointer and goes no further to Qt. A press on empty space leaves the current item as it
    // was.
    if (e->button() == Qt::RightButton && view->rightClickSelect()) {
      if (QTreeWidgetItem* item = itemAt(e->position().toPoint())) setCurrentItem(item);
      return;
    }
    QTreeWidget::mousePressEvent(e);
  }
  QStringList mimeTypes() const override { return {GuiDragFormat()}; }
  // Qt starts no drag when this returns null, so an empty text from DragText is how the view
  // refuses one. Only the first of the items is asked for its text.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    if (items.isEmpty()) return nullptr;
    std::string text = view->DragText(nodeOf(items.first()));
    if (text.empty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(GuiDragFormat(), QByteArray::fromStdString(text));
    return data;
  }
};

} // namespace

#define TREE static_cast<TTreeWidget*>(FTree)

TGuiTreeView::TGuiTreeView() : TGuiControl(TGuiControlKind::Panel) {
  auto* tree = new TTreeWidget(this);
  FillGuiControl(*this, tree);
  FTree = tree;
  // Qt changes the current item while items are being deleted too; those changes are not passed
  // on, since the handler would be called in the middle of the removal. Otherwise the handler can
  // get null, when no item is current.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* current) {
    if (deleting() || !OnChange) return;
    GuardedGuiCall([&] { OnChange(nodeOf(current)); });
  });
  // Qt sends this signal when the item is already open, so a refusal by OnExpanding has to close
  // it again. Without a handler the expansion is allowed.
  QObject::connect(tree, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) {
    bool allowed = true;
    if (OnExpanding) GuardedGuiCall([&] { allowed = OnExpanding(nodeOf(item)); });
    if (!allowed) {
      // The tree's signals are blocked while the refused item closes; otherwise OnCollapsed would
      // report a collapse of a node that was never reported as expanded.
      const QSignalBlocker block(TREE);
      item->setExpanded(false);
      return;
    }
    if (OnExpanded) GuardedGuiCall([&] { OnExpanded(nodeOf(item)); });
  });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* item) {
    if (OnCollapsed) GuardedGuiCall([&] { OnCollapsed(nodeOf(item)); });
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* item, int) {
    if (OnDblClick) GuardedGuiCall([&] { OnDblClick(nodeOf(item)); });
  });
}

namespace {
// Makes an item that belongs to no tree yet. The image role is set only for an index of 0 or more,
// so a node made with -1 has no such value and NodeImage answers -1 for it.
QTreeWidgetItem* makeItem(const TGuiTreeNodeInit& init, TGuiImageList* images) {
  auto* item = new QTreeWidgetItem(QStringList(toQ(init.Text)));
  item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(init.Data));
  if (init.Image >= 0) {
    item->setData(0, kImageRole, init.Image);
    item->setIcon(0, iconOf(images, init.Image));
  }
  return item;
}
} // namespace

// The tree widget takes ownership of the item; the returned handle stays good until the node, a
// node above it or the whole tree is cleared.
TGuiTreeNode* TGuiTreeView::AddRoot(const TGuiTreeNodeInit& init) {
  QTreeWidgetItem* item = makeItem(init, FImages.Get());
  TREE->addTopLevelItem(item);
  return nodeOf(item);
}

TGuiTreeNode* TGuiTreeView::AddChild(TGuiTreeNode* parent, const TGuiTreeNodeInit& init) {
  // A null parent stands for the root level here, as it does in AddChildren, ChildCount and Child.
  if (!parent) return AddRoot(init);
  QTreeWidgetItem* item = makeItem(init, FImages.Get());
  itemOf(parent)->addChild(item);
  return nodeOf(item);
}

// All items are made first and handed over in one call, so the widget handles one insertion
// instead of one per child.
void TGuiTreeView::AddChildren(TGuiTreeNode* parent, const std::vector<TGuiTreeNodeInit>& inits) {
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(inits.size()));
  for (const auto& init : inits) items.append(makeItem(init, FImages.Get()));
  if (parent)
    itemOf(parent)->addChildren(items);
  else
    TREE->addTopLevelItems(items);
}

void TGuiTreeView::DeleteNode(TGuiTreeNode* node) {
  if (!node) return;
  // The count is raised around the delete because Qt may pick another current item and signal it
  // meanwhile; the handler for that signal asks deleting() first. Deleting the item takes its
  // whole subtree with it and unhooks it from its parent.
  ++FDeleting;
  delete itemOf(node);
  --FDeleting;
}

// The node itself stays. Its children are detached from it first and then deleted, each with its
// own subtree. Null does nothing here; it does not mean the root level.
void TGuiTreeView::DeleteChildren(TGuiTreeNode* node) {
  if (!node) return;
  ++FDeleting;
  qDeleteAll(itemOf(node)->takeChildren());
  --FDeleting;
}

void TGuiTreeView::Clear() {
  ++FDeleting;
  TREE->clear();
  --FDeleting;
}

int32_t TGuiTreeView::RootCount() const { return TREE->topLevelItemCount(); }
// An index out of range gives null, as Qt's lookup does; the same holds for Child.
TGuiTreeNode* TGuiTreeView::Root(int32_t index) const { return nodeOf(TREE->topLevelItem(index)); }
TGuiTreeNode* TGuiTreeView::Parent(TGuiTreeNode* node) const {
  return node ? nodeOf(itemOf(node)->parent()) : nullptr;
}
int32_t TGuiTreeView::ChildCount(TGuiTreeNode* node) const {
  return node ? itemOf(node)->childCount() : RootCount();
}
TGuiTreeNode* TGuiTreeView::Child(TGuiTreeNode* node, int32_t index) const {
  if (!node) return Root(index);
  return nodeOf(itemOf(node)->child(index));
}

// Counts nodes at every depth, in collapsed branches too, by walking the whole tree, so the cost
// grows with its size.
int32_t TGuiTreeView::NodeCount() const {
  int32_t n = 0;
  for (QTreeWidgetItemIterator it(TREE); *it; ++it) ++n;
  return n;
}

std::string TGuiTreeView::NodeText(TGuiTreeNode* node) const {
  return node ? itemOf(node)->text(0).toStdString() : std::string();
}
void TGuiTreeView::SetNodeText(TGuiTreeNode* node, const std::string& text) {
  if (node) itemOf(node)->setText(0, toQ(text));
}
// A null node reads as 0, which looks the same as a node whose data is 0.
uint64_t TGuiTreeView::NodeData(TGuiTreeNode* node) const {
  return node ? itemOf(node)->data(0, kDataRole).value<qulonglong>() : 0;
}
void TGuiTreeView::SetNodeData(TGuiTreeNode* node, uint64_t data) {
  if (node) itemOf(node)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
}
int32_t TGuiTreeView::NodeImage(TGuiTreeNode* node) const {
  if (!node) return -1;
  QVariant v = itemOf(node)->data(0, kImageRole);
  return v.isValid() ? v.toInt() : -1;
}
void TGuiTreeView::SetNodeImage(TGuiTreeNode* node, int32_t image) {
  if (!node) return;
  // The index is stored beside the icon so that SetImages can later draw the node from another
  // list.
  itemOf(node)->setData(0, kImageRole, image);
  itemOf(node)->setIcon(0, iconOf(FImages.Get(), image));
}

bool TGuiTreeView::IsExpanded(TGuiTreeNode* node) const {
  return node && itemOf(node)->isExpanded();
}
void TGuiTreeView::Expand(TGuiTreeNode* node) {
  if (node) itemOf(node)->setExpanded(true);
}
void TGuiTreeView::Collapse(TGuiTreeNode* node) {
  if (node) itemOf(node)->setExpanded(false);
}

TGuiTreeNode* TGuiTreeView::GetSelected() const { return nodeOf(TREE->currentItem()); }
void TGuiTreeView::Select(TGuiTreeNode* node) { TREE->setCurrentItem(itemOf(node)); }

// Updates nest: only the first begin stops the painting and only the matching last end starts it
// again. An end without a begin is ignored, so the count cannot go below zero.
void TGuiTreeView::BeginUpdate() {
  if (FUpdating++ == 0) TREE->setUpdatesEnabled(false);
}
void TGuiTreeView::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0) TREE->setUpdatesEnabled(true);
}

void TGuiTreeView::SetHideSelection(bool value) {
  FHideSelection = value;
  // Shown selections keep the active colours when the tree has no focus.
  QPalette palette = TREE->palette();
  if (!value) {
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  TREE->setPalette(palette);
}

void TGuiTreeView::SetImages(TGuiImageList* images) {
  FImages = images;
  // Items hold finished icons, not references to the list, so every node with a stored image index
  // gets its icon made anew. With a null list those icons become empty while the indexes stay.
  for (QTreeWidgetItemIterator it(TREE); *it; ++it) {
    QVariant v = (*it)->data(0, kImageRole);
    if (v.isValid()) (*it)->setIcon(0, iconOf(images, v.toInt()));
  }
}

void TGuiTreeView::SetDragSource(bool value) {
  FDragSource = value;
  TREE->setDragEnabled(value);
  TREE->setDragDropMode(value ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

// The text stays empty when the node is null, the view is no drag source or no handler is set;
// mimeData then gives Qt nothing to drag.
std::string TGuiTreeView::DragText(TGuiTreeNode* node) const {
  std::string text;
  if (node && FDragSource && OnStartDrag) GuardedGuiCall([&] { text = OnStartDrag(node); });
  return text;
}

#undef TREE

// --- list view ---

namespace {

// One item of the list. AddItem fills the first five fields by position, so their order matters. A
// TextColor of -1 leaves the view's own colour, and a SwatchColumn of 0 means no swatch, because
// column 0 shows the image instead.
struct TListRow {
  QString Caption;
  QStringList Subs;
  qulonglong Data = 0;
  int32_t Image = -1;
  bool Checked = false;
  int32_t TextColor = -1;
  bool Bold = false;
  int32_t SwatchColumn = 0;
  int32_t SwatchColor = 0;
  int32_t SwatchInset = 0;
};

// Red is in the low byte and the top byte is ignored: 0x00FF8040 gives red 64, green 128, blue
// 255.
QColor colorOfTColor(int32_t color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// A cell-sized picture with the colour's rectangle inset by the pixels.
QPixmap swatchPicture(int32_t color, int32_t inset) {
  QPixmap picture(25, 18);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // The clamp keeps the rectangle from vanishing: an inset of 3 leaves 19 by 12 pixels, and the
  // largest, 8, still leaves 9 by 2.
  const int32_t i = std::clamp<int32_t>(inset, 0, 8);
  painter.fillRect(i, std::min(i, 8), 25 - 2 * i, 18 - 2 * std::min(i, 8), colorOfTColor(color));
  return picture;
}

// A Width of 0 or more is in pixels; a negative one asks fitColumns to measure the column.
// AutoSize comes before both, as the column then stretches.
struct TListColumn {
  QString Caption;
  int32_t Width = 50; // or kColumnFitContents, kColumnFitHeader
  bool AutoSize = false;
};

// The items of a list view, shown by its report and its list widgets.
// Rows added during an update are announced at its end.
class TListModel : public QAbstractTableModel {
public:
  explicit TListModel(TGuiListView* view) : view(view) {}
  TGuiListView* view;
  std::vector<TListRow> rows;
  std::vector<TListColumn> columns;
  // Never more than rows.size(). Rows from this index on exist for the item methods but not for
  // the widgets, so the count the widgets see may change only inside an insert or a reset.
  int32_t shown = 0; // rows announced to the views
  bool checkBoxes = false;
  bool editable = false;

  int rowCount(const QModelIndex& parent = {}) const override {
    // A valid parent has no rows, which tells the report's tree view that this is a flat table.
    return parent.isValid() ? 0 : shown;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    // At least one column is reported even when none was added, since the icon and list styles
    // show the captions in column 0 and need no columns of their own.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns.size()));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= shown) return {};
    const TListRow& row = rows[static_cast<size_t>(index.row())];
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (col == 0) return row.Caption;
      // Sub-items start at column 1, so column 2 shows Subs[1]. A row with fewer sub-items than
      // the report has columns shows empty cells.
      return col - 1 < row.Subs.size() ? row.Subs[col - 1] : QString();
    case Qt::CheckStateRole:
      if (col == 0 && checkBoxes) return row.Checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DecorationRole:
      // Column 0 takes the row's image, from the large list in the icon style; a later column can
      // take the swatch. The image list is looked up at each request, so the model holds no icons.
      if (col == 0 && row.Image >= 0)
        return iconOf(view->imagesFor(view->GetViewStyle() == TGuiViewStyle::vsIcon), row.Image);
      if (col > 0 && col == row.SwatchColumn)
        return swatchPicture(row.SwatchColor, row.SwatchInset);
      return {};
    case Qt::ForegroundRole:
      if (col == 0 && row.TextColor >= 0) return colorOfTColor(row.TextColor);
      return {};
    case Qt::FontRole:
      if (col == 0 && row.Bold) {
        // The bold font is derived from the panel's current font, so that it differs from the
        // other rows in weight alone.
        QFont font = view->NativeWidget() ? widgetOf(view->NativeWidget())->font() : QFont();
        font.setBold(true);
        return font;
      }
      return {};
    default:
      return {};
    }
  }
  // Ticks and in-place edits by the user come in here and go through the view's own setters, so
  // OnChanging can refuse them and OnChange is told, just as for changes made by code. Only column
  // 0 can be changed.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || index.column() != 0) return false;
    const int32_t r = index.row();
    if (role == Qt::CheckStateRole) {
      view->SetItemChecked(r, value.toInt() == Qt::Checked);
      return true;
    }
    if (role == Qt::EditRole && editable) {
      view->SetItemCaption(r, value.toString().toStdString());
      return true;
    }
    return false;
  }
  QStringList mimeTypes() const override { return {GuiDragFormat()}; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    if (indexes.isEmpty()) return nullptr;
    std::string text = view->DragText(indexes.first().row());
    if (text.empty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(GuiDragFormat(), QByteArray::fromStdString(text));
    return data;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (view->GetDragSource()) f |= Qt::ItemIsDragEnabled;
    if (index.column() == 0 && checkBoxes) f |= Qt::ItemIsUserCheckable;
    if (index.column() == 0 && editable) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= static_cast<int>(columns.size())) return {};
    return columns[static_cast<size_t>(section)].Caption;
  }
  void changed(int32_t row) {
    // A row not yet announced has no valid index for the widgets, and they will read its current
    // values when it is announced. For others the whole row is refreshed, across all columns.
    if (row < shown) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  void announce() {
    const int32_t all = static_cast<int32_t>(rows.size());
    if (all <= shown) return;
    // Qt wants the first and last new row, both inclusive: with 3 shown and 5 present the call
    // names rows 3 to 4. The shown count must change between the begin and the end call, as the
    // widgets rely on it there.
    beginInsertRows({}, shown, all - 1);
    shown = all;
    endInsertRows();
  }
  // For changes that are no plain append. The function alters the rows while the widgets are told
  // to forget theirs; afterwards the shown count is cut to what is left. The selection is lost.
  void reset(const std::function<void()>& fn) {
    beginResetModel();
    fn();
    shown = std::min<int32_t>(shown, static_cast<int32_t>(rows.size()));
    endResetModel();
  }
  // Called after the columns were changed, to make the widgets read the column count and captions
  // again. Like any model reset it drops the selection.
  void columnsChanged() {
    beginResetModel();
    endResetModel();
  }
};

// Tells the list view of a mouse button released over its report.
class TListMouseUp : public QObject {
public:
  TListMouseUp(TGuiListView* view, QObject* parent) : QObject(parent), view(view) {}
  // The event is only observed: returning false lets the report handle the release as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease || !view->OnMouseUp) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int32_t button = mouse->button() == Qt::RightButton    ? 1
                           : mouse->button() == Qt::MiddleButton ? 2
                                                                 : 0;
    // The parent must be the watched viewport, since it is cast back here to translate the
    // position.
    auto* viewport = static_cast<QWidget*>(parent());
    // The point is given in the panel's coordinates, so a release in the top row lies below the
    // header's height. ItemAt takes the same coordinates and translates them back.
    const QPoint at = viewport->mapTo(widgetOf(view->NativeWidget()), mouse->position().toPoint());
    GuardedGuiCall([&] { view->OnMouseUp(button, at.x(), at.y()); });
    return false;
  }
  TGuiListView* view;
};

// The report: its width for a column's contents is public here.
class TReportView : public QTreeView {
public:
  using QTreeView::sizeHintForColumn;
};

} // namespace

#define MODEL static_cast<TListModel*>(FModel)
#define REPORT static_cast<TReportView*>(FReport)
#define LISTW static_cast<QListView*>(FList)

TGuiListView::TGuiListView() : TGuiControl(TGuiControlKind::Panel) {
  // The model gets no parent object, so the destructor has to delete it.
  auto* model = new TListModel(this);
  FModel = model;
  auto* report = new TReportView;
  report->setRootIsDecorated(false);
  report->setUniformRowHeights(true);
  report->setItemsExpandable(false);
  report->setModel(model);
  report->setSelectionBehavior(QAbstractItemView::SelectRows);
  report->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  report->header()->setStretchLastSection(false);
  report->header()->setSectionsClickable(true);
  auto* list = new QListView;
  list->setModel(model);
  list->setUniformItemSizes(true);
  // Both widgets use the report's selection model, so the selection survives a change of style and
  // one connection below covers both. Both must have the same model set before this, as setModel
  // gives a widget a new selection model.
  list->setSelectionModel(report->selectionModel());
  list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  auto* layout = new QVBoxLayout(widgetOf(NativeWidget()));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(report);
  layout->addWidget(list);
  FReport = report;
  FList = list;
  // These setters work on the model and both widgets, so they may run only after the three fields
  // are filled.
  SetViewStyle(TGuiViewStyle::vsIcon);
  SetMultiSelect(false);
  SetReadOnly(false);

  QObject::connect(report->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [this](const QItemSelection& selected, const QItemSelection& deselected) {
                     if (FSyncing || !OnSelectItem) return;
                     // The changes are collected before any handler runs, because a handler may
                     // change the selection itself. Only column 0 counts, as a selected row comes
                     // with an index for each column. Going from row 2 to row 5 calls the handler
                     // with 2 and false, then with 5 and true.
                     std::vector<std::pair<int32_t, bool>> changes;
                     for (const QModelIndex& i : deselected.indexes())
                       if (i.column() == 0) changes.emplace_back(i.row(), false);
                     for (const QModelIndex& i : selected.indexes())
                       if (i.column() == 0) changes.emplace_back(i.row(), true);
                     for (auto [row, on] : changes)
                       GuardedGuiCall([&, row = row, on = on] { OnSelectItem(row, on); });
                   });
  auto clicked = [this](const QModelIndex&) {
    if (OnClick) GuardedGuiCall(OnClick);
  };
  QObject::connect(report, &QAbstractItemView::clicked, clicked);
  QObject::connect(list, &QAbstractItemView::clicked, clicked);
  auto doubled = [this](const QModelIndex& i) {
    if (OnDblClick) GuardedGuiCall([&] { OnDblClick(i.row()); });
  };
  QObject::connect(report, &QAbstractItemView::doubleClicked, doubled);
  QObject::connect(list, &QAbstractItemView::doubleClicked, doubled);
  QObject::connect(report->header(), &QHeaderView::sectionClicked,
                   [this](int column) { ClickColumn(column); });
  // The filter is owned by the viewport it watches and goes away with it.
  report->viewport()->installEventFilter(new TListMouseUp(this, report->viewport()));
}

TGuiListView::~TGuiListView() {
  // The views go with the panel's widget; the model is freed after them.
  auto* model = MODEL;
  FModel = nullptr;
  // Both widgets still exist here, so they let go of the model before it is deleted.
  REPORT->setModel(nullptr);
  LISTW->setModel(nullptr);
  delete model;
}

TGuiImageList* TGuiListView::imagesFor(bool large) const {
  // The small list stands in when large pictures are wanted but no large list is set; the reverse
  // does not happen.
  return large && FLargeImages ? FLargeImages.Get() : FSmallImages.Get();
}

// Both widgets always exist and the style only decides which one is visible. The list style fills
// downwards and then starts a new column; the other non-report styles run left to right and wrap
// into rows.
void TGuiListView::SetViewStyle(TGuiViewStyle value) {
  FStyle = value;
  const bool report = value == TGuiViewStyle::vsReport;
  REPORT->setVisible(report);
  LISTW->setVisible(!report);
  if (!report) {
    LISTW->setViewMode(value == TGuiViewStyle::vsIcon ? QListView::IconMode : QListView::ListMode);
    LISTW->setFlow(value == TGuiViewStyle::vsList ? QListView::TopToBottom
                                                  : QListView::LeftToRight);
    LISTW->setWrapping(true);
    LISTW->setResizeMode(QListView::Adjust);
  }
}

int32_t TGuiListView::AddColumn(const std::string& caption, int32_t width) {
  MODEL->columns.push_back({toQ(caption), width, false});
  // The header has no section for the new column until the reset, so its width can be set only
  // after this. A negative width is left to fitColumns.
  MODEL->columnsChanged();
  const int32_t index = ColumnCount() - 1;
  if (width >= 0) REPORT->setColumnWidth(index, width);
  fitColumns();
  return index;
}

// The rows keep their sub-item texts, which show again once columns are added.
void TGuiListView::ClearColumns() {
  MODEL->columns.clear();
  MODEL->columnsChanged();
}

int32_t TGuiListView::ColumnCount() const { return static_cast<int32_t>(MODEL->columns.size()); }

std::string TGuiListView::ColumnCaption(int32_t index) const {
  if (index < 0 || index >= ColumnCount()) return {};
  return MODEL->columns[static_cast<size_t>(index)].Caption.toStdString();
}

int32_t TGuiListView::ColumnWidth(int32_t index) const {
  if (index < 0 || index >= ColumnCount()) return 0;
  // The width comes from the report, not from the stored value, so it follows measured columns and
  // columns the user has dragged.
  return REPORT->columnWidth(index);
}

void TGuiListView::SetColumnWidth(int32_t index, int32_t width) {
  if (index < 0 || index >= ColumnCount()) return;
  MODEL->columns[static_cast<size_t>(index)].Width = width;
  if (width >= 0)
    REPORT->setColumnWidth(index, width);
  else
    fitColumns();
}

bool TGuiListView::GetColumnAutoSize(int32_t index) const {
  if (index < 0 || index >= ColumnCount()) return false;
  return MODEL->columns[static_cast<size_t>(index)].AutoSize;
}

void TGuiListView::SetColumnAutoSize(int32_t index, bool value) {
  if (index < 0 || index >= ColumnCount()) return;
  MODEL->columns[static_cast<size_t>(index)].AutoSize = value;
  REPORT->header()->setSectionResizeMode(index,
                                         value ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void TGuiListView::SetColumnClick(bool value) {
  FColumnClick = value;
  REPORT->header()->setSectionsClickable(value);
}

void TGuiListView::fitColumns() {
  if (FUpdating > 0) {
    // During an update the widgets do not know the added rows, so a measurement would miss them;
    // the request is remembered for EndUpdate.
    FFitPending = true;
    return;
  }
  FFitPending = false;
  for (int32_t i = 0; i < ColumnCount(); ++i) {
    const TListColumn& c = MODEL->columns[static_cast<size_t>(i)];
    if (c.AutoSize || c.Width >= 0) continue;
    int32_t width = REPORT->sizeHintForColumn(i);
    // The header counts only for kColumnFitHeader. With contents 40 wide and a header 70 wide,
    // that column gets 70, while one fitted to its contents gets 40. The floor of 8 pixels keeps
    // an empty column visible and covers the negative hint of an empty report.
    if (c.Width == kColumnFitHeader) width = std::max(width, REPORT->header()->sectionSizeHint(i));
    REPORT->setColumnWidth(i, std::max(width, 8));
  }
}

// The returned index is valid at once for the other item methods, even during an update, when the
// widgets do not show the row yet.
int32_t TGuiListView::AddItem(const std::string& caption, uint64_t data) {
  MODEL->rows.push_back({toQ(caption), {}, data, -1, false});
  if (FUpdating == 0) {
    MODEL->announce();
    fitColumns();
  }
  return ItemCount() - 1;
}

void TGuiListView::ClearItems() {
  // While this is set the selection handler returns at once, so clearing does not report rows as
  // deselected that no longer exist.
  FSyncing = true;
  MODEL->reset([&] {
    MODEL->rows.clear();
    MODEL->shown = 0;
  });
  FSyncing = false;
}

int32_t TGuiListView::ItemCount() const { return static_cast<int32_t>(MODEL->rows.size()); }

namespace {
// The bounds check shared by the item methods; a negative index or one past the end gives null. It
// tests against all rows, not only the announced ones. The pointer leads into the vector and is
// not valid after rows are added or removed.
template <class Rows> auto* rowAt(Rows& rows, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < rows.size() ? &rows[static_cast<size_t>(index)]
                                                                : nullptr;
}
} // namespace

std::string TGuiListView::ItemCaption(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row ? row->Caption.toStdString() : std::string();
}

// In-place edits reach this through the model's setData. A text equal to the old one still goes
// through both handlers, unlike an unchanged tick in SetItemChecked.
void TGuiListView::SetItemCaption(int32_t index, const std::string& text) {
  auto* row = rowAt(MODEL->rows, index);
  if (!row) return;
  bool allowed = true;
  if (OnChanging) GuardedGuiCall([&] { allowed = OnChanging(index, TGuiItemChange::ctText); });
  if (!allowed) return;
  row->Caption = toQ(text);
  MODEL->changed(index);
  if (OnChange) GuardedGuiCall([&] { OnChange(index, TGuiItemChange::ctText); });
}

uint64_t TGuiListView::ItemData(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row ? row->Data : 0;
}

// Searches from the front, so with duplicate data the lowest index is returned. Rows added in an
// open update are found as well.
int32_t TGuiListView::IndexOfData(uint64_t data) const {
  const auto& rows = MODEL->rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Data == data) return static_cast<int32_t>(i);
  return -1;
}

void TGuiListView::AddSubItem(int32_t index, const std::string& text) {
  auto* row = rowAt(MODEL->rows, index);
  if (!row) return;
  row->Subs.append(toQ(text));
  MODEL->changed(index);
}

int32_t TGuiListView::SubItemCount(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row ? static_cast<int32_t>(row->Subs.size()) : 0;
}

std::string TGuiListView::SubItem(int32_t index, int32_t sub) const {
  auto* row = rowAt(MODEL->rows, index);
  if (!row || sub < 0 || sub >= row->Subs.size()) return {};
  return row->Subs[sub].toStdString();
}

int32_t TGuiListView::ItemImage(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row ? row->Image : -1;
}

void TGuiListView::SetItemImage(int32_t index, int32_t image) {
  auto* row = rowAt(MODEL->rows, index);
  if (!row) return;
  row->Image = image;
  MODEL->changed(index);
}

int32_t TGuiListView::GetItemTextColor(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row ? row->TextColor : -1;
}

void TGuiListView::SetItemTextColor(int32_t index, int32_t color) {
  auto* row = rowAt(MODEL->rows, index);
  if (!row) return;
  row->TextColor = color;
  MODEL->changed(index);
}

bool TGuiListView::GetItemBold(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row && row->Bold;
}

void TGuiListView::SetItemBold(int32_t index, bool value) {
  auto* row = rowAt(MODEL->rows, index);
  if (!row) return;
  row->Bold = value;
  MODEL->changed(index);
}

// A row has one swatch, so a new call replaces the last one. Column 0 switches it off, since the
// model draws swatches only from column 1 on.
void TGuiListView::SetItemSwatch(int32_t index, int32_t column, int32_t color, int32_t inset) {
  auto* row = rowAt(MODEL->rows, index);
  if (!row) return;
  row->SwatchColumn = column;
  row->SwatchColor = color;
  row->SwatchInset = inset;
  MODEL->changed(index);
}

int32_t TGuiListView::ItemAt(int32_t x, int32_t y) const {
  QWidget* viewport = REPORT->viewport();
  const QPoint at = viewport->mapFrom(widgetOf(NativeWidget()), QPoint(x, y));
  const QModelIndex index = REPORT->indexAt(at);
  return index.isValid() ? index.row() : -1;
}

void TGuiListView::SetDragSource(bool value) {
  FDragSource = value;
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(REPORT), static_cast<QAbstractItemView*>(LISTW)}) {
    v->setDragEnabled(value);
    v->setDragDropMode(value ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
  }
}

std::string TGuiListView::DragText(int32_t index) const {
  std::string text;
  if (FDragSource && OnStartDrag && index >= 0 && index < ItemCount())
    GuardedGuiCall([&] { text = OnStartDrag(index); });
  return text;
}

void TGuiListView::SetCheckBoxes(bool value) {
  FCheckBoxes = value;
  MODEL->checkBoxes = value;
  // With no row shown there is no valid last index to name. Only column 0 is refreshed, as the
  // boxes appear there alone.
  if (MODEL->shown > 0)
    emit MODEL->dataChanged(MODEL->index(0, 0), MODEL->index(MODEL->shown - 1, 0));
}

bool TGuiListView::GetItemChecked(int32_t index) const {
  auto* row = rowAt(MODEL->rows, index);
  return row && row->Checked;
}

void TGuiListView::SetItemChecked(int32_t index, bool value) {
  auto* row = rowAt(MODEL->rows, index);
  // Setting the state a row already has calls no handler, so a handler may set it again without
  // looping.
  if (!row || row->Checked == value) return;
  // The handler could destroy this view, so the reference is tested before any member is used
  // again.
  TGuiRef<TGuiControl> self(this);
  bool allowed = true;
  if (OnChanging) GuardedGuiCall([&] { allowed = OnChanging(index, TGuiItemChange::ctState); });
  if (!allowed || !self) return;
  row = rowAt(MODEL->rows, index); // the handler may have changed the items
  if (!row) return;
  row->Checked = value;
  MODEL->changed(index);
  if (OnChange) GuardedGuiCall([&] { OnChange(index, TGuiItemChange::ctState); });
}

void TGuiListView::ToggleItem(int32_t index) {
  // Without check boxes a toggle does nothing, as the user would have no box to click;
  // SetItemChecked works either way.
  if (!FCheckBoxes || index < 0 || index >= ItemCount()) return;
  SetItemChecked(index, !GetItemChecked(index));
}

int32_t TGuiListView::GetSelectedIndex() const {
  QModelIndexList rows = REPORT->selectionModel()->selectedRows();
  int32_t first = -1;
  // Qt does not promise the rows in order, so the lowest is looked for: with rows 7 and 3 selected
  // the answer is 3. Without a selection it is -1.
  for (const QModelIndex& i : rows)
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

void TGuiListView::SetSelectedIndex(int32_t index) {
  QItemSelectionModel* selection = REPORT->selectionModel();
  // The limit is the announced rows, because the selection belongs to the widgets. With 10 rows
  // shown and 2 more added in an open update, index 11 clears the selection instead of selecting.
  if (index < 0 || index >= MODEL->shown) {
    selection->clearSelection();
    return;
  }
  selection->setCurrentIndex(MODEL->index(index, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TGuiListView::GetItemSelected(int32_t index) const {
  if (index < 0 || index >= MODEL->shown) return false;
  return REPORT->selectionModel()->isRowSelected(index, {});
}

void TGuiListView::SetMultiSelect(bool value) {
  FMultiSelect = value;
  auto mode = value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  REPORT->setSelectionMode(mode);
  LISTW->setSelectionMode(mode);
}

void TGuiListView::ClickItem(int32_t index) {
  if (index < 0 || index >= ItemCount()) return;
  // The selection changes first, so OnSelectItem, if the selection really changes, runs before
  // OnClick.
  SetSelectedIndex(index);
  if (OnClick) GuardedGuiCall(OnClick);
}

void TGuiListView::ClickColumn(int32_t index) {
  // Clicks on the header arrive here too. The flag is tested as well as set on the header, so that
  // a call from code obeys it in the same way.
  if (!FColumnClick || index < 0 || index >= ColumnCount()) return;
  if (OnColumnClick) GuardedGuiCall([&] { OnColumnClick(index); });
}

void TGuiListView::SetReadOnly(bool value) {
  FReadOnly = value;
  // The model offers the captions for editing only while this is set, so a read-only list never
  // opens an editor.
  MODEL->editable = !value;
}

void TGuiListView::SetHideSelection(bool value) { FHideSelection = value; }
void TGuiListView::SetSmallImages(TGuiImageList* images) { FSmallImages = images; }
void TGuiListView::SetLargeImages(TGuiImageList* images) { FLargeImages = images; }

void TGuiListView::BeginUpdate() {
  if (FUpdating++ == 0) {
    REPORT->setUpdatesEnabled(false);
    LISTW->setUpdatesEnabled(false);
  }
}

void TGuiListView::EndUpdate() {
  if (FUpdating == 0 || --FUpdating > 0) return;
  // The order matters: the new rows are announced while painting is still off, so they appear in
  // one go. The columns are measured last, when the widgets know all rows and the update count is
  // back at 0, and only if a fit was asked for meanwhile.
  MODEL->announce();
  REPORT->setUpdatesEnabled(true);
  LISTW->setUpdatesEnabled(true);
  if (FFitPending) fitColumns();
}

// An unknown name returns false and leaves the value untouched, so the caller can look for the
// property elsewhere.
bool TGuiListView::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "ReadOnly"))
    value = GuiBoolText(FReadOnly);
  else if (GuiSameText(name, "CheckBoxes"))
    value = GuiBoolText(FCheckBoxes);
  else if (GuiSameText(name, "MultiSelect"))
    value = GuiBoolText(FMultiSelect);
  else if (GuiSameText(name, "HideSelection"))
    value = GuiBoolText(FHideSelection);
  else if (GuiSameText(name, "ColumnClick"))
    value = GuiBoolText(FColumnClick);
  else
    return false;
  return true;
}

// Values go through the setters, not straight into the fields, so the model and both widgets
// follow them. The names must match those in GetOwnProperty for a value to be read back.
bool TGuiListView::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "ReadOnly"))
    SetReadOnly(GuiTextBool(value));
  else if (GuiSameText(name, "CheckBoxes"))
    SetCheckBoxes(GuiTextBool(value));
  else if (GuiSameText(name, "MultiSelect"))
    SetMultiSelect(GuiTextBool(value));
  else if (GuiSameText(name, "HideSelection"))
    SetHideSelection(GuiTextBool(value));
  else if (GuiSameText(name, "ColumnClick"))
    SetColumnClick(GuiTextBool(value));
  else
    return false;
  return true;
}

#undef MODEL
#undef REPORT
#undef LISTW

} // namespace kuv
