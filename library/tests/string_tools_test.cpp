/*
 * Tests the tools that turn one text into another: cutting, replacing, converting code pages and
 * hashing. A row names a tool with its arguments and the text expected as its result. Where a tool
 * keeps something of its own, such as a translation table or a normalised argument, the tool
 * object is made directly and questioned before it is deleted.
 */
#include "library/string_tools.h"

#include "library/tests/library_fixture.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "shell/czech_code_pages.h"

namespace kuv {
namespace {

class StringTools : public test::LibraryTest {};

TEST_F(StringTools, TextFunctions) {
  // TStringToInteger takes the first run of digits and drops a sign: "a10b20" gives 10 and "-12"
  // gives 12, while 2147483648, one above the largest int, gives 0. TStringToDelimiter splits at
  // "=" when no delimiter is given, trims the part and counts parts from 0. TStringCopy counts
  // characters from 1, not bytes: from place 2 three characters are "luť", and place 9 of 9 gives
  // just "ý".
  const struct {
    std::string tool;
    std::vector<std::string> arguments;
    std::string result;
  } cases[] = {
      {"TCat", {"a", "b"}, "ab"},
      {"TStringToInteger", {"ab007c"}, "7"},
      {"TStringToInteger", {"-12"}, "12"},
      {"TStringToInteger", {"a10b20"}, "10"},
      {"TStringToInteger", {"bez číslic"}, "0"},
      {"TStringToInteger", {"99999999999"}, "0"},
      {"TStringToInteger", {"2147483647"}, "2147483647"},
      {"TStringToInteger", {"2147483648"}, "0"},
      {"TStringToDelimiter", {" key = value ", "", "1"}, "value"},
      {"TStringToDelimiter", {" key = value ", "", "0"}, "key"},
      {"TStringToDelimiter", {"key = value", "", "2"}, ""},
      {"TStringToDelimiter", {"a;b", ";x", "1"}, "b"},
      {"TStringToDelimiter", {"žluť→kůň", "→", "1"}, "kůň"},
      {"TStringCopy", {"žluťoučký", "2", "3"}, "luť"},
      {"TStringCopy", {"žluťoučký", "0", "3"}, ""},
      {"TStringCopy", {"žluťoučký", "9", "5"}, "ý"},
      {"TStringCopy", {"žluťoučký", "10", "1"}, ""},
      {"TStringCopy", {"žluťoučký", "1", "0"}, ""},
      {"TUpperCase",
       {"Příliš žluťoučký kůň úpěl ďábelské ódy"},
       "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY"},
      {"TUpperCase", {""}, ""},
      {"TStringReplace", {"Aaa", "a", "b"}, "bbb"},
      {"TStringReplace", {"ŽLUŤ žluť", "žluť", "x"}, "x x"},
      {"TStringReplace", {"aaa", "a", "aa"}, "aaaaaa"},
      {"TStringReplace", {"abc", "", "x"}, "abc"},
  };
  // TStringReplace ignores case and does not search what it has put in: "aaa" with "a" turned to
  // "aa" gives six letters and comes to an end. An empty search text changes nothing.
  for (const auto& c : cases)
    EXPECT_EQ(c.result, callRow(c.tool, nullptr, c.arguments)) << c.tool << " " << c.arguments[0];
}

TEST_F(StringTools, CatAppendsToStringElementInput) {
  TStringElement text;
  text.SetAsString("x");
  EXPECT_EQ("xab", call("TCat", &text, {"a", "b"}));
  // The result is written back into the input element, not just returned.
  EXPECT_EQ("xab", text.GetAsString());
  TStringElement source;
  source.SetAsString("č. 42");
  // The input element wins over the argument, hence 42 and not 7.
  EXPECT_EQ("42", call("TStringToInteger", &source, {"7"}));
}

TEST_F(StringTools, TranslateAppliesItemsInOrder) {
  TTool* t = tool("TStringTranslate", nullptr, {"a"});
  auto* translate = static_cast<TStringTranslate*>(t);
  TStringListElement* table = translate->GetTranslateTable();
  EXPECT_TRUE(table->IsMyOwner(translate));
  // The order matters: the first item turns "a" into "b", and the second works on that and gives
  // "c". Applied the other way round, the result would be "b".
  table->AddNameIsValue("a=b");
  table->AddNameIsValue("b=c");
  t->DoIt();
  EXPECT_EQ("c", translate->GetResult());
  // A new table replaces (and frees) the one held.
  auto* other = new TStringListElement;
  other->AddNameIsValue("A=ž");
  translate->SetTranslateTable(other);
  EXPECT_EQ(1, translate->Count());
  // The second run starts from the argument "a" again, not from the earlier result "c", in which
  // "A=ž" would find nothing to replace.
  t->DoIt();
  EXPECT_EQ("ž", translate->GetResult());
  delete t;
  // Without a table the text stays.
  EXPECT_EQ("abc", call("TStringTranslate", {"abc"}));
}

// The text as 8-bit bytes of `page`, read back through Windows-1250.
std::string seenAs(const std::string& bytes) { return CodePageToUtf8(bytes, TCodePage::cpWindows); }

TEST_F(StringTools, ConvertCodePageEveryPair) {
  const std::string text = "Žluťoučký kůň";
  // The expected texts are built with the conversion functions themselves, since most of these
  // bytes cannot be written readably in the table.
  const std::string ansi = EncodeAnsiText(text);
  const std::string utf8AsAnsi = Utf8EncodeAsAnsi(text);
  const std::string cp852Text = seenAs(Win1250ToCP852(ansi)); // CP852 bytes seen as ANSI
  // A conversion goes from cp1 to cp2. As a target, "ansi" and "ibm" give plain ASCII. Some names
  // work on one side alone: "885" is accepted as a target, but as a source it leaves the text
  // unchanged, as do unknown names and the pair "win" and "1250".
  const struct {
    std::string input, cp1, cp2, result;
  } cases[] = {
      {text, "win", "ansi", seenAs(Win1250ToPlainAscii(ansi))},
      {text, "1250", "852", cp852Text},
      {text, "WIN", "8859-2", seenAs(Win1250ToIso88592(ansi))},
      {text, "win", "utf8", utf8AsAnsi},
      {cp852Text, "852", "ibm", seenAs(Win1250ToPlainAscii(ansi))},
      {cp852Text, "latin2", "win", text},
      {cp852Text, "852", "8859-2", seenAs(Win1250ToIso88592(ansi))},
      {cp852Text, "852", "utf-8", utf8AsAnsi},
      {utf8AsAnsi, "utf8", "ansi", seenAs(Win1250ToPlainAscii(ansi))},
      {utf8AsAnsi, "utf8", "win", text},
      {utf8AsAnsi, "utf8", "852", cp852Text},
      {utf8AsAnsi, "utf8", "885", seenAs(Win1250ToIso88592(ansi))},
      // left as they are
      {text, "win", "1250", text},
      {text, "kam", "win", text},
      {text, "win", "kam", text},
      {text, "852", "iso8859-2", text},
      {text, "ansi", "win", text},
      {text, "885", "win", text},
      {text, "wi", "852", text},
      {text, "win", "xyz", text},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, call("TConvertCodePage", {c.input, c.cp1, c.cp2})) << c.cp1 << "→" << c.cp2;
  // If the plain form equalled the text, the rows that expect it could not be told from those left
  // as they are.
  EXPECT_NE(text, seenAs(Win1250ToPlainAscii(ansi)));
  TTool* t = tool("TConvertCodePage", nullptr, {"x", "WIN", "Latin2"});
  // The page names are kept in lower case, whatever the spelling given.
  EXPECT_EQ("win", t->GetPropertyStringByName("CP1"));
  EXPECT_EQ("latin2", t->GetPropertyStringByName("CP2"));
  delete t;
}

TEST_F(StringTools, HashStringDigests) {
  // An empty type gives SHA-1, the digest of 40 digits, and the case of the type does not count. A
  // type that is not known gives "0" instead of a digest.
  const struct {
    std::string text, type, result;
  } cases[] = {
      {"abc", "md5", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "MD5", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abc", "", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "sha1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abc", "SHA-256", "0"},
      // Czech text is hashed as its Windows-1250 bytes: "ž" is the byte 0x9E.
      {"ž", "md5", "cef5c0b7ced3eec92731bc66e4ed0b9f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, call("THashString", {c.text, c.type})) << c.text << " " << c.type;
  TTool* t = tool("THashString", nullptr, {"x", "md5"});
  // The type is kept in upper case, unlike the page names of TConvertCodePage.
  EXPECT_EQ("MD5", t->GetPropertyStringByName("HashType"));
  delete t;
}

} // namespace
} // namespace kuv
