// The model explorer: its tool, its window with the lazily read tree, the list and the menu.
#include "shell/explorer.h"

#include "model/class_registry.h"
#include "model/elements.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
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

void TExplorer::DoIt() {
  TTool::DoIt();
  TElement* input = GetInput();
  if (!input) return;
  TExplorerForm* form = GetForm();
  form->SetShowOwners(FShowOwners);
  form->SetDontShowList(FDontShowList);
  form->SetModel(input);
  if (FModal)
    UI().ShowModal(form->Window());
  else
    form->Window()->SetVisible(true);
}

int32_t TExplorer::GetLeft() { return GetForm()->Window()->GetLeft(); }
int32_t TExplorer::GetTop() { return GetForm()->Window()->GetTop(); }
int32_t TExplorer::GetWidth() { return GetForm()->Window()->GetWidth(); }
int32_t TExplorer::GetHeight() { return GetForm()->Window()->GetHeight(); }
void TExplorer::SetLeft(int32_t value) { GetForm()->Window()->SetLeft(value); }
void TExplorer::SetTop(int32_t value) { GetForm()->Window()->SetTop(value); }
void TExplorer::SetWidth(int32_t value) { GetForm()->Window()->SetWidth(value); }
void TExplorer::SetHeight(int32_t value) { GetForm()->Window()->SetHeight(value); }
std::string TExplorer::GetCaption() { return GetForm()->Window()->GetCaption(); }
void TExplorer::SetCaption(const std::string& value) { GetForm()->Window()->SetCaption(value); }

// --- TExplorerForm --------------------------------------------------------------------------

namespace {

TGuiControl* newControl(TGuiForm* owner, TGuiControl* parent, TGuiControlKind kind,
                        const std::string& name) {
  auto* control = new TGuiControl(kind);
  control->SetOwner(owner);
  control->SetName(name);
  if (parent)
    control->SetParentControl(parent);
  else
    control->SetParentForm(owner);
  return control;
}

// The element's children: an entity's, none for other elements.
int32_t childCount(TElement* element) {
  auto* entity = As<TEntity>(element);
  return entity ? entity->GetCount() : 0;
}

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

  TGuiControl* toolBar = newControl(FWindow, nullptr, TGuiControlKind::ToolBar, "ToolBar");
  toolBar->SetAlign(TGuiAlign::alTop);
  toolBar->SetHeight(28);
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
      {"SpeedButton1", "Obsah pravého okna zobrazí jako ikony",
       [this] { SetViewStyle(TExplorerViewStyle::vsIcon); }},
      {"SpeedButton2", "Obsah pravého okna zobrazí jako seznam",
       [this] { SetViewStyle(TExplorerViewStyle::vsList); }},
      {"SpeedButton3", "Obsah pravého okna zobrazí jako seznam s vlastnostmi",
       [this] { SetViewStyle(TExplorerViewStyle::vsReport); }},
  };
  int32_t left = 2;
  for (const TButton& b : buttons) {
    TGuiControl* button = newControl(FWindow, toolBar, TGuiControlKind::Button, b.name);
    button->SetBounds(left, 2, 24, 24);
    button->SetHint(b.hint);
    button->SetShowHint(true);
    SetOnClick(*button, b.click);
    left += 26;
  }

  FStatusBar = newControl(FWindow, nullptr, TGuiControlKind::StatusBar, "StatusBar");
  FStatusBar->SetAlign(TGuiAlign::alBottom);

  FPopupMenu = new TGuiMenu;
  FPopupMenu->SetOwner(FWindow);
  FPopupMenu->SetName("PopupMenu");
  const int popup = FPopupMenu->AddSubmenu("");
  int n = 0;
  for (const TMenuEntry& entry : menuEntries) {
    if (n++ == 4) FPopupMenu->AddSeparator(popup);
    const int32_t message = entry.message;
    FPopupMenu->AddItem(popup, entry.caption, [this, message] { postToMain(message); });
  }

  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  loadImages();
  FWindow->Realign();
}

TExplorerForm::~TExplorerForm() {
  FWatch.reset();
  FWindow->OnCloseQuery = nullptr;
  delete FWindow;
}

void TExplorerForm::loadImages() {
  TWorld* world = World();
  if (!world) return;
  TStringListElement* images = world->GetSystemRegister()->GetImages();
  for (const std::string& path : images->CreateStringList()) {
    TBitmap bitmap;
    try {
      bitmap.LoadFromFile(ExpandProgramPath(path));
    } catch (...) {
      // An empty image keeps the indexes aligned.
    }
    ++FImageCount;
  }
}

TElement* TExplorerForm::SelectedElement() const {
  return FSelected ? FSelected->Element.Get() : nullptr;
}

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

TExplorerNode* TExplorerForm::addNode(TExplorerNode* parent, TElement* element) {
  auto node = std::make_unique<TExplorerNode>();
  node->Element = element;
  node->Text = element ? element->GetName() : std::string();
  node->Parent = parent;
  TExplorerNode* added = node.get();
  (parent ? parent->Children : FRoots).push_back(std::move(node));
  fillNode(added);
  return added;
}

void TExplorerForm::fillNode(TExplorerNode* node) {
  TElement* element = node->Element.Get();
  if (!element) return;
  if (TRegisterClassModel* model = classModel(element->ClassType())) {
    node->ImageIndex = model->FImageIndex;
    node->SelectedIndex = model->FImageSelectedIndex;
  }
  if (!node->Children.empty()) return; // the first child is there already
  TElement* first = nullptr;
  if (FShowOwners)
    first = ownerCount(element) > 0 ? owner(element, 0) : nullptr;
  else if (childCount(element) > 0)
    first = child(element, 0);
  if (first) addNode(node, first);
}

void TExplorerForm::SetModel(TElement* element) {
  if (!element) return;
  TExplorerNode* root = addNode(nullptr, element);
  Select(root);
}

void TExplorerForm::Expand(TExplorerNode* node) {
  if (!node || node->Expanded) return;
  node->Expanded = true;
  TElement* element = node->Element.Get();
  if (!element) return;
  if (!node->Children.empty()) fillNode(node->Children.front().get());
  if (FShowOwners) {
    if (As<TEnvelopeEntity>(element)) return;
    const int32_t count = element->GetOwnersCount();
    for (int32_t i = 1; i < count; ++i)
      if (TElement* o = element->GetOwnerEntity(i)) addNode(node, o);
  } else if (auto* entity = As<TEntity>(element)) {
    const int32_t count = entity->GetCount();
    node->Children.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 1; i < count; ++i)
      if (TElement* c = entity->Get(i)) addNode(node, c);
  }
}

void TExplorerForm::Collapse(TExplorerNode* node) {
  if (!node) return;
  // The selection goes with a deleted node.
  for (TExplorerNode* n = FSelected; n; n = n->Parent)
    if (n->Parent == node) {
      FSelected = node;
      break;
    }
  node->Children.clear();
  node->Expanded = false;
  fillNode(node);
}

void TExplorerForm::Select(TExplorerNode* node) {
  FSelected = node;
  TElement* element = SelectedElement();
  if (TWatchForm* watch = Watch()) {
    watch->SetActiveElement(element);
    watch->Run();
  }
  if (!element) {
    FStatusBar->SetCaption("");
    return;
  }
  FStatusBar->SetCaption(StatusText());
  if (FDontShowList) return;
  fillList(element);
}

std::string TExplorerForm::StatusText() const {
  TElement* element = SelectedElement();
  if (!element) return {};
  const std::string& cls = element->ClassName();
  return element->GetName() + " (" + cls + ")" + (GetRegisteredClass(cls) ? " R+" : " R-");
}

void TExplorerForm::fillList(TElement* element) {
  const TExplorerViewStyle style = FViewStyle;
  if (style == TExplorerViewStyle::vsReport) FViewStyle = TExplorerViewStyle::vsList;
  FItems.clear();
  if (FShowOwners)
    fillOwners(element);
  else
    fillChildren(element);
  FViewStyle = style;
}

void TExplorerForm::fillOwners(TElement* element) {
  const int32_t count = ownerCount(element);
  for (int32_t i = 0; i < count; ++i) {
    TElement* o = owner(element, i);
    if (!o) continue;
    TExplorerItem item;
    item.Element = o;
    item.Caption = o->GetName();
    if (TRegisterClassModel* model = classModel(o->ClassType()))
      item.ImageIndex = model->FImageIndex;
    item.SubItems = {std::to_string(childCount(o)), std::to_string(ownerCount(o))};
    FItems.push_back(std::move(item));
  }
}

void TExplorerForm::fillChildren(TElement* element) {
  TRegisterClassModel* model = classModel(element->ClassType());
  const TClass* childClass = model ? GetRegisteredClass(model->FSubClass) : nullptr;
  TRegisterClassModel* childModel = childClass ? subClassModel(childClass) : nullptr;
  if (!model || childClass != FColumnsClass) {
    FColumnsClass = childClass;
    ++FColumnRebuilds;
    FPropertyNames.clear();
    FColumns = {"Name"};
    if (childModel) {
      TOwnerEntity* properties = childModel->GetPropertyModels();
      for (int32_t i = 0; i < properties->GetCount(); ++i)
        if (auto* property = As<TPropertyModel>(properties->Get(i))) {
          FColumns.push_back(property->GetAlias());
          FPropertyNames.push_back(property->GetName());
        }
    }
  }
  auto* entity = As<TEntity>(element);
  if (!entity) return;
  const int32_t count = entity->GetCount();
  FItems.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    TElement* c = entity->Get(i);
    if (!c) continue;
    TExplorerItem item;
    item.Element = c;
    item.Caption = c->GetName();
    if (TRegisterClassModel* m = classModel(c->ClassType())) item.ImageIndex = m->FImageIndex;
    item.SubItems.reserve(FPropertyNames.size());
    for (const std::string& name : FPropertyNames)
      item.SubItems.push_back(GetPropStringByName(c, name));
    FItems.push_back(std::move(item));
  }
}

void TExplorerForm::SetDontShowList(bool value) {
  if (value == FDontShowList) return;
  FDontShowList = value;
  if (!value && SelectedElement()) fillList(SelectedElement());
}

void TExplorerForm::SetViewStyle(TExplorerViewStyle value) { FViewStyle = value; }

TGuiControl* TExplorerForm::Button(const std::string& name) const {
  return dynamic_cast<TGuiControl*>(FWindow->FindComponent(name));
}

void TExplorerForm::postToMain(int32_t number) {
  TElement* element = SelectedElement();
  TExplorer* tool = Tool();
  if (!element || !tool) return;
  TWorld* world = World();
  TElement* main = world ? world->GetMainTool() : nullptr;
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

void TExplorerForm::ToggleWatch() {
  if (Watch()) {
    FWatch.reset();
    return;
  }
  FWatch = std::make_unique<TWatchForm>();
  FWatch->SetActiveElement(SelectedElement());
}

bool TExplorerForm::CloseQuery() {
  if (TExplorer* tool = Tool()) tool->PostMsg(tm_QuitTask, tool, nullptr, false);
  FWatch.reset();
  return true;
}

void RegisterExplorerClasses() { RegisterElementClass(&TExplorer::StaticClass()); }

} // namespace kuv
