// The parser's trees: their shape, variables bound at compile time, the shared parameter table and
// the creators' outputs.
#include "script/cond_creator.h"

#include "model/string_utils.h"
#include "model/tests/test_support.h"
#include "platform/locale_text.h"
#include "script/operators.h"
#include "script/syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

namespace kuv {
namespace {

// An element whose Plocha getter can be made to fail.
class TTreeParcel : public TOwnerEntity {
  KUV_CLASS(TTreeParcel)
public:
  // The starting value 7 is what several expectations rest on: a fresh element makes "Plocha"
  // evaluate to "7", and the chain of n subtractions to 7 - n.
  int32_t FPlocha = 7;
  bool FFailing = false;
  // While FFailing is set the exception leaves from inside a property read, that is from the
  // middle of an evaluation, which is where a failing getter has to surface.
  int32_t GetPlocha() const {
    if (FFailing) throw std::runtime_error("broken getter");
    return FPlocha;
  }
  void SetPlocha(int32_t v) { FPlocha = v; }
};

// The property is bound to the accessor methods and not to the field, because a read has to pass
// through GetPlocha to meet FFailing.
KUV_IMPLEMENT_CLASS(TTreeParcel, TOwnerEntity, "tests") {
  b.Integer<&TTreeParcel::GetPlocha, &TTreeParcel::SetPlocha>("Plocha");
}

class Parser : public test::ModelTest {
protected:
  // Each test gets its own empty variable lists after the base fixture is ready. Tests add to
  // them, and one deletes its list, so they can't be shared.
  void SetUp() override {
    ModelTest::SetUp();
    vars = new TEntity;
    localVars = new TEntity;
  }
  void TearDown() override {
    // vars may already be null here, when a test has deleted it itself and reset the pointer;
    // deleting null does nothing.
    delete vars;
    delete localVars;
    ModelTest::TearDown();
  }

  // The creator dies on return while the tree lives on, so the caller owns the tree and must
  // delete it. A syntax error passes through as an exception. The variables are handed over before
  // DoIt because names are bound during compilation.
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
    // Property reads take their element from slot 0 of the parameter table. It must be filled
    // before DoIt, as an unset slot raises EListError.
    root->SetParamItem(0, element);
    root->DoIt();
    auto* out = As<TTypeElement>(root->GetOutput());
    // The text is copied out before CleanData, after which the root no longer has an output to
    // read.
    std::string text = out ? out->GetAsString() : "(none)";
    root->CleanData();
    return text;
  }

  TEntity* vars = nullptr;
  TEntity* localVars = nullptr;
};

TEST_F(Parser, DoubleMinusIsUnaryMinusOverNegativeConstant) {
  // Only a minus directly in front of a number becomes part of the constant. The second minus and
  // the 5 make -5, and the first minus stays as an operator node above it.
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
  // The expected tree is a sum whose left side is ROUND over the read of X and whose right side is
  // the constant 1. The parentheses belong to the function and leave no node of their own.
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
  // The four tests share one node class and differ just by this number, so a wrong status would
  // silently turn one test into another. The lower-case row shows that keywords are recognised in
  // either case.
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
  // As an expression this argument would be an error, since a name may not be followed by further
  // words. It compiles because the text between the parentheses becomes a string constant, blanks
  // included.
  TOperator* root = compile("CLASS(T Area Element)");
  auto* test = As<TClassIsOperator>(root);
  ASSERT_NE(test, nullptr);
  auto* argument = As<TConstOperator>(test->GetFirstOperator());
  ASSERT_NE(argument, nullptr);
  EXPECT_EQ(argument->GetConstant()->GetAsString(), "T Area Element");
  delete root;
}

TEST_F(Parser, EveryNodeSharesOneParameterTable) {
  // With three nodes for each property read (read, existence test, name) this text gives 16 nodes,
  // comfortably above the bound of 10 checked below.
  TOperator* root = compile("(A + 1) * 2 > ROUND(B) AND NOT CLASS(X)");
  TShortList* table = root->GetParamsTable();
  int nodes = 0;
  // Walks every node through the operand accessors of the node classes.
  auto walk = [&](auto&& self, TOperator* node) -> void {
    // The lambda receives itself as its first argument because it can't name itself inside its own
    // body. A missing operand ends the descent.
    if (!node) return;
    ++nodes;
    EXPECT_EQ(node->GetParamsTable(), table) << node->ClassName();
    EXPECT_EQ(node->GetParamsIndex(), 0);
    if (auto* one = As<TOnePtrOperator>(node)) self(self, one->GetFirstOperator());
    // This is no alternative to the check before it: a two-operand node is a one-operand node as
    // well, so the first operand is visited there and the second here.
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
  // Only the global variable exists at this moment, so this tree binds to it. The name matches
  // although the case differs from "Limit".
  TOperator* bound = compile("LIMIT + 0");
  auto* local = TIntegerElement::CreateAll("limit", 2);
  // The local variable of the same name arrives after the first tree was compiled. It can affect
  // just the tree compiled next, where it takes precedence over the global one.
  localVars->AddElement(local);
  TOperator* boundLocal = compile("limit + 0");
  TTreeParcel parcel;

  // Still 1 although a local "limit" of 2 now exists: the choice was made at compile time and is
  // not repeated at evaluation.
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
  // Deleting the tree gives up its share of the variable and no more. The list in vars remains as
  // the one owner, and the value stays readable.
  EXPECT_EQ(global->GetOwnersCount(), 1);
  EXPECT_EQ(global->GetAsInteger(), 10);
  delete boundLocal;
}

TEST_F(Parser, VariableMadeAfterCompilingIsNotSeen) {
  // No variable has this name yet, so the text compiles to a property read. The 99 added
  // afterwards is ignored and the element's own 7 comes out.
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
  // The list gives up its ownership here, but the constant node in the tree still holds the
  // variable, so the evaluation below reads a living object.
  delete vars;
  // TearDown deletes vars again, so the pointer must not keep the address of the freed list.
  vars = nullptr;
  TTreeParcel parcel;
  EXPECT_EQ(evaluate(root, &parcel), "abc");
  delete root;
}

TEST_F(Parser, EmptyCommandGivesNoTreeAndANeverTrueCondition) {
  TExpressionCreator creator;
  // DoIt without a command is no error. The expression creator then has a null output, while the
  // condition creator still delivers a TCondition, just without an operator inside.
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
  // Even without a tree the condition produces a Boolean element holding false, not a null output,
  // so the cast and the call have an object to work on.
  EXPECT_FALSE(static_cast<TTypeElement*>(condition->GetOutput())->GetAsBoolean());
  delete condition;
}

TEST_F(Parser, SyntaxErrorPositionCountsCharactersNotBytes) {
  TExpressionCreator creator;
  try {
    // The error is reported where the unexpected rest begins, at the blank after the second
    // closing quote. That is character 13; the five accented letters take two bytes each in UTF-8,
    // so a byte count would give 18. The delete frees the tree should the text compile after all.
    delete creator.CreateOperator("'ěšč' = 'řž' #");
    FAIL();
  } catch (const SyntaxExcept& e) {
    EXPECT_STREQ(e.what(), "Chyba v syntaxi");
    EXPECT_EQ(e.Pos, 13);
  }
}

TEST_F(Parser, UnsetParameterSlotRaisesTheListIndexError) {
  // Compiling needs no element. Slot 0 is missed only when the property read runs, so the error is
  // expected from DoIt and not from compile.
  TOperator* root = compile("Plocha");
  EXPECT_THROW(root->DoIt(), EListError);
  delete root;
}

TEST_F(Parser, GetterFailurePropagatesAndTheTreeRunsAgain) {
  TCondCreator creator;
  // The left side is true, so the AND can't be decided without the right side and the failing
  // getter is certain to be called.
  creator.SetCommand("(1 = 1) AND Plocha > 5");
  creator.DoIt();
  auto* condition = static_cast<TCondition*>(creator.GetOutput());
  TTreeParcel parcel;
  parcel.FFailing = true;
  condition->SetParamItem(0, &parcel);
  EXPECT_THROW(condition->IsTrue(), std::runtime_error);
  parcel.FFailing = false;
  // Nothing is cleaned or set again after the exception. The same condition with the same element
  // must recover by itself, and 7 > 5 makes it true.
  EXPECT_TRUE(condition->IsTrue());
  delete condition;
}

TEST_F(Parser, ResultElementsAreReusedAcrossEvaluations) {
  TOperator* root = compile("Plocha * 2 + 0.5");
  TTreeParcel parcel;
  root->SetParamItem(0, &parcel);
  root->DoIt();
  // Address and child count are remembered from the first run. Later runs have to hand out the
  // same element and add no children, otherwise a tree evaluated many times would keep growing.
  TElement* first = root->GetOutput();
  int children = root->Count();
  root->CleanData();
  for (int i = 0; i < 1000; ++i) {
    parcel.FPlocha = i;
    root->DoIt();
    EXPECT_EQ(root->GetOutput(), first);
    // The result follows the changed element although its object is the same: for i = 3 it is 6.5.
    // The values are exactly representable in binary, so no rounding enters.
    EXPECT_DOUBLE_EQ(static_cast<TTypeElement*>(root->GetOutput())->GetAsFloat(), i * 2 + 0.5);
    root->CleanData();
  }
  EXPECT_EQ(root->Count(), children);
  // CleanData takes the result away from the output but keeps the element for the next run, which
  // is why the address above could stay the same.
  EXPECT_EQ(root->GetOutput(), nullptr);
  delete root;
}

// What a tree can produce, by its text.
TEST_F(Parser, TypeInferenceFollowsTheOperands) {
  // The list names exactly the kinds the root may yield; kinds left out must be reported as
  // impossible. An empty list stands for a text that parses but can't pass the type check.
  struct TCase {
    const char* text;
    std::vector<int> kinds;
  };
  // A product of integers lists both float and integer, while a division yields float even for
  // integer operands. X lists all eight kinds because the type of a property is not known until
  // there is an element.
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
    // The answers of GetTypeItem are read between this call and ClearTypeInfo, which drops the
    // type list again.
    root->GetTypeInfo();
    for (int kind = 0; kind < 8; ++kind) {
      bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(root->GetTypeItem(kind), expected) << c.text << " kind " << kind;
    }
    root->ClearTypeInfo();
    EXPECT_EQ(root->GetTypeList(), nullptr);
    // The check is asked after the list has been cleared, so it can't lean on the answers gathered
    // above.
    EXPECT_EQ(root->TypeCheck(), !c.kinds.empty()) << c.text;
    delete root;
  }
}

// --- depth and length --------------------------------------------------------------

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The syntax error of a text, "" when it compiles.
std::string syntaxError(TExpressionCreator& creator, const std::string& text) {
  // The result has the form "Chyba v syntaxi at 13", message and position in one string.
  // Exceptions of other types are not caught and fail the calling test.
  try {
    delete creator.CreateOperator(text);
    return {};
  } catch (const SyntaxExcept& e) {
    return std::string(e.what()) + " at " + std::to_string(e.Pos);
  }
}

TEST_F(Parser, NestingUpToTheLimitCompilesAndDeeperIsASyntaxError) {
  const int limit = TExpressionCreator::MaxNesting;
  TExpressionCreator creator;
  // Levels times open, the inner text, levels times close: the innermost
  // part then stands exactly at the limit.
  struct TCase {
    std::string open, inner, close;
    int levels;
  };
  // The level counts differ because the inner text may use levels too. "(1 = 1)" and "CLASS(x)"
  // each take one, hence limit - 1; "ROUND(- " opens two at a time, hence limit / 2; "-1" is a
  // plain constant and takes none. In the CLASS row the argument's own quotes close the literal
  // early: wrapped in quotes it reads 'x'=CLASS(...)='x', an expression that nests again.
  const TCase cases[] = {
      {"(", "1", ")", limit},
      {"NOT ", "(1 = 1)", "", limit - 1},
      {"- ", "X", "", limit},
      {"ABS(", "-1", ")", limit},
      {"1 + (", "1", ")", limit},
      {"ROUND(- ", "2.5", ")", limit / 2},
      {"CLASS(x'=", "CLASS(x)", "='x)", limit - 1},
  };
  for (const TCase& c : cases) {
    const std::string fits = repeat(c.open, c.levels) + c.inner + repeat(c.close, c.levels);
    EXPECT_EQ(syntaxError(creator, fits), "") << c.open;
    const std::string deeper =
        repeat(c.open, c.levels + 1) + c.inner + repeat(c.close, c.levels + 1);
    // rfind with start 0 is a test for a prefix. The position is left open, because it depends on
    // the text of the row.
    EXPECT_EQ(syntaxError(creator, deeper).rfind("Chyba v syntaxi at ", 0), 0u) << c.open;
    // Far beyond the limit the answer must still be an ordinary syntax error. A parser that
    // descended first and counted later could run out of call stack here.
    const std::string deep = repeat(c.open, 30000) + c.inner + repeat(c.close, 30000);
    EXPECT_EQ(syntaxError(creator, deep).rfind("Chyba v syntaxi at ", 0), 0u) << c.open;
  }
}

// Long chains of operators are no nesting: they compile, evaluate, infer
// their types and free at any length, in time linear in the text. Eight
// times the length may take about eight times as long, never the sixty-four
// times of a parser that scans each part again from its start.
TEST_F(Parser, LongChainsCompileEvaluateAndFreeQuickly) {
  auto parcel = std::make_unique<TTreeParcel>();
  struct TCase {
    std::string first, piece, last;
    // Computes the expected text from the number of repeated pieces, so one row serves every
    // length.
    std::string (*value)(int times);
  };
  // The logical rows are built so that no early answer is possible: in the OR chain just the last
  // term is true, and in the AND chain each term is true. The whole chain has to be evaluated.
  const TCase cases[] = {
      {"1", " + 1", "", [](int n) { return std::to_string(n + 1); }},
      {"Plocha", " - 1", "", [](int n) { return std::to_string(7 - n); }},
      {"(Plocha = 1)", " OR (Plocha = 1)", " OR (Plocha = 7)",
       [](int) { return std::string("true"); }},
      {"Plocha = 7", " AND Plocha = 7", "", [](int) { return std::string("true"); }},
      {"2", " * 1", "", [](int) { return std::string("2"); }},
  };
  auto run = [&](int times) {
    const auto start = std::chrono::steady_clock::now();
    for (const TCase& c : cases) {
      TOperator* root = compile(c.first + repeat(c.piece, times) + c.last);
      if (!root) {
        ADD_FAILURE() << c.piece << " x " << times;
        // Goes on to the next chain, since evaluating a missing tree would crash and hide the
        // results of the others.
        continue;
      }
      EXPECT_EQ(evaluate(root, parcel.get()), c.value(times)) << c.piece;
      EXPECT_TRUE(root->TypeCheck()) << c.piece;
      delete root;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The time of this first run is thrown away; it keeps one-time costs out of the shorter
  // measurement, which would make the ratio look better than it is.
  run(250); // warm
  const double shorter = run(1000);
  const double longer = run(8000);
  // Linear work would give a ratio near 8 and quadratic work one near 64. The bound of 24 leaves a
  // factor of three for timing noise and still separates the two.
  EXPECT_LT(longer, 24 * shorter) << shorter << " s, then " << longer << " s";

  // The string chain stays out of the timing. Its result grows with each operator, up to 2001
  // letters for 2000 pluses.
  TOperator* text = compile("'x'" + repeat(" + 'x'", 2000));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(evaluate(text, parcel.get()), repeat("x", 2001));
  delete text;
}

// The parser compiles each text as the splitting parser of the language
// does: split at the main operator (FindMainOperator), compile the parts.
// That reference, written plainly and recursively, describes the tree as
// text; both must agree on trees and on errors for many random texts.
class TReferenceParser {
public:
  // Positions count from 1, and a position of 0 means that the text has ended. Offsets passed to
  // part are the number of characters in front of the piece.
  std::string Compile(std::string_view text) {
    if (IsRestBlank(text, 1)) throw SyntaxExcept(kExpectedExpression, 1);
    int pos = 0;
    std::string op;
    // On success pos is the position just after the operator and op its text as written. Without a
    // main operator the text is a single operand.
    if (!FindMainOperator(text, pos, op)) return primary(text);
    const int n = static_cast<int>(text.size()), length = static_cast<int>(op.size());
    // An operator with nothing after it is reported one past the end, "a+" at 3. An operator at
    // the very start has no left side and is reported at 1.
    if (pos == 0) throw SyntaxExcept(kExpectedExpression, n + 1);
    if (pos - length == 1) throw SyntaxExcept(kExpectedExpression, 1);
    const int keyword = FindKeyword(AsciiUpperCase(op));
    // The left part is compiled first, so with errors on both sides the left one is reported. For
    // "a+b" pos is 3: the left part is the first character, the right one starts at index 2 and
    // gets offset 2.
    std::string left = part(text.substr(0, static_cast<size_t>(pos - length - 1)), 0);
    std::string right = part(text.substr(static_cast<size_t>(pos - 1)), pos - 1);
    return binaryName(keyword) + "(" + left + "," + right + ")";
  }

private:
  std::string part(std::string_view text, int offset) {
    try {
      return Compile(text);
    } catch (SyntaxExcept& e) {
      // Changes the exception in flight and rethrows the same object, so each enclosing level adds
      // its own offset. In "(a+#)" the error starts at 1, becomes 3 after the sum and 4 after the
      // parenthesis.
      e.Pos += offset;
      throw;
    }
  }
  // The strings must equal what describe builds from ClassName, or from the find status for the
  // text tests; a difference would look like a parser error.
  static std::string binaryName(int keyword) {
    switch (keyword) {
    case kwMatch:
      return "S3";
    case kwContainsText:
      return "S0";
    case kwStartsText:
      return "S1";
    case kwEndsText:
      return "S2";
    case kwAnd:
      return "TAndOperator";
    case kwOr:
      return "TOrOperator";
    case kwMod:
      return "TModOperator";
    case kwDiv:
      return "TDivOperator";
    case kwLess:
      return "TMensiOperator";
    case kwGreater:
      return "TVetsiOperator";
    case kwEqual:
      return "TRovnoOperator";
    case kwLessEqual:
      return "TMensiRovnoOperator";
    case kwGreaterEqual:
      return "TVetsiRovnoOperator";
    case kwNotEqual:
      return "TRuzneOperator";
    case kwPlus:
      return "TPlusOperator";
    case kwMinus:
      return "TMinusOperator";
    case kwTimes:
      return "TKratOperator";
    case kwDivide:
      return "TDelenoOperator";
    case kwIs:
      return "TIsOperator";
    default:
      return "?";
    }
  }
  static std::string number(double value) {
    // Whole values within the 32-bit range count as integers, however they were written, so 2.0
    // gives "I:2". Others, such as 2.5 or 3000000000, are floats and take their text from
    // TFloatElement, as describe does.
    if (value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0)
      return "I:" + std::to_string(static_cast<int32_t>(value));
    TFloatElement e;
    e.SetAsFloat(value);
    return "F:" + e.GetAsString();
  }
  static double numberAt(std::string_view text, int pos) {
    int end = pos;
    std::string digits = ReadNumber(text, end);
    // The rest is checked before the digits are converted, so trailing characters win over a
    // malformed number. The two errors also point to different places, the end and the start of
    // the number.
    if (end != 0 && !IsRestBlank(text, end)) throw SyntaxExcept(kNumberSyntaxError, end);
    double value = 0;
    if (!TryStrToFloatText(digits, '.', value)) throw SyntaxExcept(kWrongValue, pos);
    return value;
  }
  static void restBlank(std::string_view text, int pos) {
    if (pos != 0 && !IsRestBlank(text, pos)) throw SyntaxExcept(kSyntaxError, pos);
  }
  std::string primary(std::string_view text) {
    int p = 1;
    // Finds a character for certain, because Compile has already refused blank text.
    SkipBlanks(text, p);
    const char c = text[static_cast<size_t>(p - 1)];
    const int end = static_cast<int>(text.size());
    if (c == '\'') {
      int after = p;
      std::string value = ReadQuoted(text, after);
      restBlank(text, after);
      return "Str:" + value;
    }
    if (c == '(') {
      int after = p;
      std::string inner = ReadParenthesized(text, after);
      // The inside is compiled before the rest is checked, so an error within the parentheses is
      // reported ahead of stray text behind them.
      std::string group = part(inner, p);
      restBlank(text, after);
      return group;
    }
    if (c == '+' || c == '-') {
      int q = p + 1;
      SkipBlanks(text, q);
      if (q == 0) throw SyntaxExcept(kExpectedExpression, end + 1);
      if (text[static_cast<size_t>(q - 1)] == '\'') throw SyntaxExcept(kMeaninglessExpression, q);
      // A unary plus leaves no trace in the tree; what follows it is compiled in its place.
      if (c == '+') return part(text.substr(static_cast<size_t>(p)), p);
      // Blanks between the minus and the digit were skipped, so "- 5" gives the constant -5 just
      // like "-5". Otherwise the minus becomes a node over everything that follows.
      if (std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(q - 1)])))
        return number(-numberAt(text, q));
      return "TUnMinusOperator(" + part(text.substr(static_cast<size_t>(q - 1)), q - 1) + ")";
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return number(numberAt(text, p));
    if (c == '@' || c == '_' || std::isalpha(static_cast<unsigned char>(c))) return name(text, p);
    throw SyntaxExcept(kMeaninglessCharacter, p);
  }
  std::string name(std::string_view text, int start) {
    int after = start;
    const std::string word = AsciiUpperCase(ReadName(text, after));
    const int keyword = FindKeyword(word);
    const int end = static_cast<int>(text.size());
    const bool test = keyword == kwClass || keyword == kwAncestor || keyword == kwExistsProp;
    // The range tests depend on the order of the keyword constants: a keyword placed between these
    // bounds would be taken for a function.
    const bool function = (keyword >= kwRound && keyword <= kwAbs) ||
                          (keyword >= kwToBoolean && keyword <= kwToInteger);
    if (test || function) {
      if (after == 0) throw SyntaxExcept(kExpectedOpening, end + 1);
      if (text[static_cast<size_t>(after - 1)] != '(') throw SyntaxExcept(kExpectedOpening, after);
      const int open = after;
      std::string inner = ReadParenthesized(text, after);
      // The added quote moves the argument one place to the right, so its offset is open - 1 where
      // a function has open. Both lead an error back to its true position.
      std::string argument = test ? part("'" + inner + "'", open - 1) : part(inner, open);
      restBlank(text, after);
      return "K" + std::to_string(keyword) + "(" + argument + ")";
    }
    if (keyword == kwNot) {
      // NOT needs an operand. If there is none, the error points one past the end of the text.
      if (after == 0 || IsRestBlank(text, after)) throw SyntaxExcept(kExpectedExpression, end + 1);
      return "TNotOperator(" + part(text.substr(static_cast<size_t>(after - 1)), after - 1) + ")";
    }
    restBlank(text, after);
    if (keyword == kwNil) return "Nil";
    return "R:" + word;
  }
};

// The tree as TReferenceParser describes it.
std::string describe(TOperator* node) {
  if (!node) return "nil";
  if (auto* constant = As<TConstOperator>(node)) {
    TTypeElement* value = constant->GetConstant();
    switch (KindOf(value)) {
    case tyString:
      return "Str:" + value->GetAsString();
    case tyInteger:
      return "I:" + value->GetAsString();
    case tyFloat:
      return "F:" + value->GetAsString();
    case tyPointer:
      return "Nil";
    default:
      return "?";
    }
  }
  // Read nodes are handled ahead of the general branches, which would otherwise print their inner
  // existence test too. The reference knows a read by its name alone.
  if (auto* read = As<TReadPropOperator>(node)) return "R:" + read->GetComparedName();
  const std::string first =
      As<TOnePtrOperator>(node) ? describe(As<TOnePtrOperator>(node)->GetFirstOperator()) : "";
  // This must precede the two-operand branch, since the class name alone does not tell the four
  // text tests apart.
  if (auto* substr = As<TSubstrOperator>(node))
    return "S" + std::to_string(substr->GetFindStatus()) + "(" + first + "," +
           describe(substr->GetSecondOperator()) + ")";
  if (auto* two = As<TTwoPtrOperator>(node))
    return node->ClassName() + "(" + first + "," + describe(two->GetSecondOperator()) + ")";
  // For these classes the reference writes the keyword's number. Other one-operand nodes, such as
  // TNotOperator, fall through to their class name.
  static const std::pair<const char*, int> keywords[] = {{"TClassIsOperator", kwClass},
                                                         {"TIsAncestorOperator", kwAncestor},
                                                         {"TPropExistsOperator", kwExistsProp},
                                                         {"TRoundOperator", kwRound},
                                                         {"TAbsValOperator", kwAbs},
                                                         {"TNaStringOperator", kwToString},
                                                         {"TSqrtOperator", kwSqrt}};
  for (auto [name, keyword] : keywords)
    if (node->ClassName() == name) return "K" + std::to_string(keyword) + "(" + first + ")";
  return node->ClassName() + "(" + first + ")";
}

TEST_F(Parser, AgreesWithTheSplittingParserOnRandomTexts) {
  // Pieces are joined without separators. Unbalanced quotes and parentheses provoke errors, and
  // words such as "ANDY", "ORB" or "IS2" only begin like a keyword and must stay names.
  const char* const pieces[] = {
      "a",       "B",         "x.y",         "@v",         "_w",     "1",         "25",
      "2.5",     "1.2.3",     "'q'",         "'",          "''",     "(",         ")",
      "((",      "))",        " ",           "  ",         "+",      "-",         "*",
      "/",       "=",         "<",           ">",          "<=",     ">=",        "<>",
      " AND ",   " OR ",      "AND",         "NOT ",       "not",    " MOD ",     " DIV ",
      " IS ",    "IS2",       " MATCH ",     " ENDSTEXT ", "ANDY",   "NIL",       "CLASS(",
      "CLASS (", "ANCESTOR(", "EXISTSPROP(", "ABS(",       "ROUND(", "TOSTRING(", "SQRT",
      "#",       ",",         "ORB",         "'a=b'",      "(a)",    "- -",       "ISx",
      ".",       "@"};
  // The fixed seed makes a failing text come up again on the next run.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(1, 14);
  // One creator serves all the rounds, so anything left behind by a failed compilation would show
  // up as a disagreement in a later one.
  TExpressionCreator creator;
  TReferenceParser reference;
  int compiled = 0, failed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = count(random); i > 0; --i) text += pieces[piece(random)];
    std::string expected, actual;
    try {
      expected = reference.Compile(text);
    } catch (const SyntaxExcept& e) {
      expected = std::string("error ") + e.what() + " at " + std::to_string(e.Pos);
    }
    try {
      TOperator* root = creator.CreateOperator(text);
      actual = describe(root);
      delete root;
      ++compiled;
    } catch (const SyntaxExcept& e) {
      actual = std::string("error ") + e.what() + " at " + std::to_string(e.Pos);
      ++failed;
    }
    // Errors are compared with message and position, not just as failures. The first disagreement
    // ends the test and prints the text that caused it.
    ASSERT_EQ(actual, expected) << "text: `" << text << "`";
  }
  // Both kinds of outcome were met often.
  EXPECT_GT(compiled, 1000);
  EXPECT_GT(failed, 1000);
}

} // namespace
} // namespace kuv
