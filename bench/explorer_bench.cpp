// The model explorer on an entity of 100,000 children, its root expanded and its list filled,
// side by side with a QTreeWidget and a QListWidget filled with the same texts, offscreen.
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

// Each side runs once untimed first, so that neither pays for the heap's
// first growth (the heap keeps what it was given, bench/bench_support.h).
void BM_ExplorerExpandWithList(benchmark::State& state) {
  startGui();
  exploreOnce(model(), nullptr);
  for (auto _ : state) exploreOnce(model(), &state);
  state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_QtTreeAndListWidgets(benchmark::State& state) {
  startGui();
  fillWidgetsOnce(model(), nullptr);
  for (auto _ : state) fillWidgetsOnce(model(), &state);
  state.SetItemsProcessed(state.iterations() * kChildren);
}

BENCHMARK(BM_ExplorerExpandWithList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QtTreeAndListWidgets)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kuv
