// The symbols of the default root: its stroke fonts in every code page, the Czech letters of
// their texts, the point, line and area symbols and the palette that its symbols folder holds.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/test_files.h"
#include "drawing/bitmap_devices.h"
#include "drawing/interpret.h"
#include "exchange/dired_elements.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/code_pages.h"
#include "platform/graphic_objects.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/process_switches.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/default_root.h"
#include "symbology/area_symbols.h"
#include "symbology/bgi_text.h"
#include "symbology/color_palette.h"
#include "symbology/line_symbols.h"
#include "symbology/point_symbols.h"
#include "symbology/stroke_font.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/golden_picture.h"
#include "symbology/tests/recording_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// A fresh root folder holding the embedded default files, made the
// program's root, with the symbols folder of its ini file.
class DefaultRootSymbols : public ::testing::Test {
protected:
  // Pictures need the program's own application object: the later suites of
  // this program start the windows and find no other one made before.
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    root = fs::temp_directory_path() /
           ("kuv_symbols_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
    ASSERT_TRUE(WriteDefaultRoot(root.string() + "/", (root / "kuv.ini").string()));
    SetRootFolder(root.string() + "/");
    SetSymbolsFolder(iniValue("ServiceDirectory"));
    ResetColorPalette();
  }
  void TearDown() override {
    SetDefaultRootFiles(nullptr, 0);
    SetSymbolsFolder("");
    SetRootFolder("");
    ResetColorPalette();
    SetUserInterface(nullptr);
    fs::remove_all(root);
  }

  // A key of the [Options] section of the default kuv.ini.
  std::string iniValue(const std::string& key) const {
    for (const std::string& line : SplitTextLines(test::ReadTestFile(root / "kuv.ini")))
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
  }
  // The values of the lines "KEY=value" of a symbols file that follow a
  // line "[SECTION]" directly.
  std::vector<int32_t> codesAfter(const std::string& file, const std::string& section) const {
    std::vector<int32_t> codes;
    const std::vector<std::string> lines =
        SplitTextLines(test::ReadTestFile(root / "KUV" / "Symboly" / file));
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == "[" + section + "]" && lines[i + 1].rfind("KOD=", 0) == 0)
        codes.push_back(std::stoi(lines[i + 1].substr(4)));
    return codes;
  }

  THeadlessUserInterface ui;
  fs::path root;
};

TColor rgb(int red, int green, int blue) { return red | green << 8 | blue << 16; }

const TCodePage kCodePages[] = {TCodePage::cpIBM, TCodePage::cpLatin2, TCodePage::cpKamenickych,
                                TCodePage::cpWindows};

TEST_F(DefaultRootSymbols, IniNamesFoldersAndFilesThatExist) {
  EXPECT_EQ(iniValue("ServiceDirectory"), "KUV\\Symboly");
  EXPECT_EQ(iniValue("PaletteFile"), "KUV\\Symboly\\PALETA.TXT");
  for (const char* name :
       {"Fonty.txt", "Styly.txt", "linzn.txt", "Srafy.txt", "PALETA.TXT", "Znacky.CHR"})
    EXPECT_TRUE(fs::exists(root / "KUV" / "Symboly" / name)) << name;
}

// Every font type (the styles name types 6 to 10, the renderers any) opens
// in every code page a text can have, with no error box.
TEST_F(DefaultRootSymbols, EveryFontOpensInEveryCodePage) {
  TBGIFont font;
  std::set<int> styled;
  for (int i = 0; i < font.GetTextStyles()->Count(); ++i)
    styled.insert(As<TStrokeTextStyle>(font.GetTextStyles()->At(i))->Font);
  EXPECT_GE(font.GetTextStyles()->Count(), 5);
  for (int type = 1; type <= 10; ++type)
    for (TCodePage cp : kCodePages) {
      EXPECT_TRUE(font.NovyFont(static_cast<uint8_t>(type), cp))
          << FontFileName(static_cast<uint8_t>(type), cp);
      EXPECT_GT(font.GetCap(), 0) << FontFileName(static_cast<uint8_t>(type), cp);
      styled.erase(type);
    }
  EXPECT_TRUE(styled.empty()) << "a style names a font type without a file";
  EXPECT_TRUE(ui.Texts().empty()) << ui.Texts().front();
}

// The glyph of a character: its strokes, and whether any of them draws.
struct TGlyphStrokes {
  std::vector<TStrokeFontData::TStroke> strokes;
  int drawn = 0;
  int maxX = -100, maxY = -100;
};

TGlyphStrokes glyphOf(const TStrokeFontData& data, uint8_t code) {
  TGlyphStrokes g;
  int64_t pos = data.GlyphStart(code);
  TStrokeFontData::TStroke s{};
  while (data.NextStroke(pos, s)) {
    g.strokes.push_back(s);
    if (s.Draw) {
      ++g.drawn;
      g.maxX = std::max(g.maxX, s.X);
      g.maxY = std::max(g.maxY, s.Y);
    }
  }
  return g;
}

// Each Czech letter of a code page that has it is its base letter with an
// accent drawn above it (the háček of ď and ť beside the stem); in the
// Czech code pages every one of them is there.
TEST_F(DefaultRootSymbols, CzechLettersHaveTheirAccentsInEveryFontAndCodePage) {
  const std::string letters = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";
  const std::string bases = "acdeeinorstuuyzACDEEINORSTUUYZ";
  TBGIFont font;
  for (int type = 1; type <= 10; ++type)
    for (TCodePage cp : {TCodePage::cpIBM, TCodePage::cpLatin2, TCodePage::cpKamenickych}) {
      ASSERT_TRUE(font.NovyFont(static_cast<uint8_t>(type), cp));
      const std::string bytes = Utf8ToCodePage(letters, cp, '\0');
      ASSERT_EQ(bytes.size(), bases.size());
      int present = 0;
      for (size_t i = 0; i < bytes.size(); ++i) {
        const std::string where =
            FontFileName(static_cast<uint8_t>(type), cp) + " letter " + std::to_string(i);
        if (bytes[i] == '\0') continue;
        ++present;
        const TGlyphStrokes letter = glyphOf(font.Data(), static_cast<uint8_t>(bytes[i]));
        const TGlyphStrokes base = glyphOf(font.Data(), static_cast<uint8_t>(bases[i]));
        ASSERT_GT(base.drawn, 0) << where;
        // í loses the dot of i for its čárka.
        EXPECT_GT(letter.drawn, bases[i] == 'i' ? 1 : base.drawn) << where;
        const bool beside = bases[i] == 'd' || bases[i] == 't';
        if (beside) {
          EXPECT_GT(letter.maxX, base.maxX) << where;
        } else if (bases[i] != 'i') {
          EXPECT_GT(letter.maxY, base.maxY) << where;
        }
        EXPECT_GE(font.Data().AdvanceWidth(static_cast<uint8_t>(bytes[i])),
                  font.Data().AdvanceWidth(static_cast<uint8_t>(bases[i])))
            << where;
      }
      EXPECT_EQ(present, cp == TCodePage::cpIBM ? 5 + 1 : 30) << int(cp); // á é í ó ú, É
    }
}

// The symbol list names fonts that open; each symbol the Parts of the maps
// use (the parcel point 1022) and every glyph of the font paints strokes.
TEST_F(DefaultRootSymbols, PointSymbolsOfTheListPaint) {
  TDireDSymbols* symbols = TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"));
  test::TRecordingDevice device(1000, 1000);
  symbols->SetDevice(&device);
  ASSERT_NE(symbols->GetFileCode(1), nullptr);
  ASSERT_NE(symbols->GetFileCode(2), nullptr);
  for (int32_t code : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1020, 1021, 1022, 1030,
                       1031, 1032, 2022}) {
    device.Ops.clear();
    symbols->PaintSymbol(0, 0, 0, clBlack, code);
    EXPECT_GT(device.Of(test::TRecorded::Line).size(), 1u) << code;
  }
  EXPECT_TRUE(ui.Texts().empty());
  delete symbols;
}

TEST_F(DefaultRootSymbols, EveryLineSymbolParsesAndDraws) {
  const std::vector<int32_t> codes = codesAfter("linzn.txt", "LINIOVAZNACKA");
  // The borders of the forest and cadastral maps, roads and streams.
  for (int32_t named : {10592, 10602, 15640, 17350, 1002, 1003, 1005})
    EXPECT_NE(std::find(codes.begin(), codes.end(), named), codes.end()) << named;
  test::TRecordingDevice device(5000, 5000, 4000);
  TLinioveZnacky* library = TLinioveZnacky::CreateAll(SymbolFilePath("linzn.txt"));
  library->Device = &device;
  auto* line = new TPolyLineElement;
  line->AddXY(400, 400);
  line->AddXY(550, 420);
  line->AddXY(600, 560);
  for (int32_t code : codes) {
    TLiniovaZnacka* symbol = library->VratZnackuDleKodu(code);
    ASSERT_NE(symbol, nullptr) << code;
    device.Ops.clear();
    symbol->ZobrazLinii(&device, clBlack, line, false, {});
    EXPECT_GT(device.Of(test::TRecorded::Line).size(), 1u) << code;
  }
  EXPECT_TRUE(ui.Texts().empty());
  delete line;
  delete library;
}

// A white picture of width x height pixels drawn on by a device at one pixel
// a metre, centred on the picture's middle, at the symbol scale 1:5000.
struct TPictureDevice {
  TPictureDevice(int width, int height) : picture(width, height) {
    picture.Clear(clWhite);
    device.SetBitmap(&picture);
    device.GetPage()->SetColor(clWhite);
    device.GetProjection()->ChangeProjection({width / 2.0, height / 2.0},
                                             device.GetPage()->GetHRes(), device.GetPage());
    device.GetProjection()->SetVirtualScale(5000);
  }
  ~TPictureDevice() { device.SetBitmap(nullptr); }

  int painted() const {
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) count += picture.Pixel(x, y) != clWhite;
    return count;
  }

  TBitmap picture;
  TBitmapDevice device;
};

TEST_F(DefaultRootSymbols, EveryHatchParsesAndFills) {
  const std::vector<int32_t> codes = codesAfter("Srafy.txt", "PLOSNAZNACKA");
  // The hatches of stand groups by the stockings of their stand layers.
  for (int32_t named : {10002, 20002, 20052, 10025, 26026, 25081, 1000, 1003})
    EXPECT_NE(std::find(codes.begin(), codes.end(), named), codes.end()) << named;
  TPictureDevice drawing(60, 60);
  TPlosneZnacky* library = TPlosneZnacky::CreateAll(SymbolFilePath("Srafy.txt"));
  library->Device = &drawing.device;
  std::vector<std::string> listed;
  library->VratListKodu(listed);
  EXPECT_EQ(listed.size(), codes.size());
  library->PridejVsechnyZnacky();
  EXPECT_EQ(library->Count(), static_cast<int>(codes.size()));
  const int32_t square[] = {5, 5, 55, 5, 55, 55, 5, 55};
  const int32_t lengths[] = {4};
  for (int32_t code : codes) {
    TPlosnaZnacka* symbol = library->VratZnackuDleKodu(code);
    ASSERT_NE(symbol, nullptr) << code;
    symbol->FExternalColor = clRed;
    drawing.picture.Clear(clWhite);
    symbol->VyplnPlochu(&drawing.device, square, lengths, 1, 30, 30);
    const int painted = drawing.painted();
    EXPECT_GT(painted, 50) << code;
    EXPECT_LT(painted, 51 * 51 + 1) << code;
  }
  delete library;
}

TEST_F(DefaultRootSymbols, PaletteKeepsTheDefaultColoursAndAddsTheMapOnes) {
  LoadColorPalette(ExpandProgramPath(iniValue("PaletteFile")));
  EXPECT_EQ(ColorCodeToColor(0), rgb(255, 255, 255));
  EXPECT_EQ(ColorCodeToColor(8), rgb(0, 0, 255));
  EXPECT_EQ(ColorCodeToColor(13), rgb(0, 0, 0));
  // The file keeps a channel to its top six bits: 192 reads back as 195.
  EXPECT_EQ(ColorCodeToColor(15), rgb(195, 195, 195));
  EXPECT_EQ(ColorCodeToColor(16), rgb(255, 128, 0));
  EXPECT_GT(GlobalColorPalette()->Count(), 16);
}

// "Příliš žluťoučký kůň úpěl ďábelské ódy" in Simp and Trip, Windows-1250
// text drawn through code page 852 as the text renderer draws it.
TEST_F(DefaultRootSymbols, CzechTextInSimplexAndTriplexMatchesTheReviewedPicture) {
  TPictureDevice drawing(900, 110);
  TBGIFont font;
  font.SetDevice(&drawing.device);
  auto* text = new TBGIText;
  font.SetTextInfo(text);
  font.SetFreeTextInfo(true);
  text->SetVeta(Utf8ToCodePage("Příliš žluťoučký kůň úpěl ďábelské ódy", TCodePage::cpLatin2));
  text->SetCodePage(TCodePage::cpLatin2);
  text->Atributy = T30 | txtZmena; // no style of the kind
  text->RezimTextu = 1;
  text->Vyska = 24;
  text->KoefSirky = 1;
  text->Rozestupy = 1;
  TPen pen = *drawing.device.GetPen();
  pen.Color = clBlack;
  pen.Width = 2;
  drawing.device.SetPen(pen);
  for (const auto& [type, y] : {std::pair{8, 70.0}, std::pair{9, 20.0}}) {
    text->Font = static_cast<uint8_t>(type);
    text->GetVychoziBod()->SetX(10);
    text->GetVychoziBod()->SetY(y);
    font.ZobrazText();
  }
  EXPECT_TRUE(ui.Texts().empty());
  test::ExpectGoldenPicture(drawing.picture, "czech_stroke_text.png");
}

// The DireD renderers of a fresh start draw texts, point, line and area
// symbols from the default root without an error box.
class DefaultRootRenderers : public DefaultRootSymbols {
protected:
  // The non-white pixels that a renderer draws of one feature on a picture
  // of 200 x 200 metres at one pixel a metre and the symbol scale 1:5000.
  int draw(const char* interpretClass, TElement* feature) {
    TPictureDevice drawing(200, 200);
    auto* interpret = As<TInterpret>(CreateElementByClassName(interpretClass));
    EXPECT_NE(interpret, nullptr) << interpretClass;
    if (!interpret) return 0;
    interpret->SetNoRect(true);
    interpret->Reset(&drawing.device);
    interpret->SetInput(feature);
    interpret->DoIt();
    interpret->Close();
    delete interpret;
    delete feature;
    return drawing.painted();
  }

  // A Windows-1250 text 12 metres high from (10, 100) in the simplex font.
  static TDiredTextElement* text(const std::string& utf8) {
    auto* geometry = new TTextElement;
    geometry->SetMinX(10);
    geometry->SetMinY(100);
    geometry->SetMaxX(190);
    geometry->SetMaxY(112);
    geometry->SetText(utf8);
    auto* t = new TDiredTextElement;
    t->FBarva = 13;
    t->SetGeometry(geometry);
    t->FCodePage = TCodePage::cpWindows;
    t->FDiredFont = 8;
    t->FHeight = 12;
    t->FWidthCoef = 1;
    t->FTextMode = 1;
    t->FTextAtrib = kTextT30;
    t->SetStartPoint(new T2DCoordinate(10, 100));
    return t;
  }
};

TEST_F(DefaultRootRenderers, TextsAndSymbolsDrawWithoutAnErrorBox) {
  // The accents of the Czech letters add to the letters' own strokes.
  const int czech = draw("TInterpretTopTextu", text("Žluťoučký kůň"));
  const int plain = draw("TInterpretTopTextu", text("Zlutoucky kun"));
  EXPECT_GT(plain, 100);
  EXPECT_GT(czech, plain + 20);

  auto* point = new TDiredPointElement;
  auto* at = new TPointElement;
  at->SetMinX(100);
  at->SetMinY(100);
  point->SetGeometry(at);
  point->FBarva = 13;
  point->FZnacka = 1022; // the parcel boundary point
  EXPECT_GT(draw("TInterpretTopBodu", point), 10);

  auto* line = new TDiredLineElement;
  auto* polyline = new TPolyLineElement;
  polyline->AddXY(10, 50);
  polyline->AddXY(190, 150);
  polyline->ResetAndUpdate();
  line->SetGeometry(polyline);
  line->FBarva = 13;
  line->FZnacka = 10592; // the compartment border
  // 0.7 mm at 1:5000 is a pen of 3.5 pixels along some 200 pixels.
  EXPECT_GT(draw("TInterpretTopLinii", line), 500);

  auto* area = new TDiredAreaElement;
  auto* square = new TAreaElement;
  square->AddXY(50, 50);
  square->AddXY(150, 50);
  square->AddXY(150, 150);
  square->AddXY(50, 150);
  square->ResetAndUpdate();
  area->SetGeometry(square);
  area->FBarva = 9;
  area->FZnacka = 10002; // a stand group of one storey, stocking 4 to 6
  const int hatched = draw("TInterpretTopPloch", area);
  EXPECT_GT(hatched, 1000);
  EXPECT_LT(hatched, 100 * 100);

  EXPECT_TRUE(ui.Texts().empty()) << ui.Texts().front();
}

// The committed fonts are what the generator writes from the Hershey data
// (when the machine has the data and Python).
TEST_F(DefaultRootSymbols, GeneratorWritesTheCommittedFonts) {
  const fs::path source = fs::path(KUV_TEST_DATA) / ".." / ".." / "..";
  if (!fs::exists("/usr/share/hershey-fonts/rowmans.jhf") ||
      std::system("python3 -c '' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no Hershey font data or no python3";
  const fs::path out = root / "generated";
  const std::string command = "python3 '" + (source / "scripts" / "make_stroke_fonts.py").string() +
                              "' /usr/share/hershey-fonts '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int compared = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), out);
    EXPECT_EQ(test::ReadTestFile(entry.path()),
              test::ReadTestFile(source / "app" / "default_root" / relative))
        << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 32);
}

} // namespace
} // namespace kuv
