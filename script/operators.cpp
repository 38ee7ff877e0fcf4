// The operators of the condition language: arithmetic, logic, comparisons, text and class tests,
// conversions.
#include "script/operators.h"

#include "model/typed_values.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"
#include "script/syntax.h"

// pcre2.h refuses to be included until this width is set. A width of 8 makes the plain pcre2_
// names work on bytes, which is how the std::string texts here are stored.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cmath>
#include <optional>

namespace kuv {

namespace {

// A byte counts both as numeric and as whole, so mixed byte and integer operands take the integer
// paths below.
inline bool isNumeric(int t) { return t == tyByte || t == tyFloat || t == tyInteger; }
inline bool isWhole(int t) { return t == tyByte || t == tyInteger; }
inline bool isText(int t) { return t == tyChar || t == tyString; }

// Integer arithmetic wraps at 32 bits.
inline int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
// The sum is formed in unsigned arithmetic because signed overflow is undefined in C++. For
// example, 2147483647 + 1 becomes -2147483648.
inline int32_t wrappingAdd(int32_t a, int32_t b) {
  return wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrappingSub(int32_t a, int32_t b) {
  return wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The smallest integer has no positive counterpart in 32 bits, so negating -2147483648 gives
// -2147483648 again.
inline int32_t wrappingNeg(int32_t a) { return wrap(0u - static_cast<uint32_t>(a)); }

// A float result from finite operands that is not finite is the error the
// run time raises for it.
double checked(double result, double a, double b = 0) {
  // An operand that is already infinite or not a number passes its result through without an
  // error. Functions of one argument leave b at 0, which counts as finite.
  if (std::isfinite(result) || !std::isfinite(a) || !std::isfinite(b)) return result;
  // This test comes before the overflow error because a NaN is not finite either and would
  // otherwise be reported as an overflow.
  if (std::isnan(result)) throw EInvalidOp("Invalid floating point operation");
  throw EOverflow("Floating point overflow");
}

// A whole number kept in 32 bits; values beyond the 64-bit range (or not a
// number) are an invalid operation.
int32_t toInt32Bits(double whole) {
  // The comparison is negated so that a NaN, for which it is false, is refused together with
  // values of magnitude 2^63 and above. Without this check the cast to int64_t would be undefined.
  if (!(std::fabs(whole) < 9223372036854775808.0))
    throw EInvalidOp("Invalid floating point operation");
  // Only the low 32 bits survive: 4294967297.0 (2^32 + 1) gives 1, and 3000000000.0 gives
  // -1294967296.
  return wrap(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole))));
}

// Type-inference shorthands over a type list.
inline bool anyOf(const TTypeList& t, std::initializer_list<int> kinds) {
  // The kind constants themselves index the list, and one possible kind is enough for a true
  // answer.
  for (int k : kinds)
    if (t[static_cast<size_t>(k)]) return true;
  return false;
}
inline bool canNumeric(const TTypeList& t) { return anyOf(t, {tyByte, tyFloat, tyInteger}); }
inline bool canWhole(const TTypeList& t) { return anyOf(t, {tyByte, tyInteger}); }
inline bool canText(const TTypeList& t) { return anyOf(t, {tyChar, tyString}); }

// UTF-16 code units of a code point (the second 0 for the basic plane).
inline void utf16Units(char32_t cp, uint32_t& first, uint32_t& second) {
  // Above the basic plane the offset from 0x10000 is split into two 10-bit halves. U+1F600 has
  // offset 0xF600, which gives 0xD83D and 0xDE00.
  if (cp < 0x10000) {
    first = cp;
    second = 0;
  } else {
    first = 0xD800 + ((cp - 0x10000) >> 10);
    second = 0xDC00 + ((cp - 0x10000) & 0x3FF);
  }
}

// Ordinal order of the texts' UTF-16 code units: <0, 0, >0.
int compareUtf16(std::string_view a, std::string_view b) {
  // Plain byte comparison would order by code point, which differs from UTF-16 order for
  // surrogates: U+1F600 starts with 0xD83D and so sorts before U+FF01, although its UTF-8 bytes
  // are greater.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Equal ASCII bytes are whole characters, so they can be skipped without decoding. Anything
    // else, including two different ASCII bytes, goes through Utf8Next, which moves i and j on.
    if (a[i] == b[j] && static_cast<unsigned char>(a[i]) < 0x80) {
      ++i;
      ++j;
      continue;
    }
    char32_t x = Utf8Next(a, i), y = Utf8Next(b, j);
    if (x == y) continue;
    uint32_t x1, x2, y1, y2;
    utf16Units(x, x1, x2);
    utf16Units(y, y1, y2);
    // Different code points can share their first unit, as U+1F600 and U+1F601 share 0xD83D. The
    // second unit then decides, and it cannot be equal as well.
    if (x1 != y1) return x1 < y1 ? -1 : 1;
    return x2 < y2 ? -1 : 1;
  }
  // When one text is a prefix of the other, the longer one is greater. Two texts used up together
  // are equal.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The first text contains the second, both upper-cased by the locale.
bool containsText(std::string_view text, std::string_view sub) {
  // An empty search text is never contained, whereas startsText and endsText answer true for it.
  if (sub.empty()) return false;
  if (IsAscii(text) && IsAscii(sub)) {
    if (sub.size() > text.size()) return false;
    // The ASCII path compares in place and builds no upper-cased copies. The bound keeps text[i +
    // k] inside the text for each k below sub.size().
    for (size_t i = 0; i + sub.size() <= text.size(); ++i) {
      size_t k = 0;
      while (k < sub.size() && asciiUpper(text[i + k]) == asciiUpper(sub[k])) ++k;
      if (k == sub.size()) return true;
    }
    return false;
  }
  // Only the presence of a match is used, not its position, since upper-casing may change byte
  // lengths and positions in the copies need not fit the original text.
  return LocaleUpperCase(text).find(LocaleUpperCase(sub)) != std::string::npos;
}

// The first bytes of the text (as many as the other text has), when they
// and the other text are ASCII: then byte counts are character counts.
inline bool asciiPrefix(std::string_view text, std::string_view sub, std::string_view& part,
                        bool fromEnd) {
  // A false return means only that the quick path does not apply, not that the texts differ; the
  // callers then go on to the comparison by characters.
  if (text.size() < sub.size() || !IsAscii(sub)) return false;
  // The cut is made by bytes and could fall inside a multi-byte character. The ASCII test on the
  // part that follows rules that out.
  part = fromEnd ? text.substr(text.size() - sub.size()) : text.substr(0, sub.size());
  return IsAscii(part);
}

// The text's first (or last) characters, as many as the other text has, are
// the same text ignoring case by the locale.
bool startsText(std::string_view text, std::string_view sub) {
  if (sub.empty()) return true;
  std::string_view part;
  if (asciiPrefix(text, sub, part, false)) return AsciiSameText(part, sub);
  // The length is counted in characters because the two texts may use different byte counts for
  // the same number of characters. For the prefix "žá" n is 2, although it takes 4 bytes.
  size_t n = Utf8Length(sub);
  return LocaleSameText(text.substr(0, Utf8ByteOffset(text, n)), sub);
}

bool endsText(std::string_view text, std::string_view sub) {
  if (sub.empty()) return true;
  std::string_view part;
  if (asciiPrefix(text, sub, part, true)) return AsciiSameText(part, sub);
  size_t n = Utf8Length(sub), length = Utf8Length(text);
  // Without this test length - n would wrap around to a huge unsigned value when the sought text
  // is the longer one.
  if (n > length) return false;
  return LocaleSameText(text.substr(Utf8ByteOffset(text, length - n)), sub);
}

} // namespace

// --- unary operators -------------------------------------------------------------

// The common frame of a unary operator: evaluate the operand, compute, clean.
#define UNARY_DOIT(Self)                                                                           \
  void Self::DoIt() {                                                                              \
    beginEvaluation();                                                                             \
    evalFirst();                                                                                   \
    try {                                                                                          \
      compute(this, FFirstResult);                                                                 \
    } catch (...) {                                                                                \
      cleanFirst();                                                                                \
      throw;                                                                                       \
    }                                                                                              \
    cleanFirst();                                                                                  \
  }

// Each unary operator has four parts here: this class line, a compute overload, a UNARY_DOIT line
// and a GetTypeInfo. A new one needs them all, and its type list should be kept in step with the
// kinds its compute handles.
KUV_IMPLEMENT_CLASS(TAbsValOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TRoundOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TTruncOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TCosOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TSinOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TArcTanOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TExpOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TFracOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TLnOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TSqrOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TSqrtOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TOddOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TUnMinusOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNotOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNaBooleanOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNaCharOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNaByteOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNaIntegerOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNaFloatOperator, TOnePtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TNaStringOperator, TOnePtrOperator, "Operators") {}

// The unary computations, one per class. Each receives the node (to set its
// result) and the operand's result.
namespace {

// The node's result setters, shortened.
struct R {
  static void Boolean(TNoPtrOperator* n, bool v) { n->ResultBoolean(v); }
  static void Char(TNoPtrOperator* n, char16_t v) { n->ResultChar(v); }
  static void Byte(TNoPtrOperator* n, uint8_t v) { n->ResultByte(v); }
  static void Float(TNoPtrOperator* n, double v) { n->ResultFloat(v); }
  static void String(TNoPtrOperator* n, std::string_view v) { n->ResultString(v); }
  static void Integer(TNoPtrOperator* n, int32_t v) { n->ResultInteger(v); }
};

// The value of a numeric operand as a float function's argument.
template <class F> void floatFunction(TNoPtrOperator* n, TTypeElement* v, F f) {
  // The unary frame hands over the operand's result without a null test, so the compute functions
  // look at KindOf before they read a value. An operand of another kind sets no result.
  if (!isNumeric(KindOf(v))) return;
  double x = v->GetAsFloat();
  R::Float(n, checked(f(x), x));
}

// Bytes and integers are whole already and keep their kind. Only floats go through the rounder,
// and their result is cut to 32 bits by toInt32Bits, so a large float wraps instead of saturating.
template <class Rounder> void roundLike(TNoPtrOperator* n, TTypeElement* v, Rounder r) {
  switch (KindOf(v)) {
  case tyByte:
    R::Byte(n, v->GetAsByte());
    break;
  case tyInteger:
    R::Integer(n, v->GetAsInteger());
    break;
  case tyFloat:
    R::Integer(n, toInt32Bits(r(v->GetAsFloat())));
    break;
  }
}

void compute(TAbsValOperator* n, TTypeElement* v) {
  switch (KindOf(v)) {
  case tyByte:
    R::Byte(n, v->GetAsByte());
    break;
  case tyInteger: {
    int32_t i = v->GetAsInteger();
    // The absolute value of -2147483648 stays -2147483648, because wrappingNeg cannot represent
    // the positive value.
    R::Integer(n, i < 0 ? wrappingNeg(i) : i);
    break;
  }
  case tyFloat:
    R::Float(n, std::fabs(v->GetAsFloat()));
    break;
  }
}

void compute(TRoundOperator* n, TTypeElement* v) {
  // nearbyint follows the current rounding mode of the thread. In the default mode 2.5 gives 2 and
  // 3.5 gives 4.
  roundLike(n, v, [](double x) { return std::nearbyint(x); }); // halves to even
}
void compute(TTruncOperator* n, TTypeElement* v) {
  // Cuts towards zero, so -2.7 gives -2 and not -3.
  roundLike(n, v, [](double x) { return std::trunc(x); });
}
void compute(TCosOperator* n, TTypeElement* v) {
  floatFunction(n, v, [](double x) { return std::cos(x); });
}
void compute(TSinOperator* n, TTypeElement* v) {
  floatFunction(n, v, [](double x) { return std::sin(x); });
}
void compute(TArcTanOperator* n, TTypeElement* v) {
  floatFunction(n, v, [](double x) { return std::atan(x); });
}
void compute(TExpOperator* n, TTypeElement* v) {
  // A finite argument can overflow here: the exponential of 710 is beyond the range of a double,
  // and checked turns it into EOverflow.
  floatFunction(n, v, [](double x) { return std::exp(x); });
}
void compute(TFracOperator* n, TTypeElement* v) {
  // The fraction keeps the sign of the operand: -2.75 gives -0.75.
  floatFunction(n, v, [](double x) { return x - std::trunc(x); });
}
void compute(TLnOperator* n, TTypeElement* v) {
  // Zero, negative numbers and NaN set no result, so the logarithm never raises an error for them.
  if (isNumeric(KindOf(v)) && v->GetAsFloat() > 0)
    floatFunction(n, v, [](double x) { return std::log(x); });
}
void compute(TSqrOperator* n, TTypeElement* v) {
  // The square is a float even for whole operands, so it does not wrap: 46341 gives 2147488281,
  // which would not fit a 32-bit integer.
  floatFunction(n, v, [](double x) { return x * x; });
}
void compute(TSqrtOperator* n, TTypeElement* v) {
  // Negative numbers set no result. The test is written as "not less than zero" so that a NaN
  // still passes and yields a NaN.
  if (isNumeric(KindOf(v)) && !(v->GetAsFloat() < 0))
    floatFunction(n, v, [](double x) { return std::sqrt(x); });
}
void compute(TOddOperator* n, TTypeElement* v) {
  // Testing the lowest bit also works for negative numbers: -3 has it set and counts as odd.
  if (isWhole(KindOf(v))) R::Boolean(n, (v->GetAsInteger() & 1) != 0);
}
void compute(TUnMinusOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  // A byte becomes an integer here because its negative would not fit a byte: 5 gives -5.
  if (isWhole(t)) R::Integer(n, wrappingNeg(v->GetAsInteger()));
  if (t == tyFloat) R::Float(n, -v->GetAsFloat());
}
void compute(TNotOperator* n, TTypeElement* v) {
  if (KindOf(v) == tyBoolean) R::Boolean(n, !v->GetAsBoolean());
}
void compute(TNaBooleanOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  // Floats, characters and strings are not converted to Boolean; they set no result.
  if (t == tyBoolean || t == tyByte || t == tyInteger) R::Boolean(n, v->GetAsBoolean());
}
void compute(TNaCharOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  if (t == tyChar || t == tyByte) R::Char(n, v->GetAsChar());
}
void compute(TNaByteOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  if (t == tyBoolean || t == tyChar || t == tyByte || t == tyInteger) R::Byte(n, v->GetAsByte());
}
void compute(TNaIntegerOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  // The kinds are listed one by one, and a Boolean is left out, although the byte conversion
  // accepts it.
  if (t == tyChar || t == tyByte || t == tyFloat || t == tyString || t == tyInteger)
    R::Integer(n, v->GetAsInteger());
}
void compute(TNaFloatOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  if (t == tyByte || t == tyFloat || t == tyString || t == tyInteger) R::Float(n, v->GetAsFloat());
}
void compute(TNaStringOperator* n, TTypeElement* v) {
  int t = KindOf(v);
  // The range test relies on the order of the kind constants, so a kind added between tyBoolean
  // and tyInteger would be converted too. All other kinds give an empty string, so this operator
  // sets a result for any operand.
  if (t >= tyBoolean && t <= tyInteger)
    R::String(n, v->GetAsString());
  else
    R::String(n, {});
}

} // namespace

// These lines must follow the compute overloads, since the static type of "this" selects the one
// to call. The frame runs evalFirst before its try block, so cleanFirst is reached only once
// evalFirst has returned.
UNARY_DOIT(TAbsValOperator)
UNARY_DOIT(TRoundOperator)
UNARY_DOIT(TTruncOperator)
UNARY_DOIT(TCosOperator)
UNARY_DOIT(TSinOperator)
UNARY_DOIT(TArcTanOperator)
UNARY_DOIT(TExpOperator)
UNARY_DOIT(TFracOperator)
UNARY_DOIT(TLnOperator)
UNARY_DOIT(TSqrOperator)
UNARY_DOIT(TSqrtOperator)
UNARY_DOIT(TOddOperator)
UNARY_DOIT(TUnMinusOperator)
UNARY_DOIT(TNotOperator)
UNARY_DOIT(TNaBooleanOperator)
UNARY_DOIT(TNaCharOperator)
UNARY_DOIT(TNaByteOperator)
UNARY_DOIT(TNaIntegerOperator)
UNARY_DOIT(TNaFloatOperator)
UNARY_DOIT(TNaStringOperator)

// Type inference of the unary operators: the result kinds by the operand's.
void TAbsValOperator::GetTypeInfo() {
  // ABS keeps the operand's kind, so each numeric kind the operand can have is passed on and the
  // others are dropped.
  TTypeList t = typesOf(FFirstOperator);
  NewTypeList();
  for (int k : {tyByte, tyFloat, tyInteger})
    if (t[static_cast<size_t>(k)]) SetTypeItem(k, true);
}

void TRoundOperator::GetTypeInfo() {
  TTypeList t = typesOf(FFirstOperator);
  NewTypeList();
  if (t[tyByte]) SetTypeItem(tyByte, true);
  // Floats appear as integers because roundLike stores a rounded float as an integer, while a byte
  // stays a byte.
  if (t[tyInteger] || t[tyFloat]) SetTypeItem(tyInteger, true);
}

void TTruncOperator::GetTypeInfo() {
  TTypeList t = typesOf(FFirstOperator);
  NewTypeList();
  if (t[tyByte]) SetTypeItem(tyByte, true);
  if (t[tyInteger] || t[tyFloat]) SetTypeItem(tyInteger, true);
}

// The operand's list is requested but its content is not used, so the kind is listed even where
// compute may set nothing, as for the logarithm of 0.
#define FIXED_TYPE_INFO(Self, kind)                                                                \
  void Self::GetTypeInfo() {                                                                       \
    typesOf(FFirstOperator);                                                                       \
    NewTypeList();                                                                                 \
    SetTypeItem(kind, true);                                                                       \
  }

// These operators give one kind whatever numeric kind the operand has. That matches floatFunction,
// which reads each numeric operand as a float.
FIXED_TYPE_INFO(TCosOperator, tyFloat)
FIXED_TYPE_INFO(TSinOperator, tyFloat)
FIXED_TYPE_INFO(TArcTanOperator, tyFloat)
FIXED_TYPE_INFO(TExpOperator, tyFloat)
FIXED_TYPE_INFO(TFracOperator, tyFloat)
FIXED_TYPE_INFO(TLnOperator, tyFloat)
FIXED_TYPE_INFO(TSqrOperator, tyFloat)
FIXED_TYPE_INFO(TSqrtOperator, tyFloat)
FIXED_TYPE_INFO(TOddOperator, tyBoolean)

void TUnMinusOperator::GetTypeInfo() {
  TTypeList t = typesOf(FFirstOperator);
  NewTypeList();
  // Bytes are listed as integers, as the negation produces them, so a byte never appears in this
  // result list.
  if (canWhole(t)) SetTypeItem(tyInteger, true);
  if (t[tyFloat]) SetTypeItem(tyFloat, true);
}

// The result kind when the operand can produce one of the given kinds.
#define CONVERSION_TYPE_INFO(Self, result, ...)                                                    \
  void Self::GetTypeInfo() {                                                                       \
    TTypeList t = typesOf(FFirstOperator);                                                         \
    NewTypeList();                                                                                 \
    if (anyOf(t, {__VA_ARGS__})) SetTypeItem(result, true);                                        \
  }

// The first kind after the class is the result and the rest are the accepted operand kinds. In the
// TNaCharOperator line, for example, a byte or a character leads to tyChar.
CONVERSION_TYPE_INFO(TNotOperator, tyBoolean, tyBoolean)
CONVERSION_TYPE_INFO(TNaBooleanOperator, tyBoolean, tyByte, tyBoolean, tyInteger)
CONVERSION_TYPE_INFO(TNaCharOperator, tyChar, tyByte, tyChar)
CONVERSION_TYPE_INFO(TNaByteOperator, tyByte, tyByte, tyBoolean, tyChar, tyInteger)
CONVERSION_TYPE_INFO(TNaIntegerOperator, tyInteger, tyByte, tyFloat, tyChar, tyInteger)
CONVERSION_TYPE_INFO(TNaFloatOperator, tyFloat, tyByte, tyFloat, tyInteger)
CONVERSION_TYPE_INFO(TNaStringOperator, tyString, tyByte, tyFloat, tyChar, tyInteger, tyBoolean,
                     tyString)

// --- binary operators -------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPlusOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TMinusOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TKratOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TDelenoOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TModOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TDivOperator, TTwoPtrOperator, "Operators") {}
// IS, AND and OR have their own DoIt in place of BINARY_DOIT, because they can finish without
// evaluating the second operand.
KUV_IMPLEMENT_CLASS(TIsOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TAndOperator, TTwoPtrOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TOrOperator, TTwoPtrOperator, "Operators") {}

namespace {

// The whole-number case must be tested first, since whole kinds are numeric as well and would
// otherwise become floats. Two bytes add up to an integer, so 200 + 100 gives 300.
void compute(TPlusOperator* n, TTypeElement* a, TTypeElement* b) {
  int s = KindOf(a), t = KindOf(b);
  if (isWhole(s) && isWhole(t)) {
    R::Integer(n, wrappingAdd(a->GetAsInteger(), b->GetAsInteger()));
  } else if (isNumeric(s) && isNumeric(t)) {
    double x = a->GetAsFloat(), y = b->GetAsFloat();
    R::Float(n, checked(x + y, x, y));
  } else if (isText(s) && isText(t)) {
    // Characters and strings mix freely here, and the result is a string even for two characters.
    // Text combined with a number sets no result.
    R::String(n, a->GetAsString() + b->GetAsString());
  }
}

void compute(TMinusOperator* n, TTypeElement* a, TTypeElement* b) {
  int s = KindOf(a), t = KindOf(b);
  // Bytes are subtracted as integers, so 3 - 5 gives -2 and does not wrap within a byte.
  if (isWhole(s) && isWhole(t)) {
    R::Integer(n, wrappingSub(a->GetAsInteger(), b->GetAsInteger()));
  } else if (isNumeric(s) && isNumeric(t)) {
    double x = a->GetAsFloat(), y = b->GetAsFloat();
    R::Float(n, checked(x - y, x, y));
  }
}

void compute(TKratOperator* n, TTypeElement* a, TTypeElement* b) {
  int s = KindOf(a), t = KindOf(b);
  if (!isNumeric(s) || !isNumeric(t)) return;
  double x = a->GetAsFloat(), y = b->GetAsFloat();
  double product = checked(x * y, x, y);
  // The product is tried as a double first, so the integer multiplication runs only when it cannot
  // overflow. 40000 * 50000 stays an integer with 2000000000, while 50000 * 50000 becomes the
  // float 2500000000.
  if (isWhole(s) && isWhole(t) && std::fabs(product) <= 2147483647.0)
    R::Integer(n, a->GetAsInteger() * b->GetAsInteger());
  else
    R::Float(n, product);
}

void compute(TDelenoOperator* n, TTypeElement* a, TTypeElement* b) {
  if (!isNumeric(KindOf(a)) || !isNumeric(KindOf(b))) return;
  double x = a->GetAsFloat(), y = b->GetAsFloat();
  // Division by zero is caught before it happens: 0 / 0 raises EInvalidOp and 5 / 0 raises
  // EZeroDivide. An infinite or NaN dividend goes on to the ordinary division.
  if (y == 0 && std::isfinite(x)) {
    if (x == 0) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  // The quotient is a float even when two whole numbers divide evenly, so 6 / 3 gives 2.0. DIV is
  // the operator that stays whole.
  R::Float(n, checked(x / y, x, y));
}

void compute(TModOperator* n, TTypeElement* a, TTypeElement* b) {
  if (!isWhole(KindOf(a)) || !isWhole(KindOf(b))) return;
  int32_t x = a->GetAsInteger(), y = b->GetAsInteger();
  // A zero divisor sets no result here and in DIV, unlike the float division, which raises an
  // error.
  if (y == 0) return;
  // The remainder takes the sign of the dividend: -7 MOD 3 gives -1. The divisor -1 is handled
  // apart because the plain C++ expression is undefined for the smallest integer.
  R::Integer(n, y == -1 ? 0 : x % y); // INT_MIN MOD -1 wraps to 0
}

void compute(TDivOperator* n, TTypeElement* a, TTypeElement* b) {
  if (!isWhole(KindOf(a)) || !isWhole(KindOf(b))) return;
  int32_t x = a->GetAsInteger(), y = b->GetAsInteger();
  if (y == 0) return;
  // The quotient is cut towards zero, so -7 DIV 2 gives -3.
  R::Integer(n, y == -1 ? wrappingNeg(x) : x / y); // INT_MIN DIV -1 wraps
}

} // namespace

// Both operands evaluated (the second only after the first gave a result).
#define BINARY_DOIT(Self)                                                                          \
  void Self::DoIt() {                                                                              \
    beginEvaluation();                                                                             \
    try {                                                                                          \
      evalFirst();                                                                                 \
      evalSecond();                                                                                \
      if (FFirstResult && FSecondResult) compute(this, FFirstResult, FSecondResult);               \
    } catch (...) {                                                                                \
      cleanBoth();                                                                                 \
      throw;                                                                                       \
    }                                                                                              \
    cleanBoth();                                                                                   \
  }

// The frame calls compute only with two results present, so those functions need no null test.
// Both evaluations lie inside the try block, so cleanBoth also runs when the second operand
// throws.
BINARY_DOIT(TPlusOperator)
BINARY_DOIT(TMinusOperator)
BINARY_DOIT(TKratOperator)
BINARY_DOIT(TDelenoOperator)
BINARY_DOIT(TModOperator)
BINARY_DOIT(TDivOperator)

void TPlusOperator::GetTypeInfo() {
  // An operand may have several possible kinds, so several results can be listed. If a can be
  // integer or float and b only integer, both tyInteger and tyFloat are set.
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  if (canWhole(a) && canWhole(b)) SetTypeItem(tyInteger, true);
  // At least one side must be able to be a float, because two whole operands give only an integer.
  if ((a[tyFloat] && canNumeric(b)) || (b[tyFloat] && canNumeric(a))) SetTypeItem(tyFloat, true);
  if (canText(a) && canText(b)) SetTypeItem(tyString, true);
}

void TMinusOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  if (canWhole(a) && canWhole(b)) SetTypeItem(tyInteger, true);
  // The rules are those of plus without the text case, since subtraction has no meaning for texts
  // in compute.
  if ((a[tyFloat] && canNumeric(b)) || (b[tyFloat] && canNumeric(a))) SetTypeItem(tyFloat, true);
}

void TKratOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  // Two whole operands list both float and integer, because compute chooses between them by the
  // size of the product, which is known only at run time.
  if (canNumeric(a) && canNumeric(b)) SetTypeItem(tyFloat, true);
  if (canWhole(a) && canWhole(b)) SetTypeItem(tyInteger, true);
}

void TDelenoOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  // Integer is not listed even for whole operands, in line with compute, which stores every
  // quotient as a float.
  if (canNumeric(a) && canNumeric(b)) SetTypeItem(tyFloat, true);
}

void TModOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  // Only the kinds are considered. A zero divisor shows up at run time, where no result is set.
  if (canWhole(a) && canWhole(b)) SetTypeItem(tyInteger, true);
}

void TDivOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  if (canWhole(a) && canWhole(b)) SetTypeItem(tyInteger, true);
}

// --- IS ---------------------------------------------------------------------------------

void TIsOperator::DoIt() {
  beginEvaluation();
  try {
    evalFirst();
    TElement* element = nullptr;
    // The first operand must be a reference to a TElement; otherwise the second is not evaluated
    // and no result is set. The cast takes the stored pointer as a TObject, so reference values
    // must point to one.
    if (firstKind() == tyPointer)
      element = As<TElement>(static_cast<TObject*>(FFirstResult->GetAsPointer()));
    if (element) {
      evalSecond();
      if (secondKind() == tyString) {
        std::string name = FSecondResult->GetAsString();
        bool found = false;
        // The search climbs from the object's own class through its parents, so the name of an
        // ancestor also matches. An unknown class name simply gives false.
        for (const TClass* c = element->ClassType(); c && !found; c = c->Parent())
          found = AsciiSameText(name, c->Name());
        ResultBoolean(found);
      }
    }
  } catch (...) {
    cleanBoth();
    throw;
  }
  cleanBoth();
}

void TIsOperator::GetTypeInfo() {
  // Both lists are requested but not used: the answer is Boolean whatever the operands can be.
  typesOf(FFirstOperator);
  typesOf(FSecondOperator);
  NewTypeList();
  SetTypeItem(tyBoolean, true);
}

// --- AND, OR ------------------------------------------------------------------------

// The short-circuit frame: `decisive` is the first value that decides alone.
#define LOGICAL_DOIT(Self, decisive)                                                               \
  void Self::DoIt() {                                                                              \
    beginEvaluation();                                                                             \
    FSecondResult = nullptr;                                                                       \
    try {                                                                                          \
      evalFirst();                                                                                 \
      if (firstKind() == tyBoolean) {                                                              \
        if (FFirstResult->GetAsBoolean() == (decisive)) {                                          \
          ResultBoolean(decisive);                                                                 \
        } else {                                                                                   \
          evalSecond();                                                                            \
          if (secondKind() == tyBoolean) ResultBoolean(FSecondResult->GetAsBoolean());             \
        }                                                                                          \
      }                                                                                            \
    } catch (...) {                                                                                \
      cleanBoth();                                                                                 \
      throw;                                                                                       \
    }                                                                                              \
    cleanBoth();                                                                                   \
  }

// With false as the decisive value, false AND x is false and x is never evaluated. The frame
// clears FSecondResult first because cleanBoth runs even when the second operand was skipped.
LOGICAL_DOIT(TAndOperator, false)
LOGICAL_DOIT(TOrOperator, true)

void TAndOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  // Inference asks for a Boolean on both sides, although at run time a decisive first operand
  // settles the result whatever the second would be.
  if (a[tyBoolean] && b[tyBoolean]) SetTypeItem(tyBoolean, true);
}

void TOrOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  if (a[tyBoolean] && b[tyBoolean]) SetTypeItem(tyBoolean, true);
}

// --- comparisons ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareOperator, TTwoPtrOperator, "Operators") {}
// The six comparisons differ only in the relation they pass to compare. Evaluation, cleanup and
// type inference are shared through TCompareOperator.
KUV_IMPLEMENT_CLASS(TMensiOperator, TCompareOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TVetsiOperator, TCompareOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TRovnoOperator, TCompareOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TMensiRovnoOperator, TCompareOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TVetsiRovnoOperator, TCompareOperator, "Operators") {}
KUV_IMPLEMENT_CLASS(TRuzneOperator, TCompareOperator, "Operators") {}

namespace {

// The relation for an ordering result (<0, 0, >0).
bool holds(int relation, int order) {
  // The default branch stands for "<>", so any other relation code passed in would also be treated
  // as inequality.
  switch (relation) {
  case kwLess:
    return order < 0;
  case kwGreater:
    return order > 0;
  case kwEqual:
    return order == 0;
  case kwLessEqual:
    return order <= 0;
  case kwGreaterEqual:
    return order >= 0;
  default:
    return order != 0;
  }
}

// Only "<" is used, so one template serves Booleans, characters and addresses. Its result is meant
// for holds.
template <class T> int order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

// A comparison of two values of one kind that is not numeric (Boolean,
// character, string, reference; nothing for an untyped kind).
[[gnu::noinline]] static std::optional<bool> compareValues(int relation, int kind, TTypeElement* a,
                                                           TTypeElement* b) {
  bool equality = relation == kwEqual || relation == kwNotEqual;
  switch (kind) {
  case tyBoolean:
    // Booleans can only be tested for equality; an ordered comparison of them gives no result.
    if (equality) return holds(relation, order(a->GetAsBoolean(), b->GetAsBoolean()));
    return std::nullopt;
  case tyChar:
    return holds(relation, order(a->GetAsChar(), b->GetAsChar()));
  case tyString: {
    // The copies are declared before the views because StringText may place the text in them, and
    // a view must not outlive what it refers to.
    std::string xCopy, yCopy;
    std::string_view x = StringText(a, xCopy), y = StringText(b, yCopy);
    // Equality needs only a byte comparison, which spares the decoding. The 1 for unequal texts
    // says nothing about order, which is harmless because only "=" and "<>" take this branch.
    return holds(relation, equality ? (x == y ? 0 : 1) : compareUtf16(x, y));
  }
  case tyPointer:
    // Addresses are compared as integers because C++ leaves the order of unrelated pointers
    // unspecified. An ordered comparison therefore follows memory addresses, not the content of
    // the objects.
    return holds(relation, order(reinterpret_cast<uintptr_t>(a->GetAsPointer()),
                                 reinterpret_cast<uintptr_t>(b->GetAsPointer())));
  default:
    return std::nullopt;
  }
}

// The relation is a template argument, so the numeric branch contains just the one comparison it
// needs. The other kinds go through compareValues, which all six relations share.
template <int Relation> void TCompareOperator::compare() {
  beginEvaluation();
  try {
    evalFirst();
    evalSecond(); // only after a first result
    if (FSecondResult) {
      int s = firstKind(), t = secondKind();
      if (isNumeric(s) && isNumeric(t)) {
        double x = FFirstResult->GetAsFloat(), y = FSecondResult->GetAsFloat();
        bool r;
        // 0.1 + 0.2 and 0.3 differ by about 5.6e-17, so "=" holds for them. As the ordered
        // relations use no tolerance, "<=" is false for the same pair.
        if constexpr (Relation == kwEqual || Relation == kwNotEqual) {
          // Numbers closer than 1e-13 are equal; "<>" is the negation of "=".
          bool equal = std::fabs(x - y) < 1e-13;
          r = Relation == kwEqual ? equal : !equal;
        } else {
          // Ordered comparisons are exact.
          r = Relation == kwLess        ? x < y
              : Relation == kwGreater   ? x > y
              : Relation == kwLessEqual ? x <= y
                                        : x >= y;
        }
        ResultBoolean(r);
      } else if (s == t) {
        // Values that are not both numeric must have the same kind, so a character compared with a
        // string sets no result. An empty answer from compareValues leaves the result unset too.
        if (std::optional<bool> r = compareValues(Relation, s, FFirstResult, FSecondResult))
          ResultBoolean(*r);
      }
    }
  } catch (...) {
    cleanBoth();
    throw;
  }
  cleanBoth();
}

void TCompareOperator::GetTypeInfo() {
  TTypeList a = typesOf(FFirstOperator), b = typesOf(FSecondOperator);
  NewTypeList();
  // Numeric kinds may be mixed, while characters, references and strings must be possible on both
  // sides.
  if ((canNumeric(a) && canNumeric(b)) || (a[tyChar] && b[tyChar]) ||
      (a[tyPointer] && b[tyPointer]) || (a[tyString] && b[tyString]))
    SetTypeItem(tyBoolean, true);
}

void TMensiOperator::DoIt() { compare<kwLess>(); }
void TVetsiOperator::DoIt() { compare<kwGreater>(); }
void TRovnoOperator::DoIt() { compare<kwEqual>(); }
void TMensiRovnoOperator::DoIt() { compare<kwLessEqual>(); }
void TVetsiRovnoOperator::DoIt() { compare<kwGreaterEqual>(); }
void TRuzneOperator::DoIt() { compare<kwNotEqual>(); }

// --- text tests ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSubstrOperator, TTwoPtrOperator, "Operators") {}

// A compiled MATCH pattern with its match data and limits.
struct TSubstrOperator::TPattern {
  // Keeps the source the code was compiled from, so that match can tell whether the cached pattern
  // still fits.
  std::string Text;
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  pcre2_match_context* Context = nullptr;

  // The PCRE2 free functions accept null, so a pattern that was only partly built can be destroyed
  // as well.
  ~TPattern() {
    pcre2_match_context_free(Context);
    pcre2_match_data_free(Data);
    pcre2_code_free(Code);
  }
};

// The constructor and destructor are defined here because TPattern is complete only after the
// struct above, and destroying the owned FPattern needs the complete type.
TSubstrOperator::TSubstrOperator() = default;
TSubstrOperator::~TSubstrOperator() = default;

void TSubstrOperator::DoIt() {
  beginEvaluation();
  try {
    evalFirst();
    // Only strings are accepted, not single characters, and the second operand is evaluated only
    // when the first is a string.
    if (firstKind() == tyString) {
      evalSecond();
      if (secondKind() == tyString)
        if (std::optional<bool> found = find(FFirstResult, FSecondResult)) ResultBoolean(*found);
    }
  } catch (...) {
    cleanBoth();
    throw;
  }
  cleanBoth();
}

std::optional<bool> TSubstrOperator::find(const TTypeElement* first, const TTypeElement* second) {
  std::string textCopy, subCopy;
  std::string_view text = StringText(first, textCopy);
  std::string_view sub = StringText(second, subCopy);
  // FFindStatus selects the test: 0 for contains, 1 for begins with, 2 for ends with, 3 for a
  // regular expression. The first three ignore case. Any other value gives no result.
  switch (FFindStatus) {
  case 0:
    return containsText(text, sub);
  case 1:
    return startsText(text, sub);
  case 2:
    return endsText(text, sub);
  case 3:
    return match(text, sub);
  default:
    return std::nullopt;
  }
}

std::optional<bool> TSubstrOperator::match(std::string_view text, std::string_view pattern) {
  // The compiled pattern stays with the node and is reused while its text is the same, so a
  // constant pattern is compiled once however often the node is evaluated.
  if (!FPattern || FPattern->Text != pattern) {
    // The old pattern is dropped before compiling, so after a failure nothing is cached and the
    // next evaluation compiles again.
    FPattern.reset();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The length is passed explicitly, so the view needs no terminating zero. PCRE2_MULTILINE lets
    // ^ and $ match at line breaks inside the text, and case matters unless the pattern itself
    // says otherwise.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_MULTILINE, &error, &offset, nullptr);
    if (!code) {
      // The message gets the compiler's explanation and the offset in the pattern at which
      // compiling stopped.
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      throw ERegularExpression(std::string(reinterpret_cast<char*>(message)) + " at " +
                               std::to_string(offset));
    }
    auto p = std::make_unique<TPattern>();
    p->Text.assign(pattern);
    p->Code = code;
    // Match data made from the pattern has room for all its capture groups. It is reused for each
    // match of this pattern, so a node must not run two matches at once.
    p->Data = pcre2_match_data_create_from_pattern(code, nullptr);
    p->Context = pcre2_match_context_create(nullptr);
    // Leaving by exception here destroys p, which frees whatever parts were created.
    if (!p->Data || !p->Context) throw std::bad_alloc();
    // The limits bound the backtracking of a single match, so a costly pattern ends with an error
    // code and does not run on. They take effect only because this context is passed to
    // pcre2_match.
    pcre2_set_match_limit(p->Context, MatchLimit);
    pcre2_set_depth_limit(p->Context, DepthLimit);
    // The pattern is cached only when complete, so a non-null FPattern always has its code, match
    // data and context.
    FPattern = std::move(p);
  }
  // The search starts at offset 0 and is not anchored, so the pattern may match anywhere in the
  // text.
  int rc = pcre2_match(FPattern->Code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       FPattern->Data, FPattern->Context);
  // A successful match returns a count of captured groups, and zero is a success too, so the test
  // must include it.
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  return std::nullopt; // a match, depth or heap limit was hit
}

void TSubstrOperator::GetTypeInfo() {
  // As with IS, the operand lists are not consulted: Boolean is listed even though operands other
  // than strings give no result at run time.
  typesOf(FFirstOperator);
  typesOf(FSecondOperator);
  NewTypeList();
  SetTypeItem(tyBoolean, true);
}

} // namespace kuv
