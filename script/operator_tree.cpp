// The operator tree of the condition language: the node protocol, the shared parameter table,
// leaves and element tests.
#include "script/operator_tree.h"

#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/handles.h"
#include "platform/locale_text.h"
#include "script/command_line.h"

#include <atomic>
#include <typeinfo>

namespace kuv {

namespace {

// The counter is only read as a number and guards no other data, so relaxed order is enough. A hit
// in a TPropertyCache does not raise it.
std::atomic<uint64_t> nameLookups{0};

// Being noreturn, it lets the value-returning operations of TOperator below consist of this call
// alone.
[[noreturn]] void abstractError() { throw ENelpa("Abstract Error"); }

// The published property of that name in the class, counted.
const TPropInfo* lookUpProperty(const TClass* cls, std::string_view name) {
  nameLookups.fetch_add(1, std::memory_order_relaxed);
  int index = cls->PropIndex(name);
  return index < 0 ? nullptr : &cls->Prop(index);
}

} // namespace

// The slow path of Find, entered when the entry found last is for another class. Entries are
// compared by class only, so one cache may serve just one name; whoever changes the name must call
// Clear. A class without the property is stored too, with nullptr, so its failed search is not
// repeated.
const TPropInfo* TPropertyCache::findOther(const TClass* cls, std::string_view name) {
  for (int i = 0; i < FCount; ++i)
    if (FClasses[i] == cls) {
      FLast = static_cast<uint8_t>(i);
      return FProps[i];
    }
  const TPropInfo* prop = lookUpProperty(cls, name);
  // FNext stays 0 while free entries remain and then moves round the array. With Size 8, the ninth
  // class replaces entry 0 and sets FNext to 1, and the tenth replaces entry 1.
  int slot = FNext;
  if (FCount < Size)
    slot = FCount++;
  else
    FNext = static_cast<uint8_t>((FNext + 1) % Size);
  FClasses[slot] = cls;
  FProps[slot] = prop;
  FLast = static_cast<uint8_t>(slot);
  return prop;
}

uint64_t PropertyNameLookups() { return nameLookups.load(std::memory_order_relaxed); }

// --- TShortList -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TShortList, TOwnerElement, "Operators") {}

void TShortList::indexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Rebuilds the owner list with one set lookup per owner; the owners that stay are added again in
// their old order. The table is not freed here even when no owner is left, so the caller has to
// check that.
void TShortList::ForgetOwners(const std::unordered_set<const TEntity*>& owners) {
  std::vector<TElement*> kept;
  for (TElement* owner : FOwners)
    if (!owners.count(static_cast<const TEntity*>(owner))) kept.push_back(owner);
  FOwners.Clear();
  for (TElement* owner : kept) FOwners.Add(owner);
}

// SetItem compares the index as size_t, so a negative one looks huge and arrives here, where it is
// rejected. Gaps are filled with the item itself, not with nil: storing x at index 3 of a list
// with one entry leaves x in entries 1, 2 and 3.
void TShortList::grow(int index, TElement* item) {
  if (index < 0) indexError(index);
  while (Count() < index + 1) FList.push_back(item);
  FList[static_cast<size_t>(index)] = item;
}

// --- TOperator: every operation abstract ------------------------------------------

KUV_IMPLEMENT_CLASS(TOperator, TTechnology, "Operators") {}

void TOperator::SetFirstOperator(TOperator*) { abstractError(); }
TOperator* TOperator::GetFirstOperator() { abstractError(); }
void TOperator::SetSecondOperator(TOperator*) { abstractError(); }
TOperator* TOperator::GetSecondOperator() { abstractError(); }
void TOperator::SetFirstResult(TTypeElement*) { abstractError(); }
TTypeElement* TOperator::GetFirstResult() { abstractError(); }
void TOperator::SetSecondResult(TTypeElement*) { abstractError(); }
TTypeElement* TOperator::GetSecondResult() { abstractError(); }
void TOperator::SetParamsIndex(int32_t) { abstractError(); }
int32_t TOperator::GetParamsIndex() { abstractError(); }
void TOperator::CleanOperands() { abstractError(); }
void TOperator::SetParamsTable(TShortList*) { abstractError(); }
TShortList* TOperator::GetParamsTable() { abstractError(); }
bool TOperator::GetTypeItem(int) { abstractError(); }
void TOperator::SetTypeItem(int, bool) { abstractError(); }
TTypeList* TOperator::GetTypeList() { abstractError(); }
void TOperator::SetTypeList(TTypeList*) { abstractError(); }
void TOperator::SetParamItem(int, TElement*) { abstractError(); }
TElement* TOperator::GetParamItem(int) { abstractError(); }
void TOperator::DoFirstOperator() { abstractError(); }
void TOperator::DoSecondOperator() { abstractError(); }
void TOperator::CleanData() { abstractError(); }
bool TOperator::TypeCheck() { abstractError(); }
void TOperator::GetTypeInfo() { abstractError(); }
void TOperator::ClearTypeInfo() { abstractError(); }

// --- TNoPtrOperator ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNoPtrOperator, TOperator, "Operators") {}

TNoPtrOperator::~TNoPtrOperator() = default;

void TNoPtrOperator::SetParamsTable(TShortList* value) {
  // Without this test, setting the same table again on its last owner would release it before it
  // is stored again.
  if (FParamsTable == value) return;
  if (FParamsTable) FreeElement(FParamsTable);
  FParamsTable = value;
  if (value) AddElement(value);
}

// A node that was given no table makes one for itself on first use. That table is empty, so
// reading an entry before one is stored raises EListError.
TShortList* TNoPtrOperator::GetParamsTable() {
  if (!FParamsTable) {
    FParamsTable = new TShortList;
    AddElement(FParamsTable);
  }
  return FParamsTable;
}

// No list, or a kind outside 0 to 7, counts as false. SetTypeItem ignores the same cases, so the
// -1 that KindOf gives for a missing value can be passed to either.
bool TNoPtrOperator::GetTypeItem(int typ) {
  return FTypeList && typ >= 0 && typ < 8 && (*FTypeList)[static_cast<size_t>(typ)];
}

void TNoPtrOperator::SetTypeItem(int typ, bool flag) {
  if (FTypeList && typ >= 0 && typ < 8) (*FTypeList)[static_cast<size_t>(typ)] = flag;
}

void TNoPtrOperator::SetParamItem(int index, TElement* item) {
  GetParamsTable()->SetItem(index, item);
}

TElement* TNoPtrOperator::GetParamItem(int index) { return GetParamsTable()->GetItem(index); }

void TNoPtrOperator::SetOutput(TElement* element) {
  TTool::SetOutput(element);
  FOutKind = static_cast<int8_t>(KindOf(As<TTypeElement>(element)));
}

// Output is emptied before anything is deleted, so the node does not point at a dead element
// meanwhile. A foreign element is deleted only when nobody owns it.
void TNoPtrOperator::CleanData() {
  TElement* out = FOutput;
  if (!out) return;
  FOutput.SetKnown(nullptr, 0);
  FOutKind = -1;
  // This node's result elements are its children, never freed here.
  if (out != FSlotOut && out->NoOwners()) delete out;
}

// Tells whether the node can produce a result at all, that is, whether GetTypeInfo set at least
// one flag. The list is built for this question and dropped again.
bool TNoPtrOperator::TypeCheck() {
  GetTypeInfo();
  bool any = false;
  if (FTypeList)
    for (bool flag : *FTypeList) any = any || flag;
  ClearTypeInfo();
  return any;
}

void TNoPtrOperator::ClearTypeInfo() { FTypeList.reset(); }

// make_unique value-initialises the array, so the flags start as false.
void TNoPtrOperator::NewTypeList() { FTypeList = std::make_unique<TTypeList>(); }

// Runs once per kind in a node, on the first result of that kind. The handle is saved here so that
// putSlot can set Output later without asking the element again.
void TNoPtrOperator::makeSlot(int typ, TTypeElement* value) {
  FSlots[typ] = value;
  FSlotHandles[typ] = value->Handle();
  AddElement(value);
}

namespace {

// The string result element (see TSlot), whose text is also read in place.
class TStringSlot : public TStringElement {
public:
  std::string& Text() { return FValue; }
  // The text of any string value (the member is its base class's).
  static const std::string& TextOf(const TStringElement* value) {
    // The member pointer belongs to the base class although it is named through TStringSlot, so it
    // can be applied to a TStringElement that is not a TStringSlot.
    return value->*(&TStringSlot::FValue);
  }
};

} // namespace

// The view points either into the element or into scratch, so it is good only while that element
// keeps its text and scratch is neither changed nor destroyed. The value must not be nil: typeid
// would throw std::bad_typeid.
std::string_view StringText(const TTypeElement* value, std::string& scratch) {
  if (typeid(*value) == typeid(TStringSlot))
    return TStringSlot::TextOf(static_cast<const TStringElement*>(value));
  scratch = value->GetAsString();
  return scratch;
}

TStringElement* NewStringValue(std::string_view text) {
  auto* value = new TStringSlot;
  value->Text().assign(text);
  return value;
}

// Assigning into the element's own string lets its buffer be used again by the next evaluation;
// the overload for a temporary takes over the buffer of its argument instead.
void TNoPtrOperator::ResultString(std::string_view value) {
  auto* e = slot<TStringSlot>(tyString);
  e->Text().assign(value);
  putSlot(e, tyString);
}

void TNoPtrOperator::ResultString(std::string&& value) {
  auto* e = slot<TStringSlot>(tyString);
  e->Text() = std::move(value);
  putSlot(e, tyString);
}

void TNoPtrOperator::ResultPointer(TObject* value) {
  TPointerElement* e = slot<TPointerElement>(tyPointer);
  e->SetAsPointer(value);
  putSlot(e, tyPointer);
}

// --- TOnePtrOperator ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TOnePtrOperator, TNoPtrOperator, "Operators") {}

namespace {

// The operands being freed by the outermost destructor of a tree on this
// thread (nil when no tree is being freed).
thread_local std::vector<TOperator*>* operandsToFree = nullptr;

} // namespace

// The table goes first because releasing it walks the operands, which dropOperand may free.
TOnePtrOperator::~TOnePtrOperator() {
  releaseSharedTable();
  dropOperand(FFirstOperator);
}

// Walks down from this node over the nodes that hold the same table, detaches each on its own
// side, and then has the table forget them in one pass. A node with a different table ends the
// walk on its branch.
void TOnePtrOperator::releaseSharedTable() {
  TShortList* table = FParamsTable;
  // Nodes freed by the loop in dropOperand skip this, as the outermost node has already done it
  // for the tree. Below 64 owners the nodes let go of the table one by one.
  if (operandsToFree || !table || table->GetOwnersCount() < 64) return;
  std::unordered_set<const TEntity*> nodes;
  std::vector<TOperator*> pending{this};
  while (!pending.empty()) {
    auto* node = As<TNoPtrOperator>(pending.back());
    pending.pop_back();
    // Missing operands are pushed unchecked and dropped here. A node reached a second time is
    // skipped as well, since its table pointer is nil by then.
    if (!node || node->FParamsTable != table) continue;
    node->FElements.Remove(table);
    node->FParamsTable = nullptr;
    nodes.insert(node);
    if (auto* one = As<TOnePtrOperator>(node)) {
      pending.push_back(one->FFirstOperator);
      if (auto* two = As<TTwoPtrOperator>(node)) pending.push_back(two->GetSecondOperator());
    }
  }
  table->ForgetOwners(nodes);
  if (table->NoOwners()) delete table;
}

// The operand is detached first, so that NoOwners tells whether anyone else still holds it. In a
// long chain, deleting one node only queues its operands for the loop below, so destructors do not
// nest as deep as the tree. An outermost node with two operands runs the loop once for the second
// operand and then once for the first.
void TOnePtrOperator::dropOperand(TOperator* operand) {
  if (!operand) return;
  RemoveTool(operand);
  if (!operand->NoOwners()) return; // another owner keeps it
  if (operandsToFree) {
    operandsToFree->push_back(operand);
    return;
  }
  // The outermost node being freed frees the nodes below it, each of which
  // hands its operands to this list instead of freeing them itself.
  std::vector<TOperator*> pending{operand};
  operandsToFree = &pending;
  while (!pending.empty()) {
    TOperator* next = pending.back();
    pending.pop_back();
    delete next;
  }
  // The list is a local of this call, so the pointer must be reset before it goes out of scope; a
  // later destructor would otherwise push into a dead vector.
  operandsToFree = nullptr;
}

// Replaces the operand and refreshes what evaluation reads from it without casting again: the two
// typed pointers and the spine length.
void TOnePtrOperator::SetFirstOperator(TOperator* value) {
  if (FFirstOperator) FreeTool(FFirstOperator);
  FFirstOperator = nullptr;
  FFirstNode = nullptr;
  if (value) FFirstOperator = static_cast<TOperator*>(AddTool(value));
  FFirstNode = As<TNoPtrOperator>(FFirstOperator);
  FFirstOne = As<TOnePtrOperator>(FFirstOperator);
  // A leaf operand gives 0, a node over a leaf gives 1, and a node over that one gives 2. An
  // operand with FFirstFirst false counts as 1 whatever lies below it. The length is taken only
  // now: a later change further down does not reach the nodes above.
  FSpine = FFirstOne ? 1 + (FFirstOne->FFirstFirst ? FFirstOne->FSpine : 0) : 0;
}

// Visits the same nodes that FSpine counts: a node with FFirstFirst false is still included, but
// nothing below it.
void TOnePtrOperator::spine(std::vector<TOnePtrOperator*>& nodes) const {
  for (TOnePtrOperator* node = FFirstOne; node;
       node = node->FFirstFirst ? node->FFirstOne : nullptr)
    nodes.push_back(node);
}

// Called only with FSpine of at least SpineWalk, so the walk adds at least one node. The bottom
// node evaluates its own operand in the usual way; each node above it finds its first result
// already in place. The last one run is the first operand itself, whose Output evalFirst then
// reads.
void TOnePtrOperator::evalSpine() {
  // One stack per thread, kept between evaluations (nothing is allocated
  // once it is large enough); walks that the nodes start below push above
  // this one's part and take their part off again.
  thread_local std::vector<TOnePtrOperator*> nodes;
  const size_t base = nodes.size();
  spine(nodes);
  try {
    nodes.back()->DoIt();
    // The bottom node, at the last index, is done, so the loop starts one above it. With base 3
    // and size 13 it runs from index 11 down to 3. Nodes are fetched by index because a nested
    // walk may grow the vector and move its storage.
    for (size_t i = nodes.size() - 1; i-- > base;) {
      TOnePtrOperator* node = nodes[i];
      node->FFirstResult = static_cast<TTypeElement*>(nodes[i + 1]->GetOutput());
      // The flag is taken back by the node's next evalFirst. That is why FFirstFirst must be false
      // for a class whose DoIt may skip its first operand: the flag would stay set and a later
      // evaluation would use an old result.
      node->FFirstReady = true;
      node->DoIt(); // its DoIt takes the result as its first operand's
    }
  } catch (...) {
    nodes.resize(base);
    throw;
  }
  nodes.resize(base);
}

void TOnePtrOperator::SetParamsTable(TShortList* value) {
  TNoPtrOperator::SetParamsTable(value);
  // Spread to every node below, without recursion.
  std::vector<TOperator*> pending;
  auto operandsOf = [&pending](TOperator* node) {
    auto* one = As<TOnePtrOperator>(node);
    if (!one) return;
    if (one->FFirstOperator) pending.push_back(one->FFirstOperator);
    if (auto* two = As<TTwoPtrOperator>(node))
      if (TOperator* second = two->GetSecondOperator()) pending.push_back(second);
  };
  operandsOf(this);
  while (!pending.empty()) {
    TOperator* node = pending.back();
    pending.pop_back();
    if (auto* plain = As<TNoPtrOperator>(node)) {
      // The qualified call sets the table on this one node. A virtual call would start another
      // walk from each node and bring the recursion back.
      plain->TNoPtrOperator::SetParamsTable(value);
      operandsOf(node);
    } else {
      node->SetParamsTable(value);
    }
  }
}

// The flags are copied out before the operand's list is cleared, so the caller keeps a value of
// its own. A missing operand or a missing list gives all false.
TTypeList TOnePtrOperator::typesOf(TOperator* operand) {
  TTypeList types{};
  if (!operand) return types;
  auto* one = As<TOnePtrOperator>(operand);
  if (one && one->FTypesReady) { // built by the walk below
    one->FTypesReady = false;
  } else {
    if (one && one->FSpine >= SpineWalk) {
      // The spine under the operand builds its type lists from the bottom up.
      std::vector<TOnePtrOperator*> nodes;
      one->spine(nodes);
      // Going from the bottom up, each node's GetTypeInfo finds the list of the node below ready
      // when it asks typesOf for it, and so goes no deeper. The operand itself comes last, after
      // the loop.
      for (size_t i = nodes.size(); i-- > 0;) {
        nodes[i]->GetTypeInfo();
        nodes[i]->FTypesReady = true;
      }
    }
    operand->GetTypeInfo();
  }
  if (TTypeList* list = operand->GetTypeList()) types = *list;
  operand->ClearTypeInfo();
  return types;
}

// --- TTwoPtrOperator ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTwoPtrOperator, TOnePtrOperator, "Operators") {}

// This must happen here and not only in the base destructor: by then the object is no longer a
// TTwoPtrOperator and the walk would miss everything below the second operand.
TTwoPtrOperator::~TTwoPtrOperator() {
  releaseSharedTable();
  dropOperand(FSecondOperator);
}

// FSpine is left alone, since it follows first operands only; a deep second operand is evaluated
// by a plain DoIt call.
void TTwoPtrOperator::SetSecondOperator(TOperator* value) {
  if (FSecondOperator) FreeTool(FSecondOperator);
  FSecondOperator = nullptr;
  FSecondNode = nullptr;
  if (value) FSecondOperator = static_cast<TOperator*>(AddTool(value));
  FSecondNode = As<TNoPtrOperator>(FSecondOperator);
}

void TTwoPtrOperator::SetParamsTable(TShortList* value) {
  TOnePtrOperator::SetParamsTable(value); // the second operand's nodes too
}

// --- TConstOperator ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TConstOperator, TNoPtrOperator, "Operators") {}

// Saves the handle and the kind along with the constant, so that DoIt only copies them. The early
// return keeps a constant from being released just before it would be stored again.
void TConstOperator::SetConstant(TTypeElement* value) {
  if (FConst == value) return;
  if (FConst) FreeElement(FConst);
  FConst = value;
  FConstHandle = value ? value->Handle() : 0;
  FConstKind = static_cast<int8_t>(KindOf(value));
  if (value) AddElement(value);
}

void TConstOperator::ForgetChild(TElement* child) {
  TNoPtrOperator::ForgetChild(child);
  if (!child || child != FConst) return;
  FConst = nullptr;
  FConstKind = -1;
  // Output may still point at the constant from the last evaluation, because cleaning leaves it in
  // place for this class. It has to be emptied here, or the parent could read a destroyed element.
  if (FOutput == child) {
    FOutput = nullptr;
    FOutKind = -1;
  }
}

void TConstOperator::DoIt() {
  FStatus |= 1u << st_FOCUSED;
  // The constant is this node's child, so its handle stays good.
  if (FConst && !(FConst->Flags() & TElement::flagRetired))
    FOutput.SetKnown(FConst, FConstHandle);
  else
    FOutput = FConst;
  FOutKind = FConstKind;
}

void TConstOperator::GetTypeInfo() {
  NewTypeList();
  // The one flag set is the constant's own kind. Without a constant all flags stay false, so
  // TypeCheck answers false.
  if (FConst) SetTypeItem(KindOf(FConst), true);
}

// --- TPropExistsOperator ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPropExistsOperator, TOnePtrOperator, "Operators") {}

void TPropExistsOperator::SetaPropName(const std::string& value) {
  if (value == FaPropName) return;
  FaPropName = value;
  // The cache stores classes without the name, so its entries would answer for the old name.
  FCache.Clear();
}

void TPropExistsOperator::Set_SimpleMode(bool value, TElement* element,
                                         const std::string& propName) {
  FSimpleMode = value;
  FaElement = element;
  SetaPropName(propName);
}

// No result is different from false here: a missing element or a name that is not a string leaves
// Output nil, while an empty name in the operand mode gives false. Simple mode returns before the
// operand is touched.
void TPropExistsOperator::DoIt() {
  beginEvaluation();
  if (FSimpleMode) {
    if (FaElement && !FaPropName.empty()) ResultBoolean(Lookup() != nullptr);
    return;
  }
  evalFirst();
  TTypeElement* name = FFirstResult;
  if (name && KindOf(name) == tyString) {
    std::string text = name->GetAsString();
    if (text.empty()) {
      ResultBoolean(false);
    } else if (TElement* current = CurrentElement()) {
      // FCache is bypassed because it belongs to aPropName, while the operand may give another
      // name at each evaluation.
      ResultBoolean(lookUpProperty(current->ClassType(), text) != nullptr);
    }
  }
  cleanFirst();
}

void TPropExistsOperator::GetTypeInfo() {
  // The result is Boolean whatever the operand gives, so the answer is ignored. The call still
  // runs the operand's type inference, and takes back its FTypesReady flag when a walk has set it.
  typesOf(FFirstOperator);
  NewTypeList();
  SetTypeItem(tyBoolean, true);
}

// --- class tests --------------------------------------------------------------------

namespace {

// The operand's text when it is a string value, and the current element.
bool classTestInputs(TTypeElement* operand, TElement* current, std::string& name) {
  if (!operand || KindOf(operand) != tyString || !current) return false;
  name = operand->GetAsString();
  return true;
}

} // namespace

KUV_IMPLEMENT_CLASS(TClassIsOperator, TOnePtrOperator, "Operators") {}

// With a name that is not a string, or with no current element, Output stays nil instead of
// becoming false.
void TClassIsOperator::DoIt() {
  beginEvaluation();
  evalFirst();
  std::string name;
  if (FFirstResult && firstKind() == tyString) {
    if (TElement* current = CurrentElement(); classTestInputs(FFirstResult, current, name))
      ResultBoolean(AsciiSameText(name, current->ClassName()));
  }
  cleanFirst();
}

void TClassIsOperator::GetTypeInfo() {
  typesOf(FFirstOperator);
  NewTypeList();
  SetTypeItem(tyBoolean, true);
}

KUV_IMPLEMENT_CLASS(TIsAncestorOperator, TOnePtrOperator, "Operators") {}

void TIsAncestorOperator::DoIt() {
  beginEvaluation();
  evalFirst();
  std::string name;
  if (FFirstResult && firstKind() == tyString) {
    if (TElement* current = CurrentElement(); classTestInputs(FFirstResult, current, name)) {
      bool found = false;
      // The search begins at the element's own class, so a class counts as its own ancestor. It
      // ends at the first match or after the root class.
      for (const TClass* c = current->ClassType(); c && !found; c = c->Parent())
        found = AsciiSameText(name, c->Name());
      ResultBoolean(found);
    }
  }
  cleanFirst();
}

void TIsAncestorOperator::GetTypeInfo() {
  typesOf(FFirstOperator);
  NewTypeList();
  SetTypeItem(tyBoolean, true);
}

// --- TReadPropOperator ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TReadPropOperator, TOnePtrOperator, "Operators") {}

// Builds the fixed operand that DoIt and WholeOf cast to without checking: an existence test over
// a constant. With FFirstFirst false, a spine walk ends at this node and does not evaluate that
// test on its own.
TReadPropOperator::TReadPropOperator() {
  FFirstFirst = false; // its operand is its own inner test
  auto* exists = new TPropExistsOperator;
  exists->SetFirstOperator(new TConstOperator);
  SetFirstOperator(exists);
}

void TReadPropOperator::SetComparedName(const std::string& value) {
  FComparedName = value;
  FSegments = splitPath(value);
  // A kept variable belongs to the first segment of the previous name.
  FBound = false;
  // The test gets only the last segment, which is the property to read, while the constant below
  // it gets the whole path.
  if (auto* exists = As<TPropExistsOperator>(FFirstOperator))
    exists->SetaPropName(FSegments.back().Name);
  if (auto* exists = As<TPropExistsOperator>(FFirstOperator))
    if (auto* constant = As<TConstOperator>(exists->GetFirstOperator())) {
      constant->SetConstant(NewStringValue(value));
    }
}

// Positions count from 1. "WORLD.Item.Name" gives WORLD and Item, each with '.' after it, and Name
// with separator 0; only the first is marked IsWorld. A segment is stored before the end is
// tested, so the result has at least one entry and back() can be used on it.
std::vector<TReadPropOperator::TSegment> TReadPropOperator::splitPath(const std::string& path) {
  static const TCharSet separators{U'.', U'\\'};
  std::vector<TSegment> segments;
  int start = 1;
  for (;;) {
    TSegment segment;
    int next = 0;
    segment.Name = ReadTrimmedToken(path, separators, start, segment.Separator, next);
    segment.IsWorld = AsciiSameText(segment.Name, "WORLD");
    segments.push_back(std::move(segment));
    if (segments.back().Separator == 0) break;
    start = next;
  }
  return segments;
}

// Tries three sources in order: an object property that holds an element, the property's text
// taken as a positive handle, and a child of that name. Only the first uses the segment's cache.
// An element that is no TEntity has no children to search, so it ends with nil.
TElement* TReadPropOperator::step(TSegment& segment, TElement* element) {
  const TPropInfo* prop = segment.Cache.Find(element->ClassType(), segment.Name);
  if (prop && prop->Kind == tkClass && prop->GetObj)
    if (TElement* held = As<TElement>(prop->GetObj(element))) return held;
  // No object there: the property's text as an element reference, else a
  // child of that name.
  int64_t reference = StrToInt64Val(element->GetPropertyStringByName(segment.Name));
  if (reference > 0)
    if (auto* referenced =
            As<TElement>(static_cast<TObject*>(ResolveHandle(static_cast<uint64_t>(reference)))))
      return referenced;
  if (auto* entity = As<TEntity>(element)) return entity->FindElementName(segment.Name);
  return nullptr;
}

TElement* TReadPropOperator::findVariable(const std::string& name) const {
  TElement* variable = FLocalVars ? FLocalVars->FindElementName(name) : nullptr;
  if (!variable && FVars && FVars->Count() > 0) variable = FVars->FindElementName(name);
  return variable;
}

// FBound also becomes true when no variable was found; the empty handle then records that the
// search has been made and need not be repeated. The early returns leave FBound false.
void TReadPropOperator::BindVariables() {
  FBound = false;
  FBoundVariable.Set(nullptr);
  if (FSegments.size() < 2) return; // a name without a path reads no variable
  const TSegment& first = FSegments.front();
  if (first.Separator == U'\\' || first.IsWorld) return;
  TElement* variable = findVariable(first.Name);
  FBoundVariable.Set(variable);
  auto* value = As<TTypeElement>(variable);
  FBoundIsPointer = value && KindOf(value) == tyPointer;
  FBound = true;
}

void BindTreeVariables(TOperator* root) {
  std::vector<TOperator*> pending{root};
  while (!pending.empty()) {
    TOperator* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (auto* read = As<TReadPropOperator>(node)) {
      read->BindVariables();
      continue; // its operand is its own inner test
    }
    if (auto* one = As<TOnePtrOperator>(node)) pending.push_back(one->GetFirstOperator());
    if (auto* two = As<TTwoPtrOperator>(node)) pending.push_back(two->GetSecondOperator());
  }
}

// The last segment is not followed, because it names the property. A segment with a backslash
// after it is passed over and leaves the element as it was, so in "A\B.Name" only B is a step. The
// walk ends with nil as soon as there is no element.
TElement* TReadPropOperator::walk(std::vector<TSegment>& segments, TElement* element, bool bound) {
  for (size_t i = 0; element && i + 1 < segments.size(); ++i) {
    TSegment& segment = segments[i];
    if (segment.Separator == U'\\') continue;
    if (i == 0 && segment.IsWorld) {
      element = World();
      continue;
    }
    if (i == 0) {
      // The bound variable was kept as an element, and its kind stays.
      TElement* variable = bound ? static_cast<TElement*>(FBoundVariable.Get()) : nullptr;
      if (variable && FBoundIsPointer) {
        element = As<TElement>(static_cast<TTypeElement*>(variable)->GetAsPointer());
        continue;
      }
      // Unbound, or the bound variable has been freed since.
      if (!bound || (FBoundVariable.Handle() != 0 && !variable))
        variable = findVariable(segment.Name);
      // A variable goes before a property or child of the same name. A pointer variable stands for
      // the element it holds, any other variable for itself. Only when there is none does the
      // first segment become an ordinary step.
      if (variable) {
        auto* value = As<TTypeElement>(variable);
        if (value && KindOf(value) == tyPointer)
          element = As<TElement>(static_cast<TObject*>(value->GetAsPointer()));
        else
          element = variable;
        continue;
      }
    }
    element = step(segment, element);
  }
  return element;
}

// Works on segments of its own and searches the variables by name, so neither the path set on the
// node nor its binding plays a part. When nothing is found, aPropName keeps its old value.
void TReadPropOperator::FindElementAndProperty(const std::string& aPath, TElement*& aElement,
                                               std::string& aPropName) {
  std::vector<TSegment> segments = splitPath(aPath);
  aElement = walk(segments, aElement, false);
  if (aElement) aPropName = segments.back().Name;
}

// Output stays nil when the property has no matching getter or is of a kind not handled here.
void TReadPropOperator::readPublished(TElement* element, const TPropInfo& prop) {
  switch (prop.Kind) {
  case tkInteger:
    if (!prop.GetOrd) return;
    // An unsigned byte keeps its own result kind; other ordinals are cut to 32 bits.
    if (prop.OrdType == TOrdType::otUByte)
      ResultByte(static_cast<uint8_t>(prop.GetOrd(element)));
    else
      ResultInteger(static_cast<int32_t>(prop.GetOrd(element)));
    return;
  case tkChar:
  case tkWChar:
    if (prop.GetOrd) ResultString(GetPropStringByInfo(element, &prop));
    return;
  case tkEnumeration:
    // The name table is compared by address, so other enumerations give no result.
    if (prop.GetOrd && prop.EnumNames == &BooleanNames()) ResultBoolean(prop.GetOrd(element) != 0);
    return;
  case tkFloat:
    if (prop.GetFloat) ResultFloat(prop.GetFloat(element));
    return;
  case tkString:
  case tkLString:
  case tkUString:
    if (prop.GetStr) ResultString(prop.GetStr(element));
    return;
  case tkClass:
    if (prop.GetObj) ResultPointer(prop.GetObj(element));
    return;
  default:
    return;
  }
}

// Text that reads as a number becomes one: "12" gives an integer and "1.5" a float. Numeric text
// that does not convert to a 32-bit integer also becomes a float. Other text, the empty one
// included, stays a string.
void TReadPropOperator::readAsText(TElement* element, const std::string& propName) {
  std::string text = element->GetPropertyStringByName(propName);
  int32_t whole;
  if (!text.empty() && IsFloatStrAnySep(text)) {
    if (TryStrToInt32Text(text, whole))
      ResultInteger(whole);
    else
      ResultFloat(StrToFloatAnySep(text));
  } else {
    ResultString(text);
  }
}

// Finds the element first, then reads the last segment from it, as a published property if its
// class has one and else as text. SetComparedName must have run before, because the text read
// needs a last segment.
void TReadPropOperator::DoIt() {
  beginEvaluation();
  TElement* element = CurrentElement();
  if (FSegments.size() == 2 && FBound && FBoundIsPointer) {
    // A property of the element an element variable holds (VAR.Name): the
    // walk's one step, taken directly while the bound variable lives.
    if (TObject* variable = FBoundVariable.Get()) {
      TObject* held = static_cast<TTypeElement*>(variable)->GetAsPointer();
      // Elements of one class follow each other: the class test once.
      if (held && held->ClassType() == FElementClass) {
        element = static_cast<TElement*>(held);
      } else {
        element = As<TElement>(held);
        if (element) FElementClass = element->ClassType();
      }
    } else
      element = walk(FSegments, element, FBound);
  } else if (FSegments.size() > 1) {
    element = walk(FSegments, element, FBound);
  }
  // The inner test (its name is the path's last segment) answers whether
  // the element's class publishes the property.
  auto* exists = static_cast<TPropExistsOperator*>(FFirstOperator);
  exists->SetSimpleMode(true);
  // Set before the nil test, so the inner test does not keep the element of an earlier evaluation.
  exists->SetaElement(element);
  if (!element) return;
  if (const TPropInfo* prop = exists->Lookup())
    readPublished(element, *prop);
  else
    readAsText(element, FSegments.back().Name);
}

bool TReadPropOperator::ReadWhole(int32_t& value) {
  TObject* variable = WholeVariable();
  if (!variable) return false;
  // A script's element variable is tried first (its read is inline).
  TObject* held = typeid(*variable) == typeid(TElementVar)
                      ? static_cast<TElementVar*>(variable)->TElementVar::GetAsPointer()
                      : static_cast<TTypeElement*>(variable)->GetAsPointer();
  return held && WholeOf(held, value);
}

// The object must not be nil. The class met last is remembered even if it has no suitable
// property, so a nil FWholeProp means that this class is known to give no whole number. An object
// that is no element returns early and leaves the remembered pair unchanged.
bool TReadPropOperator::WholeOf(TObject* held, int32_t& value) {
  const TClass* cls = held->ClassType();
  if (cls != FWholeClass) {
    // Elements of one class follow each other: the property once per class.
    if (!As<TElement>(held)) return false;
    const TPropInfo* prop = static_cast<TPropExistsOperator*>(FFirstOperator)->LookupIn(cls);
    FWholeClass = cls;
    // Unsigned bytes are left out because DoIt gives them the byte kind, not the integer kind.
    FWholeProp =
        prop && prop->Kind == tkInteger && prop->GetOrd && prop->OrdType != TOrdType::otUByte
            ? prop
            : nullptr;
  }
  if (!FWholeProp) return false;
  value = static_cast<int32_t>(FWholeProp->GetOrd(held));
  return true;
}

void TReadPropOperator::GetTypeInfo() {
  NewTypeList();
  // The kind depends on the element met at evaluation, so all are possible here.
  FTypeList->fill(true);
}

// --- TCondition -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCondition, TOnePtrOperator, "Operators") {}

// The answer is copied before cleanFirst lets go of the operand's Output. No result and results of
// another kind count as false.
bool TCondition::IsTrue() {
  evalFirst();
  bool answer = FFirstResult && firstKind() == tyBoolean && FFirstResult->GetAsBoolean();
  cleanFirst();
  return answer;
}

void TCondition::DoIt() {
  beginEvaluation();
  // Unlike the element tests, a condition gives false rather than nil when its operand has no
  // result.
  ResultBoolean(IsTrue());
}

void TCondition::GetTypeInfo() {
  typesOf(FFirstOperator);
  NewTypeList();
  SetTypeItem(tyBoolean, true);
}

} // namespace kuv
