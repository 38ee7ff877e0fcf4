// Tool bars of check buttons bound to actions, image lists, cool bars that hold tool bars, and
// status bars of panels.
#pragma once

#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_image_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;
class TGuiAction;

// A row of tool buttons: check buttons bound to actions (the action's
// caption, hint, checked state and image), separators and dividers.
class TGuiToolBar : public TGuiControl {
public:
  enum class TButtonKind : uint8_t { Action, Separator, Divider };
  struct TButton {
    TButtonKind Kind = TButtonKind::Action;
    TGuiRef<TGuiAction> Action;
    int32_t Width = 0;
    int32_t Cursor = 0;
    bool Check = false;
  };

  TGuiToolBar();
  ~TGuiToolBar() override;

  // Appends a button for the action (not owned). With check the button
  // stays down while the action is checked. onPopup gets the context menu
  // requests at a screen point.
  void AddActionButton(TGuiAction* action, bool check, int32_t cursor,
                       std::function<void(int32_t screenX, int32_t screenY)> onPopup);
  // Appends a separator (divider false) or a divider, 10 pixels wide.
  void AddSeparator(bool divider);
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  const TButton& Button(int index) const { return FButtons[static_cast<size_t>(index)]; }
  // Removes every button.
  void Clear();
  // Asks for the context popup of a button at a screen point, as a right
  // click does.
  void PopupButton(int index, int32_t screenX, int32_t screenY);

  TGuiImageList* GetImages() const { return FImages.Get(); }
  void SetImages(TGuiImageList* value);
  bool GetShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool value);
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool value) { FFlat = value; }
  bool GetWrapable() const { return FWrapable; }
  void SetWrapable(bool value) { FWrapable = value; }
  int32_t GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int32_t value);
  int32_t GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int32_t value);
  int32_t GetIndent() const { return FIndent; }
  void SetIndent(int32_t value) { FIndent = value; }
  // Docking by the user: automatic (true) or manual.
  bool GetAutoDock() const { return FAutoDock; }
  void SetAutoDock(bool value) { FAutoDock = value; }

protected:
  // A control or frame placed on the bar stands among its buttons, at the
  // size it has.
  void childPlaced(void* widget) override;

private:
  void* FBar = nullptr; // owned by the control's widget
  std::vector<TButton> FButtons;
  std::vector<void*> FWidgetActions; // the bar's own, one per button
  std::vector<std::function<void(int32_t, int32_t)>> FPopups;
  TGuiRef<TGuiImageList> FImages;
  bool FShowCaptions = false;
  bool FFlat = true;
  bool FWrapable = true;
  bool FAutoDock = false;
  int32_t FButtonHeight = 22;
  int32_t FButtonWidth = 23;
  int32_t FIndent = 0;
};

// A bar that holds tool bars side by side (a cool bar or a control bar).
// While its alignment is held, tool bars added are not arranged; releasing
// it arranges them once.
class TGuiCoolBar : public TGuiControl {
public:
  TGuiCoolBar();
  bool GetDockSite() const { return FDockSite; }
  void SetDockSite(bool value) { FDockSite = value; }
  bool GetVertical() const { return FVertical; }
  void SetVertical(bool value) { FVertical = value; }
  void DisableAlign() { ++FAlignHeld; }
  void EnableAlign();
  bool AlignHeld() const { return FAlignHeld > 0; }
  // Places the tool bar on this bar (arranged unless the alignment is held).
  void InsertBar(TGuiControl* bar);
  // How many times the bar arranged its tool bars.
  int ArrangeCount() const { return FArrangeCount; }
  // Arranges the tool bars in a row (or a column when vertical).
  void Arrange();

private:
  bool FDockSite = false;
  bool FVertical = false;
  int FAlignHeld = 0;
  int FArrangeCount = 0;
};

// A status bar of panels (or one simple panel).
class TGuiStatusBar : public TGuiControl {
public:
  TGuiStatusBar();
  bool GetSimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  std::string GetSimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& value);
  // Replaces the panels by that many of one width.
  void SetPanels(int count, int32_t width);
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  int32_t PanelWidth(int index) const { return FPanels[static_cast<size_t>(index)].Width; }
  std::string PanelText(int index) const;
  void SetPanelText(int index, const std::string& value);

private:
  struct TPanel {
    int32_t Width = 0;
    std::string Text;
    void* Label = nullptr; // owned by the control's widget
  };
  void show();
  bool FSimplePanel = true;
  std::string FSimpleText;
  std::vector<TPanel> FPanels;
};

} // namespace kuv
