// Message 103: the layer import dialog's lines built into the model "DATA", by tools that the
// main tool finds by class name (stand-ins here, since they live in a higher library).
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/tools.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/tests/main_tool_support.h"
#include "shell/text_protocol.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Tests how the main tool turns tm_ImportBlk into the model "DATA". It finds three tools by class
// name and runs them as a chain: the dialog's output is the script creator's input, and the script
// is the model creator's input. The tools are made and freed out of the tests' reach, so they
// report through one shared log, which also carries the switches that make them cancel or fail.
// The log must be reset and its switches set before the message is delivered.
struct TImportBlkLog {
  std::vector<std::string> steps;
  int freedTools = 0;
  bool cancel = false;
  bool failBuild = false;
};
TImportBlkLog& importLog() {
  static TImportBlkLog log;
  return log;
}

class TImportBlkTool : public TTool {
public:
  // Runs for each derived tool, so the counter shows whether the main tool frees what it created,
  // also after a cancel or an exception.
  ~TImportBlkTool() override { ++importLog().freedTools; }
};

class TLayerImportDialog : public TImportBlkTool {
  KUV_CLASS(TLayerImportDialog)
public:
  void SetInitialDir(const std::string& value) { importLog().steps.push_back("dialog " + value); }
  // The property needs a getter; only the written value matters here, so it returns an empty
  // string.
  std::string GetInitialDir() const { return {}; }
  void DoIt() override {
    // Returning without an output is how a cancel shows: the chain ends, and "dialog ..." stays
    // the only step.
    if (importLog().cancel) return;
    auto* lines = new TStringListElement;
    // The part before "=" is the name, so the next tool logs "lines LIN".
    lines->AddNameIsValue("LIN=+*.BLK");
    SetOutput(lines);
  }
};
KUV_IMPLEMENT_CLASS(TLayerImportDialog, TTool, "tests") {
  b.String<&TLayerImportDialog::GetInitialDir, &TLayerImportDialog::SetInitialDir>("InitialDir");
}

class TModelScriptCreator : public TImportBlkTool {
  KUV_CLASS(TModelScriptCreator)
public:
  void SetDataDirectory(const std::string& value) {
    importLog().steps.push_back("scripts " + value);
  }
  std::string GetDataDirectory() const { return {}; }
  void DoIt() override {
    auto* lines = As<TStringListElement>(GetInput());
    // A missing input, or one that is no string list, is logged as "none" instead of being
    // dereferenced.
    importLog().steps.push_back("lines " + (lines ? lines->GetNameAtIndex(0) : "none"));
    auto* script = new TNameEntity;
    script->SetName("script");
    SetOutput(script);
  }
};
KUV_IMPLEMENT_CLASS(TModelScriptCreator, TTool, "tests") {
  b.String<&TModelScriptCreator::GetDataDirectory, &TModelScriptCreator::SetDataDirectory>(
      "DataDirectory");
}

class TModelByScriptCreator : public TImportBlkTool {
  KUV_CLASS(TModelByScriptCreator)
public:
  void DoIt() override {
    importLog().steps.push_back("build " + (GetInput() ? GetInput()->GetName() : "none"));
    // Thrown after the step is logged, so a failed build still shows "build script" as its last
    // step.
    if (importLog().failBuild) throw ENelpa("build failed");
    auto* model = new TNameEntity;
    model->SetName("built");
    SetOutput(model);
  }
};
KUV_IMPLEMENT_CLASS(TModelByScriptCreator, TTool, "tests") {}

class ImportBlk : public test::MainToolTest {
protected:
  void SetUp() override {
    MainToolTest::SetUp();
    // The log is static and outlives a test, so steps and switches of the previous one are cleared
    // here.
    importLog() = {};
    // The value both directory properties must receive, as the steps "dialog C:\DATA" and "scripts
    // C:\DATA" check.
    tool->Options()->FDataDirectory = "C:\\DATA";
  }
  // Registers the stand-ins, named as the main tool asks for them.
  static void registerStandIns() {
    RegisterElementClass(&TLayerImportDialog::StaticClass());
    RegisterElementClass(&TModelScriptCreator::StaticClass());
    RegisterElementClass(&TModelByScriptCreator::StaticClass());
  }
  // Counts instead of looking up the first match, so that a second "DATA" would show as 2.
  int dataModels() const {
    TObjectModel* model = World()->GetObjectModel();
    int n = 0;
    for (int i = 0; i < model->Count(); ++i) n += model->Get(i)->GetName() == "DATA";
    return n;
  }
};

TEST_F(ImportBlk, WithoutTheToolsNothingHappens) {
  // The test means something only while the classes are unregistered, so this is checked first.
  ASSERT_EQ(GetRegisteredClass("TLayerImportDialog"), nullptr);
  sender->PostMsg(tm_ImportBlk, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(dataModels(), 0);
  EXPECT_TRUE(ui.Texts().empty()) << "no box about unregistered classes";
}

TEST_F(ImportBlk, TheChosenLinesBecomeTheModelData) {
  registerStandIns();
  const struct {
    const char* what;
    bool cancel, failBuild;
    std::vector<std::string> steps;
    int models;
    const char* protocol; // the line the protocol gets, or nullptr
  } cases[] = {
      {"built",
       false,
       false,
       {"dialog C:\\DATA", "scripts C:\\DATA", "lines LIN", "build script"},
       1,
       nullptr},
      {"Storno", true, false, {"dialog C:\\DATA"}, 0, nullptr},
      {"failed build",
       false,
       true,
       {"dialog C:\\DATA", "scripts C:\\DATA", "lines LIN", "build script"},
       0,
       "build failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    importLog() = {};
    importLog().cancel = c.cancel;
    importLog().failBuild = c.failBuild;
    sender->PostMsg(tm_ImportBlk, nullptr, nullptr, false);
    deliverAll();
    EXPECT_EQ(importLog().steps, c.steps);
    // Three in every case: even after a cancel, when only the dialog has run, the other two tools
    // must have been made and freed.
    EXPECT_EQ(importLog().freedTools, 3);
    EXPECT_EQ(dataModels(), c.models);
    TTextProtocol* protocol = tool->GetProtocol();
    const std::vector<std::string> lines =
        protocol ? protocol->Lines() : std::vector<std::string>{};
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "build failed"), c.protocol ? 1 : 0);
    // Removes the protocol so that the next case does not count this one's lines.
    if (protocol) delete protocol;
    // Without this the model of "built" would still be counted in "Storno", which expects 0.
    if (TElement* data = World()->GetObjectModel()->FindElementName("DATA"))
      World()->GetObjectModel()->FreeElement(data);
  }
  EXPECT_TRUE(ui.Texts().empty());
}

} // namespace
} // namespace kuv
