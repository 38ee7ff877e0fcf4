// The binary element store: value encoding, round trips, compatibility rules and bad files.
#include "model/element_store.h"

#include "model/messages.h"
#include "model/meta_models.h"
#include "model/technologies.h"
#include "model/tests/store_test_support.h"
#include "model/worlds.h"
#include "model/xml_store.h"
#include "platform/application.h"
#include "platform/tests/test_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>

namespace kuv {
namespace test {

KUV_IMPLEMENT_CLASS(TStoreProbe, TOwnerEntity, "tests") {
  using T = TStoreProbe;
  b.FieldInteger<&T::FInt>("Int");
  b.FieldInteger<&T::FByte>("Byte", TOrdType::otUByte);
  b.FieldInt64<&T::FBig>("Big");
  b.FieldBoolean<&T::FFlag>("Flag");
  b.FieldBoolean<&T::FTrueByDefault>("TrueByDefault");
  b.FieldEnumeration<&T::FWood>("Wood", &woodNames);
  b.FieldSet<&T::FSet>("Options", 5);
  b.FieldChar<&T::FLetter>("Letter");
  b.FieldChar<&T::FWide>("Wide", tkWChar);
  b.FieldFloat<&T::FRatio>("Ratio");
  b.FieldString<&T::FShort>("Short", tkString);
  b.FieldString<&T::FText>("Text");
  b.FieldString<&T::FDefaulted>("Defaulted");
  b.FieldObject<TElement, &T::FRef>("Ref");
  b.FieldObject<TElement, &T::FOther>("Other");
  b.Integer<nullptr, &T::SetCommand>("Command").Stored(false);
  b.Integer<&T::GetFailing, &T::SetFailing>("Failing");
}

// A class the registry does not know until the writer registers it.
class TUnregisteredProbe : public TNameElement {
  KUV_CLASS(TUnregisteredProbe)
};
KUV_IMPLEMENT_CLASS(TUnregisteredProbe, TNameElement, "tests") {}

// A probe that counts its live instances: what a load made and did not free.
class TCountedProbe : public TStoreProbe {
  KUV_CLASS(TCountedProbe)
public:
  TCountedProbe() { ++Live; }
  ~TCountedProbe() override { --Live; }
  static inline int Live = 0;
};
KUV_IMPLEMENT_CLASS(TCountedProbe, TStoreProbe, "tests") {}

// An entity that holds the element of its field as its child: setting the
// field again frees the element it held (as notes and attributed features
// do with their lists). Setting Take takes an element out of every entity
// that lists it.
class TFieldProbe : public TCountedProbe {
  KUV_CLASS(TFieldProbe)
public:
  TElement* GetField() const { return FField; }
  void SetField(TElement* value) { ExchangeFieldElement(FField, value); }
  TElement* GetTake() const { return nullptr; }
  void SetTake(TElement* value) {
    while (value && value->GetOwnersCount() > 0) value->GetOwnerEntity(0)->RemoveElement(value);
  }
  TElement* FField = nullptr;
};
KUV_IMPLEMENT_CLASS(TFieldProbe, TCountedProbe, "tests") {
  b.Object<TElement, &TFieldProbe::GetField, &TFieldProbe::SetField>("Field");
  b.Object<TElement, &TFieldProbe::GetTake, &TFieldProbe::SetTake>("Take");
}

// An entity that keeps none of the children added to it.
class TRefusingProbe : public TCountedProbe {
  KUV_CLASS(TRefusingProbe)
public:
  void AddElement(TElement*) override {}
};
KUV_IMPLEMENT_CLASS(TRefusingProbe, TCountedProbe, "tests") {}

// A small element with one reference, for long chains of references.
class TLink : public TNameElement {
  KUV_CLASS(TLink)
public:
  TElement* FNext = nullptr;
};
KUV_IMPLEMENT_CLASS(TLink, TNameElement, "tests") {
  b.FieldObject<TElement, &TLink::FNext>("Next");
}

// A class with a stored property that has no setter.
class TReadOnlyProbe : public TNameElement {
  KUV_CLASS(TReadOnlyProbe)
public:
  int32_t GetArea() const { return 7; }
};
KUV_IMPLEMENT_CLASS(TReadOnlyProbe, TNameElement, "tests") {
  // Declared stored though it has no setter: what the store reports.
  b.Integer<&TReadOnlyProbe::GetArea, nullptr>("Area").Stored(true);
}

void RegisterStoreTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TStoreProbe::StaticClass());
  RegisterElementClass(&TCountedProbe::StaticClass());
  RegisterElementClass(&TFieldProbe::StaticClass());
  RegisterElementClass(&TRefusingProbe::StaticClass());
  RegisterElementClass(&TLink::StaticClass());
  RegisterElementClass(&TReadOnlyProbe::StaticClass());
}

} // namespace test

namespace {

using test::probe;
using test::TCountedProbe;
using test::TFieldProbe;
using test::TLink;
using test::TReadOnlyProbe;
using test::TRecordingReport;
using test::TreeComparison;
using test::TStoreProbe;
using test::TUnregisteredProbe;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes from text: quoted parts as ASCII, everything else hexadecimal pairs.
std::string bytes(const std::string& spec) {
  std::string out;
  for (size_t i = 0; i < spec.size();) {
    if (spec[i] == ' ') {
      ++i;
    } else if (spec[i] == '"') {
      size_t end = spec.find('"', i + 1);
      out += spec.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      out += static_cast<char>(std::stoi(spec.substr(i, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

class ElementStore : public test::StoreFolderTest {
protected:
  std::string save(TElement* root, bool noGandalf = false) {
    TElementStoreWriter writer(&report);
    writer.NoGandalf = noGandalf;
    TStringSink sink;
    writer.Write(root, sink);
    return sink.Bytes;
  }
  TElement* load(const std::string& data, TEntity* container = nullptr) {
    TElementStoreReader reader(&report);
    reader.ContainerEntity = container;
    return reader.Load(data, "test.nel");
  }

  // A tree with every kind, Czech texts, shared children and references.
  TStoreProbe* richTree() {
    auto [root, a, b, shared] =
        test::probeTree("Lesní hospodářský celek", "Oddělení 12", "Dílec ščřž");
    test::setEdgeValues(a);
    a->FShort = "plain ASCII";
    a->FText = "Smrk ztepilý";   // tag 20
    a->FDefaulted = "ěščřžýáíé"; // tag 18
    a->FRef = b;                 // written after a: a forward reference
    a->FOther = shared;          // written before a
    b->FInt = std::numeric_limits<int32_t>::min();
    b->FRatio = -std::numeric_limits<double>::max();
    b->FText = std::string(300, 'x'); // tag 12
    b->FDefaulted = "";               // differs from the default
    b->FRef = root;                   // the root, written last
    b->FWide = 0xD800;                // a lone surrogate code unit
    root->FRatio = std::numeric_limits<double>::infinity();
    root->FLetter = 'Z';
    root->FText = "Buk lesní, habr";
    return root;
  }
};

// --- the value encoding -----------------------------------------------------------------------

TEST_F(ElementStore, IntegersTakeTheShortestTag) {
  struct Case {
    int32_t value;
    const char* encoded;
  } cases[] = {
      {0, "02 00"},
      {-1, "02 FF"},
      {127, "02 7F"},
      {-128, "02 80"},
      {128, "03 80 00"},
      {-129, "03 7F FF"},
      {32767, "03 FF 7F"},
      {-32768, "03 00 80"},
      {32768, "04 00 80 00 00"},
      {-32769, "04 FF 7F FF FF"},
      {INT32_MIN, "04 00 00 00 80"},
  };
  for (const Case& c : cases) {
    TStringSink sink;
    TValueWriter w(sink);
    w.WriteInteger(c.value);
    w.Flush();
    EXPECT_EQ(sink.Bytes, bytes(c.encoded)) << c.value;
    TValueReader r(sink.Bytes, "x");
    EXPECT_EQ(r.ReadInteger(), c.value);
  }
}

TEST_F(ElementStore, StringsTakeTheTagTheirLengthsCallFor) {
  struct Case {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"KUV", bytes("06 03 \"KUV\"")},
      {"", bytes("12 00 00 00 00")},
      {std::string(255, 'a'), bytes("06 FF") + std::string(255, 'a')},
      {std::string(256, 'a'), bytes("0C 00 01 00 00") + std::string(256, 'a')},
      {"Smrk ztepilý", bytes("14 0D 00 00 00 \"Smrk ztepil\" C3 BD")},
      {"řž", bytes("12 02 00 00 00 59 01 7E 01")},
      {"€", bytes("12 01 00 00 00 AC 20")},
  };
  for (const Case& c : cases) {
    TStringSink sink;
    TValueWriter w(sink);
    w.WriteString(c.text);
    w.Flush();
    EXPECT_EQ(sink.Bytes, c.encoded) << c.text;
    TValueReader r(sink.Bytes, "x");
    EXPECT_EQ(r.ReadString(), c.text);
  }
}

TEST_F(ElementStore, AnsiStringTagsReadAsWindows1250) {
  std::string data = bytes("06 06 \"Dub \" EC 9A") + bytes("0C 03 00 00 00 C8 65 F8") +
                     bytes("14 03 00 00 00 41 FF 42");
  TValueReader r(data, "x");
  EXPECT_EQ(r.ReadString(), "Dub ěš");
  EXPECT_EQ(r.ReadString(), "Čeř");
  EXPECT_EQ(r.ReadString(), "A\xEF\xBF\xBD"
                            "B"); // a malformed UTF-8 byte becomes U+FFFD
}

TEST_F(ElementStore, FloatsAcceptEveryNumberTag) {
  std::string data = bytes("05 00 00 00 00 00 00 00 80 FF 3F") + // 1.0 extended
                     bytes("15 00 00 00 00 00 00 F8 3F") +       // 1.5 double
                     bytes("13 FE FF FF FF FF FF FF FF") +       // -2 as 64 bits
                     bytes("03 E8 03");                          // 1000
  TValueReader r(data, "x");
  EXPECT_EQ(r.ReadFloat(), 1.0);
  EXPECT_EQ(r.ReadFloat(), 1.5);
  EXPECT_EQ(r.ReadFloat(), -2.0);
  EXPECT_EQ(r.ReadFloat(), 1000.0);
}

// --- writing the file ------------------------------------------------------------------------

TEST_F(ElementStore, PlainElementFileMatchesTheFixtureByteForByte) {
  TElement root;
  std::string written = save(&root);
  EXPECT_EQ(written, readFile(KUV_TEST_DATA "/element_store/plain_element.nel"));
  // The end of every file written without NoGandalf: the marker's class
  // record, its element record, the end of the element list and the trailer.
  std::string tail =
      bytes("02 FF 06 10 \"TYouShallNotPass\" 02 01 01"
            " 06 02 \"ID\" 02 01 06 04 \"Name\" 02 0A 06 0B \"OwnersCount\" 02 01"
            " 06 04 \"Size\" 02 01 06 09 \"WholeSize\" 02 01 06 0A \"_ClassName\" 02 0A 00"
            " 02 01 02 01 01 00 02 00 00 00");
  ASSERT_GE(written.size(), tail.size());
  EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
  EXPECT_EQ(written.substr(0, 4 + 5 + 10 + 12 + 1),
            bytes("\"NEL0\" 06 03 \"KUV\" 06 08 \"4.0 BETA\" 06 0A \"No comment\" 01"));
}

TEST_F(ElementStore, NilRootWritesOnlyTheTrailerAndDoesNotLoad) {
  std::string written = save(nullptr);
  EXPECT_EQ(written, std::string(1, '\0'));
  EXPECT_THROW(load(written), EBadStream);
}

TEST_F(ElementStore, NoGandalfLeavesTheMarkerOutAndTheRootIsTheLastElement) {
  TStoreProbe* root = probe("kořen");
  root->AddElement(probe("dítě"));
  std::string without = save(root, true);
  EXPECT_EQ(without.find("TYouShallNotPass"), std::string::npos);
  TElement* loaded = load(without);
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  delete loaded;
  delete root;
}

// --- round trips ----------------------------------------------------------------------------

TEST_F(ElementStore, TreeOfEveryKindComesBackPropertyByProperty) {
  TStoreProbe* root = richTree();
  std::string data = save(root);
  TElement* loaded = load(data);
  ASSERT_NE(loaded, nullptr);
  auto diffs = TreeComparison().Compare(root, loaded);
  for (auto& d : diffs) ADD_FAILURE() << d;
  auto* a = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(0));
  auto* b = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(1));
  EXPECT_EQ(a->FRef, b);
  EXPECT_EQ(b->FRef, loaded);
  EXPECT_EQ(a->At(0), b->At(0)); // the shared child is one element with two owners
  EXPECT_EQ(a->At(0)->GetOwnersCount(), 2);
  EXPECT_EQ(loaded->GetID(), -1);
  EXPECT_FALSE(report.Has("Loader"));
  delete loaded;
  delete root;
}

TEST_F(ElementStore, RoundTripThroughAFile) {
  TStoreProbe* root = richTree();
  std::string path = (dir / "les.nel").string();
  TElementStoreWriter writer(&report);
  writer.WriteFile(root, path);
  TElementStoreReader reader(&report);
  TElement* loaded = reader.LoadFile(path);
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  delete loaded;
  delete root;
}

TEST_F(ElementStore, OnlyTheClassDefaultIsOmitted) {
  TStoreProbe* root = probe();
  root->FTrueByDefault = false; // default true
  root->FDefaulted = "";        // default "výchozí"
  root->FInt = 0;               // default 0: omitted
  std::string data = save(root);
  TElement* loaded = load(data);
  auto* p = static_cast<TStoreProbe*>(loaded);
  EXPECT_FALSE(p->FTrueByDefault);
  EXPECT_EQ(p->FDefaulted, "");
  delete loaded;
  // A value equal to the default leaves the element record the same size as
  // with no value at all.
  TStoreProbe plain;
  TStoreProbe same;
  same.FTrueByDefault = true;
  same.FDefaulted = "výchozí";
  EXPECT_EQ(save(&plain), save(&same));
  delete root;
}

TEST_F(ElementStore, ReferencesToLaterElementsAndStaleIndexesNameTheRightElement) {
  TStoreProbe* root = probe("kořen");
  TStoreProbe* first = probe("první");
  TStoreProbe* second = probe("druhý");
  root->AddElement(first);
  root->AddElement(second);
  first->FRef = second; // written after first
  first->FOther = root; // written last
  // An element outside the tree that carries index 0 from another save.
  TStoreProbe outside;
  outside.SetName("venku");
  outside.SetID(0);
  second->FRef = &outside;
  TElement* loaded = load(save(root));
  auto* e = static_cast<TEntity*>(loaded);
  auto* lf = static_cast<TStoreProbe*>(e->At(0));
  auto* ls = static_cast<TStoreProbe*>(e->At(1));
  EXPECT_EQ(lf->FRef, ls);
  EXPECT_EQ(lf->FOther, loaded);
  ASSERT_NE(ls->FRef, nullptr);
  EXPECT_NE(ls->FRef, lf); // not element 0 of the file
  EXPECT_EQ(ls->FRef->GetName(), "venku");
  EXPECT_EQ(outside.GetID(), 0); // put back after the save
  TElement* copy = ls->FRef;
  delete loaded;
  delete copy;
  delete root;
}

TEST_F(ElementStore, OutsideElementReferencedTwiceLoadsAsTwoElements) {
  TStoreProbe* root = probe();
  TStoreProbe* a = probe("a");
  TStoreProbe* b = probe("b");
  root->AddElement(a);
  root->AddElement(b);
  TStoreProbe* outside = probe("venku");
  outside->AddElement(probe("jeho dítě"));
  a->FRef = outside;
  b->FRef = outside;
  TElement* loaded = load(save(root));
  auto* la = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(0));
  auto* lb = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(1));
  ASSERT_NE(la->FRef, nullptr);
  ASSERT_NE(lb->FRef, nullptr);
  EXPECT_NE(la->FRef, lb->FRef);
  EXPECT_EQ(la->FRef->GetID(), -1);
  EXPECT_EQ(static_cast<TEntity*>(la->FRef)->Count(), 1);
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  TElement* copies[2] = {la->FRef, lb->FRef};
  delete loaded;
  for (TElement* c : copies) delete c;
  delete root;
  delete outside;
}

TEST_F(ElementStore, ReferencesAmongOutsideElementsComeBackLinked) {
  TStoreProbe* root = probe("kořen");
  // Outside: an entity whose child refers back to it, and two elements
  // that refer to each other.
  TStoreProbe* outside = probe("venku");
  TStoreProbe* inner = probe("uvnitř");
  outside->AddElement(inner);
  inner->FRef = outside;
  TStoreProbe* p = probe("p");
  TStoreProbe* q = probe("q");
  p->FRef = q;
  q->FRef = p;
  root->FRef = outside;
  root->FOther = p;
  TElement* loaded = load(save(root));
  auto* lr = static_cast<TStoreProbe*>(loaded);
  auto* lo = static_cast<TStoreProbe*>(lr->FRef);
  ASSERT_NE(lo, nullptr);
  ASSERT_EQ(lo->Count(), 1) << lo->GetName();
  EXPECT_EQ(static_cast<TStoreProbe*>(lo->At(0))->FRef, lo);
  auto* lp = static_cast<TStoreProbe*>(lr->FOther);
  ASSERT_NE(lp, nullptr);
  auto* lq = static_cast<TStoreProbe*>(lp->FRef);
  ASSERT_NE(lq, nullptr);
  EXPECT_EQ(lq->GetName(), "q");
  EXPECT_EQ(lq->FRef, lp);
  EXPECT_FALSE(report.Has("Loader Error"));
  delete loaded;
  delete lo;
  delete lp;
  delete lq;
  delete root;
  delete outside;
  delete p;
  delete q;
}

TEST_F(ElementStore, RootReferencedThroughItsOwnerStaysTheRoot) {
  // The saved tree lies in an entity that one of its elements refers to.
  TStoreProbe* map = probe("mapa");
  TStoreProbe* layer = probe("vrstva");
  TStoreProbe* feature = probe("prvek");
  map->AddElement(layer);
  layer->AddElement(feature);
  feature->FRef = map;
  layer->FRef = map; // nested in the root's own record
  TElement* loaded = load(save(layer));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), "vrstva");
  auto* lf = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(0));
  ASSERT_NE(lf->FRef, nullptr);
  EXPECT_EQ(lf->FRef->GetName(), "mapa");
  EXPECT_NE(static_cast<TStoreProbe*>(loaded)->FRef, nullptr);
  TElement* copies[2] = {lf->FRef, static_cast<TStoreProbe*>(loaded)->FRef};
  delete loaded;
  for (TElement* c : copies) delete c;
  delete map;
}

TEST_F(ElementStore, WriterRegistersAClassTheRegistryDoesNotKnow) {
  ASSERT_EQ(GetRegisteredClass("TUnregisteredProbe"), nullptr);
  TUnregisteredProbe element;
  element.SetName("nový");
  std::string data = save(&element);
  EXPECT_TRUE(report.Has("TUnregisteredProbe - Unknown class !"));
  EXPECT_EQ(GetRegisteredClass("TUnregisteredProbe"), &TUnregisteredProbe::StaticClass());
  TElement* loaded = load(data);
  EXPECT_TRUE(loaded->Is<TUnregisteredProbe>());
  EXPECT_EQ(loaded->GetName(), "nový");
  delete loaded;
}

TEST_F(ElementStore, RootThatIsNotAnEntityIsOneRecord) {
  TNameElement root;
  root.SetName("samotný");
  std::string data = save(&root);
  EXPECT_TRUE(report.Starts.empty()); // the total is taken as 500: no progress
  TElement* loaded = load(data);
  EXPECT_EQ(loaded->GetName(), "samotný");
  delete loaded;
}

TEST_F(ElementStore, LargeTreesReportProgressEveryFiveHundredElements) {
  TStoreProbe* root = probe();
  for (int i = 0; i < 1200; ++i) root->AddElement(new TNameElement);
  std::string data = save(root);
  ASSERT_EQ(report.Starts.size(), 1u);
  EXPECT_EQ(report.Starts[0], "Ukládání modelu do souboru  -celkem 1200 Elementů");
  EXPECT_EQ(report.Positions, (std::vector<int64_t>{500, 1000}));
  EXPECT_EQ(report.ProgressTexts[0], "Uloženo 500 elementů");
  EXPECT_EQ(report.Ends, 1);
  report = TRecordingReport();
  TElement* loaded = load(data);
  ASSERT_EQ(report.Starts.size(), 1u);
  EXPECT_EQ(report.Starts[0], "Načítání modelu ze souboru test.nel");
  EXPECT_EQ(report.Maximum, static_cast<int64_t>(data.size()));
  EXPECT_EQ(static_cast<TEntity*>(loaded)->Count(), 1200);
  delete loaded;
  delete root;
}

TEST_F(ElementStore, ContainerEntityReceivesEveryLoadedElementInOrder) {
  TStoreProbe* root = probe("kořen");
  root->AddElement(probe("a"));
  root->AddElement(probe("b"));
  TOwnerEntity container;
  TElement* loaded = load(save(root), &container);
  ASSERT_EQ(container.Count(), 3);
  EXPECT_EQ(container.At(0)->GetName(), "a");
  EXPECT_EQ(container.At(2), loaded);
  std::vector<TElement*> all(container.Elements().begin(), container.Elements().end());
  FreeElementsApart(all.data(), all.size());
  EXPECT_EQ(container.Count(), 0);
  delete root;
}

// --- compatibility ----------------------------------------------------------------------------

// A file of one TStoreProbe element whose class record lists the given
// properties with the given kinds, and whose values the callback writes.
std::string probeFile(const std::vector<std::pair<std::string, int>>& listed,
                      const std::function<void(TValueWriter&)>& values,
                      const std::string& className = "TStoreProbe") {
  TStringSink sink;
  TValueWriter w(sink);
  w.WriteRaw("NEL0");
  w.WriteString("KUV");
  w.WriteString("4.0 BETA");
  w.WriteString("No comment");
  w.WriteListBegin();
  w.WriteInteger(-1);
  w.WriteString(className);
  w.WriteInteger(0);
  w.WriteListBegin();
  for (auto& [name, kind] : listed) {
    w.WriteString(name);
    w.WriteInteger(kind);
  }
  w.WriteListEnd();
  w.WriteInteger(0);
  w.WriteInteger(0);
  w.WriteListBegin();
  values(w);
  w.WriteListEnd();
  w.WriteInteger(0);
  w.WriteListEnd();
  w.WriteListEnd();
  w.Flush();
  return sink.Bytes;
}

TEST_F(ElementStore, ChangedPropertyKindsConvertOrAreSkipped) {
  struct Case {
    const char* property;
    int storedKind;
    std::function<void(TValueWriter&)> value;
    const char* expectedText; // the property read back as text
    const char* message;      // part of a reported text, "" for none
  } cases[] = {
      {"Int", tkLString, [](TValueWriter& w) { w.WriteString("42"); }, "42",
       "TStoreProbe property \"Int\" type conv.: tkLString to tkInteger"},
      {"Int", tkString, [](TValueWriter& w) { w.WriteString("les"); }, "0", "type conv.:"},
      {"Text", tkInteger, [](TValueWriter& w) { w.WriteInteger(7); }, "7",
       "type conv.: tkInteger to tkUString"},
      {"Text", tkFloat, [](TValueWriter& w) { w.WriteFloat(2.5); }, "2,5", "type conv.:"},
      {"Ratio", tkLString, [](TValueWriter& w) { w.WriteString("2.25"); }, "2,25", "type conv.:"},
      {"Letter", tkLString, [](TValueWriter& w) { w.WriteString(""); }, "-", "type conv.:"},
      {"Int", tkFloat, [](TValueWriter& w) { w.WriteFloat(3); }, "0",
       "TStoreProbe property \"Int\" type error: 4"},
      {"Text", tkClass, [](TValueWriter& w) { w.WriteInteger(-1); }, "", "type error: 7"},
      {"Big", tkInteger, [](TValueWriter& w) { w.WriteInteger(-5); }, "-5", ""},
      {"Letter", tkChar, [](TValueWriter& w) { w.WriteChar('q'); }, "q", ""},
      {"wood", tkEnumeration, [](TValueWriter& w) { w.WriteInteger(2); }, "wBeech", ""},
      {"Wood", tkEnumeration, [](TValueWriter& w) { w.WriteInteger(9); }, "wSpruce",
       "Loader Property Set Error: TStoreProbe Wood"},
  };
  for (const Case& c : cases) {
    report = TRecordingReport();
    std::string data =
        probeFile({{c.property, c.storedKind}, {"Name", tkLString}}, [&](TValueWriter& w) {
          w.WriteInteger(0);
          c.value(w);
          w.WriteInteger(1);
          w.WriteString("za ním");
        });
    TElement* loaded = load(data);
    ASSERT_NE(loaded, nullptr) << c.property;
    EXPECT_EQ(loaded->GetPropertyStringByName(c.property), c.expectedText)
        << c.property << " stored as " << c.storedKind;
    EXPECT_EQ(loaded->GetName(), "za ním") << c.property; // the next value still reads
    if (*c.message)
      EXPECT_TRUE(report.Has(c.message)) << c.message;
    else
      EXPECT_FALSE(report.Has("type")) << c.property;
    delete loaded;
  }
}

TEST_F(ElementStore, LostPropertyIsReportedAndItsValueSkipped) {
  std::string data = probeFile({{"Gone", tkLString}, {"Int", tkInteger}}, [](TValueWriter& w) {
    w.WriteInteger(0);
    w.WriteString("pryč");
    w.WriteInteger(1);
    w.WriteInteger(12);
  });
  TElementStoreReader reader(&report);
  TElement* loaded = reader.Load(data, "x.nel");
  EXPECT_EQ(static_cast<TStoreProbe*>(loaded)->FInt, 12);
  EXPECT_TRUE(report.Has("TStoreProbe lost property: Gone"));
  TNelpaClasses* table = reader.ClassTable();
  ASSERT_EQ(table->Count(), 1);
  auto* entry = table->Entry(0);
  auto* gone = static_cast<TNelpaClassProperty*>(entry->At(0));
  EXPECT_TRUE(gone->GetLostProperty());
  EXPECT_EQ(gone->FTrueIndex, -1);
  EXPECT_EQ(gone->GetLostTypeKind(), tkLString);
  auto* kept = static_cast<TNelpaClassProperty*>(entry->At(1));
  EXPECT_FALSE(kept->GetLostProperty());
  EXPECT_EQ(kept->FTrueIndex, TStoreProbe::StaticClass().PropIndex("Int"));
  delete loaded;
}

TEST_F(ElementStore, ClassNamesMatchWithoutRegardToCase) {
  std::string data = probeFile(
      {{"INT", tkInteger}},
      [](TValueWriter& w) {
        w.WriteInteger(0);
        w.WriteInteger(5);
      },
      "tstoreprobe");
  TElement* loaded = load(data);
  ASSERT_TRUE(loaded->Is<TStoreProbe>());
  EXPECT_EQ(static_cast<TStoreProbe*>(loaded)->FInt, 5);
  delete loaded;
}

TEST_F(ElementStore, ReadOrWriteOnlyPropertiesAreReportedOncePerClass) {
  ForgetReportedClassFaults();
  TStoreProbe* root = probe("kořen");
  root->AddElement(new TReadOnlyProbe);
  root->AddElement(new TReadOnlyProbe);
  std::string data = save(root);
  save(root);
  delete load(data);
  delete load(data);
  auto count = [&](const std::string& text) {
    return std::count(report.Texts.begin(), report.Texts.end(), text);
  };
  EXPECT_EQ(count("TReadOnlyProbe property \"Area\" is Read or Write Only!"), 1);
  // The read-only properties of every element and entity are not stored.
  for (const char* text : {"TReadOnlyProbe property \"OwnersCount\" is Read or Write Only!",
                           "TStoreProbe property \"OwnersCount\" is Read or Write Only!",
                           "TStoreProbe property \"Count\" is Read or Write Only!"})
    EXPECT_EQ(count(text), 0) << text;
  // Forgotten, the next save tells again.
  ForgetReportedClassFaults();
  report = TRecordingReport();
  save(root);
  EXPECT_EQ(count("TReadOnlyProbe property \"Area\" is Read or Write Only!"), 1);
  delete root;
}

// A tool model as an editor script builds it (sub-tools, named values, a
// link, an image, an element model) is stored whole, and its read-only and
// write-only properties are not told.
TEST_F(ElementStore, ModelsAreStoredWithoutTellingTheirReadOnlyProperties) {
  ForgetReportedClassFaults();
  auto* root = new TOwnerEntity;
  auto* editor = new TToolModel;
  editor->SetName("EDITOR");
  editor->SetElementClassName("TTechnology");
  editor->SetNewToolName("GW");
  TToolModel* window = editor->GetLastTool();
  window->SetNewPropertyName("NewScriptAction");
  window->GetLastPropertyModel()->SetValue("Tisk");
  window->GetModelProperties()->SetPropertyStringByName("ShowCaptions", "True");
  window->GetLastPropertyModel()->SetNewSourceLink(new TOwnerEntity);
  window->SetNewImage("mapa.bmp");
  window->SetNewElementName("PRVEK");
  root->AddElement(editor);
  TElement* loaded = load(save(root));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  for (const std::string& text : report.Texts)
    EXPECT_EQ(text.find("Read or Write Only!"), std::string::npos) << text;
  delete loaded;
  delete root;
}

TEST_F(ElementStore, ValuesOfPropertiesWithoutGetterOrSetterAreReportedAndNotApplied) {
  // Every file lists the read-only properties of its classes: that alone
  // tells nothing. A value the file holds for one is told and dropped.
  struct Case {
    const char* what;
    bool values;
  } cases[] = {{"listed only", false}, {"holding values", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetReportedClassFaults();
    report = TRecordingReport();
    std::string data = probeFile({{"Command", tkInteger}, {"Size", tkInteger}, {"Int", tkInteger}},
                                 [&](TValueWriter& w) {
                                   if (c.values) {
                                     w.WriteInteger(0);
                                     w.WriteInteger(3);
                                     w.WriteInteger(1);
                                     w.WriteInteger(99);
                                   }
                                   w.WriteInteger(2);
                                   w.WriteInteger(7);
                                 });
    TElement* loaded = load(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<TStoreProbe*>(loaded)->FCommand, 0);
    EXPECT_EQ(static_cast<TStoreProbe*>(loaded)->FInt, 7);
    for (const char* text : {"TStoreProbe property \"Command\" is Read or Write Only!",
                             "TStoreProbe property \"Size\" is Read or Write Only!"})
      EXPECT_EQ(report.Has(text), c.values) << text;
    delete loaded;
  }
}

// --- unknown classes --------------------------------------------------------------------------

// The file with the class name replaced by another of the same length.
std::string renamed(std::string data, const std::string& from, const std::string& to) {
  size_t at = data.find(from);
  EXPECT_NE(at, std::string::npos);
  data.replace(at, from.size(), to);
  return data;
}

TEST_F(ElementStore, UnknownClassLoadsAsOwnerEntityAndSavesBackWhatItHad) {
  TStoreProbe* root = probe("kořen");
  TStoreProbe* ghost = probe("duch");
  ghost->FInt = 77;
  ghost->FText = "Jedle bělokorá";
  ghost->FRatio = 0.1;
  ghost->FWide = u'ž';
  ghost->AddElement(probe("dítě ducha"));
  root->AddElement(ghost);
  root->FRef = ghost;
  ghost->FRef = root;
  std::string original = save(root);
  // Each probe gets its own class record; make the second one unknown by
  // giving the probe's descendant test class another name in the file.
  std::string data = original;
  // Only the probe class exists here; rename its class record.
  data = renamed(data, "TStoreProbe", "TStoreGhost");
  TElementStoreReader reader(&report);
  TElement* loaded = reader.Load(data, "duch.nel");
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(report.Has("TStoreGhost - Unknown class !"));
  EXPECT_TRUE(report.Has("TStoreGhost ? lost property: Int"));
  EXPECT_EQ(reader.ClassTable()->Entry(0)->GetName(), "TStoreGhost ?");
  ASSERT_TRUE(loaded->Is<TOwnerEntity>());
  auto* loadedRoot = static_cast<TEntity*>(loaded);
  EXPECT_EQ(loaded->GetName(), "kořen");
  ASSERT_EQ(loadedRoot->Count(), 1);
  auto* loadedGhost = static_cast<TEntity*>(loadedRoot->At(0));
  EXPECT_EQ(loadedGhost->GetName(), "duch");
  EXPECT_EQ(loadedGhost->Count(), 1);
  // Saved again, the file is the one it was loaded from.
  std::string again = save(loaded);
  EXPECT_EQ(again, data);
  // The XML form carries the kept values too.
  TXmlStoreWriter xml(&report);
  TStringSink xmlText;
  ASSERT_TRUE(xml.Write(loaded, xmlText));
  EXPECT_NE(xmlText.Bytes.find("<TStoreGhost ID=\"1\" NAME='duch'"), std::string::npos)
      << xmlText.Bytes;
  EXPECT_NE(xmlText.Bytes.find("Int=\"77\""), std::string::npos);
  TElement* back = load(renamed(again, "TStoreGhost", "TStoreProbe"));
  auto diffs = TreeComparison().Compare(root, back);
  for (auto& d : diffs) ADD_FAILURE() << d;
  delete back;
  delete loaded;
  delete root;
}

TEST_F(ElementStore, UnknownClassIsReportedThroughTextMessage8) {
  struct TMainTool : TTechnology {
    std::vector<std::string> texts;
    void HandleMessage(TNelpaMessage*& message, bool& handled) override {
      if (auto* t = As<TNelpaTextMessage>(message); t && message->GetMessage() == tm_AddToProtocol)
        texts.push_back(t->GetText());
      handled = true;
    }
  };
  SetMainThread();
  auto* world = new TWorld;
  world->AttachToApplication();
  auto* tool = new TMainTool;
  world->SetMainTool(tool);
  std::string data = probeFile(
      {{"Int", tkInteger}},
      [](TValueWriter& w) {
        w.WriteInteger(0);
        w.WriteInteger(1);
      },
      "TNeznamaTrida");
  TElementStoreReader reader; // the default report posts message 8
  TElement* loaded = reader.Load(data, "x.nel");
  ProcessMessages();
  EXPECT_NE(std::find(tool->texts.begin(), tool->texts.end(), "TNeznamaTrida - Unknown class !"),
            tool->texts.end());
  delete loaded;
  delete world;
}

// --- bad files ------------------------------------------------------------------------------

TEST_F(ElementStore, TruncatedFilesFailWithTheirByteOffset) {
  TStoreProbe* root = richTree();
  std::string data = save(root);
  for (size_t length = 0; length < data.size(); ++length) {
    report = TRecordingReport();
    TElement* loaded = nullptr;
    try {
      loaded = load(data.substr(0, length));
      // Only the trailer may be missing.
      EXPECT_EQ(length, data.size() - 1);
      if (length != data.size() - 1)
        for (auto& t : report.Texts) ADD_FAILURE() << t;
    } catch (const EBadStream& e) {
      EXPECT_NE(std::string(e.what()).find("test.nel, byte "), std::string::npos) << e.what();
    }
    if (loaded) {
      EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
      delete loaded;
    }
  }
  delete root;
}

TEST_F(ElementStore, BadFilesAreRefusedWithWhatAndWhere) {
  TStoreProbe root;
  root.FText = "text";
  std::string good = save(&root);
  size_t textAt = good.find("text") - 2; // the tag of the value
  std::string longLength = good;
  longLength.replace(textAt, 2, bytes("0C FF FF FF 7F"));
  std::string wideLength = good;
  wideLength.replace(textAt, 2, bytes("12 FF FF FF FF"));
  std::string wrongTag = good;
  wrongTag[good.find("No comment") + 10] = 7; // the element list's start
  struct Case {
    const char* name;
    std::string data;
    const char* message;
  } cases[] = {
      {"lower-case signature", "nel0" + good.substr(4), "test.nel ... neznámý typ souboru"},
      {"foreign signature", "PK\x03\x04" + good.substr(4), "neznámý typ souboru"},
      {"short file", "NE", "test.nel, byte 0: the file ends inside the signature"},
      {"list start replaced", wrongTag, "a list start (tag 1) expected, tag 7 found"},
      {"old format without its reader", "TPF0" + good.substr(4), "TPF0"},
  };
  for (const Case& c : cases) {
    try {
      TElement* loaded = load(c.data);
      delete loaded;
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EBadStream& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // A length past the end spoils one element record, which is reported with its place.
  for (const std::string& data : {longLength, wideLength}) {
    report = TRecordingReport();
    EXPECT_THROW(delete load(data), EBadStream);
    // The payload starts after the tag and the four length bytes.
    EXPECT_TRUE(report.Has("Loader Error: test.nel, byte " + std::to_string(textAt + 5) +
                           ": the file ends inside a"))
        << ::testing::PrintToString(report.Texts);
  }
}

TEST_F(ElementStore, DeeplyNestedReferenceRecordsLoadAsAChain) {
  // Each record refers to the element of the nested list inside it.
  const int depth = 100000;
  TStringSink sink;
  TValueWriter w(sink);
  w.WriteRaw("NEL0");
  for (int i = 0; i < 3; ++i) w.WriteString("x");
  w.WriteListBegin();
  w.WriteInteger(-1);
  w.WriteString("TStoreProbe");
  w.WriteInteger(0);
  w.WriteListBegin();
  w.WriteString("Ref");
  w.WriteInteger(tkClass);
  w.WriteListEnd();
  for (int i = 0; i < depth; ++i) {
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteListBegin();
    w.WriteInteger(0);
    w.WriteInteger(-2);
    w.WriteListBegin();
  }
  for (int i = 0; i < depth; ++i) {
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteInteger(0);
  }
  w.WriteListEnd();
  w.WriteListEnd();
  w.Flush();
  TElement* loaded = load(sink.Bytes);
  ASSERT_NE(loaded, nullptr);
  std::vector<TElement*> chain;
  for (TElement* e = loaded; e; e = static_cast<TStoreProbe*>(e)->FRef) chain.push_back(e);
  EXPECT_EQ(chain.size(), static_cast<size_t>(depth));
  for (TElement* e : chain) delete e;
}

TEST_F(ElementStore, ElementWithoutOwnerListGetsOneEntityOnly) {
  // A plain element listed by two entities would be freed by both.
  auto* root = new TEntity;
  auto* a = new TEntity;
  auto* b = new TEntity;
  auto* shared = new TNameElement;
  shared->SetName("shared");
  root->AddElement(a);
  root->AddElement(b);
  a->AddElement(shared);
  b->AddElement(shared);
  const std::string data = save(root);
  b->RemoveElement(shared);
  delete root;
  TElement* loaded = load(data);
  ASSERT_NE(loaded, nullptr);
  auto* entities = static_cast<TEntity*>(loaded);
  ASSERT_EQ(entities->Count(), 2);
  EXPECT_EQ(static_cast<TEntity*>(entities->Get(0))->Count() +
                static_cast<TEntity*>(entities->Get(1))->Count(),
            1);
  EXPECT_TRUE(report.Has("keeps no list of its owners"));
  delete loaded; // the sanitizer build shows the one free
}

TEST_F(ElementStore, ChildListsCannotMakeAnEntityContainItself) {
  // Element 0 lists itself as its child.
  std::string data = probeFile({}, [](TValueWriter&) {});
  size_t end = data.size() - 2 - 2; // before "02 00 00 00": the sub-element flag
  data.replace(end, 2, bytes("02 01 01 02 00 00"));
  TElement* loaded = load(data);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(static_cast<TEntity*>(loaded)->Count(), 0);
  EXPECT_TRUE(report.Has("cannot be a child"));
  delete loaded;
}

TEST_F(ElementStore, FailedSaveLeavesThePreviousFile) {
  std::string path = (dir / "les.nel").string();
  {
    std::ofstream old(path, std::ios::binary);
    old << "previous";
  }
  TStoreProbe* root = probe();
  TStoreProbe* broken = probe();
  broken->FInt = 666; // its getter raises
  root->AddElement(broken);
  for (int i = 0; i < 20000; ++i) root->AddElement(new TNameElement); // more than one buffer
  TElementStoreWriter writer(&report);
  EXPECT_THROW(writer.WriteFile(root, path), EConvertError);
  EXPECT_EQ(readFile(path), "previous");
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  broken->FInt = 0;
  writer.WriteFile(root, path);
  EXPECT_EQ(readFile(path).substr(0, 4), "NEL0");
  delete root;
}

TEST_F(ElementStore, MissingAndUnnamedFilesRaiseTheirTexts) {
  TElementStoreReader reader(&report);
  try {
    reader.LoadFile("");
    ADD_FAILURE();
  } catch (const EBadStreamName& e) {
    EXPECT_STREQ(e.what(), "Chybné jméno souboru :  !");
  }
  std::string path = (dir / "není.nel").string();
  try {
    reader.LoadFile(path);
    ADD_FAILURE();
  } catch (const EBadStream& e) {
    EXPECT_EQ(std::string(e.what()), "Soubor " + path + " neexistuje!");
  }
}

// --- references to later elements across the write buffer ----------------------------------

// The placeholder of a reference to a later element, with its four value
// bytes at every offset around a boundary of the 64 KiB write buffer, patched
// while it is still (partly) in the buffer and after it went to the sink.
TEST_F(ElementStore, PlaceholderIsPatchedWholeAtEveryOffsetAroundTheBufferBoundary) {
  constexpr uint64_t boundary = 64 * 1024;
  const std::string value = bytes("78 56 34 12");
  for (int shift = -6; shift <= 2; ++shift) {
    for (bool late : {false, true}) {
      for (bool toFile : {true, false}) {
        SCOPED_TRACE("value bytes at the boundary " + std::to_string(shift) +
                     (late ? ", patched late" : ", patched at once") +
                     (toFile ? ", into a file" : ", in memory"));
        std::string path = (dir / "patch.bin").string();
        TStringSink memory;
        std::unique_ptr<TFileSink> file;
        if (toFile) file = std::make_unique<TFileSink>(path);
        TByteSink& sink = toFile ? static_cast<TByteSink&>(*file) : memory;
        TValueWriter w(sink);
        const size_t head = boundary + shift - 1;
        w.WriteRaw(std::string(head, 'x'));
        uint64_t at = w.WriteIntegerPlaceholder();
        ASSERT_EQ(at, head + 1);
        if (!late) w.Patch(at, 0x12345678);
        w.WriteRaw(std::string(boundary + 3, 'y')); // the next buffer goes out too
        if (late) w.Patch(at, 0x12345678);
        w.Flush();
        if (file) file->Commit();
        std::string written = toFile ? readFile(path) : memory.Bytes;
        std::string expected =
            std::string(head, 'x') + "\x04" + value + std::string(boundary + 3, 'y');
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_EQ(written.substr(head - 2, 10), expected.substr(head - 2, 10));
        EXPECT_EQ(written, expected);
      }
    }
  }
}

// A pointer element that refers to its next sibling, with a filler text
// whose length moves the placeholder of that reference across the boundary.
TEST_F(ElementStore, ReferenceToTheNextSiblingSurvivesEveryPlaceAroundTheBufferBoundary) {
  auto build = [](size_t fillerLength) {
    TStoreProbe* root = probe("kořen");
    TStoreProbe* filler = probe("výplň");
    filler->FText = std::string(fillerLength, 'x');
    TStoreProbe* pointer = probe("ukazatel");
    TStoreProbe* target = probe("cíl");
    pointer->FRef = target;
    root->AddElement(filler);
    root->AddElement(pointer);
    root->AddElement(target);
    root->AddElement(probe("za cílem"));
    return root;
  };
  constexpr size_t boundary = 64 * 1024;
  // Where the placeholder lies with a filler of one buffer: the target is
  // element 2, written as a four-byte integer.
  TStoreProbe* first = build(boundary);
  const std::string firstData = save(first);
  delete first;
  const std::string patched = bytes("04 02 00 00 00");
  size_t found = firstData.find(patched);
  ASSERT_NE(found, std::string::npos);
  ASSERT_EQ(firstData.rfind(patched), found);
  const size_t placeholder = found + 1;
  for (int shift = -5; shift <= 1; ++shift) {
    for (bool toFile : {true, false}) {
      SCOPED_TRACE("value bytes at the boundary " + std::to_string(shift) +
                   (toFile ? ", through a file" : ", in memory"));
      TStoreProbe* root = build(boundary + (2 * boundary + shift - placeholder));
      TElement* loaded = nullptr;
      std::string data;
      if (toFile) {
        std::string path = (dir / "les.nel").string();
        TElementStoreWriter(&report).WriteFile(root, path);
        data = readFile(path);
        loaded = TElementStoreReader(&report).LoadFile(path);
      } else {
        data = save(root);
        loaded = load(data);
      }
      EXPECT_EQ(data.find(patched), 2 * boundary + shift - 1);
      ASSERT_NE(loaded, nullptr);
      auto* pointer = static_cast<TStoreProbe*>(static_cast<TEntity*>(loaded)->At(1));
      ASSERT_NE(pointer->FRef, nullptr);
      EXPECT_EQ(pointer->FRef, static_cast<TEntity*>(loaded)->At(2));
      EXPECT_EQ(pointer->FRef->GetName(), "cíl");
      EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
      delete loaded;
      delete root;
    }
  }
}

// --- what a load makes and nothing keeps ----------------------------------------------------

// Writes a file by hand: the header, the element list that body writes, the trailer.
std::string handFile(const std::function<void(TValueWriter&)>& body) {
  TStringSink sink;
  TValueWriter w(sink);
  w.WriteRaw("NEL0");
  for (const char* text : {"KUV", "4.0 BETA", "No comment"}) w.WriteString(text);
  w.WriteListBegin();
  body(w);
  w.WriteListEnd();
  w.WriteListEnd();
  w.Flush();
  return sink.Bytes;
}

// The class record of TCountedProbe as class 0, listing Name (text) and Ref
// (an element); with a field, of TFieldProbe as class 1, listing Name, Field
// and Take.
void countedClass(TValueWriter& w, bool field = false) {
  w.WriteInteger(-1);
  w.WriteString(field ? "TFieldProbe" : "TCountedProbe");
  w.WriteInteger(field ? 1 : 0);
  w.WriteListBegin();
  w.WriteString("Name");
  w.WriteInteger(tkLString);
  w.WriteString(field ? "Field" : "Ref");
  w.WriteInteger(tkClass);
  if (field) {
    w.WriteString("Take");
    w.WriteInteger(tkClass);
  }
  w.WriteListEnd();
}

// The start of an element record, its properties open.
void openRecord(TValueWriter& w, int32_t index, int32_t classNumber = 0) {
  w.WriteInteger(classNumber);
  w.WriteInteger(index);
  w.WriteListBegin();
}

// A nested list that holds one named element of class 0 (no children).
void nestedElement(TValueWriter& w, int32_t index, const char* name) {
  w.WriteInteger(-2);
  w.WriteListBegin();
  openRecord(w, index);
  w.WriteInteger(0);
  w.WriteString(name);
  w.WriteListEnd();
  w.WriteInteger(0);
  w.WriteListEnd();
}

// The root: an element of class 0 named "kořen" that holds the children.
void rootHolding(TValueWriter& w, int32_t index, std::initializer_list<int32_t> children) {
  openRecord(w, index);
  w.WriteInteger(0);
  w.WriteString("kořen");
  w.WriteListEnd();
  w.WriteInteger(1);
  w.WriteListBegin();
  for (int32_t child : children) w.WriteInteger(child);
  w.WriteListEnd();
}

// Classes 0 and 1, and element 0 of class 0 with nothing of its own.
void bothClassesAndElement0(TValueWriter& w) {
  countedClass(w);
  countedClass(w, true);
  openRecord(w, 0);
  w.WriteListEnd();
  w.WriteInteger(0);
}

// Class 0 and the start of element 0, whose Ref is a nested 1 and then the
// value that follows.
void refersToNestedThenAgain(TValueWriter& w) {
  countedClass(w);
  openRecord(w, 0);
  w.WriteInteger(1);
  nestedElement(w, 1, "první");
  w.WriteInteger(1);
}

TEST_F(ElementStore, WhatNothingHoldsAfterTheLoadIsFreed) {
  struct Case {
    const char* name;
    std::function<void(TValueWriter&)> body;
    const char* kept; // the name of the element Ref holds after the load, "" nil
  } cases[] = {
      {"nested, then nil",
       [](TValueWriter& w) {
         refersToNestedThenAgain(w);
         w.WriteInteger(-1);
         w.WriteListEnd();
         w.WriteInteger(0);
       },
       ""},
      {"nested twice",
       [](TValueWriter& w) {
         refersToNestedThenAgain(w);
         nestedElement(w, 2, "druhý");
         w.WriteListEnd();
         w.WriteInteger(0);
       },
       "druhý"},
      {"nested, then a later element",
       [](TValueWriter& w) {
         // 0 refers to a nested 1, then to 2, the root, which holds 0.
         refersToNestedThenAgain(w);
         w.WriteInteger(2);
         w.WriteListEnd();
         w.WriteInteger(0);
         rootHolding(w, 2, {0});
       },
       "kořen"},
      {"a child taken out of its list by a later record",
       [](TValueWriter& w) {
         // 1 holds 0; 2, the root, takes 0 out of 1 and holds 1.
         bothClassesAndElement0(w);
         openRecord(w, 1);
         w.WriteListEnd();
         w.WriteInteger(1);
         w.WriteListBegin();
         w.WriteInteger(0);
         w.WriteListEnd();
         openRecord(w, 2, 1);
         w.WriteInteger(2);
         w.WriteInteger(0);
         w.WriteListEnd();
         w.WriteInteger(1);
         w.WriteListBegin();
         w.WriteInteger(1);
         w.WriteListEnd();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TCountedProbe::Live, 0);
    report = TRecordingReport();
    TElement* loaded = load(handFile(c.body));
    ASSERT_NE(loaded, nullptr);
    auto* root = static_cast<TStoreProbe*>(loaded);
    auto* holder = root->Count() ? static_cast<TStoreProbe*>(root->At(0)) : root;
    TElement* kept = holder->FRef;
    EXPECT_EQ(kept ? kept->GetName() : "", c.kept);
    bool outside = kept && kept != loaded;
    delete loaded;
    if (outside) delete kept; // a nested element is the holder's to free
    EXPECT_EQ(TCountedProbe::Live, 0);
    for (auto& t : report.Texts) EXPECT_EQ(t.find("Loader Error"), std::string::npos) << t;
  }
}

TEST_F(ElementStore, AChildThatItsEntityDoesNotKeepIsFreed) {
  // 1 refuses 0 as its child; 2, the root, holds 1. Nothing took anything
  // out of a list, yet 0 is held by nothing.
  TElement* loaded = load(handFile([](TValueWriter& w) {
    countedClass(w);
    w.WriteInteger(-1);
    w.WriteString("TRefusingProbe");
    w.WriteInteger(1);
    w.WriteListBegin();
    w.WriteListEnd();
    openRecord(w, 0);
    w.WriteListEnd();
    w.WriteInteger(0);
    openRecord(w, 1, 1);
    w.WriteListEnd();
    w.WriteInteger(1);
    w.WriteListBegin();
    w.WriteInteger(0);
    w.WriteListEnd();
    rootHolding(w, 2, {1});
  }));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(TCountedProbe::Live, 2);
  delete loaded;
  EXPECT_EQ(TCountedProbe::Live, 0);
}

// Code that a load runs may free an element of the load: a field set again
// frees what it held. The load then leaves that element alone.
TEST_F(ElementStore, ElementsThatTheLoadsOwnSettersFreeAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(TValueWriter&)> body;
    std::vector<std::string> children; // of the result, by name; "-" for no result
  } cases[] = {
      {"a field set twice to nested elements",
       [](TValueWriter& w) {
         countedClass(w);
         countedClass(w, true);
         openRecord(w, 0, 1);
         w.WriteInteger(0);
         w.WriteString("kořen");
         w.WriteInteger(1);
         nestedElement(w, 1, "první");
         w.WriteInteger(1);
         nestedElement(w, 2, "druhý");
         w.WriteListEnd();
         w.WriteInteger(0);
       },
       {"druhý"}},
      {"a field set to an element that a child list names later",
       [](TValueWriter& w) {
         // 0; 1 holds 0 in its field, then a nested 2 instead (0 is freed);
         // 3 lists 0 and 1 as its children.
         bothClassesAndElement0(w);
         openRecord(w, 1, 1);
         w.WriteInteger(0);
         w.WriteString("pole");
         w.WriteInteger(1);
         w.WriteInteger(0);
         w.WriteInteger(1);
         nestedElement(w, 2, "nový");
         w.WriteListEnd();
         w.WriteInteger(0);
         rootHolding(w, 3, {0, 1});
       },
       {"pole"}},
      {"a nested element frees the element whose record it is in",
       [](TValueWriter& w) {
         // 0 refers to a nested 1, whose field takes 0 and lets it go again.
         countedClass(w);
         countedClass(w, true);
         openRecord(w, 0, 1);
         w.WriteInteger(1);
         w.WriteInteger(-2);
         w.WriteListBegin();
         openRecord(w, 1, 1);
         w.WriteInteger(1);
         w.WriteInteger(0);
         w.WriteInteger(1);
         w.WriteInteger(-1);
         w.WriteListEnd();
         w.WriteInteger(0);
         w.WriteListEnd();
         w.WriteInteger(0);
         w.WriteString("pozdě");
         w.WriteListEnd();
         w.WriteInteger(0);
       },
       {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TCountedProbe::Live, 0);
    report = TRecordingReport();
    TElement* loaded = load(handFile(c.body));
    std::vector<std::string> children;
    if (!loaded) children.push_back("-");
    if (auto* entity = As<TEntity>(loaded))
      for (int i = 0; i < entity->Count(); ++i) children.push_back(entity->At(i)->GetName());
    EXPECT_EQ(children, c.children);
    delete loaded;
    EXPECT_EQ(TCountedProbe::Live, 0);
  }
}

// --- depth ------------------------------------------------------------------------------------

constexpr int kDeep = 1000000;

TEST_F(ElementStore, ChainAMillionDeepSavesAndLoads) {
  TOwnerEntity* chain = test::DeepChain(kDeep);
  std::string data = save(chain);
  test::FreeChain(chain);
  TElement* loaded = load(data);
  ASSERT_NE(loaded, nullptr);
  TElement* innermost = nullptr;
  EXPECT_EQ(test::ChainDepth(loaded, &innermost), kDeep);
  EXPECT_EQ(innermost->GetName(), "dno");
  EXPECT_EQ(innermost->GetOwnersCount(), 1);
  test::FreeChain(loaded);
}

TEST_F(ElementStore, ChainOfAMillionReferencesOutsideTheTreeSavesAndLoads) {
  // The root refers to an element outside the tree, that one to the next...
  std::vector<TLink*> links(kDeep);
  for (auto& link : links) link = new TLink;
  for (int i = 0; i + 1 < kDeep; ++i) links[i]->FNext = links[i + 1];
  links.back()->SetName("poslední");
  auto* root = new TOwnerEntity;
  auto* holder = new TLink;
  root->AddElement(holder);
  holder->FNext = links[0];
  std::string data = save(root);
  delete root;
  for (TLink* link : links) delete link;
  TElement* loaded = load(data);
  ASSERT_NE(loaded, nullptr);
  auto* loadedHolder = As<TLink>(static_cast<TEntity*>(loaded)->At(0));
  ASSERT_NE(loadedHolder, nullptr);
  std::vector<TElement*> copies;
  for (TElement* e = loadedHolder->FNext; e; e = static_cast<TLink*>(e)->FNext) {
    ASSERT_TRUE(e->Is<TLink>());
    copies.push_back(e);
  }
  ASSERT_EQ(copies.size(), static_cast<size_t>(kDeep));
  EXPECT_EQ(copies.back()->GetName(), "poslední");
  delete loaded;
  for (TElement* copy : copies) delete copy;
}

} // namespace
} // namespace kuv
