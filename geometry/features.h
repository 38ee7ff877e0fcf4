// Features (one geometry with an identity) and the layers and layer groups that hold them.
#pragma once

#include "model/element_ref.h"

#include "geometry/rect_entity.h"
#include "geometry/short_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TGeometry;
class TNelpaMessage;
class TSortedEntity;

// A feature: an entity holding one geometry child (the first child that is
// a TGeometry, cached until removed or replaced) and an identity of its own.
// While it has a geometry its extent and reference point are the
// geometry's; without one it uses its own. The geometry is freed with the
// feature under the owner-list rules (a geometry shared with other owners
// survives). When its geometry is divided (message 64), the feature copies
// itself for the new piece and passes the copy on to its owners; the copy
// gets an identity of its own, and a copy that no owner adopts is freed
// without the piece, which stays with the divider.
class TGeometryElement : public TRectEntity {
  KUV_CLASS(TGeometryElement)
public:
  // Features are made by the hundred thousand: those of this class's size
  // come from a pool (larger descendants from the heap).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  virtual int32_t GetSpaceID();
  virtual int32_t GetGroup();
  virtual void SetGroup(int32_t value);
  virtual bool GetMultiElement();
  // The geometry class that holds several parts for this feature; nil here.
  virtual const TClass* GetMultiElementClass();
  virtual void on_tm_DivideGeometry(TNelpaMessage* message);
  // Called on the copy made for a divided geometry; nothing here.
  virtual void AfterCopy(TGeometryElement* newElement);
  virtual void AddGeometry(TGeometry* value);
  virtual TGeometry* GetSimpleGeometryByXY(double x, double y, double tolerance);

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void RemoveElement(TElement* element) override;
  // "GEOMETRY" in any case names the geometry.
  TElement* FindElementName(const std::string& name) override;
  TRectangle* GetRect() override;
  void SetRect(TRectangle* value) override;
  TCoordinate* GetRefCoords() override;
  void SetRefCoords(TCoordinate* value) override;
  bool IsOverRegionEx(double minX, double minY, double maxX, double maxY) override;
  bool IsHit(TCoordinate* coordEl, double tolerance) override;
  bool IsHitByXY(double x, double y, double tolerance) override;
  // Grows by the children only without a geometry.
  void Update() override;

  TGeometry* GetGeometry();
  // Frees the present geometry (FreeElement) and adopts the new one, whose
  // extent and reference point replace the feature's own.
  void SetGeometry(TGeometry* value);
  bool GetNoGeometry() { return GetGeometry() == nullptr; }
  void CreateUUID();

  const std::string& GetUUID() const { return FUUID.Get(); }
  void SetUUID(const std::string& value) { FUUID.Set(value); }
  double GetTimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(double value) { FTimeStamp = value; }
  std::string GetTimeStampString() const;
  const std::string& GetUID() const { return FUID.Get(); }
  void SetUID(const std::string& value) { FUID.Set(value); }
  void SetNewUUID(bool value) {
    if (value) CreateUUID();
  }
  double GetAngle();
  void SetAngle(double value);
  int32_t GetGIndex();
  void SetGIndex(int32_t value);

  // The geometry as last found, unchecked (it may since have been freed):
  // only an address for fetching memory ahead, never to be read through.
  const void* GeometryHint() const { return FGeometry; }

protected:
  TShortText FUUID;
  TShortText FUID;
  double FTimeStamp = 0;

private:
  TGeometry* FGeometry = nullptr; // the cache; checked against the children before use
};

// A feature with a free attribute set: its first child that is a
// TProperties (cached until removed or replaced). Property access by name
// answers from the feature's published properties first and from the
// attribute set after. A copy made for a divided geometry gets a copy of the
// attribute set. The base of the attributed features of other subsystems.
class TPropertyGeometryElement : public TGeometryElement {
  KUV_CLASS(TPropertyGeometryElement)
public:
  bool HasPropertyByName(std::string_view name) const override;
  // The published property's text; when that is empty, the attribute's.
  std::string GetPropertyStringByName(std::string_view name) override;
  // A published property of that name, else the attribute set's (which may
  // add the attribute); nothing without either.
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;
  void AfterCopy(TGeometryElement* newElement) override;

  TElement* GetProperties() const;
  // Frees the present set and adopts the new one as a child.
  void SetProperties(TElement* value);
  bool GetNoProperties() const { return GetProperties() == nullptr; }

private:
  mutable TElement* FProperties = nullptr; // the cache; checked against the children
};

// The tombstone of a deleted feature: its Name is the feature's UUID, with
// the user who deleted it and when.
class TGeometryElementRIP : public TOwnerElement {
  KUV_CLASS(TGeometryElementRIP)
public:
  std::string GetUUID() const { return FName; }
  void SetUUID(const std::string& value) { FName = value; }
  const std::string& GetUID() const { return FUID.Get(); }
  void SetUID(const std::string& value) { FUID.Set(value); }
  double GetTimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(double value) { FTimeStamp = value; }
  std::string GetTimeStampString() const;

private:
  TShortText FUID;
  double FTimeStamp = 0;
};

// The tombstone list of a layer or layer group: a sorted entity created on
// first use and freed with its holder. Shared by the two layer classes.
class TDeletedUUIDs {
public:
  TDeletedUUIDs() = default;
  TDeletedUUIDs(const TDeletedUUIDs&) = delete;
  TDeletedUUIDs& operator=(const TDeletedUUIDs&) = delete;
  ~TDeletedUUIDs();

  TSortedEntity* List() const { return FList.Get(); }
  // Copies the children of a sorted entity into the own list (emptied
  // first); anything else is ignored. A sorted entity that has no owner and
  // is no layer's list is taken over as the own list instead (the previous
  // one is freed).
  void Assign(TElement* value);
  // A tombstone of the UUID by the world's user at the present time; an
  // empty UUID adds nothing.
  void Add(const std::string& uuid);
  // Adds the tombstone unless one of its name is there; nil is ignored.
  void AddRIP(TGeometryElementRIP* rip);
  TGeometryElementRIP* Find(const std::string& uuid) const;

private:
  TSortedEntity* ensure();
  // The list is the layer's own, but a list taken over from a file may be
  // held, and freed, by others as well (an entity that lists it, the caller
  // of the load): kept by reference, it reads nil once it is gone.
  TElementRef<TSortedEntity> FList;
};

// A layer: its children are its features. It remembers the features
// deleted from it as tombstones, and adopts the copy a feature makes for a
// divided geometry (message 64).
class TGeometryElementCollection : public TRectEntity {
  KUV_CLASS(TGeometryElementCollection)
public:
  virtual void on_tm_DivideGeometry(TNelpaMessage* message);
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;

  TEntity* GetDeletedUUIDs() const;
  void SetDeletedUUIDs(TEntity* value) { FDeleted.Assign(value); }
  void AddDeletedUUID(const std::string& uuid) { FDeleted.Add(uuid); }
  void AddRIPElement(TGeometryElementRIP* rip) { FDeleted.AddRIP(rip); }
  TGeometryElementRIP* FindDeletedUUID(const std::string& uuid) const {
    return FDeleted.Find(uuid);
  }
  // The first child geometry or feature with that UUID, compared exactly.
  TElement* FindElementByUUID(const std::string& uuid);

  int32_t FColor = 0;
  bool FUseColor = false;
  int32_t FSymbol = 0;
  bool FUseSymbol = false;
  // The block folder a block import read the layer from, and the kind of
  // the layer there ("PNT", "LIN", "ARE", "TXT", "LINSYM"); empty for a
  // layer of any other origin (and then not stored).
  std::string FBlockName;
  std::string FLayerType;

private:
  bool blockNameStored() const { return !FBlockName.empty(); }
  bool layerTypeStored() const { return !FLayerType.empty(); }

  TDeletedUUIDs FDeleted;
};

class TPointCollection : public TGeometryElementCollection {
  KUV_CLASS(TPointCollection)
};
class TPolyLineCollection : public TGeometryElementCollection {
  KUV_CLASS(TPolyLineCollection)
};
class TAreaCollection : public TGeometryElementCollection {
  KUV_CLASS(TAreaCollection)
};
class TTextCollection : public TGeometryElementCollection {
  KUV_CLASS(TTextCollection)
};

// A layer group: its children are named sub-layers of the same class, made
// on first request by name.
class TComplicatedGECollection : public TRectEntity {
  KUV_CLASS(TComplicatedGECollection)
public:
  // The sub-layer of that name; a missing one (or a child of that name of
  // another class, which is freed) is replaced by a new sub-layer whose
  // ObjectType is the name's first character in upper case.
  TComplicatedGECollection* GetLayer(const std::string& name);
  void CheckLayer(const std::string& name) { GetLayer(name); }
  TElement* GetLayers(int index) const;

  TEntity* GetDeletedUUIDs() const;
  void SetDeletedUUIDs(TEntity* value) { FDeleted.Assign(value); }
  void AddDeletedUUID(const std::string& uuid) { FDeleted.Add(uuid); }
  TGeometryElementRIP* FindDeletedUUID(const std::string& uuid) const {
    return FDeleted.Find(uuid);
  }

  int32_t FColor = 0;
  bool FUseColor = false;
  int32_t FSymbol = 0;
  int32_t FUseSymbol = 0;
  std::string FText;
  bool FVisible = false;
  bool FEnabled = false;
  std::string FObjectType;
  int32_t FRestriction = 0;
  bool FModified = false;
  int32_t FGroup = 0;

private:
  TDeletedUUIDs FDeleted;
};

// Registers the classes of the feature unit (idempotent).
void RegisterFeatureClasses();

} // namespace kuv
