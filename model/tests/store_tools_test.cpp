// The store tools: TSave and TLoad by class name, their progress and messages, the XML tools.
#include "model/store_tools.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/tests/store_test_support.h"
#include "model/tests/tool_test_support.h"
#include "platform/tests/test_folder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kuv {
namespace {

using test::TDelivered;
using test::TreeComparison;

// Runs the save and load tools on real files and checks what they write, give back and report. A
// test builds a tree, gives a saver its file name and input, calls DoIt, then points a loader at
// the same file and compares GetOutput with the tree it saved. Messages the tools send pass
// through the queue, so a test runs ProcessMessages before it filters the delivered ones by
// number. Neither a saver nor a loader frees the trees it worked on, so the tests free them.
class StoreTools : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    test::RegisterStoreTestClasses();
    dir = test::MakeTestFolder("kuv_store_tools_");
  }
  // The folder goes first and the base fixture last, the reverse of SetUp.
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ToolTest::TearDown();
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Keeps the order of delivery, so index 0 is the earliest message with this number. The matches
  // are copies and stay as they are when more messages arrive.
  std::vector<TDelivered> delivered(int32_t number) const {
    std::vector<TDelivered> out;
    for (const TDelivered& d : test::Delivered())
      if (d.number == number) out.push_back(d);
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(StoreTools, SaveAndLoadByClassNameRoundTrip) {
  auto* root = test::probe("kořen");
  root->AddElement(test::probe("dítě"));
  root->FText = "Jasan ztepilý";
  TElement* save = CreateElementByClassName("Save"); // registered as TSave
  ASSERT_NE(save, nullptr);
  auto* saver = As<TTool>(save);
  saver->SetPropertyNumber(0, path("les.nel"));
  saver->SetPropertyNumber(5, path("les.nel")); // every position is the file name
  saver->SetInput(root);
  saver->DoIt();
  // The input must survive its saver, because root is compared with the loaded tree further down.
  delete saver;

  auto* loader = As<TTool>(CreateElementByClassName("TLoad"));
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->NumberToPropertyName(0), "FileName");
  EXPECT_EQ(loader->NumberToPropertyName(1), "ContainerEntity");
  loader->SetPropertyNumber(0, path("les.nel"));
  loader->DoIt();
  TElement* loaded = loader->GetOutput();
  // A null result needs no check of its own here: Compare reports it as a difference at the root.
  // Each check uses a new TreeComparison, because an object keeps its pairs and differences from
  // one call to the next.
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  auto* typed = static_cast<TNelpaLoader*>(loader);
  ASSERT_NE(typed->ClassTable(), nullptr);
  // Both saved probes have the same class, so two elements need just one class entry.
  EXPECT_EQ(typed->ClassTable()->Count(), 2); // the probe and the end marker
  // The loader is itself a container and holds the class table as its first element.
  EXPECT_EQ(typed->IndexOf(typed->ClassTable()), 0);
  // Position 1, the container, was never set, so it is still null.
  EXPECT_EQ(typed->Get_Container(), nullptr);
  delete loader; // the loaded tree is the caller's
  // Walking the whole tree again after the delete would reach freed memory if the loader had kept
  // and freed part of it.
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  delete loaded;
  delete root;
}

TEST_F(StoreTools, ProgressAndTextsReachTheMainToolFromTheTool) {
  ForgetReportedClassFaults();
  auto* root = new TOwnerEntity;
  // These 999 and the probe added next make 1000 children of the root, the total named in the
  // start text.
  for (int i = 0; i < 999; ++i) root->AddElement(new TNameElement);
  root->AddElement(CreateElementByClassName("TReadOnlyProbe")); // a stored property without setter
  TSave* saver = TSave::CreateAll(path("velký.nel"));
  saver->SetInput(root);
  saver->DoIt();
  ProcessMessages();
  auto starts = delivered(tm_StartProgress);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].processName,
            "Ukládání modelu do souboru " + path("velký.nel") + " -celkem 1000 Elementů");
  EXPECT_EQ(starts[0].sender, saver);
  auto texts = delivered(tm_ProgressText);
  // The ASSERT ends the test here when nothing came, since reading texts[0] of an empty vector is
  // undefined.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "Uloženo 500 elementů");
  EXPECT_EQ(delivered(tm_EndProgress).size(), 1u);
  auto protocol = delivered(tm_AddToProtocol);
  ASSERT_FALSE(protocol.empty());
  EXPECT_EQ(protocol[0].sender, saver);
  EXPECT_EQ(protocol[0].receiver, mainTool);
  EXPECT_EQ(protocol[0].text, "TReadOnlyProbe property \"Area\" is Read or Write Only!");
  delete saver;
  delete root;
}

TEST_F(StoreTools, FailuresOfTheLoadRaiseAndLoadElementFileAnswersNil) {
  TLoad* loader = TLoad::CreateAll("");
  EXPECT_THROW(loader->DoIt(), EBadStreamName);
  // The same loader goes on after the first throw, so a failed DoIt must leave it usable. An empty
  // name and a name without a file raise different exceptions.
  loader->SetFileName(path("není.nel"));
  EXPECT_THROW(loader->DoIt(), EBadStream);
  delete loader;
  EXPECT_EQ(LoadElementFile(path("není.nel")), nullptr);
  {
    // The enclosing block closes the stream, so the bytes are in the file before LoadElementFile
    // opens it.
    std::ofstream f(path("old.nel"), std::ios::binary);
    f << "TPF0\x01\x00";
  }
  EXPECT_EQ(LoadElementFile(path("old.nel")), nullptr); // an old-format file without elements
  // The element lives on the stack, which works because the saver never takes ownership of its
  // input.
  TNameElement one;
  one.SetName("jeden");
  TSave* saver = TSave::CreateAll(path("jeden.nel"));
  saver->SetInput(&one);
  saver->DoIt();
  delete saver;
  TElement* loaded = LoadElementFile(path("jeden.nel"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), "jeden");
  delete loaded;
}

TEST_F(StoreTools, XmlToolsRoundTripIntoTheInput) {
  auto* root = test::probe("kořen");
  root->AddElement(test::probe("dítě"));
  auto* saver = new TNelpaXMLSaver;
  saver->SetFileName(path("les.xml"));
  saver->SetInput(root);
  saver->DoIt();
  delete saver;
  auto* loader = new TNelpaXMLLoader;
  TOwnerEntity target;
  loader->SetFileName(path("les.xml"));
  loader->SetInput(&target);
  loader->DoIt();
  EXPECT_EQ(loader->GetXMLSize(),
            static_cast<int64_t>(std::filesystem::file_size(path("les.xml"))));
  TElement* loaded = loader->GetOutput();
  EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
  ASSERT_EQ(target.Count(), 2); // the root and the end marker
  EXPECT_EQ(target.At(0), loaded);
  delete loader;
  // The target holds the loaded root, so FreeAll frees it. Deleting loaded as well would free it
  // twice.
  target.FreeAll();
  delete root;
}

// Scripts and stored files name files the Windows way: "\" separators and
// names in any case. The store tools write and read them where this system
// keeps them.
TEST_F(StoreTools, WindowsStylePathsAreWrittenAndReadWhereTheSystemKeepsThem) {
  std::string windows = dir.string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  // Functions instead of ready objects let each pass create its own tools. They return the base
  // types, so one loop body serves both formats.
  const struct {
    const char* name;
    std::function<TNelpaSaver*()> saver;
    std::function<TNelpaLoader*()> loader;
  } cases[] = {
      {"les.nel", [] { return new TSave; }, [] { return new TLoad; }},
      {"les.xml", [] { return new TNelpaXMLSaver; }, [] { return new TNelpaXMLLoader; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* root = test::probe("kořen");
    TNelpaSaver* saver = c.saver();
    saver->SetFileName(windows + "\\" + c.name);
    saver->SetInput(root);
    saver->DoIt();
    delete saver;
    // On a system where "\" is an ordinary character, an unconverted path would create one file
    // with backslashes in its name, and this check would fail.
    EXPECT_TRUE(std::filesystem::exists(dir / c.name));

    std::string upper = c.name;
    // The cast matters because toupper is undefined for negative char values. "les.nel" becomes
    // "LES.NEL", while the folder part keeps its case.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    TNelpaLoader* loader = c.loader();
    loader->SetFileName(windows + "\\" + upper);
    TOwnerEntity target;
    loader->SetInput(&target);
    loader->DoIt();
    TElement* loaded = loader->GetOutput();
    delete loader;
    EXPECT_TRUE(TreeComparison().Compare(root, loaded).empty());
    // A root without owners is not in target and must be deleted here. An owned one is left to
    // FreeAll below, so neither case frees it twice.
    if (loaded && loaded->NoOwners()) delete loaded;
    target.FreeAll();
    delete root;
  }
}

} // namespace
} // namespace kuv
