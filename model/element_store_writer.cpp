// The writer of element files: the tree below a root as class and element
// records, references to elements outside the tree as nested lists.
#include "model/element_store.h"

#include "model/class_registry.h"
#include "model/element_store_layout.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace kuv {

using namespace store;

namespace {

// IDs during a save, besides the element indexes: an element of the tree
// that the collecting walk has met is kSlotBase - its slot (its place in
// FSlots, which tells whether its children are still being collected). The
// ID is trusted only together with the slot that names the element back, so
// no ID left over from elsewhere is mistaken for one.
constexpr int32_t kSlotBase = -40000;
constexpr size_t kMaxSlots = size_t{INT32_MAX} + 1 + kSlotBase;

struct TPropPlan {
  int Position;
  const TPropInfo* Info; // nil: a kept value of an unknown class goes here
  int Kind;
  bool Predicate;
  bool HasDefault;
  int64_t DefaultOrdinal;
  std::string DefaultText;
  bool DefaultObjectSet;
};

struct TClassPlan {
  int32_t Number = 0;
  std::vector<TPropPlan> Props; // in position order
  int PositionCount = 0;
};

class TStoreSaving {
public:
  TStoreSaving(TValueWriter& writer, TStoreReport& report, const TElementStoreWriter& options)
      : W(writer), R(report), O(options) {}

  void Run(TElement* root);

private:
  bool isWritten(const TElement* e) const {
    int32_t id = e->GetID();
    return id >= 0 && static_cast<size_t>(id) < FWritten.size() && FWritten[id] == e;
  }
  // The slot of a tree element the collecting walk has met, or -1.
  int64_t slotOf(const TElement* e) const {
    int32_t id = e->GetID();
    if (id > kSlotBase) return -1;
    auto slot = static_cast<size_t>(int64_t{kSlotBase} - id);
    return slot < FSlots.size() && FSlots[slot] == e ? static_cast<int64_t>(slot) : -1;
  }
  // A tree element collected and not written yet.
  bool isPending(const TElement* e) const { return slotOf(e) >= 0; }

  // What is being written, innermost last: element records, whose
  // properties are written one by one, and the nested lists that references
  // to elements outside the tree open inside them. A record waits while a
  // list it opened is written, a list while a record of its walk is; the C++
  // stack stays flat however deep the tree and the references go.
  struct TFrame {
    TElement* Element = nullptr;      // the record's element, or the list's target
    const TClassPlan* Plan = nullptr; // a record's; nil for a list
    size_t Next = 0;                  // a record's next property
    // a list's
    int32_t EntryID = 0; // the target's ID when the list began
    bool Afresh = false; // written with its whole subtree afresh (see openList)
    size_t WalkBase = 0; // where its walk begins in FWalk
    // What its walk met besides the target, made when first needed.
    std::unique_ptr<std::unordered_set<TElement*>> Seen;
  };
  // One element of the walk of a nested list: children before their entity.
  struct TWalkStep {
    TElement* Element;
    TEntity* Entity;
    int Next, Count;
    bool Tree;
  };

  void collect(TElement* root);
  // Writes the element's record and all that it opens.
  void write(TElement* e, bool tree);
  void beginRecord(TElement* e, bool tree);
  TClassPlan& planFor(TElement* e);
  void writeClassRecord(TElement* e, const std::string& name, const TClassPlan& plan,
                        const std::vector<std::pair<std::string, int>>& list);
  // Writes the record's properties from where it stopped; false when a
  // value opened a nested list (the record then waits for it).
  bool writeProperties(TFrame& record);
  // Each answers true when it opened a nested list.
  bool writeLiveValue(TElement* e, const TPropPlan& p);
  bool writeKeptValue(const TStoredValue& v);
  bool writeReference(TElement* target);
  void openList(TElement* target);
  void enterWalk(TFrame& list, TElement* e, bool begin = false);
  // The next element of the list's walk to write, nil when the walk is done.
  TElement* nextOfWalk(TFrame& list, bool& tree);
  void writeChildren(TElement* e);

  TValueWriter& W;
  TStoreReport& R;
  const TElementStoreWriter& O;
  bool FInProgress = false;
  TElement* FRoot = nullptr;
  std::vector<TElement*> FSlots;    // the tree elements the collecting walk met
  std::vector<uint8_t> FCollecting; // by slot: its children are being collected
  std::vector<TElement*> FOrder;    // the tree, children before their entity
  std::vector<TElement*> FWritten;  // by element index
  std::vector<uint8_t> FWrittenTree;
  std::unordered_map<TElement*, std::vector<uint64_t>> FForward;
  std::unordered_set<TElement*> FNestedOpen; // entered by a list's walk, not written yet
  std::vector<TFrame> FStack;
  std::vector<TWalkStep> FWalk;
  std::unordered_map<const void*, TClassPlan> FPlans;
  const void* FLastKey = nullptr;
  TClassPlan* FLastPlan = nullptr;
  int32_t FNextClass = 0;
};

void TStoreSaving::Run(TElement* root) {
  if (!root) return;
  FRoot = root;
  collect(root);
  // The entity's whole count: every element below it, each once.
  int64_t total = As<TEntity>(root) ? static_cast<int64_t>(FOrder.size()) - 1 : 500;
  if (total > 500) {
    R.StartProgress("Ukládání modelu do souboru " + O.FileName + " -celkem " +
                        std::to_string(total) + " Elementů",
                    total);
    FInProgress = true;
  }
  W.WriteRaw("NEL0");
  W.WriteString("KUV");
  W.WriteString("4.0 BETA");
  W.WriteString(O.Comment.empty() ? std::string("No comment") : O.Comment);
  W.WriteListBegin();
  for (TElement* e : FOrder)
    if (!isWritten(e)) write(e, true);
  if (!O.NoGandalf) {
    TYouShallNotPass marker;
    write(&marker, false);
    marker.SetID(-1);
  }
  W.WriteListEnd();
  for (auto& [element, positions] : FForward) // cannot happen: every waiting element is written
    for (uint64_t at : positions) W.Patch(at, -1);
  if (FInProgress) R.EndProgress();
}

void TStoreSaving::collect(TElement* root) {
  // Children before their entity, each element once.
  struct Frame {
    TElement* element;
    TEntity* entity;
    int next, count;
  };
  std::vector<Frame> stack;
  auto enter = [&](TElement* e) {
    if (slotOf(e) >= 0) return; // collected, or an entity that contains itself
    if (FSlots.size() >= kMaxSlots)
      throw EBadStream(O.FileName + ": the tree holds more elements than a file can");
    e->SetID(static_cast<int32_t>(int64_t{kSlotBase} - static_cast<int64_t>(FSlots.size())));
    FSlots.push_back(e);
    FCollecting.push_back(1);
    TEntity* entity = e->NoElements() ? nullptr : As<TEntity>(e);
    stack.push_back({e, entity, 0, entity ? entity->Count() : 0});
  };
  enter(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.count && f.next < f.entity->Count()) {
      TElement* child = f.entity->At(f.next++);
      if (child) enter(child);
      continue;
    }
    TElement* e = f.element;
    stack.pop_back();
    FCollecting[static_cast<size_t>(slotOf(e))] = 0;
    FOrder.push_back(e);
  }
}

void TStoreSaving::write(TElement* e, bool tree) {
  beginRecord(e, tree);
  while (!FStack.empty()) {
    TFrame& f = FStack.back();
    if (f.Plan) {
      if (!writeProperties(f)) continue; // a nested list was opened
      TElement* done = f.Element;
      FStack.pop_back();
      writeChildren(done);
      continue;
    }
    bool tree = false;
    if (TElement* next = nextOfWalk(f, tree)) {
      beginRecord(next, tree);
      continue;
    }
    W.WriteListEnd();
    f.Element->SetID(f.EntryID);
    FStack.pop_back();
  }
}

void TStoreSaving::beginRecord(TElement* e, bool tree) {
  auto index = static_cast<int32_t>(FWritten.size());
  e->SetID(index);
  FWritten.push_back(e);
  FWrittenTree.push_back(tree);
  if ((index + 1) % 500 == 0) {
    if (FInProgress) {
      R.Progress(index + 1);
      R.ProgressText("Uloženo " + std::to_string(index + 1) + " elementů");
    }
    R.PumpMessages();
  }
  if (!FForward.empty()) {
    auto it = FForward.find(e);
    if (it != FForward.end()) {
      for (uint64_t at : it->second) W.Patch(at, index);
      FForward.erase(it);
    }
  }
  const TClassPlan& plan = planFor(e);
  W.WriteInteger(plan.Number);
  W.WriteInteger(index);
  W.WriteListBegin();
  TFrame record;
  record.Element = e;
  record.Plan = &plan;
  FStack.push_back(std::move(record));
}

TClassPlan& TStoreSaving::planFor(TElement* e) {
  auto* unknown = isUnknown(e) ? static_cast<TUnknownClassEntity*>(e) : nullptr;
  const void* key = unknown && unknown->StoredClass
                        ? static_cast<const void*>(unknown->StoredClass.get())
                        : static_cast<const void*>(e->ClassType());
  if (key == FLastKey) return *FLastPlan;
  auto found = FPlans.find(key);
  if (found != FPlans.end()) {
    FLastKey = key;
    FLastPlan = &found->second;
    return found->second;
  }
  TClassPlan& plan = FPlans[key];
  plan.Number = FNextClass++;
  const TClass* cls = e->ClassType();
  std::vector<std::pair<std::string, int>> list;
  if (unknown && unknown->StoredClass) {
    // Written back under the stored class: its own Name goes where the
    // stored class had it, every other position from the kept values.
    const TStoredClass& stored = *unknown->StoredClass;
    const TClassDefaults& defaults = classDefaults(cls);
    for (size_t i = 0; i < stored.Properties.size(); ++i) {
      const auto& [name, kind] = stored.Properties[i];
      list.emplace_back(name, kind);
      TPropPlan p{static_cast<int>(i), nullptr, kind, false, false, 0, {}, false};
      int index = cls->PropIndex(name);
      if (index >= 0) {
        const TPropInfo& info = cls->Prop(index);
        if (info.HasGetter() && info.HasSetter() && info.IsStoredByClass() &&
            isWrittenKind(info.Kind) && compatibility(kind, info.Kind) == TCompat::Apply) {
          p.Info = &info;
          p.Kind = info.Kind;
          p.Predicate = info.Stored == TStoredMode::Predicate;
          p.HasDefault = defaults.Known[static_cast<size_t>(index)];
          p.DefaultOrdinal = defaults.Ordinals[static_cast<size_t>(index)];
          p.DefaultText = defaults.Texts[static_cast<size_t>(index)];
          p.DefaultObjectSet = defaults.ObjectSet[static_cast<size_t>(index)];
        }
      }
      plan.Props.push_back(std::move(p));
    }
    plan.PositionCount = static_cast<int>(stored.Properties.size());
    for (auto& [name, kind] : list)
      if (kind == tkWChar) kind = tkChar;
    writeClassRecord(e, stored.Name, plan, list);
  } else {
    if (GetRegisteredClass(cls->Name()) != cls) {
      if (!GetRegisteredClass(cls->Name())) {
        R.Text(cls->Name() + " - Unknown class !");
        RegisterElementClass(cls);
      }
    }
    const TClassDefaults& defaults = classDefaults(cls);
    for (int i = 0; i < cls->PropCount(); ++i) {
      const TPropInfo& info = cls->Prop(i);
      list.emplace_back(info.Name, storedKind(info.Kind));
      if (!info.HasGetter() || !info.HasSetter() || !info.IsStoredByClass() ||
          !isWrittenKind(info.Kind))
        continue;
      if (info.Kind == tkClass && !(info.PropClass && info.PropClass->IsElementClass())) continue;
      auto s = static_cast<size_t>(i);
      plan.Props.push_back({i, &info, info.Kind, info.Stored == TStoredMode::Predicate,
                            defaults.Known[s] != 0, defaults.Ordinals[s], defaults.Texts[s],
                            defaults.ObjectSet[s] != 0});
    }
    plan.PositionCount = cls->PropCount();
    writeClassRecord(e, cls->Name(), plan, list);
  }
  FLastKey = key;
  FLastPlan = &plan;
  return plan;
}

void TStoreSaving::writeClassRecord(TElement* e, const std::string& name, const TClassPlan& plan,
                                    const std::vector<std::pair<std::string, int>>& list) {
  W.WriteInteger(-1);
  W.WriteString(name);
  W.WriteInteger(plan.Number);
  W.WriteListBegin();
  for (const auto& [property, kind] : list) {
    W.WriteString(property);
    W.WriteInteger(kind);
  }
  W.WriteListEnd();
  if (isUnknown(e)) return;
  const TClass* cls = e->ClassType();
  for (const TPropInfo& info : cls->Props()) {
    bool stored = false;
    try {
      stored = info.IsStored(e);
    } catch (...) {
    }
    if (!stored) continue;
    if (info.Kind == tkClass && !(info.PropClass && info.PropClass->IsElementClass()))
      reportClassFault(R, cls->Name(), info.Name, kNotElement);
    else if (!info.HasGetter() || !info.HasSetter())
      reportClassFault(R, cls->Name(), info.Name, kReadOrWriteOnly);
  }
}

bool TStoreSaving::writeProperties(TFrame& record) {
  TElement* e = record.Element;
  const TClassPlan& plan = *record.Plan;
  while (record.Next < plan.Props.size()) {
    const TPropPlan& p = plan.Props[record.Next++];
    bool opened = false;
    if (p.Info) {
      opened = writeLiveValue(e, p);
    } else if (isUnknown(e)) {
      // A kept value of a class the program does not know (the last one
      // kept for the position).
      const auto& values = static_cast<TUnknownClassEntity*>(e)->StoredValues;
      for (size_t i = values.size(); i-- > 0;)
        if (values[i].Position == p.Position) {
          opened = writeKeptValue(values[i]);
          break;
        }
    }
    if (opened) return false; // record is not to be touched: the stack grew
  }
  W.WriteListEnd();
  return true;
}

bool TStoreSaving::writeLiveValue(TElement* e, const TPropPlan& p) {
  const TPropInfo& info = *p.Info;
  if (p.Predicate && !info.IsStored(e)) return false;
  switch (p.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet: {
    auto value = static_cast<int32_t>(info.GetOrd(e));
    if (p.HasDefault ? value == static_cast<int32_t>(p.DefaultOrdinal) : value == 0) return false;
    W.WriteInteger(p.Position);
    W.WriteInteger(value);
    return false;
  }
  case tkChar:
  case tkWChar: {
    auto unit = static_cast<uint32_t>(info.GetOrd(e)) & (p.Kind == tkChar ? 0xFFu : 0xFFFFu);
    W.WriteInteger(p.Position);
    W.WriteChar(unit);
    return false;
  }
  case tkFloat:
    W.WriteInteger(p.Position);
    W.WriteFloat(info.GetFloat(e));
    return false;
  case tkString:
  case tkUString: {
    std::string text = info.GetStr(e);
    if (p.HasDefault ? text == p.DefaultText : text.empty()) return false;
    W.WriteInteger(p.Position);
    W.WriteString(text);
    return false;
  }
  case tkClass: {
    TObject* object = nullptr;
    try {
      object = info.GetObj(e);
    } catch (...) {
      W.WriteInteger(p.Position);
      W.WriteInteger(-1);
      return false;
    }
    auto* target = As<TElement>(object);
    if (!target) {
      // nil is written only where a fresh instance holds something else
      if (!object && p.DefaultObjectSet) {
        W.WriteInteger(p.Position);
        W.WriteInteger(-1);
      }
      return false;
    }
    W.WriteInteger(p.Position);
    return writeReference(target);
  }
  default:
    return false;
  }
}

bool TStoreSaving::writeKeptValue(const TStoredValue& v) {
  switch (v.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet:
    W.WriteInteger(v.Position);
    W.WriteInteger(static_cast<int32_t>(v.Ordinal));
    return false;
  case tkChar:
  case tkWChar:
    W.WriteInteger(v.Position);
    W.WriteChar(static_cast<uint32_t>(v.Ordinal));
    return false;
  case tkFloat:
    W.WriteInteger(v.Position);
    W.WriteFloat(v.Float);
    return false;
  case tkString:
  case tkLString:
  case tkUString:
    W.WriteInteger(v.Position);
    W.WriteString(v.Text);
    return false;
  case tkClass: {
    W.WriteInteger(v.Position);
    if (TElement* target = TUnknownClassEntity::ElementOf(v)) return writeReference(target);
    W.WriteInteger(-1);
    return false;
  }
  default:
    return false;
  }
}

bool TStoreSaving::writeReference(TElement* target) {
  if (isWritten(target)) {
    W.WriteInteger(target->GetID());
  } else if (isPending(target) || FNestedOpen.count(target)) {
    // Written later in this file: its index is filled in when it is written.
    FForward[target].push_back(W.WriteIntegerPlaceholder());
  } else {
    openList(target);
    return true;
  }
  return false;
}

void TStoreSaving::openList(TElement* target) {
  W.WriteInteger(-2);
  W.WriteListBegin();
  TFrame list;
  list.Element = target;
  list.EntryID = target->GetID();
  // An element of ID -2 is written by itself plus what is not written yet;
  // any other (-1, or an index of another save) with its whole subtree afresh.
  list.Afresh = list.EntryID != -2;
  list.WalkBase = FWalk.size();
  FStack.push_back(std::move(list));
  enterWalk(FStack.back(), target, true);
}

void TStoreSaving::enterWalk(TFrame& list, TElement* e, bool begin) {
  // Each element once per list: the target when the list begins.
  if (e == list.Element) {
    if (!begin) return;
  } else {
    if (!list.Seen) list.Seen = std::make_unique<std::unordered_set<TElement*>>();
    if (!list.Seen->insert(e).second) return;
  }
  if (FNestedOpen.count(e)) return;
  // The root stays for the outer list, where the reader looks for it last.
  if (e == FRoot) return;
  bool written = isWritten(e);
  bool tree = isPending(e) || (written && FWrittenTree[static_cast<size_t>(e->GetID())]);
  if (written && (tree || !list.Afresh)) return;
  TEntity* entity = As<TEntity>(e);
  FNestedOpen.insert(e);
  FWalk.push_back({e, entity, 0, entity ? entity->Count() : 0, tree});
}

TElement* TStoreSaving::nextOfWalk(TFrame& list, bool& tree) {
  while (FWalk.size() > list.WalkBase) {
    TWalkStep& step = FWalk.back();
    if (step.Next < step.Count && step.Next < step.Entity->Count()) {
      TElement* child = step.Entity->At(step.Next++);
      if (child) enterWalk(list, child);
      continue;
    }
    TWalkStep done = step;
    FWalk.pop_back();
    FNestedOpen.erase(done.Element);
    tree = done.Tree;
    return done.Element;
  }
  return nullptr;
}

void TStoreSaving::writeChildren(TElement* e) {
  auto* entity = e->NoElements() ? nullptr : As<TEntity>(e);
  if (!entity) {
    W.WriteInteger(0);
    return;
  }
  W.WriteInteger(1);
  W.WriteListBegin();
  for (int i = 0; i < entity->Count(); ++i) {
    TElement* child = entity->At(i);
    if (!child) continue;
    if (!isWritten(child)) R.Text(child->GetName() + ": " + std::to_string(child->GetID()) + "\r");
    W.WriteInteger(child->GetID());
  }
  W.WriteListEnd();
}

} // namespace

// --- TElementStoreWriter ----------------------------------------------------------------------

TElementStoreWriter::TElementStoreWriter(TStoreReport* report)
    : FReport(report ? report : &defaultReport()) {}

TElementStoreWriter::~TElementStoreWriter() = default;

void TElementStoreWriter::Write(TElement* root, TByteSink& sink) {
  TValueWriter writer(sink);
  TStoreSaving saving(writer, *FReport, *this);
  saving.Run(root);
  writer.WriteListEnd(); // the trailer
  writer.Flush();
}

void TElementStoreWriter::WriteFile(TElement* root, const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  if (FileName.empty()) FileName = fileName;
  TFileSink file(fileName);
  Write(root, file);
  file.Commit();
}

} // namespace kuv
