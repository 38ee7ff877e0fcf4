// Operators beyond the tables: MATCH under the library's limits and with patterns that change.
#include "script/operators.h"

#include "model/tests/test_support.h"
#include "script/cond_creator.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kuv {
namespace {

// The expression is compiled once per test. run() changes only the values of the two variables, so
// successive calls in a test go through the same operator and whatever it keeps between
// evaluations.
class Match : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    vars = new TEntity;
    text = TStringElement::CreateAll("TEXT", "");
    pattern = TStringElement::CreateAll("PATTERN", "");
    vars->AddElement(text);
    vars->AddElement(pattern);
    TExpressionCreator creator;
    creator.SetVars(vars);
    creator.SetCommand("TEXT MATCH PATTERN");
    creator.DoIt();
    root = static_cast<TOperator*>(creator.GetOutput());
    root->SetParamItem(0, vars);
  }
  void TearDown() override {
    delete root;
    delete vars;
    ModelTest::TearDown();
  }

  // "true", "false" or "none", and how long the evaluation took.
  std::string run(const std::string& subject, const std::string& regex, double* seconds = nullptr) {
    text->SetAsString(subject);
    pattern->SetAsString(regex);
    auto start = std::chrono::steady_clock::now();
    root->DoIt();
    if (seconds)
      *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The answer is copied into a string before CleanData is called on the tree.
    auto* out = static_cast<TTypeElement*>(root->GetOutput());
    std::string answer = !out ? "none" : out->GetAsBoolean() ? "true" : "false";
    root->CleanData();
    return answer;
  }

  TEntity* vars = nullptr;
  TStringElement* text = nullptr;
  TStringElement* pattern = nullptr;
  TOperator* root = nullptr;
};

TEST_F(Match, BacktrackingPastTheMatchLimitGivesNoResultQuickly) {
  double seconds = 0;
  // The final b makes $ fail for every split of the a's into groups, and 60 of them can be split
  // in 2^59 ways. The search is cut off and yields no result, whereas aaab has few enough splits
  // to end in a real "false".
  EXPECT_EQ(run(std::string(60, 'a') + "b", "(a+)+$", &seconds), "none");
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(run("aaab", "(a+)+$"), "false");
  EXPECT_EQ(run("aaa", "(a+)+$"), "true");
}

TEST_F(Match, RecursionPastTheDepthLimitGivesNoResult) {
  double seconds = 0;
  // This subject does match the pattern, so "none" can come only from the limit, not from a
  // mismatch.
  std::string subject(2 * TSubstrOperator::DepthLimit, 'a');
  EXPECT_EQ(run(subject, "^(a|b)*$", &seconds), "none");
  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(run("abba", "^(a|b)*$"), "true");
}

TEST_F(Match, ChangedPatternIsCompiledAnew) {
  EXPECT_EQ(run("Porost 12", "^P"), "true");
  EXPECT_EQ(run("Porost 12", "^P"), "true");
  EXPECT_EQ(run("Porost 12", "12$"), "true");
  EXPECT_EQ(run("Porost 12", "^p"), "false");
  EXPECT_THROW(run("x", "[z"), ERegularExpression);
  // The exception left run() before CleanData, so DoIt itself must leave no output behind.
  EXPECT_EQ(root->GetOutput(), nullptr);
  EXPECT_EQ(run("xyz", "[z]"), "true");
}

TEST_F(Match, CaretAndDollarMatchAtLineBreaks) {
  EXPECT_EQ(run("první\ndruhá", "^druhá$"), "true");
  // Unlike ^, \A matches only at the start of the whole subject, so the second line is not found.
  EXPECT_EQ(run("první\ndruhá", "\\Adruhá"), "false");
}

} // namespace
} // namespace kuv
