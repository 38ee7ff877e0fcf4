// Tests of the lexical layer: keywords, scanning helpers and the search for the main operator.
#include "script/syntax.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// The result is a one-based place in the keyword table, and 0 means the text is no keyword. The
// literals 22, 5 and 43 pin the order of the table, so a keyword inserted before one of them
// breaks this test.
TEST(Keywords, FoundWithoutRegardToCaseAndInTableOrder) {
  EXPECT_EQ(FindKeyword("and"), kwAnd);
  EXPECT_EQ(FindKeyword("And"), kwAnd);
  EXPECT_EQ(FindKeyword("AND"), 22);
  EXPECT_EQ(FindKeyword("FINDTOLEVEL"), 5);
  EXPECT_EQ(FindKeyword("XOR"), 0);
  EXPECT_EQ(FindKeyword("<>"), kwNotEqual);
  EXPECT_EQ(FindKeyword("nil"), 43);
  EXPECT_EQ(FindKeyword(""), 0);
  EXPECT_EQ(Keyword(1), "MATCH");
  EXPECT_EQ(Keyword(44), "");
}

// A text, the operator FindMainOperator should find (empty: none) and the
// parts on either side of it as the parser takes them.
struct TSplitCase {
  const char* text;
  // Spelled as it stands in the text: a lower-case "is" is expected back in lower case.
  const char* op;
  const char* left;
  const char* right;
};

TEST(MainOperator, SplitsAtTheRightmostOperatorOfTheLoosestLevel) {
  // Operators of one level split at the last of them, which groups to the left: "A - B - C"
  // becomes (A - B) - C. AND and OR share a level. A minus at the start or straight after another
  // operator is a sign. A word operator may follow a digit, an underscore or a point, but a
  // letter, digit or underscore behind it rules it out. An apostrophe that is never closed hides
  // the text after it.
  const TSplitCase cases[] = {{"A OR B AND C", "AND", "A OR B ", " C"},
                              {"A AND B OR C", "OR", "A AND B ", " C"},
                              {"A - B - C", "-", "A - B ", " C"},
                              {"A * B / C", "/", "A * B ", " C"},
                              {"A + B MOD C", "MOD", "A + B ", " C"},
                              {"A MOD B * C", "MOD", "A ", " B * C"},
                              {"NOT A = B", "=", "NOT A ", " B"},
                              {"'X AND Y' = Z", "=", "'X AND Y' ", " Z"},
                              {"(A AND B) OR C", "OR", "(A AND B) ", " C"},
                              {"-3", "", "", ""},
                              {"A * -3", "*", "A ", " -3"},
                              {"A - 3", "-", "A ", " 3"},
                              {"A + -B", "+", "A ", " -B"},
                              {"- 3", "", "", ""},
                              {"BRAND = 1", "=", "BRAND ", " 1"},
                              {"1AND 2", "AND", "1", " 2"},
                              {"A<=B", "<=", "A", "B"},
                              {"A<>B", "<>", "A", "B"},
                              {"A>=B", ">=", "A", "B"},
                              {"A=>B", ">", "A=", "B"},
                              {"ANDY", "", "", ""},
                              {"ORDER", "", "", ""},
                              {"DIVISION", "", "", ""},
                              {"ISO", "", "", ""},
                              {"MATCHES", "", "", ""},
                              {"X_AND Y", "AND", "X_", " Y"},
                              {"X IS5", "", "", ""},
                              {"X IS_Y", "", "", ""},
                              {"X is 'T'", "is", "X ", " 'T'"},
                              {"A and", "and", "A ", ""},
                              {"'a' AND", "AND", "'a' ", ""},
                              {"'A OR B", "", "", ""},
                              {"X OR 'A OR B", "OR", "X ", " 'A OR B"},
                              {"(A)AND(B)", "AND", "(A)", "(B)"},
                              {"A\tAND B", "AND", "A\t", " B"},
                              {"A.AND", "AND", "A.", ""},
                              {"'x'-1", "-", "'x'", "1"},
                              {"(1)-1", "-", "(1)", "1"}};
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text, op;
    // Neither 0 nor a position, so an operator found without pos being set cannot pass the checks
    // below.
    int pos = -7;
    bool found = FindMainOperator(text, pos, op);
    ASSERT_EQ(found, *c.op != 0);
    if (!found) continue;
    EXPECT_EQ(op, c.op);
    // pos is the one-based place behind the operator, or 0 when the operator ends the text; 0
    // becomes length + 1 so that one formula serves both. In "A - B - C" pos is 8, and 8 - 1 - 1
    // leaves the 6 characters "A - B "; in "A and" end is 6, and 6 - 1 - 3 leaves "A ".
    int end = pos == 0 ? static_cast<int>(text.size()) + 1 : pos;
    EXPECT_EQ(text.substr(0, static_cast<size_t>(end - 1) - op.size()), c.left);
    EXPECT_EQ(pos == 0 ? std::string() : text.substr(static_cast<size_t>(pos - 1)), c.right);
  }
}

TEST(MainOperator, UnclosedGroupIsReportedWhileScanning) {
  std::string op;
  int pos = 0;
  try {
    // The AND does not end the scan: it runs on into the open group and throws at 9, one past the
    // 8 characters.
    FindMainOperator("A AND (B", pos, op);
    FAIL();
  } catch (const SyntaxExcept& e) {
    EXPECT_STREQ(e.what(), "Ocekavam: )");
    EXPECT_EQ(e.Pos, 9);
  }
}

TEST(Scanning, SkipBlanksSkipsSpacesOnly) {
  int pos = 1;
  SkipBlanks("  x", pos);
  EXPECT_EQ(pos, 3);
  pos = 1;
  SkipBlanks("\tx", pos);
  EXPECT_EQ(pos, 1);
  pos = 2;
  SkipBlanks("x  ", pos);
  EXPECT_EQ(pos, 0);
  // A start beyond the end gives 0, the same answer as running out of text.
  pos = 9;
  SkipBlanks("x", pos);
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(IsRestBlank("", 0));
  EXPECT_TRUE(IsRestBlank("   ", 1));
  EXPECT_FALSE(IsRestBlank(" \t ", 1));
}

TEST(Scanning, ReadNameAndNumberStopAfterTheRun) {
  int pos = 1;
  EXPECT_EQ(ReadName("  GEOMETRY.AREA > 1", pos), "GEOMETRY.AREA");
  // The name fills places 3 to 15, so pos stops at the blank in 16.
  EXPECT_EQ(pos, 16);
  pos = 1;
  EXPECT_EQ(ReadName("A_1", pos), "A_1");
  EXPECT_EQ(pos, 0);
  pos = 1;
  EXPECT_EQ(ReadName("   ", pos), "");
  EXPECT_EQ(pos, 0);
  pos = 1;
  EXPECT_EQ(ReadNumber("12.5,3", pos), "12.5");
  EXPECT_EQ(pos, 5);
  pos = 1;
  EXPECT_EQ(ReadName("#", pos), "");
  // With no name character at hand pos stays put instead of becoming 0, so a caller that loops
  // must test for the empty name.
  EXPECT_EQ(pos, 1);
}

TEST(Scanning, ReadQuotedStepsOverBothApostrophes) {
  int pos = 1;
  EXPECT_EQ(ReadQuoted(" 'a b' x", pos), "a b");
  EXPECT_EQ(pos, 7);
  pos = 1;
  EXPECT_EQ(ReadQuoted("'a b'", pos), "a b");
  EXPECT_EQ(pos, 0);
  pos = 1;
  // A missing closing apostrophe is no error: the rest of the text is the value, and pos is 0 as
  // for a text closed at its very end.
  EXPECT_EQ(ReadQuoted("'never closed", pos), "never closed");
  EXPECT_EQ(pos, 0);
}

TEST(Scanning, ReadParenthesizedCountsParenthesesInsideQuotes) {
  int pos = 1;
  // The parenthesis between the apostrophes, at place 7, closes the group, which leaves pos at the
  // apostrophe in 8.
  EXPECT_EQ(ReadParenthesized("(A = ')')", pos), "A = '");
  EXPECT_EQ(pos, 8);
  pos = 1;
  EXPECT_EQ(ReadParenthesized(" ((a) b) c", pos), "(a) b");
  EXPECT_EQ(pos, 9);
}

struct TParenError {
  const char* text;
  int pos;
  const char* message;
  int errorPos;
};

TEST(Scanning, ReadParenthesizedReportsWhatIsMissingAndWhere) {
  // A missing opening parenthesis is reported at the first character that is not blank, or at the
  // start position if there is none; a start of 0 counts as length + 1, here 4. A missing closing
  // one is reported one past the end.
  const TParenError cases[] = {
      {"   ", 1, "Ocekavam: (", 1},
      {"   ", 0, "Ocekavam: (", 4},
      {"  x(", 1, "Ocekavam: (", 3},
      {"(a (b)", 1, "Ocekavam: )", 7},
  };
  for (const TParenError& c : cases) {
    int pos = c.pos;
    try {
      ReadParenthesized(c.text, pos);
      ADD_FAILURE() << c.text;
    } catch (const SyntaxExcept& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
      EXPECT_EQ(e.Pos, c.errorPos) << c.text;
    }
  }
}

} // namespace
} // namespace kuv
