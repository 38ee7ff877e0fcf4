// The register of imported objects.
#include "exchange/registers.h"
#include "model/class_answers.h"

#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/fixed_pool.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <charconv>
#include <typeinfo>

namespace kuv {

namespace {

char letterOfClass(const TClass* cls) {
  if (cls->InheritsFrom(&TPointElement::StaticClass())) return 'B';
  if (cls->InheritsFrom(&TTextElement::StaticClass())) return 'T';
  if (cls->InheritsFrom(&TPolyLineElement::StaticClass())) return 'L';
  if (cls->InheritsFrom(&TAreaElement::StaticClass())) return 'P';
  return 'X';
}

} // namespace

char ObjectTypeChar(TGeometryElement* feature) {
  TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
  if (!geometry) return 'X';
  // The letter follows from the geometry's class alone; a read files
  // features of one or two classes by the hundred thousand, so the last
  // classes met keep their letters.
  thread_local TRecentClassAnswers<char> known;
  const TClass* cls = geometry->ClassType();
  return known.Get(cls, [cls] { return letterOfClass(cls); });
}

std::string ObjectTypeLetter(TGeometryElement* feature) {
  return std::string(1, ObjectTypeChar(feature));
}

namespace {

// Entries inserted before others into slots and object registers, and
// object registers renamed, on this thread (its address tells the thread).
thread_local uint64_t slotInsertions = 0;
thread_local uint64_t registersRenamed = 0;

// What may have moved a slot's head or an object register's place or name
// on this thread: the count only grows, and moves with each such change.
uint64_t registerChanges() { return ListRemovals() + slotInsertions + registersRenamed; }

// The slot an object register has just made and is filling before it lists
// it, on this thread; nil otherwise.
thread_local const TObjectOwner* freshSlot = nullptr;

} // namespace

TRegisterMark RegisterMark() { return {registerChanges(), &slotInsertions}; }

// --- TRegister ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRegister, TRectEntity, "E_Registers") {}

TBlockRegister* TRegister::GetBlockRegister(const std::string& aName) {
  if (aName.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (auto* block = As<TBlockRegister>(At(i)))
      if (AsciiSameText(block->GetName(), aName)) return block;
  return nullptr;
}

TBlockRegister* TRegister::GetAndCreateBlockRegister(const std::string& aName,
                                                     const std::string& aBlockRegType) {
  if (TBlockRegister* found = GetBlockRegister(aName)) return found;
  const TClass* cls = GetRegisteredClass(aBlockRegType);
  if (!cls || !cls->InheritsFrom(&TBlockRegister::StaticClass())) return nullptr;
  auto* block = As<TBlockRegister>(cls->CreateInstance());
  if (!block) return nullptr;
  block->SetName(aName);
  AddElement(block);
  return block;
}

// --- TBlockRegister ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBlockRegister, TRectEntity, "E_Registers") {}

void TBlockRegister::RegisterLogicObject(TElement* aObj) {
  auto* feature = As<TGeometryElement>(aObj);
  if (feature)
    RegisterFeature(feature, ObjectTypeChar(feature));
  else
    GetObjectRegister(ObjectTypeChar(nullptr)); // made, though nothing is filed in it
}

bool TBlockRegister::RegisterFeature(TGeometryElement* feature, char aType) {
  const bool head = GetObjectRegister(aType)->RegisterFeature(feature);
  GetRect()->UpdateByRectangle(feature->GetRect());
  return head;
}

void TBlockRegister::RegisterObject(TElement* aObj) {
  if (!As<TGeometryElement>(aObj)) return;
  RegisterLogicObject(aObj);
}

TObjectRegister* TBlockRegister::CreateObjectRegister() { return new TObjectRegister; }

namespace {

// The place of a letter in the table of letters; -1 for any other character.
int letterPlace(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

// The same for a type: -1 for any but a one-letter one.
int letterPlace(const std::string& aType) { return aType.size() == 1 ? letterPlace(aType[0]) : -1; }

} // namespace

TObjectRegister* TBlockRegister::GetObjectRegister(const std::string& aType) {
  const int letter = letterPlace(aType);
  if (letter >= 0)
    if (TObjectRegister* reg = foundAgain(letter)) return reg;
  return objectRegister(aType, letter);
}

inline TObjectRegister* TBlockRegister::foundAgain(int letter) {
  const int32_t place = FLetterPlaces[letter];
  if (place < 0 || place >= Count()) return nullptr;
  // Nothing changed since it was found there: it is the same object
  // register under the same name.
  const TLetterFound& found = FLetterFound[letter];
  return At(place) == found.reg && found.changes == registerChanges() &&
                 found.thread == &slotInsertions
             ? found.reg
             : nullptr;
}

TObjectRegister* TBlockRegister::GetObjectRegister(char aType) {
  const int letter = letterPlace(aType);
  if (letter >= 0)
    if (TObjectRegister* reg = foundAgain(letter)) return reg;
  return objectRegister(std::string_view(&aType, 1), letter);
}

TGeometryElement* TBlockRegister::KnownObject(char aType, int32_t aCislo) {
  const int letter = letterPlace(aType);
  TObjectRegister* reg = letter >= 0 ? foundAgain(letter) : nullptr;
  return reg ? reg->KnownHead(aCislo) : nullptr;
}

TObjectRegister* TBlockRegister::objectRegister(std::string_view aType, int letter) {
  if (letter >= 0) {
    const int32_t place = FLetterPlaces[letter];
    if (place >= 0 && place < Count()) {
      TElement* child = At(place);
      TLetterFound& found = FLetterFound[letter];
      if (auto* reg = As<TObjectRegister>(child))
        if (AsciiSameText(reg->GetName(), aType)) {
          found = {reg, registerChanges(), &slotInsertions};
          return reg;
        }
    }
  }
  for (int i = 0; i < Count(); ++i)
    if (auto* reg = As<TObjectRegister>(At(i)))
      if (AsciiSameText(reg->GetName(), aType)) {
        if (letter >= 0) FLetterPlaces[letter] = i;
        return reg;
      }
  TObjectRegister* reg = CreateObjectRegister();
  reg->SetName(std::string(aType));
  AddElement(reg);
  if (letter >= 0 && Count() > 0 && At(Count() - 1) == reg) FLetterPlaces[letter] = Count() - 1;
  return reg;
}

TGeometryElement* TBlockRegister::GetObject(const std::string& aType, int32_t aCislo) {
  return GetObjectRegister(aType)->GetObject(aCislo);
}

TGeometryElement* TBlockRegister::GetObject(char aType, int32_t aCislo) {
  return GetObjectRegister(aType)->GetObject(aCislo);
}

void TBlockRegister::RemoveObject(const std::string& aType, int32_t aCislo) {
  GetObjectRegister(aType)->RemoveObject(aCislo);
}

// --- TObjectRegister ---------------------------------------------------------

namespace {

// The head feature of a slot: its first child when that is a feature.
TGeometryElement* headOf(TElement* slot) {
  auto* entity = As<TEntity>(slot);
  return entity && entity->Count() > 0 ? As<TGeometryElement>(entity->At(0)) : nullptr;
}

// As<T>, the last class that passed kept: the slots of a register and their
// heads are of a class or two, so that a walk over all of them asks each
// class once instead of every element.
template <class T> class TKnownClassCast {
public:
  T* operator()(TElement* element) {
    if (!element) return nullptr;
    const TClass* cls = element->ClassType();
    if (cls != FKnown) {
      if (!cls->InheritsFrom(&T::StaticClass())) return nullptr;
      FKnown = cls;
    }
    return static_cast<T*>(element);
  }

private:
  const TClass* FKnown = nullptr;
};

} // namespace

KUV_IMPLEMENT_CLASS(TObjectRegister, TRectEntity, "E_Registers") {
  using T = TObjectRegister;
  b.String<&T::GetBlockName, nullptr>("BlockName");
  b.Object<TDatasetElement, &T::GetDBF, nullptr>("DBF");
}

TObjectRegister::~TObjectRegister() { delete FDBF; }

std::string TObjectRegister::GetBlockName() {
  TEntity* block = FindOwnerClass(&TBlockRegister::StaticClass());
  return block ? block->GetName() : std::string();
}

TDatasetElement* TObjectRegister::GetDBF() { return nullptr; }

TObjectOwner* TObjectRegister::CreateObjectOwner() { return new TObjectOwner; }

void TObjectRegister::RegisterObject(TElement* aObject) {
  if (auto* feature = As<TGeometryElement>(aObject)) RegisterFeature(feature);
}

bool TObjectRegister::RegisterFeature(TGeometryElement* feature) {
  const int32_t number = feature->GetSpaceID();
  return FilesNumber(number) && fileInSlot(number, feature, feature);
}

bool TObjectRegister::FilesNumber(int32_t aCislo) {
  return aCislo >= kFirstObjectNumber && aCislo <= kLastObjectNumber;
}

void TObjectRegister::SetObject(int32_t aCislo, TElement* aObject) {
  if (!aObject || !FilesNumber(aCislo)) return;
  fileInSlot(aCislo, aObject, As<TGeometryElement>(aObject));
}

bool TObjectRegister::fileInSlot(int32_t aCislo, TElement* aObject, TGeometryElement* feature) {
  while (Count() < aCislo) AddElement(CreateObjectOwner());
  TEntity* slot;
  if (Count() == aCislo) {
    // A read files its objects mostly in the order of their numbers: the
    // slot made last is the one filed in, known without asking.
    TObjectOwner* made = CreateObjectOwner();
    if (typeid(*this) == typeid(TDiredObjectRegister) || typeid(*this) == typeid(TObjectRegister)) {
      // These list a child at the end: the new slot takes the object (and
      // its name with it) before any list holds the slot, then is listed.
      freshSlot = made;
      try {
        made->AddElement(aObject);
      } catch (...) {
        freshSlot = nullptr;
        AddElement(made); // listed as it would have been before it failed
        throw;
      }
      freshSlot = nullptr;
      AddElement(made);
      return tookIn(made, feature);
    }
    AddElement(made);
    if (Count() <= aCislo) return false;
    slot = At(aCislo) == made ? made : As<TEntity>(At(aCislo));
  } else {
    slot = As<TEntity>(At(aCislo));
  }
  if (!slot) return false; // a child put there by a script is no slot
  slot->AddElement(aObject);
  return tookIn(slot, feature);
}

bool TObjectRegister::tookIn(TEntity* slot, TGeometryElement* feature) {
  if (!feature) return false;
  GetRect()->UpdateByRectangle(feature->GetRect());
  return slot->Count() > 0 && slot->At(0) == feature;
}

inline bool TObjectRegister::headsCurrent() const {
  return registerChanges() == FHeadsChanges && FHeadsThread == &slotInsertions;
}

inline uint32_t TObjectRegister::headsEpoch() {
  if (!headsCurrent()) newHeadsEpoch(registerChanges());
  return FHeadsEpoch;
}

void TObjectRegister::newHeadsEpoch(uint64_t changes) {
  FHeadsChanges = changes;
  FHeadsThread = &slotInsertions;
  if (++FHeadsEpoch == 0) { // wrapped: no entry may pass for a new one
    std::fill(FHeads.begin(), FHeads.end(), THead{});
    FHeadsEpoch = 1;
  }
}

TGeometryElement* TObjectRegister::GetObject(int32_t aCislo) {
  if (aCislo <= 0 || aCislo >= Count()) return nullptr;
  const uint32_t epoch = headsEpoch();
  const auto n = static_cast<size_t>(aCislo);
  if (n < FHeads.size()) {
    if (const THead& known = FHeads[n]; known.epoch == epoch) {
      if (known.feature) {
        ++FHeadsTakenSinceAll;
        return known.feature;
      }
    } else if (++FStaleHeadsMet >= staleHeadsBeforeAll()) {
      // One by one, a slot costs a wait for each of three reads far apart;
      // walking all of them in order, the reads of the slots ahead overlap.
      seeAllHeads(epoch);
      return FHeads[n].feature;
    }
  }
  TGeometryElement* head = headOf(At(aCislo));
  noteHead(aCislo, head, epoch);
  return head;
}

TGeometryElement* TObjectRegister::KnownHead(int32_t aCislo) const {
  if (aCislo <= 0 || static_cast<size_t>(aCislo) >= FHeads.size()) return nullptr;
  if (!headsCurrent()) return nullptr;
  const THead& known = FHeads[static_cast<size_t>(aCislo)];
  return known.epoch == FHeadsEpoch ? known.feature : nullptr;
}

size_t TObjectRegister::staleHeadsBeforeAll() {
  const size_t slots = FHeads.size();
  if (FStaleHeadsBeforeAll == 0) FStaleHeadsBeforeAll = std::max<size_t>(slots / 16, 64);
  return FStaleHeadsBeforeAll;
}

void TObjectRegister::seeAllHeads(uint32_t epoch) {
  // A walk that was followed by few heads taken before the next epoch began
  // (lists of the thread changing all the time) was paid for in vain: the
  // next waits twice as long, up to four times the slots looked up one by
  // one; a walk that paid off brings the wait back.
  const size_t slots = FHeads.size();
  if (!FAllHeadsSeen)
    FAllHeadsSeen = true;
  else if (FHeadsTakenSinceAll < slots / 4)
    FStaleHeadsBeforeAll = std::min(FStaleHeadsBeforeAll * 2, std::max<size_t>(4 * slots, 64));
  else
    FStaleHeadsBeforeAll = std::max<size_t>(slots / 16, 64);
  FHeadsTakenSinceAll = 0;
  FStaleHeadsMet = 0;
  const int count = std::min(Count(), static_cast<int>(FHeads.size()));
  // Three steps ahead: the slot, then its list, then the head feature are
  // asked for before they are read; each slot is taken for an entity once,
  // its answer kept until its turn.
  constexpr int kStep = 8, kKept = 32;
  static_assert(kKept > 2 * kStep && (kKept & (kKept - 1)) == 0);
  TEntity* kept[kKept];
  auto slotAt = [&](int i) -> TEntity*& { return kept[i & (kKept - 1)]; };
  TKnownClassCast<TEntity> asSlot;
  TKnownClassCast<TGeometryElement> asFeature;
  for (int i = 1; i < std::min(count, 1 + 2 * kStep); ++i) slotAt(i) = asSlot(At(i));
  for (int i = 1; i < count; ++i) {
    if (i + 3 * kStep < count) __builtin_prefetch(At(i + 3 * kStep));
    if (i + 2 * kStep < count)
      if (TEntity* slot = slotAt(i + 2 * kStep) = asSlot(At(i + 2 * kStep)))
        __builtin_prefetch(slot->Elements().begin());
    if (i + kStep < count)
      if (TEntity* slot = slotAt(i + kStep); slot && slot->Count() > 0)
        __builtin_prefetch(slot->At(0));
    TEntity* slot = slotAt(i);
    FHeads[static_cast<size_t>(i)] = {slot && slot->Count() > 0 ? asFeature(slot->At(0)) : nullptr,
                                      epoch};
  }
}

void TObjectRegister::noteHead(int32_t aCislo, TGeometryElement* feature, uint32_t epoch) {
  const auto n = static_cast<size_t>(aCislo);
  if (n >= FHeads.size()) {
    if (!feature) return;
    FHeads.resize(std::max(n + 1, static_cast<size_t>(Count())));
  }
  FHeads[n] = {feature, epoch};
}

void TObjectRegister::SetName(const std::string& name) {
  // One that no block register holds yet (a new one being named) has been
  // found by no lookup.
  if (GetOwnersCount() > 0) ++registersRenamed;
  TRectEntity::SetName(name);
}

void TObjectRegister::InsertElement(int index, TElement* element) {
  ++slotInsertions;
  TRectEntity::InsertElement(index, element);
}

void TObjectRegister::RemoveObject(int32_t aCislo) {
  if (aCislo < 0 || aCislo >= Count())
    throw EListError("List index out of bounds (" + std::to_string(aCislo) + ")");
  if (auto* slot = As<TEntity>(At(aCislo))) slot->FreeAll();
}

int32_t TObjectRegister::SlotNumber(TElement* slot, int32_t hint) {
  if (hint >= 0 && hint < Count() && At(hint) == slot) return hint;
  return IndexOf(slot);
}

// --- TObjectOwner ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TObjectOwner, TOwnerEntity, "E_Registers") {}

namespace {
using TSlotPool = TFixedPool<sizeof(TObjectOwner), 4096, 1024>;
} // namespace

void* TObjectOwner::operator new(size_t size) {
  return PooledNew<TSlotPool, sizeof(TObjectOwner)>(size);
}

void TObjectOwner::operator delete(void* p, size_t size) {
  PooledDelete<TSlotPool, sizeof(TObjectOwner)>(p, size);
}

void TObjectOwner::InsertElement(int index, TElement* element) {
  ++slotInsertions;
  TOwnerEntity::InsertElement(index, element);
}

TGeometryElement* TObjectOwner::Head() {
  return Count() > 0 ? As<TGeometryElement>(At(0)) : nullptr;
}

std::string TObjectOwner::GetPropertyStringByName(std::string_view name) {
  std::string value = TOwnerEntity::GetPropertyStringByName(name);
  if (!value.empty() || Count() == 0) return value;
  try {
    return At(0)->GetPropertyStringByName(name);
  } catch (const std::exception&) {
    UI().Beep();
    return {};
  }
}

void TObjectOwner::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TOwnerEntity::HandleMessage(message, handled);
  if (handled || !message || message->GetMessage() != tm_DivideGeometry) return;
  if (TElement* piece = message->GetData()) AddElement(piece);
}

// --- DireD variants ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredBlockRegister, TBlockRegister, "E_Registers") {}

TObjectRegister* TDiredBlockRegister::CreateObjectRegister() { return new TDiredObjectRegister; }

KUV_IMPLEMENT_CLASS(TDiredObjectRegister, TObjectRegister, "E_Registers") {}

TDatasetElement* TDiredObjectRegister::GetDBF() {
  if (!FDBF) {
    FDBF = new TDiredDBFTable;
    FDBF->SetReadOnly(true);
  }
  return FDBF;
}

TObjectOwner* TDiredObjectRegister::CreateObjectOwner() { return new TDiredObjectOwner; }

KUV_IMPLEMENT_CLASS(TDiredObjectOwner, TObjectOwner, "E_Registers") {}

void TDiredObjectOwner::AddElement(TElement* element) {
  TObjectOwner::AddElement(element);
  auto* dired = As<TDireDElement>(element);
  if (!dired || !FName.empty()) return;
  // One slot is named for every object read: the name is put together in
  // place, without the temporaries of number formatting, the letter at its
  // head. The published ObjectType reads GetObjectType; a plain ASCII letter
  // is taken as it is, without the lookup by name.
  char text[32];
  char* end = std::to_chars(text + 1, text + 13, dired->FCislo).ptr;
  *end++ = ':';
  end = std::to_chars(end, end + 12, dired->FDruh).ptr;
  const auto length = static_cast<size_t>(end - text);
  if (const char type = dired->GetObjectType(); type > 0) {
    text[0] = type;
    if (this == freshSlot && typeid(*this) == typeid(TDiredObjectOwner)) {
      // A slot just made, that no list holds yet (a register fills it
      // before listing it): nothing can have met it under another name, so
      // it is named in place, as if made with the name.
      FName.assign(text, length);
      return;
    }
    SetName(std::string(text, length));
    return;
  }
  std::string letter = GetPropStringByName(dired, "ObjectType");
  if (letter.empty()) letter = ObjectTypeLetter(dired);
  SetName(letter.append(text + 1, length - 1));
}

// --- TRegisterObjectSelector -------------------------------------------------

KUV_IMPLEMENT_CLASS(TRegisterObjectSelector, TTool, "E_Registers") {
  using T = TRegisterObjectSelector;
  b.FieldString<&T::FBlockName>("BlockName");
  b.FieldInteger<&T::FObjectNo>("ObjectNo");
  b.FieldString<&T::FObjectType>("ObjectType");
}

void TRegisterObjectSelector::DoIt() {
  TTool::DoIt();
  TRegister* reg = FindRegister();
  if (!reg || FObjectType.empty()) return;
  TBlockRegister* block = reg->GetBlockRegister(FBlockName);
  if (!block) return;
  SetOutput(block->GetObject(FObjectType.substr(0, 1), FObjectNo));
}

TRegister* FindRegister() {
  TWorld* world = World();
  TObjectModel* model = world ? world->GetObjectModel() : nullptr;
  return model ? As<TRegister>(model->FindElementClass(&TRegister::StaticClass())) : nullptr;
}

TRegister* FindOrCreateRegister() {
  if (TRegister* reg = FindRegister()) return reg;
  TWorld* world = World();
  TObjectModel* model = world ? world->GetObjectModel() : nullptr;
  if (!model) return nullptr;
  auto* reg = new TRegister;
  model->AddElement(reg);
  return reg;
}

void RegisterRegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TRegister::StaticClass());
  RegisterElementClass(&TBlockRegister::StaticClass());
  RegisterElementClass(&TRegisterObjectSelector::StaticClass());
  RegisterElementClass(&TDiredBlockRegister::StaticClass());
  RegisterElementClass(&TDiredObjectRegister::StaticClass());
  RegisterElementClass(&TDiredObjectOwner::StaticClass());
}

} // namespace kuv
