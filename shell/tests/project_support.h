// Shared set-up of the project tests: a root folder with the project scripts, projects on real
// files.
#pragma once

#include "editing/projection_info.h"
#include "model/element_store.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "shell/options.h"
#include "shell/project_records.h"
#include "shell/register_classes.h"
#include "shell/tests/main_tool_support.h"
#include "shell/text_protocol.h"

#include <string>

namespace kuv::test {

// The root folder is the test folder, with the scripts the project
// operations run (empty unless a test writes them) and the symbol kinds file.
class ProjectTest : public MainToolTest {
protected:
  void SetUp() override {
    MainToolTest::SetUp();
    // Class faults are told once per process: forgotten here, every test sees
    // the same protocol whichever tests ran before it (see closeProtocol).
    ForgetReportedClassFaults();
    // Every opened project makes a new object model: the sender lives apart.
    World()->GetWorkPlace()->AddElement(sender);
    World()->GetObjectModel()->RemoveElement(sender);
    RegisterShellClasses();
    RegisterStoreToolsClasses();
    RegisterProjectionInfoClasses();
    SetRootFolder(folder.string());
    tool->Options()->FScriptDirectory = folder.string();
    std::filesystem::create_directories(folder / "KUV");
    for (const char* script :
         {"Model.Pex", "KUV/ProjectionInfoModel.PEX", "KUV/Maps.PEX", "KUV/Project_Before_Save.pex",
          "KUV/Project_CheckForSave.pex", "KUV/Project_After_Load.pex", "KUV/UpgradeVersion.pex",
          "KUV/Project.PEX"})
      writeFile(script, "");
    auto* kinds = new TOwnerEntity;
    kinds->SetName("Znacky_DBF");
    save(kinds, path("KUV/Zn.nel"));
    DestroyElement(kinds);
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }

  static void save(TElement* element, const std::string& file) {
    TSave* saver = TSave::CreateAll(file);
    saver->SetInput(element);
    saver->DoIt();
    DestroyElement(saver);
  }

  // A project file named after the project, in the test folder.
  std::string makeProjectFile(const std::string& name) {
    auto* project = new TNELPALHCProject;
    project->SetName(name);
    project->SetAuthor("Autor");
    std::string file = path(name + ".NPR");
    save(project, file);
    DestroyElement(project);
    return file;
  }

  // Delivers what was posted so far and closes the protocol it made: a test
  // that expects an exact protocol calls this after its own saves, whatever
  // they told of the classes they wrote.
  void closeProtocol() {
    deliverAll();
    delete tool->GetProtocol(); // posts Done
    deliverAll();
  }

  // Opens a project and delivers what the opening posted.
  void open(const std::string& file) {
    tool->LoadProjectFromFile(file);
    deliverAll();
  }

public:
  // DATA with one child named after the state.
  static void setData(const std::string& state) {
    TObjectModel* model = World()->GetObjectModel();
    if (TElement* old = model->FindElementName("DATA")) model->FreeElement(old);
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    auto* marker = new TOwnerElement;
    marker->SetName(state);
    data->AddElement(marker);
    model->AddElement(data);
  }

  // The state that DATA in the object model holds ("" without DATA).
  static std::string modelState() {
    auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
    return data && data->Count() > 0 ? data->Get(0)->GetName() : std::string();
  }

protected:
  // The state a data file holds: "" when it is missing, "?" when unreadable.
  std::string fileState(const std::string& name) {
    if (!std::filesystem::exists(folder / name)) return "";
    TElement* loaded = LoadElementFile(path(name));
    auto* data = As<TEntity>(loaded);
    std::string state = !data ? "?" : data->Count() > 0 ? data->Get(0)->GetName() : "-";
    DestroyElement(loaded);
    return state;
  }

  // Saves the current DATA as a state, through message 100.
  void saveState(const std::string& state) {
    setData(state);
    tool->SetProjectChanged(true);
    sender->PostMsg(tm_SaveProject, nullptr, nullptr, false);
    deliverAll();
  }
};

} // namespace kuv::test
