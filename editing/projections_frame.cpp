// Recording the views, stepping through them and the named views.
#include "editing/projections_frame.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/projection_info.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cctype>

namespace kuv {

namespace {

// Lets the user go back to earlier map views and keep views under names. A reported view change
// ends up in the history of the attached projection-info model; the arrows, F8 and the write-only
// properties move the current entry, and apply() then puts that entry onto the device's
// projection. The named-views window holds no data of its own: its handlers pass names to the
// tool, which changes the model and then the list box. The tool works without a window or frame,
// so both are tested for null before use. Without a model the history and naming calls do nothing.
constexpr uint16_t vkF8 = 119;

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast keeps the argument in tolower's valid range: a negative char, as in a UTF-8
           // letter with an accent, would be undefined behaviour.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

TGuiSpeedButton* addButton(TGuiComponent* owner, TGuiControl* parent, int32_t left,
                           const std::string& hint) {
  auto* button = new TGuiSpeedButton;
  button->SetOwner(owner);
  button->SetParentControl(parent);
  button->SetBounds(left, 0, 23, 22);
  button->SetHint(hint);
  button->SetShowHint(true);
  return button;
}

} // namespace

TProjections_Frame::TProjections_Frame() {
  SetBounds(0, 0, 104, 23);
  // Arrows back and forth, as the hints say: the buttons show no picture of their own.
  b_Previous = addButton(this, this, 0, "Předchozí výřez");
  b_Previous->SetCaption("◄");
  // Both arrows start disabled; updateButtons() turns them on once the history has somewhere to
  // go.
  b_Previous->SetEnabled(false);
  b_Next = addButton(this, this, 24, "Následující výřez");
  b_Next->SetCaption("►");
  b_Next->SetEnabled(false);
  b_UserProjections = addButton(this, this, 48, "Uložené pohledy");
  b_UserProjections->SetCaption("Aa");
  // With AllowAllUp this button can be released again by a click, so it works as a switch; its
  // handler reads the new state from GetDown().
  b_UserProjections->SetGroupIndex(1);
  b_UserProjections->SetAllowAllUp(true);
  // The tool is looked up at click time, because CreateFrame() calls SetTool() after this
  // constructor has finished.
  b_Previous->OnClick = [this] {
    if (auto* tool = As<TProjectionsFrame>(GetTool())) tool->SetPrevious(true);
  };
  b_Next->OnClick = [this] {
    if (auto* tool = As<TProjectionsFrame>(GetTool())) tool->SetNext(true);
  };
  b_UserProjections->OnClick = [this] {
    if (auto* tool = As<TProjectionsFrame>(GetTool()))
      tool->SetSetUserProjections(b_UserProjections->GetDown());
  };
}

// --- the tool ---

KUV_IMPLEMENT_CLASS(TProjectionsFrame, TNelpaFrame, "Monitors") {
  using T = TProjectionsFrame;
  b.Object<TProjectionInfoModel, &T::GetProjections, &T::SetProjections>("Projections");
  // These properties have no getter and are not stored: setting one is a command that runs at
  // once.
  b.Boolean<nullptr, &T::SetNext>("Next").Stored(false);
  b.Boolean<nullptr, &T::SetPrevious>("Previous").Stored(false);
  b.Boolean<nullptr, &T::SetSetUserProjections>("SetUserProjections").Stored(false);
  b.String<nullptr, &T::SetNewNamedProjection>("NewNamedProjection").Stored(false);
  b.String<nullptr, &T::SetDeleteNamedProjection>("DeleteNamedProjection").Stored(false);
  b.String<nullptr, &T::SetShowNamedProjection>("ShowNamedProjection").Stored(false);
}

TProjectionsFrame::TProjectionsFrame() : TNelpaFrame(TNoFrame{}) {
  // Named with its class because a virtual call made during construction would not reach an
  // override in a derived class anyway.
  TProjectionsFrame::CreateFrame();
}

TProjectionsFrame::~TProjectionsFrame() { delete FForm; }

void TProjectionsFrame::CreateFrame() {
  // Without a GUI FFrame stays empty, GetPFrame() gives null and the history still works from
  // messages and properties.
  if (!StartGui()) return;
  auto* frame = new TProjections_Frame;
  frame->SetTool(this);
  FFrame = frame;
}

TProjections_Frame* TProjectionsFrame::GetPFrame() const {
  return static_cast<TProjections_Frame*>(FFrame.Get());
}

TProjectionInfoModel* TProjectionsFrame::GetProjections() const { return FProjections.Get(); }

// Attaches a model and at once goes to its current view. A null value detaches the tool, after
// which the history methods return early.
void TProjectionsFrame::SetProjections(TProjectionInfoModel* value) {
  FProjections = value;
  if (!value) return;
  TProjectionInfo* current = value->GetProjections()->ActualProjectionInfo();
  // An entry without a centre is the placeholder of a new history: never a
  // view to go to.
  if (current && current->GetX() != 0 && current->GetY() != 0) {
    apply(current);
    updateButtons();
  }
}

void TProjectionsFrame::HandleMessage(TNelpaMessage*& message, bool& handled) {
  if (message && message->GetMessage() == tm_ProjectionChanged) {
    // The view is recorded and handled stays as it came; the base class does not get this message.
    record(message->GetData());
    return;
  }
  if (message && message->GetMessage() == tm_Hide) {
    on_tm_Hide(message, handled);
    return;
  }
  TNelpaFrame::HandleMessage(message, handled);
}

void TProjectionsFrame::record(TElement* data) {
  TProjectionInfoModel* model = FProjections.Get();
  auto* projection = As<TProjection>(data);
  if (!model || !projection) return;
  TProjectionInfoEntity* history = model->GetProjections();
  TProjectionInfo* current = history->ActualProjectionInfo();
  // A placeholder is overwritten instead of kept, so Previous cannot lead to it. In a new history
  // the first view, say 100, 200, replaces the entry at 0, 0 and the count stays 1; the second
  // view is added and the count becomes 2.
  if (current && current->GetX() != 0 && current->GetY() != 0)
    history->SetNewProjection(projection);
  else if (current)
    current->Assign(projection->GetCenter_X(), projection->GetCenter_Y(), projection->GetScale(),
                    projection->GetVirtualScale());
  updateButtons();
}

// Copies an entry to the device's projection without touching the history. A null entry or a
// missing projection leaves the view alone.
void TProjectionsFrame::apply(TProjectionInfo* info) {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!info || !projection) return;
  projection->SetCenterPoint({info->GetX(), info->GetY()});
  projection->SetScale(info->GetScale());
  projection->SetVirtualScale(info->GetVirtualScale());
  // Posted last, so that the owners find centre and both scales already set.
  PostMsgToOwners(tm_BreakAndReview, nullptr, false);
}

void TProjectionsFrame::updateButtons() {
  TProjections_Frame* frame = GetPFrame();
  TProjectionInfoModel* model = FProjections.Get();
  if (!frame || !model) return;
  TProjectionInfoEntity* history = model->GetProjections();
  // Previous means older, which is a higher index. With three entries, index 0 enables just
  // Previous, index 1 both arrows and index 2 just Next.
  frame->b_Previous->SetEnabled(!history->GetNoPrevious());
  frame->b_Next->SetEnabled(!history->GetNoNext());
}

// The argument is ignored, so setting the property to false steps as well. The model moves its
// index first, then apply() shows the entry found there.
void TProjectionsFrame::SetNext(bool) {
  TProjectionInfoModel* model = FProjections.Get();
  if (!model) return;
  model->GetProjections()->Next();
  apply(model->GetProjections()->ActualProjectionInfo());
  updateButtons();
}

void TProjectionsFrame::SetPrevious(bool) {
  TProjectionInfoModel* model = FProjections.Get();
  if (!model) return;
  model->GetProjections()->Previous();
  apply(model->GetProjections()->ActualProjectionInfo());
  updateButtons();
}

void TProjectionsFrame::On_tm_Keydown(TNelpaMessage*& message, bool&) {
  auto* key = As<TNelpaKeyEvent>(message);
  if (!key || key->GetKey() != vkF8) return;
  // ssShift is a bit position in the shift state, hence the shifted 1. Shift+F8 goes to the newer
  // view, F8 alone to the older one.
  if (key->GetShift() & (1u << ssShift))
    SetNext(true);
  else
    SetPrevious(true);
}

// Returns the first entry whose name matches exactly, case included, or null when there is none.
TProjectionInfo* TProjectionsFrame::findNamed(const std::string& name) {
  TProjectionInfoModel* model = FProjections.Get();
  if (!model) return nullptr;
  TOwnerEntity* named = model->GetNamedProjections();
  for (int32_t i = 0; i < named->Count(); ++i)
    if (auto* info = As<TProjectionInfo>(named->Get(i)); info && info->GetName() == name)
      return info;
  return nullptr;
}

// Saves the history's current entry, not the live projection, under the given name. Names are not
// checked for duplicates here; Button1Click() does that before calling.
void TProjectionsFrame::SetNewNamedProjection(const std::string& value) {
  TProjectionInfoModel* model = FProjections.Get();
  if (!model) return;
  TProjectionInfo* current = model->GetProjections()->ActualProjectionInfo();
  auto* info = new TProjectionInfo;
  info->SetName(value);
  if (current)
    info->Assign(current->GetX(), current->GetY(), current->GetScale(), current->GetVirtualScale());
  model->GetNamedProjections()->AddElement(info);
  // An open window gets the new row directly, without a refill from the model.
  if (FForm) FForm->ListBox->AddItem(value);
}

void TProjectionsFrame::SetDeleteNamedProjection(const std::string& value) {
  TProjectionInfo* info = findNamed(value);
  if (!info) return;
  // The model entry goes even when the window is closed; the rows below are just its display.
  if (TProjectionInfoModel* model = FProjections.Get())
    model->GetNamedProjections()->FreeElement(info);
  if (!FForm) return;
  TGuiListBox* list = FForm->ListBox;
  for (int32_t i = 0; i < list->Count(); ++i)
    if (list->ItemText(i) == value) {
      // The list is rebuilt without row i: rows A, B, C with i = 1 become A, C. The loop stops
      // after one row because findNamed() gave one entry to delete.
      std::vector<std::string> rest;
      for (int32_t j = 0; j < list->Count(); ++j)
        if (j != i) rest.push_back(list->ItemText(j));
      list->Clear();
      for (const std::string& name : rest) list->AddItem(name);
      break;
    }
}

void TProjectionsFrame::SetShowNamedProjection(const std::string& value) {
  // The named view is applied directly; the current history index is not moved here.
  if (TProjectionInfo* info = findNamed(value)) apply(info);
}

void TProjectionsFrame::SetSetUserProjections(bool value) {
  TProjections_Frame* frame = GetPFrame();
  if (!value) {
    // Closing destroys the window, so text typed in its edit box is lost. The pointer is cleared
    // because a later opening tests it.
    delete FForm;
    FForm = nullptr;
    // Needed when the close box started this, since the button was not clicked and would stay
    // down.
    if (frame) frame->b_UserProjections->SetDown(false);
    return;
  }
  if (!StartGui()) return;
  if (!FForm) FForm = new TNamedProjections_Form(this);
  FForm->Form->SetVisible(true);
  if (frame) frame->b_UserProjections->SetDown(true);
  // An already open window is reused, so the old rows must go before the names are filled in
  // again.
  FForm->ListBox->Clear();
  if (TProjectionInfoModel* model = FProjections.Get()) {
    TOwnerEntity* named = model->GetNamedProjections();
    for (int32_t i = 0; i < named->Count(); ++i)
      if (TElement* info = named->Get(i)) FForm->ListBox->AddItem(info->GetName());
  }
}

void TProjectionsFrame::on_tm_Hide(TNelpaMessage*& message, bool& handled) {
  // CloseQuery() posts with the tool itself as sender; a tm_Hide from another sender is not about
  // this window.
  if (message->GetSender() != this) return;
  handled = true;
  SetSetUserProjections(false);
}

// --- the named-views window ---

TNamedProjections_Form::TNamedProjections_Form(TProjectionsFrame* tool) : FTool(tool) {
  Form = new TGuiForm;
  Form->SetCaption("Uložené pohledy");
  Form->SetStayOnTop(true);
  Form->SetBounds(0, 0, 152, 261);
  // The panel takes the top 78 pixels and the list the next 183, which together fill the height of
  // 261.
  auto* panel = new TGuiControl(TGuiControlKind::Panel);
  panel->SetOwner(Form);
  panel->SetParentForm(Form);
  panel->SetBounds(0, 0, 152, 78);
  Edit = new TGuiControl(TGuiControlKind::Edit);
  Edit->SetOwner(Form);
  Edit->SetParentControl(panel);
  Edit->SetBounds(4, 4, 140, 21);
  // The caption serves as the edit's text: Button1Click() reads the name back with GetCaption().
  Edit->SetCaption("Pohled");
  Button1 = addButton(Form, panel, 4, "");
  Button1->SetBounds(4, 28, 140, 22);
  Button1->SetCaption("Přidat aktuální výřez");
  Button2 = addButton(Form, panel, 4, "");
  Button2->SetBounds(4, 52, 140, 22);
  Button2->SetCaption("Odstranit vybraný");
  ListBox = new TGuiListBox;
  ListBox->SetOwner(Form);
  ListBox->SetParentForm(Form);
  ListBox->SetBounds(0, 78, 152, 183);
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  ListBox->OnClick = [this] { ListBoxClick(); };
  Form->OnCloseQuery = [this] { return CloseQuery(); };
}

TNamedProjections_Form::~TNamedProjections_Form() { delete Form; }

void TNamedProjections_Form::Button1Click() {
  const std::string name = Edit->GetCaption();
  if (name.empty()) {
    UI().ShowMessage("Zadejte Název !");
    Edit->SetFocus();
    return;
  }
  // The check ignores case, so the window refuses "bridge" beside "Bridge", although findNamed()
  // would tell them apart.
  for (int32_t i = 0; i < ListBox->Count(); ++i)
    if (sameIgnoringCase(ListBox->ItemText(i), name)) {
      UI().ShowMessage("Název " + name + " již existuje!");
      Edit->SetFocus();
      return;
    }
  if (TProjectionsFrame* tool = FTool.Get()) tool->SetNewNamedProjection(name);
}

void TNamedProjections_Form::Button2Click() {
  const int32_t index = ListBox->GetItemIndex();
  // A negative index means that no row is selected.
  if (index < 0) return;
  if (TProjectionsFrame* tool = FTool.Get())
    tool->SetDeleteNamedProjection(ListBox->ItemText(index));
}

void TNamedProjections_Form::ListBoxClick() {
  const int32_t index = ListBox->GetItemIndex();
  if (index < 0) return;
  if (TProjectionsFrame* tool = FTool.Get()) tool->SetShowNamedProjection(ListBox->ItemText(index));
}

bool TNamedProjections_Form::CloseQuery() {
  // The window is not deleted from its own close handler; the tool does that in on_tm_Hide().
  if (TProjectionsFrame* tool = FTool.Get()) tool->PostMsg(tm_Hide, tool, nullptr, false);
  return true;
}

void RegisterProjectionsFrameClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TProjectionsFrame::StaticClass());
}

} // namespace kuv
