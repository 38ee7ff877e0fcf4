// The layer line editor.
#include "editing/layer_line_editor.h"

#include "drawing/input_events.h"
#include "editing/node_editor.h"
#include "editing/snapping.h"
#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/prefetch.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "shell/ask_confirm.h"
#include "shell/nelpa_dialog.h"

#include <string_view>
#include <typeinfo>
#include <utility>

namespace kuv {

namespace {

// The line a picked element edits: a feature's polyline geometry, or the element itself.
TPolyElement* lineOf(TElement* element) {
  if (auto* feature = As<TGeometryElement>(element))
    return As<TPolyElement>(feature->GetGeometry());
  return As<TPolyElement>(element);
}

// Going through the lines of the snap layers (which lie apart), how many
// places ahead each is asked into the cache, and its rectangle half as many.
constexpr size_t kElementAhead = 16;

// Keeps the rectangle entities with a valid extent, in their order.
void keepValidRects(std::vector<TElement*>& elements) {
  const size_t count = elements.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + kElementAhead < count) PrefetchLines(elements[i + kElementAhead]);
    if (i + kElementAhead / 2 < count)
      if (TElement* ahead = elements[i + kElementAhead / 2];
          ahead && (ahead->Flags() & TRectEntity::flagRectEntity))
        PrefetchLines(static_cast<TRectEntity*>(ahead)->HeldRect());
    auto* rect = As<TRectEntity>(elements[i]);
    if (rect && rect->GetIsValid()) elements[kept++] = elements[i];
  }
  elements.resize(kept);
}

} // namespace

KUV_IMPLEMENT_CLASS(TPolyLineEditorNoFrame, TPolyLineEditor, "t_GraphicEditors") {
  using T = TPolyLineEditorNoFrame;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.String<&T::GetSnapLevels, &T::SetSnapLevels>("SnapLevels");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
  b.Boolean<&T::GetTopology, &T::SetTopology>("Topology");
  b.String<&T::GetAuxProjectsName, &T::SetAuxProjectsName>("AuxProjectsName");
  b.String<&T::GetAuxLevelName, &T::SetAuxLevelName>("AuxLevelName");
  b.String<&T::GetAuxSnapLevels, &T::SetAuxSnapLevels>("AuxSnapLevels");
  b.String<&T::GetActualProjectName, &T::SetActualProjectName>("ActualProjectName");
  b.String<&T::GetOnProjectChangeScript, &T::SetOnProjectChangeScript>("OnProjectChangeScript");
  b.Boolean<&T::GetCheckLineClass, &T::SetCheckLineClass>("CheckLineClass");
}

TPolyLineEditorNoFrame::TPolyLineEditorNoFrame() = default;

TPolyLineEditorNoFrame::~TPolyLineEditorNoFrame() = default;

void TPolyLineEditorNoFrame::RegisterCursors() {
  NewCursorname("LINESELECT");
  NewCursorname("MOVE_POINT");
  NewCursorname("INSERT_POINT");
  NewCursorname("SNAP_LPOINT");
  NewCursorname("SNAP_LBODY");
  NewCursorname("NOSELECT");
}

void TPolyLineEditorNoFrame::ForgetChild(TElement* child) {
  TPolyLineEditor::ForgetChild(child);
  if (!child) return;
  if (child == FLevelQT.Get()) FLevelQT = nullptr;
  if (child == FSnapQT.Get()) FSnapQT = nullptr;
}

void TPolyLineEditorNoFrame::SetLevelName(const std::string& value) {
  FLevelName = value;
  FLevel = FLevelName.empty() ? nullptr : FindLevel(FLevelName);
}

void TPolyLineEditorNoFrame::setLevelQT(TRectEntityQTree* tree) {
  TElement* present = FLevelQT.Get();
  ExchangeFieldElement(present, tree);
  FLevelQT = tree;
}

void TPolyLineEditorNoFrame::letGoOfTrees(TElement* const* listed, size_t count) {
  TElement* level = FLevelQT.Get();
  TElement* snap = FSnapQT.Get();
  FLevelQT = nullptr;
  FSnapQT = nullptr;
  if (count > 0) {
    // Only a tree that freeing it here destroys.
    auto freedHere = [this](TElement* tree) -> TQTree* {
      return tree && tree->GetOwnersCount() == 1 && tree->GetOwnerEntity(0) == this &&
                     IndexOf(tree) >= 0
                 ? As<TQTree>(tree)
                 : nullptr;
    };
    TQTree* trees[2] = {freedHere(level), freedHere(snap)};
    TQTree::LetGoOfListed(trees, 2, listed, count);
  }
  FreeElement(level);
  FreeElement(snap);
}

void TPolyLineEditorNoFrame::setSnapQT(TRectEntityQTree* tree) {
  TElement* present = FSnapQT.Get();
  ExchangeFieldElement(present, tree);
  FSnapQT = tree;
}

// --- the trees -----------------------------------------------------------------------------------

void TPolyLineEditorNoFrame::PrepareQTree() {
  FLevelFill.clear();
  FLevelFillTree = nullptr;
  SetLevelName(FLevelName);
  TEntity* level = FLevel;
  if (!level) return;
  StartProgress("Příprava vrstev...", 0, 100);
  // The editable lines, gathered by reference: the tree is filled from them at once.
  std::vector<TElement*> entries;
  entries.reserve(static_cast<size_t>(level->Count()));
  auto addChildren = [this, &entries](TEntity* layer) {
    for (TElement* child : layer->Elements()) {
      if (!child || (FCheckLineClass && !IsNetworkLineElement(child))) continue;
      if (auto* rect = As<TRectEntity>(child); rect && rect->GetIsValid()) entries.push_back(rect);
    }
  };
  addChildren(level);
  FAuxProjects = nullptr;
  if (!FAuxProjectsName.empty()) {
    FAuxProjects = FindLevel(FAuxProjectsName);
    if (TEntity* projects = FAuxProjects)
      for (int i = 0; i < projects->Count(); ++i) {
        auto* project = As<TEntity>(projects->At(i));
        if (!project) continue;
        if (TEntity* layer = FindLevelInEntity(project, FAuxLevelName)) addChildren(layer);
      }
  }
  // The new tree is the editor's while it is filled, and the level tree
  // once filled. The previous trees are let go while the fill settles its
  // cells (they only hold the lines, which the layers keep). A fill that
  // fails leaves the editor without trees.
  auto* made = new TRectEntityQTree;
  made->SetName("LEVEL QT");
  AddElement(made);
  TElementRef<TRectEntityQTree> filled(made);
  try {
    made->ExtendAll(
        entries.data(), entries.size(),
        [this, &entries] { letGoOfTrees(entries.data(), entries.size()); }, &FLevelFillPlaces);
  } catch (...) {
    letGoOfTrees();
    FreeElement(filled.Get());
    EndProgress();
    throw;
  }
  TRectEntityQTree* tree = filled;
  FLevelQT = tree;
  FLevelFill = std::move(entries);
  FLevelFillTree = tree;
  FLevelFillStamp = ExtentChanges();
  if (TPointLineSnapTool* snap = FSnapTool) snap->SetFrameQT(tree);
  EndProgress();
  PrepareSnapQTree();
}

bool TPolyLineEditorNoFrame::levelFillHasLines(const std::vector<TElement*>& lines) const {
  if (FLevelFillTree != FLevelQT.Get() || FLevelFillStamp != ExtentChanges() ||
      FLevelFill.size() != lines.size())
    return false;
  // A line of the layer is its own; a feature's is its geometry. (A feature
  // is told first by the address of its type record, without comparing
  // names; any other class is asked.)
  for (size_t i = 0; i < lines.size(); ++i) {
    TElement* e = FLevelFill[i];
    auto* feature = &typeid(*e) == &typeid(TGeometryElement) ? static_cast<TGeometryElement*>(e)
                                                             : As<TGeometryElement>(e);
    if ((feature ? feature->GetGeometry() : e) != lines[i]) return false;
  }
  return true;
}

void TPolyLineEditorNoFrame::PrepareSnapQTree() {
  // What the level tree was filled with serves this build only.
  struct TForgetLevelFill {
    TPolyLineEditorNoFrame& editor;
    ~TForgetLevelFill() {
      std::vector<TElement*>().swap(editor.FLevelFill);
      std::vector<uint32_t>().swap(editor.FLevelFillPlaces);
      editor.FLevelFillTree = nullptr;
    }
  } forget{*this};
  TPointLineSnapTool* snap = FSnapTool;
  if (!snap || FSnapLevels.empty()) return;
  const std::vector<std::string> names = SplitLevelNames(FSnapLevels);
  if (names.empty()) return;
  StartProgress("Příprava chňapáků...", 0, 100);
  // The lines of the snap layers, gathered by reference: nothing holds them,
  // so whenever pumping messages changed any element list they are gathered
  // again from the layers found so far.
  std::vector<TElementRef<TEntity>> layers;
  std::vector<TElement*> lines;
  TLineExtractor extractor;
  uint64_t gathered = ExtentChanges();
  auto pump = [&] {
    ProcessMessages();
    if (ExtentChanges() == gathered) return;
    lines.clear();
    for (TEntity* layer : layers)
      if (layer) {
        extractor.SetInput(layer);
        extractor.CollectLines(lines);
      }
    gathered = ExtentChanges();
  };
  auto extract = [&](TEntity* found) {
    SetProgressText("Hledání linií v " + found->GetName());
    TElementRef<TEntity> layer(found);
    pump();
    if (!layer) return;
    layers.push_back(layer);
    extractor.SetInput(layer);
    extractor.CollectLines(lines);
  };
  try {
    for (const std::string& name : names)
      if (TEntity* layer = FindLevel(name)) extract(layer);
    if (TEntity* projects = FAuxProjects; projects && !FAuxSnapLevels.empty())
      for (const std::string& name : SplitLevelNames(FAuxSnapLevels))
        for (int i = 0; i < projects->Count(); ++i)
          if (auto* project = As<TEntity>(projects->At(i)))
            if (TEntity* layer = FindLevelInEntity(project, name)) extract(layer);
    extractor.SetInput(nullptr);
    if (!lines.empty()) {
      SetProgressText("chňapáci lezou na strom");
      pump();
      // As a fill takes them: the rectangle entities with a valid extent.
      keepValidRects(lines);
      // The same lines as the level tree's, in the same order: its cells with
      // the lines in place of their features are what a fill would make.
      // (Freeing a previous snap tree, when the level tree's fill did not,
      // frees no line of a layer, nor changes the level tree.)
      const bool asLevel = levelFillHasLines(lines);
      auto* tree = new TRectEntityQTree;
      tree->SetName("SNAP QT");
      setSnapQT(tree);
      // (The places the level fill gave find the lines without a search.)
      if (!asLevel ||
          !(tree->CopyCellsPlaced(FLevelQT, FLevelFillPlaces, FLevelFill.data(), lines.data(),
                                  lines.size()) ||
            tree->CopyCellsMapped(FLevelQT, FLevelFill.data(), lines.data(), lines.size())))
        tree->ExtendAll(lines.data(), lines.size());
      if (TPointLineSnapTool* s = FSnapTool) s->SetSnapQT(tree);
    }
  } catch (...) {
    EndProgress();
    throw;
  }
  EndProgress();
}

// --- layers and projects -------------------------------------------------------------------------

void TPolyLineEditorNoFrame::FindLevel_ProjectEntity(TElement* aElem, TEntity*& aLevel,
                                                     TEntity*& aProjE) {
  aLevel = FLevel;
  aProjE = nullptr;
  FActualProjectName = "Main";
  TEntity* level = FLevel;
  if (!aElem || (level && aElem->IsMyOwner(level))) return;
  aLevel = nullptr;
  if (!level) return;
  const std::string name = level->GetName();
  for (int i = 0; i < aElem->GetOwnersCount() && !aLevel; ++i) {
    TEntity* owner = aElem->GetOwnerEntity(i);
    if (owner && !As<TQTree>(owner) && owner->GetName() == name) aLevel = owner;
  }
  TEntity* projects = FAuxProjects;
  if (!aLevel || !projects) return;
  // Up through the first owners, the layer first; owner chains are short,
  // and a cycle ends at the guard.
  TEntity* e = aLevel;
  for (int guard = 0; e && guard < 1000; ++guard) {
    if (e->IsMyOwner(projects)) {
      aProjE = e;
      FActualProjectName = e->GetName();
      return;
    }
    e = e->GetOwnersCount() > 0 ? e->GetOwnerEntity(0) : nullptr;
  }
}

void TPolyLineEditorNoFrame::SendProjectChange() {
  if (FOnProjectChangeScript.empty()) return;
  PostTextMsg(tm_Run, FOnProjectChangeScript, nullptr);
  ProcessMessages();
}

// --- picking -------------------------------------------------------------------------------------

void TPolyLineEditorNoFrame::CHangeSelectCursor() {
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  if (finder->GetBusy()) return;
  SetCursorIndex(5);
  finder->SetInput(FLevelQT.Get());
  finder->SetX(FActX);
  finder->SetY(FActY);
  finder->SetTolerance(modelLength(FPixelTolerance));
  finder->DoIt();
  if (finder->GetOutput()) SetCursorIndex(0);
}

void TPolyLineEditorNoFrame::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus == gesPrepare) return;
  if (FEditorStatus != gesSelect) return TPolyLineEditor::On_tm_MouseMove(message, handled);
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  setActFromPixel(mouse->GetX(), mouse->GetY());
  if (GetActive()) CHangeSelectCursor();
}

void TPolyLineEditorNoFrame::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus == gesPrepare || FEditorStatus == gesSelect) return;
  TPolyLineEditor::On_tm_MouseDown(message, handled);
}

void TPolyLineEditorNoFrame::setActualLevelOf(TElement* element) {
  TEntity* level = nullptr;
  TEntity* project = nullptr;
  FindLevel_ProjectEntity(element, level, project);
  FActualLevel = level;
  FActualProject = project;
}

void TPolyLineEditorNoFrame::takeLine(TElement* element) {
  setActualLevelOf(element);
  FLayersTakenFrom.clear();
  FTakenFrom.clear();
  for (int i = 0; i < element->GetOwnersCount(); ++i) {
    TEntity* owner = element->GetOwnerEntity(i);
    if (owner && !As<TQTree>(owner) && owner != this) FLayersTakenFrom.emplace_back(owner);
  }
  TPolyElement* line = lineOf(element);
  FInSnapQT = FSnapQT && line && TreeHoldsElement(line, FSnapQT.Get());
  if (FInSnapQT) RemoveFromTree(line, FSnapQT.Get());
  RemoveElementOwners(element);
  if (auto* feature = As<TGeometryElement>(element))
    SetGElement(feature);
  else {
    SetGElement(nullptr);
    SetPolyElement(As<TPolyElement>(element));
  }
  FPicked = true;
  FActualCrdIndex = -1;
  FMovedCrdIndex = -1;
  FHeaderAtTale = false;
}

void TPolyLineEditorNoFrame::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  if (GetZeroActivity() || FEditorStatus == gesPrepare) return;
  if (FEditorStatus != gesSelect) return TPolyLineEditor::On_tm_MouseUp(message, handled);
  auto* mouse = As<TNelpaMouseEvent>(message);
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  TElement* found = finder->GetOutput();
  if (!found || !lineOf(found)) return;
  if (mouse) {
    FMouseX = mouse->GetX();
    FMouseY = mouse->GetY();
  }
  SetHighActivity(true);
  FindNearLines();
  SetInput(found);
  TQuickEntity* near = GetNearLines();
  near->RemoveElement(found);
  FNearRefs.clear();
  for (TElement* e : near->Elements()) FNearRefs.emplace_back(e);
  takeLine(found);
  SendProjectChange();
  SendInfo();
  SetPolyElementBackUp(As<TPolyElement>(CreateObjectCopy()));
  StartEditing();
  XORDraw();
  TestForDelete();
  TestForChangeGeometry();
  FEditorStatus = gesEdit;
  // A line that may not be changed, or a right release, goes to the dialog at once.
  if (!FFreeToDelete || !FFreeToChangeGeometry || (mouse && mouse->GetButton() == mbRight))
    ExecuteDialog();
}

void TPolyLineEditorNoFrame::NextNearLine() {
  TElement* next = nullptr;
  while (!FNearRefs.empty() && !next) {
    next = FNearRefs.front().Get();
    FNearRefs.erase(FNearRefs.begin());
    if (next && !lineOf(next)) next = nullptr;
  }
  if (!next) return;
  SetHighActivity(true);
  GetNearLines()->RemoveElement(next);
  SetInput(next);
  takeLine(next);
  SendProjectChange();
  SendInfo();
  SetPolyElementBackUp(As<TPolyElement>(CreateObjectCopy()));
  FEditorStatus = gesEdit;
  StartEditing();
  XORDraw();
  TestForDelete();
  TestForChangeGeometry();
  if (!FFreeToDelete || !FFreeToChangeGeometry) ExecuteDialog();
}

// --- activation ----------------------------------------------------------------------------------

void TPolyLineEditorNoFrame::On_Activate() {
  SetHighActivity(true);
  FEditorStatus = gesPrepare;
  FActualProjectName = "Main";
  FActualProject = nullptr;
  FActualLevel = nullptr;
  SendProjectChange();
  const bool wasActive = GetActive();
  if (!wasActive) PrepareQTree();
  GetQTFinder()->SetBusy(false);
  if (FCanCreateNewObject) {
    FEditorStatus = gesEdit;
    FFreeToDelete = true;
    FFreeToChangeGeometry = true;
    if (TNelpaDialog* dialog = FDialog) dialog->SendStatus();
    FActualLevel = FLevel.Get();
  } else {
    FEditorStatus = gesSelect;
  }
  FPicked = false;
  FLayersTakenFrom.clear();
  TPolyLineEditor::On_Activate();
  SetHighActivity(false);
}

// --- storing and deleting ------------------------------------------------------------------------

bool TPolyLineEditorNoFrame::confirmDeleteShortLine() {
  return AskConfirmWithCaption(GetName(), "Linie má méně než dva body. Smazat ji?") == 1;
}

void TPolyLineEditorNoFrame::putBack(TElement* element) {
  for (TElementRef<TEntity>& ref : FLayersTakenFrom)
    if (TEntity* layer = ref) {
      if (auto* rect = As<TRectEntity>(layer))
        rect->AddAndUpdateRect(element);
      else
        layer->AddElement(element);
    }
}

void TPolyLineEditorNoFrame::StoreObject() {
  TPolyElement* line = GetPolyElement();
  if (line && line->GetCoordsCount() < 2 && FPicked) {
    // A picked line reduced below two vertices: deleted only when the user says so.
    if (confirmDeleteShortLine()) {
      DeleteObject();
      return;
    }
    XORDraw();
    RestoreObject();
    FModified = false;
    line = GetPolyElement();
  }
  if (line && line->GetCoordsCount() >= 2) {
    line->RecalculateRect();
    line->CalculateLabelProps();
    TElement* element = line;
    if (TGeometryElement* feature = FGElement) {
      if (feature->GetUUID().empty()) feature->CreateUUID();
      feature->SetTimeStamp(Now());
      feature->SetUID(World() ? World()->GetUID() : std::string());
      element = feature;
    }
    if (TEntity* level = FActualLevel) {
      if (auto* rect = As<TRectEntity>(level))
        rect->AddAndUpdateRect(element);
      else
        level->AddElement(element);
    } else {
      putBack(element);
    }
    if (TRectEntityQTree* tree = FLevelQT)
      if (auto* rect = As<TRectEntity>(element)) tree->SetNextRectEntity(rect);
    if (TRectEntityQTree* snapTree = FSnapQT; snapTree && FInSnapQT)
      snapTree->SetNextRectEntity(line);
    const bool modified = FModified;
    if (modified) PostMsg(tm_ModelChanged, nullptr, FActualProject.Get(), false);
    XORDraw();
    if (FTopology && modified) {
      auto* region = new TGeometryElementCollection;
      region->UpdateRect(element);
      TElementRef<TElement> stored(element);
      SetPolyElement(nullptr);
      SetGElement(nullptr);
      ClearTopology(FActualLevel.Get(), As<TRectEntity>(stored.Get()), region);
      PostMsgToOwners(tm_ReviewByElement, region, true);
    } else {
      PostMsgToOwners(tm_ReviewByElement, element, false);
    }
  }
  // Whatever the model did not take back is let go here.
  FTakenFrom.clear();
  FLayersTakenFrom.clear();
  FInSnapQT = false;
  SetPolyElement(nullptr);
  SetGElement(nullptr);
  SetPolyElementBackUp(nullptr);
  FModified = false;
  FSwap = false;
  On_Activate();
  pumpTwice();
}

void TPolyLineEditorNoFrame::DeleteObject() {
  const bool hadInput = GetInput() != nullptr;
  if (TGeometryElement* feature = FGElement) {
    auto* layer = As<TGeometryElementCollection>(FActualLevel.Get());
    for (size_t i = 0; !layer && i < FLayersTakenFrom.size(); ++i)
      layer = As<TGeometryElementCollection>(FLayersTakenFrom[i].Get());
    if (layer) layer->AddDeletedUUID(feature->GetUUID());
  }
  FTakenFrom.clear();
  FLayersTakenFrom.clear();
  FInSnapQT = false;
  XORDraw();
  CreateNewObject();
  PostMsg(tm_ModelChanged, nullptr, FActualProject.Get(), false);
  ProcessMessages();
  if (hadInput || GetInput()) On_Activate();
}

void TPolyLineEditorNoFrame::ClearTopology(TEntity* aLevel, TRectEntity* Rel, TRectEntity* R) {
  TRectEntityQTree* tree = FLevelQT;
  if (!tree || !R || !aLevel) return;
  double xmin, ymin, xmax, ymax;
  R->GetExtent(xmin, ymin, xmax, ymax);
  TQTreeWalker walker;
  for (TElement* e =
           walker.GetFirstElementForRectangle(tree, xmin - 1, ymin - 1, xmax + 1, ymax + 1, 0);
       e; e = walker.GetNextElement())
    if (e->IsMyOwner(aLevel) && R->IndexOf(e) < 0) R->AddAndUpdateRect(e);
  if (R->Count() > 100 && Rel) {
    std::vector<TElement*> kept;
    for (TElement* e : R->Elements()) {
      auto* rect = As<TRectEntity>(e);
      if (!rect) continue;
      double a, b, c, d;
      rect->GetExtent(a, b, c, d);
      if (Rel->IsOverRegionEx(a - 1, b - 1, c + 1, d + 1)) kept.push_back(e);
    }
    std::vector<TElementRef<TElement>> refs(kept.begin(), kept.end());
    R->FreeAll();
    for (TElementRef<TElement>& ref : refs)
      if (TElement* e = ref) R->AddElement(e);
    R->ResetAndUpdate();
  }
  CleanLinesInTree(R, tree, aLevel);
}

void TPolyLineEditorNoFrame::CleanLinesInTree(TRectEntity* R, TRectEntityQTree* tree,
                                              TEntity* layer) {
  // The lines' places in the level tree change with their shapes: they leave it now and come
  // back with their new extents.
  std::vector<TElementRef<TElement>> touched;
  for (TElement* e : R->Elements()) {
    touched.emplace_back(e);
    RemoveFromTree(e, tree);
  }
  // The features whose lines the cleaning divides give way to features of the
  // pieces: the layer remembers those that are gone as deleted.
  std::vector<std::pair<TElementRef<TElement>, std::string>> identities;
  for (TElement* e : R->Elements())
    if (auto* feature = As<TGeometryElement>(e); feature && !feature->GetUUID().empty())
      identities.emplace_back(TElementRef<TElement>(feature), feature->GetUUID());
  auto* cleaner = new TClearLines;
  cleaner->SetInput(R);
  try {
    cleaner->DoIt();
  } catch (...) {
    delete cleaner;
    throw;
  }
  delete cleaner;
  for (int i = R->Count() - 1; i >= 0; --i) {
    if (i >= R->Count()) continue;
    auto* feature = As<TGeometryElement>(R->At(i));
    if (feature && feature->GetNoGeometry()) DestroyElement(feature);
  }
  for (TElementRef<TElement>& ref : touched)
    if (auto* rect = As<TRectEntity>(ref.Get())) {
      if (TPolyElement* line = lineOf(rect)) line->RecalculateRect();
      tree->SetNextRectEntity(rect);
    }
  if (auto* collection = As<TGeometryElementCollection>(layer))
    for (auto& [ref, uuid] : identities)
      if (!ref.Get()) collection->AddDeletedUUID(uuid);
  // The features that the cleaning made for the pieces of divided lines join the tree too.
  ProcessMessages();
  if (layer)
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* rect = As<TRectEntity>(layer->At(i)); rect && !TreeHoldsElement(rect, tree))
        tree->SetNextRectEntity(rect);
}

void RegisterLayerLineEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPolyLineEditorNoFrame::StaticClass());
}

} // namespace kuv
