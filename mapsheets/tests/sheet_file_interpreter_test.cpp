// The sheet-file interpreter: properties of the desktop and its named
// children, prefixes, expressions and lists, tools run by name, the
// question dialog and the reports with their line numbers.
#include "drawing/desktop.h"
#include "drawing/text_block.h"
#include "geometry/page_layout.h"
#include "mapsheets/production/sheet_file_interpreter.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"

namespace kuv {
namespace {

// A tool that notes the inputs it was run with.
class TMSCEcho : public TTool {
  KUV_CLASS(TMSCEcho)
public:
  void DoIt() override { Seen().push_back(GetInput() ? GetInput()->GetName() : "nil"); }
  // The list is static because the interpreter creates the tool from its class name, so a test
  // never holds the instance that ran.
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }
};

} // namespace

KUV_IMPLEMENT_CLASS(TMSCEcho, TTool, "MSCInterpretTest") {}

namespace {

class SheetFileInterpreter : public test::SheetTest {
protected:
  // The tool's class must be registered before a sheet file can name it, and the static list is
  // emptied so that runs of an earlier test do not count.
  void SetUp() override {
    SheetTest::SetUp();
    RegisterElementClass(&TMSCEcho::StaticClass());
    TMSCEcho::Seen().clear();
    desktop = new TDesktop;
    for (const char* name :
         {"Titul", "Meritko", "Cas", "Cislo", "Prost", "Nic", "Kopie", "Uvoz", "Otazka"})
      desktop->AddElement(text(name, "původní"));
    auto* legend = new TTextBlock;
    legend->SetName("Legenda");
    desktop->AddElement(legend);
    // A and B sit one level below the desktop, so a file can reach them only through their parent
    // Texty or by a search.
    auto* texts = new TOwnerEntity;
    texts->SetName("Texty");
    texts->AddElement(text("A", "alfa"));
    texts->AddElement(text("B", "beta"));
    desktop->AddElement(texts);
  }
  void TearDown() override {
    delete desktop;
    // The handler captures locals of the test body by reference, so it must not outlive the test.
    ui.OnShowModal = nullptr;
    SheetTest::TearDown();
  }
  static TText* text(const char* name, const char* value) {
    auto* t = new TText;
    t->SetName(name);
    t->FText = value;
    return t;
  }
  // The cast is unchecked: the name must be that of an existing TText, which rules out Legenda and
  // Texty.
  std::string textOf(const char* name) {
    return static_cast<TText*>(desktop->FindElementName(name))->FText;
  }
  // The output is the input desktop itself, changed in place, and the lines read from the file are
  // gone once the run ends.
  void run(const std::string& file) {
    TMSCInterpret* interpret = TMSCInterpret::CreateAll(file);
    interpret->SetInput(desktop);
    interpret->DoIt();
    EXPECT_EQ(interpret->GetOutput(), desktop);
    EXPECT_TRUE(interpret->GetLines().empty());
    DestroyElement(interpret);
  }
  TDesktop* desktop = nullptr;
};

TEST_F(SheetFileInterpreter, LinesSetTextsRunToolsAndAsk) {
  std::vector<std::string> asked;
  // The handler plays the user: it notes both rows, name in column 0 and proposed text in column
  // 1, then edits the first. The edited text must reach Titul, while Otazka keeps its proposal.
  ui.OnShowModal = [&](TGuiForm* form) {
    auto* grid = dynamic_cast<TGuiStringGrid*>(form->FindComponent("Grid"));
    ASSERT_NE(grid, nullptr);
    for (int r = 0; r < 2; ++r) asked.push_back(grid->GetCell(0, r) + "|" + grid->GetCell(1, r));
    grid->SetCell(1, 0, "Mapa opravená");
  };
  // The answer is queued before the run, since the dialog opens in the middle of it.
  ui.ModalAnswers.push_back(mrOk);
  const std::string file = std::string(KUV_TEST_DATA) + "/sheetfiles/sheet.M3C";
  run(file);
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"Titul", "Mapa opravená"}, {"Meritko", "1:10 000"}, {"Cas", "12:30"},
      {"Prost", "jen text"},      {"Nic", "dva"},          {"Kopie", "beta"},
      {"Uvoz", "v uvozovkach"},   {"Otazka", "alfa"},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.name), c.text) << c.name;
  EXPECT_DOUBLE_EQ(static_cast<TText*>(desktop->FindElementName("Cislo"))->FOrientation, 1.5);
  auto* legend = static_cast<TTextBlock*>(desktop->FindElementName("Legenda"));
  EXPECT_EQ(legend->GetLines()->CreateStringList(), (std::vector<std::string>{"alfa", "beta"}));
  EXPECT_EQ(desktop->GetName(), "Hotovy list");
  EXPECT_EQ(asked, (std::vector<std::string>{"Titul|Mapa porostu", "Otazka|alfa"}));
  EXPECT_EQ(TMSCEcho::Seen(), (std::vector<std::string>{"Titul"}));

  // Four reports from one run show that a failing line is reported and the lines after it are
  // still carried out. Each is looked up among the texts shown, so neither their order nor further
  // messages matter.
  const std::string head = "Čtení souboru " + file + "\rChyba na řádku ";
  const std::vector<std::string> shown = ui.Texts();
  for (const std::string& report :
       {head + "3: neznámý objekt (MAIN)", head + "13: neznámý objekt (Neznama)",
        head + "15: neznámá vlastnost (TNeznamyNastroj)",
        head + "16: neznámý objekt (FINDELEMENTBYNAME(Chybi))"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), report), shown.end()) << report;
}

TEST_F(SheetFileInterpreter, QuestionMarksGoWhateverTheAnswer) {
  // Cancel still leaves the text without its leading question mark and colon, so the mark cannot
  // end up on the printed sheet.
  writeFile("ask.MSC", "Titul.Text=?:Mapa\nQUERYTEXTDLG\n");
  ui.ModalAnswers.push_back(mrCancel);
  run(path("ask.MSC"));
  EXPECT_EQ(textOf("Titul"), "Mapa");
  EXPECT_EQ(ui.ModalShows, 1);
  // Titul lost its mark in the first run, so the count of dialogs stays at 1.
  writeFile("none.MSC", "QUERYTEXTDLG\n");
  run(path("none.MSC"));
  EXPECT_EQ(ui.ModalShows, 1); // no question texts: no dialog
}

TEST_F(SheetFileInterpreter, MissingFileOrDesktopChangesNothing) {
  run(path("chybi.M3C"));
  EXPECT_EQ(textOf("Titul"), "původní");
  EXPECT_TRUE(ui.Texts().empty());
  // Here the file exists but no desktop is given: the run ends without output and without any
  // message.
  TMSCInterpret* interpret =
      TMSCInterpret::CreateAll(std::string(KUV_TEST_DATA) + "/sheetfiles/sheet.M3C");
  interpret->DoIt();
  EXPECT_EQ(interpret->GetOutput(), nullptr);
  DestroyElement(interpret);
  EXPECT_TRUE(ui.Texts().empty());
}

} // namespace
} // namespace kuv
