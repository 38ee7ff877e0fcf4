// Elements, entities and owner lists: the tree every object of the system lives in.
#pragma once

#include "model/element_ref.h"
#include "model/extent_changes.h"
#include "model/object.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TElement;
class TEntity;
class TNelpaMessage;
class TValueReader;
class TValueWriter;

// Entries taken out of element lists or overwritten on this thread (by Put,
// Delete, Remove, Exchange, Clear and Release): a load that finds the count
// unmoved knows that every child it added is listed still.
namespace detail {
inline thread_local uint64_t listRemovals = 0;
}
inline void NoteListRemoval() { ++detail::listRemovals; }
inline uint64_t ListRemovals() { return detail::listRemovals; }

// Changes of element lists on any thread: entries added, inserted, taken
// out, overwritten or exchanged, lists cleared or released. What is worked
// out from lists alone (where a vertex of a chain of lines lies) holds while
// the count is unmoved; moving coordinates and extents do not move it.
// Relaxed, as the count of extent changes.
inline std::atomic<uint64_t> gListChanges{0};
inline void NoteListChange() {
  gListChanges.store(gListChanges.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
inline uint64_t ListChanges() { return gListChanges.load(std::memory_order_relaxed); }

// An ordered list of element references, created on first use. It holds
// references only and frees nothing. "No list" (nothing allocated) and "an
// empty list" are told apart, as the child-list rules need; an empty list
// allocates nothing either. Index errors raise EListError.
class TSuperList {
public:
  TSuperList() = default;
  TSuperList(const TSuperList&) = delete;
  TSuperList& operator=(const TSuperList&) = delete;
  ~TSuperList() { Release(); }

  bool Exists() const { return FBlock != nullptr; }
  void Create() { // makes an empty list when there is none
    if (!FBlock) FBlock = &emptyBlock;
  }
  // Back to "no list". Inline for a list without a block of its own (most
  // lists a tear-down releases: emptied children, an owner dropped).
  void Release() {
    if (!FBlock) return; // a list that never existed loses no entry
    NoteListRemoval();
    NoteExtentChange();
    NoteListChange();
    if (FBlock != &emptyBlock) releaseBlock();
    FBlock = nullptr;
  }
  int Count() const { return FBlock ? static_cast<int>(FBlock->count) : 0; }
  TElement* operator[](int index) const { return FBlock->items[index]; }
  TElement* Get(int index) const;         // checked
  void Put(int index, TElement* element); // checked
  void Add(TElement* element) {           // inline: vertices are added by the million
    NoteExtentChange();
    NoteListChange();
    if (!FBlock || FBlock->count == FBlock->capacity) grow();
    FBlock->items[FBlock->count++] = element;
  }
  // Appends the entries as they are, nils included.
  void Append(TElement* const* elements, size_t count);
  // Makes room for count entries in all, so that adding up to them moves
  // nothing (makes a list when there is none).
  void Reserve(uint32_t count);
  void Insert(int index, TElement* element); // checked: 0..Count
  void Delete(int index);                    // checked
  bool Remove(TElement* element);            // the first entry holding it
  int IndexOf(const TElement* element) const;
  void Exchange(int a, int b); // checked
  // Empties an existing list.
  void Clear() {
    NoteListRemoval();
    NoteExtentChange();
    NoteListChange();
    if (FBlock && FBlock != &emptyBlock) clearBlock();
  }
  TElement* const* begin() const { return FBlock ? FBlock->items : nullptr; }
  TElement* const* end() const { return FBlock ? FBlock->items + FBlock->count : nullptr; }

private:
  friend class TOwnerList; // keeps a single entry in place of the block
  struct Block {
    uint32_t count;
    uint32_t capacity;
    TElement* items[1];
  };
  static Block emptyBlock;
  // A block of a pooled capacity for a list that had none, holding nothing.
  template <uint32_t Capacity> static Block* freshBlock();
  void grow();
  void growTo(uint32_t capacity);
  void releaseBlock(); // frees the block; Release then forgets it
  void clearBlock();   // frees the block for the empty one
  [[noreturn]] static void indexError(int index);
  Block* FBlock = nullptr;
};

// The owners of an element, listed as a TSuperList lists them. Most elements
// have exactly one owner: that one is kept in place of the list's block (a
// free then reads no block for it); a second one, or a nil owner, moves the
// owners to a block of their own, and they come back in place once one owner
// is left (a feature its layer let go of, a line the areas around it freed).
class TOwnerList {
public:
  TOwnerList() = default;
  TOwnerList(const TOwnerList&) = delete;
  TOwnerList& operator=(const TOwnerList&) = delete;
  ~TOwnerList() { Release(); }

  bool Exists() const { return single() || FList.Exists(); }
  int Count() const { return single() ? 1 : FList.Count(); }
  TElement* operator[](int index) const { return single() ? only() : FList[index]; }
  void Add(TElement* element);
  void Insert(int index, TElement* element); // checked: 0..Count
  void Delete(int index);                    // checked
  // The first entry holding it. One owner left alone in the block is kept in
  // place again, unless `gatherOne` is false: the block is then kept for the
  // owners likely to come back (a quad tree made anew lists its entries again).
  bool Remove(TElement* element, bool gatherOne = true) {
    if (!single()) return removeFromBlock(element, gatherOne);
    // The one owner kept in place (inline: most frees drop that one).
    NoteListRemoval();
    NoteExtentChange();
    if (only() != element) return false;
    FList.FBlock = &TSuperList::emptyBlock;
    return true;
  }
  int IndexOf(const TElement* element) const {
    return single() ? (only() == element ? 0 : -1) : FList.IndexOf(element);
  }
  // Takes out, in one pass, every entry for which `drop` holds; the others
  // keep their order, as taking those out one by one with Remove leaves
  // them, and the block is kept as `gatherOne` false keeps it. Answers how
  // many went.
  template <class Drop> int RemoveEach(Drop drop) {
    NoteListRemoval();
    NoteExtentChange();
    if (single()) {
      if (!drop(only())) return 0;
      FList.FBlock = &TSuperList::emptyBlock;
      return 1;
    }
    TSuperList::Block* block = FList.FBlock;
    const uint32_t count = block ? block->count : 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
      if (TElement* owner = block->items[i]; !drop(owner)) block->items[kept++] = owner;
    if (kept != count) block->count = kept; // (never the shared empty block)
    return static_cast<int>(count - kept);
  }
  void Clear() { // empties an existing list
    if (single()) FList.FBlock = &TSuperList::emptyBlock;
    FList.Clear();
  }
  // Back to "no list"; the one owner kept in place goes with it.
  void Release() {
    if (single()) FList.FBlock = &TSuperList::emptyBlock;
    FList.Release();
  }

  class Iterator {
  public:
    Iterator(const TOwnerList* list, int index) : FList(list), FIndex(index) {}
    TElement* operator*() const { return (*FList)[FIndex]; }
    Iterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return FIndex != other.FIndex; }

  private:
    const TOwnerList* FList;
    int FIndex;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, Count()}; }

  // Asks for the memory the owners are read from: the list's block, or
  // nothing more when the one owner is kept in place.
  void Prefetch() const {
    if (!single()) __builtin_prefetch(FList.FBlock);
  }

private:
  static constexpr uintptr_t kSingle = 1;
  bool single() const { return reinterpret_cast<uintptr_t>(FList.FBlock) & kSingle; }
  TElement* only() const {
    return reinterpret_cast<TElement*>(reinterpret_cast<uintptr_t>(FList.FBlock) & ~kSingle);
  }
  // The one owner, moved into a block of the list's own.
  void spread();
  // The owner left alone in the block (not nil), kept in place again.
  void gather();
  // Remove for owners kept in a block.
  bool removeFromBlock(TElement* element, bool gatherOne);
  TSuperList FList;
};

static_assert(sizeof(TOwnerList) == sizeof(void*), "an owner list is one word");

// The root of every element. Created by its class's constructor with ID -1;
// lives as long as an entity holds it (see TEntity) or until a holder deletes
// it (DestroyElement); its destructor detaches it from every owner that still
// lists it and drops its handle, so no reference outlives it (element_ref.h).
class TElement : public TPersistent {
  KUV_CLASS(TElement)
public:
  TElement() = default;
  ~TElement() override;
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;

  int32_t GetID() const { return FID; }
  void SetID(int32_t id) { FID = id; }

  // The element's handle (assigned on first use): how it travels as text.
  uint64_t Handle() const;
  // The handles of several elements at once (nil entries give 0).
  static void Handles(TElement* const* elements, uint64_t* handles, size_t count);
  // The live element with that handle; nil for 0, for unknown or stale
  // handles and for objects that are no element.
  static TElement* FromHandle(uint64_t handle);

  virtual int32_t GetSize();
  virtual int32_t GetWholeSize();
  virtual int32_t StampAndSize();
  virtual std::string GetName() const;
  virtual void SetName(const std::string& name);
  virtual TEntity* GetOwnerEntity(int index);
  virtual void PutOwner(int index, TEntity* entity);
  virtual int32_t GetOwnersCount() const;
  virtual bool StoreName() const;
  // The element's record in the old stream format ("TPF0"). Save writes it
  // whole, the class name first; Load reads what follows the class name
  // into an element that the reader has created, taking children and
  // references from `index`, the elements read so far. A class that extends
  // the record reads exactly what it writes; a malformed record raises.
  virtual void Load(TValueReader& reader, TEntity* index);
  virtual void Save(TValueWriter& writer);
  virtual bool NoElements() const;
  virtual TElement* CreateEnvelope();
  virtual void HandleMessage(TNelpaMessage*& message, bool& handled);
  // Offers the message to the owners in order until one handles it; always
  // reports handled. A failing owner is reported by the message number.
  virtual void OwnersHandleMessage(TNelpaMessage*& message, bool& handled);
  virtual void SendMsg(int32_t number, TElement* receiver, TElement* data, bool killData);
  virtual void PostMsg(int32_t number, TElement* receiver, TElement* data, bool killData);
  virtual void SendMsgToOwners(int32_t number, TElement* data, bool killData);
  virtual void PostMsgToOwners(int32_t number, TElement* data, bool killData);
  // A text message from this element; a nil receiver means the main tool.
  void PostTextMsg(int32_t number, const std::string& text, TElement* receiver);
  void PostTextMsgToOwners(int32_t number, const std::string& text);
  virtual void OnTimer();
  virtual void AddOwner(TEntity* entity);
  virtual void RemoveOwner(TEntity* entity);
  virtual bool IsMyOwner(const TEntity* entity) const;
  virtual bool NoOwners() const;
  virtual TEntity* FindOwnerClass(const TClass* cls);
  virtual TEntity* FindOwnerName(const std::string& name);
  virtual TElement* FindClassInOwners(const TClass* cls);
  virtual TElement* FindClassWithOwnerInOwners(const TClass* cls, const TEntity* owner);
  virtual TElement* FindFirstClassWithOwnerInOwners(const TClass* cls, const TEntity* owner);
  virtual bool IsPossibleToFree();
  virtual void ResetID();
  virtual void ResetIDs();
  virtual bool HasPropertyByName(std::string_view name) const;
  virtual std::string GetPropertyStringByName(std::string_view name);
  virtual void SetPropertyStringByName(std::string_view name, const std::string& value);
  virtual int32_t GetPropertyLongIntByName(std::string_view name);
  virtual void SetPropertyLongIntByName(std::string_view name, int32_t value);
  virtual int64_t GetPropertyIntByName(std::string_view name);
  virtual void SetPropertyIntByName(std::string_view name, int64_t value);
  virtual bool GetPropertyBooleanByName(std::string_view name);
  virtual void SetPropertyBooleanByName(std::string_view name, bool value);
  // Element paths (model/element_paths.h): the value of the last property as
  // text, the values as lines, or the object the whole path reaches (nil
  // when it is no element). Path errors raise ENelpa.
  virtual std::string ExecuteCommandLine(std::string_view path);
  virtual std::vector<std::string> ExecuteCommandLineToList(std::string_view path);
  virtual TElement* ExecuteCommandLineToElement(std::string_view path);

  template <class T> T* FindOwner() { return static_cast<T*>(FindOwnerClass(&T::StaticClass())); }

  // A reference inside an old-format record: the element's ID, -1 for nil.
  // Read back, a negative number is nil and any other the element at that
  // position of `index`; a position not read yet raises EListError.
  static TElement* LoadElement(TValueReader& reader, TEntity* index);
  static void SaveElement(const TElement* element, TValueWriter& writer);

  std::string Get_ClassName() const { return ClassName(); }

  // Flag bits kept in the element. Ours: flagHasHandle, flagRetired,
  // flagWatched (made by a load: the destructor tells the thread's
  // TElementWatch, when one is on; the flag stays after the load) and
  // flagOwnerEntity (set by TOwnerEntity's constructor, so that freeing
  // finds an owner entity's lists without asking for its class), and the
  // holds of a plain element without an owner list: flagHeld while an
  // entity holds it, flagHeldMore while more than one does (their number is
  // kept aside), so that the last of them frees it and the others only let
  // go. The geometry keeps bits 1, 2, 8 to 10 and 18 to 31 (see the static
  // checks at its flags).
  enum : uint32_t {
    flagHasHandle = 1u,
    flagRetired = 1u << 3,
    flagOwnerEntity = 1u << 4,
    flagHeld = 1u << 5,
    flagWatched = 1u << 6,
    flagHeldMore = 1u << 7
  };
  static constexpr uint32_t ModelFlags =
      flagHasHandle | flagRetired | flagOwnerEntity | flagHeld | flagWatched | flagHeldMore;
  uint32_t Flags() const { return FFlags; }
  void SetFlag(uint32_t flag, bool on) const {
    if (on)
      FFlags |= flag;
    else
      FFlags &= ~flag;
  }

protected:
  // Told once, when the element takes its handle (Handle or Handles): a
  // class whose holders keep facts about it that a handle changes mends
  // them here.
  virtual void HandleTaken() const {}

  int32_t FID = -1;
  mutable uint32_t FFlags = 0;
};

static_assert(sizeof(TElement) <= 16, "an element adds at most 8 bytes to the vtable pointer");

// Drops the element's handle as its destruction would (and counts it in
// HandledElementsFreed), while the element lives on: every reference to it
// reads nil from now on. Nothing when it has no handle.
void DropElementHandle(const TElement* element);

// Told, on the thread that destroys it, when an element with flagWatched set
// is destroyed. The element store's readers watch what a load makes this
// way: code that a load runs (a setter, an AddElement) may free an element
// of the load while the load still knows it. Elements of earlier loads keep
// the flag, so a watch is also told of elements that are not its own.
class TElementWatch {
public:
  virtual void ElementDestroyed(TElement* element) = 0;

protected:
  ~TElementWatch() = default;
};

// Installs the watch of this thread and answers the one it replaces (the
// new watch passes on what is not its own, and puts it back when it ends).
TElementWatch* SetElementWatch(TElementWatch* watch);
// Whether a watch is on for the thread: only then does destroying a
// watched element do more than destroying another.
bool ElementWatchOn();

// Marks the element as being destroyed: from now on it is not found through
// its handle, so every reference to it reads nil, while it keeps its handle's
// number until its destruction ends (a message it sends from its destructor
// still names it as before). DestroyElement does it first thing, so do the
// destructors of entities and tools, whose work may deliver messages.
void RetireElement(const TElement* element);

// Frees the element (nil does nothing); every freeing of the owner rules
// goes through here. It is retired first, so no reference reaches it while
// it is torn down. Freeing takes no C++ stack in proportion to the
// depth of the tree: while a tear-down is under way on this thread, an
// element to free is queued and freed by the outermost call, after the
// destructor that queued it has ended, depth first and in the order the
// elements were queued. So every element's destructor starts before its
// children's, the children of an entity go from the last to the first, and a
// child's subtree is gone before its elder sibling's destructor starts; a
// queued element has been detached from its owners already.
void DestroyElement(TElement* element);

// Visit markers: process-wide stamps for tree walks that visit shared
// children once. Markers lie in -31999..0 and differ from the previous one.
int32_t NewVisitMarker();
int32_t CurrentVisitMarker();

// An element with a stored name.
class TNameElement : public TElement {
  KUV_CLASS(TNameElement)
public:
  int32_t GetSize() override;
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  bool StoreName() const override;
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  std::string FName;
};

// An element that keeps the list of entities that hold it; destroying it
// removes it from each of them, last owner first.
class TOwnerElement : public TNameElement {
  KUV_CLASS(TOwnerElement)
public:
  ~TOwnerElement() override;
  TEntity* GetOwnerEntity(int index) override;
  void PutOwner(int index, TEntity* entity) override;
  int32_t GetOwnersCount() const override;
  void AddOwner(TEntity* entity) override;
  void RemoveOwner(TEntity* entity) override;
  bool IsMyOwner(const TEntity* entity) const override;
  bool NoOwners() const override;
  TEntity* FindOwnerClass(const TClass* cls) override;
  TEntity* FindOwnerName(const std::string& name) override;

  // Takes the element out of every entity that lists it, last owner first,
  // as destroying it does.
  void RemoveFromOwners();

protected:
  TOwnerList FOwners;
};

// An entity: an element with an ordered list of children. Adding a child
// makes the entity one of the child's owners (once per time it was added).
// Removing a child never frees it; freeing frees it only when it has no other
// owner or every owner consents (CanFreeElement), and otherwise only detaches
// it. Destroying an entity frees its children under the same rule.
class TEntity : public TElement {
  KUV_CLASS(TEntity)
public:
  ~TEntity() override;

  int32_t StampAndSize() override;
  // The record lists the children by ID; a child not read yet fails the load.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;
  bool NoElements() const override;
  TElement* CreateEnvelope() override;
  void OnTimer() override;
  void ResetIDs() override;

  virtual int32_t GetCount();
  virtual int32_t GetLastIndex();
  virtual TElement* Get(int index);
  virtual void Put(int index, TElement* element);
  virtual int IndexOf(const TElement* element) const;
  virtual void FreeAll();
  virtual TElement* CreateElement(const std::string& className, const std::string& name);
  virtual void AddElement(TElement* element);
  // Makes room for count children in all, so that adding them moves nothing.
  void ReserveElements(int count) {
    if (count > 0) FElements.Reserve(static_cast<uint32_t>(count));
  }
  virtual void InsertElement(int index, TElement* element);
  virtual void RemoveElement(TElement* element);
  virtual void RemoveElementIndex(int index);
  virtual void FreeElement(TElement* element);
  virtual void FreeElementIndex(int index);
  virtual TElement* FindElementClass(const TClass* cls);
  virtual TElement* FindElementName(const std::string& name);
  virtual TElement* FindElementByProperty(std::string_view propertyName, const std::string& value);
  virtual TElement* FindElementByProperty(const std::string& value);
  virtual bool CanFreeElement(TElement* element);

  // Children without bookkeeping.
  int Count() const { return FElements.Count(); }
  TElement* At(int index) const { return FElements[index]; } // unchecked, for loops
  const TSuperList& Elements() const { return FElements; }

  void Clear();
  void HardFreeAll();
  void FastFreeAll();
  void ExchangeElements(TElement* a, TElement* b);
  void ExchangeElementsIndex(int a, int b);
  void GetElements(TEntity* source, int first, int last);
  int GetClassCount(const TClass* cls) const;
  TElement* FindOrCreateElementName(const TClass* cls, const std::string& name);
  void ExchangeFieldElement(TElement*& field, TElement* element);
  template <class T> void ExchangeFieldElement(TElementRef<T>& field, T* element) {
    TElement* present = field;
    ExchangeFieldElement(present, element);
    field = static_cast<T*>(present);
  }
  TElement* GetElement(const std::string& name);
  void SetElement(const std::string& name, TElement* element);
  int32_t GetWholeCount();
  // Inserts by ordinal, case-sensitive name order (see CreateSubEntity).
  void AddSortedByName(TElement* element);

  template <class T> T* FindElement() {
    return static_cast<T*>(FindElementClass(&T::StaticClass()));
  }

  // Command properties.
  void SetNextElement(TElement* e) { AddElement(e); }
  void SetElementToFree(TElement* e) { FreeElement(e); }
  void SetElementToRemove(TElement* e) { RemoveElement(e); }
  void SetAddAllFrom(TElement* e);
  void SetAddAllFromRev(TElement* e);

protected:
  // Frees one child under the ownership rules (shared by FreeElement and
  // FreeElementIndex): the entry at index is removed first.
  void freeEntry(int index, TElement* element);
  // The FreeAll walk; hard frees every child without asking.
  void freeChildren(bool hard);

  TSuperList FElements;
};

// The alias table of an entity: its children are TAliasElements.
class TAliases : public TEntity {
  KUV_CLASS(TAliases)
public:
  TElement* GetAlias(const std::string& name);
  void SetAlias(const std::string& name, TElement* element);
};

// A named reference to an element; the alias of a freed element reads nil.
class TAliasElement : public TOwnerElement {
  KUV_CLASS(TAliasElement)
public:
  TElement* GetElement() const { return FElement; }
  void SetElement(TElement* element) { FElement = element; }

private:
  TElementRef<TElement> FElement;
};

// A scratch list: holds children without becoming their owner. Empty it
// (Clear or ClearIt) before freeing it; children still held are then freed
// by FreeAll when they have at most one owner.
class TQuickEntity : public TEntity {
  KUV_CLASS(TQuickEntity)
public:
  void AddElement(TElement* element) override;
  // Appends a load's elements by position as they are, nils included.
  void AppendLoaded(TElement* const* elements, size_t count) { FElements.Append(elements, count); }
  void InsertElement(int index, TElement* element) override;
  void SetClearIt(bool value) {
    if (value) Clear();
  }
};

// A view over other elements with one owner of its own (the last entity
// that added it, kept until another adds it, nil once that one is freed);
// messages to it go to that owner.
class TEnvelopeEntity : public TEntity {
  KUV_CLASS(TEnvelopeEntity)
public:
  void AddOwner(TEntity* entity) override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  TEntity* FindOwnerClass(const TClass* cls) override;
  TElement* FindClassInOwners(const TClass* cls) override;
  TElement* FindClassWithOwnerInOwners(const TClass* cls, const TEntity* owner) override;
  TElement* FindFirstClassWithOwnerInOwners(const TClass* cls, const TEntity* owner) override;
  TEntity* Owner() const { return FOwner; }

private:
  TElementRef<TEntity> FOwner;
};

// An entity with a stored name.
class TNameEntity : public TEntity {
  KUV_CLASS(TNameEntity)
public:
  int32_t GetSize() override;
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  bool StoreName() const override;
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

protected:
  std::string FName;
};

// A named entity that keeps its owners; destroying it removes it from each.
class TOwnerEntity : public TNameEntity {
  KUV_CLASS(TOwnerEntity)
public:
  TOwnerEntity() { FFlags |= flagOwnerEntity; }
  ~TOwnerEntity() override;
  TEntity* GetOwnerEntity(int index) override;
  void PutOwner(int index, TEntity* entity) override;
  // Inline: a layer or a register freeing its children asks every one of
  // them, most of them owner entities.
  int32_t GetOwnersCount() const final { return FOwners.Count(); }
  bool IsPossibleToFree() override {
    return FOwners.Count() <= 1 || TNameEntity::IsPossibleToFree();
  }
  // Dropping owners is final, and inline: code that holds an owner entity
  // (flagOwnerEntity) drops owners without a virtual call, as trees do by the
  // million. Adding one stays open: a subclass may act on being listed.
  void AddOwner(TEntity* entity) override { FOwners.Add(entity); }
  void RemoveOwner(TEntity* entity) final {
    if (FOwners.Exists()) FOwners.Remove(entity);
  }
  // As RemoveOwner, keeping the owner list's block (see TOwnerList::Remove).
  void RemoveOwnerKeepingRoom(TEntity* entity) {
    if (FOwners.Exists()) FOwners.Remove(entity, false);
  }
  // Drops, in one pass, every owner for which `drop` holds, keeping the
  // owner list's block (see TOwnerList::RemoveEach); answers how many went.
  template <class Drop> int RemoveOwnersKeepingRoom(Drop drop) {
    return FOwners.Exists() ? FOwners.RemoveEach(drop) : 0;
  }
  bool IsMyOwner(const TEntity* entity) const override;
  bool NoOwners() const final { return FOwners.Count() == 0; }
  TEntity* FindOwnerClass(const TClass* cls) override;
  TEntity* FindOwnerName(const std::string& name) override;

  // The child of that name (of any class), else a new element of the class
  // inserted in name order; an empty name becomes "no name".
  TElement* CreateSubEntity(const TClass* cls, const std::string& name);

  // Takes the entity out of every entity that lists it, last owner first, as
  // destroying it does (with its messages for owners that are no entities).
  void RemoveFromOwners();
  // Asks the owner list into the cache, for passes that add or drop an owner
  // of many entities in turn (the entity itself should be in the cache).
  void PrefetchOwners() const { FOwners.Prefetch(); }
  const TOwnerList& Owners() const { return FOwners; }

protected:
  TOwnerList FOwners;
};

// An owner entity with a text value.
class TStringEntity : public TOwnerEntity {
  KUV_CLASS(TStringEntity)
public:
  const std::string& GetValue() const { return FValue; }
  void SetValue(const std::string& value) { FValue = value; }

private:
  std::string FValue;
};

// The end-of-stream marker of the element store.
class TYouShallNotPass : public TElement {
  KUV_CLASS(TYouShallNotPass)
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterElementsClasses();

} // namespace kuv
