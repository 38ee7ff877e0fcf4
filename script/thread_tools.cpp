// Script and tool threads: TFree_ frees an element on a worker thread, TPEX_ runs a PEX script
// file on one; each thread's end is reported to the main tool.
#include "script/thread_tools.h"

#include "model/class_registry.h"
#include "model/element_holders.h"
#include "model/host_events.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "script/command_line.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

TThreadTerminateHandlerOf terminateHandlerOf = nullptr;

// Whether the element can be freed on another thread without touching what
// the main thread can reach (see TFree_); when it can, the handles of
// everything in it are dropped.
bool takeApart(TElement* element) {
  if (element == World() || !FindHolders(element).empty()) return false;
  // A running interpreter goes when its run ends, on the thread that runs it.
  auto inUse = [](TElement* e) {
    auto* interpreter = As<TCommandLine>(e);
    return interpreter && interpreter->InUse();
  };
  if (inUse(element)) return false;
  std::unordered_set<const TEntity*> entities; // reached so far, each walked once
  std::vector<TEntity*> pending;
  std::vector<TElement*> shared;  // with several owners
  std::vector<TElement*> handled; // with a handle
  if (auto* root = As<TEntity>(element)) {
    entities.insert(root);
    pending.push_back(root);
  }
  while (!pending.empty()) {
    TEntity* entity = pending.back();
    pending.pop_back();
    for (TElement* child : entity->Elements()) {
      if (!child) continue;
      // A cycle back to the root, or a running interpreter.
      if (child == element || inUse(child)) return false;
      if (child->Flags() & TElement::flagHasHandle) handled.push_back(child);
      if (child->GetOwnersCount() > 1) shared.push_back(child);
      if (auto* sub = As<TEntity>(child))
        if (entities.insert(sub).second) pending.push_back(sub);
    }
  }
  for (TElement* child : shared)
    for (int i = 0, n = child->GetOwnersCount(); i < n; ++i)
      if (!entities.count(child->GetOwnerEntity(i))) return false;
  DropElementHandle(element);
  for (TElement* child : handled) DropElementHandle(child);
  return true;
}

} // namespace

void SetThreadTerminateHandlerOf(TThreadTerminateHandlerOf source) { terminateHandlerOf = source; }
TThreadTerminateHandlerOf GetThreadTerminateHandlerOf() { return terminateHandlerOf; }

std::function<void()> MainToolThreadEnd() {
  TWorld* world = World();
  TElement* mainTool = world ? world->GetMainTool() : nullptr;
  if (!mainTool || !terminateHandlerOf) return {};
  const TMethod handler = terminateHandlerOf(mainTool);
  const TNotifyEvent event = MethodFunction<TNotifyEvent>(handler);
  if (!event) return {};
  TObject* data = handler.Data;
  const uint64_t handle = ObjectToHandle(data);
  return [event, data, handle] {
    if (HandleToObject(handle) == data) event(data, nullptr);
  };
}

// --- threads ------------------------------------------------------------------------------

void TFree_Thread::Execute() {
  try {
    delete FElement;
  } catch (...) {
  }
  FElement = nullptr;
}

void TTool_Thread::Execute() {
  try {
    TMainThreadTurn turn;
    TCommandLineUse interpreter(new TCommandLine, true);
    interpreter->SetFileName(ExpandProgramPath(FFileName));
    interpreter->DoIt();
  } catch (...) {
  }
}

// --- TFree_ -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFree_, TTool, "t_Threads") {}

void TFree_::DoIt() {
  TElement* element = GetInput();
  SetInput(nullptr); // never left pointing at an element being freed
  SetOutput(nullptr);
  if (element && !takeApart(element)) {
    FreeElementEverywhere(element);
    element = nullptr;
  }
  auto thread = std::make_unique<TFree_Thread>();
  thread->SetOnTerminate(MainToolThreadEnd());
  thread->SetElement(element);
  try {
    thread->Start();
  } catch (...) {
    delete element; // apart from everything: no other thread can reach it
    throw;
  }
  thread.release(); // frees itself when it has ended
}

// --- TPEX_ --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPEX_, TTool, "t_Threads") {
  b.String<&TPEX_::GetFileName, &TPEX_::SetFileName>("FileName");
}

std::string TPEX_::NumberToPropertyName(int32_t) { return "FileName"; }

void TPEX_::SetCmd(TCommandLine* interpreter) {
  FCmd = interpreter;
  if (interpreter) AddElement(interpreter);
}

void TPEX_::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FCmd) FCmd = nullptr;
}

void TPEX_::onThreadTerminate(TObject*) {}

void TPEX_::DoIt() {
  auto thread = std::make_unique<TTool_Thread>();
  thread->SetFileName(FFileName);
  thread->SetOnTerminate(MainToolThreadEnd());
  thread->Start();
  FTh = thread.release(); // frees itself when it has ended
}

void RegisterThreadToolsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFree_::StaticClass());
  RegisterElementClass(&TPEX_::StaticClass());
}

} // namespace kuv
