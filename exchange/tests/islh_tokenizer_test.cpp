// The ISLH byte tokenizer: tag forms, what it passes over, and input cut short by the end.
#include "exchange/islh_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// The start tags of a text as "name[a=v,b=w]" ("/" after an empty tag),
// end tags as "/", and the error text last.
std::string islhTokens(std::string_view text) {
  TIslhTokenizer tokenizer(text);
  // One tag object serves the whole loop. It is read only after a start tag, because the end,
  // error and end tag cases leave the pass before that point.
  TIslhTag tag;
  std::string out;
  while (true) {
    const auto token = tokenizer.Next(tag);
    if (token == TIslhTokenizer::TToken::End) break;
    // The separating space goes before a token, so an error after a complete tag reads "A[]/
    // ERROR{...}", the prefix the test of cut input looks for.
    if (!out.empty()) out += ' ';
    if (token == TIslhTokenizer::TToken::Error) {
      out += "ERROR{" + tokenizer.ErrorText() + "}";
      break;
    }
    if (token == TIslhTokenizer::TToken::EndTag) {
      out += "/";
      continue;
    }
    out += std::string(tag.Name) + "[";
    for (size_t i = 0; i < tag.Attributes.size(); ++i)
      out += (i ? "," : "") + std::string(tag.Attributes[i].first) + "=" +
             std::string(tag.Attributes[i].second);
    out += "]";
    // The slash is glued to the bracket, which keeps an empty tag "A[]/" apart from a start tag
    // followed by an end tag, "A[] /".
    if (!tag.Open) out += "/";
  }
  return out;
}

TEST(IslhTokenizerTest, TagFormsGiveTheSameElement) {
  // Values come out as written: "&amp;" stays undecoded and a repeated attribute is listed twice.
  // In S=<x< the character after the equals sign serves as the quote, so the value is x. An end
  // tag is reported without checking its name: </B> after <A> is no error.
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"<PSK/>", "PSK[]/"},
      {"<PSK />", "PSK[]/"},
      {"<PSK>", "PSK[]"},
      {"<PSK >", "PSK[]"},
      {"<B S=\"1$2\"/>", "B[S=1$2]/"},
      {"<B S='1$2'/>", "B[S=1$2]/"},
      {"<B  S = \"1$2\" />", "B[S=1$2]/"},
      {"<B\r\n\tS=\"1$2\"\n/>", "B[S=1$2]/"},
      {"<B S=\"it's\"/>", "B[S=it's]/"},
      {"<B S=\"a>b\"/>", "B[S=a>b]/"},
      {"<B S=<x< T=\"y\"/>", "B[S=x,T=y]/"},
      {"<B S=\"1\" S=\"2\"/>", "B[S=1,S=2]/"},
      {"<B S=\"a &amp; b\"/>", "B[S=a &amp; b]/"},
      {"text<A>more</B>", "A[] /"},
      {"<!-- c --><A/>", "A[]/"},
      {"<!--c--><A/>", "A[]/"},
      {"<!-- a -- b --><A/>", "A[]/"},
      {"<!DOCTYPE x><A/>", "A[]/"},
      {"<?pi data?><A/>", "A[]/"},
      {"\xEF\xBB\xBF<A/>", "A[]/"},
  };
  for (const auto& c : cases) EXPECT_EQ(islhTokens(c.text), c.tokens) << c.text;
}

TEST(IslhTokenizerTest, DeclarationIsATagWithItsEncoding) {
  TIslhTokenizer tokenizer("<?xml version=\"1.0\" encoding=\"utf-8\"?><A/>");
  TIslhTag tag;
  // The declaration comes back as a start tag, while another instruction such as <?pi data?> is
  // passed over.
  ASSERT_EQ(tokenizer.Next(tag), TIslhTokenizer::TToken::StartTag);
  EXPECT_TRUE(tag.Declaration);
  EXPECT_TRUE(IslhDeclaresUtf8(tag));
  TIslhTokenizer other("<?XML encoding='windows-1250'?>");
  ASSERT_EQ(other.Next(tag), TIslhTokenizer::TToken::StartTag);
  // The same tag object is filled again here, so an encoding left from the first text would make
  // this check fail.
  EXPECT_FALSE(IslhDeclaresUtf8(tag));
}

TEST(IslhTokenizerTest, InputCutShortEndsWithTheOffsetOfWhatWasCut) {
  // Offsets count from 0 at the start of the whole text. <A/> takes bytes 0 to 3, so the cut tag
  // starts at 4 and its attribute S at 7. After a line break the line number grows but the offset
  // runs on: the S in the second line is byte 8.
  const struct {
    const char* text;
    const char* message;
    const char* where;
  } cases[] = {
      {"<A/><B", "značka \"B\" je useknutá", "bajt 4"},
      {"<A/><B S=\"1", "atributu \"S\"", "bajt 7"},
      {"<A/>\n<B S=", "nenalezen úvodní apostrof", "řádek č.2, bajt 8"},
      {"<A/><!-- never", "neukončená poznámka", "bajt 4"},
      {"<A/><!DOCTYPE", "neukončená deklarace", "bajt 4"},
      {"<A/><?pi", "neukončená instrukce", "bajt 4"},
      {"<A/></A", "neukončená koncová značka", "bajt 4"},
      {"<A/><B S=\"1\" /", "značka \"B\"", "bajt 4"},
  };
  for (const auto& c : cases) {
    const std::string tokens = islhTokens(c.text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the complete tag is still delivered before the error.
    EXPECT_EQ(tokens.rfind("A[]/ ERROR{", 0), 0u) << c.text << ": " << tokens;
    EXPECT_NE(tokens.find(c.message), std::string::npos) << c.text << ": " << tokens;
    EXPECT_NE(tokens.find(c.where), std::string::npos) << c.text << ": " << tokens;
  }
}

TEST(IslhTokenizerTest, EmptyAndTextOnlyInputsHaveNoTags) {
  for (const char* text : {"", "   ", "no tags at all", ">>>"})
    EXPECT_EQ(islhTokens(text), "") << text;
}

} // namespace
} // namespace kuv
