// kuvdump on a hand-built DireD block: layers, features, attribute rows and geometries on
// stdout, the protocol on stderr, and the exit status when nothing could be read.
#include "exchange/dired_dbf_table.h"
#include "exchange/register_classes.h"
#include "exchange/tests/dired_sample_block.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Runs the kuvdump program as a separate process on drawings, tables and map files, and compares
// its exit status and printed text with what is expected. The fixture makes a scratch folder,
// where a test writes its input and where the error stream is caught. runDump starts the program,
// waits for it and hands back the results in a TRun, whose status stays -1 unless the program
// exits normally. Only arguments, files and streams pass between test and program, so input that a
// test writes must be closed before the run.
struct TRun {
  int status = -1;
  std::string out, err;
};

// The arguments go to the shell as they stand, so the caller puts quotes round each path. The pipe
// carries stdout alone; stderr goes to errFile, which the shell empties at each start, so tests
// can use one err.txt for several runs. Its text is copied into the result, and a later run does
// not change it.
TRun runDump(const std::string& arguments, const fs::path& errFile) {
  TRun run;
  const std::string command =
      std::string("'") + KUV_KUVDUMP + "' " + arguments + " 2>'" + errFile.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // Must come after stdout has been read to its end: closing earlier could stop the program in the
  // middle of its output. It also waits for the exit, so the error file is complete when it is
  // read below.
  const int status = ::pclose(pipe);
  // An end by a signal gives -1, which no test expects, so a crash is not taken for the exit
  // status 1 of a file without content.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  return run;
}

class KuvDump : public ::testing::Test {
protected:
  void SetUp() override {
    // The registrations serve this process, in which tests build a sample block and an attribute
    // table; kuvdump is a process of its own and gets nothing from them.
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    SetUserInterface(&ui);
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders. A folder left under the same name by an earlier run is removed first.
    base = fs::temp_directory_path() /
           ("kuv_kuvdump_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
    fs::create_directories(base / "block");
  }
  void TearDown() override {
    // The registered pointer leads to a member of the fixture, so it is cleared before the fixture
    // is destroyed.
    SetUserInterface(nullptr);
    fs::remove_all(base);
  }
  THeadlessUserInterface ui;
  fs::path base;
};

TEST_F(KuvDump, PrintsLayersFeaturesRowsAndGeometries) {
  const fs::path block = base / "block";
  testing::sampleBlock().Write(block.string());
  // An attribute table for the lines of kind 1: rows of lines 1 and 2.
  std::ofstream(base / "L0001.CRT") << "VYSKA C 10\n";
  {
    TDiredDBFTable table;
    table.SetCreateFileName((base / "L0001.CRT").string());
    // Both rows get their line's number through SetObjectNo; the dump below shows it as CISLO,
    // next to the VYSKA set here.
    for (int cislo : {1, 2}) {
      ASSERT_TRUE(table.AddForDiredObject(block.string(), "L", 1, cislo));
      table.SetObjectNo(cislo);
      table.SetFieldAsString("VYSKA", cislo == 1 ? "Žďár" : "dva");
    }
    // The table is closed and its scope ends before kuvdump starts, because the other process sees
    // only what is in the files.
    table.CloseTable();
  }
  const TRun run = runDump("'" + block.string() + "'", base / "err.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string b = block.string();
  // The line end belongs to the searched text: without it "ARE 2" would also be found in "ARE 20".
  EXPECT_NE(run.out.find("LAYER " + b + " ARE 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LAYER " + b + " LIN 6\n"), std::string::npos);
  EXPECT_NE(run.out.find("LAYER " + b + " PNT 2\n"), std::string::npos);
  EXPECT_NE(run.out.find("LAYER " + b + " TXT 2\n"), std::string::npos);
  EXPECT_NE(run.out.find("F 0 TDiredLineElement\n  Cislo = 1\n  Druh = 1\n  Barva = 101\n"
                         "  Znacka = 201\n"),
            std::string::npos)
      << run.out;
  // One search over several lines also fixes their order: the attribute row stands before the
  // geometry of the same line.
  EXPECT_NE(
      run.out.find(
          "  VYSKA = Žďár\n  CISLO = 1\n  LINESTRING (-1000 -2000, -1100 -2000, -1100 -2100)\n"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  VYSKA = dva\n"), std::string::npos);
  EXPECT_NE(run.out.find("  POINT (-1050 -2010)\n"), std::string::npos);
  // The enclave is the hole of its father.
  EXPECT_NE(run.out.find("  POLYGON ((-1000 -2000, -1100 -2000, -1100 -2100, -1000 -2100, "
                         "-1000 -2000), (-1040 -2040"),
            std::string::npos)
      << run.out;
  // The point out of range is only reported: the run above still ended with status 0, and the rest
  // of the block was printed.
  EXPECT_NE(run.err.find("Bod.c.3 je mimo rozsah"), std::string::npos) << run.err;
}

TEST_F(KuvDump, ShapefilesWithTheirRowsAndTablesAlone) {
  // Three steps up must lead to the root of the repository: from R/app/tests/data they give
  // R/app/tests, R/app and R. A slash at the end of KUV_TEST_DATA would use up one step.
  const fs::path shapes = fs::path(KUV_TEST_DATA).parent_path().parent_path().parent_path() /
                          "exchange" / "tests" / "data" / "shape";
  const TRun areas = runDump("'" + (shapes / "areas.shp").string() + "'", base / "err.txt");
  EXPECT_EQ(areas.status, 0) << areas.err;
  EXPECT_NE(areas.out.find("LAYER " + (shapes / "areas.shp").string() + " 3\n"), std::string::npos)
      << areas.out;
  EXPECT_NE(areas.out.find("F 1 TSHPAreaElement\n"), std::string::npos);
  EXPECT_NE(areas.out.find("  RecNo = 2\n  nazev = Dvě části\n"), std::string::npos) << areas.out;
  // The bracket depth tells holes from parts: the ring from 22 2 follows a single closing bracket
  // and is a hole of the first polygon, while the ring from 40 0 follows two and begins a second
  // polygon.
  EXPECT_NE(areas.out.find("  MULTIPOLYGON (((20 0, 20 10, 30 10, 30 0, 20 0), (22 2, 24 2, 24 4, "
                           "22 4, 22 2)), ((40 0,"),
            std::string::npos)
      << areas.out;
  // A table given without its shapefile is printed as R rows. The code page option stands before
  // the file, and the name with its Czech letters shows that it was applied.
  const TRun table =
      runDump("--codepage 852 '" + (shapes / "points.dbf").string() + "'", base / "err.txt");
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("R 2\n  nazev = Říčany\n  cislo = 8\n"), std::string::npos) << table.out;
  // A record whose length is 0: reported with file and record, nothing read.
  std::ifstream in(shapes / "lines.shp", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A shapefile has a header of 100 bytes, then records that begin with a four-byte number and a
  // four-byte length in 16-bit words. Bytes 104 to 107 are thus the length of the first record;
  // its number in bytes 100 to 103 stays 1, as the message below repeats. The sample must have at
  // least 108 bytes.
  bytes[104] = bytes[105] = bytes[106] = bytes[107] = 0;
  const fs::path damaged = base / "damaged.shp";
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before the run. Only the .shp is copied, without side files.
  std::ofstream(damaged, std::ios::binary) << bytes;
  const TRun bad = runDump("'" + damaged.string() + "'", base / "err.txt");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find(damaged.string() + ", záznam 1 (bajt 100): délka obsahu 0 slov"),
            std::string::npos)
      << bad.err;
}

TEST_F(KuvDump, NothingReadIsExitStatusOne) {
  // SetUp made this folder and nothing has filled it: an existing but empty block ends with the
  // same status as the missing path below.
  const TRun empty = runDump("'" + (base / "block").string() + "'", base / "err.txt");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("Chyba čtení Linií -"), std::string::npos) << empty.err;
  const TRun missing = runDump("'" + (base / "none").string() + "'", base / "err.txt");
  EXPECT_EQ(missing.status, 1);
  // The option lacks its value and there is no file. Status 2 keeps a wrong command line apart
  // from status 1, where nothing could be read.
  const TRun usage = runDump("--codepage", base / "err.txt");
  EXPECT_EQ(usage.status, 2);
}

TEST_F(KuvDump, ReadsDxfAndDgnDrawings) {
  const std::string cad = std::string(KUV_TEST_DATA) + "/../../../exchange/tests/data/cad/";
  struct TCase {
    std::string Arguments;
    std::vector<std::string> Out;
  };
  // The pieces are searched for independently, so their order in a list does not matter. The
  // drawing smalltest.dgn is read twice: its text comes out as TDiredTextElement, and with
  // --tmptext as TtmpText, at the same point both times.
  const TCase cases[] = {
      {"'" + cad + "shapes_r12.dxf'",
       {"LAYER ENTITIES 13\n", "F 0 TDiredLineElement\n  Cislo = 0\n  Druh = 1\n  Barva = 13\n",
        "  LINESTRING (1.25 2.5, -3.75 4.125)\n"}},
      {"'" + cad + "smalltest.dgn'",
       {"LAYER Level 1 1\n", "LAYER Level 2 3\n", "F 0 TDiredTextElement\n", "  Text = Demo Text\n",
        "  POINT (0.7365 4.2198)\n", "  LINESTRING (2.5562 5.7218, 2.5242 6.0709)\n"}},
      {"--tmptext '" + cad + "smalltest.dgn'",
       {"F 0 TtmpText\n", "  Text = Demo Text\n", "  POINT (0.7365 4.2198)\n"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const TRun run = runDump(c.Arguments, base / "err.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& piece : c.Out)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << run.out;
  }
  // The binary form of DXF is refused with status 1, while the text form above is read.
  const TRun binary = runDump("'" + cad + "bin_dxf_r12.dxf'", base / "err.txt");
  EXPECT_EQ(binary.status, 1);
}

TEST_F(KuvDump, ReadsCadastralMapFilesIntoAParcelModel) {
  // The level layout (by the extension): two squares from node to node, a
  // parcel number in each (one a building parcel) and a name in Windows-1250.
  const fs::path file = base / "map.vkm";
  // The bytes 8A and E8 are Š and č in Windows-1250, and the output is expected in UTF-8. The file
  // is opened as binary so that its bytes stay as written here.
  std::ofstream(file, std::ios::binary) << "&V 600001 0 0\n&U 1\n&L P 100 0\nL 0 0\nL 0 100\n"
                                           "L 100 100\n&L P 100 0\nL 100 100\n&L P 100 0 K=111\n"
                                           "L 200 0\nL 200 100\nL 100 100\n&U 2\n"
                                           "&T 50 50 \"12/3\"\n&T 150 50 \"5\" K=28\n"
                                           "&T 500 500 \"\x8a\xe8\"\n";
  const TRun run = runDump("'" + file.string() + "'", base / "err.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> headers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("LAYER ", 0) == 0 || line.rfind("TOOL ", 0) == 0) headers.push_back(line);
  // The whole list is compared in order, so an additional, missing or moved layer fails, and empty
  // layers count too. The three &L lines give LIN_PAR 3, the two closed squares ARE_PAR 2 and the
  // three &T texts TXTs 3.
  EXPECT_EQ(headers, (std::vector<std::string>{"LAYER ARE_PAR 2", "LAYER LIN_PAR 3",
                                               "LAYER LIN_PARSLU 0", "LAYER PNT 0", "LAYER TXTs 3",
                                               "LAYER KATASTRY 1", "LAYER PARCELY 600001 2",
                                               "LAYER SKUPINY 600001 1", "LAYER MAJITELE 0",
                                               "LAYER LIDE 0", "TOOL TCreateParcelModelFromDKM"}));
  EXPECT_NE(run.out.find("  Text = Šč\n"), std::string::npos);
  // The number 5 with K=28 is the building parcel; its name carries a minus sign.
  EXPECT_NE(run.out.find("  Name = -5\n"), std::string::npos);
  // Coordinates come out with their signs reversed: the square from 0 to 100 in the file lies
  // between -100 and 0 in the output.
  EXPECT_NE(run.out.find("POLYGON ((-100 0, 0 0, 0 -100, -100 -100, -100 0))"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  Barva = 2\n  Znacka = 1\n"), std::string::npos); // the area line
  EXPECT_NE(run.out.find("  TXErr = 1\n"), std::string::npos);

  const fs::path empty = base / "empty.vgi";
  std::ofstream(empty) << "";
  const TRun nothing = runDump("'" + empty.string() + "'", base / "e.txt");
  EXPECT_EQ(nothing.status, 1);
}

TEST_F(KuvDump, ReadsTheCadastreExchangeFileIntoAParcelModel) {
  // One parcel without a parcel-number text (so no part and no area), its
  // boundary lines, and the arc that would run for hundreds of kilometres,
  // which is refused with one protocol line on stderr.
  const std::string vfk =
      std::string(KUV_TEST_DATA) + "/../../../cadastre/tests/data/vfk/bylany.vfk";
  const TRun run = runDump("'" + vfk + "'", base / "err.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> headers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("LAYER ", 0) == 0 || line.rfind("TOOL ", 0) == 0) headers.push_back(line);
  // The comparison below takes the first seven headers, so a shorter list has to end the test
  // here, before an iterator runs past the end.
  ASSERT_GE(headers.size(), 7u) << run.out;
  EXPECT_EQ(std::vector<std::string>(headers.begin(), headers.begin() + 7),
            (std::vector<std::string>{"LAYER ARE_PAR 0", "LAYER LIN_PAR 13", "LAYER LIN_PARSLU 0",
                                      "LAYER PNT 0", "LAYER TXTs 0", "LAYER KATASTRY 2",
                                      "LAYER PARCELY 616567 1"}));
  EXPECT_EQ(headers.back(), "TOOL TCreateParcelModelFromISKN");
  // The second search starts one character after the first hit and must find nothing, which proves
  // that the message was printed exactly once.
  const size_t said = run.err.find("hranice 156057708");
  ASSERT_NE(said, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("hranice 156057708", said + 1), std::string::npos) << run.err;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(KuvDump, ReadsIslhFilesWithTheirForestUnits) {
  const std::string data = KUV_TEST_DATA;
  // The last "/app/" is the one cut at, so a checkout below another folder of that name still
  // works: /app/kuv/app/tests/data gives /app/kuv.
  const std::string plan =
      data.substr(0, data.rfind("/app/")) + "/exchange/tests/data/islh/plan_cp1250.xml";
  const TRun run = runDump("'" + plan + "'", base / "err.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("LAYER ARE_DET 2\nF 0 Tgis_PorostniSkupina\n  Cislo = \n  Druh = \n"
                         "  Barva = 6\n  Znacka = 20052\n  POLYGON"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("LAYER LIN_PAR 1\n"), std::string::npos);
  const size_t units = run.out.find("UNIT ");
  // Without a hit, substr below would throw instead of showing a failed check.
  ASSERT_NE(units, std::string::npos);
  // Everything from the first UNIT line to the end is compared, so the units must be the last
  // output. They come depth first: section 1 with all that lies under it, then section 2. A unit
  // without a name keeps the space after its code.
  EXPECT_EQ(run.out.substr(units),
            "UNIT Tgis_LHC 101 Lesní správa Žďár & Bor\nUNIT Tgis_LS 1 \nUNIT Tgis_Oddeleni 1 \n"
            "UNIT Tgis_Dilec a \nUNIT Tgis_Porost 1 \nUNIT Tgis_PorostniSkupina 1 \n"
            "UNIT Tgis_Oddeleni 2 \nUNIT Tgis_Dilec b \nUNIT Tgis_Porost 2 \n"
            "UNIT Tgis_PorostniSkupina 3 \n");
  const TRun empty = runDump("'" + plan.substr(0, plan.rfind('/')) + "/empty.xml'", base / "e.txt");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// The sample data a new user imports: each file of samples/ is read by its reader, and holds
// what the user guide promises of it.
TEST_F(KuvDump, ReadsEverySampleFile) {
  const fs::path samples = KUV_SAMPLES;
  // Headers has to name all LAYER and TOOL lines of the output, in any order, since both sides are
  // sorted before the comparison. For units it holds one entry per class with the number of units,
  // not the printed lines.
  struct TSample {
    std::string File;
    std::vector<std::string> Headers; // the LAYER, UNIT and TOOL lines, counted
    std::vector<std::string> Out;     // pieces of the output
    int Holes = 0;                    // inner rings of polygons
    int PolygonParts = 0;             // further parts of multi-polygons
  };
  const TSample cases[] = {
      {"plochy.shp",
       {"LAYER " + (samples / "plochy.shp").string() + " 4"},
       {"  NAZEV = Lesík u Bylan\n  DRUH = les\n  VYMERA = 103250.00\n",
        "  NAZEV = Louka u potoka\n", "POLYGON ((-651060 -1069450, -650880 -1069380,"},
       3,
       0},
      {"lesni_plan.xml",
       {"LAYER ARE_DET 238", "LAYER LIN_SLU 4", "LAYER TXT_TXT 11", "LAYER LIN_DET 515",
        "UNIT Tgis_LHC 1", "UNIT Tgis_LS 1", "UNIT Tgis_Oddeleni 9", "UNIT Tgis_Dilec 36",
        "UNIT Tgis_Porost 128", "UNIT Tgis_PorostniSkupina 238"},
       {"UNIT Tgis_LHC 1 Ukázkový les Bylany\n", "  Text = Hájenka U Buku\n",
        "F 0 Tgis_PorostniSkupina\n  Cislo = \n  Druh = \n  Barva = 6\n  Znacka = 10005\n"
        "  POLYGON ((-653900 -1071000, -653800 -1071000, -653790.51 -1070889.86,"},
       28,
       6},
      // A text; an ellipse, a shape and a line.
      {"smalltest.dgn", {"LAYER Level 1 1", "LAYER Level 2 3"}, {"  Text = Demo Text\n"}, 0, 0},
      // Lines and arcs: the last of the 22 is an arc.
      {"AC1003_LINE_Example.dxf",
       {"LAYER ENTITIES 22"},
       {"F 21 TDiredLineElement\n  Cislo = 0\n  Druh = 2\n"},
       0,
       0},
      {"bylany.vfk",
       {"LAYER ARE_PAR 0", "LAYER LIN_PAR 13", "LAYER LIN_PARSLU 0", "LAYER PNT 0", "LAYER TXTs 0",
        "LAYER KATASTRY 2", "LAYER PARCELY 616567 1", "LAYER SKUPINY 616567 1", "LAYER SKUPINY 1 1",
        "LAYER MAJITELE 0", "LAYER LIDE 0", "TOOL TCreateParcelModelFromISKN"},
       {"  LINESTRING (-651244.47 -1069564.22, -651240.47 -1069564.11)\n"},
       0,
       0},
  };
  // Every data file of the folder has its case (side files and notes aside).
  for (const fs::directory_entry& entry : fs::directory_iterator(samples)) {
    // Extensions are compared in upper case, so plochy.shx and PLOCHY.SHX are both passed over.
    // Any other new entry in the folder fails until it gets a case above.
    const std::string extension = AsciiUpperCase(entry.path().extension().string());
    if (extension == ".SHX" || extension == ".DBF" || extension == ".CPG" || extension == ".PRJ" ||
        extension == ".MD" || extension == ".TXT")
      continue;
    bool listed = false;
    for (const TSample& c : cases) listed = listed || c.File == entry.path().filename().string();
    EXPECT_TRUE(listed) << entry.path();
  }
  for (const TSample& c : cases) {
    SCOPED_TRACE(c.File);
    const TRun run = runDump("'" + (samples / c.File).string() + "'", base / "err.txt");
    // A sample that cannot be read ends the whole test, and the samples after it are not tried.
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> headers;
    std::map<std::string, int> units;
    int holes = 0, parts = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("LAYER ", 0) == 0 || line.rfind("TOOL ", 0) == 0) headers.push_back(line);
      // The search for the space starts at 5, after "UNIT ", so the key ends with the class: "UNIT
      // Tgis_LHC 1 Ukázkový les Bylany" is counted under "UNIT Tgis_LHC".
      if (line.rfind("UNIT ", 0) == 0) ++units[line.substr(0, line.find(' ', 5))];
      // The text is also part of "MULTIPOLYGON (", so this lets both kinds through.
      if (line.find("POLYGON (") == std::string::npos) continue;
      // A separator between rings that follows another closing bracket begins a new part;
      // otherwise it begins a hole. In "(((0 0, 9 0, 9 9, 0 0), (5 2, 6 2, 6 3, 5 2)), ((20 0,"
      // the first separator comes after the digit 2 and counts as a hole, the second comes after a
      // bracket and counts as a part.
      for (size_t at = line.find("), ("); at != std::string::npos; at = line.find("), (", at + 1))
        (at > 0 && line[at - 1] == ')' ? parts : holes) += 1;
    }
    // The counts become lines such as "UNIT Tgis_Dilec 36", the form used in Headers. They have to
    // be added before the sort.
    for (const auto& [unit, count] : units) headers.push_back(unit + " " + std::to_string(count));
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> expected = c.Headers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(headers, expected);
    for (const std::string& piece : c.Out)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece;
    EXPECT_EQ(holes, c.Holes);
    EXPECT_EQ(parts, c.PolygonParts);
  }
}

} // namespace
} // namespace kuv
