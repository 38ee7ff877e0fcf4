// The list view element filling a report of 100,000 children with three property columns, and
// the tree view element opening an entity of 100,000 children, each side by side with a plain
// QTreeWidget reading the same texts from the elements. Offscreen. Both sides make their window
// once, before the timing, and fill it (reading the texts) inside it. Before the times, what both
// show is compared: every row's texts of the report, every node's text under the opened root.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_tree_controls.h"
#include "shell/element_tree_view.h"
#include "shell/register_classes.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Both fills, both row count checks and the items-per-second figures use this one number, so a
// change to it keeps the two sides comparable.
constexpr int kChildren = 100000;

// Qt reads QT_QPA_PLATFORM when its application object is constructed, so the variable is set
// before the GUI starts; the last argument 1 replaces a value inherited from the environment. Both
// checks call this function, so it runs twice when report and tree benchmarks share a process.
void startGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartGui();
  RegisterShellClasses();
}

// One entity with the children, made once.
TOwnerEntity* stands() {
  // Built on the first call and never deleted; the element views and the plain widgets all read
  // these same objects, so a difference in their texts cannot come from the data.
  static TOwnerEntity* entity = [] {
    auto* e = new TOwnerEntity;
    e->SetName("Porosty");
    e->ReserveElements(kChildren);
    for (int i = 0; i < kChildren; ++i) {
      auto* child = new TOwnerEntity;
      child->SetName("Porost " + std::to_string(i));
      e->AddElement(child);
    }
    return e;
  }();
  return entity;
}

// The order matters: the rows are compared by position, and ReportWidget repeats these names after
// "Name" in its header labels and counts them in its four columns.
const char* const kColumns[] = {"ID", "OwnersCount", "_ClassName"};

// The report's row of a child: its name and the three properties.
QStringList reportRow(TElement* child) {
  // The name goes first because the list view gives it as the item's caption, ahead of the
  // sub-items. Child 7 gives "Porost 7" followed by its three property texts.
  QStringList row{QString::fromStdString(child->GetName())};
  for (const char* name : kColumns)
    row << QString::fromStdString(child->GetPropertyStringByName(name));
  return row;
}

using Rows = std::vector<std::vector<std::string>>;

// The list view element showing the report, made once.
struct ListSide {
  TNelpa_ListView* list = new TNelpa_ListView;
  TGuiForm form;
  ListSide() {
    list->SetViewStyle(3);
    for (const char* name : kColumns) {
      list->GetColumns()->SetNextColumnName(name);
      list->GetColumns()->GetLastColumn()->SetPropertyName(name);
    }
    form.SetBounds(0, 0, 600, 400);
    list->SetParent(&form);
    list->GetControl()->SetAlign(TGuiAlign::alClient);
    form.SetVisible(true);
  }
  // Events are processed inside the fill so that work the view has queued, such as layout and
  // painting, counts in the measured time; the widget's Fill does the same.
  void Fill() {
    list->SetInput(stands());
    QApplication::processEvents();
  }
  void Empty() { list->SetInput(nullptr); }
  // Puts the caption before the sub-items, so that index 0 to 3 of a row line up with columns 0 to
  // 3 of the plain widget.
  Rows Shown() const {
    Rows rows;
    TGuiListView* view = list->GetListView();
    for (int i = 0; i < view->ItemCount(); ++i) {
      std::vector<std::string> row{view->ItemCaption(i)};
      for (int k = 0; k < view->SubItemCount(i); ++k) row.push_back(view->SubItem(i, k));
      rows.push_back(row);
    }
    return rows;
  }
};

// The plain widget showing the same report, made once.
struct ReportWidget {
  QTreeWidget tree;
  ReportWidget() {
    tree.setColumnCount(4);
    tree.setHeaderLabels({"Name", "ID", "OwnersCount", "_ClassName"});
    tree.setRootIsDecorated(false);
    // With uniform heights Qt need not measure each row separately, which matters at this number
    // of rows.
    tree.setUniformRowHeights(true);
    tree.resize(600, 400);
    tree.show();
  }
  void Fill() {
    TOwnerEntity* e = stands();
    // The items are made without a parent and handed over in one call, so the widget handles one
    // insertion instead of 100,000.
    QList<QTreeWidgetItem*> items;
    items.reserve(kChildren);
    for (int i = 0; i < kChildren; ++i) items.append(new QTreeWidgetItem(reportRow(e->Get(i))));
    tree.addTopLevelItems(items);
    for (int c = 0; c < 4; ++c) tree.resizeColumnToContents(c);
    QApplication::processEvents();
  }
  // Deletes the items too, a cost the benchmark keeps out of its time by pausing around this call.
  void Empty() { tree.clear(); }
  Rows Shown() const {
    Rows rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < tree.columnCount(); ++c)
        row.push_back(tree.topLevelItem(i)->text(c).toStdString());
      rows.push_back(row);
    }
    return rows;
  }
};

// The first call must come after startGui, as the form and its controls are made here. The object
// is never deleted, so no widget is destroyed during static destruction at exit.
ListSide& listSide() {
  static ListSide* side = new ListSide;
  return *side;
}

ReportWidget& reportWidget() {
  static ReportWidget* side = new ReportWidget;
  return *side;
}

// Both sides show the same report rows (checked once, before either is timed).
void checkReports() {
  static bool checked = false;
  if (checked) return;
  startGui();
  listSide().Fill();
  reportWidget().Fill();
  // The texts are copied out as strings, so both views can be emptied before the comparison and
  // each benchmark begins with an empty view.
  const Rows ours = listSide().Shown(), theirs = reportWidget().Shown();
  listSide().Empty();
  reportWidget().Empty();
  // The size test is needed beside the equality: two views that both showed nothing would compare
  // equal.
  bench::RequireSame(ours.size() == size_t(kChildren) && ours == theirs,
                     "the list view shows " + std::to_string(ours.size()) + " rows, the widget " +
                         std::to_string(theirs.size()) + ", or their texts differ");
  checked = true;
}

void BM_ListViewElementReport(benchmark::State& state) {
  checkReports();
  ListSide& side = listSide();
  for (auto _ : state) {
    side.Fill();
    // Emptying is left out of the time, yet has to happen in every iteration so that the next fill
    // starts from an empty view.
    state.PauseTiming();
    side.Empty();
    state.ResumeTiming();
  }
  // Three iterations of 100,000 children give 300,000 items, from which the library derives the
  // rate.
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_QTreeWidgetReport(benchmark::State& state) {
  checkReports();
  ReportWidget& side = reportWidget();
  for (auto _ : state) {
    side.Fill();
    state.PauseTiming();
    side.Empty();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}

// The tree view element opening the entity, made once.
struct TreeSide {
  TNelpa_TreeView* tree = new TNelpa_TreeView;
  TGuiForm form;
  TreeSide() {
    form.SetBounds(0, 0, 400, 600);
    tree->SetParent(&form);
    tree->GetControl()->SetAlign(TGuiAlign::alClient);
    form.SetVisible(true);
  }
  void Fill() {
    tree->SetInput(stands());
    TGuiTreeView* view = tree->GetTreeView();
    // The root node exists only once the input is set, so the order is fixed; opening it is part
    // of what is timed.
    view->Expand(view->Root(0));
    QApplication::processEvents();
  }
  void Empty() { tree->SetInput(nullptr); }
  // Collects only the nodes directly under the root; the root's own text is not compared.
  std::vector<std::string> Shown() const {
    std::vector<std::string> nodes;
    TGuiTreeView* view = tree->GetTreeView();
    for (int i = 0; i < view->ChildCount(view->Root(0)); ++i)
      nodes.push_back(view->NodeText(view->Child(view->Root(0), i)));
    return nodes;
  }
};

// The plain widget with the same root opened, made once.
struct ExpandWidget {
  QTreeWidget tree;
  ExpandWidget() {
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.resize(400, 600);
    tree.show();
  }
  void Fill() {
    TOwnerEntity* e = stands();
    auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(e->GetName())});
    tree.addTopLevelItem(root);
    QList<QTreeWidgetItem*> items;
    items.reserve(kChildren);
    for (int i = 0; i < kChildren; ++i)
      items.append(new QTreeWidgetItem(QStringList{QString::fromStdString(e->Get(i)->GetName())}));
    root->addChildren(items);
    // The expanded state is held by the view, so the root must already be in the widget when it is
    // set.
    root->setExpanded(true);
    QApplication::processEvents();
  }
  void Empty() { tree.clear(); }
  std::vector<std::string> Shown() const {
    std::vector<std::string> nodes;
    const QTreeWidgetItem* root = tree.topLevelItem(0);
    // An empty widget has no top-level item, so root is null and the result is an empty list.
    for (int i = 0; root && i < root->childCount(); ++i)
      nodes.push_back(root->child(i)->text(0).toStdString());
    return nodes;
  }
};

TreeSide& treeSide() {
  static TreeSide* side = new TreeSide;
  return *side;
}

ExpandWidget& expandWidget() {
  static ExpandWidget* side = new ExpandWidget;
  return *side;
}

// Works as checkReports does, with its own flag: the first tree benchmark to run pays for the
// check, outside its timed loop, and later calls return at once.
void checkTrees() {
  static bool checked = false;
  if (checked) return;
  startGui();
  treeSide().Fill();
  expandWidget().Fill();
  const std::vector<std::string> ours = treeSide().Shown(), theirs = expandWidget().Shown();
  treeSide().Empty();
  expandWidget().Empty();
  bench::RequireSame(ours.size() == size_t(kChildren) && ours == theirs,
                     "the tree view shows " + std::to_string(ours.size()) + " nodes, the widget " +
                         std::to_string(theirs.size()) + ", or their texts differ");
  checked = true;
}

void BM_TreeViewElementExpand(benchmark::State& state) {
  checkTrees();
  TreeSide& side = treeSide();
  for (auto _ : state) {
    side.Fill();
    state.PauseTiming();
    side.Empty();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_QTreeWidgetExpand(benchmark::State& state) {
  checkTrees();
  ExpandWidget& side = expandWidget();
  for (auto _ : state) {
    side.Fill();
    state.PauseTiming();
    side.Empty();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}

// A fixed count replaces the library's own search for an iteration count, so all four benchmarks
// do the same number of fills.
BENCHMARK(BM_ListViewElementReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTreeWidgetReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeViewElementExpand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTreeWidgetExpand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kuv
