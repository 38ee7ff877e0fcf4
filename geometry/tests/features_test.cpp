// Features, layers and layer groups: geometry, multi-part geometries, division, tombstones.
#include "geometry/features.h"

#include "geometry/composite_geometries.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/sorted_entities.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <cmath>
#include <memory>

namespace kuv {
namespace {

using test::makePoly;

// A feature whose geometry may consist of several areas.
class TMultiAreaFeature : public TGeometryElement {
  KUV_CLASS(TMultiAreaFeature)
public:
  // Returning true makes AddGeometry gather a second area with the first into one multi-part
  // geometry of the class named below, where a plain feature would drop the first.
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override { return &TMultiAreaElement::StaticClass(); }
};
KUV_IMPLEMENT_CLASS(TMultiAreaFeature, TGeometryElement, "tests") {}

// A feature that counts its living instances.
class TCountedFeature : public TGeometryElement {
  KUV_CLASS(TCountedFeature)
public:
  TCountedFeature() { ++alive; }
  ~TCountedFeature() override { --alive; }
  // Goes up in the constructor and down in the destructor, so a copy made and freed inside the
  // library leaves it unchanged. Nothing resets it: a test can expect an exact number only when
  // earlier instances are gone.
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TCountedFeature, TGeometryElement, "tests") {}

class Features : public test::GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    RegisterElementClass(&TMultiAreaFeature::StaticClass());
    RegisterElementClass(&TCountedFeature::StaticClass());
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    // A new tombstone takes its UID from this user; DeletedFeatureLeavesATombstone reads it back.
    world->SetUID("lesnik");
  }
  void TearDown() override {
    // Posted messages name elements by pointer, so whatever a test left in the queue has to go
    // before the world frees its tree.
    ClearMessageQueue();
    // Frees the layers that tests added to the object model, and the features in them. A test that
    // hands its layer over must not delete it as well.
    delete world;
    GeometryTest::TearDown();
  }
  TWorld* world = nullptr;
};

using FeaturesWithoutAWorld = test::GeometryTest;

// Asks the class's published property whether its value would be written out for this element. The
// index goes straight into Prop, so the name must be one that the class publishes.
bool isStored(TElement* e, const char* property) {
  const TClass* cls = e->ClassType();
  return cls->Prop(cls->PropIndex(property)).IsStored(e);
}

TEST_F(Features, WithoutGeometryAFeatureIsAPlainRectangleEntity) {
  TGeometryElement feature;
  EXPECT_TRUE(feature.GetNoGeometry());
  EXPECT_EQ(feature.GetAngle(), 0);
  EXPECT_EQ(feature.GetGIndex(), 0);
  // The angle belongs to the geometry; with none to take it, the value is dropped and the feature
  // still reads 0.
  feature.SetAngle(2);
  EXPECT_EQ(feature.GetAngle(), 0);
  EXPECT_FALSE(feature.IsHitByXY(0, 0, 100));
  EXPECT_EQ(feature.GetSimpleGeometryByXY(0, 0, 100), nullptr);
  EXPECT_EQ(feature.GetSpaceID(), -1);
  EXPECT_EQ(feature.GetGroup(), -1);
  feature.SetByDoubleRect({1, 2, 3, 4});
  // The region starts at (3, 4), exactly the far corner of the rectangle (1, 2) to (3, 4), so
  // merely touching counts as being over it.
  EXPECT_TRUE(feature.IsOverRegionEx(3, 4, 5, 5));
  // With no geometry to supply them, the extent and the reference point exist only in the feature
  // and must be stored. Once a geometry is set, the same question is answered with false.
  EXPECT_TRUE(isStored(&feature, "MinX"));
  EXPECT_TRUE(isStored(&feature, "Width"));
  EXPECT_TRUE(isStored(&feature, "AbsRefY"));
}

TEST_F(Features, GeometryLendsTheFeatureItsExtentAndReferencePoint) {
  TGeometryElement feature;
  // A rectangle far from the line, so that the values read later can only have come from the
  // geometry.
  feature.SetByDoubleRect({50, 50, 60, 60});
  auto* line = makePoly({{0, 0}, {2, 1}});
  line->SetAbsRefX(1);
  line->SetGIndex(7);
  feature.SetGeometry(line);
  EXPECT_FALSE(feature.GetNoGeometry());
  EXPECT_EQ(feature.GetMinX(), 0);
  EXPECT_EQ(feature.GetWidth(), 2);
  EXPECT_EQ(feature.GetX(), 1);
  EXPECT_EQ(feature.GetGIndex(), 7);
  EXPECT_FALSE(isStored(&feature, "MinX"));
  EXPECT_FALSE(isStored(&feature, "Height"));
  EXPECT_EQ(feature.FindElementName("geometry"), line);
  EXPECT_TRUE(feature.IsHitByXY(1, 0.5, 0.1));
  // The reference point goes from 1 to 11, a shift of 10, and the line's minimum follows from 0 to
  // 10.
  feature.SetX(11); // moves the geometry
  EXPECT_EQ(line->GetMinX(), 10);

  // Dropping the geometry does not bring back the rectangle from 50 to 60 that the feature had
  // before.
  feature.SetGeometry(nullptr);
  EXPECT_TRUE(feature.GetNoGeometry());
  EXPECT_EQ(feature.Count(), 0);
  EXPECT_FALSE(feature.GetIsValid()); // a fresh empty rectangle
}

// The feature remembers its geometry besides listing it as a child. Both ways of freeing the
// child, singly and by FreeAll, must clear that memory too, or GetGeometry would return a dangling
// pointer.
TEST_F(Features, GeometryFreedThroughTheEntityIsNoLongerTheFeaturesGeometry) {
  TGeometryElement feature;
  feature.SetGeometry(makePoly({{0, 0}, {2, 1}}));
  feature.FreeElement(feature.GetGeometry()); // the last child: no RemoveElement call-back
  EXPECT_TRUE(feature.GetNoGeometry());
  EXPECT_FALSE(feature.GetIsValid());
  feature.SetGeometry(makePoly({{0, 0}, {2, 1}}));
  feature.FreeAll();
  EXPECT_EQ(feature.GetGeometry(), nullptr);
}

TEST_F(Features, SharedGeometrySurvivesItsFeature) {
  TPolyLineString string;
  auto* feature = new TGeometryElement;
  auto* line = makePoly({{0, 0}, {1, 1}});
  string.AddElement(line);
  feature->SetGeometry(line);
  // The line has two owners, the string and the feature. Deleting one only ends its hold, and
  // reading the length afterwards shows that the vertices are still there as well.
  delete feature;
  EXPECT_EQ(string.Count(), 1);
  EXPECT_EQ(line->GetLength(), std::sqrt(2.0));
}

TEST_F(Features, AddGeometryReplacesUnlessTheFeatureHoldsSeveralParts) {
  TGeometryElement plain;
  plain.AddGeometry(makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  auto* second = makePoly<TAreaElement>({{5, 5}, {5, 6}, {6, 6}, {6, 5}});
  // The feature ends with one child, so the first area is let go and not kept beside the second.
  plain.AddGeometry(second);
  EXPECT_EQ(plain.GetGeometry(), second);
  EXPECT_EQ(plain.Count(), 1);

  TMultiAreaFeature multi;
  auto* first = makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  first->SetAbsRefX(0.5);
  multi.AddGeometry(first);
  EXPECT_EQ(multi.GetGeometry(), first);
  auto* other = makePoly<TAreaElement>({{5, 5}, {5, 6}, {6, 6}, {6, 5}});
  // Only this second call creates the multi-part geometry; after the first one the area itself was
  // the feature's geometry.
  multi.AddGeometry(other);
  auto* parts = As<TMultiAreaElement>(multi.GetGeometry());
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(parts->Count(), 2);
  EXPECT_EQ(parts->At(0), first);
  EXPECT_EQ(parts->At(1), other);
  EXPECT_EQ(first->GetOwnersCount(), 1); // the feature let it go; the parts hold it
  EXPECT_EQ(multi.GetMinX(), 0);
  EXPECT_EQ(multi.GetMaxX(), 6);
  // The relative position is kept while the extent grows: 0.5 of the width 1 was x = 0.5, and 0.5
  // of the width 6 is x = 3.
  EXPECT_EQ(parts->GetRelRefX(), 0.5); // placed on the first part, then the extent grew
  EXPECT_EQ(multi.Count(), 1);

  // A multi-part value gives its parts, not itself.
  auto* more = new TMultiAreaElement;
  more->AddElement(makePoly<TAreaElement>({{9, 9}, {9, 10}, {10, 10}, {10, 9}}));
  multi.AddGeometry(more);
  EXPECT_EQ(parts->Count(), 3);
  EXPECT_EQ(parts->GetMaxX(), 10);
  // Only the part inside was handed over, raising the count from 2 to 3. The container was not
  // adopted and is still the test's to free.
  delete more;
}

TEST_F(Features, DividingAPolylinePutsTheNewPieceIntoItsLayer) {
  auto* layer = new TPolyLineCollection;
  world->GetObjectModel()->AddElement(layer);
  auto* feature = new TGeometryElement;
  feature->CreateUUID();
  // Both values differ from what the world and the clock would give, so the checks below can tell
  // what is kept from what is renewed: the user stays "autor", the time stamp 40000 becomes the
  // current time.
  feature->SetUID("autor");
  feature->SetTimeStamp(40000);
  auto* line = makePoly({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  feature->SetGeometry(line);
  layer->AddElement(feature);

  // The dividing tool keeps the end of the line and gives its beginning to a new piece.
  auto* piece = makePoly({{0, 0}, {1, 0}});
  // Leaves (1, 0), (2, 0), (3, 0) in the line, so it meets the piece at (1, 0).
  line->FreeElementIndex(0);
  // Taking a vertex out does not shrink the extent by itself.
  line->RecalculateRect();
  // This only queues the message for the line's owners, here the feature. The copy appears in the
  // layer when ProcessMessages delivers it.
  line->PostMsgToOwners(tm_DivideGeometry, piece, false);
  ProcessMessages();

  ASSERT_EQ(layer->Count(), 2);
  auto* copy = As<TGeometryElement>(layer->At(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ClassType(), feature->ClassType());
  EXPECT_EQ(copy->GetGeometry(), piece);
  EXPECT_EQ(copy->GetMaxX(), 1);
  EXPECT_EQ(feature->GetGeometry(), line);
  EXPECT_NE(copy->GetUUID(), feature->GetUUID());
  // A GUID's 32 digits and 4 hyphens make 36 characters, and the two braces make 38.
  EXPECT_EQ(copy->GetUUID().size(), 38u);
  EXPECT_EQ(copy->GetUID(), "autor");
  EXPECT_EQ(feature->GetUID(), "autor");
  EXPECT_EQ(copy->GetTimeStamp(), test::kFixedNow);
  EXPECT_EQ(feature->GetTimeStamp(), test::kFixedNow);
  EXPECT_EQ(layer->FindElementByUUID(copy->GetUUID()), copy);
  EXPECT_EQ(layer->FindElementByUUID(feature->GetUUID()), feature);
}

// A program that runs without a world divides lines all the same: the feature
// copies itself for the piece and its layer adopts the copy.
TEST_F(FeaturesWithoutAWorld, DividingAPolylinePutsTheNewPieceIntoItsLayer) {
  // The Features fixture does this in SetUp; a test on the plain geometry fixture has to do it
  // before it posts messages.
  SetMainThread();
  ASSERT_EQ(World(), nullptr);
  TPolyLineCollection layer;
  auto* feature = new TGeometryElement;
  auto* line = makePoly({{0, 0}, {1, 0}, {2, 0}});
  feature->SetGeometry(line);
  layer.AddElement(feature);
  auto* piece = makePoly({{0, 0}, {1, 0}});
  line->FreeElementIndex(0);
  line->PostMsgToOwners(tm_DivideGeometry, piece, false);
  ProcessMessages();
  ASSERT_EQ(layer.Count(), 2);
  auto* copy = As<TGeometryElement>(layer.At(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetGeometry(), piece);
}

TEST_F(Features, AttributeFeatureAnswersFromItsAttributeSet) {
  TPropertyGeometryElement feature;
  EXPECT_TRUE(feature.GetNoProperties());
  // There is no attribute set yet, and the feature does not make one on demand: the value is lost.
  feature.SetPropertyStringByName("Porost", "1A");
  EXPECT_FALSE(feature.HasPropertyByName("Porost"));
  auto* attributes = new TDynamicProperties;
  feature.SetProperties(attributes);
  EXPECT_EQ(feature.GetProperties(), attributes);
  feature.SetPropertyStringByName("Porost", "1A");
  feature.SetPropertyStringByName("UID", "lesnik"); // a published property
  EXPECT_EQ(feature.GetUID(), "lesnik");
  // A name that the feature publishes is written to the feature alone, so the set gets no
  // attribute that would duplicate it.
  EXPECT_FALSE(attributes->HasPropertyByName("UID"));
  // Attribute names are matched without regard to case.
  EXPECT_TRUE(feature.HasPropertyByName("porost"));
  EXPECT_TRUE(feature.HasPropertyByName("GIndex"));
  EXPECT_EQ(feature.GetPropertyStringByName("Porost"), "1A");
  // An empty published property gives way to the attribute of the same name.
  attributes->SetPropertyStringByName("UUID", "{ATTR}");
  EXPECT_EQ(feature.GetPropertyStringByName("UUID"), "{ATTR}");
  feature.SetUUID("{OWN}");
  EXPECT_EQ(feature.GetPropertyStringByName("UUID"), "{OWN}");

  auto* other = new TDynamicProperties;
  // One child remains, the new set. Nothing is carried over from the old one, so "Porost" reads as
  // empty, like any attribute that is missing.
  feature.SetProperties(other); // the old set is freed
  EXPECT_EQ(feature.Count(), 1);
  EXPECT_EQ(feature.GetPropertyStringByName("Porost"), "");
}

TEST_F(Features, DividedAttributeFeatureGetsACopyOfItsAttributes) {
  auto* layer = new TAreaCollection;
  world->GetObjectModel()->AddElement(layer);
  auto* feature = new TPropertyGeometryElement;
  auto* attributes = new TDynamicProperties;
  attributes->SetPropertyStringByName("Dreviny", "SM");
  feature->SetProperties(attributes);
  auto* line = makePoly({{0, 0}, {2, 0}});
  feature->SetGeometry(line);
  layer->AddElement(feature);
  line->PostMsgToOwners(tm_DivideGeometry, makePoly({{0, 0}, {1, 0}}), false);
  ProcessMessages();
  ASSERT_EQ(layer->Count(), 2);
  auto* copy = As<TPropertyGeometryElement>(layer->At(1));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetProperties(), nullptr);
  // Sharing one set would pass the equality check below but let an edit of one feature change the
  // other, which is why the copy is then set to "BO" and the original read again.
  EXPECT_NE(copy->GetProperties(), attributes);
  EXPECT_EQ(copy->GetPropertyStringByName("Dreviny"), "SM");
  copy->SetPropertyStringByName("Dreviny", "BO");
  EXPECT_EQ(feature->GetPropertyStringByName("Dreviny"), "SM");
}

TEST_F(Features, DivisionCopyThatNoLayerTakesIsFreed) {
  auto* group = new TComplicatedGECollection; // does not handle message 64
  world->GetObjectModel()->AddElement(group);
  auto* feature = new TCountedFeature;
  auto* line = makePoly({{0, 0}, {2, 0}});
  feature->SetGeometry(line);
  group->AddElement(feature);
  // The reference does not own the piece and reads nil once the piece is freed, so the test can
  // ask whether it survived without touching freed memory.
  TElementRef<TPolyLineElement> piece = makePoly({{0, 0}, {1, 0}});
  line->PostMsgToOwners(tm_DivideGeometry, piece.Get(), false);
  ProcessMessages();
  EXPECT_EQ(group->Count(), 1);
  // The copy made for the piece is gone again and only the original feature counts.
  EXPECT_EQ(TCountedFeature::alive, 1);
  // The piece is still the divider's, to keep or to free.
  ASSERT_NE(piece.Get(), nullptr);
  // Freeing the copy must not take its geometry along, as deleting a feature that is the sole
  // owner normally would: the copy has to let go of the piece first.
  EXPECT_TRUE(piece->NoOwners());
  delete piece.Get();

  // A message from another element, or without a piece, changes nothing.
  TPolyLineElement stranger;
  TNelpaMessage* message =
      TNelpaMessage::CreateAll(tm_DivideGeometry, &stranger, feature, line, false);
  bool handled = false;
  // Called directly instead of through the queue, so the effect is immediate and the message stays
  // the test's to delete.
  feature->HandleMessage(message, handled);
  delete message;
  message = TNelpaMessage::CreateAll(tm_DivideGeometry, line, feature, nullptr, false);
  feature->HandleMessage(message, handled);
  delete message;
  EXPECT_EQ(group->Count(), 1);
}

TEST_F(Features, DeletedFeatureLeavesATombstone) {
  auto* layer = new TAreaCollection;
  world->GetObjectModel()->AddElement(layer);
  auto* feature = new TGeometryElement;
  feature->CreateUUID();
  layer->AddElement(feature);
  // Taken as a copy, because the feature and its own string are gone when the layer is searched
  // below.
  std::string uuid = feature->GetUUID();

  // What an editor does to delete it.
  layer->AddDeletedUUID(uuid);
  layer->FreeElement(feature);

  EXPECT_EQ(layer->Count(), 0);
  EXPECT_EQ(layer->FindElementByUUID(uuid), nullptr);
  TGeometryElementRIP* rip = layer->FindDeletedUUID(uuid);
  ASSERT_NE(rip, nullptr);
  EXPECT_EQ(rip->GetUUID(), uuid);
  // The feature was given no user in this test, so this one comes from the world: the tombstone
  // records who deleted, not who drew.
  EXPECT_EQ(rip->GetUID(), "lesnik");
  EXPECT_EQ(rip->GetTimeStamp(), test::kFixedNow);
  EXPECT_EQ(layer->GetDeletedUUIDs()->ClassType(), &TSortedEntity::StaticClass());
}

TEST_F(Features, TombstoneRules) {
  TGeometryElementCollection layer;
  layer.AddDeletedUUID("");
  // The list is made with the first real tombstone; an empty UUID neither adds one nor creates the
  // list.
  EXPECT_EQ(layer.GetDeletedUUIDs(), nullptr);
  layer.AddDeletedUUID("{B}");
  layer.AddDeletedUUID("{A}");
  // AddDeletedUUID does not look for an existing entry, so "{B}" is listed twice and the count is
  // 3. AddRIPElement, below, does refuse a UUID that is already there.
  layer.AddDeletedUUID("{B}");
  ASSERT_EQ(layer.GetDeletedUUIDs()->Count(), 3);
  // Added second but listed first: the list is kept sorted by name.
  EXPECT_EQ(layer.GetDeletedUUIDs()->At(0)->GetName(), "{A}");
  EXPECT_NE(layer.FindDeletedUUID("{b}"), nullptr);

  // This one may live on the stack only because the layer refuses it; a tombstone that is
  // accepted, like the one for "{C}", belongs to the list and must come from new.
  TGeometryElementRIP rip;
  rip.SetUUID("{A}");
  layer.AddRIPElement(&rip); // already there: stays with the caller
  EXPECT_EQ(layer.GetDeletedUUIDs()->Count(), 3);
  EXPECT_TRUE(rip.NoOwners());
  auto* fresh = new TGeometryElementRIP;
  fresh->SetUUID("{C}");
  layer.AddRIPElement(fresh);
  EXPECT_EQ(layer.FindDeletedUUID("{C}"), fresh);
  layer.AddRIPElement(nullptr);

  auto* feature = new TGeometryElement;
  feature->SetUUID("{ABC}");
  layer.AddElement(feature);
  // Features are looked up with case respected, unlike tombstones, where "{b}" found "{B}".
  EXPECT_EQ(layer.FindElementByUUID("{abc}"), nullptr);
  EXPECT_EQ(layer.FindElementByUUID("{ABC}"), feature);
}

TEST_F(Features, WritingTombstonesCopiesThemFromASortedEntity) {
  TGeometryElementCollection layer, other;
  layer.AddDeletedUUID("{OLD}");
  other.AddDeletedUUID("{X}");
  other.AddDeletedUUID("{Y}");
  TEntity plain;
  layer.SetDeletedUUIDs(&plain); // not a sorted entity: ignored
  EXPECT_NE(layer.FindDeletedUUID("{OLD}"), nullptr);
  layer.SetDeletedUUIDs(other.GetDeletedUUIDs());
  EXPECT_EQ(layer.FindDeletedUUID("{OLD}"), nullptr);
  EXPECT_NE(layer.FindDeletedUUID("{X}"), nullptr);
  // The other layer still holds its list, so this layer fills a list of its own. A list that
  // nothing holds is taken over as it is, as the next test shows.
  EXPECT_NE(layer.GetDeletedUUIDs(), other.GetDeletedUUIDs());
  EXPECT_EQ(other.GetDeletedUUIDs()->Count(), 2); // the tombstones are shared, not moved

  // A layer copied by its stored properties gets tombstones of its own list.
  auto* copy = As<TGeometryElementCollection>(CreateElementCopy(&layer));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->FindDeletedUUID("{Y}"), nullptr);
  delete copy;
  // The copy was freed with its list, and the original must still have its tombstones.
  EXPECT_NE(layer.FindDeletedUUID("{Y}"), nullptr);
}

// A list of tombstones that a layer took over (as from a file) and that is
// freed another way as well: by the entity that lists it (here, when that
// entity is the list itself, as a file can make it), or by the layer. It is
// freed once, and the layer then starts a list of its own.
TEST_F(Features, ATombstoneListTakenOverIsFreedOnceWhoeverFreesIt) {
  enum TWay { kListHoldsTheLayer, kAnotherEntityHoldsTheList, kTheLayerGoesFirst };
  for (TWay way : {kListHoldsTheLayer, kAnotherEntityHoldsTheList, kTheLayerGoesFirst}) {
    SCOPED_TRACE(way);
    auto* list = new TSortedEntity;
    auto* rip = new TGeometryElementRIP;
    rip->SetName("{A}");
    list->AddElement(rip);
    auto* layer = new TGeometryElementCollection;
    layer->SetDeletedUUIDs(list); // nothing holds it: the layer takes it over
    ASSERT_EQ(layer->GetDeletedUUIDs(), list);
    // These references read nil once their element is freed, which lets the checks below ask about
    // freed elements without using a dangling pointer.
    TElementRef<TElement> listRef(list), layerRef(layer);
    switch (way) {
    case kListHoldsTheLayer:
      // Closes a ring: the list now holds the layer that owns the list. Destroying the list frees
      // the layer, which must not free the list a second time.
      list->AddElement(layer);
      DestroyElement(list);
      EXPECT_EQ(layerRef.Get(), nullptr);
      break;
    case kAnotherEntityHoldsTheList: {
      auto* holder = new TOwnerEntity;
      holder->AddElement(list);
      DestroyElement(holder);
      EXPECT_EQ(listRef.Get(), nullptr);
      // The layer has to notice that its list went with the holder; a stale pointer would be
      // followed here.
      EXPECT_EQ(layer->FindDeletedUUID("{A}"), nullptr);
      layer->AddDeletedUUID("{B}");
      EXPECT_NE(layer->FindDeletedUUID("{B}"), nullptr);
      DestroyElement(layer);
      break;
    }
    case kTheLayerGoesFirst:
      DestroyElement(layer);
      EXPECT_EQ(listRef.Get(), nullptr);
      break;
    }
  }
}

TEST_F(Features, LayerGroupMakesNamedSubLayers) {
  TComplicatedGECollection group;
  TComplicatedGECollection* lines = group.GetLayer("lines");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->GetName(), "lines");
  // The object type is the first letter of the name in upper case. It is taken by character and
  // not by byte, as "čáry" gives "Č", and an empty name gives an empty type.
  EXPECT_EQ(lines->FObjectType, "L");
  // Names are compared without regard to case, so this finds the existing sub-layer and the count
  // stays 1.
  EXPECT_EQ(group.GetLayer("LINES"), lines);
  EXPECT_EQ(group.Count(), 1);
  EXPECT_EQ(group.GetLayers(0), lines);
  EXPECT_EQ(group.GetLayers(1), nullptr);
  EXPECT_EQ(group.GetLayer("")->FObjectType, "");
  EXPECT_EQ(group.GetLayer("čáry")->FObjectType, "Č");

  auto* stranger = new TPointCollection;
  stranger->SetName("points");
  group.AddElement(stranger);
  // A child with the right name but another class does not serve as a sub-layer: it is removed and
  // a new group takes its place. Afterwards the old pointer is only compared, never followed.
  TComplicatedGECollection* points = group.GetLayer("points");
  EXPECT_EQ(points->ClassType(), &TComplicatedGECollection::StaticClass());
  EXPECT_EQ(group.IndexOf(stranger), -1);
  group.AddDeletedUUID("{Z}");
  EXPECT_NE(group.FindDeletedUUID("{z}"), nullptr);
}

} // namespace
} // namespace kuv
