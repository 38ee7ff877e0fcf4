// A sheet tree written in the old stream format and read back, tried as a user's start script
// would: the program runs on a virtual screen, its start script loads a tree of SMO sheets, saves
// it with TSaver, reads the file with TLoader and saves what it read once more; both files are
// the same, and the tree read back is the tree saved.
#include "app/all_classes.h"
#include "app/tests/screen_session.h"
#include "app/tests/session_program.h"
#include "app/tests/test_files.h"
#include "geometry/coordinate_systems.h"
#include "mapsheets/sheets/map_space.h"
#include "mapsheets/sheets/smo_index.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "model/old_stream.h"
#include "model/store_tools.h"
#include "model/worlds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

class SheetTreeSession : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing (scripts/setup installs it)";
    RegisterAllClasses();
    world = new TWCSWorld;
    SetWorld(world);
    base = test::MakeSessionFolder("kuv_sheet_tree_session");
  }
  void TearDown() override {
    program.end();
    screen.end();
    SetWorld(nullptr);
    delete world;
    if (!base.empty() && !HasFailure()) fs::remove_all(base);
  }

  // The tree the script starts from: a 1:50 000 sheet with a 1:5 000 sheet
  // and its detail, a 1:25 000 sheet, and a user map space at its own scale.
  static TSMO* sheetTree() {
    auto* smo = new TSMO;
    smo->SetName("Listy");
    TSMO_50* sheet = smo->Add_SMO_50_ByName(30, 55, "ABCD", "Alfa");
    sheet->Add_SMO_5_ByCR(3, 5)->MakeDetail();
    sheet->Add_SMO_25_ByNo(3);
    auto* user = new TUserMapSpace;
    user->SetName("Vlastni");
    user->SetByDoubleRect({-700000, -1100000, -699000, -1099200});
    user->SetScale(5000);
    smo->AddElement(user);
    return smo;
  }

  void writeProgramFolder() {
    const fs::path prog = base / "prog";
    test::WriteRootWithStartScript(prog, (prog / "KUV" / "Listy.pex").string());
    if (HasFatalFailure()) return;

    TSMO* tree = sheetTree();
    const std::unique_ptr<TSave> save(TSave::CreateAll(file("listy.nel")));
    save->SetInput(tree);
    save->DoIt();
    DestroyElement(tree);

    test::WriteTestFile(prog / "KUV" / "Listy.pex",
                        "ACTIVEELEMENT = WORLD.ObjectModel\r\n"
                        "L:TElement = TLoad('" +
                            file("listy.nel") +
                            "')\r\n"
                            "S:TElement = CREATE(TSaver, Prvni)\r\n"
                            "S.Name = '" +
                            file("stary.nel") +
                            "'\r\n"
                            "N:INTEGER = L.WholeCount\r\n"
                            "S.Input = L\r\n"
                            "S.DOIT()\r\n"
                            "R:TElement = CREATE(TLoader, Cteni)\r\n"
                            "R.Name = '" +
                            file("stary.nel") +
                            "'\r\n"
                            "R.DOIT()\r\n"
                            "B:TElement = R.Output\r\n"
                            // The saver writes what the last count stamped.
                            "N:INTEGER = B.WholeCount\r\n"
                            "T:TElement = CREATE(TSaver, Druhy)\r\n"
                            "T.Name = '" +
                            file("znovu.nel") +
                            "'\r\n"
                            "T.Input = B\r\n"
                            "T.DOIT()\r\n"
                            "M:TElement = CREATE(TStringListElement, Konec)\r\n"
                            "M.NextValue = 'hotovo'\r\n"
                            "M.SaveToFile = '" +
                            file("hotovo.txt") + "'\r\n");
  }

  std::string file(const std::string& name) const { return (base / "run" / name).string(); }
  std::string errors() const { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  // A fresh screen and the program on it; true once the script has ended.
  bool runProgram() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      program.end();
      screen.end();
      const std::string display = test::StartVirtualScreen(screen);
      if (display.empty()) continue;
      test::ProgramOnScreen run;
      run.Program = (base / "prog" / "kuv").string();
      run.Folder = (base / "run").string();
      run.Errors = (base / "run" / "stderr.txt").string();
      run.Display = display;
      test::StartProgramOnScreen(program, run);
      if (test::WaitFor([&] { return fs::exists(file("hotovo.txt")) || !program.running(); }, 60) &&
          fs::exists(file("hotovo.txt")))
        return true;
      if (!test::ScreenRefused(errors())) return false;
    }
    return false;
  }

  TWCSWorld* world = nullptr;
  fs::path base;
  test::TestProcess screen;
  test::TestProcess program;
};

TEST_F(SheetTreeSession, AStartScriptSavesASheetTreeAndReadsItBackUnchanged) {
  writeProgramFolder();
  ASSERT_TRUE(runProgram()) << "the start script did not end\n" << errors();
  program.end();

  const std::string saved = test::ReadTestFile(file("stary.nel"));
  ASSERT_EQ(saved.substr(0, 4), "TPF0") << "the old stream format";
  EXPECT_EQ(test::ReadTestFile(file("znovu.nel")), saved) << "read back and saved again unchanged";

  std::unique_ptr<TElement> back(LoadOldStream(saved, "stary.nel"));
  auto* smo = As<TSMO>(back.get());
  ASSERT_NE(smo, nullptr);
  EXPECT_EQ(smo->GetName(), "Listy");
  TSMO_50* sheet = smo->Get_SMO_50_ByAbbrev("ABCD");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetName(), "Alfa");
  TSMO_5* s5 = sheet->Get_SMO_5_ByCR(3, 5);
  ASSERT_NE(s5, nullptr);
  EXPECT_EQ(s5->GetName(), "ABCD 3-5");
  ASSERT_NE(s5->Get_SMO_2_ByCR(1, 0), nullptr);
  EXPECT_EQ(s5->Get_SMO_2_ByCR(1, 0)->GetCislo(), 1);
  EXPECT_NE(sheet->Get_SMO_25_ByCR(7, 7), nullptr);
  auto* user = As<TUserMapSpace>(smo->FindElementName("Vlastni"));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetScale(), 5000);
  EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

} // namespace
} // namespace kuv
