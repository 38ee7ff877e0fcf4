// Private parts of the PEX interpreter shared by its source files: caches and text helpers.
#pragma once

#include "script/command_line.h"
#include "script/flat_expression.h"
#include "script/flow_info.h"

#include <deque>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace kuv {

// One word of an operand as the operand reader reads it (the word, trimmed,
// up to its delimiter). What it reads depends on the text alone, so it is
// worked out once; the variable it names is looked up again whenever the
// script generation changes.
struct TOperandWord {
  // The words an operand treats specially (compared in upper case).
  enum TSpecial : uint8_t { wdOther, wdVar, wdWorld, wdActiveElement, wdElement, wdSelf };
  std::string word;
  TSpecial special = wdOther;
  char32_t delimiter = 0;
  int pos = 0;                // where it was read from (1-based)
  int next = 0;               // where reading goes on
  bool afterCall = false;     // read with the delimiters that hold after a call
  uint64_t varGeneration = 0; // the generation of the lookup below; 0: none yet
  TKeptHandle variable;       // the variable the word named then; 0: none
};

// An operand text, read once: its words in the order they are read (a
// deque, so a word stays put while a nested run of the same text reads
// further), or the expression of an operand in braces with its compiled
// tree (owned by TCaches::expressions, valid while treeGeneration is the
// caches' generation).
struct TOperandCode {
  bool expression = false;
  // The text is one plain word, read whole (a variable, or a property or
  // child of the active element): compileOperand reads it without the
  // reader's loop.
  bool singleWord = false;
  std::string expressionText;
  std::deque<TOperandWord> words;
  uint64_t treeGeneration = 0; // 0: not compiled yet
  TOperator* tree = nullptr;
  // The tree read as flat steps, when it is a whole-number sum (valid with
  // the tree).
  TFlatExpression flat;
};

// A statement split into its two sides, with their operands.
struct TStatementCode {
  bool assignment = false;
  bool activeElement = false; // the left side is ACTIVEELEMENT
  std::string left, right;
  TOperandCode* leftCode = nullptr;
  TOperandCode* rightCode = nullptr;
  // The handle of the left side's variable when it was last found to be an
  // integer (a handle names one element for good); 0: none.
  uint64_t integerVariable = 0;
};

// The block keywords, in the order the flow control tries them.
enum TFlowKeyword : uint8_t {
  kwNone,
  kwFunction,
  kwIf,
  kwElse,
  kwFor,
  kwWhile,
  kwRepeat,
  kwEnd,
  kwUntil,
  kwExit,
  kwBreak,
  kwContinue,
};

// What the flow control reads from one line's text; the same text always
// reads the same, so it is worked out once per distinct text.
struct TCommandLine::TSyntax {
  bool wholeComment = false; // begins with "//"
  std::string line;          // the text cut before "//"
  std::string firstWord;     // as GetFirstWord gives it
  int lasti = 0;             // the position that ended the first word
  TFlowKeyword keyword = kwNone;
  // A statement for the flow control: a first word that is no block
  // keyword and begins no comment (";", "*").
  bool plain = false;
  TStatementCode* statement = nullptr; // of line, once run as a statement
  // IF: whether THEN was found, and the condition before it with its tree
  // (owned by TCaches::conditions, valid while conditionGeneration is the
  // caches' generation).
  bool thenFound = false;
  std::string condition;
  uint64_t conditionGeneration = 0; // 0: not compiled yet
  TCondition* conditionTree = nullptr;
  // FOR: the children its loop went over, kept for the next run.
  TLoopChildren loopChildren;
};

// The compiled forms an interpreter keeps. Texts read the same for good:
// line syntax, statements and operand words stay; expression and condition
// trees and variable lookups hold while the script generation stays. The
// maps only grow (their entries stay put); rows points each line index at
// the syntax of the text it had when last run, while the lines stay as they
// were then (rowsVersion).
struct TCommandLine::TCaches {
  std::unordered_map<std::string, TSyntax> syntax;
  std::unordered_map<std::string, TStatementCode> statements;
  std::unordered_map<std::string, TOperandCode> operands;
  std::vector<std::pair<const std::string, TSyntax>*> rows;
  uint64_t rowsVersion = 0;
  uint64_t generation = 0;
  std::unordered_map<std::string, TOperator*> expressions;
  std::unordered_map<std::string, TCondition*> conditions;
  ~TCaches();
  void clearTrees();
};

inline TFlowInfo* TCommandLine::lastBlock() {
  if (!FFlowInfos || FFlowInfos->Count() == 0) return nullptr;
  TElement* last = FFlowInfos->At(FFlowInfos->Count() - 1);
  // Blocks are flow infos of their own class: that is tried first.
  if (last && typeid(*last) == typeid(TFlowInfo)) return static_cast<TFlowInfo*>(last);
  return As<TFlowInfo>(last);
}

inline bool TCommandLine::wholeAssignment(TStatementCode& code) {
  return code.assignment && code.leftCode && code.rightCode && code.leftCode->singleWord &&
         code.rightCode->expression && wholeAssignmentNow(code);
}

namespace cmdline {

// Blanks, NUL characters and tabs: what a word read from a statement is
// trimmed of.
bool isSpace(char c);
std::string trim(std::string_view s);
// The 1-based character position of a 1-based byte position in s.
int charPosition(std::string_view s, size_t bytePos);
// The text of a number.
std::string str(int64_t n);

// Where the first match stands in the text from `from` on, outside quoted
// texts and expressions in braces; npos when there is none. `match(text, i)`
// tells whether a match begins at i. A "{" shields up to the first "}" after
// it (where the text of an expression ends); one without a "}" shields
// nothing. A quoted text runs from a quotation mark or an apostrophe to the
// next of the same character: with `everyQuote` each of them shields, else
// only the first quote met does (the others are plain characters). The
// first quote without its closing one shields the rest of the text when
// `openQuoteShields` is set; any other unclosed quote shields nothing.
template <class Match>
size_t findUnshielded(std::string_view text, size_t from, bool everyQuote, bool openQuoteShields,
                      Match match) {
  bool quoteMet = false;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      const size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    } else if ((c == '"' || c == '\'') && (everyQuote || !quoteMet)) {
      const bool first = !quoteMet;
      quoteMet = true;
      const size_t close = text.find(c, i + 1);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
      if (first && openQuoteShields) return std::string_view::npos;
    }
    if (match(text, i)) return i;
  }
  return std::string_view::npos;
}

} // namespace cmdline

} // namespace kuv
