// The XML element store: layout, round trips, SHORTCUT references, leniency and bad texts.
#include "model/xml_store.h"

#include "model/tests/store_test_support.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"

namespace kuv {
namespace {

using test::probe;
using test::TreeComparison;
using test::TStoreProbe;

class XmlStore : public test::StoreTest {
protected:
  std::string save(TElement* root, bool noGandalf = false) {
    TXmlStoreWriter writer(&report);
    writer.NoGandalf = noGandalf;
    writer.FileName = "les.xml";
    TStringSink sink;
    EXPECT_TRUE(writer.Write(root, sink));
    return sink.Bytes;
  }
  TElement* load(const std::string& text, TElement* input = nullptr) {
    TXmlStoreReader reader(&report);
    reader.Input = input;
    return reader.Load(text, "les.xml");
  }
};

TEST_F(XmlStore, WritesTheIndentedLayout) {
  auto* root = new TStringEntity;
  root->SetName("Les");
  root->SetValue("a\"b");
  auto* child = new TNameElement;
  child->SetName("Buk");
  root->AddElement(child);
  auto* plain = new TNameElement; // named after its class: no NAME
  root->AddElement(plain);
  EXPECT_EQ(save(root), "  <TStringEntity ID=\"0\" NAME='Les'\r\n"
                        "    Value=\"a&quot;b\"\r\n"
                        "  >\r\n"
                        "   <TNameElement ID=\"1\" NAME='Buk'\r\n"
                        "   />\r\n"
                        "   <TNameElement ID=\"2\"\r\n"
                        "   />\r\n"
                        "  </TStringEntity>\r\n"
                        "  <TYouShallNotPass ID=\"3\"\r\n"
                        "  />\r\n");
  delete root;
}

TEST_F(XmlStore, TreeOfEveryKindComesBack) {
  auto [root, a, b, shared] =
      test::probeTree("Lesní hospodářský celek", "Oddělení 12 'A'", "Dílec ščřž & spol.");
  test::setEdgeValues(a);
  a->FBig = -(int64_t{1} << 40);
  a->FShort = "Řekl \"ahoj\" & it's\r\nnový  řádek\ttab <tag>";
  a->FText = "€ 中文 ✓";
  a->FDefaulted = "";
  a->FRef = b;      // written later in the walk: in full here, a SHORTCUT there
  a->FOther = root; // written before: a SHORTCUT
  b->FRatio = 0.1;
  b->FRef = shared;
  root->FRatio = -1e300;
  root->FText = "  mezery na začátku a na konci  ";
  std::string text = save(root);
  EXPECT_NE(text.find("<?SHORTCUT 0 ?>"), std::string::npos);
  TElement* loaded = load(text);
  ASSERT_NE(loaded, nullptr);
  auto diffs = TreeComparison().Compare(root, loaded);
  for (auto& d : diffs) ADD_FAILURE() << d;
  auto* la = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(0));
  auto* lb = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(1));
  EXPECT_EQ(la->FRef, lb);
  EXPECT_EQ(la->FOther, loaded);
  EXPECT_EQ(la->At(0), lb->At(0));
  EXPECT_EQ(lb->FRef, la->At(0));
  EXPECT_TRUE(report.Texts.empty()) << ::testing::PrintToString(report.Texts);
  delete loaded;
  delete root;
}

TEST_F(XmlStore, ShortcutAddsAnEarlierElementAsChildOrProperty) {
  std::string text = "<TStoreProbe NAME='a'>\r\n"
                     " <TOwnerElement NAME='sdílený'/>\r\n"
                     " <TStoreProbe NAME='b'\r\n"
                     "   Ref=<?SHORTCUT 1 ?>\r\n"
                     " >\r\n"
                     "  <?SHORTCUT 1 ?>\r\n"
                     " </TStoreProbe>\r\n"
                     "</TStoreProbe>\r\n";
  TElement* loaded = load(text);
  auto* a = static_cast<TEntity*>(loaded);
  ASSERT_EQ(a->Count(), 2);
  auto* b = static_cast<TStoreProbe*>(a->At(1));
  EXPECT_EQ(b->FRef, a->At(0));
  ASSERT_EQ(b->Count(), 1);
  EXPECT_EQ(b->At(0), a->At(0));
  delete loaded;
}

TEST_F(XmlStore, LenientReaderMakesWhatItDoesNotKnowIntoStrings) {
  std::string text = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE x>\r\n"
                     "<StringEntity NAME='Les' Value=\"dub\">\r\n"
                     "  volný text\r\n"
                     "  <!-- komentář <nic/> -->\r\n"
                     "  <Porost kod=\"12a\" plocha='3,5'/>\r\n"
                     "  <TNameElement/>\r\n"
                     "</StringEntity>\r\n";
  TElement* loaded = load(EncodeAnsiText(text));
  ASSERT_TRUE(loaded->Is<TStringEntity>());
  EXPECT_EQ(static_cast<TStringEntity*>(loaded)->GetValue(), "dub");
  auto* e = static_cast<TEntity*>(loaded);
  ASSERT_EQ(e->Count(), 3);
  auto* stray = As<TStringElement>(e->At(0));
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->GetName(), "TEXT");
  EXPECT_EQ(stray->GetAsString(), "\rvolný text\r"); // runs of white space fold
  auto* unknown = As<TStringListElement>(e->At(1));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetName(), "Porost");
  EXPECT_EQ(unknown->GetStringByName("kod"), "12a");
  EXPECT_EQ(unknown->GetStringByName("plocha"), "3,5");
  EXPECT_TRUE(e->At(2)->Is<TNameElement>());
  delete loaded;
}

TEST_F(XmlStore, CommandPropertiesInAFileAreReportedAndIgnored) {
  auto* other = new TStoreProbe;
  std::string text = "<TStoreProbe NAME='cíl'\r\n"
                     "  Command=\"5\"\r\n"
                     "  ElementToFree=<?SHORTCUT 0 ?>\r\n"
                     "  NextElement=\r\n"
                     "   <TNameElement NAME='vetřelec'/>\r\n"
                     "  OwnersCount=\"9\"\r\n"
                     "  Int=\"4\"\r\n"
                     "/>\r\n";
  TElement* loaded = load(EncodeAnsiText(text), other);
  auto* p = static_cast<TStoreProbe*>(loaded);
  EXPECT_EQ(p->FCommand, 0);
  EXPECT_EQ(p->Count(), 0);
  EXPECT_EQ(p->FInt, 4);
  EXPECT_EQ(other->Count(), 1); // the top-level element only
  for (const char* name : {"Command", "ElementToFree", "NextElement", "OwnersCount"})
    EXPECT_TRUE(report.Has(std::string("TStoreProbe property \"") + name +
                           "\" is not a stored property, ignored (les.xml, line "))
        << name;
  delete other; // frees the loaded element too
}

TEST_F(XmlStore, BadTextsReportTheirLine) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"<TStoreProbe\r\n  Int=4\r\n/>", "CHYBA při načítání atributu \"Int\""},
      {"<TStoreProbe\r\n\r\n  Text=\"bez konce/>",
       "CHYBA při načítání atributu \"Text\"\r\nřádek č.3"},
      {"<TStoreProbe\r\n  Int=\"4\"", "CHYBA při načítání elementu \"TStoreProbe\""},
      {"<TStoreProbe>\r\n <?SHORTCUT x ?>\r\n</TStoreProbe>", "SHORTCUT ERROR \r\n2"},
      {"<TStoreProbe>\r\n <?SHORTCUT 7 ?>\r\n</TStoreProbe>", "SHORTCUT ERROR \r\n2"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    TElement* loaded = load(c.text);
    bool found = false;
    for (const std::string& shown : ui.Texts())
      if (shown.find(c.shown) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.text << " showed " << ::testing::PrintToString(ui.Texts());
    delete loaded;
  }
  try {
    load("  jen text  ");
    ADD_FAILURE();
  } catch (const EBadStream& e) {
    EXPECT_NE(std::string(e.what()).find("no element"), std::string::npos);
  }
}

TEST_F(XmlStore, ShortcutToAnEnclosingElementIsRefused) {
  TElement* loaded = load("<TStoreProbe>\r\n <TStoreProbe>\r\n  <?SHORTCUT 0 ?>\r\n"
                          " </TStoreProbe>\r\n</TStoreProbe>\r\n");
  auto* inner = static_cast<TEntity*>(static_cast<TEntity*>(loaded)->At(0));
  EXPECT_EQ(inner->Count(), 0);
  EXPECT_TRUE(report.Has("cannot contain itself"));
  delete loaded;
}

TEST_F(XmlStore, DeepNestingEndsTheLoad) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "<TEntity>";
  try {
    delete load(text);
    ADD_FAILURE();
  } catch (const EBadStream& e) {
    EXPECT_NE(std::string(e.what()).find("nest deeper than 512"), std::string::npos);
  }
}

TEST_F(XmlStore, TruncatedTextsNeverCrash) {
  TStoreProbe* root = probe("kořen");
  TStoreProbe* a = probe("a");
  root->AddElement(a);
  a->FRef = root;
  a->FText = "x\"y";
  std::string text = save(root);
  for (size_t length = 0; length <= text.size(); ++length) {
    TQuickEntity all; // every element made, also those only a property refers to
    TXmlStoreReader reader(&report);
    reader.ContainerEntity = &all;
    try {
      reader.Load(text.substr(0, length), "les.xml");
    } catch (const EBadStream&) {
      EXPECT_LT(length, 4u); // only a text without a start tag fails
    }
    std::vector<TElement*> made(all.Elements().begin(), all.Elements().end());
    all.Clear();
    FreeElementsApart(made.data(), made.size());
  }
  delete root;
}

} // namespace
} // namespace kuv
