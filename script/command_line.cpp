// TCommandLine: the interpreter of PEX scripts (statements, values, calls, flow control,
// functions).
#include "script/command_line.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/sorted_entities.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"
#include "script/command_line_internal.h"
#include "script/cond_creator.h"
#include "script/flow_info.h"
#include "script/operator_tree.h"

#include <algorithm>
#include <atomic>
#include <charconv>

namespace kuv {

// --- helpers -------------------------------------------------------------------------------

namespace cmdline {

// NUL counts as blank here, so trim also strips trailing zero bytes. Line ends do not count: a CR
// or LF at the end of a text survives trim.
bool isSpace(char c) { return c == ' ' || c == '\0' || c == '\t'; }

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Turns a 1-based byte position into a 1-based character position. In "řa" the first letter takes
// two bytes, so byte 3 gives Utf8Length of the first 2 bytes plus 1, which is 2. Positions below 1
// come back unchanged, and each byte past the end counts as one character.
int charPosition(std::string_view s, size_t bytePos) {
  if (bytePos < 1) return static_cast<int>(bytePos);
  if (bytePos > s.size()) return static_cast<int>(Utf8Length(s) + (bytePos - s.size()));
  return static_cast<int>(Utf8Length(s.substr(0, bytePos - 1)) + 1);
}

std::string str(int64_t n) { return std::to_string(n); }

} // namespace cmdline

using namespace cmdline;

namespace {

// The child of that name; in a technology also the sub-tool of that name,
// so that a path reaches the tools a technology built ("MainTool.EDITOR").
TElement* childOrSubTool(TEntity* entity, const std::string& name) {
  if (!entity) return nullptr;
  if (TElement* child = entity->FindElementName(name)) return child;
  auto* technology = As<TTechnology>(entity);
  return technology ? technology->GetToolByName(name) : nullptr;
}

// One switch for all interpreters, set by SetLoopPasses. When it is off, RunLines carries a loop
// that went back on line by line instead of handing it to runPasses.
bool loopPasses = true;

// Interpreter runs under way on this thread.
thread_local int runDepth = 0;

// The colon ends a word only until the operand's first call. After a call the second set applies,
// so a later ":" stays part of the word and does not start a variable declaration.
const TCharSet operandDelimiters{'"', '\'', '(', ')', ',', '.', ':'};
const TCharSet operandDelimitersAfterCall{'"', '\'', '(', ')', ',', '.'};

// Gives null when the handle leads to no object or to one of another class. Variables and
// functions at hand are kept as handles so that no pointer to them is held between statements.
template <class T> T* handleTo(uint64_t handle) { return As<T>(HandleToObject(handle)); }

// Classes compared with per line, looked up once (on first use: class
// records are built when first asked for).
const TClass* integerClassOnce() {
  static const TClass* const cls = &TIntegerElement::StaticClass();
  return cls;
}

} // namespace

namespace detail {
// A single counter for all interpreters. Any change to what names are variables raises it, and
// each interpreter compares it with its own number in dropCaches before it uses a cached tree or a
// remembered variable.
std::atomic<uint64_t> scriptGeneration{1};
} // namespace detail

// Relaxed order is enough for a number that is only compared with an earlier value. It makes no
// other data visible to another thread.
void BumpScriptGeneration() { detail::scriptGeneration.fetch_add(1, std::memory_order_relaxed); }
void SetLoopPasses(bool on) { loopPasses = on; }

TCommandLine::TCaches::~TCaches() { clearTrees(); }

// Entries may be null, because a text that yields no tree is cached too. Operand codes keep their
// own tree pointers, which dangle after this, so they may be followed only while their
// treeGeneration equals the current generation.
void TCommandLine::TCaches::clearTrees() {
  for (auto& [text, tree] : expressions) delete tree;
  for (auto& [text, tree] : conditions) delete tree;
  expressions.clear();
  conditions.clear();
}

// --- class ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TElementVar, TPointerElement, "CmdLine") {}

KUV_IMPLEMENT_CLASS(TCommandLine, TTool, "CmdLine") {
  using T = TCommandLine;
  b.String<&T::GetLine, &T::SetLine>("Line");
  // No getter is given, so this property can be written but not read. The properties with a null
  // setter below are the reverse.
  b.String<nullptr, &T::SetNextLine>("NextLine");
  b.String<&T::GetActualDirectory, &T::SetActualDirectory>("ActualDirectory");
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TEntity, &T::GetVars, &T::SetVars>("Vars");
  b.Object<TEntity, &T::GetLocalVars, nullptr>("LocalVars");
  b.Boolean<&T::GetLocVar, &T::SetLocVar>("LocVar");
  b.Object<TEntity, &T::GetFunctions, &T::SetFunctions>("Functions");
  b.Object<TEntity, &T::GetFlowInfos, nullptr>("FlowInfos");
  b.Object<TTypeElement, &T::GetActualVar, &T::SetActualVar>("ActualVar");
  // Typed as elements: the class record of TCommandLine is being built here.
  b.Object<TElement, &T::actualFunctionElement, &T::setActualFunctionElement>("ActualFunction");
  b.Boolean<&T::GetByDDE, &T::SetByDDE>("ByDDE");
  b.Boolean<&T::GetSmartMode, &T::SetSmartMode>("SmartMode");
  b.Integer<&T::GetIteration, &T::SetIteration>("Iteration");
  b.Object<TFlowInfo, &T::GetLastFlowInfo, nullptr>("LastFlowInfo");
  b.Object<TEntity, &T::GetIterationCopies, nullptr>("IterationCopies");
  b.Object<TElement, &T::lastIterationCopyElement, nullptr>("LastIterationCopy");
}

// Can be called repeatedly: the flag is set before the class is registered, and later calls return
// at once.
void RegisterCommandLineClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCommandLine::StaticClass());
}

// The active element starts at the world, so operand paths of a fresh interpreter are resolved
// from there until a statement or an input sets another one.
TCommandLine::TCommandLine() : FCaches(std::make_unique<TCaches>()) { SetActiveElement(World()); }

TCommandLine::~TCommandLine() {
  // The cached trees hold variables as owners: let them go before the
  // variables' entities are freed with the children. The line at hand may
  // be the text of a compiled line: it is taken first.
  line();
  FCaches.reset();
}

// --- use and nesting -------------------------------------------------------------------------

int TCommandLine::RunDepth() { return runDepth; }

// For callers about to start a nested run. It throws, so the error ends the calling script's
// statement, whereas DoIt itself reports the same condition and returns.
void TCommandLine::checkRunDepth(const std::string& name) {
  if (runDepth >= MaxRunDepth) throw ENelpa("Příliš mnoho vnořených volání skriptu " + name);
}

// While runs or uses are open the answer is no, but a free that the base class would have allowed
// is remembered in FFreeWhenDone. endUse then carries it out when the last use closes.
bool TCommandLine::IsPossibleToFree() {
  const bool possible = TTool::IsPossibleToFree();
  if (FInUse == 0) return possible;
  if (possible) FFreeWhenDone = true;
  return false;
}

// Deletes the interpreter when the count reaches zero, a free was asked for and nobody owns it.
// Callers must treat the pointer as gone after this call.
void TCommandLine::endUse(TCommandLine* interpreter) {
  if (--interpreter->FInUse > 0 || !interpreter->FFreeWhenDone) return;
  if (interpreter->NoOwners())
    delete interpreter;
  else
    interpreter->FFreeWhenDone = false; // adopted meanwhile: its owners decide
}

// With temporary set, the interpreter is deleted at the end of its last use unless something has
// adopted it by then. It must therefore have been created with new.
TCommandLineUse::TCommandLineUse(TCommandLine* interpreter, bool temporary)
    : FInterpreter(interpreter) {
  ++interpreter->FInUse;
  if (temporary) interpreter->FFreeWhenDone = true;
}

TCommandLineUse::~TCommandLineUse() { TCommandLine::endUse(FInterpreter); }

// One run of the interpreter (DoIt, a line of smart mode): counted in the
// nesting, and a use. Freed meanwhile, the interpreter goes when the run
// ends, so nothing of it may be touched after the scope.
struct TCommandLine::TRun {
  TCommandLine* self;
  explicit TRun(TCommandLine* interpreter) : self(interpreter) {
    ++runDepth;
    ++self->FInUse;
  }
  // endUse may delete the interpreter, so it comes last and self is not touched after it.
  ~TRun() {
    --runDepth;
    endUse(self);
  }
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;
};

// --- properties ----------------------------------------------------------------------------

void TCommandLine::SetActualDirectory(const std::string& value) {
  // The stored directory ends with a delimiter because runScript puts the file name straight
  // behind it. An empty value becomes a lone backslash.
  FActualDirectory = value.empty() ? "\\" : IncludePathDelimiter(value);
}

// Both the Line and the loaded lines are dropped, since runScript prefers either of them to the
// file. Without that the next run would repeat the old script under the new name.
void TCommandLine::SetFileName(const std::string& value) {
  lineToWrite().clear();
  Lines().clear();
  FFileName = value;
}

// Creates the named child entity on first request and keeps its pointer in the field. The
// interpreter holds it as a child, and ForgetChild resets the field when the child leaves.
TEntity* TCommandLine::entityChild(TEntity*& field, const char* name, bool sorted) {
  if (!field) {
    TEntity* entity = sorted ? new TSortedEntity : new TOwnerEntity;
    entity->SetName(name);
    AddElement(entity);
    field = entity;
  }
  return field;
}

// Keeps the cached child pointers from outliving the children. The test for a variable set has to
// come before the loop, which sets the fields to null. Losing such a set raises the generation
// because cached trees are bound to its variables.
void TCommandLine::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child == FVars || child == FLocalVars) BumpScriptGeneration();
  for (TEntity** field : {&FVars, &FLocalVars, &FFunctions, &FFlowInfos, &FIterationCopies})
    if (*field == child) *field = nullptr;
}

// These getters create the set when it is missing. Code that only looks something up, such as
// findVar and lastly the FreeAll in RunLines, reads the field instead and accepts null, so a
// lookup adds no child.
TEntity* TCommandLine::GetVars() { return entityChild(FVars, "VAR:", true); }
TEntity* TCommandLine::GetLocalVars() { return entityChild(FLocalVars, "LOCVAR:"); }
TEntity* TCommandLine::GetFunctions() { return entityChild(FFunctions, "FUNC:", true); }
TEntity* TCommandLine::GetFlowInfos() { return entityChild(FFlowInfos, "Flow_Infos"); }
TEntity* TCommandLine::GetIterationCopies() { return entityChild(FIterationCopies, "ICopies"); }

// Setting the same entity again must return first, or it would be freed and then stored. The old
// set is freed, the new one is adopted as a child, and the raised generation makes cached trees
// and remembered variables be looked up afresh.
void TCommandLine::SetVars(TEntity* value) {
  if (value == FVars) return;
  if (FVars) FreeElement(FVars);
  FVars = value;
  if (value) AddElement(value);
  BumpScriptGeneration();
}

// Same exchange as SetVars, but the generation stays as it is: the expression and condition trees
// are built from the two variable sets, not from this one.
void TCommandLine::SetFunctions(TEntity* value) {
  if (value == FFunctions) return;
  if (FFunctions) FreeElement(FFunctions);
  FFunctions = value;
  if (value) AddElement(value);
}

TTypeElement* TCommandLine::GetActualVar() const { return handleTo<TTypeElement>(FActualVar); }
void TCommandLine::SetActualVar(TTypeElement* value) { FActualVar = ObjectToHandle(value); }
TCommandLine* TCommandLine::GetActualFunction() const {
  return handleTo<TCommandLine>(FActualFunction);
}
void TCommandLine::SetActualFunction(TCommandLine* value) {
  FActualFunction = ObjectToHandle(value);
}

TElement* TCommandLine::actualFunctionElement() const { return GetActualFunction(); }
void TCommandLine::setActualFunctionElement(TElement* value) {
  SetActualFunction(As<TCommandLine>(value));
}
TElement* TCommandLine::lastIterationCopyElement() { return GetLastIterationCopy(); }

TElement* TCommandLine::GetActiveElement() const {
  return static_cast<TElement*>(FActiveElement.Get()); // it was set from an element
}
void TCommandLine::SetActiveElement(TElement* element) { FActiveElement.Set(element); }

// The Line is cleared because runScript would execute a non-empty Line in place of these lines.
void TCommandLine::SetLines(std::vector<std::string> lines) {
  lineToWrite().clear();
  Lines() = std::move(lines);
}

// A pending whole number must be dropped first, or the next settleResult would replace the given
// lines with its text.
void TCommandLine::SetResultLines(std::vector<std::string> lines) {
  FResultWholePending = false;
  FResult = std::move(lines);
}

// Writes the text of an integer result that a fast assignment left as a number. Whoever reads or
// extends FResult has to go through here first. The longest value, -2147483648, takes 11
// characters, so the buffer suffices, and to_chars adds no terminator, hence the end pointer.
void TCommandLine::settleResult() const {
  if (!FResultWholePending) return;
  FResultWholePending = false;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, FResultWhole).ptr;
  FResult.assign(1, std::string(digits, end));
}

// Appends, or in no-duplicates mode inserts at the sorted place. Adding "b", "a", "b" leaves "a",
// "b": the second "b" compares equal to the line found and is dropped. The binary search relies on
// FResult already being sorted by LocaleCompareText.
void TCommandLine::SetResultLine(const std::string& line) {
  settleResult();
  if (!FResultLinesNoDuplicates) {
    FResult.push_back(line);
    return;
  }
  auto at = std::lower_bound(
      FResult.begin(), FResult.end(), line,
      [](const std::string& a, const std::string& b) { return LocaleCompareText(a, b) < 0; });
  if (at != FResult.end() && LocaleCompareText(*at, line) == 0) return;
  FResult.insert(at, line);
}

// Turning the mode on feeds the present lines through SetResultLine again, which sorts them and
// removes duplicates as later insertions require. The flag must be set before that. Turning it off
// leaves the lines as they are.
void TCommandLine::SetResultLinesNoDuplicates(bool value) {
  FResultLinesNoDuplicates = value;
  if (!value) return;
  settleResult();
  std::vector<std::string> lines = std::move(FResult);
  FResult.clear();
  for (const std::string& line : lines) SetResultLine(line);
}

TFlowInfo* TCommandLine::GetLastFlowInfo() { return lastBlock(); }

// Iteration n uses the copy at index n - 1, so iteration 3 gives copy 2. At zero or below the
// interpreter itself is the answer.
TCommandLine* TCommandLine::GetLastIterationCopy() {
  if (FIteration <= 0) return this;
  TEntity* copies = GetIterationCopies();
  return As<TCommandLine>(copies->Get(FIteration - 1));
}

std::string TCommandLine::NumberToPropertyName(int32_t aNumber) {
  switch (aNumber) {
  case 0:
    return "FileName";
  case 1:
    return "ActualDirectory";
  default:
    return {};
  }
}

// A null input leaves the former active element in place.
void TCommandLine::SetInput(TElement* aInput) {
  TTool::SetInput(aInput);
  if (aInput) SetActiveElement(aInput);
}

// --- running -------------------------------------------------------------------------------

void TCommandLine::DoIt() {
  // The test comes before TRun is made, so a refused run is not counted in the nesting.
  if (runDepth >= MaxRunDepth) {
    // Runs that no call of an interpreter started (its calls check first).
    reportRunError(ENelpa("Příliš mnoho vnořených volání skriptu " + FFileName));
    return;
  }
  TRun scope(this);
  runScript();
}

// Chooses what to run: a non-empty Line first, then the lines already loaded, and the file only
// when there are neither. Lines read from the file stay, so a second run does not read it again
// until SetFileName or SetLines changes them. Exceptions end here as reports and do not reach the
// caller of DoIt.
void TCommandLine::runScript() {
  TTool::DoIt();
  LineNumber = 0;
  try {
    if (!line().empty()) {
      ExecuteLine();
      return;
    }
    if (FLines.empty()) {
      if (FFileName.empty()) return;
      std::string path = FActualDirectory + FFileName;
      std::string bytes;
      if (!ReadWholeFile(ResolvePath(path), bytes)) {
        // The file as this system names it (its separators, the case found).
        ReportError("Skriptový soubor " + ResolvePath(path) + " nenalezen !", 1);
        return;
      }
      Lines() = SplitTextLines(DecodeTextFileBytes(bytes));
    }
    RunLines();
  } catch (const std::exception& e) {
    // The report quotes the Line and its number, so it has to come before they are cleared below.
    reportRunError(e);
    // The failed line must not stay behind as the Line of the next run.
    if (!FLines.empty()) {
      lineToWrite().clear();
      LineNumber = 0;
    }
  }
}

void TCommandLine::reportRunError(const std::exception& e) {
  ReportError("Soubor " + FFileName + ", řádek.č." + str(LineNumber + 1) + ":" + "\r\n" + "\"" +
                  line() + "\"" + "\r\r\n" + "Chyba: " + e.what(),
              2);
}

// Runs the loaded lines in order. In smart mode it only marks the interpreter busy and posts the
// first message, and the lines then run one per message in on_tm_CMDLNextLine. Otherwise each line
// is either skipped as empty, passed to flow control, or executed, with messages processed between
// lines so that a run can be broken off.
void TCommandLine::RunLines() {
  if (FSmartMode) {
    SetBusy(true);
    LineNumber = 0;
    PostMsg(tm_CMDLNextLine, this, nullptr, false);
    return;
  }
  // Blocks left open by an earlier run, for example one that ended with an error, would otherwise
  // decide whether lines of this run are executed.
  if (FFlowInfos) FFlowInfos->FreeAll();
  int i = 0;
  while (i < static_cast<int>(FLines.size())) {
    LineNumber = i;
    if (FLines[static_cast<size_t>(i)].empty()) {
      lineToWrite().clear();
      ++i;
    } else {
      // row becomes the index of the line to read next. Flow control may move it forwards or
      // backwards, and i takes it over at the end of the pass.
      int row = i;
      // The cached syntax of a row is used only while the cache was built for the present version
      // of the lines. Otherwise syntaxOfRow provides it.
      const auto& rows = FCaches->rows;
      const auto index = static_cast<size_t>(i);
      TSyntax& syntax = FCaches->rowsVersion == FLinesVersion && index < rows.size() && rows[index]
                            ? rows[index]->second
                            : syntaxOfRow(i);
      // The line as the flow control leaves it (cut before "//").
      if (syntax.wholeComment)
        lineToWrite() = FLines[static_cast<size_t>(i)];
      else
        FLineRef = &syntax.line; // the syntax stays put (the caches only grow)
      bool statement;
      // Plain lines and END are handled here directly to save the general checkFlow. While Comment
      // is set both shortcuts are off, and checkFlow decides about the line.
      if (syntax.plain && !Comment) {
        // What checkFlow does with a line that is no block keyword.
        ++row;
        TFlowInfo* last = lastBlock();
        // Inside a block whose lines are being skipped the statement is not executed, only handed
        // to recordLine together with that block.
        statement = !last || !last->NewFlowIsShadow();
        if (!statement) recordLine(last);
      } else if (syntax.keyword == kwEnd && !Comment) {
        // What checkFlow does with END.
        ++row;
        closeBlock(lastBlock(), row);
        // row was already moved past END, so a value not above i means that closeBlock sent it
        // back. With END at index 5, row is 6 when the block is done and, say, 3 when a loop
        // repeats from index 3.
        if (row <= i && loopPasses) {
          // A loop went back: its passes run on in the loop's own reader
          // while its lines are what it reads.
          if (GetBreakWork()) {
            // The request is cleared when it is obeyed, or it would stop the next run as well. It
            // is tested here too because this path continues the loop without reaching the test at
            // its end.
            SetBreakWork(false);
            break;
          }
          ProcessMessages();
          if (!runPasses(i, row)) break;
          i = row;
          continue;
        }
        statement = false;
      } else {
        statement = checkFlow(syntax, row, true);
      }
      if (statement) {
        // The split statement is kept with the line's syntax, so a line that runs again needs no
        // lookup by its text.
        if (!syntax.statement) syntax.statement = &statementOf(line());
        // The short way for integer assignments is tried first. When it declines, the general way
        // runs the whole statement from the start.
        if (!wholeAssignment(*syntax.statement)) generalStatement(*syntax.statement);
      }
      i = row;
    }
    if (GetBreakWork()) {
      SetBreakWork(false);
      break;
    }
    ProcessMessages();
  }
  LineNumber = 0;
  lineToWrite().clear();
}

// The base class goes first and may handle the message or take it away, so both the flag and the
// pointer are tested before this class looks at it.
void TCommandLine::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TTool::HandleMessage(message, handled);
  if (!handled && message && message->GetMessage() == tm_CMDLNextLine)
    on_tm_CMDLNextLine(message, handled);
}

// One step of smart mode: skips empty lines, runs a single line through ExecuteLine without
// checkFlow, and posts the message for the next one. Past the last line it resets the position,
// ends the busy state and posts tm_Done.
void TCommandLine::on_tm_CMDLNextLine(TNelpaMessage*&, bool& handled) {
  handled = true;
  const int count = static_cast<int>(FLines.size());
  while (LineNumber < count && FLines[static_cast<size_t>(LineNumber)].empty()) ++LineNumber;
  if (LineNumber >= count) {
    LineNumber = 0;
    lineToWrite().clear();
    SetBusy(false);
    PostMsg(tm_Done, nullptr, nullptr, false);
    return;
  }
  lineToWrite() = FLines[static_cast<size_t>(LineNumber)];
  TRun scope(this);
  try {
    // The scope above has already counted this run, so the test is "greater than", where DoIt,
    // testing before it counts, uses "greater or equal".
    if (runDepth > MaxRunDepth) throw ENelpa("Příliš mnoho vnořených volání skriptu " + FFileName);
    ExecuteLine();
  } catch (const std::exception& e) {
    reportRunError(e);
    // Moves past the end so that the script stops after an error. With 10 lines it becomes 10,
    // then 11 below, and the next message finds no line left and finishes the run as usual.
    LineNumber = count;
  }
  ++LineNumber;
  PostMsg(tm_CMDLNextLine, this, nullptr, false);
}

// Reports and returns, it does not throw, so callers have to leave the statement themselves. With
// ByDDE set the text becomes a result line such as "ERROR 5: ...", otherwise it is shown to the
// user.
void TCommandLine::ReportError(const std::string& aText, int aCode) {
  if (FByDDE)
    SetResultLine("ERROR " + str(aCode) + ": " + aText);
  else
    UI().ShowMessage(aText);
}

std::string TCommandLine::GetErrorPosition() const {
  return "\r\n" + FFileName + " ř.č." + str(LineNumber) + "\r\n" + line();
}

// --- statements ----------------------------------------------------------------------------

void TCommandLine::Reset() {
  // Clears what belongs to one statement. The active element, the variables and the caches carry
  // over to the next one.
  ActiveElementSetting = false;
  FResultWholePending = false;
  FResult.clear();
  LeftSide.Clear();
  RightSide.Clear();
}

// Splits a line once and keeps the parts under its text. For "N = {A = 1}" the left side is "N"
// and the right side "{A = 1}", as the second "=" lies inside the expression.
TStatementCode& TCommandLine::statementOf(const std::string& line) {
  auto found = FCaches->statements.find(line);
  if (found != FCaches->statements.end()) return found->second;
  TStatementCode split;
  // At the first "=" that no quoted text and no expression holds.
  const size_t equals = findUnshielded(
      line, 0, true, true, [](std::string_view text, size_t i) { return text[i] == '='; });
  split.assignment = equals != std::string::npos;
  // Without an assignment, equals is npos and substr takes the whole line, so the left side holds
  // the complete statement.
  split.left = trim(std::string_view(line).substr(0, equals));
  if (split.assignment) split.right = trim(std::string_view(line).substr(equals + 1));
  split.activeElement = AsciiUpperCase(split.left) == "ACTIVEELEMENT";
  return FCaches->statements.emplace(line, std::move(split)).first->second;
}

// Cached by text like the statements. "{A+B}" gives the expression text "A+B". Without a closing
// brace everything after the opening one is taken, and a lone "{" is no expression.
TOperandCode& TCommandLine::operandOf(const std::string& text) {
  auto found = FCaches->operands.find(text);
  if (found != FCaches->operands.end()) return found->second;
  TOperandCode code;
  if (text.size() > 1 && text[0] == '{') {
    code.expression = true;
    const size_t close = text.find('}', 1);
    code.expressionText = text.substr(1, close == std::string::npos ? close : close - 1);
  }
  return FCaches->operands.emplace(text, std::move(code)).first->second;
}

void TCommandLine::ExecuteLine() { executeStatement(statementOf(line())); }

// Short way for an integer variable that receives an expression, as in N = {N+1}: with N at 4 the
// flat form yields 5, which is stored without writing any text. It needs rightCode set and
// leftCode with at least one word. It returns false before touching the result or the variable's
// value, so the general way can still run the statement.
bool TCommandLine::wholeAssignmentNow(TStatementCode& code) {
  // In that mode a result line has to go through the sorted insertion, which a pending number
  // would bypass.
  if (FResultLinesNoDuplicates) return false;
  TOperandCode& right = *code.rightCode;
  // Has to come before the comparisons: it brings the caches to the current generation, and only
  // then does an equal treeGeneration mean that the tree still exists.
  const uint64_t generation = dropCaches();
  if (right.treeGeneration != generation || !right.flat.Ready()) return false;
  TOperandWord& word = code.leftCode->words.front();
  TTypeElement* variable = nullptr;
  if (word.varGeneration == generation && word.variable.Handle() == code.integerVariable &&
      code.integerVariable != 0) {
    // variableOf, for the integer variable found before.
    variable = static_cast<TTypeElement*>(word.variable.Get());
    // The remembered variable skips variableOf, so its side effect of setting the variable at hand
    // is repeated here.
    if (variable) FActualVar = code.integerVariable;
  }
  if (!variable) {
    variable = variableOf(word);
    if (!variable) return false;
    if (word.variable.Handle() != code.integerVariable) {
      // The exact class is required, not a derived one, because the value is stored below by a
      // direct, non-virtual call.
      if (variable->ClassType() != integerClassOnce()) return false;
      code.integerVariable = word.variable.Handle();
    }
  }
  int32_t whole;
  // Evaluated before anything is changed. A false leaves the statement untouched for the general
  // way.
  if (!right.flat.EvaluateWhole(whole)) return false;
  // What Reset and the statement below leave behind for such a statement.
  ActiveElementSetting = false;
  FResult.clear();
  FResultWhole = whole;
  FResultWholePending = true;
  static_cast<TIntegerElement*>(variable)->TIntegerElement::SetAsInteger(whole);
  return true;
}

void TCommandLine::executeStatement(TStatementCode& code) {
  if (!wholeAssignment(code)) generalStatement(code);
}

// Runs a statement in full: compiles the left side, then the right side, and stores the value.
// Without "=" the left side is evaluated into the result lines, which is how a bare call or path
// yields its answer.
void TCommandLine::generalStatement(TStatementCode& code) {
  Reset();
  // The cached parts stay put while the statement runs (the caches only
  // grow), also when what it runs runs this interpreter again.
  const bool assignment = code.assignment;
  TElement* active = GetActiveElement();
  if (code.activeElement) {
    ActiveElementSetting = true;
    if (!assignment) {
      ReportError("Chyba .. nastavení aktivního elementu: " + line(), 3);
      return;
    }
  } else {
    if (!code.leftCode) code.leftCode = &operandOf(code.left);
    const uint64_t calls = FCalls;
    compileOperand(*code.leftCode, code.left, LeftSide, active);
    // A call on the left side may have set another active element, and the right side must start
    // from that one. Without a call the pointer read earlier is still right and is not fetched
    // again.
    if (FCalls != calls) active = GetActiveElement();
  }
  if (!assignment) {
    EvaluateInfo(LeftSide);
    return;
  }
  if (!code.rightCode) code.rightCode = &operandOf(code.right);
  // The right side asks for deferred text, so an integer result may arrive as a number alone. The
  // block below either uses it that way or has WholeText write the text before the other cases
  // read PropertyName.
  compileOperand(*code.rightCode, code.right, RightSide, active, true);
  if (RightSide.WholeTextPending) {
    // A whole number put into an integer variable: its text is written only
    // when the result line is read.
    if (!ActiveElementSetting && LeftSide.IsVariable && !LeftSide.List &&
        !FResultLinesNoDuplicates && LeftSide.Variable->ClassType() == integerClassOnce()) {
      FResult.clear();
      FResultWhole = RightSide.Whole;
      FResultWholePending = true;
      try {
        LeftSide.Variable->SetAsInteger(RightSide.Whole);
      } catch (const std::exception&) {
        ReportError("Chyba .. výsledek na pravé straně výrazu: " + line(), 8);
      }
      return;
    }
    WholeText(RightSide);
  }

  if (ActiveElementSetting) {
    if (RightSide.List) {
      ReportError("Chyba .. jako aktivní element nelze přiřadit seznam (klíčové slovo ELEMENT "
                  "nahraďte názvem property): " +
                      line(),
                  4);
      return;
    }
    // An operand that ended at an object, such as World, is taken as it is. A name left in
    // PropertyName is looked up first as an object property, then as a child or sub-tool.
    if (RightSide.PropertyName.empty()) {
      SetActiveElement(As<TElement>(RightSide.Element));
      return;
    }
    TObject* found = GetPropObjectByName(RightSide.Element, RightSide.PropertyName);
    if (!found) found = childOrSubTool(As<TEntity>(RightSide.Element), RightSide.PropertyName);
    auto* element = As<TElement>(found);
    if (!element) {
      ReportError("Chyba .. Nemohu nalézt objekt " + RightSide.PropertyName, 5);
      return;
    }
    SetActiveElement(element);
    return;
  }

  // Sorts the right side into two kinds. A pointer variable, or a path that ended at an object,
  // passes the object itself. A property, a constant or another variable is evaluated to text in
  // FResult, which also stays as the statement's result.
  bool isElement = false;
  bool isList = false;
  TObject* element = nullptr;
  std::string copy;
  const std::string* text = &copy;
  if (RightSide.IsVariable && RightSide.Variable->GetTyp() == TType::_Pointer) {
    isElement = true;
    element = RightSide.Element;
  } else if (!RightSide.PropertyName.empty() || RightSide.IsConstant || RightSide.IsVariable) {
    EvaluateInfo(RightSide);
    isList = RightSide.List;
    // A variable takes the text as it stands; a property setter, which may
    // run anything, gets a copy.
    if (!FResult.empty()) {
      if (LeftSide.IsVariable && !LeftSide.List)
        text = &FResult[0];
      else
        copy = FResult[0];
    }
  } else {
    isElement = true;
    element = RightSide.Element;
  }
  // The number goes along with the text, so that an integer variable can take it without parsing.
  storeValue(*text, isList, element, isElement, RightSide.HasWhole ? &RightSide.Whole : nullptr);
}

namespace {

// A list value handed to a class-typed property: the property's holder must
// adopt it (become its owner); one that nobody adopted is freed.
void storeList(TObject* target, const std::string& name, const std::vector<std::string>& lines) {
  // The list is created without an owner, so whether the setter adopted it shows only after the
  // call.
  auto* list = TStringListElement::CreateFromStringList({});
  for (const std::string& line : lines) list->AddString(line);
  SetPropObjectByName(target, name, list);
  if (list->NoOwners()) delete list;
}

void storeText(TObject* target, const std::string& name, const std::string& text) {
  if (auto* element = As<TElement>(target))
    element->SetPropertyStringByName(name, text);
  else
    SetPropStringByName(target, name, text);
}

// Whether setting a property of the object may change what names are
// variables: a value element (its Name), an interpreter (its variable sets)
// or an entity that an interpreter holds (a variable set: its command
// properties add and free children). Other elements hold no variables.
bool mayChangeVariables(TObject* target) {
  if (As<TTypeElement>(target) || As<TCommandLine>(target)) return true;
  auto* entity = As<TEntity>(target);
  return entity && entity->FindOwnerClass(&TCommandLine::StaticClass());
}

} // namespace

// Puts the value into what LeftSide describes: a property of each child for a list, a variable, or
// a property of one object. Of text, list and element, isList is tested first, then isElement, and
// otherwise the text is used.
void TCommandLine::storeValue(const std::string& text, bool isList, TObject* element,
                              bool isElement, const int32_t* whole) {
  if (LeftSide.List) {
    auto* entity = As<TEntity>(LeftSide.Element);
    if (!entity) {
      ReportError(
          "Chyba .. Základ seznamu na levé straně není entita (nebo je objekt poškozen) : " +
              line(),
          7);
      return;
    }
    // One such child is enough, because a single raise outdates every cached tree.
    for (int i = 0; i < entity->Count(); ++i)
      if (mayChangeVariables(entity->At(i))) {
        BumpScriptGeneration();
        break;
      }
    // A setter may run this interpreter again, and its Reset would empty FResult while later
    // children still need the lines.
    const std::vector<std::string> lines = FResult;
    // Count is asked again on each pass, since a setter may add or remove children.
    for (int i = 0; i < entity->Count(); ++i) {
      TElement* child = entity->At(i);
      if (!child) continue;
      if (isList)
        storeList(child, LeftSide.PropertyName, lines);
      else if (isElement)
        SetPropObjectByName(child, LeftSide.PropertyName, element);
      else
        child->SetPropertyStringByName(LeftSide.PropertyName, text);
    }
    return;
  }
  if (LeftSide.IsVariable) {
    if (isElement) {
      // A variable of a plain kind has no place for an object, so the assignment is reported and
      // the variable keeps its value.
      if (LeftSide.Variable->GetTyp() != TType::_Pointer) {
        ReportError("Proměnná na levé straně není element: " + line(), 8);
        return;
      }
      LeftSide.Variable->SetAsPointer(element);
      return;
    }
    try {
      // The same as reading the number's text back, without the reading.
      if (whole && LeftSide.Variable->ClassType() == integerClassOnce())
        LeftSide.Variable->SetAsInteger(*whole);
      else
        LeftSide.Variable->SetAsString(text);
    } catch (const std::exception&) {
      ReportError("Chyba .. výsledek na pravé straně výrazu: " + line(), 8);
    }
    return;
  }
  if (!LeftSide.Element || LeftSide.PropertyName.empty()) {
    ReportError("Chyba .. Chybný objekt nebo properta na levé straně výrazu : " + line(), 9);
    return;
  }
  if (mayChangeVariables(LeftSide.Element)) BumpScriptGeneration();
  if (isList)
    storeList(LeftSide.Element, LeftSide.PropertyName, FResult);
  else if (isElement)
    SetPropObjectByName(LeftSide.Element, LeftSide.PropertyName, element);
  else
    storeText(LeftSide.Element, LeftSide.PropertyName, text);
}

// --- values --------------------------------------------------------------------------------

namespace {

std::string propertyText(TObject* object, std::string_view name) {
  if (auto* element = As<TElement>(object)) return element->GetPropertyStringByName(name);
  return GetPropStringByName(object, name);
}

// The names of "A|B|C" (the bars taken as commas of a comma text: commas
// and blanks separate, empty names are dropped).
std::vector<std::string> splitNames(const std::string& names) {
  // "Name|Value" gives two names, and "A||B" also gives just "A" and "B".
  std::vector<std::string> out;
  std::string current;
  for (char c : names) {
    if (c == '|' || c == ',' || c == ' ') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

} // namespace

// Reads one operand as text. A variable gives its value, a constant the text held in PropertyName,
// and a property its text.
std::string TCommandLine::InfoValue(const TPropertyInfo& Info) {
  if (Info.IsVariable) return Info.Variable ? Info.Variable->GetAsString() : std::string();
  if (Info.IsConstant) return Info.PropertyName;
  if (!Info.Element) return {};
  // An operand that ends at the element itself stands for that element.
  if (Info.PropertyName.empty()) return ObjectToText(Info.Element);
  // A leading "$" takes the property's text as it is, even when empty. Without it, an empty text
  // on an entity makes the name be looked up as a child or sub-tool, and the result is that object
  // as text.
  const bool forced = Info.PropertyName[0] == '$';
  std::string value =
      propertyText(Info.Element, forced ? std::string_view(Info.PropertyName).substr(1)
                                        : std::string_view(Info.PropertyName));
  if (!forced && value.empty())
    if (auto* entity = As<TEntity>(Info.Element))
      return ObjectToText(childOrSubTool(entity, Info.PropertyName));
  return value;
}

// Replaces the result with the operand's value: one line for a single operand, one per child for a
// list. A list whose base is not an entity leaves the result empty.
void TCommandLine::EvaluateInfo(const TPropertyInfo& Info) {
  FResultWholePending = false;
  FResult.clear();
  if (!Info.List) {
    if (FResultLinesNoDuplicates)
      SetResultLine(InfoValue(Info));
    else
      FResult.push_back(InfoValue(Info));
    return;
  }
  auto* entity = As<TEntity>(Info.Element);
  if (!entity) return;
  // With "Name|Value" each child gives one line of both texts, for example "A 5". An empty
  // property still leaves its separating blank.
  const bool several = Info.PropertyName.find('|') != std::string::npos;
  const std::vector<std::string> names =
      several ? splitNames(Info.PropertyName) : std::vector<std::string>();
  for (int i = 0; i < entity->Count(); ++i) {
    TElement* child = entity->At(i);
    if (!child) continue;
    if (!several) {
      SetResultLine(child->GetPropertyStringByName(Info.PropertyName));
      continue;
    }
    std::string line;
    for (size_t k = 0; k < names.size(); ++k) {
      if (k) line += ' ';
      line += child->GetPropertyStringByName(names[k]);
    }
    SetResultLine(line);
  }
}

// --- operands ------------------------------------------------------------------------------

void TCommandLine::CompileLine(const std::string& S, TPropertyInfo& Info) {
  compileOperand(operandOf(S), S, Info, GetActiveElement());
}

// Returns the word that starts at the 1-based position pos, from the cache if it was read under
// the same conditions. afterCall belongs to the check because it selects the delimiters, and so
// where the word ends.
TOperandWord& TCommandLine::operandWord(TOperandCode& code, size_t index, const std::string& S,
                                        int pos, bool afterCall) {
  if (index < code.words.size()) {
    TOperandWord& known = code.words[index];
    if (known.pos == pos && known.afterCall == afterCall) return known;
  }
  TOperandWord read;
  read.pos = pos;
  read.afterCall = afterCall;
  read.word = trim(ReadToken(S, afterCall ? operandDelimitersAfterCall : operandDelimiters, pos,
                             read.delimiter, read.next));
  const std::string upper = AsciiUpperCase(read.word);
  // The keyword is settled once, regardless of letter case, so repeated runs of the operand
  // compare a number instead of text.
  read.special = upper == "VAR"             ? TOperandWord::wdVar
                 : upper == "WORLD"         ? TOperandWord::wdWorld
                 : upper == "ACTIVEELEMENT" ? TOperandWord::wdActiveElement
                 : upper == "ELEMENT"       ? TOperandWord::wdElement
                 : upper == "SELF"          ? TOperandWord::wdSelf
                                            : TOperandWord::wdOther;
  // Words are read in one order, so a word is either the next one or one
  // already read (then taken again: it reads the same).
  if (index < code.words.size()) {
    code.words[index] = std::move(read);
    return code.words[index];
  }
  code.words.push_back(std::move(read));
  return code.words.back();
}

// Remembers per word which variable it names. Within one generation a zero handle means "looked
// up, no variable". DeclareVar raises the generation, so a variable declared later is still found.
TTypeElement* TCommandLine::variableOf(TOperandWord& word) {
  const uint64_t generation = dropCaches();
  if (word.varGeneration == generation) {
    if (word.variable.Handle() == 0) return nullptr;
    // A variable freed since reads as none: look again.
    if (TObject* variable = word.variable.Get()) {
      FActualVar = word.variable.Handle();
      return static_cast<TTypeElement*>(variable); // it was kept as one
    }
  }
  TTypeElement* variable = findVar(word.word);
  word.varGeneration = generation;
  // findVar has just made the variable the one at hand, so FActualVar holds its handle.
  word.variable.SetElement(variable ? FActualVar : 0, variable);
  return variable;
}

bool TCommandLine::takeVariable(TOperandWord& word, TPropertyInfo& Info) {
  TTypeElement* variable = variableOf(word);
  if (!variable) return false;
  Info.IsVariable = true;
  Info.Variable = variable;
  // A pointer variable also supplies the object it holds, so the operand can be used as an
  // element.
  if (variable->GetTyp() == TType::_Pointer) Info.Element = variable->GetAsPointer();
  return true;
}

// Reads an operand from left to right and describes in Info what it stands for: an object, a
// property of one, a constant or a variable. Info should come in cleared, since apart from Element
// its fields are set only where they apply.
void TCommandLine::compileOperand(TOperandCode& code, const std::string& S, TPropertyInfo& Info,
                                  TElement* active, bool deferWhole) {
  Info.Element = active;
  if (code.expression) {
    compileExpression(code, Info, active, deferWhole);
    return;
  }
  if (code.singleWord) {
    // What the loop below does for such a word.
    TOperandWord& word = code.words.front();
    if (!takeVariable(word, Info)) Info.PropertyName = word.word;
    return;
  }
  const int length = static_cast<int>(S.size());
  bool first = true;
  bool callRead = false;
  int pos = 1;
  for (size_t index = 0; pos <= length; ++index) {
    TOperandWord& word = operandWord(code, index, S, pos, callRead);
    int next = word.next;
    switch (word.delimiter) {
    case 0: {
      if (word.special == TOperandWord::wdVar) return;
      // A text that is one ordinary word depends on nothing but the variable lookup, so later runs
      // can skip the loop. Keywords and words after a call are excluded because they need the
      // cases below.
      if (index == 0 && !callRead && word.special == TOperandWord::wdOther) code.singleWord = true;
      // Keywords and variables count only at the start of a path. After a dot or a call the last
      // word is taken as a property name.
      if (first) {
        if (word.special == TOperandWord::wdWorld) {
          Info.Element = World();
          return;
        }
        if (word.special == TOperandWord::wdActiveElement) {
          Info.Element = GetActiveElement();
          return;
        }
        if (takeVariable(word, Info)) return;
      }
      Info.PropertyName = word.word;
      return;
    }
    case '.':
      pathStep(word, first, Info);
      break;
    case '(': {
      // The call may read this text again (a nested run): copy the name.
      const std::string name = word.word;
      // Positions in words count from 1 and call takes an index from 0, hence next - 1. A zero in
      // return means that nothing of the operand is left to read.
      const size_t goOn = call(S, name, static_cast<size_t>(next - 1), Info);
      callRead = true;
      if (goOn == 0) return;
      next = static_cast<int>(goOn);
      break;
    }
    // Text in double quotes is kept with its blanks, while single quotes trim it: " a " in double
    // quotes stays three characters long, in single quotes it becomes "a". If the closing quote is
    // missing, the rest of the operand is taken.
    case '"': {
      const size_t from = static_cast<size_t>(next - 1);
      const size_t close = S.find('"', from);
      Info.PropertyName = S.substr(from, close == std::string::npos ? close : close - from);
      Info.IsConstant = true;
      return;
    }
    case '\'': {
      const size_t from = static_cast<size_t>(next - 1);
      const size_t close = S.find('\'', from);
      Info.PropertyName =
          trim(std::string_view(S).substr(from, close == std::string::npos ? close : close - from));
      Info.IsConstant = true;
      return;
    }
    // A declaration such as "N:INTEGER;": the type word runs up to the semicolon or the end.
    // Declaring an existing name again with the same kind keeps the variable and its value,
    // another kind throws.
    case ':': {
      const size_t from = static_cast<size_t>(next - 1);
      const size_t semi = S.find(';', from);
      const std::string typeWord =
          trim(std::string_view(S).substr(from, semi == std::string::npos ? semi : semi - from));
      const TClass* cls = nullptr;
      const TType kind = GetVarType(typeWord, cls);
      if (kind == TType::_Other) throw ENelpa("Chybná definice proměnné- Neznámý typ: " + typeWord);
      TTypeElement* variable = variableOf(word);
      if (variable) {
        if (variable->GetTyp() != kind)
          throw ENelpa("Chybná definice proměnné redeklarace jiného typu: " + typeWord);
      } else {
        DeclareVar(word.word, kind, cls);
        // DeclareVar has just made the new variable the one at hand.
        variable = GetActualVar();
      }
      Info.IsVariable = true;
      Info.Variable = variable;
      if (kind == TType::_Pointer) Info.Element = variable->GetAsPointer();
      return;
    }
    default: // ")" and ",": dropped
      break;
    }
    first = false;
    // When a step leads to no object there is nothing to read the rest of the path from, so
    // reading stops here.
    if (!Info.Element) return;
    pos = next;
  }
}

// Moves Info.Element one step along the path for a word that ended at a dot. A word that leads
// nowhere throws, which ends the whole statement.
void TCommandLine::pathStep(TOperandWord& word, bool first, TPropertyInfo& Info) {
  // Element stays at the entity whose children form the list, and the word that follows names the
  // property read or set on each of them.
  if (word.special == TOperandWord::wdElement) {
    Info.List = true;
    return;
  }
  if (first) {
    if (word.special == TOperandWord::wdWorld) {
      Info.Element = World();
      return;
    }
    if (word.special == TOperandWord::wdActiveElement) {
      Info.Element = GetActiveElement();
      return;
    }
    if (word.special == TOperandWord::wdSelf) {
      Info.Element = this;
      return;
    }
    // A pointer variable leads on to its object. A variable of another kind stands for itself, so
    // that its own properties can be reached.
    if (TTypeElement* variable = variableOf(word)) {
      Info.Element = variable->GetTyp() == TType::_Pointer ? variable->GetAsPointer() : variable;
      return;
    }
  }
  // The order decides which one wins when names collide: an object property, then a property whose
  // text is a non-zero object handle, then a child or sub-tool.
  TObject* current = Info.Element;
  TObject* found = GetPropObjectByName(current, word.word);
  if (!found) {
    const int64_t reference = StrToInt64Val(propertyText(current, word.word));
    if (reference != 0) found = HandleToObject(static_cast<uint64_t>(reference));
  }
  if (!found) found = childOrSubTool(As<TEntity>(current), word.word);
  if (!found) throw ENelpa("Nemohu nalézt element " + word.word);
  Info.Element = found;
}

// Writes the deferred text of an integer expression. Whoever asked for deferral must call this
// before reading PropertyName.
void TCommandLine::WholeText(TPropertyInfo& Info) {
  if (!Info.WholeTextPending) return;
  Info.WholeTextPending = false;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, Info.Whole).ptr;
  Info.PropertyName.assign(digits, end);
}

void TCommandLine::compileExpression(TOperandCode& code, TPropertyInfo& Info, TElement* active,
                                     bool deferWhole) {
  // The value ends up as text in PropertyName, so from here on the operand is treated like a
  // quoted constant.
  Info.IsConstant = true;
  const uint64_t generation = dropCaches();
  // The tree and its flat form hold for one generation. The flat form is cleared first and the
  // generation noted only after the tree was obtained, so if parsing throws, the next use tries
  // again and does not follow an old tree.
  if (code.treeGeneration != generation) {
    code.flat.Clear();
    code.tree = cachedExpression(code.expressionText);
    code.treeGeneration = generation;
    code.flat.Build(code.tree);
  }
  TOperator* tree = code.tree;
  if (!tree) {
    Info.PropertyName = "0"; // the value without a result
    return;
  }
  // The flat form covers expressions that it can compute as a whole number. Otherwise the tree
  // itself runs below, with the active element as its parameter 0.
  if (int32_t whole; code.flat.EvaluateWhole(whole)) {
    // What the tree gives, as its integer result below.
    Info.HasWhole = true;
    Info.Whole = whole;
    Info.WholeTextPending = true;
    if (!deferWhole) WholeText(Info);
    return;
  }
  tree->SetParamItem(0, active);
  try {
    tree->DoIt();
    TElement* output = tree->GetOutput();
    const bool whole = output && output->ClassType() == integerClassOnce();
    if (auto* value = whole ? static_cast<TTypeElement*>(output) : As<TTypeElement>(output)) {
      if (whole) {
        // The integer's text, written in place (or when needed).
        Info.HasWhole = true;
        Info.Whole = value->GetAsInteger();
        Info.WholeTextPending = true;
        if (!deferWhole) WholeText(Info);
      } else {
        Info.PropertyName = value->GetAsString();
      }
    } else {
      Info.PropertyName = "0";
    }
  } catch (...) {
    // The tree is kept and run again, so its data is cleaned after a failure as well as after
    // success. On success the value has been copied into Info before that.
    tree->CleanData();
    throw;
  }
  tree->CleanData();
}

// Parses an expression once per generation. A text that gives no operator is cached as null, so it
// is not parsed again, and compileExpression gives "0" for it.
TOperator* TCommandLine::cachedExpression(const std::string& text) {
  dropCaches();
  auto found = FCaches->expressions.find(text);
  // The cache owns the tree. Callers must not delete it or keep it past the current generation.
  if (found != FCaches->expressions.end()) return found->second;
  TExpressionCreator creator;
  creator.SetLocalVars(GetLocalVars());
  creator.SetVars(GetVars());
  creator.SetCommand(text);
  creator.DoIt();
  auto* tree = As<TOperator>(creator.GetOutput());
  // The tree lives only while the variables stay (dropCaches).
  if (tree) BindTreeVariables(tree);
  FCaches->expressions.emplace(text, tree);
  return tree;
}

TCondition* TCommandLine::cachedCondition(const std::string& text) {
  dropCaches();
  auto found = FCaches->conditions.find(text);
  if (found != FCaches->conditions.end()) return found->second;
  TCondCreator creator;
  creator.SetLocalVars(GetLocalVars());
  creator.SetVars(GetVars());
  creator.SetCommand(text);
  TCondition* tree = nullptr;
  try {
    creator.DoIt();
  } catch (...) {
    // The creator may hold a partly built condition when it throws. It is freed here, and as
    // nothing was cached, the next use parses the text again.
    delete As<TCondition>(creator.GetOutput());
    throw;
  }
  tree = As<TCondition>(creator.GetOutput());
  if (tree) BindTreeVariables(tree);
  FCaches->conditions.emplace(text, tree);
  return tree;
}

// Deletes the trees once the generation has moved on and returns the current number for callers to
// note. Statements, operands and rows stay, since their splitting depends on the text alone.
uint64_t TCommandLine::dropCaches() {
  const uint64_t generation = ScriptGeneration();
  if (FCaches->generation != generation) {
    FCaches->clearTrees();
    FCaches->generation = generation;
  }
  return generation;
}

// Blank text counts as false and is not parsed.
bool TCommandLine::Process_IF(const std::string& S) {
  if (trim(S).empty()) return false;
  return evaluateCondition(cachedCondition(S));
}

// A text that gave no condition counts as false. The active element is set anew each time because
// the cached condition may have been used with another one.
bool TCommandLine::evaluateCondition(TCondition* condition) {
  if (!condition) return false;
  condition->SetParamItem(0, GetActiveElement());
  return condition->IsTrue();
}

// --- variables -----------------------------------------------------------------------------

namespace {

template <class V> TTypeElement* newPlainVariable() { return new V; }

// The plain kinds of variables: the word that declares one (upper-cased) and
// the value class that holds it.
struct TPlainVarKind {
  std::string_view word;
  TType kind;
  TTypeElement* (*create)();
};

// GetVarType searches this table by word and DeclareVar by kind, so a new plain kind needs one
// entry here.
constexpr TPlainVarKind plainVarKinds[] = {
    {"BOOLEAN", TType::_Boolean, &newPlainVariable<TBooleanElement>},
    {"CHAR", TType::_Char, &newPlainVariable<TCharElement>},
    {"FLOAT", TType::_Float, &newPlainVariable<TFloatElement>},
    {"STRING", TType::_String, &newPlainVariable<TStringElement>},
    {"INTEGER", TType::_Integer, &newPlainVariable<TIntegerElement>},
};

// Goes through the children in order and stops at the first matching name, even if that child is
// no value element, in which case the result is null. Names beyond ASCII need the slower locale
// comparison.
TTypeElement* findVariable(TEntity* entity, const std::string& upperName) {
  if (!entity) return nullptr;
  const bool ascii = IsAscii(upperName);
  for (int i = 0; i < entity->Count(); ++i) {
    TElement* child = entity->At(i);
    if (!child) continue;
    const std::string name = child->GetName();
    if (ascii ? AsciiSameText(name, upperName) : LocaleSameText(name, upperName))
      return As<TTypeElement>(child);
  }
  return nullptr;
}

} // namespace

// Letter case does not matter, so "integer" gives _Integer. A word starting with T that names a
// registered class gives _Pointer, the one case in which aClass is set. Anything else is _Other,
// which the declaration turns into an error.
TType TCommandLine::GetVarType(const std::string& Styp, const TClass*& aClass) {
  aClass = nullptr;
  const std::string upper = AsciiUpperCase(Styp);
  for (const TPlainVarKind& plain : plainVarKinds)
    if (upper == plain.word) return plain.kind;
  if (!Styp.empty() && (Styp[0] == 'T' || Styp[0] == 't')) {
    if (const TClass* cls = GetRegisteredClass(Styp)) {
      aClass = cls;
      return TType::_Pointer;
    }
  }
  return TType::_Other;
}

bool TCommandLine::IsVar(const std::string& aName) { return findVar(aName) != nullptr; }

// Looks among the local variables first when LocVar is on, so they hide global ones of the same
// name. A hit becomes the variable at hand, and a miss leaves the former one in place.
TTypeElement* TCommandLine::findVar(const std::string& aName) {
  const std::string upper = AsciiUpperCase(aName);
  TTypeElement* found = FLocVar ? findVariable(FLocalVars, upper) : nullptr;
  if (!found && FVars) found = As<TTypeElement>(FVars->FindElementName(upper));
  if (found) SetActualVar(found);
  return found;
}

// Creates the variable without looking for an existing one of that name, so the caller has to
// check first, as compileOperand does through variableOf.
void TCommandLine::DeclareVar(const std::string& aName, TType aKind, const TClass* aClass) {
  TTypeElement* variable = nullptr;
  for (const TPlainVarKind& plain : plainVarKinds)
    if (plain.kind == aKind) variable = plain.create();
  if (!variable) { // every other kind holds an element
    auto* elementVar = new TElementVar;
    elementVar->ElementClass = aClass;
    if (aClass) elementVar->SetaClassName(aClass->Name());
    variable = elementVar;
  }
  // Names are stored in upper case because findVar converts the name it looks for in the same way.
  variable->SetName(AsciiUpperCase(aName));
  (FLocVar ? GetLocalVars() : GetVars())->AddElement(variable);
  SetActualVar(variable);
  // Words remembered as naming no variable, and trees built without this one, are outdated from
  // now on.
  BumpScriptGeneration();
}

// The new element has no owner yet and belongs to the caller. An unregistered class, or one whose
// instances are no elements, is reported and gives null, and the unusable object is deleted.
TElement* TCommandLine::OnlyCreateElement(const std::string& aClass, const std::string& aName) {
  if (const TClass* cls = GetRegisteredClass(aClass)) {
    TObject* object = cls->CreateInstance();
    if (auto* element = As<TElement>(object)) {
      element->SetName(aName);
      return element;
    }
    delete object;
  }
  UI().ShowMessage("Neregistrovaná třída " + aClass + GetErrorPosition());
  return nullptr;
}

// --- free functions ------------------------------------------------------------------------

TElement* GetElementByPath(const std::string& aText) {
  // The path runs as a statement without "=", so the object it ends at comes back as text in the
  // result line and is turned into an object again. The temporary interpreter is freed on return,
  // after the result has been read.
  TCommandLineUse interpreter(new TCommandLine, true);
  interpreter->SetLine(aText);
  interpreter->DoIt();
  return As<TElement>(TextToObject(interpreter->GetResultLine()));
}

TEntity* GetEntityByPath(const std::string& aText) { return As<TEntity>(GetElementByPath(aText)); }

} // namespace kuv
