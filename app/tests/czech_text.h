// The texts a user reads, judged: Czech letters that are UTF-8 read as Windows-1250, English
// words where the system speaks Czech, and window titles that are class or form names.
#pragma once

#include "platform/code_pages.h"
#include "platform/utf8.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::test {

// The characters of a UTF-8 text (a byte that is no UTF-8 stands for itself).
inline std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : extra == 1 ? b & 0x1Fu : b;
    bool whole = i + extra < text.size();
    for (int k = 1; whole && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3Fu);
    }
    if (!whole) {
      out += b;
      ++i;
      continue;
    }
    out += c;
    i += extra + 1;
  }
  return out;
}

// The byte patterns of mojibake. A Czech letter, a Czech quotation mark or a
// dash in UTF-8 is a lead byte C2 to C5 or E2 followed by bytes 80 to BF; read
// as Windows-1250 (as a file without a byte-order mark is read) each lead
// becomes one of "Â", "Ă", "Ä", "Ĺ", "â" and each following byte one of the
// characters of Windows-1250 0x80 to 0xBF: "é" turns into "Ă©", "ř" into
// "Ĺ™", "ě" into "Ä›", "„" into "â€ž". Correct Czech has none of these
// pairs: "Ă" and "Â" are no Czech letters, and Czech words put no "Š", "Ť",
// "ž" and the like after "Ä", "Ĺ" or "â".
struct TMojibakeTable {
  std::u32string Leads;
  std::u32string Follows;
};

inline const TMojibakeTable& MojibakeTable() {
  static const TMojibakeTable table = [] {
    TMojibakeTable t;
    for (unsigned char b : {0xC2, 0xC3, 0xC4, 0xC5, 0xE2})
      t.Leads += CodePageCharacter(b, TCodePage::cpWindows);
    for (int b = 0x80; b <= 0xBF; ++b)
      t.Follows += CodePageCharacter(static_cast<unsigned char>(b), TCodePage::cpWindows);
    return t;
  }();
  return table;
}

// The first pair of characters of the text that is UTF-8 read as
// Windows-1250, as UTF-8; empty when there is none.
inline std::string Mojibake(std::string_view text) {
  const TMojibakeTable& table = MojibakeTable();
  const std::u32string chars = CodePoints(text);
  for (size_t i = 0; i + 1 < chars.size(); ++i)
    if (table.Leads.find(chars[i]) != std::u32string::npos &&
        table.Follows.find(chars[i + 1]) != std::u32string::npos) {
      std::string pair;
      for (char32_t c : chars.substr(i, 2)) Utf8Append(pair, c);
      return pair;
    }
  return {};
}

// English words that no Czech text of the system holds (Czech words spelt the
// same, as "to", "a", "on", "by", "no", "list" or "do", are not among them, nor
// "in" and "at", which folder names hold).
inline const std::vector<std::string>& EnglishWords() {
  static const std::vector<std::string> words = {
      "the",     "is",      "are",     "was",     "were",     "been",   "not",     "of",
      "and",     "or",      "with",    "without", "from",     "into",   "than",    "more",
      "file",    "files",   "error",   "errors",  "cannot",   "could",  "should",  "failed",
      "missing", "found",   "bytes",   "header",  "short",    "made",   "its",     "length",
      "radius",  "arc",     "unknown", "invalid", "expected", "line",   "lines",   "this",
      "that",    "there",   "which",   "has",     "have",     "does",   "must",    "only",
      "empty",   "wrong",   "number",  "read",    "written",  "open",   "cut",     "after",
      "before",  "end",     "ends",    "point",   "points",   "record", "table",   "field",
      "value",   "name",    "layer",   "class",   "out",      "range",  "too",     "many",
      "for",     "skipped", "ignored", "kept",    "dropped",  "past",   "outside", "inside"};
  return words;
}

// The first word of the text that is English (see EnglishWords); empty when
// there is none. Words are runs of ASCII letters, compared without case.
inline std::string EnglishWord(std::string_view text) {
  std::string word;
  auto check = [&]() -> bool {
    if (word.empty()) return false;
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& english : EnglishWords())
      if (lower == english) return true;
    word.clear();
    return false;
  };
  for (size_t i = 0; i <= text.size(); ++i) {
    const auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    const bool letter = c < 0x80 && std::isalpha(c);
    // A letter next to a non-ASCII byte is part of a Czech word.
    if (c >= 0x80) {
      word.clear();
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) >= 0x80 ||
                                     std::isalpha(static_cast<unsigned char>(text[i + 1]))))
        ++i;
      continue;
    }
    if (letter) {
      word += static_cast<char>(c);
      continue;
    }
    if (check()) return word;
  }
  return {};
}

// Why a window title is no title a user should read: a class, form or
// program name of the code, or no word at all; empty for a real title.
inline std::string InternalTitle(std::string_view title) {
  bool anyLetter = false, blank = false, identifier = true, underscore = false, camel = false,
       digitAfterLetter = false;
  for (size_t i = 0; i < title.size(); ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    anyLetter = anyLetter || c >= 0x80 || std::isalpha(c);
    blank = blank || c == ' ';
    identifier = identifier && c < 0x80 && (std::isalnum(c) || c == '_');
    underscore = underscore || c == '_';
    if (i > 0) {
      const auto before = static_cast<unsigned char>(title[i - 1]);
      camel = camel || (std::islower(before) && std::isupper(c));
      digitAfterLetter = digitAfterLetter || (std::isalpha(before) && std::isdigit(c));
    }
  }
  if (!anyLetter) return "a title without a word";
  if (blank || !identifier) return {};
  const std::string_view endings[] = {"Form", "Dialog", "Frame"};
  for (std::string_view ending : endings)
    if (title.size() >= ending.size() && title.substr(title.size() - ending.size()) == ending)
      return "the name of a form";
  if (underscore || camel) return "an identifier of the code";
  if (digitAfterLetter) return "a program's or file's name";
  if (title.size() > 1 && title[0] == 'T' && std::isupper(static_cast<unsigned char>(title[1])))
    return "the name of a class";
  return {};
}

// What is wrong with a text the system shows (a box, a protocol line, a
// label): mojibake or an English word; empty when nothing is.
inline std::string TextFault(std::string_view text) {
  if (std::string pair = Mojibake(text); !pair.empty()) return "mojibake \"" + pair + "\"";
  if (std::string word = EnglishWord(text); !word.empty())
    return "the English word \"" + word + "\"";
  return {};
}

} // namespace kuv::test
