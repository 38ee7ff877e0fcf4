// A layer with every kind of geometry written to the binary element store and read back.
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/notes.h"
#include "geometry/tests/every_geometry_layer.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/element_store.h"
#include "model/property_sets.h"
#include "model/sorted_entities.h"
#include "model/xml_store.h"
#include "platform/application.h"

#include <cmath>
#include <vector>

namespace kuv {
namespace {

// Runs element trees through the binary store entirely in memory. A test builds a tree, passes it
// to roundTrip and compares the copy with the original, which stays alive and unchanged in
// ownership. The test therefore deletes both trees, and only after the last comparison.
class StoreRoundTrip : public test::GeometryTest {
protected:
  void TearDown() override {
    // The queue is emptied while the base fixture is still up; the base part is taken down last.
    ClearMessageQueue();
    GeometryTest::TearDown();
  }

  // Saves the tree and reads it back; the caller owns the result.
  TElement* roundTrip(TElement* root) {
    // The sink is local and holds the bytes only for the length of this call, so the returned tree
    // must not depend on them.
    TStringSink sink;
    TElementStoreWriter writer;
    writer.Write(root, sink);
    TElementStoreReader reader;
    return reader.Load(sink.Bytes, "vrstva.nel");
  }
};

// Gives the vertices in line order as exact coordinate pairs, so comparing two results checks
// count, order and values at once, without a tolerance.
std::vector<std::pair<double, double>> verticesOf(TPolyElement* poly) {
  std::vector<std::pair<double, double>> v;
  for (int i = 0; i < poly->GetCoordsCount(); ++i) v.emplace_back(poly->GetX(i), poly->GetY(i));
  return v;
}

// The loop checks what all the features have in common, and the part after it looks at single
// features by position. Those positions, 0 to 11, are the order in which LayerOfEveryGeometry adds
// its features, so a new kind has to go at the end or the indexes below must be changed.
TEST_F(StoreRoundTrip, LayerWithEveryGeometryKindComesBackWhole) {
  TPolyLineCollection* layer = test::LayerOfEveryGeometry();
  TElement* loaded = roundTrip(layer);
  auto* copy = As<TPolyLineCollection>(loaded);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "Porosty");
  EXPECT_EQ(copy->FColor, 0x00FF00);
  EXPECT_TRUE(copy->FUseColor);
  // Must stop the test on a difference, because the loop uses one index for both layers.
  ASSERT_EQ(copy->Count(), layer->Count());

  for (int i = 0; i < layer->Count(); ++i) {
    auto* before = As<TGeometryElement>(layer->At(i));
    auto* after = As<TGeometryElement>(copy->At(i));
    ASSERT_NE(after, nullptr) << i;
    // Adds the geometry's class name to each failure message in this pass. It also means that
    // every feature in the layer needs a geometry.
    SCOPED_TRACE(before->GetGeometry()->ClassName());
    EXPECT_EQ(after->ClassType(), before->ClassType());
    EXPECT_EQ(after->GetUUID(), before->GetUUID());
    EXPECT_EQ(after->GetUID(), "lesnik");
    EXPECT_EQ(after->GetTimeStamp(), 45000.5);
    TGeometry* g = after->GetGeometry();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ClassType(), before->GetGeometry()->ClassType());
    EXPECT_EQ(g->GetUUID(), before->GetGeometry()->GetUUID());
    EXPECT_EQ(after->GetMinX(), before->GetMinX());
    EXPECT_EQ(after->GetMinY(), before->GetMinY());
    // A zero width or height is stored as 1e-5 and read back as that.
    EXPECT_NEAR(after->GetMaxX(), before->GetMaxX(), 1.1e-5);
    // The tolerance is slightly wider than 1e-5 to leave room for rounding: a feature of zero
    // height at y = 4 comes back with a maximum of about 4.00001.
    EXPECT_NEAR(after->GetMaxY(), before->GetMaxY(), 1.1e-5);
    EXPECT_NEAR(after->GetAbsRefX(), before->GetAbsRefX(), 1e-9);
    EXPECT_NEAR(after->GetAbsRefY(), before->GetAbsRefY(), 1e-9);
    EXPECT_EQ(after->GetAngle(), before->GetAngle());
    if (auto* poly = As<TPolyElement>(g)) {
      auto* original = As<TPolyElement>(before->GetGeometry());
      EXPECT_EQ(verticesOf(poly), verticesOf(original));
      EXPECT_EQ(poly->GetArea(), original->GetArea());
      // TPolyElement publishes Length as never stored, so the copy has to work it out from what
      // was read back.
      EXPECT_EQ(poly->GetLength(), original->GetLength());
    }
  }

  // The casts here are not checked; the loop above has already established that each feature and
  // its geometry exist.
  auto geometryAt = [&](int i) { return As<TGeometryElement>(copy->At(i))->GetGeometry(); };
  EXPECT_EQ(As<TTextElement>(geometryAt(1))->GetText(), "Lesní správa Žďár");
  // GIndex is stored by TGeometry but not by TGeometryElement, so the 17 has to come back with the
  // geometry itself.
  EXPECT_EQ(geometryAt(2)->GetGIndex(), 17);
  // The vertex shared by two lines is one element again, held by both.
  auto* first = As<TPolyLineElement>(geometryAt(2));
  auto* second = As<TPolyLineElement>(geometryAt(3));
  // Compares addresses, not coordinates. Two separate vertices at the same place would pass the
  // vertex comparison in the loop but fail here, and moving one would no longer move the other.
  EXPECT_EQ(first->GetCoordElement(2), second->GetCoordElement(0));
  EXPECT_EQ(first->GetCoordElement(2)->GetOwnersCount(), 2);

  auto* areaCopy = As<TAreaElement>(geometryAt(4));
  ASSERT_NE(areaCopy->GetHolesEntity(), nullptr);
  // The links back from the holes entity and from the hole must lead to the area in the copy, not
  // to the one in the original layer, which is still alive.
  EXPECT_EQ(areaCopy->GetHolesEntity()->GetOwnerArea(), areaCopy);
  EXPECT_EQ(areaCopy->GetArea(), 96);
  // The fixed area differs on purpose from the computed 96, so a mix-up of the two values would be
  // noticed.
  EXPECT_EQ(areaCopy->GetFixedArea(), 95.5);
  EXPECT_EQ(areaCopy->GetFixedAreaIndex(), 3);
  EXPECT_FALSE(areaCopy->XYIsInside(3, 3));
  auto* holeCopy = As<TAreaElement>(areaCopy->GetHoles()->At(0));
  EXPECT_EQ(holeCopy->GetHoleOwnerArea(), areaCopy);

  EXPECT_EQ(As<TMultiPolyLineElement>(geometryAt(5))->GetLinesOriginesHex(), "01");
  auto* lineAreaCopy = As<TPolyLineAreaElement>(geometryAt(6));
  EXPECT_EQ(lineAreaCopy->GetLinesOriginesHex(), "01");
  EXPECT_EQ(lineAreaCopy->GetArea(), 1);
  EXPECT_EQ(lineAreaCopy->At(0), geometryAt(7)); // the shared boundary line is one element
  EXPECT_EQ(As<TMultiAreaElement>(geometryAt(8))->GetArea(), 5);
  EXPECT_EQ(geometryAt(9)->Count(), 1);

  auto* noteCopy = As<Tgis_Note>(geometryAt(10));
  EXPECT_EQ(noteCopy->GetText(), "Studánka");
  ASSERT_NE(noteCopy->GetImages(), nullptr);
  EXPECT_EQ(noteCopy->GetImages()->GetString(0), "studanka.jpg");
  EXPECT_EQ(noteCopy->Count(), 1);
  EXPECT_EQ(noteCopy->GetMinX(), 4);

  auto* attributedCopy = As<TPropertyGeometryElement>(copy->At(11));
  // Properties is published as never stored, yet the attribute must survive, so its value has to
  // reach the store by another way than that property.
  EXPECT_EQ(attributedCopy->GetPropertyStringByName("Porost"), "12A3");
  EXPECT_EQ(As<Tgis_PointElement>(attributedCopy->GetGeometry())->FSymbol, 42);

  ASSERT_NE(copy->GetDeletedUUIDs(), nullptr);
  EXPECT_EQ(copy->GetDeletedUUIDs()->Count(), 2);
  TGeometryElementRIP* rip = copy->FindDeletedUUID("{deleted-one}");
  ASSERT_NE(rip, nullptr);
  EXPECT_EQ(rip->GetTimeStamp(), test::kFixedNow);
  // The search uses an identifier taken from the original but must return the element of the copy.
  EXPECT_EQ(copy->FindElementByUUID(As<TGeometryElement>(layer->At(0))->GetUUID()), copy->At(0));

  delete loaded;
  delete layer;
}

// BlockName and TYPE have a stored flag decided per element ('?' in the registration table). One
// layer with both set and one with neither take the decision both ways.
TEST_F(StoreRoundTrip, ABlockLayerKeepsItsFolderAndKind) {
  auto* block = new TAreaCollection;
  block->FBlockName = "/data/B1";
  block->FLayerType = "ARE";
  auto* plain = new TAreaCollection;
  auto* copy = As<TAreaCollection>(roundTrip(block));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPropertyStringByName("BlockName"), "/data/B1");
  EXPECT_EQ(copy->GetPropertyStringByName("TYPE"), "ARE");
  auto* plainCopy = As<TAreaCollection>(roundTrip(plain));
  ASSERT_NE(plainCopy, nullptr);
  EXPECT_EQ(plainCopy->FBlockName, "");
  delete plainCopy;
  delete copy;
  delete plain;
  delete block;
}

TEST_F(StoreRoundTrip, FeatureWithoutGeometryKeepsItsOwnExtent) {
  auto* layer = new TGeometryElementCollection;
  auto* feature = new TGeometryElement;
  // The rectangle is given as minimum x, minimum y, maximum x, maximum y, so the width is 4. The
  // copy gets its maximum x back as 1 + 4 = 5, and its maximum y as 2 plus the 1e-5 stored for the
  // zero height.
  feature->SetByDoubleRect({1, 2, 5, 2}); // height 0
  feature->SetAbsRefX(3);
  layer->AddElement(feature);
  TElement* loaded = roundTrip(layer);
  auto* copy = As<TGeometryElement>(As<TEntity>(loaded)->At(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetNoGeometry());
  EXPECT_EQ(copy->GetMinX(), 1);
  EXPECT_EQ(copy->GetMaxX(), 5);
  EXPECT_EQ(copy->GetMaxY(), 2 + 1e-5);
  EXPECT_EQ(copy->GetAbsRefX(), 3);
  delete loaded;
  delete layer;
}

// A load only sets what was stored: vertices that get their values after they joined their line
// (as the XML reader gives them) do not move the line's stored extent.
TEST_F(StoreRoundTrip, XmlLoadKeepsTheStoredExtentOfALine) {
  auto* layer = new TPolyLineCollection;
  auto* line = test::makePoly({{100, 100}, {200, 150}, {150, 120}});
  // The extent is deliberately wider than the vertices, which span 100 to 200 by 100 to 150. If
  // loading worked the extent out again, the minimum x would come back as 100 instead of 0.
  line->SetByDoubleRect({0, 0, 300, 300});
  layer->AddElement(line);
  TStringSink sink;
  ASSERT_TRUE(TXmlStoreWriter().Write(layer, sink));
  TElement* loaded = TXmlStoreReader().Load(sink.Bytes, "vrstva.xml");
  auto* copy = As<TPolyLineElement>(As<TEntity>(loaded)->At(0));
  ASSERT_NE(copy, nullptr);
  // Shows that the vertices did arrive; otherwise the extent checks below would also pass for a
  // line left empty.
  EXPECT_EQ(verticesOf(copy), verticesOf(line));
  EXPECT_EQ(copy->GetMinX(), 0);
  EXPECT_EQ(copy->GetMinY(), 0);
  EXPECT_EQ(copy->GetMaxX(), 300);
  EXPECT_EQ(copy->GetMaxY(), 300);
  delete loaded;
  delete layer;
}

} // namespace
} // namespace kuv
