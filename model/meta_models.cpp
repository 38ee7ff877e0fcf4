// Meta-models: property, element and tool models, model links, inheritance trees and the system
// register.
#include "model/meta_models.h"

#include "model/class_registry.h"
#include "model/typed_values.h"
#include "model/walk_path.h"
#include "platform/handles.h"
#include "platform/locale_text.h"

#include <vector>

namespace kuv {

namespace {

// Keeps models of elements, their properties and tools as trees of named child entities, links
// that carry values or children between the elements modelled, and trees of entries ordered by
// class inheritance. Child lists are looked up by name and class and made on first request, so
// reading a list property can change the tree, while the matching "No..." test looks without
// creating. A model finds its live element among its own owners, and a link resolves both ends
// that way before it moves anything. The inheritance trees place each new entry by its class, and
// the system register builds its class models on them.
constexpr const char* unitName = "MetaModels";

// The first child of class C named `name` (compared as child names are);
// when there is none and `create` is set, a new C of that name added as a
// child, else nil.
template <class C> C* childList(TEntity* owner, std::string_view name, bool create) {
  // The first match in child order wins, so a later child of the same name and class stays out of
  // reach here. The name alone is not enough: a child of another class with that name is passed
  // over.
  for (TElement* child : owner->Elements())
    if (auto* list = As<C>(child))
      if (LocaleSameText(list->GetName(), name)) return list;
  if (!create) return nullptr;
  auto* list = new C;
  list->SetName(std::string(name));
  owner->AddElement(list);
  // The owner holds the new list from here on; callers get a borrowed pointer.
  return list;
}

// Asks with create off, so testing for emptiness never adds the list that it tests for. A missing
// list and an empty one give the same answer.
template <class C> bool noChildList(TEntity* owner, std::string_view name) {
  C* list = childList<C>(owner, name, false);
  return !list || list->NoElements();
}

// The last child of the list, nil for a missing or empty list.
TElement* lastOf(TEntity* list) {
  return list && list->Count() > 0 ? list->At(list->Count() - 1) : nullptr;
}

template <class C> C* newNamed(const std::string& name) {
  auto* element = new C;
  element->SetName(name);
  return element;
}

// These names are the sole tie between a model and its lists. With one changed, childList would
// miss a list made under the old name and add an empty second one beside it.
constexpr const char* linksName = "LINKS";
constexpr const char* propertiesName = "PROPERTIES";
constexpr const char* elementsName = "ELEMENTS";
constexpr const char* imagesName = "IMAGES";
constexpr const char* toolsName = "TOOLS";

} // namespace

// --- TPropertyModel ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPropertyModel, TOwnerEntity, unitName) {
  using T = TPropertyModel;
  b.String<&T::GetAlias, &T::SetAlias>("Alias");
  b.String<&T::GetValue, &T::SetValue>("Value");
  b.Boolean<&T::GetLinkOnly, &T::SetLinkOnly>("LinkOnly");
  b.Object<TOwnerEntity, &T::GetLinks, nullptr>("Links").Stored(false);
  b.Boolean<&T::GetNoLinks, nullptr>("NoLinks").Stored(false);
  // Write-only properties such as this one act as commands: each assignment adds a further link,
  // and assigning nil does nothing.
  b.Object<TElement, nullptr, &T::SetNewSourceLink>("NewSourceLink").Stored(false);
  b.Object<TElement, nullptr, &T::SetNewDestinationLink>("NewDestinationLink").Stored(false);
}

// A property model has no element of its own: it climbs to the element model that contains it and
// takes that model's instance. Outside an element model the answer is nil, and links to it then do
// nothing.
TElement* TPropertyModel::GetInstance() {
  auto* model = As<TElementModel>(FindClassInOwners(&TElementModel::StaticClass()));
  return model ? model->GetInstance() : nullptr;
}

TOwnerEntity* TPropertyModel::GetLinks() { return childList<TOwnerEntity>(this, linksName, true); }
bool TPropertyModel::GetNoLinks() { return noChildList<TOwnerEntity>(this, linksName); }

// The given element becomes the source and this model the destination, since a link takes its
// other end from its Holder. Nothing is copied yet; that waits for Link or LinkAll.
void TPropertyModel::SetNewSourceLink(TElement* element) {
  if (!element) return;
  auto* link = new TSourceModelLink;
  GetLinks()->AddElement(link);
  link->LinkTo(element);
}

void TPropertyModel::SetNewDestinationLink(TElement* element) {
  if (!element) return;
  auto* link = new TDestinationModelLink;
  GetLinks()->AddElement(link);
  link->LinkTo(element);
}

// The test comes first because GetLinks would add an empty list to a model that has no links.
// Children of the list that are not links are skipped.
void TPropertyModel::LinkAll() {
  if (GetNoLinks()) return;
  TOwnerEntity* links = GetLinks();
  for (int i = 0; i < links->Count(); ++i)
    if (auto* link = As<TModelLink>(links->At(i))) link->Link();
}

// --- TModelProperties
// -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelProperties, TOwnerEntity, unitName) {}

// Creates the property model when the name is unknown, so both reading and writing by name through
// the methods below can add a child to this list.
TPropertyModel* TModelProperties::PropertyModel(std::string_view name) {
  return childList<TPropertyModel>(this, name, true);
}

std::string TModelProperties::GetPropertyStringByName(std::string_view name) {
  return ObjectToText(PropertyModel(name));
}

void TModelProperties::SetPropertyStringByName(std::string_view name, const std::string& value) {
  PropertyModel(name)->SetValue(value);
}

// --- TElementModel
// ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TElementModel, TPropertyModel, unitName) {
  using T = TElementModel;
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
  b.String<&T::GetAttachToPropertyName, &T::SetAttachToPropertyName>("AttachToPropertyName");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Integer<&T::GetImageIndex, &T::SetImageIndex>("ImageIndex");
  b.Object<TOwnerEntity, &T::GetModelProperties, nullptr>("ModelProperties").Stored(false);
  // A second name for the same list as ModelProperties.
  b.Object<TOwnerEntity, &T::GetModelProperties, nullptr>("Properties").Stored(false);
  b.Object<TOwnerEntity, &T::GetModelElements, nullptr>("ModelElements").Stored(false);
  b.Object<TStringListElement, &T::GetImages, nullptr>("Images").Stored(false);
  b.Boolean<&T::GetNoModelProperties, nullptr>("NoModelProperties").Stored(false);
  b.Boolean<&T::GetNoModelElements, nullptr>("NoModelElements").Stored(false);
  b.Boolean<&T::GetNoImages, nullptr>("NoImages").Stored(false);
  b.String<nullptr, &T::SetNewPropertyName>("NewPropertyName").Stored(false);
  b.Object<TPropertyModel, &T::GetLastPropertyModel, nullptr>("LastPropertyModel").Stored(false);
  b.String<nullptr, &T::SetNewElementName>("NewElementName").Stored(false);
  b.String<nullptr, &T::SetNewImage>("NewImage").Stored(false);
}

// The model is a child of the element it describes, so the instance is sought among the owners. An
// owner must match in both name and class name, which keeps a containing list or parent model from
// being taken for the instance. The first match in owner order is returned, nil when there is
// none.
TElement* TElementModel::GetInstance() {
  std::string name = GetName();
  for (int i = 0, n = GetOwnersCount(); i < n; ++i) {
    TEntity* owner = GetOwnerEntity(i);
    if (owner && LocaleSameText(owner->GetName(), name) &&
        AsciiSameText(owner->ClassName(), FElementClassName))
      return owner;
  }
  return nullptr;
}

TModelProperties* TElementModel::GetModelProperties() {
  return childList<TModelProperties>(this, propertiesName, true);
}
TOwnerEntity* TElementModel::GetModelElements() {
  return childList<TOwnerEntity>(this, elementsName, true);
}
TStringListElement* TElementModel::GetImages() {
  return childList<TStringListElement>(this, imagesName, true);
}
bool TElementModel::GetNoModelProperties() {
  return noChildList<TModelProperties>(this, propertiesName);
}
bool TElementModel::GetNoModelElements() { return noChildList<TOwnerEntity>(this, elementsName); }
bool TElementModel::GetNoImages() { return noChildList<TStringListElement>(this, imagesName); }

// Adds without looking for the name first: setting the same name twice gives two property models,
// and lookups by name then find the first.
void TElementModel::SetNewPropertyName(const std::string& name) {
  GetModelProperties()->AddElement(newNamed<TPropertyModel>(name));
}

// Looks without creating, so asking a model that has no property list gives nil and leaves the
// model as it was.
TPropertyModel* TElementModel::GetLastPropertyModel() {
  return As<TPropertyModel>(lastOf(childList<TModelProperties>(this, propertiesName, false)));
}

// The new model has a name but no class name; until ElementClassName is set, its GetInstance finds
// no owner that matches.
void TElementModel::SetNewElementName(const std::string& name) {
  GetModelElements()->AddElement(newNamed<TElementModel>(name));
}

void TElementModel::SetNewImage(const std::string& fileName) { GetImages()->AddString(fileName); }

// --- TToolModel
// ------------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TToolModel, TElementModel, unitName) {
  using T = TToolModel;
  b.Boolean<&T::GetDynamicTool, &T::SetDynamicTool>("DynamicTool");
  b.String<&T::GetShortCut, &T::SetShortCut>("ShortCut");
  b.Object<TOwnerEntity, &T::GetModelTools, nullptr>("ModelTools").Stored(false);
  b.Boolean<&T::GetNoModelTools, nullptr>("NoModelTools").Stored(false);
  b.String<nullptr, &T::SetNewToolName>("NewToolName").Stored(false);
  b.Object<TToolModel, &T::GetLastTool, nullptr>("LastTool").Stored(false);
}

TOwnerEntity* TToolModel::GetModelTools() { return childList<TOwnerEntity>(this, toolsName, true); }
bool TToolModel::GetNoModelTools() { return noChildList<TOwnerEntity>(this, toolsName); }

void TToolModel::SetNewToolName(const std::string& name) {
  GetModelTools()->AddElement(newNamed<TToolModel>(name));
}

TToolModel* TToolModel::GetLastTool() {
  return As<TToolModel>(lastOf(childList<TOwnerEntity>(this, toolsName, false)));
}

// --- model links
// -------------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelLink, TOwnerEntity, unitName) {
  b.Object<TElement, &TModelLink::GetSource, nullptr>("Source").Stored(false);
  b.Object<TElement, &TModelLink::GetDestination, nullptr>("Destination").Stored(false);
}

// A plain link has neither end, so Link returns at its first check; the two subclasses each supply
// both ends.
TElement* TModelLink::GetDestination() { return nullptr; }
TElement* TModelLink::GetSource() { return nullptr; }

// The way up goes from the link through the LINKS list to the model that owns it. An element model
// is a property model too, so it can hold links in the same way.
TPropertyModel* TModelLink::Holder() {
  return As<TPropertyModel>(FindClassInOwners(&TPropertyModel::StaticClass()));
}

void TModelLink::LinkTo(TElement* element) {
  // An element linked already is detached first, so that freeing the
  // present children cannot free it.
  while (element && IndexOf(element) >= 0) RemoveElement(element);
  // A link keeps one element, read back as At(0) by the subclasses, so the former one has to go
  // before the new one is added.
  FreeAll();
  AddElement(element);
}

namespace {

enum class ModelKind { None, Property, Element };

// The property test compares the exact class, because TElementModel descends from TPropertyModel
// and a test by descent would count element models as properties. Tool models count as Element,
// and a further subclass of TPropertyModel outside that branch as None.
ModelKind kindOf(TElement* e) {
  if (e->ClassType() == &TPropertyModel::StaticClass()) return ModelKind::Property;
  if (e->Is<TElementModel>()) return ModelKind::Element;
  return ModelKind::None;
}

} // namespace

// Carries the link out on the instances, not on the models. Property to property copies text: with
// source "Width" in the model of A and destination "Size" in the model of B, B's Size receives A's
// Width. Element to property writes the source instance as text. When the destination is an
// element model, the source instance becomes a child of the destination instance. A missing end or
// instance, or an end of another kind, makes the call do nothing.
void TModelLink::Link() {
  TElement* source = GetSource();
  TElement* destination = GetDestination();
  if (!source || !destination) return;
  ModelKind sourceKind = kindOf(source);
  ModelKind destinationKind = kindOf(destination);
  if (sourceKind == ModelKind::None || destinationKind == ModelKind::None) return;
  // The casts hold because kindOf has just admitted property models and their descendants alone.
  TElement* sourceInstance = static_cast<TPropertyModel*>(source)->GetInstance();
  TElement* destinationInstance = static_cast<TPropertyModel*>(destination)->GetInstance();
  if (!sourceInstance || !destinationInstance) return;
  if (destinationKind == ModelKind::Property) {
    std::string value = sourceKind == ModelKind::Property
                            ? sourceInstance->GetPropertyStringByName(source->GetName())
                            : ObjectToText(sourceInstance);
    destinationInstance->SetPropertyStringByName(destination->GetName(), value);
  } else if (auto* entity = As<TEntity>(destinationInstance)) {
    // The check lets LinkAll run repeatedly without listing the same child again.
    if (entity->IndexOf(sourceInstance) < 0) entity->AddElement(sourceInstance);
  }
}

KUV_IMPLEMENT_CLASS(TSourceModelLink, TModelLink, unitName) {}

TElement* TSourceModelLink::GetSource() { return Count() > 0 ? At(0) : nullptr; }
TElement* TSourceModelLink::GetDestination() { return Holder(); }

KUV_IMPLEMENT_CLASS(TDestinationModelLink, TModelLink, unitName) {}

TElement* TDestinationModelLink::GetSource() { return Holder(); }
TElement* TDestinationModelLink::GetDestination() { return Count() > 0 ? At(0) : nullptr; }

// --- inheritance trees
// ------------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TModelItems, TEnvelopeEntity, unitName) {}

namespace {

// A null class on either side counts as unrelated, so entries without a class can be compared
// without a test at the caller.
bool inherits(const TClass* cls, const TClass* ancestor) {
  return cls && ancestor && cls->InheritsFrom(ancestor);
}

} // namespace

// One entry of an inheritance tree: a class, which may be null as in a root that covers
// everything, and a TModelItems child holding the entries below it. That list is an envelope,
// which passes element messages on to its owner.
KUV_IMPLEMENT_CLASS(TInheritanceModel, TOwnerEntity, unitName) {
  using T = TInheritanceModel;
  b.Object<TModelItems, &T::GetItems, nullptr>("Items").Stored(false);
  b.Boolean<&T::GetNoItems, nullptr>("NoItems").Stored(false);
  b.Object<TInheritanceModel, nullptr, &T::SetNextItem>("NextItem").Stored(false);
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
}

// Found by class, not by name, and made when missing. Code that just looks should ask GetNoItems
// first, as GetItemForClass does, to avoid leaving empty lists behind.
TModelItems* TInheritanceModel::GetItems() {
  auto* items = FindElement<TModelItems>();
  if (!items) {
    items = new TModelItems;
    AddElement(items);
  }
  return items;
}

bool TInheritanceModel::GetNoItems() {
  auto* items = FindElement<TModelItems>();
  return !items || items->NoElements();
}

// Puts an entry where its class belongs and moves present entries of descendant classes below it.
// Say the root holds TSourceModelLink and TPropertyModel, and TModelLink comes in: TPropertyModel
// is unrelated and stays, TSourceModelLink moves below the new entry, and at the end of the list
// the root takes TModelLink. Had the root held an entry for an ancestor of TModelLink, the walk
// would have gone into it and the new entry would have ended there.
void TInheritanceModel::SetNextItem(TInheritanceModel* entry) {
  if (!entry) return;
  const TClass* cls = entry->GetElementClass();
  // The walk keeps its own stack, one frame per entry whose list it goes
  // through from the last item to the first, so that a stored tree of any
  // depth takes an entry; an entry already on the way down (a tree that
  // holds itself) is not gone into again.
  struct TFrame {
    TInheritanceModel* at;
    int next;
  };
  std::vector<TFrame> stack{{this, GetItems()->Count() - 1}};
  TWalkPath path;
  // The path mirrors the stack: each push or pop of one goes with the same on the other, or the
  // test for entries already on the way down would answer wrongly.
  path.Push(this);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    TModelItems* items = f.at->GetItems();
    if (f.next < 0) {
      // After the list: when no entry took it, the entry goes here.
      TInheritanceModel* done = f.at;
      stack.pop_back();
      path.Pop();
      // Inner lists finish before outer ones, so the deepest fitting entry on the first branch
      // taken gets it; the owner test keeps the frames above from adding it again. An entry
      // without a class goes into no branch and lands directly under this one.
      if (entry->NoOwners()) done->AddItem(entry);
      continue;
    }
    // The index is taken down before anything else, as the push below may move the frames and
    // leave f dangling. Going from last to first, a removal at i does not shift the items still to
    // be visited; the range test covers a list that has shrunk meanwhile.
    const int i = f.next--;
    auto* present = i < items->Count() ? As<TInheritanceModel>(items->At(i)) : nullptr;
    // An entry never goes below itself.
    if (!present || present == entry) continue;
    if (inherits(present->GetElementClass(), cls)) {
      // Taken out of the old list before it is added to the new one, so it is never listed in
      // both. Its own items travel with it.
      items->RemoveElement(present);
      entry->AddItem(present);
    } else if (inherits(cls, present->GetElementClass()) && !path.Contains(present)) {
      stack.push_back({present, present->GetItems()->Count() - 1});
      path.Push(present);
    }
  }
}

// The entry takes its class's name. A null class leaves the former name in place, which is also
// what SetElementClassName does for a class that is not registered.
void TInheritanceModel::SetElementClass(const TClass* cls) {
  FElementClass = cls;
  if (cls) SetName(cls->Name());
}

void TInheritanceModel::SetElementClassName(const std::string& name) {
  SetElementClass(GetRegisteredClass(name));
}

std::string TInheritanceModel::GetElementClassName() const {
  return FElementClass ? FElementClass->Name() : std::string();
}

// Finds the entry nearest to the class: with TModelLink in the tree but no entry for
// TSourceModelLink, asking for the latter gives the TModelLink entry. At each level the first
// fitting item is followed, with no turning back to its siblings. It stops at an exact match or
// when no item fits.
TInheritanceModel* TInheritanceModel::GetItemForClass(const TClass* cls) {
  // Goes down one entry at a time without calling itself, so that a stored
  // tree of any depth is searched; an entry already on the way down (a tree
  // that holds itself) is passed over.
  TInheritanceModel* at = this;
  TWalkPath path;
  for (;;) {
    path.Push(at);
    TInheritanceModel* next = nullptr;
    if (cls != at->FElementClass && !at->GetNoItems())
      for (TElement* e : at->GetItems()->Elements())
        if (auto* entry = As<TInheritanceModel>(e);
            entry && !path.Contains(entry) && entry->ItsMyClass(cls)) {
          next = entry;
          break;
        }
    // An entry without a class, such as a bare root, is no answer, so a class that nothing covers
    // gives nil.
    if (!next) return at->FElementClass ? at : nullptr;
    at = next;
  }
}

TInheritanceModel* TInheritanceModel::GetItemForClassName(const std::string& name) {
  const TClass* cls = GetRegisteredClass(name);
  return cls ? GetItemForClass(cls) : nullptr;
}

// An entry without a class accepts every class, which lets a search pass through it.
bool TInheritanceModel::ItsMyClass(const TClass* cls) {
  return !FElementClass || inherits(cls, FElementClass);
}

void TInheritanceModel::AddItem(TInheritanceModel* entry) { GetItems()->AddElement(entry); }

TInheritanceModel* TInheritanceModel::GetItem(int index) {
  return As<TInheritanceModel>(GetItems()->Get(index));
}

// --- TInheritanceModelEntity
// ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInheritanceModelEntity, TInheritanceModel, unitName) {
  using T = TInheritanceModelEntity;
  b.String<&T::GetItemClassName, &T::SetItemClassName>("ItemClassName");
  b.Object<TInheritanceModel, &T::GetActualItem, nullptr>("ActualItem").Stored(false);
  b.String<nullptr, &T::SetNewClassName>("NewClassName").Stored(false);
  b.String<nullptr, &T::SetFindClassName>("FindClassName").Stored(false);
  b.String<&T::GetActualClassName, &T::SetActualClassName>("ActualClassName");
  b.Boolean<nullptr, &T::SetDeleteActualItem>("DeleteActualItem").Stored(false);
  b.Boolean<&T::GetIsError, nullptr>("IsError").Stored(false);
  b.Integer<&T::GetError, &T::SetError>("Error").Stored(false);
}

const TClass* TInheritanceModelEntity::GetItemClass() { return &TInheritanceModel::StaticClass(); }

std::string TInheritanceModelEntity::GetItemClassName() {
  return (FItemClass ? FItemClass : GetItemClass())->Name();
}

// Decides the class of entries made later; present ones stay as they are. A name that is unknown
// or not an inheritance model selects TInheritanceModel. FItemClass is set either way, so
// GetItemClass is no longer asked.
void TInheritanceModelEntity::SetItemClassName(const std::string& name) {
  const TClass* cls = GetRegisteredClass(name);
  FItemClass =
      inherits(cls, &TInheritanceModel::StaticClass()) ? cls : &TInheritanceModel::StaticClass();
}

TInheritanceModel* TInheritanceModelEntity::GetActualItem() const { return FActualItem; }

void TInheritanceModelEntity::setActualItem(TInheritanceModel* entry) { FActualItem = entry; }

// Of the error numbers set here, 1 means that no entry covers the class, 2 that the class is not
// registered and 3 that there is no actual item; 0 is no error.
bool TInheritanceModelEntity::GetIsError() { return FError > 0; }

// Clears the actual item first, so after an empty or unregistered name there is none. An empty
// name is no error; an unregistered one gives 2.
void TInheritanceModelEntity::SetNewClassName(const std::string& name) {
  setActualItem(nullptr);
  FError = 0;
  if (name.empty()) return;
  const TClass* cls = GetRegisteredClass(name);
  if (!cls) {
    FError = 2;
    return;
  }
  const TClass* entryClass = FItemClass ? FItemClass : GetItemClass();
  auto* entry = As<TInheritanceModel>(entryClass->CreateInstance());
  if (!entry) return;
  // The class must be set before SetNextItem, which places the entry by it; without one the entry
  // would go straight under this one whatever its class.
  entry->SetElementClass(cls);
  SetNextItem(entry);
  setActualItem(entry);
}

void TInheritanceModelEntity::SetFindClassName(const std::string& name) {
  FError = 0;
  const TClass* cls = GetRegisteredClass(name);
  if (!cls) {
    FError = 2;
    setActualItem(nullptr);
    return;
  }
  // The entry found may be that of an ancestor class, and this counts as success with FError left
  // at 0. Compare ActualClassName with the name asked for to tell the cases apart.
  TInheritanceModel* entry = GetItemForClass(cls);
  setActualItem(entry);
  if (!entry) FError = 1;
}

std::string TInheritanceModelEntity::GetActualClassName() {
  TInheritanceModel* actual = GetActualItem();
  if (!actual) {
    // Reading has a side effect: with no actual item it sets the error, while a successful read
    // leaves an earlier error standing.
    FError = 3;
    return "NIL";
  }
  return actual->GetElementClassName();
}

void TInheritanceModelEntity::SetActualClassName(const std::string& name) {
  FError = 0;
  TInheritanceModel* actual = GetActualItem();
  if (!actual) {
    FError = 3;
    return;
  }
  // The old entry goes before the new name is looked up, so an unregistered name ends with no
  // actual item and error 2, and an empty name with no actual item and no error.
  DestroyElement(actual);
  SetNewClassName(name);
}

// The value is ignored: assigning false deletes as well. Error 3 afterwards records that no item
// is selected; with none to begin with, the error stays unchanged.
void TInheritanceModelEntity::SetDeleteActualItem(bool) {
  TInheritanceModel* actual = GetActualItem();
  if (!actual) return;
  DestroyElement(actual);
  setActualItem(nullptr);
  FError = 3;
}

// --- the system register's classes
// ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRegisterClassModel, TInheritanceModel, unitName) {
  using T = TRegisterClassModel;
  b.FieldString<&T::FAlias>("Alias");
  b.FieldInteger<&T::FImageIndex>("ImageIndex");
  b.FieldInteger<&T::FImageSelectedIndex>("ImageSelectedIndex");
  b.FieldString<&T::FEditor>("Editor");
  b.FieldString<&T::FInterpret>("Interpret");
  b.FieldString<&T::FSubClass>("SubClass");
  b.Object<TOwnerEntity, &T::GetPropertyModels, nullptr>("PropertyModels").Stored(false);
  b.Object<TOwnerEntity, &T::GetShell, nullptr>("Shell").Stored(false);
}

// Made on first use and remembered by pointer while this entity lists it as a child. RemoveElement
// and FreeAll therefore have to drop the pointer when the child leaves.
TOwnerEntity* TRegisterClassModel::GetPropertyModels() {
  if (!FPropertyModels) {
    FPropertyModels = newNamed<TOwnerEntity>("PROPERTY MODELS");
    AddElement(FPropertyModels);
  }
  return FPropertyModels;
}

TOwnerEntity* TRegisterClassModel::GetShell() {
  if (!FShell) {
    FShell = newNamed<TOwnerEntity>("SHELL");
    AddElement(FShell);
  }
  return FShell;
}

void TRegisterClassModel::RemoveElement(TElement* element) {
  TInheritanceModel::RemoveElement(element);
  // An element can be listed more than once; while it still is, the remembered pointer remains
  // right and is kept.
  if (!element || IndexOf(element) >= 0) return;
  if (element == FPropertyModels) FPropertyModels = nullptr;
  if (element == FShell) FShell = nullptr;
}

void TRegisterClassModel::FreeAll() {
  // Forgotten before the children are freed, so that a getter called afterwards makes a new list
  // instead of returning a freed one.
  FPropertyModels = nullptr;
  FShell = nullptr;
  TInheritanceModel::FreeAll();
}

KUV_IMPLEMENT_CLASS(TRegisterClassModels, TInheritanceModelEntity, unitName) {
  b.Object<TRegisterClassModel, &TRegisterClassModels::GetActualClassModel, nullptr>(
       "ActualClassModel")
      .Stored(false);
}

// Makes NewClassName create register entries, with alias, editor and image fields, unless
// ItemClassName has chosen another class.
const TClass* TRegisterClassModels::GetItemClass() { return &TRegisterClassModel::StaticClass(); }

KUV_IMPLEMENT_CLASS(TRegisterPropertyModel, TOwnerEntity, unitName) {
  using T = TRegisterPropertyModel;
  b.FieldString<&T::FAlias>("Alias");
  b.FieldInteger<&T::FImageIndex>("ImageIndex");
  b.FieldString<&T::FEditor>("Editor");
}

// --- TSystemRegister
// --------------------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSystemRegister, TOwnerEntity, unitName) {
  using T = TSystemRegister;
  b.Object<TStringListElement, &T::GetImages, nullptr>("Images").Stored(false);
  b.Object<TStringListElement, &T::GetCursors, nullptr>("Cursors").Stored(false);
  b.Object<TRegisterClassModels, &T::GetClassModels, nullptr>("ClassModels").Stored(false);
}

// The lookup by name runs once and picks up a child already present, such as one that came with a
// stored tree; later calls use the pointer. The other two lists work the same way.
TStringListElement* TSystemRegister::GetImages() {
  if (!FImages) FImages = childList<TStringListElement>(this, "IMAGES", true);
  return FImages;
}

TStringListElement* TSystemRegister::GetCursors() {
  if (!FCursors) FCursors = childList<TStringListElement>(this, "CURSORS", true);
  return FCursors;
}

TRegisterClassModels* TSystemRegister::GetClassModels() {
  if (!FClassModels) FClassModels = childList<TRegisterClassModels>(this, "CLASS MODELS", true);
  return FClassModels;
}

// Keeps the three remembered lists in step with the children, in the way TRegisterClassModel does.
void TSystemRegister::RemoveElement(TElement* element) {
  TOwnerEntity::RemoveElement(element);
  if (!element || IndexOf(element) >= 0) return;
  if (element == FImages) FImages = nullptr;
  if (element == FCursors) FCursors = nullptr;
  if (element == FClassModels) FClassModels = nullptr;
}

void TSystemRegister::FreeAll() {
  FImages = nullptr;
  FCursors = nullptr;
  FClassModels = nullptr;
  TOwnerEntity::FreeAll();
}

// Makes the classes known by name to the registry; calls after the first do nothing.
void RegisterMetaModelsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TModelLink::StaticClass(), &TSourceModelLink::StaticClass(),
        &TDestinationModelLink::StaticClass(), &TPropertyModel::StaticClass(),
        &TModelProperties::StaticClass(), &TElementModel::StaticClass(), &TToolModel::StaticClass(),
        &TSystemRegister::StaticClass(), &TRegisterClassModel::StaticClass(),
        &TRegisterClassModels::StaticClass(), &TRegisterPropertyModel::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
