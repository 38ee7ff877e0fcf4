// Interpret tables: tools that map an element to a text through conditions or property values.
#include "script/interpret_tables.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "script/cond_creator.h"
#include "script/operator_tree.h"

namespace kuv {

// --- TITItem ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TITItem, TOwnerElement, "t_InterpretTable") {
  using T = TITItem;
  b.String<&T::GetText, &T::SetText>("Text");
  b.FieldString<&T::FResult>("Result");
}

TITItem::~TITItem() { freeTrees(); }

// The pointers are set to nil because SetText can throw after this call, and the destructor then
// runs it again on the same item.
void TITItem::freeTrees() {
  delete FCondition;
  FCondition = nullptr;
  delete FExpression;
  FExpression = nullptr;
}

namespace {

// Splits a table line at its first comma outside the quoted texts of its
// condition, both parts trimmed; false when there is no such comma.
bool splitTableLine(const std::string& line, std::string& condition, std::string& result) {
  // Only the first comma outside quotes splits, so later commas stay in the result: "Name = 'a,b',
  // 1,2" gives the condition "Name = 'a,b'" and the result "1,2". At a quote the scan jumps to the
  // closing one; a quote that is never closed counts as an ordinary character, and commas after it
  // still split.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close != std::string::npos) i = close;
      continue;
    }
    if (line[i] != ',') continue;
    condition = TrimSpaces(line.substr(0, i));
    result = TrimSpaces(line.substr(i + 1));
    return true;
  }
  return false;
}

} // namespace

void TITItem::SetText(const std::string& value) {
  std::string condition, result;
  if (value.empty() || !splitTableLine(value, condition, result)) return;
  // Reached only when the line has a comma, so a line without one keeps the trees already there.
  // From here on the old trees are gone, whether or not the new line compiles.
  freeTrees();
  {
    TCondCreator creator;
    creator.SetCommand(condition);
    try {
      creator.DoIt();
    } catch (...) {
      // The creator leaves the bare condition behind even when it fails.
      delete As<TCondition>(creator.GetOutput());
      creator.SetOutput(nullptr);
      throw;
    }
    FCondition = As<TCondition>(creator.GetOutput());
    // The item owns the tree now, so the creator gives up its reference before it goes out of
    // scope.
    creator.SetOutput(nullptr);
  }
  // An empty result is the empty literal.
  if (result.empty() || (result[0] >= '0' && result[0] <= '9')) {
    // The first character alone decides: "10" and "7 days" are kept as plain text, while "-5" goes
    // to the expression compiler.
    FResult = result;
  } else {
    TExpressionCreator creator;
    creator.SetCommand(result);
    try {
      creator.DoIt();
    } catch (...) {
      // No half line: the condition goes with the result that failed.
      freeTrees();
      throw;
    }
    FExpression = As<TOperator>(creator.GetOutput());
    creator.SetOutput(nullptr);
  }
  // Done last, so a line whose condition or result fails to compile is not recorded as the item's
  // text.
  SetName(value);
}

// --- TInterpretTable --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInterpretTable, TResultTool, "t_InterpretTable") {
  using T = TInterpretTable;
  b.String<nullptr, &T::SetFileName>("FileName").Stored(false);
  b.String<nullptr, &T::SetNextItem>("NextItem").Stored(false);
  b.FieldString<&T::FElseValue>("ElseValue");
}

void TInterpretTable::SetNextItem(const std::string& value) {
  auto* item = new TITItem;
  try {
    item->SetText(value);
  } catch (...) {
    // Until AddElement takes the item, nothing else owns it, so a failed line has to free it here.
    delete item;
    throw;
  }
  AddElement(item);
}

void TInterpretTable::SetFileName(const std::string& value) {
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(value), bytes)) return;
  for (const std::string& line : SplitTextLines(DecodeTextFileBytes(bytes))) SetNextItem(line);
}

void TInterpretTable::DoIt() {
  TResultTool::DoIt();
  // The default goes in first; the loop overwrites it only when an item matches.
  FResult = FElseValue;
  TElement* input = GetInput();
  for (int i = 0; i < Count(); ++i) {
    auto* item = As<TITItem>(At(i));
    TCondition* condition = item ? item->GetCondition() : nullptr;
    if (!condition) continue;
    // Both trees receive the element under test as parameter 0, set anew on each run because Input
    // may have changed.
    condition->SetParamItem(0, input);
    if (!condition->IsTrue()) continue;
    TOperator* expression = item->GetExpression();
    if (!expression) {
      FResult = item->FResult;
      return;
    }
    expression->SetParamItem(0, input);
    try {
      expression->DoIt();
      // The text is copied out before CleanData runs. If the output is no typed value, Result
      // stays at ElseValue, yet the search still ends with this item.
      if (auto* value = As<TTypeElement>(expression->GetOutput())) FResult = value->GetAsString();
    } catch (...) {
      expression->CleanData();
      throw;
    }
    expression->CleanData();
    return;
  }
}

// --- TSimpleInterpretTable --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimpleInterpretTable, TResultTool, "t_InterpretTable") {
  using T = TSimpleInterpretTable;
  b.FieldString<&T::FPropertyName>("PropertyName");
  b.String<nullptr, &T::SetNextItem>("NextItem").Stored(false);
  b.FieldString<&T::FElseValue>("ElseValue");
}

void TSimpleInterpretTable::SetNextItem(const std::string& value) {
  std::string key, text;
  if (!SplitAtChar(value, U',', key, text)) return;
  AddElement(TStringElement::CreateAll(key, text));
}

void TSimpleInterpretTable::DoIt() {
  TResultTool::DoIt();
  if (FPropertyName.empty()) return;
  // From here on, a missing input or an unknown key leaves ElseValue. With the pairs "red,1" and
  // "blue,2" and ElseValue "0", a property value of "blue" gives "2" and "green" gives "0".
  FResult = FElseValue;
  TElement* input = GetInput();
  if (!input) return;
  const std::string key = input->GetPropertyStringByName(FPropertyName);
  if (auto* value = As<TTypeElement>(FindElementName(key))) FResult = value->GetAsString();
}

void RegisterInterpretTablesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TITItem::StaticClass());
  RegisterElementClass(&TInterpretTable::StaticClass());
  RegisterElementClass(&TSimpleInterpretTable::StaticClass());
}

} // namespace kuv
