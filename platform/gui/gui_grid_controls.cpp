// The string grid and the header control over the toolkit's table and header views.
#include "platform/gui/gui_grid_controls.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_property_text.h"

#include <QHeaderView>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace kuv {

namespace {

// Wraps a toolkit table as a string grid and a toolkit header view as a header control, turning
// toolkit signals into the program's On... handlers. In the grid, mouse events pass through
// TColumnSizer to sizingMouse before the table sees them, and painting and finished edits go
// through TCellDelegate back to drawCell and committed. FByCode separates cell changes made by
// code from those made by the user, so only the latter raise OnSelectCell from the table's signal.
// The toolkit orders cells as row, column while the grid's own methods and handlers take column,
// row, so the order is swapped wherever the two meet.
QString toQ(const std::string& s) { return QString::fromStdString(s); }

QColor qColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Hands the mouse over the grid's cells to its column sizing first.
class TColumnSizer : public QObject {
public:
  TColumnSizer(TGuiStringGrid* grid, QObject* parent) : QObject(parent), FGrid(grid) {}
  // Returning true swallows the event, so the table neither selects nor edits a cell while a
  // column is being dragged.
  bool eventFilter(QObject*, QEvent* event) override {
    // The kinds passed on to sizingMouse are 0 for press, 1 for move and 2 for release; other
    // events go straight to the table.
    int kind = -1;
    if (event->type() == QEvent::MouseButtonPress) kind = 0;
    if (event->type() == QEvent::MouseMove) kind = 1;
    if (event->type() == QEvent::MouseButtonRelease) kind = 2;
    if (kind < 0) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A move event carries no button of its own, so the left-button test applies only to press and
    // release.
    if (kind != 1 && mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    return FGrid->sizingMouse(kind, at.x(), at.y());
  }

private:
  TGuiStringGrid* FGrid;
};

// The grid limits its size so that a script cannot ask for billions of cells.
constexpr int32_t kMaxGridLines = 1000000;

// Draws each cell as the grid's OnDrawCell says, and commits edits to it.
class TCellDelegate : public QStyledItemDelegate {
public:
  TCellDelegate(TGuiStringGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid(grid) {}
  TGuiStringGrid* grid;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The style starts with the stored text and the cell's state, then OnDrawCell may change it.
    // Negative colours mean that none was chosen and the toolkit's own are kept.
    TGuiCellStyle style;
    style.Text = index.data().toString().toStdString();
    style.Selected = grid->GetCol() == index.column() && grid->GetRow() == index.row();
    style.Fixed = index.column() < grid->GetFixedCols() || index.row() < grid->GetFixedRows();
    grid->drawCell(index.column(), index.row(), style);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Set after initStyleOption, which fills in the model's text and would otherwise undo the
    // handler's.
    opt.text = toQ(style.Text);
    if (style.Fixed) {
      painter->fillRect(opt.rect, opt.palette.button());
    } else if (style.BackColor >= 0) {
      painter->fillRect(opt.rect, qColor(style.BackColor));
      // An item's own background brush would cover the colour just filled in.
      opt.backgroundBrush = QBrush();
    }
    if (style.TextColor >= 0) {
      // Both palette roles are set so that the chosen colour holds whether or not the cell is
      // drawn as selected.
      opt.palette.setColor(QPalette::Text, qColor(style.TextColor));
      opt.palette.setColor(QPalette::HighlightedText, qColor(style.TextColor));
    }
    if (style.Bold) opt.font.setBold(true);
    // The selection highlight would paint over a fixed cell's face or a chosen background.
    // Clearing the state also makes the text below use the normal text colour.
    if (style.Fixed || style.BackColor >= 0) opt.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, opt, QModelIndex());
    // The text with the chosen style (paint without an index draws none).
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.state & QStyle::State_Selected
                        ? opt.palette.color(QPalette::HighlightedText)
                        : opt.palette.color(QPalette::Text));
    painter->drawText(opt.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, opt.text);
    if (style.FrameColor >= 0 && style.FrameWidth > 0) {
      // The frame is at most 8 pixels wide, so a large width from the handler cannot fill the
      // cell.
      const int w = std::min(style.FrameWidth, 8);
      QPen pen(qColor(style.FrameColor), w);
      pen.setJoinStyle(Qt::MiterJoin);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // The pen straddles the path: inset by half its width stays inside.
      const qreal half = w / 2.0;
      painter->drawRect(QRectF(opt.rect).adjusted(half, half, -half, -half));
    }
    painter->restore();
  }

  // Takes the text from the editor's user property, whatever kind of editor it is, and leaves the
  // model alone: committed tells the handler and stores the text.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    QByteArray name = editor->metaObject()->userProperty().name();
    QString text = editor->property(name).toString();
    GuardedGuiCall([&] { grid->committed(index.column(), index.row(), text.toStdString()); });
  }
};

} // namespace

// --- string grid ---

#define TABLE static_cast<QTableWidget*>(FTable)

TGuiStringGrid::TGuiStringGrid() : TGuiControl(TGuiControlKind::Panel) {
  auto* table = new QTableWidget(5, 5);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table does not take ownership of a delegate, so the table is given as its parent and
  // deletes it. The column sizer below is owned the same way.
  table->setItemDelegate(new TCellDelegate(this, table));
  table->verticalHeader()->setDefaultSectionSize(24);
  table->horizontalHeader()->setDefaultSectionSize(64);
  FillGuiControl(*this, table);
  FTable = table;
  // The filter sits on the viewport because that widget, not the table, receives the mouse events
  // over the cells.
  table->viewport()->installEventFilter(new TColumnSizer(this, table));
  QObject::connect(table, &QTableWidget::cellDoubleClicked, [this](int row, int col) {
    if (OnDblClick) GuardedGuiCall([&] { OnDblClick(col, row); });
  });
  QObject::connect(table, &QTableWidget::cellPressed, [this](int row, int col) {
    if (OnMouseDown) GuardedGuiCall([&] { OnMouseDown(col, row); });
  });
  QObject::connect(table, &QTableWidget::currentCellChanged,
                   [this](int row, int col, int oldRow, int oldCol) {
                     // Moves made through SetCurrent, including the steps back below, end here and
                     // do not ask again. A negative index means that no cell is current.
                     if (FByCode || row < 0 || col < 0) return;
                     // The user moved: ask, and go back when refused.
                     if (col < FFixedCols || row < FFixedRows) {
                       // Fixed cells cannot become current, so the selection returns to the
                       // previous cell without asking OnSelectCell.
                       SetCurrent(oldCol, oldRow);
                       return;
                     }
                     bool allowed = true;
                     if (OnSelectCell) GuardedGuiCall([&] { allowed = OnSelectCell(col, row); });
                     if (!allowed) SetCurrent(oldCol, oldRow);
                     // Repaints everything, since the delegate draws by the current cell and
                     // OnDrawCell may style other cells by it too.
                     Invalidate();
                   });
}

int32_t TGuiStringGrid::GetColCount() const { return TABLE->columnCount(); }
void TGuiStringGrid::SetColCount(int32_t value) {
  // At least one column remains, which applyFixed relies on: its upper limit is the count less
  // one, and std::clamp is undefined when the upper limit lies below the lower.
  TABLE->setColumnCount(std::clamp(value, 1, kMaxGridLines));
  applyFixed();
}
int32_t TGuiStringGrid::GetRowCount() const { return TABLE->rowCount(); }
void TGuiStringGrid::SetRowCount(int32_t value) {
  TABLE->setRowCount(std::clamp(value, 1, kMaxGridLines));
  applyFixed();
}

void TGuiStringGrid::SetFixedCols(int32_t value) {
  // At least one column stays unfixed: in a grid of 5 columns, a request for 5 gives 4.
  FFixedCols = std::clamp(value, 0, GetColCount() - 1);
  applyFixed();
}

void TGuiStringGrid::SetFixedRows(int32_t value) {
  FFixedRows = std::clamp(value, 0, GetRowCount() - 1);
  applyFixed();
}

// Brings the fixed counts back into range after the grid's size changes. With 3 fixed columns,
// shrinking the grid to 2 leaves 1 fixed; growing it again does not bring back the others.
void TGuiStringGrid::applyFixed() {
  FFixedCols = std::clamp(FFixedCols, 0, GetColCount() - 1);
  FFixedRows = std::clamp(FFixedRows, 0, GetRowCount() - 1);
  Invalidate();
}

std::string TGuiStringGrid::GetCell(int32_t col, int32_t row) const {
  QTableWidgetItem* item = TABLE->item(row, col);
  // A cell that was never written has no item and reads as empty, as does one outside the grid.
  return item ? item->text().toStdString() : std::string();
}

void TGuiStringGrid::SetCell(int32_t col, int32_t row, const std::string& text) {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return;
  QTableWidgetItem* item = TABLE->item(row, col);
  if (!item) {
    // Items are made on the first write, so a large grid costs little until it is filled; setItem
    // hands the item to the table.
    item = new QTableWidgetItem;
    TABLE->setItem(row, col, item);
  }
  item->setText(toQ(text));
}

void TGuiStringGrid::SetColSizing(bool value) {
  FColSizing = value;
  // Without tracking, moves arrive only while a button is held, and the cursor could not change as
  // the mouse passes over an edge.
  TABLE->viewport()->setMouseTracking(value);
}

// Runs a column drag from press to release, with FSizedCol as its state: -1 when idle, otherwise
// the column being sized. True tells the event filter to keep the event from the table.
bool TGuiStringGrid::sizingMouse(int kind, int32_t x, int32_t y) {
  QWidget* viewport = TABLE->viewport();
  // A running drag is handled before FColSizing is looked at, so turning sizing off halfway still
  // lets the release end it.
  if (FSizedCol >= 0) {
    // The width is worked out from where the drag began, so rounding and limits do not add up. A
    // 64-pixel column grabbed at x 130 is 84 wide at x 150, and at x 60 it stops at 4 instead of
    // -6.
    if (kind == 1) TABLE->setColumnWidth(FSizedCol, std::max(4, FSizeStartWidth + x - FSizeStartX));
    if (kind == 2) {
      FSizedCol = -1;
      viewport->unsetCursor();
    }
    return true;
  }
  if (!FColSizing) return false;
  // The column whose right edge lies within 3 pixels, in a fixed row.
  int32_t edge = -1;
  // rowAt gives -1 below the last row. Positions are in viewport coordinates, so scrolling is
  // already accounted for.
  const int row = TABLE->rowAt(y);
  if (row >= 0 && row < FFixedRows)
    for (int32_t col = 0; col < GetColCount() && edge < 0; ++col)
      if (std::abs(TABLE->columnViewportPosition(col) + TABLE->columnWidth(col) - x) <= 3)
        edge = col;
  // Hovering only changes the cursor; the move still goes to the table.
  if (kind == 1) {
    if (edge >= 0)
      viewport->setCursor(Qt::SplitHCursor);
    else
      viewport->unsetCursor();
    return false;
  }
  if (kind != 0 || edge < 0) return false;
  // Remembers the column, the mouse position and the width at the press, from which later moves
  // compute the new width.
  FSizedCol = edge;
  FSizeStartX = x;
  FSizeStartWidth = TABLE->columnWidth(edge);
  return true;
}

int32_t TGuiStringGrid::GetColWidth(int32_t col) const { return TABLE->columnWidth(col); }
void TGuiStringGrid::SetColWidth(int32_t col, int32_t width) {
  // Code may set a width down to 0, while dragging stops at 4 so that an edge is left to grab.
  if (col >= 0 && col < GetColCount()) TABLE->setColumnWidth(col, std::max(0, width));
}
int32_t TGuiStringGrid::GetDefaultRowHeight() const {
  return TABLE->verticalHeader()->defaultSectionSize();
}
void TGuiStringGrid::SetDefaultRowHeight(int32_t value) {
  TABLE->verticalHeader()->setDefaultSectionSize(std::max(1, value));
}

int32_t TGuiStringGrid::GetCol() const { return TABLE->currentColumn(); }
int32_t TGuiStringGrid::GetRow() const { return TABLE->currentRow(); }

void TGuiStringGrid::SetCurrent(int32_t col, int32_t row) {
  // The former flag is put back, not simply cleared, so a nested call does not end the protection
  // of an outer one.
  bool old = FByCode;
  FByCode = true;
  TABLE->setCurrentCell(row, col);
  FByCode = old;
  Invalidate();
}

// Does by code what a user's click does: OnSelectCell is asked first and the cell moves only if
// allowed, so nothing has to be undone. Fixed cells and those outside the grid are ignored.
void TGuiStringGrid::ClickCell(int32_t col, int32_t row) {
  if (col < FFixedCols || row < FFixedRows || col >= GetColCount() || row >= GetRowCount()) return;
  bool allowed = true;
  if (OnSelectCell) GuardedGuiCall([&] { allowed = OnSelectCell(col, row); });
  if (allowed) SetCurrent(col, row);
}

void TGuiStringGrid::SetEditing(bool value) {
  FEditing = value;
  TABLE->setEditTriggers(value
                             ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

// Commits text as if typed in the cell's editor, but only while editing is on and outside the
// fixed cells.
void TGuiStringGrid::EditCell(int32_t col, int32_t row, const std::string& text) {
  if (!FEditing || col < FFixedCols || row < FFixedRows) return;
  committed(col, row, text);
}

void TGuiStringGrid::committed(int32_t col, int32_t row, const std::string& text) {
  // The handler may destroy the grid, so the reference is tested before the cell is touched.
  TGuiRef<TGuiControl> self(this);
  // Called before the text is stored, so whatever the handler writes to this same cell is replaced
  // by the edited text.
  if (OnSetEditText) OnSetEditText(col, row, text);
  if (self) SetCell(col, row, text);
}

void TGuiStringGrid::drawCell(int32_t col, int32_t row, TGuiCellStyle& style) const {
  if (OnDrawCell) GuardedGuiCall([&] { OnDrawCell(col, row, style); });
}

// The cells are painted on the viewport, so updating the table widget itself would not redraw
// them.
void TGuiStringGrid::Invalidate() { TABLE->viewport()->update(); }

// False means the name is not one of the grid's own, and value is then left untouched.
bool TGuiStringGrid::GetOwnProperty(std::string_view name, std::string& value) const {
  if (GuiSameText(name, "ColCount"))
    value = std::to_string(GetColCount());
  else if (GuiSameText(name, "RowCount"))
    value = std::to_string(GetRowCount());
  else if (GuiSameText(name, "FixedCols"))
    value = std::to_string(FFixedCols);
  else if (GuiSameText(name, "FixedRows"))
    value = std::to_string(FFixedRows);
  else if (GuiSameText(name, "Col"))
    value = std::to_string(GetCol());
  else if (GuiSameText(name, "Row"))
    value = std::to_string(GetRow());
  else if (GuiSameText(name, "DefaultRowHeight"))
    value = std::to_string(GetDefaultRowHeight());
  else
    return false;
  return true;
}

// Order matters, as fixed counts are limited by the present size: in a new grid of 5 columns,
// FixedCols 6 becomes 4, and a later ColCount of 10 does not raise it. Col and Row go through
// SetCurrent and so do not ask OnSelectCell.
bool TGuiStringGrid::SetOwnProperty(std::string_view name, const std::string& value) {
  if (GuiSameText(name, "ColCount"))
    SetColCount(GuiTextInt(value));
  else if (GuiSameText(name, "RowCount"))
    SetRowCount(GuiTextInt(value));
  else if (GuiSameText(name, "FixedCols"))
    SetFixedCols(GuiTextInt(value));
  else if (GuiSameText(name, "FixedRows"))
    SetFixedRows(GuiTextInt(value));
  else if (GuiSameText(name, "Col"))
    SetCurrent(GuiTextInt(value), GetRow());
  else if (GuiSameText(name, "Row"))
    SetCurrent(GetCol(), GuiTextInt(value));
  else if (GuiSameText(name, "DefaultRowHeight"))
    SetDefaultRowHeight(GuiTextInt(value));
  else
    return false;
  return true;
}

#undef TABLE

// --- header control ---

#define MODEL static_cast<QStandardItemModel*>(FModel)
#define HEADER static_cast<QHeaderView*>(FHeader)

TGuiHeaderControl::TGuiHeaderControl() : TGuiControl(TGuiControlKind::Panel) {
  auto* model = new QStandardItemModel(0, 0);
  FModel = model;
  auto* header = new QHeaderView(Qt::Horizontal);
  header->setModel(model);
  header->setSectionsClickable(true);
  // Otherwise the last section would fill the remaining space and ignore the width set for it.
  header->setStretchLastSection(false);
  FillGuiControl(*this, header);
  FHeader = header;
  QObject::connect(header, &QHeaderView::sectionClicked, [this](int index) {
    if (OnSectionClick) GuardedGuiCall([&] { OnSectionClick(index); });
  });
  // The toolkit sends this signal for resizes made by code too, so SetSectionWidth also reaches
  // OnSectionResize when the width changes.
  QObject::connect(header, &QHeaderView::sectionResized, [this](int index, int, int width) {
    if (OnSectionResize) GuardedGuiCall([&] { OnSectionResize(index, width); });
  });
}

TGuiHeaderControl::~TGuiHeaderControl() {
  // The view does not own its model, so the model is deleted here, but only after the view has let
  // go of it.
  HEADER->setModel(nullptr);
  delete MODEL;
}

int32_t TGuiHeaderControl::AddSection(const std::string& text, int32_t width) {
  // The count before the insertion is the new section's index, so the first section gets 0.
  const int32_t index = MODEL->columnCount();
  MODEL->insertColumn(index);
  MODEL->setHeaderData(index, Qt::Horizontal, toQ(text));
  // Only possible once the column exists, because the header has no section to size before that.
  HEADER->resizeSection(index, std::max(0, width));
  return index;
}

void TGuiHeaderControl::ClearSections() { MODEL->setColumnCount(0); }
int32_t TGuiHeaderControl::SectionCount() const { return MODEL->columnCount(); }
std::string TGuiHeaderControl::SectionText(int32_t index) const {
  // An index out of range gives an empty value from the model, and so an empty string.
  return MODEL->headerData(index, Qt::Horizontal).toString().toStdString();
}
int32_t TGuiHeaderControl::SectionWidth(int32_t index) const {
  return index >= 0 && index < SectionCount() ? HEADER->sectionSize(index) : 0;
}
void TGuiHeaderControl::SetSectionWidth(int32_t index, int32_t width) {
  if (index >= 0 && index < SectionCount()) HEADER->resizeSection(index, std::max(0, width));
}
void TGuiHeaderControl::ClickSection(int32_t index) {
  if (index < 0 || index >= SectionCount()) return;
  // Calls the handler directly, without the header's signal, so one call here gives one
  // OnSectionClick.
  if (OnSectionClick) GuardedGuiCall([&] { OnSectionClick(index); });
}

#undef MODEL
#undef HEADER

} // namespace kuv
