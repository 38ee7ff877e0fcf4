// The tree view and list view elements over the windowing layer's views.
#include "shell/element_tree_view.h"

#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_tree_controls.h"
#include "shell/script_controls.h"

#include <algorithm>
#include <functional>

namespace kuv {

namespace {

// Implements two script-driven views of the element tree, one as an expandable tree and one as a
// table of an entity's children. Both create their GUI control in the constructor and wire its
// events to methods through weak references; nodes and items carry elements as item data, which is
// turned back into an element when needed. Input flows from SetInput into the control, and user
// actions flow back through the handlers, which record state and then post the stored script.
// Since there may be no GUI, methods check for a missing control. RegisterElementTreeViewClasses
// makes the four classes known by name.
const char* const kViewUnit = "NelpaControlElements";

// Runs the element's handler only while the element lives.
template <class T, class... A> auto viewHandler(T* self, void (T::*handler)(A...)) {
  // The callback keeps this reference and not the raw pointer, so an event that arrives after the
  // element is gone does nothing.
  TElementRef<T> ref(self);
  return [ref, handler](A... args) {
    if (T* element = ref.Get()) (element->*handler)(args...);
  };
}

const std::vector<std::string>& viewStyleNames() {
  // The position of a name is its ViewStyle value, so the order must match TGuiViewStyle, to which
  // SetViewStyle casts the number.
  static const std::vector<std::string> names = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};
  return names;
}

} // namespace

// --- TNelpa_TreeView ---

KUV_IMPLEMENT_CLASS(TNelpa_TreeView, TControlTool, kViewUnit) {
  using T = TNelpa_TreeView;
  b.Boolean<&T::GetShowOwners, &T::SetShowOwners>("ShowOwners");
  b.String<&T::GetStatusText, &T::SetStatusText>("StatusText");
  b.Object<TElement, &T::GetSelectedElement, nullptr>("SelectedElement").Stored(false);
  b.String<&T::GetOnSelectScript, &T::SetOnSelectScript>("OnSelectScript");
  // Check has no getter: writing True works as a command that starts the refresh.
  b.Boolean<nullptr, &T::SetCheck>("Check").Stored(false);
  b.Boolean<&T::GetUpdating, &T::SetUpdating>("Updating");
  b.String<&T::GetStopClassList, &T::SetStopClassList>("StopClassList");
  b.String<&T::GetSelectedPath, nullptr>("SelectedPath").Stored(false);
}

TNelpa_TreeView::TNelpa_TreeView() { CreateControl(); }

TNelpa_TreeView::~TNelpa_TreeView() { FStopClasses.clear(); }

void TNelpa_TreeView::CreateControl() {
  // A second call keeps the existing control, and without a GUI the element lives on with none.
  if (GetControl() || !StartGui()) return;
  auto* tree = new TGuiTreeView;
  SetControl(tree);
  tree->SetHideSelection(false);
  tree->SetRightClickSelect(true);
  tree->OnChange = viewHandler(this, &TNelpa_TreeView::NodeSelected);
  // Opening is never refused; the children are filled in afterwards by NodeExpanded.
  tree->OnExpanding = [](TGuiTreeNode*) { return true; };
  tree->OnExpanded = viewHandler(this, &TNelpa_TreeView::NodeExpanded);
  tree->OnCollapsed = viewHandler(this, &TNelpa_TreeView::NodeCollapsed);
}

TGuiTreeView* TNelpa_TreeView::GetTreeView() const {
  // The unchecked cast relies on the control being the one CreateControl made; nil stays nil.
  return static_cast<TGuiTreeView*>(GetControl());
}

TElement* TNelpa_TreeView::ElementOf(TGuiTreeNode* node) const {
  TGuiTreeView* tree = GetTreeView();
  return tree && node ? ElementOfItemData(tree->NodeData(node)) : nullptr;
}

bool TNelpa_TreeView::isStopClass(const TElement* element) const {
  // Compares the class itself, so a class derived from a listed one is not stopped.
  if (!FUseStopClasses) return false;
  const TClass* cls = element->ClassType();
  return std::find(FStopClasses.begin(), FStopClasses.end(), cls) != FStopClasses.end();
}

// Gives the full list that opening and refreshing a node work from. givePlaceholder makes the same
// choices for the first entry alone, so a change to the rules here must be made there too, or the
// expand mark will disagree with what opening shows.
std::vector<TElement*> TNelpa_TreeView::listed(TElement* element) const {
  std::vector<TElement*> list;
  if (!element) return list;
  if (!FShowOwners) {
    auto* entity = As<TEntity>(element);
    // An element that is no entity, or is of a stop class, lists nothing and so gets no expand
    // mark. Stop classes apply to the downward mode and not to owners.
    if (!entity || isStopClass(element)) return list;
    const int n = entity->GetCount();
    list.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      if (TElement* child = entity->Get(i)) list.push_back(child);
    return list;
  }
  if (auto* envelope = As<TEnvelopeEntity>(element)) {
    if (TEntity* owner = envelope->Owner()) list.push_back(owner);
    return list;
  }
  const int n = element->GetOwnersCount();
  for (int i = 0; i < n; ++i)
    if (TEntity* owner = element->GetOwnerEntity(i)) list.push_back(owner);
  return list;
}

TGuiTreeNode* TNelpa_TreeView::addNode(TGuiTreeNode* parent, TElement* element) {
  TGuiTreeView* tree = GetTreeView();
  return tree->AddChild(parent, {element->GetName(), ItemDataOfElement(element), -1});
}

// One child node for the first element the node lists.
void TNelpa_TreeView::givePlaceholder(TGuiTreeNode* node) {
  // A node whose element is gone gets no placeholder and can't be opened.
  TElement* element = ElementOf(node);
  if (!element) return;
  TElement* first = nullptr;
  if (!FShowOwners) {
    auto* entity = As<TEntity>(element);
    if (entity && !isStopClass(element) && entity->GetCount() > 0) first = entity->Get(0);
  } else if (auto* envelope = As<TEnvelopeEntity>(element)) {
    first = envelope->Owner();
  } else if (element->GetOwnersCount() > 0) {
    first = element->GetOwnerEntity(0);
  }
  if (first) addNode(node, first);
}

void TNelpa_TreeView::SetInput(TElement* element) {
  TControlTool::SetInput(element);
  TGuiTreeView* tree = GetTreeView();
  if (!tree) return;
  if (!element) {
    tree->Clear();
    return;
  }
  // The placeholder goes in before the selection is reported, so the root already has its expand
  // mark when the select script is posted. NodeSelected is called directly and does not depend on
  // the control selecting the root.
  TGuiTreeNode* root = addNode(nullptr, element);
  givePlaceholder(root);
  NodeSelected(root);
}

void TNelpa_TreeView::NodeSelected(TGuiTreeNode* node) {
  TElement* element = ElementOf(node);
  if (!element) {
    // A node without an element clears the selection even while Updating is set, and posts no
    // script.
    FSelectedElement = nullptr;
    return;
  }
  // While Updating is set, selection events leave the status text and the selected element alone
  // and post nothing.
  if (FUpdating) return;
  // "R+" means that the registry gives exactly this class for the class name; "R-" means that it
  // gives another or none. An element "Road" of class TRoad shows as "Road (TRoad) R+".
  const bool registered = GetRegisteredClass(element->ClassName()) == element->ClassType();
  FStatusText =
      element->GetName() + " (" + element->ClassName() + ")" + (registered ? " R+" : " R-");
  // Status and selection are stored before the script is posted, so the script can read both.
  FSelectedElement = element;
  PostStoredScript(this, FOnSelectScript);
}

// Turns the placeholder into the full child list. With three listed elements and one placeholder,
// the existing node stands for the first, two nodes are added, and those at index 1 and 2 get
// placeholders of their own.
void TNelpa_TreeView::NodeExpanded(TGuiTreeNode* node) {
  TGuiTreeView* tree = GetTreeView();
  TElement* element = ElementOf(node);
  if (!tree || !element) return;
  const std::vector<TElement*> list = listed(element);
  if (list.empty()) return;
  tree->BeginUpdate();
  size_t from = 0;
  if (TGuiTreeNode* first = tree->Child(node, 0)) {
    // The reused node was added without children, so it gets its own placeholder now, unless it
    // already has one.
    if (tree->ChildCount(first) == 0) givePlaceholder(first);
    from = 1;
  }
  std::vector<TGuiTreeNodeInit> inits;
  // The list is not empty here, so subtracting 1 can't wrap below zero.
  inits.reserve(list.size() - from);
  for (size_t i = from; i < list.size(); ++i)
    inits.push_back({list[i]->GetName(), ItemDataOfElement(list[i]), -1});
  // Remembers where the new nodes start, so the loop below leaves the reused first node alone.
  const int32_t before = tree->ChildCount(node);
  tree->AddChildren(node, inits);
  for (int32_t i = before; i < tree->ChildCount(node); ++i) givePlaceholder(tree->Child(node, i));
  tree->EndUpdate();
}

void TNelpa_TreeView::NodeCollapsed(TGuiTreeNode* node) {
  TGuiTreeView* tree = GetTreeView();
  if (!tree) return;
  // Dropping the children means that the next opening lists the elements afresh, and that closed
  // branches cost one node at most.
  tree->DeleteChildren(node);
  givePlaceholder(node);
}

// The refresh rule, node by node from the root down; the nodes still to do
// wait in a list, so the depth of the tree costs no stack.
void TNelpa_TreeView::refresh(TGuiTreeNode* root) {
  TGuiTreeView* tree = GetTreeView();
  std::vector<TGuiTreeNode*> pending{root};
  while (!pending.empty()) {
    TGuiTreeNode* node = pending.back();
    pending.pop_back();
    TElement* element = ElementOf(node);
    // A closed node has just its placeholder renewed, because opening it will read the current
    // list anyway.
    if (!tree->IsExpanded(node)) {
      tree->DeleteChildren(node);
      givePlaceholder(node);
      continue;
    }
    const std::vector<TElement*> list = listed(element);
    // Also the case of a node whose element is gone: listed answers an empty list for nil.
    if (list.empty()) {
      tree->DeleteChildren(node);
      continue;
    }
    // Makes child i carry list entry i by deleting nodes until the wanted one is reached. With
    // nodes A, B, C and the list A, C, node A is kept, B is deleted and C moves up to index 1.
    // With nodes A, B and the list B, A, node A is deleted and added again behind B as a closed
    // node, so an element that moved back loses its opened branch.
    for (size_t i = 0; i < list.size(); ++i) {
      TElement* wanted = list[i];
      const auto at = static_cast<int32_t>(i);
      bool found = false;
      while (tree->ChildCount(node) > at) {
        TGuiTreeNode* child = tree->Child(node, at);
        if (ElementOf(child) == wanted) {
          // A kept node is checked later in its turn; a node added below needs no check, as it is
          // fresh.
          pending.push_back(child);
          found = true;
          break;
        }
        // Cleared before the deletion, so a handler called during it no longer reaches the old
        // element through this node.
        tree->SetNodeData(child, 0);
        tree->DeleteNode(child);
      }
      if (!found) givePlaceholder(addNode(node, wanted));
    }
    // What remains beyond the end of the list belongs to elements no longer listed; it is removed
    // from the back.
    while (tree->ChildCount(node) > static_cast<int32_t>(list.size()))
      tree->DeleteNode(tree->Child(node, tree->ChildCount(node) - 1));
  }
}

void TNelpa_TreeView::SetCheck(bool value) {
  TGuiTreeView* tree = GetTreeView();
  if (!value || !tree || tree->RootCount() == 0) return;
  tree->BeginUpdate();
  refresh(tree->Root(0));
  tree->EndUpdate();
  TElement* selected = ElementOf(tree->GetSelected());
  // Deleting nodes may have moved the selection, or the remembered element may be gone; the script
  // is posted when the selected node's element now differs. The status text is not rebuilt here.
  if (tree->GetSelected() && selected != FSelectedElement.Get()) {
    FSelectedElement = selected;
    PostStoredScript(this, FOnSelectScript);
  }
}

void TNelpa_TreeView::SetStopClassList(const std::string& value) {
  FStopClassList = value;
  // The text is resolved into classes once, here, so a class registered later under a listed name
  // is not picked up until the list is set again. An empty list turns the stop test off.
  const std::vector<std::string> names = SplitCommaText(value);
  FStopClasses.clear();
  for (const std::string& name : names) FStopClasses.push_back(GetRegisteredClass(name));
  FUseStopClasses = !names.empty();
}

std::string TNelpa_TreeView::GetSelectedPath() const {
  TGuiTreeView* tree = GetTreeView();
  TGuiTreeNode* node = tree ? tree->GetSelected() : nullptr;
  if (!node) return {};
  std::string path = tree->NodeText(node);
  // Walks up to the root and puts each parent in front: for C under B under A the path grows from
  // "C" to "B.C" to "A.B.C".
  for (node = tree->Parent(node); node; node = tree->Parent(node))
    path = tree->NodeText(node) + "." + path;
  return path;
}

// --- TNelpa_ListColumn, TNelpa_ListColumns ---

KUV_IMPLEMENT_CLASS(TNelpa_ListColumn, TOwnerElement, kViewUnit) {
  using T = TNelpa_ListColumn;
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
  b.Integer<&T::GetPropertyType, &T::SetPropertyType>("PropertyType");
  b.Integer<&T::GetWidth, &T::SetWidth>("Width");
}

KUV_IMPLEMENT_CLASS(TNelpa_ListColumns, TOwnerEntity, kViewUnit) {
  using T = TNelpa_ListColumns;
  // Writing NextColumnName appends a column, and LastColumn then gives it back so that a script
  // can set its property name and width.
  b.String<nullptr, &T::SetNextColumnName>("NextColumnName").Stored(false);
  b.Object<TNelpa_ListColumn, &T::GetLastColumn, nullptr>("LastColumn").Stored(false);
}

void TNelpa_ListColumns::SetNextColumnName(const std::string& value) {
  auto* column = new TNelpa_ListColumn;
  column->SetName(value);
  AddElement(column);
}

TNelpa_ListColumn* TNelpa_ListColumns::GetLastColumn() {
  return GetCount() > 0 ? Column(GetCount() - 1) : nullptr;
}

TNelpa_ListColumn* TNelpa_ListColumns::Column(int index) {
  // Nil for an index out of range, which covers the -1 that ColumnClick uses for the automatic
  // column, and for a child that is no column.
  return index >= 0 && index < GetCount() ? As<TNelpa_ListColumn>(Get(index)) : nullptr;
}

// --- TNelpa_ListView ---

KUV_IMPLEMENT_CLASS(TNelpa_ListView, TControlTool, kViewUnit) {
  using T = TNelpa_ListView;
  b.Object<TElement, &T::GetSelectedElement, &T::SetSelectedElement>("SelectedElement")
      .Stored(false);
  b.Object<TElement, &T::GetChangedElement, nullptr>("ChangedElement");
  b.String<&T::GetOnSelectScript, &T::SetOnSelectScript>("OnSelectScript");
  b.String<&T::GetOnClickScript, &T::SetOnClickScript>("OnClickScript");
  b.String<&T::GetOnColumnClickScript, &T::SetOnColumnClickScript>("OnColumnClickScript");
  b.String<&T::GetOnChangeScript, &T::SetOnChangeScript>("OnChangeScript");
  b.Enumeration<&T::GetViewStyle, &T::SetViewStyle>("ViewStyle", &viewStyleNames());
  b.Boolean<&T::GetCheckBoxes, &T::SetCheckBoxes>("CheckBoxes");
  b.Boolean<&T::GetColumnAutoSize, &T::SetColumnAutoSize>("ColumnAutoSize");
  b.Boolean<nullptr, &T::SetCheckAll>("CheckAll");
  b.Boolean<&T::GetCheckByProperty, &T::SetCheckByProperty>("CheckByProperty");
  b.Boolean<&T::GetCHeckByPropertyReverse, &T::SetCHeckByPropertyReverse>("CHeckByPropertyReverse");
  b.String<&T::GetCheckPropertyName, &T::SetCheckPropertyName>("CheckPropertyName");
  b.Boolean<&T::GetCHangedIsChecked, nullptr>("CHangedIsChecked");
  b.Object<TNelpa_ListColumns, &T::GetColumns, nullptr>("Columns");
  b.Boolean<&T::GetReadOnly, &T::SetReadOnly>("ReadOnly");
  b.Boolean<&T::GetNoAutoNameColumn, &T::SetNoAutoNameColumn>("NoAutoNameColumn");
  b.Boolean<&T::GetAutoSort, &T::SetAutoSort>("AutoSort");
  b.Integer<&T::GetSortByIndex, &T::SetSortByIndex>("SortByIndex");
  b.String<&T::GetSortBy, &T::SetSortBy>("SortBy");
  b.Boolean<&T::GetSortOrder, &T::SetSortOrder>("SortOrder");
  b.Object<TNelpa_ListColumn, &T::GetActualColumn, &T::SetActualColumn>("ActualColumn");
}

TNelpa_ListView::TNelpa_ListView() { CreateControl(); }

void TNelpa_ListView::CreateControl() {
  if (GetControl() || !StartGui()) return;
  auto* view = new TGuiListView;
  SetControl(view);
  view->SetHideSelection(false);
  view->OnSelectItem = viewHandler(this, &TNelpa_ListView::ItemSelected);
  view->OnClick = viewHandler(this, &TNelpa_ListView::ListClick);
  view->OnChange = viewHandler(this, &TNelpa_ListView::ItemChange);
  TElementRef<TNelpa_ListView> ref(this);
  // Written out instead of using viewHandler because this event needs an answer: when the element
  // is gone, the change is allowed.
  view->OnChanging = [ref](int32_t index, TGuiItemChange change) {
    TNelpa_ListView* self = ref.Get();
    return self ? self->ItemChanging(index, change) : true;
  };
  view->OnColumnClick = viewHandler(this, &TNelpa_ListView::ColumnClick);
}

TGuiListView* TNelpa_ListView::GetListView() const {
  return static_cast<TGuiListView*>(GetControl());
}

TNelpa_ListColumns* TNelpa_ListView::GetColumns() {
  // Looks in the kept reference first, then for a child of that name, and creates one last, so
  // existing definitions are found and not doubled.
  if (TNelpa_ListColumns* columns = FColumns.Get()) return columns;
  auto* columns = As<TNelpa_ListColumns>(FindElementName("COLUMNS"));
  if (!columns) {
    columns = new TNelpa_ListColumns;
    columns->SetName("COLUMNS");
    AddElement(columns);
  }
  FColumns = columns;
  return columns;
}

void TNelpa_ListView::SetInput(TElement* element) {
  TGuiListView* view = GetListView();
  // Clearing the list can raise change events; the flag makes ItemChanging and ItemChange ignore
  // them.
  FIgnoreChanges = true;
  TControlTool::SetInput(element);
  if (view) {
    view->ClearItems();
    view->ClearColumns();
  }
  FIgnoreChanges = false;
  // Reset before the early return, so ColumnClick does not count an automatic column that is no
  // longer shown.
  FAutoNameColumn = false;
  auto* entity = As<TEntity>(element);
  if (!view || !entity) return;
  TNelpa_ListColumns* columns = GetColumns();
  std::vector<TNelpa_ListColumn*> defs;
  for (int i = 0; i < columns->GetCount(); ++i)
    if (TNelpa_ListColumn* c = columns->Column(i)) defs.push_back(c);
  // Without definitions the automatic column is used even if NoAutoNameColumn is set. That
  // guarantees at least one column, and that defs.front() below exists whenever the automatic one
  // is missing.
  FAutoNameColumn = defs.empty() || !FNoAutoNameColumn;
  view->BeginUpdate();
  if (FAutoNameColumn) view->AddColumn("Name", kColumnFitHeader);
  for (TNelpa_ListColumn* c : defs)
    view->AddColumn(c->GetName(), c->GetWidth() == 0 ? kColumnFitContents : c->GetWidth());
  // Muted again while filling, so check marks set from the property don't count as changes by the
  // user.
  FIgnoreChanges = true;
  const bool checks = view->GetCheckBoxes() && FCheckByProperty;
  // Without the automatic column the first definition supplies the item's caption, so sub-items
  // start at the second. For the definitions Price and Size the row is name, Price, Size with it,
  // and Price, Size without it.
  const size_t firstSub = FAutoNameColumn ? 0 : 1;
  for (int i = 0; i < entity->GetCount(); ++i) {
    TElement* child = entity->Get(i);
    if (!child) continue;
    const std::string caption =
        FAutoNameColumn ? child->GetName()
                        : child->GetPropertyStringByName(defs.front()->GetPropertyName());
    const int32_t item = view->AddItem(caption, ItemDataOfElement(child));
    if (checks)
      view->SetItemChecked(item, child->GetPropertyBooleanByName(FCheckPropertyName) !=
                                     FCHeckByPropertyReverse);
    for (size_t d = firstSub; d < defs.size(); ++d) {
      // A definition without a property still adds an empty sub-item, which keeps the later values
      // under their own headers.
      const std::string& property = defs[d]->GetPropertyName();
      view->AddSubItem(item,
                       property.empty() ? std::string() : child->GetPropertyStringByName(property));
    }
  }
  FIgnoreChanges = false;
  view->EndUpdate();
}

TElement* TNelpa_ListView::GetSelectedElement() const {
  TGuiListView* view = GetListView();
  const int32_t index = view ? view->GetSelectedIndex() : -1;
  return index < 0 ? nullptr : ElementOfItemData(view->ItemData(index));
}

void TNelpa_ListView::SetSelectedElement(TElement* element) {
  TGuiListView* view = GetListView();
  if (!view || !element) return;
  const int32_t index = view->IndexOfData(ItemDataOfElement(element));
  // Index -1 means that no item carries the element; the present selection then stays.
  if (index >= 0) view->SetSelectedIndex(index);
}

void TNelpa_ListView::SetOnColumnClickScript(const std::string& value) {
  FOnColumnClickScript.Set(value);
  if (TGuiListView* view = GetListView()) view->SetColumnClick(!value.empty());
}

int32_t TNelpa_ListView::GetViewStyle() const {
  TGuiListView* view = GetListView();
  return view ? static_cast<int32_t>(view->GetViewStyle()) : 2;
}
void TNelpa_ListView::SetViewStyle(int32_t value) {
  // Numbers outside 0 to 3 are ignored, so the cast can't make an undefined style.
  if (TGuiListView* view = GetListView(); view && value >= 0 && value <= 3)
    view->SetViewStyle(static_cast<TGuiViewStyle>(value));
}
bool TNelpa_ListView::GetCheckBoxes() const {
  TGuiListView* view = GetListView();
  return view && view->GetCheckBoxes();
}
void TNelpa_ListView::SetCheckBoxes(bool value) {
  if (TGuiListView* view = GetListView()) view->SetCheckBoxes(value);
}
bool TNelpa_ListView::GetColumnAutoSize() const {
  TGuiListView* view = GetListView();
  // Column 0 answers for the whole list, since the setter writes the same value to the columns it
  // finds.
  return view && view->ColumnCount() > 0 && view->GetColumnAutoSize(0);
}
void TNelpa_ListView::SetColumnAutoSize(bool value) {
  // Reaches the columns that exist now; SetInput removes them and builds new ones, so the value
  // has to be set after the filling.
  if (TGuiListView* view = GetListView())
    for (int32_t i = 0; i < view->ColumnCount(); ++i) view->SetColumnAutoSize(i, value);
}
void TNelpa_ListView::SetCheckAll(bool value) {
  // Not muted by FIgnoreChanges, so changes that the view reports from here can post
  // OnChangeScript.
  if (TGuiListView* view = GetListView())
    for (int32_t i = 0; i < view->ItemCount(); ++i) view->SetItemChecked(i, value);
}
bool TNelpa_ListView::GetCHangedIsChecked() const {
  TGuiListView* view = GetListView();
  // Reads the check mark as it is now, not the value that ItemChanging saved. False also when the
  // element is gone or no longer listed.
  TElement* changed = FChangedItem.Get();
  if (!view || !changed) return false;
  const int32_t index = view->IndexOfData(ItemDataOfElement(changed));
  return index >= 0 && view->GetItemChecked(index);
}
bool TNelpa_ListView::GetReadOnly() const {
  TGuiListView* view = GetListView();
  return view && view->GetReadOnly();
}
void TNelpa_ListView::SetReadOnly(bool value) {
  if (TGuiListView* view = GetListView()) view->SetReadOnly(value);
}

void TNelpa_ListView::ItemSelected(int32_t, bool selected) {
  // Losing the selection posts nothing. Messages are processed just when a script was posted, so
  // it can run before the handler returns.
  if (selected && PostStoredScript(this, FOnSelectScript)) ProcessMessages();
}

void TNelpa_ListView::ListClick() { PostStoredScript(this, FOnClickScript); }

bool TNelpa_ListView::ItemChanging(int32_t index, TGuiItemChange change) {
  TGuiListView* view = GetListView();
  if (FIgnoreChanges || change != TGuiItemChange::ctState || !view) return true;
  // First half of a pair: saves the element and its check mark before the change, for ItemChange
  // to compare with afterwards. It never blocks a change.
  FChangedItem = ElementOfItemData(view->ItemData(index));
  FChangedItemCHecked = view->GetItemChecked(index);
  return true;
}

void TNelpa_ListView::ItemChange(int32_t index, TGuiItemChange change) {
  TGuiListView* view = GetListView();
  if (FIgnoreChanges || change != TGuiItemChange::ctState || !view) return;
  TElement* element = ElementOfItemData(view->ItemData(index));
  // The saved mark is valid for the element that ItemChanging saw, so another element or a freed
  // one is passed over.
  if (!element || element != FChangedItem.Get()) return;
  // A state change that leaves the check mark as it was, such as a mere selection, posts no
  // script.
  if (view->GetItemChecked(index) != FChangedItemCHecked) PostStoredScript(this, FOnChangeScript);
}

void TNelpa_ListView::ColumnClick(int32_t column) {
  if (!FAutoSort) return;
  // Turns the view's column into an index of the definitions. With the automatic column, view
  // column 2 is definition 1 and column 0 becomes -1, which leaves ActualColumn nil.
  const int32_t index = column - (FAutoNameColumn ? 1 : 0);
  FActualColumn = index < 0 ? nullptr : GetColumns()->Column(index);
  // The order flips on each handled click, also when another column is clicked. The list itself is
  // not sorted here: the script reads ActualColumn, SortOrder and SortByIndex, which is why they
  // are set before it is posted.
  FSortOrder = !FSortOrder;
  FSortByIndex = index;
  if (PostStoredScript(this, FOnColumnClickScript)) ProcessMessages();
}

void RegisterElementTreeViewClasses() {
  static bool done = false;
  // Repeated calls return here, so the classes are registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpa_TreeView::StaticClass());
  RegisterElementClass(&TNelpa_ListColumn::StaticClass());
  RegisterElementClass(&TNelpa_ListColumns::StaticClass());
  RegisterElementClass(&TNelpa_ListView::StaticClass());
}

} // namespace kuv
