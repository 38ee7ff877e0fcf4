// Topology tools: nodes from the line-end tree, node connection and pseudo-node joining, removal
// of dangling lines, and areas built by walking faces.
#include "geometry/topology_tools.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kuv {

namespace {

// Line ends closer than this on both axes meet at one node.
constexpr double kNodeTolerance = 0.0001;

// Faces whose area is not above this are not built.
constexpr double kMinFaceArea = 0.001;

// Null until SetAreaLabelPlacer is called. TCreateAreaForBranch::DoIt reads it through the getter
// each time and skips label placement while it is null, so areas can be built without a placer.
TAreaLabelPlacer* areaLabelPlacer = nullptr;

TOwnerEntity* leafNodes(TSpaceLineBegEndCell* leaf) {
  // The first match in child order wins. A TRectEntity is passed over even when it bears the name,
  // and callers treat a null result as a leaf that has no nodes yet.
  for (TElement* child : leaf->Elements())
    if (auto* nodes = As<TOwnerEntity>(child);
        nodes && !As<TRectEntity>(child) && child->GetName() == "NODES")
      return nodes;
  return nullptr;
}

// The tolerance is a square, not a circle: offsets of 0.00009 on both axes still match, although
// the points lie about 0.00013 apart.
bool sameNodePoint(TNode* node, double x, double y) {
  return std::fabs(node->GetNodeX() - x) < kNodeTolerance &&
         std::fabs(node->GetNodeY() - y) < kNodeTolerance;
}

// The leaves whose square meets the box (closed test), in walk order.
void leavesOverBox(TSpaceLineBegEndCell* root, double minX, double minY, double maxX, double maxY,
                   std::vector<TSpaceLineBegEndCell*>& leaves) {
  // An explicit stack replaces recursion. Only cells whose quarter can meet the box are pushed, so
  // a small box reaches few leaves, while an infinite one reaches them all.
  std::vector<TSpaceLineBegEndCell*> stack{root};
  while (!stack.empty()) {
    TSpaceLineBegEndCell* cell = stack.back();
    stack.pop_back();
    if (cell->GetLast()) {
      leaves.push_back(cell);
      continue;
    }
    // Ends outside the root lie in the outermost cells: the choice follows
    // the half point as filing does.
    const bool left = minX < cell->HalfX(), right = !(maxX < cell->HalfX());
    const bool lower = minY < cell->HalfY(), upper = !(maxY < cell->HalfY());
    // A box from 4 to 6 around a half point of 5 takes both sides. With maxX equal to the half
    // point the right side is still taken, but with minX equal to it the left side is not.
    const bool take[4] = {left && lower, left && upper, right && lower, right && upper};
    // Pushing from 3 down to 0 makes the stack yield sub-cell 0 first. The order matters to
    // mergeNodesAcrossLeaves, where the node met first is the one that survives.
    for (int i = 3; i >= 0; --i)
      if (take[i])
        if (TSpaceLineBegEndCell* sub = cell->SubCell(i)) stack.push_back(sub);
  }
}

// Hands every line end of `from` to `into` and frees `from`.
void mergeNode(TNode* from, TNode* into) {
  // The ends are copied out before `into` changes. A branch whose line is gone has nothing to hand
  // over, and AddLine gives back the existing branch if `into` already has that line end. `from`
  // is freed last, so each line handed over stays held by a node throughout.
  std::vector<std::pair<TPolyLineElement*, bool>> ends;
  for (int i = 0; i < from->GetBranchCount(); ++i)
    if (TNodeBranch* branch = from->Branch(i); branch && branch->GetLine())
      ends.emplace_back(branch->GetLine(), branch->GetLineBegin());
  for (auto [line, begin] : ends) into->AddLine(line, begin);
  delete from;
}

// Merges the nodes of different leaves that lie within the node tolerance of
// each other into the node met first in walk order.
void mergeNodesAcrossLeaves(TSpaceLineBegEndCell* root) {
  std::vector<TSpaceLineBegEndCell*> leaves;
  const double huge = std::numeric_limits<double>::infinity();
  leavesOverBox(root, -huge, -huge, huge, huge, leaves);
  // Within one leaf fileEnds has already matched the ends against each other, so a single leaf
  // leaves nothing to merge.
  if (leaves.size() < 2) return;
  std::vector<TSpaceLineBegEndCell*> near;
  for (TSpaceLineBegEndCell* leaf : leaves) {
    TOwnerEntity* nodes = leafNodes(leaf);
    if (!nodes) continue;
    double minX, minY, maxX, maxY;
    leaf->GetExtent(minX, minY, maxX, maxY);
    for (int i = 0; i < nodes->Count(); ++i) {
      auto* node = AsNode(nodes->At(i));
      if (!node) continue;
      const double x = node->GetNodeX(), y = node->GetNodeY();
      // A node at least the tolerance inside all four borders can't have a partner in another
      // leaf, which spares most lookups. In a leaf spanning 0 to 10, x = 9.99995 is only 0.00005
      // from the border and is looked up. A node outside the leaf's extent gives a negative
      // difference and is looked up too.
      if (x - minX >= kNodeTolerance && maxX - x >= kNodeTolerance && y - minY >= kNodeTolerance &&
          maxY - y >= kNodeTolerance)
        continue;
      near.clear();
      leavesOverBox(root, x - kNodeTolerance, y - kNodeTolerance, x + kNodeTolerance,
                    y + kNodeTolerance, near);
      for (TSpaceLineBegEndCell* other : near) {
        if (other == leaf) continue;
        TOwnerEntity* otherNodes = leafNodes(other);
        if (!otherNodes) continue;
        // Runs backwards because mergeNode frees the candidate, which then drops out of this list.
        // The outer index stays valid, since the leaf's own list is skipped above and only other
        // leaves lose nodes.
        for (int j = otherNodes->Count() - 1; j >= 0; --j) {
          auto* candidate = AsNode(otherNodes->At(j));
          if (candidate && candidate != node && sameNodePoint(candidate, x, y))
            mergeNode(candidate, node);
        }
      }
    }
  }
}

} // namespace

void SetAreaLabelPlacer(TAreaLabelPlacer* placer) { areaLabelPlacer = placer; }
TAreaLabelPlacer* GetAreaLabelPlacer() { return areaLabelPlacer; }

// --- TPutLinesIntoNodes --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPutLinesIntoNodes, TProchazecLinii, "Topology") {}

// `nodes` is passed by reference so that an entity created while filing the begins is found again
// when DoIt files the ends. It is created only for the first usable line, so a leaf without one
// gets no empty entity.
void TPutLinesIntoNodes::fileEnds(TSpaceLineBegEndCell* leaf, TEntity* list, bool begin,
                                  TEntity*& nodes) {
  // The leaf's nodes with their points side by side, in the list's order, so
  // that each end is matched without visiting the nodes themselves.
  struct TKnownNode {
    double x, y;
    TNode* node;
  };
  std::vector<TKnownNode> known;
  if (nodes)
    for (TElement* child : nodes->Elements())
      if (TNode* node = AsNode(child)) known.push_back({node->GetNodeX(), node->GetNodeY(), node});
  for (int i = 0; i < list->Count(); ++i) {
    auto* line = As<TPolyLineElement>(list->At(i));
    // A line without coordinates has no end position to match.
    if (!line || line->GetCoordsCount() < 1) continue;
    ProcessMessages();
    if (!nodes) {
      nodes = new TOwnerEntity;
      nodes->SetName("NODES");
      leaf->AddElement(nodes);
    }
    double x, y;
    // Index 0 counts from the chosen end, so this is the first vertex when `begin` is true and the
    // last one otherwise.
    line->GetOrientedCoord(0, begin, x, y);
    TNode* node = nullptr;
    // Ends are compared with the node's own point, which its first end fixed, and not with one
    // another. With x at 0, 0.00008 and 0.00016, the second end joins the first node, while the
    // third is too far from 0 and gets a node of its own.
    for (const TKnownNode& k : known)
      if (std::fabs(k.x - x) < kNodeTolerance && std::fabs(k.y - y) < kNodeTolerance) {
        node = k.node;
        break;
      }
    const bool made = !node;
    if (made) {
      node = new TNode;
      nodes->AddElement(node);
    }
    node->AddLine(line, begin);
    // Must follow AddLine: a new node has no position until its first line end sets it.
    if (made) known.push_back({node->GetNodeX(), node->GetNodeY(), node});
    line->SetIsDone(true);
    // Counts ends, not lines: a line with both ends in this leaf adds two.
    ++FLineCount;
  }
}

void TPutLinesIntoNodes::DoIt() {
  auto* leaf = As<TSpaceLineBegEndCell>(GetInput());
  if (!leaf) return;
  // Nodes the leaf already has are carried into both passes, so new ends join them instead of
  // starting a second list.
  TEntity* nodes = leafNodes(leaf);
  if (TPolyLineString* begins = leaf->Begins()) fileEnds(leaf, begins, true, nodes);
  if (TPolyLineString* ends = leaf->Ends()) fileEnds(leaf, ends, false, nodes);
}

// --- TPutNodesIntoQTree --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPutNodesIntoQTree, TProchazecListuQTreeGauge, "Topology") {}

void TPutNodesIntoQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  auto* tool = new TPutLinesIntoNodes;
  tool->SetInput(leaf);
  try {
    tool->DoIt();
  } catch (...) {
    delete tool;
    throw;
  }
  delete tool;
}

void TPutNodesIntoQTree::DoIt() {
  // The walk has to finish first, because merging compares leaves with their neighbours and needs
  // the nodes of both sides in place.
  TProchazecListuQTreeGauge::DoIt();
  if (auto* root = As<TSpaceLineBegEndCell>(GetInput())) mergeNodesAcrossLeaves(root);
}

// --- TNodeConector -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNodeConector, TTool, "Topology") {
  using T = TNodeConector;
  b.Boolean<&T::GetJoinDifferentLines, &T::SetJoinDifferentLines>("JoinDifferentLines");
  b.Boolean<&T::GetDeletePseudoNode, &T::SetDeletePseudoNode>("DeletePseudoNode");
  b.Integer<&T::GetMaxCoordsCount, &T::SetMaxCoordsCount>("MaxCoordsCount");
}

namespace {

// A line without the property counts as 0, so it may be joined to a line whose value is 0.
int32_t druhOf(TElement* line) {
  return line->HasPropertyByName("Druh") ? line->GetPropertyLongIntByName("Druh") : 0;
}

} // namespace

// Line A survives and takes over line B's vertices. The node itself is left for the caller to
// free, and every refusal happens before anything is changed.
bool TNodeConector::JoinAtPseudoNode(TNode* node) {
  if (!node || node->GetBranchCount() != 2) return false;
  TNodeBranch* a = node->Branch(0);
  TNodeBranch* b = node->Branch(1);
  TPolyLineElement* la = a->GetLine();
  TPolyLineElement* lb = b->GetLine();
  if (!la || !lb) return false;
  const int countA = la->GetCoordsCount(), countB = lb->GetCoordsCount();
  // The vertex at the node is shared and counted once: lines of 5 and 4 vertices make one of 8. A
  // limit of 0 or less means no limit.
  if (FMaxCoordsCount > 0 && countA + countB - 1 > FMaxCoordsCount) return false;
  TNode* na = nullptr;
  TNodeBranch* fa = nullptr;
  // Both far ends are looked up now, because the search goes through the lines, and B's line is
  // freed below.
  a->GiveLineSecondNodeBranch(na, fa);
  TNode* nb = nullptr;
  TNodeBranch* fb = nullptr;
  b->GiveLineSecondNodeBranch(nb, fb);
  // Both branches belong to one closed line here, so joining would feed the line its own vertices.
  if (fb == a || la == lb) return false;
  if (!FJoinDifferentLines && druhOf(la) != druhOf(lb)) return false;

  const bool aBegin = a->GetLineBegin();
  const bool bBegin = b->GetLineBegin();
  // Vertex 0 is B's copy of the node's point and is left out. The others are taken walking away
  // from the node. If A begins at the node, each goes to the front: N,P,Q joined with N,R,S
  // becomes R,N,P,Q and then S,R,N,P,Q. If A ends at the node, they are appended.
  for (int i = 1; i < countB; ++i) {
    T2DCoordinate* vertex = lb->GetOrientedCoordElement(i, bBegin);
    if (!vertex) continue;
    if (aBegin)
      la->InsertElement(0, vertex);
    else
      la->AddElement(vertex);
  }
  // The vertices moved are held by LA now; LB's own vertex at the node and
  // LB itself go (LB leaves every owner as it is freed).
  delete lb;
  la->RecalculateRect();
  la->CalculateLabelProps();

  // A's end that lay at this node now lies at B's far node, still on the same side (`aBegin`). The
  // branch of the freed line there is replaced by one for A, and the two remaining branches are
  // pointed at each other's nodes.
  if (nb && fb) {
    nb->FreeBranch(fb);
    if (TNodeBranch* arrived = nb->AddLine(la, aBegin)) arrived->SetNode(na);
  }
  if (na && fa) fa->SetNode(nb);
  return true;
}

void TNodeConector::DoIt() {
  auto* node = AsNode(GetInput());
  if (!node) return;
  // A refused join falls through to plain connecting below. After a successful one the input node
  // is freed, and callers must not touch it again.
  if (FDeletePseudoNode && node->GetBranchCount() == 2 && JoinAtPseudoNode(node)) {
    delete node;
    return;
  }
  for (int i = 0; i < node->GetBranchCount(); ++i) {
    TNodeBranch* branch = node->Branch(i);
    // A branch's Node is the node at the far end of its line. Both directions are set in one step
    // below, so a branch already reached from the other side is skipped.
    if (branch->GetNode()) continue;
    TNode* other = nullptr;
    TNodeBranch* otherBranch = nullptr;
    branch->GiveLineSecondNodeBranch(other, otherBranch);
    branch->SetNode(other);
    if (otherBranch) otherBranch->SetNode(node);
  }
}

// --- TNodesConector ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNodesConector, TProchazecListuQTreeGauge, "Topology") {
  using T = TNodesConector;
  b.Boolean<&T::GetJoinDifferentLines, &T::SetJoinDifferentLines>("JoinDifferentLines");
  b.Boolean<&T::GetDeletePseudoNodes, &T::SetDeletePseudoNodes>("DeletePseudoNodes");
  b.Integer<&T::GetMaxCoordsCount, &T::SetMaxCoordsCount>("MaxCoordsCount");
}

void TNodesConector::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  TOwnerEntity* nodes = leafNodes(leaf);
  if (!nodes) return;
  auto* connector = new TNodeConector;
  connector->SetJoinDifferentLines(FJoinDifferentLines);
  connector->SetDeletePseudoNode(FDeletePseudoNodes);
  connector->SetMaxCoordsCount(FMaxCoordsCount);
  try {
    int i = 0;
    while (i < nodes->Count()) {
      // Joining can free the node, and the next one then slides into index i. The index moves on
      // only when the count is unchanged, otherwise a node would be skipped.
      const int before = nodes->Count();
      if (auto* node = AsNode(nodes->At(i))) {
        connector->SetInput(node);
        connector->DoIt();
        connector->SetInput(nullptr);
      }
      if (nodes->Count() == before) ++i;
    }
  } catch (...) {
    delete connector;
    throw;
  }
  delete connector;
}

// --- TDeleteDirectRelationsToLinesInQTree --------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDeleteDirectRelationsToLinesInQTree, TProchazecListuQTreeGauge, "Topology") {}

void TDeleteDirectRelationsToLinesInQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  leaf->FreeLineLists();
}

// --- TRemoveSingleLinesInQTree -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRemoveSingleLinesInQTree, TProchazecListuQTreeGauge, "Topology") {}

void TRemoveSingleLinesInQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  TOwnerEntity* nodes = leafNodes(leaf);
  // FSingles is set only while DoIt runs. The walk merely lists nodes and frees none, so the
  // leaves stay unchanged until it is over.
  if (!nodes || !FSingles) return;
  for (int i = nodes->Count() - 1; i >= 0; --i)
    if (auto* node = AsNode(nodes->At(i)); node && node->GetBranchCount() == 1)
      FSingles->AddElement(node);
}

void TRemoveSingleLinesInQTree::DoIt() {
  // The walk lists the nodes with a single branch; then each goes with the
  // branch at its line's other end, and a node left with a single branch
  // joins the queue. A node enters the queue once: when it first has one
  // branch (counts only drop), so it is freed only where it is taken.
  auto* singles = new TQuickEntity;
  FSingles = singles;
  try {
    TProchazecListuQTreeGauge::DoIt();
    // Count is read anew each time because the loop appends to the list. In a chain A-B-C with C
    // on a ring, A goes first, B drops from 2 branches to 1 and is queued, then C drops from 3 to
    // 2 and stays.
    for (int i = 0; i < singles->Count(); ++i) {
      auto* node = static_cast<TNode*>(singles->At(i));
      for (int j = node->GetBranchCount() - 1; j >= 0; --j) {
        TNodeBranch* branch = node->Branch(j);
        if (!branch->GetLine()) continue;
        TNode* other = nullptr;
        TNodeBranch* otherBranch = nullptr;
        branch->GiveLineSecondNodeBranch(other, otherBranch);
        if (!other || !otherBranch) continue;
        other->FreeBranch(otherBranch);
        // Testing for exactly 1 prevents a second entry. For a lone line A-B both nodes are listed
        // by the walk; handling A takes B to 0, so B isn't appended again and is freed at its own
        // turn.
        if (other->GetBranchCount() == 1) singles->AddElement(other);
      }
      delete node;
    }
  } catch (...) {
    FSingles = nullptr;
    singles->Clear();
    delete singles;
    throw;
  }
  FSingles = nullptr;
  singles->Clear();
  delete singles;
}

// --- TCreateAreaForBranch ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateAreaForBranch, TTool, "Topology") {
  b.Float<&TCreateAreaForBranch::GetAreaValue, nullptr>("AreaValue").Stored(false);
}

void TCreateAreaForBranch::DoIt() {
  // Cleared first so that every early return leaves no area from an earlier run.
  SetOutput(nullptr);
  auto* start = As<TNodeBranch>(GetInput());
  // Skips a branch whose face is already built or was found irregular, and one that TNodeConector
  // has not connected to a far node, as the face can't be followed there.
  if (!start || !start->GetLine() || !start->GetNode() || start->GetRightArea() ||
      start->GetNotRegularArea())
    return;
  TPolyLineAreaElement* area = nullptr;
  try {
    bool okej = false;
    int32_t branchCount = 0;
    FAreaValue = 0;
    start->GiveRightAreaPropertyAndSet(FAreaValue, okej, branchCount, true);
    // Written as a negated comparison so that a NaN sum is refused as well. Marks left on the
    // branches of a refused face are not taken back here, so the test above passes over them
    // later.
    if (!okej || !(std::fabs(FAreaValue) > kMinFaceArea)) return;
    const bool outer = FAreaValue < 0;
    // The build below walks the same branches in the same order, so the sum
    // just measured is the one it would add up again.
    const double measured = FAreaValue;
    start->SetNotRegularArea(false);
    TPolyLineElement* startLine = start->GetLine();
    TNode* node = nullptr;
    TNodeBranch* current = start->GetNextNodeBranchRight(node);
    if (!current) return;
    area = new TPolyLineAreaElement;
    // The origin flag and the line share one index: entry k tells whether line k is walked from
    // its begin.
    area->SetOrigin(0, start->GetLineBegin());
    area->AddAndUpdateRect(startLine);
    if (outer) {
      start->SetRightArea(nullptr);
      area->SetIsHole(true);
    } else {
      start->SetRightArea(area);
    }
    // The walk just measured the face: it has branchCount branches, so the
    // build takes that many lines at most.
    int32_t added = 1;
    while (current != start) {
      // Keeps the loop finite: if the face no longer closes after the measured number of branches,
      // the build is given up instead of circling.
      if (added >= branchCount) throw std::runtime_error("face changed while built");
      current->SetNotRegularArea(false);
      current->SetRightArea(area);
      area->SetOrigin(added, current->GetLineBegin());
      TPolyLineElement* line = current->GetLine();
      if (!line) throw std::runtime_error("branch without line");
      area->AddAndUpdateRect(line);
      ++added;
      current = current->GetNextNodeBranchRight(node);
      if (!current) throw std::runtime_error("face not closed");
      ProcessMessages();
    }
    FAreaValue = measured;
    if (std::fabs(FAreaValue) > kMinFaceArea) {
      if (FAreaValue > 0) {
        if (TAreaLabelPlacer* placer = GetAreaLabelPlacer()) placer->PlaceLabelPoint(area);
      } else {
        area->SetIsHole(true);
      }
      // The sign only told a bounded face from an outer one; the stored area is the absolute
      // value.
      area->SetFixedArea(std::fabs(FAreaValue));
      SetOutput(area);
    } else {
      delete area;
    }
  } catch (const std::exception&) {
    // A standard exception ends here as "no area" instead of stopping the whole walk. Branches
    // that already point to the half-built area read nil once it is freed, as their references go
    // by handle.
    delete area;
    SetOutput(nullptr);
  }
}

// --- TCreateAreasForQTree ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateAreasForQTree, TProchazecListuQTreeGauge, "Topology") {}

void TCreateAreasForQTree::DoIt() {
  if (!As<TOwnerEntity>(GetInput())) return;
  FAreas = new TRectEntityQTree;
  FAreasCount = 0;
  // The areas need an owner between being built and entering the tree. If the walk throws, FHeld
  // and the tree are both freed and Output is not set.
  FHeld = new TEntity;
  try {
    TProchazecListuQTreeGauge::DoIt();
    // Filled at once: the same cells and leaves as adding the areas one by one.
    std::vector<TElement*> made(FHeld->Elements().begin(), FHeld->Elements().end());
    FAreas->ExtendAll(made.data(), made.size());
  } catch (...) {
    delete FAreas;
    FAreas = nullptr;
    delete FHeld;
    FHeld = nullptr;
    throw;
  }
  // The tree holds every area now.
  delete FHeld;
  FHeld = nullptr;
  SetOutput(FAreas);
  FAreas = nullptr;
}

void TCreateAreasForQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  TOwnerEntity* nodes = leafNodes(leaf);
  if (!nodes) return;
  auto* tool = new TCreateAreaForBranch;
  try {
    for (int i = 0; i < nodes->Count(); ++i) {
      auto* node = AsNode(nodes->At(i));
      if (!node) continue;
      for (int j = 0; j < node->GetBranchCount(); ++j) {
        TNodeBranch* branch = node->Branch(j);
        // A face is built from the first of its branches met; its other branches then carry the
        // area and are skipped here, so the face isn't built again from each of them.
        if (!branch->GetLine() || branch->GetRightArea() || branch->GetNotRegularArea()) continue;
        tool->SetInput(branch);
        tool->DoIt();
        ProcessMessages();
        auto* area = As<TAreaElement>(tool->GetOutput());
        // Detached from the tool before FHeld takes it, since the tool is reused for the next
        // branch and freed at the end.
        tool->SetOutput(nullptr);
        if (!area) continue;
        ++FAreasCount;
        FHeld->AddElement(area);
      }
    }
  } catch (...) {
    delete tool;
    throw;
  }
  delete tool;
}

void RegisterTopologyToolClasses() {
  // Makes repeated calls harmless: the classes are registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TProchazecListuQTree::StaticClass());
  RegisterElementClass(&TPutLinesIntoNodes::StaticClass());
  RegisterElementClass(&TPutNodesIntoQTree::StaticClass());
  RegisterElementClass(&TNodesConector::StaticClass());
  RegisterElementClass(&TDeleteDirectRelationsToLinesInQTree::StaticClass());
  RegisterElementClass(&TCreateAreaForBranch::StaticClass());
  RegisterElementClass(&TCreateAreasForQTree::StaticClass());
}

} // namespace kuv
