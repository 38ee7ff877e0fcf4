// The forest export pipelines: line preparation (copy, joining, generalising) and the blocks they
// write, with the user's layers left as they were.
#include "exchange/lhc_export.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/tests/tool_test_support.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using TVertices = std::vector<std::pair<double, double>>;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TDiredLineElement* addLine(TEntity* layer, const TVertices& vertices, int16_t druh = 3,
                           int16_t symbol = 0) {
  auto* line = new TDiredLineElement;
  auto* poly = new TPolyLineElement;
  for (auto [x, y] : vertices) poly->AddXY(x, y);
  poly->RecalculateRect();
  line->SetGeometry(poly);
  line->FDruh = druh;
  line->FSymbol = symbol;
  layer->AddElement(line);
  return line;
}

TVertices verticesOf(TElement* feature) {
  TVertices result;
  auto* poly = As<TPolyElement>(As<TGeometryElement>(feature)->GetGeometry());
  for (int i = 0; i < poly->GetCoordsCount(); ++i)
    result.emplace_back(poly->GetX(i), poly->GetY(i));
  return result;
}

class LHCExportTest : public test::ToolTest {
protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_lhc_");
    layer = new TPolyLineCollection;
  }
  void TearDown() override {
    delete layer;
    test::ToolTest::TearDown();
  }
  std::filesystem::path dir;
  TPolyLineCollection* layer = nullptr;
};

TEST_F(LHCExportTest, GeneralisingKeepsTheEndsAndTheBends) {
  const struct {
    TVertices in;
    double tolerance;
    TVertices out;
  } cases[] = {
      {{{0, 0}, {1, 0.0005}, {2, 0}, {3, 5}}, 0.001, {{0, 0}, {2, 0}, {3, 5}}},
      {{{0, 0}, {1, 0.0005}, {2, 0}, {3, 5}}, 0.0001, {{0, 0}, {1, 0.0005}, {2, 0}, {3, 5}}},
      {{{0, 0}, {1, 0.0005}}, 1, {{0, 0}, {1, 0.0005}}},
      // The distance is to the whole straight line, not to the segment.
      {{{0, 0}, {5, 0.0001}, {1, 0}}, 0.001, {{0, 0}, {1, 0}}},
      // Coinciding anchors: the distance to the point.
      {{{0, 0}, {1, 0}, {0, 0}}, 0.5, {{0, 0}, {1, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    TPolyLineElement poly;
    for (auto [x, y] : c.in) poly.AddXY(x, y);
    GeneralizePolyline(&poly, c.tolerance);
    TVertices out;
    for (int i = 0; i < poly.GetCoordsCount(); ++i) out.emplace_back(poly.GetX(i), poly.GetY(i));
    EXPECT_EQ(out, c.out) << c.in.size() << " vertices, tolerance " << c.tolerance;
  }
}

TEST_F(LHCExportTest, JoinedAndGeneralisedLineIsWrittenAndTheUsersLayerStays) {
  addLine(layer, {{0, 0}, {1, 0.0005}, {2, 0}});
  addLine(layer, {{2, 0}, {3, 5}});
  const std::string block = (dir / "LIN").string();
  auto* tool = new TExportLHCLines;
  tool->SetBlockName(block);
  tool->SetLinesEntity(layer);
  tool->SetCreateLinesCopy(false); // the copy is made all the same
  tool->SetJoinLines(true);
  tool->SetGeneralizeLines(true);
  tool->SetCreateTopology(true);
  tool->DoIt();
  ASSERT_NE(tool->GetLinesEntity(), layer);
  ASSERT_EQ(tool->GetLinesEntity()->GetCount(), 1);
  EXPECT_EQ(verticesOf(tool->GetLinesEntity()->Get(0)), (TVertices{{0, 0}, {2, 0}, {3, 5}}));
  delete tool;

  ASSERT_EQ(layer->GetCount(), 2);
  EXPECT_EQ(verticesOf(layer->Get(0)), (TVertices{{0, 0}, {1, 0.0005}, {2, 0}}));
  EXPECT_EQ(verticesOf(layer->Get(1)), (TVertices{{2, 0}, {3, 5}}));

  const std::string lin = readFile(dir / "LIN" / "TN.LIN");
  ASSERT_EQ(lin.size(), 2 * TLin::Size);
  TLin r;
  TRecordFile<TLin>(lin).Get(1, r);
  EXPECT_EQ(r.Cislo, 1);
  EXPECT_EQ(r.PrvniSour, 0);
  EXPECT_EQ(r.PosledniSour, 2);
  EXPECT_EQ(r.Atributy, 0);
  // Alone in the network, the line links to itself at both ends.
  for (const TKohoZaco& link :
       {r.DrziSe.Levou.Rukou, r.DrziSe.Pravou.Rukou, r.DrziSe.Levou.Nohou, r.DrziSe.Pravou.Nohou})
    EXPECT_EQ(link.Koho, 1);
  EXPECT_TRUE(r.DrziSe.Pravou.Rukou.Zaruku);
  EXPECT_FALSE(r.DrziSe.Levou.Nohou.Zaruku);
  EXPECT_EQ(readFile(dir / "LIN" / "TN.CRD").size(), 3 * TSour::Size);
}

TEST_F(LHCExportTest, JoiningFollowsKindDirectionSymbolAndNodeDegree) {
  const struct {
    const char* name;
    std::vector<std::pair<TVertices, int16_t>> lines; // vertices and symbol
    bool sameDirection;
    std::vector<TVertices> expected;
  } cases[] = {
      {"end to start, the symbol's line survives",
       {{{{0, 0}, {1, 0}}, 0}, {{{1, 0}, {2, 1}}, 3}},
       true,
       {{{0, 0}, {1, 0}, {2, 1}}}},
      {"both start at the node, same direction asked",
       {{{{1, 0}, {0, 0}}, 0}, {{{1, 0}, {2, 1}}, 0}},
       true,
       {{{1, 0}, {0, 0}}, {{1, 0}, {2, 1}}}},
      // The node's first branch (the smaller angle) is the line kept: the
      // far end of the other becomes its new start.
      {"both start at the node, any direction",
       {{{{1, 0}, {0, 0}}, 0}, {{{1, 0}, {2, 1}}, 0}},
       false,
       {{{0, 0}, {1, 0}, {2, 1}}}},
      {"three lines at the node",
       {{{{0, 0}, {1, 0}}, 0}, {{{1, 0}, {2, 1}}, 0}, {{{1, 0}, {2, -1}}, 0}},
       false,
       {{{0, 0}, {1, 0}}, {{1, 0}, {2, 1}}, {{1, 0}, {2, -1}}}},
      {"both with symbols",
       {{{{0, 0}, {1, 0}}, 5}, {{{1, 0}, {2, 1}}, 3}},
       false,
       {{{0, 0}, {1, 0}}, {{1, 0}, {2, 1}}}},
      {"a chain of three joins node by node",
       {{{{0, 0}, {1, 0}}, 0}, {{{1, 0}, {2, 0}}, 0}, {{{2, 0}, {3, 1}}, 0}},
       true,
       {{{0, 0}, {1, 0}, {2, 0}, {3, 1}}}},
  };
  for (const auto& c : cases) {
    auto* lines = new TPolyLineCollection;
    for (const auto& [vertices, symbol] : c.lines) addLine(lines, vertices, 3, symbol);
    auto* tool = new TExportLHCLines;
    tool->SetLinesEntity(lines);
    tool->SetJoin_SameDirection(c.sameDirection);
    tool->DoJoinLines();
    std::vector<TVertices> result;
    for (int i = 0; i < tool->GetLinesEntity()->GetCount(); ++i)
      result.push_back(verticesOf(tool->GetLinesEntity()->Get(i)));
    EXPECT_EQ(result, c.expected) << c.name;
    if (c.lines.size() == 2 && c.lines[1].second > 0 && result.size() == 1) {
      EXPECT_EQ(As<TDiredLineElement>(tool->GetLinesEntity()->Get(0))->FSymbol, 3) << c.name;
    }
    delete tool;
    EXPECT_EQ(lines->GetCount(), static_cast<int>(c.lines.size())) << c.name;
    delete lines;
  }
}

TEST_F(LHCExportTest, LinesOfOtherKindsAreNotJoined) {
  addLine(layer, {{0, 0}, {1, 0}}, 3);
  addLine(layer, {{1, 0}, {2, 1}}, 4);
  TExportLHCLines tool;
  tool.SetLinesEntity(layer);
  tool.DoJoinLines();
  EXPECT_EQ(tool.GetLinesEntity()->GetCount(), 2);
}

TEST_F(LHCExportTest, NoBlockMeansNothingHappens) {
  addLine(layer, {{0, 0}, {1, 0}});
  for (const char* block : {"", "0"}) {
    TExportLHCLines tool;
    tool.SetBlockName(block);
    tool.SetLinesEntity(layer);
    tool.SetCreateLinesCopy(true);
    tool.DoIt();
    EXPECT_EQ(tool.GetLinesEntity(), layer) << block;
    EXPECT_EQ(tool.GetCount(), 0) << block;
  }
}

} // namespace
} // namespace kuv
