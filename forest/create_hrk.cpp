// The drawn border lines of a forest map.
#include "forest/create_hrk.h"

#include "exchange/dired_elements.h"
#include "forest/forest_line_tests.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "network/break_line_connections.h"
#include "network/pseudo_node_joining.h"
#include "platform/application.h"

#include <initializer_list>
#include <utility>

namespace kuv {

// Turns the lines that bound forest units into drawn border lines and adds the ones still lacking
// to an existing border-line layer. DoIt runs the steps in a fixed order, each reading the
// collections the step before it left in the Lin_ fields. Selection narrows from sub-compartment
// to compartment to forest borders while still handling the source features, and from
// CreateLinesCopy on the work is done on copies. Ranks are stamped on the copies before joining,
// because joining compares them. Progress calls pump messages, so loops check their index against
// the count again afterwards.
KUV_IMPLEMENT_CLASS(TCreateHRK, TTool, "gis_HRK") {
  using T = TCreateHRK;
  b.Object<TEntity, &T::GetLines_HRK, &T::SetLines_HRK>("Lines_HRK");
  b.Object<TEntity, &T::GetLines_Source, &T::SetLines_Source>("Lines_Source");
  // Going through the setter also resolves the class, so setting the name of a registered class is
  // enough for DoIt to run.
  b.String<&T::GetReferenceClassName, &T::SetReferenceClassName>("ReferenceClassName");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

namespace {

// Calls visit(area) for each area next to the line (the areas built of lines
// among its owners, a hole replaced by the area that owns it) until visit
// answers true.
template <class Visit> void hrkVisitAreasBeside(TPolyLineElement* line, Visit visit) {
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    auto* owner = As<TPolyLineAreaElement>(line->GetOwnerEntity(i));
    if (!owner) continue;
    TAreaElement* area = owner->GetIsHole() ? owner->GetHoleOwnerArea() : owner;
    // A hole without an owning area is passed over and the walk goes on with the next owner.
    if (area && visit(area)) return;
  }
}

TPolyLineElement* hrkPolyLineOf(TElement* element) {
  auto* feature = As<TDiredLineElement>(element);
  return feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
}

// Takes every child out of the list without freeing any.
void hrkDetachAll(TEntity* list) {
  // Going from the end keeps the indexes still to be visited valid while the list shrinks.
  for (int i = list->Count() - 1; i >= 0; --i) list->RemoveElementIndex(i);
}

} // namespace

void TCreateHRK::SetReferenceClassName(const std::string& value) {
  FReferenceClassName = value;
  FReferenceClass = GetRegisteredClass(value);
}

void TCreateHRK::step50(int index) {
  // Index 0 passes too: a loop counting down from 120 reports at 100, 50 and 0.
  if (index % 50 != 0) return;
  SetProgress(index);
  ProcessMessages();
}

void TCreateHRK::DoIt() {
  // The check comes before any cleaning up, so a run without its inputs or with an unregistered
  // class name leaves the previous results in place.
  if (!FReferenceClass || !FLines_HRK || !FLines_Source) return;
  TToolProgressRun progressRun(this);
  StartProgress(FComment, 0, 0);
  // The collections of the previous run go; the lines it added to the
  // border-line layer live on there.
  for (TElementRef<TEntity>* field : {&FLin_Dilec, &FLin_Oddeleni, &FLin_Forest, &FLin_HRKNew}) {
    TEntity* old = field->Get();
    *field = nullptr;
    // Only a collection that is still a child of the tool is freed; one set from outside through a
    // setter is merely let go.
    if (old && IndexOf(old) >= 0) FreeElement(old);
  }
  for (TElementRef<TEntity>* field : {&FLin_Dilec, &FLin_Oddeleni, &FLin_Forest, &FLin_HRKNew}) {
    auto* collection = new TPolyLineCollection;
    *field = collection;
    AddElement(collection);
  }
  auto stage = [this](const char* text) {
    SetProgressText(text);
    ProcessMessages();
  };
  stage("Hledání hranic dílců");
  SelectDilec();
  stage("Hledání hranic oddělení");
  SelectOddeleni();
  stage("Hledání hranic lesa");
  SelectForest();
  stage("Kopírování linií");
  CreateLinesCopy();
  stage("Reset linií");
  SetupLines();
  stage("... skoro finiš");
  Finish();
  stage("Jo .. ještě spojení linií");
  // Joins across all ranks at once, so a node shared by lines of different ranks counts all of
  // them. Where two compartment borders meet one sub-compartment border, three lines meet and
  // nothing is joined here.
  JoinLines(FLin_HRKNew.Get());
  // Among the compartment borders alone the same node has just two lines, so this second pass can
  // join them. The features are shared with Lin_HRKNew, which is why the pass comes after Finish
  // has listed them there.
  JoinLines(FLin_Oddeleni.Get());
  stage("... a vítězný finiš");
  FinishAndGoHome();
}

// Runs the border selection for the frame class over the line layer; the
// units are found from the areas through the reference class.
void TCreateHRK::selectBorders(const char* frameClassName, TEntity* input, TEntity* output) {
  if (!input || !output) return;
  auto* select = new TSelectForestBorderLines;
  select->SetFrameClassName(frameClassName);
  select->SetRefFrameClass(FReferenceClass);
  select->SetInput(input);
  select->SetOutput(output);
  RunAndFree(select);
}

void TCreateHRK::SelectDilec() {
  selectBorders("Tgis_Dilec", FLines_Source.Get(), FLin_Dilec.Get());
}

void TCreateHRK::SelectOddeleni() {
  TEntity* dilec = FLin_Dilec.Get();
  TEntity* oddeleni = FLin_Oddeleni.Get();
  // The selection reads the sub-compartment borders, not the source, so a compartment border that
  // was not selected as a sub-compartment border is not found.
  selectBorders("Tgis_Oddeleni", dilec, oddeleni);
  if (!dilec || !oddeleni) return;
  SetMaxProgress(dilec->GetLastIndex());
  for (int i = dilec->Count() - 1; i >= 0; --i) {
    step50(i);
    if (i >= dilec->Count()) continue;
    // A selected feature is at this point in both lists; dropping it here leaves it in the higher
    // rank only, so it is copied once.
    if (dilec->At(i)->IsMyOwner(oddeleni)) dilec->RemoveElementIndex(i);
  }
}

void TCreateHRK::SelectForest() {
  TEntity* oddeleni = FLin_Oddeleni.Get();
  TEntity* forest = FLin_Forest.Get();
  if (!oddeleni || !forest) return;
  SetMaxProgress(oddeleni->GetLastIndex());
  for (int i = oddeleni->Count() - 1; i >= 0; --i) {
    step50(i);
    if (i >= oddeleni->Count()) continue;
    TElement* feature = oddeleni->At(i);
    TPolyLineElement* line = hrkPolyLineOf(feature);
    if (!line || TestLine(line)) continue;
    // The feature itself moves between the lists; after this it is no longer a compartment border.
    oddeleni->RemoveElementIndex(i);
    forest->AddElement(feature);
  }
  if (auto* rect = As<TRectEntity>(forest)) rect->ResetAndUpdate();
}

// Counts neighbouring areas that have an owner of the reference class and stops at two. One such
// area means forest on one side, giving false; two mean a border inside the forest, and none also
// gives true, so such a line stays with the compartments.
bool TCreateHRK::TestLine(TPolyLineElement* line) {
  if (!line || !FReferenceClass) return true;
  int found = 0;
  hrkVisitAreasBeside(line, [&](TAreaElement* area) {
    if (area->FindClassInOwners(FReferenceClass)) ++found;
    return found == 2;
  });
  return found != 1;
}

void TCreateHRK::CreateLinesCopy() {
  // CopyLin disposes of the collection it is given, so its result must replace the field at once.
  FLin_Dilec = CopyLin(FLin_Dilec.Get());
  FLin_Oddeleni = CopyLin(FLin_Oddeleni.Get());
  FLin_Forest = CopyLin(FLin_Forest.Get());
}

TEntity* TCreateHRK::CopyLin(TEntity* collection) {
  if (!collection) return nullptr;
  auto* copies = new TPolyLineCollection;
  AddElement(copies);
  SetMaxProgress(collection->GetLastIndex());
  for (int i = 0; i < collection->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (i >= collection->Count()) break;
    auto* feature = As<TDiredLineElement>(collection->At(i));
    auto* line = feature ? As<TPolyElement>(feature->GetGeometry()) : nullptr;
    if (!line) continue;
    auto* copy = As<TDiredLineElement>(CreateElementCopy(feature));
    auto* copyLine = As<TPolyElement>(CreateElementCopy(line));
    // Both copies are needed; when one could not be made the other is destroyed and the line is
    // left out.
    if (!copy || !copyLine) {
      DestroyElement(copy);
      DestroyElement(copyLine);
      continue;
    }
    const int count = line->GetCoordsCount();
    // Every copy runs from its smaller-X end to its larger-X end; a line
    // whose ends have equal X is turned round.
    const bool forwards = count > 0 && line->GetX(0) < line->GetX(count - 1);
    // For four points with X 30, 20, 15, 10 forwards is false, the indexes taken are 3, 2, 1, 0,
    // and the copy runs from 10 to 30.
    for (int k = 0; k < count; ++k) {
      const int from = forwards ? k : count - 1 - k;
      copyLine->AddXY(line->GetX(from), line->GetY(from));
    }
    copyLine->RecalculateRect();
    copy->SetGeometry(copyLine);
    feature->AfterCopy(copy);
    copies->AddAndUpdateRect(copy);
  }
  // The source features live on in their own layer.
  if (IndexOf(collection) >= 0)
    FreeElement(collection);
  else if (collection->NoOwners())
    DestroyElement(collection);
  SetProgress(0);
  SetMaxProgress(0);
  return copies;
}

void TCreateHRK::SetupLines() {
  struct TRank {
    TEntity* lines;
    int16_t druh, barva, znacka;
  };
  // Each rank holds its own copies, so the order of the rows has no effect on the result.
  const TRank ranks[] = {{FLin_Oddeleni.Get(), 10592, 13, 10592},
                         {FLin_Dilec.Get(), 10602, 13, 10602},
                         {FLin_Forest.Get(), 0, 9, 1}};
  for (const TRank& rank : ranks) {
    if (!rank.lines) continue;
    SetMaxProgress(rank.lines->GetLastIndex());
    for (int i = 0; i < rank.lines->Count(); ++i) {
      step50(i);
      if (i >= rank.lines->Count()) break;
      auto* feature = As<TDiredLineElement>(rank.lines->At(i));
      if (!feature) continue;
      feature->FDruh = rank.druh;
      feature->FBarva = rank.barva;
      feature->FZnacka = rank.znacka;
      // Accuracy is the same for every rank, so in JoinLines it is the kind that keeps different
      // ranks apart.
      feature->FPresnost = 1;
    }
    SetMaxProgress(0);
  }
}

// The copies gain a second owner and stay in their rank's collection, so a change to a feature
// shows in both lists.
void TCreateHRK::Finish() {
  TEntity* all = FLin_HRKNew.Get();
  if (!all) return;
  auto* rect = As<TRectEntity>(all);
  for (TEntity* rank : {FLin_Oddeleni.Get(), FLin_Dilec.Get(), FLin_Forest.Get()}) {
    if (!rank) continue;
    for (int i = 0; i < rank->Count(); ++i) {
      if (rect)
        rect->AddAndUpdateRect(rank->At(i));
      else
        all->AddElement(rank->At(i));
    }
  }
}

void TCreateHRK::JoinLines(TEntity* lines) {
  if (!lines) return;
  auto* finder = new TFindBreakLineConnections;
  // Asks for nodes where two lines meet, the only places where a line has one clear continuation.
  finder->SetConnectionsNumber(2);
  finder->SetNoProgress(true);
  finder->SetInput(lines);
  TEntity* nodes = nullptr;
  try {
    finder->DoIt();
    nodes = As<TEntity>(finder->GetOutput());
  } catch (...) {
    // On failure the nodes found so far and the finder are both released before the exception goes
    // on.
    DestroyElement(finder->GetOutput());
    DestroyElement(finder);
    throw;
  }
  DestroyElement(finder);
  if (!nodes) return;
  // The nodes outlive the finder and are released on every way out of the loop, exceptions
  // included.
  struct TNodesGuard {
    TEntity* nodes;
    ~TNodesGuard() { DestroyElement(nodes); }
  } nodesGuard{nodes};
  const TClass* dired = &TDiredLineElement::StaticClass();
  auto featureOf = [&](TPolyLineElement* line) {
    // A line can have several owners; the feature wanted is the one listed in the collection being
    // joined.
    return line ? As<TDiredLineElement>(line->FindClassWithOwnerInOwners(dired, lines)) : nullptr;
  };
  const int count = nodes->Count();
  SetMaxProgress(count - 1);
  for (int i = 0; i < count && i < nodes->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (i >= nodes->Count()) break;
    TNode* node = AsNode(nodes->At(i));
    if (!node || node->GetBranchCount() < 2) continue;
    TNodeBranch* base = node->Branch(0);
    TNodeBranch* other = node->Branch(1);
    TPolyLineElement* baseLine = base->GetLine();
    TPolyLineElement* otherLine = other->GetLine();
    TDiredLineElement* baseFeature = featureOf(baseLine);
    TDiredLineElement* otherFeature = featureOf(otherLine);
    // Equal lines mean both branches belong to one line closing on itself, which cannot be joined
    // to itself.
    if (!baseFeature || !otherFeature || baseLine == otherLine) continue;
    // A compartment border of kind 10592 is therefore not joined to a sub-compartment border of
    // kind 10602.
    if (baseFeature->FDruh != otherFeature->FDruh ||
        baseFeature->FPresnost != otherFeature->FPresnost)
      continue;
    // Only the base feature survives a join, so with a symbol on both sides one would be lost.
    if (baseFeature->FSymbol > 0 && otherFeature->FSymbol > 0) continue;
    // The line with a symbol takes the other in.
    if (baseFeature->FSymbol <= 0 && otherFeature->FSymbol > 0) {
      std::swap(base, other);
      std::swap(baseFeature, otherFeature);
    }
    // The feature taken in is noted before the join and destroyed after it, when its line has
    // become part of the base.
    TElementRef<TElement> absorbed(otherFeature);
    JoinLinesAtNode(node, base, other, true);
    DestroyElement(absorbed.Get());
  }
  SetProgress(0);
}

// Matches in both directions, since one reference point is tested per line. A short existing line
// may lie on a long new one whose own reference point is far from it; the first pass catches that,
// the second catches a short new line on a long existing one.
void TCreateHRK::FinishAndGoHome() {
  TEntity* all = FLin_HRKNew.Get();
  TEntity* existing = FLines_HRK.Get();
  if (!all || !existing) return;
  if (auto* rect = As<TRectEntity>(all)) rect->ResetAndUpdate();

  // Builds a tree over the children of the list.
  auto buildTree = [](TEntity* list, const char* name) {
    auto* tree = new TRectEntityQTree;
    tree->SetName(name);
    auto* adder = new TAddEntityToQTree;
    adder->SetNoProgress(true);
    adder->SetInput(list);
    adder->SetOutput(tree);
    RunAndFree(adder);
    return tree;
  };
  auto* matched = new TOwnerEntity;
  auto* finder = new TFindRectEntityInQTreeByXY;
  finder->SetTolerance(FTolerance);
  TRectEntityQTree* tree = nullptr;
  struct TCleanUp {
    TOwnerEntity* matched;
    TFindRectEntityInQTreeByXY* finder;
    // A reference to the pointer, so the clean-up destroys whichever tree is current when the
    // scope ends.
    TRectEntityQTree*& tree;
    ~TCleanUp() {
      // The list only borrows the new lines, so it is emptied before being destroyed and they live
      // on.
      hrkDetachAll(matched);
      DestroyElement(matched);
      DestroyElement(finder);
      DestroyElement(tree);
    }
  } cleanUp{matched, finder, tree};
  // Whether a line of the tree lies at the feature's reference point.
  auto found = [&](TDiredLineElement* feature) {
    finder->SetX(feature->GetX());
    finder->SetY(feature->GetY());
    finder->DoIt();
    return finder->GetOutput();
  };
  auto match = [&](TElement* line) {
    // Several existing lines can hit the same new line, which is listed once.
    if (line && !line->IsMyOwner(matched)) matched->AddElement(line);
  };

  // New lines on which an existing line lies.
  tree = buildTree(all, "LEVEL QT");
  finder->SetInput(tree);
  SetMaxProgress(existing->GetLastIndex());
  for (int i = 0; i < existing->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (i >= existing->Count()) break;
    if (auto* feature = As<TDiredLineElement>(existing->At(i))) match(found(feature));
  }
  // The finder lets go of the tree before it is destroyed, and the pointer is cleared so that the
  // clean-up cannot destroy it again if building the next tree throws.
  finder->SetInput(nullptr);
  DestroyElement(tree);
  tree = nullptr;

  // New lines that lie on an existing line.
  tree = buildTree(existing, "LEVEL QT1");
  finder->SetInput(tree);
  SetMaxProgress(all->GetLastIndex());
  for (int i = 0; i < all->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (i >= all->Count()) break;
    auto* feature = As<TDiredLineElement>(all->At(i));
    if (feature && !feature->IsMyOwner(matched) && found(feature)) match(feature);
  }

  for (int i = all->Count() - 1; i >= 0; --i) {
    TElement* line = all->At(i);
    // Lines matched in neither pass are the lacking ones; they join the layer while remaining
    // listed in Lin_HRKNew.
    if (!line->IsMyOwner(matched)) existing->AddElement(line);
  }
  if (auto* layer = As<TGeometryElementCollection>(existing)) layer->ResetAndUpdate();
}

void RegisterCreateHRKClasses() {
  // Repeated calls register the class once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateHRK::StaticClass());
}

} // namespace kuv
