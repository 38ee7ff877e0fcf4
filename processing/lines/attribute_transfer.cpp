// Transfer of line attributes between layers.
#include "processing/lines/attribute_transfer.h"

#include "geometry/features.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

// Copies listed property values from source features to target features found at the same place.
// DoIt first checks layers and model, each failed check ending the run through fail, then indexes
// the source layer in a quad tree and asks one finder, target by target, for the source feature at
// the target's reference point. Tree, finder and transfer model are children of the tool held in
// fields: finder and model are made on demand and kept between runs, while the tree is rebuilt on
// each run that passes the checks.
KUV_IMPLEMENT_CLASS(TTransferLineAttributes, TTool, "t_TransferLineAttributes") {
  using T = TTransferLineAttributes;
  b.Object<TEntity, &T::GetSourceLevel, &T::SetSourceLevel>("SourceLevel").Stored(false);
  b.Object<TEntity, &T::GetTargetLevel, &T::SetTargetLevel>("TargetLevel").Stored(false);
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.Object<TStringListElement, &T::GetTransferModel, nullptr>("TransferModel");
  b.Boolean<&T::GetSilentMode, &T::SetSilentMode>("SilentMode");
}

TStringListElement* TTransferLineAttributes::GetTransferModel() {
  if (TStringListElement* model = FTransferModel) return model;
  auto* model = new TStringListElement;
  AddElement(model);
  FTransferModel = model;
  return model;
}

void TTransferLineAttributes::SetSourceQT(TRectEntityQTree* value) {
  // The field takes the new tree before the old one is freed, so ForgetChild no longer finds the
  // old tree in FSourceQT and leaves the new value alone. A tree that this tool does not own is
  // let go without being freed.
  TRectEntityQTree* old = FSourceQT;
  if (old == value) return;
  FSourceQT = value;
  if (old && old->IsMyOwner(this)) FreeElement(old);
  if (value && !value->IsMyOwner(this)) AddElement(value);
}

TFindRectEntityInQTreeByXY* TTransferLineAttributes::GetQTFinder() {
  if (TFindRectEntityInQTreeByXY* finder = FQTFinder) return finder;
  auto* finder = new TFindRectEntityInQTreeByXY;
  AddElement(finder);
  FQTFinder = finder;
  return finder;
}

// Reads the field directly, because GetTransferModel would create a model just to answer that
// there is none.
bool TTransferLineAttributes::GetNoTransferModel() const {
  TStringListElement* model = FTransferModel;
  return !model || model->Count() == 0;
}

void TTransferLineAttributes::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child == FSourceQT.Get()) FSourceQT = nullptr;
}

void TTransferLineAttributes::fail(const std::string& message) {
  SetError(1);
  UI().ShowMessage(message);
}

void TTransferLineAttributes::PrepareQTree() {
  StartProgress("Příprava zdrojové vrstvy...", 0, 0);
  TAddEntityToQTree adder;
  adder.SetNoProgress(GetNoProgress());
  adder.SetInput(FSourceLevel);
  adder.DoIt();
  auto* tree = As<TRectEntityQTree>(adder.GetOutput());
  // The tree was taken from the adder on the line before, as its output no longer names the tree
  // after this. From SetSourceQT on the tool owns it.
  adder.SetOutput(nullptr);
  if (tree) tree->SetName("Source QT");
  SetSourceQT(tree);
  EndProgress();
}

void TTransferLineAttributes::DoIt() {
  TTool::DoIt();
  SetError(0);
  TEntity* source = FSourceLevel;
  TEntity* target = FTargetLevel;
  if (!source || !target) return fail("Nebyla nastavena zdrojová nebo cílová vrstva - The end");
  if (source->Count() == 0 || target->Count() == 0)
    return fail("Zdrojová nebo cílová vrstva neobsahuje žádné linie - The end");
  if (GetNoTransferModel()) return fail("Nejsou definovány atributy pro přenos - The end");
  PrepareQTree();
  TElementRef<TEntity> heldTarget = target;
  StartProgress("Přenos atributů z vrstvy " + source->GetName() + " do " + target->GetName(), 0,
                target->GetLastIndex());
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  // PrepareQTree has just replaced the tree, so the kept finder must be given the new one on each
  // run.
  finder->SetInput(FSourceQT);
  finder->SetTolerance(FTolerance);
  FLCount = 0;
  for (int i = 0; heldTarget && i < heldTarget->Count(); ++i) {
    // With 250 targets this runs at 0, 100, 200 and 249. Messages handled here may remove the
    // target layer or shorten it, hence the second test before At(i).
    if (i % 100 == 0 || i == heldTarget->GetLastIndex()) {
      SetProgress(i);
      ProcessMessages();
      if (!heldTarget || i >= heldTarget->Count()) break;
    }
    auto* feature = As<TGeometryElement>(heldTarget->At(i));
    if (!feature || !FSourceQT) continue;
    finder->SetX(feature->GetX());
    finder->SetY(feature->GetY());
    finder->DoIt();
    TElement* found = finder->GetOutput();
    if (!found) continue;
    TStringListElement* model = GetTransferModel();
    for (int k = 0; k < model->Count(); ++k)
      feature->SetPropertyStringByName(model->GetString(k),
                                       found->GetPropertyStringByName(model->GetNameAtIndex(k)));
    // Counts target features, not properties: three entries in the model still add one.
    ++FLCount;
    SetProgress(i);
    SetProgressText(std::to_string(i) + " zpracováno, " + std::to_string(FLCount) + " přenos");
    ProcessMessages();
  }
  EndProgress();
  if (!FSilentMode) UI().ShowMessage("Asi hotovo (teda jako přenos Atributů)");
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
}

void RegisterAttributeTransferClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTransferLineAttributes::StaticClass());
}

} // namespace kuv
