// The parcel list by parcel on the village of the cadastre exchange samples, with two stand
// groups whose borders cross its parcels: the overlay, the HTML table, the workbook as an
// outside reader sees it, and the checks and refusals of the tool.
#include "cadastre/parcel_list.h"

#include "cadastre/tests/village_fixture.h"

#include "app/tools/pex_session.h"
#include "exchange/dired_elements.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/desktop_opener.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/regional_settings.h"
#include "platform/workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kuv {
namespace {

// The targets handed to the desktop opener, in order. It is global because the opener is a plain
// function without a context; ParcelListTest::SetUp empties it, so a test sees its own run.
std::vector<std::string> gOpened;
bool recordOpened(const std::string& target) {
  // The target is recorded and reported as opened, so no desktop program starts during the tests.
  gOpened.push_back(target);
  return true;
}

// The tests think in village metres with round numbers, and these two shift them to the model's
// coordinates. Lengths and areas stay the same: 50 by 100 is still 5000 square metres.
double modelX(double x) { return cadtest::VillageX(x); }
double modelY(double y) { return cadtest::VillageY(y); }

TAreaElement* villageRectangle(double x0, double y0, double x1, double y1) {
  auto* area = new TAreaElement;
  // The first corner is repeated at the end to close the ring, five points for four corners. The
  // first element spells out std::pair so that the bare braces after it take its type.
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
    area->AddXY(modelX(x), modelY(y));
  return area;
}

TDiredLineElement* villageLine(std::initializer_list<std::pair<double, double>> points) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : points) line->AddXY(modelX(x), modelY(y));
  // The line is only the geometry; the layers hold features, so it is wrapped in one before it is
  // returned.
  auto* feature = new TDiredLineElement;
  feature->SetGeometry(line);
  return feature;
}

std::string fileText(const std::string& path) {
  // Binary mode keeps the carriage returns and the single-byte Windows-1250 letters that the tests
  // look for. A file that cannot be opened reads as an empty text, which callers check where it
  // matters.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A Python that has openpyxl, or an empty text.
std::string workbookReaderPython() {
  // The system interpreter is tried before whatever the search path offers, since the module may
  // be installed for just one of them. The first whose import ends with exit code 0 is taken.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// The lines a Python script prints about the workbook file.
std::vector<std::string> runWorkbookScript(const std::string& python, const std::string& script,
                                           const std::string& path) {
  // The script goes beside the workbook, soupis.xlsx.py next to soupis.xlsx, and so disappears
  // with the test's temporary folder. The temporary stream is closed before Python starts, so the
  // script is complete on disk.
  const std::string scriptPath = path + ".py";
  std::ofstream(scriptPath) << script;
  std::vector<std::string> lines;
  // The quotes keep a path with spaces in one argument. The workbook's path arrives in the script
  // as sys.argv[1].
  const std::string command = python + " '" + scriptPath + "' '" + path + "'";
  // When the pipe cannot be opened the list stays empty, and the callers' checks on its content
  // fail instead.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::string out;
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    // The output is split after all of it has been collected, so a line that crosses the border of
    // two 4096-byte reads stays whole.
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

// Every filled cell as "A1|value|bold", as openpyxl reads the file.
std::vector<std::string> workbookCells(const std::string& python, const std::string& path) {
  // The first line is the sheet's title and the cells follow row by row. The workbook is loaded
  // without data_only, so a formula comes back as its text, such as =SUM(C4:C8), and not as a
  // computed value.
  return runWorkbookScript(
      python,
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(ws.title)\n"
      "for row in ws.iter_rows():\n"
      "    for c in row:\n"
      "        if c.value is not None:\n"
      "            print('%s|%s|%d' % (c.coordinate, c.value, 1 if c.font.b else 0))\n",
      path);
}

// The sheets in order, and every filled cell of each as openpyxl reads it.
struct TReadBook {
  std::vector<std::string> sheets;
  // "sheet!A1" -> "value|bold".
  std::map<std::string, std::string> cells;
  // "sheet!A1" -> "rotation|centred|number format".
  std::map<std::string, std::string> styles;
  // "sheet!A1" -> the font's colour as openpyxl gives it ("FFFF0000"), empty when automatic.
  std::map<std::string, std::string> colours;
  // The shared texts of several runs: "*bold run|plain run".
  std::vector<std::string> runs;
};

// The script prints tab-separated records of three kinds: SHEET with a title, RUNS with a text of
// several runs, and cells. The cell E4 may come as its key, then 0.96|0, then 0|0|0.0000, then an
// empty colour, and fills one entry in each of the three maps. The runs are read straight from the
// shared strings in the zip archive, because the plain cell value does not show the formatting
// inside a text.
TReadBook readBook(const std::string& python, const std::string& path) {
  const std::vector<std::string> lines = runWorkbookScript(
      python,
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in wb.worksheets:\n"
      "    print('SHEET\\t' + ws.title)\n"
      "    for row in ws.iter_rows():\n"
      "        for c in row:\n"
      "            if c.value is not None:\n"
      "                print('%s!%s\\t%s|%d\\t%s|%d|%s\\t%s' % (ws.title, c.coordinate, c.value,\n"
      "                      1 if c.font.b else 0, int(c.alignment.textRotation or 0),\n"
      "                      1 if c.alignment.horizontal == 'center' else 0, c.number_format,\n"
      "                      c.font.color.rgb if c.font.color is not None and c.font.color.type == "
      "'rgb' else ''))\n"
      "import zipfile, xml.etree.ElementTree as ET\n"
      "ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
      "for si in ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml')):\n"
      "    runs = si.findall(ns + 'r')\n"
      "    if len(runs) > 1:\n"
      "        bold = [r.find(ns + 'rPr') is not None and r.find(ns + 'rPr').find(ns + 'b') is not "
      "None\n"
      "                for r in runs]\n"
      "        print('RUNS\\t' + '|'.join(('*' if b else '') + r.find(ns + 't').text\n"
      "                                   for r, b in zip(runs, bold)))\n",
      path);
  TReadBook book;
  for (const std::string& line : lines) {
    // A line without a tab is no record, for instance the rest of a value that holds a line break.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // A cell's key contains an exclamation mark after the sheet title, so it cannot be mistaken
    // for the words SHEET or RUNS.
    if (line.compare(0, tab, "SHEET") == 0) {
      book.sheets.push_back(line.substr(tab + 1));
      continue;
    }
    if (line.compare(0, tab, "RUNS") == 0) {
      book.runs.push_back(line.substr(tab + 1));
      continue;
    }
    // The second and third tabs end the value and the style; what follows the third is the colour,
    // empty for an automatic one.
    const size_t second = line.find('\t', tab + 1);
    const size_t third = line.find('\t', second + 1);
    const std::string key = line.substr(0, tab);
    book.cells[key] = line.substr(tab + 1, second - tab - 1);
    book.styles[key] = line.substr(second + 1, third - second - 1);
    book.colours[key] = third == std::string::npos ? "" : line.substr(third + 1);
  }
  return book;
}

// Adds a small forest to the village: two stand groups, the layer of their border lines and the
// tool that overlays them with the parcels. A test asks newTool for a tool with all inputs set,
// changes what it examines, and then either calls DoIt for a whole list or PrepareQTree followed
// by one of the finders.
class ParcelListTest : public cadtest::VillageTest {
protected:
  void SetUp() override {
    // The base comes first because data and forest, used just below, are its members.
    cadtest::VillageTest::SetUp();
    // A finished workbook is handed to the desktop opener; the recorder takes its place until
    // TearDown puts nullptr back.
    SetDesktopOpener(&recordOpened);
    gOpened.clear();
    linDet = new TPolyLineCollection;
    linDet->SetName("LIN_DET");
    data->AddElement(linDet);
    buildStandGroups();
  }
  void TearDown() override {
    // The tool goes before the base tears down the models and layers it was given. It is nullptr
    // here when the test made none or has already destroyed its own.
    DestroyElement(tool);
    SetDesktopOpener(nullptr);
    cadtest::VillageTest::TearDown();
  }
  // Stand group 5 A over x -20..150 and 6 B over x 150..250, both from y -20 to 120: their
  // borders cross the parcels of both cadastral areas.
  void buildStandGroups() {
    // The third and fourth arguments are the compartment and its part, 5 and A, which together
    // make the text 5 A in the lists. The stand and the group are both called 1.
    g5 = forest->CreateSkupina(1, 1, 5, "A", "1", "1");
    g5->AddGeometry(villageRectangle(-20, -20, 150, 120));
    g6 = forest->CreateSkupina(1, 1, 6, "B", "1", "1");
    g6->AddGeometry(villageRectangle(150, -20, 250, 120));
    // The units are updated after both groups have their areas.
    forest->UpdateAllUnits();
    // The shared border at x = 150 is stored once, and the outer borders are cut there so that the
    // lines meet at common end points. The order matters: a test below destroys At(2), the east
    // border at x = 250. New lines belong at the end.
    for (TDiredLineElement* line :
         {villageLine({{-20, -20}, {150, -20}}), villageLine({{150, -20}, {250, -20}}),
          villageLine({{250, -20}, {250, 120}}), villageLine({{250, 120}, {150, 120}}),
          villageLine({{150, 120}, {-20, 120}}), villageLine({{-20, 120}, {-20, -20}}),
          villageLine({{150, -20}, {150, 120}})})
      linDet->AddAndUpdateRect(line);
  }
  TSoupisParcel* newTool() {
    // The previous tool is destroyed first, so a test may call this once per case. Pointers to the
    // old tool, and to its workbook or sheets, are dead afterwards.
    DestroyElement(tool);
    tool = new TSoupisParcel;
    // Listing by parcel is the default here; tests of the other layouts switch it off or set their
    // own flag on top.
    tool->FByPAR = true;
    tool->SetParcelModel(model);
    tool->SetForestModel(forest);
    tool->SetPARLines(linPar);
    tool->SetDETLines(linDet);
    return tool;
  }
  Tgis_Parcela* parcel(int32_t area, int32_t number, int32_t sub) {
    return Parcel(area, number, sub);
  }
  // "5 A,6 B" for the stands found on the parcel.
  std::string divisionOf(Tgis_Parcela* p, bool* castP = nullptr, double* difP = nullptr) {
    Tgis_PorostniSkupina* psk = nullptr;
    bool cast = false;
    double dif = 0;
    // The result belongs to the caller and is destroyed below once its names are copied. psk is an
    // output that this helper does not need.
    TOwnerEntity* found = tool->FindForestUnits(p, psk, nullptr, cast, dif);
    std::vector<std::string> names;
    for (int i = 0; i < found->Count(); ++i)
      names.push_back(found->At(i)->GetPropertyStringByName("Oddeleni") + " " +
                      found->At(i)->GetPropertyStringByName("Dilec"));
    DestroyElement(found);
    // Sorting makes the text independent of the order in which the overlay meets the stands.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
    // Both outputs are optional, so a test that wants just the names leaves them out.
    if (castP) *castP = cast;
    if (difP) *difP = dif;
    return text;
  }

  // The border lines of the stands. The order of its elements is fixed by buildStandGroups.
  TPolyLineCollection* linDet = nullptr;
  // The group of stand 5 A, west of x = 150; g6 below is that of 6 B, east of it.
  Tgis_PorostniSkupina* g5 = nullptr;
  Tgis_PorostniSkupina* g6 = nullptr;
  // Owned by the fixture: newTool and TearDown destroy it. A test that destroys it itself must set
  // it back to nullptr, or TearDown would destroy it a second time.
  TSoupisParcel* tool = nullptr;
};

// The border at x = 150 decides the table. Parcel 1 ends at x = 100 and lies in 5 A alone, 2/1 and
// 2/2 reach from 100 to 200 and meet both stands, and parcel 3 starts at 200 and meets 6 B alone.
TEST_F(ParcelListTest, OverlayFindsTheStandsOnEveryParcel) {
  // The finders search the quad tree, so it has to be built first; without it they return an empty
  // result.
  newTool()->PrepareQTree();
  ASSERT_NE(tool->GetLevelQT(), nullptr);
  struct Case {
    int32_t area, number, sub;
    const char* stands;
  } const cases[] = {
      {600001, -5, 0, "5 A"},    {600001, 1, 0, "5 A"}, {600001, 2, 1, "5 A,6 B"},
      {600001, 2, 2, "5 A,6 B"}, {600001, 3, 0, "6 B"}, {600002, 1, 0, "5 A"},
      {600002, 2, 0, "5 A,6 B"},
  };
  // The enclave is asked for by the number -5: the minus sign is part of the key, although some
  // lists print it as 5.
  for (const Case& c : cases) {
    Tgis_Parcela* p = parcel(c.area, c.number, c.sub);
    ASSERT_NE(p, nullptr) << c.number;
    EXPECT_EQ(divisionOf(p), c.stands) << c.area << " " << c.number << "/" << c.sub;
  }
}

// Parcel 3 reaches beyond x = 250, where 6 B ends, so part of it has no forest. The search has to
// say so through its two outputs and still name the stand.
TEST_F(ParcelListTest, HalfCoveredParcelKeepsItsDifference) {
  newTool()->PrepareQTree();
  Tgis_Parcela* f = parcel(600001, 3, 0);
  ASSERT_NE(f, nullptr);
  // The drawn area is added up from the parcel's parts; children of another class are passed over.
  double parcelArea = 0;
  for (int i = 0; i < f->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(f->At(i))) parcelArea += part->GetPlocha();
  // With more than 10500 square metres drawn and 5000 covered, the uncovered rest is above 5500,
  // far beyond rounding.
  ASSERT_GT(parcelArea, 10500);
  bool castP = false;
  double difP = 0;
  EXPECT_EQ(divisionOf(f, &castP, &difP), "6 B");
  EXPECT_TRUE(castP);
  EXPECT_NEAR(difP, parcelArea - 5000, 0.01); // 6 B covers 50 m by 100 m of it
  // A fully covered parcel differs by nothing; a tolerance above the gap hides it.
  EXPECT_EQ(divisionOf(parcel(600001, 1, 0), &castP, &difP), "5 A");
  // Both variables still held the values of the partly covered parcel, so this also shows that the
  // search resets its outputs.
  EXPECT_FALSE(castP);
  EXPECT_EQ(difP, 0);
  // The tolerance is in hectares and the areas in square metres, hence the 10000. The added 0.001
  // ha puts it 10 square metres above the gap: a gap of 6000 would give 0.601.
  tool->FTolerance = (parcelArea - 5000) / 10000 + 0.001;
  divisionOf(f, &castP, &difP);
  EXPECT_FALSE(castP);
  EXPECT_EQ(difP, 0);
}

TEST_F(ParcelListTest, ParcelWhoseLinesDoNotCloseGivesNothingAndStaysWithTheTool) {
  // The parcel lines without parcel 3's arc: nothing closes around it.
  auto* open = new TPolyLineCollection;
  data->AddElement(open);
  for (int i = 0; i < linPar->Count(); ++i) {
    auto* feature = As<TGeometryElement>(linPar->At(i));
    auto* line = feature ? As<TPolyElement>(feature->GetGeometry()) : nullptr;
    if (line && line->GetMinX() >= modelX(300.5)) open->AddElement(feature);
  }
  // Only the lines east of x = 300 are kept out.
  ASSERT_LT(open->Count(), linPar->Count());
  DestroyElement(linDet->At(2)); // and the forest's east border, which would close 6 B
  newTool()->SetPARLines(open);
  tool->PrepareQTree();
  // Counted before the search, to show below that an overlay that fails leaves no helper objects
  // behind in the world's object model.
  const int objectsBefore = world->GetObjectModel()->Count();
  Tgis_PorostniSkupina* psk = nullptr;
  bool castP = false;
  double difP = 0;
  // The search does not throw when the lines do not close. It returns an empty result that still
  // has to be destroyed, and psk stays nullptr.
  TOwnerEntity* found = tool->FindForestUnits(parcel(600001, 3, 0), psk, nullptr, castP, difP);
  EXPECT_EQ(found->Count(), 0);
  EXPECT_EQ(psk, nullptr);
  DestroyElement(found);
  EXPECT_EQ(world->GetObjectModel()->Count(), objectsBefore);
  ASSERT_NE(tool->GetOpenLineSets(), nullptr);
  // The lines that did not close are kept with the tool as one set, so that they can be looked at
  // after the run.
  EXPECT_EQ(tool->GetOpenLineSets()->Count(), 1);
  EXPECT_EQ(tool->GetOpenLineSets()->At(0)->GetName(), "L");
}

// The page is compared line by line with a text built here, so a changed tag, blank or line order
// fails the test.
TEST_F(ParcelListTest, HtmlTableListsEveryParcelInOrder) {
  newTool()->FHTML = true;
  tool->FFileName = (folder / "Soupis.htm").string();
  // The angle brackets show that names are escaped: they must come out as entities in the area's
  // heading below.
  model->GetKatastrCislo(600001)->FNazev = "Horní <Lhota>";
  tool->DoIt();
  // The message after the macro is evaluated just when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts().front();
  // No file under the name with the added .part~ may remain beside the finished page.
  EXPECT_FALSE(std::filesystem::exists(tool->FFileName + ".part~"));
  const std::string bytes = fileText(tool->FFileName);
  ASSERT_FALSE(bytes.empty());
  // The file is Windows-1250 text: "č" is one byte there.
  EXPECT_NE(bytes.find("Parcela \xE8."), std::string::npos);
  std::vector<std::string> lines;
  // Each line has to end with carriage return and line feed, the last one too: a remainder without
  // them stops the test. The next search starts two bytes after the end found.
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    // The bytes are turned into UTF-8 because the expected texts in this source are written in it.
    lines.push_back(CodePageToUtf8(bytes.substr(at, end - at), TCodePage::cpWindows));
    at = end + 2;
  }
  std::vector<std::string> expected = {
      "<html>",
      " ",
      "<head>",
      "<meta http-equiv=\"Content-Language\" content=\"en-us\">",
      "<meta name=\"GENERATOR\" content=\"NELPA KUV 4.0\">",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">",
      "<title>Soupis parcel</title>",
      "</head>",
      "<body>",
      " ",
      "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
      "bordercolor=\"#111111\" >",
      "  <tbody>"};
  // Every cadastral area starts with a spacer row, a title across the ten columns and the row of
  // the ten column headings.
  auto heading = [&](const std::string& area) {
    for (const std::string& line :
         {std::string("    <tr>"), std::string("      <td> </td>"), std::string("    </tr>"),
          std::string("    <tr>"),
          "      <td colspan=\"10\"><font size=\"4\"><b> Katastr: " + area + "</b></font></td>",
          std::string("    </tr>"), std::string("    <tr>")})
      expected.push_back(line);
    for (const char* h : {"Parcela č.", "Podlomení", "Výměra", "Plocha", "Kvalita",
                          "Kategorie parcel", "Skupina parcel", "Operát", "Označení", "Poznámka"})
      expected.push_back(std::string("      <td><b>") + h + "</b></td>");
    expected.push_back("    </tr>");
  };
  // The drawn area is rounded to a multiple of the single-precision 0.0001, which is a little
  // less than 0.0001: 400 m2 show as 0,039999998989515.
  auto row = [&](const char* number, const char* sub, const char* vymera, double squareMetres) {
    expected.push_back("    <tr>");
    // Square metres become hectares, are rounded to four places and are written with the decimal
    // comma set by the fixture. The registered area beside it is a plain text such as 0,04.
    const std::string plocha = FloatToStrGeneral(RoundToDigit(squareMetres / 10000, -4));
    for (const std::string& cell :
         {std::string(number), std::string(sub), std::string(vymera), plocha})
      expected.push_back("      <td>" + cell + "</td>");
    expected.push_back("    </tr>");
  };
  EXPECT_EQ(FloatToStrGeneral(RoundToDigit(0.04, -4)), "0,039999998989515");
  // Parcels follow in the order of their numbers, the enclave -5 first, and 2/1 before 2/2.
  heading("600001 Horní &lt;Lhota&gt;");
  row("-5", "0", "0,04", 400);
  row("1", "0", "0,96", 9600);
  row("2", "1", "0,5", 5000);
  row("2", "2", "0,5", 5000);
  // The drawn area of parcel 3 is taken from the parcel itself, as its shape has no round area
  // like its neighbours.
  row("3", "0", "1,1", parcel(600001, 3, 0)->GetPlocha());
  heading("600002 Dolní Lhota");
  row("1", "0", "1", 10000);
  row("2", "0", "1", 10000);
  for (const char* line : {"  </tbody>", "</table>", "</body>", "</html>"})
    expected.push_back(line);
  // The sizes have to agree first, because the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // The page is just written; the workbook of the next test is also handed to the desktop opener.
  EXPECT_TRUE(gOpened.empty());
}

// The workbook is checked with openpyxl, so an error shared by the project's own writer and reader
// could not hide. What needs no Python is checked before the skip.
TEST_F(ParcelListTest, WorkbookReadByAnOutsideReader) {
  newTool()->FFileName = (folder / "soupis.xlsx").string();
  tool->FDynamicProps = "KVAL_P";
  // The value 2 has to appear twice in every parcel row: in E as the quality, and in K as the
  // extra column asked for by name.
  model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1)->FKVAL_P = 2;
  tool->DoIt();
  ASSERT_TRUE(ui.Shown.empty()) << ui.Texts().front();
  // The finished workbook is opened once, under the very name the tool was given.
  ASSERT_EQ(gOpened, std::vector<std::string>{tool->FFileName});
  const std::string python = workbookReaderPython();
  if (python.empty()) GTEST_SKIP() << "no Python with openpyxl";
  const std::vector<std::string> cells = workbookCells(python, tool->FFileName);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front(), "Soupis parcel");
  std::map<std::string, std::string> at;
  // Entry 0 is the sheet title. The rest are cut at the first bar: A1|Katastr: 600001 Horní
  // Lhota|1 becomes the key A1 with the value and the bold flag behind it.
  for (size_t i = 1; i < cells.size(); ++i) {
    const size_t bar = cells[i].find('|');
    at[cells[i].substr(0, bar)] = cells[i].substr(bar + 1);
  }
  EXPECT_EQ(at["A1"], "Katastr: 600001 Horní Lhota|1");
  const char* headings[] = {"Parcela č.", "Podlomení",        "Výměra",         "Plocha",
                            "Kvalita",    "Kategorie parcel", "Skupina parcel", nullptr,
                            "Označení",   "Poznámka",         "KVAL_P"};
  // Columns A to K. H has no heading in this layout, and count is used for it because the index
  // operator would add an empty entry. The ten fixed headings are bold, the one of the extra
  // column is not.
  for (int c = 0; c < 11; ++c) {
    const std::string cell = std::string(1, char('A' + c)) + "2";
    if (headings[c])
      EXPECT_EQ(at[cell], std::string(headings[c]) + (c < 10 ? "|1" : "|0")) << cell;
    else
      EXPECT_EQ(at.count(cell), 0u) << cell;
  }
  // Rows 4 to 8: -5, 1, 2/1, 2/2, 3; A to G, then the forest division in I.
  struct Row {
    const char *a, *b, *c, *i;
  } const rows[] = {{"-5", "0", "0.04", "5 A"},
                    {"1", "0", "0.96", "5 A"},
                    {"2", "1", "0.5", "5 A,6 B"},
                    {"2", "2", "0.5", "5 A,6 B"},
                    {"3", "0", "1.1", "6 B"}};
  // The parcels start in row 4, after the title in row 1, the headings in row 2 and an empty row
  // 3. The drawn area in D is left out of the comparison.
  for (int r = 0; r < 5; ++r) {
    const std::string n = std::to_string(4 + r);
    EXPECT_EQ(at["A" + n], std::string(rows[r].a) + "|0") << n;
    EXPECT_EQ(at["B" + n], std::string(rows[r].b) + "|0") << n;
    EXPECT_EQ(at["C" + n], std::string(rows[r].c) + "|0") << n;
    EXPECT_EQ(at["E" + n], "2|0") << n; // the group's quality index
    EXPECT_EQ(at["G" + n], "1|0") << n; // the group number
    // H holds a single blank, which is a filled cell and not a missing one.
    EXPECT_EQ(at["H" + n], " |0") << n;
    EXPECT_EQ(at["I" + n], std::string(rows[r].i) + "|0") << n;
    EXPECT_EQ(at["K" + n], "2|0") << n; // KVAL_P of the parcel group
  }
  EXPECT_EQ(at["B9"], "SUMA: |0");
  // The sum spans exactly the parcel rows: five parcels in rows 4 to 8 put it in row 9. The second
  // area repeats the pattern from row 11, so its two parcels stand in rows 14 and 15 and their
  // sums in row 16.
  EXPECT_EQ(at["C9"], "=SUM(C4:C8)|1");
  EXPECT_EQ(at["D9"], "=SUM(D4:D8)|1");
  EXPECT_EQ(at["A11"], "Katastr: 600002 Dolní Lhota|1");
  EXPECT_EQ(at["I14"], "5 A|0");
  EXPECT_EQ(at["I15"], "5 A,6 B|0");
  EXPECT_EQ(at["C16"], "=SUM(C14:C15)|1");
}

// Each case starts from a complete tool and spoils one input. The tool must answer with one
// message and stop before it writes a file, opens anything or builds the quad tree.
TEST_F(ParcelListTest, InputChecksRefuseBeforeAnyOutput) {
  auto* empty = new TPolyLineCollection;
  auto* emptyModel = new Tgis_ParcelModel;
  data->AddElement(empty);
  data->AddElement(emptyModel);
  struct Case {
    // Applied to the fresh tool after newTool has set all its inputs.
    std::function<void(TSoupisParcel*)> change;
    const char* message;
  } const cases[] = {
      {[&](TSoupisParcel* t) { t->SetParcelModel(emptyModel); },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {[&](TSoupisParcel* t) { t->SetParcelModel(nullptr); },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {[&](TSoupisParcel* t) {
         // The list by compartment is driven by the forest model, so that model is what it checks.
         t->FByPAR = false;
         t->SetForestModel(nullptr);
       },
       "Model LHC neni definován nebo je poněkud prázdný!"},
      {[&](TSoupisParcel* t) { t->SetDETLines(empty); },
       "Vrstva Linií DETailu není definována nebo je prázdná!"},
      {[&](TSoupisParcel* t) { t->SetPARLines(nullptr); },
       "Vrstva Linií PARcel není definována nebo je prázdná!"},
      {[&](TSoupisParcel* t) { t->FAutoValidSKP = true; },
       "Vrstva ARE_DET pro filtrování SKP není definována nebo je prázdná!"},
      {[&](TSoupisParcel* t) {
         // The layer exists and is not empty, but nothing in it leads to a parcel group. This has
         // its own message, different from that of the missing layer in the case before.
         t->FAutoValidSKP = true;
         t->SetDETAreas(arePar); // holds no stand group
       },
       "Nelze nalézt žádné validní SKP ... zkuste propojení PAR a DET!"},
      {[&](TSoupisParcel* t) {
         // The land-use lists need the parcel model even though the list by parcel is switched
         // off.
         t->FByPAR = false;
         t->FKultury = true;
         t->SetParcelModel(nullptr);
       },
       "Model parcel neni definován nebo neobsahuje katastry!"},
  };
  for (const Case& c : cases) {
    // Without this the messages of the earlier cases would be compared as well.
    ui.Clear();
    newTool()->FFileName = (folder / "nic.xlsx").string();
    c.change(tool);
    tool->DoIt();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(std::filesystem::exists(tool->FFileName)) << c.message;
    // No quad tree means that the refusal came before the overlay was prepared.
    EXPECT_EQ(tool->GetLevelQT(), nullptr) << c.message;
  }
  EXPECT_TRUE(gOpened.empty());
}

TEST_F(ParcelListTest, ExtraColumnsGoOnPastZAndTextsStayTexts) {
  // Eighteen extra names: the last two land in AA and AB.
  std::string names;
  // P0 to P16 are seventeen names and the quoted one is the eighteenth. The fixed columns take A
  // to J, indexes 0 to 9, so P16 lands at 10 + 16 = 26, which is AA, and the last one at 27, AB.
  for (int i = 0; i < 17; ++i) names += "P" + std::to_string(i) + ",";
  // A quoted name follows the rule of comma-separated text: the outer quotes are dropped and a
  // doubled quote stands for one, which leaves Vlastník "A".
  names += "\"Vlastník \"\"A\"\"\"";
  newTool()->FFileName = (folder / "sloupce.xlsx").string();
  tool->FPARDynamicProps = names;
  Tgis_Parcela* a = parcel(600001, 1, 0);
  for (int i = 0; i < a->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(a->At(i))) {
      // A property set is created just where the part has none, so existing properties are kept.
      if (part->GetNoProperties()) part->SetProperties(new TDynamicProperties);
      // The text starts like a formula and ends with a quote. It has to reach the sheet as a text
      // cell, unchanged.
      part->SetPropertyStringByName("P16", "=1+1\"");
    }
  tool->DoIt();
  ASSERT_NE(tool->GetWorkbook(), nullptr);
  // The sheet belongs to the tool's workbook, so the reference is good until the tool is
  // destroyed. Find counts rows and columns from 0.
  const TWorksheetData& sheet = tool->GetWorkbook()->Sheets.at(0);
  const TWorkbookCell* last = sheet.Find(1, 27); // AB2
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Text, "Vlastník \"A\"");
  const TWorkbookCell* crafted = sheet.Find(4, 26); // AA5: parcel 1's P16
  ASSERT_NE(crafted, nullptr);
  EXPECT_EQ(crafted->Kind, TWorkbookValueKind::Text);
  EXPECT_EQ(crafted->Text, "=1+1\"");
}

// The cell's value as the list wrote it: a number in general form, a text as it is, "" when
// the sheet holds nothing there.
std::string cellValue(const TWorksheetData& sheet, int32_t row, int32_t column) {
  const TWorkbookCell* cell = sheet.Find(row, column);
  // A cell that does not exist and one that is stored but empty read the same.
  if (!cell || cell->Kind == TWorkbookValueKind::Empty) return {};
  if (cell->Kind == TWorkbookValueKind::Number) {
    char text[32];
    // Fifteen significant digits give back the short form: 0.96 stays 0.96 and a whole number has
    // no decimal point, so it can be compared with std::to_string.
    std::snprintf(text, sizeof text, "%.15g", cell->Number);
    return text;
  }
  return cell->Text;
}

// The sheet row (from 0) whose columns A and B hold the parcel number and subdivision, first
// from `from` on; -1 when none does.
int32_t parcelRow(const TWorksheetData& sheet, int32_t number, int32_t sub, int32_t from = 0) {
  // Asking for a number in column A passes over titles, headings and sums, which are texts there.
  // For parcel 2/1 the row must hold the number 2 in A and 1 in B; the first match in the order of
  // Cells is returned.
  for (const auto& [at, cell] : sheet.Cells)
    if (at.first >= from && at.second == 0 && cell.Kind == TWorkbookValueKind::Number &&
        cell.Number == number && cellValue(sheet, at.first, 1) == std::to_string(sub))
      return at.first;
  return -1;
}

// The owner layout: the owner's name and number from the first part's properties, the title
// deed, the blank "Operát" and the stand in the forest division; without the property names the
// name and number cells stay empty. The HTML heading names the owner columns too.
TEST_F(ParcelListTest, OwnerLayoutNamesTheOwnerAndTheTitleDeed) {
  Tgis_Parcela* first = parcel(600001, 1, 0);
  Tgis_ParcelaCast* part = FirstPart(first);
  part->SetProperties(new TDynamicProperties);
  part->SetPropertyStringByName("JMENO", "Jiří Šťastný");
  part->SetPropertyStringByName("CISLO", "31");
  // A deed number of 0 would make the comparison of the deed column below say little.
  ASSERT_NE(first->FLV, 0);
  const std::string deed = std::to_string(first->FLV);
  struct Case {
    const char *name, *number;
    const char *e, *f; // parcel 1's owner cells
  } const cases[] = {{"JMENO", "CISLO", "Jiří Šťastný", "31"}, {"", "", "", ""}};
  // Both cases write the same file name, one after the other, and each reads the workbook held by
  // its own new tool.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newTool()->FFileName = (folder / "vlastnici.xlsx").string();
    // Switches to the owner layout, in which E, F and G hold the owner's name, the owner's number
    // and the title deed.
    tool->FLHO = true;
    tool->FVlastnikPropertyName = c.name;
    tool->FVlastnikCisloPropertyName = c.number;
    tool->DoIt();
    ASSERT_NE(tool->GetWorkbook(), nullptr);
    const TWorksheetData& sheet = tool->GetWorkbook()->Sheets.at(0);
    const std::vector<std::string> headings = {
        "Parcela č.",   "Podlomení",   "Výměra", "Plocha",   "Jméno vlastníka",
        "Číslo vlast.", "List vlast.", "Operát", "Označení", "Poznámka"};
    for (int32_t col = 0; col < 10; ++col)
      EXPECT_EQ(cellValue(sheet, 1, col), headings[static_cast<size_t>(col)]) << col;
    // Widths are kept by column index from 0: 4 is the name, 5 the number and 8 the forest
    // division. The blank column 7 is given no width.
    EXPECT_EQ(sheet.ColumnWidths.at(4), 16);
    EXPECT_EQ(sheet.ColumnWidths.at(5), 10);
    EXPECT_EQ(sheet.ColumnWidths.at(8), 15);
    EXPECT_EQ(sheet.ColumnWidths.count(7), 0u);
    const int32_t row = parcelRow(sheet, 1, 0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cellValue(sheet, row, 4), c.e);
    EXPECT_EQ(cellValue(sheet, row, 5), c.f);
    // The deed comes from the parcel and not from the named properties, so it is there in both
    // cases.
    EXPECT_EQ(cellValue(sheet, row, 6), deed);
    EXPECT_EQ(cellValue(sheet, row, 7), " ");
    // In this layout the division also names the stand: 5 A 1, where the ordinary list by parcel
    // writes 5 A.
    EXPECT_EQ(cellValue(sheet, row, 8), "5 A 1");
    const int32_t shared = parcelRow(sheet, 2, 1);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(cellValue(sheet, shared, 8), "5 A 1,6 B 1");
  }
  // The same layout as a page, with a new tool. The property names are left unset, as only the
  // headings are compared.
  newTool()->FHTML = true;
  tool->FLHO = true;
  tool->FFileName = (folder / "vlastnici.htm").string();
  tool->DoIt();
  const std::string html = CodePageToUtf8(fileText(tool->FFileName), TCodePage::cpWindows);
  // One long search text across several lines proves the order of the columns as well as their
  // presence.
  EXPECT_NE(html.find("<td><b>Plocha</b></td>\r\n      <td><b>Jméno vlastníka</b></td>\r\n      "
                      "<td><b>Číslo vlast.</b></td>\r\n      <td><b>List vlast.</b></td>\r\n      "
                      "<td><b>Operát</b></td>"),
            std::string::npos);
}

// The list by parcel group: PUPFLne leaves out the parcels outside the forest land (a group left
// with none writes nothing); Test writes the uncovered area of a partly covered parcel in G.
TEST_F(ParcelListTest, ByGroupLeavesOutNonForestParcelsAndShowsTheDifference) {
  // The flag is cleared on the parcels of both areas and then set on two of the first, so with the
  // filter the second area has nothing to list.
  for (int k = 0; k < model->Count(); ++k) {
    Tgis_KParcely* parcels = As<Tgis_Katastr>(model->At(k))->GetParcely();
    for (int i = 0; i < parcels->Count(); ++i) As<Tgis_Parcela>(parcels->At(i))->FPUPFL = false;
  }
  parcel(600001, 1, 0)->FPUPFL = true;
  parcel(600001, 3, 0)->FPUPFL = true;
  Tgis_Parcela* half = parcel(600001, 3, 0);
  struct Case {
    bool pupflNe, test;
    std::vector<std::string> parcels; // column C of the rows that name a parcel, in order
  } const cases[] = {
      {false, false, {"5", "1", "2", "2", "3", "1", "2"}},
      {true, true, {"1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pupflNe ? "forest land only" : "every parcel");
    // The list by group is chosen on top of the FByPAR that newTool has set.
    newTool()->FBySKP = true;
    tool->FFileName = (folder / "skupiny.xlsx").string();
    tool->FPUPFLne = c.pupflNe;
    tool->FTest = c.test;
    tool->DoIt();
    ASSERT_NE(tool->GetWorkbook(), nullptr);
    const TWorksheetData& sheet = tool->GetWorkbook()->Sheets.at(0);
    std::vector<std::string> parcels;
    int32_t halfRow = -1;
    // The parcel numbers are gathered from column C, index 2. Without the filter the enclave comes
    // first and is printed as 5, and the closing 1 and 2 belong to the second area.
    for (const auto& [at, cell] : sheet.Cells) {
      if (at.second == 0 && cell.Kind == TWorkbookValueKind::Text) {
        // A group that the filter has emptied must stay silent. The error text is meant for a
        // group whose parcels gave no rows, as in the test of groups and totals below.
        EXPECT_EQ(cell.Text.find("ERROR"), std::string::npos) << cell.Text;
      }
      // Headings in column C are texts, so asking for a number leaves the parcel rows.
      if (at.second != 2 || cell.Kind != TWorkbookValueKind::Number) continue;
      parcels.push_back(cellValue(sheet, at.first, 2));
      if (cell.Number == 3 && halfRow < 0) halfRow = at.first;
    }
    EXPECT_EQ(parcels, c.parcels);
    ASSERT_GE(halfRow, 0);
    // The mark of a parcel that is listed with a part of its area: 6 B ends at x = 250 and parcel
    // 3 does not.
    EXPECT_EQ(cellValue(sheet, halfRow, 1), "čp.");
    if (!c.test) {
      // Without the test switch the column of the difference stays empty.
      EXPECT_EQ(cellValue(sheet, halfRow, 6), "");
      continue;
    }
    // 6 B covers 50 m by 100 m of the parcel.
    const TWorkbookCell* difference = sheet.Find(halfRow, 6);
    ASSERT_NE(difference, nullptr);
    // The uncovered area is given in square metres, rounded to two places, although the cell is
    // formatted with four.
    EXPECT_NEAR(difference->Number, RoundToDigit(half->GetPlocha() - 5000, -2), 1e-6);
    EXPECT_EQ(difference->NumberFormat, "0.0000");
    EXPECT_FALSE(difference->Bold);
  }
}

// The small parcels of group 0, with FilterElementForPARZARne: only those whose part's point lies
// in the filter's area; a filter that is no feature filters nothing.
TEST_F(ParcelListTest, SmallParcelsOfGroupZeroThroughTheFilter) {
  Tgis_Katastr* k1 = model->GetKatastrCislo(600001);
  // Moving the two halves of parcel 2 to group 0 is what brings them into the list of small
  // parcels. Their 0.5 ha is far above the size in its heading: the group decides, not the area.
  Tgis_SkupinaParcel* zero = k1->CreateSkupinaParcelCislo(0);
  parcel(600001, 2, 1)->SetSkupinaParcel(zero);
  parcel(600001, 2, 2)->SetSkupinaParcel(zero);
  auto* south = new TGeometryElement; // the south half of parcel 2 only
  south->SetGeometry(villageRectangle(100, 0, 200, 50));
  // An element without geometry. The tool must take it as no filter, instead of filtering
  // everything away.
  auto* notAFeature = new TOwnerEntity;
  data->AddElement(south);
  data->AddElement(notAFeature);
  struct Case {
    const char* what;
    TElement* filter;
    std::vector<std::string> listed; // "C/D E" of the rows after the heading
  } const cases[] = {
      {"no filter", nullptr, {"2/1 0.5", "2/2 0.5"}},
      {"a feature", south, {"2/1 0.5"}},
      {"no feature", notAFeature, {"2/1 0.5", "2/2 0.5"}},
  };
  // The filter covers y from 0 to 50, which is 2/1, the south half; the point of 2/2 lies outside
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newTool()->FBySKP = true;
    tool->FFileName = (folder / "male.xlsx").string();
    tool->SetFilterElementForPARZARne(c.filter);
    tool->DoIt();
    ASSERT_NE(tool->GetWorkbook(), nullptr);
    const TWorksheetData& sheet = tool->GetWorkbook()->Sheets.at(0);
    int32_t heading = -1;
    // The heading's row depends on what is listed above it, so it is searched for by its text.
    for (const auto& [at, cell] : sheet.Cells)
      if (at.second == 0 && cell.Text == "Parcely s výměrou pod 0,0050 ha:") {
        heading = at.first;
        break;
      }
    ASSERT_GE(heading, 0);
    std::vector<std::string> listed;
    // The rows stand directly under the heading, and the first one with an empty column C ends the
    // list.
    for (int32_t row = heading + 1; !cellValue(sheet, row, 2).empty(); ++row)
      listed.push_back(cellValue(sheet, row, 2) + "/" + cellValue(sheet, row, 3) + " " +
                       cellValue(sheet, row, 4));
    EXPECT_EQ(listed, c.listed);
  }
}

// The finder gathers the stand groups on a parcel whose number lies in a range. By number it
// returns one node for each number found; otherwise the area and the division are children of the
// result itself.
TEST_F(ParcelListTest, GroupsOfANumberRangeForTheLandUseLists) {
  // The number is read past the leading blank and up to the first letter, so this text counts as
  // 512, while g5 keeps its 1.
  g6->SetSkupina(" 512abc");
  newTool()->PrepareQTree();
  // Parcel 2/1 lies half in each stand, so both numbers can be found on it.
  Tgis_Parcela* b = parcel(600001, 2, 1);
  if (g5->GetNoProperties()) g5->SetProperties(new TDynamicProperties);
  g5->SetPropertyStringByName("Poznamka", "mýtina");
  struct Case {
    int32_t min, max;
    bool bySK;
    std::vector<std::string> nodes; // the numbers' nodes, or the children of the result
  } const cases[] = {
      {0, 1000, true, {"1", "512"}},
      {0, 100, true, {"1"}},
      {2, 511, true, {}},
      {0, 1000, false, {"MARE", "PRL"}},
  };
  for (const Case& c : cases) {
    // The range 0 to 100 takes in the 1 of g5 alone, and 2 to 511 falls just between the two
    // numbers and finds nothing.
    TOwnerEntity* found = tool->FindForestUnitsForKultury(b, c.min, c.max, c.bySK);
    std::vector<std::string> names;
    for (int i = 0; i < found->Count(); ++i) names.push_back(found->At(i)->GetName());
    EXPECT_EQ(names, c.nodes) << c.min << ".." << c.max;
    // In both cases that get here the first node is number 1, that is g5. It carries the note of
    // the group, the common area under MARE, and under PRL the compartment 5 with its part A below
    // it.
    if (c.bySK && !names.empty()) {
      auto* one = As<TEntity>(found->At(0));
      auto* note = As<TStringElement>(one->FindElementName("Poznamka"));
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->GetAsString(), "mýtina");
      auto* mare = As<TMultiAreaElement>(one->FindElementName("MARE"));
      ASSERT_NE(mare, nullptr);
      EXPECT_NEAR(mare->GetArea(), 2500, 0.01); // the west half of 2/1
      auto* prl = As<TEntity>(one->FindElementName("PRL"));
      ASSERT_NE(prl, nullptr);
      ASSERT_EQ(prl->Count(), 1);
      EXPECT_EQ(prl->At(0)->GetName(), "5");
      ASSERT_EQ(As<TEntity>(prl->At(0))->Count(), 1);
      EXPECT_EQ(As<TEntity>(prl->At(0))->At(0)->GetName(), "A");
    }
    DestroyElement(found);
  }
  // A group whose text starts with a letter counts as 0 with an empty number text.
  g6->SetSkupina("x7");
  // Both ends of the range belong to it, so 0 to 0 finds the group that counts as 0. The tree was
  // not rebuilt after the name was changed: the text is read at the time of the call.
  TOwnerEntity* found = tool->FindForestUnitsForKultury(b, 0, 0, true);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_FALSE(found->At(0)->StoreName()); // no name of its own
  DestroyElement(found);
}

// The opposite direction of the overlay: from a stand to the parcels under it, each with the piece
// it shares with the stand.
TEST_F(ParcelListTest, ParcelsInAStand) {
  newTool()->PrepareQTree();
  Tgis_Porost* stand = g6->Get_Porost();
  ASSERT_NE(stand, nullptr);
  TOwnerEntity* found = tool->FindParcely(stand);
  std::map<std::string, double> areas;
  for (int i = 0; i < found->Count(); ++i) {
    // A node is a forest unit that carries the parcel in the place of its properties and the
    // shared piece as its geometry. The test relies on node and parcel having the same name.
    auto* node = As<Tgis_ForestUnit>(found->At(i));
    ASSERT_NE(node, nullptr);
    auto* p = As<Tgis_Parcela>(node->GetProperties());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetName(), node->GetName());
    auto* geometry = As<TAreaElement>(node->GetGeometry());
    ASSERT_NE(geometry, nullptr);
    areas[node->GetName()] = geometry->GetArea();
    EXPECT_NE(node->FindElement<Tgis_ParcelaCast>(), nullptr);
  }
  // The parcels outlive the nodes: the second search below finds them again.
  DestroyElement(found);
  // 6 B spans x 150 to 250 and y -20 to 120. It takes 50 by 20 m of parcel 2 of the second area,
  // 50 by 50 m of each half of parcel 2 of the first, and 50 by 100 m of parcel 3. The names are
  // unique within this stand, so they can serve as keys.
  const std::map<std::string, double> expected = {
      {"2", 1000}, {"2/1", 2500}, {"2/2", 2500}, {"3", 5000}};
  ASSERT_EQ(areas.size(), expected.size());
  for (const auto& [name, area] : expected) EXPECT_NEAR(areas[name], area, 0.01) << name;
  // By stand group: the parcels sit below the group's node.
  tool->FByPSK = true;
  found = tool->FindParcely(stand);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->At(0)->GetName(), g6->GetName());
  EXPECT_EQ(As<TEntity>(found->At(0))->Count(), 4);
  DestroyElement(found);
}

TEST_F(ParcelListTest, CompartmentsAndValidGroups) {
  forest->CreateSkupina(1, 2, 3, "A", "1", "1"); // a compartment of a second district
  newTool()->PrepareODDs();
  std::vector<std::string> odds;
  for (int i = 0; i < tool->GetOdds()->Count(); ++i)
    odds.push_back(tool->GetOdds()->At(i)->GetName());
  // Compartment 3 was created last and in another district, yet it comes first: the list is
  // ordered by number.
  EXPECT_EQ(odds, (std::vector<std::string>{"3", "5", "6"}));

  Tgis_SkupinaParcel* group = model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1);
  // Of the three elements gathered below, just this group leads to a parcel group. g6 has none
  // set, and the border line is no stand group; both must be passed over.
  g5->SetSkupinaParcel(group);
  auto* areas = new TOwnerEntity;
  data->AddElement(areas);
  for (TElement* e : {static_cast<TElement*>(g5), static_cast<TElement*>(g6),
                      static_cast<TElement*>(linDet->At(0))})
    areas->AddElement(e);
  tool->SetDETAreas(areas);
  EXPECT_TRUE(tool->FIndValidSKP());
  // The second call repeats the search on purpose: the group may still be in the list just once.
  EXPECT_TRUE(tool->FIndValidSKP());
  ASSERT_NE(tool->GetValidSKP(), nullptr);
  EXPECT_EQ(tool->GetValidSKP()->GetName(), "Valid SKP");
  EXPECT_EQ(tool->GetValidSKP()->Count(), 1);
  EXPECT_EQ(tool->GetValidSKP()->At(0), group);
  // A list the script gives is held by the tool as well.
  auto* given = new TOwnerEntity;
  data->AddElement(given);
  // The list has two owners now, data and the tool, and destroying the tool must leave it with
  // data.
  tool->SetValidSKP(given);
  EXPECT_TRUE(given->IsMyOwner(tool));
  DestroyElement(tool);
  // TearDown destroys the tool it finds here, so the pointer must not stay behind.
  tool = nullptr;
  EXPECT_GE(data->IndexOf(given), 0);
}

TEST_F(ParcelListTest, HtmlFileNamesAndFileErrors) {
  // Without a file name the list goes to c:\Dokumenty\XML\Soupis.htm under the drive's folder.
  const std::filesystem::path drive = folder / "c";
  // The folders are made in lower case while the default path is written Dokumenty\XML, so the
  // file arrives here just when the folders are matched without regard to case.
  std::filesystem::create_directories(drive / "dokumenty" / "xml");
  ::setenv("KUV_DRIVE_C", drive.c_str(), 1);
  newTool()->FHTML = true;
  tool->DoIt();
  ::unsetenv("KUV_DRIVE_C");
  EXPECT_TRUE(std::filesystem::exists(drive / "dokumenty" / "xml" / "Soupis.htm"));
  // The default name is used for the run but not stored in the tool.
  EXPECT_EQ(tool->FFileName, "");
  // A folder that does not exist: the failure reaches the caller and leaves no file behind.
  newTool()->FHTML = true;
  // The folder's name also has a letter outside ASCII.
  tool->FFileName = (folder / "chybí" / "Soupis.htm").string();
  EXPECT_THROW(tool->DoIt(), ENelpa);
  // The missing folder is not created on the way to the error.
  EXPECT_FALSE(std::filesystem::exists(folder / "chybí"));
}

TEST_F(ParcelListTest, WrongAndVanishingLayersDoNotBreakTheRun) {
  // Layers of the wrong class for their role, and one unchanged tool for comparison.
  struct Case {
    const char* what;
    std::function<void(TSoupisParcel*)> change;
  } const cases[] = {
      {"areas as forest lines", [&](TSoupisParcel* t) { t->SetDETLines(arePar); }},
      {"a model as parcel lines", [&](TSoupisParcel* t) { t->SetPARLines(forest); }},
      {"lines as stand areas",
       [&](TSoupisParcel* t) {
         t->FAutoValidSKP = true;
         t->SetDETAreas(linDet);
       }},
      {"a stand without lines", [&](TSoupisParcel*) {}},
  };
  for (const Case& c : cases) {
    ui.Clear();
    newTool()->FFileName = (folder / "x.xlsx").string();
    c.change(tool);
    tool->DoIt();
    SCOPED_TRACE(c.what);
    // The run may finish or refuse with one message; what counts is that it comes back and does
    // not pile up messages.
    EXPECT_LE(ui.Shown.size(), 1u);
  }
  // The finders without a quad tree, and with nil.
  newTool();
  Tgis_PorostniSkupina* psk = nullptr;
  bool castP = true;
  double difP = 1;
  TOwnerEntity* found = tool->FindForestUnits(parcel(600001, 1, 0), psk, nullptr, castP, difP);
  EXPECT_EQ(found->Count(), 0);
  DestroyElement(found);
  // All four calls are made before the loop begins. The last one asks for a real stand and is
  // empty for want of the tree.
  for (TOwnerEntity* e : {tool->FindForestUnits(nullptr, psk, nullptr, castP, difP),
                          tool->FindForestUnitsForKultury(nullptr, 0, 10, true),
                          tool->FindParcely(nullptr), tool->FindParcely(g5->Get_Porost())}) {
    EXPECT_EQ(e->Count(), 0);
    DestroyElement(e);
  }
  // The forest lines freed after the quad tree was built: the tree keeps the copies it made.
  tool->PrepareQTree();
  // The layer itself stays, emptied; just its lines are destroyed.
  linDet->FreeAll();
  EXPECT_EQ(divisionOf(parcel(600001, 2, 1)), "5 A,6 B");
}

// The report made and run by a script: the file the script names is written, and a tool without
// a model says so in a message box.
TEST(ParcelListScript, ScriptNamesTheHtmlFile) {
  // There is no fixture here, so the classes and the decimal comma are set up by the test itself.
  RegisterPexSessionClasses();
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kuv_parcel_list_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The generator of the samples lies one folder above the test data.
  const std::filesystem::path tests = std::filesystem::path(KUV_TEST_DATA).parent_path();
  // The exchange samples are generated into the temporary folder; without them the script would
  // have nothing to load, so a failure ends the test here.
  ASSERT_EQ(std::system(("python3 '" + (tests / "make_vfk_samples.py").string() + "' '" +
                         folder.string() + "'")
                            .c_str()),
            0);
  // The script is a template: each @DATA@, six characters long, is replaced by the temporary
  // folder before the script is written there and run.
  std::string script =
      fileText((std::filesystem::path(KUV_TEST_DATA) / "scripts" / "parcel_list.pex").string());
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, folder.string());
  std::ofstream(folder / "parcel_list.pex", std::ios::binary) << script;
  // The protocol is the text the session leaves behind, with the script's echoes and message
  // boxes. It is added to the failures below to show what the script did.
  const std::string protocol = RunPexSession((folder / "parcel_list.pex").string());
  const std::string html = fileText((folder / "Soupis parcel.htm").string());
  // Searching backwards from position 0 can match just at the start, so this asks whether the page
  // begins with the tag.
  EXPECT_EQ(html.rfind("<html>\r\n", 0), 0u) << protocol;
  // The raw bytes are searched here, not decoded ones: í is the single byte ED in Windows-1250.
  EXPECT_NE(html.find("Katastr: 600001 Horn\xED Lhota"), std::string::npos);
  // The file name as the script gave it, and Error 0 (the session writes the folder as $DIR).
  EXPECT_NE(protocol.find("echo Text=$DIR/Soupis parcel.htm Count=0"), std::string::npos)
      << protocol;
  EXPECT_NE(protocol.find("box: Model parcel neni definován nebo neobsahuje katastry!"),
            std::string::npos)
      << protocol;
  std::filesystem::remove_all(folder);
}

// --- The lists by compartment, by parcel group and of land-use changes --------------------------

struct TStandRect {
  int32_t compartment;
  const char* dilec;
  // The group's name, also the key under which ownForest stores the group.
  const char* name;
  // The rectangle in village metres, first corner and opposite corner, as villageRectangle takes
  // them.
  double x0, y0, x1, y1;
};

// The other layouts, checked through the file they write. A test makes a tool, sets its flags, may
// replace the village's forest by one of its own, and calls run once to get the workbook back as
// openpyxl sees it.
class ParcelListVariantsTest : public ParcelListTest {
protected:
  // A forest of its own over the village: the stand groups (stand "1" each) and the lines of
  // their borders, each segment once; the tool lists it.
  void ownForest(const std::vector<TStandRect>& rects,
                 const std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>>&
                     segments) {
    // The forest is separate from that of the village, so 5 A and 6 B do not take part. newTool
    // has to be called before this, since the tool is given the new forest at the end, and calling
    // it afterwards would bring the village's forest back.
    plan = new Tgis_ForestModel;
    data->AddElement(plan);
    planLines = new TPolyLineCollection;
    data->AddElement(planLines);
    for (const TStandRect& r : rects) {
      Tgis_PorostniSkupina* group = plan->CreateSkupina(1, 1, r.compartment, r.dilec, "1", r.name);
      group->AddGeometry(villageRectangle(r.x0, r.y0, r.x1, r.y1));
      // A later group of the same name replaces the earlier one in this map, though both stay in
      // the forest. Names must differ where a test wants to use property.
      groups[r.name] = group;
    }
    plan->UpdateAllUnits();
    // Each segment becomes a feature of its own in the layer.
    for (const auto& [a, b] : segments) planLines->AddAndUpdateRect(villageLine({a, b}));
    tool->SetForestModel(plan);
    tool->SetDETLines(planLines);
  }
  void property(const char* group, const char* name, const char* value) {
    // at throws for a name that ownForest did not store, which ends the test instead of adding an
    // empty entry.
    Tgis_PorostniSkupina* g = groups.at(group);
    if (g->GetNoProperties()) g->SetProperties(new TDynamicProperties);
    g->SetPropertyStringByName(name, value);
  }
  // Runs the tool and reads its workbook back.
  TReadBook run(const char* file) {
    tool->FFileName = (folder / file).string();
    tool->DoIt();
    EXPECT_TRUE(ui.Shown.empty()) << ui.Texts().front();
    // The record is cleared in SetUp alone, so a second run in the same test would fail here.
    EXPECT_EQ(gOpened, std::vector<std::string>{tool->FFileName});
    return readBook(python, tool->FFileName);
  }
  void SetUp() override {
    ParcelListTest::SetUp();
    // Looked up for each test; the tests skip themselves through NEED_READER when it stays empty.
    python = workbookReaderPython();
  }
  // Compares "value|bold" texts of the sheet's cells; numbers within 1e-6 (the areas are
  // rounded to single-precision multiples of 0.0001), an empty text for a cell left empty.
  void expectCells(const TReadBook& book, const std::string& sheet,
                   const std::map<std::string, std::string>& expected) {
    // A text counts as a number just when strtod uses all of it: 0.96 does, 5 A and an empty text
    // do not.
    auto number = [](const std::string& text, double& value) {
      char* end = nullptr;
      value = std::strtod(text.c_str(), &end);
      return !text.empty() && end && *end == 0;
    };
    for (const auto& [cell, want] : expected) {
      auto it = book.cells.find(sheet + "!" + cell);
      const std::string got = it == book.cells.end() ? std::string() : it->second;
      // The flag follows the last bar, so a bar inside the value does no harm. A missing cell
      // gives two empty texts and is compared as text.
      const std::string gotValue = got.substr(0, got.rfind('|'));
      const std::string wantValue = want.substr(0, want.rfind('|'));
      double a = 0, b = 0;
      // Two numbers may differ by the small rounding error, so 0.039999998989515 passes for 0.04,
      // but the bold flags must still be equal. Everything else has to match exactly.
      if (number(gotValue, a) && number(wantValue, b)) {
        EXPECT_NEAR(a, b, 1e-6) << sheet << "!" << cell;
        EXPECT_EQ(got.substr(got.rfind('|')), want.substr(want.rfind('|'))) << sheet << "!" << cell;
      } else {
        EXPECT_EQ(got, want) << sheet << "!" << cell;
      }
    }
  }

  // The interpreter that can read workbooks, or empty.
  std::string python;
  Tgis_ForestModel* plan = nullptr;
  TPolyLineCollection* planLines = nullptr;
  // The groups of the own forest by name, for property.
  std::map<std::string, Tgis_PorostniSkupina*> groups;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and so has
// to be expanded in the test body itself.
#define NEED_READER()                                                                              \
  if (python.empty()) GTEST_SKIP() << "no Python with openpyxl"

// The list turned round: one row for each piece that a parcel shares with a stand, with the
// registered area, the area of the piece and a flag for a parcel that lies wholly in the stand.
TEST_F(ParcelListVariantsTest, ByCompartmentListsEveryPieceOfAParcelInAStand) {
  NEED_READER();
  newTool()->FByPAR = false;
  // 0.001 ha is 10 square metres, well below the smallest expected piece, the enclave with its
  // 0.04 ha.
  tool->FTolerance = 0.001;
  TReadBook book = run("oddeleni.xlsx");
  ASSERT_EQ(book.sheets, std::vector<std::string>{"Soupis parcel"});
  // A cell missing from the map reads as an empty text, which the loops below use to find the end
  // of the rows.
  auto at = [&](const std::string& cell) { return book.cells["Soupis parcel!" + cell]; };
  const char* headings[] = {"ODDĚLENÍ", "DÍLEC",  "POROST", nullptr,  "KATASTR", "NAZEV KU",
                            "PARCIS",   "PARPOD", "PARVYM", "PLOCHA", "Cela"};
  // D has no heading because the stand group is not asked for; the next test switches it on.
  for (int c = 0; c < 11; ++c) {
    const std::string cell = std::string(1, char('A' + c)) + "1";
    EXPECT_EQ(at(cell), headings[c] ? std::string(headings[c]) + "|0" : std::string()) << cell;
  }
  // Each row: stand, area code, parcel, subdivision, registered area, piece, whole.
  std::vector<std::string> rows;
  for (int r = 2; !at("A" + std::to_string(r)).empty(); ++r) {
    std::string row;
    // D is left out of the row text. The bold flag is cut from each value.
    for (char c : std::string("ABCEFGHIJK")) {
      std::string value = at(std::string(1, c) + std::to_string(r));
      value = value.substr(0, value.rfind('|'));
      // The area of the piece carries the single-precision rounding, so it is brought back to four
      // places before it is compared as text.
      if (c == 'J') {
        char fixed[32];
        std::snprintf(fixed, sizeof fixed, "%.4f", std::stod(value));
        value = fixed;
      }
      row += (row.empty() ? "" : " ") + value;
    }
    rows.push_back(row);
  }
  // Stand 5 A 1 first; ties of the numbers stay in the order the pieces were found.
  std::sort(rows.begin(), rows.begin() + 6);
  std::sort(rows.begin() + 6, rows.end());
  // The pieces follow from the rectangles: parcel 2/1 gives 50 by 50 m, 0.25 ha, to each stand,
  // and parcel 1 of the second area gives 100 by 20 m, 0.2 ha. Parcel 1 of the first has 0.96 ha,
  // the hectare less the enclave.
  const std::vector<std::string> expected = {
      "5 A 1 600001 Horní Lhota 1 0 0.96 0.9600 1", "5 A 1 600001 Horní Lhota 2 1 0.5 0.2500 0",
      "5 A 1 600001 Horní Lhota 2 2 0.5 0.2500 0",
      "5 A 1 600001 Horní Lhota 5 0 0.04 0.0400 1", // the enclave wholly in the stand
      "5 A 1 600002 Dolní Lhota 1 0 1 0.2000 0",    "5 A 1 600002 Dolní Lhota 2 0 1 0.1000 0",
      "6 B 1 600001 Horní Lhota 2 1 0.5 0.2500 0",  "6 B 1 600001 Horní Lhota 2 2 0.5 0.2500 0",
      "6 B 1 600001 Horní Lhota 3 0 1.1 0.5000 0",  "6 B 1 600002 Dolní Lhota 2 0 1 0.1000 0"};
  EXPECT_EQ(rows, expected);
}

TEST_F(ParcelListVariantsTest, ByCompartmentNamesTheStandGroupAndSkipsSmallPiecesAndCompartments) {
  NEED_READER();
  newTool()->FByPAR = false;
  tool->FByPSK = true;
  // Compartments with a lower number are left out, which removes all rows of 5 A.
  tool->FMinODD = 6;
  // The limit lies between the pieces of 6 B: 0.25 and 0.5 ha stay, the 0.1 ha from the second
  // area goes.
  tool->FTolerance = 0.15;
  tool->FDynamicProps = "DREVINA";
  if (g6->GetNoProperties()) g6->SetProperties(new TDynamicProperties);
  g6->SetPropertyStringByName("DREVINA", "smrk");
  // The leading zeros would be lost in a number; the sheet holds the name with an apostrophe in
  // front.
  g6->SetName("007");
  TReadBook book = run("skupiny.xlsx");
  auto at = [&](const std::string& cell) { return book.cells["Soupis parcel!" + cell]; };
  EXPECT_EQ(at("D1"), "SKUPINA|0");
  EXPECT_EQ(at("L1"), "DREVINA|0");
  // Compartment 5 is below MinODD; the pieces of 0.1 ha are below the tolerance.
  std::vector<std::string> rows;
  for (int r = 2; !at("A" + std::to_string(r)).empty(); ++r)
    rows.push_back(at("A" + std::to_string(r)) + " " + at("D" + std::to_string(r)) + " " +
                   at("G" + std::to_string(r)) + "/" + at("H" + std::to_string(r)) + " " +
                   at("L" + std::to_string(r)));
  // The texts keep the bold flag behind each value, which is 0 throughout.
  const std::vector<std::string> expected = {
      "6|0 '007|0 2|0/1|0 smrk|0", "6|0 '007|0 2|0/2|0 smrk|0", "6|0 '007|0 3|0/0|0 smrk|0"};
  EXPECT_EQ(rows, expected);
}

// Seven compartments side by side over parcel 1 of the first area (x 0 to 100).
std::vector<TStandRect> sevenStrips() {
  std::vector<TStandRect> strips;
  static const char* names[] = {"1", "1", "1", "1", "1", "1", "1"};
  // Strip k reaches from 100k/7 to 100(k+1)/7, about 14.29 m wide, and from y -20 to 120. The
  // compartments run from 11 to 17.
  for (int k = 0; k < 7; ++k)
    strips.push_back({11 + k, "A", names[k], 100.0 * k / 7, -20, 100.0 * (k + 1) / 7, 120});
  return strips;
}

std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> sevenStripLines() {
  std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> lines;
  // Seven strips have eight upright borders, hence the loop to 7 inclusive, while the cross lines
  // stop one step earlier: 8 + 14 = 22 segments. The positions are computed by the same expression
  // as in sevenStrips, so the end points agree exactly with the corners of the areas.
  for (int k = 0; k <= 7; ++k) {
    const double x = 100.0 * k / 7;
    lines.push_back({{x, -20}, {x, 120}});
    if (k < 7) {
      const double next = 100.0 * (k + 1) / 7;
      lines.push_back({{x, -20}, {next, -20}});
      lines.push_back({{x, 120}, {next, 120}});
    }
  }
  return lines;
}

// The list by parcel group with its three endings: a group with forest and its totals, a group
// whose parcels meet no forest, and the parcels of group 0 gathered under their own heading.
TEST_F(ParcelListVariantsTest, ByGroupWritesGroupsTotalsAndTheSmallParcels) {
  NEED_READER();
  // The tool has to exist before ownForest, which hands it the forest and the lines.
  newTool()->FBySKP = true;
  ownForest(sevenStrips(), sevenStripLines());
  Tgis_Katastr* k1 = model->GetKatastrCislo(600001);
  Tgis_SkupinaParcel* two = k1->CreateSkupinaParcelCislo(2);
  Tgis_SkupinaParcel* zero = k1->CreateSkupinaParcelCislo(0);
  parcel(600001, 3, 0)->SetSkupinaParcel(two);
  parcel(600001, -5, 0)->SetSkupinaParcel(zero);
  // The totals below depend on this move, so it is confirmed first.
  ASSERT_EQ(parcel(600001, 3, 0)->GetSkupinaParcel(), two);
  FirstPart(parcel(600001, -5, 0))->FKATPAR_KOD = 4;
  k1->GetSkupinaParcelCislo(1)->FKATPAR_KOD = 7;
  TReadBook book = run("skp.xlsx");
  auto at = [&](const std::string& cell) { return book.cells["Soupis parcel!" + cell]; };
  EXPECT_EQ(at("A1"), "Katastr: 600001 Horní Lhota|1");
  const char* headings[] = {"SK.PARC.",  "ČÁST",   "PARCELA", "PODL.",   "VÝMĚRA",
                            "ZAOK.VÝM.", "PLOCHA", nullptr,   "KÓD LHP", "JED.ROZ.LESA"};
  for (int c = 0; c < 10; ++c) {
    const std::string cell = std::string(1, char('A' + c)) + "2";
    EXPECT_EQ(at(cell), headings[c] ? std::string(headings[c]) + "|0" : std::string()) << cell;
  }
  // The 1.4 ha in G is the whole area of the seven strips, 100 by 140 m, and not the 0.96 ha that
  // parcel 1 covers. The sums in row 10 add the zeros of group 2 to the figures of group 1.
  const std::map<std::string, std::string> expected = {
      // Group 1: parcel 1 under seven compartments (five, then two on the next row); 2/1 and
      // 2/2 have no forest. The one parcel row takes the group's totals on its last row.
      {"A4", "1|0"},
      {"C4", "1|0"},
      {"E4", "0.96|0"},
      {"I4", "7|0"},
      {"J4", "11 A,12 A,13 A,14 A,15 A|0"},
      {"J5", "16 A,17 A|0"},
      {"E5", "0.96|0"},
      {"F5", "0.96|0"},
      {"G5", "1.4|1"},
      // Group 2: parcel 3 lies outside the forest.
      {"A7", "2 ERROR: buď malá plocha nebo lin kresba!|1"},
      {"E8", "0|0"},
      {"F8", "0|0"},
      {"G8", "0|1"},
      {"A10", "SOUČET:|0"},
      {"E10", "0.96|0"},
      {"F10", "0.96|0"},
      {"G10", "1.4|0"},
      {"A12", "SOUČET UŽITÝCH PLOCH A VÝMĚR:|0"},
      {"F12", "1.4|1"},
      {"A14", "Parcely s výměrou pod 0,0050 ha:|0"},
      {"C15", "5|0"},
      {"E15", "0.04|0"},
      {"I15", "4|0"},
      {"A18", "Katastr: 600002 Dolní Lhota|1"}};
  expectCells(book, "Soupis parcel", expected);
  // Neither the second row of parcel 1's division nor the row after a group repeats the name or
  // the parcel.
  for (const char* empty : {"A5", "C5", "A6", "E6", "A8", "C14", "A16", "A17"})
    EXPECT_EQ(at(empty), "") << empty;
  // The style text is rotation, centring and number format: the registered area has four places,
  // the rounded one two.
  EXPECT_EQ(book.styles["Soupis parcel!E4"], "0|0|0.0000");
  EXPECT_EQ(book.styles["Soupis parcel!F5"], "0|0|0.00");
  // The group without rows is told in red.
  EXPECT_EQ(book.colours["Soupis parcel!A7"], "FFFF0000");
  EXPECT_EQ(book.colours["Soupis parcel!A4"], "");
  // The second area: parcel 1 is covered on 0.2 of its 1 ha, which gives its registered share.
  expectCells(book, "Soupis parcel", {{"B21", "čp.|0"}, {"E21", "0.2|0"}});
}

TEST_F(ParcelListVariantsTest, ByGroupNamesNumberedStandGroupsBelowTheirSubCompartments) {
  NEED_READER();
  newTool()->FBySKP = true;
  // The names are what puts the brackets into column J: 101 and 250 are both within the range
  // given below. G9 is the area of both stands together, 170 by 140 m and 100 by 140 m, that is
  // 2.38 + 1.4 = 3.78 ha.
  g5->SetName("101");
  g6->SetName("250");
  TReadBook book = run("cisla.xlsx");
  // -5 lies in 5 A only, 2/1 in both; the stand groups numbered 100 to 1000 follow in brackets.
  expectCells(book, "Soupis parcel",
              {{"C4", "5|0"},
               {"J4", "5 A(101)|0"},
               {"C6", "2|0"},
               {"D6", "1|0"},
               {"J6", "5 A(101),6 B(250)|0"},
               {"G9", "3.78|1"}});
}

TEST_F(ParcelListVariantsTest, ByGroupWithTheGroupDivisionWrapsItsLines) {
  NEED_READER();
  newTool()->FBySKP = true;
  // The division is written once for the whole group, not on each parcel's row.
  tool->FPRLBySKP = true;
  ownForest(sevenStrips(), sevenStripLines());
  TReadBook book = run("skp_prl.xlsx");
  // The enclave -5 and parcel 1 take a row each (no division text there); the group row
  // follows with the group's division in J, on one line of 40 characters.
  expectCells(book, "Soupis parcel",
              {{"C4", "5|0"},
               {"E4", "0.04|0"},
               {"J4", ""},
               {"C5", "1|0"},
               {"E5", "0.96|0"},
               {"J5", ""},
               {"C6", ""},
               {"E6", "1|0"},
               {"G6", "1.4|1"},
               {"J6", "11 A, 12 A, 13 A, 14 A, 15 A, 16 A, 17 A|0"},
               {"J7", ""},
               {"A8", "SOUČET:|0"}});
  // The expected text is exactly as long: seven names of four characters and six separators of two
  // make 40. It fills the line without being broken, and so J7 stays empty.
  EXPECT_EQ(tool->FMaxPRLRowChars, 40);
}

TEST_F(ParcelListVariantsTest, ByGroupForMunicipalitiesOrdersGroupsByTheirComments) {
  NEED_READER();
  newTool()->FBySKP = true;
  tool->FObce = true;
  tool->FSKPComment = true;
  Tgis_Katastr* k1 = model->GetKatastrCislo(600001);
  Tgis_SkupinaParcel* g1 = k1->GetSkupinaParcelCislo(1);
  Tgis_SkupinaParcel* two = k1->CreateSkupinaParcelCislo(2);
  parcel(600001, 3, 0)->SetSkupinaParcel(two);
  // As plain texts 12/3 would come before 5. The expected order shows that the comments are
  // compared by their numbers.
  g1->FComment = "12/3";
  two->FComment = "5";
  TReadBook book = run("obce.xlsx");
  const std::string sheet = "Soupis parcel";
  // The mark in column B follows the parcel's own flag, so the test does not depend on which of
  // the two the samples use.
  auto kind = [&](int32_t number, int32_t sub) {
    return std::string(parcel(600001, number, sub)->FPK ? "PK" : "KN") + "|0";
  };
  // Group "5" (parcel 3) comes before "12/3"; each group's label stands on its first row, and a
  // group of one parcel row writes its totals there.
  expectCells(book, sheet, {{"B2", "KN/PK|0"},   {"G2", "JED.ROZ.LESA|0"},
                            {"I2", ""},          {"J2", ""},
                            {"A4", "5|0"},       {"B4", kind(3, 0)},
                            {"C4", "3|0"},       {"I4", ""},
                            {"J4", "6 B|0"},     {"A5", ""},
                            {"A6", "12/3|0"},    {"C6", "5|0"},
                            {"B6", kind(-5, 0)}, {"C7", "1|0"},
                            {"C8", "2|0"},       {"D8", "1|0"},
                            {"B8", kind(2, 1)},  {"C9", "2|0"},
                            {"D9", "2|0"},       {"E10", "2|0"},
                            {"F10", "2|0"},      {"A12", "SOUČET:|0"},
                            {"A13", ""},         {"A14", "Katastr: 600002 Dolní Lhota|1"}});
  // The format @ marks the cell as text, so a label such as 12/3 is not taken for a date when the
  // workbook is edited.
  EXPECT_EQ(book.styles[sheet + "!A4"], "0|0|@");
  // The last character of a cell's text is its bold flag, so both sums of the area are bold.
  EXPECT_EQ(book.cells[sheet + "!E12"].back(), '1');
  EXPECT_EQ(book.cells[sheet + "!F12"].back(), '1');
  EXPECT_EQ(book.cells[sheet + "!G12"], "");
}

// Three sheets compare the registered land kind of the parcels with the stand groups on them. The
// forest is laid out so that each sheet gets rows for its own reason, and so that a proposed kind
// can be traced back to one group.
TEST_F(ParcelListVariantsTest, LandUseSheetsProposeKindsByTheForestOnTheParcels) {
  NEED_READER();
  newTool()->FKultury = true;
  tool->FFilterSKP = true;
  // The filter lets through group 1 of both areas. The list is given to the tool, which holds it.
  auto* valid = new TOwnerEntity;
  valid->AddElement(model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1));
  valid->AddElement(model->GetKatastrCislo(600002)->GetSkupinaParcelCislo(1));
  tool->SetValidSKP(valid);
  // The six rectangles fill x -20 to 320 and y -20 to 120 without gaps or overlaps. The names
  // double as the group numbers that the sheets sort by, and they are unique, so property can
  // address each group.
  ownForest({{5, "A", "12", -20, -20, 100, 120},
             {6, "B", "15", 100, 50, 150, 120},
             {10, "F", "20", 150, 50, 200, 120},
             {7, "C", "512", 100, -20, 200, 50},
             {8, "D", "612", 200, -20, 250, 120},
             {9, "E", "950", 250, -20, 320, 120}},
            {{{-20, -20}, {100, -20}},
             {{100, -20}, {200, -20}},
             {{200, -20}, {250, -20}},
             {{250, -20}, {320, -20}},
             {{-20, 120}, {100, 120}},
             {{100, 120}, {150, 120}},
             {{150, 120}, {200, 120}},
             {{200, 120}, {250, 120}},
             {{250, 120}, {320, 120}},
             {{-20, -20}, {-20, 120}},
             {{100, -20}, {100, 50}},
             {{100, 50}, {100, 120}},
             {{150, 50}, {150, 120}},
             {{100, 50}, {200, 50}},
             {{200, -20}, {200, 50}},
             {{200, 50}, {200, 120}},
             {{250, -20}, {250, 120}},
             {{320, -20}, {320, 120}}});
  // Written in lower case on purpose: the proposed kind below must be the same as for capitals.
  property("512", "DRUH_BZL", "vp");
  property("512", "Poznamka", "louka");
  property("612", "DRUH_BZL", "ST");
  property("950", "DRUH_BZL", "xx");
  parcel(600001, 2, 1)->FKultura = 10; // land kind 10 under stand group 512
  // With kind 2 under the low numbers 15 and 20, this parcel belongs to the sheet of changes to
  // kind 10.
  parcel(600001, 2, 2)->FKultura = 2;
  parcel(600001, 3, 0)->FPUPFL = true;
  for (Tgis_Parcela* p : {parcel(600001, 1, 0), parcel(600001, 2, 1), parcel(600001, 2, 2),
                          parcel(600001, -5, 0), parcel(600002, 2, 0)})
    p->FPUPFL = false;
  // The kind comes from the samples and not from this test; the second row of the sheet of changes
  // from kind 10 depends on it.
  ASSERT_EQ(parcel(600001, 3, 0)->FKultura, 10);
  TReadBook book = run("kultury.xlsx");
  const std::vector<std::string> sheets = {"Ostatní pozemky", "Převod do kultury 10",
                                           "Převod z kultury 10"};
  // The names must agree first, since the checks below address the sheets by their place in this
  // list.
  ASSERT_EQ(book.sheets, sheets);
  auto at = [&](const std::string& sheet, const std::string& cell) {
    return book.cells[sheet + "!" + cell];
  };
  const char* headings[] = {"KÓD KATASTRU", "KATASTRÁLNÍ ÚZEMÍ", "PARCELA",        "PODLOMENÍ",
                            "ČÁST",         "VÝMĚRA / PLOCHA",   "KULTURA DLE KN", "NÁVRH KULTURY",
                            "JED.ROZ.LESA"};
  for (const std::string& sheet : sheets) {
    // The title in B1 repeats the sheet's name, except on the first sheet, where it is longer.
    EXPECT_EQ(at(sheet, "B1"),
              (sheet == "Ostatní pozemky" ? "Nesoulad PUPFL - ostatní pozemky" : sheet) + "|1");
    for (int c = 0; c < 9; ++c) {
      const std::string cell = std::string(1, char('A' + c)) + "2";
      EXPECT_EQ(at(sheet, cell).substr(0, at(sheet, cell).rfind('|')), headings[c]) << cell;
      // The first four characters are the rotation and the centring, 90 degrees and centred; the
      // number format behind them is not compared.
      EXPECT_EQ(book.styles[sheet + "!" + cell].substr(0, 4), "90|1") << sheet << " " << cell;
    }
  }
  // The heading of the areas: its first six characters bold, on every sheet.
  EXPECT_EQ(book.runs, std::vector<std::string>(1, "*VÝMĚRA| / PLOCHA"));
  EXPECT_EQ(at(sheets[2], "J2"), "JINÝ POZEMEK|0");
  EXPECT_EQ(at(sheets[0], "J2"), "OSTATNÍ POZEMEK|0");
  // The sheet of changes to kind 10 ends with column I, so it has neither the group number nor the
  // note.
  EXPECT_EQ(at(sheets[1], "J2"), "");
  for (int s : {0, 2}) EXPECT_EQ(at(sheets[s], "K2"), "POZNÁMKA|0");

  // From land kind 10: 2/1 wholly under 512 (VP written in lower case: 11, registered area in
  // bold), parcel 3 half under 612 (ST: 13); parcel 1 and 600002/1 hold no group of 500 to 899.
  const std::string from = sheets[2];
  // The area in F depends on the cover: parcel 2/1 lies wholly under 512 and shows its registered
  // 0.5 in bold, while parcel 3 shows the piece under 612, 50 by 100 m, in plain type and with the
  // part mark in E.
  const std::map<std::string, std::string> fromRows = {
      {"A3", "600001|0"}, {"B3", "Horní Lhota|0"}, {"C3", "2|0"},   {"D3", "1|0"},
      {"F3", "0.5|1"},    {"G3", "10|0"},          {"H3", "11|0"},  {"I3", "7 C|0"},
      {"J3", "512|0"},    {"K3", "louka|0"},       {"C4", "3|0"},   {"E4", "č.|0"},
      {"F4", "0.5|0"},    {"H4", "13|0"},          {"I4", "8 D|0"}, {"J4", "612|0"},
      {"A5", ""}};
  expectCells(book, from, fromRows);
  EXPECT_EQ(book.styles[from + "!F3"], "0|0|0.0000");
  // The columns fit their values below the title: "Horní Lhota" in B, "0.5000" in F.
  const TWorksheetData& fromSheet = tool->GetWorkbook()->Sheets.at(2);
  // One more than the longest value: eleven characters give 12, and the six of the formatted area
  // give 7. The longer title in B1 does not widen the column.
  EXPECT_EQ(fromSheet.ColumnWidths.at(1), 12);
  EXPECT_EQ(fromSheet.ColumnWidths.at(5), 7);
  EXPECT_EQ(book.styles[from + "!H3"], "0|1|General");

  // To land kind 10: the enclave -5 under 12, and 2/2 under two compartments on two rows;
  // 600002/2 lies only under 512 and is not listed.
  const std::string to = sheets[1];
  // The enclave and parcel 2/2 are wholly covered, so both areas are the registered ones in bold.
  // The second compartment of 2/2 takes a row of its own, in which the parcel is not repeated.
  const std::map<std::string, std::string> toRows = {
      {"C3", "-5|0"},  {"F3", "0.04|1"}, {"H3", "10|0"},  {"I3", "5 A|0"},
      {"C4", "2|0"},   {"D4", "2|0"},    {"F4", "0.5|1"}, {"H4", "10|0"},
      {"I4", "6 B|0"}, {"I5", "10 F|0"}, {"C5", ""},      {"A6", ""}};
  expectCells(book, to, toRows);

  // The parcels marked PUPFL: parcel 3 under 950, whose kind xx gives 14.
  const std::string other = sheets[0];
  // Parcel 3 appears on this sheet a second time because of its eastern part, from x = 250 on. The
  // group there has no note, so K stays empty.
  const std::map<std::string, std::string> otherRows = {
      {"C3", "3|0"},   {"E3", "č.|0"}, {"H3", "14|0"}, {"I3", "9 E|0"},
      {"J3", "950|0"}, {"K3", ""},     {"A4", ""}};
  expectCells(book, other, otherRows);
}

} // namespace
} // namespace kuv
