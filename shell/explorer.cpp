// The model explorer: its tool, its window with the lazily read tree, the list and the menu.
#include "shell/explorer.h"

#include "drawing/view_window.h"
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "platform/ui_service.h"
#include "shell/watch_form.h"

#include <algorithm>

namespace kuv {

// --- TExplorer ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExplorer, TTool, "F_Explorer") {
  using T = TExplorer;
  b.Boolean<&T::GetModal, &T::SetModal>("Modal");
  b.Boolean<&T::GetShowOwners, &T::SetShowOwners>("ShowOwners");
  b.Boolean<&T::GetDontShowList, &T::SetDontShowList>("DontShowList");
  // The five window properties have no field in the tool. Their accessors work on
  // PlacementWindow(), so touching one builds the form if there is none yet, which the three flags
  // above do not.
  b.Integer<&T::GetLeft, &T::SetLeft>("Left").Stored(false);
  b.Integer<&T::GetTop, &T::SetTop>("Top").Stored(false);
  b.Integer<&T::GetWidth, &T::SetWidth>("Width").Stored(false);
  b.Integer<&T::GetHeight, &T::SetHeight>("Height").Stored(false);
  b.String<&T::GetCaption, &T::SetCaption>("Caption").Stored(false);
}

TExplorer::~TExplorer() {
  delete FForm;
  FForm = nullptr;
}

TExplorerForm* TExplorer::GetForm() {
  if (!FForm) FForm = new TExplorerForm(this);
  return FForm;
}

// Without Input this returns before GetForm(), so no window is built for nothing. A later run
// reuses the same form and adds one more root to its tree.
void TExplorer::DoIt() {
  TTool::DoIt();
  TElement* input = GetInput();
  if (!input) return;
  TExplorerForm* form = GetForm();
  // Both flags must be in place before SetModel: filling the root picks children or owners by
  // ShowOwners, and selecting it fills the list only while DontShowList is off. Nodes from an
  // earlier run are not reread when ShowOwners changes.
  form->SetShowOwners(FShowOwners);
  form->SetDontShowList(FDontShowList);
  form->SetModel(input);
  if (FModal)
    UI().ShowModal(form->Window());
  else
    form->Window()->SetVisible(true);
}

TGuiForm* TExplorer::PlacementWindow() { return GetForm()->Window(); }

// --- TExplorerForm --------------------------------------------------------------------------

namespace {

// The element's children: an entity's, none for other elements.
int32_t childCount(TElement* element) {
  auto* entity = As<TEntity>(element);
  return entity ? entity->GetCount() : 0;
}

// The cast is unchecked, so the element must be an entity and the index below childCount().
// Callers test childCount() first, which gives 0 for anything that is not an entity.
TElement* child(TElement* element, int32_t index) {
  return static_cast<TEntity*>(element)->Get(index);
}

// The element's owners; an envelope entity has its one Owner.
int32_t ownerCount(TElement* element) {
  if (auto* envelope = As<TEnvelopeEntity>(element)) return envelope->Owner() ? 1 : 0;
  return element->GetOwnersCount();
}

TElement* owner(TElement* element, int32_t index) {
  if (auto* envelope = As<TEnvelopeEntity>(element))
    return index == 0 ? envelope->Owner() : nullptr;
  return element->GetOwnerEntity(index);
}

struct TMenuEntry {
  const char* caption;
  int32_t message;
};
// Order matters here: the form's constructor puts the separator before index 4, the "PEX" entry,
// so an entry inserted above it shifts what the line divides.
constexpr TMenuEntry menuEntries[] = {
    {"Zobraz", tm_AddView},
    {"Vlastnosti", tm_EditElement},
    {"Prohlížej model odtud", tm_Explore},
    {"Prohlížej &vlastníky", tm_ExploreOwners},
    {"PEX", tm_PEX},
    {"Load", 27},
    {"Save", 26},
};

} // namespace

TExplorerForm::TExplorerForm(TExplorer* tool) : FTool(tool) {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("ExplorerForm");
  FWindow->SetCaption("Prohlížeč modelu");
  FWindow->SetBounds(0, 0, 600, 420);

  // The image list is filled before the tree and the list view receive it.
  FImageList = new TGuiImageList;
  FImageList->SetOwner(FWindow);
  FImageList->SetName("ImageList");
  loadImages();

  TGuiControl* toolBar = PlaceControl(new TGuiControl(TGuiControlKind::ToolBar), FWindow, nullptr,
                                      "ToolBar", 0, 0, 600, 28);
  toolBar->SetAlign(TGuiAlign::alTop);
  struct TButton {
    const char* name;
    const char* hint;
    std::function<void()> click;
  };
  const TButton buttons[] = {
      {"BitBtn1", "Zapne / Vypne zobrazení druhého okna (toho s detaily)",
       [this] { SetDontShowList(!FDontShowList); }},
      {"b_W", "Zobrazí separátní okénko pro sledování vlastností vybraného elementu",
       [this] { ToggleWatch(); }},
  };
  // The five buttons share this running offset. Each is 24 wide and the step is 26, so they start
  // at 2, 28, 54, 80 and 106.
  int32_t left = 2;
  for (const TButton& b : buttons) {
    TGuiControl* button = PlaceControl(new TGuiControl(TGuiControlKind::Button), FWindow, toolBar,
                                       b.name, left, 2, 24, 24);
    button->SetHint(b.hint);
    button->SetShowHint(true);
    SetOnClick(*button, b.click);
    left += 26;
  }
  const struct {
    const char* name;
    const char* hint;
    TExplorerViewStyle style;
  } styles[] = {
      {"SpeedButton1", "Obsah pravého okna zobrazí jako ikony", TExplorerViewStyle::vsIcon},
      {"SpeedButton2", "Obsah pravého okna zobrazí jako seznam", TExplorerViewStyle::vsList},
      {"SpeedButton3", "Obsah pravého okna zobrazí jako seznam s vlastnostmi",
       TExplorerViewStyle::vsReport},
  };
  for (const auto& st : styles) {
    auto* button = new TGuiSpeedButton;
    button->SetOwner(FWindow);
    button->SetName(st.name);
    button->SetParentControl(toolBar);
    button->SetBounds(left, 2, 24, 24);
    button->SetHint(st.hint);
    button->SetShowHint(true);
    button->SetGroupIndex(1);
    // The handler keeps its own copy of the style, because st refers to an array that is gone once
    // the constructor returns.
    const TExplorerViewStyle style = st.style;
    button->OnClick = [this, style] { SetViewStyle(style); };
    left += 26;
  }
  // The pressed button matches the initial value of FViewStyle, vsIcon. The static cast relies on
  // the loop above having made a TGuiSpeedButton under this name.
  static_cast<TGuiSpeedButton*>(Control("SpeedButton1"))->SetDown(true);

  FStatusBar = PlaceControl(new TGuiControl(TGuiControlKind::StatusBar), FWindow, nullptr,
                            "StatusBar", 0, 0, 600, 20);
  FStatusBar->SetAlign(TGuiAlign::alBottom);

  FTreeView = new TGuiTreeView;
  FTreeView->SetOwner(FWindow);
  FTreeView->SetName("TreeView");
  FTreeView->SetParentForm(FWindow);
  FTreeView->SetWidth(220);
  FTreeView->SetAlign(TGuiAlign::alLeft);
  FTreeView->SetImages(FImageList);
  FTreeView->SetRightClickSelect(true);
  FTreeView->SetDragSource(true);
  // The dragged text is made when the drag starts. A node whose element has been freed gives an
  // empty text.
  FTreeView->OnStartDrag = [this](TGuiTreeNode* node) {
    TElement* element = ElementOf(node);
    return element ? ElementLinkText(element) : std::string();
  };
  // Drags are accepted over the tree; a drop there does nothing.
  SetGuiDropTarget(*FTreeView, TGuiDropTarget{[](const std::string&) { return true; },
                                              [](const std::string&, int32_t, int32_t) {}});
  FTreeView->OnExpanded = [this](TGuiTreeNode* node) { expanded(node); };
  FTreeView->OnCollapsed = [this](TGuiTreeNode* node) { collapsed(node); };
  FTreeView->OnChange = [this](TGuiTreeNode* node) { selected(node); };

  auto* splitter = new TGuiSplitter;
  splitter->SetOwner(FWindow);
  splitter->SetName("Splitter");
  splitter->SetParentForm(FWindow);
  splitter->SetWidth(4);
  splitter->SetAlign(TGuiAlign::alLeft);
  FSplitter = splitter;

  FListView = new TGuiListView;
  FListView->SetOwner(FWindow);
  FListView->SetName("ListView");
  FListView->SetParentForm(FWindow);
  FListView->SetAlign(TGuiAlign::alClient);
  FListView->SetMultiSelect(true);
  FListView->SetReadOnly(true);
  FListView->SetSmallImages(FImageList);
  FListView->SetLargeImages(FImageList);
  // These starting columns fit the rows of fillOwners, which adds two sub-items per owner.
  // fillChildren replaces them with the property columns of the child class.
  for (const char* caption : {"Name", "Count", "Owners"}) FListView->AddColumn(caption, 80);

  FPopupMenu = new TGuiMenu;
  FPopupMenu->SetOwner(FWindow);
  FPopupMenu->SetName("PopupMenu");
  // One submenu without a caption holds the entries, and both the tree and the list pop it up by
  // this index.
  const int popup = FPopupMenu->AddSubmenu("");
  int n = 0;
  for (const TMenuEntry& entry : menuEntries) {
    // The counter is compared before it grows, so four entries go in first and the separator comes
    // just before the fifth.
    if (n++ == 4) FPopupMenu->AddSeparator(popup);
    const int32_t message = entry.message;
    FPopupMenu->AddItem(popup, entry.caption, [this, message] { postToMain(message); });
  }
  FTreeView->SetPopupMenu(FPopupMenu, popup);
  FListView->SetPopupMenu(FPopupMenu, popup);

  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  FWindow->Realign();
}

// The handlers capture this form, so they are cleared before the window goes. Otherwise a tree
// that reports changes while it is being torn down would call into a half-destroyed form.
TExplorerForm::~TExplorerForm() {
  FWatch.reset();
  FWindow->OnCloseQuery = nullptr;
  FTreeView->OnChange = nullptr;
  FTreeView->OnExpanded = nullptr;
  FTreeView->OnCollapsed = nullptr;
  delete FWindow;
}

void TExplorerForm::loadImages() {
  TWorld* world = World();
  if (!world) return;
  TStringListElement* images = world->GetSystemRegister()->GetImages();
  // Class models refer to images by position in this list. If the third path cannot be loaded, an
  // empty bitmap takes index 2 and the fourth path still gets index 3.
  for (const std::string& path : images->CreateStringList())
    if (FImageList->AddFromFile(ExpandProgramPath(path)) < 0) {
      // An empty image keeps the indexes aligned.
      TBitmap empty;
      empty.SetSize(FImageList->GetWidth(), FImageList->GetHeight());
      FImageList->Add(empty);
    }
}

TElement* TExplorerForm::ElementOf(TGuiTreeNode* node) const {
  return node ? TElement::FromHandle(FTreeView->NodeData(node)) : nullptr;
}

TElement* TExplorerForm::SelectedElement() const { return ElementOf(FTreeView->GetSelected()); }

// Remembers one lookup, which pays off when neighbouring elements share a class. An empty
// reference counts as a miss, so a class without a model is looked up again on each call, and a
// model added later is found.
TRegisterClassModel* TExplorerForm::classModel(const TClass* cls) {
  if (cls != FLastClass || !FClassModel) {
    FLastClass = cls;
    TWorld* world = World();
    FClassModel = world && cls
                      ? As<TRegisterClassModel>(
                            world->GetSystemRegister()->GetClassModels()->GetItemForClass(cls))
                      : nullptr;
  }
  return FClassModel.Get();
}

// Same lookup with a slot of its own. fillChildren needs the model of the shown element's class
// and that of the child class together, and this keeps the second from pushing out the first.
TRegisterClassModel* TExplorerForm::subClassModel(const TClass* cls) {
  if (cls != FLastSubClass || !FSubClassModel) {
    FLastSubClass = cls;
    TWorld* world = World();
    FSubClassModel = world && cls
                         ? As<TRegisterClassModel>(
                               world->GetSystemRegister()->GetClassModels()->GetItemForClass(cls))
                         : nullptr;
  }
  return FSubClassModel.Get();
}

// Gives -1 when there is no element or no class model.
int32_t TExplorerForm::imageOf(TElement* element) {
  TRegisterClassModel* model = element ? classModel(element->ClassType()) : nullptr;
  return model ? model->FImageIndex : -1;
}

namespace {

TGuiTreeNodeInit nodeInit(TElement* element, int32_t image) {
  return TGuiTreeNodeInit{element->GetName(), element->Handle(), image};
}

} // namespace

// The node's image and its one child that makes it expandable.
void TExplorerForm::fillNode(TGuiTreeNode* node) {
  TElement* element = ElementOf(node);
  if (!element) return;
  FTreeView->SetNodeImage(node, imageOf(element));
  // Makes the call repeatable: a node that already has children only has its image refreshed and
  // never gets a second copy of its first child.
  if (FTreeView->ChildCount(node) > 0) return; // the first child is there already
  TElement* first = nullptr;
  if (FShowOwners)
    first = ownerCount(element) > 0 ? owner(element, 0) : nullptr;
  else if (childCount(element) > 0)
    first = child(element, 0);
  if (first) FTreeView->AddChild(node, nodeInit(first, imageOf(first)));
}

TGuiTreeNode* TExplorerForm::addRoot(TElement* element) {
  TGuiTreeNode* root = FTreeView->AddRoot(nodeInit(element, imageOf(element)));
  fillNode(root);
  return root;
}

void TExplorerForm::SetModel(TElement* element) {
  if (!element) return;
  TGuiTreeNode* root = addRoot(element);
  // The counter shows whether Select() reached selected(). If it was 3 before and is still 3
  // after, the tree kept quiet and the call is made here, so the status line and list are filled
  // once either way.
  const int selections = FSelections;
  FTreeView->Select(root);
  if (FSelections == selections) selected(root); // the tree did not report it
}

// Reads one level. For an entity with children A, B and C the node holds A beforehand; A gets its
// own first child, B and C are appended, and then they get theirs. With two or more children
// present the level counts as read and only A is looked after.
void TExplorerForm::expanded(TGuiTreeNode* node) {
  TElement* element = ElementOf(node);
  if (!element) return;
  FTreeView->BeginUpdate();
  const int32_t known = FTreeView->ChildCount(node);
  if (known > 0) fillNode(FTreeView->Child(node, 0));
  // Only a node read up to its first child is read further.
  if (known == 1) {
    std::vector<TGuiTreeNodeInit> inits;
    std::vector<TElement*> added;
    auto take = [&](TElement* e) {
      if (!e) return;
      inits.push_back(nodeInit(e, imageOf(e)));
      added.push_back(e);
    };
    if (FShowOwners) {
      // An envelope entity has at most one owner, and that one is already the node's first child.
      if (!As<TEnvelopeEntity>(element))
        for (int32_t i = 1, n = element->GetOwnersCount(); i < n; ++i)
          take(element->GetOwnerEntity(i));
    } else if (auto* entity = As<TEntity>(element)) {
      // The loop below starts at 1 because child 0 is in the tree already. With a single child it
      // adds nothing, so expanding such a node again makes no duplicate.
      const int32_t n = entity->GetCount();
      inits.reserve(static_cast<size_t>(std::max(n, 0)));
      added.reserve(static_cast<size_t>(std::max(n, 0)));
      for (int32_t i = 1; i < n; ++i) take(entity->Get(i));
    }
    FTreeView->AddChildren(node, inits);
    // Each new node gets the child that makes it expandable.
    for (size_t k = 0; k < added.size(); ++k) {
      // Null elements were skipped in both vectors alike, so added[k] belongs to the node at
      // position k + 1, after the child that was there before. If B is null, C is added[0] and
      // sits at position 1.
      TElement* e = added[k];
      TElement* first = nullptr;
      if (FShowOwners)
        first = ownerCount(e) > 0 ? owner(e, 0) : nullptr;
      else if (childCount(e) > 0)
        first = child(e, 0);
      if (first)
        FTreeView->AddChild(FTreeView->Child(node, static_cast<int32_t>(k) + 1),
                            nodeInit(first, imageOf(first)));
    }
  }
  FTreeView->EndUpdate();
}

// The children must go first, since fillNode adds nothing to a node that still has some. The one
// child it puts back keeps the node expandable.
void TExplorerForm::collapsed(TGuiTreeNode* node) {
  FTreeView->DeleteChildren(node);
  fillNode(node);
}

void TExplorerForm::selected(TGuiTreeNode* node) {
  // SetModel compares this counter to learn whether the tree reported the selection.
  ++FSelections;
  TElement* element = ElementOf(node);
  if (TWatchForm* watch = Watch()) {
    // The watch window is told even when the element is null, so it does not stay on the previous
    // one. The list, in contrast, keeps its old rows in that case.
    watch->SetActiveElement(element);
    watch->Run();
  }
  FStatusBar->SetCaption(StatusText());
  if (!element || FDontShowList) return;
  fillList(element);
}

// An element A of class TEntity reads "A (TEntity) R+" when the registry knows that class name,
// and ends in "R-" when it does not.
std::string TExplorerForm::StatusText() const {
  TElement* element = SelectedElement();
  if (!element) return {};
  const std::string& cls = element->ClassName();
  return element->GetName() + " (" + cls + ")" + (GetRegisteredClass(cls) ? " R+" : " R-");
}

void TExplorerForm::fillList(TElement* element) {
  FListView->BeginUpdate();
  const bool report = FListView->GetViewStyle() == TGuiViewStyle::vsReport;
  // Report view is left while rows and columns change and restored afterwards. The list's own
  // style is asked and set, so FViewStyle stays as the user chose it.
  if (report) FListView->SetViewStyle(TGuiViewStyle::vsList);
  FListView->ClearItems();
  if (FShowOwners)
    fillOwners(element);
  else
    fillChildren(element);
  if (report) FListView->SetViewStyle(TGuiViewStyle::vsReport);
  FListView->EndUpdate();
}

void TExplorerForm::fillOwners(TElement* element) {
  const int32_t count = ownerCount(element);
  for (int32_t i = 0; i < count; ++i) {
    TElement* o = owner(element, i);
    if (!o) continue;
    const int32_t item = FListView->AddItem(o->GetName(), o->Handle());
    FListView->SetItemImage(item, imageOf(o));
    FListView->AddSubItem(item, std::to_string(childCount(o)));
    FListView->AddSubItem(item, std::to_string(ownerCount(o)));
  }
}

// Columns come from the class model, not from the children: the element's model names a sub-class,
// and that class's model lists the properties to show. Children of other classes are still listed
// under the same columns.
void TExplorerForm::fillChildren(TElement* element) {
  TRegisterClassModel* model = classModel(element->ClassType());
  const TClass* childClass = model ? GetRegisteredClass(model->FSubClass) : nullptr;
  TRegisterClassModel* childModel = childClass ? subClassModel(childClass) : nullptr;
  // Columns are kept while the child class stays the same, which saves a rebuild when moving
  // between similar elements. Without a model they are rebuilt each time, leaving just "Name".
  if (!model || childClass != FColumnsClass) {
    FColumnsClass = childClass;
    ++FColumnRebuilds;
    FPropertyNames.clear();
    FListView->ClearColumns();
    FListView->AddColumn("Name", kColumnFitHeader);
    if (childModel) {
      TOwnerEntity* properties = childModel->GetPropertyModels();
      for (int32_t i = 0; i < properties->GetCount(); ++i)
        if (auto* property = As<TPropertyModel>(properties->Get(i))) {
          // The heading shows the alias, while values are read by name. Both are added in step, so
          // the sub-items written below land under their own headings.
          FListView->AddColumn(property->GetAlias(), kColumnFitHeader);
          FPropertyNames.push_back(property->GetName());
        }
    }
  }
  auto* entity = As<TEntity>(element);
  if (!entity) return;
  const int32_t count = entity->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    TElement* c = entity->Get(i);
    if (!c) continue;
    const int32_t item = FListView->AddItem(c->GetName(), c->Handle());
    if (const int32_t image = imageOf(c); image >= 0) FListView->SetItemImage(item, image);
    for (const std::string& name : FPropertyNames)
      FListView->AddSubItem(item, GetPropStringByName(c, name));
  }
}

void TExplorerForm::SetDontShowList(bool value) {
  if (value == FDontShowList) return;
  FDontShowList = value;
  if (value) {
    FListView->SetVisible(false);
    FSplitter->SetVisible(false);
    FTreeView->SetAlign(TGuiAlign::alClient);
  } else {
    FTreeView->SetAlign(TGuiAlign::alLeft);
    // The tree filled the window while the list was hidden, so the list's width is taken off
    // again. A tree 600 wide and a list of 376 give 224; the result never drops below 50.
    FTreeView->SetWidth(std::max(50, FTreeView->GetWidth() - FListView->GetWidth()));
    FSplitter->SetVisible(true);
    FListView->SetVisible(true);
    // Selections made while the list was hidden did not fill it, so it is refilled now.
    if (TElement* element = SelectedElement()) fillList(element);
  }
  FWindow->Realign();
}

void TExplorerForm::SetViewStyle(TExplorerViewStyle value) {
  FViewStyle = value;
  FListView->SetViewStyle(value == TExplorerViewStyle::vsIcon   ? TGuiViewStyle::vsIcon
                          : value == TExplorerViewStyle::vsList ? TGuiViewStyle::vsList
                                                                : TGuiViewStyle::vsReport);
}

TGuiControl* TExplorerForm::Control(const std::string& name) const {
  return dynamic_cast<TGuiControl*>(FWindow->FindComponent(name));
}

void TExplorerForm::postToMain(int32_t number) {
  TElement* element = SelectedElement();
  TExplorer* tool = Tool();
  if (!element || !tool) return;
  TWorld* world = World();
  TElement* main = world ? world->GetMainTool() : nullptr;
  // The message is posted with the selected element as its argument; the work is left to the main
  // tool.
  tool->PostMsg(number, main, element, false);
}

bool TExplorerForm::PickMenu(const std::string& caption) {
  TGuiAction* item = FPopupMenu->FindItem(caption);
  return item && item->Execute();
}

TWatchForm* TExplorerForm::Watch() {
  // A watch window the user closed is let go here, outside its own event.
  if (FWatch && FWatch->Closed()) FWatch.reset();
  return FWatch.get();
}

// Watch() first drops a window the user has closed, so one click then opens a new one instead of
// only discarding the old.
void TExplorerForm::ToggleWatch() {
  if (Watch()) {
    FWatch.reset();
    return;
  }
  FWatch = std::make_unique<TWatchForm>();
  FWatch->SetActiveElement(SelectedElement());
}

// The quit is posted rather than carried out here, so the form is not destroyed inside its own
// window's close event.
bool TExplorerForm::CloseQuery() {
  if (TExplorer* tool = Tool()) tool->PostMsg(tm_QuitTask, tool, nullptr, false);
  FWatch.reset();
  return true;
}

void RegisterExplorerClasses() { RegisterElementClass(&TExplorer::StaticClass()); }

} // namespace kuv
