// Shared set-up of the script library's tests: every class registered, a world, a folder of the
// test's own, and calling a tool the way a script calls it.
#pragma once

#include "app/all_classes.h"
#include "model/class_registry.h"
#include "model/tools.h"
#include "script/tests/world_fixture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kuv::test {

class LibraryTest : public WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterAllClasses();
  }

  // A new tool of that class with the input set and the positional
  // arguments given, as a script call makes it; the test frees it.
  TTool* tool(const std::string& className, TElement* input,
              std::initializer_list<std::string> arguments) {
    auto* made = As<TTool>(CreateElementByClassName(className));
    EXPECT_NE(nullptr, made) << className;
    if (!made) return nullptr;
    made->SetInput(input);
    int32_t position = 0;
    for (const std::string& argument : arguments) made->SetPropertyNumber(position++, argument);
    return made;
  }

  // Runs the tool once and answers its Result; the tool is freed.
  std::string call(const std::string& className, TElement* input,
                   std::initializer_list<std::string> arguments) {
    TTool* made = tool(className, input, arguments);
    if (!made) return "<no tool>";
    made->DoIt();
    std::string result = made->GetPropertyStringByName("Result");
    delete made;
    return result;
  }
  std::string call(const std::string& className, std::initializer_list<std::string> arguments) {
    return call(className, nullptr, arguments);
  }
  // The same with the arguments of a table row.
  std::string callRow(const std::string& className, TElement* input,
                      const std::vector<std::string>& arguments) {
    TTool* made = tool(className, input, {});
    if (!made) return "<no tool>";
    int32_t position = 0;
    for (const std::string& argument : arguments) made->SetPropertyNumber(position++, argument);
    made->DoIt();
    std::string result = made->GetPropertyStringByName("Result");
    delete made;
    return result;
  }
};

} // namespace kuv::test
