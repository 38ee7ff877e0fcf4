// The operators of the condition language: arithmetic, logic, comparisons, text and class tests,
// conversions.
#pragma once

#include "platform/exceptions.h"
#include "script/operator_tree.h"

#include <memory>
#include <optional>
#include <string_view>

namespace kuv {

// Every class here is a node of a tree that the parser builds and its parent
// node owns (see TOperator). A node whose operands give no result, or results
// of kinds it does not accept, gives no result itself; only the errors named
// at a class are raised.

// Declares a concrete operator class with its evaluation and type inference.
#define KUV_OPERATOR_CLASS(Self, Parent)                                                           \
  class Self : public Parent {                                                                     \
    KUV_CLASS(Self)                                                                                \
  public:                                                                                          \
    void DoIt() override;                                                                          \
    void GetTypeInfo() override;                                                                   \
  };

// --- unary operators -----------------------------------------------------------

// ABS: byte, integer (wrapping) or float absolute value.
KUV_OPERATOR_CLASS(TAbsValOperator, TOnePtrOperator)
// ROUND: a float to the nearest integer, halves to even; raises EInvalidOp
// beyond the 64-bit range, keeps the low 32 bits otherwise.
KUV_OPERATOR_CLASS(TRoundOperator, TOnePtrOperator)
// TRUNC: as ROUND, cutting toward zero.
KUV_OPERATOR_CLASS(TTruncOperator, TOnePtrOperator)
// COS, SIN, ARCTAN, EXP: float functions; EXP raises EOverflow past the
// double range.
KUV_OPERATOR_CLASS(TCosOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TSinOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TArcTanOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TExpOperator, TOnePtrOperator)
// FRAC: the value minus its truncation.
KUV_OPERATOR_CLASS(TFracOperator, TOnePtrOperator)
// LN: no result for 0 and negative values.
KUV_OPERATOR_CLASS(TLnOperator, TOnePtrOperator)
// SQR: the square as float; raises EOverflow past the double range.
KUV_OPERATOR_CLASS(TSqrOperator, TOnePtrOperator)
// SQRT: no result for negative values.
KUV_OPERATOR_CLASS(TSqrtOperator, TOnePtrOperator)
// ODD: a whole value is odd.
KUV_OPERATOR_CLASS(TOddOperator, TOnePtrOperator)
// Unary "-": integer (wrapping) or float negation.
KUV_OPERATOR_CLASS(TUnMinusOperator, TOnePtrOperator)
// NOT: Boolean negation.
KUV_OPERATOR_CLASS(TNotOperator, TOnePtrOperator)
// TOBOOLEAN, TOCHAR, TOBYTE, TOINTEGER, TOFLOAT: the operand's converting
// accessor, for the kinds each accepts.
KUV_OPERATOR_CLASS(TNaBooleanOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TNaCharOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TNaByteOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TNaIntegerOperator, TOnePtrOperator)
KUV_OPERATOR_CLASS(TNaFloatOperator, TOnePtrOperator)
// TOSTRING: always a result; the empty text for a reference, an untyped
// value or no operand result.
KUV_OPERATOR_CLASS(TNaStringOperator, TOnePtrOperator)

// --- binary operators ---------------------------------------------------------------

// "+": integer (wrapping) for two whole values, float with a float, the joined
// text of two texts; EOverflow past the double range.
KUV_OPERATOR_CLASS(TPlusOperator, TTwoPtrOperator)
// "-": as "+", without texts.
KUV_OPERATOR_CLASS(TMinusOperator, TTwoPtrOperator)
// "*": float with a float; for two whole values the integer product, or the
// float product when that leaves the 32-bit range.
KUV_OPERATOR_CLASS(TKratOperator, TTwoPtrOperator)
// "/": float quotient; raises EZeroDivide for a zero divisor (EInvalidOp for
// 0 / 0).
KUV_OPERATOR_CLASS(TDelenoOperator, TTwoPtrOperator)
// MOD, DIV: truncating integer division; no result for a zero divisor.
KUV_OPERATOR_CLASS(TModOperator, TTwoPtrOperator)
KUV_OPERATOR_CLASS(TDivOperator, TTwoPtrOperator)
// IS: the referenced element's class or one of its ancestors has the name.
KUV_OPERATOR_CLASS(TIsOperator, TTwoPtrOperator)
// AND, OR: short-circuit Boolean logic.
KUV_OPERATOR_CLASS(TAndOperator, TTwoPtrOperator)
KUV_OPERATOR_CLASS(TOrOperator, TTwoPtrOperator)

// The common type inference of the six comparisons.
class TCompareOperator : public TTwoPtrOperator {
  KUV_CLASS(TCompareOperator)
public:
  void GetTypeInfo() override;

protected:
  // Evaluates both operands and compares them (the relation by its keyword
  // index); Output is the Boolean or no result.
  template <int Relation> void compare();
};

#define KUV_COMPARE_CLASS(Self)                                                                    \
  class Self : public TCompareOperator {                                                           \
    KUV_CLASS(Self)                                                                                \
  public:                                                                                          \
    void DoIt() override;                                                                          \
  };

KUV_COMPARE_CLASS(TMensiOperator)      // "<"
KUV_COMPARE_CLASS(TVetsiOperator)      // ">"
KUV_COMPARE_CLASS(TRovnoOperator)      // "=": numbers closer than 1e-13 are equal
KUV_COMPARE_CLASS(TMensiRovnoOperator) // "<="
KUV_COMPARE_CLASS(TVetsiRovnoOperator) // ">="
KUV_COMPARE_CLASS(TRuzneOperator)      // "<>": the negation of "="

#undef KUV_COMPARE_CLASS
#undef KUV_OPERATOR_CLASS

// A failure of the regular-expression library: a pattern that does not
// compile (the library's message and the offset in the pattern).
class ERegularExpression : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// CONTAINSTEXT (0), STARTSTEXT (1), ENDSTEXT (2) and MATCH (3). The first
// three ignore case by the regional locale. MATCH searches the first text for
// the second as a PCRE pattern (multi-line option only), compiled once per
// pattern text; a search that hits the library's match or depth limit gives
// no result, an invalid pattern raises ERegularExpression.
class TSubstrOperator : public TTwoPtrOperator {
  KUV_CLASS(TSubstrOperator)
public:
  TSubstrOperator();
  ~TSubstrOperator() override;
  int32_t GetFindStatus() const { return FFindStatus; }
  void SetFindStatus(int32_t value) { FFindStatus = value; }
  void DoIt() override;
  void GetTypeInfo() override;

  // The limits a MATCH search runs under.
  static constexpr uint32_t MatchLimit = 1000000;
  static constexpr uint32_t DepthLimit = 100000;

private:
  struct TPattern;
  // The test of FindStatus on the two string values; nullopt for no result.
  std::optional<bool> find(const TTypeElement* first, const TTypeElement* second);
  std::optional<bool> match(std::string_view text, std::string_view pattern);

  int32_t FFindStatus = 0;
  std::unique_ptr<TPattern> FPattern;
};

} // namespace kuv
