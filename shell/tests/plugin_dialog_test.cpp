// The plug-in dialog offscreen: a package joins the list, and the list file, only when it was
// checked and loaded; removing one writes the list and says when it takes effect.
#include "shell/plugin_dialog.h"

#include "model/class_registry.h"
#include "model/store_tools.h"
#include "model/typed_values.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Each test works in the fixture's folder, where the list file PlugIn.NEL is expected. Dialogs
// take their answers from ui, so an answer has to be queued before the click that asks for it.
class PlugInDialog : public test::WindowTest {
protected:
  // The kind is the suffix of the library's file name: plugin("abi") gives
  // libkuv_test_plugin_abi.so in the folder that the build passes as KUV_TEST_PLUGINS.
  static std::string plugin(const char* kind) {
    return std::string(KUV_TEST_PLUGINS) + "/libkuv_test_plugin_" + kind + ".so";
  }
  // The entries of the list file as "name=value".
  std::vector<std::string> listFile() {
    // Reads the file back from disk instead of asking the dialog, so a list that was changed but
    // not written is noticed.
    TLoad* loader = TLoad::CreateAll((folder / "PlugIn.NEL").string());
    loader->DoIt();
    auto* list = As<TStringListElement>(loader->GetOutput());
    std::vector<std::string> entries;
    // GetLastIndex is the last valid index, hence the inclusive bound. A null list leaves the
    // result empty.
    for (int i = 0; list && i <= list->GetLastIndex(); ++i)
      entries.push_back(list->GetNameAtIndex(i) + "=" + list->GetString(i));
    DestroyElement(list);
    delete loader;
    return entries;
  }
};

TEST_F(PlugInDialog, AddingWritesTheListOnlyAfterACheckedLoad) {
  TPlugInDialog dialog;
  EXPECT_EQ(dialog.Form()->GetCaption(), "Plug-Ins");
  // Each library stops at another point: a record whose InternalName is NEL, a record with a
  // foreign AbiTag, and a constructor that calls a function defined nowhere.
  const struct {
    const char* kind;
    const char* refusal; // part of the error shown
  } refused[] = {{"identity", "its internal name is not LEN"},
                 {"abi", "it was built for another program"},
                 {"failing", "kuvTestPluginMissingFunction"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.kind);
    ui.Clear();
    ui.FileAnswers = {{plugin(r.kind)}};
    ClickControl(*dialog.b_Add());
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find(r.refusal), std::string::npos) << ui.Texts()[0];
    EXPECT_EQ(dialog.List()->Count(), 0);
    // Holds in all three rounds only because no load has succeeded yet, so the good library has to
    // come last.
    EXPECT_FALSE(std::filesystem::exists(folder / "PlugIn.NEL"));
  }
  ui.Clear();
  // A path with no file behind it gets a message of its own, compared here as a whole.
  ui.FileAnswers = {{(folder / "chybi.so").string()}};
  dialog.b_AddClick();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{(folder / "chybi.so").string() +
                                                 " .. ňák ho nemůžu najít nebo co"});
  EXPECT_FALSE(std::filesystem::exists(folder / "PlugIn.NEL"));

  ui.Clear();
  ui.FileAnswers = {{plugin("good")}};
  dialog.b_AddClick();
  EXPECT_TRUE(ui.Texts().empty());
  ASSERT_EQ(ui.FileRequests.size(), 1u);
  EXPECT_EQ(ui.FileRequests[0].Filter, "NELPA Plug-In (*.so)|*.so");
  // The class is registered by the library's constructor function, so finding it proves that the
  // library was really loaded into this process.
  EXPECT_NE(GetRegisteredClass("TPluginGood"), nullptr);
  ASSERT_EQ(dialog.List()->Count(), 1);
  EXPECT_EQ(dialog.List()->ItemText(0), "Plug-in of the tests");
  // The entry's name is the description from the plug-in's record, its value the path that was
  // chosen.
  EXPECT_EQ(listFile(), std::vector<std::string>{"Plug-in of the tests=" + plugin("good")});
  EXPECT_EQ(World()->FindElementName("PLUGIN"), nullptr) << "the world's list waits for a start";
  dialog.List()->ClickItem(0);
  EXPECT_EQ(dialog.StatusBar()->GetCaption(), plugin("good"));
}

TEST_F(PlugInDialog, RemovingWritesTheListAndTellsAboutTheRestart) {
  // The list has to be in the world under the name PLUGIN before the dialog is built, because the
  // dialog takes its rows from there.
  auto* list = new TStringListElement;
  list->SetName("PLUGIN");
  list->AddNameString("První", "/a/prvni.so");
  list->AddNameString("Druhý", "/a/druhy.so");
  World()->AddElement(list);
  TPlugInDialog dialog;
  ASSERT_EQ(dialog.List()->Count(), 2);
  ClickControl(*dialog.b_Remove());
  EXPECT_TRUE(ui.Texts().empty()) << "nothing selected";
  EXPECT_FALSE(std::filesystem::exists(folder / "PlugIn.NEL"));
  dialog.List()->ClickItem(0);
  ClickControl(*dialog.b_Remove());
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Odebrání modulu se projeví až po restartu programu"});
  // Three places have to agree after the removal: the world's list, the rows shown and the file.
  // Each goes to the one entry "Druhý".
  EXPECT_EQ(list->Count(), 1);
  ASSERT_EQ(dialog.List()->Count(), 1);
  EXPECT_EQ(dialog.List()->ItemText(0), "Druhý");
  EXPECT_EQ(listFile(), std::vector<std::string>{"Druhý=/a/druhy.so"});
}

TEST_F(PlugInDialog, MainWindowActionShowsIt) {
  std::string caption;
  // The test holds no dialog object here, so the caption is read in the hook that runs while the
  // form is shown.
  ui.OnShowModal = [&](TGuiForm* form) { caption = form->GetCaption(); };
  RunPlugInDialog();
  EXPECT_EQ(caption, "Plug-Ins");
}

} // namespace
} // namespace kuv
