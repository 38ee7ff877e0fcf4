// The parser of the condition language: texts compiled into operator trees.
#pragma once

#include "model/tools.h"

#include <string>
#include <string_view>

namespace kuv {

class TCondition;
class TOperator;

// Compiles Command into an operator tree by splitting it at its main
// operator, then each part the same way (in time linear in the text, and
// without recursion whose depth the text decides). Created directly by the code that needs it (it
// is not registered) and freed by it; the tree it leaves in Output belongs to the caller, who frees
// it. Names that are variables when the text is compiled (children of LocalVars, then of Vars,
// found without regard to case) are bound to those variable elements; other names read properties
// of the element the tree is evaluated against. A syntax error raises
// SyntaxExcept with the 1-based character position in the text; the partial
// tree is freed and Output stays nil.
class TExpressionCreator : public TTool {
  KUV_CLASS(TExpressionCreator)
public:
  const std::string& GetCommand() const { return FCommand; }
  void SetCommand(const std::string& value) { FCommand = value; }
  TEntity* GetVars() const { return FVars; }
  void SetVars(TEntity* value) { FVars = value; }
  TEntity* GetLocalVars() const { return FLocalVars; }
  void SetLocalVars(TEntity* value) { FLocalVars = value; }

  // Output := nil, then the tree of Command with a new parameter table (nil
  // for an empty Command).
  void DoIt() override;
  // The root of a new tree (the caller owns it).
  virtual TOperator* CreateOperator(const std::string& text);

  // How deep groups, prefix operators (NOT, a minus sign) and the arguments
  // of functions and tests may nest; deeper nesting is the syntax error
  // "Chyba v syntaxi" at the start of the part that nests too deep. Chains
  // of binary operators (1 + 1 + ... + 1) are no nesting: they may be of any
  // length.
  static constexpr int MaxNesting = 200;

protected:
  std::string FCommand;
  TElementRef<TEntity> FVars;
  TElementRef<TEntity> FLocalVars;
};

// Compiles Command into a TCondition named "Condition" (left in Output even
// when compiling fails; without a first operand it is never true).
class TCondCreator : public TExpressionCreator {
  KUV_CLASS(TCondCreator)
public:
  void DoIt() override;
};

// The condition of the text, which the caller owns; a text that does not
// compile frees what was built and passes the error on.
TCondition* CompileCondition(const std::string& text);

} // namespace kuv
