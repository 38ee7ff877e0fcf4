// Interpret scripts: choosing the renderer of an element, inserting nodes by inheritance,
// passes, and the script's editing cursor.
#include "drawing/interpret_script.h"

#include "drawing/interpret.h"
#include "model/class_registry.h"
#include "platform/locale_text.h"

namespace kuv {

namespace {

// Decides which renderer draws an element, using a tree of nodes ordered by class inheritance. An
// instance node ties one element to a renderer; a class node ties a class to one and holds the
// more special nodes below it. The script is the root and keeps one node list per pass, and FPass
// selects the list that insertion, search and lookup work on, so the pass has to be chosen first.
// New and Find setters move the cursor, the Actual members read or edit the node under it, and
// FError keeps the outcome as a number.
bool belongsTo(const TElement* element, const TClass* cls) {
  return element && cls && element->ClassType()->InheritsFrom(cls);
}

// A class node of exactly the node classes (not a script root).
TISClass* asClassNode(TElement* element) {
  auto* node = As<TISClass>(element);
  return node && !As<TInterpretScript>(element) ? node : nullptr;
}

// Appends the name of the renderer, when there is one, to a node name.
std::string withRenderer(std::string name, TInterpret* interpret) {
  if (interpret) name += interpret->GetName();
  return name;
}

// Takes a node out of every node list that holds it, so that it can be
// inserted again without ending up inside its own subtree.
void detachNode(TISInstance* node) {
  // Counts down because removing the node from a list also shortens its row of owners. Owners that
  // are not node lists keep the node.
  for (int i = node->GetOwnersCount() - 1; i >= 0; --i)
    if (auto* list = As<TISInstances>(node->GetOwnerEntity(i))) list->RemoveElement(node);
}

} // namespace

// --- TISInstance ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TISInstance, TOwnerEntity, "i_Script") {
  using T = TISInstance;
  b.Object<TInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret");
  b.Object<TElement, &T::GetElement, &T::SetElement>("Element");
}

TInterpret* TISInstance::GetInterpret() { return heldChild(FInterpret); }

void TISInstance::SetInterpret(TInterpret* value) {
  if (TInterpret* old = GetInterpret()) {
    // Without this test, setting the same renderer again would free it and then store the freed
    // pointer.
    if (old == value) return;
    FInterpret = nullptr;
    FreeElement(old);
  }
  FInterpret = value;
  if (value) AddElement(value);
  SetCombineName();
}

void TISInstance::SetElement(TElement* value) {
  // The element is only referred to, not added as a child as the renderer is.
  FElement = value;
  SetCombineName();
}

bool TISInstance::ItsMyElement(TElement* element) { return element && element == FElement.Get(); }

bool TISInstance::ItsMyClass(const TClass* cls) {
  TElement* element = FElement.Get();
  // An exact match of the class, whereas a class node also accepts derived classes.
  return element && cls && element->ClassType() == cls;
}

TInterpret* TISInstance::InterpretForElement(TElement* element) {
  return ItsMyElement(element) ? GetInterpret() : nullptr;
}

void TISInstance::Reset(TDevice* aDevice) {
  if (TInterpret* interpret = GetInterpret()) interpret->Reset(aDevice);
}

void TISInstance::Close() {
  if (TInterpret* interpret = GetInterpret()) interpret->Close();
}

void TISInstance::SetCombineName() {
  std::string name;
  // An element named Road of class TLine with a renderer named Pen gives "Road(TLine):Pen". If
  // reading the element's name fails, only the renderer's part is left.
  if (TElement* element = FElement.Get()) {
    try {
      name = element->GetName() + "(" + element->ClassName() + "):";
    } catch (const std::exception&) {
    }
  }
  name = withRenderer(name, GetInterpret());
  // With neither an element nor a renderer the node keeps the name it had.
  if (!name.empty()) SetName(name);
}

// --- TISInstances --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TISInstances, TOwnerEntity, "i_Script") {}

// --- TISClass ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TISClass, TISInstance, "i_Script") {
  using T = TISClass;
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
  b.Object<TISInstance, nullptr, &T::SetNextInstance>("NextInstance");
  b.Object<TISInstance, nullptr, &T::SetNextClass>("NextClass");
}

TISInstances* TISClass::ExistingInstances() { return heldChild(FInstances); }

// Creates the list on first use. Code that only looks should use ExistingInstances or
// GetNoInstance, which leave a node without a list as it is.
TISInstances* TISClass::GetInstances() {
  if (TISInstances* list = ExistingInstances()) return list;
  auto* list = new TISInstances;
  FInstances = list;
  AddElement(list);
  return list;
}

bool TISClass::GetNoInstance() {
  TISInstances* list = ExistingInstances();
  return !list || list->Count() == 0;
}

void TISClass::AddInstance(TISInstance* node) {
  if (node) GetInstances()->AddElement(node);
}

TISInstance* TISClass::GetInstance(int index) {
  return As<TISInstance>(GetInstances()->Get(index));
}

void TISClass::PutInstance(int index, TISInstance* node) { GetInstances()->Put(index, node); }

TISInstance* TISClass::CreateAndAddInstance(TElement* element, TInterpret* interpret) {
  auto* node = new TISInstance;
  // The element is set before the node is inserted, because SetNextInstance chooses the place by
  // it.
  node->SetElement(element);
  node->SetInterpret(interpret);
  SetNextInstance(node);
  return node;
}

TISInstance* TISClass::CreateAndAddClass(const TClass* cls, TInterpret* interpret) {
  auto* node = new TISClass;
  node->SetElementClass(cls);
  node->SetInterpret(interpret);
  SetNextClass(node);
  return node;
}

void TISClass::SetElementClass(const TClass* value) {
  FElementClass = value;
  SetCombineName();
}

std::string TISClass::GetElementClassName() const {
  return FElementClass ? FElementClass->Name() : std::string();
}

void TISClass::SetElementClassName(const std::string& value) {
  // An unregistered name leaves the node without a class, and it then matches no element.
  SetElementClass(GetRegisteredClass(value));
}

bool TISClass::ItsMyElement(TElement* element) { return belongsTo(element, FElementClass); }

bool TISClass::ItsMyClass(const TClass* cls) {
  return cls && FElementClass && cls->InheritsFrom(FElementClass);
}

// Finds the most special node by descending from this one. If this node is for TA with renderer Ra
// and holds a node for TB, derived from TA, with renderer Rb, a TB element gets Rb and other TA
// elements get Ra.
TInterpret* TISClass::InterpretForElement(TElement* element) {
  if (!ItsMyElement(element)) return nullptr;
  TISInstances* list = ExistingInstances();
  if (!list || list->Count() == 0) return GetInterpret();
  for (int i = 0; i < list->Count(); ++i) {
    auto* child = As<TISInstance>(list->At(i));
    // The first matching child decides alone: if it has no renderer the answer is null, with no
    // return to this node's own renderer.
    if (child && child->ItsMyElement(element)) return child->InterpretForElement(element);
  }
  return GetInterpret();
}

// Passes the node down to the last class node in the list that accepts its element, and so on to
// the deepest one.
void TISClass::SetNextInstance(TISInstance* node) {
  if (!node) return;
  if (TISInstances* list = ExistingInstances()) {
    for (int i = list->Count() - 1; i >= 0; --i) {
      TISClass* child = asClassNode(list->At(i));
      if (child && child->ItsMyElement(node->GetElement())) {
        child->SetNextInstance(node);
        break;
      }
    }
  }
  // Having an owner means that a child has taken the node. A node that still sits in a list is
  // therefore not added here, so one being moved must be detached first.
  if (node->NoOwners()) AddInstance(node);
}

// Inserts a class node so that ancestors stay above descendants. With TA, TB and TC each derived
// from the one before, inserting TB into a list that holds TC moves TC below TB and then adds TB
// to the list. Inserting TC into a list that holds TB passes it on to TB.
void TISClass::InsertClass(TISInstance* node) {
  auto* inserted = As<TISClass>(node);
  if (!inserted) return;
  const TClass* cls = inserted->GetElementClass();
  if (TISInstances* list = ExistingInstances()) {
    for (int i = list->Count() - 1; i >= 0; --i) {
      // Earlier turns may have taken entries out of the list, so the index is checked against the
      // present count before it is used.
      if (i >= list->Count()) continue;
      TElement* item = list->At(i);
      if (item == inserted) continue;
      if (TISClass* child = asClassNode(item)) {
        const TClass* childClass = child->GetElementClass();
        if (childClass && cls && childClass->InheritsFrom(cls)) {
          // Removed here before being added there, so that the child is not in two lists at once.
          list->RemoveElementIndex(i);
          inserted->AddInstance(child);
        } else if (childClass && cls && cls->InheritsFrom(childClass) && inserted->NoOwners()) {
          // The test for owners lets only one child take the node. The loop still runs on, because
          // entries further down may have to move below the inserted node.
          child->InsertClass(inserted);
        }
      } else if (auto* instance = As<TISInstance>(item)) {
        // Single elements of the inserted class move below it too, so that a lookup going through
        // the new class node still finds them.
        if (belongsTo(instance->GetElement(), cls)) {
          list->RemoveElementIndex(i);
          inserted->AddInstance(instance);
        }
      }
    }
  }
  if (inserted->NoOwners()) AddInstance(inserted);
}

void TISClass::Reset(TDevice* aDevice) {
  TISInstance::Reset(aDevice);
  // On a script this is the list of the current pass, so only that pass's nodes get the device.
  // Close works the same way, so Pass should not change between the two.
  TISInstances* list = ExistingInstances();
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* child = As<TISInstance>(list->At(i))) child->Reset(aDevice);
}

void TISClass::Close() {
  TISInstance::Close();
  TISInstances* list = ExistingInstances();
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* child = As<TISInstance>(list->At(i))) child->Close();
}

void TISClass::SetCombineName() {
  std::string name;
  if (FElementClass) name = "(" + FElementClass->Name() + "):";
  name = withRenderer(name, GetInterpret());
  if (!name.empty()) SetName(name);
}

// --- TInterpretScript ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretScript, TISClass, "i_Script") {
  using T = TInterpretScript;
  b.Integer<&T::GetError, &T::SetError>("Error");
  b.Object<TISInstance, &T::GetActualItem, nullptr>("ActualItem");
  b.Integer<&T::GetPass, &T::SetPass>("Pass");
  b.Boolean<&T::GetNoRect, &T::SetNoRect>("NoRect");
  b.Integer<&T::GetPassesCount, &T::SetPassesCount>("PassesCount");
  // Properties without a getter act as commands: writing one inserts a node, moves the cursor or
  // deletes the actual node.
  b.Object<TElement, nullptr, &T::SetNewElement>("NewElement");
  b.String<nullptr, &T::SetNewClassName>("NewClassName");
  b.Object<TElement, nullptr, &T::SetFindElement>("FindElement");
  b.String<nullptr, &T::SetFindClassName>("FindClassName");
  b.String<nullptr, &T::SetFindInterpretName>("FindInterpretName");
  b.Object<TElement, &T::GetActualElement, &T::SetActualElement>("ActualElement");
  b.String<&T::GetActualClassName, &T::SetActualClassName>("ActualClassName");
  b.Object<TInterpret, &T::GetActualInterpret, &T::SetActualInterpret>("ActualInterpret");
  b.String<&T::GetActualInterpretName, &T::SetActualInterpretName>("ActualInterpretName");
  b.Boolean<nullptr, &T::SetDeleteActualItem>("DeleteActualItem");
  b.Boolean<&T::GetIsError, nullptr>("IsError");
}

TInterpretScript::TInterpretScript() {
  // Every element belongs to TElement, so the root accepts whatever it is asked about, and its own
  // renderer serves elements that no node below matches.
  FElementClass = &TElement::StaticClass();
  SetName("Interpret Script");
}

// Keeps the name fixed when the base setters ask for a new one after a change of renderer, element
// or class.
void TInterpretScript::SetCombineName() { SetName("Interpret Script"); }

TISInstances* TInterpretScript::PassList(int index) const {
  int seen = 0;
  for (int i = 0; i < Count(); ++i) {
    auto* list = As<TISInstances>(At(i));
    // Only node lists count towards the index, because the root's own renderer is a child as well.
    // With the children renderer, list, list, index 1 is the third child.
    if (!list) continue;
    if (seen == index) return list;
    ++seen;
  }
  return nullptr;
}

int32_t TInterpretScript::GetPassesCount() const {
  int32_t count = 0;
  for (int i = 0; i < Count(); ++i)
    if (As<TISInstances>(At(i))) ++count;
  return count;
}

void TInterpretScript::SetPassesCount(int32_t value) {
  int32_t count = GetPassesCount();
  // A negative count is ignored rather than treated as zero.
  if (value < 0 || value == count) return;
  for (; count < value; ++count) {
    auto* list = new TISInstances;
    // Names count from zero: growing from 1 pass to 3 adds "Pass 1" and "Pass 2".
    list->SetName("Pass " + std::to_string(count));
    AddElement(list);
  }
  // Frees from the last pass backwards, so the remaining passes keep their numbers. FPass is left
  // alone and may then point past the end.
  for (; count > value; --count) FreeElement(PassList(count - 1));
}

// Null when FPass points to no list; a lookup then falls back on the root's own renderer.
TISInstances* TInterpretScript::ExistingInstances() { return PassList(FPass); }

TISInstances* TInterpretScript::GetInstances() {
  if (GetPassesCount() == 0) {
    SetPassesCount(1);
    FPass = 0;
  }
  if (TISInstances* list = PassList(FPass)) return list;
  // The current pass was freed: the first one stands in until Pass is set.
  return PassList(0);
}

void TInterpretScript::SetPass(int32_t value) {
  FError = 0;
  if (GetPassesCount() == 0) SetPassesCount(1);
  // With two passes, the numbers 0 and 1 are valid; asking for 2 sets error 8 and selects pass 0.
  if (value < 0 || value >= GetPassesCount()) {
    FError = 8;
    value = 0;
  }
  FPass = value;
}

TISInstance* TInterpretScript::GetActualItem() const {
  TISInstance* node = FActualItem.Get();
  // An empty cursor reads as the script itself, so scripts always get a node. Inside the class,
  // actualNode turns that back into null, which keeps the root from being edited or deleted as an
  // item.
  return node ? node : const_cast<TInterpretScript*>(this);
}

TISInstance* TInterpretScript::nodeToEdit() {
  FError = 0;
  TISInstance* node = actualNode();
  if (!node) FError = 3;
  return node;
}

TISInstance* TInterpretScript::actualNode() const {
  TISInstance* node = GetActualItem();
  return node == this ? nullptr : node;
}

void TInterpretScript::SetNewElement(TElement* element) {
  if (!element) return;
  auto* node = new TISInstance;
  node->SetElement(element);
  // The new node becomes the actual item, so that a renderer set next through ActualInterpret goes
  // to it.
  select(node);
  SetNextInstance(node);
}

void TInterpretScript::SetNewClassName(const std::string& name) {
  FError = 0;
  if (name.empty()) return;
  const TClass* cls = GetRegisteredClass(name);
  if (!cls) {
    FError = 2;
    return;
  }
  SetNewClass(cls);
}

void TInterpretScript::SetNewClass(const TClass* cls) {
  FError = 0;
  if (!cls) {
    // The cursor does not move when the class is missing, so the earlier item stays the actual
    // one.
    FError = 2;
    return;
  }
  auto* node = new TISClass;
  node->SetElementClass(cls);
  select(node);
  InsertClass(node);
}

namespace {

// The node of the element below a node list: an instance node answers at
// once; of the matching class nodes, the last one's answer counts.
TISInstance* findElementIn(TISInstances* list, TElement* element) {
  if (!list) return nullptr;
  TISInstance* found = nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    TElement* item = list->At(i);
    if (auto* cls = As<TISClass>(item)) {
      if (!cls->ItsMyElement(element)) continue;
      // Asks GetNoInstance first because GetInstances would create a list in a node that has none.
      TISInstances* inner = cls->GetNoInstance() ? nullptr : cls->GetInstances();
      // A hit below a class node does not end the search: a later hit replaces it, and an instance
      // node found directly in this list beats both.
      if (TISInstance* hit = findElementIn(inner, element)) found = hit;
    } else if (auto* node = As<TISInstance>(item)) {
      if (node->GetElement() == element) return node;
    }
  }
  return found;
}

// Pre-order search for the node whose renderer's name matches.
TISInstance* findInterpretIn(TISInstances* list, const std::string& upperName) {
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    auto* node = As<TISInstance>(list->At(i));
    if (!node) continue;
    TInterpret* interpret = node->GetInterpret();
    // The node's own renderer is tested before those below it. Only this side is put into upper
    // case here, so the caller has to pass the name already converted.
    if (interpret && LocaleUpperCase(interpret->GetName()) == upperName) return node;
    auto* cls = As<TISClass>(node);
    if (cls && !cls->GetNoInstance())
      if (TISInstance* hit = findInterpretIn(cls->GetInstances(), upperName)) return hit;
  }
  return nullptr;
}

} // namespace

void TInterpretScript::SetFindElement(TElement* element) {
  FError = 0;
  // Only the current pass is searched. A miss, or a null element, also empties the cursor.
  TISInstance* found = element ? findElementIn(GetInstances(), element) : nullptr;
  select(found);
  if (!found) FError = 1;
}

void TInterpretScript::SetFindClassName(const std::string& name) {
  FError = 0;
  select(nullptr);
  const TClass* cls = GetRegisteredClass(name);
  if (!cls) {
    FError = 2;
    return;
  }
  // Walks down from the root, each time into the first child whose class is the wanted one or an
  // ancestor of it, and does not go back to try another branch.
  TISClass* node = this;
  for (;;) {
    if (node->GetElementClass() == cls || node->GetNoInstance()) break;
    TISInstances* list = node->GetInstances();
    TISClass* next = nullptr;
    for (int i = 0; i < list->Count() && !next; ++i) {
      TISClass* child = asClassNode(list->At(i));
      if (child && child->GetElementClass() && cls->InheritsFrom(child->GetElementClass()))
        next = child;
    }
    if (!next) break;
    node = next;
  }
  // Any node below the root counts as found, even if it is only an ancestor: looking for TC when
  // the deepest match is TB selects TB without an error. Only a walk that never left the root
  // gives error 1.
  if (node == this) {
    FError = 1;
    return;
  }
  select(node);
}

void TInterpretScript::SetFindInterpretName(const std::string& name) {
  FError = 0;
  TISInstance* found = findInterpretIn(GetInstances(), LocaleUpperCase(name));
  select(found);
  if (!found) FError = 1;
}

TElement* TInterpretScript::GetActualElement() {
  TISInstance* node = actualNode();
  // Like the getters for the class name and the renderer, this sets FError on failure but does not
  // clear it on success, so an earlier error can still be there.
  if (!node) {
    FError = 3;
    return nullptr;
  }
  // A class node has no single element, so the answer is null without an error.
  return As<TISClass>(node) ? nullptr : node->GetElement();
}

void TInterpretScript::SetActualElement(TElement* element) {
  FError = 0;
  if (!element) {
    FError = 4;
    return;
  }
  TISInstance* node = actualNode();
  if (!node || As<TISClass>(node)) {
    FError = 3;
    return;
  }
  // The element changes first, since it decides the new place. The node then has to leave its
  // lists, as SetNextInstance adds only a node without owners. It comes back in the current pass,
  // even if it was in another one.
  node->SetElement(element);
  detachNode(node);
  SetNextInstance(node);
}

std::string TInterpretScript::GetActualClassName() {
  TISInstance* node = actualNode();
  if (!node) {
    FError = 3;
    return std::string();
  }
  auto* cls = As<TISClass>(node);
  return cls ? cls->GetElementClassName() : std::string("NIL");
}

void TInterpretScript::SetActualClassName(const std::string& name) {
  FError = 0;
  // An empty cursor and an instance node both end up null here and give the same error 3.
  auto* node = As<TISClass>(actualNode());
  if (!node) {
    FError = 3;
    return;
  }
  const TClass* cls = GetRegisteredClass(name);
  if (!cls) {
    FError = 2;
    return;
  }
  node->SetElementClass(cls);
  // The new class may belong elsewhere in the tree, so the node is taken out and sorted in again.
  // The nodes in its own list go with it and are not sorted anew.
  detachNode(node);
  InsertClass(node);
}

TInterpret* TInterpretScript::GetActualInterpret() {
  TISInstance* node = actualNode();
  if (!node) {
    FError = 3;
    return nullptr;
  }
  return node->GetInterpret();
}

void TInterpretScript::SetActualInterpret(TInterpret* interpret) {
  TISInstance* node = nodeToEdit();
  if (!node) return;
  node->SetInterpret(interpret);
  // The script's NoRect is copied to the renderer at the moment it is assigned.
  if (interpret) interpret->SetNoRect(FNoRect);
}

std::string TInterpretScript::GetActualInterpretName() {
  TISInstance* node = nodeToEdit();
  if (!node) return std::string();
  TInterpret* interpret = node->GetInterpret();
  if (!interpret) {
    FError = 5;
    return std::string();
  }
  return interpret->GetName();
}

void TInterpretScript::SetActualInterpretName(const std::string& name) {
  TISInstance* node = nodeToEdit();
  if (!node) return;
  const TClass* cls = GetRegisteredClass(name);
  TInterpret* interpret = nullptr;
  if (!cls) {
    // An unknown name does not stop here: the null renderer is still set below, which frees the
    // one the node had.
    FError = 2;
  } else {
    TObject* created = cls->CreateInstance();
    interpret = As<TInterpret>(created);
    if (created && !interpret) delete created;
  }
  node->SetInterpret(interpret);
  if (interpret) interpret->SetNoRect(FNoRect);
}

void TInterpretScript::SetDeleteActualItem(bool) {
  TISInstance* node = actualNode();
  if (!node) return;
  // The cursor is emptied before the node goes, so that it does not point to a deleted one.
  select(nullptr);
  delete node;
  // Error 3 is the code for having no actual item, which is the state after a successful deletion
  // as well.
  FError = 3;
}

void TInterpretScript::SetNewClassAndInterpret(const TClass* cls, TInterpret* interpret) {
  SetNewClass(cls);
  // Relies on SetNewClass having made the new node the actual item, so that the renderer goes to
  // it.
  SetActualInterpret(interpret);
  if (interpret) interpret->SetNoRect(FNoRect);
}

void RegisterInterpretScriptClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TISInstance::StaticClass());
  RegisterElementClass(&TISClass::StaticClass());
  RegisterElementClass(&TInterpretScript::StaticClass());
}

} // namespace kuv
