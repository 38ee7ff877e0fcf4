// The Excel writer and reader: ranges addressed by their corners, the file the writer leaves,
// read by an outside reader (openpyxl) and by our reader, and a reader facing a bad file.
#include "exchange/nelpa_excel.h"

#include "app/tools/pex_session.h"
#include "model/loading_scope.h"
#include "platform/exceptions.h"
#include "platform/regional_settings.h"
#include "platform/tests/test_folder.h"
#include "platform/workbook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kuv {
namespace {

// A writer is created, filled through its properties and destroyed, and the workbook it then
// leaves on disk is read back and compared. Some tests drive the tools by script in a headless
// session and compare its protocol, others call the classes directly. The cells addressed depend
// on the corner properties set last, so the order of assignments matters throughout. The writer
// saves when it is destroyed, which is why the tests delete it before they look at the file. The
// reader must leave its file as it was, even after a value has been assigned.
class NelpaExcelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterPexSessionClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    folder = test::MakeTestFolder("kuv_excel_");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The protocol of a script run headless from the test's folder (scripts are
  // read in the ANSI code page, so these keep to ASCII).
  std::string runScript(const std::string& name, const std::string& text) {
    const auto file = folder / (name + ".pex");
    std::ofstream(file, std::ios::binary) << text;
    // (The result lines of the last statement are not what the tests look at.)
    std::string protocol = RunPexSession(file.string());
    // Everything from the first result line on is cut off, so that a test can compare the protocol
    // exactly. Without such a line the whole text is returned.
    const size_t result = protocol.find("result: ");
    return result == std::string::npos ? protocol : protocol.substr(0, result);
  }

  // The workbook the writer left, read by our reader.
  TWorkbookData readBack(const std::filesystem::path& file) {
    TWorkbookData book;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded
    // and the book is still returned. Callers check the number of sheets or use a checked access
    // before going on.
    EXPECT_TRUE(ReadWorkbookFile(file.string(), book, error)) << error;
    return book;
  }

  std::filesystem::path folder;
};

// A Python with openpyxl, or an empty text.
std::string excelOraclePython() {
  // Tries the system interpreter first and then whichever one is on the search path. The exit
  // status of the import decides, and the output of the attempt is thrown away.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import openpyxl' > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// What the outside reader prints of a file.
std::string runOracle(const std::string& python, const std::filesystem::path& script,
                      const std::filesystem::path& file) {
  // The quotes keep paths with blanks in one piece for the shell. Only standard output is
  // captured, so a script that fails shows up as missing text in the comparison.
  const std::string command = python + " '" + script.string() + "' '" + file.string() + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST_F(NelpaExcelTest, ScriptFillsACellAndBoldsARowThatOtherReadersSee) {
  const auto file = folder / "vysledek.xlsx";
  // The corners first address C5 for the value and then A1:D1 for the bold face. Assigning XL to
  // ElementToFree destroys the writer, and with that the file is saved.
  const std::string protocol = runScript("fill", R"(ACTIVEELEMENT = WORLD.ObjectModel
CREATEELEMENT(TNelpa_ExcelWriter, XL)
XL.FileName = ')" + file.string() + R"('
XL.ColA = 'C'
XL.RowA = '5'
XL.RangeValue = 'Zlutoucky kun'
XL.ColA = 'A'
XL.RowA = '1'
XL.ColB = 'D'
XL.RowB = '1'
XL.RangeFontBold = 'TRUE'
TEchoTool(XL.WorkSheetName)
ElementToFree = XL
)");
  // The exact comparison also proves that no other message or box appeared while the script ran.
  EXPECT_EQ(protocol, "msg 8: echo Text=List1 Count=0 Input=Object model\n");
  ASSERT_TRUE(std::filesystem::exists(file));

  // Our reader, through the reader tool.
  const std::string read = runScript("read", R"(ACTIVEELEMENT = WORLD.ObjectModel
CREATEELEMENT(TNelpa_ExcelReader, R)
R.FileName = ')" + file.string() + R"('
R.ColA = 'C'
R.RowA = '5'
TEchoTool(R.RangeValue)
TEchoTool(R.RangeFontBold)
R.ColA = 'D'
R.RowA = '1'
TEchoTool(R.RangeFontBold)
R.ColA = 'E'
TEchoTool(R.RangeFontBold)
TEchoTool(R.Error)
ElementToFree = R
)");
  // The answers belong, in order, to the value of C5, its bold state, D1, E1 and the error code.
  // D1 is the last bold cell and E1 the first one beyond the range.
  EXPECT_EQ(read, "msg 8: echo Text=Zlutoucky kun Count=0 Input=Object model\n"
                  "msg 8: echo Text=False Count=0 Input=Object model\n"
                  "msg 8: echo Text=True Count=0 Input=Object model\n"
                  "msg 8: echo Text=False Count=0 Input=Object model\n"
                  "msg 8: echo Text=0 Count=0 Input=Object model\n");

  // The outside reader.
  const std::string python = excelOraclePython();
  // Skipping leaves the test at once, so it stands after the checks with our own reader, which run
  // on every machine.
  if (python.empty()) GTEST_SKIP() << "openpyxl is not installed (scripts/setup installs it)";
  const auto oracle = folder / "oracle.py";
  std::ofstream(oracle) << R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print(sheet.title)
for name in ("C5", "A1", "B1", "D1", "E1", "C4", "C6"):
    cell = sheet[name]
    print(name, repr(cell.value), bool(cell.font.b))
)";
  // A1 to D1 carry a format without a value, hence None with True. E1, C4 and C6 lie next to the
  // written cells and show that nothing spilled over.
  EXPECT_EQ(runOracle(python, oracle, file), "List1\n"
                                             "C5 'Zlutoucky kun' False\n"
                                             "A1 None True\n"
                                             "B1 None True\n"
                                             "D1 None True\n"
                                             "E1 None False\n"
                                             "C4 None False\n"
                                             "C6 None False\n");
}

TEST_F(NelpaExcelTest, RangesFollowTheirCorners) {
  auto* xl = new TNelpa_ExcelWriter;
  ASSERT_EQ(xl->GetError(), 0);
  // ColA and RowA set both corners; ColB and RowB only the second.
  xl->SetPropertyStringByName("ColB", "F");
  xl->SetPropertyStringByName("ColA", "B");
  xl->SetPropertyStringByName("RowA", "2");
  // Setting ColA to B has overwritten the F given to ColB before. A script must therefore set the
  // second corner after the first.
  EXPECT_EQ(xl->GetPropertyStringByName("ColB"), "B");
  EXPECT_EQ(xl->GetPropertyStringByName("RowB"), "2");
  // Only B2 is addressed here. The decimal comma of the regional settings turns the text into the
  // number 12.5.
  xl->SetPropertyStringByName("RangeValue", "12,5");
  // Moves only the second corner, so the range grows to B2:C3 and the formats that follow reach
  // all four cells.
  xl->SetPropertyStringByName("RowB", "3");
  xl->SetPropertyStringByName("ColB", "C");
  xl->SetPropertyStringByName("RangeFontSize", "14");
  xl->SetPropertyStringByName("RangeHorizontalAlignment", "center");
  // This value is read back from the file below as a rotation of 90.
  xl->SetPropertyStringByName("RangeOrientation", "-4171");
  xl->SetPropertyStringByName("ColA", "C");
  xl->SetPropertyStringByName("RowA", "3");
  xl->SetPropertyStringByName("RangeValue", "text");
  // The alignment left does not undo the centring: C3 is still centred in the saved file, and the
  // property reads as an empty text.
  xl->SetPropertyStringByName("RangeHorizontalAlignment", "left");
  EXPECT_EQ(xl->GetPropertyStringByName("RangeHorizontalAlignment"), "");
  EXPECT_EQ(xl->GetRangeFloat(), 0) << "a text reads as 0";
  EXPECT_EQ(xl->GetRangeFontSize(), 14);
  xl->SetPropertyStringByName("ColA", "B");
  xl->SetPropertyStringByName("RowA", "2");
  EXPECT_EQ(xl->GetRangeFloat(), 12.5);
  EXPECT_EQ(xl->GetRangeValue(), "12,5");
  xl->SetRangeNumberFormat("0.00");
  EXPECT_EQ(xl->GetRangeNumberFormat(), "0.00");
  const auto file = folder / "rozsahy.xlsx";
  xl->SetFileName(file.string());
  delete xl;

  TWorkbookData book = readBack(file);
  ASSERT_EQ(book.Sheets.size(), 1u);
  const TWorksheetData& s = book.Sheets[0];
  // Rows and columns count from 0 here, so {1, 2} is row 2, column C.
  const struct {
    int32_t row, column;
    TWorkbookValueKind kind;
    double fontSize;
    bool centered;
    int32_t rotation;
  } cells[] = {
      {1, 1, TWorkbookValueKind::Number, 14, true, 90}, // B2
      {1, 2, TWorkbookValueKind::Empty, 14, true, 90},  // C2
      {2, 1, TWorkbookValueKind::Empty, 14, true, 90},  // B3
      {2, 2, TWorkbookValueKind::Text, 14, true, 90},   // C3
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(ColumnLetters(c.column) + std::to_string(c.row + 1));
    const TWorkbookCell* cell = s.Find(c.row, c.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Kind, c.kind);
    EXPECT_EQ(cell->FontSize, c.fontSize);
    EXPECT_EQ(cell->Centered, c.centered);
    EXPECT_EQ(cell->Rotation, c.rotation);
  }
  EXPECT_EQ(s.Find(1, 1)->Number, 12.5);
  EXPECT_EQ(s.Find(1, 1)->NumberFormat, "0.00");
  EXPECT_EQ(s.Find(2, 2)->Text, "text");
  // Four cells are exactly the range B2:C3, so neither the getters nor the corner changes created
  // others.
  EXPECT_EQ(s.Cells.size(), 4u);
}

TEST_F(NelpaExcelTest, BadRangesAndSheetNamesRaiseAndChangeNothing) {
  auto* xl = new TNelpa_ExcelWriter;
  // XFD and 1048576 are the last column and row of a sheet, so XFE lies one column too far. The
  // whole sheet has valid corners but would be 16384 times 1048576 cells, about 17 billion, and is
  // refused for its size.
  const struct {
    const char* what;
    const char* colA;
    const char* rowA;
    const char* colB;
    const char* rowB;
  } ranges[] = {
      {"no column", "", "1", "", "1"},
      {"row 0", "A", "0", "A", "0"},
      {"column past the sheet", "XFE", "1", "XFE", "1"},
      {"digits as column", "1", "1", "1", "1"},
      {"whole sheet", "A", "1", "XFD", "1048576"},
  };
  // Assigning a bad corner does not raise by itself; the exception comes when the range is written
  // to. Reading a number from such a range gives 0 and does not throw.
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.what);
    xl->SetPropertyStringByName("ColA", r.colA);
    xl->SetPropertyStringByName("RowA", r.rowA);
    xl->SetPropertyStringByName("ColB", r.colB);
    xl->SetPropertyStringByName("RowB", r.rowB);
    EXPECT_THROW(xl->SetRangeValue("x"), ENelpa);
    EXPECT_THROW(xl->SetRangeFontBold(true), ENelpa);
    EXPECT_EQ(xl->GetRangeFloat(), 0);
  }
  xl->SetPropertyStringByName("ColA", "A");
  xl->SetPropertyStringByName("RowA", "1");
  EXPECT_THROW(xl->SetRangeOrientation("91"), ENelpa);
  EXPECT_THROW(xl->SetRangeOrientation("nahoru"), ENelpa);
  EXPECT_THROW(xl->SetRangeFontSize(0), ENelpa);
  // A new sheet comes in front and becomes the current one; names stay unique.
  xl->SetNewWorkSheetName("Druhý");
  EXPECT_EQ(xl->GetWorkSheetName(), "Druhý");
  // The corners set above are kept when the sheet changes, so the text goes to A1 of the new
  // sheet.
  xl->SetRangeValue("na druhém");
  // Names are compared without regard to case, so list1 collides with List1. The sheet is added
  // before its name is refused, which makes it the third one and the current one.
  EXPECT_THROW(xl->SetNewWorkSheetName("list1"), ENelpa);
  EXPECT_EQ(xl->GetWorkSheetName(), "List3") << "the added sheet keeps its own name";
  EXPECT_THROW(xl->SetWorkSheetName("DRUHÝ"), ENelpa);
  EXPECT_THROW(xl->SetWorkSheetName("a/b"), ENelpa);
  // Renames the current sheet, List3, so the file holds Třetí, Druhý and List1, with the newest in
  // front.
  xl->SetWorkSheetName("Třetí");
  const auto file = folder / "listy.xlsx";
  xl->SetFileName(file.string());
  delete xl;
  TWorkbookData book = readBack(file);
  ASSERT_EQ(book.Sheets.size(), 3u);
  EXPECT_EQ(book.Sheets[0].Name, "Třetí");
  EXPECT_EQ(book.Sheets[1].Name, "Druhý");
  EXPECT_EQ(book.Sheets[2].Name, "List1");
  ASSERT_NE(book.Sheets[1].Find(0, 0), nullptr);
  EXPECT_EQ(book.Sheets[1].Find(0, 0)->Text, "na druhém");
  EXPECT_TRUE(book.Sheets[0].Cells.empty());
}

TEST_F(NelpaExcelTest, AutofitWidensColumnsToTheirLongestText) {
  auto* xl = new TNelpa_ExcelWriter;
  xl->SetPropertyStringByName("ColA", "A");
  xl->SetPropertyStringByName("RowA", "1");
  xl->SetRangeValue("krátký");
  xl->SetPropertyStringByName("RowA", "2");
  xl->SetRangeValue("mnohem delší text buňky");
  xl->SetPropertyStringByName("ColA", "B");
  xl->SetRangeValue("b");
  // The range A1:C2 covers two filled columns and the empty column C.
  xl->SetPropertyStringByName("ColA", "A");
  xl->SetPropertyStringByName("RowA", "1");
  xl->SetPropertyStringByName("ColB", "C");
  xl->SetPropertyStringByName("RowB", "2");
  xl->SetPropertyStringByName("RangeColumnsAutofit", "TRUE");
  const auto file = folder / "sirky.xlsx";
  xl->SetFileName(file.string());
  delete xl;
  TWorkbookData book = readBack(file);
  const auto& widths = book.Sheets.at(0).ColumnWidths;
  ASSERT_TRUE(widths.count(0) && widths.count(1));
  // The longest text in column A has 23 characters, so the width must be larger than that. The
  // single letter in column B stays below 3.
  EXPECT_GT(widths.at(0), 23);
  EXPECT_LT(widths.at(1), 3);
  EXPECT_FALSE(widths.count(2)) << "an empty column keeps its width";
}

TEST_F(NelpaExcelTest, WriterWritesOnlyWhatAScriptChanged) {
  const auto file = folder / "nic.xlsx";
  auto* untouched = new TNelpa_ExcelWriter;
  // Naming a file does not count as a change of the workbook, so deleting the writer leaves
  // nothing on disk.
  untouched->SetFileName(file.string());
  delete untouched;
  EXPECT_FALSE(std::filesystem::exists(file));
  {
    // A writer loaded from a stored file only keeps its values.
    TLoadScope loading;
    // Within the loading scope these assignments only restore stored values and do not mark the
    // workbook as changed. Without that, merely loading a script and freeing it would write a
    // file.
    auto* loaded = new TNelpa_ExcelWriter;
    loaded->SetPropertyStringByName("FileName", file.string());
    loaded->SetPropertyStringByName("RangeValue", "x");
    loaded->SetPropertyStringByName("RangeFontBold", "TRUE");
    loaded->SetPropertyStringByName("NewWorkSheetName", "Nový");
    delete loaded;
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(NelpaExcelTest, ReaderOfABadFileReportsItAndReadsNothing) {
  const auto file = folder / "poskozeny.xlsx";
  // The content begins with the signature of a zip file, so a look at the first bytes alone would
  // accept it. The reader has to notice that no container follows.
  std::ofstream(file, std::ios::binary) << "PK\x03\x04 not really a workbook";
  const std::string protocol = runScript("bad", R"(ACTIVEELEMENT = WORLD.ObjectModel
CREATEELEMENT(TNelpa_ExcelReader, R)
R.FileName = ')" + file.string() + R"('
TEchoTool(R.Error)
R.RangeValue = 'x'
ElementToFree = R
)");
  // The session's protocol shows the test's folder as $DIR, which keeps the expected text
  // independent of the temporary path.
  EXPECT_NE(protocol.find("msg 8: $DIR/poskozeny.xlsx: not a zip container"), std::string::npos)
      << protocol;
  EXPECT_NE(protocol.find("box: Nepodařilo se navázat spojení s EXCELem !(1)"), std::string::npos)
      << protocol;
  EXPECT_NE(protocol.find("echo Text=1 Count"), std::string::npos) << protocol;
  // The script also assigned a value and freed the reader, and neither may touch the damaged file.
  EXPECT_EQ(test::FileBytes(file), "PK\x03\x04 not really a workbook");
}

TEST_F(NelpaExcelTest, ReaderNeverWritesItsFileBack) {
  const auto file = folder / "puvodni.xlsx";
  TWorkbookData book;
  book.Sheets.resize(1);
  book.Sheets[0].Name = "Data";
  book.Sheets[0].At(0, 0).Kind = TWorkbookValueKind::Number;
  book.Sheets[0].At(0, 0).Number = 3;
  std::string error;
  ASSERT_TRUE(WriteWorkbookFile(book, file.string(), error)) << error;
  const std::string before = test::FileBytes(file);
  auto* reader = new TNelpa_ExcelReader;
  EXPECT_TRUE(reader->GetConnectToActualDocument());
  reader->SetFileName(file.string());
  EXPECT_EQ(reader->GetWorkSheetName(), "Data");
  // No corner has been set yet, so the range of a new reader is A1, the cell filled above.
  EXPECT_EQ(reader->GetRangeFloat(), 3);
  // Changes only the copy in memory: the next line reads the new text, while the file still has
  // its old bytes after the reader is deleted.
  reader->SetRangeValue("změna");
  EXPECT_EQ(reader->GetRangeValue(), "změna");
  delete reader;
  EXPECT_EQ(test::FileBytes(file), before);
}

} // namespace
} // namespace kuv
