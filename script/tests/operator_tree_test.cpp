// Operator trees kept between evaluations: bound variables that are freed or change.
#include "script/operator_tree.h"

#include "model/tests/test_support.h"
#include "script/cond_creator.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class KeptTree : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    vars = new TEntity;
    for (const char* name : {"A", "B"}) {
      auto* element = new TNameEntity;
      element->SetName(name);
      elements.AddElement(element);
    }
  }
  void TearDown() override {
    delete vars;
    ModelTest::TearDown();
  }

  TOperator* compile(const std::string& text) {
    TExpressionCreator creator;
    creator.SetVars(vars);
    creator.SetCommand(text);
    creator.DoIt();
    return static_cast<TOperator*>(creator.GetOutput());
  }

  // The result's text, "(none)" for no result.
  static std::string evaluate(TOperator* root, TElement* element) {
    root->SetParamItem(0, element);
    root->DoIt();
    auto* out = As<TTypeElement>(root->GetOutput());
    std::string text = out ? out->GetAsString() : "(none)";
    root->CleanData();
    return text;
  }

  TElement* element(int index) { return elements.At(index); }

  TEntity* vars = nullptr;
  TOwnerEntity elements;
};

TEST_F(KeptTree, BoundPathReadsTheVariableLiveAndLooksAgainOnceItIsFreed) {
  auto* e = TPointerElement::CreateAll("E", element(0));
  vars->AddElement(e);
  TOperator* root = compile("E.NAME");
  BindTreeVariables(root);
  EXPECT_EQ(evaluate(root, &elements), "A");
  e->SetAsPointer(element(1));
  EXPECT_EQ(evaluate(root, &elements), "B");
  // A new variable of that name takes the place of the freed one.
  delete e;
  vars->AddElement(TPointerElement::CreateAll("E", element(0)));
  EXPECT_EQ(evaluate(root, &elements), "A");
  delete root;
}

TEST_F(KeptTree, BoundPathWithoutVariableStepsThroughChildren) {
  TOperator* root = compile("A.NAME");
  BindTreeVariables(root);
  EXPECT_EQ(evaluate(root, &elements), "A");
  delete root;
}

TEST_F(KeptTree, ConstantVariableFreedElsewhereGivesNoResult) {
  auto* x = TIntegerElement::CreateValue(1);
  x->SetName("X");
  vars->AddElement(x);
  TOperator* root = compile("X + 1");
  EXPECT_EQ(evaluate(root, &elements), "2");
  delete x; // as a script's FREE does
  EXPECT_EQ(evaluate(root, &elements), "(none)");
  delete root;
}

TEST_F(KeptTree, ResultReadAfterAnotherElementIsFreedIsStillTheResult) {
  // A result kept in Output is found again by its handle once some other
  // element with a handle has gone: constants, computed values of each kind
  // and property reads.
  auto* x = TIntegerElement::CreateValue(4);
  x->SetName("X");
  vars->AddElement(x);
  const std::pair<const char*, const char*> cases[] = {
      {"X", "4"}, {"X + 1", "5"}, {"'a' + 'b'", "ab"}, {"X = 4", "true"}, {"NAME", "A"},
  };
  for (const auto& [text, expected] : cases) {
    TOperator* root = compile(text);
    ASSERT_TRUE(root) << text;
    BindTreeVariables(root);
    root->SetParamItem(0, element(0));
    root->DoIt();
    TElement* result = root->GetOutput();
    auto* other = TIntegerElement::CreateValue(0);
    other->Handle();
    delete other;
    EXPECT_EQ(root->GetOutput(), result) << text;
    auto* value = As<TTypeElement>(root->GetOutput());
    EXPECT_EQ(value ? value->GetAsString() : "(none)", expected) << text;
    root->CleanData();
    EXPECT_EQ(evaluate(root, element(1)), text == std::string("NAME") ? "B" : expected) << text;
    delete root;
  }
}

TEST_F(KeptTree, ReadThroughVariableFollowsTheClassOfEachElement) {
  // One read evaluated against elements of changing classes (and back)
  // reads each through its own class's property of that name, or as text
  // where the class publishes none.
  TOwnerEntity values;
  auto* whole = TIntegerElement::CreateValue(7);
  auto* real = TFloatElement::CreateValue(2.5);
  auto* text = TStringElement::CreateValue("1,5");
  auto* small = TByteElement::CreateValue(200);
  for (TElement* value : std::initializer_list<TElement*>{whole, real, text, small})
    values.AddElement(value);
  auto* e = TPointerElement::CreateAll("E", whole);
  vars->AddElement(e);
  TOperator* read = compile("E.Value");
  TOperator* plus = compile("E.Value + 1");
  BindTreeVariables(read);
  BindTreeVariables(plus);
  struct Case {
    TElement* element;
    const char* read;
    const char* plusOne;
  };
  const Case cases[] = {
      {whole, "7", "8"},          {real, " 2.50000000000000E+0000", " 3.50000000000000E+0000"},
      {text, "1,5", "(none)"},    {small, "200", "201"},
      {element(0), "", "(none)"}, {whole, "7", "8"},
      {text, "1,5", "(none)"},    {real, " 2.50000000000000E+0000", " 3.50000000000000E+0000"},
  };
  for (const Case& c : cases) {
    e->SetAsPointer(c.element);
    EXPECT_EQ(evaluate(read, &elements), c.read) << c.element->ClassName();
    EXPECT_EQ(evaluate(plus, &elements), c.plusOne) << c.element->ClassName();
  }
  delete read;
  delete plus;
}

} // namespace
} // namespace kuv
