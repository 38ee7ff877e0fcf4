// The base of the model builders: model script, reading the layers, transfer into the targets.
#include "forest/model_from_layer.h"

#include "exchange/dynamic_model.h"
#include "exchange/model_scripts.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <vector>

namespace kuv {

namespace {

// A missing list and a list without items count the same, so callers need not tell them apart.
// Asking makes no list, unlike the lazy getters below.
bool emptyList(const TElementRef<TStringListElement>& list) {
  return !list || list.Get()->Count() == 0;
}

// Whether the feature is filed in the register: one of its owners is a slot whose owners lead
// up to the register (slot, object register, block register, register).
bool filedIn(TElement* feature, TRegister* reg) {
  // Only owners that are TObjectOwner slots start the climb; the layers that also own the feature
  // are passed over here.
  std::vector<TEntity*> level;
  for (int i = 0; i < feature->GetOwnersCount(); ++i)
    if (auto* slot = As<TObjectOwner>(feature->GetOwnerEntity(i))) level.push_back(slot);
  // Climbs one level of owners per round: round 0 looks at the owners of the slots, round 1 at
  // theirs, and round 2 is where the register of a regularly filed feature turns up. The bound of
  // three has to match the depth of that chain; a deeper register would not be found.
  for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
    std::vector<TEntity*> next;
    for (TEntity* entity : level)
      for (int i = 0; i < entity->GetOwnersCount(); ++i) {
        TEntity* owner = entity->GetOwnerEntity(i);
        if (owner == reg) return true;
        // Entities reached by two paths are listed twice, which costs a repeated look but does not
        // change the answer.
        if (owner) next.push_back(owner);
      }
    level.swap(next);
  }
  return false;
}

// The index walk relies on AddElement leaving the source's own list as it is; an element can have
// several owners at once. The target's rectangle is worked out once after the loop instead of
// after each element.
void addAllTo(TEntity* source, TEntity* target) {
  for (int i = 0; i < source->Count(); ++i) target->AddElement(source->At(i));
  if (auto* rect = As<TRectEntity>(target)) rect->ResetAndUpdate();
}

} // namespace

KUV_IMPLEMENT_CLASS(TCreateModelFromLayer, TTool, "CrMoLa") {
  using T = TCreateModelFromLayer;
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetDirectory, &T::SetDirectory>("Directory");
  b.Object<TStringListElement, &T::GetDataModel, &T::SetDataModel>("DataModel");
  b.Object<TEntity, &T::GetLinesLayer, &T::SetLinesLayer>("LinesLayer");
  b.Object<TEntity, &T::GetAreasLayer, &T::SetAreasLayer>("AreasLayer");
  b.Object<TEntity, &T::GetPointsLayer, &T::SetPointsLayer>("PointsLayer");
  b.Object<TEntity, &T::GetTextsLayer, &T::SetTextsLayer>("TextsLayer");
  // Reading one of these list properties makes the list when the tool has none yet, so a mere look
  // by name can add a child. The No... flags further down answer whether there is anything in a
  // list without making it.
  b.Object<TStringListElement, &T::GetTransferModel, nullptr>("TransferModel").Stored(false);
  b.Object<TStringListElement, &T::GetAreaTransferModel, nullptr>("AreaTransferModel")
      .Stored(false);
  b.Object<TStringListElement, &T::GetLineTransferModel, nullptr>("LineTransferModel")
      .Stored(false);
  b.Object<TStringListElement, &T::GetPointTransferModel, nullptr>("PointTransferModel")
      .Stored(false);
  b.Object<TEntity, &T::GetAreaGroupTransferModel, nullptr>("AreaGroupTransferModel").Stored(false);
  b.Object<TEntity, &T::GetLineGroupTransferModel, nullptr>("LineGroupTransferModel").Stored(false);
  b.Object<TEntity, &T::GetPointGroupTransferModel, nullptr>("PointGroupTransferModel")
      .Stored(false);
  b.Boolean<&T::GetNoTransferModel, nullptr>("NoTransferModel").Stored(false);
  b.Boolean<&T::GetNoAreaTransferModel, nullptr>("NoAreaTransferModel").Stored(false);
  b.Boolean<&T::GetNoLineTransferModel, nullptr>("NoLineTransferModel").Stored(false);
  b.Boolean<&T::GetNoPointTransferModel, nullptr>("NoPointTransferModel").Stored(false);
  b.Boolean<&T::GetNoAreaGroupTransferModel, nullptr>("NoAreaGroupTransferModel").Stored(false);
  b.Boolean<&T::GetNoLineGroupTransferModel, nullptr>("NoLineGroupTransferModel").Stored(false);
  b.Boolean<&T::GetNoPointGroupTransferModel, nullptr>("NoPointGroupTransferModel").Stored(false);
  b.Boolean<&T::GetFreeRegisterIfPossible, &T::SetFreeRegisterIfPossible>("FreeRegisterIfPossible");
  // The four bounds below take effect only while this flag is set; ReadData ignores them
  // otherwise.
  b.Boolean<&T::GetUseRectFilter, &T::SetUseRectFilter>("UseRectFilter");
  b.Float<&T::GetFilterMinX, &T::SetFilterMinX>("FilterMinX");
  b.Float<&T::GetFilterMinY, &T::SetFilterMinY>("FilterMinY");
  b.Float<&T::GetFilterMaxX, &T::SetFilterMaxX>("FilterMaxX");
  b.Float<&T::GetFilterMaxY, &T::SetFilterMaxY>("FilterMaxY");
  b.Object<TOwnerEntity, &T::GetErrs, nullptr>("Errs").Stored(false);
}

// The data model is only referred to: the setter does not add it to the tool's children or free
// the previous one, in contrast to SetData and SetModelScript.
TStringListElement* TCreateModelFromLayer::GetDataModel() const { return FDataModel.Get(); }
void TCreateModelFromLayer::SetDataModel(TStringListElement* value) { FDataModel = value; }

std::string TCreateModelFromLayer::MessageText(const std::string& aText) const {
  return FComment + ": " + aText;
}

// ---- owned children -----------------------------------------------------------------------

TStringListElement* TCreateModelFromLayer::ownList(TElementRef<TStringListElement>& field,
                                                   const char* name) {
  // Makes the list on first use and files it as a child of the tool; the field is only a shortcut
  // to that child. ForgetChild clears the field when the child goes, so the next call makes a
  // fresh, empty list.
  if (!field) {
    auto* list = new TStringListElement;
    list->SetName(name);
    AddElement(list);
    field = list;
  }
  return field.Get();
}

TStringListElement* TCreateModelFromLayer::GetTransferModel() {
  return ownList(FTransferModel, "");
}
TStringListElement* TCreateModelFromLayer::GetAreaTransferModel() {
  return ownList(FAreaTransferModel, "AreaTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetLineTransferModel() {
  return ownList(FLineTransferModel, "LineTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetPointTransferModel() {
  return ownList(FPointTransferModel, "PointTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetAreaGroupTransferModel() {
  return ownList(FAreaGroupTransferModel, "AreaGroupTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetLineGroupTransferModel() {
  return ownList(FLineGroupTransferModel, "LineGroupTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetPointGroupTransferModel() {
  return ownList(FPointGroupTransferModel, "PointGroupTransferModel");
}

// These tests stay const because they look at the field directly; going through the getters would
// create the very list they ask about.
bool TCreateModelFromLayer::GetNoTransferModel() const { return emptyList(FTransferModel); }
bool TCreateModelFromLayer::GetNoAreaTransferModel() const { return emptyList(FAreaTransferModel); }
bool TCreateModelFromLayer::GetNoLineTransferModel() const { return emptyList(FLineTransferModel); }
bool TCreateModelFromLayer::GetNoPointTransferModel() const {
  return emptyList(FPointTransferModel);
}
bool TCreateModelFromLayer::GetNoAreaGroupTransferModel() const {
  return emptyList(FAreaGroupTransferModel);
}
bool TCreateModelFromLayer::GetNoLineGroupTransferModel() const {
  return emptyList(FLineGroupTransferModel);
}
bool TCreateModelFromLayer::GetNoPointGroupTransferModel() const {
  return emptyList(FPointGroupTransferModel);
}

// Made on first use and owned as a child, in the same way as the lists of ownList, and likewise
// made anew after ForgetChild has cleared the field.
TOwnerEntity* TCreateModelFromLayer::GetErrs() {
  if (!FErrs) {
    auto* errs = new TOwnerEntity;
    errs->SetName("Errors");
    AddElement(errs);
    FErrs = errs;
  }
  return FErrs.Get();
}

// Swaps one owned child for another. The field is cleared first and the new value is attached
// before the old one is freed, so the field does not point at an element being destroyed. Null
// just drops the old child.
void TCreateModelFromLayer::replaceOwned(TElementRef<TEntity>& field, TEntity* value) {
  TEntity* old = field.Get();
  // Setting the same element again must end here, otherwise the last step would free the element
  // the field has just been given.
  if (old == value) return;
  field = nullptr;
  if (value) {
    // The value may already be a child, and is then not added a second time.
    if (IndexOf(value) < 0) AddElement(value);
    field = value;
  }
  if (old && IndexOf(old) >= 0) FreeElement(old);
}

void TCreateModelFromLayer::SetModelScript(TEntity* value) { replaceOwned(FModelScript, value); }
void TCreateModelFromLayer::SetData(TEntity* value) { replaceOwned(FData, value); }

// Each field that shortcuts to an owned child has to be cleared here when that child leaves; a new
// field of this sort must be added too, or its getter would go on returning the lost element.
void TCreateModelFromLayer::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  for (auto* field :
       {&FTransferModel, &FAreaTransferModel, &FLineTransferModel, &FPointTransferModel,
        &FAreaGroupTransferModel, &FLineGroupTransferModel, &FPointGroupTransferModel})
    if (child == field->Get()) *field = nullptr;
  if (child == FErrs.Get()) FErrs = nullptr;
  if (child == FModelScript.Get()) FModelScript = nullptr;
  if (child == FData.Get()) FData = nullptr;
}

// Finds the layer by the kind name that ReadData gave it and returns its first element, the
// collection holding the features. Null stands for no such layer, an empty one, or a first element
// of another class; later elements of the layer are not looked at.
TEntity* TCreateModelFromLayer::LayerCollection(TEntity* aData, const char* aKind,
                                                const TClass& aCollectionClass) {
  auto* layer = aData ? As<TEntity>(aData->FindElementName(aKind)) : nullptr;
  if (!layer || layer->Count() == 0) return nullptr;
  TElement* first = layer->At(0);
  if (!first || !first->InheritsFrom(&aCollectionClass)) return nullptr;
  // The cast rests on the class test above and on callers passing only collection classes that
  // descend from TEntity.
  return static_cast<TEntity*>(first);
}

// A published property of the feature takes precedence over an attribute of the same name. Without
// one the value goes to the feature's attribute set, and is dropped silently when the feature has
// no such set to give.
void TCreateModelFromLayer::WriteFeatureValue(TGeometryElement* aFeature, const std::string& aName,
                                              const std::string& aValue) {
  if (GetPropIndexByName(aFeature, aName) >= 0) {
    SetPublishedDataProperty(aFeature, aName, aValue);
    return;
  }
  if (auto* attributed = As<TPropertyGeometryElement>(aFeature))
    if (TElement* set = attributed->GetProperties()) set->SetPropertyStringByName(aName, aValue);
}

// ---- the run ------------------------------------------------------------------------------

void TCreateModelFromLayer::DoIt() {
  // The steps build on each other: the script describes what to read, the data read feeds the
  // transfer, and FError is the signal between them. Each step sets it to 1 on entry and to 0 only
  // at its successful end, so an early return or an exception leaves the run marked as failed.
  TTool::DoIt();
  TToolProgressRun run(this);
  StartProgress(FComment, 0, 100);
  SetProgressText("čtení dat...");
  ProcessMessages();
  CreateModelScript();
  if (FError > 0) return;
  ReadData();
  if (FError > 0) return;
  SetProgressText("přenos do modelu...");
  ProcessMessages();
  CreateModel();
  // Has to follow the transfer, because the check in FreeRegister goes through the target layers
  // as the transfer left them.
  if (FFreeRegisterIfPossible) FreeRegister();
}

void TCreateModelFromLayer::CreateModelScript() {
  FError = 1;
  if (!FDataModel) return;
  // The creator belongs to this method alone and is destroyed on both ways out; the catch block
  // exists only for that and passes the exception on.
  auto* creator = new TModelScriptCreator;
  try {
    creator->SetInput(FDataModel.Get());
    creator->SetDataDirectory(FDirectory);
    creator->DoIt();
  } catch (...) {
    DestroyElement(creator);
    throw;
  }
  // The output is fetched while the creator still exists. SetModelScript then makes it a child of
  // the tool and frees the script of the previous run.
  auto* script = As<TEntity>(creator->GetOutput());
  DestroyElement(creator);
  if (!script) return;
  SetModelScript(script);
  FError = 0;
}

void TCreateModelFromLayer::ReadData() {
  FError = 1;
  if (!FModelScript) return;
  // A container from an earlier run is emptied and used again, so features of two runs do not mix;
  // only the first run makes a new one.
  if (FData)
    FData->FreeAll();
  else
    SetData(new TRectEntity);
  TEntity* data = FData.Get();
  auto* reader = new TModelByScriptCreator;
  try {
    reader->SetInput(FModelScript.Get());
    reader->SetOutput(data);
    // The bounds are handed over together with the request to cut the layers; without the filter
    // the reader gets neither.
    if (FUseRectFilter) {
      reader->SetMinX(FFilterMinX);
      reader->SetMinY(FFilterMinY);
      reader->SetMaxX(FFilterMaxX);
      reader->SetMaxY(FFilterMaxY);
      reader->SetCutLayer(true);
    }
    reader->DoIt();
  } catch (...) {
    DestroyElement(reader);
    throw;
  }
  DestroyElement(reader);
  // Layers are renamed after the class of their first collection, since CreateModel looks them up
  // by these four names. An empty layer, or one starting with some other class, keeps the name it
  // came with.
  for (int i = 0; i < data->Count(); ++i) {
    auto* layer = As<TEntity>(data->At(i));
    if (!layer || layer->Count() == 0 || !layer->At(0)) continue;
    TElement* first = layer->At(0);
    if (As<TAreaCollection>(first))
      layer->SetName("ARE");
    else if (As<TPolyLineCollection>(first))
      layer->SetName("LIN");
    else if (As<TPointCollection>(first))
      layer->SetName("PNT");
    else if (As<TTextCollection>(first))
      layer->SetName("TXT");
  }
  FError = 0;
}

// Answers false only when there is data but no target for it. A kind that was not read is no
// failure and gives true, without being counted.
bool TCreateModelFromLayer::transferLayer(const char* aKind, const TClass& aCollectionClass,
                                          TEntity* aTarget, const char* aNoTargetText,
                                          const TElementRef<TStringListElement>& aTransfer,
                                          const TElementRef<TStringListElement>& aGroupTransfer) {
  TEntity* source = LayerCollection(FData.Get(), aKind, aCollectionClass);
  if (!source) return true;
  // Counted before the target is tested, so the count says what was read, not what was
  // transferred.
  ++FLayersPresent;
  if (!aTarget) {
    UI().ShowMessage(MessageText(aNoTargetText));
    return false;
  }
  // An empty list is passed as none.
  const bool noTransfer = emptyList(aTransfer), noGroupTransfer = emptyList(aGroupTransfer);
  CreateSimpleModel(source, aTarget, noTransfer, noTransfer ? nullptr : aTransfer.Get(),
                    noGroupTransfer, noGroupTransfer ? nullptr : aGroupTransfer.Get());
  return true;
}

void TCreateModelFromLayer::CreateModel() {
  FError = 1;
  TEntity* data = FData.Get();
  // Having nothing to import is written to the protocol, while a missing target entity below is
  // shown to the user in a message.
  if (!data || data->Count() == 0) {
    PostTextMsg(tm_AddToProtocol,
                MessageText("Nebyla nalezena žádná data která by stála za import"), nullptr);
    return;
  }
  FLayersPresent = 0;
  // The results are joined with &= and not with a short-circuiting &&, so one missing target does
  // not stop the other layers. With lines lacking a target and areas having one, the areas are
  // still transferred, yet all ends false and FError stays 1.
  bool all = true;
  all &=
      transferLayer("LIN", TPolyLineCollection::StaticClass(), FLinesLayer.Get(),
                    "Není nastavena entita pro linie", FLineTransferModel, FLineGroupTransferModel);
  all &= transferLayer("ARE", TAreaCollection::StaticClass(), FAreasLayer.Get(),
                       "Není nastavena entita pro plochy", FAreaTransferModel,
                       FAreaGroupTransferModel);
  all &= transferLayer("PNT", TPointCollection::StaticClass(), FPointsLayer.Get(),
                       "Není nastavena entita pro body", FPointTransferModel,
                       FPointGroupTransferModel);
  // Texts have no transfer lists, so they are added to their target as they are.
  if (TEntity* texts = LayerCollection(data, "TXT", TTextCollection::StaticClass())) {
    ++FLayersPresent;
    if (TEntity* target = FTextsLayer.Get()) {
      addAllTo(texts, target);
    } else {
      UI().ShowMessage(MessageText("Není nastavena entita pro texty"));
      all = false;
    }
  }
  // Success when there was something to transfer and every layer read found its target.
  if (all && FLayersPresent > 0) FError = 0;
}

// The lists of the groups are told apart by name: for group 7 the caller passes "7" and gets the
// list of that name, or null when there is none.
TStringListElement* TCreateModelFromLayer::GetGroupTransferModel(TEntity* aTransfer,
                                                                 const std::string& aValue) {
  if (!aTransfer) return nullptr;
  return As<TStringListElement>(aTransfer->FindElementName(aValue));
}

// Each item of the list is one copying rule: its name says what to read from the feature and its
// string value under which name to write it.
void TCreateModelFromLayer::transferFeature(TGeometryElement* aFeature, TStringListElement* aList) {
  auto* attributed = As<TPropertyGeometryElement>(aFeature);
  // The attribute set of the feature, made when it has none.
  auto attributes = [attributed]() -> TElement* {
    if (!attributed) return nullptr;
    // A set is made only when a rule really needs to write into it, so features untouched by such
    // rules stay without one.
    if (attributed->GetNoProperties()) attributed->SetProperties(new TDynamicProperties);
    return attributed->GetProperties();
  };
  for (int i = 0; i < aList->Count(); ++i) {
    auto* item = As<TStringElement>(aList->At(i));
    if (!item) continue;
    const std::string name = item->GetName();
    const std::string value = item->GetAsString();
    // Here the name is a marker, not a source: the value names both the attribute read and the one
    // written, which moves a property into the attribute set under its own name.
    if (name == "DYNAMIC") {
      const std::string text = aFeature->GetPropertyStringByName(value);
      if (TElement* set = attributes()) set->SetPropertyStringByName(value, text);
    } else if (!name.empty() && name[0] == '@') {
      // The sign is cut off to get the source name: an item "@A" with value "B" reads A and writes
      // B straight into the attribute set, even if the feature publishes a property B. The plain
      // form below would write that property instead.
      const std::string text = aFeature->GetPropertyStringByName(name.substr(1));
      if (TElement* set = attributes()) set->SetPropertyStringByName(value, text);
    } else {
      WriteFeatureValue(aFeature, value, aFeature->GetPropertyStringByName(name));
    }
  }
}

void TCreateModelFromLayer::CreateSimpleModel(TEntity* aSource, TEntity* aTarget, bool aNoTransfer,
                                              TStringListElement* aTransfer, bool aNoGroupTransfer,
                                              TEntity* aGroupTransfer) {
  if (!aSource || !aTarget) return;
  // With no rules at all the features need not be visited one by one for copying, so the whole
  // collection goes over at once.
  if (aNoTransfer && aNoGroupTransfer) {
    addAllTo(aSource, aTarget);
    return;
  }
  const int count = aSource->Count();
  // Only larger collections set their own progress range. With 120 elements the maximum is 119 and
  // the loop reports at 0, 50 and 100.
  if (count > 50) {
    SetMaxProgress(count - 1);
    ProcessMessages();
  }
  auto* rectTarget = As<TRectEntity>(aTarget);
  for (int i = 0; i < count; ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    TElement* element = aSource->At(i);
    if (!element) continue;
    if (auto* feature = As<TGeometryElement>(element)) {
      // Group lists replace the common list, they do not add to it. When group lists exist and the
      // feature's group has none, nothing is copied, not even by the common list, but the feature
      // is still added to the target.
      TStringListElement* list =
          aNoGroupTransfer
              ? aTransfer
              : GetGroupTransferModel(aGroupTransfer, std::to_string(feature->GetGroup()));
      if (list) transferFeature(feature, list);
    }
    // Values are written before the element joins the target. A rectangle target is extended
    // element by element here, where addAllTo recomputes it once at the end.
    if (rectTarget)
      rectTarget->AddAndUpdateRect(element);
    else
      aTarget->AddElement(element);
  }
}

// Returns true only when the register was found and freed. No world, no object model and no
// register all give false without a message.
bool TCreateModelFromLayer::FreeRegister() {
  TWorld* world = World();
  TEntity* objectModel = world ? world->GetObjectModel() : nullptr;
  if (!objectModel) return false;
  // The register goes by its name; one made without a name is found by its class.
  TElement* found = objectModel->FindElementName("TRegister");
  if (!found) found = FindRegister();
  if (!found) return false;
  if (auto* reg = As<TRegister>(found)) {
    // All elements of the four targets are checked, including those that were there before this
    // run, and the first one filed in the register is enough to keep it.
    for (TEntity* layer :
         {FLinesLayer.Get(), FAreasLayer.Get(), FPointsLayer.Get(), FTextsLayer.Get()}) {
      if (!layer) continue;
      for (int i = 0; i < layer->Count(); ++i) {
        TElement* feature = layer->At(i);
        if (feature && filedIn(feature, reg)) {
          // The refusal is only noted in the protocol; FError is left alone, so keeping the
          // register does not make the import a failure.
          PostTextMsg(tm_AddToProtocol,
                      MessageText("Registr importovaných objektů nebyl uvolněn, prvky cílových "
                                  "vrstev čtou své atributy přes něj"),
                      nullptr);
          return false;
        }
      }
    }
  }
  objectModel->FreeElement(found);
  return true;
}

// The flag makes repeated calls harmless: only the first one registers the class.
void RegisterModelFromLayerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateModelFromLayer::StaticClass());
}

} // namespace kuv
