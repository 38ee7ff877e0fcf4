// The forest export pipelines: line preparation (copy, joining, generalising) and the blocks they
// write, with the user's layers left as they were.
#include "exchange/lhc_export.h"

#include "exchange/dired_block_reader.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "geometry/topology_tools.h"
#include "model/register_classes.h"
#include "model/tests/tool_test_support.h"
#include "platform/process_switches.h"
#include "platform/regional_settings.h"
#include "platform/tests/test_folder.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using TVertices = std::vector<std::pair<double, double>>;

// Binary mode keeps CR LF pairs and byte counts exact, which the size and text comparisons need. A
// file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds a line feature to the layer and returns it for further changes; the tests leave its
// deletion to the layer.
TDiredLineElement* addLine(TEntity* layer, const TVertices& vertices, int16_t druh = 3,
                           int16_t symbol = 0) {
  auto* line = new TDiredLineElement;
  auto* poly = new TPolyLineElement;
  for (auto [x, y] : vertices) poly->AddXY(x, y);
  // The extent must be worked out before the line joins the layer, because a layer with an extent
  // of its own updates it from the added line.
  poly->RecalculateRect();
  line->SetGeometry(poly);
  line->FDruh = druh;
  line->FSymbol = symbol;
  if (auto* rect = As<TRectEntity>(layer))
    rect->AddAndUpdateRect(line);
  else
    layer->AddElement(line);
  return line;
}

// Expects a feature whose geometry is a polyline or polygon; there is no check for null.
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
    // The layer stands for the user's data. The fixture deletes it itself, so a tool that freed
    // its input would break the teardown.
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
  // In the first two rows the vertex (1, 0.0005) lies 0.0005 off the line from (0,0) to (2,0):
  // below 0.001 it goes, above 0.0001 it stays. Two vertices are both ends, so even a tolerance of
  // 1 removes nothing. In the fourth row (5, 0.0001) is about 4 away from the segment but 0.0001
  // from the endless line, so it goes. In the last row the middle vertex is 1 from the shared
  // anchor, more than 0.5.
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
    // Exact equality is fair here, because generalising drops vertices and does not move those it
    // keeps.
    EXPECT_EQ(out, c.out) << c.in.size() << " vertices, tolerance " << c.tolerance;
  }
}

TEST_F(LHCExportTest, JoinedAndGeneralisedLineIsWrittenAndTheUsersLayerStays) {
  // The two lines meet at (2,0), so joining makes one line of four vertices. Generalising with the
  // tool's own tolerance then drops the vertex at 0.0005, and three are left.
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
  // The tool has swapped the layer it was given for its working copy, so its lines entity is no
  // longer the user's layer.
  ASSERT_NE(tool->GetLinesEntity(), layer);
  ASSERT_EQ(tool->GetLinesEntity()->GetCount(), 1);
  EXPECT_EQ(verticesOf(tool->GetLinesEntity()->Get(0)), (TVertices{{0, 0}, {2, 0}, {3, 5}}));
  delete tool;

  // Checked after the tool is deleted, so this also shows that the tool leaves the layer it was
  // given alive.
  ASSERT_EQ(layer->GetCount(), 2);
  EXPECT_EQ(verticesOf(layer->Get(0)), (TVertices{{0, 0}, {1, 0.0005}, {2, 0}}));
  EXPECT_EQ(verticesOf(layer->Get(1)), (TVertices{{2, 0}, {3, 5}}));

  const std::string lin = readFile(dir / "LIN" / "TN.LIN");
  // One line gives two records: the line is the record at index 1, matching its number, and
  // another record stands before it at index 0.
  ASSERT_EQ(lin.size(), 2 * TLin::Size);
  TLin r;
  TRecordFile<TLin>(lin).Get(1, r);
  EXPECT_EQ(r.Cislo, 1);
  // Coordinates are counted from 0 and the last index is included, so 0 to 2 covers the three
  // vertices. TN.CRD accordingly has three records and no extra one in front.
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
  // The first two lines of each case meet at (1,0). Joining needs exactly two lines at the node,
  // so the third line in case four keeps them apart, and so do two symbols, as one would be lost.
  // Lines that both start at the node join only if a turned direction is allowed: there the branch
  // to (2,1) at 45 degrees comes before the one to (0,0) at 180, giving (0,0), (1,0), (2,1).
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
    // Calls the joining step directly, so no block name is needed and no files are written.
    tool->DoJoinLines();
    std::vector<TVertices> result;
    for (int i = 0; i < tool->GetLinesEntity()->GetCount(); ++i)
      result.push_back(verticesOf(tool->GetLinesEntity()->Get(i)));
    EXPECT_EQ(result, c.expected) << c.name;
    // Holds just for the first case, where the second line has symbol 3 and one line is left. The
    // case with two symbols is skipped because its lines stay apart.
    if (c.lines.size() == 2 && c.lines[1].second > 0 && result.size() == 1) {
      EXPECT_EQ(As<TDiredLineElement>(tool->GetLinesEntity()->Get(0))->FSymbol, 3) << c.name;
    }
    delete tool;
    // The user's collection still has its full number of lines after the join and after the tool
    // is gone, so the joining worked on a copy here as well.
    EXPECT_EQ(lines->GetCount(), static_cast<int>(c.lines.size())) << c.name;
    delete lines;
  }
}

// The lines meet end to start at (1,0) and carry no symbol, so the differing kinds 3 and 4 are
// what keeps them apart.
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
  // A block name of "0" counts as no name, just like the empty text. The tool then stops before
  // making the requested copy, so it still holds the user's own layer.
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

// Pipelines whose blocks are read back by the block reader, in a world
// with coordinate systems.
class LHCBlockTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    dir = test::MakeTestFolder("kuv_lhc_block_");
    // The tests change the default code page, which is global, so the old value is kept here and
    // put back in TearDown.
    savedCodePage = DefaultCodePageIndex();
  }
  void TearDown() override {
    SetDefaultCodePageIndex(savedCodePage);
    ClearMessageQueue();
    // The global pointer is cleared before the world is deleted, so nothing can reach a freed
    // world through it.
    SetWorld(nullptr);
    delete world;
    SetUserInterface(nullptr);
  }
  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  std::filesystem::path dir;
  uint8_t savedCodePage = 0;
};

// Takes the text as raw bytes in the given code page, not as UTF-8; the code page stored beside
// them tells the exporter how to read them. The position is set on both the geometry and the start
// point, and the slope is 15 degrees in radians.
TDiredTextElement* addText(TEntity* layer, const std::string& bytes, TCodePage cp, int cislo) {
  auto* text = new TDiredTextElement;
  auto* geometry = new TTextElement;
  geometry->SetText(bytes);
  geometry->SetX(-1000);
  geometry->SetY(-2000);
  text->SetGeometry(geometry);
  text->FCodePage = cp;
  text->FCislo = cislo;
  text->FHeight = 3;
  text->FSlope = 3.14159265358979323846 / 12;
  text->GetStartPoint()->SetX(-1000);
  text->GetStartPoint()->SetY(-2000);
  layer->AddElement(text);
  return text;
}

TEST_F(LHCBlockTest, TextBlocksNameACodePageThatReadsBack) {
  // With an empty code page text the page comes from the program's default option. The last row
  // sets both, and the explicit "852" wins over the Windows default.
  const struct {
    std::string codePageStr;
    TCodePage option;
    std::string line;
    TCodePage read;
  } cases[] = {
      {"", TCodePage::cpWindows, "CODEPAGE=1250", TCodePage::cpWindows},
      {"", TCodePage::cpLatin2, "CODEPAGE=852", TCodePage::cpLatin2},
      {"", TCodePage::cpKamenickych, "CODEPAGE=867", TCodePage::cpKamenickych},
      {"", TCodePage::cpIBM, "CODEPAGE=437", TCodePage::cpIBM},
      {"852", TCodePage::cpWindows, "CODEPAGE=852", TCodePage::cpLatin2},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SetDefaultCodePageIndex(static_cast<uint8_t>(c.option));
    // A folder of its own for each run (T0, T1 and so on), so one block's files cannot be taken
    // for another's.
    const std::string block = (dir / ("T" + std::to_string(run++))).string();
    auto* layer = new TTextCollection;
    // Texts typed in Windows-1250; their numbers are replaced by 1, 2, ...
    addText(layer, Utf8ToCodePage("Žabka", TCodePage::cpWindows), TCodePage::cpWindows, 70);
    addText(layer, "Hora", TCodePage::cpWindows, 80);
    auto* tool = new TExportLHCTexts;
    tool->SetBlockName(block);
    tool->SetCodePageStr(c.codePageStr);
    tool->SetInput(layer);
    tool->DoIt();
    delete tool;
    EXPECT_EQ(readFile(std::filesystem::path(block) / "INFO.TXT"),
              "SOURADNYSYSTEM=JTSK\r\n" + c.line + "\r\n");

    auto* reader = new TDireDBlokReader;
    reader->CreateBlock(block);
    TGeometryElementCollection* texts = reader->ReadTexts();
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->Count(), 2);
    auto* first = As<TDiredTextElement>(texts->At(0));
    ASSERT_NE(first, nullptr);
    // The numbers 70 and 80 given above are gone: the texts are numbered from 1 in the order they
    // are written.
    EXPECT_EQ(first->FCislo, 1);
    EXPECT_EQ(As<TDiredTextElement>(texts->At(1))->FCislo, 2);
    EXPECT_EQ(first->FCodePage, c.read);
    // Read in the block's page, the text is the one written (the IBM page
    // has no Ž: it comes back as the replacement).
    const std::string expected = c.read == TCodePage::cpIBM ? "?abka" : "Žabka";
    // Both sides are compared as UTF-8, because the bytes read back are in the block's page and
    // differ from the Windows-1250 bytes that went in.
    EXPECT_EQ(CodePageToUtf8(first->GetText(), first->FCodePage), expected);
    EXPECT_NEAR(first->FSlope, 3.14159265358979323846 / 12, 1e-9);
    EXPECT_DOUBLE_EQ(first->FHeight, 3);
    delete texts;
    delete reader;
    delete layer;
  }
}

TEST_F(LHCBlockTest, TheTextsEndAtTheFirstOtherChildAndTheBlockIsComplete) {
  auto* layer = new TTextCollection;
  addText(layer, "A", TCodePage::cpWindows, 5);
  // The point between the two texts ends the export, so "B" is not written although it is a text
  // too.
  layer->AddElement(new TDiredPointElement);
  addText(layer, "B", TCodePage::cpWindows, 6);
  const std::string block = (dir / "TXT").string();
  TExportLHCTexts tool;
  tool.SetBlockName(block);
  tool.SetCodePageStr("1250");
  tool.SetInput(layer);
  tool.DoIt();
  // One text gives two records, one more than the number of texts, as with the lines in TN.LIN.
  EXPECT_EQ(readFile(std::filesystem::path(block) / "TN.TBX").size(), 2 * TTxt::Size);
  EXPECT_EQ(readFile(std::filesystem::path(block) / "TN.TTX"), "NELPA 2002\r\nA\r\n");
  // Stopping early at the point does not cut the block short: the information file is still
  // written in full.
  EXPECT_EQ(readFile(std::filesystem::path(block) / "INFO.TXT"),
            "SOURADNYSYSTEM=JTSK\r\nCODEPAGE=1250\r\n");
  delete layer;
}

// Label points in the middle of the areas' extents (the symbology library
// places them where the program runs).
class TExtentCentrePlacer : public TAreaLabelPlacer {
public:
  // The middle of the extent lies inside the square faces used below, so the label point falls
  // into the right source area. That would not hold for a strongly bent shape.
  void PlaceLabelPoint(TAreaElement* area) override {
    area->SetAbsRefX(area->GetCenterX());
    area->SetAbsRefY(area->GetCenterY());
  }
  // Children that are not plain area geometries are skipped.
  void PlaceLabelPoints(TEntity* areas) override {
    for (int i = 0; i < areas->Count(); ++i)
      if (auto* area = As<TAreaElement>(areas->At(i))) PlaceLabelPoint(area);
  }
};

TEST_F(LHCBlockTest, RebuiltAreasTakeTheKindOfTheSourceAreaUnderThem) {
  TExtentCentrePlacer placer;
  // The registered placer is a local object, so it is unregistered at the end of the test before
  // it goes out of scope.
  SetAreaLabelPlacer(&placer);
  // Two source areas side by side, their boundary given as two lines, and a
  // third line that closes a face outside them.
  auto* model = new TOwnerEntity;
  auto* areas = new TAreaCollection;
  auto* lines = new TPolyLineCollection;
  model->AddElement(areas);
  model->AddElement(lines);
  // Makes a source area 10 by 10 from its four corners, without repeating the first. The shift by
  // -1000 and -2000 must match the one used for the lines, or the faces would not lie over these
  // areas.
  auto square = [&](double x0, int16_t group) {
    auto* area = new TDiredAreaElement;
    auto* polygon = new TAreaElement;
    for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + 10, 0.0}, {x0 + 10, 10.0}, {x0, 10.0}})
      polygon->AddXY(-1000 + x, -2000 + y);
    polygon->RecalculateRect();
    area->SetGeometry(polygon);
    // The kind sits on the feature, not on the polygon. The rebuilt area has to pick it up from
    // here.
    area->FDruh = group;
    areas->AddAndUpdateRect(area);
  };
  square(0, 4);
  square(10, 6);
  auto line = [&](const TVertices& v) {
    TVertices shifted;
    for (auto [x, y] : v) shifted.emplace_back(-1000 + x, -2000 + y);
    // Kind 9 belongs to no area, so a 9 among the results would mean that the kind was taken from
    // a line.
    addLine(lines, shifted, 9);
  };
  // The first line is the side shared by both squares. The second runs round the left square, and
  // the next three close the right one from x 10 to 20. The last starts and ends on the side at x
  // 20 and closes a third face, from 20 to 30, with no source area under it.
  line({{10, 0}, {10, 10}});
  line({{10, 10}, {0, 10}, {0, 0}, {10, 0}});
  line({{10, 0}, {20, 0}});
  line({{20, 0}, {20, 10}});
  line({{20, 10}, {10, 10}});
  line({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  // A copy taken before the export, to be compared with the same line afterwards.
  const TVertices firstLine = verticesOf(lines->Get(0));

  auto* tool = new TExportLHCLinesAndAreas;
  tool->SetBlockName((dir / "ARE").string());
  tool->SetControlDIR((dir / "CTL").string());
  tool->SetAreasEntity(areas);
  tool->SetLinesEntity(lines);
  // The kind given to a face that has no source area under it, here the one from x 20 to 30.
  tool->SetHolesGroup(77);
  tool->SetFreeRegisterIfPossible(true);
  tool->DoIt();
  ASSERT_NE(tool->GetExportAreas(), nullptr);
  std::vector<int> kinds;
  for (int i = 0; i < tool->GetExportAreas()->GetCount(); ++i)
    kinds.push_back(As<TDiredAreaElement>(tool->GetExportAreas()->Get(i))->FDruh);
  // Sorted because the order in which the faces are found does not matter here, just which kinds
  // they carry.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{4, 6, 77}));
  delete tool;

  const std::string are = readFile(dir / "ARE" / "TN.ARE");
  // Three areas give four records, again one more than their number.
  EXPECT_EQ(are.size(), 4 * TPlocha::Size);
  // The user's layers are as they were.
  EXPECT_EQ(lines->GetCount(), 6);
  EXPECT_EQ(verticesOf(lines->Get(0)), firstLine);
  EXPECT_EQ(areas->GetCount(), 2);
  // The model owns both layers and takes them along, so they are not deleted one by one. The
  // checks on them must come before this.
  delete model;
  SetAreaLabelPlacer(nullptr);
}

} // namespace
} // namespace kuv
