// Technologies: the tool list, the active tool, building from models, pipelines and selection.
#include "model/technologies.h"

#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/walk_path.h"

#include <string>

namespace kuv {

namespace {

// The walks that go down through nested technologies by calling themselves
// through the tools' own overrides: the quit and activity questions, and
// updating and building from models.
enum TToolWalkKind { twQuit, twReady, twEndZero, twUpdate, twBuild, twKinds };

// How deep such a walk goes. Tool trees and tool models come from files,
// which may nest them as deep as they like; a walk that calls itself for
// each level has to end well within any thread's stack.
constexpr size_t kMaxToolNesting = 256;

struct TToolWalk {
  TWalkPath path;
  bool told = false; // a stop of this walk was told already
};

thread_local TToolWalk toolWalks[twKinds];

// A walk going into a technology, or into a tool model it builds. It goes
// no deeper where the element is already on its way down (the element holds
// itself) or where it is kMaxToolNesting deep; the first such stop of a walk
// is told to the main tool as message 8, from the teller.
class TToolDescent {
public:
  TToolDescent(TToolWalkKind kind, const char* what, TElement* element, TElement* teller)
      : FWalk(toolWalks[kind]) {
    const bool again = FWalk.path.Contains(element);
    FInside = !again && FWalk.path.Depth() < kMaxToolNesting;
    if (FInside) {
      FWalk.path.Push(element);
      return;
    }
    if (FWalk.told) return;
    FWalk.told = true;
    teller->PostTextMsg(
        tm_AddToProtocol,
        std::string(what) + ": " + element->GetName() +
            (again ? " contains itself"
                   : " is nested deeper than " + std::to_string(kMaxToolNesting) + " levels"),
        nullptr);
  }
  ~TToolDescent() {
    if (FInside) FWalk.path.Pop();
    if (FWalk.path.Empty()) FWalk.told = false;
  }
  TToolDescent(const TToolDescent&) = delete;
  TToolDescent& operator=(const TToolDescent&) = delete;

  bool Inside() const { return FInside; }

private:
  TToolWalk& FWalk;
  bool FInside = false;
};

} // namespace

KUV_IMPLEMENT_CLASS(TTools, TEnvelopeEntity, "Tools") {}

// --- TTechnology
// -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTechnology, TTool, "Tools") {
  using T = TTechnology;
  b.Object<TTool, &T::GetActiveTool, &T::SetActiveTool>("ActiveTool").Stored(false);
  b.Object<TTool, nullptr, &T::SetToolToAdd>("ToolToAdd").Stored(false);
  b.Object<TToolModel, nullptr, &T::CreateToolByModel>("NewToolByModel").Stored(false);
  b.Object<TTool, nullptr, &T::FreeTool>("ToolToFree").Stored(false);
  b.Object<TTool, nullptr, &T::RemoveTool>("ToolToRemove").Stored(false);
}

TTools* TTechnology::GetTools() {
  if (!FTools) {
    FTools = new TTools;
    AddElement(FTools);
  }
  return FTools;
}

void TTechnology::SetTools(TTools* tools) {
  TTools* present = FTools;
  if (tools && tools == present) return; // freeing it first would keep a freed list
  if (present && IndexOf(present) >= 0) {
    FreeElement(present); // forgets the field
  } else if (present) {
    // A list kept without adopting it is the technology's own, unless
    // another entity has taken it in (it is then that one's to free).
    TEntity* owner = present->Owner();
    if (!owner || owner == this) DestroyElement(present);
  }
  FTools = tools;
}

bool TTechnology::NoTools() const { return !FTools || FTools->NoElements(); }

TTool* TTechnology::GetTool(int index) { return As<TTool>(GetTools()->Get(index)); }
void TTechnology::PutTool(int index, TTool* tool) { GetTools()->Put(index, tool); }

TTool* TTechnology::GetToolByName(const std::string& name) {
  return FTools ? As<TTool>(FTools->FindElementName(name)) : nullptr;
}

int32_t TTechnology::GetActiveToolIndex() { return FActiveToolIndex; }

void TTechnology::SetActiveToolIndex(int32_t index) {
  int count = FTools ? FTools->Count() : 0;
  FActiveToolIndex = index < 0 || index >= count ? -1 : index;
}

TTool* TTechnology::GetActiveTool() {
  if (!FTools || FActiveToolIndex < 0 || FActiveToolIndex >= FTools->Count()) return nullptr;
  return As<TTool>(FTools->At(FActiveToolIndex));
}

void TTechnology::SetActiveTool(TTool* tool) {
  SetActiveToolIndex(FTools && tool ? FTools->IndexOf(tool) : -1);
}

void TTechnology::SetToolToAdd(TTool* tool) { AddTool(tool); }

TTool* TTechnology::AddTool(TTool* tool) {
  GetTools()->AddElement(tool);
  return tool;
}

TTool* TTechnology::CreateTool(const std::string& className, const std::string& name) {
  return As<TTool>(GetTools()->CreateElement(className, name));
}

TTool* TTechnology::InsertTool(int index, TTool* tool) {
  GetTools()->InsertElement(index, tool);
  return tool;
}

void TTechnology::RemoveTool(TTool* tool) {
  if (tool && FTools) FTools->RemoveElement(tool);
}

void TTechnology::FreeTool(TTool* tool) {
  if (tool) GetTools()->FreeElement(tool);
}

void TTechnology::ExchangeFieldTool(TTool*& field, TTool* tool) {
  if (field && field == tool) return; // freeing it would leave the field on a freed tool
  if (field) {
    FreeTool(field);
    field = tool;
    AddTool(tool);
  } else {
    field = tool;
    if (tool && GetTools()->IndexOf(tool) < 0) AddTool(tool);
  }
}

void TTechnology::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FTools) FTools = nullptr;
}

void TTechnology::on_tm_EndTask(TNelpaMessage*& message, bool& handled) {
  if (message) FreeTool(As<TTool>(message->GetSender()));
  handled = true;
}

bool TTechnology::IsPossibleToQuit() {
  if (NoTools()) return true;
  TToolDescent descent(twQuit, "Tool", this, this);
  if (!descent.Inside()) return true;
  for (int i = 0; i < FTools->Count(); ++i)
    if (TTool* tool = As<TTool>(FTools->At(i)))
      if (!tool->IsPossibleToQuit()) return false;
  return true;
}

bool TTechnology::ReadyForZeroActivity() {
  bool ready = TTool::ReadyForZeroActivity();
  TToolDescent descent(twReady, "Tool", this, this);
  if (!descent.Inside()) return ready;
  for (int i = 0; FTools && i < FTools->Count(); ++i)
    if (TTool* tool = As<TTool>(FTools->At(i)))
      if (!tool->ReadyForZeroActivity()) ready = false;
  return ready;
}

void TTechnology::EndZeroActivity() {
  TTool::EndZeroActivity();
  TToolDescent descent(twEndZero, "Tool", this, this);
  if (!descent.Inside()) return;
  for (int i = 0; FTools && i < FTools->Count(); ++i)
    if (TTool* tool = As<TTool>(FTools->At(i))) tool->EndZeroActivity();
}

// --- building from models ------------------------------------------------------------------------

TTool* TTechnology::CreateToolByModel(TToolModel* model) {
  if (!model || model->GetElementClassName().empty()) return nullptr;
  const std::string& className = model->GetElementClassName();
  const TClass* cls = GetRegisteredClass(className);
  if (!cls) {
    PostTextMsg(tm_AddToProtocol, "Unknown class: " + className, nullptr);
    return nullptr;
  }
  if (!cls->InheritsFrom(&TTool::StaticClass())) {
    PostTextMsg(tm_AddToProtocol, "Class: " + className + " is not a Tool", nullptr);
    return nullptr;
  }
  TToolDescent descent(twBuild, "Tool model", model, this);
  if (!descent.Inside()) return nullptr;
  auto* tool = As<TTool>(cls->CreateInstance());
  if (!tool) return nullptr;
  tool->SetName(model->GetName());
  AddTool(tool);
  if (!model->GetAttachToPropertyName().empty())
    SetPropertyIntByName(model->GetAttachToPropertyName(), static_cast<int64_t>(tool->Handle()));
  tool->SetSelfModel(model);
  tool->CreateSelfByModel();
  return tool;
}

void TTechnology::CreateSelfByModel() {
  TTool::CreateSelfByModel();
  if (!GetDynamicTool()) CreateDynamicPart();
}

void TTechnology::CreateDynamicPart() {
  TToolModel* model = GetSelfModel();
  if (!model || model->GetNoModelTools()) return;
  TOwnerEntity* models = model->GetModelTools();
  for (int i = 0; i < models->Count(); ++i) CreateToolByModel(As<TToolModel>(models->At(i)));
}

void TTechnology::DestroyDynamicPart() {
  UpdateModel();
  if (FTools) FTools->FreeAll();
}

void TTechnology::UpdateModel() {
  TTool::UpdateModel();
  TToolDescent descent(twUpdate, "Tool", this, this);
  if (!descent.Inside()) return;
  for (int i = 0; FTools && i < FTools->Count(); ++i)
    if (TTool* tool = As<TTool>(FTools->At(i))) tool->UpdateModel();
}

// --- TSeqTechnology
// ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSeqTechnology, TTechnology, "Tools") {}

void TSeqTechnology::DoIt() {
  TTool::DoIt();
  if (NoElements()) return;
  for (int i = 0; FTools && i < FTools->Count(); ++i) {
    TTool* tool = As<TTool>(FTools->At(i));
    if (!tool) continue;
    SetActiveToolIndex(i);
    tool->SetParameters(GetParameters());
    tool->SetInput(GetInput());
    tool->DoIt();
    SetOutput(tool->GetOutput());
    SetInput(GetOutput());
  }
}

// --- TSelectTechnology
// ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectTechnology, TTechnology, "Tools") {
  using T = TSelectTechnology;
  b.Integer<&T::GetSelIndex, &T::SetSelIndex>("SelIndex");
  b.Object<TTool, &T::GetElseTool, &T::SetElseTool>("ElseTool");
}

void TSelectTechnology::SetElseTool(TTool* tool) {
  if (!tool) return;
  FElseTool = tool;
  AddElement(tool);
}

void TSelectTechnology::ForgetChild(TElement* child) {
  TTechnology::ForgetChild(child);
  if (child && child == FElseTool) FElseTool = nullptr;
}

void TSelectTechnology::DoIt() {
  TTool* tool = nullptr;
  if (FTools && FTools->Count() >= 1 && FSelIndex >= 0 && FSelIndex < FTools->Count())
    tool = As<TTool>(FTools->At(FSelIndex));
  if (!tool) tool = FElseTool;
  if (!tool) return;
  tool->SetInput(GetInput());
  tool->DoIt();
  SetOutput(tool->GetOutput());
}

} // namespace kuv
