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

std::vector<std::string> gOpened;
bool recordOpened(const std::string& target) {
  gOpened.push_back(target);
  return true;
}

double modelX(double x) { return cadtest::VillageX(x); }
double modelY(double y) { return cadtest::VillageY(y); }

TAreaElement* villageRectangle(double x0, double y0, double x1, double y1) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
    area->AddXY(modelX(x), modelY(y));
  return area;
}

TDiredLineElement* villageLine(std::initializer_list<std::pair<double, double>> points) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : points) line->AddXY(modelX(x), modelY(y));
  auto* feature = new TDiredLineElement;
  feature->SetGeometry(line);
  return feature;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A Python that has openpyxl, or an empty text.
std::string workbookReaderPython() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// Every filled cell as "A1|value|bold", as openpyxl reads the file.
std::vector<std::string> workbookCells(const std::string& python, const std::string& path) {
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(ws.title)\n"
      "for row in ws.iter_rows():\n"
      "    for c in row:\n"
      "        if c.value is not None:\n"
      "            print('%s|%s|%d' % (c.coordinate, c.value, 1 if c.font.b else 0))\n";
  const std::string scriptPath = path + ".py";
  std::ofstream(scriptPath) << script;
  std::vector<std::string> lines;
  const std::string command = python + " '" + scriptPath + "' '" + path + "'";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::string out;
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

class ParcelListTest : public cadtest::VillageTest {
protected:
  void SetUp() override {
    cadtest::VillageTest::SetUp();
    SetDesktopOpener(&recordOpened);
    gOpened.clear();
    linDet = new TPolyLineCollection;
    linDet->SetName("LIN_DET");
    data->AddElement(linDet);
    buildStandGroups();
  }
  void TearDown() override {
    DestroyElement(tool);
    SetDesktopOpener(nullptr);
    cadtest::VillageTest::TearDown();
  }
  // Stand group 5 A over x -20..150 and 6 B over x 150..250, both from y -20 to 120: their
  // borders cross the parcels of both cadastral areas.
  void buildStandGroups() {
    g5 = forest->CreateSkupina(1, 1, 5, "A", "1", "1");
    g5->AddGeometry(villageRectangle(-20, -20, 150, 120));
    g6 = forest->CreateSkupina(1, 1, 6, "B", "1", "1");
    g6->AddGeometry(villageRectangle(150, -20, 250, 120));
    forest->UpdateAllUnits();
    for (TDiredLineElement* line :
         {villageLine({{-20, -20}, {150, -20}}), villageLine({{150, -20}, {250, -20}}),
          villageLine({{250, -20}, {250, 120}}), villageLine({{250, 120}, {150, 120}}),
          villageLine({{150, 120}, {-20, 120}}), villageLine({{-20, 120}, {-20, -20}}),
          villageLine({{150, -20}, {150, 120}})})
      linDet->AddAndUpdateRect(line);
  }
  TSoupisParcel* newTool() {
    DestroyElement(tool);
    tool = new TSoupisParcel;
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
    TOwnerEntity* found = tool->FindForestUnits(p, psk, nullptr, cast, dif);
    std::vector<std::string> names;
    for (int i = 0; i < found->Count(); ++i)
      names.push_back(found->At(i)->GetPropertyStringByName("Oddeleni") + " " +
                      found->At(i)->GetPropertyStringByName("Dilec"));
    DestroyElement(found);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
    if (castP) *castP = cast;
    if (difP) *difP = dif;
    return text;
  }

  TPolyLineCollection* linDet = nullptr;
  Tgis_PorostniSkupina* g5 = nullptr;
  Tgis_PorostniSkupina* g6 = nullptr;
  TSoupisParcel* tool = nullptr;
};

TEST_F(ParcelListTest, OverlayFindsTheStandsOnEveryParcel) {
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
  for (const Case& c : cases) {
    Tgis_Parcela* p = parcel(c.area, c.number, c.sub);
    ASSERT_NE(p, nullptr) << c.number;
    EXPECT_EQ(divisionOf(p), c.stands) << c.area << " " << c.number << "/" << c.sub;
  }
}

TEST_F(ParcelListTest, HalfCoveredParcelKeepsItsDifference) {
  newTool()->PrepareQTree();
  Tgis_Parcela* f = parcel(600001, 3, 0);
  ASSERT_NE(f, nullptr);
  double parcelArea = 0;
  for (int i = 0; i < f->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(f->At(i))) parcelArea += part->GetPlocha();
  ASSERT_GT(parcelArea, 10500);
  bool castP = false;
  double difP = 0;
  EXPECT_EQ(divisionOf(f, &castP, &difP), "6 B");
  EXPECT_TRUE(castP);
  EXPECT_NEAR(difP, parcelArea - 5000, 0.01); // 6 B covers 50 m by 100 m of it
  // A fully covered parcel differs by nothing; a tolerance above the gap hides it.
  EXPECT_EQ(divisionOf(parcel(600001, 1, 0), &castP, &difP), "5 A");
  EXPECT_FALSE(castP);
  EXPECT_EQ(difP, 0);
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
  const int objectsBefore = world->GetObjectModel()->Count();
  Tgis_PorostniSkupina* psk = nullptr;
  bool castP = false;
  double difP = 0;
  TOwnerEntity* found = tool->FindForestUnits(parcel(600001, 3, 0), psk, nullptr, castP, difP);
  EXPECT_EQ(found->Count(), 0);
  EXPECT_EQ(psk, nullptr);
  DestroyElement(found);
  EXPECT_EQ(world->GetObjectModel()->Count(), objectsBefore);
  ASSERT_NE(tool->GetOpenLineSets(), nullptr);
  EXPECT_EQ(tool->GetOpenLineSets()->Count(), 1);
  EXPECT_EQ(tool->GetOpenLineSets()->At(0)->GetName(), "L");
}

TEST_F(ParcelListTest, HtmlTableListsEveryParcelInOrder) {
  newTool()->FHTML = true;
  tool->FFileName = (folder / "Soupis.htm").string();
  model->GetKatastrCislo(600001)->FNazev = "Horní <Lhota>";
  tool->DoIt();
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts().front();
  EXPECT_FALSE(std::filesystem::exists(tool->FFileName + ".part~"));
  const std::string bytes = fileText(tool->FFileName);
  ASSERT_FALSE(bytes.empty());
  // The file is Windows-1250 text: "č" is one byte there.
  EXPECT_NE(bytes.find("Parcela \xE8."), std::string::npos);
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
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
    const std::string plocha = FloatToStrGeneral(RoundToDigit(squareMetres / 10000, -4));
    for (const std::string& cell :
         {std::string(number), std::string(sub), std::string(vymera), plocha})
      expected.push_back("      <td>" + cell + "</td>");
    expected.push_back("    </tr>");
  };
  EXPECT_EQ(FloatToStrGeneral(RoundToDigit(0.04, -4)), "0,039999998989515");
  heading("600001 Horní &lt;Lhota&gt;");
  row("-5", "0", "0,04", 400);
  row("1", "0", "0,96", 9600);
  row("2", "1", "0,5", 5000);
  row("2", "2", "0,5", 5000);
  row("3", "0", "1,1", parcel(600001, 3, 0)->GetPlocha());
  heading("600002 Dolní Lhota");
  row("1", "0", "1", 10000);
  row("2", "0", "1", 10000);
  for (const char* line : {"  </tbody>", "</table>", "</body>", "</html>"})
    expected.push_back(line);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  EXPECT_TRUE(gOpened.empty());
}

TEST_F(ParcelListTest, WorkbookReadByAnOutsideReader) {
  newTool()->FFileName = (folder / "soupis.xlsx").string();
  tool->FDynamicProps = "KVAL_P";
  model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1)->FKVAL_P = 2;
  tool->DoIt();
  ASSERT_TRUE(ui.Shown.empty()) << ui.Texts().front();
  ASSERT_EQ(gOpened, std::vector<std::string>{tool->FFileName});
  const std::string python = workbookReaderPython();
  if (python.empty()) GTEST_SKIP() << "no Python with openpyxl";
  const std::vector<std::string> cells = workbookCells(python, tool->FFileName);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front(), "Soupis parcel");
  std::map<std::string, std::string> at;
  for (size_t i = 1; i < cells.size(); ++i) {
    const size_t bar = cells[i].find('|');
    at[cells[i].substr(0, bar)] = cells[i].substr(bar + 1);
  }
  EXPECT_EQ(at["A1"], "Katastr: 600001 Horní Lhota|1");
  const char* headings[] = {"Parcela č.", "Podlomení",        "Výměra",         "Plocha",
                            "Kvalita",    "Kategorie parcel", "Skupina parcel", nullptr,
                            "Označení",   "Poznámka",         "KVAL_P"};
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
  for (int r = 0; r < 5; ++r) {
    const std::string n = std::to_string(4 + r);
    EXPECT_EQ(at["A" + n], std::string(rows[r].a) + "|0") << n;
    EXPECT_EQ(at["B" + n], std::string(rows[r].b) + "|0") << n;
    EXPECT_EQ(at["C" + n], std::string(rows[r].c) + "|0") << n;
    EXPECT_EQ(at["E" + n], "2|0") << n; // the group's quality index
    EXPECT_EQ(at["G" + n], "1|0") << n; // the group number
    EXPECT_EQ(at["H" + n], " |0") << n;
    EXPECT_EQ(at["I" + n], std::string(rows[r].i) + "|0") << n;
    EXPECT_EQ(at["K" + n], "2|0") << n; // KVAL_P of the parcel group
  }
  EXPECT_EQ(at["B9"], "SUMA: |0");
  EXPECT_EQ(at["C9"], "=SUM(C4:C8)|1");
  EXPECT_EQ(at["D9"], "=SUM(D4:D8)|1");
  EXPECT_EQ(at["A11"], "Katastr: 600002 Dolní Lhota|1");
  EXPECT_EQ(at["I14"], "5 A|0");
  EXPECT_EQ(at["I15"], "5 A,6 B|0");
  EXPECT_EQ(at["C16"], "=SUM(C14:C15)|1");
}

TEST_F(ParcelListTest, InputChecksAndRefusedVariants) {
  auto* empty = new TPolyLineCollection;
  auto* emptyModel = new Tgis_ParcelModel;
  data->AddElement(empty);
  data->AddElement(emptyModel);
  struct Case {
    std::function<void(TSoupisParcel*)> change;
    const char* message;
  } const cases[] = {
      {[&](TSoupisParcel* t) { t->SetParcelModel(emptyModel); },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {[&](TSoupisParcel* t) { t->SetParcelModel(nullptr); },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {[&](TSoupisParcel* t) {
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
         t->FAutoValidSKP = true;
         t->SetDETAreas(arePar); // holds no stand group
       },
       "Nelze nalézt žádné validní SKP ... zkuste propojení PAR a DET!"},
      {[&](TSoupisParcel* t) { t->FBySKP = true; },
       "Soupis parcel: soupis podle skupin parcel zatím není k dispozici!"},
      {[&](TSoupisParcel* t) { t->FByPAR = false; },
       "Soupis parcel: soupis podle oddělení zatím není k dispozici!"},
      {[&](TSoupisParcel* t) { t->FKultury = true; },
       "Soupis parcel: seznam změn kultur zatím není k dispozici!"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    newTool()->FFileName = (folder / "nic.xlsx").string();
    c.change(tool);
    tool->DoIt();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(std::filesystem::exists(tool->FFileName)) << c.message;
    EXPECT_EQ(tool->GetLevelQT(), nullptr) << c.message;
  }
  EXPECT_TRUE(gOpened.empty());
}

TEST_F(ParcelListTest, ExtraColumnsGoOnPastZAndTextsStayTexts) {
  // Eighteen extra names: the last two land in AA and AB.
  std::string names;
  for (int i = 0; i < 17; ++i) names += "P" + std::to_string(i) + ",";
  names += "\"Vlastník \"\"A\"\"\"";
  newTool()->FFileName = (folder / "sloupce.xlsx").string();
  tool->FPARDynamicProps = names;
  Tgis_Parcela* a = parcel(600001, 1, 0);
  for (int i = 0; i < a->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(a->At(i))) {
      if (part->GetNoProperties()) part->SetProperties(new TDynamicProperties);
      part->SetPropertyStringByName("P16", "=1+1\"");
    }
  tool->DoIt();
  ASSERT_NE(tool->GetWorkbook(), nullptr);
  const TWorksheetData& sheet = tool->GetWorkbook()->Sheets.at(0);
  const TWorkbookCell* last = sheet.Find(1, 27); // AB2
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Text, "Vlastník \"A\"");
  const TWorkbookCell* crafted = sheet.Find(4, 26); // AA5: parcel 1's P16
  ASSERT_NE(crafted, nullptr);
  EXPECT_EQ(crafted->Kind, TWorkbookValueKind::Text);
  EXPECT_EQ(crafted->Text, "=1+1\"");
}

TEST_F(ParcelListTest, GroupsOfANumberRangeForTheLandUseLists) {
  g6->SetSkupina(" 512abc");
  newTool()->PrepareQTree();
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
    TOwnerEntity* found = tool->FindForestUnitsForKultury(b, c.min, c.max, c.bySK);
    std::vector<std::string> names;
    for (int i = 0; i < found->Count(); ++i) names.push_back(found->At(i)->GetName());
    EXPECT_EQ(names, c.nodes) << c.min << ".." << c.max;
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
  TOwnerEntity* found = tool->FindForestUnitsForKultury(b, 0, 0, true);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_FALSE(found->At(0)->StoreName()); // no name of its own
  DestroyElement(found);
}

TEST_F(ParcelListTest, ParcelsInAStand) {
  newTool()->PrepareQTree();
  Tgis_Porost* stand = g6->Get_Porost();
  ASSERT_NE(stand, nullptr);
  TOwnerEntity* found = tool->FindParcely(stand);
  std::map<std::string, double> areas;
  for (int i = 0; i < found->Count(); ++i) {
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
  DestroyElement(found);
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
  EXPECT_EQ(odds, (std::vector<std::string>{"3", "5", "6"}));

  Tgis_SkupinaParcel* group = model->GetKatastrCislo(600001)->GetSkupinaParcelCislo(1);
  g5->SetSkupinaParcel(group);
  auto* areas = new TOwnerEntity;
  data->AddElement(areas);
  for (TElement* e : {static_cast<TElement*>(g5), static_cast<TElement*>(g6),
                      static_cast<TElement*>(linDet->At(0))})
    areas->AddElement(e);
  tool->SetDETAreas(areas);
  EXPECT_TRUE(tool->FIndValidSKP());
  EXPECT_TRUE(tool->FIndValidSKP());
  ASSERT_NE(tool->GetValidSKP(), nullptr);
  EXPECT_EQ(tool->GetValidSKP()->GetName(), "Valid SKP");
  EXPECT_EQ(tool->GetValidSKP()->Count(), 1);
  EXPECT_EQ(tool->GetValidSKP()->At(0), group);
  // A list the script gives is held by the tool as well.
  auto* given = new TOwnerEntity;
  data->AddElement(given);
  tool->SetValidSKP(given);
  EXPECT_TRUE(given->IsMyOwner(tool));
  DestroyElement(tool);
  tool = nullptr;
  EXPECT_GE(data->IndexOf(given), 0);
}

TEST_F(ParcelListTest, HtmlFileNamesAndFileErrors) {
  // Without a file name the list goes to c:\Dokumenty\XML\Soupis.htm under the drive's folder.
  const std::filesystem::path drive = folder / "c";
  std::filesystem::create_directories(drive / "dokumenty" / "xml");
  ::setenv("KUV_DRIVE_C", drive.c_str(), 1);
  newTool()->FHTML = true;
  tool->DoIt();
  ::unsetenv("KUV_DRIVE_C");
  EXPECT_TRUE(std::filesystem::exists(drive / "dokumenty" / "xml" / "Soupis.htm"));
  EXPECT_EQ(tool->FFileName, "");
  // A folder that does not exist: the failure reaches the caller and leaves no file behind.
  newTool()->FHTML = true;
  tool->FFileName = (folder / "chybí" / "Soupis.htm").string();
  EXPECT_THROW(tool->DoIt(), ENelpa);
  EXPECT_FALSE(std::filesystem::exists(folder / "chybí"));
}

TEST_F(ParcelListTest, WrongAndVanishingLayersDoNotBreakTheRun) {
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
  for (TOwnerEntity* e : {tool->FindForestUnits(nullptr, psk, nullptr, castP, difP),
                          tool->FindForestUnitsForKultury(nullptr, 0, 10, true),
                          tool->FindParcely(nullptr), tool->FindParcely(g5->Get_Porost())}) {
    EXPECT_EQ(e->Count(), 0);
    DestroyElement(e);
  }
  // The forest lines freed after the quad tree was built: the tree keeps the copies it made.
  tool->PrepareQTree();
  linDet->FreeAll();
  EXPECT_EQ(divisionOf(parcel(600001, 2, 1)), "5 A,6 B");
}

// The report made and run by a script: the file the script names is written, and a tool without
// a model says so in a message box.
TEST(ParcelListScript, ScriptNamesTheHtmlFile) {
  RegisterPexSessionClasses();
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kuv_parcel_list_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path tests = std::filesystem::path(KUV_TEST_DATA).parent_path();
  ASSERT_EQ(std::system(("python3 '" + (tests / "make_vfk_samples.py").string() + "' '" +
                         folder.string() + "'")
                            .c_str()),
            0);
  std::string script =
      fileText((std::filesystem::path(KUV_TEST_DATA) / "scripts" / "parcel_list.pex").string());
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, folder.string());
  std::ofstream(folder / "parcel_list.pex", std::ios::binary) << script;
  const std::string protocol = RunPexSession((folder / "parcel_list.pex").string());
  const std::string html = fileText((folder / "Soupis parcel.htm").string());
  EXPECT_EQ(html.rfind("<html>\r\n", 0), 0u) << protocol;
  EXPECT_NE(html.find("Katastr: 600001 Horn\xED Lhota"), std::string::npos);
  // The file name as the script gave it, and Error 0 (the session writes the folder as $DIR).
  EXPECT_NE(protocol.find("echo Text=$DIR/Soupis parcel.htm Count=0"), std::string::npos)
      << protocol;
  EXPECT_NE(protocol.find("box: Model parcel neni definován nebo neobsahuje katastry!"),
            std::string::npos)
      << protocol;
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kuv
