// The network nodes of a set of lines.
#include "network/break_line_connections.h"

#include "drawing/page.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <string>

namespace kuv {

// Builds a temporary tree over line ends, turns meeting ends into connected nodes and passes the
// wanted nodes to the output. The main tool gathers the lines and their extent, then runs the
// reader and four walkers on one tree; the leaf walker defined here selects nodes by branch count.
// The order is fixed, since each step works on what the one before left in the tree, which is
// deleted last. A further tool goes the other way, from nodes back to the features of a given
// layer.
KUV_IMPLEMENT_CLASS(TFindBreakLineConnections, TTool, "Topology") {
  using T = TFindBreakLineConnections;
  b.Boolean<&T::GetByProjection, &T::SetByProjection>("ByProjection");
  b.Object<TProjection, &T::GetProjection, &T::SetProjection>("Projection");
  b.Integer<&T::GetConnectionsNumber, &T::SetConnectionsNumber>("ConnectionsNumber");
  b.Boolean<&T::GetAllNodes, &T::SetAllNodes>("AllNodes");
}

KUV_IMPLEMENT_CLASS(TFindSingleNodesInQTree, TProchazecListuQTreeGauge, "Topology") {}

KUV_IMPLEMENT_CLASS(TFindLinesInNodesForEntity, TTool, "Topology") {
  using T = TFindLinesInNodesForEntity;
  b.Object<TEntity, &T::GetLinesEntity, &T::SetLinesEntity>("LinesEntity");
}

namespace {

// Runs one walker of the topology steps on the tree and frees it, also when it fails.
void runStep(TTool* owner, TTool* step, const char* text, TElement* tree, int progress) {
  owner->SetProgressText(text);
  step->SetName(text);
  step->SetNoProgress(true);
  step->SetInput(tree);
  RunAndFree(step);
  owner->SetProgress(progress);
}

// Detaches every child of the work list and frees the list: the lines stay
// with their other owners (or with nobody, as they came).
void releaseWorkList(TRectEntity* work) {
  for (int i = work->Count() - 1; i >= 0; --i) work->RemoveElementIndex(i);
  delete work;
}

} // namespace

void TFindBreakLineConnections::SetProjection(TProjection* value) { FProjection = value; }

// Handles one leaf and hands its matching nodes to the Output that DoIt sets before the walk; what
// is not handed over is deleted with the tree.
void TFindSingleNodesInQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  auto* output = As<TEntity>(GetOutput());
  if (!output) return;
  TEntity* nodes = nullptr;
  for (TElement* child : leaf->Elements())
    if (auto* list = As<TEntity>(child);
        list && !As<TRectEntity>(child) && child->GetName() == "NODES") {
      // The node list is recognised by its name and by not being a TRectEntity; the first match
      // ends the search.
      nodes = list;
      break;
    }
  if (!nodes) return;
  for (int i = nodes->Count() - 1; i >= 0; --i) {
    TNode* node = AsNode(nodes->At(i));
    if (node && (FConnectionsNumber == 0 || node->GetBranchCount() == FConnectionsNumber))
      output->AddElement(node);
  }
}

void TFindBreakLineConnections::DoIt() {
  // Cleared before the input check, so a run without input reports 0 and not the previous count.
  FNodesCount = 0;
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  std::string name = "Uzly";
  if (FAllNodes) {
    FConnectionsNumber = 0;
  } else {
    // The corrected number is stored in the property itself: -3 becomes 1 and stays 1 after the
    // run, just as AllNodes leaves 0 behind.
    if (FConnectionsNumber < 1) FConnectionsNumber = 1;
    name = FConnectionsNumber == 1 ? "Volné konce"
                                   : "Uzly s počtem " + std::to_string(FConnectionsNumber);
  }
  TToolProgressRun progressRun(this);
  if (input->Count() > 100) StartProgress(name, 0, 5);

  // ByProjection without a projection falls back to the whole input.
  TProjection* projection = FByProjection ? FProjection.Get() : nullptr;
  TDoubleRect view{};
  // The lines taken: with a view, those meeting it, gathered in a work list;
  // otherwise the input's own, read where they are. The extent of the
  // lines taken spans the line-end tree.
  auto* work = new TRectEntity;
  TEntity* lines = input;
  try {
    if (projection) {
      view = projection->GetModelView();
      for (TElement* e : input->Elements())
        if (auto* rect = As<TRectEntity>(e);
            rect && rect->IsOverRegion(view.MinX, view.MinY, view.MaxX, view.MaxY))
          work->AddAndUpdateRect(rect);
      lines = work;
    } else {
      // UpdateRect takes in the extent without adding the line, so here the work list serves as a
      // rectangle and the reader gets the input.
      for (TElement* e : input->Elements())
        if (auto* rect = As<TRectEntity>(e)) work->UpdateRect(rect);
    }
  } catch (...) {
    releaseWorkList(work);
    throw;
  }

  auto* output = As<TEntity>(GetOutput());
  if (!output) {
    output = new TOwnerEntity;
    SetOutput(output);
  }
  // Output may hold elements from before; those below this index are neither filtered nor counted.
  const int before = output->Count();

  TElement* tree = nullptr;
  try {
    SetProgressText("Načítání linií do QTREE");
    auto* reader = new TReadLinesIntoQTree;
    reader->SetName("Načítání linií do QTREE");
    reader->SetNoProgress(true);
    reader->SetInput(lines);
    if (lines != work) reader->AddParameter(work);
    // The extent goes back to us, not with the reader's parameters.
    auto dropReader = [reader, work] {
      if (TParameters* parameters = reader->GetParameters()) parameters->RemoveElement(work);
      delete reader;
    };
    try {
      reader->DoIt();
    } catch (...) {
      dropReader();
      throw;
    }
    // Fetched while the reader still exists; from here this method owns the tree and frees it on
    // success and on failure.
    tree = reader->GetOutput();
    dropReader();
    SetProgress(1);
    if (tree) {
      runStep(this, new TPutNodesIntoQTree, "Vytváření uzlů v QTREE", tree, 2);
      auto* connector = new TNodesConector;
      connector->SetJoinDifferentLines(false);
      // Nodes with two branches have to survive this step, because a caller may ask for
      // ConnectionsNumber 2, as the pseudo-node joining does.
      connector->SetDeletePseudoNodes(false);
      connector->SetMaxCoordsCount(200);
      runStep(this, connector, "Zapojování uzlů v QTree", tree, 3);
      auto* finder = new TFindSingleNodesInQTree;
      finder->SetConnectionsNumber(FConnectionsNumber);
      finder->SetOutput(output);
      runStep(this, finder, "Hledání osamělých smutných uzlů v QTree", tree, 4);
      runStep(this, new TDeleteDirectRelationsToLinesInQTree, "Rušení QTree vazeb na linie", tree,
              5);
      SetProgressText("OK.");
    }
  } catch (...) {
    delete tree;
    releaseWorkList(work);
    throw;
  }
  // The nodes not taken go with the tree; those taken stay with Output.
  delete tree;
  releaseWorkList(work);

  if (projection) {
    // Backwards, since freeing an element shifts those after it.
    for (int i = output->Count() - 1; i >= before; --i) {
      TNode* node = AsNode(output->At(i));
      if (!node) continue;
      const double x = node->GetNodeX(), y = node->GetNodeY();
      // The borders count as outside: with MaxX 10, a node at x 10 is freed, while one at 9.9
      // stays if the other limits hold.
      if (!(view.MinX < x && x < view.MaxX && view.MinY < y && y < view.MaxY))
        output->FreeElementIndex(i);
    }
  }
  FNodesCount = output->Count() - before;
}

// A missing input or layer returns before Output is touched, while an empty input still gets a
// new, empty Output.
void TFindLinesInNodesForEntity::DoIt() {
  auto* input = As<TEntity>(GetInput());
  TEntity* layer = FLinesEntity.Get();
  if (!input || !layer) return;
  auto* output = new TOwnerEntity;
  SetOutput(output);
  if (input->NoElements()) return;
  TToolProgressRun progressRun(this);
  StartProgress("Extrakce linií z uzlů ...", 0, input->Count());
  for (int i = 0; i < input->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    TNode* node = AsNode(input->At(i));
    if (!node) continue;
    TElement* line = node->FindElementClass(&TPolyLineElement::StaticClass());
    if (!line) continue;
    TElement* feature = line->FindClassWithOwnerInOwners(&TGeometryElement::StaticClass(), layer);
    // A line with both ends among the input nodes leads to its feature twice, hence the search
    // before adding.
    if (feature && output->IndexOf(feature) < 0) output->AddElement(feature);
  }
}

void RegisterBreakLineConnectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFindBreakLineConnections::StaticClass());
  RegisterElementClass(&TFindSingleNodesInQTree::StaticClass());
  RegisterElementClass(&TFindLinesInNodesForEntity::StaticClass());
}

} // namespace kuv
