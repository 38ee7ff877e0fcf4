// The walks round a block's areas worked out on a second thread while the lines are read: the
// lines, the areas, their holes and the protocol are those of the layers read one by one, over
// sound blocks and over broken links, runaway walks, missing lines, vertex ranges outside TN.CRD
// and enclaves.
#include "exchange/dired_area_reader.h"
#include "exchange/dired_block_reader.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "exchange/registers.h"
#include "exchange/tests/dired_block_builder.h"
#include "exchange/tests/dired_sample_block.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

using testing::sampleBlock;
using testing::TDiredBlockBuilder;

std::vector<std::string>& walkProtocol() {
  static std::vector<std::string> lines;
  return lines;
}

// The main tool of the test worlds: keeps the protocol texts.
class TWalkProtocolKeeper : public TTechnology {
  KUV_CLASS(TWalkProtocolKeeper)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) walkProtocol().push_back(text->GetText());
    TTechnology::HandleMessage(message, handled);
  }
};
KUV_IMPLEMENT_CLASS(TWalkProtocolKeeper, TTechnology, "tests") {}

// What a read gave: the areas and the lines as text, the protocol and the
// beeps.
struct TReadResult {
  std::string Areas;
  std::string Lines;
  std::vector<std::string> Protocol;
  int Beeps = 0;
};

std::string ringText(TAreaElement* ring) {
  std::string out;
  if (auto* lines = As<TPolyLineAreaElement>(ring)) {
    out += "lines";
    for (int i = 0; i < lines->Count(); ++i) out += lines->GetOrigin(i) ? " L" : " R";
  }
  char number[64];
  for (int i = 0; i < ring->GetCoordsCount(); ++i) {
    T2DCoordinate* c = ring->GetCoordElement(i);
    std::snprintf(number, sizeof number, " %.3f,%.3f", c->GetX(), c->GetY());
    out += number;
  }
  return out;
}

std::string areasText(TEntity* areas) {
  std::string out;
  for (int i = 0; areas && i < areas->Count(); ++i) {
    auto* area = As<TDiredAreaElement>(areas->At(i));
    if (!area) continue;
    auto* ring = As<TAreaElement>(area->GetGeometry());
    out += "area " + std::to_string(area->FCislo) + ": " + (ring ? ringText(ring) : "-") + "\n";
    if (TRectEntity* holes = ring ? ring->GetHoles() : nullptr)
      for (int k = 0; k < holes->Count(); ++k)
        if (auto* hole = As<TAreaElement>(holes->At(k))) out += "  hole " + ringText(hole) + "\n";
  }
  return out;
}

std::string exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, " %a", value);
  return text;
}

// Every line of the layer with its fields, its geometry's reference point,
// angle and vertices (exact, with their systems) and whether the register
// answers it for its number.
std::string linesText(TBlockRegister* reg, TEntity* lines) {
  std::string out;
  for (int i = 0; lines && i < lines->Count(); ++i) {
    auto* line = As<TDiredLineElement>(lines->At(i));
    if (!line) continue;
    out += "line " + std::to_string(line->FCislo) + " " + std::to_string(line->FDruh) + " " +
           std::to_string(line->FBarva) + " " + std::to_string(line->FZnacka) + " " +
           std::to_string(line->FPresnost) + " " + std::to_string(line->FSymbol) + " " +
           std::to_string(line->FLeftArea) + "|" + std::to_string(line->FRightArea);
    for (const TRukouNohou* side : {&line->DrziSe.Levou, &line->DrziSe.Pravou})
      for (const TKohoZaco* link : {&side->Rukou, &side->Nohou})
        out += " " + std::to_string(link->Koho) + (link->Zaruku ? "+" : "-");
    if (reg && reg->GetObject('L', line->FCislo) == line) out += " filed";
    if (auto* poly = As<TPolyLineElement>(line->GetGeometry())) {
      out +=
          " at" + exact(poly->GetAbsRefX()) + exact(poly->GetAbsRefY()) + exact(poly->GetAngle());
      for (int k = 0; k < poly->GetCoordsCount(); ++k) {
        T2DCoordinate* c = poly->GetCoordElement(k);
        out += exact(c->GetX()) + exact(c->GetY()) + "/" + std::to_string(c->GetCS());
      }
    }
    out += "\n";
  }
  return out;
}

class DiredAreaWalksTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterElementClass(&TWalkProtocolKeeper::StaticClass());
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    SetMainThread();
    static std::atomic<int> serial{0};
    folder = std::filesystem::temp_directory_path() /
             ("kuv_walks_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    SetUserInterface(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Runs the read in a world of its own with a register, as a program does.
  TReadResult inWorld(const std::function<std::string(TDireDBlokReader*)>& read,
                      std::string* lines = nullptr) {
    walkProtocol().clear();
    ui.Beeps = 0;
    auto* world = new TWCSWorld;
    world->AttachToApplication();
    SetWorld(world);
    world->SetMainTool(new TWalkProtocolKeeper);
    world->GetObjectModel()->AddElement(new TRegister);
    auto* reader = new TDireDBlokReader;
    reader->CreateBlock(folder.string());
    reader->SetMinSize(minSize);
    TReadResult result;
    result.Areas = read(reader);
    if (lines) result.Lines = std::move(*lines);
    delete reader;
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    result.Protocol = walkProtocol();
    result.Beeps = ui.Beeps;
    return result;
  }
  // The whole block at once: the walks are worked out while the lines are
  // read.
  TReadResult readBlock() {
    std::string lines;
    return inWorld(
        [&lines](TDireDBlokReader* reader) {
          TRectEntity* block = reader->ReadBlock();
          std::string areas;
          for (int i = 0; i < block->Count(); ++i) {
            const std::string& name = block->At(i)->GetName();
            if (name.ends_with(" ARE")) areas = areasText(As<TEntity>(block->At(i)));
            if (name.ends_with(" LIN"))
              lines =
                  linesText(As<TBlockRegister>(reader->GetRegister()), As<TEntity>(block->At(i)));
          }
          delete block;
          return areas;
        },
        &lines);
  }
  // The layers one by one in the same order: each area walked as it is read.
  TReadResult readLayers() {
    std::string lines;
    return inWorld(
        [&lines](TDireDBlokReader* reader) {
          std::vector<TGeometryElementCollection*> layers = {reader->ReadLines()};
          TGeometryElementCollection* areas = reader->ReadAreas();
          layers.push_back(areas);
          layers.push_back(reader->ReadPoints());
          layers.push_back(reader->ReadTexts());
          std::string text = areasText(areas);
          lines = linesText(As<TBlockRegister>(reader->GetRegister()), layers[0]);
          delete areas;
          for (TGeometryElementCollection* layer : layers)
            if (layer != areas) delete layer;
          return text;
        },
        &lines);
  }

  THeadlessUserInterface ui;
  double minSize = 0;
  std::filesystem::path folder;
};

// A line whose walk (area on its left) runs round the lines 4 and 6 of the
// sample joined into a loop that never comes back to it, through the line
// `into` (4 itself by default).
void runAwayFrom(TDiredBlockBuilder& b, int line, int into = 4) {
  b.Lines[static_cast<size_t>(line)].DrziSe.Levou.Nohou = {into, true};
  b.Lines[4].DrziSe.Levou.Nohou = {6, true};
  b.Lines[6].DrziSe.Levou.Nohou = {4, true};
}

// Areas whose walks run away so, each from a line of its own.
void addRunawayAreas(TDiredBlockBuilder& b, int count, int into = 4) {
  for (int k = 0; k < count; ++k) {
    const auto area = static_cast<int32_t>(b.Areas.size());
    const int line = b.AddLine(9, {{1600.0 + 10 * k, 2000}, {1605.0 + 10 * k, 2000}}, area);
    b.AddArea(14, line, {1602.0 + 10 * k, 2000}, 1);
    runAwayFrom(b, line, into);
  }
}

// A chain of lines, each leading on to the next and the last into the loop
// of the lines 4 and 6; answers its first line.
int addChainIntoLoop(TDiredBlockBuilder& b, int length) {
  int next = 4;
  for (int k = 0; k < length; ++k) {
    const int line = b.AddLine(8, {{1600.0 + k, 2200}, {1601.0 + k, 2200}});
    b.Lines[static_cast<size_t>(line)].DrziSe.Levou.Nohou = {next, true};
    next = line;
  }
  return next;
}

// Enclaves of the sample's area 1 whose holes run away: the line of each
// has the enclave on its left and the father on its right, closes on its
// left and leads on its right into the loop of the lines 4 and 6.
void addRunawayHoles(TDiredBlockBuilder& b, int count) {
  for (int k = 0; k < count; ++k) {
    const auto area = static_cast<int32_t>(b.Areas.size());
    const int line = b.AddLine(7, {{1010.0 + k * 0.05, 2080}, {1010.0 + k * 0.05, 2081}}, area, 1);
    b.Lines[static_cast<size_t>(line)].DrziSe.Levou.Nohou = {line, true};
    b.Lines[static_cast<size_t>(line)].DrziSe.Pravou.Rukou = {4, true};
    b.Lines[4].DrziSe.Levou.Nohou = {6, true};
    b.Lines[6].DrziSe.Levou.Nohou = {4, true};
    b.AddArea(15, line, {1010.0 + k * 0.05, 2080.5}, 1, 1);
  }
}

struct TWalkCase {
  const char* What;
  std::function<void(TDiredBlockBuilder&)> Change;
  const char* Missing = nullptr; // a file removed after writing the block
  double MinSize = 0;            // the least size of the read
};

const std::vector<TWalkCase>& walkCases() {
  static const std::vector<TWalkCase> cases = {
      {"sound block with an enclave", [](TDiredBlockBuilder&) {}},
      {"link to no line",
       [](TDiredBlockBuilder& b) {
         b.Lines[1].DrziSe.Levou.Nohou = {0, true};
       }},
      {"link past TN.LIN",
       [](TDiredBlockBuilder& b) {
         b.Lines[1].DrziSe.Levou.Nohou = {99, true};
       }},
      {"link to a deleted line", [](TDiredBlockBuilder& b) { b.Lines[2].Atributy = lnZrusenaL; }},
      {"walk that never closes", [](TDiredBlockBuilder& b) { runAwayFrom(b, 1); }},
      {"first line found through the block",
       [](TDiredBlockBuilder& b) {
         b.Areas[1].PrvniLinie = 5;
         b.Areas[2].PrvniLinie = 999;
       }},
      {"no line borders the area",
       [](TDiredBlockBuilder& b) {
         b.AddArea(12, 4, {1250, 2050}, 1);
         b.AddArea(13, -3, {1260, 2050}, 1);
       }},
      {"line without its vertices",
       [](TDiredBlockBuilder& b) {
         b.Lines[2].PosledniSour = static_cast<int32_t>(b.Coords.size()) + 5;
       }},
      {"line without its vertices on a walk that breaks",
       [](TDiredBlockBuilder& b) {
         b.Lines[1].PosledniSour = static_cast<int32_t>(b.Coords.size()) + 5;
         b.Lines[2].DrziSe.Levou.Nohou = {99, true};
       }},
      {"enclave before its father",
       [](TDiredBlockBuilder& b) {
         std::swap(b.Areas[1], b.Areas[2]);
         b.Areas[1].Cislo = 1;
         b.Areas[2].Cislo = 2;
         b.Areas[1].CisloOtce = 2;
         b.Areas[2].CisloOtce = 0;
         b.Lines[1].LevaPlocha = b.Lines[2].LevaPlocha = 2;
         b.Lines[3].LevaPlocha = 1;
         b.Lines[3].PravaPlocha = 2;
       }},
      {"loop of fathers", [](TDiredBlockBuilder& b) { b.Areas[1].CisloOtce = 2; }},
      {"no TN.ARE", [](TDiredBlockBuilder&) {}, "TN.ARE"},
      {"no TN.LIN", [](TDiredBlockBuilder&) {}, "TN.LIN"},
      {"no TN.CRD", [](TDiredBlockBuilder&) {}, "TN.CRD"},
      {"line of one vertex on a walk",
       [](TDiredBlockBuilder& b) { b.Lines[2].PosledniSour = b.Lines[2].PrvniSour; }},
      {"reversed vertex ranges",
       [](TDiredBlockBuilder& b) {
         std::swap(b.Lines[2].PrvniSour, b.Lines[2].PosledniSour);
         std::swap(b.Lines[4].PrvniSour, b.Lines[4].PosledniSour);
       }},
      {"vertex range before TN.CRD", [](TDiredBlockBuilder& b) { b.Lines[3].PrvniSour = -2; }},
      {"lines sharing their vertices, a curve and a circle",
       [](TDiredBlockBuilder& b) {
         b.Lines[4].PrvniSour = b.Lines[1].PrvniSour;
         b.Lines[4].PosledniSour = b.Lines[3].PosledniSour;
         b.Lines[5].Atributy |= lnKrivka;
         b.Lines[6].Atributy |= lnKruznice;
       }},
      {"small lines made of their ends", [](TDiredBlockBuilder&) {}, nullptr, 150},
      {"small lines, one of one vertex and one reversed",
       [](TDiredBlockBuilder& b) {
         b.Lines[4].PosledniSour = b.Lines[4].PrvniSour;
         std::swap(b.Lines[5].PrvniSour, b.Lines[5].PosledniSour);
       },
       nullptr, 150},
      {"second coordinate system",
       [](TDiredBlockBuilder& b) { b.Info = "SOURADNYSYSTEM=GAUSS-KRUGER\r\n"; }},
      {"more walks that never close than are kept",
       [](TDiredBlockBuilder& b) {
         runAwayFrom(b, 1);
         addRunawayAreas(b, 4);
       }},
  };
  return cases;
}

TEST_F(DiredAreaWalksTest, BlockReadGivesTheAreasAndProtocolOfTheWalksOneByOne) {
  for (const TWalkCase& c : walkCases()) {
    SCOPED_TRACE(c.What);
    TDiredBlockBuilder b = sampleBlock();
    c.Change(b);
    b.Write(folder.string());
    if (c.Missing) {
      ASSERT_TRUE(std::filesystem::remove(folder / c.Missing));
    }
    minSize = c.MinSize;
    const TReadResult walked = readBlock();
    const TReadResult alone = readLayers();
    EXPECT_EQ(walked.Areas, alone.Areas);
    EXPECT_EQ(walked.Lines, alone.Lines);
    EXPECT_EQ(walked.Protocol, alone.Protocol);
    EXPECT_EQ(walked.Beeps, alone.Beeps);
  }
}

TEST_F(DiredAreaWalksTest, SoundBlockKeepsItsRingsAndEnclave) {
  // The comparison above holds something: the sample's rings as read.
  sampleBlock().Write(folder.string());
  const TReadResult walked = readBlock();
  for (const std::string& line : walked.Protocol)
    EXPECT_EQ(line.find("ploch"), std::string::npos) << line;
  EXPECT_EQ(walked.Beeps, 0);
  EXPECT_NE(walked.Areas.find("area 1: lines L L "), std::string::npos) << walked.Areas;
  EXPECT_NE(walked.Areas.find("\n  hole lines R "), std::string::npos) << walked.Areas;
  EXPECT_NE(walked.Areas.find("\narea 2: lines L "), std::string::npos) << walked.Areas;
}

// The walks of an area reader on the block, worked out on the second thread.
class DiredAreaReaderWalksTest : public DiredAreaWalksTest {
protected:
  template <class Check> void withWalks(const TDiredBlockBuilder& b, Check check) {
    b.Write(folder.string());
    inWorld([&](TDireDBlokReader* block) {
      TDiredAreaReader reader;
      reader.CreateBlockWCS(folder.string(), block->GetWCS());
      reader.StartWalks();
      reader.FinishWalks();
      check(reader);
      return std::string();
    });
  }
  // The steps of record n's walk as "line side", or "-" without a walk.
  static std::string steps(TDiredAreaReader& reader, int32_t n) {
    TPlocha plo;
    if (!reader.ReadPlocha(n, plo)) return "no record";
    const TDiredAreaReader::TAreaWalk* walk = reader.WalkOf(n, plo);
    if (!walk) return "-";
    std::string out;
    if (walk->Count > 400) return std::to_string(walk->Count) + " steps";
    for (uint32_t i = 0; i < walk->Count; ++i) {
      const uint32_t step = reader.WalkSteps()[walk->First + i];
      out += std::to_string(step >> 1) + ((step & 1) ? "L " : "R ");
    }
    return out + std::to_string(walk->State);
  }
};

TEST_F(DiredAreaReaderWalksTest, WalksFollowTheLinksAndStopWhereTheyBreak) {
  TDiredBlockBuilder b = sampleBlock();
  withWalks(b, [](TDiredAreaReader& reader) {
    EXPECT_EQ(steps(reader, 1), "1L 2L 1"); // closed
    EXPECT_EQ(steps(reader, 2), "3L 1");
    EXPECT_TRUE(reader.WalkTexts().empty());
  });
  b.Lines[2].DrziSe.Levou.Nohou = {99, true};
  b.Areas[2].PrvniLinie = 0; // found through the block
  withWalks(b, [](TDiredAreaReader& reader) {
    EXPECT_EQ(steps(reader, 1), "1L 2L 2"); // broken
    ASSERT_EQ(reader.WalkTexts().size(), 1u);
    EXPECT_NE(reader.WalkTexts()[0].find("Pro plochu č.1 a linii č.2 nelze načíst další linii"),
              std::string::npos);
    TPlocha plo;
    ASSERT_TRUE(reader.ReadPlocha(2, plo));
    const TDiredAreaReader::TAreaWalk* walk = reader.WalkOf(2, plo);
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->Beep);
    // A record other than the one walked has no walk.
    plo.PrvniLinie = 3;
    EXPECT_EQ(reader.WalkOf(2, plo), nullptr);
  });
}

TEST_F(DiredAreaReaderWalksTest, WalksThatMeetALineAgainOnTheSameSideStopThere) {
  // A walk comes to a line on the same side again only when it closes:
  // elsewhere it stops at once, broken.
  TDiredBlockBuilder b = sampleBlock();
  runAwayFrom(b, 1);
  addRunawayAreas(b, 4);
  withWalks(b, [&b](TDiredAreaReader& reader) {
    EXPECT_EQ(steps(reader, 1), "1L 4L 6L 2");
    EXPECT_EQ(steps(reader, 2), "3L 1");
    for (int n = 3; n < static_cast<int>(b.Areas.size()); ++n)
      EXPECT_EQ(steps(reader, n),
                std::to_string(b.Areas[static_cast<size_t>(n)].PrvniLinie) + "L 4L 6L 2");
    ASSERT_EQ(reader.WalkTexts().size(), b.Areas.size() - 2);
    EXPECT_NE(reader.WalkTexts()[0].find("Pro plochu č.1 a linii č.6 nelze načíst další linii"),
              std::string::npos)
        << reader.WalkTexts()[0];
  });
}

TEST_F(DiredAreaReaderWalksTest, WalksThatNeverCloseAreKeptWithinABound) {
  // Runaway walks through a long chain of lines: a few are kept, and the
  // areas past the bound are left to be walked as they are read.
  TDiredBlockBuilder b = sampleBlock();
  addRunawayAreas(b, 150, addChainIntoLoop(b, 200));
  withWalks(b, [&b](TDiredAreaReader& reader) {
    const TDiredAreaReader::TAreaWalk* walk = reader.WalkOf(3, b.Areas[3]);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Count, 203u);
    EXPECT_EQ(walk->State, TDiredAreaReader::TAreaWalk::kBroken);
    EXPECT_EQ(steps(reader, 2), "3L 1");
    EXPECT_EQ(steps(reader, static_cast<int32_t>(b.Areas.size()) - 1), "-");
    size_t kept = 0;
    for (int n = 1; n < static_cast<int>(b.Areas.size()); ++n)
      if (steps(reader, n) != "-") ++kept;
    EXPECT_GE(kept, 3u);
    EXPECT_LT(kept, b.Areas.size() - 1);
  });
}

TEST_F(DiredAreaWalksTest, ThousandsOfRunawayWalksStopAtTheirLoopsBesideSoundAreas) {
  // Every runaway area (and hole) is reported and left out at once; the
  // sound areas beside them read as in the sample. Walked to their limit
  // instead, these would take minutes.
  TDiredBlockBuilder b = sampleBlock();
  constexpr int kRunaways = 2000, kHoles = 300;
  addRunawayAreas(b, kRunaways);
  addRunawayHoles(b, kHoles);
  b.Write(folder.string());
  // How often the part stands in the texts.
  auto count = [](const std::vector<std::string>& texts, const std::string& part) {
    int found = 0;
    for (const std::string& text : texts)
      for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
  };
  for (bool asBoundary : {false, true}) {
    SCOPED_TRACE(asBoundary ? "plain polygons" : "line-linked areas");
    const TReadResult walked = asBoundary ? inWorld([](TDireDBlokReader* reader) {
      reader->SetReadAreaAsBoundary(true);
      TGeometryElementCollection* areas = reader->ReadAreas();
      std::string text = areasText(areas);
      delete areas;
      return text;
    })
                                          : readBlock();
    EXPECT_NE(walked.Areas.find("area 1: "), std::string::npos) << walked.Areas.substr(0, 400);
    EXPECT_NE(walked.Areas.find("\narea 2: "), std::string::npos);
    EXPECT_EQ(walked.Areas.find("\narea 3: "), std::string::npos);
    EXPECT_EQ(walked.Areas.find("\narea 2002: "), std::string::npos);
    if (asBoundary) continue;
    // The enclaves each give a ring of their one line; their holes break.
    EXPECT_NE(walked.Areas.find("\narea 2003: lines L "), std::string::npos);
    EXPECT_EQ(count({walked.Areas}, "  hole "), 1);
    EXPECT_EQ(count(walked.Protocol, " nelze načíst další linii vlevo"), kRunaways + kHoles);
    EXPECT_EQ(count(walked.Protocol, "linii č.6 nelze načíst další linii vlevo"),
              kRunaways + kHoles);
    EXPECT_EQ(count(walked.Protocol, "-Hole Error"), kHoles);
  }
}

// A grid of w x h square cells, each an area bounded by four lines of two
// vertices each.
TDiredBlockBuilder gridBlock(int w, int h) {
  TDiredBlockBuilder b;
  auto cell = [&](int i, int j) { return i < 0 || j < 0 || i >= w || j >= h ? 0 : j * w + i + 1; };
  for (int j = 0; j <= h; ++j)
    for (int i = 0; i < w; ++i)
      b.AddLine(1, {{1000.0 + 10 * i, 2000.0 + 10 * j}, {1010.0 + 10 * i, 2000.0 + 10 * j}},
                cell(i, j), cell(i, j - 1));
  for (int i = 0; i <= w; ++i)
    for (int j = 0; j < h; ++j)
      b.AddLine(2, {{1000.0 + 10 * i, 2000.0 + 10 * j}, {1000.0 + 10 * i, 2010.0 + 10 * j}},
                cell(i - 1, j), cell(i, j));
  b.LinkLines();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      b.AddArea(3, j * w + i + 1, {1005.0 + 10 * i, 2005.0 + 10 * j}, 100);
  return b;
}

TEST_F(DiredAreaWalksTest, LargerBlockReadWithItsWalksIsTheLayersReadOneByOne) {
  // Enough lines for the line read and the walks to overlap.
  gridBlock(30, 24).Write(folder.string());
  for (int round = 0; round < 3; ++round) {
    const TReadResult walked = readBlock();
    const TReadResult alone = readLayers();
    EXPECT_EQ(walked.Lines, alone.Lines);
    EXPECT_EQ(walked.Areas, alone.Areas);
    EXPECT_EQ(walked.Protocol, alone.Protocol);
  }
}

} // namespace
} // namespace kuv
