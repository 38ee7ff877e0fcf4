// TFlatExpression: an expression tree of whole-number sums read as a flat sequence of steps.
#pragma once

#include <cstdint>
#include <vector>

namespace kuv {

class TOperator;
class TTypeElement;

// The steps of an expression tree made only of whole-number constants and
// variables, property reads and "+" and "-", in the order the tree evaluates
// them. Evaluating the steps gives what evaluating the tree gives while
// every value met is an integer; on any other value it answers false
// without having changed anything, and the caller evaluates the tree. The
// steps point into the tree: they hold while the tree lives.
class TFlatExpression {
public:
  // Reads the tree; Ready tells whether it could be read (nil: not ready).
  void Build(TOperator* root);
  void Clear() { FSteps.clear(); }
  bool Ready() const { return !FSteps.empty(); }
  // The whole number the tree gives; false when a value met is no integer
  // (or when not ready).
  bool EvaluateWhole(int32_t& value) const;

  // The expression as the sum or difference of at most two values, for a
  // caller that evaluates it many times over: each value an integer element
  // (a constant or a variable bound by name) or a read (TReadPropOperator).
  // It stands for the steps while the tree stays and no element with a
  // handle is freed; the caller still checks that a constant is still its
  // node's and not retired, and evaluates a read as ReadWhole does. False
  // when the expression is no such sum (or flat evaluation is off).
  struct TPinnedSum {
    int count = 0; // 1 or 2
    bool subtract = false;
    const TTypeElement* integers[2] = {}; // nil for a read
    TOperator* constants[2] = {};         // the constant nodes that held them
    TOperator* reads[2] = {};
  };
  bool Pin(TPinnedSum& sum) const;

  // The deepest tree read, and the most values waiting at once.
  static constexpr int MaxDepth = 32;
  static constexpr int MaxStack = 16;

private:
  enum TOp : uint8_t { opConstant, opRead, opAdd, opSubtract };
  struct TStep {
    TOp op;
    TOperator* node;
    // A constant node's value found to be an integer before: the node lets
    // go of a freed one and is given no other, so while it still holds
    // this one it is that integer.
    mutable const void* integer = nullptr;
  };
  bool add(TOperator* node, int depth, int& stack);
  // The value of a constant or read step.
  static inline bool leaf(const TStep& step, int32_t& value);
  static int32_t combine(TOp op, int32_t a, int32_t b);
  // EvaluateWhole for longer steps, on a stack of values.
  [[gnu::noinline]] bool evaluateSteps(int32_t& value) const;

  std::vector<TStep> FSteps;
};

// Off, every expression is evaluated by its tree (for tests that compare
// the two); on by default.
void SetFlatEvaluation(bool on);

} // namespace kuv
