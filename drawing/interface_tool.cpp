// The interface tool: input handlers, renderer hand-over, cursors, activation and flash partners.
#include "drawing/interface_tool.h"

#include "drawing/input_events.h"
#include "drawing/interpret.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/locale_text.h"

namespace kuv {

// Holds a renderer, a list of screen cursors and the active state for tools that work in a window,
// and dispatches the messages sent to them. Messages go to the base class first, then to the
// handlers peculiar to this class, then to the dispatch shared with TInteractiveTool. Cursors are
// registered lazily: any use of the list goes through ensureCursorsRegistered, and choosing an
// index posts the resulting cursor number to the owners. The free functions for replacing and
// breaking a renderer serve both tool classes and take the tool and its renderer as arguments.
KUV_IMPLEMENT_CLASS(TInterfaceTool, TDeviceTool, "Device") {
  using T = TInterfaceTool;
  b.Object<TInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret");
  b.Boolean<&T::GetCanBeFlash, &T::SetCanBeFlash>("CanBeFlash");
  b.Boolean<&T::GetAllowFlash, &T::SetAllowFlash>("AllowFlash");
  b.Object<TInterfaceTool, &T::GetFlashTool, &T::SetFlashTool>("FlashTool");
  b.Boolean<&T::GetShareInput, &T::SetShareInput>("ShareInput");
  b.Integer<&T::GetCursorIndex, &T::SetCursorIndex>("CursorIndex");
  b.Integer<&T::GetCursor, &T::SetCursor>("Cursor");
  // This property and ReRegisterCursors have no getter: writing them performs an action, and there
  // is no value to store.
  b.String<nullptr, &T::NewCursorname>("NextCursorName").Stored(false);
  b.Boolean<nullptr, &T::SetReRegisterCursors>("ReRegisterCursors").Stored(false);
  b.Boolean<&T::GetActive, &T::SetActive>("Active");
}

// The descendant's RegisterCursors cannot run from this class's constructor,
// so the cursors are registered on the first use of the cursor list.
TInterfaceTool::TInterfaceTool() { FCursorIndex = -1; }

void TInterfaceTool::ensureCursorsRegistered() {
  if (FCursorsRegistered) return;
  // Set before the call because RegisterCursors may use NewCursorname, which calls GetCurs and so
  // comes back here; with the flag still false this would recurse without end.
  FCursorsRegistered = true;
  RegisterCursors();
}

TInterfaceTool::~TInterfaceTool() {
  if (FAllowFlash) {
    // The partner may outlive this tool, so its link is cleared before this object goes away.
    if (TInterfaceTool* partner = FFlashTool.Get()) partner->SetFlashTool(nullptr);
    FFlashTool = nullptr;
  }
}

TIntegerListElement* TInterfaceTool::GetCurs() {
  // Must come before the lookup: a descendant's registration can itself create the list through
  // NewCursorname, and FCurs is then already set below.
  ensureCursorsRegistered();
  if (TIntegerListElement* list = FCurs.Get()) return list;
  // A list may already be among the children without FCurs knowing it; adopting it avoids a second
  // "CURSORS" child.
  for (TElement* child : Elements())
    if (auto* list = As<TIntegerListElement>(child))
      if (LocaleSameText(list->GetName(), "CURSORS")) {
        FCurs = list;
        return list;
      }
  auto* list = new TIntegerListElement;
  list->SetName("CURSORS");
  AddElement(list);
  FCurs = list;
  return list;
}

// With a null value the old renderer is freed and the field ends up empty. Passing the renderer
// already held frees nothing and keeps it.
void HandOverInterpret(TTechnology* tool, TElementRef<TInterpret>& field, TInterpret* value,
                       TDevice* device, TElement* input) {
  if (TInterpret* old = field.Get()) {
    if (value && value != old) {
      // Device and input are read from the old renderer while it still exists; it is freed just
      // below.
      value->SetDevice(old->GetDevice());
      value->SetInput(old->GetInput());
    }
    if (old != value) {
      // Cleared before the free, so code that runs during it, such as ForgetChild, does not find
      // the dying renderer through the field.
      field = nullptr;
      tool->FreeElement(old);
    }
  } else if (value) {
    // One try covers both calls: if SetDevice throws ENelpa, SetInput is skipped, yet the renderer
    // is still kept and added below.
    try {
      value->SetDevice(device);
      value->SetInput(input);
    } catch (const ENelpa&) {
    }
  }
  field = value;
  // The IndexOf test keeps a renderer that is already a child, for instance the one held before,
  // from being added twice.
  if (value && tool->IndexOf(value) < 0) tool->AddElement(value);
}

void TInterfaceTool::SetInterpret(TInterpret* value) {
  HandOverInterpret(this, FInterpret, value, GetDevice(), GetInput());
}

void TInterfaceTool::RegisterCursors() {}

int32_t TInterfaceTool::GetCursor() {
  TIntegerListElement* list = GetCurs();
  // Index -1 means that no entry is chosen, and the first one stands in. With the list 5, 7 the
  // result is 5 for index -1 and 7 for index 1; an empty list gives 0.
  if (FCursorIndex == -1) return list->Count() == 0 ? 0 : list->GetInteger(0);
  return list->GetInteger(FCursorIndex);
}

// Writing has no effect, as the cursor follows from the list and the index.
void TInterfaceTool::SetCursor(int32_t) {}

void TInterfaceTool::SetCursorIndex(int32_t value) {
  if (value == FCursorIndex) return;
  TIntegerListElement* list = GetCurs();
  int32_t cursor = 0;
  // An index outside the list becomes -1 and sends cursor 0. With two entries, 1 is the last valid
  // index and 2 is refused.
  if (list->Count() == 0 || value < 0 || value > list->Count() - 1) {
    FCursorIndex = -1;
  } else {
    FCursorIndex = value;
    cursor = list->GetInteger(value);
  }
  // Each owner gets its own event because the dispatcher frees an event after delivering it.
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (TEntity* owner = GetOwnerEntity(i))
      TNelpaCursorEvent::CreateAll(tm_Cursor, this, owner, cursor)->Post();
}

int32_t TInterfaceTool::GetCursors(int Index) { return GetCurs()->GetInteger(Index); }

void TInterfaceTool::NewCursorname(const std::string& name) {
  auto* item = new TIntegerElement;
  item->SetName(name);
  // Stays 0, the default cursor, when there is no world or the name is unknown; the entry is
  // appended all the same, so later entries keep their positions. A name found at index 0 gives 1.
  int32_t number = 0;
  if (TWorld* world = World()) {
    TStringListElement* cursors = world->GetSystemRegister()->GetCursors();
    if (TStringElement* entry = cursors->GetStringElementByName(name))
      number = cursors->IndexOf(entry) + 1;
  }
  item->SetAsInteger(number);
  GetCurs()->AddElement(item);
}

void TInterfaceTool::SetReRegisterCursors(bool value) {
  if (!value) return;
  // On first use GetCurs itself registers the cursors; emptying the list afterwards keeps the
  // registration below from doubling them.
  GetCurs()->FreeAll();
  RegisterCursors();
  FCursorsRegistered = true;
}

bool TInterfaceTool::GetNoCursors() const {
  const_cast<TInterfaceTool*>(this)->ensureCursorsRegistered();
  TIntegerListElement* list = FCurs.Get();
  // Searches the children as GetCurs does but creates no list, so asking the question adds no
  // child to the tool.
  if (!list)
    for (TElement* child : Elements())
      if (auto* found = As<TIntegerListElement>(child))
        if (LocaleSameText(found->GetName(), "CURSORS")) list = found;
  return !list || list->Count() == 0;
}

void TInterfaceTool::SetNoCursors(bool value) {
  // The test comes first so that no list is created merely to be emptied. False does nothing.
  if (value && !GetNoCursors()) GetCurs()->FreeAll();
}

void TInterfaceTool::PostMouseEvent(int32_t Msg, TElement* Receiver, int32_t Button, uint32_t Shift,
                                    int32_t X, int32_t Y, bool Active) {
  TNelpaMouseEvent::CreateAll(Msg, this, Receiver, static_cast<TShiftState>(Shift),
                              static_cast<TMouseButton>(Button), X, Y, Active)
      ->Post();
}

void TInterfaceTool::PostKeyEvent(int32_t Msg, TElement* Receiver, uint16_t Key, uint32_t Shift) {
  TNelpaKeyEvent::CreateAll(Msg, this, Receiver, static_cast<TShiftState>(Shift), Key)->Post();
}

void TInterfaceTool::PostExternalDeviceEvent(int32_t Msg, TElement* Receiver, int32_t Button,
                                             double X, double Y) {
  TNelpaExternalDeviceEvent::CreateAll(Msg, this, Receiver, Button, X, Y)->Post();
}

void TInterfaceTool::On_tm_Cursor(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_Keydown(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_MouseDown(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_MouseUp(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_MouseWheelDown(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_MouseWheelUp(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_MouseMove(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_StartDrag(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_DragOver(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_DragDrop(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_DragEnd(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_ExternalDeviceMove(TNelpaMessage*&, bool&) {}
void TInterfaceTool::On_tm_ExternalDeviceDown(TNelpaMessage*&, bool&) {}

void TInterfaceTool::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  TInterpret* renderer = FInterpret.Get();
  // Unlike TInteractiveTool, this tool also refuses to redraw while it is idle.
  if (GetIdle() || !GetInput() || !renderer) return;
  renderer->On_tm_ReView(message, handled);
}

void TInterfaceTool::On_tm_ReviewByElement(TNelpaMessage*& message, bool& handled) {
  TInterpret* renderer = FInterpret.Get();
  if (GetIdle() || !GetInput() || !renderer) return;
  renderer->On_tm_ReViewByElement(message, handled);
}

void TInterfaceTool::On_tm_Resize(TNelpaMessage*&, bool&) {}

void BreakRenderer(TInterpret* renderer, bool& handled) {
  if (!renderer) return;
  // An idle renderer has nothing to stop and the message still counts as handled. If a busy one
  // refuses the flag with ENelpa, the message stays unhandled.
  if (renderer->GetBusy()) {
    try {
      renderer->SetBreakWork(true);
    } catch (const ENelpa&) {
      return;
    }
  }
  handled = true;
}

void BreakAndReviewRenderer(TElement* tool, TInterpret* renderer, TNelpaMessage* message,
                            bool& handled) {
  if (!renderer) return;
  if (renderer->GetBusy()) {
    // A busy renderer only gets the flag, and no redraw message is posted from here.
    renderer->SetStatus(st_BREAK_AND_DOIT, true);
  } else {
    TElement* receiver = message->GetReceiver();
    TElement* data = message->GetData();
    const bool killData = message->GetKillData();
    auto post = [&] {
      TNelpaMessage* review = TNelpaMessage::CreateAll(tm_Review, tool, receiver, data, false);
      review->SetKillData(killData);
      review->Post();
    };
    // A failed post is tried once more with a newly created message; a second ENelpa goes to the
    // caller and handled is not set.
    try {
      post();
    } catch (const ENelpa&) {
      post();
    }
  }
  handled = true;
}

void TInterfaceTool::On_tm_BreakInterpret(TNelpaMessage*&, bool& handled) {
  BreakRenderer(FInterpret.Get(), handled);
}

void TInterfaceTool::On_tm_BreakAndReview(TNelpaMessage*& message, bool& handled) {
  BreakAndReviewRenderer(this, FInterpret.Get(), message, handled);
}

void TInterfaceTool::On_Activate() {
  // SetCursorIndex returns early on an unchanged index. Resetting to -1 makes the call with 0 go
  // through, so the owners are told the cursor at each activation, even if index 0 was chosen
  // before.
  FCursorIndex = -1;
  SetCursorIndex(0);
  if (GetNoCursors())
    PostTextMsg(tm_AddToProtocol, "a tool " + GetName() + " has no cursors !", nullptr);
  SetActive(true);
}

void TInterfaceTool::On_DeActivate() { SetActive(false); }

bool TInterfaceTool::IsPossibleToDeactivate() { return true; }
void TInterfaceTool::StartFlashTool() {}
void TInterfaceTool::EndFlashTool() {}
void TInterfaceTool::BeforeFlashReview() {}

bool TInterfaceTool::IsPossibleToQuit() {
  bool possible = TDeviceTool::IsPossibleToQuit();
  // Only an active tool is asked whether it can be deactivated, and only if the base class has
  // already agreed to quit.
  if (possible && GetActive()) possible = IsPossibleToDeactivate();
  return possible;
}

void TInterfaceTool::SetInput(TElement* element) {
  TDeviceTool::SetInput(element);
  if (TInterpret* renderer = FInterpret.Get()) {
    // The tool keeps its new input even if the renderer rejects it with ENelpa.
    try {
      renderer->SetInput(element);
    } catch (const ENelpa&) {
    }
  }
}

void TInterfaceTool::Select() { PostMsgToOwners(tm_ToolSelected, this, false); }

void TInterfaceTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TDeviceTool::HandleMessage(message, handled);
  if (handled || !message) return;
  // These four messages are handled here because TInteractiveTool has no such handlers, and the
  // shared template must compile for both classes.
  switch (message->GetMessage()) {
  case tm_ReviewByElement:
    On_tm_ReviewByElement(message, handled);
    break;
  case tm_Cursor:
    On_tm_Cursor(message, handled);
    break;
  case tm_ExternalDeviceDown:
    On_tm_ExternalDeviceDown(message, handled);
    break;
  case tm_ExternalDeviceMove:
    On_tm_ExternalDeviceMove(message, handled);
    break;
  default:
    DispatchToolInput(*this, message, handled);
    break;
  }
}

void TInterfaceTool::ForgetChild(TElement* child) {
  TDeviceTool::ForgetChild(child);
  // Both references are dropped when their child goes; GetCurs then finds or creates a list again
  // at its next call.
  if (child && child == FInterpret.Get()) FInterpret = nullptr;
  if (child && child == FCurs.Get()) FCurs = nullptr;
}

void RegisterInterfaceToolClasses() {
  // Makes repeated calls harmless: the class is registered on the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TInterfaceTool::StaticClass());
}

} // namespace kuv
