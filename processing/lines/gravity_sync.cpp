// Fitting a line layer to a fixed one by a capture distance.
#include "processing/lines/gravity_sync.h"

#include "editing/snapping.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/quad_tree_query.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "network/break_line_connections.h"
#include "network/singularities.h"
#include "platform/application.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kuv {

// Fits the lines of one layer to a fixed layer within the distance FGravity. DoIt cuts both layers
// at singularities, pairs their nodes in a trial pass, cuts each layer at the unpaired nodes of
// the other, and rebuilds the nodes. A second pass then moves the nodes and joins matching lines
// in THBridge objects, A1 being the fixed line and A2 the moving one. Lines matched at both ends
// are solved during that pass, and the bridges still open are solved in part afterwards. The node
// lists, the node tree and the solved lists are shared state, so the order of these steps matters.
KUV_IMPLEMENT_CLASS(THBridge, TOwnerEntity, "t_Gravity") {
  using T = THBridge;
  b.Object<TElement, &T::GetA1, &T::SetA1>("A1");
  b.Object<TElement, &T::GetA2, &T::SetA2>("A2");
  b.Boolean<&T::GetA1b, &T::SetA1b>("A1b");
  b.Boolean<&T::GetA2b, &T::SetA2b>("A2b");
  b.Boolean<&T::GetSameDirection, &T::SetSameDirection>("SameDirection");
  b.Boolean<&T::GetDone, &T::SetDone>("Done");
  b.Integer<&T::GetA1Index, &T::SetA1Index>("A1Index");
  b.Integer<&T::GetA1Index1, &T::SetA1Index1>("A1Index1");
  b.Integer<&T::GetA2Index, &T::SetA2Index>("A2Index");
  b.Integer<&T::GetA2Index1, &T::SetA2Index1>("A2Index1");
}

KUV_IMPLEMENT_CLASS(TSynchronizeLinesByGravity, TTool, "t_Gravity") {
  using T = TSynchronizeLinesByGravity;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Object<TEntity, &T::GetFixedLines, &T::SetFixedLines>("FixedLines");
  b.Float<&T::GetGravity, &T::SetGravity>("Gravity");
  b.Boolean<&T::GetGIndexSetting, &T::SetGIndexSetting>("GIndexSetting");
  b.Boolean<&T::GetTest, &T::SetTest>("Test");
}

// --- THBridge ----------------------------------------------------------------------------------

void THBridge::exchange(TElementRef<TElement>& field, TElement* value) {
  TElement* old = field.Get();
  if (old == value) return;
  // Another field may hold the same line: the owner link goes with the last.
  if (old && !(old == FA1.Get() && old == FA2.Get()) && IndexOf(old) >= 0) RemoveElement(old);
  field = value;
  // When both fields name the same line it is added as a child once, which is why removal above
  // has to look at both fields.
  if (value && IndexOf(value) < 0) AddElement(value);
}

bool THBridge::IsKomplementaryElement(TElement* value) const {
  return value && (value == FA1.Get() || value == FA2.Get());
}

// --- helpers -----------------------------------------------------------------------------------

namespace {

constexpr double kGravityTwoPi = 2 * M_PI;

// A feature answers for its geometry, and one whose geometry is not a polyline gives null. Null is
// also the answer for other elements that are not polylines, so callers test the result.
TPolyLineElement* gravityLineOf(TElement* e) {
  if (auto* feature = As<TGeometryElement>(e)) return As<TPolyLineElement>(feature->GetGeometry());
  return As<TPolyLineElement>(e);
}

double gravityNodeDistance(TNode* a, TNode* b) {
  return std::hypot(a->GetNodeX() - b->GetNodeX(), a->GetNodeY() - b->GetNodeY());
}

// Takes the elements out without freeing them. Going from the last back keeps the indices still to
// be visited valid.
void gravityDetachAll(TEntity* list) {
  for (int i = list->Count() - 1; i >= 0; --i) list->RemoveElementIndex(i);
}

// Where a point P matches a line walked from its common-node end.
struct TGravityMatch {
  int index;
  bool segment;
};

// Looks for a vertex within gravity first and tries the segments only when there is none. If
// vertices 2 and 3 both qualify, a line beginning at the node gives 3 and a line ending there
// gives 2. For a segment the index is that of its lower vertex, whichever end lies at the node.
std::optional<TGravityMatch> gravityMatchPoint(TPolyLineElement* m, bool beginsAtNode, double px,
                                               double py, double gravity) {
  const int n = m->GetCoordsCount();
  std::optional<TGravityMatch> vertex;
  for (int i = 0; i < n; ++i) {
    const double dx = m->GetX(i) - px, dy = m->GetY(i) - py;
    if (std::fabs(dx) > gravity || std::fabs(dy) > gravity || std::hypot(dx, dy) > gravity)
      continue;
    // The one farthest from the common node along the index order.
    if (!vertex || (beginsAtNode ? i > vertex->index : i < vertex->index))
      vertex = TGravityMatch{i, false};
  }
  if (vertex) return vertex;
  for (int i = 0; i + 1 < n; ++i) {
    const double ax = m->GetX(i), ay = m->GetY(i), bx = m->GetX(i + 1), by = m->GetY(i + 1);
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    if (!(len2 > 0)) continue;
    // s is the position of P's foot along the segment, from 0 to 1. For a segment from (0,0) to
    // (10,0) and P at (4,1), s is 40/100 = 0.4 and the distance is 1. Segments of zero length were
    // skipped above, as they would divide by zero.
    const double s = ((px - ax) * dx + (py - ay) * dy) / len2;
    if (s < 0 || s > 1) continue;
    if (std::hypot(px - (ax + s * dx), py - (ay + s * dy)) < gravity) return TGravityMatch{i, true};
  }
  return std::nullopt;
}

struct TGravityXY {
  double x, y;
};

// The vertices of the line from the end at the node (begin: its first) to the other.
std::vector<TGravityXY> gravityFromNode(TPolyLineElement* line, bool begin) {
  std::vector<TGravityXY> out;
  const int n = line->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    const int k = begin ? i : n - 1 - i;
    out.push_back({line->GetX(k), line->GetY(k)});
  }
  return out;
}

// The points must be a copy made beforehand, since the line's own vertices are freed before the
// first point is added.
void gravityReplaceVertices(TPolyLineElement* line, const std::vector<TGravityXY>& points) {
  for (int i = line->Count() - 1; i >= 0; --i) line->FreeElementIndex(i);
  for (const TGravityXY& p : points) line->AddXY(p.x, p.y);
}

void gravityRefresh(TPolyLineElement* line) {
  line->RecalculateRect();
  line->CalculateLabelProps();
}

} // namespace

// --- TSynchronizeLinesByGravity ------------------------------------------------------------------

std::string TSynchronizeLinesByGravity::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "FixedLines";
  case 1:
    return "Gravity";
  case 2:
    return "Test";
  default:
    return TTool::NumberToPropertyName(number);
  }
}

void TSynchronizeLinesByGravity::exchange(TElementRef<TEntity>& field, TEntity* value) {
  TEntity* old = field.Get();
  if (old == value) return;
  // The field is emptied before the old object is destroyed, so it does not name a dying object
  // meanwhile. The tool owns what these fields hold: an old value that is its child goes through
  // FreeElement, another one is deleted directly. Passing null just drops the old value.
  field = nullptr;
  if (old) {
    if (IndexOf(old) >= 0)
      FreeElement(old);
    else
      delete old;
  }
  field = value;
  if (value) AddElement(value);
}

TRectEntityQTree* TSynchronizeLinesByGravity::GetQTreeDest() const {
  return As<TRectEntityQTree>(FQTreeDest.Get());
}
void TSynchronizeLinesByGravity::SetQTreeDest(TRectEntityQTree* value) {
  exchange(FQTreeDest, value);
}
TRectEntityQTree* TSynchronizeLinesByGravity::GetQTreeSrc() const {
  return As<TRectEntityQTree>(FQTreeSrc.Get());
}
void TSynchronizeLinesByGravity::SetQTreeSrc(TRectEntityQTree* value) {
  exchange(FQTreeSrc, value);
}

// Writes the progress of a line into the GIndex of its geometry, and does nothing unless
// GIndexSetting is on. With add the value is accumulated: a line set to 1 at the start of DoIt,
// paired once (+10) and then solved whole (+200) ends at 211.
void TSynchronizeLinesByGravity::mark(TElement* line, int32_t value, bool add) {
  if (!FGIndexSetting) return;
  TGeometry* g = nullptr;
  if (auto* feature = As<TGeometryElement>(line))
    g = feature->GetGeometry();
  else
    g = As<TGeometry>(line);
  if (g) g->SetGIndex(add ? g->GetGIndex() + value : value);
}

// Answers a new collection that the caller has to take over; if the search throws, it is deleted
// here. Each node gets a rectangle reaching 1 to either side, so a node at (5,7) spans 4 to 6 and
// 6 to 8, and the collection is updated only after all rectangles are set.
TEntity* TSynchronizeLinesByGravity::findNodes(TEntity* lines, const char* name) {
  auto* nodes = new TGeometryElementCollection;
  nodes->SetName(name);
  auto* finder = new TFindBreakLineConnections;
  finder->SetAllNodes(true);
  finder->SetNoProgress(true);
  finder->SetInput(lines);
  finder->SetOutput(nodes);
  try {
    RunAndFree(finder);
  } catch (...) {
    delete nodes;
    throw;
  }
  for (TElement* e : nodes->Elements())
    if (TNode* node = AsNode(e)) {
      const double x = node->GetNodeX(), y = node->GetNodeY();
      node->SetMinX(x - 1);
      node->SetMinY(y - 1);
      node->SetMaxX(x + 1);
      node->SetMaxY(y + 1);
      node->SetAbsRefX(x);
      node->SetAbsRefY(y);
    }
  nodes->ResetAndUpdate();
  return nodes;
}

// Needs the destination nodes to be set already. The new tree goes into the field only once it is
// filled, so after an exception the field stays empty instead of holding a half-built tree.
void TSynchronizeLinesByGravity::buildDestTree() {
  SetQTreeDest(nullptr);
  auto* tree = new TRectEntityQTree;
  tree->SetName("DestNode QT");
  auto* add = new TAddEntityToQTree;
  add->SetNoProgress(true);
  add->SetInput(GetDestNodes());
  add->SetOutput(tree);
  try {
    RunAndFree(add);
  } catch (...) {
    delete tree;
    throw;
  }
  SetQTreeDest(tree);
}

void TSynchronizeLinesByGravity::divideAtSingularities(TEntity* lines) {
  auto* scratch = new TRectEntity;
  auto* finder = new TFindSingularities;
  finder->SetNoProgress(true);
  finder->SetInput(lines);
  finder->SetOutput(scratch);
  try {
    RunAndFree(finder);
    // Each mark follows its vertex when the line is divided.
    std::vector<TElementRef<TSingularity>> marks;
    for (TElement* e : scratch->Elements())
      if (auto* s = As<TSingularity>(e)) marks.emplace_back(s);
    // The marks were gathered in a list of references first, and a mark that has gone by its turn
    // is skipped. The index is read from the mark just before each cut, because earlier cuts of
    // the same line may have shifted it. The scratch entity has to outlive this loop, as it holds
    // the marks.
    for (size_t i = marks.size(); i-- > 0;)
      if (TSingularity* s = marks[i]) DivideLineAtIndex(s->GetLine(), s->GetCoordIndex());
  } catch (...) {
    delete scratch;
    throw;
  }
  delete scratch;
}

void TSynchronizeLinesByGravity::DoIt() {
  SetError(0);
  TEntity* lines = FLines.Get();
  // Input stands in only when Lines is missing or empty, and it is then stored in FLines, so
  // DivideLineAtIndex sees the same layer. Error 1 means no moving lines, error 2 no fixed ones.
  if (!lines || lines->NoElements())
    if (auto* input = As<TEntity>(GetInput())) {
      FLines = input;
      lines = input;
    }
  TEntity* fixed = FFixedLines.Get();
  if (!lines || lines->NoElements()) {
    SetError(1);
    return;
  }
  if (!fixed || fixed->NoElements()) {
    SetError(2);
    return;
  }
  TToolProgressRun progressRun(this);
  StartProgress("Gravitace T linií...", 0, 10);
  if (FGIndexSetting) {
    for (TElement* e : lines->Elements()) mark(e, 1, false);
    for (TElement* e : fixed->Elements()) mark(e, 1, false);
  }
  SetProgressText("Singularities 1");
  divideAtSingularities(fixed);
  SetProgressText("Singularities 2");
  divideAtSingularities(lines);
  SetProgress(1);

  // The tree refers to the destination nodes, so it goes before they are replaced; the same order
  // is kept further down.
  SetQTreeDest(nullptr);
  SetProgressText("Destination nodes");
  SetDestNodes(findNodes(fixed, "DstNode"));
  SetProgressText("Source nodes");
  SetSrcNodes(findNodes(lines, "SrcNode"));
  SetProgressText("Destination nodes QTree");
  buildDestTree();
  SetProgress(2);

  auto* solvedN = new TOwnerEntity;
  solvedN->SetName("Solved N");
  SetSolvedN(solvedN);
  auto* komplement = new TOwnerEntity;
  komplement->SetName("Komplement");
  SetKomplementaries(komplement);

  // Trial pass: it moves nothing and only fills SolvedN with nodes that have a partner.
  // DivideLinesByNodes passes over those, so the cuts are made only where a node has no
  // counterpart in the other layer.
  SimilarNodesMoving(true);
  SetProgress(3);
  DivideLinesByNodes(GetDestNodes(), lines);
  DivideLinesByNodes(GetSrcNodes(), fixed);
  SetProgress(4);

  // The nodes are detached, not freed, because they also belong to the node lists replaced below.
  // The emptied list serves the second pass.
  gravityDetachAll(GetSolvedN());
  SetQTreeDest(nullptr);
  SetDestNodes(nullptr);
  SetProgressText("Destination nodes again");
  SetDestNodes(findNodes(fixed, "DstNode"));
  SetProgressText("Source nodes");
  SetSrcNodes(findNodes(lines, "SrcNode"));
  SetProgressText("Destination nodes QTree");
  buildDestTree();
  auto* solvedL = new TOwnerEntity;
  solvedL->SetName("Solved L");
  // Must be in place before the second pass, which can already solve whole lines and record them
  // here.
  SetSolvedL(solvedL);
  SetProgress(5);

  SimilarNodesMoving(false);
  SetProgress(6);
  // Held as references in a list of their own, so that solving does not disturb the walk. Bridges
  // solved whole during the second pass are marked done and left out.
  std::vector<TElementRef<THBridge>> bridges;
  for (TElement* e : GetKomplementaries()->Elements())
    if (auto* hb = As<THBridge>(e)) bridges.emplace_back(hb);
  for (TElementRef<THBridge>& ref : bridges)
    if (THBridge* hb = ref; hb && !hb->GetDone()) SolveKomplementaryParts(hb);
  SetProgress(10);
}

// Finds a partner among the destination nodes for each source node. With aTest the pair is only
// recorded; otherwise the node's lines are paired with those of the partner by direction, and the
// node and its line ends move onto it.
void TSynchronizeLinesByGravity::SimilarNodesMoving(bool aTest) {
  TEntity* src = GetSrcNodes();
  TRectEntityQTree* tree = GetQTreeDest();
  TEntity* solved = GetSolvedN();
  if (!src || !tree || !solved) return;
  const double g = FGravity;
  SetProgressText("Nodes moving ... test");
  std::vector<TElementRef<TNode>> sources;
  for (TElement* e : src->Elements())
    if (TNode* n = AsNode(e)) sources.emplace_back(n);
  for (size_t s = 0; s < sources.size(); ++s) {
    if (s % 50 == 0) {
      SetProgress(static_cast<int32_t>(s));
      ProcessMessages();
    }
    TNode* n = sources[s];
    if (!n) continue;
    if (n->GetBranchCount() == 1) {
      TPolyLineElement* line = n->Branch(0)->GetLine();
      if (line && line->GetLength() < g) continue; // a short dangling line stays
    }
    const double nx = n->GetNodeX(), ny = n->GetNodeY();
    TNode *any = nullptr, *same = nullptr, *rich = nullptr;
    // Starts beyond the largest accepted distance, so with a positive Gravity the first candidate
    // within reach is taken.
    double dAny = 2 * g, dSame = 2 * g, dRich = 2 * g;
    int richCount = -1;
    TQTreeQuery query;
    for (TElement* e = query.First(tree, nx - g, ny - g, nx + g, ny + g, 0); e; e = query.Next()) {
      TNode* d = AsNode(e);
      if (!d) continue;
      const double dist = gravityNodeDistance(n, d);
      // The query covers a square, and this cuts it to a circle. With Gravity 5, a node offset by
      // (4,4) is about 5.66 away and drops out.
      if (!(dist <= g)) continue;
      if (dist < dAny) {
        any = d;
        dAny = dist;
      }
      if (d->GetBranchCount() == n->GetBranchCount() && dist < dSame) {
        same = d;
        dSame = dist;
      }
      if (d->GetBranchCount() > richCount || (d->GetBranchCount() == richCount && dist < dRich)) {
        rich = d;
        richCount = d->GetBranchCount();
        dRich = dist;
      }
    }
    TNode* target = nullptr;
    double dTarget = 0;
    // The nearest node with an equal branch count wins if it is closer than the one with the most
    // branches; otherwise the latter is taken. The nearest node of all overrides the choice only
    // at less than half its distance. With an equal one at 4 and the richest at 6, a nearest node
    // at 1.5 is taken, but at 2.5 the equal one stays.
    if (same && (!rich || dSame < dRich)) {
      target = same;
      dTarget = dSame;
    } else if (rich) {
      target = rich;
      dTarget = dRich;
    }
    if (any && (!target || dAny < dTarget / 2)) target = any;
    if (!target) continue;

    if (aTest) {
      // A second source node choosing the same target is not recorded, so DivideLinesByNodes still
      // tries it.
      if (!target->IsMyOwner(solved)) {
        solved->AddElement(target);
        solved->AddElement(n);
      }
      continue;
    }
    for (int i = 0; i < n->GetBranchCount(); ++i) {
      TNodeBranch* b = n->Branch(i);
      TPolyLineElement* lb = b->GetLine();
      if (!lb) continue;
      const double ab = b->GetAngle();
      // A bridge found here was made when another end of this line was paired. If its fixed line
      // also leaves the present target, the two lines correspond along their whole length, and no
      // further bridge is needed.
      THBridge* hb = FindBridgeforKomplementaryLine(lb);
      TNodeBranch* chosen = nullptr;
      // Branches pair only when their directions differ by less than 30 degrees, and the closest
      // one wins. The difference is taken the short way round: 350 and 10 degrees give 340 at
      // first, then 20, which qualifies.
      double best = M_PI / 6;
      for (int j = 0; j < target->GetBranchCount(); ++j) {
        TNodeBranch* c = target->Branch(j);
        TPolyLineElement* lc = c->GetLine();
        if (!lc) continue;
        if (hb && hb->IsKomplementaryElement(lc)) {
          // The moving line meets the same fixed line at both its ends.
          if (!hb->GetDone()) SolveKomplementaryLines(hb);
          chosen = nullptr;
          break;
        }
        double diff = std::fmod(std::fabs(ab - c->GetAngle()), kGravityTwoPi);
        if (diff > M_PI) diff = kGravityTwoPi - diff;
        if (diff < best) {
          best = diff;
          chosen = c;
        }
      }
      if (!chosen) continue;
      TPolyLineElement* lc = chosen->GetLine();
      mark(lc, hb ? 30 : 10, true);
      mark(lb, hb ? 30 : 10, true);
      auto* bridge = new THBridge;
      bridge->SetA1(lc);
      bridge->SetA2(lb);
      bridge->SetA1b(chosen->GetLineBegin());
      bridge->SetA2b(b->GetLineBegin());
      // Both lines starting at the node, or both ending there, means that their vertices run the
      // same way. Solving relies on this to copy the vertices in the right order.
      bridge->SetSameDirection(bridge->GetA1b() == bridge->GetA2b());
      GetKomplementaries()->AddElement(bridge);
    }
    const double tx = target->GetNodeX(), ty = target->GetNodeY();
    n->SetNodeX(tx);
    n->SetNodeY(ty);
    if (!target->IsMyOwner(solved)) solved->AddElement(target);
    n->SetMinX(tx - 1);
    n->SetMinY(ty - 1);
    n->SetMaxX(tx + 1);
    n->SetMaxY(ty + 1);
    n->SetAbsRefX(tx);
    n->SetAbsRefY(ty);
    for (int i = 0; i < n->GetBranchCount(); ++i) {
      TNodeBranch* b = n->Branch(i);
      TPolyLineElement* line = b->GetLine();
      if (!line || line->GetCoordsCount() == 0) continue;
      // The vertex count is read here and not earlier, since solving a whole line above may have
      // replaced all its vertices. Only the end at this node moves; inner vertices keep their
      // places.
      const int k = b->GetLineBegin() ? 0 : line->GetCoordsCount() - 1;
      line->SetX(k, tx);
      line->SetY(k, ty);
    }
  }
}

// Cuts the lines at the points where nodes of the other layer snap onto them. The tree is a child
// of the tool only for the length of this call.
void TSynchronizeLinesByGravity::DivideLinesByNodes(TEntity* aNodes, TEntity* aLines) {
  if (!aNodes || !aLines) return;
  SetProgressText("Nodes Snapping...");
  auto* tree = new TRectEntityQTree;
  tree->SetName("Lines QT");
  AddElement(tree);
  auto* snap = new TPointLineSnapTool;
  struct TCleanUp {
    TSynchronizeLinesByGravity* tool;
    TRectEntityQTree* tree;
    TPointLineSnapTool* snap;
    ~TCleanUp() {
      // The snap tool goes first, as it still refers to the tree. Being in a destructor, this also
      // runs when a step below throws.
      delete snap;
      tool->FreeElement(tree);
    }
  } cleanUp{this, tree, snap};
  auto* add = new TAddEntityToQTree;
  add->SetNoProgress(true);
  add->SetInput(aLines);
  add->SetOutput(tree);
  RunAndFree(add);
  snap->SetFrameQT(tree);
  snap->SetSnapToLine(true);
  snap->SetSnapToLinePoint(true);
  snap->SetSnapToLineBody(true);
  snap->SetSnapDistance(0.75 * FGravity);
  snap->SetSnapInAngle(false);
  snap->SetNotEnds(false);
  TEntity* solved = GetSolvedN();
  std::vector<TElementRef<TNode>> nodes;
  for (TElement* e : aNodes->Elements())
    if (TNode* n = AsNode(e)) nodes.emplace_back(n);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i % 50 == 0) SetProgress(static_cast<int32_t>(i));
    TNode* n = nodes[i];
    // Nodes paired in the trial pass have a counterpart already and need no cut.
    if (!n || (solved && n->IsMyOwner(solved))) continue;
    snap->SetX(n->GetNodeX());
    snap->SetY(n->GetNodeY());
    snap->DoIt();
    if (!snap->GetSnapped() || snap->GetWasEnd()) continue;
    auto* line = As<TPolyLineElement>(snap->GetOutput());
    if (!line) continue;
    int index = snap->GetSnapIndex();
    // Here the snap point lies between two vertices, so it first becomes a vertex itself. With
    // index 3 it is inserted as vertex 4, and the line is cut at 4.
    if (snap->GetSnapStatus() == 2) {
      line->InsertXY(index + 1, snap->GetSnapX(), snap->GetSnapY());
      ++index;
    }
    DivideLineAtIndex(line, index);
  }
}

// The new piece takes the vertices up to aIndex and the line keeps those from aIndex on, so the
// cut vertex exists in both. With six vertices and aIndex 2 the piece has three and the line four.
void TSynchronizeLinesByGravity::DivideLineAtIndex(TElement* aL, int32_t aIndex) {
  TPolyLineElement* line = gravityLineOf(aL);
  if (!line) return;
  const int last = line->GetCoordsCount() - 1;
  if (aIndex <= 0 || aIndex >= last) return; // an end divides nothing
  TElementRef<TPolyLineElement> piece = new TPolyLineElement;
  for (int i = 0; i <= aIndex; ++i) piece->AddXY(line->GetX(i), line->GetY(i));
  gravityRefresh(piece);
  // The holders adopt the piece before the vertices go, so that marks on the
  // line (singularities) still name the vertices the message speaks of.
  TElementRef<TPolyLineElement> held = line;
  line->PostMsgToOwners(tm_DivideGeometry, piece, false);
  ProcessMessages();
  line = held;
  if (line) {
    for (int i = aIndex - 1; i >= 0; --i) line->FreeElementIndex(i);
    gravityRefresh(line);
    line->SetAngle(0);
  }
  if (TPolyLineElement* orphan = piece; orphan && orphan->NoOwners()) {
    // Nobody took the piece (a plain list of lines): it joins the layer of the line.
    TEntity* layer = nullptr;
    // If the line belongs to both layers, the fixed one, tried last, gets the piece. If it belongs
    // to neither or has gone, the piece is deleted.
    for (TEntity* candidate : {FLines.Get(), FFixedLines.Get()})
      if (candidate && line && line->IsMyOwner(candidate)) layer = candidate;
    if (layer)
      layer->AddElement(orphan);
    else
      delete orphan;
  }
}

void TSynchronizeLinesByGravity::SolveKomplementaryLines(THBridge* aHB) {
  if (!aHB) return;
  mark(aHB->GetA1(), 200, true);
  mark(aHB->GetA2(), 200, true);
  TPolyLineElement* a1 = gravityLineOf(aHB->GetA1());
  TPolyLineElement* a2 = gravityLineOf(aHB->GetA2());
  if (!a1 || !a2) return;
  // The moving line takes over all vertices of the fixed one but keeps its own direction: a fixed
  // line P0 P1 P2 running the other way is written as P2 P1 P0.
  gravityReplaceVertices(a2, gravityFromNode(a1, aHB->GetSameDirection()));
  gravityRefresh(a2);
  aHB->SetDone(true);
  // SolveKomplementaryParts checks this list, so another bridge on the same moving line cannot
  // overwrite the finished result.
  if (TEntity* solved = GetSolvedL()) {
    solved->AddElement(aHB->GetA1());
    solved->AddElement(aHB->GetA2());
  }
}

// Handles lines paired at one node without being solved whole. The far end of the shorter line is
// looked up on the longer one, and the moving line is fitted along the common stretch only.
// Without a match its vertices stay as they are, though the bridge still counts as done.
void TSynchronizeLinesByGravity::SolveKomplementaryParts(THBridge* aHB) {
  if (!aHB) return;
  TPolyLineElement* a1 = gravityLineOf(aHB->GetA1());
  TPolyLineElement* a2 = gravityLineOf(aHB->GetA2());
  if (!a1 || !a2) return;
  TEntity* solvedL = GetSolvedL();
  if (solvedL && (a2->IsMyOwner(solvedL) || aHB->GetA2()->IsMyOwner(solvedL))) return;
  aHB->SetDone(true);
  const bool a1b = aHB->GetA1b(), a2b = aHB->GetA2b();
  const int last1 = a1->GetCoordsCount() - 1, last2 = a2->GetCoordsCount() - 1;
  if (last1 < 1 || last2 < 1) return;
  if (a2->GetLength() < a1->GetLength()) {
    const int far = a2b ? last2 : 0;
    mark(a2, 10, false);
    const auto k = gravityMatchPoint(a1, a1b, a2->GetX(far), a2->GetY(far), FGravity);
    if (!k) return;
    // The fixed line from the common node to the match, in the moving line's direction.
    std::vector<TGravityXY> stretch;
    if (a1b)
      for (int i = 0; i <= k->index; ++i) stretch.push_back({a1->GetX(i), a1->GetY(i)});
    else
      for (int i = last1; i >= k->index; --i) stretch.push_back({a1->GetX(i), a1->GetY(i)});
    // The stretch was collected outwards from the common node, while a moving line that ends at
    // that node needs it last.
    if (!a2b) std::reverse(stretch.begin(), stretch.end());
    gravityReplaceVertices(a2, stretch);
  } else {
    const int far1 = a1b ? last1 : 0;
    auto k = gravityMatchPoint(a2, a2b, a1->GetX(far1), a1->GetY(far1), FGravity);
    if (!k) return;
    mark(a2, 9, false);
    TNode* farNode = nullptr;
    TNodeBranch* farBranch = nullptr;
    GetNodeOfLineEnd(a2, !a2b, farNode, farBranch);
    // Other lines meet at the far end of the moving line, so its last vertex there must survive
    // the removal below.
    const bool connected = farNode && farNode->GetBranchCount() > 1;
    const std::vector<TGravityXY> whole = gravityFromNode(a1, a1b); // common node to far end
    int index = k->index;
    if (a2b) {
      // With last2 = 4, a match at vertex 4 and a connected far end, the index drops to 3:
      // vertices 0 to 3 go and vertex 4 stays. The fixed line is then inserted in front, beginning
      // at the common node.
      if (connected && (k->segment || index == last2)) --index;
      for (int i = std::min(index, last2); i >= 0; --i) a2->FreeElementIndex(i);
      for (size_t j = 0; j < whole.size(); ++j)
        a2->InsertXY(static_cast<int>(j), whole[j].x, whole[j].y);
    } else {
      // The mirror case, with the common node at the end of the line: a match at vertex 0 moves to
      // 1, which keeps vertex 0. The fixed line is appended backwards, so that the line again ends
      // at the common node.
      if (connected && (k->segment || index == 0)) ++index;
      for (int i = last2; i >= std::max(index, 0); --i) a2->FreeElementIndex(i);
      for (size_t j = whole.size(); j-- > 0;) a2->AddXY(whole[j].x, whole[j].y);
    }
  }
  gravityRefresh(a2);
}

// Adjusts the vertex indices stored in the bridges that own the line. With aIndex 3 and aShift 2,
// a stored 3 becomes 5 while a stored 2 stays. The line must be the very element the bridge holds,
// as geometry is not looked up here.
void TSynchronizeLinesByGravity::CheckBridgesAndShiftIndex(TElement* aL, int32_t aIndex,
                                                           int32_t aShift) {
  if (!aL) return;
  for (int i = 0; i < aL->GetOwnersCount(); ++i) {
    auto* hb = As<THBridge>(aL->GetOwnerEntity(i));
    if (!hb) continue;
    auto shift = [&](int32_t value, void (THBridge::*set)(int32_t)) {
      if (value >= aIndex) (hb->*set)(value + aShift);
    };
    if (hb->GetA1() == aL) {
      shift(hb->GetA1Index(), &THBridge::SetA1Index);
      shift(hb->GetA1Index1(), &THBridge::SetA1Index1);
    }
    if (hb->GetA2() == aL) {
      shift(hb->GetA2Index(), &THBridge::SetA2Index);
      shift(hb->GetA2Index1(), &THBridge::SetA2Index1);
    }
  }
}

// Relies on the owner links that THBridge::exchange keeps: a bridge owns both its lines, so the
// line's owners lead back to it. The first match is returned, whether the line is the fixed or the
// moving one.
THBridge* TSynchronizeLinesByGravity::FindBridgeforKomplementaryLine(TElement* aL) {
  if (!aL) return nullptr;
  for (int i = 0; i < aL->GetOwnersCount(); ++i)
    if (auto* hb = As<THBridge>(aL->GetOwnerEntity(i)); hb && hb->IsKomplementaryElement(aL))
      return hb;
  return nullptr;
}

// A1 gets the mean direction from the vertex towards the line's start and A2 that towards its end,
// in radians from 0 to 2pi. A side without a segment of positive length gives 0, as does an index
// out of range.
void TSynchronizeLinesByGravity::FindLineAnglesAtIndex(TElement* aL, int32_t aIndex, double& A1,
                                                       double& A2) {
  A1 = 0;
  A2 = 0;
  TPolyLineElement* line = gravityLineOf(aL);
  if (!line) return;
  const int n = line->GetCoordsCount();
  if (aIndex < 0 || aIndex >= n) return;
  // Directions leaving the vertex along each side, averaged by length across
  // the 0/2pi seam (each relative to the first one met).
  auto mean = [&](int step) {
    double sum = 0, weight = 0, first = 0;
    bool haveFirst = false;
    for (int i = aIndex; i + step >= 0 && i + step < n; i += step) {
      const double dx = line->GetX(i + step) - line->GetX(i);
      const double dy = line->GetY(i + step) - line->GetY(i);
      const double len = std::hypot(dx, dy);
      if (!(len > 0)) continue;
      double a = std::atan2(dy, dx);
      if (!haveFirst) {
        first = a;
        haveFirst = true;
      }
      while (a - first > M_PI) a -= kGravityTwoPi;
      while (a - first < -M_PI) a += kGravityTwoPi;
      sum += a * len;
      weight += len;
    }
    if (!(weight > 0)) return 0.0;
    // Long segments weigh more. Length 3 at -10 degrees and length 1 at 10 degrees give -20/4 =
    // -5; fmod keeps the sign, so a full turn is added and the result is 355.
    double m = std::fmod(sum / weight, kGravityTwoPi);
    if (m < 0) m += kGravityTwoPi;
    return m;
  };
  A1 = mean(-1);
  A2 = mean(1);
}

void RegisterGravitySyncClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&THBridge::StaticClass());
  RegisterElementClass(&TSynchronizeLinesByGravity::StaticClass());
}

} // namespace kuv
