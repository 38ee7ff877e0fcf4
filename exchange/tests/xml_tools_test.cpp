// The XML reader and writer tools: trees read from files and texts, written back, and bad input.
#include "exchange/xml_tools.h"

#include "exchange/dtd_model.h"
#include "exchange/register_classes.h"
#include "exchange/xml_documents.h"
#include "model/messages.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kuv {
namespace {

// Gives each test its own folder and short ways to load and save. The trees are plain pointers,
// which the tests release with DestroyElement.
class XmlToolsTest : public test::ToolTest {
protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_xml_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    test::ToolTest::TearDown();
  }

  // The tree read from a file; the caller frees it.
  TXML_FileElement* loadFile(const std::filesystem::path& file) {
    // The loader is gone when the function returns while the tree is still used, so the output
    // must not depend on the loader's lifetime.
    TXMLLoad loader;
    loader.SetFileName(file.string());
    loader.DoIt();
    return As<TXML_FileElement>(loader.GetOutput());
  }
  // The tree read from a text.
  TXML_FileElement* loadText(const std::string& text) {
    // Declared before the loader, so it is destroyed after it and the loader's input pointer stays
    // valid throughout.
    TStringElement input;
    input.SetAsString(text);
    TXMLLoad loader;
    loader.SetInput(&input);
    loader.DoIt();
    return As<TXML_FileElement>(loader.GetOutput());
  }
  void save(TXML_FileElement* file, const std::filesystem::path& to) {
    TXMLSave saver;
    saver.SetInput(file);
    saver.SetFileName(to.string());
    saver.DoIt();
  }

  std::filesystem::path dir;
};

// The tree in one line: name[attributes]{text}(children).
std::string dump(TElement* element) {
  // The file element is no node, so it adds only its children, without name or brackets: two
  // top-level tags print as "a c", while children of a node print as "a(b d)".
  std::string out;
  auto* node = As<TXML_NodeElement>(element);
  if (node) {
    out += node->GetName();
    // Without attributes the brackets are left out altogether, so the expected text of a bare tag
    // is just its name.
    if (!node->GetNoAttributes()) {
      TStringListElement* list = node->GetAttributes();
      out += "[";
      for (int i = 0; i < list->Count(); ++i)
        out += (i ? "," : "") + list->GetNameAtIndex(i) + "=" + list->GetString(i);
      out += "]";
    }
    if (!node->GetText().empty()) out += "{" + node->GetText() + "}";
  }
  auto* entity = As<TEntity>(element);
  if (entity && entity->Count() > 0) {
    out += node ? "(" : "";
    for (int i = 0; i < entity->Count(); ++i) out += (i ? " " : "") + dump(entity->At(i));
    out += node ? ")" : "";
  }
  return out;
}

TEST_F(XmlToolsTest, TwoChildDocumentGoesRoundWithSpecialCharacters) {
  // The literals here are UTF-8, but the document declares Windows-1250, so this text has to be
  // converted before its bytes go into the file.
  const std::string cp1250 = EncodeAnsiText("čeština");
  std::ofstream(dir / "in.xml", std::ios::binary)
      << "<?xml   version=\"1.0\"  encoding=\"Windows-1250\"?>\r\n"
         "<ROOT>\r\n"
         "  <A name=\"x &quot;q&quot;\" val=\"&lt;b&gt; &amp; c\">text &amp; more</A>\r\n"
         "  <B Id='7' popis='He said \"hi\" &lt;3'>"
      << cp1250 << "</B>\r\n</ROOT>\r\n";
  TXML_FileElement* file = loadFile(dir / "in.xml");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetHeader(), "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>");
  // Attributes called name, value or id, in any case, are stored with a leading @; "val" is not
  // one of them and keeps its plain name.
  const std::string expected = "ROOT(A[@name=x \"q\",val=<b> & c]{text & more} "
                               "B[@Id=7,popis=He said \"hi\" <3]{čeština})";
  EXPECT_EQ(dump(file), expected);

  save(file, dir / "out.xml");
  // The bytes differ from the input on purpose: the blanks before the tags are gone, and
  // attributes given in single quotes come back in double ones with the inner quotes escaped.
  EXPECT_EQ(test::FileBytes(dir / "out.xml"),
            "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n"
            "<ROOT>\r\n"
            "<A name=\"x &quot;q&quot;\" val=\"&lt;b&gt; &amp; c\">text &amp; more</A>\r\n"
            "<B Id=\"7\" popis=\"He said &quot;hi&quot; &lt;3\">" +
                cp1250 + "</B>\r\n</ROOT>\r\n");
  // Reading the output again shows that these changes of form lose nothing of the tree.
  TXML_FileElement* again = loadFile(dir / "out.xml");
  EXPECT_EQ(dump(again), expected);
  DestroyElement(again);
  DestroyElement(file);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(XmlToolsTest, CharactersOutsideTheCodePageSurviveAndUtf8StaysUtf8) {
  // The text is handed over as UTF-8 although it declares Windows-1250: for a text the declaration
  // does not govern the reading, but it does choose the encoding when the tree is saved.
  TXML_FileElement* file = loadText("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>"
                                    "<a t=\"Ω≠\">Žluťoučký Ω</a>");
  save(file, dir / "ansi.xml");
  // Ω is U+03A9, decimal 937, and ≠ is U+2260, decimal 8800. Neither exists in the code page, so
  // they are written as numeric references, which the next load turns back into letters.
  EXPECT_NE(test::FileBytes(dir / "ansi.xml").find("t=\"&#937;&#8800;\""), std::string::npos);
  TXML_FileElement* back = loadFile(dir / "ansi.xml");
  EXPECT_EQ(dump(back), "a[t=Ω≠]{Žluťoučký Ω}");
  DestroyElement(back);
  DestroyElement(file);

  // A UTF-8 declaration reads and writes UTF-8.
  std::ofstream(dir / "utf8.xml", std::ios::binary)
      << "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a t=\"Ω\">č</a>";
  // The byte order mark before the declaration must not end up in the tree.
  file = loadFile(dir / "utf8.xml");
  EXPECT_EQ(dump(file), "a[t=Ω]{č}");
  save(file, dir / "utf8_out.xml");
  EXPECT_NE(test::FileBytes(dir / "utf8_out.xml").find("<a t=\"Ω\">č</a>"), std::string::npos);
  DestroyElement(file);
}

TEST_F(XmlToolsTest, ReaderCases) {
  struct Case {
    const char* text;
    const char* tree;
  };
  // References are replaced in a single pass: &amp;lt; becomes &lt; and not <. &#0; and &#xD800;
  // are no valid characters and stay as written. A repeated attribute name, compared without case,
  // keeps the first spelling and takes the last value, so other and Other give other=p. In v=<x<
  // the character < opens and closes the value as a quote would.
  const Case table[] = {
      {"<a x=\"1\"/>", "a[x=1]"},
      {"<a  x = '1' />", "a[x=1]"},
      {"<a x=\"1\" ></a>", "a[x=1]"},
      {"<!-- note --><a/>", "a"},
      {"<!--note--><a/><!-- <b/> --><c/>", "a c"},
      {"<?pi anything?><a/>", "a"},
      // The document type is skipped, its entities neither read nor expanded.
      {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "a{&e;}"},
      {"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>&xxe;</a>", "a{&xxe;}"},
      // A CDATA section is kept as it stands.
      {"<a>x<![CDATA[ 1  <&amp;> 2 ]]></a>", "a{ 1  <&amp;> 2 }"},
      // An end tag closes the open element, whatever its name.
      {"<a><b></c><d/></a>", "a(b d)"},
      {"<a v=\"it's\"/>", "a[v=it's]"},
      {"<a v=<x< /></a>", "a[v=x]"},
      {"<a v=\"&#65;&#x42;&#x10FFFF;&#0;&#xD800;&nbsp;&LT;&amp;lt;\"/>",
       "a[v=AB\U0010FFFF&#0;&#xD800;&nbsp;<&lt;]"},
      {"<a Name=\"n\" VALUE=\"v\" id=\"i\" other=\"o\" Other=\"p\"/>",
       "a[@Name=n,@VALUE=v,@id=i,other=p]"},
      // Blank runs between tags are no text; the last non-blank run is.
      {"<a>\r\n  <b>  \n </b>t1<c/>  </a>", "a{t1}(b c)"},
      {"<a>x &amp;&lt; y</a>", "a{x &< y}"},
  };
  for (const Case& c : table) {
    TXML_FileElement* file = loadText(c.text);
    EXPECT_EQ(dump(file), c.tree) << c.text;
    // The streamed part is evaluated only when the check fails, and then Shown has at least one
    // entry to index.
    EXPECT_TRUE(ui.Shown.empty()) << c.text << ": " << ui.Shown[0].text;
    ui.Shown.clear();
    DestroyElement(file);
  }
}

TEST_F(XmlToolsTest, MalformedInputIsReportedOnceAndKeepsWhatWasRead) {
  struct Case {
    const char* text;
    const char* tree;
    const char* firstError;
  };
  const Case table[] = {
      {"<a><b x=\"1", "a(b)", "CHYBA při načítání atributu \"x\"\r\nřádek č.1 (in.xml)"},
      {"<a x=", "a",
       "CHYBA při načítání atributu \"x\", nenalezen úvodní apostrof nebo uvozovka\r\nřádek "
       "č.1 (in.xml)"},
      {"<a>\n<b>text", "a(b{text})",
       "CHYBA při načítání souboru in.xml: soubor končí uvnitř elementu \"b\"\r\nřádek č.2"},
      {"<a\n", "a",
       "CHYBA při načítání souboru in.xml: soubor končí uvnitř značky \"a\"\r\nřádek č.2"},
  };
  // The messages repeat the file name as it was given. Working inside the folder lets the cases
  // load plain "in.xml" and expect the same text on each machine.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (const Case& c : table) {
    // Delivered messages and boxes outlast a case, so both are emptied before the counts below are
    // taken.
    test::Delivered().clear();
    ui.Shown.clear();
    std::ofstream("in.xml", std::ios::binary) << c.text;
    TXML_FileElement* file = loadFile("in.xml");
    // Runs the message queue before the delivered protocol texts are read.
    ProcessMessages();
    EXPECT_EQ(dump(file), c.tree) << c.text;
    const auto protocol = test::DeliveredTexts(tm_AddToProtocol);
    ASSERT_FALSE(protocol.empty()) << c.text;
    EXPECT_EQ(protocol[0], c.firstError) << c.text;
    // However many errors went to the protocol, the user sees one box, and its number must equal
    // the count of protocol entries.
    ASSERT_EQ(ui.Shown.size(), 1u) << c.text;
    EXPECT_EQ(ui.Shown[0].text, "Při načítání souboru in.xml nastalo chyb: " +
                                    std::to_string(protocol.size()) + " (podrobnosti v protokolu)");
    DestroyElement(file);
  }
  std::filesystem::current_path(here);

  // A file that cannot be found is not a reading error with a partial tree: the load throws.
  TXMLLoad loader;
  loader.SetFileName((dir / "missing.xml").string());
  EXPECT_THROW(loader.DoIt(), ENelpa);
}

TEST_F(XmlToolsTest, HostileDocumentsEndWithoutCrash) {
  // Deep nesting: read, written and freed without recursion.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    text += "x";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text;
  };
  // Walks down the first children in a loop, because dump calls itself for each level and could
  // exhaust the stack here. The first step goes from the file to the outermost tag, so 100000
  // nested tags give a depth of exactly 100000. The text is taken from the innermost node, where
  // the loop stops.
  auto depthOf = [](TElement* element) {
    int depth = 0;
    while (auto* e = As<TEntity>(element)) {
      if (e->Count() == 0) break;
      element = e->At(0);
      ++depth;
    }
    return std::make_pair(depth, As<TXML_NodeElement>(element)->GetText());
  };
  TXML_FileElement* file = loadText(nested(100000));
  EXPECT_EQ(depthOf(file), std::make_pair(100000, std::string("x")));
  DestroyElement(file);
  // Written back, the indentation stops growing at its limit.
  file = loadText(nested(5000));
  save(file, dir / "deep.xml");
  DestroyElement(file);
  // The limit allows two lines a level, one for the start tag and one for the end tag. Each may
  // hold two blanks for each counted indentation level, plus 8 bytes for the tag and the line end.
  EXPECT_LT(std::filesystem::file_size(dir / "deep.xml"),
            5000u * 2 * (2 * TXMLSaver::MaxIndentLevels + 8));
  file = loadFile(dir / "deep.xml");
  EXPECT_EQ(depthOf(file), std::make_pair(5000, std::string("x")));
  DestroyElement(file);

  // Many attributes in one tag; a repeated name sets the first one.
  std::string wide = "<a";
  for (int i = 0; i < 20000; ++i) wide += " x" + std::to_string(i) + "=\"1\"";
  // X0 matches x0 because names are compared without case, so the count stays at 20000 and the
  // first value changes from 1 to 2.
  wide += " X0='2'/>";
  file = loadText(wide);
  TStringListElement* attributes = As<TXML_NodeElement>(file->At(0))->GetAttributes();
  EXPECT_EQ(attributes->Count(), 20000);
  EXPECT_EQ(attributes->GetString(0), "2");
  DestroyElement(file);

  // Entity definitions that would expand a billion times stay unexpanded.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  for (int i = 1; i <= 9; ++i)
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + std::string(10, '&') + "\">";
  laughs += "]><lolz>&lol9;</lolz>";
  file = loadText(laughs);
  EXPECT_EQ(dump(file), "lolz{&lol9;}");
  DestroyElement(file);

  // Only the return from the load and the release of its result are checked; the trees and
  // messages for these texts are left open.
  for (const char* garbage : {"<<<<>>>>", "<", "<a b c d>", "</></></>", "<![CDATA[", "<!--",
                              "<?xml", "<a x='1'y=\"2\"z=3>", "\xFF\xFE<\x00"}) {
    file = loadText(garbage);
    DestroyElement(file);
  }
}

TEST_F(XmlToolsTest, EscapingAndReferencesOfTexts) {
  TXMLLoad tool;
  EXPECT_EQ(tool.StrToXML("a\"b<c>&'"), "a&quot;b&lt;c&gt;&amp;&apos;");
  struct Case {
    const char* in;
    const char* out;
  };
  // Names are recognised in any case. Whatever cannot be resolved stays as typed: a lone &, the
  // unknown &nbsp;, and a hexadecimal number of nine digits, which needs 36 bits.
  const Case table[] = {
      {"&LT;", "<"},
      {"&Quot;&apos;", "\"'"},
      {"&amp;amp;", "&amp;"},
      {"a & b", "a & b"},
      {"&nbsp;", "&nbsp;"},
      {"&#x3A9;", "Ω"},
      {"&#xFFFFFFFFF;", "&#xFFFFFFFFF;"},
      {"&", "&"},
  };
  for (const Case& c : table) EXPECT_EQ(tool.XMLToStr(c.in), c.out) << c.in;
  // Pins the numbers of two properties, so inserting or reordering properties before them fails
  // here.
  EXPECT_EQ(tool.NumberToPropertyName(0), "FileName");
  EXPECT_EQ(tool.NumberToPropertyName(3), "Comment");
}

TEST_F(XmlToolsTest, IndentationUnits) {
  struct Case {
    const char* items;
    std::string unit;
  };
  const Case table[] = {
      {"#9,#9", "\t\t"}, {"**", "  "}, {" , ab", "  "}, {"#x", "\x14"}, {"#32, *", "  "},
  };
  TXMLSaver saver;
  // At level 2 the unit appears twice, which is why the expectation is c.unit + c.unit.
  saver.SetLevel(2);
  for (const Case& c : table) {
    saver.SetLevelSpaceString(c.items);
    EXPECT_EQ(saver.GetLevelSpace(), c.unit + c.unit) << c.items;
  }
  // At level 0 nothing is written, although the unit of the last case is still set.
  saver.SetLevel(0);
  EXPECT_EQ(saver.GetLevelSpace(), "");
}

TEST_F(XmlToolsTest, ModelDrivenWriter) {
  TXMLSaver saver;
  saver.SetFileName((dir / "model.xml").string());
  saver.SetLevelSpaceString("**");
  TDTDModel* model = saver.GetDTD();
  model->DTD() = {"<!ELEMENT LHC (ODD)>", "<!ATTLIST LHC LHC_KOD CDATA>", "<!ELEMENT ODD EMPTY>"};
  // Has to follow the assignment of the declarations, since the lookups below find only elements
  // that have been processed.
  model->ProcessDTD();
  // The attribute is found by its name in lower case, but the output uses the declared spelling
  // LHC_KOD.
  model->FindDTDElement("LHC")->GetAttributes()->SetAttributeByName("lhc_kod", "a\"<b>&");

  saver.Start();
  saver.SaveHeader();
  // The lookup also makes the element the current one, which SaveActualDTDElementSTART then
  // writes. Looking up ODD moves that position, so LHC is looked up again before its end tag is
  // written.
  model->FindDTDElement("LHC");
  saver.SaveActualDTDElementSTART();
  saver.SaveDTDElementSTART(model->FindDTDElement("ODD"));
  saver.SaveDTDElementEND(model->FindDTDElement("ODD"));
  model->FindDTDElement("LHC");
  saver.SaveActualDTDElementEND();
  EXPECT_FALSE(std::filesystem::exists(dir / "model.xml")); // written whole at the end
  saver.Finish();
  // ODD is declared EMPTY, so its start and end calls together give the single tag <ODD/>. It lies
  // one level down and is indented by the two blanks that "**" stands for.
  EXPECT_EQ(test::FileBytes(dir / "model.xml"),
            "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n"
            "<LHC LHC_KOD=\"a&quot;&lt;b&gt;&amp;\">\r\n"
            "  <ODD/>\r\n"
            "</LHC>\r\n");

  // A failed lookup leaves no current element, and writing its start tag sets error 2 instead of
  // throwing.
  model->FindDTDElement("none");
  saver.SaveActualDTDElementSTART();
  EXPECT_EQ(saver.GetError(), 2);
}

TEST_F(XmlToolsTest, TreeWriterRefusesWrongInput) {
  // One saver meets both refusals: first an input of the wrong type with a usable path, then a
  // proper tree without a file name. Each shows a box and returns.
  TXMLSave saver;
  TStringElement notAFile;
  saver.SetInput(&notAFile);
  saver.SetFileName((dir / "x.xml").string());
  saver.DoIt();
  TXML_FileElement file;
  saver.SetInput(&file);
  saver.SetFileName("");
  saver.DoIt();
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].text, "xml input is not valid XML element!");
  EXPECT_EQ(ui.Shown[1].text, "xml FileName err!: \"\"");
  // The first attempt had a valid path, so the input must be refused before the file is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.xml"));
}

TEST_F(XmlToolsTest, NodeAttributesFromScriptTexts) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  // Blanks around the name and quotes around the value are removed, and a doubled quote inside
  // becomes one. An unquoted value runs to the end, further equals signs included, and a text
  // without one is a name with an empty value.
  const Case table[] = {
      {"A='x'", "A", "x"},
      {" B = \"say \"\"hi\"\"\" ", "B", "say \"hi\""},
      {"C = plain = text", "C", "plain = text"},
      {"  alone  ", "alone", ""},
  };
  TXML_NodeElement node;
  EXPECT_TRUE(node.GetNoAttributes());
  for (const Case& c : table) {
    node.SetNextAttribute(c.text);
    // The cases add to the same node, so the attribute just set is the last of a growing list.
    TStringListElement* list = node.GetAttributes();
    EXPECT_EQ(list->GetNameAtIndex(list->Count() - 1), c.name) << c.text;
    EXPECT_EQ(list->GetString(list->Count() - 1), c.value) << c.text;
  }
  node.SetNoAttributes(true);
  EXPECT_TRUE(node.GetNoAttributes());
}

} // namespace
} // namespace kuv
