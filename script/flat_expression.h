// TFlatExpression: an expression tree of whole-number sums read as a flat sequence of steps.
#pragma once

#include <cstdint>
#include <vector>

namespace kuv {

class TOperator;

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

  std::vector<TStep> FSteps;
};

// Off, every expression is evaluated by its tree (for tests that compare
// the two); on by default.
void SetFlatEvaluation(bool on);

} // namespace kuv
