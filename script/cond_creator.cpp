// The parser of the condition language: texts compiled into operator trees.
#include "script/cond_creator.h"

#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"
#include "script/operators.h"
#include "script/syntax.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(TExpressionCreator, TTool, "Cond_Creator") {
  using T = TExpressionCreator;
  b.String<&T::GetCommand, &T::SetCommand>("Command");
  b.Object<TEntity, &T::GetVars, &T::SetVars>("Vars");
  b.Object<TEntity, &T::GetLocalVars, &T::SetLocalVars>("LocalVars");
}

KUV_IMPLEMENT_CLASS(TCondCreator, TExpressionCreator, "Cond_Creator") {}

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

TOperator* newBinary(int keyword) {
  switch (keyword) {
  case kwMatch:
  case kwContainsText:
  case kwStartsText:
  case kwEndsText: {
    auto* node = new TSubstrOperator;
    node->SetFindStatus(keyword == kwMatch ? 3 : keyword - kwContainsText);
    return node;
  }
  case kwAnd:
    return new TAndOperator;
  case kwOr:
    return new TOrOperator;
  case kwMod:
    return new TModOperator;
  case kwDiv:
    return new TDivOperator;
  case kwLess:
    return new TMensiOperator;
  case kwGreater:
    return new TVetsiOperator;
  case kwEqual:
    return new TRovnoOperator;
  case kwLessEqual:
    return new TMensiRovnoOperator;
  case kwGreaterEqual:
    return new TVetsiRovnoOperator;
  case kwNotEqual:
    return new TRuzneOperator;
  case kwPlus:
    return new TPlusOperator;
  case kwMinus:
    return new TMinusOperator;
  case kwTimes:
    return new TKratOperator;
  case kwDivide:
    return new TDelenoOperator;
  case kwIs:
    return new TIsOperator;
  default:
    return nullptr; // FindMainOperator finds no other operator
  }
}

// The node of a function keyword (9 to 20, 36 to 41).
TOperator* newFunction(int keyword) {
  switch (keyword) {
  case kwRound:
    return new TRoundOperator;
  case kwTrunc:
    return new TTruncOperator;
  case kwCos:
    return new TCosOperator;
  case kwSin:
    return new TSinOperator;
  case kwArcTan:
    return new TArcTanOperator;
  case kwExp:
    return new TExpOperator;
  case kwFrac:
    return new TFracOperator;
  case kwLn:
    return new TLnOperator;
  case kwSqr:
    return new TSqrOperator;
  case kwSqrt:
    return new TSqrtOperator;
  case kwOdd:
    return new TOddOperator;
  case kwAbs:
    return new TAbsValOperator;
  case kwToBoolean:
    return new TNaBooleanOperator;
  case kwToChar:
    return new TNaCharOperator;
  case kwToByte:
    return new TNaByteOperator;
  case kwToFloat:
    return new TNaFloatOperator;
  case kwToString:
    return new TNaStringOperator;
  case kwToInteger:
    return new TNaIntegerOperator;
  default:
    return nullptr;
  }
}

TOperator* newConstant(TTypeElement* value) {
  auto* node = new TConstOperator;
  node->SetConstant(value);
  return node;
}

// A number constant: an integer when the value is whole and fits 32 bits,
// otherwise a float.
TOperator* numberConstant(double value) {
  if (value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0) {
    auto* e = new TIntegerElement;
    e->SetAsInteger(static_cast<int32_t>(value));
    return newConstant(e);
  }
  auto* e = new TFloatElement;
  e->SetAsFloat(value);
  return newConstant(e);
}

// The value of a run of digits and dots ("." as separator); raises "Chybna
// hodnota" at pos when it is no number.
double numberValue(const std::string& digits, int pos) {
  double value = 0;
  if (!TryStrToFloatText(digits, '.', value)) throw SyntaxExcept(kWrongValue, pos);
  return value;
}

// The character position of a 1-based byte position in the text.
int32_t characterPosition(std::string_view text, int32_t bytePos) {
  if (bytePos <= 1) return bytePos;
  size_t before = static_cast<size_t>(bytePos - 1);
  if (before <= text.size()) return static_cast<int32_t>(Utf8Length(text.substr(0, before))) + 1;
  return static_cast<int32_t>(Utf8Length(text) + (before - text.size())) + 1;
}

inline bool isLetter(char c) {
  return c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isNumberChar(char c) { return isDigit(c) || c == '.'; }

constexpr std::string_view levelOneWords[] = {"AND", "OR"};
constexpr std::string_view levelThreeWords[] = {"MATCH", "CONTAINSTEXT", "STARTSTEXT", "ENDSTEXT",
                                                "IS",    "MOD",          "DIV"};

// The structure of one text, worked out in one pass over each part: the
// matching parentheses (quotes not honoured, as in ReadParenthesized), the
// quotes and blanks, and for each scope (the whole text, the inside of a
// group) the binary operators that stand at its own level, by level of
// binding (1 AND OR, 2 comparisons, 3 MATCH ... DIV, 4 + -, 5 * /). A part of
// a scope that the parser compiles always begins and ends at a boundary of
// the scope's tokens (an operator, a group, a quoted text, a character), so
// what FindMainOperator would find in that part, scanning it on its own, is
// the operators of the scope that lie in it; only whether a sign is binary
// depends on where the part begins (see TOp::Prev).
//
// The argument of CLASS, ANCESTOR and EXISTSPROP is compiled as a text of its
// own, the argument between apostrophes; its index is a view on the tables
// of the whole text, so nested arguments cost no copying.
class TTextIndex {
public:
  struct TOp {
    int Start;
    int Length;
    int Prev; // level 4: where the token before the sign begins; the sign is
              // binary in a part only when that token lies in the part
  };
  struct TScope {
    int StopAt = -1;         // where reading stopped: an unterminated quote or
    bool StopParen = false;  // (StopParen) a parenthesis that is never closed
    std::vector<TOp> Ops[6]; // by level 1..5, in text order
  };

  // The index of a whole text.
  explicit TTextIndex(std::string_view text) : N(static_cast<int>(text.size())), FText(text) {
    FMatch.assign(static_cast<size_t>(N), -1);
    std::vector<int> open;
    for (int i = 0; i < N; ++i) {
      if (FText[static_cast<size_t>(i)] == '(') {
        open.push_back(i);
      } else if (FText[static_cast<size_t>(i)] == ')' && !open.empty()) {
        FMatch[static_cast<size_t>(open.back())] = i;
        open.pop_back();
      }
    }
    FNextQuote.assign(static_cast<size_t>(N) + 1, N);
    FNextNonBlank.assign(static_cast<size_t>(N) + 1, N);
    for (int i = N - 1; i >= 0; --i) {
      const char c = FText[static_cast<size_t>(i)];
      FNextQuote[static_cast<size_t>(i)] = c == '\'' ? i : FNextQuote[static_cast<size_t>(i) + 1];
      FNextNonBlank[static_cast<size_t>(i)] =
          c != ' ' ? i : FNextNonBlank[static_cast<size_t>(i) + 1];
    }
  }

  // The index of the text "'" + [from, to) of the whole text of root + "'".
  TTextIndex(const TTextIndex& root, int from, int to)
      : N(to - from + 2), FText(root.FText), FRoot(&root), FFrom(from), FTo(to) {}

  const TTextIndex& Root() const { return FRoot ? *FRoot : *this; }
  // Where position i of this text stands in the whole text (the apostrophes
  // of an argument stand nowhere: -1).
  int InRoot(int i) const {
    if (!FRoot) return i;
    return i <= 0 || i >= N - 1 ? -1 : FFrom + i - 1;
  }

  char At(int i) const {
    const int at = InRoot(i);
    return at < 0 ? '\'' : FText[static_cast<size_t>(at)];
  }
  int MatchOf(int i) const {
    const int at = InRoot(i);
    if (at < 0) return -1;
    const int close = Root().FMatch[static_cast<size_t>(at)];
    return close < 0 || !FRoot ? close : close - FFrom + 1;
  }
  // The first apostrophe at or after i (N when there is none).
  int NextQuoteFrom(int i) const {
    if (!FRoot) return FNextQuote[static_cast<size_t>(std::min(i, N))];
    if (i <= 0) return 0;
    if (i >= N - 1) return i >= N ? N : N - 1;
    const int q = FRoot->FNextQuote[static_cast<size_t>(FFrom + i - 1)];
    return q < FTo ? q - FFrom + 1 : N - 1;
  }
  // The first non-blank at or after i, before end; end when there is none.
  int NonBlank(int i, int end) const {
    if (i >= end) return end;
    int found;
    if (!FRoot) {
      found = FNextNonBlank[static_cast<size_t>(i)];
    } else if (i <= 0) {
      found = 0;
    } else if (i >= N - 1) {
      found = N - 1;
    } else {
      const int q = FRoot->FNextNonBlank[static_cast<size_t>(FFrom + i - 1)];
      found = q < FTo ? q - FFrom + 1 : N - 1;
    }
    return std::min(found, end);
  }
  bool RestBlank(int i, int end) const { return NonBlank(i, end) >= end; }
  // The characters [from, from + length).
  std::string Sub(int from, int length) const {
    if (!FRoot)
      return std::string(FText.substr(static_cast<size_t>(from), static_cast<size_t>(length)));
    std::string text;
    text.reserve(static_cast<size_t>(length));
    for (int i = from; i < from + length; ++i) text += At(i);
    return text;
  }

  const int N;

  // The scope [begin, end), read on first use.
  const TScope& Scope(int begin, int end) {
    auto found = FScopes.find(begin);
    if (found != FScopes.end()) return found->second;
    return FScopes.emplace(begin, read(begin, end)).first->second;
  }

private:
  // The word (upper case) at i, with no letter right before it nor right
  // after it within the scope (for IS also neither a digit nor "_").
  bool wordAt(int i, std::string_view word, int begin, int end) const {
    const int n = static_cast<int>(word.size());
    if (i + n > end) return false;
    if (i > begin && isLetter(At(i - 1))) return false;
    for (int k = 0; k < n; ++k) {
      char c = At(i + k);
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c != word[static_cast<size_t>(k)]) return false;
    }
    if (i + n < end) {
      const char after = At(i + n);
      if (isLetter(after)) return false;
      if (word == "IS" && (isDigit(after) || after == '_')) return false;
    }
    return true;
  }

  TScope read(int begin, int end) const {
    TScope scope;
    int prev = -1;          // the token before, for the signs
    bool prevIsSign = true; // ... and whether it is + - * or /
    int comparisonFrom = begin;
    for (int i = begin; i < end;) {
      const char c = At(i);
      if (c == ' ') {
        ++i;
        continue;
      }
      if (c == '\'') {
        const int close = NextQuoteFrom(i + 1);
        if (close >= end) { // nothing after an unterminated quote counts
          scope.StopAt = i;
          break;
        }
        prev = i;
        prevIsSign = false;
        i = close + 1;
        continue;
      }
      if (c == '(') {
        const int close = MatchOf(i);
        if (close < 0 || close >= end) {
          scope.StopAt = i;
          scope.StopParen = true;
          break;
        }
        prev = i;
        prevIsSign = false;
        i = close + 1;
        continue;
      }
      if (isLetter(c)) {
        for (std::string_view w : levelOneWords)
          if (wordAt(i, w, begin, end)) scope.Ops[1].push_back({i, static_cast<int>(w.size()), -1});
        for (std::string_view w : levelThreeWords)
          if (wordAt(i, w, begin, end)) scope.Ops[3].push_back({i, static_cast<int>(w.size()), -1});
      }
      if (i >= comparisonFrom) {
        int length = 0;
        const char next = i + 1 < end ? At(i + 1) : '\0';
        if (c == '<')
          length = next == '=' || next == '>' ? 2 : 1;
        else if (c == '>')
          length = next == '=' ? 2 : 1;
        else if (c == '=')
          length = 1;
        if (length) {
          scope.Ops[2].push_back({i, length, -1});
          comparisonFrom = i + length;
        }
      }
      if (c == '+' || c == '-') {
        if (prev >= 0 && !prevIsSign) scope.Ops[4].push_back({i, 1, prev});
        prevIsSign = true;
      } else if (c == '*' || c == '/') {
        scope.Ops[5].push_back({i, 1, -1});
        prevIsSign = true;
      } else {
        prevIsSign = false;
      }
      prev = i;
      ++i;
    }
    return scope;
  }

  std::string_view FText;                             // the whole text
  const TTextIndex* FRoot = nullptr;                  // an argument's: the whole text's index
  int FFrom = 0, FTo = 0;                             // ... and where the argument stands in it
  std::vector<int> FMatch, FNextQuote, FNextNonBlank; // of the whole text
  std::unordered_map<int, TScope> FScopes;
};

// Compiles one text into an operator tree without recursion whose depth the
// text decides: the parts still to compile wait on an explicit stack, in the
// order in which the splitting parser of the language compiles them (a
// node's checks first, then its first operand, then its second), so a text
// with several errors reports the same one at the same place. Work is linear
// in the text. Groups, prefix operators and function arguments may nest
// TExpressionCreator::MaxNesting deep; deeper nesting is a syntax error.
class TParser {
public:
  TParser(TExpressionCreator& creator, std::string_view text) : FCreator(creator), FIndex(text) {}
  // The parser of an argument taken literally (see TTextIndex).
  TParser(TExpressionCreator& creator, const TTextIndex& root, int from, int to)
      : FCreator(creator), FIndex(root.Root(), root.InRoot(from), root.InRoot(to - 1) + 1) {}

  // The tree of the whole text, compiled at the given nesting depth.
  TOperator* Run(int depth) {
    TOperator* root = nullptr;
    try {
      FTasks.push_back({TTask::Compile, 0, FIndex.N, 0, FIndex.N, depth, nullptr, {nullptr, 0}});
      while (!FTasks.empty()) {
        const TTask task = FTasks.back();
        FTasks.pop_back();
        switch (task.Kind) {
        case TTask::Compile:
          compile(task);
          break;
        case TTask::CheckRest:
          if (!FIndex.RestBlank(task.L, task.R)) throw SyntaxExcept(kSyntaxError, task.L + 1);
          break;
        case TTask::Attach:
          attach(task.Node, task.Target, root);
          break;
        }
      }
    } catch (...) {
      // Whatever is not part of another node yet is a root of what was built.
      std::vector<TOperator*> loose;
      for (TOperator* node : FCreated)
        if (node->NoOwners()) loose.push_back(node);
      for (TOperator* node : loose) delete node;
      throw;
    }
    return root;
  }

private:
  struct TTarget {
    TOperator* Node; // nil: the root
    int Slot;        // 1 first operand, 2 second
  };
  struct TTask {
    enum TKind : uint8_t { Compile, CheckRest, Attach } Kind;
    int L, R; // the part [L, R) (CheckRest: blanks from L up to R)
    int ScopeBegin, ScopeEnd;
    int Depth;
    TOperator* Node; // Attach: the finished node
    TTarget Target;  // where the part's or the node's tree goes
  };

  static void attach(TOperator* node, const TTarget& target, TOperator*& root) {
    if (!target.Node)
      root = node;
    else if (target.Slot == 1)
      target.Node->SetFirstOperator(node);
    else
      target.Node->SetSecondOperator(node);
  }

  template <class N> N* made(N* node) {
    FCreated.push_back(node);
    node->SetParamsIndex(0);
    return node;
  }

  void push(const TTask& task) { FTasks.push_back(task); }
  void pushCompile(const TTask& at, int l, int r, int depth, TTarget target) {
    push({TTask::Compile, l, r, at.ScopeBegin, at.ScopeEnd, depth, nullptr, target});
  }
  void pushGroup(int l, int r, int depth, TTarget target) {
    push({TTask::Compile, l, r, l, r, depth, nullptr, target});
  }
  void pushAttach(TOperator* node, TTarget target) {
    push({TTask::Attach, 0, 0, 0, 0, 0, node, target});
  }
  void pushCheckRest(int l, int r) { push({TTask::CheckRest, l, r, 0, 0, 0, nullptr, {}}); }

  // The operators of the loosest level in [l, r), as a range of the scope's list.
  bool mainOperators(const TTextIndex::TScope& scope, int l, int r, int& level, size_t& from,
                     size_t& to) const {
    for (level = 1; level <= 5; ++level) {
      const std::vector<TTextIndex::TOp>& ops = scope.Ops[level];
      auto byStart = [](const TTextIndex::TOp& op, int at) { return op.Start < at; };
      from =
          static_cast<size_t>(std::lower_bound(ops.begin(), ops.end(), l, byStart) - ops.begin());
      to = static_cast<size_t>(std::lower_bound(ops.begin(), ops.end(), r, byStart) - ops.begin());
      if (from == to) continue;
      if (level == 4) {
        // A sign with nothing before it in the part is no binary operator.
        if (ops[to - 1].Prev < l) continue;
        while (ops[from].Prev < l) ++from;
      }
      return true;
    }
    return false;
  }

  void compile(const TTask& task) {
    const int l = task.L, r = task.R;
    if (task.Depth > TExpressionCreator::MaxNesting) throw SyntaxExcept(kSyntaxError, l + 1);
    if (FIndex.RestBlank(l, r)) throw SyntaxExcept(kExpectedExpression, l + 1);
    const TTextIndex::TScope& scope = FIndex.Scope(task.ScopeBegin, task.ScopeEnd);
    if (scope.StopParen && scope.StopAt >= l && scope.StopAt < r)
      throw SyntaxExcept(kExpectedClosing, r + 1);
    int level = 0;
    size_t from = 0, to = 0;
    if (!mainOperators(scope, l, r, level, from, to)) {
      primary(task);
      return;
    }
    const std::vector<TTextIndex::TOp>& ops = scope.Ops[level];
    // The chain o1 ... om splits at its last operator first: its checks run
    // from the last operator to the first, then the operands left to right.
    for (size_t j = to; j-- > from;) {
      const int end = j + 1 < to ? ops[j + 1].Start : r;
      if (ops[j].Start + ops[j].Length == end) throw SyntaxExcept(kExpectedExpression, end + 1);
      if (ops[j].Start == l) throw SyntaxExcept(kExpectedExpression, l + 1);
    }
    std::vector<TOperator*> nodes;
    nodes.reserve(to - from);
    for (size_t j = from; j < to; ++j) {
      const TTextIndex::TOp& op = ops[j];
      const std::string word = AsciiUpperCase(FIndex.Sub(op.Start, op.Length));
      nodes.push_back(made(newBinary(FindKeyword(word))));
    }
    const size_t m = nodes.size();
    pushAttach(nodes[m - 1], task.Target);
    pushCompile(task, ops[to - 1].Start + ops[to - 1].Length, r, task.Depth, {nodes[m - 1], 2});
    for (size_t k = m - 1; k-- > 0;) {
      const TTextIndex::TOp& op = ops[from + k];
      pushAttach(nodes[k], {nodes[k + 1], 1});
      pushCompile(task, op.Start + op.Length, ops[from + k + 1].Start, task.Depth, {nodes[k], 2});
    }
    pushCompile(task, l, ops[from].Start, task.Depth, {nodes[0], 1});
  }

  void leaf(TOperator* node, const TTask& task) {
    made(node);
    pushAttach(node, task.Target);
  }

  // The value of the number at p; raises "Chyba v sytaxi" when anything but
  // blanks follows it, "Chybna hodnota" when it is no number.
  double number(int p, int r) const {
    int e = p;
    while (e < r && isNumberChar(FIndex.At(e))) ++e;
    if (e < r && !FIndex.RestBlank(e, r)) throw SyntaxExcept(kNumberSyntaxError, e + 1);
    return numberValue(FIndex.Sub(p, e - p), p + 1);
  }

  void primary(const TTask& task) {
    const int l = task.L, r = task.R;
    const int p = FIndex.NonBlank(l, r);
    const char c = FIndex.At(p);
    if (c == '\'') {
      const int close = FIndex.NextQuoteFrom(p + 1);
      std::string value;
      if (close >= r) {
        value = FIndex.Sub(p + 1, r - p - 1);
      } else {
        value = FIndex.Sub(p + 1, close - p - 1);
        if (!FIndex.RestBlank(close + 1, r)) throw SyntaxExcept(kSyntaxError, close + 2);
      }
      leaf(newConstant(NewStringValue(value)), task);
    } else if (c == '(') {
      const int close = FIndex.MatchOf(p);
      if (close < 0 || close >= r) throw SyntaxExcept(kExpectedClosing, r + 1);
      pushCheckRest(close + 1, r);
      pushGroup(p + 1, close, task.Depth + 1, task.Target);
    } else if (c == '+' || c == '-') {
      const int q = FIndex.NonBlank(p + 1, r);
      if (q >= r) throw SyntaxExcept(kExpectedExpression, r + 1);
      if (FIndex.At(q) == '\'') throw SyntaxExcept(kMeaninglessExpression, q + 1);
      if (c == '+') {
        pushCompile(task, p + 1, r, task.Depth, task.Target); // a unary plus adds no node
      } else if (isDigit(FIndex.At(q))) {
        leaf(numberConstant(-number(q, r)), task);
      } else {
        TOperator* minus = made(new TUnMinusOperator);
        pushAttach(minus, task.Target);
        pushCompile(task, q, r, task.Depth + 1, {minus, 1});
      }
    } else if (isDigit(c)) {
      leaf(numberConstant(number(p, r)), task);
    } else if (c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      name(task, p);
    } else {
      throw SyntaxExcept(kMeaninglessCharacter, p + 1);
    }
  }

  void name(const TTask& task, int p) {
    const int r = task.R;
    int a = p;
    while (a < r && IsNameChar(FIndex.At(a))) ++a;
    const std::string word = AsciiUpperCase(FIndex.Sub(p, a - p));
    const int keyword = FindKeyword(word);
    const bool test = keyword == kwClass || keyword == kwAncestor || keyword == kwExistsProp;
    const bool function = (keyword >= kwRound && keyword <= kwAbs) ||
                          (keyword >= kwToBoolean && keyword <= kwToInteger);
    if (test || function) {
      // The "(" must follow the keyword at once.
      if (a == r) throw SyntaxExcept(kExpectedOpening, r + 1);
      if (FIndex.At(a) != '(') throw SyntaxExcept(kExpectedOpening, a + 1);
      const int close = FIndex.MatchOf(a);
      if (close < 0 || close >= r) throw SyntaxExcept(kExpectedClosing, r + 1);
      TOperator* node = nullptr;
      if (keyword == kwClass)
        node = new TClassIsOperator;
      else if (keyword == kwAncestor)
        node = new TIsAncestorOperator;
      else if (keyword == kwExistsProp)
        node = new TPropExistsOperator;
      else
        node = newFunction(keyword);
      made(node);
      pushAttach(node, task.Target);
      pushCheckRest(close + 1, r);
      if (test) {
        // The argument is taken literally, as a quoted text of its own.
        TOperator* argument = nullptr;
        try {
          argument = TParser(FCreator, FIndex, a + 1, close).Run(task.Depth + 1);
        } catch (SyntaxExcept& e) {
          e.Pos += a;
          throw;
        }
        node->SetFirstOperator(argument);
      } else {
        pushGroup(a + 1, close, task.Depth + 1, {node, 1});
      }
      return;
    }
    if (keyword == kwNot) {
      if (FIndex.RestBlank(a, r)) throw SyntaxExcept(kExpectedExpression, r + 1);
      TOperator* node = made(new TNotOperator);
      pushAttach(node, task.Target);
      pushCompile(task, a, r, task.Depth + 1, {node, 1});
      return;
    }
    if (!FIndex.RestBlank(a, r)) throw SyntaxExcept(kSyntaxError, a + 1);
    if (keyword == kwNil) {
      leaf(newConstant(new TPointerElement), task);
      return;
    }
    TEntity* localVars = FCreator.GetLocalVars();
    TEntity* vars = FCreator.GetVars();
    TElement* variable = localVars ? localVars->FindElementName(word) : nullptr;
    if (!variable && vars) variable = vars->FindElementName(word);
    if (auto* value = As<TTypeElement>(variable)) {
      leaf(newConstant(value), task);
      return;
    }
    auto* read = new TReadPropOperator;
    read->SetComparedName(word);
    read->SetLocalVars(localVars);
    read->SetVars(vars);
    leaf(read, task);
  }

  TExpressionCreator& FCreator;
  TTextIndex FIndex;
  std::vector<TTask> FTasks;
  std::vector<TOperator*> FCreated;
};

} // namespace

void TExpressionCreator::DoIt() {
  TTool::DoIt();
  SetOutput(nullptr);
  if (FCommand.empty()) return;
  TOperator* root = CreateOperator(FCommand);
  SetOutput(root);
  if (root) root->SetParamsTable(new TShortList);
}

void TCondCreator::DoIt() {
  TTool::DoIt();
  auto* condition = new TCondition;
  condition->SetName("Condition");
  SetOutput(condition);
  if (FCommand.empty()) return;
  condition->SetFirstOperator(CreateOperator(FCommand));
  condition->SetParamsTable(new TShortList);
}

TCondition* CompileCondition(const std::string& text) {
  TCondCreator creator;
  creator.SetCommand(text);
  try {
    creator.DoIt();
  } catch (...) {
    delete As<TCondition>(creator.GetOutput());
    creator.SetOutput(nullptr);
    throw;
  }
  auto* condition = As<TCondition>(creator.GetOutput());
  creator.SetOutput(nullptr);
  return condition;
}

TOperator* TExpressionCreator::CreateOperator(const std::string& text) {
  try {
    return TParser(*this, text).Run(0);
  } catch (SyntaxExcept& e) {
    e.Pos = characterPosition(text, e.Pos);
    throw;
  }
}

} // namespace kuv
