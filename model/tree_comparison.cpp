// Comparison of element trees: compare scripts, comparison nodes and the run.
#include "model/tree_comparison.h"

#include "model/class_registry.h"
#include "model/tools.h"
#include "model/typed_values.h"
#include "model/walk_path.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv {

namespace {

constexpr const char* unitName = "Compare";
// Child lists are found again under these names, so changing one makes namedList miss the lists
// already made under the old name.
constexpr const char* keyPropertiesName = "Key Properties";
constexpr const char* propertiesName = "Properties";
constexpr const char* compareScriptName = "Compare Script";
constexpr const char* stopClassesName = "STOPC";

// The names stand in the order of the TCompareStatus enumerators. The vector is static because the
// property registration takes its address, which must stay valid after the call.
const std::vector<std::string>& compareStatusNames() {
  static const std::vector<std::string> names = {"csOK", "csLeftNotFound", "csRightNotFound",
                                                 "csDifference", "csClassNotFound"};
  return names;
}

const std::vector<std::string>& compareTypeNames() {
  static const std::vector<std::string> names = {"ctCompareNames", "ctCompareNameAndClass",
                                                 "ctCompareAll"};
  return names;
}

// The child string list of that name; made and added when `create` is set.
TStringListElement* namedList(TEntity* owner, const char* name, bool create) {
  // The reading side passes false, so a comparison does not add empty lists to the script's
  // entries. The caller must then expect null.
  if (!create) return As<TStringListElement>(owner->FindElementName(name));
  return As<TStringListElement>(
      owner->FindOrCreateElementName(&TStringListElement::StaticClass(), name));
}

// The name parts of the list's items; none for a missing list.
std::vector<std::string> itemNames(TStringListElement* list) {
  std::vector<std::string> names;
  if (!list) return names;
  for (int i = 0, n = list->Count(); i < n; ++i) names.push_back(list->GetNameAtIndex(i));
  return names;
}

// Only a to z are folded, without any locale: 'b' (98) becomes 'B' (66), while an accented letter
// stays as it is and so still compares by case.
char16_t foldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

// Compares the texts as UTF-16 with the letters a to z folded to upper
// case: the difference of the first differing code units, else of the lengths.
int compareText(std::string_view a, std::string_view b) {
  // Conversion to UTF-16 makes the result a difference of code units rather than of UTF-8 bytes.
  // compareProperties stores that number, so it is visible in ErrProps.
  std::u16string ua = Utf8ToUtf16(a), ub = Utf8ToUtf16(b);
  size_t n = std::min(ua.size(), ub.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t ca = foldAscii(ua[i]), cb = foldAscii(ub[i]);
    // The units are widened to int before subtracting, so the sign survives: "ab" against "AD"
    // gives 66 - 68 = -2.
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
  }
  // Reached when the shorter text is a prefix of the longer: "ab" against "ABC" gives 2 - 3 = -1,
  // and two empty texts give 0.
  return static_cast<int>(ua.size()) - static_cast<int>(ub.size());
}

// True when every named property reads the same text (compareText) from
// both elements; no names count as equal.
bool keyPropertiesEqual(const std::vector<std::string>& names, TElement* a, TElement* b) {
  // With an empty key list the loop does not run, so in ctCompareAll the first candidate of the
  // same class matches.
  for (const std::string& name : names)
    if (compareText(a->GetPropertyStringByName(name), b->GetPropertyStringByName(name)) != 0)
      return false;
  return true;
}

} // namespace

// --- TCompareClassModel --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareClassModel, TInheritanceModel, unitName) {
  using T = TCompareClassModel;
  b.Object<TStringListElement, &T::GetKeyProperties, nullptr>("KeyProperties");
  b.Object<TStringListElement, &T::GetProperties, nullptr>("Properties");
  // Write-only: each assignment appends a name instead of replacing one, so a script fills a list
  // by assigning repeatedly.
  b.String<nullptr, &T::SetNextKeyProperty>("NextKeyProperty").Stored(false);
  b.String<nullptr, &T::SetNextProperty>("NextProperty").Stored(false);
}

TStringListElement* TCompareClassModel::GetKeyProperties() {
  return namedList(this, keyPropertiesName, true);
}

TStringListElement* TCompareClassModel::GetProperties() {
  return namedList(this, propertiesName, true);
}

void TCompareClassModel::SetNextKeyProperty(const std::string& name) {
  if (TStringListElement* list = GetKeyProperties()) list->AddNameString(name, "");
}

void TCompareClassModel::SetNextProperty(const std::string& name) {
  if (TStringListElement* list = GetProperties()) list->AddNameString(name, "");
}

// --- TCompareClassModels, TCompareStops ----------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareClassModels, TInheritanceModelEntity, unitName) {
  b.Object<TCompareClassModel, &TCompareClassModels::GetActualClassModel, nullptr>(
      "ActualClassModel");
}

const TClass* TCompareClassModels::GetItemClass() { return &TCompareClassModel::StaticClass(); }

// The three overrides below drop the remembered answer before the tree of entries changes;
// otherwise CheckClassModel could go on answering from the old tree for the class it saw last.
void TCompareClassModels::SetNextItem(TInheritanceModel* entry) {
  ForgetLastClass();
  TInheritanceModelEntity::SetNextItem(entry);
}

void TCompareClassModels::SetActualClassName(const std::string& name) {
  ForgetLastClass();
  TInheritanceModelEntity::SetActualClassName(name);
}

void TCompareClassModels::SetDeleteActualItem(bool value) {
  ForgetLastClass();
  TInheritanceModelEntity::SetDeleteActualItem(value);
}

// Siblings often share a class, so one remembered class saves repeated searches of the inheritance
// tree. The stop list inherits this method and keeps its own memory, separate from that of the
// compare script.
TCompareClassModel* TCompareClassModels::CheckClassModel(TElement* element) {
  if (!element) return nullptr;
  const TClass* cls = element->ClassType();
  if (cls == FLastClass) {
    // A handle of 0 with a matching class is a remembered "no entry", which is answered without
    // searching again.
    if (FLastEntry == 0) return nullptr;
    // The handle may no longer lead to an object if the entry was freed elsewhere. In that case
    // control falls through to a new search instead of returning a stale pointer.
    if (TCompareClassModel* entry = LastClassModel()) return entry;
  }
  FLastClass = cls;
  auto* entry = As<TCompareClassModel>(GetItemForClass(cls));
  FLastEntry = entry ? entry->Handle() : 0;
  return entry;
}

TCompareClassModel* TCompareClassModels::LastClassModel() const {
  if (FLastEntry == 0) return nullptr;
  return As<TCompareClassModel>(HandleToObject(FLastEntry));
}

void TCompareClassModels::ForgetLastClass() {
  FLastClass = nullptr;
  FLastEntry = 0;
}

KUV_IMPLEMENT_CLASS(TCompareStops, TCompareClassModels, unitName) {}

// --- TCompareNode, TCompareNodes -----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareNode, TOwnerEntity, unitName) {
  using T = TCompareNode;
  b.Enumeration<&T::GetStatus, &T::SetStatus>("Status", &compareStatusNames());
  b.Enumeration<&T::GetGlobalStatus, &T::SetGlobalStatus>("GlobalStatus", &compareStatusNames());
  b.Object<TElement, &T::GetModel1, &T::SetModel1>("Model1");
  b.Object<TElement, &T::GetModel2, &T::SetModel2>("Model2");
  b.String<&T::GetModel1Name, nullptr>("Model1Name");
  b.String<&T::GetModel2Name, nullptr>("Model2Name");
  b.Object<TStringListElement, &T::GetErrProps, nullptr>("ErrProps");
  b.Object<TCompareNodes, &T::GetNodes, nullptr>("Nodes");
}

// Must happen here, before the base destructor deals with the children. ForgetChild called from a
// destructor resolves to the version of TCompareNode, also when a TCompareModel is being
// destroyed, so it does not touch fields of the derived class.
TCompareNode::~TCompareNode() { releaseUnownedModels(); }

void TCompareNode::releaseUnownedModels() {
  for (TElement** field : {&FModel1, &FModel2}) {
    TElement* element = *field;
    // An element that lists this node as an owner is left to the normal owner handling of the base
    // class; the rest of the loop is for elements that do not know the node.
    if (!element || element->IsMyOwner(this)) continue;
    while (FElements.Remove(element)) element->RemoveOwner(this);
    // Clears both fields if they hold the same element, so the second pass then finds null and
    // does nothing.
    ForgetChild(element);
  }
}

// The field takes the new element before the old one is removed, so the ForgetChild triggered by
// RemoveElement compares against the new value and leaves this field alone. Setting the same
// element again changes nothing, and null just empties the field.
void TCompareNode::exchangeModel(TElement*& field, TElement* element) {
  if (field == element) return;
  TElement* old = field;
  field = element;
  if (old) RemoveElement(old);
  if (element) AddElement(element);
}

void TCompareNode::SetModel1(TElement* element) { exchangeModel(FModel1, element); }
void TCompareNode::SetModel2(TElement* element) { exchangeModel(FModel2, element); }

// The compared elements are children too and may themselves be string lists or comparison nodes.
// Without skipping them, the node could take a compared element for its own ErrProps or Nodes and
// write into it. A null name accepts any name.
TElement* TCompareNode::findOwnChild(const TClass* cls, const char* name) {
  for (TElement* child : Elements())
    if (child && child != FModel1 && child != FModel2 && child->InheritsFrom(cls) &&
        (!name || LocaleSameText(child->GetName(), name)))
      return child;
  return nullptr;
}

TStringListElement* TCompareNode::GetErrProps() {
  if (!FErrProps) {
    // An existing child is adopted before a new one is made, so a node whose field was not yet set
    // does not end up with two lists.
    FErrProps = As<TStringListElement>(findOwnChild(&TStringListElement::StaticClass(), nullptr));
    if (!FErrProps) {
      FErrProps = new TStringListElement;
      FErrProps->SetName("Differences");
      AddElement(FErrProps);
    }
  }
  return FErrProps;
}

TCompareNodes* TCompareNode::GetNodes() {
  if (!FNodes) {
    FNodes = As<TCompareNodes>(findOwnChild(&TCompareNodes::StaticClass(), nullptr));
    if (!FNodes) {
      FNodes = new TCompareNodes;
      AddElement(FNodes);
    }
  }
  return FNodes;
}

TCompareNode* TCompareNode::NewNode() {
  auto* node = new TCompareNode;
  // Handing down the model is what lets CompareNode recognize, through the owners of an element,
  // that a node of the same comparison already holds it.
  node->FCompareModel = FCompareModel;
  GetNodes()->AddElement(node);
  return node;
}

TCompareNode* TCompareNode::GetCompareNode(int index) {
  return As<TCompareNode>(GetNodes()->Get(index));
}

void TCompareNode::SetCompareNode(int index, TCompareNode* node) {
  GetNodes()->InsertElement(index, node);
}

// Called after an element has left the node, or just before FreeAll frees it. A subclass that
// caches further children must override this and call the inherited version.
void TCompareNode::ForgetChild(TElement* child) {
  if (FModel1 == child) FModel1 = nullptr;
  if (FModel2 == child) FModel2 = nullptr;
  if (FErrProps == child) FErrProps = nullptr;
  if (FNodes == child) FNodes = nullptr;
}

void TCompareNode::RemoveElement(TElement* element) {
  TOwnerEntity::RemoveElement(element);
  // The same element can be in the list twice, for example as both models. The fields are cleared
  // only when no occurrence is left.
  if (element && IndexOf(element) < 0) ForgetChild(element);
}

void TCompareNode::RemoveElementIndex(int index) {
  // Fetched before the removal, because afterwards the index belongs to a different child or to
  // none.
  TElement* element = index >= 0 && index < Count() ? At(index) : nullptr;
  TOwnerEntity::RemoveElementIndex(index);
  if (element && IndexOf(element) < 0) ForgetChild(element);
}

void TCompareNode::FreeElement(TElement* element) {
  TOwnerEntity::FreeElement(element);
  if (element && IndexOf(element) < 0) ForgetChild(element);
}

void TCompareNode::FreeElementIndex(int index) {
  TElement* element = index >= 0 && index < Count() ? At(index) : nullptr;
  TOwnerEntity::FreeElementIndex(index);
  if (element && IndexOf(element) < 0) ForgetChild(element);
}

void TCompareNode::FreeAll() {
  // Compared elements without an owner list have to leave first, since the base call below would
  // treat them as ordinary children.
  releaseUnownedModels();
  // ForgetChild changes fields only, not the list being walked. It runs before the base call
  // because the pointers are not to be used once the children are freed.
  for (TElement* child : Elements())
    if (child) ForgetChild(child);
  TOwnerEntity::FreeAll();
}

KUV_IMPLEMENT_CLASS(TCompareNodes, TOwnerEntity, unitName) {}

// --- TCompareModel -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareModel, TCompareNode, unitName) {
  using T = TCompareModel;
  b.Object<TCompareClassModels, &T::GetCompareScript, &T::SetCompareScript>("CompareScript");
  b.Object<TCompareStops, &T::GetStopClasses, &T::SetStopClasses>("StopClasses");
  b.Enumeration<&T::GetCompareType, &T::SetCompareType>("CompareType", &compareTypeNames());
  b.Boolean<&T::GetCompareThruDifference, &T::SetCompareThruDifference>("CompareThruDifference");
  b.Integer<&T::GetDifferences, &T::SetDifferences>("Differences");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetDifferencesText, &T::SetDifferencesText>("DifferencesText");
}

// The root is its own comparison model; NewNode passes this pointer on to the nodes below.
TCompareModel::TCompareModel() { FCompareModel = this; }

// The name is needed besides the class: TCompareStops derives from TCompareClassModels, so a
// search by class alone could return the stop list. Callers in the run use this instead of the
// getter, so running without a script does not create one.
TCompareClassModels* TCompareModel::script() {
  if (!FCompareScript)
    FCompareScript = As<TCompareClassModels>(
        findOwnChild(&TCompareClassModels::StaticClass(), compareScriptName));
  return FCompareScript;
}

TCompareStops* TCompareModel::stops() {
  if (!FStopClasses)
    FStopClasses = As<TCompareStops>(findOwnChild(&TCompareStops::StaticClass(), stopClassesName));
  return FStopClasses;
}

TCompareClassModels* TCompareModel::GetCompareScript() {
  if (!script()) {
    FCompareScript = new TCompareClassModels;
    FCompareScript->SetName(compareScriptName);
    AddElement(FCompareScript);
  }
  return FCompareScript;
}

void TCompareModel::SetCompareScript(TCompareClassModels* list) {
  if (list == script()) return;
  // Freeing the present list clears the field through ForgetChild, so the new value is assigned
  // afterwards.
  if (FCompareScript) FreeElement(FCompareScript);
  FCompareScript = list;
  // A list that is already a child is not added a second time.
  if (list && IndexOf(list) < 0) AddElement(list);
}

TCompareStops* TCompareModel::GetStopClasses() {
  if (!stops()) {
    FStopClasses = new TCompareStops;
    FStopClasses->SetName(stopClassesName);
    AddElement(FStopClasses);
  }
  return FStopClasses;
}

void TCompareModel::SetStopClasses(TCompareStops* list) {
  if (list == stops()) return;
  if (FStopClasses) FreeElement(FStopClasses);
  FStopClasses = list;
  if (list && IndexOf(list) < 0) AddElement(list);
}

TTool* TCompareModel::progressTool() {
  if (!FProgress) {
    FProgress = new TTool;
    FProgress->SetName("Progress");
    AddElement(FProgress);
  }
  return FProgress;
}

// The cached pointers of the model follow the same rule as those of the node: none may outlive its
// child.
void TCompareModel::ForgetChild(TElement* child) {
  if (FCompareScript == child) FCompareScript = nullptr;
  if (FStopClasses == child) FStopClasses = nullptr;
  if (FProgress == child) FProgress = nullptr;
  TCompareNode::ForgetChild(child);
}

void TCompareModel::SetModel2(TElement* element) {
  // A run starts afresh: the nodes of an earlier run would otherwise stay
  // and keep the elements they matched from counting as unmatched.
  if (auto* nodes = As<TCompareNodes>(findOwnChild(&TCompareNodes::StaticClass(), nullptr)))
    nodes->FreeAll();
  if (auto* errors =
          As<TStringListElement>(findOwnChild(&TStringListElement::StaticClass(), nullptr)))
    errors->FreeAll();
  // The reset comes before the comparison, since CompareNode sets the root's global status to
  // csDifference when needed but does not set it back to csOK.
  FStatus = FGlobalStatus = TCompareStatus::csOK;
  FPosition = 0;
  // Entries may have changed since the last run without passing through the setters that drop the
  // remembered class.
  if (TCompareClassModels* s = script()) s->ForgetLastClass();
  if (TCompareStops* s = stops()) s->ForgetLastClass();

  FLastShown = 0;
  FDifferences = 0;
  // Only stores the element. Assigning the same element again returns early here, yet the
  // comparison below still runs, so repeating the assignment repeats the run.
  exchangeModel(FModel2, element);
  // The root's share is the whole range, and each level divides its share among its children, so
  // the position moves from 0 to 100.
  FProgressShare = 100;
  if (FComment.empty()) FComment = "Comparing elements: ";
  if (FDifferencesText.empty()) FDifferencesText = "Difs: ";
  TTool* tool = progressTool();
  tool->StartProgress(FComment, 0, As<TEntity>(FModel1) ? 100 : 0);
  try {
    CompareNode(this);
  } catch (...) {
    // The field is read again rather than the local pointer, because messages processed during the
    // run could have removed the tool, and ForgetChild would then have cleared the field. Ending
    // the progress on this path too keeps it from staying open after an exception.
    if (FProgress) FProgress->EndProgress();
    throw;
  }
  if (FProgress) FProgress->EndProgress();
  ProcessMessages();
}

void TCompareModel::CompareNode(TCompareNode* root) {
  // The run keeps its own stack, one frame per node whose children are being
  // compared, so trees of any depth are compared without recursion.
  struct TFrame {
    TCompareNode* node;
    TEntity* entity1;                // model 1 of the node
    int next;                        // the child of model 1 to compare next
    double share;                    // the progress share of each child
    double end;                      // the progress position when the node is done
    TCompareNode* pending = nullptr; // the node of the child compared last
    std::vector<TElement*> matched;  // the children of model 2 that a node of this run took
  };
  std::vector<TFrame> stack;
  // The models 1 of the frames: an element of model 1 that holds itself
  // (directly or further down) is compared where the path meets it again,
  // but not descended into a second time.
  TWalkPath path;

  // What only model 2 has goes at the end of the node's list (also below an
  // element of model 1 without children, which has nothing to match). These
  // nodes have no model 1, so comparing them goes no deeper.
  auto unmatched = [&](TCompareNode* node, const std::vector<TElement*>& matched) {
    // Without a container on the model 2 side there are no children that could be left over.
    auto* entity2 = As<TEntity>(node->GetModel2());
    if (!entity2) return;
    auto taken = [&](TElement* element) {
      // Both checks are needed. The list covers matched elements that keep no owners; the owner
      // search covers elements held by another node of this comparison, such as a child shared by
      // two parents and already paired under the other one.
      if (std::find(matched.begin(), matched.end(), element) != matched.end()) return true;
      for (int i = 0, n = element->GetOwnersCount(); i < n; ++i)
        if (auto* owner = As<TCompareNode>(element->GetOwnerEntity(i)))
          if (owner->CompareModel() == this) return true;
      return false;
    };
    for (int i = 0; i < entity2->Count(); ++i) {
      TElement* child = entity2->At(i);
      if (!child || taken(child)) continue;
      TCompareNode* sub = node->NewNode();
      sub->SetModel2(child);
      sub->SetStatus(TCompareStatus::csLeftNotFound);
      sub->SetName(child->GetName());
    }
  };

  // Compares the node's own pair; pushes a frame when its children are to
  // be compared.
  auto start = [&](TCompareNode* node) {
    // Sets the status of the node and advances the position. Each path that does not push a frame
    // and has a model 1 moves FPosition to the end of the node's share, so a skipped subtree still
    // counts as done.
    node->SetStatus(TCompareStatus::csOK);
    TElement* model1 = node->GetModel1();
    TElement* model2 = node->GetModel2();
    if (!model1) {
      node->SetStatus(TCompareStatus::csLeftNotFound);
      if (model2) node->SetName(model2->GetName());
      return;
    }
    double end = FPosition + node->ProgressShare();
    node->SetName(model1->GetName());
    if (!model2) {
      node->SetStatus(TCompareStatus::csRightNotFound);
      FPosition = end;
      return;
    }
    if (FCompareType == TCompareType::ctCompareAll) compareProperties(node);
    // Covers csClassNotFound as well as csDifference. Unless FCompareThruDifference is set, the
    // subtree of such a node is not entered.
    if (node->GetStatus() != TCompareStatus::csOK && !FCompareThruDifference) {
      ++FDifferences;
      FPosition = end;
      return;
    }
    auto* entity1 = As<TEntity>(model1);
    TCompareStops* stopList = stops();
    // The pair itself has been compared by now; only the descent is refused. Below a stop class
    // the children of neither side are looked at, so extra children in model 2 are not listed
    // there either.
    if (!entity1 || (stopList && stopList->CheckClassModel(model1)) || path.Contains(entity1)) {
      FPosition = end;
      return;
    }
    if (int count = entity1->Count(); count > 0) {
      // With a share of 100 and 4 children each child gets 25; a child that has 5 children of its
      // own gives each of them 5. The path must be pushed together with the frame, since both are
      // popped together.
      stack.push_back({node, entity1, 0, node->ProgressShare() / count, end, nullptr, {}});
      path.Push(entity1);
      return;
    }
    FPosition = end;
    // A container without children on the model 1 side leaves every child of model 2 to be judged
    // as unmatched.
    unmatched(node, {});
  };

  start(root);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    // The frame is on top again only when the subtree of that child is finished, so its global
    // status is final here. A difference in a grandchild thus marks the child first and then this
    // node, one level at a time.
    if (TCompareNode* sub = f.pending) {
      f.pending = nullptr;
      if (sub->GetStatus() != TCompareStatus::csOK ||
          sub->GetGlobalStatus() != TCompareStatus::csOK)
        f.node->SetGlobalStatus(TCompareStatus::csDifference);
    }
    if (f.next < f.entity1->Count()) {
      TElement* child = f.entity1->At(f.next++);
      // The index has already moved on, so an empty slot is passed over without a node.
      if (!child) continue;
      TCompareNode* sub = f.node->NewNode();
      // The share must be set before start, which reads it to work out where the node's progress
      // ends.
      sub->SetProgressShare(f.share);
      sub->SetModel1(child);
      TElement* match = matchChild(f.node, child);
      // For a child node this is the plain setter, which stores the element; the overridden one
      // that starts a run belongs to the root.
      sub->SetModel2(match);
      if (match) f.matched.push_back(match);
      f.pending = sub;
      start(sub); // may push the frame of sub: f is not used after it
      continue;
    }
    // Jumps to the exact end, which makes up for empty slots and rounding: with 4 slots of 25, one
    // of them empty, the children bring the position to 75 and this line to 100.
    FPosition = f.end;
    showProgress();
    // The node and the matched list are taken out before the pop, because the reference f is
    // invalid after it.
    TCompareNode* node = f.node;
    std::vector<TElement*> matched = std::move(f.matched);
    stack.pop_back();
    path.Pop();
    // Has to wait until the children of model 1 have had their turn, otherwise an element matched
    // later would be listed as missing on the left.
    unmatched(node, matched);
  }
}

// Returns the first fitting child of model 2, or null. Elements already matched are not excluded:
// in ctCompareNameAndClass two children named X of one class both get the first such X, and a
// second X in model 2 is left to the unmatched pass.
TElement* TCompareModel::matchChild(TCompareNode* searching, TElement* child) {
  auto* entity2 = As<TEntity>(searching->GetModel2());
  if (!entity2) return nullptr;
  switch (FCompareType) {
  case TCompareType::ctCompareNames:
    return entity2->FindElementName(child->GetName());
  case TCompareType::ctCompareNameAndClass: {
    std::string name = child->GetName();
    for (TElement* candidate : entity2->Elements())
      if (candidate && candidate->ClassType() == child->ClassType() &&
          LocaleSameText(candidate->GetName(), name))
        return candidate;
    return nullptr;
  }
  case TCompareType::ctCompareAll: {
    TCompareClassModels* compareScript = script();
    TCompareClassModel* entry = compareScript ? compareScript->CheckClassModel(child) : nullptr;
    if (!entry) {
      // The status goes to the parent whose children are being matched. The child's own node has
      // no match and receives csRightNotFound from start.
      searching->SetStatus(TCompareStatus::csClassNotFound);
      return nullptr;
    }
    // The entry may belong to a base class of the child, but candidates must still have exactly
    // the child's class.
    std::vector<std::string> keys = itemNames(namedList(entry, keyPropertiesName, false));
    for (TElement* candidate : entity2->Elements())
      if (candidate && candidate->ClassType() == child->ClassType() &&
          keyPropertiesEqual(keys, child, candidate))
        return candidate;
    return nullptr;
  }
  }
  // Reached only if FCompareType holds a value outside the three enumerators.
  return nullptr;
}

// Needs both models set, which start checks first. The entry is chosen by the class of model 1,
// and the properties are compared in the order of its list.
void TCompareModel::compareProperties(TCompareNode* node) {
  TCompareClassModels* compareScript = script();
  TCompareClassModel* entry =
      compareScript ? compareScript->CheckClassModel(node->GetModel1()) : nullptr;
  if (!entry) {
    node->SetStatus(TCompareStatus::csClassNotFound);
    return;
  }
  for (const std::string& name : itemNames(namedList(entry, propertiesName, false))) {
    int difference = compareText(node->GetModel1()->GetPropertyStringByName(name),
                                 node->GetModel2()->GetPropertyStringByName(name));
    if (difference != 0) {
      node->SetStatus(TCompareStatus::csDifference);
      // Comparison ends at the first difference, so one call records at most one property. If the
      // property reads "b" on one side and "D" on the other, its name is stored with "-2".
      node->GetErrProps()->AddNameString(name, std::to_string(difference));
      return;
    }
  }
  node->SetStatus(TCompareStatus::csOK);
}

void TCompareModel::showProgress() {
  double rounded = std::nearbyint(FPosition);
  // Updates only when the rounded position grows: after 33.3 was shown as 33, a position of 33.4
  // returns here. Many small nodes therefore cause few redraws and few rounds of message
  // processing. The negated form also returns for NaN.
  if (!(rounded > FLastShown)) return;
  // The limit is applied before the cast, because converting a double beyond the int32_t range is
  // undefined.
  FLastShown = rounded >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                              : static_cast<int32_t>(rounded);
  // Fetched through the method, which makes the tool anew if the child has been removed meanwhile.
  TTool* tool = progressTool();
  tool->SetProgressText(FDifferencesText + " " + std::to_string(FDifferences));
  tool->SetProgress(FLastShown);
  ProcessMessages();
}

void RegisterTreeComparisonClasses() {
  static bool done = false;
  if (done) return;
  // Set before the loop, so a call made while the classes are being registered returns at once.
  done = true;
  for (const TClass* cls :
       {&TCompareModel::StaticClass(), &TCompareNode::StaticClass(), &TCompareNodes::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
