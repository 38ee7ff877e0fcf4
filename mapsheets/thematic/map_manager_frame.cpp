// The map manager: listing the maps, switching the shown map and the scripts of its menu.
#include "mapsheets/thematic/map_manager_frame.h"

#include "mapsheets/thematic/thematic_maps.h"
#include "mapsheets/thematic/thematic_maps_editor.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/locale_text.h"

namespace kuv {

namespace {

// Connects a small bar of controls with a set of thematic maps. The controls do not act
// themselves: they write to named properties of the frame tool or post scripts through it. SetMaps
// fills the list and then uses SetMapChange to show the current map, and a choice by the user
// arrives at the same method. FMapsSetting tells the two cases apart, so it has to stay on until
// the list is filled and the map shown.
const char* const kMenuItems[] = {"Nastavení vrstev", "Vypnout všechny vrstvy",
                                  "Zapnout všechny vrstvy", "Obnovit mapy", "Profily map"};

} // namespace

TMapManager_Frame::TMapManager_Frame() {
  SetBounds(0, 0, 183, 21);
  Combo = new TGuiItemComboBox;
  Combo->SetOwner(this);
  Combo->SetParentControl(this);
  Combo->SetBounds(0, 0, 156, 21);
  Combo->SetDropDownCount(20);
  Combo->SetListOnly(true);
  Combo->SetHint("Výběr mapy pro zobrazení");
  Combo->SetShowHint(true);
  Combo->SetTabStop(false);
  SpeedButton1 = new TGuiSpeedButton;
  SpeedButton1->SetOwner(this);
  SpeedButton1->SetParentControl(this);
  SpeedButton1->SetBounds(160, 0, 21, 20);
  SpeedButton1->SetCaption("…");
  SpeedButton1->SetHint("Nastavení map a zobrazení vrstev");
  SpeedButton1->SetShowHint(true);
  PopupMenu1 = new TGuiMenu;
  PopupMenu1->SetOwner(this);
  const int submenu = PopupMenu1->AddSubmenu("");
  for (const char* caption : kMenuItems) {
    auto* item = new TGuiAction;
    item->SetOwner(this);
    // The lambda keeps the bare pointer, which stays valid because the captions are string
    // literals.
    item->OnExecute = [this, caption] { MenuItem(caption); };
    PopupMenu1->AddAction(submenu, item, caption);
  }
  SetPopupMenu(PopupMenu1);
  Combo->SetPopupMenu(PopupMenu1);
  SpeedButton1->SetPopupMenu(PopupMenu1);
  // The text "true" is a mere trigger: SetMapChange ignores its argument and reads the choice from
  // the list.
  Combo->OnChange = [this] {
    if (TTool* tool = GetTool()) tool->SetPropertyStringByName("MapChange", "true");
  };
  Combo->OnDblClick = [this] {
    if (TTool* tool = GetTool()) tool->SetPropertyStringByName("Setting", "true");
  };
  SpeedButton1->OnClick = [this] {
    if (TTool* tool = GetTool()) tool->SetPropertyStringByName("Setting", "true");
  };
}

// Items are recognised by their caption, so a caption changed in kMenuItems must be changed here
// too, or the item silently does nothing. The tests are independent: switching all layers off or
// on runs its script and then also opens the settings.
void TMapManager_Frame::MenuItem(const std::string& caption) {
  TTool* tool = GetTool();
  if (!tool) return;
  // The pumps are rounds of message processing after posting, which come before the settings
  // dialog opens for the two switching scripts.
  auto run = [tool](const char* script, int pumps) {
    tool->PostTextMsg(tm_Run, script, nullptr);
    for (int i = 0; i < pumps; ++i) ProcessMessages();
  };
  if (caption == "Vypnout všechny vrstvy") run("KUV\\Maps_Actual_SwitchOff.PEX", 2);
  if (caption == "Zapnout všechny vrstvy") run("KUV\\Maps_Actual_SwitchOn.PEX", 2);
  if (caption == "Obnovit mapy") run("KUV\\NewMaps.PEX", 0);
  if (caption == "Profily map") run("KUV\\Etc\\Maps\\Profiles\\Maps_Profiles.PEX", 2);
  if (caption == "Nastavení vrstev" || caption == "Vypnout všechny vrstvy" ||
      caption == "Zapnout všechny vrstvy")
    tool->SetPropertyStringByName("Setting", "true");
}

KUV_IMPLEMENT_CLASS(TMapManagerFrame, TNelpaFrame, "MapManager") {
  using T = TMapManagerFrame;
  b.Object<TThematicMaps, &T::GetMaps, &T::SetMaps>("Maps");
  // MapChange and Setting are commands: they have a setter but no getter, and nothing of them is
  // stored.
  b.Boolean<nullptr, &T::SetMapChange>("MapChange").Stored(false);
  b.Boolean<nullptr, &T::SetSetting>("Setting").Stored(false);
}

TMapManagerFrame::TMapManagerFrame() : TNelpaFrame(TNoFrame{}) { TMapManagerFrame::CreateFrame(); }

void TMapManagerFrame::CreateFrame() {
  // Without a GUI no frame is made and GetMMFrame gives null, which is why the methods below test
  // it before touching the list.
  if (!StartGui()) return;
  auto* frame = new TMapManager_Frame;
  frame->SetTool(this);
  FFrame = frame;
}

TMapManager_Frame* TMapManagerFrame::GetMMFrame() const {
  // The cast is unchecked and relies on CreateFrame having put a TMapManager_Frame there.
  return static_cast<TMapManager_Frame*>(FFrame.Get());
}

// The set is remembered even when there is no frame to list it in. FMapsSetting makes SetMapChange
// post the current map although its name already equals the set's MapName; each way out of this
// method must turn it off again.
void TMapManagerFrame::SetMaps(TThematicMaps* value) {
  FMapsSetting = true;
  FMaps = value;
  TMapManager_Frame* frame = GetMMFrame();
  if (frame) frame->Combo->Clear();
  if (!value || !frame) {
    FMapsSetting = false;
    return;
  }
  int32_t chosen = -1;
  for (int i = 0; i < value->Count(); ++i) {
    auto* map = As<TThematicMap>(value->At(i));
    if (!map) continue;
    // The item carries a handle to its map, which SetMapChange turns back into the object, so maps
    // with equal names stay distinct in the list.
    const int32_t item = frame->Combo->AddItem(map->GetName(), ObjectToHandle(map));
    if (chosen < 0 && LocaleSameText(map->GetName(), value->GetMapName())) chosen = item;
  }
  // With no match this is -1, which clears the selection and makes SetMapChange return early.
  frame->Combo->SetItemIndex(chosen);
  // A map set read with a stored manager is listed; showing it waits for
  // an assignment after the load.
  if (!IsLoadUnderWay()) SetMapChange(true);
  FMapsSetting = false;
}

void TMapManagerFrame::SetMapChange(bool) {
  TThematicMaps* maps = FMaps.Get();
  TMapManager_Frame* frame = GetMMFrame();
  if (!maps || !frame) return;
  const int32_t index = frame->Combo->GetItemIndex();
  auto* map = index < 0 ? nullptr : As<TThematicMap>(HandleToObject(frame->Combo->ItemData(index)));
  if (!map) return; // no selection: nothing to show
  // Outside SetMaps, choosing the map already shown posts nothing and so causes no redraw.
  if (!FMapsSetting && LocaleSameText(maps->GetMapName(), map->GetName())) return;
  // Set before the message goes out, so an owner that reads MapName while handling it finds the
  // new map.
  maps->SetMapName(map->GetName());
  PostMsgToOwners(tm_ChangeThematic, map, false);
  ProcessMessages();
  PostMsgToOwners(tm_BreakAndReview, nullptr, false);
}

// The editor lives for one run: it is created here, given this tool as its post tool, and
// destroyed when DoIt returns.
void TMapManagerFrame::SetSetting(bool) {
  auto* editor = new TThematicMapsEditor;
  editor->SetInput(FMaps.Get());
  editor->SetPostTool(this);
  editor->DoIt();
  DestroyElement(editor);
}

void RegisterMapManagerFrameClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMapManagerFrame::StaticClass());
}

} // namespace kuv
