// Whole-number sums read as flat steps give what their trees give, in unit and in running scripts.
#include "script/flat_expression.h"

#include "script/cond_creator.h"
#include "script/operator_tree.h"
#include "script/tests/world_fixture.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class FlatExpression : public test::WorldFixture {
protected:
  void TearDown() override {
    SetFlatEvaluation(true);
    WorldFixture::TearDown();
  }

  // The tree of the text over the variables; freed with the fixture's trees.
  TOperator* compile(const std::string& text, TEntity* vars) {
    TExpressionCreator creator;
    creator.SetVars(vars);
    creator.SetCommand(text);
    creator.DoIt();
    auto* root = static_cast<TOperator*>(creator.GetOutput());
    BindTreeVariables(root);
    return root;
  }

  // The tree's own result as text, "(none)" for no result.
  std::string treeText(TOperator* root) {
    root->SetParamItem(0, world);
    root->DoIt();
    auto* out = As<TTypeElement>(root->GetOutput());
    std::string text = out ? out->GetAsString() : "(none)";
    root->CleanData();
    return text;
  }

  // Items under the object model: the given children, in order.
  void items(std::vector<TElement*> children) {
    auto* entity = new TNameEntity;
    entity->SetName("Items");
    for (TElement* child : children) entity->AddElement(child);
    world->GetObjectModel()->AddElement(entity);
  }

  // The result lines of the script (errors written into them).
  static std::vector<std::string> results(const std::vector<std::string>& lines) {
    TCommandLine interpreter;
    interpreter.SetByDDE(true);
    interpreter.SetLines(lines);
    interpreter.DoIt();
    return interpreter.GetResultLines();
  }
};

TEST_F(FlatExpression, StepsGiveTheTreesWholeNumberOrStepAside) {
  auto* vars = new TOwnerEntity;
  world->GetObjectModel()->AddElement(vars);
  auto* whole = TIntegerElement::CreateAll("W", 2147483647);
  auto* text = TStringElement::CreateAll("T", "007");
  auto* comma = TStringElement::CreateAll("C", "1,5");
  auto* held = TIntegerElement::CreateValue(40);
  auto* pointer = TPointerElement::CreateAll("P", held);
  for (TElement* variable : std::initializer_list<TElement*>{whole, text, comma, held, pointer})
    vars->AddElement(variable);
  struct Case {
    const char* text;
    bool ready;        // read as steps
    bool numeric;      // and the steps give the number
    const char* value; // the tree's result (nullptr: not compared)
  };
  const Case cases[] = {
      {"1 + 2 - 4", true, true, "-1"},
      {"W + 1", true, true, "-2147483648"}, // wraps as the tree does
      {"1 - W - 3", true, true, "2147483647"},
      {"P.Value + 2", true, true, "42"},
      {"T + 1", true, false, "(none)"}, // a text that reads as a number stays text
      {"C + 1", true, false, "(none)"},
      {"T + T", true, false, "007007"},
      {"1.5 + 1", true, false, nullptr}, // a float constant
      {"2 * 3", false, false, "6"},
      {"TOINTEGER(W)", false, false, "2147483647"},
  };
  for (const Case& c : cases) {
    TOperator* root = compile(c.text, vars);
    ASSERT_NE(root, nullptr) << c.text;
    TFlatExpression flat;
    flat.Build(root);
    EXPECT_EQ(flat.Ready(), c.ready) << c.text;
    int32_t value = 0;
    EXPECT_EQ(flat.EvaluateWhole(value), c.numeric) << c.text;
    const std::string tree = treeText(root);
    if (c.numeric) {
      EXPECT_EQ(std::to_string(value), tree) << c.text;
    }
    if (c.value) {
      EXPECT_EQ(tree, c.value) << c.text;
    }
    delete root;
  }
}

// Each script runs once with whole-number sums read as steps and once by
// the trees alone; both give the same lines.
TEST_F(FlatExpression, ScriptsGiveTheSameLinesAsTheTreesWhereTheStepsAssumptionsBreak) {
  auto* name = new TNameEntity;
  name->SetName("N");
  items({TIntegerElement::CreateValue(7), TFloatElement::CreateValue(2.5),
         TStringElement::CreateValue("007"), TIntegerElement::CreateValue(-3), name,
         TStringElement::CreateValue("1,5"), TByteElement::CreateValue(200),
         TIntegerElement::CreateValue(5)});
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> expected; // empty: only compared
  };
  const Case cases[] = {
      {"the element's class changes between children",
       {"S:INTEGER = '0'", "FOR E IN WORLD.ObjectModel.Items", "  S = {S + E.Value}", "END", "S"},
       {}},
      {"a text variable that reads as a number",
       {"S:STRING = '007'", "FOR E IN WORLD.ObjectModel.Items", "  S = {S + E.Value}", "END", "S"},
       {}},
      {"a variable freed and declared anew as text",
       {"S:INTEGER = '0'", "N:INTEGER = '0'", "FOR E IN WORLD.ObjectModel.Items", "  N = {N + 1}",
        "  S = {S + N}", "  IF N = 2 THEN", "    S.FREE()", "    S:STRING = '1,5'", "  END", "END",
        "S", "N"},
       {}},
      {"a variable freed and declared anew as a number",
       {"S:INTEGER = '0'", "N:INTEGER = '0'", "FOR E IN WORLD.ObjectModel.Items", "  N = {N + 1}",
        "  S = {S + N}", "  IF N = 3 THEN", "    S.FREE()", "    S:INTEGER = '100'", "  END", "END",
        "S"},
       {"130"}},
      {"lines added while running",
       {"X:INTEGER = '1'", "FOR E IN WORLD.ObjectModel.Items", "  X = {X + 1}",
        "  SELF.NextLine = 'X = {X - 2}'", "END", "X"},
       {"-7"}},
      {"numbers that wrap",
       {"X:INTEGER = '2147483647'", "X = {X + 1}", "Y:INTEGER = '0'", "Y = {Y - 1 - X}", "X", "Y"},
       {"2147483647"}},
      {"a sum put into a text and a float variable",
       {"T:STRING = 'a'", "T = {1 + 2}", "F:FLOAT = '0,5'", "F = {2 + 3}", "T", "F"},
       {}},
      {"a sum whose text is read back", {"X:INTEGER = '0'", "X = {X + 41 + 1}"}, {"42"}},
      {"the line at hand read by the script",
       {"X:STRING = ''", "FOR E IN WORLD.ObjectModel.Items", "  X = SELF.Line // note", "END", "X"},
       {"  X = SELF.Line "}},
      {"a loop over no children and an END without its block",
       {"X:INTEGER = '1'", "FOR E IN WORLD.ObjectModel.Items.N", "  X = {X + 1}", "END", "X", "END",
        "X = {X + 1}"},
       {"1", "ERROR 0: Chyba Syntaxe, chybí [IF,FOR,WHILE,Function] \r\n ř.č.5\r\nEND"}},
  };
  for (const Case& c : cases) {
    SetFlatEvaluation(true);
    const std::vector<std::string> flat = results(c.lines);
    SetFlatEvaluation(false);
    const std::vector<std::string> tree = results(c.lines);
    EXPECT_EQ(flat, tree) << c.what;
    if (!c.expected.empty()) {
      EXPECT_EQ(flat, c.expected) << c.what;
    }
  }
}

} // namespace
} // namespace kuv
