// The geometry list window and its form tool.
#include "processing/checks/geometry_list_form.h"

#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"

namespace kuv {

// --- the form ------------------------------------------------------------------------------------

struct TGeometryList_Form::TControls {
  TGuiRef<TGuiListView> List;
  TGuiRef<TGuiControl> Panel;
  TGuiRef<TGuiControl> b_1;
  TGuiRef<TGuiControl> b_2;
};

// Without a window the constructor stops early: the references in TControls stay empty and the
// accessors return nil, so the other methods test each control before using it.
TGeometryList_Form::TGeometryList_Form() : FControls(std::make_unique<TControls>()) {
  SetCaption("GeometryList_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 212, 332);
  window->CentreOnScreen();
  window->SetStayOnTop(true);
  window->OnCloseQuery = [this] { return FormCloseQuery(); };

  // The panel is docked to the bottom and starts at 332 - 57 = 275. The list made further down
  // takes what remains through alClient.
  auto* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), window, nullptr, "Panel", 0,
                             332 - 57, 212, 57);
  panel->SetAlign(TGuiAlign::alBottom);
  panel->SetVisible(false);
  FControls->Panel = panel;
  // Both buttons start hidden, and setButtonTool shows one once it has a tool. With tops 2 and 30
  // and a height of 25 they end at 27 and 55, inside the panel's 57.
  auto button = [&](const char* name, int32_t top) {
    TGuiControl* b = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, panel, name, 2,
                                  top, 153, 25);
    b->SetVisible(false);
    return b;
  };
  FControls->b_1 = button("b_1", 2);
  FControls->b_2 = button("b_2", 30);
  SetOnClick(*FControls->b_1.Get(), [this] { b_1Click(); });
  SetOnClick(*FControls->b_2.Get(), [this] { b_2Click(); });

  auto* list = new TGuiListView;
  PlaceControl(list, window, nullptr, "List", 0, 0, 212, 332 - 57);
  list->SetViewStyle(TGuiViewStyle::vsList);
  list->AddColumn("", kColumnFitContents);
  list->SetReadOnly(true);
  list->SetAlign(TGuiAlign::alClient);
  list->OnSelectItem = [this](int32_t index, bool selected) { ListSelectItem(index, selected); };
  FControls->List = list;
  // Placed last, so that the alignment is worked out with both the panel and the list in the
  // window.
  window->Realign();
}

TGeometryList_Form::~TGeometryList_Form() = default;

TGuiListView* TGeometryList_Form::List() const { return FControls->List.Get(); }
TGuiControl* TGeometryList_Form::Panel() const { return FControls->Panel.Get(); }
TGuiControl* TGeometryList_Form::b_1() const { return FControls->b_1.Get(); }
TGuiControl* TGeometryList_Form::b_2() const { return FControls->b_2.Get(); }

TEntity* TGeometryList_Form::GetLayer() const { return FLayer; }

// Rebuilds the whole list from the entity's current children. The entity is kept even when there
// is no window, and nil leaves the list empty. With the text " gap" the first two entries read "1.
// gap" and "2. gap"; the text is baked in here, so a later SetItemText shows only after the next
// call.
void TGeometryList_Form::SetLayer(TEntity* value) {
  FLayer = value;
  TGuiListView* list = List();
  if (!list) return;
  list->ClearItems();
  if (!value) return;
  // Opened only after the nil return above, so that each BeginUpdate meets its EndUpdate.
  list->BeginUpdate();
  for (int i = 0; i < value->Count(); ++i)
    list->AddItem(std::to_string(i + 1) + "." + FItemText, ObjectToHandle(value->At(i)));
  list->EndUpdate();
}

TGraphicForm* TGeometryList_Form::GetGraphicForm() const { return FGraphicForm; }
void TGeometryList_Form::SetGraphicForm(TGraphicForm* value) { FGraphicForm = value; }
TTool* TGeometryList_Form::GetB1Tool() const { return FB1Tool; }
TTool* TGeometryList_Form::GetB2Tool() const { return FB2Tool; }
void TGeometryList_Form::SetB1Tool(TTool* value) { setButtonTool(FB1Tool, b_1(), value); }
void TGeometryList_Form::SetB2Tool(TTool* value) { setButtonTool(FB2Tool, b_2(), value); }

// Shared by both buttons. Since nil is ignored, a tool once set can be replaced but not cleared
// through here. The tool is stored before the button is tested, so it is kept without a window
// too. The caption is copied at this moment and does not follow a later renaming of the tool.
void TGeometryList_Form::setButtonTool(TElementRef<TTool>& field, TGuiControl* button,
                                       TTool* value) {
  if (!value) return;
  field = value;
  if (!button) return;
  button->SetCaption(value->GetName());
  button->SetVisible(true);
}

// To be called after the button tools are set, as it looks at the stored references. It can only
// show the panel, never hide it; the realign then makes room for it beside the list.
void TGeometryList_Form::CheckTools() {
  if (TGuiControl* panel = Panel(); panel && (FB1Tool || FB2Tool)) {
    panel->SetVisible(true);
    if (TGuiForm* window = Window()) window->Realign();
  }
}

// Lists the entity again after the run, because the tool may have changed its children. FLayer is
// read only after DoIt, so if the reference has become nil by then, the list is simply emptied.
void TGeometryList_Form::runButtonTool(TTool* tool) {
  if (!tool) return;
  tool->DoIt();
  SetLayer(FLayer);
}

void TGeometryList_Form::b_1Click() { runButtonTool(FB1Tool); }
void TGeometryList_Form::b_2Click() { runButtonTool(FB2Tool); }

// Fits the map window to the chosen element through a temporary rectangle. The event also comes
// for an entry losing its selection, which is ignored, as is an index outside the list.
void TGeometryList_Form::ListSelectItem(int32_t index, bool selected) {
  TGraphicForm* graphicForm = FGraphicForm;
  TGuiListView* list = List();
  if (!selected || !graphicForm || !list || index < 0 || index >= list->ItemCount()) return;
  // An element freed since the list was made reads nil.
  auto* element = As<TElement>(HandleToObject(list->ItemData(index)));
  if (!element) return;
  auto* rect = new TRectEntity;
  rect->UpdateRect(element);
  // Widens the extent by 10 on each side, so 100..140 becomes 90..150. An element without any
  // size, such as 100..100, still gives a rectangle 20 wide.
  rect->SetMinX(rect->GetMinX() - 10);
  rect->SetMinY(rect->GetMinY() - 10);
  rect->SetMaxX(rect->GetMaxX() + 10);
  rect->SetMaxY(rect->GetMaxY() + 10);
  // The messages handled below may free the rectangle. The reference tells whether it still
  // exists, which the plain pointer could not.
  TElementRef<TRectEntity> held = rect;
  graphicForm->SetElementForProjection(rect);
  // Lets the pending messages run while the rectangle is still alive, before it is destroyed.
  ProcessMessages();
  if (held) DestroyElement(held.Get());
}

// Closing is never refused; the tool, if there is one, only gets the message that its window is
// going.
bool TGeometryList_Form::FormCloseQuery() {
  if (TTool* tool = GetTool()) tool->PostMsg(tm_QuitTask, tool, nullptr, false);
  return true;
}

// --- the form tool -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryListForm, TFormTool, "f_GeometryList") {
  using T = TGeometryListForm;
  b.Object<TGraphicForm, &T::GetGraphicForm, &T::SetGraphicForm>("GraphicForm").Stored(false);
  b.String<&T::GetText, &T::SetText>("Text");
  b.Object<TTool, &T::GetB1Tool, &T::SetB1Tool>("B1Tool").Stored(false);
  b.Object<TTool, &T::GetB2Tool, &T::SetB2Tool>("B2Tool").Stored(false);
}

// The base is built without a form, since a virtual call from its constructor could not reach this
// class's CreateForm. By the time the body runs, the fields that CreateForm reads are constructed.
TGeometryListForm::TGeometryListForm() : TFormTool(TNoForm{}) { TGeometryListForm::CreateForm(); }

// The cast is not checked at run time: FForm must be nil or a TGeometryList_Form, the type that
// CreateForm makes.
TGeometryList_Form* TGeometryListForm::GetListForm() const {
  return static_cast<TGeometryList_Form*>(FForm);
}

// Hands the tool's present settings to the new form. The text must come before SetLayer, which
// builds the entries with it. The button tools are not passed here but in DoIt.
void TGeometryListForm::CreateForm() {
  auto* form = new TGeometryList_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetItemText(FText);
  form->SetGraphicForm(FGraphicForm);
  form->SetLayer(As<TEntity>(GetInput()));
}

void TGeometryListForm::SetInput(TElement* element) {
  TFormTool::SetInput(element);
  // Adds the element only when this tool is not yet among its owners, so setting the same input
  // twice does not add it again.
  if (element && !element->IsMyOwner(this)) AddElement(element);
  // An element that is no entity arrives as nil and empties the list.
  if (TGeometryList_Form* form = GetListForm()) form->SetLayer(As<TEntity>(element));
}

TGraphicForm* TGeometryListForm::GetGraphicForm() const { return FGraphicForm; }

void TGeometryListForm::SetGraphicForm(TGraphicForm* value) {
  FGraphicForm = value;
  if (TGeometryList_Form* form = GetListForm()) form->SetGraphicForm(value);
}

// Entries already listed keep their old text until the layer is next set or a button tool has run.
void TGeometryListForm::SetText(const std::string& value) {
  FText = value;
  if (TGeometryList_Form* form = GetListForm()) form->SetItemText(value);
}

TTool* TGeometryListForm::GetB1Tool() const { return FB1Tool; }
TTool* TGeometryListForm::GetB2Tool() const { return FB2Tool; }

// Only keeps the tool and adds it to this one; the button gets its caption and becomes visible in
// DoIt.
void TGeometryListForm::SetB1Tool(TTool* value) {
  FB1Tool = value;
  AddTool(value);
}

void TGeometryListForm::SetB2Tool(TTool* value) {
  FB2Tool = value;
  AddTool(value);
}

// Passes the tools on at every run, so tools set since the last one reach the buttons. CheckTools
// has to follow both setters, because it decides by the form's own references.
void TGeometryListForm::DoIt() {
  SetVisible(true);
  TGeometryList_Form* form = GetListForm();
  if (!form) return;
  form->SetB1Tool(FB1Tool);
  form->SetB2Tool(FB2Tool);
  form->CheckTools();
}

void RegisterGeometryListFormClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGeometryListForm::StaticClass());
}

} // namespace kuv
