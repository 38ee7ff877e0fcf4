// The map-sheet filler: the target view by the sheet's series, the sheet
// file, and the data folder's index with its questions and scripts.
#include "drawing/desktop.h"
#include "geometry/page_layout.h"
#include "mapsheets/production/map_sheet_filler.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/file_system_elements.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/locale_text.h"

namespace kuv {
namespace {

// The index file of a folder with the path and checksum given.
void writeIndex(const std::string& folder, const std::string& path, double checkSum,
                const char* rootName = "MIND") {
  // The root gets two children: PROP, with the path and checksum that are compared with the
  // folder, and the list Seznam, which is what FolderIndex returns once it accepts the file.
  auto* root = new TOwnerEntity;
  root->SetName(rootName);
  auto* prop = new TPathRectInfoElement;
  prop->SetName("PROP");
  prop->FPath = path;
  prop->FCheckSum = checkSum;
  root->AddElement(prop);
  auto* list = new TOwnerEntity;
  list->SetName("Seznam");
  root->AddElement(list);
  TElementStoreWriter writer;
  writer.WriteFile(root, (std::filesystem::path(folder) / "MIND.mix").string());
  delete root;
}

// The main tool: notes the index scripts it is asked to run and, as the
// scripts would, writes a sound index into the sender's folder.
class TIndexScriptProbe : public TTechnology {
  KUV_CLASS(TIndexScriptProbe)
public:
  // Takes only text messages with code 113 and leaves the rest to the base class. The folder is
  // not in the message: it is asked of the sending filler, which must have set its actual data
  // folder before sending.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    auto* text = As<TNelpaTextMessage>(message);
    if (!text || text->GetMessage() != 113) return TTechnology::HandleMessage(message, handled);
    auto* filler = As<TMapSheetFiller>(text->GetSender());
    const std::string folder = filler ? filler->GetActualDataDir() : "";
    Runs().push_back(text->GetText() + " " + folder);
    // A sender that is no filler gives an empty folder, so its run is noted but nothing is
    // written. A sound index holds the folder's path in upper case and its checksum plus one; the
    // checksum is worked out before the file is written, as it is an argument of the call.
    if (WriteIndex() && !folder.empty())
      writeIndex(folder, LocaleUpperCase(folder), GetFolderCheckSum(folder) + 1);
    handled = true;
  }
  // Static, so the tests can read the runs without a pointer to the tool. The list outlives a test
  // for the same reason, and SetUp has to empty it.
  static std::vector<std::string>& Runs() {
    static std::vector<std::string> runs;
    return runs;
  }
  static bool& WriteIndex() {
    static bool write = true;
    return write;
  }
};

} // namespace

KUV_IMPLEMENT_CLASS(TIndexScriptProbe, TTechnology, "MapSheetFillerTest") {}

namespace {

// Works in a folder filled from the fixtures, with an empty subfolder "jinde" that has no index,
// and with the probe as main tool so that a request for an index script ends up in its list.
class MapSheetFiller : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    copyFixtures("filler");
    std::filesystem::create_directory(dir / "jinde");
    TIndexScriptProbe::Runs().clear();
    TIndexScriptProbe::WriteIndex() = true;
    world->AttachToApplication();
    world->SetMainTool(new TIndexScriptProbe);
  }
  // Runs a creator on sheet.tpl and returns the desktop it made. The desktop outlives the creator,
  // so the caller deletes it. The space may be null, and then the template is filled without a
  // sheet.
  TDesktop* create(TMapSpace* space, bool fill, bool noMind) {
    auto* creator = new TMapCreator;
    creator->SetMapSpace(space);
    creator->FTemplateName = path("sheet.tpl");
    creator->FDataDirectory = dir.string();
    creator->FFillGraphics = fill;
    creator->FNoMIND = noMind;
    creator->DoIt();
    auto* desktop = As<TDesktop>(creator->GetOutput());
    DestroyElement(creator);
    return desktop;
  }
  static TView* view(TDesktop* desktop, const char* name) {
    return As<TView>(desktop->FindElementName(name));
  }
  // The cast is unchecked: the template must have a text named Titul.
  static std::string title(TDesktop* desktop) {
    return static_cast<TText*>(desktop->FindElementName("Titul"))->FText;
  }
  std::string folder() const { return dir.string(); }
};

TEST_F(MapSheetFiller, TargetViewBySeries) {
  struct Case {
    TMapSpace* space;
    const char* view;
    double scale;
  };
  // Gives each space the same rectangle, so one centre serves all rows: (-1000 + 1500) / 2 = 250
  // and (-2000 + 0) / 2 = -1000.
  auto sheet = [](TMapSpace* s) {
    s->SetByDoubleRect({-1000, -2000, 1500, 0});
    s->SetName("List");
    return s;
  };
  auto* user = new TUserMapSpace;
  user->SetScale(3000);
  // The series picks the view, and the scale does not always follow the series: the TSMO_25 and
  // TSMO_5 rows both expect smo5 at 7000, while TSMO_50 and TSMO_10 share SMO10 at 50000 and
  // 10000. The user space brings its own 3000 to MAIN.
  const Case cases[] = {{sheet(new TSMO_25), "smo5", 7000},   {sheet(new TSMO_50), "SMO10", 50000},
                        {sheet(new TSMO_10), "SMO10", 10000}, {sheet(new TSMO_5), "smo5", 7000},
                        {sheet(new TSMO_2), "MAIN", 2000},    {sheet(user), "MAIN", 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space->ClassName());
    TDesktop* desktop = create(c.space, false, true);
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->GetMapSpace(), c.space);
    TViewProjection* projection = view(desktop, c.view)->GetProjection();
    EXPECT_DOUBLE_EQ(projection->GetCenter_X(), 250);
    EXPECT_DOUBLE_EQ(projection->GetCenter_Y(), -1000);
    EXPECT_DOUBLE_EQ(projection->GetScale(), c.scale);
    EXPECT_EQ(title(desktop), "?"); // no sheet file without FillGraphics
    delete desktop;
  }
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(MapSheetFiller, SheetFileAndMissingTemplate) {
  TDesktop* desktop = create(nullptr, true, true);
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(title(desktop), "hotovo");
  delete desktop;
  // The title tells which file was read. With sheet.M3C gone it changes from "hotovo" to "z MSC",
  // so another file of the folder takes over.
  std::filesystem::remove(dir / "sheet.M3C");
  desktop = create(nullptr, true, true);
  EXPECT_EQ(title(desktop), "z MSC");
  delete desktop;

  auto* creator = new TMapCreator;
  // A template that does not exist gives no output and shows no message.
  creator->FTemplateName = path("chybi.tpl");
  creator->DoIt();
  EXPECT_EQ(creator->GetOutput(), nullptr);
  DestroyElement(creator);
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(MapSheetFiller, IndexLoadedOnceAndViewFolderWins) {
  writeIndex(folder(), LocaleUpperCase(folder()), GetFolderCheckSum(folder()) + 1);
  ui.Answers.push_back(false); // no index for the view's own folder
  auto* filler = new TMapSheetFiller;
  // The two inputs are told apart by their names, so the second call adds to the first and does
  // not replace it.
  filler->SetInput(TStringElement::CreateAll("TEMPLATE", path("sheet.tpl")));
  filler->SetInput(TStringElement::CreateAll("DATADIR", folder()));
  filler->DoIt();
  auto* desktop = As<TDesktop>(filler->GetOutput());
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Složka " + path("jinde") +
                                                  " nemá ještě úžasný super index - vytvořit?"}));
  // Only the accepted index is kept, under its folder's name; the refused folder leaves no entry.
  EXPECT_EQ(filler->GetMINDs()->Count(), 1);
  EXPECT_EQ(filler->GetMINDs()->At(0)->GetName(), folder());
  EXPECT_TRUE(TIndexScriptProbe::Runs().empty());
  DestroyElement(filler);
  delete desktop;
}

TEST_F(MapSheetFiller, IndexStates) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;
    bool answer;
    std::string question; // after "Složka <folder> "
    std::string script;   // run, or empty
    bool indexed;
  };
  // The lambdas below hold this by reference, so it must outlive the table. The row that writes
  // the folder's path unchanged is refused for its path, which shows that the comparison minds the
  // case.
  const std::string upper = LocaleUpperCase(folder());
  const Case cases[] = {
      {"none, refused", [](const std::string&) {}, false,
       "nemá ještě úžasný super index - vytvořit?", "", false},
      {"none, made", [](const std::string&) {}, true, "nemá ještě úžasný super index - vytvořit?",
       "Mapper\\Mapper_Create_MIND.pex", true},
      {"lower-case path", [](const std::string& f) { writeIndex(f, f, GetFolderCheckSum(f) + 1); },
       false, " Chybný index - Nesouhlasí cesta - vytvořit nový?", "", false},
      {"checksum not plus 1",
       [&](const std::string& f) { writeIndex(f, upper, GetFolderCheckSum(f)); }, true, "",
       "Mapper\\Mapper_Create_MIND_Reindex.pex", true},
      {"sound", [&](const std::string& f) { writeIndex(f, upper, GetFolderCheckSum(f) + 1); }, true,
       "", "", true},
      {"root not MIND",
       [&](const std::string& f) { writeIndex(f, upper, GetFolderCheckSum(f) + 1, "MAP"); }, true,
       " Chybný index - vytvořit nový?", "Mapper\\Mapper_Create_MIND.pex", true},
      {"no store file",
       [](const std::string& f) {
         std::ofstream(std::filesystem::path(f) / "MIND.mix") << "nesmysl";
       },
       false, " Chybný index - vytvořit nový?", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row that made an index leaves it behind, and the next row must start from what its own
    // prepare step writes.
    std::filesystem::remove(dir / "MIND.mix");
    c.prepare(folder());
    ui.Shown.clear();
    // Replaces the whole queue: the checksum and sound rows ask nothing, and their unused answer
    // would otherwise go to the next row.
    ui.Answers.assign(1, c.answer);
    TIndexScriptProbe::Runs().clear();
    auto* filler = new TMapSheetFiller;
    // Nothing here runs the message queue, so a script asked for must have finished within this
    // call for its new index to be returned.
    TEntity* index = filler->FolderIndex(folder());
    EXPECT_EQ(index != nullptr, c.indexed);
    if (index) {
      EXPECT_EQ(index->GetName(), "Seznam");
    }
    // A second call gives the same pointer, or null again after a refusal.
    EXPECT_EQ(filler->FolderIndex(folder()), index ? index : nullptr);
    const std::vector<std::string> shown = ui.Texts();
    if (c.question.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_FALSE(shown.empty());
      // Only the first text is compared, as the second call may ask again. The questions about a
      // faulty index begin with a space of their own, so two spaces follow the folder there.
      EXPECT_EQ(shown[0], "Složka " + folder() + " " + c.question);
    }
    const std::vector<std::string> runs =
        c.script.empty() ? std::vector<std::string>{} : std::vector{c.script + " " + folder()};
    // Compared in full after both calls, so an index that was made once must not be made again.
    EXPECT_EQ(TIndexScriptProbe::Runs(), runs);
    DestroyElement(filler);
  }
}

TEST_F(MapSheetFiller, ViewsKeepTheirOwnNoMINDAndReadAfter) {
  // Two views in the sheet's folder (one read later) and one in another
  // folder, which has no index; the sheet's folder has a sound one.
  const struct {
    const char* what;
    const char* otherView; // the extra lines of the view in the other folder
    std::vector<std::string> questions;
  } cases[] = {
      {"the view's NoMIND", "NoMIND=True\n", {}},
      {"without it",
       "",
       {"Složka " + path("jinde") + " nemá ještě úžasný super index - vytvořit?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Hned and Pozdeji use the sheet's folder and differ only in ReadAfter; Jinde names its own
    // folder, and the row's extra line goes to that view alone.
    writeFile("views.tpl", "[TMAPA]\nName=List\nEND\n"
                           "[TView]\nName=Hned\nLIN=*.lin\nEND\n"
                           "[TView]\nName=Pozdeji\nReadAfter=True\nLIN=*.lin\nEND\n"
                           "[TView]\nName=Jinde\nDataDirectory=" +
                               path("jinde") + "\n" + c.otherView + "LIN=*.lin\nEND\n");
    writeFile("views.M3C", "");
    // Comes after the two files above, so that the checksum is taken with them in the folder.
    writeIndex(folder(), LocaleUpperCase(folder()), GetFolderCheckSum(folder()) + 1);
    ui.Shown.clear();
    // The refusal is used only by the row without NoMIND, hence a fresh queue for each row.
    ui.Answers.assign(1, false);
    auto* filler = new TMapSheetFiller;
    filler->SetInput(TStringElement::CreateAll("TEMPLATE", path("views.tpl")));
    filler->SetInput(TStringElement::CreateAll("DATADIR", folder()));
    filler->SetFillGraphics(true);
    filler->DoIt();
    auto* desktop = As<TDesktop>(filler->GetOutput());
    ASSERT_NE(desktop, nullptr);
    // The text is compared in full: the sheet's folder raises no question in either row, and the
    // other folder raises one only when its view lacks NoMIND.
    EXPECT_EQ(ui.Texts(), c.questions);
    EXPECT_NE(view(desktop, "Hned")->GetModel(), nullptr) << "read with the sheet";
    EXPECT_EQ(view(desktop, "Pozdeji")->GetModel(), nullptr) << "left for later";
    // The desktop is not destroyed with the filler and is deleted on its own.
    DestroyElement(filler);
    delete desktop;
  }
}

} // namespace
} // namespace kuv
