// The regrouping of a model script by folder and the dynamic model that builds one folder's
// model at a time.
#include "exchange/dynamic_model.h"

#include "exchange/model_scripts.h"
#include "exchange/registers.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"

#include <algorithm>

namespace kuv {

// ---- TModelScriptToDynamicModel --------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelScriptToDynamicModel, TTool, "T_lmcre") {}

// Nothing is cleared first: each path is filed under the script found for its folder, so a folder
// already in the output gains further layers.
void TModelScriptToDynamicModel::DoIt() {
  TTool::DoIt();
  if (!GetOutput()) SetOutput(new TDynamicModel);
  auto* dynamic = As<TDynamicModel>(GetOutput());
  auto* script = As<TModelScript>(GetInput());
  if (!dynamic || !script) return;
  // While inactive, Get answers the child scripts themselves, so the regrouping cannot start a
  // build. The switch stays off when the tool ends.
  dynamic->SetActive(false);
  for (int i = 0; i < script->Count(); ++i) {
    auto* layer = As<TLayerScript>(script->At(i));
    if (!layer) continue;
    TPropertyList* props = layer->GetProperties();
    for (int j = 0; j < layer->Count(); ++j) {
      auto* path = As<TPathElement>(layer->At(j));
      if (!path) continue;
      std::string folder = ExtractFilePath(path->GetAsString());
      // The folder text is the key of the grouping, so it has to end in a separator; a bare file
      // name gives an empty folder, which becomes a single backslash.
      if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
      auto* folderScript = As<TModelScript>(dynamic->FindElementName(folder));
      if (!folderScript) {
        folderScript = new TModelScript;
        folderScript->SetName(folder);
        dynamic->AddElement(folderScript);
      }
      auto* copy = new TLayerScript;
      copy->SetName(layer->GetName());
      copy->SetDescription(layer->GetDescription());
      // The path and the property list go in as the same objects, not clones: a layer of three
      // paths has its one property list under three copies.
      copy->AddElement(path);
      if (props) copy->AddElement(props);
      folderScript->AddElement(copy);
    }
  }
}

// ---- TDynamicModel ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDynamicModel, TOwnerEntity, "T_lmcre") {
  using T = TDynamicModel;
  b.Object<TElement, &T::GetActualModel, &T::SetActualModel>("ActualModel").Stored(false);
  // Writing ActualIndex builds that folder's model whether or not Active is set.
  b.Integer<&T::GetActualIndex, &T::SetActualIndex>("ActualIndex").Stored(false);
  b.Boolean<&T::GetActive, &T::SetActive>("Active");
}

TDynamicModel::~TDynamicModel() {
  SetActualModel(nullptr);
  // SetActualModel frees the register only along with a held model; this covers a register left
  // without one, as after a build that threw.
  DestroyElement(FRegister.Get());
}

TElement* TDynamicModel::Get(int index) {
  if (!FActive) return TOwnerEntity::Get(index);
  SetActualIndex(index);
  return FActualModel.Get();
}

void TDynamicModel::SetActualModel(TElement* value) {
  if (TElement* held = FActualModel.Get(); held && held != value) {
    FActualModel = nullptr;
    // A model that still has an owner elsewhere is let go but not destroyed.
    if (held->NoOwners()) DestroyElement(held);
    // Only this model's own registrations go; other imports keep theirs.
    TRegister* own = FRegister.Get();
    FRegister = nullptr;
    DestroyElement(own);
  }
  FActualModel = value;
}

void TDynamicModel::SetActualIndex(int32_t value) {
  // Asking again for the current index keeps the model, so repeated Get calls do not rebuild it.
  if (value == FActualIndex) return;
  SetActualModel(nullptr);
  FActualIndex = value;
  // An index out of range, such as -1, is still recorded and leaves no model.
  auto* script = As<TModelScript>(value >= 0 && value < Count() ? At(value) : nullptr);
  if (!script) return;
  // The build files its objects in a register of this model's own, put in
  // the object model for the time of the build in place of the shared one.
  TWorld* world = World();
  TEntity* objectModel = world ? world->GetObjectModel() : nullptr;
  TRegister* shared = FindRegister();
  int sharedIndex = -1;
  auto* own = new TRegister;
  FRegister = own;
  if (objectModel) {
    if (shared) {
      sharedIndex = objectModel->IndexOf(shared);
      objectModel->RemoveElementIndex(sharedIndex);
    }
    objectModel->AddElement(own);
  }
  auto restore = [&] {
    if (!objectModel) return;
    if (objectModel->IndexOf(own) >= 0) objectModel->RemoveElement(own);
    // The shared register returns to its old place, or to the end if the list has become shorter:
    // taken from index 2, it goes back to 2 among four children but to 1 when only one is left.
    if (shared) objectModel->InsertElement(std::min(sharedIndex, objectModel->Count()), shared);
  };
  auto* builder = new TModelByScriptCreator;
  try {
    builder->SetInput(script);
    builder->DoIt();
  } catch (...) {
    DestroyElement(builder);
    restore();
    throw;
  }
  FActualModel = builder->GetOutput();
  DestroyElement(builder);
  // From here the build's register is out of the object model and is held through FRegister until
  // the model is dropped.
  restore();
}

void RegisterDynamicModelClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TModelByScriptCreator::StaticClass());
  RegisterElementClass(&TModelScriptToDynamicModel::StaticClass());
  RegisterElementClass(&TDynamicModel::StaticClass());
}

} // namespace kuv
