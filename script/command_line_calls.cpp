// Calls in PEX operands: the built-in commands, script functions and tools created by class name.
#include "model/class_registry.h"
#include "model/element_holders.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "script/command_line.h"
#include "script/command_line_internal.h"

#include <optional>

namespace kuv {

using namespace cmdline;

namespace {

const TCharSet delimitersAfterCall{'"', '\'', '(', ')', ',', '.'};

// An argument ends at a parenthesis or a comma that its first quoted text
// or an expression in braces does not hold.
bool argumentEnd(std::string_view text, size_t i) {
  return text[i] == '(' || text[i] == ')' || text[i] == ',';
}

// The colon that names an argument: the first one outside its quoted text
// and its expressions, before any call in it (a colon in the arguments of
// that call is theirs).
size_t namingColon(std::string_view argument) {
  const size_t found =
      findUnshielded(argument, 0, false, true, [](std::string_view text, size_t i) {
        return text[i] == ':' || text[i] == '(';
      });
  return found != std::string::npos && argument[found] == ':' ? found : std::string::npos;
}

// Calls whose arguments are being read on this thread. A call in an argument
// runs while the call that holds it is read, one C++ frame deeper with no run
// of an interpreter between them, so that nesting has a limit of its own.
thread_local int argumentDepth = 0;

class TArgumentReading {
public:
  explicit TArgumentReading(const std::string& name) {
    if (argumentDepth >= TCommandLine::MaxRunDepth)
      throw ENelpa("Příliš mnoho vnořených volání funkce " + name);
    ++argumentDepth;
  }
  ~TArgumentReading() { --argumentDepth; }
  TArgumentReading(const TArgumentReading&) = delete;
  TArgumentReading& operator=(const TArgumentReading&) = delete;
};

[[noreturn]] void notA(int position, const char* what) {
  throw ENelpa("Objekt na pozici " + str(position) + " " + what);
}

TEntity* entityAt(TObject* object, int position) {
  auto* entity = As<TEntity>(object);
  if (!entity) notA(position, "není Entita");
  return entity;
}

size_t closingParenthesis(std::string_view text, size_t open, int depth, bool& unclosed);

// Where the argument that begins at `from` ends: the first parenthesis or
// comma that its first quoted text, an expression in braces or a call in it
// does not hold; npos when it runs to the end of the text. A "(" with a name
// (or a path) before it opens a call, which holds all up to its own ")". A
// call that no ")" closes sets `unclosed`; from then on every "(" ends an
// argument, as one without a name before it does.
size_t argumentEndOf(std::string_view text, size_t from, int depth, bool& unclosed) {
  for (size_t scan = from;;) {
    const size_t end = findUnshielded(text, scan, false, true, argumentEnd);
    if (end == std::string::npos || text[end] != '(' || unclosed ||
        depth >= TCommandLine::MaxRunDepth || trim(text.substr(from, end - from)).empty())
      return end;
    const size_t close = closingParenthesis(text, end, depth + 1, unclosed);
    if (close == std::string::npos) return end;
    scan = close + 1;
  }
}

// The ")" that ends the arguments of the call whose "(" stands at `open`;
// npos (and `unclosed` set) when the text ends first.
size_t closingParenthesis(std::string_view text, size_t open, int depth, bool& unclosed) {
  size_t end = open;
  do end = argumentEndOf(text, end + 1, depth, unclosed);
  while (end != std::string::npos && text[end] != ')');
  if (end == std::string::npos) unclosed = true;
  return end;
}

} // namespace

size_t TCommandLine::call(const std::string& S, const std::string& word, size_t parenPos,
                          TPropertyInfo& Info) {
  const std::string name = AsciiUpperCase(word);
  const int n = charPosition(S, parenPos);
  const int length = static_cast<int>(S.size());

  // The arguments, up to ")" or the end of S.
  FParamList.clear();
  char32_t delimiter = 0;
  bool unclosed = false;
  int next = static_cast<int>(parenPos) + 1;
  for (int pos = next; pos <= length; pos = next) {
    const auto from = static_cast<size_t>(pos - 1);
    const size_t end = argumentEndOf(S, from, 0, unclosed);
    if (end == std::string::npos) {
      delimiter = 0;
      next = length + 2;
    } else {
      delimiter = static_cast<unsigned char>(S[end]);
      next = static_cast<int>(end) + 2;
    }
    const std::string argument = trim(std::string_view(S).substr(from, end - from));
    if (!argument.empty()) FParamList.push_back(argument);
    if (delimiter == ')' || delimiter == 0) break;
  }
  const std::vector<std::string> arguments = FParamList;
  const std::string a0 = arguments.empty() ? std::string() : arguments[0];
  const std::string a1 = arguments.size() > 1 ? arguments[1] : a0;
  const size_t closePos = delimiter == ')' ? static_cast<size_t>(next - 1) : S.size() + 1;

  // Whatever a call does may change the variables and the tree.
  BumpScriptGeneration();
  ++FCalls;
  TObject* current = Info.Element;

  if (name == "CLOSE") {
    PostMsg(tm_QuitTask, nullptr, nullptr, false);
  } else if (name == "FREE") {
    // Out of every entity that held it, so none keeps a dangling entry.
    FreeElementEverywhere(As<TElement>(current));
    Info.Element = nullptr;
  } else if (name == "FREEALL") {
    entityAt(current, n)->FreeAll();
  } else if (name == "DOIT") {
    auto* tool = As<TTool>(current);
    if (!tool) notA(n, "není Tool");
    tool->SetNoProgress(GetNoProgress());
    // The tool stays the current element unless its run freed it.
    const uint64_t handle = ObjectToHandle(tool);
    if (auto* interpreter = As<TCommandLine>(tool)) {
      checkRunDepth(interpreter->GetFileName());
      TCommandLineUse use(interpreter);
      interpreter->DoIt();
    } else {
      tool->DoIt();
    }
    Info.Element = HandleToObject(handle);
  } else if (name == "FINDELEMENTBYNAME") {
    Info.Element = entityAt(current, n)->FindElementName(a0);
  } else if (name == "FINDELEMENTBYCLASS") {
    TEntity* entity = entityAt(current, n);
    std::string className = a0;
    EnsureTPrefix(className);
    Info.Element = entity->FindElementClass(FindRegisteredClass(className));
  } else if (name == "FINDELEMENTBYPROPERTY") {
    TEntity* entity = entityAt(current, n);
    Info.Element = arguments.size() > 1 ? entity->FindElementByProperty(a0, a1)
                                        : entity->FindElementByProperty(a0);
  } else if (name == "CREATE") {
    std::string className = a0;
    EnsureTPrefix(className);
    FindRegisteredClass(className);
    Info.Element = OnlyCreateElement(className, a1);
  } else if (name == "CREATEELEMENT") {
    FindRegisteredClass(a0);
    entityAt(current, n)->CreateElement(a0, a1);
  } else if (name == "CREATETOOL") {
    FindRegisteredClass(a0);
    auto* technology = As<TTechnology>(current);
    if (!technology) notA(n, "není Technology");
    technology->CreateTool(a0, a1);
  } else if (name == "CALL") {
    runFile(ExpandProgramPath(a0), false);
  } else if (name == "INCLUDE") {
    TPropertyInfo file;
    {
      TArgumentReading reading(word);
      CompileLine(a0, file);
    }
    runFile(ExpandProgramPath(InfoValue(file)), true);
  } else if (IsFunction(name)) {
    callCallee(GetActualFunction(), {}, word, static_cast<size_t>(n), Info);
  } else {
    std::string className = name;
    EnsureTPrefix(className);
    callCallee(nullptr, className, word, static_cast<size_t>(n), Info);
  }

  // The call must be closed, and only a "." or nothing may follow it.
  if (delimiter != ')')
    throw ENelpa("Syntaktická chyba - na pozici " + str(charPosition(S, closePos)) + " " +
                 "očekávám " + " " + "\")\"");
  const int after = static_cast<int>(closePos) + 1;
  if (after > length) return 0;
  char32_t following = 0;
  int goOn = 0;
  const std::string rest = trim(ReadToken(S, delimitersAfterCall, after, following, goOn));
  if (following == '.') return static_cast<size_t>(goOn);
  if (following == 0 && rest.empty()) return 0;
  throw ENelpa("Syntaktická chyba - na pozici " + str(charPosition(S, closePos)) + " " +
               "očekávám " + "\".\"" + " nebo nic");
}

void TCommandLine::callCallee(TCommandLine* function, const std::string& className,
                              const std::string& word, size_t parenChar, TPropertyInfo& Info) {
  TElement* input = As<TElement>(Info.Element);
  if (!input) input = GetActiveElement();
  const std::vector<std::string> arguments = FParamList;

  // A function and its activation stay until the call is over, also when
  // the body frees them; a called interpreter is the call's own (freed at
  // its end unless something adopted it); any other tool is freed at the end.
  std::optional<TCommandLineUse> functionUse, activationUse, calledUse;
  struct TOwnTool {
    TTool* tool = nullptr;
    ~TOwnTool() { delete tool; }
  } own;
  TCommandLine* activation = nullptr;
  TTool* callee = nullptr;
  if (function) {
    if (RunDepth() >= MaxRunDepth)
      throw ENelpa("Příliš mnoho vnořených volání funkce " + function->GetName());
    functionUse.emplace(function);
    function->IncIteration();
    activation = function->GetLastIterationCopy();
    activationUse.emplace(activation);
    activation->SetVars(GetVars());
    activation->SetFunctions(GetFunctions());
    callee = activation;
  } else {
    const TClass* cls = GetRegisteredClass(className);
    if (!cls || !cls->CanCreate()) throw ENelpa("chybná funkce: " + className);
    if (!cls->InheritsFrom(&TTool::StaticClass()))
      throw ENelpa("Objekt na pozici " + str(static_cast<int64_t>(parenChar)) + " není Tool");
    callee = static_cast<TTool*>(cls->CreateInstance());
    if (auto* interpreter = As<TCommandLine>(callee))
      calledUse.emplace(interpreter, true);
    else
      own.tool = callee;
  }
  callee->SetNoProgress(GetNoProgress());
  callee->SetInput(input);

  auto positional = [&](int index, const std::string& text) {
    if (!activation) {
      callee->SetPropertyNumber(index, text);
      return;
    }
    TElement* variable = activation->GetLocalVars()->Get(index);
    if (auto* value = As<TTypeElement>(variable)) value->SetAsString(text);
  };
  std::optional<TArgumentReading> reading;
  if (!arguments.empty()) reading.emplace(word);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const int index = static_cast<int>(i);
    const size_t colon =
        argument[0] != '"' && argument[0] != '\'' ? namingColon(argument) : std::string::npos;
    if (colon != std::string::npos) {
      const std::string propertyName = trim(std::string_view(argument).substr(0, colon));
      const std::string value = trim(std::string_view(argument).substr(colon + 1));
      if (!value.empty() && value[0] == ':') {
        positional(index, argument);
        continue;
      }
      TPropertyInfo operand;
      CompileLine(value, operand);
      callee->SetPropertyStringByName(propertyName, InfoValue(operand));
      continue;
    }
    TPropertyInfo operand;
    CompileLine(argument, operand);
    positional(index, InfoValue(operand));
  }
  reading.reset();

  if (activation) {
    activation->DoIt();
    Info.Element = nullptr;
    Info.PropertyName = activation->GetResultLine();
    Info.IsConstant = true;
    function->DecIteration();
    return;
  }
  if (calledUse) checkRunDepth(calledUse.value()->GetFileName());
  callee->DoIt();
  // The output is taken by handle: it may be the tool itself or one of its
  // children, which go with the tool.
  const uint64_t output = ObjectToHandle(callee->GetOutput());
  if (auto* resultTool = As<TResultTool>(callee)) {
    Info.PropertyName = resultTool->GetResult();
    Info.IsConstant = true;
  }
  delete own.tool;
  own.tool = nullptr;
  calledUse.reset();
  Info.Element = HandleToObject(output);
}

void TCommandLine::runFile(const std::string& file, bool share) {
  checkRunDepth(file);
  TCommandLineUse interpreter(new TCommandLine, true);
  interpreter->SetFileName(file);
  interpreter->SetActiveElement(GetActiveElement());
  if (share) {
    interpreter->SetVars(GetVars());
    interpreter->SetFunctions(GetFunctions());
  }
  interpreter->DoIt();
}

} // namespace kuv
