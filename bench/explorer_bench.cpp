// The model explorer on an entity of 100,000 children, its root expanded and its list filled,
// side by side with a QTreeWidget and a QListWidget filled with the same texts, offscreen. Both
// sides make their windows inside the timing. Before the times, what both show is compared: the
// texts of the expanded root's nodes and of the list's items, in order.
#include "bench/bench_support.h"
#include "model/elements.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_tree_controls.h"
#include "shell/explorer.h"
#include "shell/register_classes.h"

#include <QList>
#include <QListWidget>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

constexpr int kChildren = 100000;

TOwnerEntity* model() {
  static TOwnerEntity* entity = [] {
    auto* e = new TOwnerEntity;
    e->SetName("Porosty");
    e->ReserveElements(kChildren);
    for (int i = 0; i < kChildren; ++i) {
      auto* child = new TOwnerElement;
      child->SetName("Porost " + std::to_string(i));
      e->AddElement(child);
    }
    return e;
  }();
  return entity;
}

void startGui() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartGui();
  RegisterShellClasses();
}

// One explorer on the entity: the root selected (the list of every child) and expanded.
void exploreOnce(TOwnerEntity* entity, benchmark::State* state) {
  auto* explorer = new TExplorer;
  explorer->SetInput(entity);
  explorer->DoIt();
  TExplorerForm* form = explorer->GetForm();
  form->TreeView()->Expand(form->TreeView()->Root(0));
  if (state) state->PauseTiming();
  delete explorer;
  ClearMessageQueue();
  if (state) state->ResumeTiming();
}

// The same texts in a tree widget under one expanded root and in a list widget.
void fillWidgetsOnce(TOwnerEntity* entity, benchmark::State* state) {
  auto* tree = new QTreeWidget;
  auto* list = new QListWidget;
  tree->show();
  list->show();
  auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(entity->GetName())});
  tree->addTopLevelItem(root);
  QList<QTreeWidgetItem*> items;
  items.reserve(kChildren);
  for (int i = 0; i < kChildren; ++i) {
    const QString text = QString::fromStdString(entity->At(i)->GetName());
    items.append(new QTreeWidgetItem(QStringList{text}));
    list->addItem(text);
  }
  root->addChildren(items);
  root->setExpanded(true);
  if (state) state->PauseTiming();
  delete tree;
  delete list;
  if (state) state->ResumeTiming();
}

// What a side shows: the texts under the expanded root, and the list's items.
struct Shown {
  std::vector<std::string> nodes, items;
  bool operator==(const Shown&) const = default;
};

Shown shownByExplorer(TOwnerEntity* entity) {
  Shown shown;
  auto* explorer = new TExplorer;
  explorer->SetInput(entity);
  explorer->DoIt();
  TExplorerForm* form = explorer->GetForm();
  TGuiTreeView* tree = form->TreeView();
  tree->Expand(tree->Root(0));
  for (int i = 0; i < tree->ChildCount(tree->Root(0)); ++i)
    shown.nodes.push_back(tree->NodeText(tree->Child(tree->Root(0), i)));
  for (int i = 0; i < form->ListView()->ItemCount(); ++i)
    shown.items.push_back(form->ListView()->ItemCaption(i));
  delete explorer;
  ClearMessageQueue();
  return shown;
}

Shown shownByWidgets(TOwnerEntity* entity) {
  Shown shown;
  auto* tree = new QTreeWidget;
  auto* list = new QListWidget;
  auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(entity->GetName())});
  tree->addTopLevelItem(root);
  for (int i = 0; i < kChildren; ++i) {
    const QString text = QString::fromStdString(entity->At(i)->GetName());
    root->addChild(new QTreeWidgetItem(QStringList{text}));
    list->addItem(text);
  }
  root->setExpanded(true);
  for (int i = 0; i < root->childCount(); ++i)
    shown.nodes.push_back(root->child(i)->text(0).toStdString());
  for (int i = 0; i < list->count(); ++i)
    shown.items.push_back(list->item(i)->text().toStdString());
  delete tree;
  delete list;
  return shown;
}

void checkShown() {
  static bool checked = false;
  if (checked) return;
  startGui();
  const Shown ours = shownByExplorer(model()), theirs = shownByWidgets(model());
  bench::RequireSame(
      ours.nodes.size() == size_t(kChildren) && ours == theirs,
      "the explorer shows " + std::to_string(ours.nodes.size()) + " nodes and " +
          std::to_string(ours.items.size()) + " items, the widgets " +
          std::to_string(theirs.nodes.size()) + " and " + std::to_string(theirs.items.size()) +
          (ours.nodes.empty() || theirs.nodes.empty()
               ? std::string()
               : " (first \"" + ours.nodes[0] + "\" against \"" + theirs.nodes[0] + "\")"));
  checked = true;
}

// Each side runs once untimed first, so that neither pays for the heap's
// first growth (the heap keeps what it was given, bench/bench_support.h).
void BM_ExplorerExpandWithList(benchmark::State& state) {
  checkShown();
  exploreOnce(model(), nullptr);
  for (auto _ : state) exploreOnce(model(), &state);
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_QtTreeAndListWidgets(benchmark::State& state) {
  checkShown();
  fillWidgetsOnce(model(), nullptr);
  for (auto _ : state) fillWidgetsOnce(model(), &state);
  state.SetItemsProcessed(state.iterations() * kChildren);
}

BENCHMARK(BM_ExplorerExpandWithList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QtTreeAndListWidgets)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kuv
