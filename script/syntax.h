// Lexical layer of the condition language: keywords, scanning helpers and the syntax error.
#pragma once

#include "platform/exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// Indexes of the keyword table (1-based; the parser picks the operator class
// by them).
enum TKeywordIndex : int {
  kwNone = 0,
  kwMatch = 1,
  kwContainsText = 2,
  kwStartsText = 3,
  kwEndsText = 4,
  kwFindToLevel = 5,
  kwClass = 6,
  kwAncestor = 7,
  kwExistsProp = 8,
  kwRound = 9,
  kwTrunc = 10,
  kwCos = 11,
  kwSin = 12,
  kwArcTan = 13,
  kwExp = 14,
  kwFrac = 15,
  kwLn = 16,
  kwSqr = 17,
  kwSqrt = 18,
  kwOdd = 19,
  kwAbs = 20,
  kwNot = 21,
  kwAnd = 22,
  kwOr = 23,
  kwMod = 24,
  kwDiv = 25,
  kwLess = 26,
  kwGreater = 27,
  kwEqual = 28,
  kwLessEqual = 29,
  kwGreaterEqual = 30,
  kwNotEqual = 31,
  kwPlus = 32,
  kwMinus = 33,
  kwTimes = 34,
  kwDivide = 35,
  kwToBoolean = 36,
  kwToChar = 37,
  kwToByte = 38,
  kwToFloat = 39,
  kwToString = 40,
  kwToInteger = 41,
  kwIs = 42,
  kwNil = 43,
};

inline constexpr int KeywordCount = 43;

// The keyword of an index 1..43 as the table holds it; empty for others.
std::string_view Keyword(int index);

// The index of the word in the keyword table (ASCII letters compared in
// upper case), 0 when it is no keyword.
int FindKeyword(std::string_view word);

// The fixed texts of syntax errors.
inline constexpr const char* kExpectedExpression = "Ocekavam vyraz";
inline constexpr const char* kMeaninglessExpression = "Vyraz nema smysl";
inline constexpr const char* kSyntaxError = "Chyba v syntaxi";
inline constexpr const char* kNumberSyntaxError = "Chyba v sytaxi";
inline constexpr const char* kWrongValue = "Chybna hodnota";
inline constexpr const char* kExpectedOpening = "Ocekavam: (";
inline constexpr const char* kExpectedClosing = "Ocekavam: )";
inline constexpr const char* kMeaninglessCharacter = "Nesmyslny znak";

// Every syntax error of the language: the Czech message (what()) and the
// 1-based position at which it was found. The scanning helpers below give
// byte positions in the text they scan; the parser (TExpressionCreator)
// reports character positions in the text it was given.
class SyntaxExcept : public ENelpa {
public:
  SyntaxExcept(const std::string& message, int32_t pos) : ENelpa(message), Pos(pos) {}
  static SyntaxExcept CreatePos(const std::string& message, int32_t pos) {
    return SyntaxExcept(message, pos);
  }
  int32_t Pos;
};

// Positions below are 1-based byte positions in the UTF-8 text; 0 means the
// text is used up. Only the space character is a blank.

// ".", "0"-"9", "@", "A"-"Z", "_", "a"-"z".
bool IsNameChar(char ch);

// Moves pos over blanks; 0 when it passes the end (or was 0 or beyond it).
void SkipBlanks(std::string_view text, int& pos);

// True when nothing but blanks remains from pos on.
bool IsRestBlank(std::string_view text, int pos);

// After SkipBlanks, the longest run of name characters (number characters
// for ReadNumber); pos ends after the run, 0 when the run reaches the end.
std::string ReadName(std::string_view text, int& pos);
std::string ReadNumber(std::string_view text, int& pos);

// After SkipBlanks, steps over the opening apostrophe and reads up to the
// next one (or the end), stepping over it; pos becomes 0 past the end.
std::string ReadQuoted(std::string_view text, int& pos);

// After SkipBlanks, the text between the "(" at pos and its matching ")"
// (apostrophes not honoured); pos ends after the ")", 0 at the end. Raises
// "Ocekavam: (" and "Ocekavam: )".
std::string ReadParenthesized(std::string_view text, int& pos);

// Finds the binary operator at which the text is split: the rightmost of the
// loosest level present, quoted texts and groups skipped. opText is the
// operator as written; pos the position after it, 0 when it ends the text.
// May raise "Ocekavam: )" for an unclosed group.
bool FindMainOperator(std::string_view text, int& pos, std::string& opText);

} // namespace kuv
