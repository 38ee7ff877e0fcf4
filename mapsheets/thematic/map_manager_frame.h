// The map manager: the editor window's bar with the list of the project's thematic maps and the
// button and menu of the maps' settings and scripts.
#pragma once

#include "model/element_ref.h"
#include "shell/control_tool.h"

#include <string>

namespace kuv {

class TGuiItemComboBox;
class TGuiMenu;
class TGuiSpeedButton;
class TThematicMaps;

// The bar: the map list, the settings button and their pop-up menu.
class TMapManager_Frame : public TNelpa_Frame {
public:
  TMapManager_Frame();
  // The menu's items by caption run what they say.
  void MenuItem(const std::string& caption);

  TGuiItemComboBox* Combo = nullptr;
  TGuiSpeedButton* SpeedButton1 = nullptr;
  TGuiMenu* PopupMenu1 = nullptr;
};

// The frame tool that scripts place in the editor window. Choosing a map
// posts it to the tool's owners (message 57: the window shows it, keeping
// its centre and scale), then asks for a redraw (36).
class TMapManagerFrame : public TNelpaFrame {
  KUV_CLASS(TMapManagerFrame)
public:
  TMapManagerFrame();
  void CreateFrame() override;

  TMapManager_Frame* GetMMFrame() const;
  TThematicMaps* GetMaps() const { return FMaps.Get(); }
  // Lists the set's maps and shows its current map. A MapName that names
  // none of them leaves the list without a selection, and nothing is shown.
  void SetMaps(TThematicMaps* value);
  // Shows the map chosen in the list, unless it is shown already.
  void SetMapChange(bool value);
  // Runs the settings dialog on the map set.
  void SetSetting(bool value);
  bool GetMapsSetting() const { return FMapsSetting; }

private:
  TElementRef<TThematicMaps> FMaps;
  bool FMapsSetting = false;
};

void RegisterMapManagerFrameClasses();

} // namespace kuv
