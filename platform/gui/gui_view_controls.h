// Controls of the picture windows: an image control that shows a bitmap, an editable combo box,
// and popping up a menu at a screen point.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;
class TGuiMenu;

// Shows a bitmap (not owned) stretched over the control, drawn opaque.
// Mouse input over it goes to OnMouse with the message number of the
// input events (67 down, 68 up, 69 move), the button (0 left, 1 right,
// 2 middle), the shift state and the position in the control.
//
// With the drag table on, the image tracks drags itself: the first move
// with the left button held (69) makes a drag pending; a later move one
// pixel or more from there starts it (72, then 73 when over the image);
// while it runs, moves over the image give 73 and nothing else; the
// release gives 74 when over the image and then 75 at its point. A
// release while the drag is only pending gives 68.
class TGuiImage : public TGuiControl {
public:
  TGuiImage();
  ~TGuiImage() override;

  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* value);
  // Shows the bitmap as it is now.
  void Refresh();
  // How many times Refresh ran (the window tests count them).
  int32_t GetRefreshCount() const { return FRefreshCount; }
  // The screen point of a point in the control.
  void ClientToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY) const;
  // A point of the form's client area in the control's points.
  void FormToClient(const TGuiForm& form, int32_t x, int32_t y, int32_t& cx, int32_t& cy) const;

  std::function<void(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y)> OnMouse;
  // The image's size changed.
  std::function<void()> OnResize;

  bool GetDragTable() const { return FDragTable; }
  void SetDragTable(bool value) { FDragTable = value; }
  // A drag has started and not ended.
  bool GetDragging() const;
  // The screen cursor over the image, and the one shown while it is dragged
  // (0: the platform's default; the drag cursor is reset to it when a drag ends).
  int32_t GetCursorNumber() const { return FCursor; }
  void SetCursorNumber(int32_t value);
  int32_t GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(int32_t value);
  // The mouse pointer's position in the image's points.
  void CursorPoint(int32_t& x, int32_t& y) const;

private:
  void* FView = nullptr; // owned by the panel's widget
  TBitmap* FBitmap = nullptr;
  int32_t FRefreshCount = 0;
  bool FDragTable = false;
  int32_t FCursor = 0;
  int32_t FDragCursor = 0;
};

// A combo box whose text can be typed or chosen from its items.
class TGuiComboBox : public TGuiControl {
public:
  TGuiComboBox();
  void SetItems(const std::vector<std::string>& items);
  std::vector<std::string> GetItems() const;
  std::string GetText() const;
  void SetText(const std::string& value);

private:
  void* FCombo = nullptr; // owned by the panel's widget
};

// Shows a button pressed (down) or not, as a speed button of a group does.
void SetGuiButtonDown(TGuiControl& button, bool down);
bool GetGuiButtonDown(const TGuiControl& button);

// Pops up the submenu of a menu at a screen point, without waiting for the
// user's choice.
void PopupGuiSubmenu(TGuiMenu& menu, int submenu, int32_t screenX, int32_t screenY);

// Hides or shows a top-level item of a menu with its submenu.
void SetGuiSubmenuVisible(TGuiMenu& menu, int submenu, bool visible);
bool GetGuiSubmenuVisible(const TGuiMenu& menu, int submenu);

} // namespace kuv
