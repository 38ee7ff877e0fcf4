// TFlatExpression: an expression tree of whole-number sums read as a flat sequence of steps.
#include "script/flat_expression.h"

#include "model/typed_values.h"
#include "script/operator_tree.h"
#include "script/operators.h"

namespace kuv {

namespace {

// Class records compared with per step, looked up once.
const TClass* integerClass() {
  // Set on the first call; later steps compare against the same pointer.
  static const TClass* const cls = &TIntegerElement::StaticClass();
  return cls;
}

// Keeps the low 32 bits, so sums wrap around: 2147483647 + 1 is 2147483648 in 64 bits and comes
// out as -2147483648. The addition itself must be done in 64 bits, since overflow of a signed
// 32-bit sum is undefined in C++.
int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Read by Pin and EvaluateWhole at each call. Turning it off leaves built steps in place, so Ready
// may still be true while both of them answer false.
bool flatEvaluation = true;

} // namespace

void SetFlatEvaluation(bool on) { flatEvaluation = on; }

void TFlatExpression::Build(TOperator* root) {
  FSteps.clear();
  int stack = 0;
  // A tree is taken whole or not at all: steps added before a refused node are dropped, which
  // makes Ready false. One value must remain at the end, the result.
  if (!root || !add(root, 0, stack) || stack != 1) FSteps.clear();
}

// Appends the operands before their operator and tracks in stack how many values would be waiting.
// 1 + 2 - 3 becomes 1, 2, add, 3, subtract, with stack going 1, 2, 1, 2, 1. Classes are compared
// exactly, so a class derived from one of these operators is refused.
bool TFlatExpression::add(TOperator* node, int depth, int& stack) {
  // The root has depth 0, so a left-nested chain of 33 values, whose deepest leaf is at depth 32,
  // is still read and one of 34 is not.
  if (!node || depth > MaxDepth) return false;
  const TClass* cls = node->ClassType();
  TOp op;
  if (cls == &TConstOperator::StaticClass()) {
    op = opConstant;
  } else if (cls == &TReadPropOperator::StaticClass()) {
    op = opRead;
  } else if (cls == &TPlusOperator::StaticClass() || cls == &TMinusOperator::StaticClass()) {
    if (!add(node->GetFirstOperator(), depth + 1, stack) ||
        !add(node->GetSecondOperator(), depth + 1, stack))
      return false;
    FSteps.push_back({cls == &TPlusOperator::StaticClass() ? opAdd : opSubtract, node, nullptr});
    // An operator takes two values and leaves one.
    --stack;
    return true;
  } else {
    return false;
  }
  FSteps.push_back({op, node, nullptr});
  // This limit is what keeps evaluateSteps within its fixed array of MaxStack values.
  if (++stack > MaxStack) return false;
  return true;
}

inline bool TFlatExpression::leaf(const TStep& step, int32_t& value) {
  if (step.op == opRead) return static_cast<TReadPropOperator*>(step.node)->ReadWhole(value);
  // A constant node's value: a literal, or a variable bound by name (read
  // at each evaluation; a freed one is no longer the node's).
  const TTypeElement* constant = static_cast<TConstOperator*>(step.node)->GetConstant();
  if (!constant || (constant->Flags() & TElement::flagRetired)) return false;
  // The class is checked once per element; a constant seen before skips the check, and a different
  // one is checked anew.
  if (constant != step.integer) {
    if (constant->ClassType() != integerClass()) return false;
    step.integer = constant;
  }
  value = static_cast<const TIntegerElement*>(constant)->TIntegerElement::GetAsInteger();
  return true;
}

bool TFlatExpression::Pin(TPinnedSum& sum) const {
  const size_t count = FSteps.size();
  // One step is a single value and three steps are two values and an operator; no other sum fits
  // the record. On a false answer the record may be partly filled, so its contents count only
  // after true.
  if (!flatEvaluation || (count != 1 && count != 3)) return false;
  sum.count = count == 1 ? 1 : 2;
  sum.subtract = count == 3 && FSteps[2].op == opSubtract;
  for (int i = 0; i < sum.count; ++i) {
    const TStep& step = FSteps[static_cast<size_t>(i)];
    sum.integers[i] = nullptr;
    sum.constants[i] = nullptr;
    sum.reads[i] = nullptr;
    if (step.op == opRead) {
      sum.reads[i] = step.node;
      continue;
    }
    if (step.op != opConstant) return false;
    // What leaf finds for a constant, looked up now.
    const TTypeElement* constant = static_cast<TConstOperator*>(step.node)->GetConstant();
    if (!constant || (constant->Flags() & TElement::flagRetired) ||
        constant->ClassType() != integerClass())
      return false;
    sum.integers[i] = constant;
    sum.constants[i] = step.node;
  }
  return true;
}

int32_t TFlatExpression::combine(TOp op, int32_t a, int32_t b) {
  return op == opAdd ? wrapped(int64_t{a} + b) : wrapped(int64_t{a} - b);
}

bool TFlatExpression::EvaluateWhole(int32_t& value) const {
  if (!flatEvaluation) return false;
  const size_t count = FSteps.size();
  if (count == 1) return leaf(FSteps[0], value);
  if (count == 3) { // two values and their sum or difference
    int32_t a, b;
    if (!leaf(FSteps[0], a) || !leaf(FSteps[1], b)) return false;
    // Both operands were read into locals first, so value is untouched when either one is no
    // integer.
    value = combine(FSteps[2].op, a, b);
    return true;
  }
  if (count == 0) return false;
  return evaluateSteps(value);
}

// Runs the steps on a local stack: 10 - 4 + 1 goes 10; 10, 4; 6; 6, 1; 7. It checks no bounds,
// relying on Build having accepted the steps.
bool TFlatExpression::evaluateSteps(int32_t& value) const {
  int32_t stack[MaxStack];
  int top = 0;
  for (const TStep& step : FSteps) {
    if (step.op == opConstant || step.op == opRead) {
      if (!leaf(step, stack[top])) return false;
      ++top;
    } else {
      // After the decrement, stack[top] is the right operand and stack[top - 1] the left one,
      // whose place takes the result. Swapping them would turn 10 - 4 into -6.
      --top;
      stack[top - 1] = combine(step.op, stack[top - 1], stack[top]);
    }
  }
  value = stack[0];
  return true;
}

} // namespace kuv
