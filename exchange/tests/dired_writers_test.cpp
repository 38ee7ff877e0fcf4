// The DireD block writers: records where the features' numbers put them, the header records of a
// new block, texts with their lines, and blocks left whole when a file cannot be written.
#include "exchange/dired_writers.h"

#include "exchange/dired_elements.h"
#include "exchange/dired_format.h"
#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/tests/tool_test_support.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Opened in binary so that sizes can be compared with whole records; an absent file reads as an
// empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The vertices are model coordinates, so tests pass negative values to get positive ones in the
// file. The ID matters most here: it decides which record the line is written to. The caller
// deletes the line.
TDiredLineElement* makeLine(int id, const std::vector<std::pair<double, double>>& vertices,
                            int16_t druh = 3) {
  auto* line = new TDiredLineElement;
  auto* poly = new TPolyLineElement;
  for (auto [x, y] : vertices) poly->AddXY(x, y);
  poly->RecalculateRect();
  line->SetGeometry(poly);
  line->SetID(id);
  line->FDruh = druh;
  return line;
}

class DiredWritersTest : public test::ToolTest {
protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_dwriters_");
    // Just a path at this point; creating the folder is part of what the writers are tested for.
    block = (dir / "BLK").string();
  }
  std::filesystem::path dir;
  std::string block;
};

// One line object is written three times under the IDs 5, 6 and 7, so the records differ only in
// what the calls and the topology setting change.
TEST_F(DiredWritersTest, LinesIntoANewFolderMakeAnEmptyBlockAndRecordsByID) {
  auto* line = makeLine(5, {{-100, -200}, {-110, -205}, {-120, -200}});
  line->FBarva = 7;
  line->FLeftArea = 4;
  {
    TDiredLinWriter writer;
    writer.CreateAll(block, nullptr, true);
    ASSERT_TRUE(writer.HasFile());
    writer.WriteLin2(line);
    writer.SetNoTopology(true);
    line->SetID(6);
    // The two area numbers come from the arguments, so record 6 holds 8 and 9 where record 5 took
    // its 4 from FLeftArea.
    writer.WriteLinCisla(line, 8, 9);
    line->SetID(7);
    writer.WriteLin2(line);
    EXPECT_TRUE(writer.Close());
  }
  // Every file of a new block has its header; the rewritten ones start anew.
  const std::string are = readFile(dir / "BLK" / "TN.ARE");
  // The line writer also creates the files for areas, points and texts, with a header record and
  // nothing more. The area header carries plZrusenaP, one of the bits that make an area invalid,
  // so readers do not take record 0 for an area.
  ASSERT_EQ(are.size(), TPlocha::Size);
  EXPECT_EQ(are[6], plZrusenaP);
  EXPECT_EQ(readFile(dir / "BLK" / "TN.PNT").size(), TBod::Size);
  EXPECT_EQ(readFile(dir / "BLK" / "TN.TBX").size(), TTxt::Size);
  EXPECT_EQ(readFile(dir / "BLK" / "TN.TTX"), std::string(kDiredTtxBlockHeader) + block + "\r\n");

  const std::string lin = readFile(dir / "BLK" / "TN.LIN");
  // The highest ID is 7, so the file runs from record 0 to 7.
  ASSERT_EQ(lin.size(), 8 * TLin::Size);
  // Records 0 to 4 were not written: zero bytes.
  EXPECT_EQ(lin.substr(0, 5 * TLin::Size), std::string(5 * TLin::Size, '\0'));
  TRecordFile<TLin> lines(lin);
  TLin r;
  ASSERT_TRUE(lines.Get(5, r));
  EXPECT_EQ(r.Cislo, 5);
  EXPECT_EQ(r.Druh, 3);
  EXPECT_EQ(r.Barva, 7);
  EXPECT_EQ(r.LevaPlocha, 4);
  EXPECT_EQ(r.Atributy, 0);
  // First and last index into the shared coordinate file TN.CRD. Its vertices are appended in call
  // order: the first line takes 0 to 2 and the second starts at 3.
  EXPECT_EQ(r.PrvniSour, 0);
  EXPECT_EQ(r.PosledniSour, 2);
  // S-JTSK: the file values are the negated model coordinates; PH holds the
  // converted maximum corner.
  EXPECT_DOUBLE_EQ(r.OpsanyObdelnik.PH.Y, 100);
  EXPECT_DOUBLE_EQ(r.OpsanyObdelnik.PH.X, 200);
  // Negation turns the smallest model x, -120, into the largest file value, so LD holds the larger
  // numbers and PH the smaller ones.
  EXPECT_DOUBLE_EQ(r.OpsanyObdelnik.LD.Y, 120);
  EXPECT_DOUBLE_EQ(r.OpsanyObdelnik.LD.X, 205);
  // Two segments, each 10 by 5.
  EXPECT_NEAR(r.Delka, 2 * std::hypot(10, 5), 1e-9);
  ASSERT_TRUE(lines.Get(6, r));
  EXPECT_EQ(r.Atributy, 0); // WriteLinCisla ignores NoTopology
  EXPECT_EQ(r.LevaPlocha, 8);
  EXPECT_EQ(r.PravaPlocha, 9);
  EXPECT_EQ(r.PrvniSour, 3);
  ASSERT_TRUE(lines.Get(7, r));
  EXPECT_EQ(r.Atributy, lnNetopologicka);

  const std::string crd = readFile(dir / "BLK" / "TN.CRD");
  // Three lines of three vertices each. The coordinate file has no header, so point 0 is already
  // the first vertex.
  ASSERT_EQ(crd.size(), 9 * TSour::Size);
  TSour s;
  TRecordFile<TSour>(crd).Get(0, s);
  EXPECT_DOUBLE_EQ(s.Y, 100);
  EXPECT_DOUBLE_EQ(s.X, 200);
  delete line;
}

// ID and FCislo are set apart on purpose. A point goes by its ID: record and Cislo are 2, and the
// FCislo of 9 is not used. An area goes by its FCislo, 3 here, and has no ID set.
TEST_F(DiredWritersTest, PointsGoToTheRecordOfTheirIDAndAreasOfTheirNumber) {
  auto* point = new TDiredPointElement;
  auto* at = new TPointElement;
  at->SetX(-1000.5);
  at->SetY(-2000.25);
  point->SetGeometry(at);
  point->SetID(2);
  point->FCislo = 9;
  {
    TDiredPointWriter writer;
    writer.CreateAll(block, nullptr, true);
    writer.WritePoint(point);
    writer.Close();
  }
  TBod b;
  const std::string pnt = readFile(dir / "BLK" / "TN.PNT");
  ASSERT_TRUE(TRecordFile<TBod>(pnt).Get(2, b));
  EXPECT_EQ(b.Cislo, 2);
  EXPECT_DOUBLE_EQ(b.Sour.Y, 1000.5);
  EXPECT_DOUBLE_EQ(b.Sour.X, 2000.25);
  EXPECT_EQ(pnt.size(), 3 * TBod::Size);
  delete point;

  auto* area = new TDiredAreaElement;
  auto* polygon = new TAreaElement;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
    polygon->AddXY(x, y);
  polygon->RecalculateRect();
  area->SetGeometry(polygon);
  area->FCislo = 3;
  area->FPaterNo = 1;
  area->FHasChildren = true;
  {
    TDiredAreaWriter writer;
    writer.CreateAll(block, nullptr, true);
    // The second argument is the area's first boundary line and ends up in PrvniLinie.
    writer.WriteArea(area, 12);
    writer.Close();
  }
  TPlocha p;
  ASSERT_TRUE(TRecordFile<TPlocha>(readFile(dir / "BLK" / "TN.ARE")).Get(3, p));
  EXPECT_EQ(p.Cislo, 3);
  EXPECT_EQ(p.PrvniLinie, 12);
  EXPECT_EQ(p.CisloOtce, 1);
  EXPECT_TRUE(p.MaEnklavu);
  EXPECT_DOUBLE_EQ(p.Vymera, 10000);
  delete area;
}

// Texts are numbered by the order of the calls, not by their own number: the text with FCislo 40
// goes to record 1 and keeps 40 as its Cislo.
TEST_F(DiredWritersTest, TextsGoInCallOrderWithTheirSlopeAndLines) {
  // Texts keep the bytes of their own code page: one in the block's page
  // goes as it is, one in another page is recoded.
  const std::string latin2 = Utf8ToCodePage("Lesní úsek", TCodePage::cpLatin2);
  auto* text = new TDiredTextElement;
  auto* geometry = new TTextElement;
  geometry->SetText(latin2);
  text->SetGeometry(geometry);
  text->FCodePage = TCodePage::cpLatin2;
  auto* windows = new TDiredTextElement;
  auto* windowsGeometry = new TTextElement;
  windowsGeometry->SetText(Utf8ToCodePage("Lesní úsek", TCodePage::cpWindows));
  windows->SetGeometry(windowsGeometry);
  windows->FCodePage = TCodePage::cpWindows;
  text->FCislo = 40;
  text->FHeight = 2.5;
  text->FSlope = 3.14159265358979323846 / 12; // 15 degrees
  text->GetStartPoint()->SetX(-500);
  text->GetStartPoint()->SetY(-600);
  // A text without geometry still gets its record, and a question mark stands in for its line, so
  // that records and lines stay in step.
  auto* bare = new TDiredTextElement;
  {
    TDiredTextWriter writer;
    writer.SetTextCodePage(TCodePage::cpLatin2);
    writer.CreateBlockWCS(block, nullptr);
    // A null text is skipped without using up a record, which is why the file ends up with four:
    // the header and three texts.
    writer.WriteText(nullptr);
    writer.WriteText(text);
    writer.WriteText(windows);
    writer.WriteText(bare);
    writer.Close();
  }
  const std::string tbx = readFile(dir / "BLK" / "TN.TBX");
  ASSERT_EQ(tbx.size(), 4 * TTxt::Size);
  TTxt t;
  TRecordFile<TTxt> texts(tbx);
  ASSERT_TRUE(texts.Get(0, t));
  EXPECT_EQ(t.TextAtrib, kTextZrusenT);
  ASSERT_TRUE(texts.Get(1, t));
  EXPECT_EQ(t.Cislo, 40);
  EXPECT_NEAR(t.Slope, 15, 1e-9);
  EXPECT_DOUBLE_EQ(t.Height, 2.5);
  EXPECT_DOUBLE_EQ(t.Sour.Y, 500);
  EXPECT_DOUBLE_EQ(t.Sour.X, 600);
  EXPECT_EQ(readFile(dir / "BLK" / "TN.TTX"),
            "NELPA 2002\r\n" + latin2 + "\r\n" + latin2 + "\r\n?\r\n");
  delete text;
  delete windows;
  delete bare;
}

// The block's files are replaced together or not at all: TN.LIN could have been written, yet it
// must keep its old content because TN.CRD failed. Callers learn of the failure from the result of
// Close and from the protocol message.
TEST_F(DiredWritersTest, AFileThatCannotBeWrittenLeavesTheBlockAsItWas) {
  auto* line = makeLine(1, {{-1, -1}, {-2, -2}});
  std::filesystem::create_directories(dir / "BLK");
  std::ofstream(dir / "BLK" / "TN.LIN", std::ios::binary) << "old lines";
  // TN.CRD cannot be replaced: a folder stands in its place.
  std::filesystem::create_directories(dir / "BLK" / "TN.CRD");
  {
    TDiredLinWriter writer;
    writer.CreateAll(block, nullptr, true);
    writer.WriteLin2(line);
    EXPECT_FALSE(writer.Close());
  }
  EXPECT_EQ(readFile(dir / "BLK" / "TN.LIN"), "old lines");
  // The report is posted as a message, so the queue has to be processed before its text can be
  // read.
  ProcessMessages();
  const auto texts = test::DeliveredTexts(tm_AddToProtocol);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Nelze vytvořit soubor " + block + "/TN.CRD");

  // A block folder that cannot be made: the writer has no file and reports.
  std::ofstream(dir / "FILE") << "x";
  TDiredPointWriter points;
  points.CreateAll((dir / "FILE" / "BLK").string(), nullptr, true);
  EXPECT_FALSE(points.HasFile());
  delete line;
}

// Line records may be numbered from 1 to kDiredMaxRecordNumber. Slot 0 is the place of the header
// record in the other files, and a number above the limit is refused before the file could grow to
// reach it.
TEST_F(DiredWritersTest, RecordNumbersOutsideTheSlotsAreReportedNotWritten) {
  auto* line = makeLine(0, {{-1, -1}, {-2, -2}});
  TDiredLinWriter writer;
  writer.CreateAll(block, nullptr, true);
  for (int id : {0, -3, kDiredMaxRecordNumber + 1}) {
    line->SetID(id);
    writer.WriteLin2(line);
  }
  writer.Close();
  // None of the three calls left a record, not even zero bytes to fill the gap up to the number.
  EXPECT_EQ(readFile(dir / "BLK" / "TN.LIN").size(), 0u);
  ProcessMessages();
  // One message for each refused ID, so a bad number does not keep the later calls from being
  // handled.
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol).size(), 3u);
  delete line;
}

} // namespace
} // namespace kuv
