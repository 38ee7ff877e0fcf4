// The flow control of the PEX interpreter: comments, blocks, loops and script functions.
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/messages_found.h"
#include "script/command_line.h"
#include "script/command_line_internal.h"
#include "script/flow_info.h"
#include "script/operator_tree.h"

#include <typeinfo>

namespace kuv {

using namespace cmdline;

namespace {

bool wordEnd(char c) { return c == '\0' || c == '\t' || c == ' '; }

// The word must already be upper-cased, as syntaxOf does; the match is exact, and a word outside
// the table gives kwNone, which marks an ordinary statement.
TFlowKeyword keywordOf(const std::string& upper) {
  static const std::pair<const char*, TFlowKeyword> table[] = {
      {"FUNCTION", kwFunction}, {"IF", kwIf},         {"ELSE", kwElse},        {"FOR", kwFor},
      {"WHILE", kwWhile},       {"REPEAT", kwRepeat}, {"END", kwEnd},          {"UNTIL", kwUntil},
      {"EXIT", kwExit},         {"BREAK", kwBreak},   {"CONTINUE", kwContinue}};
  for (const auto& [word, keyword] : table)
    if (upper == word) return keyword;
  return kwNone;
}

// Bytes from 0x80 up count as part of a word, so a THEN glued to a non-ASCII letter is not taken
// for the keyword. The cast is needed because plain char may be signed.
bool identifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

// The byte offset of the word THEN (any case) that stands outside quoted
// text and is no part of a longer word, searched from `from`; npos when none.
size_t findThen(const std::string& line, size_t from) {
  // Holds the quote character that is open, or 0. The other kind of quote inside it is plain text,
  // and a quote that never closes hides the rest of the line.
  char quote = 0;
  for (size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (i + 4 > line.size() || !AsciiSameText(std::string_view(line).substr(i, 4), "THEN"))
      continue;
    // Both neighbours are checked: in "ATHENS" the match at offset 1 is refused because of the A
    // before it, and "THENCE" because of the C after it.
    if (i > 0 && identifierChar(line[i - 1])) continue;
    if (i + 4 < line.size() && identifierChar(line[i + 4])) continue;
    return i;
  }
  return std::string::npos;
}

bool isLoop(TFlowInfoType type) { return type == fi_FOR || type == fi_While || type == fi_Repeat; }

// The class of the element a read met last, with the property it read.
struct TWholeReadCache {
  // Null until a read has succeeded, so the first element goes through WholeOf. After that a new
  // class replaces the pair.
  const std::type_info* type = nullptr;
  const TPropInfo* prop = nullptr;
};

// TFlatExpression::EvaluateWhole for its pinned sum: the same checks and
// values, with the property of each read kept for the next element of the
// same class.
bool evaluatePinned(const TFlatExpression::TPinnedSum& sum, TWholeReadCache* caches,
                    int32_t& value) {
  int32_t values[2];
  for (int i = 0; i < sum.count; ++i) {
    if (const TTypeElement* integer = sum.integers[i]) {
      // Still the node's (a node lets go of a freed one).
      if (static_cast<TConstOperator*>(sum.constants[i])->GetConstant() != integer ||
          (integer->Flags() & TElement::flagRetired))
        return false;
      // The qualified call names the method directly and skips virtual dispatch; the checks above
      // must come first, since they prove the element is still the constant's and not retired.
      values[i] = static_cast<const TIntegerElement*>(integer)->TIntegerElement::GetAsInteger();
      continue;
    }
    auto* read = static_cast<TReadPropOperator*>(sum.reads[i]);
    TObject* variable = read->WholeVariable();
    if (!variable) return false;
    TObject* held = typeid(*variable) == typeid(TElementVar)
                        ? static_cast<TElementVar*>(variable)->TElementVar::GetAsPointer()
                        : static_cast<TTypeElement*>(variable)->GetAsPointer();
    if (!held) return false;
    TWholeReadCache& cache = caches[i];
    // Comparing type_info addresses is enough here: if two addresses stood for one class, the read
    // would only take the slower WholeOf path and give the same value.
    if (&typeid(*held) == cache.type) {
      values[i] = static_cast<int32_t>(cache.prop->GetOrd(held));
    } else {
      // On failure the cache keeps its old pair, and the caller falls back to EvaluateWhole, which
      // starts from the beginning.
      if (!read->WholeOf(held, values[i])) return false;
      cache.type = &typeid(*held);
      cache.prop = read->WholeProp();
    }
  }
  if (sum.count == 1) {
    value = values[0];
  } else {
    // The sum is formed in 64 bits and cut to its low 32, so it wraps instead of overflowing a
    // signed int: 2147483647 + 1 gives -2147483648.
    const int64_t result =
        sum.subtract ? int64_t{values[0]} - values[1] : int64_t{values[0]} + values[1];
    value = static_cast<int32_t>(static_cast<uint32_t>(result));
  }
  return true;
}

} // namespace

// Skips leading blanks and stops at a blank, a dot or the end. Lasti is the one-based position of
// the character that ended the word, so "IF a" gives 3 and callers use Lasti - 1 as the offset; at
// the end of the line it is size + 1.
std::string TCommandLine::GetFirstWord(int& Lasti) const {
  const size_t n = line().size();
  size_t i = 0;
  while (i < n && wordEnd(line()[i])) ++i;
  size_t start = i;
  while (i < n && !wordEnd(line()[i]) && line()[i] != '.') ++i;
  Lasti = static_cast<int>(i) + 1;
  return line().substr(start, i - start);
}

// Takes and returns one-based positions, so the Lasti of one call is the Firsti of the next. For
// "FOR x IN list", starting from 4 gives "x", Lasti 6 and a blank in NextChar. A word also ends at
// '(' and '=', and NextChar is '\0' at the end of the line.
std::string TCommandLine::GetNextWord(int Firsti, int& Lasti, char& NextChar) const {
  const size_t n = line().size();
  size_t i = Firsti < 1 ? 0 : static_cast<size_t>(Firsti - 1);
  while (i < n && wordEnd(line()[i])) ++i;
  size_t start = std::min(i, n);
  while (i < n && !wordEnd(line()[i]) && line()[i] != '(' && line()[i] != '.' && line()[i] != '=')
    ++i;
  Lasti = static_cast<int>(std::min(i, n)) + 1;
  NextChar = i < n ? line()[i] : '\0';
  return line().substr(start, std::min(i, n) - start);
}

// The new block joins the flow list at once, before its status is known; the caller has to set the
// status, and later code reaches the block again through lastBlock().
TFlowInfo* TCommandLine::openBlock(int type) {
  auto* block = new TFlowInfo;
  block->SetFlowType(static_cast<TFlowInfoType>(type));
  GetFlowInfos()->AddElement(block);
  return block;
}

void TCommandLine::dropBlock(TFlowInfo* block) { GetFlowInfos()->FreeElement(block); }

bool TCommandLine::innermostShadows() {
  TFlowInfo* last = lastBlock();
  return last && last->NewFlowIsShadow();
}

// Only blocks that carry a function store anything: this is how the body of a FUNCTION is
// collected. For a skipped IF or loop outside a definition the line is simply passed over.
void TCommandLine::recordLine(TFlowInfo* block) {
  if (!block) return;
  if (TCommandLine* function = block->GetaFunction()) function->Lines().push_back(line());
}

// Besides reporting, this raises the break flag, which the run loops test after each statement.
// Callers still have to return by themselves.
void TCommandLine::flowError(const std::string& text, bool withPosition) {
  ReportError(withPosition ? text + GetErrorPosition() : text, 0);
  SetBreakWork(true);
}

TCommandLine::TSyntax& TCommandLine::syntaxOf(const std::string& text) {
  // The cache key is the whole text, comment included, so equal lines share one syntax together
  // with its compiled condition and loop children.
  auto cached = FCaches->syntax.find(text);
  if (cached != FCaches->syntax.end()) return cached->second;
  TSyntax syntax;
  // GetFirstWord reads the current line, not an argument, so the line is swapped for the
  // comment-free text during the analysis and put back afterwards.
  const std::string original = line();
  // This catches only a "//" at the very start. With blanks before it the other branch cuts the
  // comment off, the first word comes out empty and checkFlow ignores the line.
  if (text.rfind("//", 0) == 0) {
    syntax.wholeComment = true;
  } else {
    // A "//" inside a quoted text (an address, say) begins no comment.
    const size_t comment = findUnshielded(text, 0, true, false, [](std::string_view t, size_t i) {
      return t[i] == '/' && i + 1 < t.size() && t[i + 1] == '/';
    });
    syntax.line = comment == std::string::npos ? text : text.substr(0, comment);
    lineToWrite() = syntax.line;
    syntax.firstWord = GetFirstWord(syntax.lasti);
    syntax.keyword = keywordOf(AsciiUpperCase(syntax.firstWord));
    syntax.plain = syntax.keyword == kwNone && !syntax.firstWord.empty() &&
                   syntax.firstWord[0] != ';' && syntax.firstWord[0] != '*';
    if (syntax.keyword == kwIf) {
      // lasti - 1 is the offset just after IF. For "IF a=1 THEN" lasti is 3 and THEN is found at
      // 7, so the condition is the 5 characters from offset 2, " a=1 ".
      const size_t then = findThen(line(), static_cast<size_t>(syntax.lasti - 1));
      syntax.thenFound = then != std::string::npos;
      if (syntax.thenFound)
        syntax.condition = line().substr(syntax.lasti - 1, then - (syntax.lasti - 1));
    }
    // The restore has to come before the emplace below: CheckFlow passes line() itself as the
    // text, and the key must be the full line, not the shortened one.
    lineToWrite() = original;
  }
  return FCaches->syntax.emplace(text, std::move(syntax)).first->second;
}

// Keeps one pointer per row into the syntax cache, so a repeated row needs no text lookup. A row
// that has not been read yet stays null, which runPasses relies on.
TCommandLine::TSyntax& TCommandLine::syntaxOfRow(int row) {
  auto& rows = FCaches->rows;
  // Row numbers mean something only for one set of lines; a new FLinesVersion drops the pointers
  // but leaves the syntaxes, which depend on the text alone.
  if (FCaches->rowsVersion != FLinesVersion) {
    rows.clear();
    FCaches->rowsVersion = FLinesVersion;
  }
  const auto index = static_cast<size_t>(row);
  if (index < rows.size() && rows[index]) return rows[index]->second;
  const std::string& text = FLines[index];
  TSyntax& syntax = syntaxOf(text);
  if (rows.size() <= index) rows.resize(FLines.size() > index ? FLines.size() : index + 1);
  rows[index] = &*FCaches->syntax.find(text);
  return syntax;
}

bool TCommandLine::CheckFlow(int& Row) { return checkFlow(syntaxOf(line()), Row); }

// Answers true only when the line is an ordinary statement that the caller has to run. Row is
// advanced first, so everything below sees the row after this one: a loop keeps it as the start of
// its body, and a jump back just overwrites it.
bool TCommandLine::checkFlow(TSyntax& syntax, int& Row, bool lineSet) {
  ++Row;
  if (syntax.wholeComment) return false;
  if (!lineSet) lineToWrite() = syntax.line;
  if (syntax.firstWord.empty() || syntax.firstWord[0] == ';') return false;
  // A first word beginning with '*' flips the comment state. While it is on, keywords are ignored
  // too, so an IF or END inside the comment neither opens nor closes a block.
  if (syntax.firstWord[0] == '*') Comment = !Comment;
  if (Comment) return false;
  if (syntax.keyword == kwNone) {
    TFlowInfo* last = lastBlock();
    if (last && last->NewFlowIsShadow()) {
      recordLine(last);
      return false;
    }
    return true;
  }
  flowStatement(syntax, Row);
  return false;
}

bool TCommandLine::flowStatement(TSyntax& syntax, int& Row) {
  TFlowInfo* last = lastBlock();
  const bool shadowed = last && last->NewFlowIsShadow();
  // A block opened inside a shadowing block is shadowed and recorded.
  auto openShadowed = [&](TFlowInfoType type) {
    // The block is opened although nothing in it runs, so that its own END or UNTIL closes it and
    // not the outer block. It inherits the function, so nested lines land in the same body.
    TFlowInfo* block = openBlock(type);
    block->SetStatus(fi_Shadow);
    block->SetaFunction(last->GetaFunction());
    recordLine(block);
  };
  // The text after the keyword (WHILE and UNTIL conditions).
  auto rest = [&] {
    // lasti may be one past the end, as for a bare WHILE; the condition is then empty.
    return static_cast<size_t>(syntax.lasti) <= line().size() ? line().substr(syntax.lasti - 1)
                                                              : std::string();
  };

  switch (syntax.keyword) {
  case kwFunction:
    defineFunctionLine(syntax);
    return false;

  case kwIf: {
    // Tested before the shadow check, so an IF without THEN is reported even in skipped code or
    // inside a function body.
    if (!syntax.thenFound) {
      flowError("Chyba Syntaxe, chybí THEN");
      return false;
    }
    if (shadowed) {
      openShadowed(fi_IF);
      return false;
    }
    TFlowInfo* block = openBlock(fi_IF);
    bool holds = false;
    if (!trim(syntax.condition).empty()) {
      // The compiled condition is kept in the syntax and reused until dropCaches answers another
      // generation; an IF inside a loop is therefore compiled once, not on each pass. An empty
      // condition counts as false.
      const uint64_t generation = dropCaches();
      if (syntax.conditionGeneration != generation) {
        syntax.conditionTree = cachedCondition(syntax.condition);
        syntax.conditionGeneration = generation;
      }
      holds = evaluateCondition(syntax.conditionTree);
    }
    block->SetStatus(holds ? fi_IF_RUN : fi_IF_SKIP);
    return false;
  }

  case kwElse: {
    if (!last || last->GetFlowType() != fi_IF) {
      flowError("Chyba Syntaxe, chybí IF");
      return false;
    }
    // ELSE flips the branch: a run IF skips from here, a skipped IF runs. In any other state, such
    // as an IF nested in skipped code or a second ELSE, the block is shadowed, and the line is
    // recorded if a function is being defined.
    switch (last->GetStatus()) {
    case fi_IF_RUN:
      last->SetStatus(fi_ELSE_SKIP);
      break;
    case fi_IF_SKIP:
      last->SetStatus(fi_ELSE_RUN);
      break;
    default:
      last->SetStatus(fi_Shadow);
      recordLine(last);
      break;
    }
    return false;
  }

  case kwFor:
    if (shadowed) {
      openShadowed(fi_FOR);
      return false;
    }
    forLine(syntax, Row);
    return false;

  case kwWhile: {
    if (shadowed) {
      openShadowed(fi_While);
      return false;
    }
    TFlowInfo* block = openBlock(fi_While);
    // The condition is stored as text because END evaluates it again before each further pass.
    block->SetCondition(rest());
    if (Process_IF(block->GetCondition())) {
      block->SetStatus(fi_FOR_RUN);
      block->SetFirstLine(Row);
    } else {
      // With a false condition the body is passed over in shadow, and its END drops the block
      // without testing again.
      block->SetStatus(fi_Shadow);
    }
    return false;
  }

  case kwRepeat: {
    if (shadowed) {
      openShadowed(fi_Repeat);
      return false;
    }
    TFlowInfo* block = openBlock(fi_Repeat);
    block->SetStatus(fi_FOR_RUN);
    block->SetFirstLine(Row);
    return false;
  }

  case kwEnd:
    closeBlock(last, Row);
    return false;

  case kwUntil: {
    if (!last || last->GetFlowType() != fi_Repeat) {
      flowError("Chyba Syntaxe, chybí REPEAT ");
      return false;
    }
    // A BREAK leaves the loop shadowed, so UNTIL closes it here without evaluating its condition.
    if (last->GetStatus() == fi_Shadow) {
      recordLine(last);
      dropBlock(last);
      return false;
    }
    // Clears the fi_FOR_Continue a CONTINUE may have left, so that the next pass starts in the
    // running state.
    last->SetStatus(fi_FOR_RUN);
    if (Process_IF(rest()))
      dropBlock(last);
    else
      Row = last->GetFirstLine();
    return false;
  }

  case kwExit:
    if (shadowed)
      recordLine(last);
    else
      SetBreakWork(true);
    return false;

  case kwBreak:
  case kwContinue: {
    if (shadowed) {
      recordLine(last);
      return false;
    }
    TEntity* blocks = GetFlowInfos();
    // Walks outwards from the innermost block. The IFs on the way are shadowed so the rest of
    // their lines is skipped until their own ENDs; the loop itself gets fi_Shadow for BREAK, so
    // its end drops it, or fi_FOR_Continue, so its end starts the next pass.
    for (int i = blocks->Count() - 1; i >= 0; --i) {
      auto* block = As<TFlowInfo>(blocks->At(i));
      if (!block) continue;
      if (isLoop(block->GetFlowType())) {
        block->SetStatus(syntax.keyword == kwBreak ? fi_Shadow : fi_FOR_Continue);
        return false;
      }
      block->SetStatus(fi_Shadow);
    }
    flowError("Chyba Syntaxe, chybí [FOR,WHILE,REPEAT] ");
    return false;
  }

  case kwNone:
    break;
  }
  return false;
}

// Moves a FOR to its next element. Row already points behind the END, so dropping the block is
// enough to leave the loop, while a further element sets Row back to the first line of the body.
void TCommandLine::nextChild(TFlowInfo* last, int& Row) {
  last->SetStatus(fi_FOR_RUN);
  const int index = last->GetActualIndex() + 1;
  last->SetActualIndex(index);
  TElement* next = nullptr;
  uint64_t handle = 0;
  if (last->Get_In()) {
    next = last->ChildAt(last->GetEntity(), index, handle);
  } else {
    TElement* element = last->Get_Element();
    // The owner list is checked against its count here; for an entity's children a null from
    // ChildAt means the end.
    if (element && index < element->GetOwnersCount()) next = element->GetOwnerEntity(index);
  }
  if (!next) {
    dropBlock(last);
    return;
  }
  TTypeElement* variable = last->GetVariable();
  // A loop variable is an element variable: its exact class is tried first.
  auto* elementVar = variable && typeid(*variable) == typeid(TElementVar)
                         ? static_cast<TElementVar*>(variable)
                         : As<TElementVar>(variable);
  if (elementVar && handle)
    elementVar->SetElementHandle(handle, next);
  else if (variable)
    variable->SetAsPointer(next);
  Row = last->GetFirstLine();
}

void TCommandLine::closeBlock(TFlowInfo* last, int& Row) {
  if (!last) {
    flowError("Chyba Syntaxe, chybí [IF,FOR,WHILE,Function] ");
    return;
  }
  if (last->GetStatus() == fi_Shadow) {
    // The END of the function itself is not part of its body, while the ENDs of blocks nested in
    // it are recorded.
    if (last->GetFlowType() != fi_Function) recordLine(last);
    dropBlock(last);
    return;
  }
  switch (last->GetFlowType()) {
  case fi_FOR:
    nextChild(last, Row);
    break;
  case fi_While:
    last->SetStatus(fi_FOR_RUN);
    if (Process_IF(last->GetCondition()))
      Row = last->GetFirstLine();
    else
      dropBlock(last);
    break;
  // A running REPEAT is left open by END; UNTIL closes it.
  case fi_Repeat:
    break;
  default: // IF (and any other block)
    dropBlock(last);
    break;
  }
}

// A shortcut for short loop bodies. True means the caller goes on normally from row, which is
// unchanged if the shortcut did not apply; false means a break was requested, and the flag has
// already been cleared.
bool TCommandLine::runPasses(int endRow, int& row) {
  // The body's rows, read once for the passes: at most this many.
  constexpr int maxRows = 16;
  const int first = row;
  const uint64_t version = FLinesVersion;
  const auto& rows = FCaches->rows;
  if (first < 0 || first >= endRow || endRow - first > maxRows || FCaches->rowsVersion != version ||
      rows.size() <= static_cast<size_t>(endRow))
    return true;
  // One slot more than maxRows, for the END row.
  TSyntax* body[maxRows + 1];
  for (int r = first; r <= endRow; ++r) {
    auto* entry = rows[static_cast<size_t>(r)];
    if (!entry) return true;
    TSyntax& syntax = entry->second;
    // Statements run before (a statement's text is what its syntax holds),
    // and the END.
    if (r < endRow ? !syntax.plain || !syntax.statement : syntax.keyword != kwEnd) return true;
    body[r - first] = &syntax;
  }
  // What RunLines does with these rows, while they are the rows of these
  // lines (the syntax of a text stays put), no line comment is open and the
  // body runs; each pass is tried as whole passes first (its first pass
  // compiles what they take).
  int r = first;
  while (r >= first && r <= endRow && FLinesVersion == version && !Comment) {
    if (r == first) {
      if (!wholePasses(body, first, endRow, r)) {
        row = r;
        return false;
      }
      // Whole passes moved the row, so the loop condition has to be tested again before body is
      // indexed. If r is still first, the row is run below, which guarantees progress.
      if (r != first) continue;
    }
    TSyntax& syntax = *body[r - first];
    TFlowInfo* last = lastBlock();
    if (r < endRow) {
      if (!last || last->NewFlowIsShadow()) break;
      LineNumber = r;
      FLineRef = &syntax.line;
      if (!wholeAssignment(*syntax.statement)) generalStatement(*syntax.statement);
      ++r;
    } else {
      LineNumber = r;
      FLineRef = &syntax.line;
      // Steps past the END before closeBlock, as checkFlow does. With first 3 and endRow 5, r
      // becomes 6; closeBlock either sets it back to the body's start or leaves 6, which ends this
      // loop.
      ++r;
      closeBlock(last, r);
    }
    if (GetBreakWork()) {
      SetBreakWork(false);
      row = r;
      return false;
    }
    ProcessMessages();
  }
  row = r;
  return true;
}

// False means a break was met and its flag cleared. True hands back to runPasses with r at the
// next row to run, whether nothing was done, the state changed or the loop ended.
bool TCommandLine::wholePasses(TSyntax* const* body, int first, int endRow, int& r) {
  // The loop over children whose body is only whole-number assignments to
  // integer variables (wholeAssignment), each looked up once here instead of
  // once per line: the statements' variables and trees hold while no element
  // with a handle is freed and the script generation stays, and the loop is
  // the innermost block while the blocks stay as they are.
  if (FResultLinesNoDuplicates || !FFlowInfos) return true;
  const int depth = FFlowInfos->Count();
  TFlowInfo* loop = lastBlock();
  if (!loop || loop->GetFlowType() != fi_FOR || !loop->Get_In()) return true;
  // Its entity and variable (nextChild), the same while no element with a
  // handle is freed.
  TEntity* entity = loop->GetEntity();
  TTypeElement* variable = loop->GetVariable();
  // The exact class is required, not a derived one, because the variable is used through a
  // static_cast from here on.
  if (!entity || !variable || typeid(*variable) != typeid(TElementVar)) return true;
  auto* loopVariable = static_cast<TElementVar*>(variable);
  const uint64_t generation = ScriptGeneration();
  if (FCaches->generation != generation) return true;
  const uint64_t freed = HandledElementsFreed();
  const int rowCount = endRow - first;
  // The arrays hold 16 entries because runPasses lets no more than maxRows body rows through;
  // raising that limit means raising these too.
  TIntegerElement* targets[16];
  TFlatExpression::TPinnedSum sums[16];
  bool pinned[16];
  TWholeReadCache readCaches[16][2];
  for (int k = 0; k < rowCount; ++k) {
    TStatementCode& code = *body[k]->statement;
    if (!code.assignment || !code.leftCode || !code.rightCode || !code.leftCode->singleWord ||
        !code.rightCode->expression || code.rightCode->treeGeneration != generation ||
        !code.rightCode->flat.Ready() || code.integerVariable == 0)
      return true;
    TOperandWord& word = code.leftCode->words.front();
    if (word.varGeneration != generation || word.variable.Handle() != code.integerVariable)
      return true;
    targets[k] = static_cast<TIntegerElement*>(word.variable.Get());
    if (!targets[k]) return true;
    // A false Pin does not stop the shortcut; that row just uses EvaluateWhole.
    pinned[k] = code.rightCode->flat.Pin(sums[k]);
  }
  const uint64_t version = FLinesVersion;
  // The state each line is run in: what RunLines checks before it, and what
  // the lookups above depend on.
  auto same = [&] {
    // The count is compared before At, and the loop only by address. Callers test same() before
    // calling anything on loop, since the block may have been freed.
    return FLinesVersion == version && !Comment && HandledElementsFreed() == freed &&
           ScriptGeneration() == generation && !FResultLinesNoDuplicates &&
           FFlowInfos->Count() == depth && FFlowInfos->At(depth - 1) == loop;
  };
  // Only what runs inside ProcessMessages changes that state (the lines
  // here set integer variables and read properties), so it is checked again
  // after ProcessMessages found something to do, and whenever an element
  // with a handle has been freed.
  bool check = true;
  auto changed = [&] { return check || HandledElementsFreed() != freed; };
  for (;;) {
    for (int k = 0; k < rowCount; ++k, ++r) {
      if (changed()) {
        if (!same() || loop->NewFlowIsShadow()) return true;
        check = false;
      }
      TStatementCode& code = *body[k]->statement;
      LineNumber = r;
      FLineRef = &body[k]->line;
      // wholeAssignmentNow, with what it looks up at hand.
      FActualVar = code.integerVariable;
      int32_t whole;
      // The pinned sum where it answers, else the steps themselves.
      if ((pinned[k] && evaluatePinned(sums[k], readCaches[k], whole)) ||
          code.rightCode->flat.EvaluateWhole(whole)) {
        ActiveElementSetting = false;
        FResult.clear();
        FResultWhole = whole;
        // The result is left as a number in FResultWhole with FResult empty; the flag tells that
        // the number is the one that counts.
        FResultWholePending = true;
        targets[k]->TIntegerElement::SetAsInteger(whole);
      } else {
        // A general statement may change anything looked up above, so this row is finished here
        // and control returns to runPasses instead of continuing with the kept pointers.
        generalStatement(code);
        ++r;
        if (GetBreakWork()) {
          SetBreakWork(false);
          return false;
        }
        ProcessMessages();
        return true;
      }
      if (GetBreakWork()) {
        SetBreakWork(false);
        // Steps over the finished row, which the for loop's own increment would have done.
        ++r;
        return false;
      }
      check = ProcessMessagesFound();
    }
    // The END (closeBlock) of a loop that goes on.
    if (changed()) {
      // Returns with r still on the END row, so runPasses closes the block in the ordinary way.
      if (!same() || loop->GetStatus() == fi_Shadow || loop->GetFlowType() != fi_FOR) return true;
      check = false;
    }
    LineNumber = r;
    FLineRef = &body[rowCount]->line;
    ++r;
    // nextChild, with the entity and variable at hand.
    loop->SetStatus(fi_FOR_RUN);
    const int index = loop->GetActualIndex() + 1;
    loop->SetActualIndex(index);
    uint64_t handle = 0;
    if (TElement* next = loop->ChildAt(entity, index, handle)) {
      if (handle)
        loopVariable->SetElementHandle(handle, next);
      else
        loopVariable->SetAsPointer(next);
      r = loop->GetFirstLine();
    } else {
      dropBlock(loop);
    }
    if (GetBreakWork()) {
      SetBreakWork(false);
      return false;
    }
    check = ProcessMessagesFound();
    // Also the exit after dropBlock, when r is endRow + 1: the loop block is gone then and must
    // not be touched by another round.
    if (r != first) return true;
  }
}

// Row comes by value and is already the first row of the body. The block is opened before the line
// is parsed, and when there is nothing to walk through it ends up shadowed, so the body is skipped
// up to its END.
void TCommandLine::forLine(TSyntax& syntax, int Row) {
  TFlowInfo* block = openBlock(fi_FOR);
  int afterVariable = 0;
  char nextChar = 0;
  const std::string name = GetNextWord(syntax.lasti, afterVariable, nextChar);
  if (name.empty()) {
    flowError("Cyklus FOR, chybí proměnná");
    return;
  }
  int afterDirection = 0;
  const std::string direction =
      AsciiUpperCase(GetNextWord(afterVariable, afterDirection, nextChar));
  if (direction != "IN" && direction != "OUT") {
    flowError("Cyklus FOR, chybí IN|OUT");
    return;
  }
  const bool in = direction == "IN";
  block->Set_In(in);
  const std::string operand = static_cast<size_t>(afterDirection) <= line().size()
                                  ? line().substr(static_cast<size_t>(afterDirection - 1))
                                  : std::string();
  TPropertyInfo info;
  CompileLine(operand, info);
  // Without a property the operand is the element itself; otherwise the property's value is turned
  // from text into an object.
  TElement* element = info.PropertyName.empty() ? As<TElement>(info.Element)
                                                : As<TElement>(TextToObject(InfoValue(info)));
  // The block may have been freed by what the operand ran.
  block = lastBlock();
  if (!block) return;
  // A wrong operand is only reported, without raising a break; the null entity or element then
  // leads to the shadowed branch below.
  TEntity* entity = in ? As<TEntity>(element) : nullptr;
  if (in && !entity)
    ReportError("Cyklus FOR,\"" + operand + "\" není entita " + GetErrorPosition(), 0);
  if (!in && !element)
    ReportError("Cyklus FOR,\"" + operand + "\" not Assigned " + GetErrorPosition(), 0);

  TTypeElement* variable = nullptr;
  // IsVar also makes the variable it finds the actual one, which GetActualVar then returns. An
  // existing variable must be a pointer; a missing one is declared.
  if (IsVar(name)) {
    variable = GetActualVar();
    if (variable->GetTyp() != TType::_Pointer) {
      ReportError("Cyklus FOR, redeklarace proměnné \"" + name + "\" jiného typu [" +
                      variable->GetTypeAsString() + "] " + GetErrorPosition(),
                  0);
      block->SetStatus(fi_Shadow);
      return;
    }
  } else {
    DeclareVar(name, TType::_Pointer, &TElement::StaticClass());
    variable = GetActualVar();
  }
  block->SetVariable(variable);
  block->SetActualIndex(0);
  if (in) {
    block->SetEntity(entity);
    // The child list lives in the cached syntax of this line, so a FOR that is run again can share
    // it.
    block->ShareLoopChildren(&syntax.loopChildren);
    if (!entity || entity->Count() == 0) {
      block->SetStatus(fi_Shadow);
      return;
    }
    uint64_t handle = 0;
    TElement* first = block->ChildAt(entity, 0, handle);
    if (auto* elementVar = As<TElementVar>(variable); elementVar && first)
      elementVar->SetElementHandle(handle, first);
    else
      variable->SetAsPointer(first);
  } else {
    block->Set_Element(element);
    if (!element || element->GetOwnersCount() == 0) {
      block->SetStatus(fi_Shadow);
      return;
    }
    variable->SetAsPointer(element->GetOwnerEntity(0));
  }
  block->SetStatus(fi_FOR_RUN);
  block->SetFirstLine(Row);
}

// --- script functions ----------------------------------------------------------------------

void TCommandLine::defineFunctionLine(const TSyntax& syntax) {
  int afterName = 0;
  char nextChar = 0;
  const std::string name = GetNextWord(syntax.lasti, afterName, nextChar);
  TEntity* functions = GetFunctions();
  for (int i = 0; i < functions->Count(); ++i)
    if (functions->At(i) && !functions->At(i)->StoreName()) { // a function without a name
      flowError("Duplikované jméno funkce ");
      return;
    }
  TCommandLine* function = DefineFunction(name);
  const size_t open = line().find('(');
  // The ')' is searched from the '(' on, so ")(" fails just like a missing bracket.
  const size_t close = open == std::string::npos ? open : line().find(')', open);
  if (close == std::string::npos) {
    flowError("Function Závorky - Chybí nebo špatné pořadí ");
    return;
  }
  const std::string parameters = line().substr(open + 1, close - open - 1);
  size_t from = 0;
  for (;;) {
    const size_t end = parameters.find_first_of(",;", from);
    const std::string item =
        trim(std::string_view(parameters)
                 .substr(from, end == std::string::npos ? std::string::npos : end - from));
    // An empty item ends the list, which also covers "()". An item without a colon declares
    // nothing and the next one is read.
    if (item.empty()) break;
    if (item.find(':') != std::string::npos) {
      std::string parameter, typeWord;
      SplitAtChar(item, U':', parameter, typeWord);
      parameter = trim(parameter);
      typeWord = trim(typeWord);
      const TClass* cls = nullptr;
      const TType kind = GetVarType(typeWord, cls);
      if (kind == TType::_Other) {
        flowError("Proměnná - neznámý typ: " + typeWord + " " + GetErrorPosition(), false);
        return;
      }
      // Naming a parameter twice is accepted when the type is the same and is an error otherwise.
      if (function->IsVar(parameter)) {
        if (function->GetActualVar()->GetTyp() != kind) {
          flowError("Proměnná - redeklarace jiného typu: " + item, false);
          return;
        }
      } else {
        function->DeclareVar(parameter, kind, cls);
      }
    }
    if (end == std::string::npos) break;
    from = end + 1;
  }
  // The shadowed block carrying the function is what makes the following lines be recorded instead
  // of run, until its END drops it.
  TFlowInfo* block = openBlock(fi_Function);
  block->SetStatus(fi_Shadow);
  block->SetaFunction(function);
}

// The function is a command line of its own, held in the function list and made the actual one;
// its lines are added later by recordLine.
TCommandLine* TCommandLine::DefineFunction(const std::string& aName) {
  auto* function = new TCommandLine;
  function->SetName(aName);
  function->SetLocVar(true);
  GetFunctions()->AddElement(function);
  SetActualFunction(function);
  return function;
}

// On success the found function also becomes the actual one; on failure the previous one stays.
bool TCommandLine::IsFunction(const std::string& aName) {
  if (!FFunctions) return false;
  TElement* found = FFunctions->FindElementName(aName);
  auto* function = As<TCommandLine>(found);
  if (!function) return false;
  SetActualFunction(function);
  return true;
}

void TCommandLine::IncIteration() {
  ++FIteration;
  // A copy is made only when the raised counter is above zero, so a step from -1 to 0 makes none
  // and a step from 0 to 1 does.
  if (FIteration > 0) NewIterationCopy();
}

void TCommandLine::DecIteration() {
  --FIteration;
  // Frees the newest copy, so copies go in the reverse order of their making; the check covers a
  // level for which none was made.
  if (FIterationCopies && FIterationCopies->Count() > 0)
    FIterationCopies->FreeElement(FIterationCopies->At(FIterationCopies->Count() - 1));
}

// The copy gets the same lines and its own copies of the local variables as they stand now; a
// variable that cannot be copied is left out.
void TCommandLine::NewIterationCopy() {
  auto* copy = new TCommandLine;
  GetIterationCopies()->AddElement(copy);
  copy->SetLines(FLines);
  copy->SetLocVar(FLocVar);
  if (FLocalVars) {
    TEntity* locals = copy->GetLocalVars();
    for (int i = 0; i < FLocalVars->Count(); ++i)
      if (TElement* variable = CreateElementCopy(FLocalVars->At(i))) locals->AddElement(variable);
  }
}

} // namespace kuv
