// The network nodes of a set of lines.
#include "processing/network/break_line_connections.h"

#include "geometry/line_end_tree.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "model/tools.h"

#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(TFindBreakLineConnections, TTool, "Topology") {
  using T = TFindBreakLineConnections;
  b.Boolean<&T::GetAllNodes, &T::SetAllNodes>("AllNodes");
  b.Integer<&T::GetConnectionsNumber, &T::SetConnectionsNumber>("ConnectionsNumber");
}

namespace {

// Runs a tool of one step on the tree and frees it, also when it fails.
void runOnTree(TTool* tool, TElement* tree) {
  tool->SetNoProgress(true);
  tool->SetInput(tree);
  RunAndFree(tool);
}

} // namespace

void TFindBreakLineConnections::DoIt() {
  FNodesCount = 0;
  auto* input = As<TEntity>(GetInput());
  auto* output = As<TEntity>(GetOutput());
  if (!input || !output) return;
  SetProgressText("Hledání uzlů linií...");
  auto* reader = new TReadLinesIntoQTree;
  reader->SetNoProgress(true);
  reader->SetInput(input);
  try {
    reader->DoIt();
  } catch (...) {
    delete reader;
    throw;
  }
  auto* tree = As<TSpaceLineBegEndCell>(reader->GetOutput());
  delete reader;
  if (!tree) return;
  try {
    runOnTree(new TPutNodesIntoQTree, tree);
    runOnTree(new TDeleteDirectRelationsToLinesInQTree, tree);
    SetProgressText("Sběr uzlů...");
    // The cells of the tree, walked with a list of our own: a deep tree costs no stack.
    std::vector<TSpaceLineBegEndCell*> cells{tree};
    while (!cells.empty()) {
      TSpaceLineBegEndCell* cell = cells.back();
      cells.pop_back();
      for (int i = cell->Count() - 1; i >= 0; --i) {
        TElement* child = cell->At(i);
        if (auto* sub = As<TSpaceLineBegEndCell>(child)) {
          cells.push_back(sub);
          continue;
        }
        auto* nodes = As<TEntity>(child);
        if (!nodes || As<TRectEntity>(child) || child->GetName() != "NODES") continue;
        for (TElement* e : nodes->Elements()) {
          TNode* node = AsNode(e);
          if (!node) continue;
          if (!FAllNodes && node->GetBranchCount() != FConnectionsNumber) continue;
          output->AddElement(node);
          ++FNodesCount;
        }
      }
    }
  } catch (...) {
    delete tree;
    throw;
  }
  // The nodes not taken go with the tree; those taken stay with Output.
  delete tree;
  SetProgressText("OK.");
}

void RegisterBreakLineConnectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFindBreakLineConnections::StaticClass());
}

} // namespace kuv
