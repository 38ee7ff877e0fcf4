// The standard view window's form: its controls and menus, and every user action turned into a
// message to the window tool; the scale dialog; the printer set-up.
#include "drawing/framework_printer.h"
#include "drawing/input_events.h"
#include "drawing/print_dialog.h"
#include "drawing/view_window.h"
#include "geometry/rect_entity.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_printing.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/locale_text.h"
#include "platform/printing.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace kuv {

namespace {

// Builds the window of the standard view window and turns what the user does in it into messages
// for the tool held in FTool, without acting on the drawing itself. Menu items, keys and the mouse
// all end in a post to that tool; commands that need a new picture first ask the running pass to
// break and let that message be handled. Handling messages can make the tool release the form, so
// these paths run under a TEventScope, which puts off the deletion until the outermost event
// returns. Element links travel as text with a handle and are resolved again at the drop. A small
// modal scale dialog is built here too.
constexpr uint16_t vkEscape = 27;
constexpr uint16_t vkF5 = 116;
constexpr uint16_t vkF6 = 117;

// The form becomes the owner, so the control goes when the form is deleted, and the name is what
// FindComponent later looks up. The parent is left to the caller; a control needs one to be placed
// in the window.
TGuiControl* newControl(TGuiForm* owner, TGuiControlKind kind, const std::string& name) {
  auto* control = new TGuiControl(kind);
  control->SetOwner(owner);
  control->SetName(name);
  return control;
}

// All labels share one row: top 6 and height 14 leave 6 points below in the 26-point Panel1. Only
// left and width vary, so a new label must fit between its neighbours; l_x, for example, ends at
// 22 + 100 = 122 and Label2 starts at 130.
TGuiControl* newLabel(TGuiForm* owner, TGuiControl* parent, const std::string& name,
                      const std::string& caption, int32_t left, int32_t width) {
  TGuiControl* label = newControl(owner, TGuiControlKind::Label, name);
  label->SetParentControl(parent);
  label->SetBounds(left, 6, width, 14);
  label->SetCaption(caption);
  return label;
}

} // namespace

// Counts the form's own events, so that a form asked to go while one of
// them runs goes when it returns.
struct TStandardImageForm::TEventScope {
  explicit TEventScope(TStandardImageForm* f) : form(f) { ++form->FEventDepth; }
  ~TEventScope() {
    // Scopes nest: a menu click that calls breakThen() counts to 2, and only the outer scope
    // brings the count back to 0 and deletes. The form may be gone after this, so nothing may
    // touch it once the outermost scope has ended.
    if (--form->FEventDepth == 0 && form->FReleased) delete form;
  }
  TEventScope(const TEventScope&) = delete;
  TEventScope& operator=(const TEventScope&) = delete;
  TStandardImageForm* form;
};

// Builds the menus before the bar that shows them, and the controls before the handlers that use
// them; showing the window comes last. The tool is kept as a reference only and is not owned.
TStandardImageForm::TStandardImageForm(TDeviceTool* tool) : FTool(tool) {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("StandardImageForm");
  FWindow->SetCaption("Zobrazovač");
  FWindow->SetBounds(0, 0, 392, 308);

  buildMenus();
  auto* bar = new TMenuBar;
  bar->SetOwner(FWindow);
  bar->SetName("MenuBar");
  bar->SetParentForm(FWindow);
  bar->SetAlign(TGuiAlign::alTop);
  bar->SetMenu(FMainMenu);

  FToolBar = newControl(FWindow, TGuiControlKind::Panel, "ToolBar");
  FToolBar->SetParentForm(FWindow);
  FToolBar->SetWidth(34);
  FToolBar->SetAlign(TGuiAlign::alRight);
  // The bar starts hidden, and its two buttons with it; btn_Link is also hidden by itself, so
  // showing the bar alone does not reveal it.
  FToolBar->SetVisible(false);
  Fb_QuickView = newControl(FWindow, TGuiControlKind::Button, "b_QuickView");
  Fb_QuickView->SetParentControl(FToolBar);
  Fb_QuickView->SetBounds(2, 2, 30, 30);
  Fb_QuickView->SetHint("Rychlé, informativní zobrazení");
  Fb_QuickView->SetShowHint(true);
  SetOnClick(*Fb_QuickView, [this] {
    TEventScope scope(this);
    post(tm_QuickView);
  });
  TGuiControl* link = newControl(FWindow, TGuiControlKind::Button, "btn_Link");
  link->SetParentControl(FToolBar);
  link->SetBounds(2, 36, 30, 25);
  link->SetCaption("Link");
  link->SetVisible(false);

  TGuiControl* panel1 = newControl(FWindow, TGuiControlKind::Panel, "Panel1");
  panel1->SetParentForm(FWindow);
  panel1->SetHeight(26);
  panel1->SetAlign(TGuiAlign::alBottom);
  newLabel(FWindow, panel1, "Label1", "x:", 8, 12);
  newLabel(FWindow, panel1, "l_x", "", 22, 100);
  newLabel(FWindow, panel1, "Label2", "y:", 130, 12);
  newLabel(FWindow, panel1, "l_y", "", 144, 100);
  newLabel(FWindow, panel1, "Label3", "M 1 :", 256, 34);
  newLabel(FWindow, panel1, "l_M", "", 292, 90);

  TGuiControl* panel2 = newControl(FWindow, TGuiControlKind::Panel, "Panel2");
  panel2->SetParentForm(FWindow);
  // Takes the space that the menu bar, ToolBar and Panel1 leave, and the image fills it. The
  // image's size is therefore the drawing area that Resized() compares.
  panel2->SetAlign(TGuiAlign::alClient);
  FImage = new TGuiImage;
  FImage->SetOwner(FWindow);
  FImage->SetName("Image");
  FImage->SetParentControl(panel2);
  FImage->SetAlign(TGuiAlign::alClient);
  // The image reports points in its own coordinates, so they go to Mouse() unchanged. Wheel turns
  // come through the form's handler below and need converting first.
  FImage->OnMouse = [this](int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
    Mouse(msg, button, shift, x, y);
  };

  FWindow->OnKeyDown = [this](uint16_t key, uint32_t shift) { KeyDown(key, shift); };
  FWindow->OnMouse = [this](int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
    if (msg == tm_MouseWheelUp || msg == tm_MouseWheelDown)
      Wheel(msg == tm_MouseWheelUp, shift, x, y);
    else
      Mouse(msg, button, shift, x, y);
  };
  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  FWindow->OnResize = [this] { Resized(); };
  FWindow->OnStartSizeMove = [this] { StartSizeMove(); };
  FWindow->OnEndSizeMove = [this] { EndSizeMove(); };
  FWindow->OnDeactivate = [this] { Deactivated(); };
  // The form and btn_Link take element links dropped from a tree.
  const TGuiDropTarget links{
      [](const std::string& text) { return ElementOfLinkText(text) != nullptr; },
      [this](const std::string& text, int32_t, int32_t) { LinkDropped(ElementOfLinkText(text)); }};
  // The first function only decides whether a text is acceptable; the second looks the element up
  // again, since it may have gone in between. LinkDropped() therefore has to accept nil.
  SetGuiDropTarget(*FWindow, links);
  SetGuiDropTarget(*link, links);
  FWindow->Realign();
  IsPossibleToClose = false;
  FIsActive = true;
  // Resized() returns at once while the window is hidden, so layout changes made before this line
  // post no tm_Resize.
  FWindow->SetVisible(true);
}

TStandardImageForm::~TStandardImageForm() {
  // The handlers capture this object, so they are cleared before the window is deleted; otherwise
  // an event raised during its destruction would call into a form that is half gone. A handler
  // added in the constructor needs a line here as well.
  FWindow->OnDeactivate = nullptr;
  FWindow->OnResize = nullptr;
  FWindow->OnCloseQuery = nullptr;
  FWindow->OnEndSizeMove = nullptr;
  FWindow->OnStartSizeMove = nullptr;
  FWindow->OnMouse = nullptr;
  FWindow->OnKeyDown = nullptr;
  FImage->OnMouse = nullptr;
  delete FWindow;
}

void TStandardImageForm::Release() {
  // Cleared first, so that whatever still runs in a pending event finds no tool and posts nothing.
  FTool = nullptr;
  if (FEventDepth > 0) {
    FReleased = true;
    // The window disappears at once, though the object lives on until the last TEventScope ends
    // and deletes it.
    if (FWindow) FWindow->SetVisible(false);
    return;
  }
  // The form must have been created with new, and the caller must not use it after Release().
  delete this;
}

// Every main menu item is made here, so each click runs inside a TEventScope and may handle
// messages that release the form. The name set at the end is what Item() and Click() search for.
TGuiAction* TStandardImageForm::addItem(int submenu, const std::string& name,
                                        const std::string& caption, std::function<void()> onClick) {
  TGuiAction* item = FMainMenu->AddItem(submenu, caption, [this, onClick] {
    TEventScope scope(this);
    onClick();
  });
  item->SetName(name);
  return item;
}

void TStandardImageForm::buildMenus() {
  FMainMenu = new TGuiMenu;
  FMainMenu->SetOwner(FWindow);
  FMainMenu->SetName("MainMenu");
  const int file = FMainMenu->AddSubmenu("&Soubor");
  // FMenus pairs the component name with the submenu index, as Menu() needs it; a submenu left out
  // here cannot be found or hidden by name.
  FMenus.emplace_back("Soubor1", file);
  addItem(file, "Otevt1", "&Otevřít", [this] { post(tm_Open); });
  addItem(file, "Uloitpodnzvem1", "&Uložit pod názvem", [this] { post(tm_SaveAs); });

  const int print = FMainMenu->AddSubmenu("&Tisk");
  FMenus.emplace_back("Print", print);
  addItem(print, "Tiskni", "&Tiskni", [this] { post(tm_Print); });
  addItem(print, "Nastaveni", "&Nastavení", [this] {
    if (!ExecutePrinterDialog(true)) return;
    // The tool is fetched only after the dialog has closed, since it may have let the form go
    // meanwhile. The form knows it as a TDeviceTool, so the property is set by name.
    if (TDeviceTool* tool = Tool()) tool->SetPropertyBooleanByName("PrinterChanged", true);
  });
  addItem(print, "Tile", "Tisknout jako bitmapu", [this] {
    // The check mark itself holds the setting; a click flips it and posts nothing.
    if (TGuiAction* tile = Item("Tile")) tile->SetChecked(!tile->GetChecked());
  });

  const int view = FMainMenu->AddSubmenu("&Zobrazení");
  FMenus.emplace_back("View", view);
  addItem(view, "Prezobraz", "&Přezobraz", [this] { breakThen(tm_Review); });
  addItem(view, "Mtko1", "&Měřítko", [this] { breakThen(tm_NewScale); });
  addItem(view, "Vevevezu1", "&Vše ve výřezu", [this] { breakThen(tm_ShowAll); });
  // Zooming goes through the same key message as a real F5 or F6 press, so the tool has one place
  // to handle both.
  addItem(view, "Zvten1", "Zvětšení      F5", [this] { postKey(vkF5); });
  addItem(view, "ZmenenF61", "Zmenšení    F6", [this] { postKey(vkF6); });
  addItem(view, "Struktura1", "&Struktura", [this] {
    // Sends the tool itself as the element to explore, while Model1Item below sends the tool's
    // input. Both pass nil where post() passes the tool.
    if (TDeviceTool* tool = Tool()) tool->PostMsg(tm_Explore, nullptr, tool, false);
  });
  addItem(view, "ObjektyzExploreru", "Objekty z Exploreru", [this] {
    if (TGuiAction* item = Item("ObjektyzExploreru")) item->SetChecked(true);
  });

  FToolsMenu = FMainMenu->AddSubmenu("&Nástroje");
  FMenus.emplace_back("Tools", FToolsMenu);
  const int model = FMainMenu->AddSubmenu("&Model");
  FMenus.emplace_back("Model1", model);
  addItem(model, "Model1Item", "&Model", [this] {
    if (TDeviceTool* tool = Tool()) tool->PostMsg(tm_Explore, nullptr, tool->GetInput(), false);
  });
  const int cancel = FMainMenu->AddSubmenu("&Storno");
  FMenus.emplace_back("Storno2", cancel);
  addItem(cancel, "Storno2Item", "&Storno", [this] { postKey(vkEscape); });

  FPopupMenu1 = new TGuiMenu;
  FPopupMenu1->SetOwner(FWindow);
  FPopupMenu1->SetName("PopupMenu1");
  // The popup's only submenu, with no caption, has index 0, which PopupAt() relies on.
  const int popup = FPopupMenu1->AddSubmenu("");
  auto popupItem = [&](const std::string& name, const std::string& caption, int32_t number) {
    TGuiAction* item = FPopupMenu1->AddItem(popup, caption, [this, number] {
      TEventScope scope(this);
      breakThen(number);
    });
    item->SetName(name);
  };
  popupItem("Pezobraz1", "Přezobraz", tm_Review);
  popupItem("meritko", "Měřítko", tm_NewScale);
  popupItem("All", "Vše ve výřezu", tm_ShowAll);

  FPopupMenu2 = new TGuiMenu;
  FPopupMenu2->SetOwner(FWindow);
  FPopupMenu2->SetName("PopupMenu2");
  const int dock = FPopupMenu2->AddSubmenu("");
  for (const char* caption : {"Nahoře", "Dole", "Vlevo", "Vpravo", "Plovoucí", "Nastavení"})
    FPopupMenu2->AddItem(dock, caption, nullptr);
  FPopupMenu2->AddSeparator(dock);
  FPopupMenu2->AddItem(dock, "Storno", nullptr);
}

TGuiControl* TStandardImageForm::Label(const std::string& name) const {
  // The cast gives nil both for an unknown name and for a component that is not a control. It
  // finds any control of the form by name, not only labels.
  return dynamic_cast<TGuiControl*>(FWindow->FindComponent(name));
}

int TStandardImageForm::Menu(const std::string& name) const {
  for (const auto& [menuName, index] : FMenus)
    if (AsciiSameText(menuName, name)) return index;
  return -1;
}

// Searches the main menu first and then PopupMenu1, so the main menu wins if both have an item of
// that name. PopupMenu2 is not searched, and entries without an action are skipped.
TGuiAction* TStandardImageForm::Item(const std::string& name) const {
  for (TGuiMenu* menu : {FMainMenu, FPopupMenu1})
    for (int s = 0; s < menu->GetCount(); ++s)
      for (const TGuiMenu::TItem& item : menu->Items(s))
        if (item.Action && AsciiSameText(item.Action->GetName(), name)) return item.Action;
  return nullptr;
}

void TStandardImageForm::SetMenuVisible(const std::string& name, bool visible) {
  // Top-level menus take precedence over items of the same name; an unknown name changes nothing.
  if (const int index = Menu(name); index >= 0)
    SetGuiSubmenuVisible(*FMainMenu, index, visible);
  else if (TGuiAction* item = Item(name))
    item->SetVisible(visible);
}

bool TStandardImageForm::GetMenuVisible(const std::string& name) const {
  if (const int index = Menu(name); index >= 0) return GetGuiSubmenuVisible(*FMainMenu, index);
  TGuiAction* item = Item(name);
  // An unknown name counts as not visible.
  return item && item->GetVisible();
}

void TStandardImageForm::AddToolItem(const std::string& name, const std::string& caption,
                                     std::function<void()> onClick) {
  addItem(FToolsMenu, name, caption, std::move(onClick));
}

void TStandardImageForm::FreeToolItem(const std::string& name) {
  for (const TGuiMenu::TItem& item : FMainMenu->Items(FToolsMenu))
    if (item.Action && AsciiSameText(item.Action->GetName(), name)) {
      FMainMenu->FreeItem(item.Action);
      // Leaves at once, because freeing the item changes the list being walked. Only the first
      // item of that name goes.
      return;
    }
}

std::vector<std::pair<std::string, std::string>> TStandardImageForm::ToolItems() const {
  std::vector<std::pair<std::string, std::string>> items;
  for (const TGuiMenu::TItem& item : FMainMenu->Items(FToolsMenu))
    if (item.Action) items.emplace_back(item.Action->GetName(), item.Action->GetCaption());
  return items;
}

void TStandardImageForm::MarkToolItem(const std::string& name) {
  // Sets the mark on every item, so the earlier choice is cleared in the same pass; a name that
  // matches none leaves all unchecked.
  for (const TGuiMenu::TItem& item : FMainMenu->Items(FToolsMenu))
    if (item.Action) item.Action->SetChecked(AsciiSameText(item.Action->GetName(), name));
}

bool TStandardImageForm::ToolItemChecked(const std::string& name) const {
  for (const TGuiMenu::TItem& item : FMainMenu->Items(FToolsMenu))
    if (item.Action && AsciiSameText(item.Action->GetName(), name))
      return item.Action->GetChecked();
  return false;
}

void TStandardImageForm::SetPicture(TBitmap* bitmap) { FImage->SetBitmap(bitmap); }

void TStandardImageForm::PopupAt(int32_t x, int32_t y) {
  FPopupX = x;
  FPopupY = y;
  // Breaks the running pass and handles messages before the menu appears, so the pass is asked to
  // stop before the user chooses.
  PopupMenu1Popup();
  PopupGuiSubmenu(*FPopupMenu1, 0, x, y);
}

// --- events --------------------------------------------------------------------------------

void TStandardImageForm::post(int32_t number, TElement* data) {
  // Does nothing once the tool has let the form go, so callers need not check after handling
  // messages.
  if (TDeviceTool* tool = Tool()) tool->PostMsg(number, tool, data, false);
}

void TStandardImageForm::postKey(uint16_t key) {
  if (TDeviceTool* tool = Tool()) tool->PostKeyEvent(tm_Keydown, tool, key, 0);
}

// The break must be handled before the command is posted, hence the ProcessMessages() between the
// two. That call may release the form; the scope keeps it alive until the last post, which then
// finds no tool.
void TStandardImageForm::breakThen(int32_t number) {
  TEventScope scope(this);
  post(tm_BreakInterpret);
  ProcessMessages();
  post(number);
}

// Stays false until the next mouse button release over the window, so the click that brings the
// window back is posted as made in an inactive one.
void TStandardImageForm::Deactivated() { FIsActive = false; }

namespace {

// True when the element is the entity or holds it, directly or further down
// (walked along owner lists, each element once).
bool holds(TElement* element, TElement* entity) {
  // Walks upwards from the entity instead of down through the element's contents. If G holds E, a
  // search for G in E's owners takes E, adds G and then finds it. An element equal to the entity
  // also counts as held.
  std::vector<TElement*> pending{entity};
  std::unordered_set<TElement*> seen;
  while (!pending.empty()) {
    TElement* e = pending.back();
    pending.pop_back();
    if (e == element) return true;
    // An element can be reached through several owners or through a ring of them; skipping those
    // already seen makes the walk end.
    if (!seen.insert(e).second) continue;
    for (int i = 0, n = e->GetOwnersCount(); i < n; ++i)
      if (TElement* owner = e->GetOwnerEntity(i)) pending.push_back(owner);
    // An envelope's Owner() is followed as well as its owner list, so a holder known only that way
    // is still found.
    if (auto* envelope = As<TEnvelopeEntity>(e); envelope && envelope->Owner())
      pending.push_back(envelope->Owner());
  }
  return false;
}

} // namespace

namespace {
constexpr std::string_view kLinkPrefix = "NELPA element ";
} // namespace

std::string ElementLinkText(TElement* element) {
  return element ? std::string(kLinkPrefix) + std::to_string(element->Handle()) : std::string();
}

TElement* ElementOfLinkText(const std::string& text) {
  // At least one character must follow the prefix; a bare prefix would otherwise be read as handle
  // 0.
  if (text.size() <= kLinkPrefix.size() || text.compare(0, kLinkPrefix.size(), kLinkPrefix) != 0)
    return nullptr;
  uint64_t handle = 0;
  for (size_t i = kLinkPrefix.size(); i < text.size(); ++i) {
    const char c = text[i];
    // The limit is tested before the multiplication: a handle of at most (UINT64_MAX - 9) / 10
    // still fits after times 10 plus 9, so the value cannot wrap round to another element's
    // handle.
    if (c < '0' || c > '9' || handle > (UINT64_MAX - 9) / 10) return nullptr;
    // Digits build up from the left: "42" gives 4, then 4 * 10 + 2 = 42.
    handle = handle * 10 + static_cast<uint64_t>(c - '0');
  }
  return TElement::FromHandle(handle);
}

void TStandardImageForm::LinkDropped(TElement* element) {
  TEventScope scope(this);
  TDeviceTool* tool = Tool();
  if (!tool || !element) return;
  if (auto* envelope = As<TEntity>(tool->GetInput())) {
    // Checked before anything is added, so a refused drop changes neither the envelope nor the
    // picture.
    if (holds(element, envelope)) return;
    if (auto* rect = As<TRectEntity>(envelope))
      rect->AddAndUpdateRect(element);
    else
      envelope->AddElement(element);
  }
  // Posted even when the input is not an entity; the element is then drawn without joining
  // anything.
  post(tm_BreakAndReview, element);
}

bool TStandardImageForm::CloseQuery() {
  // The first request is refused and posts tm_QuitTask, leaving the closing to the tool; the flag
  // is set by then, so a later request passes.
  if (IsPossibleToClose) return true;
  IsPossibleToClose = true;
  post(tm_QuitTask);
  return false;
}

void TStandardImageForm::KeyDown(uint16_t key, uint32_t shift) {
  if (TDeviceTool* tool = Tool()) tool->PostKeyEvent(tm_Keydown, tool, key, shift);
}

void TStandardImageForm::Mouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
  TDeviceTool* tool = Tool();
  // A move carries no button of its own and is posted with the left one.
  if (msg == tm_MouseMove) button = mbLeft;
  if (msg >= tm_StartDrag && msg <= tm_DragEnd) {
    button = mbLeft; // a drag of the image: the left button, no shift
    shift = 0;
  }
  if (tool) tool->PostMouseEvent(msg, tool, button, shift, x, y, FIsActive);
  // Set only after posting, so the release itself still carries the old state; the next click
  // counts as made in an active window.
  if (msg == tm_MouseUp) FIsActive = true;
}

void TStandardImageForm::Wheel(bool up, uint32_t shift, int32_t x, int32_t y) {
  TDeviceTool* tool = Tool();
  if (!tool) return;
  // The form's point in the image's points.
  int32_t ix = x, iy = y;
  FImage->FormToClient(*FWindow, x, y, ix, iy);
  tool->PostMouseEvent(up ? tm_MouseWheelUp : tm_MouseWheelDown, tool, mbMiddle, shift, ix, iy,
                       FIsActive);
}

void TStandardImageForm::StartSizeMove() { FSizeMove = true; }

void TStandardImageForm::EndSizeMove() {
  FSizeMove = false;
  // Makes up for the tm_Resize held back during the move loop.
  Resized();
}

void TStandardImageForm::Resized() {
  TEventScope scope(this);
  try {
    if (!FWindow->GetVisible()) return;
    const int32_t w = FImage->GetWidth(), h = FImage->GetHeight();
    // Compares with the size last reported to the tool, so a move of the window without a change
    // of size posts nothing.
    if (w == FImageWidth && h == FImageHeight) return;
    // The bitmap belongs to the tool and may not be set yet. It follows each step of a drag, even
    // while the message is held back.
    if (TBitmap* bitmap = FImage->GetBitmap()) bitmap->SetSize(w, h);
    // Leaves before the stored size is updated. Dragging from 300 x 200 to 400 x 250 thus still
    // shows a difference when EndSizeMove() calls again, and one tm_Resize is posted for the final
    // size.
    if (FSizeMove) return;
    if (TDeviceTool* tool = Tool()) {
      tool->PostMsg(tm_Resize, tool, nullptr, false);
      ProcessMessages();
      // Handling messages may have released the form; the scope keeps these fields valid until the
      // method returns.
      FImageWidth = w;
      FImageHeight = h;
    }
  } catch (...) {
  }
}

void TStandardImageForm::PopupMenu1Popup() {
  TEventScope scope(this);
  post(tm_BreakInterpret);
  ProcessMessages();
}

bool TStandardImageForm::Click(const std::string& name) {
  // The button is not a menu item, so Item() would not find it. For other names the result is
  // false when there is no such item.
  if (AsciiSameText(name, "b_QuickView")) {
    ClickControl(*Fb_QuickView);
    return true;
  }
  TGuiAction* item = Item(name);
  return item && item->Execute();
}

// --- scale dialog --------------------------------------------------------------------------

Tf_SetScale::Tf_SetScale() {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetName("f_SetScale");
  FWindow->SetCaption("Nastavení měřítka");
  FWindow->SetBounds(0, 0, 190, 127);
  FCombo = new TGuiComboBox;
  FCombo->SetOwner(FWindow);
  FCombo->SetName("Combo");
  FCombo->SetParentForm(FWindow);
  FCombo->SetBounds(16, 16, 150, 24);
  // The last entry is a text, not a number, so whoever reads the combo must test for it before
  // converting.
  FCombo->SetItems({"100", "1000", "2500", "5000", "10000", "100000", "1000000", "Zobraz vše"});
  TGuiControl* ok = newControl(FWindow, TGuiControlKind::Button, "b_OK");
  ok->SetParentForm(FWindow);
  ok->SetBounds(16, 60, 70, 25);
  ok->SetCaption("OK");
  SetButtonModalResult(*ok, mrOk);
  TGuiControl* cancel = newControl(FWindow, TGuiControlKind::Button, "b_Cancel");
  cancel->SetParentForm(FWindow);
  cancel->SetBounds(96, 60, 70, 25);
  cancel->SetCaption("Storno");
  SetButtonModalResult(*cancel, mrCancel);
  FWindow->OnKeyDown = [this](uint16_t key, uint32_t) {
    constexpr uint16_t vkF1 = 112;
    // With the combo focused, F1 asks for "Tf_SetScale_Combo"; renaming a control therefore
    // changes its help keyword.
    if (key == vkF1) UI().JumpToHelp(HelpKeyword(FWindow->ActiveControlName()));
  };
}

Tf_SetScale::~Tf_SetScale() {
  // The handler captures this object, so it is cleared before the window goes.
  FWindow->OnKeyDown = nullptr;
  delete FWindow;
}

int32_t Tf_SetScale::ShowModal() { return UI().ShowModal(FWindow); }

} // namespace kuv
