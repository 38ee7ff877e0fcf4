// The operator tree of the condition language: the node protocol, the shared parameter table,
// leaves and element tests.
#pragma once

#include "model/technologies.h"
#include "model/typed_values.h"
#include "script/kept_handle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kuv {

// Kind codes of results (the typed values' TType numbers).
enum : int {
  tyBoolean = 0,
  tyChar = 1,
  tyByte = 2,
  tyFloat = 3,
  tyString = 4,
  tyInteger = 5,
  tyPointer = 6,
  tyOther = 7,
};

// The kind code of a result, -1 for no result.
inline int KindOf(const TTypeElement* value) {
  return value ? static_cast<int>(value->GetTyp()) : -1;
}

// The text of a value (its AsString): without a copy for a node's string
// result or a value made by NewStringValue, else copied into scratch.
std::string_view StringText(const TTypeElement* value, std::string& scratch);

// A new string value (a TStringElement to everyone) that StringText reads in
// place; the caller owns it.
TStringElement* NewStringValue(std::string_view text);

// Eight flags, one per kind code: the result types a node can produce.
using TTypeList = std::array<bool, 8>;

// The published property of one name in each of the last few classes met:
// a node that reads a property looks its name up once per class.
class TPropertyCache {
public:
  // The property of that name in the class (nullptr when it has none).
  const TPropInfo* Find(const TClass* cls, std::string_view name) {
    if (FClasses[FLast] == cls && FCount > 0) return FProps[FLast];
    return findOther(cls, name);
  }
  void Clear() { FCount = FNext = FLast = 0; }

private:
  const TPropInfo* findOther(const TClass* cls, std::string_view name);

  static constexpr int Size = 8;
  const TClass* FClasses[Size] = {};
  const TPropInfo* FProps[Size] = {};
  uint8_t FCount = 0;
  uint8_t FNext = 0; // the entry replaced next once all are used
  uint8_t FLast = 0; // the entry found last
};

// The parameter table that every node of a tree shares (each node is one of
// its owners; the last one to let it go frees it). Slot 0 holds the element
// the tree is evaluated against. It holds references only.
class TShortList : public TOwnerElement {
  KUV_CLASS(TShortList)
public:
  // Takes the entities out of the owner list in one pass, without telling
  // them (they let go of the list themselves).
  void ForgetOwners(const std::unordered_set<const TEntity*>& owners);
  // Entry index (0-based); an index outside the list raises EListError.
  TElement* GetItem(int index) const {
    if (static_cast<size_t>(index) >= FList.size()) indexError(index);
    return FList[static_cast<size_t>(index)];
  }
  // Appends until the list has index + 1 entries, then stores item there.
  void SetItem(int index, TElement* item) {
    if (static_cast<size_t>(index) < FList.size())
      FList[static_cast<size_t>(index)] = item;
    else
      grow(index, item);
  }
  int Count() const { return static_cast<int>(FList.size()); }

private:
  [[noreturn]] static void indexError(int index);
  void grow(int index, TElement* item);
  std::vector<TElement*> FList;
};

// A node of a compiled condition or expression. Nodes are created by the
// parser only; a node owns its operand nodes (through its tool list) and its
// result elements, so freeing the root frees the whole tree.
//
// Evaluating a node (DoIt) evaluates its operands, leaves the result in
// Output (nil for "no result") and clears the operands' outputs. A node keeps
// one result element per kind as its child and refills it at every
// evaluation, so numeric and Boolean results cost no allocation: a result is
// valid until the node is evaluated again or cleaned. A caller that wants to
// keep a result takes a copy (SelfCopy). Operations that a class gives no
// body raise "Abstract Error".
class TOperator : public TTechnology {
  KUV_CLASS(TOperator)
public:
  virtual void SetFirstOperator(TOperator* value);
  virtual TOperator* GetFirstOperator();
  virtual void SetSecondOperator(TOperator* value);
  virtual TOperator* GetSecondOperator();
  virtual void SetFirstResult(TTypeElement* value);
  virtual TTypeElement* GetFirstResult();
  virtual void SetSecondResult(TTypeElement* value);
  virtual TTypeElement* GetSecondResult();
  virtual void SetParamsIndex(int32_t value);
  virtual int32_t GetParamsIndex();
  virtual void CleanOperands();
  virtual void SetParamsTable(TShortList* value);
  virtual TShortList* GetParamsTable();
  virtual bool GetTypeItem(int typ);
  virtual void SetTypeItem(int typ, bool flag);
  virtual TTypeList* GetTypeList();
  // Takes the list over (the previous one is freed).
  virtual void SetTypeList(TTypeList* value);
  virtual void SetParamItem(int index, TElement* item);
  virtual TElement* GetParamItem(int index);
  virtual void DoFirstOperator();
  virtual void DoSecondOperator();
  virtual void CleanData();
  virtual bool TypeCheck();
  virtual void GetTypeInfo();
  virtual void ClearTypeInfo();
};

// A node with a parameter table, a parameter index, a type list and the
// result elements it fills.
class TNoPtrOperator : public TOperator {
  KUV_CLASS(TNoPtrOperator)
public:
  ~TNoPtrOperator() override;
  void SetParamsIndex(int32_t value) override { FIndex = value; }
  int32_t GetParamsIndex() override { return FIndex; }
  void SetParamsTable(TShortList* value) override;
  TShortList* GetParamsTable() override;
  bool GetTypeItem(int typ) override;
  void SetTypeItem(int typ, bool flag) override;
  TTypeList* GetTypeList() override { return FTypeList.get(); }
  void SetTypeList(TTypeList* value) override { FTypeList.reset(value); }
  void SetParamItem(int index, TElement* item) override;
  TElement* GetParamItem(int index) override;
  void CleanData() override;
  bool TypeCheck() override;
  void ClearTypeInfo() override;
  // Keeps the kind of the Output at hand for the parent node.
  void SetOutput(TElement* element) override;

  // Output := this node's result element of that kind, holding the value.
  void ResultBoolean(bool value) { putResult<TBooleanElement>(tyBoolean, value); }
  void ResultChar(char16_t value) { putResult<TCharElement>(tyChar, value); }
  void ResultByte(uint8_t value) { putResult<TByteElement>(tyByte, value); }
  void ResultFloat(double value) { putResult<TFloatElement>(tyFloat, value); }
  void ResultString(std::string_view value);
  void ResultString(std::string&& value);
  void ResultInteger(int32_t value) { putResult<TIntegerElement>(tyInteger, value); }
  void ResultPointer(TObject* value);

protected:
  // The start of every evaluation: the tool part of DoIt (st_FOCUSED), and no
  // result yet.
  void beginEvaluation() {
    FStatus |= 1u << st_FOCUSED;
    FOutput.SetKnown(nullptr, 0);
    FOutKind = -1;
  }
  // The element of this node's parameter slot (the current element).
  TElement* CurrentElement() {
    return FParamsTable ? FParamsTable->GetItem(FIndex) : GetParamItem(FIndex);
  }
  // Make the type list with all flags false.
  void NewTypeList();

  std::unique_ptr<TTypeList> FTypeList;
  TShortList* FParamsTable = nullptr;
  int32_t FIndex = 0;
  int8_t FOutKind = -1;      // KindOf(Output), kept with every change of Output
  bool FKeepsOutput = false; // CleanData leaves Output alone (a constant)

private:
  friend class TOnePtrOperator;
  friend class TTwoPtrOperator;
  // CleanData, without the call where its outcome is known: Output is this
  // node's own result element (it is only let go) or a kept constant.
  void cleanOwn() {
    if (!FOutput || FKeepsOutput) return;
    if (FOutput == FSlotOut) {
      FOutput.SetKnown(nullptr, 0);
      FOutKind = -1;
      return;
    }
    CleanData();
  }

  // A result element that the node writes in place. It adds no class of its
  // own: it is a value of its base class to everyone else.
  template <class Base> class TSlot : public Base {
  public:
    template <class V> void Put(V value) { this->FValue = value; }
  };
  template <class E> E* slot(int typ) {
    if (!FSlots[typ]) makeSlot(typ, new E);
    return static_cast<E*>(FSlots[typ]);
  }
  template <class Base, class V> void putResult(int typ, V value) {
    auto* e = slot<TSlot<Base>>(typ);
    e->Put(value);
    putSlot(e, typ);
    FOutKind = static_cast<int8_t>(typ);
  }
  void makeSlot(int typ, TTypeElement* value);
  // The slot's element becomes Output (its handle is known).
  void putSlot(TTypeElement* e, int typ) {
    FSlotOut = e;
    FOutput.SetKnown(e, FSlotHandles[typ]);
    FOutKind = static_cast<int8_t>(typ);
  }

  TTypeElement* FSlots[7] = {};
  uint64_t FSlotHandles[7] = {};    // the handles of the slots' elements
  TTypeElement* FSlotOut = nullptr; // the result element last put in Output
};

// A node with one operand.
//
// Trees may be deep along their first operands (a chain 1 + 1 + ... + 1 is
// one long left spine): evaluating, freeing, spreading the parameter table,
// binding variables and type inference walk such a spine with a loop, not
// with recursion as deep as the spine. Each node knows how long the spine
// below it is (counted when its first operand is set, so trees are best
// built bottom-up, as the parser does).
class TOnePtrOperator : public TNoPtrOperator {
  KUV_CLASS(TOnePtrOperator)
public:
  ~TOnePtrOperator() override;
  void SetFirstOperator(TOperator* value) override;
  TOperator* GetFirstOperator() override { return FFirstOperator; }
  void SetFirstResult(TTypeElement* value) override { FFirstResult = value; }
  TTypeElement* GetFirstResult() override { return FFirstResult; }
  void CleanOperands() override { cleanFirst(); }
  void SetParamsTable(TShortList* value) override;
  void DoFirstOperator() override { evalFirst(); }

  // From this spine length on, the first operand's spine is evaluated by a loop.
  static constexpr uint32_t SpineWalk = 8;

protected:
  // DoFirstOperator and CleanOperands as the nodes' own evaluations call them.
  void evalFirst() {
    if (!FFirstOperator) {
      FFirstResult = nullptr;
      return;
    }
    if (FFirstReady) { // evaluated already, by the walk of a spine above
      FFirstReady = false;
      return;
    }
    if (FSpine >= SpineWalk)
      evalSpine();
    else
      FFirstOperator->DoIt();
    FFirstResult = static_cast<TTypeElement*>(FFirstOperator->GetOutput());
  }
  void cleanFirst() { cleanOperand(FFirstOperator, FFirstNode); }
  // The kind code of FirstResult (-1 for none).
  int firstKind() const { return FFirstNode ? FFirstNode->FOutKind : KindOf(FFirstResult); }

  static void cleanOperand(TOperator* operand, TNoPtrOperator* node) {
    if (node)
      node->cleanOwn();
    else if (operand && operand->GetOutput())
      operand->CleanData();
  }

  // The types an operand can produce: its GetTypeInfo, read, then cleared
  // (all false for a missing operand).
  static TTypeList typesOf(TOperator* operand);

  // Frees an operand subtree one node at a time (see the class comment).
  void dropOperand(TOperator* operand);
  // When this node is the first of a large tree to be freed: every node of
  // the tree lets go of the shared parameter table at once, so that no node
  // has to be looked up in the table's long owner list on its way.
  void releaseSharedTable();

  TOperator* FFirstOperator = nullptr;
  TNoPtrOperator* FFirstNode = nullptr; // the first operand, when it is one
  TOnePtrOperator* FFirstOne = nullptr; // ... when it has operands itself
  TTypeElement* FFirstResult = nullptr;
  uint32_t FSpine = 0;      // nodes below along the first operands that a walk visits
  bool FFirstFirst = true;  // DoIt evaluates the first operand first, always
  bool FFirstReady = false; // FirstResult was put there by a walk
  bool FTypesReady = false; // the type list was built by a walk

private:
  // Evaluates the first operand's spine from its bottom up, each node given
  // the result of the one below.
  void evalSpine();
  // The nodes of the first operand's spine, top down.
  void spine(std::vector<TOnePtrOperator*>& nodes) const;
};

// A node with two operands. The second is evaluated only after the first gave
// a result.
class TTwoPtrOperator : public TOnePtrOperator {
  KUV_CLASS(TTwoPtrOperator)
public:
  ~TTwoPtrOperator() override;
  void SetSecondOperator(TOperator* value) override;
  TOperator* GetSecondOperator() override { return FSecondOperator; }
  void SetSecondResult(TTypeElement* value) override { FSecondResult = value; }
  TTypeElement* GetSecondResult() override { return FSecondResult; }
  void CleanOperands() override { cleanBoth(); }
  void SetParamsTable(TShortList* value) override;
  void DoSecondOperator() override { evalSecond(); }

protected:
  void evalSecond() {
    if (!FSecondOperator || !FFirstResult) {
      FSecondResult = nullptr;
      return;
    }
    FSecondOperator->DoIt();
    FSecondResult = static_cast<TTypeElement*>(FSecondOperator->GetOutput());
  }
  void cleanBoth() {
    cleanFirst();
    cleanOperand(FSecondOperator, FSecondNode);
  }
  int secondKind() const { return FSecondNode ? FSecondNode->FOutKind : KindOf(FSecondResult); }

  TOperator* FSecondOperator = nullptr;
  TNoPtrOperator* FSecondNode = nullptr;
  TTypeElement* FSecondResult = nullptr;
};

// A constant: its Output is the constant element itself, which the node owns
// together with whoever else holds it (a script variable bound by name stays
// owned by its variables, so it lives on when the tree is freed).
class TConstOperator : public TNoPtrOperator {
  KUV_CLASS(TConstOperator)
public:
  TConstOperator() { FKeepsOutput = true; }
  TTypeElement* GetConstant() const { return FConst; }
  // Releases the previous constant, then holds the new one as a child.
  void SetConstant(TTypeElement* value);
  void DoIt() override;
  void CleanData() override {}
  void GetTypeInfo() override;

protected:
  // A constant destroyed elsewhere (a bound variable freed by its script)
  // is forgotten: the node then gives no result.
  void ForgetChild(TElement* child) override;

private:
  TTypeElement* FConst = nullptr;
  uint64_t FConstHandle = 0;
  int8_t FConstKind = -1;
};

// Whether a class has a published property. In simple mode (used by the
// property read) it answers for aElement and aPropName, looking the name up
// once per class; otherwise it tests the current element for the property
// its operand names.
class TPropExistsOperator : public TOnePtrOperator {
  KUV_CLASS(TPropExistsOperator)
public:
  TPropExistsOperator() { FFirstFirst = false; } // simple mode reads no operand
  bool GetSimpleMode() const { return FSimpleMode; }
  void SetSimpleMode(bool value) { FSimpleMode = value; }
  const std::string& GetaPropName() const { return FaPropName; }
  void SetaPropName(const std::string& value);
  TElement* GetaElement() const { return FaElement; }
  void SetaElement(TElement* value) { FaElement = value; }
  void Set_SimpleMode(bool value, TElement* element, const std::string& propName);
  // The simple-mode answer without a result element: the property of
  // aPropName in aElement's class (nullptr when it has none or aElement is
  // nil). The property read asks this directly.
  const TPropInfo* Lookup() {
    return FaElement && !FaPropName.empty() ? FCache.Find(FaElement->ClassType(), FaPropName)
                                            : nullptr;
  }
  // The property of aPropName in that class, through the same cache.
  const TPropInfo* LookupIn(const TClass* cls) {
    return FaPropName.empty() ? nullptr : FCache.Find(cls, FaPropName);
  }
  void DoIt() override;
  void GetTypeInfo() override;

private:
  bool FSimpleMode = false;
  std::string FaPropName;
  TElement* FaElement = nullptr;
  TPropertyCache FCache; // for aPropName
};

// CLASS(name): the current element is of exactly that class (names compared
// without regard to case).
class TClassIsOperator : public TOnePtrOperator {
  KUV_CLASS(TClassIsOperator)
public:
  void DoIt() override;
  void GetTypeInfo() override;
};

// ANCESTOR(name): the current element is of that class or a descendant.
class TIsAncestorOperator : public TOnePtrOperator {
  KUV_CLASS(TIsAncestorOperator)
public:
  void DoIt() override;
  void GetTypeInfo() override;
};

// A name that is no variable: the value of a property of the current element,
// or of an element reached from it by a dotted path. The path is split once,
// when the name is set; each step looks its name up once per class.
class TReadPropOperator : public TOnePtrOperator {
  KUV_CLASS(TReadPropOperator)
public:
  TReadPropOperator();
  const std::string& GetComparedName() const { return FComparedName; }
  void SetComparedName(const std::string& value);
  TEntity* GetVars() const { return FVars; }
  void SetVars(TEntity* value) {
    FVars = value;
    FBound = false;
  }
  TEntity* GetLocalVars() const { return FLocalVars; }
  void SetLocalVars(TEntity* value) {
    FLocalVars = value;
    FBound = false;
  }
  // Follows aPath from aElement: aElement becomes the element whose property
  // the last segment names (nil when a step finds nothing), aPropName that
  // segment.
  void FindElementAndProperty(const std::string& aPath, TElement*& aElement,
                              std::string& aPropName);
  // Looks the first segment of a dotted name up among the variables now and
  // keeps the answer: later evaluations take that variable (or no variable)
  // without searching by name. For a caller that keeps a compiled tree only
  // while the variables stay as they were, which makes this the same as
  // looking up at every evaluation. A kept variable that has been freed since
  // is looked up again.
  void BindVariables();
  // The read of an integer property of the element a bound element variable
  // holds (VAR.Name), as DoIt reads it, without a result element: false,
  // having read no value, for any other read (then DoIt does it).
  bool ReadWhole(int32_t& value);
  // ReadWhole in its two steps: the bound element variable it reads through
  // (nil when it is no such read), and the whole number of the element that
  // variable holds, with the property it read it by (the same for every
  // element of one class).
  TObject* WholeVariable() const {
    return FSegments.size() == 2 && FBound && FBoundIsPointer ? FBoundVariable.Get() : nullptr;
  }
  bool WholeOf(TObject* held, int32_t& value);
  const TPropInfo* WholeProp() const { return FWholeProp; }
  void DoIt() override;
  void GetTypeInfo() override;

private:
  struct TSegment {
    std::string Name;
    char32_t Separator = 0; // the separator after the segment; 0 for the last
    bool IsWorld = false;   // the name is WORLD (in any case)
    TPropertyCache Cache;
  };
  static std::vector<TSegment> splitPath(const std::string& path);
  // Walks the segments; the last segment's name is the property. With
  // bound set, the first segment's variable is the one BindVariables kept.
  TElement* walk(std::vector<TSegment>& segments, TElement* element, bool bound);
  // The variable of that name (LocalVars first, then Vars); nil for none.
  TElement* findVariable(const std::string& name) const;
  TElement* step(TSegment& segment, TElement* element);
  void readPublished(TElement* element, const TPropInfo& prop);
  void readAsText(TElement* element, const std::string& propName);

  std::string FComparedName;
  TEntity* FVars = nullptr;
  TEntity* FLocalVars = nullptr;
  std::vector<TSegment> FSegments;
  bool FBound = false;                   // BindVariables ran
  TKeptHandle FBoundVariable;            // the variable it found; handle 0: none
  bool FBoundIsPointer = false;          // that variable is a pointer value
  const TClass* FElementClass = nullptr; // a class of elements read through it before
  // ReadWhole's class of elements met last, with the property it reads in
  // that class (nil: none that ReadWhole reads).
  const TClass* FWholeClass = nullptr;
  const TPropInfo* FWholeProp = nullptr;
};

// BindVariables on every property read of the tree.
void BindTreeVariables(TOperator* root);

// The root of a compiled condition.
class TCondition : public TOnePtrOperator {
  KUV_CLASS(TCondition)
public:
  // True only when the tree gives a Boolean true; cleans up after itself.
  virtual bool IsTrue();
  void DoIt() override;
  void GetTypeInfo() override;
};

// How many times the operator tree looked a property up by its name (for
// diagnostics and tests).
uint64_t PropertyNameLookups();

} // namespace kuv
