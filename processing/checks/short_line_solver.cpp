// The short-line solver.
#include "processing/checks/short_line_solver.h"

#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_end_tree.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <cmath>
#include <string>
#include <vector>

namespace kuv {

// Collapses a short line by moving one of its end nodes onto the other. DoIt empties the previous
// results, sorts the neighbouring lines into lists, builds a temporary topology from them and then
// moves the line ends. The choice travels between MakeNodes and Finish in the names of the two
// nodes, where "2" marks the one that moves. Finish needs the nodes and branches left by
// MakeNodes, and it clears the branch pointers when it is done. With Test set, DoIt stops after
// the choice, so the nodes can be inspected first.
KUV_IMPLEMENT_CLASS(TSolveShortLine, TSolveErrors, "ErrorSolvers") {
  using T = TSolveShortLine;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Object<TEntity, &T::GetBaseLines, &T::SetBaseLines>("BaseLines");
  b.Object<TBooleanTool, &T::GetLineTestTool, &T::SetLineTestTool>("LineTestTool");
  b.Boolean<&T::GetTestAll, &T::SetTestAll>("TestAll");
  b.Boolean<&T::GetBaseAdmin, &T::SetBaseAdmin>("BaseAdmin");
  b.Boolean<&T::GetSwap, &T::SetSwap>("Swap");
  b.Boolean<&T::GetTest, &T::SetTest>("Test");
}

namespace {

// The vertex of the branch's line next to the node.
bool neighbourVertex(TNodeBranch* branch, double& x, double& y) {
  TPolyLineElement* line = branch ? branch->GetLine() : nullptr;
  const int n = line ? line->GetCoordsCount() : 0;
  if (n < 2) return false;
  // A branch leaves the node from either end of its line, so the neighbour is the second vertex or
  // the last but one. For five vertices that is index 1 or 3.
  const int index = branch->GetLineBegin() ? 1 : n - 2;
  x = line->GetX(index);
  y = line->GetY(index);
  return true;
}

// The angle (0 to pi) at the node between the neighbouring vertices of two branches.
double angleBetween(TNode* node, TNodeBranch* a, TNodeBranch* b) {
  double ax, ay, bx, by;
  // Without a node or a usable vertex the answer is 0, which ranks as the sharpest angle in the
  // comparisons of MakeNodes.
  if (!node || !neighbourVertex(a, ax, ay) || !neighbourVertex(b, bx, by)) return 0;
  const double nx = node->GetNodeX(), ny = node->GetNodeY();
  ax -= nx;
  ay -= ny;
  bx -= nx;
  by -= ny;
  // The cross and dot products give the signed angle, and fabs drops the side. Vectors (1,0) and
  // (-1,0) give pi, a straight passage; (1,0) and (0,1) give pi/2.
  return std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
}

// Runs one topology step on the tree and frees it.
void runTopologyStep(TTool* owner, TTool* step, const char* text, TElement* tree) {
  owner->SetProgressText(text);
  step->SetName(text);
  step->SetNoProgress(true);
  step->SetInput(tree);
  RunAndFree(step);
}

} // namespace

void TSolveShortLine::SetLineTestTool(TBooleanTool* value) {
  // Setting the present tool again must do nothing, or it would be freed and then adopted.
  if (value == FLineTestTool.Get()) return;
  if (TBooleanTool* old = FLineTestTool) FreeElement(old);
  FLineTestTool = value;
  if (value) AddElement(value);
}

TPolyLineElement* TSolveShortLine::GetLine() const { return As<TPolyLineElement>(GetInput()); }

TPolyLineCollection* TSolveShortLine::collection(TElementRef<TPolyLineCollection>& field,
                                                 const char* name) {
  // Each list is made on first use, named and added as a child, so the accessors built on this can
  // be used without a null test.
  if (!field) {
    auto* made = new TPolyLineCollection;
    made->SetName(name);
    AddElement(made);
    field = made;
  }
  return field;
}

TPolyLineCollection* TSolveShortLine::GetBaseLin() { return collection(FBaseLin, "BaseLin"); }
TPolyLineCollection* TSolveShortLine::GetTestLin() { return collection(FTestLin, "TestLin"); }
TPolyLineCollection* TSolveShortLine::GetLin() { return collection(FLin, "Lin"); }
TPolyLineCollection* TSolveShortLine::GetGeomLines() { return collection(FGeomLines, "GeomLines"); }

TGeometryElementCollection* TSolveShortLine::GetNodes() {
  if (!FNodes) {
    auto* made = new TGeometryElementCollection;
    made->SetName("Nodes");
    AddElement(made);
    FNodes = made;
  }
  return FNodes;
}

void TSolveShortLine::DoIt() {
  TTool::DoIt();
  if (!GetLine()) return;
  // The order is fixed: FindLines adds to lists that must be empty, MakeNodes reads those lists,
  // and Finish reads the node names. MakeNodes may itself set Test, which is why the flag is
  // looked at only after it.
  ClearOutputs();
  FindLines();
  MakeNodes();
  if (!FTest) Finish();
}

void TSolveShortLine::ClearOutputs() {
  // The branches are plain pointers to children of the nodes, so they are cleared before the nodes
  // are freed below.
  FBranch1 = FBranch2 = nullptr;
  FNode1 = nullptr;
  FNode2 = nullptr;
  for (TRectEntity* list :
       std::vector<TRectEntity*>{GetBaseLin(), GetLin(), GetGeomLines(), GetNodes()}) {
    list->FreeAll();
    // The extent grows with each added element, so it is reset for the next search to start from
    // nothing.
    list->GetRect()->Reset();
  }
}

bool TSolveShortLine::passes(TElement* geometry) {
  TBooleanTool* test = FLineTestTool;
  if (!test) return true;
  test->SetInput(geometry);
  test->DoIt();
  return test->GetResult();
}

void TSolveShortLine::FindLines() {
  TPolyLineElement* line = GetLine();
  if (!line) return;
  double minX, minY, maxX, maxY;
  line->GetExtent(minX, minY, maxX, maxY);
  // The search region is the line's extent widened by 1 on each side, so an x range of 10 to 10.4
  // becomes 9 to 11.4.
  minX -= 1;
  minY -= 1;
  maxX += 1;
  maxY += 1;
  auto qualifies = [&](TGeometry* g) {
    return As<TPolyLineElement>(g) && g->IsOverRegion(minX, minY, maxX, maxY);
  };
  TPolyLineCollection* baseLin = GetBaseLin();
  TPolyLineCollection* testLin = GetTestLin();
  TPolyLineCollection* lin = GetLin();
  TPolyLineCollection* geomLines = GetGeomLines();
  // Base lines are sorted first, because the second loop recognises shared geometry by its
  // membership in the lists filled here.
  if (TEntity* base = FBaseLines) {
    for (int i = 0; i < base->Count(); ++i) {
      auto* feature = As<TGeometryElement>(base->At(i));
      TGeometry* g = feature ? feature->GetGeometry() : nullptr;
      if (!qualifies(g)) continue;
      (passes(g) ? baseLin : testLin)->AddAndUpdateRect(g);
      // The sorted lists hold geometries, while GeomLines holds the features that carry them,
      // which Finish needs for its clean-up.
      geomLines->AddAndUpdateRect(feature);
    }
  }
  if (TEntity* lines = FLines) {
    for (int i = 0; i < lines->Count(); ++i) {
      auto* feature = As<TGeometryElement>(lines->At(i));
      TGeometry* g = feature ? feature->GetGeometry() : nullptr;
      if (!g) continue;
      // Geometry already sorted as a base or test line keeps that role; only this further feature
      // of it is noted.
      if (g->IsMyOwner(baseLin) || g->IsMyOwner(testLin)) {
        geomLines->AddAndUpdateRect(feature);
        continue;
      }
      if (!qualifies(g)) continue;
      // Ordinary lines are put to the test tool only when TestAll is set and a tool exists;
      // otherwise they pass.
      const bool pass = !(FTestAll && FLineTestTool) || passes(g);
      (pass ? lin : testLin)->AddAndUpdateRect(g);
      geomLines->AddAndUpdateRect(feature);
    }
  }
}

int TSolveShortLine::mark(TNode* node, TNodeBranch* own) {
  // A node counts as free until a line at it says otherwise.
  node->SetName("1");
  int bases = 0;
  TPolyLineCollection* testLin = GetTestLin();
  TPolyLineCollection* baseLin = GetBaseLin();
  TNodeBranch* branch = own;
  for (int k = 0; k < node->GetBranchCount(); ++k) {
    // Starting from the short line's own branch, as many steps as there are branches go once round
    // the node and end with that branch itself.
    branch = node->GetNextBranchRight(branch);
    TPolyLineElement* line = branch ? branch->GetLine() : nullptr;
    if (!line) continue;
    if (line->IsMyOwner(testLin)) {
      // A test line outranks base lines and ends the walk, so the count returned may then be
      // incomplete. Such a node cannot be chosen, so its count is not used.
      node->SetName("3");
      break;
    }
    if (line->IsMyOwner(baseLin)) {
      node->SetName("0");
      ++bases;
    }
  }
  return bases;
}

double TSolveShortLine::straightness(TNode* node, TNodeBranch* own) {
  // MakeNodes asks for this at nodes with two branches, where the next branch is the only other
  // line.
  return angleBetween(node, own, node->GetNextBranchRight(own));
}

double TSolveShortLine::baseAngle(TNode* node, TNodeBranch* own) {
  TPolyLineCollection* baseLin = GetBaseLin();
  std::vector<TNodeBranch*> bases;
  TNodeBranch* branch = own;
  for (int k = 0; k < node->GetBranchCount() && bases.size() < 2; ++k) {
    branch = node->GetNextBranchRight(branch);
    if (branch && branch->GetLine() && branch->GetLine()->IsMyOwner(baseLin))
      bases.push_back(branch);
  }
  // With fewer than two base lines there is no angle to compare, and 0 is returned.
  return bases.size() == 2 ? angleBetween(node, bases[0], bases[1]) : 0;
}

void TSolveShortLine::MakeNodes() {
  TPolyLineElement* line = GetLine();
  if (!line) return;
  TPolyLineCollection* lists[] = {GetTestLin(), GetBaseLin(), GetLin()};
  // The reader takes a single input, so the three lists are gathered under one temporary parent.
  auto* work = new TRectEntity;
  for (TPolyLineCollection* list : lists) work->AddAndUpdateRect(list);
  TElement* tree = nullptr;
  auto release = [&] {
    DestroyElement(tree);
    // The lists belong to this tool, so they are taken out of the temporary parent before it is
    // destroyed. Removing from the end keeps the remaining indices valid.
    for (int i = work->Count() - 1; i >= 0; --i) work->RemoveElementIndex(i);
    DestroyElement(work);
  };
  try {
    SetProgressText("Načítání linií do QTREE");
    auto* reader = new TReadLinesIntoQTree;
    reader->SetName("Načítání linií do QTREE");
    reader->SetNoProgress(true);
    reader->SetInput(work);
    // The reader is not run through runTopologyStep because its output must be fetched before it
    // is destroyed.
    try {
      reader->DoIt();
    } catch (...) {
      DestroyElement(reader);
      throw;
    }
    tree = reader->GetOutput();
    DestroyElement(reader);
    if (tree) {
      runTopologyStep(this, new TPutNodesIntoQTree, "Vytváření uzlů v QTREE", tree);
      auto* connector = new TNodesConector;
      connector->SetJoinDifferentLines(false);
      // Nodes joining just two lines are kept, since an end of the short line may be one and the
      // choice below compares such nodes.
      connector->SetDeletePseudoNodes(false);
      connector->SetMaxCoordsCount(200);
      runTopologyStep(this, connector, "Zapojování uzlů v QTree", tree);
      runTopologyStep(this, new TDeleteDirectRelationsToLinesInQTree, "Rušení QTree vazeb na linie",
                      tree);
    }
    TNode* node1 = nullptr;
    TNode* node2 = nullptr;
    GetNodeOfLineEnd(line, true, node1, FBranch1);
    GetNodeOfLineEnd(line, false, node2, FBranch2);
    FNode1 = node1;
    FNode2 = node2;
    // The end nodes are placed in Nodes before release destroys the tree, and a node shared by
    // both ends is added once.
    if (node1) GetNodes()->AddElement(node1);
    if (node2 && node2 != node1) GetNodes()->AddElement(node2);
  } catch (...) {
    release();
    throw;
  }
  release();

  TNode* node1 = FNode1;
  TNode* node2 = FNode2;
  // A line closed on itself has one node: there is nothing to collapse.
  if (!node1 || !node2 || node1 == node2) {
    FSwap = false;
    return;
  }
  const int base1 = mark(node1, FBranch1);
  const int base2 = mark(node2, FBranch2);
  auto is = [](TNode* node, const char* name) { return node->GetName() == name; };
  if (is(node1, "3") && is(node2, "3")) {
    FSwap = false;
    return;
  }
  // Base nodes become free here, but base1 and base2 keep their counts, so the choice can still
  // prefer the node with fewer base lines.
  if (FBaseAdmin) {
    if (is(node1, "0")) node1->SetName("1");
    if (is(node2, "0")) node2->SetName("1");
  }
  TNode* chosen = nullptr;
  // A node must be "1" to be chosen, and a single free node is taken at once. If both are free,
  // the node with fewer branches or base lines moves, and ties keep node1. Without base lines,
  // branch counts of 4 and 3 choose node2.
  if (!(is(node1, "0") && is(node2, "0"))) {
    if (is(node1, "1")) chosen = node1;
    if (is(node2, "1")) {
      if (!chosen) {
        chosen = node2;
      } else if (base1 == 0 && base2 == 0) {
        // With two branches at each node, the one where the line runs on straighter moves, as that
        // bends the neighbouring line less.
        if (node2->GetBranchCount() < node1->GetBranchCount())
          chosen = node2;
        else if (node1->GetBranchCount() == 2 && node2->GetBranchCount() == 2 &&
                 straightness(node2, FBranch2) > straightness(node1, FBranch1))
          chosen = node2;
      } else if (base2 < base1) {
        chosen = node2;
      } else if (base1 == 2 && base2 == 2 &&
                 baseAngle(node2, FBranch2) > baseAngle(node1, FBranch1)) {
        chosen = node2;
      }
    }
  }
  if (!chosen) {
    FSwap = false;
    return;
  }
  chosen->SetName("2");
  if (FSwap) {
    TNode* other = chosen == node1 ? node2 : node1;
    // Swapping is possible only if the other node is free too. Otherwise the user is told, and
    // setting Test makes DoIt leave out Finish.
    if (is(other, "1")) {
      other->SetName("2");
      chosen->SetName("1");
    } else {
      UI().ShowMessage("Nelze změnit pohyblivý uzel!");
      FSwap = false;
      FTest = true;
    }
  }
}

void TSolveShortLine::Finish() {
  TNode* node1 = FNode1;
  TNode* node2 = FNode2;
  const bool first = node1 && node1->GetName() == "2";
  const bool second = node2 && node2->GetName() == "2";
  if (!first && !second) {
    UI().ShowMessage("Nelze řešit automaticky!");
    return;
  }
  TNode* moving = first ? node1 : node2;
  TNode* target = first ? node2 : node1;
  TNodeBranch* movingBranch = first ? FBranch1 : FBranch2;
  TNodeBranch* targetBranch = first ? FBranch2 : FBranch1;
  // The target position is copied to every line end, so the moved ends coincide with it exactly.
  const double tx = target->GetNodeX(), ty = target->GetNodeY();
  TNodeBranch* branch = movingBranch;
  for (int k = 0; k < moving->GetBranchCount(); ++k) {
    branch = moving->GetNextBranchRight(branch);
    TPolyLineElement* line = branch ? branch->GetLine() : nullptr;
    const int n = line ? line->GetCoordsCount() : 0;
    if (n == 0) continue;
    // Only the vertex at the moving node changes: the first, or the last of n, such as index 4 of
    // five. The walk includes the short line's own branch, so its two ends meet.
    const int index = branch->GetLineBegin() ? 0 : n - 1;
    line->SetX(index, tx);
    line->SetY(index, ty);
    line->RecalculateRect();
    line->CalculateLabelProps();
  }
  for (TPolyLineCollection* list : {GetLin(), GetBaseLin()}) {
    // Repeated entries are removed first, keeping the earliest, so that a line destroyed below is
    // not met again through a second entry.
    for (int i = list->Count() - 1; i >= 0; --i)
      if (list->IndexOf(list->At(i)) < i) list->RemoveElementIndex(i);
    for (int i = list->Count() - 1; i >= 0; --i) {
      // Destroying a line may shorten the list by more than one entry, so the index is tested
      // again.
      if (i >= list->Count()) continue;
      auto* line = As<TPolyLineElement>(list->At(i));
      // An exact zero works because the coordinates were copied, not computed. A line with other
      // vertices between its ends keeps its length and stays.
      if (line && line->GetLength() == 0) DestroyElement(line);
    }
  }
  {
    TClearLines cleaner;
    cleaner.SetInput(GetGeomLines());
    cleaner.DoIt();
  }
  // The clean-up above may have removed a node, so the references are read again instead of the
  // plain pointers taken at the start. The short line's branch is freed only while its node still
  // exists.
  if (FNode2 && FNode1) {
    target = first ? FNode2.Get() : FNode1.Get();
    if (target && targetBranch) target->FreeBranch(targetBranch);
  }
  if (TNode* gone = first ? FNode1.Get() : FNode2.Get()) DestroyElement(gone);
  // One branch has been freed and the other belonged to the destroyed node, so neither pointer may
  // be kept.
  FBranch1 = FBranch2 = nullptr;
  TPolyLineCollection* geomLines = GetGeomLines();
  for (int i = geomLines->Count() - 1; i >= 0; --i) {
    if (i >= geomLines->Count()) continue;
    auto* feature = As<TGeometryElement>(geomLines->At(i));
    // Features whose geometry went with the collapsed lines are removed last, once the geometry
    // clean-up has finished.
    if (feature && !feature->GetGeometry()) DestroyElement(feature);
  }
}

void RegisterShortLineSolverClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSolveShortLine::StaticClass());
}

} // namespace kuv
