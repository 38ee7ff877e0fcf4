// The main tool's Editor: the sub-tool "EDITOR", found once and kept, exchanged when set.
#include "model/property_access.h"
#include "model/technologies.h"
#include "shell/control_group.h"
#include "shell/main_tool.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

using MainToolEditor = test::WindowTest;

TEST_F(MainToolEditor, FoundOnFirstReadKeptAndExchangedWhenSet) {
  EXPECT_EQ(tool->GetEditor(), nullptr);
  auto* first = new TControlGroup;
  first->SetName("EDITOR");
  tool->AddTool(first);
  EXPECT_EQ(GetPropObjectByName(tool, "Editor"), first);
  first->SetName("Přejmenovaný"); // kept once found
  EXPECT_EQ(tool->GetEditor(), first);

  auto* second = new TControlGroup;
  const uint64_t firstHandle = first->Handle();
  EXPECT_TRUE(SetPropObjectByName(tool, "Editor", second));
  EXPECT_EQ(TElement::FromHandle(firstHandle), nullptr); // freed through FreeTool
  EXPECT_EQ(tool->GetEditor(), second);
  EXPECT_GE(tool->GetTools()->IndexOf(second), 0);

  tool->SetEditor(second); // the same one: kept
  EXPECT_EQ(tool->GetEditor(), second);
  const uint64_t secondHandle = second->Handle();
  tool->SetEditor(nullptr);
  EXPECT_EQ(TElement::FromHandle(secondHandle), nullptr);
  EXPECT_EQ(tool->GetEditor(), nullptr);
}

} // namespace
} // namespace kuv
