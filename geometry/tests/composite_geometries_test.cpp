// Composite geometries: orientation bits, chain vertices, division, swapping and multi-part areas.
#include "geometry/composite_geometries.h"

#include "geometry/plane_geometry.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/messages.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kuv {

// A line that counts how often its vertex count is asked: a walk over a chain of lines asks
// each line it passes, so the count measures the walk's work.
class TCountedChainLine : public TPolyLineElement {
  KUV_CLASS(TCountedChainLine)
public:
  int32_t GetCoordsCount() override {
    ++asked;
    return TPolyLineElement::GetCoordsCount();
  }
  static inline int64_t asked = 0;
};
KUV_IMPLEMENT_CLASS(TCountedChainLine, TPolyLineElement, "tests") {}

namespace {

using CompositeGeometries = test::GeometryTest;
using test::makePoly;

using Points = std::vector<std::pair<double, double>>;

Points chainOf(TPolyElement* poly) {
  Points points;
  for (int i = 0; i < poly->GetCoordsCount(); ++i)
    points.emplace_back(poly->GetX(i), poly->GetY(i));
  return points;
}

// Delivers message 64 from the divided line with the new piece, as the
// message loop would to one owner.
void divide(TGeometry* owner, TPolyLineElement* divided, TPolyLineElement* piece) {
  TNelpaMessage* message =
      TNelpaMessage::CreateAll(tm_DivideGeometry, divided, owner, piece, false);
  bool handled = false;
  owner->HandleMessage(message, handled);
  delete message;
}

TEST_F(CompositeGeometries, SquareBoundaryOfTwoLines) {
  auto* a = makePoly({{0, 0}, {0, 1}, {1, 1}});
  auto* b = makePoly({{0, 0}, {1, 0}, {1, 1}});
  TPolyLineAreaElement area;
  area.AddPolyLine(a, true);
  area.AddPolyLine(b, false);
  EXPECT_EQ(area.GetCoordsCount(), 4);
  EXPECT_EQ(chainOf(&area), (Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(area.GetArea(), 1);
  EXPECT_EQ(area.GetLinesOriginesHex(), "01");
  EXPECT_TRUE(area.HasLine(a, true));
  EXPECT_FALSE(area.HasLine(b, true));
  EXPECT_EQ(area.GetMinX(), 0);
  EXPECT_EQ(area.GetMaxY(), 1);

  std::unique_ptr<TAreaElement> plain(area.CreateAreaElement());
  EXPECT_EQ(plain->ClassType(), &TAreaElement::StaticClass());
  EXPECT_EQ(chainOf(plain.get()), (Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(plain->GetArea(), 1);
  EXPECT_NE(plain->GetCoordElement(0), a->GetCoordElement(0)); // copies, not shared
  EXPECT_EQ(plain->GetMaxX(), 1);

  EXPECT_TRUE(area.XYIsInsideNoHoles(0.5, 0.5));
  EXPECT_FALSE(area.XYIsInsideNoHoles(1, 0.5));
  EXPECT_TRUE(area.IsHitByXY(0.5, 0.5, 0.1));
}

// Two unit squares side by side, bounded by chains of lines; the line from (1, 0) to (1, 1)
// between them is shared: the left square takes it forwards, the right one backwards.
struct Neighbours {
  TPolyLineAreaElement* left = new TPolyLineAreaElement;
  TPolyLineAreaElement* right = new TPolyLineAreaElement;
};

Neighbours neighboursOver(TPolyLineElement* shared) {
  Neighbours n;
  n.left->AddPolyLine(makePoly({{1, 1}, {0, 1}, {0, 0}, {1, 0}}), true);
  n.left->AddPolyLine(shared, true);
  n.right->AddPolyLine(shared, false);
  n.right->AddPolyLine(makePoly({{1, 0}, {2, 0}, {2, 1}, {1, 1}}), true);
  return n;
}

TEST_F(CompositeGeometries, NeighbouringAreasShareTheirBoundaryLine) {
  auto* shared = makePoly({{1, 0}, {1, 1}});
  auto [left, right] = neighboursOver(shared);
  EXPECT_EQ(left->GetArea(), 1);
  EXPECT_EQ(right->GetArea(), 1);
  delete left; // the shared line stays with the right area
  EXPECT_EQ(shared->GetOwnersCount(), 1);
  EXPECT_EQ(right->GetArea(), 1);
  delete right;
}

// Areas that share a boundary line follow it when one of its vertices moves, through the line
// or through either area's chain of vertices; so does a multi-part line made of it.
TEST_F(CompositeGeometries, MovedVertexOfASharedLineMovesEveryAreaOverIt) {
  enum Through { Line, LeftArea, RightArea, MultiLine };
  for (Through through : {Line, LeftArea, RightArea, MultiLine}) {
    SCOPED_TRACE(through);
    auto* shared = makePoly({{1, 0}, {1, 0.5}, {1, 1}});
    auto [left, right] = neighboursOver(shared);
    auto* multi = new TMultiPolyLineElement;
    multi->AddPolyLine(shared, true);
    multi->AddPolyLine(makePoly({{1, 1}, {1, 2}}), true);
    // The middle vertex of the shared line, (1, 0.5), in each holder's own numbering.
    switch (through) {
    case Line:
      shared->SetX(1, 3);
      break;
    case LeftArea:
      ASSERT_EQ(left->GetX(4), 1);
      ASSERT_EQ(left->GetY(4), 0.5);
      left->SetX(4, 3);
      break;
    case RightArea:
      ASSERT_EQ(right->GetY(1), 0.5);
      right->SetX(1, 3);
      break;
    case MultiLine:
      ASSERT_EQ(multi->GetY(1), 0.5);
      multi->SetX(1, 3);
      break;
    }
    EXPECT_EQ(shared->GetMaxX(), 3);
    EXPECT_EQ(left->GetMaxX(), 3);
    EXPECT_EQ(left->GetMinX(), 0);
    EXPECT_EQ(right->GetMaxX(), 3);
    EXPECT_EQ(multi->GetMaxX(), 3);
    EXPECT_EQ(multi->GetMaxY(), 2);
    shared->SetX(1, 1); // back: every extent shrinks
    EXPECT_EQ(shared->GetMaxX(), 1);
    EXPECT_EQ(left->GetMaxX(), 1);
    EXPECT_EQ(right->GetMaxX(), 2);
    EXPECT_EQ(multi->GetMaxX(), 1);
    delete multi;
    delete left;
    delete right;
  }
}

// A line of a chain that grows by a vertex of its own takes the chain's extent along, and the
// extent of a multi-part area made of the chain too.
TEST_F(CompositeGeometries, LineThatGrowsGrowsEveryChainMadeOfIt) {
  using Grow = void (*)(TPolyLineElement * line);
  struct Case {
    const char* name;
    Grow grow;
  } cases[] = {
      {"AddXY", [](TPolyLineElement* line) { line->AddXY(5, 3); }},
      {"InsertXY", [](TPolyLineElement* line) { line->InsertXY(1, 5, 3); }},
      {"AddPolyLine",
       [](TPolyLineElement* line) {
         std::unique_ptr<TPolyLineElement> more(makePoly({{5, 3}}));
         line->AddPolyLine(more.get(), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* line = makePoly({{1, 0}, {1, 1}});
    TMultiPolyLineElement multi;
    multi.AddPolyLine(line, true);
    auto* area = new TPolyLineAreaElement;
    area->AddPolyLine(line, true);
    area->AddPolyLine(makePoly({{1, 1}, {0, 1}, {0, 0}, {1, 0}}), true);
    TMultiAreaElement parts;
    parts.AddAndUpdateRect(area);
    c.grow(line);
    EXPECT_EQ(line->GetMaxX(), 5);
    EXPECT_EQ(multi.GetMaxX(), 5);
    EXPECT_EQ(multi.GetMaxY(), 3);
    EXPECT_EQ(area->GetMaxX(), 5);
    EXPECT_EQ(area->GetMaxY(), 3);
    EXPECT_EQ(parts.GetMaxX(), 5);
    EXPECT_EQ(parts.GetMinX(), 0);
  }
}

// A part of a multi-part area that changes shape takes the multi-part area's extent along.
TEST_F(CompositeGeometries, MovedVertexOfAPartMovesTheMultiPartArea) {
  TMultiAreaElement multi;
  auto* first = makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  auto* second = makePoly<TAreaElement>({{5, 5}, {5, 7}, {7, 7}, {7, 5}});
  multi.AddAndUpdateRect(first);
  multi.AddAndUpdateRect(second);
  second->SetX(2, 9);
  EXPECT_EQ(multi.GetMaxX(), 9);
  first->SetY(0, -3);
  EXPECT_EQ(multi.GetMinY(), -3);
  second->SetX(2, 7);
  EXPECT_EQ(multi.GetMaxX(), 7);
}

TEST_F(CompositeGeometries, MultiPartLineOmitsTheFinalVertexFromItsSequence) {
  TMultiPolyLineElement multi;
  multi.AddPolyLine(makePoly({{0, 0}, {1, 0}}), true);
  multi.AddPolyLine(makePoly({{1, 0}, {2, 0}}), true);
  EXPECT_EQ(multi.GetCoordsCount(), 2);
  EXPECT_EQ(chainOf(&multi), (Points{{0, 0}, {1, 0}}));
  EXPECT_EQ(multi.GetLength(), 2);
  EXPECT_EQ(multi.GetCoordElement(2), nullptr);
  EXPECT_TRUE(multi.IsHitByXY(1.9, 0, 0.2));
  EXPECT_EQ(multi.GetSimpleGeometryByXY(1.9, 0, 0.2), multi.At(1));
  EXPECT_EQ(multi.GetSimpleGeometryByXY(5, 5, 0.2), nullptr);
}

TEST_F(CompositeGeometries, RecalculatedExtentOfAMultiPartLineReachesItsEnd) {
  TMultiPolyLineElement multi;
  multi.AddPolyLine(makePoly({{0, 0}, {1, 0}}), true);
  multi.AddPolyLine(makePoly({{3, 5}, {1, 0}}), false);
  multi.RecalculateRect();
  EXPECT_EQ(multi.GetMaxX(), 3);
  EXPECT_EQ(multi.GetMaxY(), 5);
}

TEST_F(CompositeGeometries, OrientationBitsAsText) {
  TMultiPolyLineElement multi;
  multi.SetOrigin(9, true);
  EXPECT_EQ(multi.GetLinesOriginesHex(), "0002");
  EXPECT_FALSE(multi.GetOrigin(1));
  EXPECT_TRUE(multi.GetOrigin(9));
  EXPECT_FALSE(multi.GetOrigin(-1));
  EXPECT_FALSE(multi.GetOrigin(40));
  multi.SetOrigin(-3, true);
  EXPECT_EQ(multi.GetLinesOriginesHex(), "0002");
  multi.SetLinesOriginesHex("0A1");
  EXPECT_EQ(multi.GetLinesOriginesHex(), "0A");
  EXPECT_TRUE(multi.GetOrigin(1));
  EXPECT_TRUE(multi.GetOrigin(3));
  EXPECT_FALSE(multi.GetOrigin(0));
  multi.SetLinesOriginesHex("ff05");
  EXPECT_EQ(multi.GetLinesOriginesHex(), "FF05");
  EXPECT_TRUE(multi.GetOrigin(8));
  EXPECT_TRUE(multi.GetOrigin(10));
}

TEST_F(CompositeGeometries, RemovingALineShiftsTheLaterBitsDown) {
  TMultiPolyLineElement multi;
  auto* first = makePoly({{0, 0}, {1, 0}});
  multi.AddPolyLine(first, true);
  multi.AddPolyLine(makePoly({{2, 0}, {1, 0}}), false);
  multi.AddPolyLine(makePoly({{2, 0}, {3, 0}}), true);
  EXPECT_EQ(multi.GetLinesOriginesHex(), "05");
  multi.RemoveElement(first);
  EXPECT_EQ(multi.Count(), 2);
  EXPECT_FALSE(multi.GetOrigin(0));
  EXPECT_TRUE(multi.GetOrigin(1));
  EXPECT_EQ(multi.GetLinesOriginesHex(), "02");
  delete first; // removed, not freed
}

TEST_F(CompositeGeometries, ALineFreedElsewhereLeavesTheChainConsistent) {
  auto* layer = new TPolyLineString;
  auto* line = makePoly({{1, 0}, {2, 0}});
  layer->AddElement(line);
  TMultiPolyLineElement multi;
  multi.AddPolyLine(makePoly({{0, 0}, {1, 0}}), true);
  multi.AddPolyLine(line, false);
  multi.AddPolyLine(makePoly({{2, 0}, {3, 0}}), true);
  delete line; // its destructor takes it out of the chain
  EXPECT_EQ(multi.Count(), 2);
  EXPECT_TRUE(multi.GetOrigin(1));
  delete layer;
}

TEST_F(CompositeGeometries, DivisionInsertsThePieceWhereTheChainStaysContinuous) {
  struct Case {
    bool forwards;
    double angle; // 1: the piece runs opposite to the divided line
    int pieceIndex;
    bool pieceBit;
  } cases[] = {
      {true, 0, 0, true},
      {true, 1, 0, false},
      {false, 0, 1, false},
      {false, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forwards << " " << c.angle);
    TMultiPolyLineElement multi;
    auto* divided = makePoly({{0, 0}, {2, 0}});
    multi.AddPolyLine(divided, c.forwards);
    auto* piece = makePoly({{0, 0}, {1, 0}});
    divided->SetAngle(c.angle);
    divide(&multi, divided, piece);
    ASSERT_EQ(multi.Count(), 2);
    EXPECT_EQ(multi.At(c.pieceIndex), piece);
    EXPECT_EQ(multi.GetOrigin(c.pieceIndex), c.pieceBit);
    EXPECT_EQ(multi.GetOrigin(1 - c.pieceIndex), c.forwards);
  }
}

TEST_F(CompositeGeometries, DivisionInTheMiddleOfAChainKeepsTheOtherBits) {
  TPolyLineAreaElement area;
  auto* divided = makePoly({{0, 1}, {1, 1}, {1, 0}});
  area.AddPolyLine(makePoly({{0, 0}, {0, 1}}), true);
  area.AddPolyLine(divided, true);
  area.AddPolyLine(makePoly({{0, 0}, {1, 0}}), false);
  // The tool keeps the end in the divided line and gives the beginning to the piece.
  auto* piece = makePoly({{0, 1}, {1, 1}});
  divided->FreeElementIndex(0);
  divide(&area, divided, piece);
  EXPECT_EQ(area.GetLinesOriginesHex(), "07");
  EXPECT_EQ(area.At(1), piece);
  EXPECT_EQ(chainOf(&area), (Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(area.GetArea(), 1);

  // Messages from elsewhere or with other data change nothing.
  TPolyLineElement stranger;
  divide(&area, &stranger, makePoly({{5, 5}, {6, 6}}));
  EXPECT_EQ(area.Count(), 4);
  EXPECT_EQ(TPolyLineString().Count(), 0);
}

TEST_F(CompositeGeometries, GeometryStringAdoptsThePiece) {
  TPolyLineString string;
  auto* divided = makePoly({{0, 0}, {2, 0}});
  string.AddElement(divided);
  auto* piece = makePoly({{0, 0}, {1, 0}});
  divide(&string, divided, piece);
  ASSERT_EQ(string.Count(), 2);
  EXPECT_EQ(string.At(1), piece);
}

TEST_F(CompositeGeometries, SwapBorderTwiceGivesBackTheChain) {
  TPolyLineAreaElement area;
  auto* a = makePoly({{0, 0}, {0, 1}, {1, 1}});
  auto* b = makePoly({{0, 0}, {1, 0}, {1, 1}});
  area.AddPolyLine(a, true);
  area.AddPolyLine(b, false);
  area.SetSwapBorder(true);
  ASSERT_EQ(area.Count(), 2);
  EXPECT_EQ(area.At(0), b);
  EXPECT_EQ(area.At(1), a);
  EXPECT_TRUE(area.GetOrigin(0));
  EXPECT_FALSE(area.GetOrigin(1));
  EXPECT_EQ(area.GetArea(), 1); // the area's value does not depend on the direction
  EXPECT_EQ(area.GetRealWholeArea(), -1);
  area.SetSwapBorder(true);
  EXPECT_EQ(area.At(0), a);
  EXPECT_EQ(area.At(1), b);
  EXPECT_EQ(area.GetLinesOriginesHex(), "01");
  EXPECT_EQ(a->GetOwnersCount(), 1);
}

TEST_F(CompositeGeometries, PlainCopyCarriesHolesAndFixedArea) {
  TPolyLineAreaElement area;
  area.AddPolyLine(makePoly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), true);
  auto* hole = new TPolyLineAreaElement;
  hole->AddPolyLine(makePoly({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}}), true);
  area.AddHole(hole);
  area.SetFixedArea(95.5);
  area.SetFixedAreaIndex(3);
  std::unique_ptr<TAreaElement> plain(area.CreateAreaElement());
  EXPECT_EQ(plain->GetFixedArea(), 95.5);
  EXPECT_EQ(plain->GetFixedAreaIndex(), 3);
  ASSERT_NE(plain->GetHoles(), nullptr);
  EXPECT_EQ(plain->GetArea(), 96);
  EXPECT_EQ(area.GetArea(), 96);
  EXPECT_FALSE(area.XYIsInside(3, 3));
  EXPECT_TRUE(area.XYIsInside(6, 6));
}

// The inside test of a chain of lines reads the chain's vertices in place; it answers as the
// plain copy it stands for, on and off the outline, on the rows of vertices, for short chains
// and for long ones (read another way by the plain test), lines taken both ways.
TEST_F(CompositeGeometries, InsideTestOfAChainAnswersAsItsPlainCopy) {
  // A saw-toothed lower side of 40 teeth, closed by two lines over the top.
  auto* saw = new TPolyLineElement;
  for (int i = 0; i <= 40; ++i) saw->AddXY(i, i % 2 == 0 ? 0 : 1);
  auto* right = makePoly({{40, 0}, {40, 5}, {20, 6}});
  auto* left = makePoly({{0, 0}, {0, 5}, {20, 6}}); // taken backwards
  struct TCase {
    const char* name;
    std::vector<std::pair<TPolyLineElement*, bool>> lines;
  };
  auto* a = makePoly({{0, 0}, {0, 3}, {3, 3}});
  auto* b = makePoly({{0, 0}, {3, 0}, {3, 3}});
  const TCase cases[] = {{"long chain", {{saw, true}, {right, true}, {left, false}}},
                         {"short chain", {{a, true}, {b, false}}}};
  for (const TCase& c : cases) {
    TPolyLineAreaElement area;
    for (auto [line, forwards] : c.lines) area.AddPolyLine(line, forwards);
    std::unique_ptr<TAreaElement> plain(area.CreateAreaElement());
    int inside = 0;
    for (int i = -2; i <= 84; ++i)
      for (int j = -2; j <= 14; ++j) {
        const double x = i * 0.5, y = j * 0.5;
        EXPECT_EQ(area.XYIsInsideNoHoles(x, y), plain->XYIsInsideNoHoles(x, y))
            << c.name << " at " << x << ", " << y;
        inside += area.XYIsInsideNoHoles(x, y);
      }
    EXPECT_GT(inside, 10) << c.name;
  }
  // A chain with a chain as its hole: the hole's inside test reads it in place too.
  TPolyLineAreaElement outer;
  outer.AddPolyLine(makePoly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), true);
  auto* hole = new TPolyLineAreaElement;
  hole->AddPolyLine(makePoly({{2, 2}, {2, 4}, {4, 4}}), true);
  hole->AddPolyLine(makePoly({{2, 2}, {4, 2}, {4, 4}}), false);
  outer.AddHole(hole);
  std::unique_ptr<TAreaElement> plain(outer.CreateAreaElement());
  for (int i = -1; i <= 21; ++i)
    for (int j = -1; j <= 21; ++j) {
      const double x = i * 0.5, y = j * 0.5;
      EXPECT_EQ(outer.XYIsInside(x, y), plain->XYIsInside(x, y)) << x << ", " << y;
    }
  EXPECT_FALSE(outer.XYIsInside(3, 3));
  EXPECT_TRUE(outer.XYIsInside(1, 3));
}

TEST_F(CompositeGeometries, MultiPartAreaSumsItsParts) {
  TMultiAreaElement multi;
  EXPECT_TRUE(multi.GetSameFAI());
  EXPECT_EQ(multi.GetFixedAreaIndex(), 0);
  auto* first = makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  auto* second = makePoly<TAreaElement>({{5, 5}, {5, 7}, {7, 7}, {7, 5}});
  first->SetFixedArea(1.5);
  first->SetFixedAreaIndex(2);
  second->SetFixedArea(4.5);
  second->SetFixedAreaIndex(2);
  multi.AddAndUpdateRect(first);
  multi.AddAndUpdateRect(second);
  EXPECT_EQ(multi.GetArea(), 5);
  EXPECT_EQ(multi.GetFixedArea(), 6);
  EXPECT_EQ(multi.GetFixedAreaIndex(), 2);
  EXPECT_TRUE(multi.GetSameFAI());
  second->SetFixedAreaIndex(1);
  EXPECT_FALSE(multi.GetSameFAI());
  EXPECT_TRUE(multi.IsHitByXY(6, 6, 0.1));
  EXPECT_FALSE(multi.IsHitByXY(3, 3, 0.1));
  EXPECT_EQ(multi.GetSimpleGeometryByXY(6, 6, 0.1), second);
  EXPECT_EQ(multi.GetAreaElement(0), first);
  EXPECT_EQ(multi.GetAreaElement(2), nullptr);
  multi.SetSwapBorder(true);
  EXPECT_EQ(multi.At(0), first);
}

// A point is in a multi-part area when it is in one of its parts (holes of the parts included);
// as a hole of another area the multi-part area cuts out all its parts.
TEST_F(CompositeGeometries, MultiPartAreaAnswersPointsOverItsParts) {
  auto* multi = new TMultiAreaElement;
  auto* first = makePoly<TAreaElement>({{1, 1}, {1, 4}, {4, 4}, {4, 1}});
  auto* second = makePoly<TAreaElement>({{6, 6}, {6, 9}, {9, 9}, {9, 6}});
  second->AddHole(makePoly<TAreaElement>({{7, 7}, {7, 8}, {8, 8}, {8, 7}}));
  multi->AddAndUpdateRect(first);
  multi->AddAndUpdateRect(second);
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {
      {2, 2, true},     {6.5, 6.5, true}, {7.5, 7.5, false}, // in the second part's hole
      {5, 5, false},    {1, 2, false},    {0, 0, false},
      {8.5, 8.5, true}, {4, 2.5, false}, // on the first part's outline
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(multi->XYIsInside(c.x, c.y), c.inside);
    EXPECT_EQ(multi->XYIsInsideNoHoles(c.x, c.y), c.inside);
  }
  auto* outer = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  outer->AddHole(multi);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outer " << c.x << "," << c.y);
    EXPECT_EQ(outer->XYIsInside(c.x, c.y), !c.inside && c.x > 0);
  }
  EXPECT_FALSE(outer->IsHitByXY(2, 2, 0.1));
  EXPECT_TRUE(outer->IsHitByXY(5, 5, 0.1));
  EXPECT_EQ(outer->GetHoleByXY(6.5, 6.5), multi);
  delete outer;
}

// The ray crossings of a line-bounded area follow its chain of lines; of a multi-part area, the
// outlines of its parts.
TEST_F(CompositeGeometries, RayCrossingsWalkTheVerticesOfCompositeAreas) {
  TPolyLineAreaElement chain;
  chain.AddPolyLine(makePoly({{0, 0}, {0, 10}, {10, 10}}), true);
  chain.AddPolyLine(makePoly({{0, 0}, {10, 0}, {10, 10}}), false);
  TMultiAreaElement multi;
  multi.AddAndUpdateRect(makePoly<TAreaElement>({{0, 0}, {0, 10}, {4, 10}, {4, 0}}));
  multi.AddAndUpdateRect(makePoly<TAreaElement>({{6, 0}, {6, 10}, {10, 10}, {10, 0}}));
  double nearest, second, left, right;
  int32_t count;
  HorizontalRayCrossings(&chain, -5, 5, nearest, second, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nearest, 0);
  EXPECT_EQ(second, 10);
  TwoSidedRayCrossings(&chain, 5, 5, left, right, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 10);
  T2DCoordinate inside(5, 5), outside(15, 5);
  EXPECT_TRUE(PointInPolygon(&chain, &inside));
  EXPECT_FALSE(PointInPolygon(&chain, &outside));

  HorizontalRayCrossings(&multi, 5, 5, nearest, second, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nearest, 6);
  EXPECT_EQ(second, 10);
  TwoSidedRayCrossings(&multi, 5, 5, left, right, count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 6);
  T2DCoordinate inFirst(2, 5);
  EXPECT_FALSE(PointInPolygon(&multi, &inside));
  EXPECT_TRUE(PointInPolygon(&multi, &inFirst));
}

// --- walking a chain vertex by vertex ------------------------------------------------------------

// The chain's vertex at the index by its definition: the lines in order with a running offset s;
// the first line for which index < s + (its vertex count - 1) holds it, counted from the end
// when its bit is clear. Children that are no lines are passed over.
template <class Chain> T2DCoordinate* definedVertex(Chain* chain, int index) {
  if (index < 0) return nullptr;
  int s = 0;
  for (int i = 0; i < chain->Count(); ++i) {
    auto* line = As<TPolyLineElement>(chain->At(i));
    if (!line) continue;
    const int n = line->GetCoordsCount();
    if (index < s + n - 1) return line->GetOrientedCoordElement(index - s, chain->GetOrigin(i));
    s += n - 1;
  }
  return nullptr;
}

template <class Chain> int definedCount(Chain* chain) {
  int count = 0;
  for (int i = 0; i < chain->Count(); ++i)
    if (auto* line = As<TPolyLineElement>(chain->At(i))) count += line->GetCoordsCount() - 1;
  return count;
}

// Line i of a chain of the given lines: from (10 i, 0) to (10 (i + 1), 0) through 0 to 2 more
// vertices; every second line is drawn the other way and taken backwards. Its lines count the
// questions for their vertex count.
template <class Chain> void addLines(Chain* chain, int lines) {
  for (int i = 0; i < lines; ++i) {
    auto* line = new TCountedChainLine;
    const int inner = i % 3;
    for (int k = 0; k <= inner + 1; ++k) {
      const int at = i % 2 ? inner + 1 - k : k;
      line->AddXY(10.0 * i + 10.0 * at / (inner + 1), at == 0 || at == inner + 1 ? 0 : i + 1);
    }
    chain->AddPolyLine(line, i % 2 == 0);
  }
}

// The orders a walk reads the vertices of a chain of n vertices in: onwards, backwards, from
// both ends towards the middle, each index twice, and at random.
std::vector<std::pair<const char*, std::vector<int>>> walkOrders(int n) {
  std::vector<int> onwards(static_cast<size_t>(n)), backwards, ends, twice, random;
  for (int i = 0; i < n; ++i) onwards[static_cast<size_t>(i)] = i;
  backwards.assign(onwards.rbegin(), onwards.rend());
  for (int i = 0; i < n - 1 - i; ++i) ends.insert(ends.end(), {i, n - 1 - i});
  if (n % 2) ends.push_back(n / 2);
  for (int i : onwards) twice.insert(twice.end(), {i, i});
  random = onwards;
  std::shuffle(random.begin(), random.end(), std::mt19937(7));
  return {{"onwards", onwards},
          {"backwards", backwards},
          {"ends", ends},
          {"twice", twice},
          {"random", random}};
}

template <class Chain> void expectEveryOrderGivesTheDefinedVertices(Chain* chain) {
  const int n = definedCount(chain);
  ASSERT_EQ(chain->GetCoordsCount(), n);
  for (const auto& [name, order] : walkOrders(n)) {
    SCOPED_TRACE(name);
    for (int i : order) ASSERT_EQ(chain->GetCoordElement(i), definedVertex(chain, i)) << i;
    EXPECT_EQ(chain->GetCoordElement(n), nullptr);
    EXPECT_EQ(chain->GetCoordElement(-1), nullptr);
  }
}

// Chains of lines of 2 to 4 vertices in both directions, with odd children among them: a line
// without vertices (the offset of the lines after it goes back by one, so an index may lie in
// a later line than the walk expects), a line of one vertex, and an area, which is no line.
TEST_F(CompositeGeometries, AWalkInAnyOrderGivesTheChainsVertices) {
  using Odd = std::function<void(TPolyLineAreaElement*)>;
  const std::pair<const char*, Odd> cases[] = {
      {"lines only", [](TPolyLineAreaElement*) {}},
      {"a line without vertices",
       [](TPolyLineAreaElement* chain) { chain->InsertLine(3, new TPolyLineElement, true); }},
      {"two lines without vertices",
       [](TPolyLineAreaElement* chain) {
         chain->InsertLine(1, new TPolyLineElement, true);
         chain->InsertLine(7, new TPolyLineElement, false);
       }},
      {"a line of one vertex",
       [](TPolyLineAreaElement* chain) {
         chain->InsertLine(4, makePoly({{0, 7}}), false);
       }},
      {"an area among the lines",
       [](TPolyLineAreaElement* chain) {
         chain->InsertElement(2, makePoly<TAreaElement>({{0, 0}, {0, 5}, {5, 5}}));
       }},
  };
  for (const auto& [name, odd] : cases) {
    SCOPED_TRACE(name);
    TPolyLineAreaElement area;
    addLines(&area, 12);
    odd(&area);
    expectEveryOrderGivesTheDefinedVertices(&area);
  }
  TMultiPolyLineElement multi;
  addLines(&multi, 12);
  expectEveryOrderGivesTheDefinedVertices(&multi);
  // The square of the two lines: shared ends counted once, the backwards line reversed.
  TPolyLineAreaElement square;
  square.AddPolyLine(makePoly({{0, 0}, {0, 1}, {1, 1}}), true);
  square.AddPolyLine(makePoly({{0, 0}, {1, 0}, {1, 1}}), false);
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_EQ(chainOf(&square), (Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
}

// The work of reading a chain vertex by vertex, counted in questions to its lines for their
// vertex count, per vertex of the chain: it stays the same however long the chain (a walk that
// went from the chain's start for each vertex would ask a number of lines growing with it).
TEST_F(CompositeGeometries, ReadingAChainVertexByVertexTakesWorkInProportionToIt) {
  using Read = std::function<void(TPolyLineAreaElement*)>;
  const std::pair<const char*, Read> reads[] = {
      {"each vertex onwards",
       [](TPolyLineAreaElement* area) {
         for (int i = 0; i < area->GetCoordsCount(); ++i)
           ASSERT_NE(area->GetCoordElement(i), nullptr);
       }},
      {"each vertex backwards",
       [](TPolyLineAreaElement* area) {
         for (int i = area->GetCoordsCount() - 1; i >= 0; --i)
           ASSERT_NE(area->GetCoordElement(i), nullptr);
       }},
      {"X and Y of each vertex", [](TPolyLineAreaElement* area) { chainOf(area); }},
      {"length", [](TPolyLineAreaElement* area) { area->GetLength(); }},
      {"area", [](TPolyLineAreaElement* area) { area->GetArea(); }},
      {"extent recalculated", [](TPolyLineAreaElement* area) { area->RecalculateRect(); }},
      {"vertices added to a line",
       [](TPolyLineAreaElement* area) {
         TPolyLineElement copy;
         copy.AddPolyLine(area, true);
         copy.AddPolyLine(area, false);
         ASSERT_EQ(copy.GetCoordsCount(), 2 * area->GetCoordsCount());
       }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    double perVertex[2] = {};
    const int sizes[2] = {500, 8000};
    for (int k = 0; k < 2; ++k) {
      TPolyLineAreaElement area;
      addLines(&area, sizes[k]);
      const int vertices = area.GetCoordsCount();
      TCountedChainLine::asked = 0;
      read(&area);
      perVertex[k] = static_cast<double>(TCountedChainLine::asked) / vertices;
    }
    EXPECT_LT(perVertex[1], 12) << "small chain: " << perVertex[0];
    EXPECT_LT(perVertex[1], 2 * perVertex[0] + 1);
  }
}

// Reads the chain from the index to its end, then back to its start.
void expectReadOnAndBackAsDefined(TPolyLineAreaElement* area, int from) {
  const int n = definedCount(area);
  ASSERT_EQ(area->GetCoordsCount(), n);
  for (int i = from; i < n; ++i) ASSERT_EQ(area->GetCoordElement(i), definedVertex(area, i)) << i;
  for (int i = n - 1; i >= 0; --i) ASSERT_EQ(area->GetCoordElement(i), definedVertex(area, i)) << i;
}

// A chain that changes while it is being read (its lines, their vertices, the lines' order or
// directions) is read as it is after the change, whatever the walk had reached.
TEST_F(CompositeGeometries, AChainChangedWhileItIsReadIsReadAsChanged) {
  using Change = std::function<void(TPolyLineAreaElement*)>;
  auto line = [](TPolyLineAreaElement* area, int i) {
    return static_cast<TPolyLineElement*>(area->At(i));
  };
  const std::pair<const char*, Change> changes[] = {
      {"vertex inserted into an earlier line",
       [&](TPolyLineAreaElement* area) { line(area, 2)->InsertXY(1, 25, 9); }},
      {"vertex of an earlier line freed",
       [&](TPolyLineAreaElement* area) {
         TPolyLineElement* l = line(area, 2);
         l->FreeElement(l->At(1));
       }},
      {"vertex added to the line the walk stands in",
       [&](TPolyLineAreaElement* area) { line(area, 6)->AddXY(70, 9); }},
      {"earlier line taken out",
       [&](TPolyLineAreaElement* area) {
         TPolyLineElement* l = line(area, 1);
         area->RemoveElement(l);
         delete l;
       }},
      {"earlier line freed elsewhere", [&](TPolyLineAreaElement* area) { delete line(area, 4); }},
      {"line inserted at the start",
       [](TPolyLineAreaElement* area) {
         area->InsertLine(0, makePoly({{-20, 0}, {-15, 3}, {-10, 0}, {0, 0}}), false);
       }},
      {"lines exchanged", [](TPolyLineAreaElement* area) { area->ExchangeElementsIndex(0, 7); }},
      {"direction of the line the walk stands in turned",
       [](TPolyLineAreaElement* area) { area->SetOrigin(6, !area->GetOrigin(6)); }},
      {"every direction turned",
       [](TPolyLineAreaElement* area) { area->SetLinesOriginesHex("AAAA"); }},
      {"earlier line divided",
       [&](TPolyLineAreaElement* area) {
         TPolyLineElement* divided = line(area, 2);
         auto* piece = makePoly({{20, 0}, {25, 3}});
         divide(area, divided, piece);
       }},
      {"boundary swapped", [](TPolyLineAreaElement* area) { area->SetSwapBorder(true); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TPolyLineAreaElement area;
    addLines(&area, 12);
    const int half = area.GetCoordsCount() / 2;
    for (int i = 0; i <= half; ++i) area.GetCoordElement(i); // the walk stands in line 6 or so
    change(&area);
    expectReadOnAndBackAsDefined(&area, half);
  }
}

} // namespace
} // namespace kuv
