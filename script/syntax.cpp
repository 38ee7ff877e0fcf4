// Lexical layer of the condition language: keywords, scanning helpers and the syntax error.
#include "script/syntax.h"

#include <array>
#include <span>

namespace kuv {

namespace {

// Finds keywords in a fixed table, reads tokens from condition text, and picks the operator at
// which an expression is split. The readers share one cursor convention: each skips blanks first
// and leaves the position behind what it read, so calls can be chained until it becomes 0.
// FindMainOperator tries five levels from loosest to tightest through scanLevel, which steps over
// groups with ReadParenthesized. The functions keep no state between calls. The table must stay in
// the order of TKeywordIndex and in upper case, since lookups fold only the other side; slot 0 is
// a filler that makes the indexes 1-based.
constexpr std::array<std::string_view, KeywordCount + 1> keywords = {
    "",         "MATCH",      "CONTAINSTEXT", "STARTSTEXT", "ENDSTEXT", "FINDTOLEVEL", "CLASS",
    "ANCESTOR", "EXISTSPROP", "ROUND",        "TRUNC",      "COS",      "SIN",         "ARCTAN",
    "EXP",      "FRAC",       "LN",           "SQR",        "SQRT",     "ODD",         "ABS",
    "NOT",      "AND",        "OR",           "MOD",        "DIV",      "<",           ">",
    "=",        "<=",         ">=",           "<>",         "+",        "-",           "*",
    "/",        "TOBOOLEAN",  "TOCHAR",       "TOBYTE",     "TOFLOAT",  "TOSTRING",    "TOINTEGER",
    "IS",       "NIL"};

// Changes ASCII letters only, whatever the locale, so bytes of multi-byte UTF-8 characters pass
// through as they are.
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Letters of the word-boundary test.
inline bool isLetter(char c) {
  // Digits, "_" and "." do not count, so in "2MOD3" the MOD is still seen as a word.
  return c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isNumberChar(char c) { return isDigit(c) || c == '.'; }

// The text's character at a 1-based position (no check).
inline char at(std::string_view text, int pos) { return text[static_cast<size_t>(pos - 1)]; }
inline int length(std::string_view text) { return static_cast<int>(text.size()); }

template <class Pred> std::string readRun(std::string_view text, int& pos, Pred member) {
  SkipBlanks(text, pos);
  // Nothing left gives an empty run with pos 0; an empty run with pos above 0 means that a
  // character outside the set stands there.
  if (pos == 0) return {};
  int start = pos;
  while (pos <= length(text) && member(at(text, pos))) ++pos;
  std::string run(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(pos - start)));
  if (pos > length(text)) pos = 0;
  return run;
}

// True when the word (upper case) stands at pos (1-based) without regard to
// case, with no letter right before it nor right after it (for "IS" neither
// a digit nor "_" after it either).
bool wordAt(std::string_view text, int pos, std::string_view word) {
  int n = static_cast<int>(word.size());
  // Must come first, as at() does no check of its own.
  if (pos - 1 + n > length(text)) return false;
  if (pos > 1 && isLetter(at(text, pos - 1))) return false;
  for (int i = 0; i < n; ++i)
    if (upper(at(text, pos + i)) != word[static_cast<size_t>(i)]) return false;
  if (pos + n <= length(text)) {
    char after = at(text, pos + n);
    if (isLetter(after)) return false;
    // Keeps names such as "IS_X" or "IS2" from being taken for the operator.
    if (word == "IS" && (isDigit(after) || after == '_')) return false;
  }
  return true;
}

// Both words share one level, so the rightmost wins whichever it is: "A OR B AND C" splits at AND.
constexpr std::string_view levelOneWords[] = {"AND", "OR"};
constexpr std::string_view levelThreeWords[] = {"MATCH", "CONTAINSTEXT", "STARTSTEXT", "ENDSTEXT",
                                                "IS",    "MOD",          "DIV"};

// One scan of FindMainOperator over the whole text for one level; the
// rightmost operator found is kept in start/len.
bool scanLevel(std::string_view text, int level, int& start, int& len) {
  bool found = false;
  bool operandSeen = false; // level 4: an operand since the start or the last sign
  int i = 1;
  const int n = length(text);
  while (i <= n) {
    char c = at(text, i);
    if (c == '\'') {
      // The 1-based i of the quote is also the 0-based index of the character after it. In
      // "'ab'+1" the search starts at 1, finds 3, and i becomes 5, the "+".
      size_t close = text.find('\'', static_cast<size_t>(i));
      if (close == std::string_view::npos) break; // nothing after an unterminated quote counts
      i = static_cast<int>(close) + 2;
      operandSeen = true;
      continue;
    }
    if (c == '(') {
      // A copy is passed because ReadParenthesized sets it to 0 when the group ends the text, and
      // then the scan is over.
      int p = i;
      ReadParenthesized(text, p);
      operandSeen = true;
      if (p == 0) break;
      i = p;
      continue;
    }
    int opLen = 0;
    switch (level) {
    case 1:
    case 3:
      // When no word fits, i moves on by one letter; the left-hand check in wordAt then keeps
      // "LAND" from matching AND at its second letter.
      if (isLetter(c)) {
        for (std::string_view w : level == 1 ? std::span<const std::string_view>(levelOneWords)
                                             : std::span<const std::string_view>(levelThreeWords))
          if (wordAt(text, i, w)) {
            opLen = static_cast<int>(w.size());
            break;
          }
      }
      break;
    case 2:
      // The two-character forms are tried first, else "<=" would be split after "<".
      if (c == '<')
        opLen = i < n && (at(text, i + 1) == '=' || at(text, i + 1) == '>') ? 2 : 1;
      else if (c == '>')
        opLen = i < n && at(text, i + 1) == '=' ? 2 : 1;
      else if (c == '=')
        opLen = 1;
      break;
    case 4:
      // A sign with no operand before it is unary and is passed over. In "2*-3" the "*" clears the
      // flag, so level 4 finds nothing and level 5 splits at "*".
      if (c == '+' || c == '-') {
        if (operandSeen) opLen = 1;
        operandSeen = false;
      } else if (c == '*' || c == '/') {
        operandSeen = false;
      } else if (c != ' ') {
        operandSeen = true;
      }
      break;
    case 5:
      if (c == '*' || c == '/') opLen = 1;
      break;
    }
    if (opLen > 0) {
      // Later hits overwrite earlier ones, which makes operators group to the left: "10-3-2"
      // splits at position 5, with "10-3" before it.
      found = true;
      start = i;
      len = opLen;
      i += opLen;
    } else {
      ++i;
    }
  }
  return found;
}

} // namespace

std::string_view Keyword(int index) {
  if (index < 1 || index > KeywordCount) return {};
  return keywords[static_cast<size_t>(index)];
}

int FindKeyword(std::string_view word) {
  for (int k = 1; k <= KeywordCount; ++k) {
    std::string_view kw = keywords[static_cast<size_t>(k)];
    // Equal lengths make word[i] valid in the loop below, and an empty word matches nothing
    // because slot 0 is not searched.
    if (kw.size() != word.size()) continue;
    size_t i = 0;
    while (i < kw.size() && upper(word[i]) == kw[i]) ++i;
    if (i == kw.size()) return k;
  }
  return 0;
}

bool IsNameChar(char ch) {
  return ch == '.' || ch == '@' || ch == '_' || isDigit(ch) || (ch >= 'A' && ch <= 'Z') ||
         (ch >= 'a' && ch <= 'z');
}

void SkipBlanks(std::string_view text, int& pos) {
  // Positions outside the text all become 0 here, before at() could read beyond it.
  if (pos <= 0 || pos > length(text)) {
    pos = 0;
    return;
  }
  while (pos <= length(text) && at(text, pos) == ' ') ++pos;
  if (pos > length(text)) pos = 0;
}

bool IsRestBlank(std::string_view text, int pos) {
  SkipBlanks(text, pos);
  return pos == 0;
}

std::string ReadName(std::string_view text, int& pos) { return readRun(text, pos, IsNameChar); }

// Only the characters are checked, not the form: "1.2.3" comes back whole.
std::string ReadNumber(std::string_view text, int& pos) { return readRun(text, pos, isNumberChar); }

std::string ReadQuoted(std::string_view text, int& pos) {
  SkipBlanks(text, pos);
  if (pos == 0) return {};
  // The character at pos is stepped over without a look, so the caller must have seen the
  // apostrophe there.
  size_t from = static_cast<size_t>(pos); // 0-based index after the opening apostrophe
  size_t close = text.find('\'', from);
  if (close == std::string_view::npos) {
    pos = 0;
    return std::string(text.substr(from));
  }
  pos = static_cast<int>(close) + 2;
  if (pos > length(text)) pos = 0;
  return std::string(text.substr(from, close - from));
}

std::string ReadParenthesized(std::string_view text, int& pos) {
  // Kept for the error position, since SkipBlanks replaces pos by 0 when only blanks remain.
  int given = pos;
  SkipBlanks(text, pos);
  if (pos == 0) throw SyntaxExcept(kExpectedOpening, given > 0 ? given : length(text) + 1);
  if (at(text, pos) != '(') throw SyntaxExcept(kExpectedOpening, pos);
  int depth = 1;
  int i = pos + 1;
  for (; i <= length(text); ++i) {
    char c = at(text, i);
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      break;
    }
  }
  if (depth != 0) throw SyntaxExcept(kExpectedClosing, length(text) + 1);
  // For "((a)b)c" pos is 1 and i is 6, so four characters from index 1 give "(a)b", and pos
  // becomes 7.
  std::string inner(text.substr(static_cast<size_t>(pos), static_cast<size_t>(i - pos - 1)));
  pos = i + 1 > length(text) ? 0 : i + 1;
  return inner;
}

bool FindMainOperator(std::string_view text, int& pos, std::string& opText) {
  // The first level with a hit ends the search: "2*3+4" gives "+" and pos 5, and its "*" is left
  // for a later split. Without a hit pos and opText stay untouched.
  for (int level = 1; level <= 5; ++level) {
    int start = 0, len = 0;
    if (scanLevel(text, level, start, len)) {
      opText.assign(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
      pos = start + len > length(text) ? 0 : start + len;
      return true;
    }
  }
  return false;
}

} // namespace kuv
