// The list view element filling a report of 100,000 children with three property columns, and
// the tree view element opening an entity of 100,000 children, each side by side with a plain
// QTreeWidget given the same texts. Offscreen.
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

constexpr int kChildren = 100000;

void startGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartGui();
  RegisterShellClasses();
}

// One entity with the children, made once.
TOwnerEntity* stands() {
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

const char* const kColumns[] = {"ID", "OwnersCount", "_ClassName"};

// The texts of the report: the name and the three properties of each child.
const std::vector<QStringList>& reportTexts() {
  static const std::vector<QStringList> rows = [] {
    std::vector<QStringList> all;
    TOwnerEntity* e = stands();
    all.reserve(kChildren);
    for (int i = 0; i < kChildren; ++i) {
      TElement* child = e->Get(i);
      QStringList row{QString::fromStdString(child->GetName())};
      for (const char* name : kColumns)
        row << QString::fromStdString(child->GetPropertyStringByName(name));
      all.push_back(row);
    }
    return all;
  }();
  return rows;
}

void BM_ListViewElementReport(benchmark::State& state) {
  startGui();
  auto* list = new TNelpa_ListView;
  list->SetViewStyle(3);
  for (const char* name : kColumns) {
    list->GetColumns()->SetNextColumnName(name);
    list->GetColumns()->GetLastColumn()->SetPropertyName(name);
  }
  TGuiForm form;
  form.SetBounds(0, 0, 600, 400);
  list->SetParent(&form);
  list->GetControl()->SetAlign(TGuiAlign::alClient);
  form.SetVisible(true);
  for (auto _ : state) {
    list->SetInput(stands());
    QApplication::processEvents();
    state.PauseTiming();
    list->SetInput(nullptr);
    state.ResumeTiming();
  }
  delete list;
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_QTreeWidgetReport(benchmark::State& state) {
  startGui();
  reportTexts();
  for (auto _ : state) {
    auto* tree = new QTreeWidget;
    tree->setColumnCount(4);
    tree->setHeaderLabels({"Name", "ID", "OwnersCount", "_ClassName"});
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->resize(600, 400);
    QList<QTreeWidgetItem*> items;
    items.reserve(kChildren);
    for (const QStringList& row : reportTexts()) items.append(new QTreeWidgetItem(row));
    tree->addTopLevelItems(items);
    for (int c = 0; c < 4; ++c) tree->resizeColumnToContents(c);
    tree->show();
    QApplication::processEvents();
    state.PauseTiming();
    delete tree;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_TreeViewElementExpand(benchmark::State& state) {
  startGui();
  stands();
  auto* tree = new TNelpa_TreeView;
  TGuiForm form;
  form.SetBounds(0, 0, 400, 600);
  tree->SetParent(&form);
  tree->GetControl()->SetAlign(TGuiAlign::alClient);
  form.SetVisible(true);
  for (auto _ : state) {
    tree->SetInput(stands());
    TGuiTreeView* view = tree->GetTreeView();
    view->Expand(view->Root(0));
    QApplication::processEvents();
    state.PauseTiming();
    tree->SetInput(nullptr);
    state.ResumeTiming();
  }
  delete tree;
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_QTreeWidgetExpand(benchmark::State& state) {
  startGui();
  std::vector<QString> names;
  for (const QStringList& row : reportTexts()) names.push_back(row.front());
  for (auto _ : state) {
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->resize(400, 600);
    auto* root = new QTreeWidgetItem(QStringList{"Porosty"});
    tree->addTopLevelItem(root);
    QList<QTreeWidgetItem*> items;
    items.reserve(kChildren);
    for (const QString& name : names) items.append(new QTreeWidgetItem(QStringList{name}));
    root->addChildren(items);
    root->setExpanded(true);
    tree->show();
    QApplication::processEvents();
    state.PauseTiming();
    delete tree;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}

BENCHMARK(BM_ListViewElementReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTreeWidgetReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeViewElementExpand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTreeWidgetExpand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kuv
