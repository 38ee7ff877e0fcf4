// Shared set-up of the window tests: the main-tool world with the windowing layer, offscreen.
#pragma once

#include "model/meta_models.h"
#include "model/string_utils.h"
#include "platform/gui/gui_application.h"
#include "platform/ui_service.h"
#include "shell/register_classes.h"
#include "shell/tests/main_tool_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kuv::test {

// The program file is this test program (a link to it in the test's
// folder), so that the version record is this program's; the root folder
// is the test's folder, where scripts are written.
class WindowTest : public MainToolTest {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    MainToolTest::SetUp();
    RegisterShellClasses();
    std::error_code ec;
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe", ec),
                                    folder / "kuv", ec);
    SetRootFolder(folder.string());
  }

  // A script that adds an element of that name to the object model.
  std::string markerScript(const std::string& file, const std::string& mark) {
    writeFile(file, "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, " + mark + ")\r\n");
    return (folder / file).string();
  }

  // How many elements of that name the object model holds.
  static int marks(const std::string& mark) {
    TObjectModel* model = World()->GetObjectModel();
    int n = 0;
    for (int i = 0; i <= model->GetLastIndex(); ++i)
      if (model->Get(i) && model->Get(i)->GetName() == mark) ++n;
    return n;
  }

  std::vector<std::string> shown() const { return ui.Texts(); }
};

} // namespace kuv::test
