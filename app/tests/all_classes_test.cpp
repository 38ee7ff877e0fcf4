// Tests of the registration of every class: each library's classes are creatable by name.
#include "app/all_classes.h"

#include "model/class_registry.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(AllClasses, RegistersAClassOfEveryLibrary) {
  RegisterAllClasses();
  for (const char* name :
       {"TWorld", "TTool", "TCommandLine", "TAllSelector", "TCreateElement", "TFree_",
        "TPolyLineElement", "TQTree", "TProgressMonitor", "TTextProtocol"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
}

TEST(AllClasses, LeavesTheMainToolsAndOptionsUnregistered) {
  RegisterAllClasses();
  for (const char* name : {"TOldMainTool", "TMainTool", "TOptions"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

TEST(AllClasses, RegisteringAgainAddsNoEntry) {
  RegisterAllClasses();
  const int count = NelpaClasses()->Count();
  RegisterAllClasses();
  EXPECT_EQ(NelpaClasses()->Count(), count);
}

} // namespace
} // namespace kuv
