// The old stream format ("TPF0"): its reader TLoader and writer TSaver, and TKuv30Loader, the
// reader of element files of data version 3.0.
#include "model/old_stream.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/element_store_layout.h"
#include "model/loading_scope.h"
#include "model/property_access.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// The list of the elements read so far, which every record reads its
// children and references from. It notes which record took which element,
// so that after the load it is known what the result reaches.
class TOldStreamIndex : public TQuickEntity {
  KUV_CLASS(TOldStreamIndex)
public:
  TElement* Get(int index) override {
    TElement* element = TQuickEntity::Get(index);
    Links.emplace_back(Reading, index);
    return element;
  }

  int32_t Reading = 0; // the position of the record being read
  std::vector<std::pair<int32_t, int32_t>> Links;
};

// Frees the elements of a load that did not succeed, and the one whose
// record failed, whatever links their records made among them.
void freeAll(store::TLoadWatch& watch, TOldStreamIndex& index, std::vector<TElement*>& loaded,
             TElement* failed) {
  watch.End();
  index.Clear();
  if (failed) loaded.push_back(failed);
  FreeElementsApart(loaded.data(), loaded.size());
  loaded.clear();
}

// Frees the elements that neither the result nor an owner from outside the
// load reaches through children, element properties or the references the
// records took (which may sit in fields no property shows).
void freeUnreached(const TOldStreamIndex& index, const std::vector<TElement*>& loaded,
                   TElement* output) {
  size_t n = loaded.size();
  std::unordered_map<const TElement*, size_t> position;
  for (size_t i = 0; i < n; ++i)
    if (loaded[i]) position.emplace(loaded[i], i);
  std::vector<std::vector<size_t>> links(n);
  for (auto [from, to] : index.Links)
    if (from >= 0 && static_cast<size_t>(from) < n && to >= 0 && static_cast<size_t>(to) < n)
      links[from].push_back(static_cast<size_t>(to));
  std::vector<uint8_t> parented(n, 0);
  for (TElement* e : loaded)
    if (auto* entity = As<TEntity>(e))
      for (TElement* child : entity->Elements()) {
        auto it = position.find(child);
        if (it != position.end()) parented[it->second] = 1;
      }
  std::vector<uint8_t> live(n, 0);
  std::vector<size_t> work;
  auto reach = [&](size_t i) {
    if (live[i] || !loaded[i]) return; // nil: freed by code the load ran
    live[i] = 1;
    work.push_back(i);
  };
  auto reachElement = [&](const TObject* object) {
    auto it = position.find(As<TElement>(object));
    if (it != position.end()) reach(it->second);
  };
  reach(n - 1);
  for (size_t i = 0; i < n; ++i)
    if (loaded[i] && !parented[i] && !loaded[i]->NoOwners()) reach(i);
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    TElement* e = loaded[i];
    for (size_t to : links[i]) reach(to);
    if (auto* entity = As<TEntity>(e))
      for (TElement* child : entity->Elements()) reachElement(child);
    for (const TPropInfo& info : e->ClassType()->Props()) {
      if (info.Kind != tkClass || !info.GetObj) continue;
      try {
        reachElement(info.GetObj(e));
      } catch (...) {
      }
    }
  }
  std::vector<uint8_t> marks(n);
  bool anyDead = false;
  for (size_t i = 0; i < n; ++i) {
    marks[i] = live[i] ? kLoadKept : parented[i] ? kLoadParented : 0;
    anyDead = anyDead || (loaded[i] && !live[i]);
  }
  if (anyDead) FreeUnreachableElements(loaded, marks, output);
}

} // namespace

KUV_IMPLEMENT_CLASS(TOldStreamIndex, TQuickEntity, "T_loader") {}

TElement* LoadOldStream(std::string_view bytes, const std::string& fileName) {
  TLoadScope inert; // loading sets data: setters keep their values and act on nothing
  TValueReader reader(bytes, fileName);
  if (bytes.substr(0, 4) != "TPF0")
    throw EBadStream(fileName +
                     ", byte 0: invalid stream format (the signature \"TPF0\" expected)");
  reader.ReadRaw(4, "the signature");
  TOldStreamIndex index;
  std::vector<TElement*> loaded;
  store::TLoadWatch watch(loaded, &index);
  // How many child entries of the records hold each element read so far.
  std::unordered_map<const TElement*, int32_t> holds;
  try {
    reader.ReadListBegin();
    while (!reader.NextIsListEnd()) {
      std::string name;
      TElement* element = nullptr;
      try {
        name = reader.ReadString();
        const TClass* cls = GetRegisteredClass(name);
        if (!cls) {
          UI().ShowError("Neregistrovaný element: " + name);
          freeAll(watch, index, loaded, nullptr);
          return nullptr;
        }
        if (!cls->IsElementClass()) reader.Fail("class " + cls->Name() + " is no element class");
        element = static_cast<TElement*>(cls->CreateInstance());
        if (!element) reader.Fail("class " + cls->Name() + " cannot be created");
        index.Reading = index.Count();
        element->Load(reader, &index);
        // An element held more often than its owner bookkeeping counts would
        // be freed by one holder while another still lists it.
        if (auto* entity = As<TEntity>(element))
          for (TElement* child : entity->Elements()) {
            auto it = holds.find(child);
            if (it != holds.end() && ++it->second > 1 && child->GetOwnersCount() < it->second)
              reader.Fail("element " + std::to_string(index.IndexOf(child)) + " (" +
                          child->ClassName() + ") is held " + std::to_string(it->second) +
                          " times, but keeps no list of its owners");
          }
      } catch (...) {
        UI().ShowError("Chyba při čtení elementu: " + name);
        freeAll(watch, index, loaded, element);
        return nullptr;
      }
      index.AddElement(element);
      loaded.push_back(element);
      store::TLoadWatch::Watch(element);
      holds[element] = 0; // a new element may take the place of one freed meanwhile
    }
    reader.ReadListEnd();
    if (loaded.empty()) throw EListError("List index out of bounds (-1)");
  } catch (...) {
    freeAll(watch, index, loaded, nullptr);
    throw;
  }
  watch.End();
  TElement* output = loaded.back();
  freeUnreached(index, loaded, output);
  index.Clear();
  return output;
}

// --- TLoader ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLoader, TTool, "T_loader") {}

TLoader::TLoader() { FName = "NELPA.NEL"; }

TLoader* TLoader::CreateAll(const std::string& streamName) {
  auto* loader = new TLoader;
  loader->FName = streamName;
  return loader;
}

void TLoader::DoIt() {
  SetOutput(nullptr);
  if (FName.empty()) throw EBadStreamName("Chybné jméno streamu : " + FName + " !");
  std::string bytes;
  try {
    if (!ReadWholeFile(FName, bytes)) throw EBadStream("Cannot open file " + FName);
  } catch (const EBadStream&) {
    throw;
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
  SetOutput(LoadOldStream(bytes, FName));
}

// --- TSaver ----------------------------------------------------------------------------------

// What a save keeps while it walks.
struct TSaveRun {
  TValueWriter* Writer = nullptr;
  TElement* First =
      nullptr; // the element written first, whose ID 0 the marker 0 does not tell apart
  std::vector<std::pair<TElement*, int32_t>> Path; // entities being walked, with their level
  std::unordered_set<const TElement*> OnPath;
};

KUV_IMPLEMENT_CLASS(TSaver, TRecursor, "T_saver") {}

TSaver::TSaver() { FName = "NELPA.NEL"; }

TSaver* TSaver::CreateAll(const std::string& fileName) {
  auto* saver = new TSaver;
  saver->FName = fileName;
  return saver;
}

void TSaver::DoIt() {
  TFileSink file(FName);
  TValueWriter writer(file);
  TSaveRun run;
  run.Writer = &writer;
  FElementIndex = 0;
  writer.WriteRaw("TPF0");
  writer.WriteListBegin();
  FRun = &run;
  try {
    walk();
  } catch (...) {
    FRun = nullptr;
    throw;
  }
  FRun = nullptr;
  writer.WriteListEnd();
  writer.Flush();
  file.Commit();
}

void TSaver::walk() {
  // The recursor's walk (children in order, each asked QProcessBefore,
  // QGoInside and QProcessAfter at the level of its entity), kept on a list
  // of its own rather than on the C++ stack.
  FLevel = 1;
  TElement* input = GetInput();
  if (!input) return;
  StartWalk();
  struct Frame {
    TElement* element;
    TEntity* entity;
    int next, count;
  };
  std::vector<Frame> stack;
  // Descends into the element as Walk does: nothing for a non-entity or with NotInside.
  auto enter = [&](TElement* element) {
    auto* entity = As<TEntity>(element);
    if (FNotInside || !entity) return false;
    ++FLevel;
    stack.push_back({element, entity, 0, entity->Count()});
    return true;
  };
  if (QProcessBefore(input)) Process(input);
  if (QGoInside(input)) enter(input);
  while (!stack.empty()) {
    Frame& f = stack.back();
    // Children removed by the walk itself end it early.
    if (f.next < f.count && f.next < f.entity->Count()) {
      TElement* child = f.entity->At(f.next++);
      if (!child) continue;
      if (QProcessBefore(child)) Process(child);
      if (QGoInside(child) && enter(child)) continue;
      if (QProcessAfter(child)) Process(child);
      continue;
    }
    TElement* done = f.element;
    stack.pop_back();
    --FLevel;
    if (!stack.empty() && QProcessAfter(done)) Process(done);
  }
  if (QProcessAfter(input)) Process(input);
}

bool TSaver::QGoInside(TElement* element) {
  if (!As<TEntity>(element)) return false;
  if (!FRun) return true;
  if (!FRun->OnPath.insert(element).second) return false;
  FRun->Path.emplace_back(element, FLevel);
  return true;
}

bool TSaver::QProcessAfter(TElement* element) {
  if (!FRun) return true;
  if (!FRun->Path.empty() && FRun->Path.back() == std::make_pair(element, FLevel)) {
    FRun->Path.pop_back();
    FRun->OnPath.erase(element);
    return true;
  }
  // An entity met inside itself is written where its own walk ends.
  return !FRun->OnPath.count(element);
}

void TSaver::Process(TElement* element) {
  if (!FRun) return;
  int32_t id = element->GetID();
  if (id > CurrentVisitMarker()) return;
  if (id == 0 && element == FRun->First) return;
  element->SetID(FElementIndex++);
  if (!FRun->First) FRun->First = element;
  element->Save(*FRun->Writer);
}

// --- TKuv30Loader ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TKuv30Loader, TStreamLoader, "T_loader") {
  using T = TKuv30Loader;
  b.FieldObject<TEntity, &T::FDiredElements>("DiredElements");
  b.FieldObject<TEntity, &T::FARE_SRF>("ARE_SRF");
  b.FieldObject<TEntity, &T::FPNT_SRF>("PNT_SRF");
  b.FieldObject<TEntity, &T::FARE_TEZ>("ARE_TEZ");
  b.FieldObject<TEntity, &T::FPNT_TEZ>("PNT_TEZ");
}

namespace {

// The object's class or one of its ancestors bears the name (case aside).
bool isOfClassNamed(const TObject* object, std::string_view name) {
  for (const TClass* cls = object ? object->ClassType() : nullptr; cls; cls = cls->Parent())
    if (AsciiSameText(cls->Name(), name)) return true;
  return false;
}

} // namespace

std::string TKuv30Loader::NumberToPropertyName(int32_t number) {
  if (number == 0) return "FileName";
  if (number == 1) return "DiredElements";
  return TStreamLoader::NumberToPropertyName(number);
}

void TKuv30Loader::LoadClass(TStoredClass& record) {
  // The attribute classes of the old DireD layers; the kinds stay as stored.
  static const std::pair<std::string_view, std::string_view> renamed[] = {
      {"TDiredAreaProps", "TDiredAreaElement"},
      {"TDiredLineProps", "TDiredLineElement"},
      {"TDiredPointProps", "TDiredPointElement"},
      {"TDiredTextProps", "TDiredTextElement"},
  };
  for (const auto& [stored, current] : renamed)
    if (AsciiSameText(record.Name, stored)) {
      record.Name = current;
      return;
    }
}

bool TKuv30Loader::SetProperty(TElement* element, const std::string&, TElement* value) {
  if (!isOfClassNamed(value, "TDireDElement") || !isOfClassNamed(element, "TGeometry"))
    return false;
  if (FDiredElements) {
    SetPropObjectByName(value, "Geometry", element);
  } else {
    element->SetName(
        GetPropStringByName(value, "Druh") + "," + GetPropStringByName(value, "Barva") + "," +
        GetPropStringByName(value, "Znacka") + "," + GetPropStringByName(value, "Presnost"));
  }
  return true;
}

void RegisterOldStreamClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLoader::StaticClass());
  RegisterElementClass(&TSaver::StaticClass());
  RegisterElementClass(&TKuv30Loader::StaticClass());
}

} // namespace kuv
