// The node editor and the line-network preparation it shares with the zip editor.
#include "editing/node_editor.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/snapping.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/tools.h"
#include "model/worlds.h"
#include "network/break_line_connections.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/graphics/canvas.h"
#include "platform/ui_service.h"
#include "symbology/label_points.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

enum : uint16_t { nodeKeyShift = 16, nodeKeyEscape = 27, nodeKeySpace = 32 };

// The enumerator is a bit position, not a mask: a value of 2 tests the mask 4.
bool hasShift(TShiftState shift, TShiftStateBit bit) { return (shift >> bit) & 1u; }

// The root of the quad tree a cell belongs to.
TQTree* rootOfCell(TQTree* cell) {
  // The climb follows the first owner that is itself a quad tree cell. The guard ends it after 256
  // steps, so a loop among the owners cannot hang the editor.
  for (int guard = 0; cell && guard < 256; ++guard) {
    TQTree* parent = nullptr;
    for (int i = 0; i < cell->GetOwnersCount() && !parent; ++i)
      parent = As<TQTree>(cell->GetOwnerEntity(i));
    if (!parent) return cell;
    cell = parent;
  }
  return cell;
}

// A tree's entries are owned by its cells, which may lie deep below the root. Membership is
// therefore tested by climbing from each owning cell to its root and comparing that with the tree.
bool heldByTree(TElement* element, TRectEntityQTree* tree) {
  if (!element || !tree) return false;
  for (int i = 0; i < element->GetOwnersCount(); ++i)
    if (auto* cell = As<TQTree>(element->GetOwnerEntity(i)); cell && rootOfCell(cell) == tree)
      return true;
  return false;
}

} // namespace

const std::vector<std::string>& NodeEditorSelStatusNames() {
  static const std::vector<std::string> names{"ness_None", "ness_Node", "ness_Line", "ness_Point",
                                              "ness_Insert"};
  return names;
}

// --- shared network helpers ----------------------------------------------------------------------

void SetNodeBox(TNode* node, double x, double y) {
  node->SetNodeX(x);
  node->SetNodeY(y);
  // The box reaches one model unit to each side, so the node sits at its centre, which is what the
  // reference 0.5, 0.5 says. A node at (10, 20) gets the box (9, 19) to (11, 21).
  node->SetByDoubleRect(TDoubleRect{x - 1, y - 1, x + 1, y + 1});
  node->SetRelRefCoords(0.5, 0.5);
}

// Accepts a bare polyline or a feature whose geometry is one. The test is narrower than
// NetworkLineOf, which returns any TPolyElement.
bool IsNetworkLineElement(TElement* element) {
  if (As<TPolyLineElement>(element)) return true;
  auto* feature = As<TGeometryElement>(element);
  return feature && As<TPolyLineElement>(feature->GetGeometry());
}

// For a feature the answer depends on its geometry alone: a feature with other geometry gives
// null.
TPolyElement* NetworkLineOf(TElement* element) {
  if (auto* feature = As<TGeometryElement>(element))
    return As<TPolyElement>(feature->GetGeometry());
  return As<TPolyElement>(element);
}

// Elements that are not rectangle entities, or whose rectangle is not valid, are left out without
// notice. Extents must therefore be set before the call. The rest goes to the tree in a single
// call.
void FillTreeFrom(TRectEntityQTree* tree, TEntity* from) {
  std::vector<TElement*> entries;
  entries.reserve(static_cast<size_t>(from->Count()));
  for (TElement* e : from->Elements())
    if (auto* rect = As<TRectEntity>(e); rect && rect->GetIsValid()) entries.push_back(rect);
  tree->ExtendAll(entries.data(), entries.size());
}

// Finds the nodes of the lines, then builds one tree of nodes and one of lines, both as children
// of the holder. A false result means that no nodes were found, and both tree pointers are then
// null. Exceptions are passed on after the temporary node container is freed.
bool BuildNetworkTrees(TTool* holder, TEntity* lines, const std::string& nodeTreeName,
                       const std::string& lineTreeName, const std::string& progress,
                       TRectEntityQTree*& nodeTree, TRectEntityQTree*& lineTree) {
  nodeTree = nullptr;
  lineTree = nullptr;
  if (auto* rect = As<TRectEntity>(lines)) rect->ResetAndUpdate();
  auto* nodes = new TRectEntity;
  holder->AddElement(nodes);
  auto* finder = new TFindBreakLineConnections;
  finder->SetAllNodes(true);
  finder->SetInput(lines);
  finder->SetOutput(nodes);
  try {
    RunAndFree(finder);
  } catch (...) {
    holder->FreeElement(nodes);
    throw;
  }
  if (nodes->NoElements()) {
    holder->FreeElement(nodes);
    return false;
  }
  // The boxes have to be set before the tree is filled, because FillTreeFrom skips entries without
  // a valid rectangle.
  for (TElement* e : nodes->Elements())
    if (TNode* node = AsNode(e)) {
      SetNodeBox(node, node->GetNodeX(), node->GetNodeY());
      nodes->UpdateRect(node);
    }
  holder->StartProgress(progress, 0, 100);
  auto fill = [holder](TEntity* from, const std::string& name) {
    auto* tree = new TRectEntityQTree;
    tree->SetName(name);
    // The tree joins the holder before it is filled, so it already has an owner if filling throws.
    holder->AddElement(tree);
    FillTreeFrom(tree, from);
    return tree;
  };
  try {
    nodeTree = fill(nodes, nodeTreeName);
    holder->FreeElement(nodes);
    // The cleared pointer tells the handler below that the container is already gone, so a failure
    // while the line tree is filled does not free it twice.
    nodes = nullptr;
    lineTree = fill(lines, lineTreeName);
  } catch (...) {
    if (nodes) holder->FreeElement(nodes);
    holder->EndProgress();
    throw;
  }
  holder->EndProgress();
  return true;
}

// Returns the index of a vertex near the point, or -1. End vertices are left out because they are
// picked and moved through their nodes, so a line of two vertices has nothing to find.
int FindInteriorVertex(TPolyElement* line, double x, double y, double tol) {
  if (!line) return -1;
  const int n = line->GetCoordsCount();
  if (n <= 2) return -1;
  // Starting at twice the tolerance lets a first hit at exactly the tolerance count. With a
  // tolerance of 0 nothing can be found, since no distance is below 0.
  double best = 2 * tol;
  int found = -1;
  for (int i = 1; i <= n - 2; ++i) {
    const double dx = std::fabs(line->GetX(i) - x), dy = std::fabs(line->GetY(i) - y);
    const double d = std::hypot(dx, dy);
    const bool near = dx <= tol && dy <= tol && d <= tol;
    if (near) {
      if (d < best) {
        best = d;
        found = i;
      }
    } else if (best < tol) {
      // Once a hit closer than the tolerance is known, the first vertex outside it ends the
      // search. With tolerance 5 and interior distances 4, 2, 9, 1 the second vertex is returned
      // and the fourth is not looked at.
      break;
    }
  }
  return found;
}

// The line tree may hold either the polyline or the feature around it, depending on how the line
// was gathered. The result is the element that is really in the tree, as needed for taking it out
// and putting it back; null means neither is there.
TElement* LineTreeElementOf(TPolyElement* line, TRectEntityQTree* tree) {
  if (!line || !tree) return nullptr;
  if (heldByTree(line, tree)) return line;
  for (int i = 0; i < line->GetOwnersCount(); ++i)
    if (auto* feature = As<TGeometryElement>(line->GetOwnerEntity(i));
        feature && heldByTree(feature, tree))
      return feature;
  return nullptr;
}

bool TreeHoldsElement(TElement* element, TRectEntityQTree* tree) {
  return heldByTree(element, tree);
}

void RemoveFromTree(TElement* element, TRectEntityQTree* tree) {
  if (!element || !tree) return;
  // Removing the element from a cell shortens its owner list, so the loop runs backwards and
  // checks the index again in case several owners went at once. Owners outside this tree, such as
  // the layer, are left alone.
  for (int i = element->GetOwnersCount() - 1; i >= 0; --i) {
    if (i >= element->GetOwnersCount()) continue;
    if (auto* cell = As<TQTree>(element->GetOwnerEntity(i)); cell && rootOfCell(cell) == tree)
      cell->RemoveElement(element);
  }
}

// The tree places an entry by its extent, so the caller must recalculate the element's rectangle
// first. editVertex and StoreNode both do so before calling.
void ReinsertIntoTree(TElement* element, TRectEntityQTree* tree) {
  if (!element || !tree) return;
  RemoveFromTree(element, tree);
  if (auto* rect = As<TRectEntity>(element)) tree->SetNextRectEntity(rect);
}

// Appends to the list and keeps what is there, so one list can serve several lines. An area
// bordered by two moved lines is entered once and later recalculated once.
void CollectLineAreas(TPolyElement* line, std::vector<TElementRef<TAreaElement>>& areas) {
  if (!line) return;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    auto* area = As<TAreaElement>(line->GetOwnerEntity(i));
    if (!area) continue;
    bool known = false;
    for (const TElementRef<TAreaElement>& a : areas) known = known || a.Get() == area;
    if (!known) areas.emplace_back(area);
  }
}

// Brings the areas up to date after their border lines have changed: first the rectangle, then the
// area's point. With stamp set, the features that own the area also get the current time and the
// user id, which is empty when there is no world.
void UpdateNetworkAreas(const std::vector<TElementRef<TAreaElement>>& areas, bool stamp) {
  for (const TElementRef<TAreaElement>& ref : areas) {
    TAreaElement* area = ref;
    if (!area) continue;
    area->RecalculateRect();
    auto* placer = new TAreaPointPlacer;
    placer->SetInput(area);
    RunAndFree(placer);
    if (!stamp) continue;
    for (int i = 0; i < area->GetOwnersCount(); ++i)
      if (auto* feature = As<TGeometryElement>(area->GetOwnerEntity(i))) {
        feature->SetTimeStamp(Now());
        feature->SetUID(World() ? World()->GetUID() : std::string());
      }
  }
}

// --- TNodeEditor ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNodeEditor, TGraphicEditor, "t_NodeEditor") {
  using T = TNodeEditor;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.String<&T::GetLevel1Name, &T::SetLevel1Name>("Level1Name");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
  b.Object<TPointLineSnapTool, &T::GetSnapTool, &T::SetSnapTool>("SnapTool");
  b.String<&T::GetSnapLevelName, &T::SetSnapLevelName>("SnapLevelName");
  b.String<&T::GetAuxProjectsName, &T::SetAuxProjectsName>("AuxProjectsName");
  b.Object<TBooleanTool, &T::GetAllowEditTool, &T::SetAllowEditTool>("AllowEditTool");
  b.String<&T::GetVarningText, &T::SetVarningText>("VarningText");
}

TNodeEditor::TNodeEditor() = default;
TNodeEditor::~TNodeEditor() = default;

void TNodeEditor::RegisterCursors() {
  // The order matters: SetCursorIndex is called with positions in this list, counted from 0. For
  // example 2 is NODEOLD, 8 is NODEOLDMOVE and 13 is SELECTVAR, so a new name belongs at the end.
  for (const char* name : {"NOSELECT", "POINTOLD", "NODEOLD", "LINESELECT", "POINTSELECTED",
                           "NODESELECTED", "LINESELECTED", "POINTOLDMOVE", "NODEOLDMOVE",
                           "SNAP_LPOINT", "SNAP_LBODY", "POINTNEW", "POINTDELETE", "SELECTVAR"})
    NewCursorname(name);
}

// Drops the reference to a child that is going away, so the null tests on the trees and on the
// change rectangle stay meaningful.
void TNodeEditor::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  if (!child) return;
  if (child == FR.Get()) FR = nullptr;
  if (child == FNodeQT.Get()) FNodeQT = nullptr;
  if (child == FLineQT.Get()) FLineQT = nullptr;
  if (child == FSnapQT.Get()) FSnapQT = nullptr;
}

void TNodeEditor::SetSnapTool(TPointLineSnapTool* value) { exchangeTool(FSnapTool, value); }
void TNodeEditor::SetAllowEditTool(TBooleanTool* value) { exchangeTool(FAllowEditTool, value); }

// Serves the snap tree. The node and line trees become children inside BuildNetworkTrees and are
// exchanged by hand in PrepareQTree.
void TNodeEditor::setTree(TElementRef<TRectEntityQTree>& field, TRectEntityQTree* tree) {
  TElement* present = field.Get();
  ExchangeFieldElement(present, tree);
  field = tree;
}

// Turns a pixel distance into model units at the present zoom, so picking feels the same at any
// scale. Without a device or projection it gives 0, and no vertex is then found.
double TNodeEditor::modelLength(int32_t pixels) const {
  TDevice* device = GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  return p ? p->GetModelLength(pixels) : 0;
}

// Without a projection the last model position is kept.
void TNodeEditor::setModelFromPixel(int32_t x, int32_t y) {
  TDevice* device = GetDevice();
  if (TPageProjection* p = device ? device->GetProjection() : nullptr) {
    FX = p->GetModelX(x);
    FY = p->GetModelY(y);
  }
}

// --- the trees -----------------------------------------------------------------------------------

void TNodeEditor::PrepareQTree() {
  if (!FAuxProjectsName.empty()) {
    FAuxProjects = FindLevel(FAuxProjectsName);
    // A named project container that cannot be found stops the preparation before anything is
    // built or replaced.
    if (!FAuxProjects) return;
  }
  // This container gathers the lines of both layers for the time of the build. It is a child of
  // the editor meanwhile and is freed on each way out.
  auto* lines = new TRectEntity;
  AddElement(lines);
  FLevel = FindLevel(FLevelName);
  TEntity* level = FLevel;
  if (!level) {
    FreeElement(lines);
    return;
  }
  auto gather = [lines](TEntity* layer) {
    if (layer->NoElements()) return;
    // The first element decides for the whole layer. If it is a network line, all children are
    // taken as they are; otherwise the extractor looks for the lines inside the layer's elements.
    if (IsNetworkLineElement(layer->At(0))) {
      for (TElement* child : layer->Elements()) lines->AddElement(child);
      return;
    }
    auto* extractor = new TLineExtractor;
    extractor->SetNoDuplicates(true);
    extractor->SetInput(layer);
    extractor->SetOutput(lines);
    try {
      extractor->DoIt();
    } catch (...) {
      extractor->SetOutput(nullptr);
      delete extractor;
      throw;
    }
    extractor->SetOutput(nullptr);
    delete extractor;
  };
  TRectEntityQTree* nodeTree = nullptr;
  TRectEntityQTree* lineTree = nullptr;
  try {
    gather(level);
    if (!FLevel1Name.empty()) {
      FLevel1 = FindLevel(FLevel1Name);
      if (TEntity* level1 = FLevel1) gather(level1);
    }
    // The result is not needed here, because a network without nodes leaves both pointers null and
    // these are tested below.
    BuildNetworkTrees(this, lines, "Node QT", "Line QT", "Příprava vrstev...", nodeTree, lineTree);
  } catch (...) {
    FreeElement(lines);
    throw;
  }
  FreeElement(lines);
  // The fresh trees replace any earlier ones (already children of the editor).
  if (TRectEntityQTree* old = FNodeQT; old && old != nodeTree) FreeElement(old);
  if (TRectEntityQTree* old = FLineQT; old && old != lineTree) FreeElement(old);
  // When no nodes were found the fields become null, which the picking and the band selection take
  // as nothing to search.
  FNodeQT = nodeTree;
  FLineQT = lineTree;
  if (nodeTree) PrepareSnapQTree();
}

void TNodeEditor::PrepareSnapQTree() {
  TPointLineSnapTool* snap = FSnapTool;
  // Snapping is optional: without a layer name or a snap tool the editor works on and simply has
  // no snap tree.
  if (FSnapLevelName.empty() || !snap) return;
  StartProgress("Příprava chňapáků...", 0, 100);
  auto* lines = new TRectEntity;
  AddElement(lines);
  auto* extractor = new TLineExtractor;
  try {
    if (TEntity* layer = FindLevel(FSnapLevelName)) {
      SetProgressText("Hledání linií v " + layer->GetName());
      ProcessMessages();
      extractor->SetInput(layer);
      extractor->SetOutput(lines);
      extractor->DoIt();
      extractor->SetOutput(nullptr);
    }
    // A snap layer that is missing or has no lines leaves the earlier snap tree and the tool's
    // setting as they were.
    if (!lines->NoElements()) {
      SetProgressText("chňapáci lezou na strom");
      ProcessMessages();
      lines->ResetAndUpdate();
      auto* tree = new TRectEntityQTree;
      tree->SetName("SNAP QT");
      setTree(FSnapQT, tree);
      FillTreeFrom(tree, lines);
      snap->SetFrameQT(tree);
    }
  } catch (...) {
    extractor->SetOutput(nullptr);
    delete extractor;
    FreeElement(lines);
    EndProgress();
    throw;
  }
  delete extractor;
  FreeElement(lines);
  EndProgress();
}

// --- selection -----------------------------------------------------------------------------------

TNodeEditor::TSelEntry* TNodeEditor::entryOf(TPolyElement* line) {
  for (TSelEntry& e : FSelPoints)
    if (e.line.Get() == line) return &e;
  return nullptr;
}

const TNodeEditor::TSelEntry* TNodeEditor::entryOf(TPolyElement* line) const {
  for (const TSelEntry& e : FSelPoints)
    if (e.line.Get() == line) return &e;
  return nullptr;
}

void TNodeEditor::addIndex(TPolyElement* line, int index) {
  if (!line || index < 0) return;
  TSelEntry* entry = entryOf(line);
  if (!entry) {
    FSelPoints.push_back(TSelEntry{TElementRef<TPolyElement>(line), {}});
    entry = &FSelPoints.back();
  }
  // The indexes are kept sorted and without duplicates. IsSelectedLinePoint searches them by
  // halving, PrepareTrainingNode looks for runs of neighbours, and StoreNode would shift a
  // repeated vertex twice. Adding 3 to {1, 4} gives {1, 3, 4}; adding 4 again changes nothing.
  auto at = std::lower_bound(entry->indexes.begin(), entry->indexes.end(), index);
  if (at == entry->indexes.end() || *at != index) entry->indexes.insert(at, index);
}

// Selecting a node also selects the end vertex of each line that meets there, so the lines follow
// when the node moves. A line of 6 vertices that begins at the node adds index 0, one that ends
// there adds index 5. Whether the node may be edited is checked by the callers with CheckNode.
void TNodeEditor::SelectNode(TNode* aNode) {
  if (!aNode || IsSelectedNode(aNode)) return;
  FSelNodes.emplace_back(aNode);
  for (int i = 0; i < aNode->GetBranchCount(); ++i)
    if (TNodeBranch* branch = aNode->Branch(i))
      if (TPolyLineElement* line = branch->GetLine())
        addIndex(line, branch->GetLineBegin() ? 0 : line->GetCoordsCount() - 1);
  FIsSelect = true;
}

void TNodeEditor::SelectLinePoint(TPolyElement* aLine, int aIndex) {
  if (!aLine) return;
  addIndex(aLine, aIndex);
  FIsSelect = true;
}

bool TNodeEditor::IsSelectedNode(TNode* aNode) const {
  if (!aNode) return false;
  for (const TElementRef<TNode>& n : FSelNodes)
    if (n.Get() == aNode) return true;
  return false;
}

bool TNodeEditor::IsSelectedLine(TPolyElement* aLine) const {
  return aLine && entryOf(aLine) != nullptr;
}

bool TNodeEditor::IsSelectedLinePoint(TPolyElement* aLine, int aIndex) const {
  const TSelEntry* entry = aLine ? entryOf(aLine) : nullptr;
  return entry && std::binary_search(entry->indexes.begin(), entry->indexes.end(), aIndex);
}

bool TNodeEditor::CheckLine(TPolyElement* aLine) {
  TBooleanTool* check = FAllowEditTool;
  // Without a check tool every line may be edited.
  if (!check) return true;
  check->SetInput(aLine);
  check->DoIt();
  return check->GetResult();
}

// Moving a node moves the ends of its lines, so a single refused line refuses the node.
bool TNodeEditor::CheckNode(TNode* aNode) {
  if (!aNode) return true;
  for (int i = 0; i < aNode->GetBranchCount(); ++i)
    if (TNodeBranch* branch = aNode->Branch(i))
      if (!CheckLine(branch->GetLine())) return false;
  return true;
}

// Draws nothing. Callers with marks on the screen call XORDraw first, because erasing them needs
// the selection that is cleared here.
void TNodeEditor::ClearSelect() {
  FIsSelect = false;
  FSelNodes.clear();
  FSelPoints.clear();
}

// --- the pick under the cursor -------------------------------------------------------------------

void TNodeEditor::CHangeSelectCursor() {
  // The pick is reset first, so each early return below leaves nothing under the cursor and a
  // click there has no target.
  FSelN = nullptr;
  FSelL = nullptr;
  FSelP = -1;
  FSelSel = false;
  FSelStatus = ness_None;
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  if (finder->GetBusy()) return;
  const double tol = modelLength(FPixelTolerance);
  finder->SetX(FX);
  finder->SetY(FY);
  finder->SetTolerance(tol);
  finder->SetInput(FNodeQT.Get());
  // The output is cleared because the search is skipped when there is no tree, and an earlier hit
  // would otherwise be read back as the new one.
  finder->SetOutput(nullptr);
  if (FNodeQT) finder->DoIt();
  TNode* node = AsNode(finder->GetOutput());
  // Nodes win over lines. With Ctrl held a node is found but not picked, and the line beneath is
  // not tried, so no vertex is inserted or deleted right at a node.
  if (node) {
    if (!FSelCtrl) {
      if (!CheckNode(node)) {
        SetCursorIndex(13);
        return;
      }
      FSelN = node;
      FSelStatus = ness_Node;
      FSelSel = IsSelectedNode(node);
    }
  } else {
    finder->SetInput(FLineQT.Get());
    finder->SetOutput(nullptr);
    if (FLineQT) finder->DoIt();
    TPolyElement* line = NetworkLineOf(finder->GetOutput());
    if (line && !CheckLine(line)) {
      SetCursorIndex(13);
      return;
    }
    if (line) {
      const int vertex = FindInteriorVertex(line, FX, FY, tol);
      if (vertex >= 0) {
        FSelL = line;
        FSelP = vertex;
        FSelStatus = ness_Point;
        FSelSel = IsSelectedLinePoint(line, vertex);
      }
      if (FSelCtrl) {
        // A selected vertex cannot be deleted with Ctrl. This also means that editVertex never has
        // to drop an index from the selection, only shift those behind it.
        if (FSelStatus == ness_Point && FSelSel) {
          FSelL = nullptr;
          FSelP = -1;
          FSelSel = false;
          FSelStatus = ness_None;
        } else if (FSelStatus != ness_Point && line->GetCoordsCount() >= 2) {
          // The first segment within the tolerance is taken, provided that the foot of the
          // perpendicular lies on it. The new vertex goes to that foot and gets the index of the
          // segment's end: between vertices 2 and 3 FSelP becomes 3.
          for (int i = 0; i + 1 < line->GetCoordsCount(); ++i) {
            bool onSegment = false;
            double fx = 0, fy = 0, d = 0;
            ProjectPointOnLine(FX, FY, line->GetX(i), line->GetY(i), line->GetX(i + 1),
                               line->GetY(i + 1), onSegment, fx, fy, d);
            if (onSegment && d < tol) {
              FSelL = line;
              FSelP = i + 1;
              FXIns = fx;
              FYIns = fy;
              FSelStatus = ness_Insert;
              break;
            }
          }
        }
      }
    }
  }
  int32_t cursor = 0;
  if (FSelCtrl) {
    cursor = FSelStatus == ness_Point ? 12 : FSelStatus == ness_Insert ? 11 : 0;
  } else {
    cursor = FSelStatus == ness_Node ? 2 : FSelStatus == ness_Point ? 1 : 0;
    // The base is 2 for a node and 1 for a vertex. With Shift a selected one adds 3, giving 5 or
    // 4, and an unselected one stays as it is. Without Shift 6 is added for a possible move,
    // giving 8 or 7, unless a selection exists elsewhere, which gives 0 because a click would do
    // nothing.
    if (cursor != 0) {
      if (FSelShift)
        cursor += FSelSel ? 3 : 0;
      else if (FIsSelect && !FSelSel)
        cursor = 0;
      else
        cursor += 6;
    }
  }
  // Kept so that CHangeSetupCursor can return to this cursor whenever no snap is found during the
  // move.
  FSetupCI = cursor;
  SetCursorIndex(cursor);
}

void TNodeEditor::CHangeSetupCursor() {
  TPointLineSnapTool* snap = FSnapTool;
  if (snap && snap->GetSnapToLine() && (snap->GetSnapToLinePoint() || snap->GetSnapToLineBody())) {
    snap->SetX(FX);
    snap->SetY(FY);
    snap->SetSnapDistance(modelLength(FPixelTolerance));
    snap->DoIt();
    if (snap->GetSnapped()) {
      // Snapping replaces the mouse position before the shift is worked out. As the shift counts
      // from the grabbed vertex itself, that vertex lands exactly on the snapped point.
      FX = snap->GetSnapX();
      FY = snap->GetSnapY();
      SetCursorIndex(snap->GetSnapStatus() == 1 ? 9 : 10);
    } else {
      SetCursorIndex(FSetupCI);
    }
  }
  // The first call erases the rubber lines at the old shift, the second draws them at the new one;
  // changing the shift before the first would leave traces. Grabbed at (100, 50) with the cursor
  // at (103, 48), the shift is (3, -2).
  XORDraw();
  FdX = FX - FrX;
  FdY = FY - FrY;
  XORDraw();
}

// --- drawing -------------------------------------------------------------------------------------

void TNodeEditor::drawSquare(double x, double y, double half) {
  TDevice* device = GetDevice();
  device->MoveTo(x + half, y + half);
  device->LineTo(x - half, y + half);
  device->LineTo(x - half, y - half);
  device->LineTo(x + half, y - half);
  device->LineTo(x + half, y + half);
}

// Drawing in XOR mode makes a second identical call erase the first. Whatever changes the
// selection, the rubber lines, the shift or the status must therefore call this before the change
// and again after it.
void TNodeEditor::XORDraw() {
  TDevice* device = GetDevice();
  if (!device) return;
  if (FEditorStatus != gesSelect && FEditorStatus != gesSetup) return;
  device->SetPen(TPen{FColor, psSolid, 1, pmXor});
  TBrush brush = device->GetBrush() ? *device->GetBrush() : TBrush{};
  brush.Style = bsSolid;
  device->SetBrush(brush);
  if (FEditorStatus == gesSelect) {
    const double nodeHalf = modelLength(7), vertexHalf = modelLength(5);
    for (const TElementRef<TNode>& ref : FSelNodes)
      if (TNode* node = ref) drawSquare(node->GetNodeX(), node->GetNodeY(), nodeHalf);
    for (const TSelEntry& entry : FSelPoints) {
      TPolyElement* line = entry.line;
      if (!line) continue;
      const int n = line->GetCoordsCount();
      // End vertices get no small square of their own, since the larger square of the node marks
      // them.
      for (int i : entry.indexes)
        if (i > 0 && i < n - 1) drawSquare(line->GetX(i), line->GetY(i), vertexHalf);
    }
    return;
  }
  for (const std::vector<TRubberPoint>& rubber : FTraining)
    for (size_t i = 0; i < rubber.size(); ++i) {
      const TRubberPoint& p = rubber[i];
      const double x = p.moving ? p.x + FdX : p.x, y = p.moving ? p.y + FdY : p.y;
      i == 0 ? device->MoveTo(x, y) : device->LineTo(x, y);
    }
}

// The band is drawn in pixels straight on the canvas, unlike the marks, which use model
// coordinates. It is also XOR, so calling it again with the same corners erases it.
void TNodeEditor::drawBand() {
  TDevice* device = GetDevice();
  TCanvas* canvas = device ? device->GetHandle() : nullptr;
  if (!canvas) return;
  canvas->SetPen(TPen{clRed, psSolid, 1, pmXor});
  canvas->SetBrushStyle(bsClear);
  canvas->Rectangle(FShRLeft, FShRTop, FShRRight, FShRBottom);
}

void TNodeEditor::On_tm_Review(TNelpaMessage*&, bool&) {
  ProcessMessages();
  XORDraw();
}

// --- mouse and keys ------------------------------------------------------------------------------

void TNodeEditor::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  // Preparing the snap tree processes messages, so mouse events can arrive before the trees are
  // ready.
  if (FEditorStatus == gesPrepare) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  setModelFromPixel(mouse->GetX(), mouse->GetY());
  FSelShift = hasShift(mouse->GetShift(), ssShift);
  FSelCtrl = hasShift(mouse->GetShift(), ssCtrl);
  if (FEditorStatus == gesSelect && !FDragging) CHangeSelectCursor();
  if (FEditorStatus == gesSetup) CHangeSetupCursor();
}

void TNodeEditor::On_tm_MouseDown(TNelpaMessage*& message, bool&) {
  if (FEditorStatus != gesSelect) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // Pressing the button just notes where a band might start. Selecting and moving are decided when
  // it is released.
  FShRLeft = FShRRight = mouse->GetX();
  FShRTop = FShRBottom = mouse->GetY();
}

void TNodeEditor::On_tm_StartDrag(TNelpaMessage*&, bool&) {
  if (FEditorStatus != gesSelect) return;
  FDragging = true;
  // A band of 2 pixels is drawn at once, so that the first DragOver has something to erase.
  FShRRight = FShRLeft + 2;
  FShRBottom = FShRTop + 2;
  drawBand();
}

void TNodeEditor::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus != gesSelect || !FDragging) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  drawBand();
  FShRRight = mouse->GetX();
  FShRBottom = mouse->GetY();
  drawBand();
  handled = true;
}

void TNodeEditor::On_tm_DragEnd(TNelpaMessage*&, bool&) {
  if (!FDragging) return;
  FDragging = false;
  drawBand();
  XORDraw();
  TDevice* device = GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  if (!p) return;
  // The band is taken whichever way it was dragged.
  const int32_t left = std::min(FShRLeft, FShRRight), right = std::max(FShRLeft, FShRRight);
  // Pixel rows normally grow downwards and model y upwards, so the bottom edge supplies the lower
  // y. The swaps below cover a projection that runs the other way.
  const int32_t top = std::min(FShRTop, FShRBottom), bottom = std::max(FShRTop, FShRBottom);
  double x1 = p->GetModelX(left), x2 = p->GetModelX(right);
  double y1 = p->GetModelY(bottom), y2 = p->GetModelY(top);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  bool warned = false;
  auto refuse = [this, &warned] {
    // One message per drag is enough, however many nodes and lines are refused.
    if (warned) return;
    warned = true;
    UI().ShowMessage(FVarningText);
  };
  if (TRectEntityQTree* tree = FNodeQT) {
    TQTreeWalker walker;
    // The hits are collected as references before the check tool or the message box runs, and each
    // is tested for null again before use. The band adds to the selection and does not replace it.
    std::vector<TElementRef<TNode>> found;
    for (TElement* e = walker.GetFirstElementForRectangle(tree, x1, y1, x2, y2, 0); e;
         e = walker.GetNextElement())
      if (TNode* node = AsNode(e)) found.emplace_back(node);
    for (TElementRef<TNode>& ref : found) {
      TNode* node = ref;
      if (!node || IsSelectedNode(node)) continue;
      if (CheckNode(node))
        SelectNode(node);
      else
        refuse();
    }
  }
  if (TRectEntityQTree* tree = FLineQT) {
    TQTreeWalker walker;
    std::vector<TElementRef<TPolyElement>> found;
    for (TElement* e = walker.GetFirstElementForRectangle(tree, x1, y1, x2, y2, 0); e;
         e = walker.GetNextElement())
      if (TPolyElement* line = NetworkLineOf(e)) found.emplace_back(line);
    for (TElementRef<TPolyElement>& ref : found) {
      TPolyElement* line = ref;
      if (!line) continue;
      if (!CheckLine(line)) {
        refuse();
        continue;
      }
      const int n = line->GetCoordsCount();
      if (n <= 2) continue;
      // The band takes inner vertices here, its edges included; end vertices come in through their
      // nodes above.
      for (int i = 1; i <= n - 2; ++i) {
        const double x = line->GetX(i), y = line->GetY(i);
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) SelectLinePoint(line, i);
      }
    }
  }
  XORDraw();
}

void TNodeEditor::On_tm_Keydown(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* event = As<TNelpaKeyEvent>(message);
  if (!event) return;
  const uint16_t key = event->GetKey();
  if (key == nodeKeyEscape) {
    // Erased while the status and the selection still describe what is on the screen. Nothing has
    // to be undone in the model, because the shift is applied to it in StoreNode alone.
    XORDraw();
    ClearSelect();
    FTraining.clear();
    FEditorStatus = gesSelect;
    SetCursorIndex(0);
    return;
  }
  if (FEditorStatus != gesSetup) return;
  TPointLineSnapTool* snap = FSnapTool;
  if (!snap) return;
  // These switches work during a move only: Shift turns snapping to line bodies on or off, Space
  // turns snapping to lines on or off.
  if (key == nodeKeyShift) snap->SetSnapToLineBody(!snap->GetSnapToLineBody());
  if (key == nodeKeySpace) snap->SetSnapToLine(!snap->GetSnapToLine());
}

// Needs a picked node or vertex. Its own position, not that of the mouse, becomes the origin of
// the shift, and the shift starts at 0 so the rubber lines first lie on the real ones.
void TNodeEditor::startMove() {
  if (FSelStatus == ness_Node) {
    TNode* node = FSelN;
    FrX = node->GetNodeX();
    FrY = node->GetNodeY();
  } else {
    TPolyElement* line = FSelL;
    FrX = line->GetX(FSelP);
    FrY = line->GetY(FSelP);
  }
  FdX = FdY = 0;
  XORDraw();
  PrepareTrainingNode();
  FEditorStatus = gesSetup;
  XORDraw();
}

void TNodeEditor::On_tm_MouseUp(TNelpaMessage*& message, bool&) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // A move takes two clicks: the first release starts it through startMove, the next one ends it
  // here. The left button stores the result, any other drops it.
  if (FEditorStatus == gesSetup) {
    XORDraw();
    if (mouse->GetButton() == mbLeft) StoreNode();
    ClearSelect();
    FTraining.clear();
    FEditorStatus = gesSelect;
    SetCursorIndex(0);
    XORDraw();
    return;
  }
  // A release during a band drag belongs to On_tm_DragEnd.
  if (FEditorStatus != gesSelect || FDragging) return;
  if (mouse->GetButton() == mbRight) {
    if (FSelStatus != ness_None) return;
    XORDraw();
    ClearSelect();
    return;
  }
  if (FSelStatus == ness_None) return;
  if (FSelCtrl) {
    editVertex();
    return;
  }
  // Without Shift a click on a selected item moves the whole selection, a click on an unselected
  // one does nothing while a selection exists, and with no selection the item is selected and
  // moved at once. With Shift items are only added; clicking a selected one does not take it out.
  const bool onSelected = FSelSel;
  if (!FSelShift) {
    if (FIsSelect) {
      if (onSelected) startMove();
      return;
    }
    if (FSelStatus == ness_Node)
      SelectNode(FSelN);
    else if (FSelStatus == ness_Point)
      SelectLinePoint(FSelL, FSelP);
    else
      return;
    startMove();
    return;
  }
  if (onSelected) return;
  XORDraw();
  if (FSelStatus == ness_Node)
    SelectNode(FSelN);
  else if (FSelStatus == ness_Point)
    SelectLinePoint(FSelL, FSelP);
  // Recorded by hand so that a further click without a mouse move in between already finds the
  // item selected.
  FSelSel = true;
  XORDraw();
}

void TNodeEditor::editVertex() {
  TPolyElement* line = FSelL;
  if (!line || (FSelStatus != ness_Point && FSelStatus != ness_Insert)) return;
  XORDraw();
  const bool inserting = FSelStatus == ness_Insert;
  const int index = FSelP;
  // Both ranges spare the end vertices, which belong to nodes. On a line of 5 vertices an
  // insertion may go to index 1 to 4 and a deletion may take index 1 to 3.
  if (inserting) {
    if (index < 1 || index > line->GetCoordsCount() - 1) return;
    line->InsertXY(index, FXIns, FYIns);
  } else {
    if (index < 1 || index > line->GetCoordsCount() - 2) return;
    line->FreeElementIndex(index);
  }
  // The selected vertices after the place keep pointing at the same vertices.
  if (TSelEntry* entry = entryOf(line))
    for (int& i : entry->indexes)
      if (i >= index) i += inserting ? 1 : -1;
  changeRect();
  // The rectangle has to be current before it is added to the change rectangle and before the tree
  // places the line by it.
  line->RecalculateRect();
  line->CalculateLabelProps();
  growChangeRect(line);
  ReinsertIntoTree(LineTreeElementOf(line, FLineQT.Get()), FLineQT.Get());
  std::vector<TElementRef<TAreaElement>> areas;
  CollectLineAreas(line, areas);
  UpdateNetworkAreas(areas, true);
  // The pick is dropped because its index may now mean another vertex; the next mouse move picks
  // afresh.
  FSelStatus = ness_None;
  FSelL = nullptr;
  FSelP = -1;
  postChange();
  ProcessMessages();
  XORDraw();
}

// --- moving --------------------------------------------------------------------------------------

void TNodeEditor::changeRect() {
  TRectEntity* r = FR;
  if (!r) {
    r = new TRectEntity;
    r->SetName("R");
    AddElement(r);
    FR = r;
  }
  r->SetByDoubleRect(TDoubleRect{0, 0, 0, 0});
  r->SetUpdateNoReset(false);
  // Marks the rectangle as empty, so that the first extent replaces the zeros. Uniting with them
  // would stretch the changed region to the origin.
  FRectStarted = false;
}

void TNodeEditor::growChangeRect(TRectEntity* entity) {
  TRectEntity* r = FR;
  if (!r || !entity) return;
  double a, b, c, d;
  entity->GetExtent(a, b, c, d);
  if (!FRectStarted) {
    r->SetByDoubleRect(TDoubleRect{a, b, c, d});
    FRectStarted = true;
    return;
  }
  double x1, y1, x2, y2;
  r->GetExtent(x1, y1, x2, y2);
  // Extents are united: (100, 100, 120, 110) and (90, 105, 110, 130) give (90, 100, 120, 130).
  r->SetByDoubleRect(
      TDoubleRect{std::min(a, x1), std::min(b, y1), std::max(c, x2), std::max(d, y2)});
}

// Builds the polylines shown during a move: each run of neighbouring selected vertices, with the
// fixed vertex before and after it where one exists. Parts of a line that stay in place are not
// drawn.
void TNodeEditor::PrepareTrainingNode() {
  changeRect();
  FTraining.clear();
  for (const TSelEntry& entry : FSelPoints) {
    TPolyElement* line = entry.line;
    if (!line || entry.indexes.empty()) continue;
    const int n = line->GetCoordsCount() - 1;
    std::vector<TRubberPoint> rubber;
    const auto point = [line](int i, bool moving) {
      return TRubberPoint{line->GetX(i), line->GetY(i), moving};
    };
    const std::vector<int>& s = entry.indexes;
    if (s[0] > 0) rubber.push_back(point(s[0] - 1, false));
    for (size_t k = 0; k < s.size(); ++k) {
      if (s[k] < 0 || s[k] > n) continue;
      rubber.push_back(point(s[k], true));
      // A gap in the indexes closes one piece and opens the next. For a line of 6 vertices with 1,
      // 2 and 4 selected the pieces are 0-1-2-3 and 3-4-5, where 1, 2 and 4 move.
      if (k + 1 < s.size() && s[k + 1] != s[k] + 1) {
        rubber.push_back(point(s[k] + 1, false));
        FTraining.push_back(std::move(rubber));
        rubber.clear();
        rubber.push_back(point(s[k + 1] - 1, false));
      }
    }
    if (s.back() < n) rubber.push_back(point(s.back() + 1, false));
    FTraining.push_back(std::move(rubber));
    // Records the extent before the move. StoreNode adds the new extents without a reset, so the
    // changed region covers the old and the new place.
    growChangeRect(line);
  }
}

// Applies the shift to the model: nodes first, then the selected vertices of the lines, then the
// areas beside them. Line ends at a selected node follow because SelectNode has put them among the
// indexes.
void TNodeEditor::StoreNode() {
  std::vector<TElementRef<TAreaElement>> areas;
  TRectEntityQTree* nodeTree = FNodeQT;
  for (size_t k = FSelNodes.size(); k-- > 0;) {
    TNode* node = FSelNodes[k];
    if (!node) continue;
    // The node leaves its owners before its box changes and enters the tree again afterwards,
    // since the tree places it by the box. With the shift (3, -2) a node at (100, 50) goes to
    // (103, 48).
    RemoveElementOwners(node);
    SetNodeBox(node, node->GetNodeX() + FdX, node->GetNodeY() + FdY);
    if (nodeTree)
      nodeTree->SetNextRectEntity(node);
    else
      AddElement(node); // held somewhere until the editor lets the network go
  }
  for (const TSelEntry& entry : FSelPoints) {
    TPolyElement* line = entry.line;
    if (!line) continue;
    const int n = line->GetCoordsCount();
    for (int i : entry.indexes)
      if (i >= 0 && i < n) {
        line->SetX(i, line->GetX(i) + FdX);
        line->SetY(i, line->GetY(i) + FdY);
      }
    line->RecalculateRect();
    line->CalculateLabelProps();
    growChangeRect(line);
    ReinsertIntoTree(LineTreeElementOf(line, FLineQT.Get()), FLineQT.Get());
    CollectLineAreas(line, areas);
  }
  // The areas wait until all lines have moved, as one area may border on several of them. Their
  // extents join the change rectangle only after they are recalculated.
  UpdateNetworkAreas(areas, true);
  for (const TElementRef<TAreaElement>& ref : areas)
    if (TAreaElement* area = ref) growChangeRect(area);
  postChange();
}

// Announces the change in two messages: one with the project the edited layer belongs to, or null
// when none is found, and one with the change rectangle for redrawing. The project is the layer's
// first owner that lies under the named project container.
void TNodeEditor::postChange() {
  TElement* project = nullptr;
  if (TEntity* projects = FAuxProjects)
    if (TEntity* level = FLevel)
      for (int i = 0; i < level->GetOwnersCount() && !project; ++i)
        if (TEntity* owner = level->GetOwnerEntity(i); owner && owner->IsMyOwner(projects))
          project = owner;
  PostMsg(tm_ModelChanged, nullptr, project, false);
  PostMsgToOwners(tm_ReviewByElement, FR.Get(), false);
}

// --- activation ----------------------------------------------------------------------------------

void TNodeEditor::On_Activate() {
  // Keeps the mouse move and key handlers out while the trees are being built.
  FEditorStatus = gesPrepare;
  SetHighActivity(true);
  // An editor that is already active keeps its trees. On_DeActivate frees them and clears the
  // active flag, so the next activation builds them anew.
  if (!GetActive()) PrepareQTree();
  FEditorStatus = gesSelect;
  GetQTFinder()->SetBusy(false);
  // XOR with a colour of 0 changes no pixel, so the marks would be invisible.
  if (FColor == 0) FColor = clSilver;
  TGraphicEditor::On_Activate();
  SetHighActivity(false);
  FIsSelect = false;
}

void TNodeEditor::On_DeActivate() {
  TGraphicEditor::On_DeActivate();
  SetActive(false);
  // The marks must be erased while the selection still exists, hence before ClearSelect.
  XORDraw();
  ClearSelect();
  FTraining.clear();
  // The node and line trees are given up here, while the snap tree stays a child of the editor.
  if (TRectEntityQTree* tree = FNodeQT) FreeElement(tree);
  if (TRectEntityQTree* tree = FLineQT) FreeElement(tree);
  FNodeQT = nullptr;
  FLineQT = nullptr;
}

void RegisterNodeEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNodeEditor::StaticClass());
}

} // namespace kuv
