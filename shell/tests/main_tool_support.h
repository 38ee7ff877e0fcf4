// Shared set-up of the main-tool tests: a world with its main tool, a program folder of its own.
#pragma once

#include "model/messages.h"
#include "model/string_utils.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "script/register_classes.h"
#include "shell/main_tool.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kuv::test {

// Each test gets a fresh world made by CreateWorld and a temporary folder
// that stands for the program's folder (the program file is "kuv" in it).
class MainToolTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterScriptClasses();
    static int serial = 0;
    folder = std::filesystem::temp_directory_path() /
             ("kuv_main_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    // A folder of this name is left by an ended process that had this id.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    savedExe = Application().ExeName;
    savedArguments = Application().Arguments;
    Application().ExeName = (folder / "kuv").string();
    Application().Arguments.clear();
    SetRootFolder("");
    tool = TMainTool::CreateWorld();
    sender = new TOwnerElement;
    sender->SetName("Sender");
    World()->GetObjectModel()->AddElement(sender);
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
    ResetTerminated();
    SetRootFolder("");
    Application().ExeName = savedExe;
    Application().Arguments = savedArguments;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ModelTest::TearDown();
  }

  // Delivers messages until none is pending (messages that handlers post
  // are delivered too).
  static void deliverAll() {
    for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }

  void writeFile(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  std::string readFile(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder;
  TMainTool* tool = nullptr;
  TOwnerElement* sender = nullptr;

private:
  std::string savedExe;
  std::vector<std::string> savedArguments;
};

} // namespace kuv::test
