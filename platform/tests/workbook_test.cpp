// Workbooks written to .xlsx and read back, and the reader facing damaged and hostile files.
#include "platform/workbook.h"

#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using TWorkbookParts = std::vector<std::pair<std::string, std::string>>;

// A zip container of the given parts, written with minizip's writer.
std::string workbookZip(const std::filesystem::path& file, const TWorkbookParts& parts) {
  // Creating truncates a file that is there already, so a loop may write one name again and again.
  zipFile zip = zipOpen64(file.string().c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, text] : parts) {
    zip_fileinfo info{};
    // The function returns a value, and gtest's ASSERT macros work only in void functions, hence
    // EXPECT.
    EXPECT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_BEST_COMPRESSION, 1),
              ZIP_OK);
    zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the zip's directory at the end of the file, so the bytes may be read only after
  // this.
  zipClose(zip, nullptr);
  return test::FileBytes(file);
}

// A part of a zip container as minizip's reader unpacks it; empty when missing.
std::string zipPart(const std::string& file, const char* name) {
  // Gives an empty text also when the file does not open as a zip, so callers tell a missing part
  // from a found one only by the content.
  std::string text;
  unzFile zip = unzOpen64(file.c_str());
  if (!zip) return text;
  // The 1 makes the search for the part's name case-sensitive.
  if (unzLocateFile(zip, name, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[4096];
    // A count of 0 is the end and a negative one an error; both end the loop, and the text keeps
    // what was unpacked until then.
    for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return text;
}

// The sheet is found in steps: r:id "rId1" here matches the Id in kWorkbookRels, whose Target,
// taken relative to xl/, names the part that oneSheet adds. Change one of the three and the others
// have to follow.
const char* const kWorkbookXml =
    R"(<?xml version="1.0"?><workbook xmlns:r="urn:r"><sheets>)"
    R"(<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const kWorkbookRels = R"(<Relationships><Relationship Id="rId1" Type="urn:worksheet" )"
                                  R"(Target="worksheets/sheet1.xml"/></Relationships>)";

// The parts of a one-sheet workbook whose sheet is `sheet`.
TWorkbookParts oneSheet(const std::string& sheet) {
  // Has neither shared texts nor styles, so a sheet given here must do without them, unless the
  // missing table is what the test is about.
  return {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kWorkbookRels},
          {"xl/worksheets/sheet1.xml", sheet}};
}

TEST(Workbook, CellNamesAndColumnLetters) {
  // Rows and columns count from 0. Letters are digits of base 26 without a zero: AA is 26 + 1 =
  // 27, so column 26; XFD is 24*676 + 6*26 + 4 = 16384, so column 16383 and the last one allowed.
  // XFE and row 1048577 lie just past the sheet.
  const struct {
    const char* name;
    bool ok;
    int32_t row, column;
  } cases[] = {
      {"A1", true, 0, 0},
      {"c5", true, 4, 2},
      {"Z10", true, 9, 25},
      {"AA1", true, 0, 26},
      {"XFD1048576", true, 1048575, 16383},
      {"XFE1", false, 0, 0},
      {"A1048577", false, 0, 0},
      {"A0", false, 0, 0},
      {"1A", false, 0, 0},
      {"A", false, 0, 0},
      {"", false, 0, 0},
      {"A1B", false, 0, 0},
      {"A-1", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t row = -1, column = -1;
    ASSERT_EQ(ParseCellName(c.name, row, column), c.ok);
    // Row and column are compared only for names that parse; what a refused name leaves in them is
    // not checked.
    if (!c.ok) continue;
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    // Letters come back in upper case, so "c5" would return as "C5" and is left out.
    if (std::string(c.name) != "c5") {
      EXPECT_EQ(ColumnLetters(column) + std::to_string(row + 1), c.name);
    }
  }
}

TEST(Workbook, WrittenFileReadsBackWithValuesFontsAndFormats) {
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  TWorkbookData book;
  book.Sheets.resize(2);
  book.Sheets[0].Name = "Přehled";
  book.Sheets[1].Name = "List2";
  TWorksheetData& sheet = book.Sheets[0];
  sheet.At(4, 2).Kind = TWorkbookValueKind::Text;
  sheet.At(4, 2).Text = "Žluťoučký kůň";
  // These cells have a look but no value; they must be written all the same and come back with the
  // kind Empty.
  for (int32_t column = 0; column < 4; ++column) sheet.At(0, column).Bold = true;
  TWorkbookCell& number = sheet.At(1, 1);
  number.Kind = TWorkbookValueKind::Number;
  number.Number = -12.25;
  number.NumberFormat = "0.00";
  number.Underline = true;
  number.FontSize = 14;
  number.Centered = true;
  sheet.At(2, 0).Rotation = -45;
  // Stacked text is a special value of Rotation and has to survive as itself, next to a real
  // negative angle.
  sheet.At(2, 1).Rotation = kWorkbookStackedText;
  sheet.ColumnWidths[3] = 20.5;
  const std::string file = (folder / "kniha.xlsx").string();
  std::string error;
  ASSERT_TRUE(WriteWorkbookFile(book, file, error)) << error;
  // The writer's temporary file may not be left behind after a success.
  EXPECT_FALSE(std::filesystem::exists(file + ".part~"));

  TWorkbookData read;
  ASSERT_TRUE(ReadWorkbookFile(file, read, error)) << error;
  ASSERT_EQ(read.Sheets.size(), 2u);
  EXPECT_EQ(read.Sheets[0].Name, "Přehled");
  EXPECT_EQ(read.Sheets[1].Name, "List2");
  const TWorksheetData& back = read.Sheets[0];
  ASSERT_NE(back.Find(4, 2), nullptr);
  EXPECT_EQ(back.Find(4, 2)->Text, "Žluťoučký kůň");
  // Bold was set in row 0 only, so a look must not spread to cells that did not ask for it.
  EXPECT_FALSE(back.Find(4, 2)->Bold);
  for (int32_t column = 0; column < 4; ++column) {
    ASSERT_NE(back.Find(0, column), nullptr);
    EXPECT_TRUE(back.Find(0, column)->Bold);
    EXPECT_EQ(back.Find(0, column)->Kind, TWorkbookValueKind::Empty);
  }
  // Column 4 was never set; reading makes up no cell for it.
  EXPECT_EQ(back.Find(0, 4), nullptr);
  const TWorkbookCell* n = back.Find(1, 1);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Kind, TWorkbookValueKind::Number);
  EXPECT_EQ(n->Number, -12.25);
  EXPECT_EQ(n->NumberFormat, "0.00");
  EXPECT_TRUE(n->Underline);
  EXPECT_EQ(n->FontSize, 14);
  EXPECT_TRUE(n->Centered);
  ASSERT_NE(back.Find(2, 0), nullptr);
  EXPECT_EQ(back.Find(2, 0)->Rotation, -45);
  EXPECT_EQ(back.Find(2, 1)->Rotation, kWorkbookStackedText);
  ASSERT_TRUE(back.ColumnWidths.count(3));
  // A width needs to come back only to within one unit, while values, sizes and angles must be
  // exact.
  EXPECT_NEAR(back.ColumnWidths.at(3), 20.5, 1);
}

// A heading whose first word is bold (two runs of one shared text) and a red text keep their
// looks; the runs are what the file holds, not a bold cell. Counting characters, not bytes, the
// bold run ends after the sixth letter of a Czech word; a count past the text makes it all bold.
TEST(Workbook, BoldStartAndFontColourReadBack) {
  const auto folder = test::MakeTestFolder("kuv_workbook_runs_");
  TWorkbookData book;
  book.Sheets.resize(1);
  book.Sheets[0].Name = "Kultury";
  TWorksheetData& sheet = book.Sheets[0];
  // VÝMĚRA has six letters but eight bytes, so a count in bytes would cut the bold run short. ČÁST
  // has four letters against a count of 40, and PARCELA asks for no bold start.
  const struct {
    int32_t row, boldChars;
    const char* text;
  } texts[] = {{0, 6, "VÝMĚRA / PLOCHA"}, {1, 40, "ČÁST"}, {2, 0, "PARCELA"}};
  for (const auto& t : texts) {
    TWorkbookCell& cell = sheet.At(t.row, 0);
    cell.Kind = TWorkbookValueKind::Text;
    cell.Text = t.text;
    cell.BoldChars = t.boldChars;
    cell.Rotation = 90;
  }
  TWorkbookCell& red = sheet.At(3, 0);
  red.Kind = TWorkbookValueKind::Text;
  red.Text = "5 ERROR";
  red.Bold = true;
  red.FontColor = 0xFF0000;
  const std::string file = (folder / "runs.xlsx").string();
  std::string error;
  ASSERT_TRUE(WriteWorkbookFile(book, file, error)) << error;

  TWorkbookData read;
  ASSERT_TRUE(ReadWorkbookFile(file, read, error)) << error;
  const TWorksheetData& back = read.Sheets[0];
  const TWorkbookCell* heading = back.Find(0, 0);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->Text, "VÝMĚRA / PLOCHA");
  // The bold start belongs to the text, so the cell itself must not come back bold; otherwise the
  // plain rest would turn bold as well.
  EXPECT_FALSE(heading->Bold);
  EXPECT_EQ(heading->BoldChars, 6);
  EXPECT_EQ(heading->Rotation, 90) << "the cell keeps its own look";
  ASSERT_NE(back.Find(1, 0), nullptr);
  // The count of 40 comes back as 0, neither as 40 nor cut to the four letters.
  EXPECT_EQ(back.Find(1, 0)->BoldChars, 0) << "a one-run text is plain";
  EXPECT_EQ(back.Find(2, 0)->BoldChars, 0);
  ASSERT_NE(back.Find(3, 0), nullptr);
  EXPECT_TRUE(back.Find(3, 0)->Bold);
  EXPECT_EQ(back.Find(3, 0)->FontColor, 0xFF0000);
  // -1 marks a cell without a font colour of its own.
  EXPECT_EQ(back.Find(2, 0)->FontColor, -1);

  // The file itself: the heading is one shared text of a bold run and a plain one.
  const std::string strings = zipPart(file, "xl/sharedStrings.xml");
  // Later searches start at this position, so they match only what follows the opening of the bold
  // run.
  const size_t run = strings.find("<r><rPr><b/>");
  ASSERT_NE(run, std::string::npos) << strings;
  EXPECT_NE(strings.find("VÝMĚRA</t></r><r>", run), std::string::npos) << strings;
  // Begins at the ">" because the text tag may carry attributes; the blank before the slash
  // belongs to the plain run and must not be lost.
  EXPECT_NE(strings.find("> / PLOCHA</t></r>", run), std::string::npos) << strings;
}

TEST(Workbook, FormulaCellsAreWrittenWithTheirResult) {
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  TWorkbookData book;
  book.Sheets.resize(1);
  book.Sheets[0].Name = "List1";
  TWorksheetData& sheet = book.Sheets[0];
  for (int32_t row = 0; row < 2; ++row) {
    sheet.At(row, 0).Kind = TWorkbookValueKind::Number;
    // Rows 0 and 1 hold 2 and 3, so the result of 5 set below fits the formula.
    sheet.At(row, 0).Number = row + 2;
  }
  TWorkbookCell& sum = sheet.At(2, 0);
  sum.Kind = TWorkbookValueKind::Formula;
  sum.Text = "=SUM(A1:A2)";
  // The caller supplies the result together with the formula, and the file has to carry it, so
  // that a reader that calculates nothing still finds a number.
  sum.Number = 5;
  sum.Bold = true;
  const std::string file = (folder / "vzorec.xlsx").string();
  std::string error;
  ASSERT_TRUE(WriteWorkbookFile(book, file, error)) << error;
  TWorkbookData read;
  ASSERT_TRUE(ReadWorkbookFile(file, read, error)) << error;
  const TWorkbookCell* back = read.Sheets.at(0).Find(2, 0);
  ASSERT_NE(back, nullptr);
  // Only the result and the look are checked, not the kind or the formula text the cell comes back
  // with.
  EXPECT_EQ(back->Number, 5);
  EXPECT_TRUE(back->Bold);
}

TEST(Workbook, FailedWriteKeepsThePreviousFile) {
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  const auto file = folder / "kniha.xlsx";
  { std::ofstream(file, std::ios::binary) << "previous"; }
  TWorkbookData book;
  book.Sheets.resize(1);
  book.Sheets[0].Name = "List1";
  book.Sheets[0].At(0, 0).Kind = TWorkbookValueKind::Text;
  // An .xlsx cell holds at most 32767 characters, so the write has to fail although the path is
  // fine.
  book.Sheets[0].At(0, 0).Text = std::string(40000, 'x'); // longer than a cell holds
  std::string error;
  EXPECT_FALSE(WriteWorkbookFile(book, file.string(), error));
  EXPECT_NE(error.find("kniha.xlsx"), std::string::npos) << error;
  // The message must name the cell as well as the file, so that the user can find the text that is
  // too long.
  EXPECT_NE(error.find("A1"), std::string::npos) << error;
  // After the failure the old content is untouched and no temporary file remains.
  EXPECT_EQ(test::FileBytes(file), "previous");
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".part~"));
}

TEST(Workbook, CellsWithoutNamesInlineTextsAndFormulaResults) {
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  const std::string bytes = workbookZip(
      folder / "a.xlsx",
      oneSheet(R"(<worksheet><sheetData><row r="2"><c><v>7</v></c><c t="inlineStr"><is>)"
               R"(<r><t>ab</t></r><r><t>&amp;c</t></r><rPh><t>x</t></rPh></is></c></row>)"
               R"(<row><c t="str"><f>A2&amp;B2</f><v>7ab</v></c><c t="b"><v>1</v></c></row>)"
               R"(</sheetData></worksheet>)"));
  TWorkbookData book;
  std::string error;
  ASSERT_TRUE(ReadWorkbookBytes(bytes, book, error)) << error;
  ASSERT_EQ(book.Sheets.size(), 1u);
  const TWorksheetData& s = book.Sheets[0];
  // Row r="2" is index 1, and its cells without names count on from column 0. The next row has no
  // number and follows as index 2.
  ASSERT_NE(s.Find(1, 0), nullptr);
  EXPECT_EQ(s.Find(1, 0)->Number, 7);
  ASSERT_NE(s.Find(1, 1), nullptr);
  // The runs "ab" and "&c" are joined and the entity is decoded, while the phonetic text in rPh is
  // left out.
  EXPECT_EQ(s.Find(1, 1)->Text, "ab&c");
  ASSERT_NE(s.Find(2, 0), nullptr);
  // For a formula with a text result the cell takes the stored result, not the formula.
  EXPECT_EQ(s.Find(2, 0)->Text, "7ab");
  ASSERT_NE(s.Find(2, 1), nullptr);
  // A boolean cell reads as the number 1.
  EXPECT_EQ(s.Find(2, 1)->Number, 1);
}

TEST(Workbook, DamagedAndHostileFilesGiveClearErrors) {
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  const std::string cell =
      R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)";
  // Also supplies the truncated case: a zip keeps its directory at the end, so half a file is no
  // longer recognised as a zip.
  const std::string good = workbookZip(folder / "good.xlsx", oneSheet(cell));
  std::string nested = "<worksheet>";
  // None of the hundred elements is closed, and the error must be about the depth, so the reader
  // has to stop before it reaches the end of the text.
  for (int i = 0; i < 100; ++i) nested += "<x>";
  // Each case breaks one thing and expects the message to say which part, cell or value it was.
  // The entity case would expand to just 80 letters: the declaration itself is refused, whatever
  // its size.
  const struct {
    const char* what;
    std::string bytes;
    const char* expected; // a piece of the error
  } cases[] = {
      {"empty file", "", "not a zip"},
      {"garbage", "PK\x03\x04garbage and more garbage", "not a zip"},
      {"truncated", good.substr(0, good.size() / 2), "not a zip"},
      {"no workbook part", workbookZip(folder / "b.xlsx", {{"x.txt", "x"}}),
       "xl/workbook.xml: the part is missing"},
      {"sheet part missing",
       workbookZip(folder / "c.xlsx", {{"xl/workbook.xml", kWorkbookXml},
                                       {"xl/_rels/workbook.xml.rels", kWorkbookRels}}),
       "xl/worksheets/sheet1.xml: the part is missing"},
      {"entity expansion",
       workbookZip(
           folder / "d.xlsx",
           oneSheet(R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">)"
                    R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]><worksheet>&b;</worksheet>)")),
       "document type declaration"},
      {"broken XML", workbookZip(folder / "e.xlsx", oneSheet("<worksheet><sheetData>")),
       "xl/worksheets/sheet1.xml, line 1"},
      {"deep nesting", workbookZip(folder / "f.xlsx", oneSheet(nested)), "nested deeper"},
      {"cell outside the sheet",
       workbookZip(
           folder / "g.xlsx",
           oneSheet(
               R"(<worksheet><sheetData><row><c r="A2000000"/></row></sheetData></worksheet>)")),
       "A2000000"},
      {"shared text that is not there",
       workbookZip(
           folder / "h.xlsx",
           oneSheet(
               R"(<worksheet><sheetData><row><c r="A1" t="s"><v>5</v></c></row></sheetData></worksheet>)")),
       "shared text 5"},
      {"number that is no number",
       workbookZip(
           folder / "i.xlsx",
           oneSheet(
               R"(<worksheet><sheetData><row><c r="A1"><v>1x</v></c></row></sheetData></worksheet>)")),
       "not a number: 1x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TWorkbookData book;
    // A sheet put in beforehand shows that a failed read leaves the caller's workbook as it was.
    book.Sheets.resize(1);
    book.Sheets[0].Name = "kept";
    std::string error;
    EXPECT_FALSE(ReadWorkbookBytes(c.bytes, book, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    ASSERT_EQ(book.Sheets.size(), 1u);
    EXPECT_EQ(book.Sheets[0].Name, "kept");
  }
}

// A workbook of `sheets` sheets whose every sheet holds the cells `cells`,
// with the given shared texts and styles parts (none when empty).
TWorkbookParts workbookOf(int sheets, const std::string& cells, const std::string& sharedStrings,
                          const std::string& styles) {
  // Sheet i is tied together by its number: name S1, relationship rId1 and part worksheets/s1.xml.
  // The relationship targets have to match the part names added in the same round.
  std::string workbook = R"(<workbook xmlns:r="urn:r"><sheets>)";
  std::string rels = "<Relationships>";
  TWorkbookParts parts;
  for (int i = 1; i <= sheets; ++i) {
    const std::string n = std::to_string(i);
    workbook += R"(<sheet name="S)" + n + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
    rels += R"(<Relationship Id="rId)" + n + R"(" Type="urn:worksheet" Target="worksheets/s)" + n +
            R"(.xml"/>)";
    parts.emplace_back("xl/worksheets/s" + n + ".xml",
                       "<worksheet><sheetData><row>" + cells + "</row></sheetData></worksheet>");
  }
  parts.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  // An empty text leaves the part out altogether, which differs from adding an empty part.
  if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
  if (!styles.empty()) parts.emplace_back("xl/styles.xml", styles);
  return parts;
}

TEST(Workbook, TextsCopiedIntoCellsAndStylesStayWithinTheLimit) {
  // A 64 kB text packs into a few hundred bytes; every cell or style that
  // names it would hold a copy of its own, so that a small file could ask
  // for gigabytes. Here the limit is lowered to 1 MB: 40 copies pass it.
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  const std::string text(64u << 10, 'x');
  const std::string shared = "<sst><si><t>" + text + "</t></si></sst>";
  // Ends inside the open cellXfs element; each case adds its own xf entries and the closing tags.
  const std::string format = R"(<styleSheet><numFmts><numFmt numFmtId="200" formatCode=")" + text +
                             R"("/></numFmts><cellXfs>)";
  std::string sharedCells, styledCells, inlineCells, xfs;
  for (int i = 0; i < 40; ++i) {
    sharedCells += R"(<c t="s"><v>0</v></c>)";
    styledCells += R"(<c s="0"><v>1</v></c>)";
    // Cut to 30000 characters, below what one cell may hold; 40 of them make 1200000 bytes, still
    // over the limit of 1048576.
    inlineCells += R"(<c t="inlineStr"><is><t>)" + text.substr(0, 30000) + "</t></is></c>";
    xfs += R"(<xf numFmtId="200"/>)";
  }
  // The value `under` is the size of all copies together: 40 * 65536 = 2621440 bytes. For the
  // styled cells it is 41 copies, as the style holds one besides the 40 cells. Reading at exactly
  // this limit has to succeed, so only going past it is an error.
  const struct {
    const char* what;
    TWorkbookParts parts;
    size_t under; // the limit under which the file reads
  } cases[] = {
      {"one sheet, 40 cells naming the shared text", workbookOf(1, sharedCells, shared, ""),
       40 * text.size()},
      {"40 sheets naming it once each", workbookOf(40, R"(<c t="s"><v>0</v></c>)", shared, ""),
       40 * text.size()},
      {"40 cells of a style with a long number format",
       workbookOf(1, styledCells, "", format + R"(<xf numFmtId="200"/></cellXfs></styleSheet>)"),
       41 * text.size()},
      {"40 styles sharing the number format",
       workbookOf(1, "", "", format + xfs + "</cellXfs></styleSheet>"), 40 * text.size()},
      {"inline texts", workbookOf(1, inlineCells, "", ""), 40 * 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = workbookZip(folder / "texts.xlsx", c.parts);
    // Proves that the packed file is small, so its size gives no hint of how much text it asks
    // for.
    EXPECT_LT(bytes.size(), 40000u);
    TWorkbookReadLimits limits;
    limits.MaxTextBytes = 1u << 20;
    TWorkbookData book;
    std::string error;
    EXPECT_FALSE(ReadWorkbookBytes(bytes, book, error, limits));
    EXPECT_NE(error.find("more than 1048576 bytes, the reader's limit"), std::string::npos)
        << error;
    EXPECT_TRUE(book.Sheets.empty());
    // The same bytes are read again with only the limit raised, so the refusal above came from the
    // limit and nothing else.
    limits.MaxTextBytes = c.under;
    EXPECT_TRUE(ReadWorkbookBytes(bytes, book, error, limits)) << error;
  }
}

TEST(Workbook, SharedTextNestedInItselfIsKeptOnce) {
  // <si> inside <si> must not store the same text again at every level.
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  const std::string text(64u << 10, 'x');
  // Forty <si> elements are opened one inside the other around a single text, and 40 cells name
  // the indexes 0 to 39.
  std::string shared = "<sst>", cells;
  for (int i = 0; i < 40; ++i) {
    shared += "<si>";
    cells += R"(<c t="s"><v>)" + std::to_string(i) + "</v></c>";
  }
  shared += "<t>" + text + "</t>";
  for (int i = 0; i < 40; ++i) shared += "</si>";
  TWorkbookReadLimits limits;
  // Forty copies would need 2621440 bytes, so this limit alone makes the read fail if each level
  // stores the text.
  limits.MaxTextBytes = 1u << 20;
  TWorkbookData book;
  std::string error;
  ASSERT_TRUE(ReadWorkbookBytes(
      workbookZip(folder / "nested.xlsx", workbookOf(1, cells, shared + "</sst>", "")), book, error,
      limits))
      << error;
  ASSERT_EQ(book.Sheets.size(), 1u);
  size_t total = 0;
  for (const auto& [at, cell] : book.Sheets[0].Cells) total += cell.Text.size();
  // The sum over all cells is one copy, however the 40 indexes share it out.
  EXPECT_EQ(total, text.size());
}

TEST(Workbook, PartsThatUnpackPastTheLimitAreRefused) {
  const auto folder = test::MakeTestFolder("kuv_workbook_");
  // 4 MiB of blanks pack into a few kilobytes.
  const std::string sheet = "<worksheet>" + std::string(4u << 20, ' ') + "</worksheet>";
  const std::string bytes = workbookZip(folder / "bomb.xlsx", oneSheet(sheet));
  ASSERT_LT(bytes.size(), 100000u);
  TWorkbookReadLimits limits;
  // 1 MiB for a part against a sheet of about 4 MiB; the error has to name the sheet's part.
  limits.MaxPartBytes = 1u << 20;
  TWorkbookData book;
  std::string error;
  EXPECT_FALSE(ReadWorkbookBytes(bytes, book, error, limits));
  EXPECT_NE(error.find("xl/worksheets/sheet1.xml"), std::string::npos) << error;
  EXPECT_NE(error.find("more than"), std::string::npos) << error;
  // The part limit now lies above the sheet's size, so only the total over all parts can refuse
  // the file.
  limits.MaxPartBytes = 8u << 20;
  limits.MaxTotalBytes = 1u << 20;
  EXPECT_FALSE(ReadWorkbookBytes(bytes, book, error, limits));
  EXPECT_NE(error.find("limit"), std::string::npos) << error;
  // The default limits accept the same bytes, so nothing else in the file is at fault.
  EXPECT_TRUE(ReadWorkbookBytes(bytes, book, error)) << error;

  // More cells than allowed.
  std::string many = "<worksheet><sheetData><row>";
  for (int i = 0; i < 50; ++i) many += "<c><v>1</v></c>";
  many += "</row></sheetData></worksheet>";
  // Back to the defaults, so that the number of cells, 50 against 20, is the only limit lowered
  // here.
  limits = {};
  limits.MaxCells = 20;
  EXPECT_FALSE(
      ReadWorkbookBytes(workbookZip(folder / "many.xlsx", oneSheet(many)), book, error, limits));
  EXPECT_NE(error.find("more cells"), std::string::npos) << error;
}

} // namespace
} // namespace kuv
