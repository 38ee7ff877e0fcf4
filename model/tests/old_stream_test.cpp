// The old stream format: the base records, TSaver, TLoader, their failures, and the 3.0 reader.
#include "model/old_stream.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/property_access.h"
#include "model/tests/store_test_support.h"
#include "model/tests/test_support.h"
#include "platform/application.h"
#include "platform/tests/test_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kuv {
namespace {

// An element whose record holds a reference to another element in a field
// that no property shows.
class TOldStreamPointer : public TNameElement {
  KUV_CLASS(TOldStreamPointer)
public:
  // Reads in the order in which Save writes: the base record, then one reference. The reference is
  // stored as a record number, which is looked up in index among the elements read so far.
  void Load(TValueReader& reader, TEntity* index) override {
    TNameElement::Load(reader, index);
    FTarget = LoadElement(reader, index);
  }
  void Save(TValueWriter& writer) override {
    TNameElement::Save(writer);
    SaveElement(FTarget, writer);
  }
  // Not owned: this element does not free its target, so the two have to be deleted separately.
  TElement* FTarget = nullptr;
};

// An entity whose record ends with two references, each taken in turn as
// its field, which it holds as its child: taking the second frees the first.
class TOldStreamSwap : public TOwnerEntity {
  KUV_CLASS(TOldStreamSwap)
public:
  void Load(TValueReader& reader, TEntity* index) override {
    TOwnerEntity::Load(reader, index);
    // Each turn makes the loaded element the field and a child and lets the previous one go. With
    // the references 0 and 1, the second turn frees 0 if nothing else owns it.
    for (int i = 0; i < 2; ++i) ExchangeFieldElement(FField, LoadElement(reader, index));
  }
  void Save(TValueWriter& writer) override {
    TOwnerEntity::Save(writer);
    // The field is written twice because Load takes two references from each record.
    SaveElement(FField, writer);
    SaveElement(FField, writer);
  }
  TElement* FField = nullptr;
};

} // namespace

// The empty body publishes no properties, so the reference travels only in the record that Save
// writes.
KUV_IMPLEMENT_CLASS(TOldStreamPointer, TNameElement, "OldStreamTest") {}
KUV_IMPLEMENT_CLASS(TOldStreamSwap, TOwnerEntity, "OldStreamTest") {}

// The classes of a 3.0 file and of their current counterparts, under the
// names the 3.0 reader looks for. Only their names and properties count.
namespace kuv30 {

class TGeometry : public TNameEntity {
  KUV_CLASS(TGeometry)
};

// A line of a 3.0 layer: its attributes were linked from the geometry.
class TCara : public TGeometry {
  KUV_CLASS(TCara)
public:
  TElement* FAtributy = nullptr;
};

class TDiredAttributes : public TNameEntity {
  KUV_CLASS(TDiredAttributes)
public:
  int32_t FDruh = 0, FBarva = 0, FZnacka = 0, FPresnost = 0;
  // The one character field; the class record test looks at the kind of its property.
  uint8_t FKod = 0;
};

// The attribute class of 3.0 files.
class TDiredLineProps : public TDiredAttributes {
  KUV_CLASS(TDiredLineProps)
};

// The current DireD elements hold their geometry.
class TDireDElement : public TDiredAttributes {
  KUV_CLASS(TDireDElement)
public:
  TGeometry* FGeometry = nullptr;
};

// A stored TDiredLineProps comes back from the 3.0 reader as this class.
class TDiredLineElement : public TDireDElement {
  KUV_CLASS(TDiredLineElement)
};

KUV_IMPLEMENT_CLASS(TGeometry, TNameEntity, "OldStreamTest") {}
KUV_IMPLEMENT_CLASS(TCara, TGeometry, "OldStreamTest") {
  b.FieldObject<TElement, &TCara::FAtributy>("Atributy");
}
KUV_IMPLEMENT_CLASS(TDiredAttributes, TNameEntity, "OldStreamTest") {
  using T = TDiredAttributes;
  b.FieldInteger<&T::FDruh>("Druh");
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
  b.FieldInteger<&T::FPresnost>("Presnost");
  b.FieldChar<&T::FKod>("Kod");
}
KUV_IMPLEMENT_CLASS(TDiredLineProps, TDiredAttributes, "OldStreamTest") {}
KUV_IMPLEMENT_CLASS(TDireDElement, TDiredAttributes, "OldStreamTest") {
  // Published so that it can be reached by name, but not stored. The 3.0 reader fills it from the
  // old link, which ran the other way, from the line to its attributes.
  b.FieldObject<TGeometry, &TDireDElement::FGeometry>("Geometry").Stored(false);
}
KUV_IMPLEMENT_CLASS(TDiredLineElement, TDireDElement, "OldStreamTest") {}

} // namespace kuv30

namespace {

// Takes ints so that values such as 0xFF need no cast at the call; each is cut to its low byte.
std::string bytesOf(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A string value: tag 6 for ASCII, else tag 20 (UTF-8).
std::string str(const std::string& text) {
  // One byte from 0x80 up switches the whole text to tag 20. Its length has four bytes, low byte
  // first, and counts bytes, not characters: "cíl" has 4 and starts with 20, 4, 0, 0, 0. The two
  // upper length bytes are fixed at 0, so a text may have at most 65535 bytes.
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) {
      auto n = static_cast<int>(text.size());
      return bytesOf({20, n & 0xFF, (n >> 8) & 0xFF, 0, 0}) + text;
    }
  // The length has a single byte here, so an ASCII text may have at most 255 characters; "a"
  // becomes 6, 1, 97.
  return bytesOf({6, static_cast<int>(text.size())}) + text;
}

// A small integer value (tag 2).
std::string int8(int value) { return bytesOf({2, value & 0xFF}); }

class OldStream : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Files name their classes by text, so the reader can create these only once they are
    // registered.
    RegisterElementClass(&TOldStreamPointer::StaticClass());
    RegisterElementClass(&TOldStreamSwap::StaticClass());
    dir = test::MakeTestFolder("kuv_old_stream_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ClearMessageQueue();
    ModelTest::TearDown();
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  std::string readFile(const std::string& name) const {
    // Binary mode keeps each byte as it is. A file that cannot be opened reads as an empty string.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void writeFile(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Writes the tree below root with TSaver and answers the file's bytes.
  std::string save(TElement* root, const char* name = "strom.nel") {
    // The saver does not take the tree over: root stays with the caller, who deletes it.
    TSaver* saver = TSaver::CreateAll(path(name));
    saver->SetInput(root);
    saver->DoIt();
    delete saver;
    return readFile(path(name));
  }
  std::filesystem::path dir;
};

TNameEntity* entity(const char* name) {
  auto* e = new TNameEntity;
  e->SetName(name);
  return e;
}

// A TNameElement keeps no list of its owners, so only one entity can hold it; tests that share a
// child use TOwnerElement.
TNameElement* element(const char* name) {
  auto* e = new TNameElement;
  e->SetName(name);
  return e;
}

TEST_F(OldStream, SaverWritesTheBaseRecordsByteForByte) {
  TNameEntity* root = entity("L");
  root->AddElement(element("a"));
  root->GetWholeCount();                                            // stamps the tree
  std::string expected = "TPF0" + bytesOf({1}) +                    // signature, list start
                         str("TNameElement") + int8(0) + str("a") + // the child, ID 0
                         str("TNameEntity") + int8(1) +             // the entity, ID 1
                         bytesOf({1}) + int8(0) + bytesOf({0}) +    // its children by ID
                         str("L") + bytesOf({0});                   // its name, list end
  EXPECT_EQ(save(root), expected);
  delete root;

  // The bytes come from memory; no file of this name exists in the test.
  TElement* loaded = LoadOldStream(expected, "L.nel");
  auto* back = As<TNameEntity>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetName(), "L");
  // IDs are record numbers, counted from 0 in the order of writing: the child has 0 and its entity
  // 1.
  EXPECT_EQ(back->GetID(), 1);
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->At(0)->GetName(), "a");
  EXPECT_EQ(back->At(0)->ClassName(), "TNameElement");
  delete loaded;
}

TEST_F(OldStream, StampedTreeIsWrittenOnceChildrenFirstAndNotAgain) {
  // A and B share the child c; the root holds A and B.
  TNameEntity* root = entity("kořen");
  TNameEntity* a = entity("A");
  TNameEntity* b = entity("B");
  auto* c = new TOwnerElement;
  c->SetName("sdílený");
  a->AddElement(c);
  b->AddElement(c);
  root->AddElement(a);
  root->AddElement(b);
  // Stamps the tree for the saver, which replaces each stamp by a record number, children before
  // their entity. The shared child is met again under B, but has its number by then and is not
  // written twice.
  root->GetWholeCount();
  save(root);
  EXPECT_EQ(c->GetID(), 0);
  EXPECT_EQ(a->GetID(), 1);
  EXPECT_EQ(b->GetID(), 2);
  EXPECT_EQ(root->GetID(), 3);

  // At once again: every element carries an index above the marker.
  EXPECT_EQ(save(root, "znovu.nel"), "TPF0" + bytesOf({1, 0}));
  delete root;

  TLoader* loader = TLoader::CreateAll(path("strom.nel"));
  loader->DoIt();
  // The output outlives its loader and is deleted by the test.
  auto* back = As<TNameEntity>(loader->GetOutput());
  delete loader;
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Count(), 2);
  auto* backA = As<TEntity>(back->At(0));
  auto* backB = As<TEntity>(back->At(1));
  ASSERT_TRUE(backA && backB);
  EXPECT_EQ(backA->GetName(), "A");
  ASSERT_EQ(backA->Count(), 1);
  ASSERT_EQ(backB->Count(), 1);
  EXPECT_EQ(backA->At(0), backB->At(0)); // one element, two owners
  EXPECT_EQ(backA->At(0)->GetOwnersCount(), 2);
  EXPECT_EQ(backA->At(0)->GetName(), "sdílený");
  delete back;
}

TEST_F(OldStream, SharedFirstElementIsWrittenOnceUnderMarkerZero) {
  // The marker 0 is also the first element index.
  TNameEntity* root = entity("kořen");
  TNameEntity* a = entity("A");
  TNameEntity* b = entity("B");
  auto* c = new TOwnerElement;
  a->AddElement(c);
  b->AddElement(c);
  root->AddElement(a);
  root->AddElement(b);
  // Draws markers until 0 comes up. A written element with the number 0 then carries the same
  // value as one still waiting, so the saver cannot tell the two apart by that value alone.
  while (NewVisitMarker() != 0) {
  }
  root->ResetIDs();
  save(root);
  delete root;
  TElement* loaded = LoadOldStream(readFile(path("strom.nel")), "strom.nel");
  auto* back = As<TNameEntity>(loaded);
  ASSERT_NE(back, nullptr);
  // Had c been written again under B, the records would be c, A, c, B, root, and the root would
  // have 4.
  EXPECT_EQ(back->GetID(), 3); // c, A, B, root: four records
  auto* backA = As<TEntity>(back->At(0));
  auto* backB = As<TEntity>(back->At(1));
  ASSERT_TRUE(backA && backB);
  ASSERT_EQ(backB->Count(), 1);
  EXPECT_EQ(backA->At(0), backB->At(0));
  delete loaded;
}

TEST_F(OldStream, EntityThatContainsItselfIsWalkedOnce) {
  TNameEntity* root = entity("kruh");
  root->AddElement(element("a"));
  root->AddElement(root);
  root->GetWholeCount();
  std::string file = save(root);
  // The entity has to leave its own list before it is deleted, or freeing it would meet itself
  // among its children.
  root->RemoveElement(root);
  delete root;
  // The element and the entity once each; the entity lists itself, which
  // cannot be read back.
  EXPECT_EQ(file, "TPF0" + bytesOf({1}) + str("TNameElement") + int8(0) + str("a") +
                      str("TNameEntity") + int8(1) + bytesOf({1}) + int8(0) + int8(1) +
                      bytesOf({0}) + str("kruh") + bytesOf({0}));
  // Record 1 lists child 1, which is the entity still being read and so not yet in the index. The
  // failure is shown as a message and the result is nullptr.
  EXPECT_EQ(LoadOldStream(file, "kruh.nel"), nullptr);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Chyba při čtení elementu: TNameEntity"});
}

TEST_F(OldStream, ElementsThatTheResultDoesNotReachAreFreedAndReferencesKeepTheirs) {
  // 0: an orphan; 1: the target; 2: the result, pointing at 1; -1 reads nil.
  std::string file = "TPF0" + bytesOf({1}) + str("TNameElement") + int8(0) + str("sirotek") +
                     str("TNameElement") + int8(1) + str("cíl") + str("TOldStreamPointer") +
                     int8(2) + str("ukazatel") + int8(1) + str("TOldStreamPointer") + int8(3) +
                     str("nikam") + int8(-1) + str("TNameEntity") + int8(4) + bytesOf({1}) +
                     int8(2) + int8(3) + bytesOf({0}) + str("kořen") + bytesOf({0});
  // The result is the entity of the last record, 4, which holds 2 and 3. Nothing refers to record
  // 0, so it is freed. Record 1 is in no child list either, but FTarget of record 2 points to it.
  TElement* loaded = LoadOldStream(file, "odkazy.nel");
  auto* root = As<TNameEntity>(loaded);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Count(), 2);
  auto* pointer = As<TOldStreamPointer>(root->At(0));
  auto* nowhere = As<TOldStreamPointer>(root->At(1));
  ASSERT_TRUE(pointer && nowhere);
  ASSERT_NE(pointer->FTarget, nullptr);
  EXPECT_EQ(pointer->FTarget->GetName(), "cíl"); // kept alive by the reference
  EXPECT_EQ(nowhere->FTarget, nullptr);
  // Fetched before the tree is deleted, because the element that leads to it goes with the tree.
  TElement* target = pointer->FTarget;
  delete loaded;
  delete target; // the orphan was freed by the reader (the leak check would tell)
}

TEST_F(OldStream, ElementThatARecordFreesIsLeftAlone) {
  // 0 and 1; 2 takes 0, then 1 (freeing 0); 3 lists 0 and 2.
  std::string file = "TPF0" + bytesOf({1}) + str("TNameElement") + int8(0) + str("a") +
                     str("TNameElement") + int8(1) + str("b") + str("TOldStreamSwap") + int8(2) +
                     bytesOf({1, 0}) + str("swap") + int8(0) + int8(1) + str("TNameEntity") +
                     int8(3) + bytesOf({1}) + int8(0) + int8(2) + bytesOf({0}) + str("kořen") +
                     bytesOf({0});
  TElement* loaded = LoadOldStream(file, "výměna.nel");
  auto* root = As<TNameEntity>(loaded);
  ASSERT_NE(root, nullptr);
  // Record 3 lists 0 and 2, but 0 was freed while record 2 was read. The index must no longer
  // offer it by then, so the root gets one child instead of two.
  ASSERT_EQ(root->Count(), 1);
  auto* swap = As<TOldStreamSwap>(root->At(0));
  ASSERT_NE(swap, nullptr);
  // The stored child list of the swap is empty. Its one child comes from the field, which holds
  // record 1 after the second exchange.
  ASSERT_EQ(swap->Count(), 1);
  EXPECT_EQ(swap->At(0)->GetName(), "b");
  EXPECT_EQ(swap->FField, swap->At(0));
  delete loaded;
}

TEST_F(OldStream, BrokenFilesFailCleanly) {
  const std::string head = "TPF0" + bytesOf({1});
  // A good record in front of the bad one makes the load fail with an element already read, which
  // the reader then has to free.
  const std::string child = str("TNameElement") + int8(0) + str("a");
  struct Case {
    const char* what;
    std::string bytes;
    const char* shown; // the error box, or nullptr when the load raises
  };
  // Failures in the frame of the file raise; those in reading an element are shown and give
  // nullptr. In "truncated record" the length byte says 9 and two characters follow. In "truncated
  // class name" it says 20 and five follow, so the message has no class name to show.
  const Case cases[] = {
      {"empty file", "", nullptr},
      {"wrong signature", "TPF1" + bytesOf({1, 0}), nullptr},
      {"lower-case signature", "tpf0" + bytesOf({1, 0}), nullptr},
      {"no list start", "TPF0" + str("TNameElement"), nullptr},
      {"no element", head + bytesOf({0}), nullptr},
      {"no list end", head + child, nullptr},
      {"unregistered class", head + child + str("TNeznamy") + int8(1) + bytesOf({0}),
       "Neregistrovaný element: TNeznamy"},
      {"truncated record", head + child + str("TNameElement") + int8(1) + bytesOf({6, 9}) + "kr",
       "Chyba při čtení elementu: TNameElement"},
      {"truncated class name", head + child + bytesOf({6, 20}) + "TName",
       "Chyba při čtení elementu: "},
      {"value of the wrong kind", head + str("TNameElement") + str("ID?") + str("a") + bytesOf({0}),
       "Chyba při čtení elementu: TNameElement"},
      {"child not read yet",
       head + child + str("TNameEntity") + int8(1) + bytesOf({1}) + int8(0) + int8(1) +
           bytesOf({0}) + str("L") + bytesOf({0}),
       "Chyba při čtení elementu: TNameEntity"},
      {"child at a negative position",
       head + child + str("TNameEntity") + int8(1) + bytesOf({1}) + int8(-1) + bytesOf({0}) +
           str("L") + bytesOf({0}),
       "Chyba při čtení elementu: TNameEntity"},
      {"element without owner list held twice",
       head + child + str("TNameEntity") + int8(1) + bytesOf({1}) + int8(0) + bytesOf({0}) +
           str("A") + str("TNameEntity") + int8(2) + bytesOf({1}) + int8(0) + int8(1) +
           bytesOf({0}) + str("B") + bytesOf({0}),
       "Chyba při čtení elementu: TNameEntity"},
      {"element without owner list listed twice by one entity",
       head + child + str("TNameEntity") + int8(1) + bytesOf({1}) + int8(0) + int8(0) +
           bytesOf({0}) + str("A") + bytesOf({0}),
       "Chyba při čtení elementu: TNameEntity"},
      {"reference to an element not read yet",
       head + child + str("TOldStreamPointer") + int8(1) + str("p") + int8(7) + bytesOf({0}),
       "Chyba při čtení elementu: TOldStreamPointer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Texts shown in earlier cases would otherwise add up, while each case expects exactly one or
    // none.
    ui.Clear();
    if (c.shown) {
      EXPECT_EQ(LoadOldStream(c.bytes, "chybný.nel"), nullptr);
      ASSERT_EQ(ui.Shown.size(), 1u);
      EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
      EXPECT_EQ(ui.Shown[0].text, c.shown);
    } else if (std::string(c.what) == "no element") {
      // The list itself is complete but has no element to answer, which comes out as a list error,
      // not as a bad stream.
      EXPECT_THROW(LoadOldStream(c.bytes, "chybný.nel"), EListError);
      EXPECT_TRUE(ui.Shown.empty());
    } else {
      EXPECT_THROW(LoadOldStream(c.bytes, "chybný.nel"), EBadStream);
      EXPECT_TRUE(ui.Shown.empty());
    }
  }
}

TEST_F(OldStream, LoaderToolChecksItsNameAndTheFile) {
  auto* loader = As<TLoader>(CreateElementByClassName("TLoader"));
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetName(), "NELPA.NEL");
  loader->SetName("");
  try {
    loader->DoIt();
    // Reached only if DoIt does not raise.
    ADD_FAILURE() << "an empty name loads";
  } catch (const EBadStreamName& e) {
    // The name goes between the colon and the exclamation mark; as it is empty, two spaces meet
    // there.
    EXPECT_STREQ(e.what(), "Chybné jméno streamu :  !");
  }
  loader->SetName(path("není.nel"));
  EXPECT_THROW(loader->DoIt(), EBadStream);
  writeFile(path("cizí.nel"), "TPF0" + bytesOf({1}) + str("TNeznamy") + int8(0) + bytesOf({0}));
  loader->SetName(path("cizí.nel"));
  // Unlike the missing file, an unregistered class does not raise: the message is shown and the
  // output is nullptr.
  loader->DoIt();
  EXPECT_EQ(loader->GetOutput(), nullptr);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Neregistrovaný element: TNeznamy"});
  delete loader;
  auto* saver = As<TSaver>(CreateElementByClassName("TSaver"));
  ASSERT_NE(saver, nullptr);
  EXPECT_EQ(saver->GetName(), "NELPA.NEL");
  delete saver;
}

TEST_F(OldStream, FailedSaveLeavesThePreviousFile) {
  writeFile(path("starý.nel"), "předchozí obsah");
  TNameEntity* root = entity("kořen");
  // Stands before the failing element, so that the save breaks off with one record already done.
  root->AddElement(new TOldStreamPointer);
  // A record that raises while it is written.
  struct TFailing : TNameElement {
    void Save(TValueWriter&) override { throw EBadStream("zápis selhal"); }
  };
  root->AddElement(new TFailing);
  root->GetWholeCount();
  TSaver* saver = TSaver::CreateAll(path("starý.nel"));
  saver->SetInput(root);
  // The old content can survive only if the new file takes its place after the last record is
  // written, which this save never gets to.
  EXPECT_THROW(saver->DoIt(), EBadStream);
  delete saver;
  delete root;
  EXPECT_EQ(readFile(path("starý.nel")), "předchozí obsah");
  // The earlier file is the only entry that may be left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1); // no temporary file stays behind
}

TEST_F(OldStream, StoreReaderHandsOldFilesToTheLoader) {
  TNameEntity* root = entity("kořen");
  root->AddElement(element("list"));
  root->GetWholeCount();
  save(root);
  delete root;
  // Files of the old and the current format both end in .nel here, so it is the content that has
  // to tell the store reader which one it has.
  TElement* loaded = LoadElementFile(path("strom.nel"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), "kořen");
  ASSERT_EQ(As<TEntity>(loaded)->Count(), 1);
  EXPECT_EQ(As<TEntity>(loaded)->At(0)->GetName(), "list");
  delete loaded;
}

TEST_F(OldStream, ChainAMillionDeepSavesAndLoads) {
  // Code that called itself once per level would be likely to run out of stack at this depth, so
  // stamping, saving, loading and freeing all have to manage without.
  constexpr int depth = 1000000;
  TOwnerEntity* chain = test::DeepChain(depth);
  // The count leaves out the top element itself.
  EXPECT_EQ(chain->GetWholeCount(), depth - 1); // stamps the chain
  std::string file = save(chain);
  test::FreeChain(chain);
  TElement* loaded = LoadOldStream(file, "řetěz.nel");
  ASSERT_NE(loaded, nullptr);
  TElement* innermost = nullptr;
  EXPECT_EQ(test::ChainDepth(loaded, &innermost), depth);
  EXPECT_EQ(innermost->GetName(), "dno");
  EXPECT_EQ(loaded->GetID(), depth - 1); // children first: the top is written last
  test::FreeChain(loaded);
}

// --- 3.0 files ---------------------------------------------------------------------------------

class Kuv30 : public OldStream {
protected:
  void SetUp() override {
    OldStream::SetUp();
    // Only the classes that the reader has to create are registered; the others serve as their
    // bases.
    RegisterElementClass(&kuv30::TCara::StaticClass());
    RegisterElementClass(&kuv30::TDiredLineProps::StaticClass());
    RegisterElementClass(&kuv30::TDiredLineElement::StaticClass());
  }

  // A 3.0 layer: two lines and their attributes, attributes first or last.
  void write30(bool attributesFirst) {
    TNameEntity* root = entity("vrstva");
    TNameEntity* attributes = entity("atributy");
    TNameEntity* lines = entity("čáry");
    // Druh, Barva, Znacka and Presnost of each line, in this order. The second row adds a negative
    // value and 300, which does not fit in one byte.
    const int values[2][4] = {{3, 5, 12, 1}, {-7, 0, 300, 2}};
    for (const auto& v : values) {
      auto* props = new kuv30::TDiredLineProps;
      props->FDruh = v[0];
      props->FBarva = v[1];
      props->FZnacka = v[2];
      props->FPresnost = v[3];
      props->FKod = 'K';
      attributes->AddElement(props);
      auto* line = new kuv30::TCara;
      // The line only refers to its attributes; the attributes entity owns them.
      line->FAtributy = props;
      lines->AddElement(line);
    }
    root->AddElement(attributesFirst ? attributes : lines);
    root->AddElement(attributesFirst ? lines : attributes);
    // The current store writer makes this file, not TSaver. What marks it as 3.0 here are its
    // class names and the link from the line to its attributes.
    TElementStoreWriter writer;
    writer.WriteFile(root, path("kuv30.nel"));
    delete root;
  }

  TElement* load30(TEntity* diredElements, TKuv30Loader** keep = nullptr) {
    auto* loader = As<TKuv30Loader>(CreateElementByClassName("Kuv30Loader"));
    EXPECT_NE(loader, nullptr);
    // EXPECT_NE does not leave the function, so this return keeps a null loader from being used.
    if (!loader) return nullptr;
    // Property 0 is the file name and property 1 the DiredElements object, which may be nullptr.
    // The second is set through the name that belongs to its number.
    loader->SetPropertyNumber(0, path("kuv30.nel"));
    EXPECT_TRUE(SetPropObjectByName(loader, loader->NumberToPropertyName(1), diredElements));
    loader->DoIt();
    TElement* output = loader->GetOutput();
    // A caller that passes keep gets the loader and has to delete it. The output lives on in both
    // cases and is the caller's to delete.
    if (keep)
      *keep = loader;
    else
      delete loader;
    return output;
  }

  static TEntity* child(TElement* root, const char* name) {
    return As<TEntity>(As<TEntity>(root)->FindElementName(name));
  }
};

TEST_F(Kuv30, AttributeRecordsBecomeDiredElementsThatTakeTheirGeometry) {
  for (bool attributesFirst : {true, false}) {
    SCOPED_TRACE(attributesFirst ? "attributes first" : "attributes last");
    write30(attributesFirst);
    TNameEntity dired;
    TElement* root = load30(&dired);
    ASSERT_NE(root, nullptr);
    TEntity* attributes = child(root, "atributy");
    TEntity* lines = child(root, "čáry");
    ASSERT_TRUE(attributes && lines);
    ASSERT_EQ(attributes->Count(), 2);
    ASSERT_EQ(lines->Count(), 2);
    for (int i = 0; i < 2; ++i) {
      auto* element = As<kuv30::TDiredLineElement>(attributes->At(i));
      auto* line = As<kuv30::TCara>(lines->At(i));
      ASSERT_TRUE(element && line);
      // The link is turned round: in the file the line points to its attributes, in the loaded
      // tree the attribute element points to the line. Both lists keep their order, so equal
      // positions belong together.
      EXPECT_EQ(element->FGeometry, line);
      EXPECT_EQ(line->FAtributy, nullptr); // the old link is not set
      EXPECT_EQ(line->GetName(), "TCara");
      EXPECT_EQ(element->FKod, 'K');
    }
    EXPECT_EQ(As<kuv30::TDiredLineElement>(attributes->At(0))->FZnacka, 12);
    EXPECT_EQ(dired.Count(), 0); // DiredElements only says which way
    delete root;
  }
}

TEST_F(Kuv30, WithoutDiredElementsGeometriesAreNamedAfterTheirAttributes) {
  for (bool attributesFirst : {true, false}) {
    SCOPED_TRACE(attributesFirst ? "attributes first" : "attributes last");
    write30(attributesFirst);
    // Without a DiredElements object no geometry is taken over, and the attributes of a line go
    // into its name instead.
    TElement* root = load30(nullptr);
    ASSERT_NE(root, nullptr);
    TEntity* attributes = child(root, "atributy");
    TEntity* lines = child(root, "čáry");
    ASSERT_TRUE(attributes && lines);
    // The four numbers are joined by commas in the order Druh, Barva, Znacka, Presnost; Kod is
    // left out.
    EXPECT_EQ(lines->At(0)->GetName(), "3,5,12,1");
    EXPECT_EQ(lines->At(1)->GetName(), "-7,0,300,2");
    EXPECT_EQ(As<kuv30::TCara>(lines->At(0))->FAtributy, nullptr);
    EXPECT_EQ(As<kuv30::TDiredLineElement>(attributes->At(0))->FGeometry, nullptr);
    delete root;
  }
}

TEST_F(Kuv30, ClassRecordsKeepTheStoredCharacterKind) {
  write30(true);
  TKuv30Loader* loader = nullptr;
  TNameEntity dired;
  // The class table is reached through the loader, so the loader is kept until the entries have
  // been checked.
  TElement* root = load30(&dired, &loader);
  ASSERT_TRUE(root && loader && loader->ClassTable());
  auto* entry = As<TNelpaClass>(loader->ClassTable()->FindElementName("TDiredLineElement"));
  ASSERT_NE(entry, nullptr); // the stored TDiredLineProps read as TDiredLineElement
  auto* kod = As<TNelpaClassProperty>(entry->FindElementName("Kod"));
  ASSERT_NE(kod, nullptr);
  EXPECT_EQ(kod->GetLostTypeKind(), tkChar);
  EXPECT_TRUE(SetPropObjectByName(loader, "ARE_SRF", &dired));
  EXPECT_EQ(GetPropObjectByName(loader, "ARE_SRF"), &dired);
  delete loader;
  delete root;

  // The ordinary reader takes the same record with the kind 2 read as 9.
  TLoad* plain = TLoad::CreateAll(path("kuv30.nel"));
  plain->DoIt();
  // The output can go first, because the class table is read from the loader, which is deleted
  // last.
  delete plain->GetOutput();
  // This reader keeps the stored class name TDiredLineProps, and Kod comes out as tkWChar, where
  // the 3.0 reader gives TDiredLineElement and tkChar.
  auto* stored = As<TNelpaClass>(plain->ClassTable()->FindElementName("TDiredLineProps"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(As<TNelpaClassProperty>(stored->FindElementName("Kod"))->GetLostTypeKind(), tkWChar);
  delete plain;
}

} // namespace
} // namespace kuv
