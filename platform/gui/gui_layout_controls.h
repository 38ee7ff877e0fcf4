// Controls that arrange others and choose places: splitter, scroll box, page control, speed
// buttons, the drive list with its folder list, and drag and drop between controls.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TGuiImageList;

// A bar between aligned controls: dragging it resizes the control aligned
// to the same side just before it (alLeft by default), never below
// MinSize pixels. OnMoved runs after each move.
class TGuiSplitter : public TGuiControl {
public:
  TGuiSplitter();
  int32_t GetMinSize() const { return FMinSize; }
  void SetMinSize(int32_t value) { FMinSize = value < 0 ? 0 : value; }
  // The control the splitter resizes (nullptr: none).
  TGuiControl* ResizedControl() const;
  // Moves the splitter by that many pixels as the user's drag does.
  void DragBy(int32_t delta);

  std::function<void()> OnMoved;

private:
  int32_t FMinSize = 30;
};

// A container whose content scrolls: controls placed in it lie in its
// scrolled area, which grows to hold them all (AutoScroll). Each scroll
// bar can be hidden.
class TGuiScrollBox : public TGuiControl {
public:
  TGuiScrollBox();
  ~TGuiScrollBox() override;
  bool GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value);
  bool GetHorzVisible() const { return FHorz; }
  void SetHorzVisible(bool value);
  bool GetVertVisible() const { return FVert; }
  void SetVertVisible(bool value);
  // Fits the scrolled area to the controls in it.
  void UpdateArea();

protected:
  void* containerWidget() const override;
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void applyBars();
  void* FArea = nullptr;   // owned by the panel's widget
  void* FInside = nullptr; // owned by the area
  bool FAutoScroll = true, FHorz = true, FVert = true;
};

// Tabbed pages; each page is a container control that the page control
// owns. OnChange runs when the active page changes, by the user or by code.
class TGuiPageControl : public TGuiControl {
public:
  TGuiPageControl();
  // A new page at the end; the page belongs to the page control.
  TGuiControl* AddPage(const std::string& caption);
  int32_t PageCount() const;
  TGuiControl* Page(int32_t index) const;
  std::string PageCaption(int32_t index) const;
  void SetPageCaption(int32_t index, const std::string& caption);
  int32_t GetActivePageIndex() const;
  void SetActivePageIndex(int32_t index);

  std::function<void()> OnChange;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void* FTabs = nullptr; // owned by the panel's widget
  std::vector<TGuiRef<TGuiControl>> FPages;
};

// A flat button, often in a group: buttons of the same parent with the same
// non-zero group index stay down one at a time; with AllowAllUp, the down
// one can be raised again. A button with group index 0 never stays down.
class TGuiSpeedButton : public TGuiControl {
public:
  TGuiSpeedButton();
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t value);
  bool GetDown() const;
  // Pressing one down raises the others of its group.
  void SetDown(bool value);
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value) { FAllowAllUp = value; }
  bool GetFlat() const;
  void SetFlat(bool value);
  // The picture of the image list's entry (-1: none).
  void SetGlyph(TGuiImageList* images, int32_t index);
  // The user's click: the group rule, then OnClick.
  void Click();

  std::function<void()> OnClick;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  int32_t FGroupIndex = 0;
  bool FAllowAllUp = false;
};

class TGuiDirectoryListBox;

// The drives that exist (platform/drives.h) as "c:" ... in a drop-down list.
// Choosing one points the linked folder list at that drive's root.
class TGuiDriveComboBox : public TGuiControl {
public:
  TGuiDriveComboBox();
  // Reads the drives again.
  void Refresh();
  std::vector<char> Drives() const;
  char GetDrive() const;
  // A letter that does not exist changes nothing.
  void SetDrive(char letter);
  void SetDirList(TGuiDirectoryListBox* list);

  std::function<void()> OnChange;

private:
  void* FCombo = nullptr; // owned by the panel's widget
  TGuiRef<TGuiDirectoryListBox> FDirList;
};

// The folders on the way to the current folder and the folders in it; a
// double click on one opens it. Folders are Windows paths ("C:\Data\B1")
// resolved to this file system by platform/paths.h; a path that does not
// resolve to a folder changes nothing.
class TGuiDirectoryListBox : public TGuiControl {
public:
  TGuiDirectoryListBox();
  std::string GetDirectory() const { return FDirectory; }
  // False when the folder does not exist.
  bool SetDirectory(const std::string& path);
  // The entries as shown: the way from the drive down, then the subfolders.
  std::vector<std::string> Entries() const;
  // The user's double click on an entry.
  void OpenEntry(int32_t index);

  std::function<void()> OnChange;

private:
  void fill();
  void* FList = nullptr; // owned by the panel's widget
  std::string FDirectory;
  std::vector<std::string> FPaths; // the folder each entry stands for
};

// Drag and drop of a text between the program's controls (a tree view's
// node, say, dropped on a form or a button). CanAccept decides while the
// text hovers (nullptr: everything); OnDrop gets the text and the point in
// the control. Files from the desktop are not such texts.
struct TGuiDropTarget {
  std::function<bool(const std::string& text)> CanAccept;
  std::function<void(const std::string& text, int32_t x, int32_t y)> OnDrop;
};
void SetGuiDropTarget(TGuiControl& control, TGuiDropTarget target);
void SetGuiDropTarget(TGuiForm& form, TGuiDropTarget target);
// The control can be dragged by the left mouse button: the drag carries the
// text that `text` answers when it starts (nothing for an empty one).
void SetGuiDragSource(TGuiControl& control, std::function<std::string()> text);
// The text a drag of the control would carry; empty when it is no source.
std::string GuiDragText(TGuiControl& control);
// Drops a text on the control or form as the user's drag does; false when
// it has no target or the target refuses the text.
bool DropGuiText(TGuiControl& control, const std::string& text, int32_t x = 0, int32_t y = 0);
bool DropGuiText(TGuiForm& form, const std::string& text, int32_t x = 0, int32_t y = 0);
// The format of such drags (for the windowing library only).
const char* GuiDragFormat();

} // namespace kuv
