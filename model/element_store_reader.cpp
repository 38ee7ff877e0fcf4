// The reader of element files: class records matched against the running
// classes, element records, nested reference lists, and what is freed after.
#include "model/element_store.h"

#include "model/class_registry.h"
#include "model/element_store_layout.h"
#include "model/loading_scope.h"
#include "model/string_utils.h"
#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace kuv {

using namespace store;

namespace {

std::string unitText(uint32_t unit) {
  std::string text;
  Utf8Append(text, unit >= 0xD800 && unit <= 0xDFFF ? kReplacementCharacter : char32_t(unit));
  return text;
}

// Sets an ordinal value, refusing an enumeration ordinal that names no member.
void setOrdinal(TElement* element, const TPropInfo& info, int64_t value) {
  if (info.Kind == tkEnumeration && info.EnumNames &&
      (value < 0 || value >= static_cast<int64_t>(info.EnumNames->size())))
    throw EConvertError("ordinal " + std::to_string(value) + " out of range");
  if (info.Kind == tkChar) value &= 0xFF;
  if (info.Kind == tkWChar) value &= 0xFFFF;
  info.SetOrd(element, value);
}

} // namespace

class TStoreLoading {
public:
  TStoreLoading(TElementStoreReader& owner, TValueReader& reader, TStoreReport& report)
      : O(owner), In(reader), R(report) {}

  TElement* Run();
  void FreeAll();

private:
  enum class TMode : uint8_t { Skip, Apply, Convert };
  struct TPropEntry {
    int S = 0; // stored kind (2 read as 9)
    int Running = 0;
    const TPropInfo* Info = nullptr;
    TMode Mode = TMode::Skip;
    bool Keep = false; // an unknown class keeps the value
    // A property of a known class that lacks a getter or a setter: a value
    // the file holds for it is dropped and told.
    bool Unsettable = false;
    std::string Name;
  };
  struct TClassEntry {
    const TClass* Class = nullptr; // nil: unknown
    std::string Name;
    std::shared_ptr<TStoredClass> Stored;
    std::vector<TPropEntry> Props;
  };
  struct TFixup {
    int32_t Element, Target;
    int32_t ClassIndex, Position;
    int32_t Kept; // index into the unknown entity's kept values, -1 none
  };
  // What is being read, innermost last: lists of records (the outer list,
  // and the nested lists that give references their values) and the element
  // records inside them. A record waits while the nested list of one of its
  // references is read; the C++ stack stays flat however deep files nest.
  struct TFrame {
    bool List = false;
    int Depth = 0; // the nesting of the list (of a record: of its list); 0 is the outer list
    // an element record
    TElement* Element = nullptr;
    int32_t ClassIndex = -1;
    int32_t Self = -1;      // the element's position
    int32_t Waiting = -1;   // the property whose nested list is being read
    int32_t SavedLast = -1; // the last record read before that list
  };

  void readLists();
  // Reads the records that follow straight from the window while they have
  // the common shape (a known class, only floats set through their setters,
  // no children: every vertex); false when it read none.
  bool readPlainRecords(int depth);
  // A plain record's values: as many as the longest record, with a 4-byte
  // index, that its bytes below hold.
  static constexpr int kMaxPlainValues = 4;
  // The bytes of the last plain record read: the next records of its class,
  // index size and properties differ from it only in their index and values,
  // and are recognised by comparing their other bytes 16 at a time.
  struct TPlainShape {
    static constexpr size_t kBytes = 64; // the longest plain record fits
    using TBlock = uint64_t __attribute__((vector_size(16)));
    TBlock Bytes[4] = {}, Mask[4] = {};
    bool Known = false;
    size_t Length = 0;
    unsigned Number = 0;
    int Count = 0;
    uint8_t Positions[kMaxPlainValues] = {};
    uint8_t Offsets[kMaxPlainValues] = {}; // of the values' ten bytes
    void (*Setters[kMaxPlainValues])(TObject*, double) = {};
    // p: at least kBytes readable.
    bool Matches(const char* p) const {
      TBlock a, b, c, d;
      std::memcpy(&a, p, 16);
      std::memcpy(&b, p + 16, 16);
      std::memcpy(&c, p + 32, 16);
      std::memcpy(&d, p + 48, 16);
      const TBlock differ = ((a & Mask[0]) ^ Bytes[0]) | ((b & Mask[1]) ^ Bytes[1]) |
                            ((c & Mask[2]) ^ Bytes[2]) | ((d & Mask[3]) ^ Bytes[3]);
      return Known && (differ[0] | differ[1]) == 0;
    }
    void Learn(const char* p, size_t length, unsigned number, size_t indexSize, int count,
               const uint8_t* positions);
  };
  TPlainShape FShape;
  // Reads the records of the list on top of the stack until it ends or one
  // of them waits for a nested list.
  void listStep();
  // Goes on with the record on top of the stack.
  void recordStep();
  // Reads the rest of a record; false when it went to wait on the stack for
  // a nested list (onStack: it is there already).
  bool readRest(TFrame& record, bool onStack);
  void closeReference();
  void loadClass();
  void addClassProperty(TClassEntry& entry, TNelpaClass* table, const std::string& name, int kind);
  TElement* newElement(int32_t number, size_t at, int32_t& classIndex);
  // A new element of the class entry, added to the load; nil when the
  // class makes none.
  [[gnu::always_inline]] TElement* createElement(const TClassEntry& entry) {
    if (!entry.Class) return createUnknown(entry);
    TObject* object = entry.Class->CreateInstance();
    if (!object) return nullptr;
    auto* e = static_cast<TElement*>(object);
    append(e);
    return e;
  }
  [[gnu::noinline]] TElement* createUnknown(const TClassEntry& entry);
  // Reads the value of the property at position of the record; true when it
  // opened a nested list (the record then waits for it on the stack, below
  // the list; onStack: it is there already).
  bool readValue(TFrame& record, int32_t position, bool onStack);
  // Takes a reference read for the property at position of the record.
  void setReference(const TFrame& record, int32_t position, TElement* target, int32_t targetIndex);
  int32_t keep(const TFrame& record, int32_t position, TStoredValue value);
  void applyObject(const TClassEntry& entry, const TPropEntry& p, TElement* e, TElement* target,
                   int32_t targetIndex);
  void setFailed(const TClassEntry& entry, const TPropEntry& p) {
    R.Text("Loader Property Set Error: " + entry.Name + " " + p.Name);
  }
  // Offers a reference to the hooks; true when they dealt with it (or failed trying).
  bool takenByHooks(const TClassEntry& entry, const TPropEntry& p, TElement* e, TElement* target) {
    if (!O.Hooks) return false;
    syncContainer();
    try {
      return O.Hooks->SetProperty(e, p.Name, target);
    } catch (...) {
      setFailed(entry, p);
      return true;
    }
  }
  // The child list of the record at self, after its flag.
  void loadElements(int32_t self);
  // Adds the children that follow in the window while they need no report;
  // entity becomes nil when adding freed it. first: the list starts here (a
  // short one that the window holds whole gets its room at once).
  void addPlainChildren(TEntity*& entity, int32_t self, bool first);
  // Whether some element of the load may be held by nothing (see Run);
  // quiet: no list lost an entry and no element of the load died.
  bool anyUnheld(const TElement* output, int32_t outputIndex, bool quiet);
  // Notes where the load put a child it added to the entity at self.
  void placed(int32_t index, int32_t self, TEntity* entity, TElement* child, bool before) {
    const int last = entity->Count() - 1;
    const int32_t slot = last >= 0 && entity->At(last) == child ? last : -1;
    if (!before && slot >= 0) {
      ++FPlaced;
      FMarks[static_cast<size_t>(index)] |= kPlaced;
    }
    // Children added one after another to the same entity (a line's
    // vertices) extend one run.
    TRun& run = FRuns.back();
    if (run.Entity == self && run.First + run.Count == index &&
        (slot < 0 ? run.Slot < 0 : run.Slot >= 0 && run.Slot + run.Count == slot))
      ++run.Count;
    else
      newRun(self, index, slot);
  }
  [[gnu::noinline]] void newRun(int32_t self, int32_t index, int32_t slot) {
    FRuns.push_back({self, index, slot, 1});
  }
  // The position of a stream read through 4096-byte buffers that is a new
  // multiple of 200: every 102,400 bytes.
  void updateGauge() {
    if (In.Position() >= FLastGauge + kGaugeStep) reportGauge();
  }
  void reportGauge();
  void resolveFixups();
  int32_t count() const { return static_cast<int32_t>(FElements.size()); }
  [[gnu::always_inline]] void append(TElement* e) {
    FElements.push_back(e);
    FMarks.push_back(0);
    TLoadWatch::Watch(e);
  }
  // Brings the scratch list up to the elements made so far. It is brought
  // up before anything outside the load may look at it: the progress, the
  // messages it pumps and the hooks.
  void syncContainer() {
    O.FContainer->AppendLoaded(FElements.data() + FSynced, FElements.size() - FSynced);
    FSynced = FElements.size();
  }
  // The element at the position, nil when code run by the load freed it.
  TElement* elementAt(int32_t position) const { return FElements[static_cast<size_t>(position)]; }

  TElementStoreReader& O;
  TValueReader& In;
  TStoreReport& R;
  std::vector<TClassEntry> FClasses;
  // By class number (tag 2): bit 63 for a known class, and bit p for each
  // position p below kPlainPositions that holds a float set by its setter.
  static constexpr unsigned kPlainPositions = 63;
  std::array<uint64_t, 128> FPlainFloats{};
  std::vector<TElement*> FElements; // the container's elements, for quick access
  size_t FSynced = 0;               // of them in the container
  size_t FPlaced = 0;               // of them placed in a child list at their first entity
  uint64_t FRemovalsBefore = ListRemovals();
  TLoadWatch FWatch{FElements, O.FContainer};
  std::vector<uint8_t> FMarks; // kLoad... bits (and kPlaced) by position
  // Placed at the end of its entity's list when first added as a child.
  static constexpr uint8_t kPlaced = 0x80;
  std::vector<TFixup> FFixups;
  // Where the load put its children: the elements First... (Count of them)
  // added to the entity at Entity, at Slot... of its list (-1: not at the
  // end of the list when added).
  struct TRun {
    int32_t Entity, First, Slot, Count;
  };
  std::vector<TRun> FRuns{{-1, -1, -1, 0}}; // an empty run first, which nothing extends
  std::vector<TFrame> FStack;
  int32_t FLastIndex = -1;
  int32_t FTopLast = -1, FTopBefore = -1; // the last two records of the outer list
  static constexpr size_t kGaugeStep = 102400;
  size_t FLastGauge = 0;
};

TElement* TStoreLoading::Run() {
  R.StartProgress("Načítání modelu ze souboru " + In.FileName(), static_cast<int64_t>(In.Size()));
  R.PumpMessages();
  // Room for as many elements as the file holds when its records are
  // vertices, the smallest common record (34 bytes or more): the lists
  // then never move while they grow. A file of a few large values asks
  // for no more than 16 Mi of them.
  const size_t expected = std::min(In.Size() / 34, size_t{1} << 24);
  FElements.reserve(expected);
  FMarks.reserve(expected);
  O.FContainer->ReserveElements(static_cast<int>(
      std::min<size_t>(O.FContainer->Count() + expected, std::numeric_limits<int>::max())));
  In.ReadString();
  In.ReadString();
  In.ReadString();
  readLists();
  syncContainer();
  resolveFixups();
  const bool quiet = ListRemovals() == FRemovalsBefore && FWatch.Deaths() == 0;
  // The load runs no element code from here on but the caller's entity's.
  FWatch.End();
  // The root is the last element of the outer list, the end marker aside.
  // (Elements nested in the root's own record come after it in the file.)
  TElement* output = nullptr;
  int32_t outputIndex = -1;
  if (FTopLast >= 0 && elementAt(FTopLast)) {
    TElement* last = elementAt(FTopLast);
    if (As<TYouShallNotPass>(last)) {
      output = FTopBefore >= 0 ? elementAt(FTopBefore) : nullptr;
      outputIndex = FTopBefore;
      if (static_cast<size_t>(FTopLast) + 1 == FElements.size() && !FMarks.back() &&
          last->NoOwners()) {
        O.FContainer->RemoveElementIndex(O.FContainer->Count() - 1);
        FElements.pop_back();
        FMarks.pop_back();
        delete last;
      }
    } else {
      output = last;
      outputIndex = FTopLast;
    }
  }
  if (O.ContainerEntity) {
    for (TElement* e : FElements)
      if (e) O.ContainerEntity->AddElement(e);
  } else if (anyUnheld(output, outputIndex, quiet)) {
    FreeUnreachableElements(FElements, FMarks, output);
  }
  return output;
}

bool TStoreLoading::anyUnheld(const TElement* output, int32_t outputIndex, bool quiet) {
  // Held are the result, elements with owners, and elements in a child list
  // of the load. A reference the load set proves nothing (the record may
  // have set the property again), nor does adding a child (code run later
  // may have taken it out): an element is taken as listed where the load put
  // it, else the child lists are looked at as they are now.
  const size_t n = FElements.size();
  // When no list lost an entry and nothing died, what the load placed is
  // listed still. Else where the load put them is looked at first: an
  // entity's list is read for many children at once, while an element's
  // owners lie apart. Only the others are asked for owners.
  std::vector<uint8_t> there;
  if (quiet) {
    const bool outputPlaced =
        outputIndex >= 0 && (FMarks[static_cast<size_t>(outputIndex)] & kPlaced);
    if (FPlaced == n || (FPlaced + 1 == n && output && !outputPlaced)) return false;
  } else {
    there.assign(n, 0);
    for (const TRun& run : FRuns) {
      if (run.Count == 0 || run.Slot < 0) continue;
      auto* entity = static_cast<TEntity*>(elementAt(run.Entity));
      if (!entity) continue;
      const int32_t count = std::min(run.Count, entity->Count() - run.Slot);
      for (int32_t k = 0; k < count; ++k)
        if (entity->At(run.Slot + k) == elementAt(run.First + k))
          there[static_cast<size_t>(run.First + k)] = 1;
    }
  }
  bool unsure = false;
  for (size_t i = 0; i < n && !unsure; ++i) {
    TElement* e = FElements[i];
    const bool known = quiet ? (FMarks[i] & kPlaced) != 0 : there[i] != 0;
    if (e && e != output && !known) unsure = e->NoOwners();
  }
  if (!unsure) return false;
  // The lists as they are now, with IDs standing for positions meanwhile.
  std::vector<int32_t> ids(n);
  for (size_t i = 0; i < n; ++i)
    if (TElement* e = FElements[i]) {
      ids[i] = e->GetID();
      e->SetID(static_cast<int32_t>(i));
    }
  std::vector<uint8_t> listed(n, 0), looked(n, 0);
  for (const TRun& run : FRuns) {
    const auto parent = static_cast<size_t>(run.Entity);
    if (run.Count == 0 || looked[parent]) continue;
    looked[parent] = 1;
    auto* entity = static_cast<TEntity*>(FElements[parent]);
    if (!entity) continue;
    for (int k = 0; k < entity->Count(); ++k) {
      TElement* child = entity->At(k);
      int32_t id = child ? child->GetID() : -1;
      if (id >= 0 && static_cast<size_t>(id) < n && FElements[static_cast<size_t>(id)] == child)
        listed[static_cast<size_t>(id)] = 1;
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (TElement* e = FElements[i]) e->SetID(ids[i]);
  for (size_t i = 0; i < n; ++i) {
    TElement* e = FElements[i];
    if (e && !listed[i] && e != output && e->NoOwners()) return true;
  }
  return false;
}

void TStoreLoading::FreeAll() {
  FWatch.End();
  FreeElementsApart(FElements.data(), FElements.size());
  FElements.clear();
}

void TStoreLoading::readLists() {
  In.ReadListBegin();
  TFrame outer;
  outer.List = true;
  FStack.push_back(outer);
  while (!FStack.empty()) {
    try {
      if (FStack.back().List)
        listStep();
      else
        recordStep();
    } catch (const std::exception& error) {
      // The innermost record is abandoned with what was read of it, and its
      // list goes on at the next value. Outside any record the load ends.
      size_t record = FStack.size();
      while (record > 0 && FStack[record - 1].List) --record;
      if (record == 0) throw;
      FStack.resize(record - 1);
      R.Text(std::string("Loader Error: ") + error.what());
      updateGauge();
    }
  }
}

void TStoreLoading::listStep() {
  const int depth = FStack.back().Depth;
  for (;;) {
    if (readPlainRecords(depth)) continue;
    if (In.NextIsListEnd()) {
      In.ReadListEnd();
      FStack.pop_back();
      if (depth > 0) closeReference();
      return;
    }
    size_t at = In.Position();
    int32_t number = In.ReadInteger();
    if (number == -1) {
      loadClass();
      updateGauge();
      continue;
    }
    // A record is read here, off the stack, unless a reference of it opens a
    // nested list: then it goes on the stack to wait. Until then what fails
    // fails the record, here.
    TFrame record;
    record.Depth = depth;
    const size_t stacked = FStack.size();
    try {
      int32_t classIndex = -1;
      record.Element = newElement(number, at, classIndex);
      record.ClassIndex = classIndex;
      record.Self = count() - 1;
      if (depth == 0) {
        FTopBefore = FTopLast;
        FTopLast = record.Self;
      }
      In.ReadInteger(); // the stored index: the position is what counts
      In.ReadListBegin();
      if (!readRest(record, false)) return; // it waits on the stack
    } catch (const std::exception& error) {
      if (FStack.size() > stacked) throw; // it went on the stack: failed there
      R.Text(std::string("Loader Error: ") + error.what());
      updateGauge();
    }
  }
}

void TStoreLoading::TPlainShape::Learn(const char* p, size_t length, unsigned number,
                                       size_t indexSize, int count, const uint8_t* positions) {
  static_assert(sizeof Bytes == kBytes);
  unsigned char bytes[kBytes] = {}, mask[kBytes] = {};
  std::memcpy(bytes, p, length);
  std::memset(mask, 0xFF, length);
  std::memset(mask + 3, 0, indexSize - 1); // the index's value
  for (int i = 0; i < count; ++i) {
    // The ten bytes after value i's position and tag.
    Offsets[i] = static_cast<uint8_t>(2 + indexSize + 1 + 13 * static_cast<size_t>(i) + 3);
    std::memset(mask + Offsets[i], 0, 10);
  }
  for (size_t i = 0; i < kBytes; ++i) bytes[i] &= mask[i];
  std::memcpy(Bytes, bytes, kBytes);
  std::memcpy(Mask, mask, kBytes);
  Known = true;
  Length = length;
  Number = number;
  Count = count;
  std::memcpy(Positions, positions, static_cast<size_t>(count));
}

bool TStoreLoading::readPlainRecords(int depth) {
  constexpr size_t kValueBytes = 13; // position (tag 2) and an extended float (tag 5)
  // The longest record taken here (class number, stored index of tag 4, the
  // values and the list's end, the child flag) fits the shape's bytes, which
  // the window must hold; nearer its end the general path reads the record.
  static_assert(2 + 5 + 1 + kMaxPlainValues * kValueBytes + 1 + 2 <= TPlainShape::kBytes);
  bool any = false;
  for (;;) {
    const std::string_view window = In.Window();
    if (window.size() < TPlainShape::kBytes) return any;
    const char* const start = window.data();
    double values[kMaxPlainValues];
    if (FShape.Matches(start)) {
      // Only the values are left to check.
      for (int i = 0; i < FShape.Count; ++i)
        if (!TValueReader::ExtendedNormal(start + FShape.Offsets[i], values[i])) return any;
    } else {
      // The class number (tag 2; a negative one reads as 128 or more) and the
      // stored index.
      const auto number = static_cast<unsigned char>(start[1]);
      if (start[0] != vaInt8 || number >= FPlainFloats.size()) return any;
      const uint64_t floats = FPlainFloats[number];
      const size_t indexSize = TValueReader::IntegerSize(start[2]);
      if (!floats || indexSize == 0) return any;
      const char* p = start + 2 + indexSize;
      if (*p++ != vaList) return any;
      uint8_t positions[kMaxPlainValues];
      int n = 0;
      while (*p != vaNull) {
        const auto position = static_cast<unsigned char>(p[1]);
        if (n == kMaxPlainValues || p[0] != vaInt8 || position >= kPlainPositions ||
            !((floats >> position) & 1) || p[2] != vaExtended ||
            !TValueReader::ExtendedNormal(p + 3, values[n]))
          return any;
        positions[n++] = position;
        p += kValueBytes;
      }
      // The list's end and the child flag: none.
      if (p[1] != vaInt8 || p[2] != 0) return any;
      p += 3;
      FShape.Learn(start, static_cast<size_t>(p - start), number, indexSize, n, positions);
      for (int i = 0; i < n; ++i)
        FShape.Setters[i] = FClasses[number].Props[positions[i]].Info->SetFloat;
    }
    const TClassEntry& entry = FClasses[FShape.Number];
    TElement* e = createElement(entry);
    if (!e) return any; // the general path reports it
    any = true;
    In.Skip(FShape.Length);
    const int32_t self = count() - 1;
    if (depth == 0) {
      FTopBefore = FTopLast;
      FTopLast = self;
    }
    for (int i = 0; i < FShape.Count; ++i) {
      // A setter may run code that frees the element: the rest is dropped.
      if (!(e = elementAt(self))) break;
      try {
        FShape.Setters[i](e, values[i]);
      } catch (...) {
        setFailed(entry, entry.Props[FShape.Positions[i]]);
      }
    }
    FLastIndex = self;
    updateGauge();
  }
}

void TStoreLoading::recordStep() { readRest(FStack.back(), true); }

bool TStoreLoading::readRest(TFrame& r, bool onStack) {
  while (!In.NextIsListEnd()) {
    size_t at = In.Position();
    int32_t position = In.ReadInteger();
    const TClassEntry& entry = FClasses[static_cast<size_t>(r.ClassIndex)];
    if (position < 0 || position >= static_cast<int32_t>(entry.Props.size()))
      In.FailAt(at, "property position " + std::to_string(position) +
                        " is not in the class record of " + entry.Name);
    const TPropEntry& p = entry.Props[static_cast<size_t>(position)];
    if (p.S == tkFloat && p.Mode == TMode::Apply) {
      // The common value (every vertex has two), set straight through its setter.
      double v = In.ReadFloat();
      if (TElement* e = r.Element = elementAt(r.Self)) {
        try {
          p.Info->SetFloat(e, v);
        } catch (...) {
          setFailed(entry, p);
        }
      }
      continue;
    }
    if (readValue(r, position, onStack)) return false; // r waits for the nested list
  }
  In.ReadListEnd();
  // Most records (vertices) have no children: their flag is taken here.
  if (In.ReadInteger() & 0xFF) loadElements(r.Self);
  FLastIndex = r.Self;
  if (onStack) FStack.pop_back();
  updateGauge();
  return true;
}

void TStoreLoading::closeReference() {
  // The referenced element is the last record of the nested list.
  TFrame& r = FStack.back();
  int32_t targetIndex = FLastIndex;
  FLastIndex = r.SavedLast;
  int32_t position = r.Waiting;
  r.Waiting = -1;
  TElement* target = targetIndex >= 0 ? elementAt(targetIndex) : nullptr;
  if (target) target->SetID(-1);
  setReference(r, position, target, target ? targetIndex : -1);
}

void RemapStoredCharKinds(TStoredClass& record) {
  for (auto& [name, kind] : record.Properties)
    if (kind == tkChar) kind = tkWChar;
}

void TStoreLoading::loadClass() {
  TStoredClass record;
  record.Name = In.ReadString();
  In.ReadInteger(); // the class number: classes are numbered by their order
  In.ReadListBegin();
  while (!In.NextIsListEnd()) {
    std::string property = In.ReadString();
    int kind = In.ReadInteger();
    record.Properties.emplace_back(std::move(property), kind);
  }
  In.ReadListEnd();
  if (O.Hooks)
    O.Hooks->LoadClass(record);
  else
    RemapStoredCharKinds(record);
  const std::string& name = record.Name;
  TClassEntry entry;
  auto* table = new TNelpaClass;
  O.FClassTable->TEntity::AddElement(table);
  const TClass* cls = GetRegisteredClass(name);
  if (cls && cls->IsElementClass()) {
    entry.Class = cls;
    entry.Name = cls->Name();
    table->SetElementClass(cls);
  } else {
    R.Text(name + " - Unknown class !");
    entry.Name = name + " ?";
    entry.Stored = std::make_shared<TStoredClass>();
    entry.Stored->Name = name;
    table->SetElementClass(&TOwnerEntity::StaticClass());
    table->SetName(entry.Name);
  }
  for (const auto& [property, kind] : record.Properties)
    addClassProperty(entry, table, property, kind);
  if (entry.Class && FClasses.size() < FPlainFloats.size()) {
    uint64_t floats = uint64_t{1} << kPlainPositions;
    for (size_t i = 0; i < entry.Props.size() && i < kPlainPositions; ++i)
      if (entry.Props[i].S == tkFloat && entry.Props[i].Mode == TMode::Apply &&
          entry.Props[i].Info->SetFloat)
        floats |= uint64_t{1} << i;
    FPlainFloats[FClasses.size()] = floats;
  }
  FClasses.push_back(std::move(entry));
}

void TStoreLoading::addClassProperty(TClassEntry& entry, TNelpaClass* table,
                                     const std::string& name, int kind) {
  TPropEntry p;
  p.S = kind;
  p.Name = name;
  auto* child = new TNelpaClassProperty;
  child->SetName(name);
  child->FIndex = static_cast<int32_t>(entry.Props.size());
  child->FLostTypeKind = kind;
  const TClass* running = entry.Class ? entry.Class : &TUnknownClassEntity::StaticClass();
  int index = running->PropIndex(name);
  if (index < 0) {
    child->FLostProperty = true;
    child->FTrueIndex = -1;
    R.Text(entry.Name + " lost property: " + name);
  } else {
    const TPropInfo& info = running->Prop(index);
    p.Name = info.Name;
    p.Info = &info;
    p.Running = info.Kind;
    child->SetName(info.Name);
    child->FPropInfo = &info;
    child->FTrueIndex = index;
    TCompat c = compatibility(kind, info.Kind);
    std::string head = entry.Name + " property " + quoted(info.Name);
    if (c == TCompat::Convert) {
      R.Text(head + " type conv.: " + std::string(TypeKindName(kind)) + " to " +
             std::string(TypeKindName(info.Kind)));
      child->FTypeMishmash = true;
      p.Mode = TMode::Convert;
    } else if (c == TCompat::Incompatible) {
      R.Text(head + " type error: " + std::to_string(kind));
      child->FTrueIndex = -1;
    } else {
      p.Mode = TMode::Apply;
    }
    if (c != TCompat::Incompatible && info.IsStoredByClass() && kind == tkClass &&
        !(info.PropClass && info.PropClass->IsElementClass()))
      reportClassFault(R, entry.Name, info.Name, kNotElement);
    if (c != TCompat::Incompatible && info.IsFiledByClass() &&
        (!info.HasGetter() || !info.HasSetter()))
      reportClassFault(R, entry.Name, info.Name, kReadOrWriteOnly);
    if (!info.HasGetter() || !info.HasSetter()) {
      p.Mode = TMode::Skip;
      p.Unsettable = entry.Class && c != TCompat::Incompatible;
    }
  }
  if (!entry.Class) {
    p.Keep = p.Mode != TMode::Apply;
    entry.Stored->Properties.emplace_back(name, kind);
  }
  table->TEntity::AddElement(child);
  entry.Props.push_back(std::move(p));
}

TElement* TStoreLoading::newElement(int32_t number, size_t at, int32_t& classIndex) {
  if (number < 0 || number >= static_cast<int32_t>(FClasses.size()))
    In.FailAt(at, "class number " + std::to_string(number) + " has no class record");
  classIndex = number;
  const TClassEntry& entry = FClasses[static_cast<size_t>(number)];
  TElement* e = createElement(entry);
  if (!e) In.FailAt(at, "class " + entry.Name + " cannot be created");
  return e;
}

TElement* TStoreLoading::createUnknown(const TClassEntry& entry) {
  auto* unknown = new TUnknownClassEntity;
  unknown->StoredClass = entry.Stored;
  append(unknown);
  return unknown;
}

int32_t TStoreLoading::keep(const TFrame& record, int32_t position, TStoredValue value) {
  value.Position = position;
  value.Kind =
      FClasses[static_cast<size_t>(record.ClassIndex)].Props[static_cast<size_t>(position)].S;
  auto& values = static_cast<TUnknownClassEntity*>(record.Element)->StoredValues;
  values.push_back(std::move(value));
  return static_cast<int32_t>(values.size() - 1);
}

bool TStoreLoading::readValue(TFrame& record, int32_t position, bool onStack) {
  // An element freed meanwhile by code the load ran gets nothing more: its
  // values are read and dropped.
  TElement* e = record.Element = elementAt(record.Self);
  const TClassEntry& entry = FClasses[static_cast<size_t>(record.ClassIndex)];
  const TPropEntry* p = &entry.Props[static_cast<size_t>(position)];
  const TMode mode = e ? p->Mode : TMode::Skip;
  if (p->Unsettable) reportClassFault(R, entry.Name, p->Name, kReadOrWriteOnly);
  const bool keepIt = e && p->Keep;
  auto keepOrdinal = [&](int64_t ordinal) {
    TStoredValue value;
    value.Ordinal = ordinal;
    keep(record, position, std::move(value));
  };
  auto apply = [&](auto&& setter) {
    try {
      setter(*p->Info);
    } catch (...) {
      setFailed(entry, *p);
    }
  };
  switch (p->S) {
  case tkInteger:
  case tkEnumeration:
  case tkSet: {
    int32_t v = In.ReadInteger();
    if (keepIt) keepOrdinal(v);
    if (mode == TMode::Apply)
      apply([&](const TPropInfo& info) { setOrdinal(e, info, v); });
    else if (mode == TMode::Convert)
      apply([&](const TPropInfo& info) { info.SetStr(e, std::to_string(v)); });
    return false;
  }
  case tkChar:
  case tkWChar: {
    uint32_t unit = In.ReadChar();
    if (keepIt) keepOrdinal(unit);
    if (mode == TMode::Apply)
      apply([&](const TPropInfo& info) { setOrdinal(e, info, unit); });
    else if (mode == TMode::Convert)
      apply([&](const TPropInfo& info) { info.SetStr(e, unitText(unit)); });
    return false;
  }
  case tkFloat: {
    double v = In.ReadFloat();
    if (keepIt) {
      TStoredValue value;
      value.Float = v;
      keep(record, position, std::move(value));
    }
    if (mode == TMode::Apply)
      apply([&](const TPropInfo& info) { info.SetFloat(e, v); });
    else if (mode == TMode::Convert)
      apply([&](const TPropInfo& info) { info.SetStr(e, FloatToStrGeneral(v)); });
    return false;
  }
  case tkString:
  case tkLString:
  case tkUString: {
    std::string text = In.ReadString();
    if (mode == TMode::Apply) {
      apply([&](const TPropInfo& info) { info.SetStr(e, text); });
    } else if (mode == TMode::Convert) {
      apply([&](const TPropInfo& info) {
        switch (info.Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkSet: {
          int64_t number = 0;
          if (!TryStrToInt64Text(text, number)) number = 0;
          setOrdinal(e, info, number);
          break;
        }
        case tkChar:
        case tkWChar: {
          std::u16string units = Utf8ToUtf16(text);
          setOrdinal(e, info, units.empty() ? u'-' : units[0]);
          break;
        }
        case tkFloat:
          info.SetFloat(e, StrToFloatAnySep(text));
          break;
        default:
          break;
        }
      });
    }
    if (keepIt) {
      TStoredValue value;
      value.Text = std::move(text);
      keep(record, position, std::move(value));
    }
    return false;
  }
  case tkClass: {
    size_t at = In.Position();
    int32_t v = In.ReadInteger();
    if (v == -2) {
      // The value is the last record of the nested list that follows.
      int32_t saved = FLastIndex;
      FLastIndex = -1;
      In.ReadListBegin();
      if (!onStack) FStack.push_back(record);
      TFrame& waiting = FStack.back();
      waiting.Waiting = position;
      waiting.SavedLast = saved;
      TFrame list;
      list.List = true;
      list.Depth = waiting.Depth + 1;
      FStack.push_back(list);
      return true;
    }
    if (v >= count()) {
      // An element written later in the file: set once the whole file is read.
      int32_t kept = keepIt ? keep(record, position, {}) : -1;
      if (keepIt || mode == TMode::Apply || O.Hooks)
        FFixups.push_back({record.Self, v, record.ClassIndex, position, kept});
      return false;
    }
    if (v >= 0) {
      TElement* target = elementAt(v);
      setReference(record, position, target, target ? v : -1);
      return false;
    }
    if (v != -1)
      R.Text("Loader Error: " + entry.Name + " ClassProperty " + p->Name + " (" + In.FileName() +
             ", byte " + std::to_string(at) + ")");
    setReference(record, position, nullptr, -1);
    return false;
  }
  default:
    return false; // no value is read for other kinds
  }
}

void TStoreLoading::setReference(const TFrame& record, int32_t position, TElement* target,
                                 int32_t targetIndex) {
  TElement* e = elementAt(record.Self);
  if (!e) return;
  const TClassEntry& entry = FClasses[static_cast<size_t>(record.ClassIndex)];
  const TPropEntry& p = entry.Props[static_cast<size_t>(position)];
  if (target && takenByHooks(entry, p, e, target)) return;
  if (p.Keep) {
    TStoredValue value;
    value.Element = target ? target->Handle() : 0;
    keep(record, position, std::move(value));
    if (targetIndex >= 0) FMarks[static_cast<size_t>(targetIndex)] |= kLoadReferenced;
  }
  if (p.Mode == TMode::Apply) applyObject(entry, p, e, target, targetIndex);
}

void TStoreLoading::applyObject(const TClassEntry& entry, const TPropEntry& p, TElement* e,
                                TElement* target, int32_t targetIndex) {
  const TPropInfo& info = *p.Info;
  if (target && info.PropClass && !target->InheritsFrom(info.PropClass)) {
    setFailed(entry, p);
    return;
  }
  try {
    info.SetObj(e, target);
    if (targetIndex >= 0) FMarks[static_cast<size_t>(targetIndex)] |= kLoadReferenced;
  } catch (...) {
    setFailed(entry, p);
  }
}

void TStoreLoading::loadElements(int32_t self) {
  In.ReadListBegin();
  auto* entity = As<TEntity>(elementAt(self));
  for (bool first = true;; first = false) {
    if (entity) addPlainChildren(entity, self, first);
    if (In.NextIsListEnd()) break;
    size_t at = In.Position();
    int32_t index = In.ReadInteger();
    if (!entity || index < 0 || index >= count()) continue;
    if (index >= self) {
      // Only elements read before their entity can be its children: anything
      // else would let a file build an entity that contains itself.
      R.Text("Loader Error: " + In.FileName() + ", byte " + std::to_string(at) + ": element " +
             std::to_string(index) + " cannot be a child of element " + std::to_string(self));
      continue;
    }
    TElement* child = elementAt(index);
    if (!child) continue;
    if ((FMarks[static_cast<size_t>(index)] & kLoadParented) && child->GetOwnersCount() == 0) {
      // An element that keeps no list of its owners would be freed by each
      // of its entities.
      R.Text("Loader Error: " + In.FileName() + ", byte " + std::to_string(at) + ": element " +
             std::to_string(index) + " (" + child->ClassName() +
             ") keeps no list of its owners and already has an entity");
      continue;
    }
    const bool before = FMarks[static_cast<size_t>(index)] & kLoadParented;
    entity->AddElement(child);
    FMarks[static_cast<size_t>(index)] |= kLoadParented;
    if (!elementAt(self)) {
      entity = nullptr; // adding ran the entity's code, which freed it
      continue;
    }
    placed(index, self, entity, child, before);
  }
  In.ReadListEnd();
}

void TStoreLoading::addPlainChildren(TEntity*& entity, int32_t self, bool first) {
  // A line's vertices: lists of this length or less come from pools.
  constexpr int kShortList = 64;
  const std::string_view window = In.Window();
  const char* p = window.data();
  const char* const end = p + window.size();
  int32_t indexes[kShortList];
  uint8_t sizes[kShortList];
  for (;;) {
    // The indexes that follow in the window, up to a step's worth.
    int n = 0;
    for (const char* q = p; n < kShortList && end - q >= 5; ++n) {
      const size_t size = TValueReader::IntegerAt(q, indexes[n]);
      if (size == 0) {
        // A short list that the window holds whole gets its room at once.
        if (first && q[0] == vaNull) entity->ReserveElements(entity->Count() + n);
        break;
      }
      sizes[n] = static_cast<uint8_t>(size);
      q += size;
    }
    first = false;
    for (int i = 0; i < n; ++i) {
      const int32_t index = indexes[i];
      // Anything to report goes the general way.
      TElement* child = index >= 0 && index < self ? elementAt(index) : nullptr;
      if (!child || (FMarks[static_cast<size_t>(index)] & kLoadParented)) {
        In.Skip(static_cast<size_t>(p - window.data()));
        return;
      }
      p += sizes[i];
      entity->AddElement(child);
      FMarks[static_cast<size_t>(index)] |= kLoadParented;
      if (!elementAt(self)) {
        entity = nullptr; // adding ran the entity's code, which freed it
        In.Skip(static_cast<size_t>(p - window.data()));
        return;
      }
      placed(index, self, entity, child, false);
    }
    if (n < kShortList) break;
  }
  In.Skip(static_cast<size_t>(p - window.data()));
}

void TStoreLoading::reportGauge() {
  syncContainer();
  size_t reached = In.Position() / kGaugeStep * kGaugeStep;
  FLastGauge = reached;
  R.Progress(static_cast<int64_t>(reached));
  R.ProgressText(std::to_string(reached) + " bytů z celkových " + std::to_string(In.Size()));
  R.PumpMessages();
}

void TStoreLoading::resolveFixups() {
  for (const TFixup& f : FFixups) {
    const TClassEntry& entry = FClasses[static_cast<size_t>(f.ClassIndex)];
    const TPropEntry& p = entry.Props[static_cast<size_t>(f.Position)];
    TElement* e = elementAt(f.Element);
    if (!e) continue; // freed meanwhile by code the load ran
    TElement* target = f.Target < count() ? elementAt(f.Target) : nullptr;
    if (target && takenByHooks(entry, p, e, target)) continue;
    if (f.Kept < 0 && p.Mode != TMode::Apply) continue; // waited only for the hooks
    if (f.Target >= count()) R.Text("Loader Error: " + entry.Name + " ClassProperty " + p.Name);
    if (f.Kept >= 0) {
      auto* unknown = static_cast<TUnknownClassEntity*>(e);
      unknown->StoredValues[static_cast<size_t>(f.Kept)].Element = target ? target->Handle() : 0;
      if (target) FMarks[static_cast<size_t>(f.Target)] |= kLoadReferenced;
    }
    if (p.Mode == TMode::Apply) applyObject(entry, p, e, target, target ? f.Target : -1);
  }
  FFixups.clear();
}

// --- TElementStoreReader ----------------------------------------------------------------------

TElementStoreReader::TElementStoreReader(TStoreReport* report)
    : FReport(report ? report : &defaultReport()) {}

TElementStoreReader::~TElementStoreReader() { delete FClassTable; }

TNelpaClasses* TElementStoreReader::TakeClassTable() {
  TNelpaClasses* table = FClassTable;
  FClassTable = nullptr;
  return table;
}

TElement* TElementStoreReader::LoadFile(const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  TReadingFile file;
  try {
    if (!file.Open(fileName)) throw EBadStream("Soubor " + fileName + " neexistuje!");
  } catch (const EBadStream&) {
    throw;
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
  TValueReader reader(file, fileName);
  return load(reader);
}

TElement* TElementStoreReader::Load(std::string_view bytes, const std::string& fileName) {
  TValueReader reader(bytes, fileName);
  return load(reader);
}

TElement* TElementStoreReader::load(TValueReader& reader) {
  TLoadScope inert; // loading sets data: setters keep their values and act on nothing
  const std::string& fileName = reader.FileName();
  std::string signature(reader.ReadRaw(4, "the signature"));
  if (signature == "TPF0") {
    if (!OldFormatLoader)
      throw EBadStream(fileName + " ... starý formát (TPF0) tento program nenačítá");
    return OldFormatLoader(fileName);
  }
  if (signature != "NEL0") throw EBadStream(fileName + " ... neznámý typ souboru");
  delete FClassTable;
  FClassTable = new TNelpaClasses;
  FContainer = new TQuickEntity;
  TStoreLoading loading(*this, reader, *FReport);
  TElement* output = nullptr;
  try {
    output = loading.Run();
  } catch (...) {
    FContainer->Clear();
    delete FContainer;
    FContainer = nullptr;
    loading.FreeAll();
    FReport->EndProgress();
    throw;
  }
  FContainer->Clear();
  delete FContainer;
  FContainer = nullptr;
  FReport->EndProgress();
  return output;
}
} // namespace kuv
