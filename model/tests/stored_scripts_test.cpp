// Script paths kept by elements: a path that a load gave is posted only where the check allows it.
#include "model/stored_scripts.h"

#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/technologies.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <string>
#include <vector>

namespace kuv {
namespace {

// Checks which stored scripts reach the main tool, depending on whether their path was set during
// a load. The fixture installs a main tool that appends each message it handles to this shared
// list, and a check that decides about paths given by a load. A test sets a path inside or outside
// a TLoadScope, posts the script, runs the queue and compares the list. The list and the check
// outlive a single test, so SetUp prepares both anew.
std::vector<std::string> received;

// The main tool of the tests: records the number and text of each message.
class TScriptRecorder : public TTechnology {
  KUV_CLASS(TScriptRecorder)
public:
  // Gives lines such as "113 /jinde/a.pex". A message of another type than TNelpaTextMessage
  // leaves just its number and a blank.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    auto* text = As<TNelpaTextMessage>(message);
    received.push_back(std::to_string(message->GetMessage()) + " " +
                       (text ? text->GetText() : std::string()));
    handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TScriptRecorder, TTechnology, "tests") {}

// Searching backwards from position 0 can match only at the start, so "/duvera/a.pex" passes and
// "/x/duvera/a.pex" does not.
bool allowsTrusted(const std::string& text) { return text.rfind("/duvera/", 0) == 0; }

class StoredScripts : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    SetMainThread();
    received.clear();
    world = new TWorld;
    world->AttachToApplication();
    world->SetMainTool(new TScriptRecorder);
    SetFileScriptCheck(&allowsTrusted);
  }
  void TearDown() override {
    SetFileScriptCheck(nullptr);
    // The queue is emptied while the world still exists, so no message is left waiting for a main
    // tool whose world is gone.
    ClearMessageQueue();
    delete world;
    ModelTest::TearDown();
  }
  // Posts the script twice (two events) and answers what the main tool got.
  std::vector<std::string> postTwice(TStoredScript& script) {
    received.clear();
    PostStoredScript(&sender, script);
    PostStoredScript(&sender, script);
    ProcessMessages();
    return received;
  }
  TWorld* world = nullptr;
  TNameElement sender;
};

TEST_F(StoredScripts, ScriptThatALoadGaveRunsOnlyWhereTheCheckAllows) {
  // A refusal arrives as message 8, a script that may run as message 113.
  const std::string refusal = "8 " + RefusedScriptText("/jinde/a.pex");
  struct Case {
    const char* path;
    bool loaded;
    std::vector<std::string> got;
  } cases[] = {
      {"/jinde/a.pex", false, {"113 /jinde/a.pex", "113 /jinde/a.pex"}},
      {"/duvera/a.pex", true, {"113 /duvera/a.pex", "113 /duvera/a.pex"}},
      {"/jinde/a.pex", true, {refusal}}, // told once
      {"", true, {}},
  };
  for (const Case& c : cases) {
    TStoredScript script;
    if (c.loaded) {
      // The scope ends with this block, so the script is posted after the load. The path keeps the
      // mark of its origin, which FromFile shows.
      TLoadScope loading;
      script.Set(c.path);
    } else {
      script.Set(c.path);
    }
    EXPECT_EQ(script.FromFile(), c.loaded) << c.path;
    EXPECT_EQ(postTwice(script), c.got) << c.path << (c.loaded ? " loaded" : "");
  }
}

TEST_F(StoredScripts, PathSetAgainByCodeRunsAndNothingRunsDuringALoad) {
  TStoredScript script;
  {
    TLoadScope loading;
    script.Set("/jinde/a.pex");
    // The script is dropped, not put off: the queue still gives nothing once the load is over.
    EXPECT_FALSE(PostStoredScript(&sender, script));
  }
  ProcessMessages();
  EXPECT_TRUE(received.empty());
  // The text is the same as before, yet setting it outside a load must clear the mark, so both
  // posts run.
  script.Set("/jinde/a.pex");
  EXPECT_EQ(postTwice(script), (std::vector<std::string>{"113 /jinde/a.pex", "113 /jinde/a.pex"}));
}

TEST_F(StoredScripts, WithoutACheckNoScriptThatALoadGaveRuns) {
  // With no check installed the answer is refusal, even for a path that allowsTrusted would
  // accept.
  SetFileScriptCheck(nullptr);
  TStoredScript script;
  {
    TLoadScope loading;
    script.Set("/duvera/a.pex");
  }
  EXPECT_EQ(postTwice(script), std::vector<std::string>{"8 " + RefusedScriptText("/duvera/a.pex")});
}

} // namespace
} // namespace kuv
