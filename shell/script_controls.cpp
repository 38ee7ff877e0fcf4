// The control elements of script-built forms over the windowing layer's controls.
#include "shell/script_controls.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/string_utils.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

#include <algorithm>
#include <functional>

namespace kuv {

namespace {

// Lets scripts build forms out of elements that each wrap one control of the windowing layer. An
// element's constructor calls CreateControl, which makes the control through makeControl and,
// where the element has events, ties them to its methods through bound; those methods post the
// script text stored in the element. The control can be absent, so accessors test for null before
// they touch it. List elements keep the handle of a child as item data, which is how a chosen or
// checked item is turned back into its element.
const char* const kUnit = "NelpaControlElements";

// A handler of the control that reaches the element only while it lives.
template <class T> std::function<void()> bound(T* self, void (T::*handler)()) {
  // The callback holds this reference by value instead of self. A control that fires after its
  // element is gone then finds null and does nothing, where a plain pointer would dangle.
  TElementRef<T> ref(self);
  return [ref, handler] {
    if (T* element = ref.Get()) (element->*handler)();
  };
}

// The control of the element's class, or nullptr (no windowing system, or
// the control was freed by its owner).
template <class C> C* controlAs(const TControlTool* tool) {
  // The cast is unchecked. It relies on each element's CreateControl storing a control of the same
  // class that its typed getter asks for, so the two must be changed together.
  return static_cast<C*>(tool->GetControl());
}

// Makes the control when there is a windowing system.
template <class C, class... Args> C* makeControl(TControlTool* tool, Args... args) {
  // Null means that nothing new was made, either because a control exists already or because there
  // is no windowing system. Callers keep their set-up inside an if on the result, so it is applied
  // to a new control once.
  if (tool->GetControl() || !StartGui()) return nullptr;
  auto* control = new C(args...);
  tool->SetControl(control);
  return control;
}

// The order counts: SetAllignment takes 0 for the first name and any other number for the second.
// The list is static because the class descriptions keep using its address.
const std::vector<std::string>& alignmentNames() {
  static const std::vector<std::string> names = {"taLeftJustify", "taRightJustify"};
  return names;
}

// The four names stand for the numbers 0 to 3, the same range that SetScrollbars lets through. A
// change to one needs a change to the other.
const std::vector<std::string>& scrollBarNames() {
  static const std::vector<std::string> names = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
  return names;
}

// The children of an entity that is the input of a list, or none.
TEntity* filledFrom(TElement* input) {
  // No input, an input that is no entity and an entity without children all give null, so a caller
  // handles the three cases with one test.
  auto* entity = As<TEntity>(input);
  return entity && entity->GetCount() > 0 ? entity : nullptr;
}

// An item's text: the values of the named properties joined, or the name.
std::string itemText(TElement* child, const std::vector<std::string>& properties) {
  // The values are joined with nothing between them: for two properties with the values "12" and
  // "Oak" the item reads "12Oak".
  if (properties.empty()) return child->GetName();
  std::string text;
  for (const std::string& name : properties) text += child->GetPropertyStringByName(name);
  return text;
}

// The auxiliary entity of that name: made and added as a child the first time.
TOwnerEntity* auxiliary(TControlTool* tool, TElementRef<TOwnerEntity>& field, const char* name) {
  // The field is a reference that does not keep the entity alive. If the entity was freed since
  // the last read, Get gives null and a new one is made and added to the tool.
  TOwnerEntity* entity = field.Get();
  if (!entity) {
    entity = new TOwnerEntity;
    entity->SetName(name);
    tool->AddElement(entity);
    field = entity;
  }
  // Emptied without freeing any element.
  while (entity->GetCount() > 0) entity->RemoveElementIndex(entity->GetCount() - 1);
  // The same entity serves every read, so a caller that still holds the result of an earlier read
  // sees it emptied and filled anew by the next one.
  return entity;
}

template <class List> TElement* selectedOf(const List* list) {
  if (!list) return nullptr;
  // A negative index means that no item is selected; the item data must not be asked for then.
  const int32_t index = list->GetItemIndex();
  return index < 0 ? nullptr : ElementOfItemData(list->ItemData(index));
}

// A null element clears the selection. Otherwise the item is looked up by the element's handle and
// not by its text, so two children with the same name stay distinct.
template <class List> void selectElement(List* list, TElement* element) {
  if (!list) return;
  list->SetItemIndex(element ? list->IndexOfData(ItemDataOfElement(element)) : -1);
}

// Appends in list order and does not empty the target first; that is the work of auxiliary, which
// has to run before. An item whose data gives no element is left out.
template <class List> void fillSelected(const List* list, TOwnerEntity* into) {
  if (!list) return;
  for (int32_t i = 0; i < list->Count(); ++i)
    if (list->GetSelected(i))
      if (TElement* e = ElementOfItemData(list->ItemData(i))) into->AddElement(e);
}

} // namespace

// Splits a list of names at commas and at blanks, with double quotes around names that contain
// either. The text Code, "Full name", gives three parts: Code, Full name and an empty one for the
// last comma. Two commas in a row likewise give an empty part between them.
std::vector<std::string> SplitCommaText(const std::string& text) {
  std::vector<std::string> parts;
  size_t i = 0;
  const size_t n = text.size();
  // Every byte up to the space counts as blank, tabs and line ends included. The unsigned cast
  // matters where char is signed: bytes from 128 on, as in UTF-8 letters, would be negative and
  // pass as blanks.
  auto blank = [&](size_t at) { return static_cast<unsigned char>(text[at]) <= ' '; };
  while (i < n && blank(i)) ++i;
  // Empty or blank text gives no parts at all, which itemText takes as the sign to show the
  // element's name.
  if (i >= n) return parts;
  while (true) {
    std::string part;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // Inside quotes a doubled quote stands for one quote character, so "a""b" reads a"b.
          // This must be tested before a quote is taken as the closing one.
          if (i + 1 < n && text[i + 1] == '"') {
            part += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Commas and blanks are ordinary text between quotes. If the closing quote is missing, the
        // part runs to the end of the text.
        part += text[i++];
      }
    } else {
      while (i < n && text[i] != ',' && !blank(i)) part += text[i++];
    }
    parts.push_back(part);
    while (i < n && blank(i)) ++i;
    if (i >= n) break;
    // A comma is optional here, since the blanks skipped before have already ended the part: "a b"
    // and "a , b" both give a and b. The blanks around a comma do not make a further part.
    if (text[i] == ',') {
      ++i;
      while (i < n && blank(i)) ++i;
      if (i >= n) {
        parts.emplace_back(); // a last comma ends an empty name
        break;
      }
    }
  }
  return parts;
}

// Items hold handles instead of pointers, so a list does not need to know the lifetime of its
// elements. Callers have to expect null, as the handle may not lead to a TElement.
TElement* ElementOfItemData(uint64_t data) { return As<TElement>(HandleToObject(data)); }
uint64_t ItemDataOfElement(TElement* element) { return element ? element->Handle() : 0; }

// --- TNelpa_Button ---

KUV_IMPLEMENT_CLASS(TNelpa_Button, TControlTool, kUnit) {
  using T = TNelpa_Button;
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
  b.Integer<&T::GetModalResult, &T::SetModalResult>("ModalResult");
}

// The control is made as part of construction. A later call of CreateControl is harmless, because
// makeControl returns null as soon as a control is set.
TNelpa_Button::TNelpa_Button() { CreateControl(); }

void TNelpa_Button::CreateControl() {
  if (auto* button = makeControl<TGuiControl>(this, TGuiControlKind::Button))
    SetOnClick(*button, bound(this, &TNelpa_Button::ButtonClick));
}

// The caption lives in the control and has no copy in the element. Without a control a caption
// that was set is lost and reads back empty.
std::string TNelpa_Button::GetCaption() const {
  TGuiControl* c = GetControl();
  return c ? c->GetCaption() : std::string();
}
void TNelpa_Button::SetCaption(const std::string& value) {
  if (TGuiControl* c = GetControl()) c->SetCaption(value);
}

void TNelpa_Button::ButtonClick() {
  // ModalResult 0 means that the button leaves the form's result alone and just posts its script.
  if (FModalResult != 0) {
    // The button may sit inside other containers, so the search climbs from the button to the
    // first control that gives a parent form. If it runs out of parents, c is null and no result
    // is set.
    TGuiControl* c = GetControl();
    while (c && !c->GetParentForm()) c = c->GetParentControl();
    if (c) c->GetParentForm()->SetModalResult(FModalResult);
  }
  // Comes after the modal result, so the form already has its result when the script is posted. It
  // is reached whether or not a form was found.
  PostStoredScript(this, FOnClickScript);
}

// --- TNelpa_Label ---

KUV_IMPLEMENT_CLASS(TNelpa_Label, TControlTool, kUnit) {}

TNelpa_Label::TNelpa_Label() { CreateControl(); }
// A label has no events here, so the result of makeControl is not needed.
void TNelpa_Label::CreateControl() { makeControl<TGuiControl>(this, TGuiControlKind::Label); }
std::string TNelpa_Label::GetCaption() const {
  TGuiControl* c = GetControl();
  return c ? c->GetCaption() : std::string();
}
void TNelpa_Label::SetCaption(const std::string& value) {
  if (TGuiControl* c = GetControl()) c->SetCaption(value);
}
bool TNelpa_Label::GetAutoSize() const {
  TGuiControl* c = GetControl();
  // Without a control the answer is false, the same as for a label whose automatic size is off.
  return c && c->GetAutoSize();
}
void TNelpa_Label::SetAutoSize(bool value) {
  if (TGuiControl* c = GetControl()) c->SetAutoSize(value);
}

// --- TNelpa_Panel ---

KUV_IMPLEMENT_CLASS(TNelpa_Panel, TControlTool, kUnit) {
  using T = TNelpa_Panel;
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
}

TNelpa_Panel::TNelpa_Panel() { CreateControl(); }

void TNelpa_Panel::CreateControl() {
  // Panels are tied through SetOnControlClick, where the button and the check box use SetOnClick.
  if (auto* panel = makeControl<TGuiControl>(this, TGuiControlKind::Panel))
    SetOnControlClick(*panel, bound(this, &TNelpa_Panel::PanelClick));
}

std::string TNelpa_Panel::GetCaption() const {
  TGuiControl* c = GetControl();
  return c ? c->GetCaption() : std::string();
}
void TNelpa_Panel::SetCaption(const std::string& value) {
  if (TGuiControl* c = GetControl()) c->SetCaption(value);
}
int32_t TNelpa_Panel::GetColor() const {
  TGuiControl* c = GetControl();
  // The 0 returned without a control cannot be told from a colour whose number is 0. The other
  // colour getters of these elements do the same.
  return c ? c->GetColor() : 0;
}
// The panel's background is its own colour.
void TNelpa_Panel::SetColor(int32_t value) {
  if (TGuiControl* c = GetControl()) c->SetColor(value);
}
void TNelpa_Panel::PanelClick() { PostStoredScript(this, FOnClickScript); }

// --- TNelpa_ScrollBox ---

KUV_IMPLEMENT_CLASS(TNelpa_ScrollBox, TControlTool, kUnit) {
  using T = TNelpa_ScrollBox;
  b.Boolean<&T::GetAutoScroll, &T::SetAutoScroll>("AutoScroll");
  // Horiz and Vert stand for the visibility of the two scroll bars, not for a scroll position.
  b.Boolean<&T::GetHoriz, &T::SetHoriz>("Horiz");
  b.Boolean<&T::GetVert, &T::SetVert>("Vert");
}

TNelpa_ScrollBox::TNelpa_ScrollBox() { CreateControl(); }
void TNelpa_ScrollBox::CreateControl() {
  // Automatic scrolling is the starting state of a new box; the AutoScroll property can switch it
  // off afterwards.
  if (auto* box = makeControl<TGuiScrollBox>(this)) box->SetAutoScroll(true);
}
TGuiScrollBox* TNelpa_ScrollBox::GetScrollBox() const { return controlAs<TGuiScrollBox>(this); }
int32_t TNelpa_ScrollBox::GetColor() const {
  TGuiControl* c = GetControl();
  return c ? c->GetColor() : 0;
}
void TNelpa_ScrollBox::SetColor(int32_t value) {
  if (TGuiControl* c = GetControl()) c->SetColor(value);
}
bool TNelpa_ScrollBox::GetAutoScroll() const {
  TGuiScrollBox* box = GetScrollBox();
  return box && box->GetAutoScroll();
}
void TNelpa_ScrollBox::SetAutoScroll(bool value) {
  if (TGuiScrollBox* box = GetScrollBox()) box->SetAutoScroll(value);
}
bool TNelpa_ScrollBox::GetHoriz() const {
  TGuiScrollBox* box = GetScrollBox();
  return box && box->GetHorzVisible();
}
void TNelpa_ScrollBox::SetHoriz(bool value) {
  if (TGuiScrollBox* box = GetScrollBox()) box->SetHorzVisible(value);
}
bool TNelpa_ScrollBox::GetVert() const {
  TGuiScrollBox* box = GetScrollBox();
  return box && box->GetVertVisible();
}
void TNelpa_ScrollBox::SetVert(bool value) {
  if (TGuiScrollBox* box = GetScrollBox()) box->SetVertVisible(value);
}
TTool* TNelpa_ScrollBox::AddTool(TTool* tool) {
  // The base class has to add the tool first, because UpdateArea should find the new content in
  // the box. What the base class returns is handed on unchanged.
  TTool* added = TControlTool::AddTool(tool);
  if (TGuiScrollBox* box = GetScrollBox()) box->UpdateArea();
  return added;
}

// --- TNelpa_Splitter ---

KUV_IMPLEMENT_CLASS(TNelpa_Splitter, TControlTool, kUnit) {}

TNelpa_Splitter::TNelpa_Splitter() { CreateControl(); }
// The splitter publishes no properties of its own and posts no script; making the control is all
// this element adds.
void TNelpa_Splitter::CreateControl() { makeControl<TGuiSplitter>(this); }
TGuiSplitter* TNelpa_Splitter::GetSplitter() const { return controlAs<TGuiSplitter>(this); }

// --- TNelpa_ComboBox ---

KUV_IMPLEMENT_CLASS(TNelpa_ComboBox, TControlTool, kUnit) {
  using T = TNelpa_ComboBox;
  // The null setter makes SelectedElement read-only: a script can ask for the chosen element here
  // but cannot choose one through it, as it can with the two list boxes.
  b.Object<TElement, &T::GetSelectedElement, nullptr>("SelectedElement").Stored(false);
  b.Integer<&T::GetDropDownCount, &T::SetDropDownCount>("DropDownCount");
  b.String<&T::GetText, &T::SetText>("Text");
  b.String<&T::GetOnChangeScript, &T::SetOnChangeScript>("OnChangeScript");
  b.String<&T::GetNamePropertiesString, &T::SetNamePropertiesString>("NamePropertiesString");
}

TNelpa_ComboBox::TNelpa_ComboBox() { CreateControl(); }
void TNelpa_ComboBox::CreateControl() {
  if (auto* combo = makeControl<TGuiItemComboBox>(this))
    combo->OnChange = bound(this, &TNelpa_ComboBox::ComboChange);
}
TGuiItemComboBox* TNelpa_ComboBox::GetComboBox() const { return controlAs<TGuiItemComboBox>(this); }

void TNelpa_ComboBox::SetInput(TElement* element) {
  // The base class gets the input first, so the element has its input even when there is no
  // control to fill.
  TControlTool::SetInput(element);
  TGuiItemComboBox* combo = GetComboBox();
  if (!combo) return;
  // Cleared before the new input is looked at, so a null input or an entity without children
  // leaves an empty list and not the old items.
  combo->Clear();
  TEntity* entity = filledFrom(element);
  if (!entity) return;
  const std::vector<std::string> names = SplitCommaText(FNamePropertiesString);
  for (int i = 0; i < entity->GetCount(); ++i) {
    TElement* child = entity->Get(i);
    // Null children are skipped, so an item's index can differ from the child's index in the
    // entity. This is why the handle goes along as item data.
    if (child) combo->AddItem(itemText(child, names), ItemDataOfElement(child));
  }
  // A filled combo box starts on its first item, while the check list box starts with no
  // selection.
  combo->SetItemIndex(0);
}

TElement* TNelpa_ComboBox::GetSelectedElement() const { return selectedOf(GetComboBox()); }
int32_t TNelpa_ComboBox::GetDropDownCount() const {
  TGuiItemComboBox* combo = GetComboBox();
  return combo ? combo->GetDropDownCount() : 0;
}
void TNelpa_ComboBox::SetDropDownCount(int32_t value) {
  if (TGuiItemComboBox* combo = GetComboBox()) combo->SetDropDownCount(value);
}
std::string TNelpa_ComboBox::GetText() const {
  TGuiItemComboBox* combo = GetComboBox();
  return combo ? combo->GetText() : std::string();
}
void TNelpa_ComboBox::SetText(const std::string& value) {
  if (TGuiItemComboBox* combo = GetComboBox()) combo->SetText(value);
}
void TNelpa_ComboBox::ComboChange() { PostStoredScript(this, FOnChangeScript); }

// --- TNelpa_ListBox ---

KUV_IMPLEMENT_CLASS(TNelpa_ListBox, TControlTool, kUnit) {
  using T = TNelpa_ListBox;
  // Unlike in the combo box, SelectedElement can be set: selectElement looks for the item of that
  // element and null clears the selection.
  b.Object<TElement, &T::GetSelectedElement, &T::SetSelectedElement>("SelectedElement")
      .Stored(false);
  b.Object<TOwnerEntity, &T::GetSelectedElements, nullptr>("SelectedElements").Stored(false);
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
  b.Boolean<&T::GetExtendedSelect, &T::SetExtendedSelect>("ExtendedSelect");
  b.Boolean<&T::GetMultiSelect, &T::SetMultiSelect>("MultiSelect");
}

TNelpa_ListBox::TNelpa_ListBox() { CreateControl(); }
void TNelpa_ListBox::CreateControl() {
  if (auto* list = makeControl<TGuiListBox>(this))
    list->OnClick = bound(this, &TNelpa_ListBox::ListClick);
}
TGuiListBox* TNelpa_ListBox::GetListBox() const { return controlAs<TGuiListBox>(this); }
int32_t TNelpa_ListBox::GetColor() const {
  TGuiControl* c = GetControl();
  return c ? c->GetColor() : 0;
}
void TNelpa_ListBox::SetColor(int32_t value) {
  if (TGuiControl* c = GetControl()) c->SetColor(value);
}

// Filled as the combo box is, except that an item's text is the child's name; this element has no
// list of property names to build it from.
void TNelpa_ListBox::SetInput(TElement* element) {
  TControlTool::SetInput(element);
  TGuiListBox* list = GetListBox();
  if (!list) return;
  list->Clear();
  TEntity* entity = filledFrom(element);
  if (!entity) return;
  for (int i = 0; i < entity->GetCount(); ++i) {
    TElement* child = entity->Get(i);
    if (child) list->AddItem(child->GetName(), ItemDataOfElement(child));
  }
  list->SetItemIndex(0);
}

TElement* TNelpa_ListBox::GetSelectedElement() const { return selectedOf(GetListBox()); }
void TNelpa_ListBox::SetSelectedElement(TElement* element) { selectElement(GetListBox(), element); }
TOwnerEntity* TNelpa_ListBox::GetSelectedElements() {
  // The order matters: auxiliary empties the entity and fillSelected appends to it. Reading the
  // property therefore changes the element, since the first read adds a child to it. Without a
  // control the result is an empty entity, not null.
  TOwnerEntity* entity = auxiliary(this, FSelectedElements, "ListBox_Select");
  fillSelected(GetListBox(), entity);
  return entity;
}
bool TNelpa_ListBox::GetExtendedSelect() const {
  TGuiListBox* list = GetListBox();
  return list && list->GetExtendedSelect();
}
void TNelpa_ListBox::SetExtendedSelect(bool value) {
  if (TGuiListBox* list = GetListBox()) list->SetExtendedSelect(value);
}
bool TNelpa_ListBox::GetMultiSelect() const {
  TGuiListBox* list = GetListBox();
  return list && list->GetMultiSelect();
}
void TNelpa_ListBox::SetMultiSelect(bool value) {
  if (TGuiListBox* list = GetListBox()) list->SetMultiSelect(value);
}
void TNelpa_ListBox::ListClick() { PostStoredScript(this, FOnClickScript); }

// --- TNelpa_CheckListBox ---

KUV_IMPLEMENT_CLASS(TNelpa_CheckListBox, TControlTool, kUnit) {
  using T = TNelpa_CheckListBox;
  b.Object<TElement, &T::GetSelectedElement, &T::SetSelectedElement>("SelectedElement")
      .Stored(false);
  b.Object<TOwnerEntity, &T::GetSelectedElements, nullptr>("SelectedElements").Stored(false);
  b.Object<TOwnerEntity, &T::GetCheckedElements, &T::SetCheckedElements>("CheckedElements")
      .Stored(false);
  b.Boolean<&T::GetSelectedIsChecked, &T::SetSelectedIsChecked>("SelectedIsChecked");
  b.String<&T::GetCheckedString, &T::SetCheckedString>("CheckedString");
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
  b.String<&T::GetOnClickCheckScript, &T::SetOnClickCheckScript>("OnClickCheckScript");
  b.Boolean<&T::GetMultiSelect, &T::SetMultiSelect>("MultiSelect");
  // The null getter makes CheckAll write-only: assigning it is a command that sets every check
  // mark, and there is no state to read back.
  b.Boolean<nullptr, &T::SetCheckAll>("CheckAll");
  // SetInput consults this property, the reverse flag and CheckPropertyName while it fills the
  // list, so they have to be set before the input whose items they should check.
  b.Boolean<&T::GetCheckByProperty, &T::SetCheckByProperty>("CheckByProperty");
  b.Boolean<&T::GetCHeckByPropertyReverse, &T::SetCHeckByPropertyReverse>("CHeckByPropertyReverse");
  b.String<&T::GetCheckPropertyName, &T::SetCheckPropertyName>("CheckPropertyName");
  b.String<&T::GetNamePropertiesString, &T::SetNamePropertiesString>("NamePropertiesString");
}

TNelpa_CheckListBox::TNelpa_CheckListBox() { CreateControl(); }
void TNelpa_CheckListBox::CreateControl() {
  if (auto* list = makeControl<TGuiCheckListBox>(this)) {
    // Clicking in the list and changing a check mark are separate events, each with its own
    // script.
    list->OnClick = bound(this, &TNelpa_CheckListBox::ListClick);
    list->OnClickCheck = bound(this, &TNelpa_CheckListBox::ListClickCheck);
  }
}
TGuiCheckListBox* TNelpa_CheckListBox::GetChListBox() const {
  return controlAs<TGuiCheckListBox>(this);
}
int32_t TNelpa_CheckListBox::GetColor() const {
  TGuiControl* c = GetControl();
  return c ? c->GetColor() : 0;
}
void TNelpa_CheckListBox::SetColor(int32_t value) {
  if (TGuiControl* c = GetControl()) c->SetColor(value);
}

void TNelpa_CheckListBox::SetInput(TElement* element) {
  TControlTool::SetInput(element);
  TGuiCheckListBox* list = GetChListBox();
  if (!list) return;
  list->Clear();
  TEntity* entity = filledFrom(element);
  if (!entity) return;
  const std::vector<std::string> names = SplitCommaText(FNamePropertiesString);
  for (int i = 0; i < entity->GetCount(); ++i) {
    TElement* child = entity->Get(i);
    if (!child) continue;
    // The index that AddItem returns is used for the check mark and not i, because skipped null
    // children put the two out of step.
    const int32_t at = list->AddItem(itemText(child, names), ItemDataOfElement(child));
    // The comparison flips the property when the reverse flag is set: a true property checks the
    // item with the flag off and leaves it unchecked with the flag on, and a false property does
    // the opposite.
    if (FCheckByProperty)
      list->SetChecked(at, child->GetPropertyBooleanByName(FCheckPropertyName) !=
                               FCHeckByPropertyReverse);
  }
  // No item is selected after a fill, so SelectedElement is null and SelectedIsChecked is false
  // until one is chosen.
  list->SetItemIndex(-1);
}

TElement* TNelpa_CheckListBox::GetSelectedElement() const { return selectedOf(GetChListBox()); }
void TNelpa_CheckListBox::SetSelectedElement(TElement* element) {
  selectElement(GetChListBox(), element);
}
TOwnerEntity* TNelpa_CheckListBox::GetSelectedElements() {
  TOwnerEntity* entity = auxiliary(this, FSelectedElements, "ListBox_Select");
  fillSelected(GetChListBox(), entity);
  return entity;
}

TOwnerEntity* TNelpa_CheckListBox::GetCheckedElements() {
  // Checked items have an entity apart from the one for selected items, so a script can hold both
  // results at the same time.
  TOwnerEntity* entity = auxiliary(this, FCheckedElements, "ListBox_Check");
  if (TGuiCheckListBox* list = GetChListBox())
    for (int32_t i = 0; i < list->Count(); ++i)
      if (list->GetChecked(i))
        if (TElement* e = ElementOfItemData(list->ItemData(i))) entity->AddElement(e);
  return entity;
}

void TNelpa_CheckListBox::SetCheckedElements(TElement* element) {
  auto* entity = As<TEntity>(element);
  if (!entity) return;
  std::vector<std::string> names;
  // Only the names are taken over, so the entity may hold elements that are not in this list;
  // items are checked where the name agrees. An entity without named children changes nothing,
  // because checkNames ignores an empty list of names.
  for (int i = 0; i < entity->GetCount(); ++i)
    if (TElement* child = entity->Get(i)) names.push_back(child->GetName());
  checkNames(names);
}

bool TNelpa_CheckListBox::GetSelectedIsChecked() const {
  TGuiCheckListBox* list = GetChListBox();
  // The item index is tested first, since without a selection there is no item whose mark could be
  // read.
  if (!list || list->GetItemIndex() < 0) return false;
  return list->GetChecked(list->GetItemIndex());
}
void TNelpa_CheckListBox::SetSelectedIsChecked(bool value) {
  TGuiCheckListBox* list = GetChListBox();
  // Without a selected item the assignment has no effect.
  if (list && list->GetItemIndex() >= 0) list->SetChecked(list->GetItemIndex(), value);
}

std::string TNelpa_CheckListBox::GetCheckedString() {
  // Goes through the same entity as CheckedElements, so reading the string also refills what an
  // earlier read of that property returned.
  TOwnerEntity* checked = GetCheckedElements();
  std::string text;
  for (int i = 0; i < checked->GetCount(); ++i) {
    // Puts the comma before each name but the first, so A and B give "A,B" with none at the end.
    // SetCheckedString takes this form back.
    if (i) text += ',';
    text += checked->Get(i)->GetName();
  }
  return text;
}

void TNelpa_CheckListBox::SetCheckedString(const std::string& value) {
  // Split at "," as a name list does: each part trimmed.
  std::vector<std::string> names;
  // An empty string gives no names, and checkNames then leaves the marks as they are. To clear
  // them, set CheckAll to false.
  if (!value.empty()) {
    std::string rest = value, left, right;
    while (true) {
      // Each pass takes the name before the first comma and keeps the remainder in right. For
      // "Oak, Pine" the first pass finds a comma and yields Oak; the second finds none, adds Pine
      // and ends the loop.
      const bool more = SplitAtChar(rest, U',', left, right);
      names.push_back(left);
      if (!more) break;
      // The remainder becomes the text of the next pass. Swapping avoids a copy and keeps the
      // input of SplitAtChar apart from the strings it writes.
      rest.swap(right);
    }
  }
  checkNames(names);
}

// Sets the mark of every item, so it replaces the earlier choice and does not add to it: with Oak
// checked, the single name Pine leaves Pine checked and Oak unchecked. Nothing changes when there
// are no names or the input has no children.
void TNelpa_CheckListBox::checkNames(const std::vector<std::string>& names) {
  TGuiCheckListBox* list = GetChListBox();
  if (!list || names.empty() || !filledFrom(GetInput())) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    // An item that gives no element can match no name and ends up unchecked.
    TElement* e = ElementOfItemData(list->ItemData(i));
    const std::string name = e ? e->GetName() : std::string();
    const bool named = e && std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                         return LocaleSameText(n, name);
                       });
    list->SetChecked(i, named);
  }
}

bool TNelpa_CheckListBox::GetMultiSelect() const {
  TGuiCheckListBox* list = GetChListBox();
  return list && list->GetMultiSelect();
}
void TNelpa_CheckListBox::SetMultiSelect(bool value) {
  if (TGuiCheckListBox* list = GetChListBox()) list->SetMultiSelect(value);
}
void TNelpa_CheckListBox::SetCheckAll(bool value) {
  // Runs through all the items whatever their selection, and false clears the marks in the same
  // way.
  if (TGuiCheckListBox* list = GetChListBox())
    for (int32_t i = 0; i < list->Count(); ++i) list->SetChecked(i, value);
}
void TNelpa_CheckListBox::ListClick() { PostStoredScript(this, FOnClickScript); }
void TNelpa_CheckListBox::ListClickCheck() { PostStoredScript(this, FOnClickCheckScript); }

// --- TNelpa_Edit ---

KUV_IMPLEMENT_CLASS(TNelpa_Edit, TControlTool, kUnit) {
  using T = TNelpa_Edit;
  b.String<&T::GetText, &T::SetText>("Text");
  b.String<&T::GetOnChangeScript, &T::SetOnChangeScript>("OnChangeScript");
}

TNelpa_Edit::TNelpa_Edit() { CreateControl(); }
void TNelpa_Edit::CreateControl() {
  // Changes of the text are reported through SetOnTextChange and lead to OnChangeScript by way of
  // EditChange.
  if (auto* edit = makeControl<TGuiControl>(this, TGuiControlKind::Edit))
    SetOnTextChange(*edit, bound(this, &TNelpa_Edit::EditChange));
}
std::string TNelpa_Edit::GetText() const {
  TGuiControl* c = GetControl();
  // For an edit control the caption is the text in the field, so Text needs no storage of its own.
  return c ? c->GetCaption() : std::string();
}
void TNelpa_Edit::SetText(const std::string& value) {
  if (TGuiControl* c = GetControl()) c->SetCaption(value);
}
void TNelpa_Edit::EditChange() { PostStoredScript(this, FOnChangeScript); }

// --- TNelpa_CheckBox ---

KUV_IMPLEMENT_CLASS(TNelpa_CheckBox, TControlTool, kUnit) {
  using T = TNelpa_CheckBox;
  b.Boolean<&T::GetChecked, &T::SetChecked>("Checked");
  b.Enumeration<&T::GetAllignment, &T::SetAllignment>("Allignment", &alignmentNames());
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
}

TNelpa_CheckBox::TNelpa_CheckBox() { CreateControl(); }
void TNelpa_CheckBox::CreateControl() {
  // The user's click and SetChecked both end in CheckClick, so OnClickScript is posted from one
  // place.
  if (auto* box = makeControl<TGuiControl>(this, TGuiControlKind::CheckBox))
    SetOnClick(*box, bound(this, &TNelpa_CheckBox::CheckClick));
}
std::string TNelpa_CheckBox::GetCaption() const {
  TGuiControl* c = GetControl();
  return c ? c->GetCaption() : std::string();
}
void TNelpa_CheckBox::SetCaption(const std::string& value) {
  if (TGuiControl* c = GetControl()) c->SetCaption(value);
}
bool TNelpa_CheckBox::GetChecked() const {
  TGuiControl* c = GetControl();
  // The kuv:: prefix is needed because the member of the same name hides the free function;
  // without it the call would not compile.
  return c && kuv::GetChecked(*c);
}
// A change by a script clicks the box as the user's does.
void TNelpa_CheckBox::SetChecked(bool value) {
  TGuiControl* c = GetControl();
  // Assigning the state the box already has posts nothing. A click script that sets Checked to the
  // present value therefore does not set itself off again.
  if (!c || kuv::GetChecked(*c) == value) return;
  // The new state is in place before the script is posted, so the script reads the changed value.
  kuv::SetChecked(*c, value);
  CheckClick();
}
int32_t TNelpa_CheckBox::GetAllignment() const {
  TGuiControl* c = GetControl();
  // Without a control the answer is 1, the position of taRightJustify in alignmentNames.
  return c ? static_cast<int32_t>(GetCaptionSide(*c)) : 1;
}
void TNelpa_CheckBox::SetAllignment(int32_t value) {
  // Any number other than 0 counts as right, so no value outside the enumeration reaches the
  // control.
  if (TGuiControl* c = GetControl())
    SetCaptionSide(*c,
                   value == 0 ? TGuiCaptionSide::taLeftJustify : TGuiCaptionSide::taRightJustify);
}
void TNelpa_CheckBox::CheckClick() { PostStoredScript(this, FOnClickScript); }

// --- TNelpa_RadioButton ---

KUV_IMPLEMENT_CLASS(TNelpa_RadioButton, TControlTool, kUnit) {
  using T = TNelpa_RadioButton;
  // There is no script property here: the radio button reports its state when asked and posts
  // nothing.
  b.Boolean<&T::GetChecked, &T::SetChecked>("Checked");
  b.Enumeration<&T::GetAllignment, &T::SetAllignment>("Allignment", &alignmentNames());
}

TNelpa_RadioButton::TNelpa_RadioButton() { CreateControl(); }
void TNelpa_RadioButton::CreateControl() { makeControl<TGuiRadioButton>(this); }
TGuiRadioButton* TNelpa_RadioButton::GetRadioButton() const {
  return controlAs<TGuiRadioButton>(this);
}
std::string TNelpa_RadioButton::GetCaption() const {
  TGuiControl* c = GetControl();
  return c ? c->GetCaption() : std::string();
}
void TNelpa_RadioButton::SetCaption(const std::string& value) {
  if (TGuiControl* c = GetControl()) c->SetCaption(value);
}
bool TNelpa_RadioButton::GetChecked() const {
  TGuiRadioButton* r = GetRadioButton();
  return r && r->GetChecked();
}
void TNelpa_RadioButton::SetChecked(bool value) {
  // The value goes straight to the control; unlike the check box, setting it posts no script.
  if (TGuiRadioButton* r = GetRadioButton()) r->SetChecked(value);
}
int32_t TNelpa_RadioButton::GetAllignment() const {
  TGuiControl* c = GetControl();
  return c ? static_cast<int32_t>(GetCaptionSide(*c)) : 1;
}
void TNelpa_RadioButton::SetAllignment(int32_t value) {
  if (TGuiControl* c = GetControl())
    SetCaptionSide(*c,
                   value == 0 ? TGuiCaptionSide::taLeftJustify : TGuiCaptionSide::taRightJustify);
}

// --- TNelpa_RadioGroup ---

KUV_IMPLEMENT_CLASS(TNelpa_RadioGroup, TControlTool, kUnit) {
  using T = TNelpa_RadioGroup;
  // NextItem is write-only, and each assignment adds one more choice: assigning A and then B gives
  // the group two buttons.
  b.String<nullptr, &T::SetNextItem>("NextItem");
  b.Integer<&T::GetItemIndex, &T::SetItemIndex>("ItemIndex");
  b.Integer<&T::GetColumns, &T::SetColumns>("Columns");
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
}

TNelpa_RadioGroup::TNelpa_RadioGroup() { CreateControl(); }
void TNelpa_RadioGroup::CreateControl() {
  if (auto* group = makeControl<TGuiRadioGroup>(this))
    group->OnClick = bound(this, &TNelpa_RadioGroup::GroupClick);
}
TGuiRadioGroup* TNelpa_RadioGroup::GetRadioGroup() const { return controlAs<TGuiRadioGroup>(this); }
std::string TNelpa_RadioGroup::GetCaption() const {
  TGuiRadioGroup* g = GetRadioGroup();
  // The group keeps its heading apart from the caption of the control itself, so this pair uses
  // the group's own functions where other elements use GetCaption and SetCaption.
  return g ? g->GetGroupCaption() : std::string();
}
void TNelpa_RadioGroup::SetCaption(const std::string& value) {
  if (TGuiRadioGroup* g = GetRadioGroup()) g->SetGroupCaption(value);
}
void TNelpa_RadioGroup::SetNextItem(const std::string& value) {
  if (TGuiRadioGroup* g = GetRadioGroup()) g->AddItem(value);
}
int32_t TNelpa_RadioGroup::GetItemIndex() const {
  TGuiRadioGroup* g = GetRadioGroup();
  // Returns -1 without a control, so that 0 can mean the first item.
  return g ? g->GetItemIndex() : -1;
}
void TNelpa_RadioGroup::SetItemIndex(int32_t value) {
  if (TGuiRadioGroup* g = GetRadioGroup()) g->SetItemIndex(value);
}
int32_t TNelpa_RadioGroup::GetColumns() const {
  TGuiRadioGroup* g = GetRadioGroup();
  return g ? g->GetColumns() : 0;
}
void TNelpa_RadioGroup::SetColumns(int32_t value) {
  if (TGuiRadioGroup* g = GetRadioGroup()) g->SetColumns(value);
}
void TNelpa_RadioGroup::GroupClick() { PostStoredScript(this, FOnClickScript); }

// --- TNelpa_StringGrid ---

KUV_IMPLEMENT_CLASS(TNelpa_StringGrid, TControlTool, kUnit) {
  using T = TNelpa_StringGrid;
  // ACol and ARow together point at one cell, and AValue reads or writes that cell. A script sets
  // the position first: with ACol 1 and ARow 0, AValue is the second cell of the first row.
  b.Integer<&T::GetARow, &T::SetARow>("ARow");
  b.Integer<&T::GetACol, &T::SetACol>("ACol");
  b.String<&T::GetAValue, &T::SetAValue>("AValue");
}

TNelpa_StringGrid::TNelpa_StringGrid() { CreateControl(); }
// The grid's own choice of cells does not move ACol and ARow: only the
// properties do.
void TNelpa_StringGrid::CreateControl() {
  if (auto* grid = makeControl<TGuiStringGrid>(this)) {
    // A new grid has two columns and two rows, none of them fixed, so all four cells are ordinary
    // ones.
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
  }
}
TGuiStringGrid* TNelpa_StringGrid::GetStringGrid() const { return controlAs<TGuiStringGrid>(this); }
std::string TNelpa_StringGrid::GetAValue() const {
  TGuiStringGrid* g = GetStringGrid();
  return g ? g->GetCell(FACol, FARow) : std::string();
}
void TNelpa_StringGrid::SetAValue(const std::string& value) {
  // Writes at the position as it stands and does not move it on, so filling several cells takes a
  // new ACol or ARow before each value.
  if (TGuiStringGrid* g = GetStringGrid()) g->SetCell(FACol, FARow, value);
}
bool TNelpa_StringGrid::SelectCell(int32_t col, int32_t row) {
  // Moves the position that AValue works on, just as the two properties do; every cell is
  // accepted.
  FACol = col;
  FARow = row;
  return true;
}

// --- TNelpa_Memo ---

KUV_IMPLEMENT_CLASS(TNelpa_Memo, TControlTool, kUnit) {
  using T = TNelpa_Memo;
  // Properties with a null getter serve as commands in this class: assigning ClearIt, NextText,
  // LoadFromFile or SaveToFile carries out the action.
  b.Boolean<nullptr, &T::SetClearIt>("ClearIt").Stored(false);
  b.String<nullptr, &T::SetNextText>("NextText").Stored(false);
  b.String<&T::GetLastText, &T::SetLastText>("LastText").Stored(false);
  b.Enumeration<&T::GetScrollbars, &T::SetScrollbars>("Scrollbars", &scrollBarNames());
  b.Boolean<&T::GetWordWrap, &T::SetWordWrap>("WordWrap");
  b.String<nullptr, &T::SetLoadFromFile>("LoadFromFile").Stored(false);
  b.String<nullptr, &T::SetSaveToFile>("SaveToFile").Stored(false);
}

TNelpa_Memo::TNelpa_Memo() { CreateControl(); }
void TNelpa_Memo::CreateControl() { makeControl<TGuiMemo>(this); }
TGuiMemo* TNelpa_Memo::GetMemo() const { return controlAs<TGuiMemo>(this); }
// The value is ignored, so assigning false clears the memo as well.
void TNelpa_Memo::SetClearIt(bool) {
  if (TGuiMemo* m = GetMemo()) m->Clear();
}
void TNelpa_Memo::SetNextText(const std::string& value) {
  if (TGuiMemo* m = GetMemo()) m->AddLine(value);
}
std::string TNelpa_Memo::GetLastText() const {
  TGuiMemo* m = GetMemo();
  // An empty memo has no last line, and LineCount() - 1 would be -1, hence the test before the
  // line is read.
  return m && m->LineCount() > 0 ? m->Line(m->LineCount() - 1) : std::string();
}
void TNelpa_Memo::SetLastText(const std::string& value) {
  TGuiMemo* m = GetMemo();
  if (!m) return;
  // With no line to replace, the text becomes the first one. Otherwise the last line is
  // overwritten: with the lines A and B, setting C leaves A and C, while NextText would add C as a
  // third.
  if (m->LineCount() == 0)
    m->AddLine(value);
  else
    m->SetLine(m->LineCount() - 1, value);
}
int32_t TNelpa_Memo::GetScrollbars() const {
  TGuiMemo* m = GetMemo();
  return m ? static_cast<int32_t>(m->GetScrollBars()) : 0;
}
void TNelpa_Memo::SetScrollbars(int32_t value) {
  // Numbers outside 0 to 3 are ignored and the bars stay as they are, so the cast gets no number
  // without a name in scrollBarNames.
  if (TGuiMemo* m = GetMemo(); m && value >= 0 && value <= 3)
    m->SetScrollBars(static_cast<TGuiScrollBars>(value));
}
bool TNelpa_Memo::GetWordWrap() const {
  TGuiMemo* m = GetMemo();
  return m && m->GetWordWrap();
}
void TNelpa_Memo::SetWordWrap(bool value) {
  if (TGuiMemo* m = GetMemo()) m->SetWordWrap(value);
}
void TNelpa_Memo::SetLoadFromFile(const std::string& value) {
  TGuiMemo* m = GetMemo();
  // While a load is under way the assignment is passed over, so setting the property as part of a
  // load reads no file and keeps the memo's text. The path goes through ResolvePath first.
  if (m && !IsLoadUnderWay()) m->LoadFromFile(ResolvePath(value));
}
void TNelpa_Memo::SetSaveToFile(const std::string& value) {
  TGuiMemo* m = GetMemo();
  // Passed over during a load for the same reason, which matters more here because saving would
  // write to a file.
  if (m && !IsLoadUnderWay()) m->SaveToFile(ResolvePath(value));
}

// --- TNelpa_Gauge ---

KUV_IMPLEMENT_CLASS(TNelpa_Gauge, TControlTool, kUnit) {
  using T = TNelpa_Gauge;
  // BackColor is the ordinary colour of the control, while ForeColor is a separate one that the
  // gauge class adds.
  b.Integer<&T::GetBackColor, &T::SetBackColor>("BackColor");
  b.Integer<&T::GetForeColor, &T::SetForeColor>("ForeColor");
  b.Integer<&T::GetMaxValue, &T::SetMaxValue>("MaxValue");
  b.Integer<&T::GetMinValue, &T::SetMinValue>("MinValue");
  b.Integer<&T::GetProgress, &T::SetProgress>("Progress");
}

TNelpa_Gauge::TNelpa_Gauge() { CreateControl(); }
void TNelpa_Gauge::CreateControl() { makeControl<TGuiGauge>(this); }
TGuiGauge* TNelpa_Gauge::GetGauge() const { return controlAs<TGuiGauge>(this); }
int32_t TNelpa_Gauge::GetBackColor() const {
  TGuiControl* c = GetControl();
  return c ? c->GetColor() : 0;
}
void TNelpa_Gauge::SetBackColor(int32_t value) {
  if (TGuiControl* c = GetControl()) c->SetColor(value);
}
void TNelpa_Gauge::SetForeColor(int32_t value) {
  // The value is also kept in the element, so it is remembered without a control, unlike the
  // background colour and the range.
  FForeColor = value;
  if (TGuiGauge* g = GetGauge()) g->SetForeColor(value);
}
int32_t TNelpa_Gauge::GetMaxValue() const {
  TGuiGauge* g = GetGauge();
  // Limits and progress are read from the gauge itself and give 0 without one, so a maximum of 0
  // can also mean that there is no control.
  return g ? g->GetMaxValue() : 0;
}
void TNelpa_Gauge::SetMaxValue(int32_t value) {
  if (TGuiGauge* g = GetGauge()) g->SetMaxValue(value);
}
int32_t TNelpa_Gauge::GetMinValue() const {
  TGuiGauge* g = GetGauge();
  return g ? g->GetMinValue() : 0;
}
void TNelpa_Gauge::SetMinValue(int32_t value) {
  if (TGuiGauge* g = GetGauge()) g->SetMinValue(value);
}
int32_t TNelpa_Gauge::GetProgress() const {
  TGuiGauge* g = GetGauge();
  return g ? g->GetProgress() : 0;
}
void TNelpa_Gauge::SetProgress(int32_t value) {
  // The number is passed on as it is; this element does not compare it with MinValue and MaxValue.
  if (TGuiGauge* g = GetGauge()) g->SetProgress(value);
}

void RegisterScriptControlClasses() {
  static bool done = false;
  if (done) return;
  // The flag allows this unit to be registered on its own and again through RegisterShellClasses.
  // A new control element needs its own line below, or the registry will not know its class.
  done = true;
  RegisterElementClass(&TNelpa_Button::StaticClass());
  RegisterElementClass(&TNelpa_Label::StaticClass());
  RegisterElementClass(&TNelpa_Panel::StaticClass());
  RegisterElementClass(&TNelpa_ScrollBox::StaticClass());
  RegisterElementClass(&TNelpa_Splitter::StaticClass());
  RegisterElementClass(&TNelpa_ComboBox::StaticClass());
  RegisterElementClass(&TNelpa_ListBox::StaticClass());
  RegisterElementClass(&TNelpa_CheckListBox::StaticClass());
  RegisterElementClass(&TNelpa_CheckBox::StaticClass());
  RegisterElementClass(&TNelpa_RadioButton::StaticClass());
  RegisterElementClass(&TNelpa_RadioGroup::StaticClass());
  RegisterElementClass(&TNelpa_Edit::StaticClass());
  RegisterElementClass(&TNelpa_StringGrid::StaticClass());
  RegisterElementClass(&TNelpa_Memo::StaticClass());
  RegisterElementClass(&TNelpa_Gauge::StaticClass());
}

} // namespace kuv
