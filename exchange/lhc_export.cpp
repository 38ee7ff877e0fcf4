// The forest block export pipelines.
#include "exchange/lhc_export.h"

#include "exchange/area_export.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_export.h"
#include "exchange/dired_writers.h"
#include "geometry/areas_from_lines.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_end_tree.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/tools.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/ui_service.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace kuv {

// --- TExportLHCBasic -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportLHCBasic, TTool, "ExpLHC") {
  using T = TExportLHCBasic;
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  b.String<&T::GetControlDIR, &T::SetControlDIR>("ControlDIR");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Boolean<&T::GetDBFromSource, &T::SetDBFromSource>("DBFromSource");
  b.Boolean<&T::GetAllInOriginal, &T::SetAllInOriginal>("AllInOriginal");
  b.Boolean<&T::GetFreeRegisterIfPossible, &T::SetFreeRegisterIfPossible>("FreeRegisterIfPossible");
}

// The path is expanded when it is set, so FControlDIR already holds the expanded form when the
// export methods hand it to their tools.
void TExportLHCBasic::SetControlDIR(const std::string& value) {
  FControlDIR = ExpandProgramPath(value);
}

// A block name of "0" counts as no name, just like an empty one. The DoIt methods test this first
// and return before any progress is started or a line is touched.
bool TExportLHCBasic::hasBlock() const { return !FBlockName.empty() && FBlockName != "0"; }

// Takes the element named "TRegister" out of the world's object model and frees it. The DoIt
// methods call it last, after the export tool has run. Without a world, a model or such an element
// it does nothing.
void TExportLHCBasic::freeRegisterIfAsked() {
  if (!FFreeRegisterIfPossible || !World()) return;
  TEntity* model = World()->GetObjectModel();
  if (!model) return;
  if (TElement* reg = model->FindElementName("TRegister")) model->FreeElement(reg);
}

// --- line preparation ----------------------------------------------------------------------------

namespace {

// Collects the nodes of exactly two line ends of each leaf.
class TTwoEndNodeCollector : public TProchazecListuQTreeGauge {
  KUV_CLASS(TTwoEndNodeCollector)
public:
  // Must be set before the tool runs, since ProcessLeaf adds to it without a check. The nodes stay
  // in the tree, so the list must be given up before the tree is freed.
  TQuickEntity* FList = nullptr;

protected:
  // Looks only at children named "NODES" that are plain entities. A TRectEntity of that name is
  // passed over, and the loop condition covers a child that is no TEntity at all.
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override {
    for (TElement* child : leaf->Elements()) {
      if (child->GetName() != "NODES" || As<TRectEntity>(child)) continue;
      auto* nodes = As<TEntity>(child);
      for (int i = 0; nodes && i < nodes->Count(); ++i)
        if (TNode* node = AsNode(nodes->At(i)); node && node->GetBranchCount() == 2)
          FList->AddElement(node);
    }
  }
};

} // namespace

KUV_IMPLEMENT_CLASS(TTwoEndNodeCollector, TProchazecListuQTreeGauge, "ExpLHC") {}

// Reads the lines into a line-end tree, has the nodes built in it and gathers into `list` those
// with two branches. The tree is returned as a child of `holder`, and the caller has to free it
// there once the list is no longer needed. A nullptr means that an argument was missing or no tree
// came out, and then the list is untouched.
TEntity* FindTwoEndNodes(TEntity* lines, TEntity* holder, TQuickEntity* list) {
  if (!lines || !holder || !list) return nullptr;
  auto* reader = new TReadLinesIntoQTree;
  reader->SetNoProgress(true);
  reader->SetInput(lines);
  reader->DoIt();
  auto* tree = As<TSpaceLineBegEndCell>(reader->GetOutput());
  delete reader;
  if (!tree) return nullptr;
  holder->AddElement(tree);
  // Each tool works on the tree in place and is deleted after its run, so the tools handed to it
  // must come from new and not be used afterwards.
  auto runOnTree = [tree](TTool* tool) {
    tool->SetNoProgress(true);
    tool->SetInput(tree);
    tool->DoIt();
    delete tool;
  };
  // The order matters: the collector finds nodes only after this step has put them into the
  // leaves.
  runOnTree(new TPutNodesIntoQTree);
  runOnTree(new TDeleteDirectRelationsToLinesInQTree);
  auto* collector = new TTwoEndNodeCollector;
  collector->FList = list;
  runOnTree(collector);
  return tree;
}

// Walks from the last vertex to the first. From a kept vertex, the anchor, it stretches a chord
// back as far as all vertices between stay within the tolerance, drops those and makes the chord's
// far end the new anchor. Both end vertices are always kept. With tolerance 0.2, the line (0,0)
// (1,0.1) (2,0) (2,5) loses only (1,0.1): the corner (2,0) lies about 1 from the chord
// (2,5)-(1,0.1) and stays, while (1,0.1) lies 0.1 from the chord (2,0)-(0,0).
void GeneralizePolyline(TPolyElement* line, double tolerance) {
  // Below three vertices there is no inner vertex to drop.
  if (!line || line->GetCoordsCount() < 3) return;
  std::vector<double> xs, ys;
  const int count = line->GetCoordsCount();
  for (int i = 0; i < count; ++i) {
    xs.push_back(line->GetX(i));
    ys.push_back(line->GetY(i));
  }
  // Distance of vertex k from the straight line through vertices p and q.
  auto distance = [&](int k, int p, int q) {
    const double dx = xs[q] - xs[p], dy = ys[q] - ys[p];
    const double length = std::hypot(dx, dy);
    // In a closed line the two chord ends can coincide. The distance to that point is then used,
    // which also avoids a division by zero.
    if (length == 0) return std::hypot(xs[k] - xs[p], ys[k] - ys[p]);
    return std::fabs(dx * (ys[k] - ys[p]) - dy * (xs[k] - xs[p])) / length;
  };
  std::vector<bool> keep(static_cast<size_t>(count), true);
  // Vertices between `candidate` and `anchor` have already passed for the chord between these two.
  // Each round tries to move the chord's end one vertex further back, to candidate - 1.
  int anchor = count - 1;
  int candidate = anchor - 1;
  while (candidate >= 0) {
    // At candidate 0 the chord cannot grow, so the branch below closes the last stretch and keeps
    // vertex 0.
    bool straight = candidate - 1 >= 0;
    // Every vertex between is measured again, since moving the chord's end changes its distance
    // too. A long straight run therefore takes quadratic time.
    for (int k = candidate; straight && k < anchor; ++k)
      straight = distance(k, anchor, candidate - 1) <= tolerance;
    if (straight) {
      --candidate;
      continue;
    }
    // When candidate is anchor - 1 this loop is empty: the vertex is a real corner and nothing is
    // dropped.
    for (int k = candidate + 1; k < anchor; ++k) keep[static_cast<size_t>(k)] = false;
    anchor = candidate;
    --candidate;
  }
  bool changed = false;
  // Deleting from the end keeps the lower indexes in step with `keep`.
  for (int i = count - 1; i >= 0; --i)
    if (!keep[static_cast<size_t>(i)]) {
      line->FreeElementIndex(i);
      changed = true;
    }
  if (changed) line->RecalculateRect();
}

// --- TExportLHCLines -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportLHCLines, TExportLHCBasic, "ExpLHC") {
  using T = TExportLHCLines;
  b.Object<TEntity, &T::GetLinesEntity, &T::SetLinesEntity>("LinesEntity");
  b.Boolean<&T::GetCreateTopology, &T::SetCreateTopology>("CreateTopology");
  b.Boolean<&T::GetCreateLinesCopy, &T::SetCreateLinesCopy>("CreateLinesCopy");
  b.Boolean<&T::GetChangeLinesCopy, &T::SetChangeLinesCopy>("ChangeLinesCopy");
  b.Integer<&T::GetLineCopyGroup, &T::SetLineCopyGroup>("LineCopyGroup");
  b.Integer<&T::GetLineCopyColor, &T::SetLineCopyColor>("LineCopyColor");
  b.Integer<&T::GetLineCopySymbol, &T::SetLineCopySymbol>("LineCopySymbol");
  b.Boolean<&T::GetJoinLines, &T::SetJoinLines>("JoinLines");
  b.Boolean<&T::GetJoin_IgnorePresnost, &T::SetJoin_IgnorePresnost>("Join_IgnorePresnost");
  b.Boolean<&T::GetJoin_SameDirection, &T::SetJoin_SameDirection>("Join_SameDirection");
  b.Boolean<&T::GetGeneralizeLines, &T::SetGeneralizeLines>("GeneralizeLines");
  b.Float<&T::GetGenerTolerance, &T::SetGenerTolerance>("GenerTolerance");
}

// Clears the reference when the copy leaves this tool, so that ensureOwnCopy does not compare
// against an element that is gone.
void TExportLHCLines::ForgetChild(TElement* child) {
  if (child == FLinesCopy.Get()) FLinesCopy = nullptr;
  TExportLHCBasic::ForgetChild(child);
}

// Builds a collection of copied features, owned by this tool, and points FLinesEntity at it, so
// that the later steps edit the copy and leave the source alone. Only TDiredLineElement children
// whose geometry is a TPolyElement are taken over; other children are missing from the copy and so
// from the export.
void TExportLHCLines::DoCreateLinesCopy() {
  TEntity* source = FLinesEntity;
  if (!source) return;
  auto* copy = new TPolyLineCollection;
  copy->SetName("Lines copy");
  AddElement(copy);
  FLinesCopy = copy;
  SetProgressText("Kopírování linií");
  SetMaxProgress(source->GetLastIndex());
  for (int i = 0; i < source->GetCount(); ++i) {
    SetProgress(i);
    auto* feature = As<TDiredLineElement>(source->Get(i));
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    auto* poly = As<TPolyElement>(geometry);
    if (!poly) continue;
    auto* newFeature = As<TDiredLineElement>(CreateElementCopy(feature));
    auto* newPoly = As<TPolyElement>(CreateElementCopy(poly));
    // Either copy may have failed; deleting a null pointer is harmless, so both are given up
    // together.
    if (!newFeature || !newPoly) {
      delete newFeature;
      delete newPoly;
      continue;
    }
    feature->AfterCopy(newFeature);
    const int count = poly->GetCoordsCount();
    // The vertices are added by value, so that dropping or joining them later does not reach the
    // source polyline.
    for (int k = 0; k < count; ++k) newPoly->AddXY(poly->GetX(k), poly->GetY(k));
    newPoly->RecalculateRect();
    newFeature->SetGeometry(newPoly);
    // This also applies when the copy was made by ensureOwnCopy with CreateLinesCopy off. The
    // fields have 16 bits, so the settings must lie between -32768 and 32767.
    if (FChangeLinesCopy) {
      newFeature->FDruh = static_cast<int16_t>(FLineCopyGroup);
      newFeature->FBarva = static_cast<int16_t>(FLineCopyColor);
      newFeature->FZnacka = static_cast<int16_t>(FLineCopySymbol);
    }
    copy->AddAndUpdateRect(newFeature);
  }
  FLinesEntity = copy;
  SetProgress(0);
}

// Joining and generalizing change lines in place, so they call this first. The comparison prevents
// a second copy when the lines are already the tool's own. Lines made by CreateExportLines are not
// FLinesCopy and do get copied, which matters because they share their polylines with the source
// areas.
void TExportLHCLines::ensureOwnCopy() {
  if (FLinesEntity && FLinesEntity.Get() != FLinesCopy.Get()) DoCreateLinesCopy();
}

// Appends the second branch's line to the first one's and frees the second feature. It returns
// false, with nothing changed, when the two lines may not be joined.
bool TExportLHCLines::joinAtNode(TNode* node) {
  TEntity* lines = FLinesEntity;
  TNodeBranch* b1 = node->Branch(0);
  TNodeBranch* b2 = node->Branch(1);
  if (!b1 || !b2) return false;
  TPolyLineElement* l1 = b1->GetLine();
  TPolyLineElement* l2 = b2->GetLine();
  // Both branches belong to one line when it closes on itself here. This also ends a ring of two
  // lines: after the join at one node, the other node has L1 on both branches.
  if (!l1 || !l2 || l1 == l2) return false;
  const TClass* lineClass = &TDiredLineElement::StaticClass();
  auto* e1 = As<TDiredLineElement>(l1->FindClassWithOwnerInOwners(lineClass, lines));
  auto* e2 = As<TDiredLineElement>(l2->FindClassWithOwnerInOwners(lineClass, lines));
  if (!e1 || !e2 || e1 == e2) return false;
  if (e1->FDruh != e2->FDruh) return false;
  if (!FJoin_IgnorePresnost && e1->FPresnost != e2->FPresnost) return false;
  // Two lines that both begin or both end at the node run against each other; only an end meeting
  // a beginning keeps the direction.
  if (FJoin_SameDirection && b1->GetLineBegin() == b2->GetLineBegin()) return false;
  // One feature can carry one symbol only, so two lines that both have one stay apart. If just the
  // second has it, the swap below makes that line the survivor.
  if (e1->FSymbol > 0 && e2->FSymbol > 0) return false;
  if (e1->FSymbol <= 0 && e2->FSymbol > 0) {
    std::swap(b1, b2);
    std::swap(l1, l2);
    std::swap(e1, e2);
  }
  // The reference point is noted before the line grows and put back after RecalculateRect, so it
  // stays where it was on L1.
  const double refX = l1->GetX(), refY = l1->GetY();
  const bool begin1 = b1->GetLineBegin();
  const bool begin2 = b2->GetLineBegin();
  const int count2 = l2->GetCoordsCount();
  // Vertices of L2 are taken outward from the node, whichever end lies there. Vertex 0 is the
  // node's own point, which L1 already has, hence the start at 1. If L1 is A-B and L2 is C-B, C is
  // appended and gives A-B-C. If L1 is B-A and L2 is B-C-D, C and then D go in at the front and
  // give D-C-B-A.
  for (int i = 1; i < count2; ++i) {
    T2DCoordinate* vertex = l2->GetOrientedCoordElement(i, begin2);
    if (!vertex) continue;
    if (begin1)
      l1->InsertElement(0, vertex);
    else
      l1->AddElement(vertex);
  }
  l1->RecalculateRect();
  l1->SetAbsRefX(refX);
  l1->SetAbsRefY(refY);
  // The node is spent: its branches go and it lets the lines go.
  while (node->GetBranchCount() > 0) node->FreeBranch(node->Branch(0));
  while (node->Count() > 0) node->RemoveElementIndex(node->Count() - 1);
  // The node at L2's far end takes L1 in L2's place.
  TNode* far = nullptr;
  TNodeBranch* farBranch = nullptr;
  // Relinking the far node lets chains collapse. With lines A-B, B-C and C-D, the join at B makes
  // A-C, node C then has A-C and C-D, and its turn gives A-D. L1 keeps the flag `begin1`, because
  // the end that lay at the spent node is the one that now reaches the far node.
  GetNodeOfLineEnd(l2, !begin2, far, farBranch);
  if (far && farBranch) {
    far->FreeBranch(farBranch);
    far->RemoveElement(l2);
    far->AddLine(l1, begin1);
  }
  // Comes last, as the far node had to be found through L2 and released from it first.
  lines->FreeElement(e2);
  return true;
}

// Joins lines at nodes where exactly two ends meet, so junctions of three or more stay. The tree
// serves only this step and is freed at the end.
void TExportLHCLines::DoJoinLines() {
  if (!FLinesEntity) return;
  ensureOwnCopy();
  SetProgressText("Spojení linií...");
  auto* nodes = new TQuickEntity;
  TEntity* tree = FindTwoEndNodes(FLinesEntity, this, nodes);
  // The failure is only reported; the export then goes on with the lines unjoined.
  if (!tree) {
    nodes->Clear();
    delete nodes;
    UI().ShowMessage("Spojení linií se z nějakého důvodu nepodařilo, asi bude pršet");
    return;
  }
  SetMaxProgress(nodes->GetLastIndex());
  for (int i = 0; i < nodes->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    // The count is read again, because earlier joins have changed nodes since they were collected.
    if (TNode* node = AsNode(nodes->At(i)); node && node->GetBranchCount() >= 2) joinAtNode(node);
  }
  // The list is emptied and deleted before the tree that holds its nodes is freed.
  nodes->Clear();
  delete nodes;
  FreeElement(tree);
  SetProgress(0);
}

void TExportLHCLines::DoGeneralizeLines() {
  if (!FLinesEntity) return;
  ensureOwnCopy();
  // A tolerance of zero or less is replaced in the field itself, so the property reads 0.001
  // afterwards.
  if (FGenerTolerance <= 0) FGenerTolerance = 0.001;
  SetProgressText("Generalizace...");
  TEntity* lines = FLinesEntity;
  for (int i = 0; i < lines->GetCount(); ++i)
    if (auto* feature = As<TDiredLineElement>(lines->Get(i)))
      GeneralizePolyline(As<TPolyElement>(feature->GetGeometry()), FGenerTolerance);
}

// Builds the line-end tree with its nodes for the lines as they are now, so it must run after the
// steps that change them. Unlike the tree in DoJoinLines, this one stays a child of the tool and
// is still there during the export. With CreateTopology off it does nothing.
void TExportLHCLines::PrepareLines() {
  if (!FCreateTopology || !FLinesEntity) return;
  auto run = [this](TTool* tool, TElement* input, const char* caption) {
    SetProgressText(caption);
    tool->SetNoProgress(true);
    tool->SetInput(input);
    tool->DoIt();
  };
  auto* reader = new TReadLinesIntoQTree;
  run(reader, FLinesEntity, "Načítání linií do QTREE");
  TElement* tree = reader->GetOutput();
  delete reader;
  if (!tree) return;
  AddElement(tree);
  auto* nodes = new TPutNodesIntoQTree;
  run(nodes, tree, "Vytváření uzlů v QTREE");
  delete nodes;
  auto* connector = new TNodesConector;
  // The connector is told not to merge lines or remove pseudo nodes; joining is left to
  // DoJoinLines with its own conditions.
  connector->SetJoinDifferentLines(false);
  connector->SetDeletePseudoNodes(false);
  connector->SetMaxCoordsCount(200);
  run(connector, tree, "Zapojování uzlů v QTree");
  delete connector;
  auto* relations = new TDeleteDirectRelationsToLinesInQTree;
  run(relations, tree, "Rušení QTree vazeb na linie");
  delete relations;
}

void TExportLHCLines::exportLines() {
  auto* tool = new TExportLinesToDired;
  tool->SetName("Export linií do bloku " + FBlockName);
  tool->SetInput(FLinesEntity);
  tool->SetBlockName(FBlockName);
  tool->SetControlDir(FControlDIR);
  tool->SetRegisterObject(true);
  tool->SetExportDBF(true);
  tool->SetCreateFromSource(FDBFromSource);
  // The export tool's switch has the opposite sense, so it must follow the setting that decides
  // whether PrepareLines built any nodes.
  tool->SetNoTopology(!FCreateTopology);
  RunAndFree(tool);
}

void TExportLHCLines::DoIt() {
  TTool::DoIt();
  if (!hasBlock() || !FLinesEntity || FLinesEntity->GetCount() == 0) return;
  StartProgress(FComment, 0, FLinesEntity->GetLastIndex());
  // With AllInOriginal the lines go out as they were given, and the copy, join and generalize
  // settings have no effect.
  if (!FAllInOriginal) {
    if (FCreateLinesCopy) DoCreateLinesCopy();
    if (FJoinLines) DoJoinLines();
    if (FGeneralizeLines) DoGeneralizeLines();
  }
  SetProgressText("Tvorba Topologie");
  PrepareLines();
  SetProgressText("... a vlastní export");
  exportLines();
  EndProgress();
  freeRegisterIfAsked();
}

// --- TExportLHCLinesAndAreas --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportLHCLinesAndAreas, TExportLHCLines, "ExpLHC") {
  using T = TExportLHCLinesAndAreas;
  b.Object<TEntity, &T::GetAreasEntity, &T::SetAreasEntity>("AreasEntity");
  b.Boolean<&T::GetFindLinesInAreas, &T::SetFindLinesInAreas>("FindLinesInAreas");
  b.Integer<&T::GetMaxLineLevel, &T::SetMaxLineLevel>("MaxLineLevel");
  b.Integer<&T::GetLineGroup, &T::SetLineGroup>("LineGroup");
  b.Integer<&T::GetLineColor, &T::SetLineColor>("LineColor");
  b.Integer<&T::GetLineSymbol, &T::SetLineSymbol>("LineSymbol");
  b.Integer<&T::GetAreaGroup, &T::SetAreaGroup>("AreaGroup");
  b.Boolean<&T::GetChangeAreaColorAndSymbol, &T::SetChangeAreaColorAndSymbol>(
      "ChangeAreaColorAndSymbol");
  b.Integer<&T::GetAreaColor, &T::SetAreaColor>("AreaColor");
  b.Integer<&T::GetAreaSymbol, &T::SetAreaSymbol>("AreaSymbol");
  b.String<&T::GetAreaColorPropertyName, &T::SetAreaColorPropertyName>("AreaColorPropertyName");
  b.String<&T::GetAreaSymbolPropertyName, &T::SetAreaSymbolPropertyName>("AreaSymbolPropertyName");
  b.Integer<&T::GetHolesGroup, &T::SetHolesGroup>("HolesGroup");
  b.Integer<&T::GetHolesColor, &T::SetHolesColor>("HolesColor");
  b.Integer<&T::GetHolesSymbol, &T::SetHolesSymbol>("HolesSymbol");
  b.Boolean<&T::GetAreaInHa, &T::SetAreaInHa>("AreaInHa");
  b.Integer<&T::GetRoundArea, &T::SetRoundArea>("RoundArea");
  b.String<&T::GetAreaElementClassName, &T::SetAreaElementClassName>("AreaElementClassName");
}

// The areas become a child of this tool. The previous ones are only removed, not freed, in
// contrast to replaceChild.
void TExportLHCLinesAndAreas::SetAreasEntity(TEntity* value) {
  TEntity* present = FAreasEntity;
  if (value == present) return;
  FAreasEntity = nullptr;
  if (present) RemoveElement(present);
  if (value) AddElement(value);
  FAreasEntity = value;
}

// For results this tool makes itself: the previous one is freed, so pointers into it end here. The
// early return matters, as the same value would otherwise be freed and then added again.
void TExportLHCLinesAndAreas::replaceChild(TElementRef<TEntity>& field, TEntity* value) {
  TEntity* present = field;
  if (value == present) return;
  field = nullptr;
  if (present) FreeElement(present);
  if (value) AddElement(value);
  field = value;
}

void TExportLHCLinesAndAreas::ForgetChild(TElement* child) {
  for (TElementRef<TEntity>* field :
       {&FAreasEntity, &FNewAreasString, &FExportAreas, &FExportLines})
    if (child == field->Get()) *field = nullptr;
  TExportLHCLines::ForgetChild(child);
}

std::string TExportLHCLinesAndAreas::GetAreaElementClassName() const {
  return FAreaElementClass ? FAreaElementClass->Name() : std::string();
}

void TExportLHCLinesAndAreas::SetAreaElementClassName(const std::string& value) {
  FAreaElementClass = GetRegisteredClass(value);
}

// Takes the boundary lines out of the areas, wraps each polyline in a feature with the set group,
// colour and symbol, and makes the result FLinesEntity, in place of any lines set before.
void TExportLHCLinesAndAreas::CreateExportLines() {
  auto* lines = new TPolyLineCollection;
  replaceChild(FExportLines, lines);
  auto* extractor = new TLineExtractor;
  // A border shared by two neighbouring areas is to give one line, not two.
  extractor->SetNoDuplicates(true);
  extractor->SetMaxLevel(FMaxLineLevel);
  extractor->SetInput(FAreasEntity);
  try {
    extractor->DoIt();
  } catch (...) {
    delete extractor;
    throw;
  }
  if (TEntity* found = extractor->GetLines())
    for (int i = 0; i < found->Count(); ++i) {
      auto* poly = As<TPolyLineElement>(found->At(i));
      if (!poly) continue;
      auto* line = new TDiredLineElement;
      // The feature shares the area's polyline; it does not copy it.
      line->SetGeometry(poly);
      line->FDruh = static_cast<int16_t>(FLineGroup);
      line->FBarva = static_cast<int16_t>(FLineColor);
      line->FZnacka = static_cast<int16_t>(FLineSymbol);
      lines->AddAndUpdateRect(line);
    }
  delete extractor;
  FLinesEntity = lines;
}

void TExportLHCLinesAndAreas::CreateNewAreas() {
  // The old result goes first, so when nothing can be built the field is empty and
  // CreateExportAreas returns at once.
  replaceChild(FNewAreasString, nullptr);
  if (!FLinesEntity) return;
  auto* builder = new TAreasFromClearLines;
  builder->SetInput(FLinesEntity);
  try {
    builder->DoIt();
  } catch (...) {
    delete builder;
    throw;
  }
  // The line-end tree keeps the nodes from which the export links the lines.
  if (TElement* tree = builder->GetQTree()) AddElement(tree);
  // The output is fetched before the builder is deleted and then becomes this tool's child.
  auto* areas = As<TEntity>(builder->GetOutput());
  delete builder;
  if (areas) replaceChild(FNewAreasString, areas);
}

// Gives each rebuilt area the attributes of the source area found at its reference point. The
// source areas are put into a tree first, so that each point is looked up there. An area with no
// source at that point is a gap between the given areas and gets the hole values.
void TExportLHCLinesAndAreas::CreateExportAreas() {
  TEntity* rebuilt = FNewAreasString;
  if (!rebuilt) return;
  auto* exportAreas = new TAreaCollection;
  replaceChild(FExportAreas, exportAreas);
  auto* filler = new TAddEntityToQTree;
  filler->SetNoProgress(true);
  filler->SetInput(FAreasEntity);
  filler->DoIt();
  TElement* tree = filler->GetOutput();
  delete filler;
  if (tree) AddElement(tree);
  auto* finder = new TFindRectEntityInQTreeByXY;
  finder->SetInput(tree);
  finder->SetTolerance(0);
  if (rebuilt->Count() > 51) SetMaxProgress(rebuilt->GetLastIndex());
  for (int i = 0; i < rebuilt->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    auto* area = As<TAreaElement>(rebuilt->At(i));
    if (!area) continue;
    auto* feature = new TDiredExportAreaElement;
    const double x = area->GetX(), y = area->GetY();
    finder->SetX(x);
    finder->SetY(y);
    // Clears the last hit; otherwise an area without a source could take the attributes of the one
    // before it.
    finder->SetOutput(nullptr);
    if (tree) finder->DoIt();
    auto* source = As<TGeometryElement>(finder->GetOutput());
    feature->SetGeometry(area);
    if (source) {
      // A source may consist of several parts, so the fixed area is taken from the part under the
      // point and not from the whole.
      if (auto* part = As<TAreaElement>(source->GetSimpleGeometryByXY(x, y, 0))) {
        area->SetFixedArea(part->GetFixedArea());
        area->SetFixedAreaIndex(part->GetFixedAreaIndex());
      }
      feature->SetExportProperties(source);
      // Zero means "take the source's own Group": with AreaGroup 0 and a source in group 12 the
      // feature gets 12, with AreaGroup 5 it gets 5.
      feature->FDruh = static_cast<int16_t>(
          FAreaGroup != 0 ? FAreaGroup : source->GetPropertyLongIntByName("Group"));
      if (FChangeAreaColorAndSymbol) {
        feature->FBarva = static_cast<int16_t>(FAreaColor);
        feature->FZnacka = static_cast<int16_t>(FAreaSymbol);
      } else {
        feature->FBarva =
            static_cast<int16_t>(source->GetPropertyLongIntByName(FAreaColorPropertyName));
        feature->FZnacka =
            static_cast<int16_t>(source->GetPropertyLongIntByName(FAreaSymbolPropertyName));
      }
    } else {
      feature->FDruh = static_cast<int16_t>(FHolesGroup);
      feature->FBarva = static_cast<int16_t>(FHolesColor);
      feature->FZnacka = static_cast<int16_t>(FHolesSymbol);
    }
    exportAreas->AddAndUpdateRect(feature);
  }
  delete finder;
  SetMaxProgress(0);
}

void TExportLHCLinesAndAreas::DoExport() {
  auto* tool = new TExportAreasToDired;
  tool->SetName("Export ploch a tak do bloku " + FBlockName);
  // With AllInOriginal no export areas are built, so the source areas go straight to the tool.
  tool->SetInput(FAllInOriginal ? FAreasEntity.Get() : FExportAreas.Get());
  tool->SetLines(FLinesEntity);
  tool->SetBlockName(FBlockName);
  tool->SetControlDir(FControlDIR);
  tool->SetRegisterObject(true);
  tool->SetExportDBF(true);
  tool->SetDBFLinii(true);
  tool->SetCreateFromSource(FDBFromSource);
  tool->SetPlochyVHa(FAreaInHa);
  tool->SetRoundArea(FRoundArea);
  RunAndFree(tool);
}

// Runs one of two routes. AllInOriginal exports the given areas with nodes built for their lines.
// Otherwise the lines are copied, joined and generalized as asked, and the areas are rebuilt from
// the result, so that their borders match the exported lines.
void TExportLHCLinesAndAreas::DoIt() {
  TTool::DoIt();
  if (!hasBlock() || !FAreasEntity || FAreasEntity->GetCount() == 0) return;
  if (!FLinesEntity && !FFindLinesInAreas) return;
  StartProgress("Export do bloku: " + FBlockName, 0, FAreasEntity->GetLastIndex());
  if (FFindLinesInAreas) {
    SetProgressText("Extrakce linií");
    CreateExportLines();
  }
  if (FAllInOriginal) {
    // PrepareLines returns at once without this setting. The other route does not call it, since
    // CreateNewAreas leaves a tree with the nodes.
    FCreateTopology = true;
    PrepareLines();
  } else {
    if (FCreateLinesCopy) DoCreateLinesCopy();
    if (FJoinLines) DoJoinLines();
    if (FGeneralizeLines) DoGeneralizeLines();
    SetProgressText("Tvorba neploch");
    CreateNewAreas();
    SetProgressText("Příprava ploch na export");
    CreateExportAreas();
  }
  SetProgressText("Vlastní export...");
  DoExport();
  SetProgressText("Hotovo!");
  EndProgress();
  freeRegisterIfAsked();
}

// --- TExportLHCPoints ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportLHCPoints, TExportLHCBasic, "ExpLHC") {
  using T = TExportLHCPoints;
  b.Object<TEntity, &T::GetPointsEntity, &T::SetPointsEntity>("PointsEntity");
}

void TExportLHCPoints::DoIt() {
  TTool::DoIt();
  if (!hasBlock() || !FPointsEntity || FPointsEntity->GetCount() == 0) return;
  StartProgress(FComment, 0, FPointsEntity->GetLastIndex());
  auto* tool = new TExportPointsToDired;
  tool->SetName("Export bodů do bloku " + FBlockName);
  tool->SetInput(FPointsEntity);
  tool->SetBlockName(FBlockName);
  tool->SetControlDir(FControlDIR);
  tool->SetExportDBF(true);
  tool->SetCreateFromSource(FDBFromSource);
  // The progress is closed on failure too, before the exception goes on to the caller.
  try {
    RunAndFree(tool);
  } catch (...) {
    EndProgress();
    throw;
  }
  EndProgress();
  freeRegisterIfAsked();
}

// --- TExportLHCTexts -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportLHCTexts, TExportLHCBasic, "ExpLHC") {
  using T = TExportLHCTexts;
  b.String<&T::GetCodePageStr, &T::SetCodePageStr>("CodePageStr");
}

std::string DiredCodePageText(TCodePage cp) { return std::to_string(DiredCodePageNumber(cp)); }

// Writes the input's texts into the block and then an information file naming their code page. The
// texts come from the tool's input, not from a property of their own.
void TExportLHCTexts::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!hasBlock() || !input || input->GetCount() == 0) return;
  // The key file names the page the texts are written in, so that a reader
  // maps them back.
  std::string codePage = FCodePageStr;
  TCodePage textPage;
  if (codePage.empty()) {
    // An index beyond cpWindows falls back to cpIBM, so the cast does not make a page outside that
    // range.
    const uint8_t index = DefaultCodePageIndex();
    textPage = index <= static_cast<uint8_t>(TCodePage::cpWindows) ? static_cast<TCodePage>(index)
                                                                   : TCodePage::cpIBM;
    codePage = DiredCodePageText(textPage);
  } else {
    // atoi yields 0 for a string that does not start with a number. The string itself goes into
    // the information file as it was set.
    textPage = DiredCodePageFromNumber(std::atoi(codePage.c_str()));
  }
  auto* writer = new TDiredTextWriter;
  writer->SetTextCodePage(textPage);
  bool written = false;
  try {
    writer->CreateBlockWCS(FBlockName, nullptr);
    writer->WriteText(nullptr);
    StartProgress(FComment, 0, input->GetLastIndex());
    SetProgressText(FBlockName);
    for (int i = 0; i < input->GetCount(); ++i) {
      if (i % 50 == 0) {
        SetProgress(i);
        ProcessMessages();
      }
      auto* text = As<TDiredTextElement>(input->Get(i));
      if (!text) break; // the texts end at the first other child
      // Numbers start at 1 and have no gaps, since the loop stops at the first child of another
      // kind. They are stored in the input's own elements.
      text->FCislo = i + 1;
      writer->WriteText(text);
    }
    written = writer->Close();
  } catch (...) {
    // A partly written block is discarded before the exception goes on.
    writer->Discard();
    delete writer;
    EndProgress();
    throw;
  }
  delete writer;
  EndProgress();
  // The information file is written only for a block that was closed successfully.
  if (!written) return;
  const std::string info = IncludePathDelimiter(FBlockName) + kDiredInfoFile;
  try {
    // A failure here is only posted to the protocol; the texts already written stay.
    WriteWholeFile(ResolvePath(info), "SOURADNYSYSTEM=JTSK\r\nCODEPAGE=" + codePage + "\r\n");
  } catch (const ENelpa&) {
    PostTextMsg(tm_AddToProtocol, "Nelze vytvořit soubor " + info, nullptr);
  }
}

// The static flag makes repeated calls harmless. Only the four concrete exports are registered
// here, not their base TExportLHCBasic or the node collector.
void RegisterLHCExportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExportLHCLines::StaticClass());
  RegisterElementClass(&TExportLHCLinesAndAreas::StaticClass());
  RegisterElementClass(&TExportLHCPoints::StaticClass());
  RegisterElementClass(&TExportLHCTexts::StaticClass());
}

} // namespace kuv
