// The line-border zip editor.
#include "editing/line_border_zip.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/graphics/canvas.h"
#include "platform/ui_service.h"

#include <cmath>
#include <utility>

namespace kuv {

// Reshapes a stretch of one line so that it follows a stretch of another, the template, using
// picks made on the map. Activation builds a node tree and a line tree for each of two layer sets.
// Mouse moves search them and leave the hit in the FSel fields, from which a release takes the
// next pick. FSelStatus steps from 1 to 5; a left release at 5 runs ZipIt, which changes the line,
// the ends that share its picked nodes, the areas and the trees. Marks are drawn by XOR, so they
// must be drawn again with unchanged picks to vanish before a pick changes.
KUV_IMPLEMENT_CLASS(TLineBorderZip, TGraphicEditor, "t_NodeEditor") {
  using T = TLineBorderZip;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.String<&T::GetLevelpName, &T::SetLevelpName>("LevelpName");
  b.String<&T::GetLevel1Name, &T::SetLevel1Name>("Level1Name");
  b.String<&T::GetLevel1pName, &T::SetLevel1pName>("Level1pName");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
  b.String<&T::GetAuxProjectsName, &T::SetAuxProjectsName>("AuxProjectsName");
  b.Boolean<&T::GetOnlyLevel, &T::SetOnlyLevel>("OnlyLevel");
}

TLineBorderZip::TLineBorderZip() = default;
TLineBorderZip::~TLineBorderZip() = default;

// The order matters: CHangeSelectCursor selects cursors by their place in this list. Counting from
// 0, POINTOLD1 to POINTOLD4 are 1 to 4, NODEOLD1 to NODEOLD4 are 5 to 8, the two refusals are 9
// and 10, and OK is 11.
void TLineBorderZip::RegisterCursors() {
  for (const char* name :
       {"NOSELECT", "POINTOLD1", "POINTOLD2", "POINTOLD3", "POINTOLD4", "NODEOLD1", "NODEOLD2",
        "NODEOLD3", "NODEOLD4", "POINTNOSELECT", "NODENOSELECT", "OK"})
    NewCursorname(name);
}

// Clears whichever field refers to the child, so that later picks skip that tree and changeRect
// makes a new rectangle instead of using one that is gone.
void TLineBorderZip::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  if (!child) return;
  for (TElementRef<TRectEntityQTree>* tree : {&FNodeQT, &FLineQT, &FNode1QT, &FLine1QT})
    if (child == tree->Get()) *tree = nullptr;
  if (child == FR.Get()) FR = nullptr;
}

// Converts a length in pixels to model units at the present projection. Without a device or
// projection it gives 0, so a pick then has no tolerance and the marks have no size.
double TLineBorderZip::modelLength(int32_t pixels) const {
  TDevice* device = GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  return p ? p->GetModelLength(pixels) : 0;
}

// --- the trees -----------------------------------------------------------------------------------

void TLineBorderZip::freeTrees() {
  for (TElementRef<TRectEntityQTree>* tree : {&FNodeQT, &FLineQT, &FNode1QT, &FLine1QT}) {
    if (TRectEntityQTree* t = *tree) FreeElement(t);
    *tree = nullptr;
  }
}

// Rebuilds both sets from nothing. The old trees go first, so every early return leaves null tree
// fields for the sets not built, and findNode and findVertex answer false for those.
void TLineBorderZip::PrepareQTree() {
  freeTrees();
  if (!FAuxProjectsName.empty()) {
    FAuxProjects = FindLevel(FAuxProjectsName);
    if (!FAuxProjects) return;
  }
  // One set: the children of its layers as they are, then its node and line trees.
  auto prepareSet = [this](const std::string& name, const std::string& extraName,
                           TElementRef<TEntity>& level, TElementRef<TEntity>& extra,
                           const std::string& nodeName, const std::string& lineName,
                           const std::string& progress, TElementRef<TRectEntityQTree>& nodeField,
                           TElementRef<TRectEntityQTree>& lineField) {
    // A temporary entity that gathers the lines of both layers of the set as one input for the
    // tree builder. It is a child of the editor meanwhile, so each way out of this lambda, the
    // exception included, has to free it.
    auto* lines = new TRectEntity;
    AddElement(lines);
    level = FindLevel(name);
    if (!level) {
      FreeElement(lines);
      return false;
    }
    for (TElement* child : level->Elements()) lines->AddElement(child);
    // The extra layer is optional: an empty name or a layer that is not found just adds nothing,
    // whereas a missing main layer fails the whole set.
    if (!extraName.empty()) {
      extra = FindLevel(extraName);
      if (TEntity* more = extra)
        for (TElement* child : more->Elements()) lines->AddElement(child);
    }
    TRectEntityQTree* nodeTree = nullptr;
    TRectEntityQTree* lineTree = nullptr;
    bool built = false;
    try {
      built = BuildNetworkTrees(this, lines, nodeName, lineName, progress, nodeTree, lineTree);
    } catch (...) {
      FreeElement(lines);
      throw;
    }
    FreeElement(lines);
    nodeField = nodeTree;
    lineField = lineTree;
    return built;
  };
  // The second set is built only when the first succeeds. The result of the second is not looked
  // at, so the editor can run with the first set alone.
  if (!prepareSet(FLevelName, FLevelpName, FLevel, FLevelp, "Node QT", "Line QT",
                  "Příprava vrstev 1...", FNodeQT, FLineQT))
    return;
  prepareSet(FLevel1Name, FLevel1pName, FLevel1, FLevel1p, "Node1 QT", "Line1 QT",
             "Příprava vrstev 2...", FNode1QT, FLine1QT);
}

// --- picking -------------------------------------------------------------------------------------

bool TLineBorderZip::findNode(TRectEntityQTree* tree) {
  if (!tree) return false;
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  finder->SetInput(tree);
  // The finder is shared by all the searches here, so its last output is cleared lest an earlier
  // hit be read as the result of this one.
  finder->SetOutput(nullptr);
  finder->SetX(FX);
  finder->SetY(FY);
  finder->SetTolerance(modelLength(FPixelTolerance));
  finder->DoIt();
  TNode* node = AsNode(finder->GetOutput());
  if (!node) return false;
  FSelN = node;
  FSelEStatus = ness_Node;
  return true;
}

// Works in two steps: the finder gives a line near the point, then FindInteriorVertex looks for a
// vertex of that line within the same tolerance. A line hit away from its vertices is therefore a
// miss.
bool TLineBorderZip::findVertex(TRectEntityQTree* tree) {
  if (!tree) return false;
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  const double tol = modelLength(FPixelTolerance);
  finder->SetInput(tree);
  finder->SetOutput(nullptr);
  finder->SetX(FX);
  finder->SetY(FY);
  finder->SetTolerance(tol);
  finder->DoIt();
  TPolyElement* line = NetworkLineOf(finder->GetOutput());
  const int vertex = FindInteriorVertex(line, FX, FY, tol);
  if (vertex < 0) return false;
  FSelL = line;
  FSelP = vertex;
  FSelEStatus = ness_Point;
  return true;
}

namespace {

// The shortest line that joins the two nodes directly (the first on a tie); nil for none.
TPolyElement* joiningLine(TNode* node, TNode* other) {
  TPolyElement* best = nullptr;
  double bestLength = 0;
  for (int i = 0; i < node->GetBranchCount(); ++i) {
    TNodeBranch* branch = node->Branch(i);
    TPolyLineElement* line = branch ? branch->GetLine() : nullptr;
    if (!line) continue;
    TNode* far = nullptr;
    TNodeBranch* farBranch = nullptr;
    branch->GiveLineSecondNodeBranch(far, farBranch);
    if (far != other) continue;
    const double length = line->GetLength();
    // Several lines may join the same two nodes. With lengths 12, 8 and 8 the 12 is taken first,
    // the first 8 replaces it, and the second 8 fails the strict comparison.
    if (!best || length < bestLength) {
      best = line;
      bestLength = length;
    }
  }
  return best;
}

bool nodeHasLine(TNode* node, TPolyElement* line) {
  return node && line && node->GetBranchOfLineSimp(line) != nullptr;
}

// The index of the line's end at the node: 0 at its start, its last at its end, -1 for none.
int32_t endIndexAt(TNode* node, TPolyElement* line) {
  TNodeBranch* branch = node && line ? node->GetBranchOfLineSimp(line) : nullptr;
  if (!branch) return -1;
  return branch->GetLineBegin() ? 0 : line->GetCoordsCount() - 1;
}

// Stamps the features holding the line as the layer line editor stamps a stored line.
void stampLineFeatures(TPolyElement* line) {
  for (int i = 0; i < line->GetOwnersCount(); ++i)
    if (auto* feature = As<TGeometryElement>(line->GetOwnerEntity(i))) {
      // An existing UUID is kept, so the feature stays the same one to whatever knows it by that
      // id; only the time and the user id are renewed.
      if (feature->GetUUID().empty()) feature->CreateUUID();
      feature->SetTimeStamp(Now());
      feature->SetUID(World() ? World()->GetUID() : std::string());
    }
}

} // namespace

// Works out what a release at the present position would pick, and shows it by the cursor.
// On_tm_MouseUp does no search of its own but takes the FSel fields left here, so they are reset
// first and cleared again when a hit is refused.
void TLineBorderZip::CHangeSelectCursor() {
  if (GetQTFinder()->GetBusy()) return;
  FSelEStatus = ness_None;
  FSelN = nullptr;
  FSelL = nullptr;
  FSelP = -1;
  int32_t c = 0;
  // The steps alternate between the lines: 1 is the first point on the line to change, 2 the first
  // on the template, 3 the second on the line to change, 4 the second on the template. At 5 the
  // picks are complete and a release starts the zip.
  switch (FSelStatus) {
  case 1: {
    // Nodes are tried before vertices, so a node wins when both are in reach. With FOnlyLevel the
    // line to change can come from the first set only.
    if (findNode(FNodeQT) || (!FOnlyLevel && findNode(FNode1QT))) {
      c = 5;
    } else if (findVertex(FLineQT) || (!FOnlyLevel && findVertex(FLine1QT))) {
      c = 1;
    }
    if (c != 0) {
      // The set of the hit gives the replaced line's trees, the other set the template's.
      const bool setA = FSelEStatus == ness_Node
                            ? TreeHoldsElement(FSelN.Get(), FNodeQT.Get())
                            : LineTreeElementOf(FSelL.Get(), FLineQT.Get()) != nullptr;
      FSelNQT = setA ? FNodeQT.Get() : FNode1QT.Get();
      FSelLQT = setA ? FLineQT.Get() : FLine1QT.Get();
      FSelNQT1 = setA ? FNode1QT.Get() : FNodeQT.Get();
      FSelLQT1 = setA ? FLine1QT.Get() : FLineQT.Get();
    }
    break;
  }
  case 2:
    if (findNode(FSelNQT1))
      c = 6;
    else if (findVertex(FSelLQT1))
      c = 2;
    break;
  case 3:
  case 4: {
    // Steps 3 and 4 follow the same rules, once for the line to change and once for the template,
    // each checked against its own first pick.
    const bool replaced = FSelStatus == 3;
    TNode* startNode = replaced ? FN11.Get() : FN21.Get();
    TPolyElement* startLine = replaced ? FL1.Get() : FL2.Get();
    const int32_t startIndex = replaced ? FP11 : FP21;
    if (findNode(replaced ? FSelNQT.Get() : FSelNQT1.Get())) {
      TNode* node = FSelN;
      bool valid = false;
      // When the first pick was a node too, the line is still unknown and is now found as the one
      // joining both nodes. When it was a vertex, the line is fixed and this node must lie at one
      // of its ends.
      if (startNode) {
        TPolyElement* joining = joiningLine(node, startNode);
        valid = joining != nullptr;
        FSelL = joining;
      } else {
        valid = nodeHasLine(node, startLine);
      }
      c = valid ? (replaced ? 7 : 8) : 10;
      // A refused node ends the search without trying vertices. Clearing the status makes
      // On_tm_MouseUp ignore a release here.
      if (!valid) {
        FSelN = nullptr;
        FSelL = nullptr;
        FSelEStatus = ness_None;
      }
    } else if (findVertex(replaced ? FSelLQT.Get() : FSelLQT1.Get())) {
      TPolyElement* line = FSelL;
      // After a node, the vertex may be on any line that ends at that node. After a vertex, it
      // must be a different vertex of the same line, since one point alone spans no stretch.
      const bool valid =
          startNode ? nodeHasLine(startNode, line) : (line == startLine && FSelP != startIndex);
      c = valid ? (replaced ? 3 : 4) : 9;
      if (!valid) {
        FSelL = nullptr;
        FSelP = -1;
        FSelEStatus = ness_None;
      }
    }
    break;
  }
  default:
    c = 11;
    break;
  }
  SetCursorIndex(c);
}

// The model position is kept up to date in every state, but the search runs only while the editor
// is active and selecting.
void TLineBorderZip::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  TDevice* device = GetDevice();
  if (TPageProjection* p = device ? device->GetProjection() : nullptr) {
    FX = p->GetModelX(mouse->GetX());
    FY = p->GetModelY(mouse->GetY());
  }
  if (FEditorStatus == gesSelect && GetActive()) CHangeSelectCursor();
}

void TLineBorderZip::ClearSelect() {
  FN11 = FN12 = FN21 = FN22 = nullptr;
  FL1 = FL2 = nullptr;
  FP11 = FP12 = FP21 = FP22 = -1;
}

void TLineBorderZip::On_tm_MouseUp(TNelpaMessage*& message, bool&) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || FEditorStatus != gesSelect) return;
  // A right release drops the picks made so far and starts again at step 1. The marks are drawn
  // once more before that, which erases them.
  if (mouse->GetButton() == mbRight) {
    XORDraw();
    ClearSelect();
    FSelEStatus = ness_None;
    FSelStatus = 1;
    return;
  }
  // A release over nothing is ignored, except at step 5, where it is only the go-ahead and needs
  // no hit.
  if (FSelEStatus == ness_None && FSelStatus != 5) return;
  XORDraw();
  const bool node = FSelEStatus == ness_Node;
  switch (FSelStatus) {
  case 1:
    if (node) {
      FN11 = FSelN.Get();
    } else {
      FL1 = FSelL.Get();
      FP11 = FSelP;
      FN11 = nullptr;
    }
    FSelStatus = 2;
    break;
  case 2:
    if (node) {
      FN21 = FSelN.Get();
    } else {
      FL2 = FSelL.Get();
      FP21 = FSelP;
      FN21 = nullptr;
    }
    FSelStatus = 3;
    break;
  case 3:
    if (node) {
      FN12 = FSelN.Get();
      // With nodes at both ends FSelL holds the joining line found while hovering. Otherwise FL1
      // was already set by the vertex picked at step 1 and must stay.
      if (FN11) FL1 = FSelL.Get();
    } else {
      FL1 = FSelL.Get();
      FP12 = FSelP;
      FN12 = nullptr;
    }
    FSelStatus = 4;
    break;
  case 4:
    if (node) {
      FN22 = FSelN.Get();
      if (FN21) FL2 = FSelL.Get();
    } else {
      FL2 = FSelL.Get();
      FP22 = FSelP;
      FN22 = nullptr;
    }
    FSelStatus = 5;
    break;
  default:
    ZipIt();
    break;
  }
  // The hit is used up, so a second release without a mouse move between cannot count as the next
  // pick.
  FSelEStatus = ness_None;
  XORDraw();
}

// --- the zip -------------------------------------------------------------------------------------

void TLineBorderZip::changeRect() {
  if (!FR) {
    auto* r = new TRectEntity;
    r->SetName("R");
    AddElement(r);
    FR = r;
  }
  FR->SetByDoubleRect(TDoubleRect{0, 0, 0, 0});
  FRectStarted = false;
}

// Widens the rectangle to cover the entity's present extent. For example (10, 10, 20, 20) followed
// by (15, 5, 30, 18) gives (10, 5, 30, 20).
void TLineBorderZip::growChangeRect(TRectEntity* entity) {
  TRectEntity* r = FR;
  if (!r || !entity) return;
  double a, b, c, d;
  entity->GetExtent(a, b, c, d);
  if (FRectStarted) {
    double x1, y1, x2, y2;
    r->GetExtent(x1, y1, x2, y2);
    a = std::min(a, x1);
    b = std::min(b, y1);
    c = std::max(c, x2);
    d = std::max(d, y2);
  }
  r->SetByDoubleRect(TDoubleRect{a, b, c, d});
  FRectStarted = true;
}

void TLineBorderZip::moveNodeEnds(TNode* node, double x, double y,
                                  std::vector<TElementRef<TAreaElement>>& areas,
                                  std::vector<TElementRef<TPolyElement>>& changed) {
  // The node gets its new box before it goes back into the trees, since its place there depends on
  // its extent. Both trees are served because the line to change may come from either set.
  SetNodeBox(node, x, y);
  ReinsertIntoTree(node, FNodeQT);
  ReinsertIntoTree(node, FNode1QT);
  TPolyElement* l1 = FL1;
  for (int i = 0; i < node->GetBranchCount(); ++i) {
    TNodeBranch* branch = node->Branch(i);
    TPolyLineElement* line = branch ? branch->GetLine() : nullptr;
    // ZipIt has already moved the ends of FL1 itself, so only the other lines meeting at the node
    // are pulled along.
    if (!line || line == l1 || line->GetCoordsCount() < 1) continue;
    const int end = branch->GetLineBegin() ? 0 : line->GetCoordsCount() - 1;
    // Grown once before and once after the move, so that the region covers both where the line was
    // and where it is now.
    growChangeRect(line);
    line->SetX(end, x);
    line->SetY(end, y);
    line->CalculateLabelProps();
    line->RecalculateRect();
    growChangeRect(line);
    CollectLineAreas(line, areas);
    changed.emplace_back(line);
  }
}

// Replaces the vertices of FL1 between its two picks with those of FL2 between its own. It is
// called between the two XORDraw calls of On_tm_MouseUp, so it may clear the picks without leaving
// marks behind.
void TLineBorderZip::ZipIt() {
  TPolyElement* l1 = FL1;
  TPolyElement* l2 = FL2;
  auto abandon = [this](const char* text) {
    UI().ShowMessage(text);
    ClearSelect();
    FSelStatus = 1;
  };
  if (!l1 || !l2) return abandon("Select Error: Line");
  // Node picks carry no vertex index, so it is worked out here from the end of the line at that
  // node. A node that is not on the line gives -1, which the range check below turns away.
  if (TNode* n = FN11) FP11 = endIndexAt(n, l1);
  if (TNode* n = FN12) FP12 = endIndexAt(n, l1);
  if (TNode* n = FN21) FP21 = endIndexAt(n, l2);
  if (TNode* n = FN22) FP22 = endIndexAt(n, l2);
  const int n1 = l1->GetCoordsCount(), n2 = l2->GetCoordsCount();
  if (FP11 < 0 || FP12 < 0 || FP21 < 0 || FP22 < 0 || FP11 >= n1 || FP12 >= n1 || FP21 >= n2 ||
      FP22 >= n2)
    return abandon("Select Error: Point");
  changeRect();
  // The template read first: the template and the changed line may be one line.
  std::vector<std::pair<double, double>> tpl;
  for (int i = 0; i < n2; ++i) tpl.emplace_back(l2->GetX(i), l2->GetY(i));
  int32_t p11 = FP11, p12 = FP12, p21 = FP21, p22 = FP22;
  const auto [startX, startY] = tpl[static_cast<size_t>(p21)];
  const auto [endX, endY] = tpl[static_cast<size_t>(p22)];
  growChangeRect(l1);
  l1->SetX(p11, startX);
  l1->SetY(p11, startY);
  l1->SetX(p12, endX);
  l1->SetY(p12, endY);
  // Puts the changed stretch in rising order. The template indices are swapped with it to keep the
  // pairs: 4, 1 with 2, 5 becomes 1, 4 with 5, 2. The end coordinates were written before this and
  // already match.
  if (p12 < p11) {
    std::swap(p11, p12);
    std::swap(p21, p22);
  }
  // Runs from the top down, because freeing a vertex shifts those after it. With p11 = 1 and p12 =
  // 4 it frees 3, then 2.
  for (int i = p12 - 1; i >= p11 + 1; --i) l1->FreeElementIndex(i);
  // Each vertex is inserted at the same place, right after p11, and pushes the earlier ones on, so
  // the template is walked backwards from p22. With p21 = 2 and p22 = 5 vertex 4 goes in, then 3
  // before it, giving 2, 3, 4, 5. With 5 and 2 the walk is 3, 4, giving 5, 4, 3, 2.
  const int step = p21 < p22 ? -1 : 1;
  for (int i = p22 + step; i != p21 && i >= 0 && i < n2; i += step)
    l1->InsertXY(p11 + 1, tpl[static_cast<size_t>(i)].first, tpl[static_cast<size_t>(i)].second);
  l1->RecalculateRect();
  l1->CalculateLabelProps();
  growChangeRect(l1);
  std::vector<TElementRef<TAreaElement>> areas;
  std::vector<TElementRef<TPolyElement>> changed{TElementRef<TPolyElement>(l1)};
  CollectLineAreas(l1, areas);
  if (TNode* n = FN11) moveNodeEnds(n, startX, startY, areas, changed);
  if (TNode* n = FN12) moveNodeEnds(n, endX, endY, areas, changed);
  // Comes after both nodes have moved, so the areas are updated from the final shape of every
  // changed line.
  UpdateNetworkAreas(areas, false);
  for (TElementRef<TPolyElement>& ref : changed)
    if (TPolyElement* line = ref) {
      stampLineFeatures(line);
      ReinsertIntoTree(LineTreeElementOf(line, FLineQT), FLineQT);
      ReinsertIntoTree(LineTreeElementOf(line, FLine1QT), FLine1QT);
    }
  // Looks for the auxiliary project the line belongs to, climbing through first owners from each
  // owner of the line. The guard ends the climb if the owners form a cycle. The project stays null
  // when none is found.
  TElement* project = nullptr;
  if (TEntity* projects = FAuxProjects)
    for (int i = 0; i < l1->GetOwnersCount() && !project; ++i) {
      TEntity* e = l1->GetOwnerEntity(i);
      for (int guard = 0; e && guard < 1000 && !project; ++guard) {
        if (e->IsMyOwner(projects)) project = e;
        e = e->GetOwnersCount() > 0 ? e->GetOwnerEntity(0) : nullptr;
      }
    }
  PostMsg(tm_ModelChanged, nullptr, project, false);
  PostMsgToOwners(tm_ReviewByElement, FR.Get(), false);
  ClearSelect();
  FSelStatus = 1;
}

// --- drawing -------------------------------------------------------------------------------------

bool TLineBorderZip::pickPoint(TNode* node, TPolyElement* line, int32_t index, double& x,
                               double& y) const {
  // A node takes precedence over the line and index. False means the pick has not been made yet,
  // and then x and y are left unset.
  if (node) {
    x = node->GetNodeX();
    y = node->GetNodeY();
    return true;
  }
  if (!line || index < 0 || index >= line->GetCoordsCount()) return false;
  x = line->GetX(index);
  y = line->GetY(index);
  return true;
}

// Draws the numeral, 1 to 4, as a Roman one. Its offsets are in page pixels, so it keeps its size
// at any map scale.
void TLineBorderZip::drawMarker(int numeral, double x, double y) {
  TDevice* device = GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  TCanvas* canvas = device ? device->GetHandle() : nullptr;
  if (!p || !canvas) return;
  const int32_t cx = p->GetPageX(x), cy = p->GetPageY(y);
  auto stroke = [canvas](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  canvas->SetPen(TPen{FColor, psSolid, 3, pmXor});
  // Horizontal offsets of the upright bars, where 99 marks an unused slot: numeral 2 has bars at
  // cx - 3 and cx + 3. Numeral 4 has one bar here and gets its V from the two slanted strokes
  // below.
  static const int bars[4][3] = {{0, 99, 99}, {-3, 3, 99}, {-5, 0, 5}, {-5, 99, 99}};
  for (int b : bars[numeral - 1])
    if (b != 99) stroke(cx + b, cy - 10, cx + b, cy + 10);
  if (numeral == 4) {
    stroke(cx, cy - 10, cx + 3, cy + 13);
    stroke(cx + 3, cy + 13, cx + 6, cy - 10);
  }
  canvas->SetPen(TPen{FColor, psSolid, 1, pmXor});
  static const int serifs[4][2] = {{-5, 5}, {-8, 8}, {-10, 10}, {-10, 11}};
  for (int y0 : {cy - 12, cy + 12})
    stroke(cx + serifs[numeral - 1][0], y0, cx + serifs[numeral - 1][1], y0);
}

void TLineBorderZip::drawMarks() {
  TDevice* device = GetDevice();
  if (!device) return;
  device->SetPen(TPen{FColor, psSolid, 1, pmXor});
  TBrush brush = device->GetBrush() ? *device->GetBrush() : TBrush{};
  brush.Style = bsSolid;
  device->SetBrush(brush);
  auto square = [device](double x, double y, double h) {
    device->MoveTo(x + h, y + h);
    device->LineTo(x - h, y + h);
    device->LineTo(x - h, y - h);
    device->LineTo(x + h, y - h);
    device->LineTo(x + h, y + h);
  };
  for (TNode* n : {FN11.Get(), FN12.Get(), FN21.Get(), FN22.Get()})
    if (n) square(n->GetNodeX(), n->GetNodeY(), modelLength(7));
  // An index of -1 skips the vertex mark where that pick is a node, which already has its larger
  // square.
  const std::pair<TPolyElement*, int32_t> vertices[] = {{FL1.Get(), FN11 ? -1 : FP11},
                                                        {FL1.Get(), FN12 ? -1 : FP12},
                                                        {FL2.Get(), FN21 ? -1 : FP21},
                                                        {FL2.Get(), FN22 ? -1 : FP22}};
  for (auto [line, index] : vertices)
    if (line && index >= 0 && index < line->GetCoordsCount())
      square(line->GetX(index), line->GetY(index), modelLength(5));
  const double away = modelLength(25);
  // Draws one pair of matching picks, the point on the changed line and its target on the
  // template. While the second is missing, the first gets its numeral set off diagonally.
  auto pair = [&](int first, TNode* n1, TPolyElement* l1, int32_t p1, TNode* n2, TPolyElement* l2,
                  int32_t p2) {
    double x1, y1, x2, y2;
    if (!pickPoint(n1, l1, p1, x1, y1)) return;
    if (!pickPoint(n2, l2, p2, x2, y2)) {
      drawMarker(first, x1 + away, y1 + away);
      return;
    }
    device->SetPen(TPen{FColor, psDot, 1, pmXor});
    device->MoveTo(x1, y1);
    device->LineTo(x2, y2);
    // The numerals go beyond the two ends, along the joining line. From (0, 0) to (30, 40) the
    // unit vector is (0.6, 0.8), so with away at 10 they stand at (-6, -8) and (36, 48).
    // Coinciding points give a zero vector, which avoids dividing by zero.
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double ux = length > 0 ? (x2 - x1) / length : 0, uy = length > 0 ? (y2 - y1) / length : 0;
    drawMarker(first, x1 - ux * away, y1 - uy * away);
    drawMarker(first + 1, x2 + ux * away, y2 + uy * away);
  };
  pair(1, FN11, FL1, FP11, FN21, FL2, FP21);
  pair(3, FN12, FL1, FP12, FN22, FL2, FP22);
}

// Toggles the marks: a second call with the same picks erases what the first drew. Outside the
// selecting state it does nothing.
void TLineBorderZip::XORDraw() {
  if (FEditorStatus != gesSelect) return;
  drawMarks();
  ProcessMessages();
}

void TLineBorderZip::On_tm_Review(TNelpaMessage*&, bool&) { XORDraw(); }

// --- activation ----------------------------------------------------------------------------------

void TLineBorderZip::On_Activate() {
  // Mouse handlers act only in the selecting state, so events that arrive while the trees are
  // being built are ignored.
  FEditorStatus = gesPrepare;
  SetHighActivity(true);
  // Activating an editor that is already active keeps its trees and the picks made so far.
  if (!GetActive()) {
    PrepareQTree();
    ClearSelect();
    FSelStatus = 1;
  }
  FEditorStatus = gesSelect;
  GetQTFinder()->SetBusy(false);
  // A pen of colour 0 changes nothing under XOR, so the marks would be invisible.
  if (FColor == 0) FColor = clSilver;
  TGraphicEditor::On_Activate();
  SetHighActivity(false);
}

void TLineBorderZip::On_DeActivate() {
  TGraphicEditor::On_DeActivate();
  SetActive(false);
  // Erases the marks while the picks are still there. The picks themselves are not cleared here
  // but at the next activation, which finds the editor inactive.
  XORDraw();
  freeTrees();
}

void RegisterLineBorderZipClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLineBorderZip::StaticClass());
}

} // namespace kuv
