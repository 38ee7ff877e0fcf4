// Interpret tables: tools that map an element to a text through conditions or property values.
#pragma once

#include "model/tools.h"

#include <string>

namespace kuv {

class TCondition;
class TOperator;

// One line of an interpret table: a condition, a comma and a result. Made
// by the table (or by class name) and freed by its owner; it owns its two
// compiled trees and frees them with itself and when a new line replaces
// them. The result is a literal when it starts with a digit, else an
// expression of the condition language. A line without a comma changes
// nothing; a syntax error raises SyntaxExcept out of SetText, leaving the
// item without a condition.
class TITItem : public TOwnerElement {
  KUV_CLASS(TITItem)
public:
  ~TITItem() override;

  // The line as last set (kept in Name).
  std::string GetText() const { return GetName(); }
  void SetText(const std::string& value);

  TCondition* GetCondition() const { return FCondition; }
  TOperator* GetExpression() const { return FExpression; }

  std::string FResult;

private:
  void freeTrees();

  TCondition* FCondition = nullptr;
  TOperator* FExpression = nullptr;
};

// Maps Input to Result through its TITItem children, in order: the first
// item whose condition holds for Input gives the result; none gives
// ElseValue. Items come from table files (FileName, every line one item,
// appended after those present) or one by one (NextItem). A missing file
// adds nothing; a bad line stops the loading with SyntaxExcept, and the
// items before it stay. Items without a condition (lines without a comma)
// are skipped. Needs Input when it runs.
class TInterpretTable : public TResultTool {
  KUV_CLASS(TInterpretTable)
public:
  void SetFileName(const std::string& value);
  void SetNextItem(const std::string& value);

  void DoIt() override;

  std::string FElseValue;
};

// Maps one property of Input to Result through pairs of key and value, its
// TStringElement children (named by the key); keys compare without regard
// to case. Nothing happens while PropertyName is empty. Needs Input when it
// runs.
class TSimpleInterpretTable : public TResultTool {
  KUV_CLASS(TSimpleInterpretTable)
public:
  // "key,value": adds one pair; a text without a comma adds nothing.
  void SetNextItem(const std::string& value);

  void DoIt() override;

  std::string FPropertyName;
  std::string FElseValue;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterInterpretTablesClasses();

} // namespace kuv
