// The nodes of a line network.
#include "geometry/line_connections.h"

#include "geometry/line_end_tree.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"

#include <memory>
#include <vector>

namespace kuv {

// Picks nodes out of a line network in stages that depend on one another: the lines under the
// input are read into a tree of their end points, nodes are put into that tree, and the node lists
// in it are searched. The matching nodes go to the entity given as Output, and the tree is
// destroyed when the search ends.
KUV_IMPLEMENT_CLASS(TFindBreakLineConnections, TTool, "t_LineConnections") {
  using T = TFindBreakLineConnections;
  b.Boolean<&T::GetAllNodes, &T::SetAllNodes>("AllNodes");
  b.Integer<&T::GetConnectionsNumber, &T::SetConnectionsNumber>("ConnectionsNumber");
}

namespace {

// Frees the line-end tree when the search ends, however it ends.
struct TTreeHolder {
  TElement* tree = nullptr;
  ~TTreeHolder() {
    if (tree) DestroyElement(tree);
  }
};

} // namespace

void TFindBreakLineConnections::DoIt() {
  auto* target = As<TEntity>(GetOutput());
  TElement* input = GetInput();
  // Cleared before the work starts and set again only as the last step, so an early return leaves
  // it nil.
  SetOutput(nullptr);
  if (!target || !input) return;
  TElementRef<TEntity> targetRef = target;
  TTreeHolder holder;
  {
    TReadLinesIntoQTree read;
    read.SetInput(input);
    read.DoIt();
    holder.tree = read.GetOutput();
  }
  auto* root = As<TSpaceLineBegEndCell>(holder.tree);
  if (!root) return;
  {
    TPutNodesIntoQTree nodes;
    nodes.SetInput(root);
    nodes.DoIt();
  }
  // The target is tested again because it may have gone while the tools ran.
  if (!targetRef) return;
  // The leaves, walked with a stack of their own; the nodes of each leaf's "NODES" list.
  std::vector<TSpaceLineBegEndCell*> cells{root};
  std::vector<TNode*> found;
  while (!cells.empty()) {
    TSpaceLineBegEndCell* cell = cells.back();
    cells.pop_back();
    for (int i = cell->Count() - 1; i >= 0; --i) {
      TElement* child = cell->At(i);
      if (auto* sub = As<TSpaceLineBegEndCell>(child)) {
        cells.push_back(sub);
        continue;
      }
      auto* list = As<TEntity>(child);
      if (!list || child->GetName() != "NODES") continue;
      for (int k = 0; k < list->Count(); ++k)
        if (TNode* node = AsNode(list->At(k)))
          if (FAllNodes || node->GetBranchCount() == FConnectionsNumber) found.push_back(node);
    }
  }
  // The tree still exists here: holder destroys it on leaving, after the picked nodes have the
  // target as an owner.
  for (TNode* node : found) targetRef->AddElement(node);
  SetOutput(targetRef);
}

void RegisterLineConnectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFindBreakLineConnections::StaticClass());
}

} // namespace kuv
