// A hand-built DireD block read back: layers, model coordinates, enclaves, texts with their
// code page, the kind filter, the condition, and the damaged records that are dropped.
#include "exchange/dired_block_reader.h"

#include "exchange/dired_area_reader.h"
#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "exchange/registers.h"
#include "exchange/tests/dired_block_builder.h"
#include "exchange/tests/dired_sample_block.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/page_layout.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using testing::sampleBlock;
using testing::TDiredBlockBuilder;

// Each test writes a small block of files into a fresh temporary folder, opens it with a
// TDireDBlokReader and checks the features, their geometry and the messages that come back.
// TProtocolKeeper, the main tool of the fixture's world, copies message texts into the static list
// returned here. That list outlives a test, so SetUp clears it, as do tests that check messages
// over several rounds. Collections and blocks handed out by a reader are deleted by the test,
// ahead of the reader itself.
std::vector<std::string>& protocol() {
  static std::vector<std::string> lines;
  return lines;
}

// The main tool of the test world: keeps the texts of message 8.
class TProtocolKeeper : public TTechnology {
  KUV_CLASS(TProtocolKeeper)
public:
  // The text is copied before the message goes on to the base class, which gets the pointer by
  // reference. Handled is left as it came, so keeping a text does not stop the normal handling of
  // the message.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) protocol().push_back(text->GetText());
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TProtocolKeeper, TTechnology, "tests") {}

// Gives each test its own world and folder, while the class registrations, regional settings, user
// interface and protocol are global. TearDown has to take back the global pointers, or the next
// test would start with pointers to freed objects.
class DiredBlockReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The registrations run again before each test in the same process, so they have to bear being
    // repeated.
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    // The decimal comma matters to the settings test, which passes 12,5 as a text and expects
    // 12.5.
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    protocol().clear();
    world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TProtocolKeeper);
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // tests of one process apart: the first folder of process 7 ends in 7_0, the next in 7_1.
    static std::atomic<int> serial{0};
    folder = std::filesystem::temp_directory_path() /
             ("kuv_dired_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // Waiting messages are dropped while the world still exists. The global world pointer is then
    // cleared before the delete, so it does not outlive its object.
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    // The user interface is a member of the fixture and is destroyed after TearDown, so the global
    // pointer to it must go first.
    SetUserInterface(nullptr);
    std::filesystem::remove_all(folder);
  }

  // A block reader on the folder after the builder wrote it.
  TDireDBlokReader* reader(const TDiredBlockBuilder& b) {
    // Files from an earlier call are overwritten, except INFO.TXT: with an empty Info the builder
    // writes none and leaves an old one in place. A test that goes from a filled Info to an empty
    // one must remove the file itself. The caller owns the reader returned.
    b.Write(folder.string());
    auto* r = new TDireDBlokReader;
    r->CreateBlock(folder.string());
    return r;
  }
  // The areas the reader reads; outer and inner are the first and the
  // second of them when there are two DireD areas, else nil.
  static TGeometryElementCollection* readTwoAreas(TDireDBlokReader* r, TDiredAreaElement*& outer,
                                                  TDiredAreaElement*& inner) {
    TGeometryElementCollection* areas = r->ReadAreas();
    // Callers declare both pointers without a value, so they are set before the count is checked.
    // A null list or another count then fails the caller's assertion instead of leaving wild
    // pointers.
    outer = inner = nullptr;
    if (areas && areas->Count() == 2) {
      outer = As<TDiredAreaElement>(areas->At(0));
      inner = As<TDiredAreaElement>(areas->At(1));
    }
    return areas;
  }
  // Looks for a part of a message in the whole list, wherever it stands. It does not tell how
  // often the message came; tests that care count for themselves.
  bool protocolHas(const std::string& part) {
    for (const auto& line : protocol())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  THeadlessUserInterface ui;
  TWCSWorld* world = nullptr;
  std::filesystem::path folder;
};

// Finds a layer by the end of its name, the folder followed by a space and the type, and answers
// the first match or null. Callers pass the space too, as in " LIN".
TElement* layerOf(TRectEntity* block, const std::string& type) {
  for (int i = 0; i < block->Count(); ++i) {
    const std::string& name = block->At(i)->GetName();
    // The length is compared first because the sizes are unsigned: a name of 3 characters less a
    // type of 4 would wrap to a huge position and make substr throw.
    if (name.size() > type.size() && name.substr(name.size() - type.size()) == type)
      return block->At(i);
  }
  return nullptr;
}

// Reads the whole block in one call and checks layer order, names, counts and a sample of each
// kind of feature.
TEST_F(DiredBlockReaderTest, BlockLayersInModelCoordinates) {
  TDireDBlokReader* r = reader(sampleBlock());
  EXPECT_EQ(r->GetCodePage(), TCodePage::cpLatin2);
  TRectEntity* block = r->ReadBlock();
  ASSERT_EQ(block->Count(), 4);
  EXPECT_EQ(block->GetName(), "BLOK: " + folder.string());
  // Areas first, then lines, points and texts.
  EXPECT_EQ(block->At(0), layerOf(block, " ARE"));
  EXPECT_EQ(block->At(1), layerOf(block, " LIN"));
  auto* areas = As<TEntity>(layerOf(block, " ARE"));
  auto* lines = As<TEntity>(layerOf(block, " LIN"));
  auto* points = As<TEntity>(layerOf(block, " PNT"));
  // Each layer tells the block folder and its kind by name, as the
  // block-layer tools of scripts read them.
  for (const char* type : {"ARE", "LIN", "PNT", "TXT"}) {
    TElement* layer = layerOf(block, std::string(" ") + type);
    ASSERT_NE(layer, nullptr) << type;
    EXPECT_EQ(layer->GetPropertyStringByName("BlockName"), folder.string());
    EXPECT_EQ(layer->GetPropertyStringByName("TYPE"), type);
  }
  auto* texts = As<TEntity>(layerOf(block, " TXT"));
  ASSERT_TRUE(areas && lines && points && texts);
  EXPECT_EQ(areas->Count(), 2);
  EXPECT_EQ(lines->Count(), 6);
  EXPECT_EQ(points->Count(), 2);
  EXPECT_EQ(texts->Count(), 2);
  // A point out of range costs itself alone: the message names point 3 and the layer still comes
  // with its two others.
  EXPECT_TRUE(protocolHas("Bod.c.3 je mimo rozsah"));

  auto* p1 = As<TDiredPointElement>(points->At(0));
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->FCislo, 1);
  EXPECT_EQ(p1->FDruh, 4);
  EXPECT_EQ(p1->GetGeometry()->GetX(), -1050);
  EXPECT_EQ(p1->GetGeometry()->GetY(), -2010);
  EXPECT_EQ(p1->GetGeometry()->GetAngle(), 0.5);
  EXPECT_EQ(As<TDiredPointElement>(points->At(1))->GetGeometry()->GetX(), -2000000);

  auto* l1 = As<TDiredLineElement>(lines->At(0));
  ASSERT_NE(l1, nullptr);
  auto* poly = As<TPolyLineElement>(l1->GetGeometry());
  ASSERT_EQ(poly->GetCoordsCount(), 3);
  // Model X is minus the file's Y and model Y is minus the file's X, so the vertex stored as 1100,
  // 2000 comes out as -1100, -2000.
  EXPECT_EQ(poly->GetX(1), -1100);
  EXPECT_EQ(poly->GetY(1), -2000);
  EXPECT_EQ(l1->FLeftArea, 1);
  // The builder sets Barva to the kind plus 100, so 101 belongs to a line of kind 1.
  EXPECT_EQ(l1->FBarva, 101);
  EXPECT_EQ(l1->DrziSe.Levou.Nohou.Koho, 2);
  EXPECT_DOUBLE_EQ(l1->GetDelka(), 200);

  auto* t1 = As<TDiredTextElement>(texts->At(0));
  auto* t2 = As<TDiredTextElement>(texts->At(1));
  ASSERT_TRUE(t1 && t2);
  EXPECT_EQ(t1->GetText(), "Hora");
  EXPECT_EQ(t1->GetStartPoint()->GetX(), -1020);
  // The file holds the slope in degrees and the feature holds radians, so 30 becomes about 0.5236.
  // The comparison allows for rounding in the conversion.
  EXPECT_NEAR(t1->FSlope, 30 * M_PI / 180, 1e-12);
  // The letters after the first byte are escapes as well, because a plain "ab" there would be read
  // as further hex digits of \xA6.
  EXPECT_EQ(t2->GetText(), "\xA6\x61\x62\x6B\x61"); // raw bytes of the block's page
  EXPECT_EQ(t2->FCodePage, TCodePage::cpLatin2);
  EXPECT_EQ(t2->FSlope, 0);
  delete block;
  delete r;
}

// Both areas are features of their own, and the enclave is in addition a hole in the ring of its
// father.
TEST_F(DiredBlockReaderTest, EnclaveIsAHoleOfItsFather) {
  TDireDBlokReader* r = reader(sampleBlock());
  TDiredAreaElement *outer, *inner;
  TGeometryElementCollection* areas = readTwoAreas(r, outer, inner);
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(outer->FCislo, 1);
  EXPECT_EQ(inner->FPaterNo, 1);
  auto* outerRing = As<TPolyLineAreaElement>(outer->GetGeometry());
  auto* innerRing = As<TPolyLineAreaElement>(inner->GetGeometry());
  ASSERT_TRUE(outerRing && innerRing);
  EXPECT_EQ(outerRing->Count(), 2);
  EXPECT_TRUE(outerRing->GetOrigin(0));
  EXPECT_TRUE(outerRing->GetOrigin(1));
  EXPECT_EQ(innerRing->Count(), 1);
  EXPECT_TRUE(innerRing->GetOrigin(0));
  ASSERT_NE(outerRing->GetHoles(), nullptr);
  ASSERT_EQ(outerRing->GetHoles()->Count(), 1);
  // The point -1050, -2050 lies in the enclave. It finds the hole here, and further down the same
  // point does not count as inside the father, while -1010, -2010 does.
  EXPECT_NE(outerRing->GetHoleByXY(-1050, -2050), nullptr);
  EXPECT_NEAR(outer->GetHektars(), 0.96, 1e-9);
  EXPECT_NEAR(inner->GetHektars(), 0.04, 1e-9);
  EXPECT_TRUE(outerRing->XYIsInside(-1010, -2010));
  EXPECT_FALSE(outerRing->XYIsInside(-1050, -2050));
  delete areas;
  delete r;
}

TEST_F(DiredBlockReaderTest, EnclaveBecomesAHoleWhicheverOfTheTwoComesFirst) {
  // The square with its enclave, numbered father first or enclave first: an
  // enclave met first reads its father before itself, and the two are built
  // each from its own record.
  struct TCase {
    bool enclaveFirst;
    int32_t outer, inner;
  };
  for (const TCase& c : {TCase{false, 1, 2}, TCase{true, 2, 1}}) {
    SCOPED_TRACE(c.enclaveFirst);
    protocol().clear();
    TDiredBlockBuilder b;
    // The first two lines close a square of 100 by 100. They must meet in exactly equal
    // coordinates, since LinkLines finds shared nodes by comparing the values themselves.
    b.AddLine(1, {{1000, 2000}, {1100, 2000}, {1100, 2100}}, c.outer, 0);
    b.AddLine(1, {{1100, 2100}, {1000, 2100}, {1000, 2000}}, c.outer, 0);
    // A single closed line bounds the enclave, so both its ends meet in one node. Like the square
    // it runs counter-clockwise with Y as the horizontal axis, which puts the enclave on its left
    // and the father on its right.
    b.AddLine(2, {{1040, 2040}, {1060, 2040}, {1060, 2060}, {1040, 2060}, {1040, 2040}}, c.inner,
              c.outer);
    // Links are computed from the lines present at this moment, so the call comes after the last
    // AddLine.
    b.LinkLines();
    // AddArea numbers areas in the order of the calls, and the lines above already carry those
    // numbers. The order must therefore match the case: with the enclave first it becomes area 1
    // and names father 2 before that record exists.
    if (c.enclaveFirst) {
      b.AddArea(11, 3, {1050, 2050}, 400, c.outer);
      b.AddArea(10, 1, {1010, 2010}, 9600, 0, true);
    } else {
      b.AddArea(10, 1, {1010, 2010}, 9600, 0, true);
      b.AddArea(11, 3, {1050, 2050}, 400, c.outer);
    }
    TDireDBlokReader* r = reader(b);
    // The father is read first either way.
    TDiredAreaElement *outer, *inner;
    TGeometryElementCollection* areas = readTwoAreas(r, outer, inner);
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->FCislo, c.outer);
    EXPECT_EQ(outer->FDruh, 10);
    EXPECT_EQ(outer->FPaterNo, 0);
    EXPECT_EQ(inner->FCislo, c.inner);
    EXPECT_EQ(inner->FDruh, 11);
    EXPECT_EQ(inner->FPaterNo, c.outer);
    auto* outerRing = As<TPolyLineAreaElement>(outer->GetGeometry());
    ASSERT_NE(outerRing, nullptr);
    EXPECT_EQ(outerRing->Count(), 2);
    ASSERT_NE(outerRing->GetHoles(), nullptr);
    EXPECT_EQ(outerRing->GetHoles()->Count(), 1);
    // The square has 10000 square metres and the enclave 20 by 20, or 400. That leaves 9600, or
    // 0.96 ha, for the father and 0.04 ha for the enclave.
    EXPECT_NEAR(outer->GetHektars(), 0.96, 1e-9);
    EXPECT_NEAR(inner->GetHektars(), 0.04, 1e-9);
    // A father with a higher number than its enclave is valid data and must not raise a message.
    EXPECT_TRUE(protocol().empty());
    delete areas;
    delete r;
  }
}

// In this mode an area's geometry is one polygon of its own instead of a ring made of line
// polylines.
TEST_F(DiredBlockReaderTest, AreasAsPlainPolygons) {
  TDireDBlokReader* r = reader(sampleBlock());
  r->SetReadAreaAsBoundary(true);
  TGeometryElementCollection* areas = r->ReadAreas();
  ASSERT_EQ(areas->Count(), 2);
  auto* outer = As<TDiredAreaElement>(areas->At(0));
  auto* polygon = As<TAreaElement>(outer->GetGeometry());
  ASSERT_NE(polygon, nullptr);
  // Four corners: a vertex where two lines meet is held once, and the first is not counted again
  // as the closing one.
  EXPECT_EQ(polygon->GetCoordsCount(), 4);
  EXPECT_EQ(outer->FLineNo, 1);
  EXPECT_TRUE(outer->FHasChildren);
  // The enclave is left out of the size in this form too.
  EXPECT_NEAR(outer->GetHektars(), 0.96, 1e-9);
  delete areas;
  delete r;
}

// The sign before the name decides what the list means: a minus leaves out the kinds 3 and 4, an
// exclamation mark lets in those alone. The two results add up to the sample's lines, 4 + 2 = 6.
TEST_F(DiredBlockReaderTest, KindFilterFromAMinusEntry) {
  TDireDBlokReader* r = reader(sampleBlock());
  TStringListElement props;
  auto* entry = new TStringElement;
  entry->SetName("-DRUH");
  entry->SetAsString("3,4");
  props.AddElement(entry);
  TFiltrDruhuObjektu* filter = CreateKindFilter("LIN", &props);
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->GetExclude());
  EXPECT_EQ(filter->GetPropName(), "DRUH");
  // The filter passes to the reader, so the test does not delete it; the one further down that is
  // not handed over is deleted by hand.
  r->SetFiltrDruhu(filter);
  TGeometryElementCollection* lines = r->ReadLines();
  ASSERT_EQ(lines->Count(), 4);
  for (int i = 0; i < lines->Count(); ++i) {
    const int16_t druh = As<TDireDElement>(lines->At(i))->FDruh;
    EXPECT_NE(druh, 3);
    EXPECT_NE(druh, 4);
  }
  delete lines;

  // The entry is already in the list, so renaming it through the pointer changes what the next
  // CreateKindFilter reads.
  entry->SetName("!DRUH");
  TFiltrDruhuObjektu* accept = CreateKindFilter("LIN", &props);
  EXPECT_FALSE(accept->GetExclude());
  r->SetFiltrDruhu(accept);
  lines = r->ReadLines();
  EXPECT_EQ(lines->Count(), 2);
  delete lines;

  TFiltrDruhuObjektu* symbols = CreateKindFilter("LINSYM", &props);
  // The same list made into a filter for line symbols holds nothing under 'L'.
  EXPECT_EQ(symbols->GetFiltr('L'), nullptr);
  delete symbols;
  delete r;
}

TEST_F(DiredBlockReaderTest, ConditionThatDoesNotCompileFailsOnce) {
  TDireDBlokReader* r = reader(sampleBlock());
  r->SetCondition("Druh = = (");
  // A condition that cannot be compiled gives null, not an empty collection, so callers have to
  // tell the two apart.
  EXPECT_EQ(r->ReadLines(), nullptr);
  // One message for the whole read, although the block has six lines that the condition would be
  // tried on.
  ASSERT_EQ(protocol().size(), 1u);
  EXPECT_NE(protocol()[0].find("Condition processing Error"), std::string::npos);

  // The failure does not stick to the reader: a new condition is compiled afresh and works.
  r->SetCondition("Druh = 3");
  TGeometryElementCollection* lines = r->ReadLines();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->Count(), 1);
  EXPECT_EQ(As<TDireDElement>(lines->At(0))->FDruh, 3);
  delete lines;
  delete r;
}

// Both 867 and 1 stand for the Kamenicky page, while 437 and a block without INFO.TXT give the IBM
// page.
TEST_F(DiredBlockReaderTest, KamenickyAndOtherCodePagesFromInfo) {
  struct Case {
    const char* info;
    TCodePage cp;
  } cases[] = {{"CODEPAGE=867\r\n", TCodePage::cpKamenickych},
               {"CODEPAGE=1\r\n", TCodePage::cpKamenickych},
               {"CODEPAGE=437\r\n", TCodePage::cpIBM},
               {"", TCodePage::cpIBM}};
  for (const Case& c : cases) {
    TDiredBlockBuilder b = sampleBlock();
    b.Info = c.info;
    // With an empty Info nothing is written, so the last case would otherwise read the 437 left by
    // the case before it and pass without testing the default. Removing a file that is not there
    // is no error.
    std::filesystem::remove(folder / "INFO.TXT");
    TDireDBlokReader* r = reader(b);
    EXPECT_EQ(r->GetCodePage(), c.cp) << c.info;
    TGeometryElementCollection* texts = r->ReadTexts();
    ASSERT_EQ(texts->Count(), 2);
    EXPECT_EQ(As<TDiredTextElement>(texts->At(1))->FCodePage, c.cp) << c.info;
    delete texts;
    delete r;
  }
}

TEST_F(DiredBlockReaderTest, DamagedRecordsAreDroppedWithTheirFileAndRecord) {
  TDiredBlockBuilder b = sampleBlock();
  // Line 6 points past the end of TN.CRD; the second text has no line in TN.TTX.
  b.Lines[6].PosledniSour = static_cast<int32_t>(b.Coords.size()) + 5;
  // TextLines runs parallel to Texts with the header at 0, so dropping its last entry leaves text
  // 2 without a string.
  b.TextLines.pop_back();
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* lines = r->ReadLines();
  // The damaged line is dropped and the other five are still read. The record in the message is
  // the index in the file, with the header as record 0.
  EXPECT_EQ(lines->Count(), 5);
  EXPECT_TRUE(protocolHas(" Lin reader error CISLO: 6 invalid Coordinate"));
  EXPECT_TRUE(protocolHas("TN.LIN, záznam 6"));
  TGeometryElementCollection* texts = r->ReadTexts();
  EXPECT_EQ(texts->Count(), 1);
  EXPECT_TRUE(protocolHas("TN.TBX, záznam 2"));
  delete lines;
  delete texts;
  delete r;
}

TEST_F(DiredBlockReaderTest, LoopOfFathersIsReportedNotFollowed) {
  TDiredBlockBuilder b = sampleBlock();
  b.Areas[1].CisloOtce = 2; // 1 in 2 in 1
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* areas = r->ReadAreas();
  // A loop costs the areas their place in one another but not their existence: both are still
  // read.
  EXPECT_EQ(areas->Count(), 2);
  EXPECT_TRUE(protocolHas("má chybně číslo otce"));
  delete areas;

  protocol().clear();
  // An area that names itself has a message of its own. Area 1 is given no father, so that this is
  // the one fault in the block.
  b.Areas[2].CisloOtce = 2; // its own father
  b.Areas[1].CisloOtce = 0;
  delete r;
  r = reader(b);
  areas = r->ReadAreas();
  EXPECT_EQ(areas->Count(), 2);
  EXPECT_TRUE(protocolHas("Jako otce má plocha č.2 sama sebe !"));
  delete areas;
  delete r;
}

TEST_F(DiredBlockReaderTest, LongLoopsOfFathersAreReportedOnce) {
  // Areas without lines whose fathers run round a loop of the length given;
  // the two areas of the sample are read as before.
  for (int length : {2, 16, 17, 40}) {
    SCOPED_TRACE(length);
    protocol().clear();
    TDiredBlockBuilder b = sampleBlock();
    // The number that the next AddArea will give. The k-th new area gets first + k and the
    // following one as father, the last pointing back to the first: with first 3 and length 2,
    // area 3 lies in 4 and 4 in 3.
    const int first = static_cast<int>(b.Areas.size());
    for (int k = 0; k < length; ++k)
      b.AddArea(7, 0, {700000.0 + k, 1100000.0}, 1, first + (k + 1) % length);
    TDireDBlokReader* r = reader(b);
    TGeometryElementCollection* areas = r->ReadAreas();
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(areas->Count(), 2);
    int loops = 0;
    for (const auto& line : protocol())
      if (line.find("má chybně číslo otce") != std::string::npos) ++loops;
    // One message for the whole loop, not one for each area in it. It names the first area of the
    // loop as lying in itself.
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(
        protocolHas("(" + std::to_string(first) + " leží v ploše " + std::to_string(first) + ")"));
    delete areas;
    delete r;
  }
}

// The first line in an area record is just a hint: when it is wrong, the border is found through
// the areas that the lines name on their two sides.
TEST_F(DiredBlockReaderTest, WrongFirstLineIsFoundThroughTheBlock) {
  TDiredBlockBuilder b = sampleBlock();
  b.Areas[1].PrvniLinie = 5; // does not border area 1
  // Beyond the last line of the block, while the 5 above is an existing line of other areas; both
  // kinds of error must be overcome.
  b.Areas[2].PrvniLinie = 999;
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* areas = r->ReadAreas();
  ASSERT_EQ(areas->Count(), 2);
  EXPECT_EQ(
      As<TAreaElement>(As<TDiredAreaElement>(areas->At(0))->GetGeometry())->GetHoles()->Count(), 1);
  delete areas;
  delete r;
}

// The two missing files end differently: points give an empty collection that still bears the
// layer's name, texts give null.
TEST_F(DiredBlockReaderTest, MissingFilesGiveTheirMessages) {
  TDiredBlockBuilder b = sampleBlock();
  b.Write(folder.string());
  std::filesystem::remove(folder / "TN.PNT");
  std::filesystem::remove(folder / "TN.TTX");
  TDireDBlokReader r;
  r.CreateBlock(folder.string());
  TGeometryElementCollection* points = r.ReadPoints();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->Count(), 0);
  EXPECT_EQ(points->GetName(), folder.string() + " PNT");
  EXPECT_TRUE(protocolHas("Chyba čtení Bodů -" + folder.string()));
  // TN.TBX is still there, so the loss of the strings in TN.TTX is enough to give up the texts.
  EXPECT_EQ(r.ReadTexts(), nullptr);
  EXPECT_TRUE(protocolHas("Chybný nebo neexistující soubor Textů -" + folder.string()));
  delete points;
}

TEST_F(DiredBlockReaderTest, BlockRectangleAndExtents) {
  TDiredBlockBuilder b = sampleBlock();
  b.Write(folder.string());
  double xmin, ymin, xmax, ymax;
  ReadBlockRectangle(folder.string(), xmin, ymin, xmax, ymax);
  // Changing the sign swaps the limits: file values of Y from 1000 to 1500 become X from -1500 to
  // -1000, so the smallest file value gives the maximum.
  EXPECT_EQ(xmax, -1000);
  EXPECT_EQ(ymax, -2000);
  EXPECT_EQ(xmin, -1500);
  EXPECT_EQ(ymin, -2200);
  TPathRectInfoElement el;
  el.FPath = folder.string();
  TGetDiredPathExts tool;
  tool.SetInput(&el);
  tool.DoIt();
  EXPECT_TRUE(el.FL && el.FA && el.FP && el.FT);
  // This tool goes by the contents of the files, not by the block rectangle: the far point at
  // -2000000 counts, where the rectangle above ends at -1500.
  EXPECT_EQ(el.GetMinX(), -2000000);
  EXPECT_EQ(el.GetMaxX(), -1000);
  // Both are locals, so the tool lets go of the element before either is destroyed.
  tool.SetInput(nullptr);
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(DiredBlockReaderTest, SecondReadWithTheRegisterGivesTheSameObjects) {
  TObjectModel* model = world->GetObjectModel();
  ASSERT_NE(model, nullptr);
  // The register must be in the model before the first read, since it is what lets the second
  // reader find the objects of the first.
  model->AddElement(new TRegister);
  TDiredBlockBuilder b = sampleBlock();
  TDireDBlokReader* first = reader(b);
  TRectEntity* block1 = first->ReadBlock();
  TDireDBlokReader* second = reader(b);
  second->SetFiltrDruhu(nullptr);
  TRectEntity* block2 = second->ReadBlock();
  ASSERT_EQ(block1->Count(), block2->Count());
  for (int layer = 0; layer < block1->Count(); ++layer) {
    auto* a = As<TEntity>(block1->At(layer));
    auto* c = As<TEntity>(block2->At(layer));
    ASSERT_EQ(a->Count(), c->Count()) << a->GetName();
    // Pointers are compared: the second read must give the very same objects, not equal copies.
    for (int i = 0; i < a->Count(); ++i) EXPECT_EQ(a->At(i), c->At(i)) << a->GetName() << " " << i;
  }
  // The line-linked areas share the line features' own polylines.
  auto* areas = As<TEntity>(layerOf(block1, " ARE"));
  auto* lines = As<TEntity>(layerOf(block1, " LIN"));
  auto* ring = As<TPolyLineAreaElement>(As<TDiredAreaElement>(areas->At(0))->GetGeometry());
  EXPECT_EQ(ring->At(0), As<TDiredLineElement>(lines->At(0))->GetGeometry());
  // A kind filter applies to the registered objects too.
  TStringListElement props;
  auto* entry = new TStringElement;
  entry->SetName("-DRUH");
  entry->SetAsString("3,4");
  props.AddElement(entry);
  second->SetFiltrDruhu(CreateKindFilter("LIN", &props));
  TGeometryElementCollection* filtered = second->ReadLines();
  EXPECT_EQ(filtered->Count(), 4);
  delete filtered;
  // Both blocks hold the same features, so deleting one must leave intact what the other still
  // refers to.
  delete block1;
  delete block2;
  delete first;
  delete second;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(DiredBlockReaderTest, LineFreedDuringTheReadIsReadAnewForItsArea) {
  // The areas take their lines as the lines were read, unless something
  // freed one meanwhile: here a handler of new objects frees line 1 when
  // line 2 is announced, and the area of line 1 reads it anew.
  world->GetObjectModel()->AddElement(new TRegister);
  TDireDBlokReader* r = reader(sampleBlock());
  TElement* line1 = nullptr;
  // The handler runs while the lines are being read, before the areas take them. The pointer is
  // cleared after the delete so that a freed line is not deleted again.
  r->OnNewObject = [&line1](TElement* feature) {
    auto* line = As<TDiredLineElement>(feature);
    if (line && line->FCislo == 1) line1 = line;
    if (line && line->FCislo == 2 && line1) {
      delete line1;
      line1 = nullptr;
    }
  };
  TRectEntity* block = r->ReadBlock();
  auto* areas = As<TEntity>(layerOf(block, " ARE"));
  auto* lines = As<TEntity>(layerOf(block, " LIN"));
  ASSERT_TRUE(areas && lines);
  EXPECT_EQ(lines->Count(), 5);
  ASSERT_EQ(areas->Count(), 2);
  auto* outer = As<TDiredAreaElement>(areas->At(0));
  auto* ring = As<TPolyLineAreaElement>(outer->GetGeometry());
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(ring->Count(), 2);
  // Line 1 anew, filed in the register again; line 2 as read.
  auto* reg = As<TBlockRegister>(r->GetRegister());
  ASSERT_NE(reg, nullptr);
  // The register must answer with the new object, and the ring must use that object's polyline
  // rather than one of its own.
  TGeometryElement* again = reg->GetObject('L', 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ring->At(0), again->GetGeometry());
  EXPECT_EQ(ring->At(1), As<TDiredLineElement>(lines->At(0))->GetGeometry());
  EXPECT_EQ(As<TPolyLineElement>(ring->At(0))->GetX(1), -1100);
  EXPECT_NEAR(outer->GetHektars(), 0.96, 1e-9);
  delete block;
  delete r;
}

TEST_F(DiredBlockReaderTest, LineNumberedBeyondTheRegisterIsReadForItsAreaAsAPolylineOfItsOwn) {
  // Line 1 bears a number that the register cannot file: the area's ring
  // holds a polyline of its own made from the files, line 2 the line's own.
  // Reading the areas changes no list that the register's lookups depend
  // on, so the lines read stay filed for the areas to take.
  world->GetObjectModel()->AddElement(new TRegister);
  TDiredBlockBuilder b = sampleBlock();
  // The record stays at index 1, which the area and the neighbour links go by; just the number it
  // bears is too high for the register.
  b.Lines[1].Cislo = 600001;
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* lines = r->ReadLines();
  ASSERT_EQ(lines->Count(), 6);
  // Taken after the lines and compared after the areas, so it shows whether reading the areas
  // altered anything the lookups rely on.
  const TRegisterMark mark = RegisterMark();
  TDiredAreaElement *outer, *inner;
  TGeometryElementCollection* areas = readTwoAreas(r, outer, inner);
  ASSERT_TRUE(outer && inner);
  EXPECT_TRUE(RegisterMark() == mark);
  auto* ring = As<TPolyLineAreaElement>(outer->GetGeometry());
  ASSERT_TRUE(ring && ring->Count() == 2);
  auto* line1 = As<TPolyLineElement>(As<TDiredLineElement>(lines->At(0))->GetGeometry());
  auto* own = As<TPolyLineElement>(ring->At(0));
  ASSERT_TRUE(line1 && own);
  EXPECT_NE(own, line1);
  // The ring is the sole owner, so this polyline belongs to no line feature. The checks below show
  // that it still equals the line's in vertices, reference point and angle.
  EXPECT_EQ(own->GetOwnersCount(), 1);
  ASSERT_EQ(own->GetCoordsCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(own->GetX(k), line1->GetX(k));
    EXPECT_EQ(own->GetY(k), line1->GetY(k));
  }
  EXPECT_EQ(own->GetAbsRefX(), line1->GetAbsRefX());
  EXPECT_EQ(own->GetAbsRefY(), line1->GetAbsRefY());
  EXPECT_EQ(own->GetAngle(), line1->GetAngle());
  EXPECT_EQ(ring->At(1), As<TDiredLineElement>(lines->At(1))->GetGeometry());
  EXPECT_NEAR(outer->GetHektars(), 0.96, 1e-9);
  delete areas;
  delete lines;
  delete r;
}

TEST_F(DiredBlockReaderTest, RegisteredLinesReadAndWriteTheirAttributeRow) {
  world->GetObjectModel()->AddElement(new TRegister);
  TDiredBlockBuilder b = sampleBlock();
  b.Write(folder.string());
  // The file defines the table of line kind 1, with one character field 10 wide. The temporary
  // stream is closed at the end of the statement, so the definition is on disk before the table
  // reads it.
  std::ofstream(folder / "L0001.CRT") << "VYSKA C 10\n";
  {
    TDiredDBFTable table;
    table.SetCreateFileName((folder / "L0001.CRT").string());
    ASSERT_TRUE(table.AddForDiredObject(folder.string(), "L", 1, 2));
    table.SetObjectNo(2);
    table.SetFieldAsString("VYSKA", "310");
    table.CloseTable();
  }
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* lines = r->ReadLines();
  auto* second = As<TDiredLineElement>(lines->At(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDBFName(), folder.string() + "/L0001.DBF");
  EXPECT_EQ(second->GetPropertyStringByName("VYSKA"), "310");
  EXPECT_TRUE(second->HasPropertyByName("VYSKA"));
  // The value goes through to the row, as the condition below shows: it finds the line by 412 and
  // no longer by 310.
  second->SetPropertyStringByName("VYSKA", "412");
  EXPECT_EQ(second->GetPropertyStringByName("VYSKA"), "412");
  // The first line of the kind has no row; kind 2 has no table.
  EXPECT_EQ(As<TDiredLineElement>(lines->At(0))->GetPropertyStringByName("VYSKA"), "");
  EXPECT_FALSE(As<TDiredLineElement>(lines->At(2))->HasPropertyByName("VYSKA"));
  // A condition reads the row too.
  r->SetCondition("VYSKA = 412");
  TGeometryElementCollection* high = r->ReadLines();
  ASSERT_EQ(high->Count(), 1);
  // With the register the second read gives the feature already held in the first collection.
  EXPECT_EQ(high->At(0), second);
  delete high;
  delete lines;
  delete r;
}

TEST_F(DiredBlockReaderTest, AttributesReadWhenTheSideIndexCannotBeWritten) {
  // A block on a medium that takes no writes: the side index of each table
  // cannot be written (here its path is a folder). The rows are found all
  // the same, and the user is told once per table.
  world->GetObjectModel()->AddElement(new TRegister);
  TDiredBlockBuilder b = sampleBlock();
  b.Write(folder.string());
  // One definition without a kind in its name serves both tables, L0001 and L0002.
  std::ofstream(folder / "L.CRT") << "VYSKA C 10\n";
  {
    TDiredDBFTable table;
    table.SetCreateFileName((folder / "L.CRT").string());
    for (const auto& [kind, number, value] :
         {std::tuple{1, 2, "310"}, std::tuple{1, 1, "305"}, std::tuple{2, 3, "120"}}) {
      ASSERT_TRUE(table.AddForDiredObject(folder.string(), "L", kind, number));
      table.SetObjectNo(number);
      table.SetFieldAsString("VYSKA", value);
    }
    table.CloseTable();
  }
  for (const char* index : {"L0001.IND", "L0002.IND"}) {
    // An index file left by filling the tables would stop the folder from being created. A folder
    // under that name makes opening it for writing fail whatever the user's rights.
    std::filesystem::remove(folder / index);
    std::filesystem::create_directory(folder / index);
  }
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* lines = r->ReadLines();
  ASSERT_GE(lines->Count(), 3);
  for (int round = 0; round < 2; ++round)
    for (const auto& [at, value] : {std::pair{1, "310"}, std::pair{2, "120"}, std::pair{0, "305"}})
      EXPECT_EQ(lines->At(at)->GetPropertyStringByName("VYSKA"), value) << at;
  r->SetCondition("VYSKA = 120");
  TGeometryElementCollection* high = r->ReadLines();
  ASSERT_EQ(high->Count(), 1);
  EXPECT_EQ(high->At(0), lines->At(2));
  // The warnings wait in the message queue and reach the protocol when it is processed, so this
  // comes before the count.
  ProcessMessages();
  int told = 0;
  for (const std::string& line : protocol())
    if (line.starts_with("Index ") && line.find(".IND nelze zapsat") != std::string::npos) ++told;
  // Two tables give two warnings, although the values were read twice and once more by the
  // condition.
  EXPECT_EQ(told, 2);
  EXPECT_TRUE(protocolHas("L0001.IND nelze zapsat"));
  EXPECT_TRUE(protocolHas("L0002.IND nelze zapsat"));
  delete high;
  delete lines;
  delete r;
}

TEST_F(DiredBlockReaderTest, LineRecordsThatAreReadOrNot) {
  struct Case {
    const char* what;
    uint8_t bits;
    std::vector<TSour> vertices;
    // The size compared is the line's extent, not its length: 5 by 8 falls below 10 although the
    // line is 13 long, and is cut to two vertices. With 5 by 12 it keeps all three. Zero or a
    // negative value turns the reduction off, even for a line that is a single spot.
    double minSize;
    int vertexCount; // -1: no feature
  } cases[] = {
      {"curve", lnKrivka, {{0, 0}, {5, 0}, {5, 8}}, 0, -1},
      {"circle", lnKruznice, {{0, 0}, {5, 0}, {5, 8}}, 0, -1},
      {"deleted", lnZrusenaL, {{0, 0}, {5, 0}, {5, 8}}, 0, -1},
      {"outside the topology", lnNetopologicka, {{0, 0}, {5, 0}, {5, 8}}, 0, 3},
      {"smaller than MinSize", 0, {{0, 0}, {5, 0}, {5, 8}}, 10, 2},
      {"larger than MinSize", 0, {{0, 0}, {5, 0}, {5, 12}}, 10, 3},
      {"MinSize below 0", 0, {{0, 0}, {5, 0}, {5, 8}}, -10, 3},
      {"a point-sized line, MinSize 0", 0, {{3, 3}, {3, 3}, {3, 3}}, 0, 3},
      {"one vertex", 0, {{7, 7}}, 0, -1},
  };
  for (const Case& c : cases) {
    // LinkLines is not called, as it reads a second vertex that the one-vertex case lacks; reading
    // lines alone does not need the links.
    TDiredBlockBuilder b;
    b.AddLine(1, c.vertices);
    b.Lines[1].Atributy = c.bits;
    protocol().clear();
    TDireDBlokReader* r = reader(b);
    r->SetMinSize(c.minSize);
    TGeometryElementCollection* lines = r->ReadLines();
    ASSERT_NE(lines, nullptr) << c.what;
    if (c.vertexCount < 0) {
      EXPECT_EQ(lines->Count(), 0) << c.what;
    } else {
      ASSERT_EQ(lines->Count(), 1) << c.what;
      auto* poly = As<TPolyLineElement>(As<TDiredLineElement>(lines->At(0))->GetGeometry());
      EXPECT_EQ(poly->GetCoordsCount(), c.vertexCount) << c.what;
    }
    // Records left out for their kind or for having one vertex are passed over silently, unlike
    // damaged ones.
    EXPECT_TRUE(protocol().empty()) << c.what;
    delete lines;
    delete r;
  }
}

// Symbol codes below 1000 give no feature. From 1000 on the line yields a point that bears the
// number of its line and the symbol code as its Znacka.
TEST_F(DiredBlockReaderTest, LineSymbolsFromCode1000On) {
  TDiredBlockBuilder b;
  b.AddLine(1, {{0, 0}, {10, 0}});
  b.Lines[1].Symbol = 999;
  b.AddLine(2, {{0, 5}, {10, 5}});
  b.Lines[2].Symbol = 1000;
  b.Lines[2].PolohaSymbolu = {{5, 5}, 0.25};
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* symbols = r->ReadLineSymbols();
  ASSERT_EQ(symbols->Count(), 1);
  auto* point = As<TDiredPointElement>(symbols->At(0));
  EXPECT_EQ(point->FZnacka, 1000);
  EXPECT_EQ(point->FCislo, 2);
  EXPECT_EQ(point->GetGeometry()->GetX(), -5);
  // A line symbol is turned by a quarter circle against the angle in the file, 0.25 becoming about
  // 1.82, while the angle of an ordinary point is taken as it is.
  EXPECT_NEAR(point->GetGeometry()->GetAngle(), 0.25 + M_PI / 2, 1e-12);
  delete symbols;
  delete r;
}

TEST_F(DiredBlockReaderTest, TextRecordZeroWithoutDeleteMarkIsText0) {
  TDiredBlockBuilder b = sampleBlock();
  // The builder marks record 0 deleted. Without that mark it is a text like the others and takes
  // the first string, which the builder filled with the header text.
  b.Texts[0].TextAtrib = 0;
  b.Texts[0].Cislo = 0;
  b.Texts[2].Cislo = 9; // not its index: it takes the index
  TDireDBlokReader* r = reader(b);
  TGeometryElementCollection* texts = r->ReadTexts();
  ASSERT_EQ(texts->Count(), 3);
  EXPECT_EQ(As<TDiredTextElement>(texts->At(0))->FCislo, 0);
  EXPECT_EQ(As<TDiredTextElement>(texts->At(0))->GetText(), "NELPA 2002");
  EXPECT_EQ(As<TDiredTextElement>(texts->At(2))->FCislo, 2);
  delete texts;
  delete r;
}

TEST_F(DiredBlockReaderTest, GaussKrugerBlockKeepsItsValues) {
  TDiredBlockBuilder b = sampleBlock();
  // This replaces the whole INFO.TXT of the sample, so no other setting from it applies here.
  b.Info = "SOURADNYSYSTEM=GAUSS-KRUGER\r\n";
  TDireDBlokReader* r = reader(b);
  EXPECT_EQ(r->CoordinateSystem(), 2);
  TGeometryElementCollection* lines = r->ReadLines();
  auto* poly = As<TPolyLineElement>(As<TDiredLineElement>(lines->At(0))->GetGeometry());
  // The same vertex that gives -1100, -2000 in the sample's own system keeps its sign here.
  EXPECT_EQ(poly->GetX(1), 1100);
  EXPECT_EQ(poly->GetY(1), 2000);
  // Points always follow the S-JTSK rule.
  TGeometryElementCollection* points = r->ReadPoints();
  EXPECT_EQ(As<TDiredPointElement>(points->At(0))->GetGeometry()->GetX(), -1050);
  delete lines;
  delete points;
  delete r;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(DiredBlockReaderTest, BlockOverRegionAndReaderSettingsFromAList) {
  TDiredBlockBuilder b = sampleBlock();
  b.Write(folder.string());
  TRectEntity region;
  // The region is given in model coordinates and overlaps the block's -1500 to -1000 by -2200 to
  // -2000 in part. Moved to X from -900 to -800 it lies wholly beyond the edge at -1000.
  region.SetMinX(-1200);
  region.SetMinY(-2300);
  region.SetMaxX(-1100);
  region.SetMaxY(-2100);
  EXPECT_TRUE(BlockOverRegion(folder.string(), &region));
  region.SetMinX(-900);
  region.SetMaxX(-800);
  EXPECT_FALSE(BlockOverRegion(folder.string(), &region));
  // Without a block rectangle any region is over the block.
  std::filesystem::remove(folder / "INFO.TXT");
  EXPECT_TRUE(BlockOverRegion(folder.string(), &region));

  TDireDBlokReader r;
  TStringListElement props;
  // Names that start with @ are settings and are matched without regard to case. The plain MinSize
  // comes later in the list and still does not replace 12.5, and the unknown @Nic is passed over.
  for (auto [name, value] : {std::pair{"@MinSize", "12,5"},
                             {"@condition", "Druh = 3"},
                             {"MinSize", "99"},
                             {"@Nic", "1"}}) {
    auto* item = new TStringElement;
    item->SetName(name);
    item->SetAsString(value);
    props.AddElement(item);
  }
  r.SetProps(&props);
  EXPECT_EQ(r.GetMinSize(), 12.5);
  EXPECT_EQ(r.GetCondition(), "Druh = 3");
}

} // namespace
} // namespace kuv
