// The register of imported objects: features read from outside sources filed under their source,
// object type and number, and the script tool that picks a filed feature.
#pragma once

#include "geometry/rect_entity.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TBlockRegister;
class TDatasetElement;
class TGeometryElement;
class TObjectOwner;
class TObjectRegister;

// The object type letter of a feature by its geometry: "B" point, "T" text,
// "L" polyline, "P" area, "X" anything else (also no geometry).
std::string ObjectTypeLetter(TGeometryElement* feature);
// The same letter as a character.
char ObjectTypeChar(TGeometryElement* feature);

// The root of the tree: one per object model, its children the block
// registers, one per source.
class TRegister : public TRectEntity {
  KUV_CLASS(TRegister)
public:
  // The child named aName (ignoring case); nil for an empty name or none.
  virtual TBlockRegister* GetBlockRegister(const std::string& aName);
  // As GetBlockRegister; a missing one is made of the registered class
  // aBlockRegType, named aName and added. Nil when that class is unknown or
  // no block register.
  virtual TBlockRegister* GetAndCreateBlockRegister(const std::string& aName,
                                                    const std::string& aBlockRegType);
};

// The register of one source (a DireD block folder, a shapefile): its
// children are the object registers, one per object type letter.
class TBlockRegister : public TRectEntity {
  KUV_CLASS(TBlockRegister)
public:
  virtual void RegisterLogicObject(TElement* aObj);
  // Files a feature in the object register of its letter; anything but a
  // feature is left alone.
  virtual void RegisterObject(TElement* aObj);
  // The object register of that letter (ignoring case); made when missing.
  virtual TObjectRegister* GetObjectRegister(const std::string& aType);
  // As GetObjectRegister for a one-letter type, without a name put together.
  TObjectRegister* GetObjectRegister(char aType);
  virtual TGeometryElement* GetObject(const std::string& aType, int32_t aCislo);
  // As GetObject for a one-letter type.
  TGeometryElement* GetObject(char aType, int32_t aCislo);
  // Files the feature in the object register of aType as RegisterObject
  // does when aType is the feature's letter (ObjectTypeChar). True when the
  // feature heads its slot now (GetObject answers it).
  bool RegisterFeature(TGeometryElement* feature, char aType);
  virtual void RemoveObject(const std::string& aType, int32_t aCislo);
  // The feature GetObject would answer for aType and aCislo when the last
  // lookups left it known and nothing can have changed it since; nil
  // otherwise. Makes, asks and changes nothing: for fetching ahead.
  TGeometryElement* KnownObject(char aType, int32_t aCislo);

protected:
  // The object register a new letter gets (the variant's class).
  virtual TObjectRegister* CreateObjectRegister();

private:
  // The object register named aType (ignoring case), made when missing;
  // letter is its place in the table of letters (-1: none).
  TObjectRegister* objectRegister(std::string_view aType, int letter);
  // The object register found last for the letter when nothing can have
  // moved, renamed or freed it since; nil otherwise.
  TObjectRegister* foundAgain(int letter);

  // Per letter A to Z, the place among the children where its object
  // register stood when last found (-1: not yet), so that filing and finding
  // by the hundred thousand scan no children. A place is trusted only while
  // an object register of that name still stands there.
  int32_t FLetterPlaces[26] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The object register last found at each place, taken without asking it
  // again while no list of the thread lost an entry, no slot or object
  // register was inserted before others and no object register renamed
  // since (as counted then, on that thread).
  struct TLetterFound {
    TObjectRegister* reg = nullptr;
    uint64_t changes = 0;
    const void* thread = nullptr;
  };
  TLetterFound FLetterFound[26];
};

// The features of one object type of one source: its child at position n is
// the slot of object number n (position 0 is never filled).
class TObjectRegister : public TRectEntity {
  KUV_CLASS(TObjectRegister)
public:
  ~TObjectRegister() override;

  std::string GetBlockName();
  // The attribute table of the register; nil here, made on first read by
  // the source variants and freed with the register.
  virtual TDatasetElement* GetDBF();
  virtual TObjectOwner* CreateObjectOwner();

  // Whether an object of that number can be filed: 1 to 500,000.
  static bool FilesNumber(int32_t aCislo);
  // Files the feature under its number (SpaceID) when that lies in 1 to 500,000.
  void RegisterObject(TElement* aObject);
  // The same for a feature; true when it heads its slot now.
  bool RegisterFeature(TGeometryElement* feature);
  void SetObject(int32_t aCislo, TElement* aObject);
  // The head feature of slot aCislo; nil for an empty slot or a number
  // outside the slots.
  TGeometryElement* GetObject(int32_t aCislo);
  // The head feature of slot aCislo when seen in the current epoch; nil
  // otherwise (also for an empty slot). Changes nothing.
  TGeometryElement* KnownHead(int32_t aCislo) const;
  // Frees the features of the slot (those it was the last owner of); the
  // slot stays. A number outside the slots raises EListError.
  void RemoveObject(int32_t aCislo);
  // The position of the slot (its object number); -1 when it is none of
  // this register's. hint is tried first.
  int32_t SlotNumber(TElement* slot, int32_t hint);
  // Inserting a child moves the slots after it to other numbers.
  void InsertElement(int index, TElement* element) override;
  // A renamed object register may no longer be the one of its old letter.
  void SetName(const std::string& name) override;

protected:
  TDatasetElement* FDBF = nullptr;

private:
  // Adds aObject (feature when it is one) to slot aCislo, the slots up to it
  // made as needed; aCislo lies among the slot numbers. True when the
  // feature heads the slot now.
  bool fileInSlot(int32_t aCislo, TElement* aObject, TGeometryElement* feature);
  // After the feature (nil: another object) went into the slot: the
  // register's rectangle takes it in; true when it heads the slot.
  bool tookIn(TEntity* slot, TGeometryElement* feature);

  // The head feature of slot n as last seen, and in which epoch.
  struct THead {
    TGeometryElement* feature = nullptr;
    uint32_t epoch = 0;
  };
  // The epoch of the heads: it moves on whenever an entry may have left a
  // list or been inserted before others, on any list of the thread; within
  // one epoch no slot can have lost or changed its head, nor any slot its
  // number.
  uint32_t headsEpoch();
  // Whether nothing changed since the current epoch began.
  bool headsCurrent() const;
  void newHeadsEpoch(uint64_t changes);
  void noteHead(int32_t aCislo, TGeometryElement* feature, uint32_t epoch);
  // Sees the head of every slot anew in one walk in the order of the slots.
  void seeAllHeads(uint32_t epoch);
  size_t staleHeadsBeforeAll();

  // A read looks up each number several times (a line for each area it
  // bounds): a head seen in this epoch is taken from here without going
  // through the slot and its list. Empty heads are never taken from here.
  // When a new epoch has begun, the heads are seen again all at once (far
  // cheaper per slot than one by one in the order asked for) once enough
  // heads of past epochs were met to pay for that.
  std::vector<THead> FHeads;
  uint64_t FHeadsChanges = 0;
  const void* FHeadsThread = nullptr;
  uint32_t FHeadsEpoch = 1;
  size_t FStaleHeadsMet = 0;
  size_t FStaleHeadsBeforeAll = 0; // 0: not judged yet
  size_t FHeadsTakenSinceAll = 0;
  bool FAllHeadsSeen = false;
};

// The slot of one object number: the features filed under it, the first
// the head of the entry.
class TObjectOwner : public TOwnerEntity {
  KUV_CLASS(TObjectOwner)
public:
  // A slot for each object of a block: slots of this class's size come from
  // a pool (larger descendants from the heap).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // The slot's own value, else the head feature's.
  std::string GetPropertyStringByName(std::string_view name) override;
  // A divided feature's new piece (message 64) is filed beside it.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  // Inserting a feature before the others may give the slot another head.
  void InsertElement(int index, TElement* element) override;
  TGeometryElement* Head();
};

// The DireD variants: slots named after their first DireD feature (L12:5)
// and the block's attribute tables reached through the object registers.
class TDiredBlockRegister : public TBlockRegister {
  KUV_CLASS(TDiredBlockRegister)
protected:
  TObjectRegister* CreateObjectRegister() override;
};

class TDiredObjectRegister : public TObjectRegister {
  KUV_CLASS(TDiredObjectRegister)
public:
  // A read-only TDiredDBFTable, made on first read.
  TDatasetElement* GetDBF() override;
  TObjectOwner* CreateObjectOwner() override;
};

class TDiredObjectOwner : public TObjectOwner {
  KUV_CLASS(TDiredObjectOwner)
public:
  void AddElement(TElement* element) override;
};

// Script tool: Output becomes the feature filed under ObjectNo in the object
// register of ObjectType's first letter of the block register BlockName
// (nil when there is none); without a register, a block register or a
// letter, Output stays as it was.
class TRegisterObjectSelector : public TTool {
  KUV_CLASS(TRegisterObjectSelector)
public:
  void DoIt() override;

  std::string FBlockName;
  int32_t FObjectNo = 0;
  std::string FObjectType;
};

// What may have changed the heads of slots on the thread: entries taken out
// of lists or inserted before others, object registers renamed. Two equal
// marks taken on one thread tell that no slot lost or changed its head, and
// no element held by a list was freed, in between.
struct TRegisterMark {
  uint64_t changes = 0;
  const void* thread = nullptr;
  bool operator==(const TRegisterMark&) const = default;
};
TRegisterMark RegisterMark();

// The register of the world's object model; nil when there is none.
TRegister* FindRegister();
// As FindRegister; a missing one is made and added to the object model (nil
// without a world).
TRegister* FindOrCreateRegister();

void RegisterRegisterClasses();

} // namespace kuv
