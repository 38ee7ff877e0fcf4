// TPEX_ and TFree_: scripts and frees on worker threads, their ends on the main thread.
#include "script/thread_tools.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "platform/ui_service.h"
#include "script/tests/world_fixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kuv {

// An element that counts its destruction and notes whether the main thread did it.
class TCountedElement : public TOwnerElement {
  KUV_CLASS(TCountedElement)
public:
  ~TCountedElement() override {
    // Atomic, because the destructor may run on a worker while the test reads the counters on the
    // main thread.
    ++freed;
    if (std::this_thread::get_id() == mainThread) ++freedOnMain;
  }
  static inline std::atomic<int> freed{0};
  static inline std::atomic<int> freedOnMain{0};
  // Set in SetUp before a test starts its threads, and only read after that, so it needs no lock.
  static inline std::thread::id mainThread;
};

KUV_IMPLEMENT_CLASS(TCountedElement, TOwnerElement, "ThreadToolsTest") {}

namespace {

// The ends that reached the test's main tool.
struct TEnd {
  TObject* data;
  TObject* sender;
  bool onMainThread;
};
// Has no lock: the handler is expected on the main thread, which onMainThread lets the tests
// check.
std::vector<TEnd> ends;

void recordEnd(TObject* data, TObject* sender) {
  ends.push_back({data, sender, std::this_thread::get_id() == TCountedElement::mainThread});
}
TMethodCode recordEndCode{"ThreadToolsTest.recordEnd", &recordEnd};

// Plays the application shell's part. MainToolThreadEnd calls it when a tool starts its thread,
// not when the thread ends, so the main tool of that moment is the one that gets the event.
TMethod handlerOf(TElement* mainTool) {
  RegisterMethodCode(recordEndCode);
  return TMethod{&recordEndCode, mainTool};
}

class ThreadTools : public test::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // Lets a script create the class by its name, as CREATEELEMENT(TCountedElement, Kid) does
    // below.
    RegisterElementClass(&TCountedElement::StaticClass());
    TCountedElement::mainThread = std::this_thread::get_id();
    // The counters and ends are shared by all tests in the program, so they start from zero here.
    TCountedElement::freed = 0;
    TCountedElement::freedOnMain = 0;
    ends.clear();
    mainTool = new TTechnology;
    world->SetMainTool(mainTool);
    previousHandlerOf = GetThreadTerminateHandlerOf();
    SetThreadTerminateHandlerOf(&handlerOf);
    // ExpandProgramPath then finds a bare name such as "a.pex" in the test's own folder, where
    // write puts it.
    SetRootFolder(folder.string());
    made = world->GetObjectModel();
  }
  void TearDown() override {
    // Has to come first: threads still running use the world, the script files and the handler,
    // which the steps below take away.
    WaitForThreads();
    SetRootFolder("");
    SetThreadTerminateHandlerOf(previousHandlerOf);
    WorldFixture::TearDown();
  }

  // A list in the object model that the scripts append to, named Log.
  TStringListElement* log() {
    // Created on the first call and owned by the object model from then on. A test calls this
    // before its scripts run, because they look Log up by name and do not create it.
    auto* list = As<TStringListElement>(made->FindElementName("Log"));
    if (!list) {
      list = new TStringListElement;
      list->SetName("Log");
      made->AddElement(list);
    }
    return list;
  }
  // A script that appends its name and the numbers 1 to count to Log.
  std::string job(const std::string& name, int count) {
    std::string text = "L:TStringListElement = WORLD.ObjectModel.Log\r\n";
    // For name "a" and count 2 the script appends 'a1' and then 'a2', so the numbers show whether
    // the lines ran in order.
    for (int i = 1; i <= count; ++i) text += "L.NextValue = '" + name + std::to_string(i) + "'\r\n";
    return write(name + ".pex", text);
  }
  // Keeps the order of the matching lines, so a test can check one script's sequence however the
  // scripts interleave.
  std::vector<std::string> logged(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : log()->CreateStringList())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  TTechnology* mainTool = nullptr;
  TEntity* made = nullptr;
  TThreadTerminateHandlerOf previousHandlerOf = nullptr;
};

TEST_F(ThreadTools, ScriptThreadReturnsAtOnceAndItsEndArrivesOnTheMainThreadAfterTheScript) {
  log();
  job("a", 3);
  {
    TPEX_ pex;
    // Any positional number names FileName in TPEX_, so 0 sets the script file.
    pex.SetPropertyNumber(0, "a.pex");
    pex.DoIt();
    EXPECT_NE(pex.GetTh(), nullptr);
  }                                 // the tool goes; the thread goes on
  EXPECT_TRUE(logged("a").empty()); // its lines wait for the main thread
  // The script needs a turn on the main thread's objects, and the main thread has delivered no
  // messages yet, so the thread cannot have finished.
  EXPECT_EQ(LiveThreadCount(), 1u);
  WaitForThreads();
  EXPECT_EQ(logged("a"), (std::vector<std::string>{"a1", "a2", "a3"}));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].data, mainTool);
  EXPECT_EQ(ends[0].sender, nullptr);
  EXPECT_TRUE(ends[0].onMainThread);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(ThreadTools, TwoScriptThreadsRunTogetherWithTheCallerAndEachReportsItsEnd) {
  log();
  job("a", 4);
  job("b", 4);
  const std::string caller = write("caller.pex", "TPEX_('a.pex')\r\n"
                                                 "TPEX_('b.pex')\r\n"
                                                 "L:TStringListElement = WORLD.ObjectModel.Log\r\n"
                                                 "L.NextValue = 'c1'\r\n"
                                                 "L.NextValue = 'c2'\r\n"
                                                 "L.NextValue = 'c3'\r\n");
  TCommandLine interpreter;
  interpreter.SetFileName(caller);
  interpreter.DoIt();
  // Checked before the wait: the caller runs on this thread, so its own lines are complete when
  // DoIt returns. How the lines of a and b mix with them is left open.
  EXPECT_EQ(logged("c"), (std::vector<std::string>{"c1", "c2", "c3"}));
  WaitForThreads();
  EXPECT_EQ(logged("a"), (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
  EXPECT_EQ(logged("b"), (std::vector<std::string>{"b1", "b2", "b3", "b4"}));
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(ThreadTools, MissingScriptIsReportedByTheInterpreterAndTheEndStillArrives) {
  TPEX_ pex;
  pex.SetFileName("nothere.pex");
  // TPEX_ does not look for the file itself; the interpreter on the worker finds it missing, shows
  // the message and returns, and the thread ends as usual.
  pex.DoIt();
  WaitForThreads();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Skriptový soubor " + ExpandProgramPath("nothere.pex") +
                                     " nenalezen !"});
  EXPECT_EQ(ends.size(), 1u);
}

// The user-interface service is the main thread's: what a script thread
// shows goes there, and the thread waits for it.
TEST_F(ThreadTools, ScriptThreadShowsItsMessagesOnTheMainThread) {
  struct TThreadNotingUI : THeadlessUserInterface {
    void ShowMessage(const std::string& text) override {
      // Notes the calling thread, then lets the base class record the text, so both can be
      // checked.
      threads.push_back(std::this_thread::get_id());
      THeadlessUserInterface::ShowMessage(text);
    }
    void ShowError(const std::string& text) override {
      threads.push_back(std::this_thread::get_id());
      THeadlessUserInterface::ShowError(text);
    }
    std::vector<std::thread::id> threads;
  } noting;
  SetUserInterface(&noting);
  TPEX_ pex;
  pex.SetFileName("nothere.pex");
  pex.DoIt();
  WaitForThreads();
  // Put back after the wait, since the message is shown during it, and before noting goes out of
  // scope.
  SetUserInterface(&ui);
  EXPECT_EQ(noting.Texts().size(), 1u);
  EXPECT_EQ(noting.threads, std::vector<std::thread::id>(1, TCountedElement::mainThread));
}

TEST_F(ThreadTools, ThreadEndReportsNothingWithoutAHandlerOrOnceTheMainToolIsGone) {
  job("a", 1);
  // With no handler source MainToolThreadEnd answers an empty function, so the first run has
  // nothing to call.
  SetThreadTerminateHandlerOf(nullptr);
  TPEX_ pex;
  pex.SetFileName("a.pex");
  pex.DoIt();
  WaitForThreads();
  SetThreadTerminateHandlerOf(&handlerOf);
  pex.DoIt();
  // The second run took its end event while the main tool was alive. The event holds the tool's
  // handle, which no longer resolves to it when the thread ends, so the handler is not called.
  world->SetMainTool(nullptr); // frees the main tool
  mainTool = nullptr;
  WaitForThreads();
  EXPECT_TRUE(ends.empty());
}

// A tree of owner entities, each with counted leaves: width × leaves elements.
TOwnerEntity* tree(int width, int leaves) {
  // The caller owns the root. Only the leaves are counted: tree(400, 250) gives 100000, and the
  // branches add nothing.
  auto* root = new TOwnerEntity;
  for (int i = 0; i < width; ++i) {
    auto* branch = new TOwnerEntity;
    root->AddElement(branch);
    for (int j = 0; j < leaves; ++j) branch->AddElement(new TCountedElement);
  }
  return root;
}

TEST_F(ThreadTools, LargeTreeHeldByNoOneIsFreedOnTheWorkerThread) {
  TOwnerEntity* root = tree(400, 250);
  auto* leaf = As<TOwnerEntity>(root->At(7))->At(3);
  // Handles are taken at two depths to show that the check before the thread starts drops those of
  // inner elements as well as the root's.
  const uint64_t rootHandle = root->Handle();
  const uint64_t leafHandle = leaf->Handle();
  TFree_ free;
  free.SetInput(root);
  free.DoIt();
  // References by handle read nil at once, before the thread has done anything.
  EXPECT_EQ(ResolveHandle(rootHandle), nullptr);
  EXPECT_EQ(ResolveHandle(leafHandle), nullptr);
  EXPECT_EQ(free.GetInput(), nullptr);
  EXPECT_EQ(free.GetOutput(), nullptr);
  WaitForThreads();
  EXPECT_EQ(TCountedElement::freed, 400 * 250);
  // Zero here means that the worker's delete did all the freeing; an input that failed the check
  // would have been freed on this thread.
  EXPECT_EQ(TCountedElement::freedOnMain, 0);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].onMainThread);
}

TEST_F(ThreadTools, ScriptVariableOfAnElementFreedInTheBackgroundReadsNil) {
  // The last line reads the variable again after the free, and nil comes back as "0". Kid goes
  // with its parent, hence one counted element below.
  EXPECT_EQ(run({"E:TElement = CREATE(TOwnerEntity, Big)", "E.CREATEELEMENT(TCountedElement, Kid)",
                 "E.TFree_()", "E"}),
            "0");
  WaitForThreads();
  EXPECT_EQ(TCountedElement::freed, 1);
  EXPECT_EQ(TCountedElement::freedOnMain, 0);
  EXPECT_EQ(ends.size(), 1u);
}

// What the main thread can reach is never freed by the worker: such an
// input is freed at once, on the calling thread, as TFree frees.
TEST_F(ThreadTools, ElementHeldElsewhereIsFreedAtOnceOnTheCallingThread) {
  struct Case {
    const char* name;
    std::function<TElement*()> make;
  };
  const Case cases[] = {
      {"owned by the object model",
       [this] {
         auto* element = new TCountedElement;
         made->AddElement(element);
         return element;
       }},
      {"with a part that the object model shares",
       [this] {
         // The root itself has no owner, so it is the walk through its parts that fails: shared
         // has a second owner, the object model, which lies outside the tree.
         TOwnerEntity* root = tree(2, 2);
         auto* shared = new TOwnerEntity;
         root->AddElement(shared);
         made->AddElement(shared);
         shared->AddElement(new TCountedElement);
         return root;
       }},
  };
  for (const Case& c : cases) {
    TCountedElement::freed = 0;
    ends.clear();
    TElement* element = c.make();
    const uint64_t handle = element->Handle();
    TFree_ free;
    free.SetInput(element);
    free.DoIt();
    EXPECT_EQ(ResolveHandle(handle), nullptr) << c.name;
    // Read before the wait, so the freeing happened inside DoIt. The second case frees the four
    // leaves of tree(2, 2) but not the shared one.
    EXPECT_GT(TCountedElement::freedOnMain, 0) << c.name;
    WaitForThreads();
    EXPECT_EQ(made->IndexOf(element), -1) << c.name;
    // The thread is started even though it has nothing left to free, so the main tool still hears
    // of an end.
    EXPECT_EQ(ends.size(), 1u) << c.name;
    TCountedElement::freedOnMain = 0;
  }
  // The shared part lives on in the object model with its leaf.
  EXPECT_EQ(made->Count(), 1);
  EXPECT_EQ(As<TEntity>(made->At(0))->Count(), 1);
}

TEST_F(ThreadTools, FreeWithoutInputStillReportsItsEnd) {
  TFree_ free;
  // The check is skipped for a nil input, and the worker deletes a null pointer, which does
  // nothing.
  free.DoIt();
  WaitForThreads();
  EXPECT_EQ(ends.size(), 1u);
}

} // namespace
} // namespace kuv
