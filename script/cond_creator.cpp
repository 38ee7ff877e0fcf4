// The parser of the condition language: texts compiled into operator trees.
#include "script/cond_creator.h"

#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"
#include "script/operators.h"
#include "script/syntax.h"

#include <cmath>

namespace kuv {

KUV_IMPLEMENT_CLASS(TExpressionCreator, TTool, "Cond_Creator") {
  using T = TExpressionCreator;
  b.String<&T::GetCommand, &T::SetCommand>("Command");
  b.Object<TEntity, &T::GetVars, &T::SetVars>("Vars");
  b.Object<TEntity, &T::GetLocalVars, &T::SetLocalVars>("LocalVars");
}

KUV_IMPLEMENT_CLASS(TCondCreator, TExpressionCreator, "Cond_Creator") {}

namespace {

inline int length(std::string_view text) { return static_cast<int>(text.size()); }
inline char at(std::string_view text, int pos) { return text[static_cast<size_t>(pos - 1)]; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Frees a node under construction unless it is released.
class TNodeGuard {
public:
  explicit TNodeGuard(TOperator* node) : FNode(node) {}
  ~TNodeGuard() { delete FNode; }
  TNodeGuard(const TNodeGuard&) = delete;
  TNodeGuard& operator=(const TNodeGuard&) = delete;
  TOperator* operator->() const { return FNode; }
  TOperator* get() const { return FNode; }
  TOperator* release() {
    TOperator* node = FNode;
    FNode = nullptr;
    return node;
  }

private:
  TOperator* FNode;
};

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

// A number read at pos (a digit); raises "Chyba v sytaxi" when anything but
// blanks follows it.
double readNumberAt(std::string_view text, int pos) {
  int end = pos;
  std::string digits = ReadNumber(text, end);
  if (end != 0 && !IsRestBlank(text, end)) throw SyntaxExcept(kNumberSyntaxError, end);
  return numberValue(digits, pos);
}

// Raises "Chyba v syntaxi" at pos unless only blanks remain from there.
void expectRestBlank(std::string_view text, int pos) {
  if (pos != 0 && !IsRestBlank(text, pos)) throw SyntaxExcept(kSyntaxError, pos);
}

// The character position of a 1-based byte position in the text.
int32_t characterPosition(std::string_view text, int32_t bytePos) {
  if (bytePos <= 1) return bytePos;
  size_t before = static_cast<size_t>(bytePos - 1);
  if (before <= text.size()) return static_cast<int32_t>(Utf8Length(text.substr(0, before))) + 1;
  return static_cast<int32_t>(Utf8Length(text) + (before - text.size())) + 1;
}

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

TOperator* TExpressionCreator::CreateOperator(const std::string& text) {
  try {
    return compile(text);
  } catch (SyntaxExcept& e) {
    e.Pos = characterPosition(text, e.Pos);
    throw;
  }
}

TOperator* TExpressionCreator::compilePart(std::string_view text, int offset) {
  try {
    return compile(text);
  } catch (SyntaxExcept& e) {
    e.Pos += offset;
    throw;
  }
}

TOperator* TExpressionCreator::compile(std::string_view text) {
  if (IsRestBlank(text, 1)) throw SyntaxExcept(kExpectedExpression, 1);
  int pos = 0;
  std::string op;
  if (!FindMainOperator(text, pos, op)) return compilePrimary(text);

  int opLength = length(op);
  if (pos == 0) throw SyntaxExcept(kExpectedExpression, length(text) + 1);
  if (pos - opLength == 1) throw SyntaxExcept(kExpectedExpression, 1);
  TNodeGuard node(newBinary(FindKeyword(AsciiUpperCase(op))));
  node->SetParamsIndex(0);
  int leftLength = pos - opLength - 1;
  node->SetFirstOperator(compilePart(text.substr(0, static_cast<size_t>(leftLength)), 0));
  node->SetSecondOperator(compilePart(text.substr(static_cast<size_t>(pos - 1)), pos - 1));
  return node.release();
}

TOperator* TExpressionCreator::compilePrimary(std::string_view text) {
  int p = 1;
  SkipBlanks(text, p);
  char c = at(text, p);
  int end = length(text);
  TOperator* node = nullptr;

  if (c == '\'') {
    int after = p;
    std::string value = ReadQuoted(text, after);
    expectRestBlank(text, after);
    node = newConstant(NewStringValue(value));
  } else if (c == '(') {
    int after = p;
    std::string inner = ReadParenthesized(text, after);
    TNodeGuard group(compilePart(inner, p));
    expectRestBlank(text, after);
    node = group.release();
  } else if (c == '+' || c == '-') {
    int q = p + 1;
    SkipBlanks(text, q);
    if (q == 0) throw SyntaxExcept(kExpectedExpression, end + 1);
    if (at(text, q) == '\'') throw SyntaxExcept(kMeaninglessExpression, q);
    if (c == '+') {
      node = compilePart(text.substr(static_cast<size_t>(p)), p); // a unary plus adds no node
    } else if (isDigit(at(text, q))) {
      node = numberConstant(-readNumberAt(text, q));
    } else {
      TNodeGuard minus(new TUnMinusOperator);
      minus->SetFirstOperator(compilePart(text.substr(static_cast<size_t>(q - 1)), q - 1));
      node = minus.release();
    }
  } else if (isDigit(c)) {
    node = numberConstant(readNumberAt(text, p));
  } else if (c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    node = compileName(text, p);
  } else {
    throw SyntaxExcept(kMeaninglessCharacter, p);
  }
  node->SetParamsIndex(0);
  return node;
}

TOperator* TExpressionCreator::compileName(std::string_view text, int start) {
  int after = start;
  std::string name = AsciiUpperCase(ReadName(text, after));
  int keyword = FindKeyword(name);
  int end = length(text);

  bool function = (keyword >= kwRound && keyword <= kwAbs) ||
                  (keyword >= kwToBoolean && keyword <= kwToInteger);
  if (keyword == kwClass || keyword == kwAncestor || keyword == kwExistsProp || function) {
    // The "(" must follow the keyword at once.
    if (after == 0) throw SyntaxExcept(kExpectedOpening, end + 1);
    if (at(text, after) != '(') throw SyntaxExcept(kExpectedOpening, after);
    int open = after;
    std::string inner = ReadParenthesized(text, after);
    TOperator* created = keyword == kwClass        ? new TClassIsOperator
                         : keyword == kwAncestor   ? new TIsAncestorOperator
                         : keyword == kwExistsProp ? new TPropExistsOperator
                                                   : newFunction(keyword);
    TNodeGuard node(created);
    if (keyword == kwClass || keyword == kwAncestor || keyword == kwExistsProp)
      // The argument is taken literally, as a quoted text.
      node->SetFirstOperator(compilePart("'" + inner + "'", open - 1));
    else
      node->SetFirstOperator(compilePart(inner, open));
    expectRestBlank(text, after);
    return node.release();
  }

  if (keyword == kwNot) {
    if (after == 0 || IsRestBlank(text, after)) throw SyntaxExcept(kExpectedExpression, end + 1);
    TNodeGuard node(new TNotOperator);
    node->SetFirstOperator(compilePart(text.substr(static_cast<size_t>(after - 1)), after - 1));
    return node.release();
  }

  expectRestBlank(text, after);
  if (keyword == kwNil) return newConstant(new TPointerElement);

  TElement* variable = FLocalVars ? FLocalVars->FindElementName(name) : nullptr;
  if (!variable && FVars) variable = FVars->FindElementName(name);
  if (auto* value = As<TTypeElement>(variable)) return newConstant(value);

  auto* read = new TReadPropOperator;
  read->SetComparedName(name);
  read->SetLocalVars(FLocalVars);
  read->SetVars(FVars);
  return read;
}

} // namespace kuv
