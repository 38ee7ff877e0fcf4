// Features, tombstones, layers and layer groups.
#include "geometry/features.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/sorted_entities.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/fixed_pool.h"
#include "platform/guid.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"

namespace kuv {

// --- TGeometryElement ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryElement, TRectEntity, "Features") {
  using T = TGeometryElement;
  // The identity properties read and write the feature's own fields, while the geometry properties
  // further down go through its child. TimeStampString has no setter, as it is only a text made
  // from TimeStamp.
  b.String<&T::GetUUID, &T::SetUUID>("UUID");
  b.Float<&T::GetTimeStamp, &T::SetTimeStamp>("TimeStamp");
  b.String<&T::GetTimeStampString, nullptr>("TimeStampString");
  b.String<&T::GetUID, &T::SetUID>("UID");
  // Write-only: assigning true draws a new UUID through SetNewUUID, assigning false does nothing.
  b.Boolean<nullptr, &T::SetNewUUID>("NewUUID").Stored(false);
  b.Integer<&T::GetSpaceID, nullptr>("SpaceID");
  b.Integer<&T::GetGroup, &T::SetGroup>("Group").Stored(false);
  b.Object<TGeometry, &T::GetGeometry, &T::SetGeometry>("Geometry").Stored(false);
  // Write-only: each assignment goes through AddGeometry, so several in turn gather parts where
  // the feature allows them, and otherwise each one replaces the geometry before it.
  b.Object<TGeometry, nullptr, &T::AddGeometry>("NextGeometry").Stored(false);
  b.Boolean<&T::GetNoGeometry, nullptr>("NoGeometry");
  b.Boolean<&T::GetMultiElement, nullptr>("MultiElement");
  // The extent and reference point are stored here only without a geometry.
  b.Float<&T::GetMinX, &T::SetMinX>("MinX").StoredBy<&T::GetNoGeometry>();
  b.Float<&T::GetMinY, &T::SetMinY>("MinY").StoredBy<&T::GetNoGeometry>();
  b.Float<&T::GetWidth, &T::SetWidth>("Width").StoredBy<&T::GetNoGeometry>();
  b.Float<&T::GetHeight, &T::SetHeight>("Height").StoredBy<&T::GetNoGeometry>();
  b.Float<&T::GetAbsRefX, &T::SetAbsRefX>("AbsRefX").StoredBy<&T::GetNoGeometry>();
  b.Float<&T::GetAbsRefY, &T::SetAbsRefY>("AbsRefY").StoredBy<&T::GetNoGeometry>();
  // Angle and GIndex live in the geometry. Without one they read 0 and an assigned value is
  // dropped, so a geometry has to be set first.
  b.Float<&T::GetAngle, &T::SetAngle>("Angle").Stored(false);
  b.Integer<&T::GetGIndex, &T::SetGIndex>("GIndex").Stored(false);
}

using FeaturePool = TFixedPool<sizeof(TGeometryElement), 4096, 1024>;

void* TGeometryElement::operator new(size_t size) {
  return PooledNew<FeaturePool, sizeof(TGeometryElement)>(size);
}

// Both operators choose between pool and heap by the size alone, so a block must come back with
// the size it was requested with. A descendant that adds fields has another size and passes the
// pool by.
void TGeometryElement::operator delete(void* p, size_t size) {
  PooledDelete<FeaturePool, sizeof(TGeometryElement)>(p, size);
}

// Defaults for features without a space, a group or several parts. A descendant that takes several
// parts must override both GetMultiElement and GetMultiElementClass, because AddGeometry merges
// only when the first is true and the second is not nil.
int32_t TGeometryElement::GetSpaceID() { return -1; }
int32_t TGeometryElement::GetGroup() { return -1; }
void TGeometryElement::SetGroup(int32_t) {}
bool TGeometryElement::GetMultiElement() { return false; }
const TClass* TGeometryElement::GetMultiElementClass() { return nullptr; }
void TGeometryElement::AfterCopy(TGeometryElement*) {}

TGeometry* TGeometryElement::GetGeometry() {
  // The cache is checked against the children: a geometry freed through the
  // entity's own operations (FreeElement, FreeAll) never reaches RemoveElement.
  // It is mostly the first child, known without a search.
  if (FGeometry) {
    const TSuperList& children = Elements();
    // The cached pointer is only compared here, not read through, since it may point to a geometry
    // already freed.
    if ((children.Count() > 0 && children[0] == FGeometry) || IndexOf(FGeometry) >= 0)
      return FGeometry;
  }
  // A failed search leaves the cache nil, so a feature without a geometry searches its children
  // again on each call.
  FGeometry = FindElement<TGeometry>();
  return FGeometry;
}

// Assigning the geometry already held changes nothing, which also keeps it from being freed and
// then added again. Nil frees the present geometry and stops there.
void TGeometryElement::SetGeometry(TGeometry* value) {
  TGeometry* current = GetGeometry();
  if (value == current) return;
  if (current) {
    // Cleared before the free, so that nothing called during FreeElement finds the old pointer in
    // the cache.
    FGeometry = nullptr;
    FreeElement(current);
  }
  if (!value) return;
  // From here on GetRect and GetRefCoords answer from the geometry, so the feature's own extent
  // and reference point are given up before it is added.
  dropRect();
  NoteExtentChange();
  dropRefCoords();
  FGeometry = value;
  AddElement(value);
}

// Adds a part where the feature can hold several, and otherwise replaces the geometry. For
// example, a feature that allows parts and holds a simple A, given a simple B, first gets a
// container with A in it as its geometry, then B joins the same container. Given a container of
// three parts instead, it takes those three one by one.
void TGeometryElement::AddGeometry(TGeometry* value) {
  TGeometry* current = GetGeometry();
  const TClass* multi = GetMultiElement() ? GetMultiElementClass() : nullptr;
  // The first geometry is set as it is, without a container, even where several parts are allowed.
  // A nil value on a feature without parts ends up here too and frees its geometry.
  if (!current || !multi) {
    SetGeometry(value);
  } else {
    if (!current->InheritsFrom(multi)) {
      auto* parts = As<TGeometry>(multi->CreateInstance());
      if (!parts) return;
      // Must come before SetGeometry, which frees the old geometry: by then the container is a
      // second owner, and an element shared with another owner survives the free.
      parts->AddAndUpdateRect(current);
      // The container takes over the reference point of the first geometry, so the feature's own
      // does not move when a second part arrives.
      parts->SetAbsRefX(current->GetAbsRefX());
      parts->SetAbsRefY(current->GetAbsRefY());
      SetGeometry(parts); // the old geometry lives on as a part
      current = parts;
    }
    if (value && value->InheritsFrom(multi)) {
      // Only the parts are added. The container they come in does not become a part itself, so
      // containers are not nested.
      for (int i = 0; i < value->Count(); ++i) current->AddAndUpdateRect(value->At(i));
    } else if (value) {
      current->AddAndUpdateRect(value);
    }
  }
  // In this class it has an effect only if the feature ended up without a geometry, as after a nil
  // value.
  Update();
}

TGeometry* TGeometryElement::GetSimpleGeometryByXY(double x, double y, double tolerance) {
  TGeometry* geometry = GetGeometry();
  return geometry ? geometry->GetSimpleGeometryByXY(x, y, tolerance) : nullptr;
}

// Splits the feature in two when its geometry has been divided: the message's data is the new
// piece, for which a copy of the feature is made. The copy is offered to the owners by a message
// of the same kind, with the copy in place of the piece, and survives only if one of them adopts
// it.
void TGeometryElement::on_tm_DivideGeometry(TNelpaMessage* message) {
  if (!message) return;
  TGeometry* geometry = GetGeometry();
  auto* piece = As<TGeometry>(message->GetData());
  // Only a message sent by the feature's own geometry counts; one from another sender, or without
  // a geometry as its data, leaves the feature as it was.
  if (!geometry || message->GetSender() != geometry || !piece) return;
  auto* copy = As<TGeometryElement>(CreateElementCopy(this));
  if (!copy) return;
  // Replaces whatever geometry the copying gave the new feature. AfterCopy follows, so descendants
  // find the copy with its piece in place.
  copy->SetGeometry(piece);
  AfterCopy(copy);
  // The copy is a feature of its own: the stored properties gave it this
  // feature's UUID, so it gets a new one; both pieces change now.
  copy->CreateUUID();
  // The time is read once, so both halves carry exactly the same stamp.
  double now = Now();
  FTimeStamp = now;
  copy->FTimeStamp = now;
  PostMsgToOwners(tm_DivideGeometry, copy, false);
  // The owners adopt the copy while they handle the message, so it has to be delivered before
  // NoOwners is asked; otherwise the copy would look unwanted and be deleted.
  ProcessMessages();
  if (copy->NoOwners()) {
    // No layer took it. The piece stays the divider's: it was only lent to
    // the copy, and the divider goes on using it (or frees it itself).
    copy->RemoveElement(piece);
    delete copy;
  }
}

// The base class goes first and may mark the message handled or set the pointer to nil, as both
// are passed by reference; hence both are tested again afterwards.
void TGeometryElement::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TRectEntity::HandleMessage(message, handled);
  if (!handled && message && message->GetMessage() == tm_DivideGeometry)
    on_tm_DivideGeometry(message);
}

void TGeometryElement::RemoveElement(TElement* element) {
  if (element && element == FGeometry) FGeometry = nullptr;
  TRectEntity::RemoveElement(element);
}

// The name GEOMETRY is reserved: without a geometry the answer is nil, even if some other child
// bears that name.
TElement* TGeometryElement::FindElementName(const std::string& name) {
  if (AsciiSameText(name, "GEOMETRY")) return GetGeometry();
  return TRectEntity::FindElementName(name);
}

TRectangle* TGeometryElement::GetRect() {
  TGeometry* geometry = GetGeometry();
  return geometry ? geometry->GetRect() : TRectEntity::GetRect();
}

void TGeometryElement::SetRect(TRectangle* value) {
  if (TGeometry* geometry = GetGeometry())
    geometry->SetRect(value);
  else
    TRectEntity::SetRect(value);
}

TCoordinate* TGeometryElement::GetRefCoords() {
  TGeometry* geometry = GetGeometry();
  return geometry ? geometry->GetRefCoords() : TRectEntity::GetRefCoords();
}

void TGeometryElement::SetRefCoords(TCoordinate* value) {
  if (TGeometry* geometry = GetGeometry())
    geometry->SetRefCoords(value);
  else
    TRectEntity::SetRefCoords(value);
}

// Without a geometry the test falls back on the feature's own extent. The hit tests below have no
// such fallback, so a feature without a geometry can lie over a region and still never be hit.
bool TGeometryElement::IsOverRegionEx(double minX, double minY, double maxX, double maxY) {
  TGeometry* geometry = GetGeometry();
  return geometry ? geometry->IsOverRegionEx(minX, minY, maxX, maxY)
                  : IsOverRegion(minX, minY, maxX, maxY);
}

bool TGeometryElement::IsHit(TCoordinate* coordEl, double tolerance) {
  TGeometry* geometry = GetGeometry();
  return geometry && geometry->IsHit(coordEl, tolerance);
}

bool TGeometryElement::IsHitByXY(double x, double y, double tolerance) {
  TGeometry* geometry = GetGeometry();
  return geometry && geometry->IsHitByXY(x, y, tolerance);
}

void TGeometryElement::Update() {
  if (!GetGeometry()) TRectEntity::Update();
}

void TGeometryElement::CreateUUID() { FUUID.Set(NewGuidText()); }

std::string TGeometryElement::GetTimeStampString() const { return DateTimeToText(FTimeStamp); }

double TGeometryElement::GetAngle() {
  TGeometry* geometry = GetGeometry();
  return geometry ? geometry->GetAngle() : 0;
}

void TGeometryElement::SetAngle(double value) {
  if (TGeometry* geometry = GetGeometry()) geometry->SetAngle(value);
}

int32_t TGeometryElement::GetGIndex() {
  TGeometry* geometry = GetGeometry();
  return geometry ? geometry->GetGIndex() : 0;
}

void TGeometryElement::SetGIndex(int32_t value) {
  if (TGeometry* geometry = GetGeometry()) geometry->SetGIndex(value);
}

// --- TPropertyGeometryElement -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPropertyGeometryElement, TGeometryElement, "Features") {
  using T = TPropertyGeometryElement;
  b.Object<TElement, &T::GetProperties, &T::SetProperties>("Properties").Stored(false);
}

// Works like GetGeometry: the cached child counts only while it is still among the children,
// otherwise the first TProperties child is looked up and remembered. The cache is mutable so that
// const readers can refresh it.
TElement* TPropertyGeometryElement::GetProperties() const {
  if (FProperties && IndexOf(FProperties) >= 0) return FProperties;
  FProperties = nullptr;
  for (TElement* child : Elements())
    if (child && child->Is<TProperties>()) return FProperties = child;
  return nullptr;
}

void TPropertyGeometryElement::SetProperties(TElement* value) {
  // The call also refreshes FProperties, so the exchange below starts from a child still present
  // or from nil, not from an outdated pointer.
  TElement* current = GetProperties();
  if (value == current) return;
  ExchangeFieldElement(FProperties, value);
}

bool TPropertyGeometryElement::HasPropertyByName(std::string_view name) const {
  if (TGeometryElement::HasPropertyByName(name)) return true;
  TElement* properties = GetProperties();
  return properties && properties->HasPropertyByName(name);
}

// An empty text counts as no answer. If the published UID is empty and the attribute set has a UID
// of "x", the result is "x"; without an attribute set it stays empty.
std::string TPropertyGeometryElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TGeometryElement::GetPropertyStringByName(name);
  if (!value.empty()) return value;
  TElement* properties = GetProperties();
  return properties ? properties->GetPropertyStringByName(name) : value;
}

void TPropertyGeometryElement::SetPropertyStringByName(std::string_view name,
                                                       const std::string& value) {
  // Writing goes by whether the class publishes the name, not by whether its value is empty. A
  // published name therefore never reaches the attribute set, even where reading it falls through
  // to there.
  if (ClassType()->PropIndex(name) >= 0)
    TGeometryElement::SetPropertyStringByName(name, value);
  else if (TElement* properties = GetProperties())
    properties->SetPropertyStringByName(name, value);
}

// Gives the copy an attribute set of its own, so that later changes to one half do not show in the
// other. A feature without a set leaves the copy as it is.
void TPropertyGeometryElement::AfterCopy(TGeometryElement* newElement) {
  auto* target = As<TPropertyGeometryElement>(newElement);
  auto* properties = As<TProperties>(GetProperties());
  if (!target || !properties) return;
  // Dynamic sets are copied by their own method, so they have to be told apart before the general
  // copy is used.
  if (auto* dynamic = As<TDynamicProperties>(properties))
    target->SetProperties(dynamic->MakeSelfCopy());
  else
    target->SetProperties(CreateElementCopy(properties));
}

// --- TGeometryElementRIP -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryElementRIP, TOwnerElement, "Features") {
  using T = TGeometryElementRIP;
  // Reads and writes the element's Name, so it is not stored a second time under this property.
  b.String<&T::GetUUID, &T::SetUUID>("UUID").Stored(false);
  b.String<&T::GetUID, &T::SetUID>("UID");
  b.Float<&T::GetTimeStamp, &T::SetTimeStamp>("TimeStamp");
  b.String<&T::GetTimeStampString, nullptr>("TimeStampString");
}

std::string TGeometryElementRIP::GetTimeStampString() const { return DateTimeToText(FTimeStamp); }

// --- TDeletedUUIDs -------------------------------------------------------------------------------

namespace {

// Marks the tombstone lists that layers made (among the element flags).
constexpr uint32_t flagLayerTombstones = 0x400u;

} // namespace

// The reference reads nil if the list was already freed elsewhere, and deleting nil does nothing.
TDeletedUUIDs::~TDeletedUUIDs() { delete FList.Get(); }

TSortedEntity* TDeletedUUIDs::ensure() {
  TSortedEntity* list = FList.Get();
  if (!list) {
    list = new TSortedEntity;
    // The mark makes Assign on another layer copy from this list instead of taking it over, which
    // would leave two layers with one list.
    list->SetFlag(flagLayerTombstones, true);
    FList = list;
  }
  return list;
}

void TDeletedUUIDs::Assign(TElement* value) {
  auto* source = As<TSortedEntity>(value);
  // Assigning the own list back has to stop here, because FreeAll below would empty the source
  // before it is read.
  if (!source || source == FList.Get()) return;
  if (source->NoOwners() && !(source->Flags() & flagLayerTombstones)) {
    // A list that nothing holds (as the element store hands over the list
    // it read) becomes the layer's own: copying its tombstones would leave
    // them to be freed with it.
    delete FList.Get();
    FList = source;
    // Marked like a list made by ensure, so that no other layer takes it over later.
    source->SetFlag(flagLayerTombstones, true);
    return;
  }
  TSortedEntity* list = ensure();
  list->FreeAll();
  list->SetAddAllFrom(source);
}

// Unlike AddRIP, this does not look for a tombstone of the same name first. Without a world the
// user is left empty.
void TDeletedUUIDs::Add(const std::string& uuid) {
  if (uuid.empty()) return;
  auto* rip = new TGeometryElementRIP;
  rip->SetName(uuid);
  rip->SetUID(World() ? World()->GetUID() : std::string());
  rip->SetTimeStamp(Now());
  ensure()->AddElement(rip);
}

// A tombstone turned down because its name is already listed is not freed here; it stays with the
// caller.
void TDeletedUUIDs::AddRIP(TGeometryElementRIP* rip) {
  if (!rip) return;
  TSortedEntity* list = ensure();
  if (!list->FindElementName(rip->GetName())) list->AddElement(rip);
}

// Does not create the list: before the first tombstone the answer is nil.
TGeometryElementRIP* TDeletedUUIDs::Find(const std::string& uuid) const {
  TSortedEntity* list = FList.Get();
  return list ? As<TGeometryElementRIP>(list->FindElementName(uuid)) : nullptr;
}

// --- TGeometryElementCollection ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryElementCollection, TRectEntity, "Features") {
  using T = TGeometryElementCollection;
  b.Object<TEntity, &T::GetDeletedUUIDs, &T::SetDeletedUUIDs>("DeletedUUIDs");
  // Write-only: each assignment adds one tombstone, stamped with the time of the assignment.
  b.String<nullptr, &T::AddDeletedUUID>("NextDeletedUUID").Stored(false);
  b.FieldInteger<&T::FColor>("Color");
  b.FieldBoolean<&T::FUseColor>("UseColor");
  b.FieldInteger<&T::FSymbol>("Symbol");
  b.FieldBoolean<&T::FUseSymbol>("UseSymbol");
  b.FieldString<&T::FBlockName>("BlockName").StoredBy<&T::blockNameStored>();
  b.FieldString<&T::FLayerType>("TYPE").StoredBy<&T::layerTypeStored>();
}

// Nil until the first tombstone is added or a list is assigned.
TEntity* TGeometryElementCollection::GetDeletedUUIDs() const { return FDeleted.List(); }

void TGeometryElementCollection::on_tm_DivideGeometry(TNelpaMessage* message) {
  // Adopting the copy gives it an owner, which is what the dividing feature checks before it
  // decides to delete it.
  if (message) AddElement(message->GetData());
}

void TGeometryElementCollection::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TRectEntity::HandleMessage(message, handled);
  if (!handled && message && message->GetMessage() == tm_DivideGeometry)
    on_tm_DivideGeometry(message);
}

// Searches the direct children in order, so the cost grows with the size of the layer. An empty
// UUID is not refused: it finds the first child whose own UUID is empty.
TElement* TGeometryElementCollection::FindElementByUUID(const std::string& uuid) {
  for (int i = 0; i < Count(); ++i) {
    TElement* child = At(i);
    if (auto* geometry = As<TGeometry>(child)) {
      if (geometry->GetUUID() == uuid) return child;
    } else if (auto* feature = As<TGeometryElement>(child)) {
      if (feature->GetUUID() == uuid) return child;
    }
  }
  return nullptr;
}

// These four add no properties of their own; they differ from the general layer only by class.
KUV_IMPLEMENT_CLASS(TPointCollection, TGeometryElementCollection, "Features") {}
KUV_IMPLEMENT_CLASS(TPolyLineCollection, TGeometryElementCollection, "Features") {}
KUV_IMPLEMENT_CLASS(TAreaCollection, TGeometryElementCollection, "Features") {}
KUV_IMPLEMENT_CLASS(TTextCollection, TGeometryElementCollection, "Features") {}

// --- TComplicatedGECollection --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TComplicatedGECollection, TRectEntity, "Features") {
  using T = TComplicatedGECollection;
  b.Object<TEntity, &T::GetDeletedUUIDs, &T::SetDeletedUUIDs>("DeletedUUIDs");
  b.String<nullptr, &T::AddDeletedUUID>("NextDeletedUUID").Stored(false);
  b.FieldInteger<&T::FColor>("Color");
  b.FieldBoolean<&T::FUseColor>("UseColor");
  b.FieldInteger<&T::FSymbol>("Symbol");
  // An integer here, whereas the same property of a layer is a boolean.
  b.FieldInteger<&T::FUseSymbol>("UseSymbol");
  b.FieldString<&T::FText>("Text");
  b.FieldBoolean<&T::FVisible>("Visible");
  b.FieldBoolean<&T::FEnabled>("Enabled");
  b.FieldString<&T::FObjectType>("ObjectType");
  b.FieldInteger<&T::FRestriction>("Restriction").Stored(false);
  b.FieldBoolean<&T::FModified>("Modified").Stored(false);
  b.FieldInteger<&T::FGroup>("Group");
}

TEntity* TComplicatedGECollection::GetDeletedUUIDs() const { return FDeleted.List(); }

TComplicatedGECollection* TComplicatedGECollection::GetLayer(const std::string& name) {
  TElement* child = FindElementName(name);
  if (auto* layer = As<TComplicatedGECollection>(child)) return layer;
  // A child of another class would keep the name occupied, so it is freed before the new sub-layer
  // is made.
  if (child) FreeElement(child);
  auto* layer = new TComplicatedGECollection;
  AddElement(layer);
  layer->SetName(name);
  // Counts the bytes of the first character, which in UTF-8 can be more than one: for "points" the
  // length is 1 and the type "P", while a name starting with "ä" gives 2 and the whole letter is
  // converted. An empty name skips the decoding and leaves the type empty.
  size_t length = 0;
  if (!name.empty()) Utf8DecodeAt(name, 0, &length);
  layer->FObjectType = LocaleUpperCase(name.substr(0, length));
  return layer;
}

// An index out of range gives nil.
TElement* TComplicatedGECollection::GetLayers(int index) const {
  return index >= 0 && index < Count() ? At(index) : nullptr;
}

void RegisterFeatureClasses() {
  static bool done = false;
  if (done) return;
  // Set before the loop, so a call made during the registration returns at once. A class added to
  // this unit must be entered in the list below to be registered here.
  done = true;
  for (const TClass* cls :
       {&TGeometryElement::StaticClass(), &TPropertyGeometryElement::StaticClass(),
        &TGeometryElementRIP::StaticClass(), &TGeometryElementCollection::StaticClass(),
        &TPointCollection::StaticClass(), &TPolyLineCollection::StaticClass(),
        &TAreaCollection::StaticClass(), &TTextCollection::StaticClass(),
        &TComplicatedGECollection::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
