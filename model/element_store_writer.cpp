// The writer of element files: the tree below a root as class and element
// records, references to elements outside the tree as nested lists.
#include "model/element_store.h"

#include "model/class_registry.h"
#include "model/element_store_layout.h"

#include <unordered_map>
#include <unordered_set>

namespace kuv {

using namespace store;

namespace {

// IDs during a save, besides the element indexes: an element whose children
// are being collected is kEnteredBase - its depth, a collected tree element
// waiting to be written kPendingBase - its rank.
constexpr int32_t kEnteredBase = -40000;
constexpr int32_t kMaxCollectDepth = 1000000;
constexpr int32_t kPendingBase = kEnteredBase - kMaxCollectDepth;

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
  bool isPending(const TElement* e) const {
    int32_t id = e->GetID();
    if (id > kPendingBase) return false;
    size_t rank = static_cast<size_t>(int64_t{kPendingBase} - id);
    return rank < FOrder.size() && FOrder[rank] == e;
  }
  void collect(TElement* root);
  void writeElement(TElement* e, bool tree);
  TClassPlan& planFor(TElement* e);
  void writeClassRecord(TElement* e, const std::string& name, const TClassPlan& plan,
                        const std::vector<std::pair<std::string, int>>& list);
  void writeProperties(TElement* e, const TClassPlan& plan);
  void writeLiveValue(TElement* e, const TPropPlan& p);
  void writeKeptValue(const TStoredValue& v);
  void writeReference(TElement* target);
  void writeNested(TElement* target);
  void writeChildren(TElement* e);

  TValueWriter& W;
  TStoreReport& R;
  const TElementStoreWriter& O;
  bool FInProgress = false;
  TElement* FRoot = nullptr;
  std::vector<TElement*> FOrder;   // the tree, children before their entity
  std::vector<TElement*> FWritten; // by element index
  std::vector<uint8_t> FWrittenTree;
  std::unordered_map<TElement*, std::vector<uint64_t>> FForward;
  std::unordered_set<TElement*> FNestedOpen;
  std::unordered_map<const void*, TClassPlan> FPlans;
  const void* FLastKey = nullptr;
  TClassPlan* FLastPlan = nullptr;
  int32_t FNextClass = 0;
  int FDepth = 0;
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
    if (!isWritten(e)) writeElement(e, true);
  if (!O.NoGandalf) {
    TYouShallNotPass marker;
    writeElement(&marker, false);
    marker.SetID(-1);
  }
  W.WriteListEnd();
  for (auto& [element, positions] : FForward) // cannot happen: every waiting element is written
    for (uint64_t at : positions) W.Patch(at, -1);
  if (FInProgress) R.EndProgress();
}

void TStoreSaving::collect(TElement* root) {
  // Children before their entity, each element once. An element is known as
  // collected or as being collected only by its ID together with the list
  // that holds it, so no ID left over from elsewhere is mistaken for either.
  struct Frame {
    TElement* element;
    TEntity* entity;
    int next, count;
  };
  std::vector<Frame> stack;
  auto entered = [&](const TElement* e) {
    int32_t id = e->GetID();
    if (id > kEnteredBase || id <= kPendingBase) return false;
    auto depth = static_cast<size_t>(int64_t{kEnteredBase} - id);
    return depth < stack.size() && stack[depth].element == e;
  };
  auto enter = [&](TElement* e) {
    if (isPending(e) || entered(e)) return; // collected, or an entity that contains itself
    if (stack.size() >= static_cast<size_t>(kMaxCollectDepth))
      throw EBadStream(O.FileName + ": the tree is deeper than " +
                       std::to_string(kMaxCollectDepth) + " levels");
    e->SetID(kEnteredBase - static_cast<int32_t>(stack.size()));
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
    e->SetID(kPendingBase - static_cast<int32_t>(FOrder.size()));
    FOrder.push_back(e);
  }
}

void TStoreSaving::writeElement(TElement* e, bool tree) {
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
  writeProperties(e, plan);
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

void TStoreSaving::writeProperties(TElement* e, const TClassPlan& plan) {
  W.WriteListBegin();
  if (auto* unknown = isUnknown(e) ? static_cast<TUnknownClassEntity*>(e) : nullptr;
      unknown && unknown->StoredClass) {
    std::vector<const TStoredValue*> kept(static_cast<size_t>(plan.PositionCount), nullptr);
    for (const TStoredValue& v : unknown->StoredValues)
      if (v.Position >= 0 && v.Position < plan.PositionCount) kept[v.Position] = &v;
    for (const TPropPlan& p : plan.Props) {
      if (p.Info)
        writeLiveValue(e, p);
      else if (const TStoredValue* v = kept[p.Position])
        writeKeptValue(*v);
    }
  } else {
    for (const TPropPlan& p : plan.Props) writeLiveValue(e, p);
  }
  W.WriteListEnd();
}

void TStoreSaving::writeLiveValue(TElement* e, const TPropPlan& p) {
  const TPropInfo& info = *p.Info;
  if (p.Predicate && !info.IsStored(e)) return;
  switch (p.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet: {
    auto value = static_cast<int32_t>(info.GetOrd(e));
    if (p.HasDefault ? value == static_cast<int32_t>(p.DefaultOrdinal) : value == 0) return;
    W.WriteInteger(p.Position);
    W.WriteInteger(value);
    return;
  }
  case tkChar:
  case tkWChar: {
    auto unit = static_cast<uint32_t>(info.GetOrd(e)) & (p.Kind == tkChar ? 0xFFu : 0xFFFFu);
    W.WriteInteger(p.Position);
    W.WriteChar(unit);
    return;
  }
  case tkFloat:
    W.WriteInteger(p.Position);
    W.WriteFloat(info.GetFloat(e));
    return;
  case tkString:
  case tkUString: {
    std::string text = info.GetStr(e);
    if (p.HasDefault ? text == p.DefaultText : text.empty()) return;
    W.WriteInteger(p.Position);
    W.WriteString(text);
    return;
  }
  case tkClass: {
    TObject* object = nullptr;
    try {
      object = info.GetObj(e);
    } catch (...) {
      W.WriteInteger(p.Position);
      W.WriteInteger(-1);
      return;
    }
    auto* target = As<TElement>(object);
    if (!target) {
      // nil is written only where a fresh instance holds something else
      if (!object && p.DefaultObjectSet) {
        W.WriteInteger(p.Position);
        W.WriteInteger(-1);
      }
      return;
    }
    W.WriteInteger(p.Position);
    writeReference(target);
    return;
  }
  default:
    return;
  }
}

void TStoreSaving::writeKeptValue(const TStoredValue& v) {
  switch (v.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet:
    W.WriteInteger(v.Position);
    W.WriteInteger(static_cast<int32_t>(v.Ordinal));
    return;
  case tkChar:
  case tkWChar:
    W.WriteInteger(v.Position);
    W.WriteChar(static_cast<uint32_t>(v.Ordinal));
    return;
  case tkFloat:
    W.WriteInteger(v.Position);
    W.WriteFloat(v.Float);
    return;
  case tkString:
  case tkLString:
  case tkUString:
    W.WriteInteger(v.Position);
    W.WriteString(v.Text);
    return;
  case tkClass: {
    W.WriteInteger(v.Position);
    if (TElement* target = TUnknownClassEntity::ElementOf(v))
      writeReference(target);
    else
      W.WriteInteger(-1);
    return;
  }
  default:
    return;
  }
}

void TStoreSaving::writeReference(TElement* target) {
  if (isWritten(target)) {
    W.WriteInteger(target->GetID());
  } else if (isPending(target) || FNestedOpen.count(target)) {
    // Written later in this file: its index is filled in when it is written.
    FForward[target].push_back(W.WriteIntegerPlaceholder());
  } else {
    writeNested(target);
  }
}

void TStoreSaving::writeNested(TElement* target) {
  if (FDepth >= kMaxStoreNesting)
    throw EBadStream(O.FileName + ": references to elements outside the tree nest deeper than " +
                     std::to_string(kMaxStoreNesting) + " (" + target->GetName() + ")");
  ++FDepth;
  const int32_t entryID = target->GetID();
  // An element of ID -2 is written by itself plus what is not written yet;
  // any other (-1, or an index of another save) with its whole subtree afresh.
  const bool afresh = entryID != -2;
  W.WriteInteger(-2);
  W.WriteListBegin();
  struct Frame {
    TElement* element;
    TEntity* entity;
    int next, count;
    bool tree;
  };
  std::vector<Frame> stack;
  std::unordered_set<TElement*> seen;
  auto enter = [&](TElement* e) {
    if (!seen.insert(e).second || FNestedOpen.count(e)) return;
    // The root stays for the outer list, where the reader looks for it last.
    if (e == FRoot) return;
    bool written = isWritten(e);
    bool tree = isPending(e) || (written && FWrittenTree[static_cast<size_t>(e->GetID())]);
    if (written && (tree || !afresh)) return;
    TEntity* entity = As<TEntity>(e);
    FNestedOpen.insert(e);
    stack.push_back({e, entity, 0, entity ? entity->Count() : 0, tree});
  };
  enter(target);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.count && f.next < f.entity->Count()) {
      TElement* child = f.entity->At(f.next++);
      if (child) enter(child);
      continue;
    }
    Frame done = f;
    stack.pop_back();
    FNestedOpen.erase(done.element);
    writeElement(done.element, done.tree);
  }
  W.WriteListEnd();
  target->SetID(entryID);
  --FDepth;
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
