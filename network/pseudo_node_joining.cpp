// Joining two lines into one at pseudo-nodes.
#include "network/pseudo_node_joining.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/element_paths.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "network/break_line_connections.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <vector>

namespace kuv {

// Merges lines that meet at a node of two branches, so that one line takes over the points of the
// other. Both tools get such nodes from findPseudoNodes and visit them in turn; JoinLinesAtNode
// does the geometric work and repoints the far node, which lets chains collapse step by step. The
// simple tool puts off freeing and label placement to the end of the run. The other first compares
// the features that own the lines, and frees the absorbed line and its features at once.
KUV_IMPLEMENT_CLASS(TJoinSimpleLines, TTool, "t_JoinLines") {}

KUV_IMPLEMENT_CLASS(TJoinDiredLines, TTool, "t_JoinLines") {
  using T = TJoinDiredLines;
  b.Object<TEntity, &T::GetRefLines, &T::SetRefLines>("RefLines");
  b.Boolean<&T::GetJoinRefLines, &T::SetJoinRefLines>("JoinRefLines");
  b.Boolean<&T::GetIgnorePresnost, &T::SetIgnorePresnost>("IgnorePresnost");
  b.Boolean<&T::GetSameDirection, &T::SetSameDirection>("SameDirection");
  b.String<nullptr, &T::SetNextSwitch>("NextSwitch").Stored(false);
}

void JoinLinesAtNode(TNode* node, TNodeBranch* b1, TNodeBranch* b2, bool labels,
                     std::vector<TElementRef<TElement>>* absorbed) {
  TPolyLineElement* l1 = b1->GetLine();
  TPolyLineElement* l2 = b2->GetLine();
  const bool begin1 = b1->GetLineBegin();
  const bool begin2 = b2->GetLineBegin();
  const int last = l2->GetCoordsCount() - 1;
  for (int k = 1; k <= last; ++k) {
    T2DCoordinate* c = l2->GetOrientedCoordElement(k, begin2);
    if (!c) continue;
    if (begin1)
      l1->InsertXY(0, c->GetX(), c->GetY());
    else
      l1->AddXY(c->GetX(), c->GetY());
  }
  l1->RecalculateRect();
  if (labels) l1->CalculateLabelProps();
  // The branches go; the lines stay with their other owners.
  for (int i = node->Count() - 1; i >= 0; --i) {
    TElement* child = node->At(i);
    if (As<TNodeBranch>(child))
      node->FreeElementIndex(i);
    else
      node->RemoveElementIndex(i);
  }
  TNode* farNode = nullptr;
  TNodeBranch* farBranch = nullptr;
  GetNodeOfLineEnd(l2, !begin2, farNode, farBranch);
  if (farNode && farBranch) {
    const int index = farNode->IndexOf(l2);
    if (index >= 0) farNode->RemoveElementIndex(index);
    if (farNode->IndexOf(l1) < 0) {
      if (index >= 0 && index <= farNode->Count())
        farNode->InsertElement(index, l1);
      else
        farNode->AddElement(l1);
    }
    farBranch->SetLine(l1);
    farBranch->SetLineBegin(begin1);
  }
  if (absorbed)
    absorbed->emplace_back(l2);
  else
    delete l2;
}

// Clears long owner lists of the absorbed lines first, then deletes the lines. A reference reads
// nil once its line is gone, so a line listed twice is deleted once.
void FreeAbsorbedLines(std::vector<TElementRef<TElement>>& absorbed) {
  std::unordered_set<const TElement*> doomed;
  std::vector<TEntity*> lists;
  std::unordered_set<TEntity*> listed;
  for (TElementRef<TElement>& ref : absorbed)
    if (TElement* e = ref) {
      doomed.insert(e);
      for (int i = 0; i < e->GetOwnersCount(); ++i)
        if (TEntity* owner = e->GetOwnerEntity(i); owner && listed.insert(owner).second)
          lists.push_back(owner);
    }
  // A long list drops them together: the survivors move forward in order and
  // the absorbed ones leave from the end, so that no removal searches or
  // shifts the list.
  for (TEntity* list : lists) {
    if (list->Count() < 64) continue;
    int kept = 0;
    const int count = list->Count();
    // For a X b Y c with X and Y doomed, b changes places with X, then c with X again, giving a b
    // c Y X and kept 3; the loop below detaches indexes 4 and 3.
    for (int i = 0; i < count; ++i)
      if (!doomed.count(list->At(i))) {
        if (i != kept) list->ExchangeElementsIndex(kept, i);
        ++kept;
      }
    for (int i = list->Count() - 1; i >= kept; --i) list->RemoveElementIndex(i);
  }
  for (TElementRef<TElement>& ref : absorbed)
    if (TElement* e = ref) delete e;
  absorbed.clear();
}

// Has to run after FreeAbsorbedLines: a line that survived one join and was absorbed by a later
// one reads nil by then and is skipped. Sorting by address brings repeats together, so each line
// is computed once.
void PlaceLabelsOfJoinedLines(std::vector<TElementRef<TElement>>& joined) {
  std::vector<TPolyElement*> lines;
  lines.reserve(joined.size());
  for (TElementRef<TElement>& ref : joined)
    if (auto* line = As<TPolyElement>(ref.Get())) lines.push_back(line);
  joined.clear();
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  for (TPolyElement* line : lines) line->CalculateLabelProps();
}

namespace {

// Detaches every child of a working list.
void detachAll(TEntity* list) {
  for (int i = list->Count() - 1; i >= 0; --i) list->RemoveElementIndex(i);
}

// Runs the node finder for pseudo-nodes; the node list is the caller's (nil when none).
TEntity* findPseudoNodes(TEntity* lines) {
  auto* finder = new TFindBreakLineConnections;
  finder->SetConnectionsNumber(2);
  finder->SetNoProgress(true);
  finder->SetInput(lines);
  TEntity* nodes = nullptr;
  try {
    finder->DoIt();
    nodes = As<TEntity>(finder->GetOutput());
  } catch (...) {
    // The finder does not own its output, so a failed run has to free it here as well.
    delete finder->GetOutput();
    delete finder;
    throw;
  }
  delete finder;
  return nodes;
}

// The node list is freed at the end of the run, whatever happens.
struct TNodeListGuard {
  TEntity* nodes;
  ~TNodeListGuard() { delete nodes; }
};

} // namespace

void TJoinSimpleLines::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input || input->NoElements()) return;
  TToolProgressRun progressRun(this);
  StartProgress("Spojení linií...", 0, 1);
  // Declared before the vectors and their guard, so it is destroyed after them: absorbed lines are
  // freed while the nodes still exist.
  TNodeListGuard nodes{findPseudoNodes(input)};
  if (!nodes.nodes || nodes.nodes->NoElements()) return;
  const int count = nodes.nodes->Count();
  SetMaxProgress(count);
  // A line joined again and again (a long chain of pieces) has its label
  // point placed once, after its last join, not once per join along a line
  // ever longer: the point depends on the final line alone.
  std::vector<TElementRef<TElement>> absorbed;
  std::vector<TElementRef<TElement>> joined;
  struct TAbsorbedGuard {
    std::vector<TElementRef<TElement>>& lines;
    std::vector<TElementRef<TElement>>& joined;
    ~TAbsorbedGuard() {
      FreeAbsorbedLines(lines);
      PlaceLabelsOfJoinedLines(joined);
    }
  } absorbedGuard{absorbed, joined};
  for (int i = 0; i < count && i < nodes.nodes->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      // Handling messages may change the node list, so the index is checked again before use.
      if (i >= nodes.nodes->Count()) break;
    }
    TNode* node = AsNode(nodes.nodes->At(i));
    if (!node || node->GetBranchCount() < 2) continue;
    TNodeBranch* b1 = node->Branch(0);
    TNodeBranch* b2 = node->Branch(1);
    TPolyLineElement* l1 = b1->GetLine();
    TPolyLineElement* l2 = b2->GetLine();
    if (!l1 || !l2 || l1 == l2) continue; // a ring closed on itself stays
    // For pieces P, Q, R, joining P and Q makes the branch at the next node point to P, so that
    // node then adds R to P. If P is the first branch both times, joined holds it twice.
    JoinLinesAtNode(node, b1, b2, false, &absorbed);
    joined.emplace_back(l1);
  }
}

// --- TJoinDiredLines ---------------------------------------------------------------------------

std::string TJoinDiredLines::NumberToPropertyName(int32_t) { return "NextSwitch"; }

// Looks at the first letter alone, in either case: D sets SameDirection, P sets IgnorePresnost,
// and other letters are ignored. A switch can be turned on this way, not off.
void TJoinDiredLines::SetNextSwitch(const std::string& value) {
  if (value.empty()) return;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  if (c == 'D') FSameDirection = true;
  if (c == 'P') FIgnorePresnost = true;
}

TGeometryElementCollection* TJoinDiredLines::GetLines() {
  if (!FLines.Get()) {
    auto* lines = new TGeometryElementCollection;
    lines->SetName("Lines");
    AddElement(lines);
    FLines = lines;
  }
  return FLines.Get();
}

namespace {

// The first owner of the line (searched depth first through owners of owners)
// of the feature class that is itself held by `holder`.
TElement* featureIn(TElement* line, const TClass* cls, TEntity* holder) {
  if (!line || !cls || !holder) return nullptr;
  return line->FindClassWithOwnerInOwners(cls, holder);
}

bool isA(TElement* e, const TClass* cls) { return e && cls && e->ClassType()->InheritsFrom(cls); }

} // namespace

void TJoinDiredLines::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input || input->NoElements()) return;
  TGeometryElementCollection* lines = GetLines();
  // The working collection is filled anew each run: kept, a second run would
  // hold every line twice and no node would have two ends.
  detachAll(lines);
  lines->SetAddAllFrom(input);
  // Reference lines take part so that their ends count: where two input lines and a reference line
  // meet, the node has three branches and is not returned.
  if (TEntity* ref = FRefLines.Get(); ref && !ref->NoElements()) lines->SetAddAllFrom(ref);
  lines->ResetAndUpdate();

  TToolProgressRun progressRun(this);
  StartProgress("Spojení T linií...", 0, 1);
  TNodeListGuard nodes{findPseudoNodes(lines)};
  if (!nodes.nodes) {
    UI().ShowMessage("Spojení linií se z nějakého důvodu nepodařilo, asi bude pršet");
    return;
  }
  auto workList = [this](const char* name) {
    auto* list = static_cast<TEntity*>(FindOrCreateElementName(&TOwnerEntity::StaticClass(), name));
    detachAll(list);
    return list;
  };
  TEntity* solved = workList("Solved");
  TEntity* tl1s = workList("TL1s");
  TEntity* tl2s = workList("TL2s");
  TEntity* layers = nullptr;
  try {
    // The layers are optional: without them joinAtNode pairs just the two features found in the
    // input.
    layers = As<TEntity>(ExecuteCommandLineToElement("ObjectModel.Data.Layers"));
  } catch (const std::exception&) {
    layers = nullptr;
  }
  const int count = nodes.nodes->Count();
  SetMaxProgress(count);
  for (int i = 0; i < count && i < nodes.nodes->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (i >= nodes.nodes->Count()) break;
    if (TNode* node = AsNode(nodes.nodes->At(i)))
      joinAtNode(node, input, layers, solved, tl1s, tl2s);
  }
  detachAll(solved);
  detachAll(tl1s);
  detachAll(tl2s);
}

bool TJoinDiredLines::joinAtNode(TNode* node, TEntity* input, TEntity* layers, TEntity* solved,
                                 TEntity* tl1s, TEntity* tl2s) {
  const TClass* dired = GetRegisteredClass("TDiredLineElement");
  const TClass* collectionClass = &TGeometryElementCollection::StaticClass();
  if (!dired || node->GetBranchCount() < 2) return false;
  TEntity* ref = FRefLines.Get();
  auto isReference = [&](TPolyLineElement* line) {
    return ref && !FJoinRefLines && featureIn(line, dired, ref);
  };
  TNodeBranch* b1 = node->Branch(0);
  TPolyLineElement* l1 = b1->GetLine();
  if (isReference(l1)) return false;
  TNodeBranch* b2 = node->Branch(1);
  TPolyLineElement* l2 = b2->GetLine();
  if (isReference(l2)) return false;
  if (!l1 || !l2 || l1 == l2) return false;
  TElement* f1 = featureIn(l1, dired, input);
  TElement* f2 = featureIn(l2, dired, input);
  if (!f1 || !f2) return false;

  detachAll(solved);
  detachAll(tl1s);
  detachAll(tl2s);
  auto value = [](TElement* e, const char* name) { return e->GetPropertyLongIntByName(name); };
  for (int i = 0; i < l1->GetOwnersCount(); ++i) {
    TEntity* owner = l1->GetOwnerEntity(i);
    if (As<TPolyLineAreaElement>(owner)) {
      // An area bounded by one of the two lines alone would get a wrong boundary from the join, so
      // both have to bound it.
      if (!l2->IsMyOwner(owner)) return false;
      solved->AddElement(owner);
    } else if (isA(owner, dired)) {
      TElement* partner = nullptr;
      if (owner == f1) {
        partner = f2;
      } else if (layers) {
        TEntity* layer = nullptr;
        for (int k = 0; k < owner->GetOwnersCount() && !layer; ++k) {
          TEntity* o = owner->GetOwnerEntity(k);
          if (isA(o, collectionClass) && o->IsMyOwner(layers)) layer = o;
        }
        for (int k = 0; layer && k < l2->GetOwnersCount() && !partner; ++k) {
          TEntity* o = l2->GetOwnerEntity(k);
          if (isA(o, dired) && o->IsMyOwner(layer)) partner = o;
        }
      }
      if (partner) {
        if (value(owner, "Druh") != value(partner, "Druh")) return false;
        if (!FIgnorePresnost && value(owner, "Presnost") != value(partner, "Presnost"))
          return false;
        // One of the two may have a Symbol: 3 with 0 passes, 3 with 5 is refused.
        if (value(owner, "Symbol") > 0 && value(partner, "Symbol") > 0) return false;
      }
      tl1s->AddElement(owner);
      if (partner) {
        tl2s->AddElement(partner);
        solved->AddElement(partner);
      }
    }
  }
  for (int i = 0; i < l2->GetOwnersCount(); ++i) {
    TEntity* owner = l2->GetOwnerEntity(i);
    if (owner->IsMyOwner(solved)) continue;
    if (isA(owner, dired)) return false;
    if (As<TPolyLineAreaElement>(owner) && !l1->IsMyOwner(owner)) return false;
  }
  // Equal flags mean that both lines start or both end at the node, and so run against each other.
  if (FSameDirection && b1->GetLineBegin() == b2->GetLineBegin()) return false;

  TEntity* freed = tl2s;
  if (value(f1, "Symbol") < 1 && value(f2, "Symbol") > 0) {
    std::swap(b1, b2);
    std::swap(l1, l2);
    std::swap(f1, f2);
    freed = tl1s;
  }
  auto* survivor = As<TRectEntity>(f1);
  const double refX = survivor ? survivor->GetX() : 0, refY = survivor ? survivor->GetY() : 0;
  // The features to free, each once: the absorbed line's and its partners.
  std::vector<TElementRef<TElement>> doomed{f2};
  for (TElement* e : freed->Elements())
    if (e != f1 && std::find(doomed.begin(), doomed.end(), e) == doomed.end())
      doomed.emplace_back(e);
  // Emptied before anything is deleted, so that the work lists hold no feature about to go.
  detachAll(solved);
  detachAll(tl1s);
  detachAll(tl2s);
  JoinLinesAtNode(node, b1, b2, false);
  if (survivor) {
    // A feature's rectangle is its line's, recalculated by the join.
    survivor->SetAbsRefX(refX);
    survivor->SetAbsRefY(refY);
  }
  // The references are read after the join, as a feature gone by then reads nil.
  for (TElementRef<TElement>& e : doomed)
    if (TElement* feature = e.Get()) delete feature;
  return true;
}

void RegisterPseudoNodeJoiningClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TJoinSimpleLines::StaticClass());
  RegisterElementClass(&TJoinDiredLines::StaticClass());
}

} // namespace kuv
