// Private parts of the PEX interpreter shared by its source files: caches and text helpers.
#pragma once

#include "script/command_line.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace kuv {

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
};

// A statement split into its two sides (also worked out once per text).
struct TStatementParts {
  bool assignment = false;
  bool activeElement = false; // the left side is ACTIVEELEMENT
  std::string left, right;
};

// The compiled forms an interpreter keeps: line syntax (valid for good) and
// expression and condition trees (valid while the script generation stays).
struct TCommandLine::TCaches {
  std::unordered_map<std::string, TSyntax> syntax;
  std::unordered_map<std::string, TStatementParts> statements;
  uint64_t generation = 0;
  std::unordered_map<std::string, TOperator*> expressions;
  std::unordered_map<std::string, TCondition*> conditions;
  std::unordered_map<std::string, uint64_t> variables; // name as written -> handle, 0: none
  ~TCaches();
  void clearTrees();
};

namespace cmdline {

// Blanks, NUL characters and tabs: what a word read from a statement is
// trimmed of.
bool isSpace(char c);
std::string trim(std::string_view s);
// The 1-based character position of a 1-based byte position in s.
int charPosition(std::string_view s, size_t bytePos);
// The text of a number.
std::string str(int64_t n);

} // namespace cmdline

} // namespace kuv
