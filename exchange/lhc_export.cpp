// The forest block export pipelines.
#include "exchange/lhc_export.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_export.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_end_tree.h"
#include "geometry/topology_nodes.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <cmath>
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

void TExportLHCBasic::SetControlDIR(const std::string& value) {
  FControlDIR = ExpandProgramPath(value);
}

bool TExportLHCBasic::hasBlock() const { return !FBlockName.empty() && FBlockName != "0"; }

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
  TQuickEntity* FList = nullptr;

protected:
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
  auto runOnTree = [tree](TTool* tool) {
    tool->SetNoProgress(true);
    tool->SetInput(tree);
    tool->DoIt();
    delete tool;
  };
  runOnTree(new TPutNodesIntoQTree);
  runOnTree(new TDeleteDirectRelationsToLinesInQTree);
  auto* collector = new TTwoEndNodeCollector;
  collector->FList = list;
  runOnTree(collector);
  return tree;
}

void GeneralizePolyline(TPolyElement* line, double tolerance) {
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
    if (length == 0) return std::hypot(xs[k] - xs[p], ys[k] - ys[p]);
    return std::fabs(dx * (ys[k] - ys[p]) - dy * (xs[k] - xs[p])) / length;
  };
  std::vector<bool> keep(static_cast<size_t>(count), true);
  int anchor = count - 1;
  int candidate = anchor - 1;
  while (candidate >= 0) {
    bool straight = candidate - 1 >= 0;
    for (int k = candidate; straight && k < anchor; ++k)
      straight = distance(k, anchor, candidate - 1) <= tolerance;
    if (straight) {
      --candidate;
      continue;
    }
    for (int k = candidate + 1; k < anchor; ++k) keep[static_cast<size_t>(k)] = false;
    anchor = candidate;
    --candidate;
  }
  bool changed = false;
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

void TExportLHCLines::ForgetChild(TElement* child) {
  if (child == FLinesCopy.Get()) FLinesCopy = nullptr;
  TExportLHCBasic::ForgetChild(child);
}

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
    if (!newFeature || !newPoly) {
      delete newFeature;
      delete newPoly;
      continue;
    }
    feature->AfterCopy(newFeature);
    const int count = poly->GetCoordsCount();
    for (int k = 0; k < count; ++k) newPoly->AddXY(poly->GetX(k), poly->GetY(k));
    newPoly->RecalculateRect();
    newFeature->SetGeometry(newPoly);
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

void TExportLHCLines::ensureOwnCopy() {
  if (FLinesEntity && FLinesEntity.Get() != FLinesCopy.Get()) DoCreateLinesCopy();
}

bool TExportLHCLines::joinAtNode(TNode* node) {
  TEntity* lines = FLinesEntity;
  TNodeBranch* b1 = node->Branch(0);
  TNodeBranch* b2 = node->Branch(1);
  if (!b1 || !b2) return false;
  TPolyLineElement* l1 = b1->GetLine();
  TPolyLineElement* l2 = b2->GetLine();
  if (!l1 || !l2 || l1 == l2) return false;
  const TClass* lineClass = &TDiredLineElement::StaticClass();
  auto* e1 = As<TDiredLineElement>(l1->FindClassWithOwnerInOwners(lineClass, lines));
  auto* e2 = As<TDiredLineElement>(l2->FindClassWithOwnerInOwners(lineClass, lines));
  if (!e1 || !e2 || e1 == e2) return false;
  if (e1->FDruh != e2->FDruh) return false;
  if (!FJoin_IgnorePresnost && e1->FPresnost != e2->FPresnost) return false;
  if (FJoin_SameDirection && b1->GetLineBegin() == b2->GetLineBegin()) return false;
  if (e1->FSymbol > 0 && e2->FSymbol > 0) return false;
  if (e1->FSymbol <= 0 && e2->FSymbol > 0) {
    std::swap(b1, b2);
    std::swap(l1, l2);
    std::swap(e1, e2);
  }
  const double refX = l1->GetX(), refY = l1->GetY();
  const bool begin1 = b1->GetLineBegin();
  const bool begin2 = b2->GetLineBegin();
  const int count2 = l2->GetCoordsCount();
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
  GetNodeOfLineEnd(l2, !begin2, far, farBranch);
  if (far && farBranch) {
    far->FreeBranch(farBranch);
    far->RemoveElement(l2);
    far->AddLine(l1, begin1);
  }
  lines->FreeElement(e2);
  return true;
}

void TExportLHCLines::DoJoinLines() {
  if (!FLinesEntity) return;
  ensureOwnCopy();
  SetProgressText("Spojení linií...");
  auto* nodes = new TQuickEntity;
  TEntity* tree = FindTwoEndNodes(FLinesEntity, this, nodes);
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
    if (TNode* node = AsNode(nodes->At(i)); node && node->GetBranchCount() >= 2) joinAtNode(node);
  }
  nodes->Clear();
  delete nodes;
  FreeElement(tree);
  SetProgress(0);
}

void TExportLHCLines::DoGeneralizeLines() {
  if (!FLinesEntity) return;
  ensureOwnCopy();
  if (FGenerTolerance <= 0) FGenerTolerance = 0.001;
  SetProgressText("Generalizace...");
  TEntity* lines = FLinesEntity;
  for (int i = 0; i < lines->GetCount(); ++i)
    if (auto* feature = As<TDiredLineElement>(lines->Get(i)))
      GeneralizePolyline(As<TPolyElement>(feature->GetGeometry()), FGenerTolerance);
}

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
  tool->SetNoTopology(!FCreateTopology);
  try {
    tool->DoIt();
  } catch (...) {
    delete tool;
    throw;
  }
  delete tool;
}

void TExportLHCLines::DoIt() {
  TTool::DoIt();
  if (!hasBlock() || !FLinesEntity || FLinesEntity->GetCount() == 0) return;
  StartProgress(FComment, 0, FLinesEntity->GetLastIndex());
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

void RegisterLHCExportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExportLHCLines::StaticClass());
}

} // namespace kuv
