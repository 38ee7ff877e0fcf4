// The parser's trees: their shape, variables bound at compile time, the shared parameter table and
// the creators' outputs.
#include "script/cond_creator.h"

#include "model/tests/test_support.h"
#include "script/operators.h"
#include "script/syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace kuv {
namespace {

// An element whose Plocha getter can be made to fail.
class TTreeParcel : public TOwnerEntity {
  KUV_CLASS(TTreeParcel)
public:
  int32_t FPlocha = 7;
  bool FFailing = false;
  int32_t GetPlocha() const {
    if (FFailing) throw std::runtime_error("broken getter");
    return FPlocha;
  }
  void SetPlocha(int32_t v) { FPlocha = v; }
};

KUV_IMPLEMENT_CLASS(TTreeParcel, TOwnerEntity, "tests") {
  b.Integer<&TTreeParcel::GetPlocha, &TTreeParcel::SetPlocha>("Plocha");
}

class Parser : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    vars = new TEntity;
    localVars = new TEntity;
  }
  void TearDown() override {
    delete vars;
    delete localVars;
    ModelTest::TearDown();
  }

  TOperator* compile(const std::string& text) {
    TExpressionCreator creator;
    creator.SetVars(vars);
    creator.SetLocalVars(localVars);
    creator.SetCommand(text);
    creator.DoIt();
    return static_cast<TOperator*>(creator.GetOutput());
  }

  // Evaluates an expression tree against the element; the result's text,
  // "(none)" for no result.
  static std::string evaluate(TOperator* root, TElement* element) {
    root->SetParamItem(0, element);
    root->DoIt();
    auto* out = As<TTypeElement>(root->GetOutput());
    std::string text = out ? out->GetAsString() : "(none)";
    root->CleanData();
    return text;
  }

  TEntity* vars = nullptr;
  TEntity* localVars = nullptr;
};

TEST_F(Parser, DoubleMinusIsUnaryMinusOverNegativeConstant) {
  TOperator* root = compile("--5");
  auto* minus = As<TUnMinusOperator>(root);
  ASSERT_NE(minus, nullptr);
  auto* constant = As<TConstOperator>(minus->GetFirstOperator());
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(constant->GetConstant()->GetTyp(), TType::_Integer);
  EXPECT_EQ(constant->GetConstant()->GetAsInteger(), -5);
  delete root;
}

TEST_F(Parser, FunctionOfPropertyIsLeftOperandOfSum) {
  TOperator* root = compile("ROUND(X) + 1");
  auto* sum = As<TPlusOperator>(root);
  ASSERT_NE(sum, nullptr);
  auto* round = As<TRoundOperator>(sum->GetFirstOperator());
  ASSERT_NE(round, nullptr);
  auto* read = As<TReadPropOperator>(round->GetFirstOperator());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetComparedName(), "X");
  // The property read tests existence through an inner node holding the name.
  auto* exists = As<TPropExistsOperator>(read->GetFirstOperator());
  ASSERT_NE(exists, nullptr);
  auto* name = As<TConstOperator>(exists->GetFirstOperator());
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetConstant()->GetAsString(), "X");
  EXPECT_NE(As<TConstOperator>(sum->GetSecondOperator()), nullptr);
  delete root;
}

TEST_F(Parser, TextTestsCarryTheirFindStatus) {
  const std::pair<const char*, int> cases[] = {
      {"A CONTAINSTEXT B", 0}, {"A startstext B", 1}, {"A ENDSTEXT B", 2}, {"A MATCH B", 3}};
  for (auto [text, status] : cases) {
    TOperator* root = compile(text);
    auto* substr = As<TSubstrOperator>(root);
    ASSERT_NE(substr, nullptr) << text;
    EXPECT_EQ(substr->GetFindStatus(), status) << text;
    delete root;
  }
}

TEST_F(Parser, ClassArgumentIsTakenLiterally) {
  TOperator* root = compile("CLASS(T Area Element)");
  auto* test = As<TClassIsOperator>(root);
  ASSERT_NE(test, nullptr);
  auto* argument = As<TConstOperator>(test->GetFirstOperator());
  ASSERT_NE(argument, nullptr);
  EXPECT_EQ(argument->GetConstant()->GetAsString(), "T Area Element");
  delete root;
}

TEST_F(Parser, EveryNodeSharesOneParameterTable) {
  TOperator* root = compile("(A + 1) * 2 > ROUND(B) AND NOT CLASS(X)");
  TShortList* table = root->GetParamsTable();
  int nodes = 0;
  // Walks every node through the operand accessors of the node classes.
  auto walk = [&](auto&& self, TOperator* node) -> void {
    if (!node) return;
    ++nodes;
    EXPECT_EQ(node->GetParamsTable(), table) << node->ClassName();
    EXPECT_EQ(node->GetParamsIndex(), 0);
    if (auto* one = As<TOnePtrOperator>(node)) self(self, one->GetFirstOperator());
    if (auto* two = As<TTwoPtrOperator>(node)) self(self, two->GetSecondOperator());
  };
  walk(walk, root);
  EXPECT_GT(nodes, 10);
  EXPECT_GT(table->GetOwnersCount(), 10);
  delete root; // the last node to let the table go frees it
}

TEST_F(Parser, VariablesBindWhenCompiledLocalFirst) {
  auto* global = TIntegerElement::CreateAll("Limit", 1);
  vars->AddElement(global);
  TOperator* bound = compile("LIMIT + 0");
  auto* local = TIntegerElement::CreateAll("limit", 2);
  localVars->AddElement(local);
  TOperator* boundLocal = compile("limit + 0");
  TTreeParcel parcel;

  EXPECT_EQ(evaluate(bound, &parcel), "1");
  EXPECT_EQ(evaluate(boundLocal, &parcel), "2");
  // Bound variables are read live at each evaluation.
  global->SetAsInteger(10);
  local->SetAsInteger(20);
  EXPECT_EQ(evaluate(bound, &parcel), "10");
  EXPECT_EQ(evaluate(boundLocal, &parcel), "20");
  // The constant node is one more owner of the variable.
  EXPECT_EQ(global->GetOwnersCount(), 2);
  delete bound;
  EXPECT_EQ(global->GetOwnersCount(), 1);
  EXPECT_EQ(global->GetAsInteger(), 10);
  delete boundLocal;
}

TEST_F(Parser, VariableMadeAfterCompilingIsNotSeen) {
  TOperator* root = compile("PLOCHA");
  vars->AddElement(TIntegerElement::CreateAll("Plocha", 99));
  TTreeParcel parcel;
  EXPECT_EQ(evaluate(root, &parcel), "7");
  delete root;
}

TEST_F(Parser, BoundVariableOutlivesItsVariables) {
  auto* variable = TStringElement::CreateAll("JMENO", "abc");
  vars->AddElement(variable);
  TOperator* root = compile("JMENO");
  delete vars;
  vars = nullptr;
  TTreeParcel parcel;
  EXPECT_EQ(evaluate(root, &parcel), "abc");
  delete root;
}

TEST_F(Parser, EmptyCommandGivesNoTreeAndANeverTrueCondition) {
  TExpressionCreator creator;
  creator.DoIt();
  EXPECT_EQ(creator.GetOutput(), nullptr);
  TCondCreator condCreator;
  condCreator.DoIt();
  auto* condition = As<TCondition>(condCreator.GetOutput());
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->GetName(), "Condition");
  EXPECT_EQ(condition->GetFirstOperator(), nullptr);
  TTreeParcel parcel;
  condition->SetParamItem(0, &parcel);
  EXPECT_FALSE(condition->IsTrue());
  condition->DoIt();
  EXPECT_FALSE(static_cast<TTypeElement*>(condition->GetOutput())->GetAsBoolean());
  delete condition;
}

TEST_F(Parser, SyntaxErrorPositionCountsCharactersNotBytes) {
  TExpressionCreator creator;
  try {
    delete creator.CreateOperator("'ěšč' = 'řž' #");
    FAIL();
  } catch (const SyntaxExcept& e) {
    EXPECT_STREQ(e.what(), "Chyba v syntaxi");
    EXPECT_EQ(e.Pos, 13);
  }
}

TEST_F(Parser, UnsetParameterSlotRaisesTheListIndexError) {
  TOperator* root = compile("Plocha");
  EXPECT_THROW(root->DoIt(), EListError);
  delete root;
}

TEST_F(Parser, GetterFailurePropagatesAndTheTreeRunsAgain) {
  TCondCreator creator;
  creator.SetCommand("(1 = 1) AND Plocha > 5");
  creator.DoIt();
  auto* condition = static_cast<TCondition*>(creator.GetOutput());
  TTreeParcel parcel;
  parcel.FFailing = true;
  condition->SetParamItem(0, &parcel);
  EXPECT_THROW(condition->IsTrue(), std::runtime_error);
  parcel.FFailing = false;
  EXPECT_TRUE(condition->IsTrue());
  delete condition;
}

TEST_F(Parser, ResultElementsAreReusedAcrossEvaluations) {
  TOperator* root = compile("Plocha * 2 + 0.5");
  TTreeParcel parcel;
  root->SetParamItem(0, &parcel);
  root->DoIt();
  TElement* first = root->GetOutput();
  int children = root->Count();
  root->CleanData();
  for (int i = 0; i < 1000; ++i) {
    parcel.FPlocha = i;
    root->DoIt();
    EXPECT_EQ(root->GetOutput(), first);
    EXPECT_DOUBLE_EQ(static_cast<TTypeElement*>(root->GetOutput())->GetAsFloat(), i * 2 + 0.5);
    root->CleanData();
  }
  EXPECT_EQ(root->Count(), children);
  EXPECT_EQ(root->GetOutput(), nullptr);
  delete root;
}

// What a tree can produce, by its text.
TEST_F(Parser, TypeInferenceFollowsTheOperands) {
  struct TCase {
    const char* text;
    std::vector<int> kinds;
  };
  const TCase cases[] = {
      {"1 + 2", {tyInteger}},
      {"1 + 2.5", {tyFloat}},
      {"'a' + 'b'", {tyString}},
      {"'a' + 1", {}},
      {"65536 * 2", {tyFloat, tyInteger}},
      {"7 / 2", {tyFloat}},
      {"7 MOD 2", {tyInteger}},
      {"ROUND(2.5)", {tyInteger}},
      {"ROUND(TOBYTE(2))", {tyByte}},
      {"-(2)", {tyInteger}},
      {"NOT (1 = 1)", {tyBoolean}},
      {"NOT 1", {}},
      {"1 < 'a'", {}},
      {"(1 = 1) AND (2 = 2)", {tyBoolean}},
      {"TOSTRING(1)", {tyString}},
      {"X", {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const TCase& c : cases) {
    TOperator* root = compile(c.text);
    root->GetTypeInfo();
    for (int kind = 0; kind < 8; ++kind) {
      bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(root->GetTypeItem(kind), expected) << c.text << " kind " << kind;
    }
    root->ClearTypeInfo();
    EXPECT_EQ(root->GetTypeList(), nullptr);
    EXPECT_EQ(root->TypeCheck(), !c.kinds.empty()) << c.text;
    delete root;
  }
}

} // namespace
} // namespace kuv
