// Shared set-up of script tests that need a world and a folder of files: registered script
// classes, a fresh world, a temporary folder per test.
#pragma once

#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "script/command_line.h"
#include "script/register_classes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv::test {

class WorldFixture : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterScriptClasses();
    SetMainThread();
    ClearMessageQueue();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    static int serial = 0;
    folder = std::filesystem::temp_directory_path() /
             ("kuv_script_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ModelTest::TearDown();
  }

  // Writes the file into the folder and answers its path.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) { return std::filesystem::exists(folder / name); }

  // Runs the lines as one script; answers the interpreter's result line.
  std::string run(std::vector<std::string> lines) {
    TCommandLine interpreter;
    interpreter.SetLines(std::move(lines));
    interpreter.DoIt();
    return interpreter.GetResultLine();
  }

  TWorld* world = nullptr;
  std::filesystem::path folder;
};

} // namespace kuv::test
