// Classes of identical geometries: the same kind with the same vertices in the same order, parts
// and holes included; numbers that are none make a class of their own.
#include "processing/checks/identical_geometries.h"

#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using VertexRing = std::vector<std::pair<double, double>>;

// The ring is taken as it stands, without a repeated last vertex, and the new object belongs to
// the caller.
template <class T> T* newGeometry(const VertexRing& ring) {
  auto* g = new T;
  for (auto [x, y] : ring) g->AddXY(x, y);
  return g;
}

const VertexRing kTenSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(IdenticalGeometries, SameKindAndVerticesInOrder) {
  RegisterProcessingClasses();
  struct TRow {
    const char* Case;
    // Factories instead of objects, so that A and B are two separate objects and only their
    // contents can make them identical.
    std::function<TGeometry*()> A, B;
    bool Identical;
  };
  auto area = [](const VertexRing& ring) {
    // The ring is captured by value because a ring written in a row is a temporary, gone by the
    // time the loop calls the factory.
    return [ring] { return newGeometry<TAreaElement>(ring); };
  };
  auto withHole = [](const VertexRing& hole) {
    return [hole] {
      auto* a = newGeometry<TAreaElement>(kTenSquare);
      a->AddHole(newGeometry<TAreaElement>(hole));
      return a;
    };
  };
  auto multi = [](std::vector<VertexRing> parts) {
    return [parts] {
      auto* m = new TMultiAreaElement;
      for (const VertexRing& part : parts) m->AddElement(newGeometry<TAreaElement>(part));
      m->ResetAndUpdate();
      return m;
    };
  };
  const VertexRing small = {{2, 2}, {4, 2}, {4, 4}};
  const VertexRing far = {{20, 0}, {30, 0}, {30, 10}};
  // NaN compares unequal even to itself, so the two rings holding one count as different although
  // written alike; -0 and 0 compare equal, so that pair is one class.
  const std::vector<TRow> rows = {
      {"copies", area(kTenSquare), area(kTenSquare), true},
      {"-0 is 0", area(kTenSquare), area({{-0.0, 0}, {10, -0.0}, {10, 10}, {0, 10}}), true},
      {"a vertex apart", area(kTenSquare), area({{0, 0}, {10, 0}, {10, 10.000001}, {0, 10}}),
       false},
      {"the same ring from another vertex", area(kTenSquare),
       area({{10, 0}, {10, 10}, {0, 10}, {0, 0}}), false},
      {"a vertex that is no number", area({{0, 0}, {NAN, 0}, {10, 10}}),
       area({{0, 0}, {NAN, 0}, {10, 10}}), false},
      {"a line along an area's vertices", area(kTenSquare),
       [] { return newGeometry<TPolyLineElement>(kTenSquare); }, false},
      {"line copies", [] { return newGeometry<TPolyLineElement>(kTenSquare); },
       [] { return newGeometry<TPolyLineElement>(kTenSquare); }, true},
      {"one with a hole", area(kTenSquare), withHole(small), false},
      {"holes alike", withHole(small), withHole(small), true},
      {"multi-area copies", multi({kTenSquare, far}), multi({kTenSquare, far}), true},
      {"parts in another order", multi({kTenSquare, far}), multi({far, kTenSquare}), false},
      {"a multi-area of one part and its part", multi({kTenSquare}), area(kTenSquare), false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TGeometry* a = row.A();
    TGeometry* b = row.B();
    TIdenticalGeometries classes;
    const int32_t first = classes.Add(a);
    // Adding a again must return its class without counting it twice: after b is added the class
    // has 2 members if they are alike, otherwise still 1.
    EXPECT_EQ(classes.Add(a), first) << "filed once";
    classes.Add(b);
    EXPECT_EQ(classes.Identical(a, b), row.Identical);
    EXPECT_EQ(classes.Members(first), row.Identical ? 2 : 1);
    // Holds for the NaN row too: a filed geometry is identical to itself even though its vertices
    // do not compare equal.
    EXPECT_TRUE(classes.Identical(a, a));
    delete a;
    delete b;
  }
}

TEST(IdenticalGeometries, UnfiledGeometriesBelongToNoClass) {
  TAreaElement a, b;
  TIdenticalGeometries classes;
  classes.Add(&a);
  // b is as empty as a but was never added; a class comes from filing, not from comparing on
  // request.
  EXPECT_EQ(classes.ClassOf(&b), -1);
  EXPECT_FALSE(classes.Identical(&a, &b));
  EXPECT_EQ(classes.Members(-1), 0);
  // One filed geometry makes one class; numbers outside the classes, negative or too large, give 0
  // rather than fail.
  EXPECT_EQ(classes.Members(7), 0);
}

} // namespace
} // namespace kuv
