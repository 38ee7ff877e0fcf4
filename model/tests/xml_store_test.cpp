// The XML element store: layout, round trips, SHORTCUT references, leniency and bad texts.
#include "model/xml_store.h"

#include "model/tests/deep_trees.h"
#include "model/tests/store_test_support.h"
#include "model/tools.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"

#include <bit>
#include <random>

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
    const char* shown;  // shown to the user, nil for nothing
    const char* raised; // the load fails with this, nil when it loads
  } cases[] = {
      {"<TStoreProbe\r\n  Int=4\r\n/>", "CHYBA při načítání atributu \"Int\"",
       "les.xml, line 3: the file ends inside element TStoreProbe (line 1)"},
      {"<TStoreProbe\r\n\r\n  Text=\"bez konce/>",
       "CHYBA při načítání atributu \"Text\"\r\nřádek č.3",
       "line 3: the file ends inside element TStoreProbe (line 1)"},
      {"<TStoreProbe\r\n  Int=\"4\"", nullptr, "line 2: the file ends inside element TStoreProbe"},
      {"<TStoreProbe>\r\n <A>\r\n</TStoreProbe>", nullptr,
       "line 3: the file ends inside element TStoreProbe (line 1)"},
      {"<TStoreProbe>\r\n <?SHORTCUT x ?>\r\n</TStoreProbe>", "SHORTCUT ERROR \r\n2", nullptr},
      {"<TStoreProbe>\r\n <?SHORTCUT 7 ?>\r\n</TStoreProbe>", "SHORTCUT ERROR \r\n2", nullptr},
      {"  jen text  ", nullptr, "les.xml, line 1: no element in the file"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    try {
      delete load(c.text);
      EXPECT_EQ(c.raised, nullptr) << c.text;
    } catch (const EBadStream& e) {
      ASSERT_NE(c.raised, nullptr) << c.text << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.raised), std::string::npos) << e.what();
    }
    bool found = !c.shown;
    for (const std::string& shown : ui.Texts())
      if (c.shown && shown.find(c.shown) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.text << " showed " << ::testing::PrintToString(ui.Texts());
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

// Every element the text made is freed whatever happens (the sanitizer
// build tells), and the load either succeeds or raises EBadStream.
TEST_F(XmlStore, EveryPrefixOfASavedTextLoadsOrFailsCleanly) {
  TStoreProbe* root = probe("kořen");
  TStoreProbe* a = probe("a");
  root->AddElement(a);
  a->FRef = root;
  a->FText = "x\"y";
  std::string text = save(root);
  for (size_t length = 0; length <= text.size(); ++length) {
    try {
      TElement* loaded = load(text.substr(0, length));
      delete loaded;
    } catch (const EBadStream&) {
    }
  }
  delete root;
}

// What a load makes of the text: the element of the first start tag, or nil
// when the load failed; a failed load leaves nothing behind.
TEST_F(XmlStore, FileCutAtALineEndIsReportedWhileElementsAreOpen) {
  auto [root, a, b, shared] = test::probeTree("kořen", "a", "b");
  a->FRef = b; // b written in full inside a's start tag
  b->FOther = new TStoreProbe;
  static_cast<TStoreProbe*>(b->FOther)->SetName("venku");
  std::string text = save(root);
  // Open elements after each line: start lines open one, "/>" and end tags
  // close one; everything else leaves the count.
  int open = 0;
  size_t cuts = 0, failures = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 2)) {
    std::string line = text.substr(0, end);
    line = line.substr(line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
    std::string trimmed = line.substr(line.find_first_not_of(' '));
    if (trimmed.starts_with("</") || trimmed == "/>")
      --open;
    else if (trimmed.starts_with("<") && !trimmed.starts_with("<?") && !trimmed.starts_with("<!"))
      ++open;
    std::string cut = text.substr(0, end + 2);
    ++cuts;
    ui.Clear();
    try {
      TElement* loaded = load(cut);
      EXPECT_EQ(open, 0) << "loaded without a word:\n" << cut;
      // The element outside the saved tree came back as one that only a
      // reference holds.
      auto* top = As<TEntity>(loaded);
      if (auto* lb = top && top->Count() > 1 ? As<TStoreProbe>(top->At(1)) : nullptr)
        delete lb->FOther;
      delete loaded;
    } catch (const EBadStream& e) {
      ++failures;
      EXPECT_NE(open, 0) << e.what();
      EXPECT_NE(std::string(e.what()).find("les.xml, line "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("the file ends inside"), std::string::npos) << e.what();
    }
  }
  EXPECT_GT(failures, cuts / 2);
  delete b->FOther;
  delete root;
}

TEST_F(XmlStore, ShortcutGivesAnElementWithoutOwnerListNoSecondEntity) {
  struct Case {
    const char* text;
    bool withInput;
  } cases[] = {
      {"<TStoreProbe NAME='a'>\r\n"
       " <TNameElement NAME='bez seznamu'/>\r\n"
       " <TStoreProbe NAME='b'>\r\n"
       "  <?SHORTCUT 1 ?>\r\n"
       " </TStoreProbe>\r\n"
       "</TStoreProbe>\r\n",
       false},
      {"<TNameElement NAME='nahoře'/>\r\n"
       "<TStoreProbe NAME='b'>\r\n"
       " <?SHORTCUT 0 ?>\r\n"
       "</TStoreProbe>\r\n",
       true},
  };
  for (const Case& c : cases) {
    report.Texts.clear();
    auto* input = c.withInput ? new TOwnerEntity : nullptr;
    TElement* loaded = load(c.text, input);
    ASSERT_NE(loaded, nullptr) << c.text;
    EXPECT_TRUE(report.Has("keeps no list of its owners")) << c.text;
    TEntity* top = input ? input : static_cast<TEntity*>(loaded);
    auto* b = As<TEntity>(top->At(top->Count() - 1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Count(), 0) << c.text;
    delete (input ? input : loaded); // frees the element without owner list once
  }
}

TEST_F(XmlStore, ContainerEntityGetsNoSecondHoldOnAnElementWithoutOwnerList) {
  auto* container = new TOwnerEntity;
  TXmlStoreReader reader(&report);
  reader.ContainerEntity = container;
  TElement* loaded = reader.Load("<TStoreProbe>\r\n <TNameElement NAME='dítě'/>\r\n"
                                 " <TOwnerElement NAME='sdílený'/>\r\n</TStoreProbe>\r\n",
                                 "les.xml");
  auto* p = static_cast<TStoreProbe*>(loaded);
  ASSERT_EQ(p->Count(), 2);
  EXPECT_EQ(container->IndexOf(p->At(0)), -1); // held by the probe already
  EXPECT_GE(container->IndexOf(p->At(1)), 0);  // keeps its owners: both hold it
  EXPECT_GE(container->IndexOf(p), 0);
  delete container; // frees the probe, which frees its children once
}

// Nothing a text says may make an element its own descendant: the reader
// must never hand out a tree with a cycle (it could not be freed).
TEST_F(XmlStore, NoTextMakesAnElementItsOwnDescendant) {
  const char* texts[] = {
      "< =<><?SHORTCUT 0",
      "< =<><?SHORTCUT 0 ?></>/>",
      "<TStoreProbe><TStoreProbe Ref=<TStoreProbe><?SHORTCUT 1 ?></TStoreProbe>>"
      "<?SHORTCUT 2 ?></TStoreProbe></TStoreProbe>",
      "<TStoreProbe Ref=<TStoreProbe><?SHORTCUT 0 ?></TStoreProbe>><?SHORTCUT 1 ?></TStoreProbe>",
      // a setter that adopts its value as a child, given an enclosing element
      "<TCompareClassModels><TCompareModel CompareScript=<?SHORTCUT 0 ?>/></TCompareClassModels>",
  };
  for (const char* text : texts) {
    TQuickEntity all; // every element made, to free them apart whatever links they have
    TXmlStoreReader reader(&report);
    reader.ContainerEntity = &all;
    TElement* loaded = nullptr;
    try {
      loaded = reader.Load(text, "les.xml");
    } catch (const EBadStream&) {
    }
    // Below every element made, no path meets an element twice.
    for (TElement* top : all.Elements()) {
      struct Frame {
        TEntity* entity;
        int next;
      };
      std::vector<Frame> path;
      std::vector<TElement*> onPath;
      bool cycle = false;
      auto enter = [&](TElement* e) {
        if (std::find(onPath.begin(), onPath.end(), e) != onPath.end()) cycle = true;
        if (auto* entity = As<TEntity>(e); entity && !cycle) {
          path.push_back({entity, 0});
          onPath.push_back(e);
        }
      };
      enter(top);
      while (!path.empty() && !cycle) {
        Frame& f = path.back();
        if (f.next < f.entity->Count()) {
          enter(f.entity->At(f.next++));
        } else {
          path.pop_back();
          onPath.pop_back();
        }
      }
      EXPECT_FALSE(cycle) << text;
    }
    (void)loaded;
    std::vector<TElement*> made(all.Elements().begin(), all.Elements().end());
    all.Clear();
    FreeElementsApart(made.data(), made.size());
  }
}

// root holds p and x, p holds c, x holds p as well, and c refers to x: x is
// written in full at c's reference, inside p, and its SHORTCUT to p makes no
// cycle, since a reference does not contain.
TEST_F(XmlStore, ShortcutThatMakesNoCycleIsKept) {
  TStoreProbe* root = probe("root");
  TStoreProbe* p = probe("p");
  TStoreProbe* x = probe("x");
  TStoreProbe* c = probe("c");
  root->AddElement(p);
  root->AddElement(x);
  p->AddElement(c);
  x->AddElement(p);
  c->FRef = x;
  TElement* loaded = load(save(root));
  for (auto& d : TreeComparison().Compare(root, loaded)) ADD_FAILURE() << d;
  EXPECT_FALSE(report.Has("cannot contain itself"));
  delete loaded;
  delete root;
}

// Random trees of probes with shared children and references among them
// come back with the same shape, sharing and references.
TEST_F(XmlStore, RandomTreesComeBackAsTheyWere) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    int n = 2 + static_cast<int>(random() % 12);
    std::vector<TStoreProbe*> nodes{probe("0")};
    for (int i = 1; i < n; ++i) {
      nodes.push_back(probe(std::to_string(i).c_str()));
      nodes[random() % i]->AddElement(nodes.back());
    }
    // Whether b lies below a (or is a).
    auto below = [&](TElement* a, TElement* b) {
      std::vector<TElement*> work{a};
      while (!work.empty()) {
        TElement* e = work.back();
        work.pop_back();
        if (e == b) return true;
        auto* entity = static_cast<TEntity*>(e);
        for (int k = 0; k < entity->Count(); ++k) work.push_back(entity->At(k));
      }
      return false;
    };
    for (int extra = static_cast<int>(random() % 4); extra > 0; --extra) {
      TStoreProbe* parent = nodes[random() % n];
      TStoreProbe* child = nodes[1 + random() % (n - 1)];
      if (!below(child, parent) && parent->IndexOf(child) < 0) parent->AddElement(child);
    }
    for (TStoreProbe* node : nodes) {
      if (random() % 3 == 0) node->FRef = nodes[random() % n];
      if (random() % 4 == 0) node->FOther = nodes[random() % n];
    }
    report.Texts.clear();
    std::string text = save(nodes[0]);
    TElement* loaded = load(text);
    for (auto& d : TreeComparison().Compare(nodes[0], loaded))
      ADD_FAILURE() << "round " << round << ": " << d << "\n" << text;
    EXPECT_TRUE(report.Texts.empty()) << ::testing::PrintToString(report.Texts);
    delete loaded;
    delete nodes[0];
  }
}

// Every float comes back from the text bit for bit as from the binary store:
// infinities, NaN with its sign and payload, signed zero, the smallest
// subnormal and the largest finite number.
TEST_F(XmlStore, FloatsComeBackAsFromTheBinaryStore) {
  const double values[] = {
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::bit_cast<double>(uint64_t{0x7FF4000000000123}),
      std::bit_cast<double>(uint64_t{0xFFF800000000ABCD}),
      -0.0,
      0.0,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      0.1,
      -1e300,
      123456789.125,
  };
  for (double v : values) {
    TStoreProbe* p = probe("p");
    p->FRatio = v;
    TElementStoreWriter binaryWriter(&report);
    TStringSink sink;
    binaryWriter.Write(p, sink);
    TElementStoreReader binaryReader(&report);
    auto* fromBinary = static_cast<TStoreProbe*>(binaryReader.Load(sink.Bytes, "les.nel"));
    auto* fromText = static_cast<TStoreProbe*>(load(save(p)));
    EXPECT_EQ(std::bit_cast<uint64_t>(fromText->FRatio),
              std::bit_cast<uint64_t>(fromBinary->FRatio))
        << std::bit_cast<uint64_t>(v);
    EXPECT_EQ(std::bit_cast<uint64_t>(fromText->FRatio), std::bit_cast<uint64_t>(v));
    delete fromBinary;
    delete fromText;
    delete p;
  }
}

// A tool that stops being busy tells the main tool that all is quiet
// (message 30), but not while a file sets its flags.
TEST_F(XmlStore, LoadingPostsNoMessage) {
  ClearMessageQueue();
  TElement* loaded = load("<TTool ZeroActivity=\"True\" HighActivity=\"False\"/>\r\n");
  EXPECT_EQ(PendingMessageCount(), 0u);
  auto* tool = As<TTool>(loaded);
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->GetZeroActivity());
  EXPECT_FALSE(tool->GetHighActivity());
  tool->SetHighActivity(false); // outside a load it tells
  EXPECT_EQ(PendingMessageCount(), 1u);
  ClearMessageQueue();
  delete loaded;
}

TEST_F(XmlStore, ChainAMillionDeepIsSavedAndLoadedWithoutRecursion) {
  constexpr int depth = 1000000;
  TEntity* chain = test::MakeChain<TEntity>(depth);
  std::string text = save(chain, true);
  TElement* loaded = load(text);
  int levels = 0;
  for (TElement* e = loaded; e; ++levels) {
    auto* entity = As<TEntity>(e);
    ASSERT_NE(entity, nullptr);
    ASSERT_LE(entity->Count(), 1);
    e = entity->Count() ? entity->At(0) : nullptr;
  }
  EXPECT_EQ(levels, depth);
  test::FreeTreeApart(loaded);
  test::FreeTreeApart(chain);
}

} // namespace
} // namespace kuv
