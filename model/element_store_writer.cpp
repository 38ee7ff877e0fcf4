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

// IDs during a save, besides the element indexes: an element whose children
// are being collected is kBase - 2 x its depth, a collected tree element
// waiting to be written kBase - 2 x its rank - 1. Either is trusted only
// together with the list that names the element back at that place, so no
// ID left over from elsewhere is mistaken for one.
constexpr int32_t kBase = -40000;
constexpr size_t kMaxPlaces = (size_t{INT32_MAX} + 1 + kBase) / 2;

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
  // A tree element collected and not written yet.
  bool isPending(const TElement* e) const {
    int32_t id = e->GetID();
    if (id > kBase) return false;
    auto place = static_cast<uint64_t>(int64_t{kBase} - id);
    if (!(place & 1)) return false;
    auto rank = static_cast<size_t>(place >> 1);
    return rank < FOrder.size() && FOrder[rank] == e;
  }

  // What is being written, innermost last: element records, whose
  // properties are written one by one, and the nested lists that references
  // to elements outside the tree open inside them. A record goes on the stack
  // only when it opens a list, and waits there while the list is written; a
  // list waits while a record of its walk is written. The C++ stack stays
  // flat however deep the tree and the references go.
  struct TFrame {
    TElement* Element = nullptr;      // the record's element, or the list's target
    const TClassPlan* Plan = nullptr; // a record's; nil for a list
    size_t Next = 0;                  // a record's next property
    // a list's
    int32_t EntryID = 0; // the target's ID when the list began
    bool Afresh = false; // written with its whole subtree afresh (see openList)
    size_t WalkBase = 0; // where its walk begins in FWalk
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
  void write(TElement* e, bool tree) {
    writeRecord(e, tree);
    if (!FStack.empty()) writeStacked();
  }
  // Writes a record; when a value needs a nested list, the record goes on
  // the stack with the list above it.
  void writeRecord(TElement* e, bool tree);
  // Goes on with what is on the stack until it is empty.
  void writeStacked();
  TClassPlan& planFor(TElement* e);
  void writeClassRecord(TElement* e, const std::string& name, const TClassPlan& plan,
                        const std::vector<std::pair<std::string, int>>& list);
  // Writes the element's values from next on. Stops at a reference that
  // needs a nested list and answers the element the list is to hold (its
  // position is written, next is past it); nil when all are written.
  TElement* writeValues(TElement* e, const TClassPlan& plan, size_t& next) {
    const std::vector<TPropPlan>& props = plan.Props;
    while (next < props.size()) {
      const TPropPlan& p = props[next++];
      if (p.Kind == tkFloat && p.Info && !p.Predicate) { // every vertex has two
        W.WriteInteger(p.Position);
        W.WriteFloat(p.Info->GetFloat(e));
        continue;
      }
      if (TElement* nested = p.Info ? writeLiveValue(e, p) : writeKeptValue(e, p.Position))
        return nested;
    }
    return nullptr;
  }
  // Each answers the element for which a nested list is to follow, or nil.
  TElement* writeLiveValue(TElement* e, const TPropPlan& p);
  TElement* writeKeptValue(TElement* e, int position);
  TElement* writeKeptValue(const TStoredValue& v);
  TElement* writeReference(TElement* target);
  void openList(TElement* target);
  void enterWalk(TFrame& list, TElement* e, bool begin = false);
  // The next element of the list's walk to write, nil when the walk is done.
  TElement* nextOfWalk(TFrame& list, bool& tree);
  // (Inlined: it follows every record.)
  [[gnu::always_inline]] inline void writeChildren(TElement* e);

  TValueWriter& W;
  TStoreReport& R;
  const TElementStoreWriter& O;
  bool FInProgress = false;
  TElement* FRoot = nullptr;
  std::vector<TElement*> FOrder;   // the tree, children before their entity
  std::vector<TElement*> FWritten; // by element index
  std::vector<uint8_t> FWrittenTree;
  std::unordered_map<TElement*, std::vector<uint64_t>> FForward;
  std::unordered_set<TElement*> FNestedOpen; // entered by a list's walk, not written yet
  std::vector<TFrame> FStack;
  std::vector<TWalkStep> FWalk;
  // Of each open list, innermost last: what its walk met besides the target
  // (made when first needed).
  std::vector<std::unique_ptr<std::unordered_set<TElement*>>> FSeen;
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
  auto entered = [&](const TElement* e) {
    int32_t id = e->GetID();
    if (id > kBase) return false;
    auto place = static_cast<uint64_t>(int64_t{kBase} - id);
    if (place & 1) return false;
    auto depth = static_cast<size_t>(place >> 1);
    return depth < stack.size() && stack[depth].element == e;
  };
  auto enter = [&](TElement* e) {
    if (isPending(e) || entered(e)) return; // collected, or an entity that contains itself
    if (stack.size() >= kMaxPlaces)
      throw EBadStream(O.FileName + ": the tree is deeper than a file can hold");
    e->SetID(static_cast<int32_t>(int64_t{kBase} - 2 * static_cast<int64_t>(stack.size())));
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
    if (FOrder.size() >= kMaxPlaces)
      throw EBadStream(O.FileName + ": the tree holds more elements than a file can");
    e->SetID(static_cast<int32_t>(int64_t{kBase} - 2 * static_cast<int64_t>(FOrder.size()) - 1));
    FOrder.push_back(e);
  }
}

void TStoreSaving::writeStacked() {
  while (!FStack.empty()) {
    TFrame& f = FStack.back();
    if (f.Plan) {
      TElement* e = f.Element;
      if (TElement* nested = writeValues(e, *f.Plan, f.Next)) {
        openList(nested);
        continue;
      }
      FStack.pop_back();
      W.WriteListEnd();
      writeChildren(e);
      continue;
    }
    bool inTree = false;
    if (TElement* next = nextOfWalk(f, inTree)) {
      writeRecord(next, inTree);
      continue;
    }
    W.WriteListEnd();
    f.Element->SetID(f.EntryID);
    FStack.pop_back();
    FSeen.pop_back();
  }
}

void TStoreSaving::writeRecord(TElement* e, bool tree) {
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
  size_t next = 0;
  if (TElement* nested = writeValues(e, plan, next)) {
    TFrame record;
    record.Element = e;
    record.Plan = &plan;
    record.Next = next;
    FStack.push_back(record);
    openList(nested);
    return;
  }
  W.WriteListEnd();
  writeChildren(e);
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
      stored = info.IsFiledByClass() && info.IsStored(e);
    } catch (...) {
    }
    if (!stored) continue;
    if (info.Kind == tkClass && !(info.PropClass && info.PropClass->IsElementClass()))
      reportClassFault(R, cls->Name(), info.Name, kNotElement);
    else if (!info.HasGetter() || !info.HasSetter())
      reportClassFault(R, cls->Name(), info.Name, kReadOrWriteOnly);
  }
}

TElement* TStoreSaving::writeLiveValue(TElement* e, const TPropPlan& p) {
  const TPropInfo& info = *p.Info;
  if (p.Predicate && !info.IsStored(e)) return nullptr;
  switch (p.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet: {
    auto value = static_cast<int32_t>(info.GetOrd(e));
    if (p.HasDefault ? value == static_cast<int32_t>(p.DefaultOrdinal) : value == 0) return nullptr;
    W.WriteInteger(p.Position);
    W.WriteInteger(value);
    return nullptr;
  }
  case tkChar:
  case tkWChar: {
    auto unit = static_cast<uint32_t>(info.GetOrd(e)) & (p.Kind == tkChar ? 0xFFu : 0xFFFFu);
    W.WriteInteger(p.Position);
    W.WriteChar(unit);
    return nullptr;
  }
  case tkFloat:
    W.WriteInteger(p.Position);
    W.WriteFloat(info.GetFloat(e));
    return nullptr;
  case tkString:
  case tkUString: {
    std::string text = info.GetStr(e);
    if (p.HasDefault ? text == p.DefaultText : text.empty()) return nullptr;
    W.WriteInteger(p.Position);
    W.WriteString(text);
    return nullptr;
  }
  case tkClass: {
    TObject* object = nullptr;
    try {
      object = info.GetObj(e);
    } catch (...) {
      W.WriteInteger(p.Position);
      W.WriteInteger(-1);
      return nullptr;
    }
    auto* target = As<TElement>(object);
    if (!target) {
      // nil is written only where a fresh instance holds something else
      if (!object && p.DefaultObjectSet) {
        W.WriteInteger(p.Position);
        W.WriteInteger(-1);
      }
      return nullptr;
    }
    W.WriteInteger(p.Position);
    return writeReference(target);
  }
  default:
    return nullptr;
  }
}

TElement* TStoreSaving::writeKeptValue(TElement* e, int position) {
  // A kept value of a class the program does not know: the last one kept
  // for the position.
  if (!isUnknown(e)) return nullptr;
  const auto& values = static_cast<TUnknownClassEntity*>(e)->StoredValues;
  for (size_t i = values.size(); i-- > 0;)
    if (values[i].Position == position) return writeKeptValue(values[i]);
  return nullptr;
}

TElement* TStoreSaving::writeKeptValue(const TStoredValue& v) {
  switch (v.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet:
    W.WriteInteger(v.Position);
    W.WriteInteger(static_cast<int32_t>(v.Ordinal));
    return nullptr;
  case tkChar:
  case tkWChar:
    W.WriteInteger(v.Position);
    W.WriteChar(static_cast<uint32_t>(v.Ordinal));
    return nullptr;
  case tkFloat:
    W.WriteInteger(v.Position);
    W.WriteFloat(v.Float);
    return nullptr;
  case tkString:
  case tkLString:
  case tkUString:
    W.WriteInteger(v.Position);
    W.WriteString(v.Text);
    return nullptr;
  case tkClass: {
    W.WriteInteger(v.Position);
    if (TElement* target = TUnknownClassEntity::ElementOf(v)) return writeReference(target);
    W.WriteInteger(-1);
    return nullptr;
  }
  default:
    return nullptr;
  }
}

TElement* TStoreSaving::writeReference(TElement* target) {
  if (isWritten(target)) {
    W.WriteInteger(target->GetID());
  } else if (isPending(target) || FNestedOpen.count(target)) {
    // Written later in this file: its index is filled in when it is written.
    FForward[target].push_back(W.WriteIntegerPlaceholder());
  } else {
    return target; // written in a nested list here
  }
  return nullptr;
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
  FStack.push_back(list);
  FSeen.emplace_back();
  enterWalk(FStack.back(), target, true);
}

void TStoreSaving::enterWalk(TFrame& list, TElement* e, bool begin) {
  // Each element once per list: the target when the list begins.
  if (e == list.Element) {
    if (!begin) return;
  } else {
    auto& seen = FSeen.back(); // the list's: it is the innermost
    if (!seen) seen = std::make_unique<std::unordered_set<TElement*>>();
    if (!seen->insert(e).second) return;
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

inline void TStoreSaving::writeChildren(TElement* e) {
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
