// The byte tokenizer of the ISLH reader.
#include "exchange/islh_tokenizer.h"

#include <algorithm>
#include <cstring>

namespace kuv {

namespace {

// Compares four fixed characters instead of asking the locale, so bytes above 127 never count as
// blanks.
bool islhBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// Only a to z are folded, by the distance of 32 between the ASCII cases; other bytes, such as
// those of accented letters, must be identical.
bool IslhSameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

int32_t TIslhTokenizer::LineAt(size_t offset) const {
  offset = std::min(offset, FData.size());
  return 1 + static_cast<int32_t>(
                 std::count(FData.begin(), FData.begin() + static_cast<ptrdiff_t>(offset), '\n'));
}

TIslhTokenizer::TToken TIslhTokenizer::fail(const std::string& what, size_t offset) {
  FError =
      what + "\r\nřádek č." + std::to_string(LineAt(offset)) + ", bajt " + std::to_string(offset);
  // Moving to the end makes the following Next answer End, so a caller's loop stops after one
  // error.
  FPos = FData.size();
  return TToken::Error;
}

// Loops over what it passes by and returns only for a tag, an error or the end. Text before the
// next "<" is skipped without being reported.
TIslhTokenizer::TToken TIslhTokenizer::Next(TIslhTag& tag) {
  while (true) {
    const void* lt =
        FPos < FData.size() ? std::memchr(FData.data() + FPos, '<', FData.size() - FPos) : nullptr;
    if (!lt) {
      FPos = FData.size();
      return TToken::End;
    }
    const size_t start = static_cast<size_t>(static_cast<const char*>(lt) - FData.data());
    FPos = start + 1;
    std::string_view rest = FData.substr(FPos);
    // Must be tested before the plain "!" below, or a comment such as "<!-- a>b -->" would end at
    // its first ">".
    if (rest.starts_with("!--")) {
      // The search starts behind the opening "!--", so its dashes cannot serve as part of the
      // closing "-->".
      const size_t end = FData.find("-->", FPos + 3);
      if (end == std::string_view::npos)
        return fail("CHYBA při načítání souboru: neukončená poznámka", start);
      FPos = end + 3;
    } else if (rest.starts_with("!")) {
      const size_t end = FData.find('>', FPos);
      if (end == std::string_view::npos)
        return fail("CHYBA při načítání souboru: neukončená deklarace", start);
      FPos = end + 1;
    } else if (rest.starts_with("?")) {
      size_t nameEnd = FPos + 1;
      while (nameEnd < FData.size() && !islhBlank(FData[nameEnd]) && FData[nameEnd] != '?' &&
             FData[nameEnd] != '>')
        ++nameEnd;
      // The whole name is compared, question mark included, so "<?xml-stylesheet" is passed over
      // as an ordinary instruction.
      if (IslhSameName(FData.substr(FPos, nameEnd - FPos), "?xml")) {
        tag.Offset = start;
        return readStartTag(tag, true);
      }
      const size_t end = FData.find("?>", FPos);
      if (end == std::string_view::npos)
        return fail("CHYBA při načítání souboru: neukončená instrukce", start);
      FPos = end + 2;
    } else if (rest.starts_with("/")) {
      const size_t end = FData.find('>', FPos);
      if (end == std::string_view::npos)
        return fail("CHYBA při načítání souboru: neukončená koncová značka", start);
      FPos = end + 1;
      // The tag argument is left as the last start tag filled it; the name of the end tag is not
      // handed over.
      return TToken::EndTag;
    } else {
      tag.Offset = start;
      return readStartTag(tag, false);
    }
  }
}

// Fills the tag with views into the buffer and moves FPos only on success or through fail. The
// offset of "<" must already be in the tag, because the errors point to it.
TIslhTokenizer::TToken TIslhTokenizer::readStartTag(TIslhTag& tag, bool declaration) {
  tag.Attributes.clear();
  tag.Open = false;
  tag.Declaration = declaration;
  const size_t n = FData.size();
  const char* d = FData.data();
  size_t p = FPos;
  const size_t nameStart = p;
  // A slash ends the name only when ">" follows, so "<a/b>" has the name "a/b" and "<a/>" the name
  // "a".
  while (p < n && !islhBlank(d[p]) && d[p] != '>' &&
         !(d[p] == '/' && p + 1 < n && d[p + 1] == '>') && !(declaration && d[p] == '?'))
    ++p;
  tag.Name = FData.substr(nameStart, p - nameStart);
  auto cut = [&tag] {
    return "CHYBA při načítání souboru: značka \"" + std::string(tag.Name) +
           "\" je useknutá koncem souboru";
  };
  while (true) {
    while (p < n && islhBlank(d[p])) ++p;
    if (p >= n) return fail(cut(), tag.Offset);
    if (d[p] == '>') {
      tag.Open = true;
      FPos = p + 1;
      return TToken::StartTag;
    }
    if (d[p] == '/' || d[p] == '?') {
      if (p + 1 >= n) return fail(cut(), tag.Offset);
      if (d[p + 1] == '>') {
        // "<a/>" is reported as not open, whereas the XML declaration counts as open although it
        // closes with two characters.
        tag.Open = declaration;
        FPos = p + 2;
        return TToken::StartTag;
      }
      ++p; // a stray byte of the tag
      continue;
    }
    // An attribute: its name up to "=", a blank or the end of the tag.
    const size_t attrStart = p;
    while (p < n && d[p] != '=' && !islhBlank(d[p]) && d[p] != '>' && d[p] != '/') ++p;
    std::string_view name = FData.substr(attrStart, p - attrStart);
    while (p < n && islhBlank(d[p])) ++p;
    if (p >= n) return fail(cut(), tag.Offset);
    if (d[p] != '=') {
      if (name.empty()) ++p; // a lone "/" or the like
      continue;              // a name without a value is dropped
    }
    ++p;
    while (p < n && islhBlank(d[p])) ++p;
    if (p >= n)
      return fail("CHYBA při načítání atributu \"" + std::string(name) +
                      "\", nenalezen úvodní apostrof nebo uvozovka",
                  attrStart);
    const char quote = d[p];
    if (quote != '"' && quote != '\'' && quote != '<') {
      // An unquoted value: taken up to a blank or the end of the tag.
      const size_t valueStart = p;
      // A slash inside an unquoted value is kept: in "<a b=x/y/>" the value is "x/y".
      while (p < n && !islhBlank(d[p]) && d[p] != '>' &&
             !(d[p] == '/' && p + 1 < n && d[p + 1] == '>'))
        ++p;
      if (p >= n) return fail(cut(), tag.Offset);
      tag.Attributes.emplace_back(name, FData.substr(valueStart, p - valueStart));
      continue;
    }
    // Only the same character closes the value, so it may hold ">", line breaks and the other kind
    // of quote.
    const void* close = std::memchr(d + p + 1, quote, n - p - 1);
    if (!close) return fail("CHYBA při načítání atributu \"" + std::string(name) + "\"", attrStart);
    const size_t end = static_cast<size_t>(static_cast<const char*>(close) - d);
    tag.Attributes.emplace_back(name, FData.substr(p + 1, end - p - 1));
    p = end + 1;
  }
}

// The first attribute called encoding decides; a declaration without one answers false.
bool IslhDeclaresUtf8(const TIslhTag& declaration) {
  for (const auto& [name, value] : declaration.Attributes)
    if (IslhSameName(name, "encoding")) return IslhSameName(value, "UTF-8");
  return false;
}

} // namespace kuv
