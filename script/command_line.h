// TCommandLine: the interpreter of PEX scripts (statements, values, calls, flow control,
// functions).
#pragma once

#include "model/tools.h"
#include "model/typed_values.h"
#include "script/kept_handle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TCommandLine;
class TFlowInfo;
struct TOperandCode;
struct TOperandWord;
struct TStatementCode;
class TOperator;
class TCondition;

// A script variable that holds an element. ElementClass names the class of
// its declaration; it is kept and never tested. Like every value element it
// refers to the element by handle, so a freed element reads as nil.
class TElementVar : public TPointerElement {
  KUV_CLASS(TElementVar)
public:
  TElement* GetElement() const { return Get_Element(); }
  void SetElement(TElement* element) { SetAsPointer(element); }
  // Holds the element with that handle (the caller vouches for the pair).
  void SetElementHandle(uint64_t handle, TElement* element) {
    FValue = handle;
    FKept.SetElement(handle, element);
  }
  // The referenced object, kept at hand between reads (see TKeptHandle).
  TObject* GetAsPointer() const override {
    if (FKept.Handle() != FValue) FKept.SetHandle(FValue);
    return FKept.Get();
  }
  const TClass* ElementClass = nullptr;

private:
  mutable TKeptHandle FKept;
};

// One compiled operand: where the path went and what stands at its end.
// A plain record, cleared before each use.
struct TPropertyInfo {
  TObject* Element = nullptr; // mostly an element; a path may reach a plain object
  bool List = false;
  bool IsConstant = false;
  bool IsVariable = false;
  TTypeElement* Variable = nullptr;
  std::string PropertyName;
  // PropertyName is the text of this whole number (the integer result of an
  // expression): an integer variable takes the number without reading the
  // text back.
  bool HasWhole = false;
  int32_t Whole = 0;
  // HasWhole, and PropertyName not written yet (see WholeText).
  bool WholeTextPending = false;
  void Clear() {
    Element = nullptr;
    List = IsConstant = IsVariable = HasWhole = WholeTextPending = false;
    Variable = nullptr;
    PropertyName.clear();
    Whole = 0;
  }
};

// The interpreter. Created by whoever runs a script (the main tool, a call,
// CALL and INCLUDE, a script function's activations, a script) and freed by
// it; configured through Line, Lines or FileName and run with DoIt.
//
// An interpreter in use (running, or held by TCommandLineUse) is not freed:
// a script that frees it (SELF.FREE(), its function's FREEALL, the entity
// that holds it) only takes it out of its owners, and it is freed when its
// last use ends and nothing has adopted it since. Runs nest (INCLUDE, CALL,
// called interpreters, DOIT, function activations) at most MaxRunDepth deep
// on one thread; a deeper run is refused with an error.
//
// Its variables ("VAR:"), local variables ("LOCVAR:"), functions ("FUNC:"),
// open blocks ("Flow_Infos") and activation copies ("ICopies") are entities
// created on first use as its children; "VAR:" and "FUNC:" may be shared
// with other interpreters (INCLUDE, function activations), which keeps them
// alive as long as one of the sharers holds them.
//
// Errors never leave DoIt: they are shown as message boxes, or with ByDDE
// written into the result lines as "ERROR <code>: <text>". Exceptions that
// are no std::exception pass on.
//
// Each distinct statement, condition and expression text is compiled once
// and reused while the variables it was bound to stay the same (see
// BumpScriptGeneration); what a statement does is the same as compiling it
// afresh each time.
class TCommandLine : public TTool {
  KUV_CLASS(TCommandLine)
public:
  TCommandLine();
  ~TCommandLine() override;

  // --- published ---
  const std::string& GetLine() const { return line(); }
  void SetLine(const std::string& value) { lineToWrite() = value; }
  void SetNextLine(const std::string& value) { Lines().push_back(value); }
  const std::string& GetActualDirectory() const { return FActualDirectory; }
  void SetActualDirectory(const std::string& value);
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value);
  TEntity* GetVars();
  void SetVars(TEntity* value);
  TEntity* GetLocalVars();
  bool GetLocVar() const { return FLocVar; }
  void SetLocVar(bool value) { FLocVar = value; }
  TEntity* GetFunctions();
  void SetFunctions(TEntity* value);
  TEntity* GetFlowInfos();
  TTypeElement* GetActualVar() const;
  void SetActualVar(TTypeElement* value);
  TCommandLine* GetActualFunction() const;
  void SetActualFunction(TCommandLine* value);
  bool GetByDDE() const { return FByDDE; }
  void SetByDDE(bool value) { FByDDE = value; }
  bool GetSmartMode() const { return FSmartMode; }
  void SetSmartMode(bool value) { FSmartMode = value; }
  int32_t GetIteration() const { return FIteration; }
  void SetIteration(int32_t value) { FIteration = value; }
  TFlowInfo* GetLastFlowInfo();
  TEntity* GetIterationCopies();
  TCommandLine* GetLastIterationCopy();

  // --- public ---
  bool DeleteResult = true; // kept for callers; the result lines are held by value
  int32_t LineNumber = 0;
  bool Comment = false;
  TElement* GetActiveElement() const;
  void SetActiveElement(TElement* element);
  const std::vector<std::string>& GetLines() const { return FLines; }
  // The lines to change, for the change at hand (the interpreter reads them
  // anew afterwards; a reference kept for later changes would go unseen).
  std::vector<std::string>& Lines() {
    ++FLinesVersion;
    return FLines;
  }
  // Clears Line and takes the lines.
  void SetLines(std::vector<std::string> lines);
  const std::vector<std::string>& GetResultLines() const {
    settleResult();
    return FResult;
  }
  void SetResultLines(std::vector<std::string> lines);
  // The first result line, empty when there is none.
  std::string GetResultLine() const {
    settleResult();
    return FResult.empty() ? std::string() : FResult[0];
  }
  // Appends a result line (sorted and without duplicates when asked so).
  void SetResultLine(const std::string& line);
  bool GetResultLinesNoDuplicates() const { return FResultLinesNoDuplicates; }
  void SetResultLinesNoDuplicates(bool value);

  // --- tool operations ---
  void SetInput(TElement* aInput) override;
  void DoIt() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  std::string NumberToPropertyName(int32_t aNumber) override;
  virtual void on_tm_CMDLNextLine(TNelpaMessage*& message, bool& handled);

  // --- statements and operands ---
  void Reset();
  // Compiles the operand text S into Info, running the calls it contains.
  void CompileLine(const std::string& S, TPropertyInfo& Info);
  TElement* OnlyCreateElement(const std::string& aClass, const std::string& aName);
  // The kind of a type word (7 for none); for 6 the class in aClass.
  TType GetVarType(const std::string& Styp, const TClass*& aClass);
  bool IsVar(const std::string& aName);
  bool IsFunction(const std::string& aName);
  std::string GetErrorPosition() const;

  // --- flow control ---
  bool CheckFlow(int& Row);
  std::string GetFirstWord(int& Lasti) const;
  std::string GetNextWord(int Firsti, int& Lasti, char& NextChar) const;
  bool Process_IF(const std::string& S);
  void IncIteration();
  void DecIteration();
  void NewIterationCopy();

  // Deepest nesting of interpreter runs on one thread, whatever started them
  // (function activations included); a deeper call raises an error instead
  // of exhausting the stack. A level takes up to about 10 kB of stack in the
  // sanitizer build, so this stays well inside a default 8 MB stack, with
  // room for what the deepest level runs.
  static constexpr int MaxRunDepth = 256;
  // The number of interpreter runs under way on this thread.
  static int RunDepth();

  // Running, or held by a TCommandLineUse.
  bool InUse() const { return FInUse > 0; }
  // While in use: false, and the interpreter is freed when its last use
  // ends, provided nothing owns it then.
  bool IsPossibleToFree() override;

protected:
  void ForgetChild(TElement* child) override;
  // Declares a new variable of that name (in upper case) and kind in the
  // variables (or the local ones), and makes it the actual variable.
  void DeclareVar(const std::string& aName, TType aKind, const TClass* aClass);

private:
  friend class TCommandLineUse;
  struct TSyntax;
  struct TCaches;
  struct TRun;
  // Raises "Příliš mnoho vnořených volání skriptu <name>" when one more run
  // would nest too deep.
  static void checkRunDepth(const std::string& name);
  // One use less; frees the interpreter when it was the last use, freeing
  // was asked meanwhile and nothing owns it.
  static void endUse(TCommandLine* interpreter);

  void ReportError(const std::string& aText, int aCode);
  // DoIt within the run's scope.
  void runScript();
  void ExecuteLine();
  void executeStatement(TStatementCode& code);
  // executeStatement without its shortcut below.
  void generalStatement(TStatementCode& code);
  // executeStatement for "variable = {sum}" with an integer variable and a
  // sum of whole numbers, once both sides have been read as such, without
  // the general steps; false when the statement is no such one now
  // (nothing done then). The test of its form is at hand for RunLines
  // (command_line_internal.h).
  inline bool wholeAssignment(TStatementCode& code);
  bool wholeAssignmentNow(TStatementCode& code);
  TStatementCode& statementOf(const std::string& line);
  TOperandCode& operandOf(const std::string& text);
  void RunLines();
  // Runs on from row `row`, the first line of the loop whose END stands at
  // endRow, as RunLines would, while the rows to run are plain statements
  // of the loop's body and its END; answers in row the row RunLines goes on
  // with, and false when a break of the work ended the run.
  bool runPasses(int endRow, int& row);
  // runPasses for a loop over children whose body (body[0] to the END at
  // body[endRow - first]) holds only whole-number assignments, while they
  // stay such: row r is the next row to run.
  bool wholePasses(TSyntax* const* body, int first, int endRow, int& r);
  std::string InfoValue(const TPropertyInfo& Info);
  void EvaluateInfo(const TPropertyInfo& Info);
  void reportRunError(const std::exception& e);
  void storeValue(const std::string& text, bool isList, TObject* element, bool isElement,
                  const int32_t* whole = nullptr);
  // CompileLine with the operand's compiled form and the active element.
  // With deferWhole, an expression's whole-number result leaves its text to
  // WholeText (Info.WholeTextPending).
  void compileOperand(TOperandCode& code, const std::string& S, TPropertyInfo& Info,
                      TElement* active, bool deferWhole = false);
  TOperandWord& operandWord(TOperandCode& code, size_t index, const std::string& S, int pos,
                            bool afterCall);
  // The variable the word names (IsVar, remembered while the generation stays).
  TTypeElement* variableOf(TOperandWord& word);
  // When the word names a variable, Info becomes that variable (and the
  // element an element variable holds); false otherwise.
  bool takeVariable(TOperandWord& word, TPropertyInfo& Info);
  TTypeElement* findVar(const std::string& aName);
  void compileExpression(TOperandCode& code, TPropertyInfo& Info, TElement* active,
                         bool deferWhole);
  // Writes the text of a deferred whole-number result into PropertyName.
  static void WholeText(TPropertyInfo& Info);
  // The result line of a whole number assigned to an integer variable is
  // written when the result is read (FResultWholePending).
  void settleResult() const;
  void pathStep(TOperandWord& word, bool first, TPropertyInfo& Info);
  // A call whose "(" ended the word at byte position parenPos; answers the
  // byte position where reading goes on (0: the operand is complete).
  size_t call(const std::string& S, const std::string& word, size_t parenPos, TPropertyInfo& Info);
  // Calls the function (or, without one, creates the tool of the class) as
  // the call named `word` asks, with FParamList as its arguments.
  void callCallee(TCommandLine* function, const std::string& className, const std::string& word,
                  size_t parenChar, TPropertyInfo& Info);
  void runFile(const std::string& file, bool share);
  TSyntax& syntaxOf(const std::string& line);
  TSyntax& syntaxOfRow(int row);
  // CheckFlow on the syntax of Line (lineSet: Line already is syntax.line).
  bool checkFlow(TSyntax& syntax, int& Row, bool lineSet = false);
  bool flowStatement(TSyntax& syntax, int& Row);
  // GetLastFlowInfo, at hand for the flow control (command_line_internal.h).
  inline TFlowInfo* lastBlock();
  // END of the innermost block (last; nil: none is open).
  void closeBlock(TFlowInfo* last, int& Row);
  // END of a FOR loop that runs (not shadowed): its next child, or its end.
  void nextChild(TFlowInfo* last, int& Row);
  bool evaluateCondition(TCondition* condition);
  void recordLine(TFlowInfo* block);
  TFlowInfo* openBlock(int type);
  void dropBlock(TFlowInfo* block);
  bool innermostShadows();
  void flowError(const std::string& text, bool withPosition = true);
  void defineFunctionLine(const TSyntax& syntax);
  void forLine(TSyntax& syntax, int Row);
  TEntity* entityChild(TEntity*& field, const char* name, bool sorted = false);
  TOperator* cachedExpression(const std::string& text);
  TCondition* cachedCondition(const std::string& text);
  // Drops the trees and variable lookups when the script generation has
  // changed; answers the caches' generation.
  uint64_t dropCaches();
  TCommandLine* DefineFunction(const std::string& aName);
  TElement* actualFunctionElement() const;
  void setActualFunctionElement(TElement* value);
  TElement* lastIterationCopyElement();

  // The line at hand: the text of FLineRef when set (a line's compiled
  // form, which stays put), else FLineText.
  const std::string& line() const {
    if (FLineRef) {
      FLineText = *FLineRef;
      FLineRef = nullptr;
    }
    return FLineText;
  }
  std::string& lineToWrite() {
    FLineRef = nullptr;
    return FLineText;
  }
  mutable std::string FLineText;
  mutable const std::string* FLineRef = nullptr;
  std::vector<std::string> FLines;
  uint64_t FLinesVersion = 0; // changes with every change of FLines
  std::string FActualDirectory;
  std::string FFileName;
  mutable std::vector<std::string> FResult;
  mutable bool FResultWholePending = false; // FResult is the one line of FResultWhole
  int32_t FResultWhole = 0;
  TKeptHandle FActiveElement; // by handle: a freed active element reads as nil
  TEntity* FVars = nullptr;
  TEntity* FLocalVars = nullptr;
  TEntity* FFunctions = nullptr;
  TEntity* FFlowInfos = nullptr;
  uint64_t FActualVar = 0;
  bool FByDDE = false;
  std::vector<std::string> FParamList;
  bool FSmartMode = false;
  uint64_t FActualFunction = 0;
  bool FLocVar = false;
  int32_t FIteration = -1;
  TEntity* FIterationCopies = nullptr;
  bool FResultLinesNoDuplicates = false;
  bool ActiveElementSetting = false;
  TPropertyInfo LeftSide;
  TPropertyInfo RightSide;
  std::unique_ptr<TCaches> FCaches;
  uint64_t FCalls = 0; // calls run so far (a call may change the active element)
  int32_t FInUse = 0;
  bool FFreeWhenDone = false; // freeing was asked while in use
};

// Holds an interpreter for use by C++ code (a caller that runs it and reads
// its results, a script function's call): it is not freed while held (see
// TCommandLine). A temporary use stands for the interpreter's maker: at its
// end the interpreter is freed unless something adopted it meanwhile.
class TCommandLineUse {
public:
  explicit TCommandLineUse(TCommandLine* interpreter, bool temporary = false);
  ~TCommandLineUse();
  TCommandLineUse(const TCommandLineUse&) = delete;
  TCommandLineUse& operator=(const TCommandLineUse&) = delete;
  TCommandLine* operator->() const { return FInterpreter; }
  TCommandLine* get() const { return FInterpreter; }

private:
  TCommandLine* FInterpreter;
};

// The element at a path, as an interpreter evaluates it (nil when none).
TElement* GetElementByPath(const std::string& aText);
// The same, nil unless the element is an entity.
TEntity* GetEntityByPath(const std::string& aText);

// Changes whenever script variables may have come or gone, which makes
// interpreters compile their expressions and conditions again and look their
// variables up anew. Declarations, calls, the replacing of variable sets and
// assignments to properties of value elements, interpreters and the entities
// interpreters hold bump it.
namespace detail {
extern std::atomic<uint64_t> scriptGeneration;
} // namespace detail
inline uint64_t ScriptGeneration() {
  return detail::scriptGeneration.load(std::memory_order_relaxed);
}
void BumpScriptGeneration();

// Off, the passes of loops run line by line through the general reader (for
// tests that compare the two); on by default.
void SetLoopPasses(bool on);

// Registers TCommandLine with the class registry (idempotent).
void RegisterCommandLineClasses();

} // namespace kuv
