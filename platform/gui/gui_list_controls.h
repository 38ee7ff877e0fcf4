// Item controls and small input controls: list box, check list box, radio button and group,
// plain memo, spin edit, and the change events of edits and check boxes.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TGuiImageList;

// A list of text items, each with a number the caller gives it (Data; the
// shell keeps element handles there). The item index is the current item
// (-1: none). OnClick follows the user's clicks and key selection, not
// changes made by code.
class TGuiListBox : public TGuiControl {
public:
  TGuiListBox();

  void Clear();
  // Appends an item; answers its index.
  int32_t AddItem(const std::string& text, uint64_t data = 0);
  int32_t Count() const;
  std::string ItemText(int32_t index) const;
  uint64_t ItemData(int32_t index) const;
  // The first item with that data, or -1.
  int32_t IndexOfData(uint64_t data) const;

  int32_t GetItemIndex() const;
  // -1 (or any index outside the list) clears the selection.
  void SetItemIndex(int32_t index);
  bool GetSelected(int32_t index) const;
  void SetSelected(int32_t index, bool value);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  // With multi-selection: shift and control extend the selection, as in a
  // file list; without it, each click toggles an item.
  bool GetExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool value);

  // The user's click on an item: makes it current (and selected) and runs
  // OnClick, as a mouse click does.
  void ClickItem(int32_t index);
  // The user's double click on an item: the click, then OnDblClick.
  void DoubleClickItem(int32_t index);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;
  void applySelectionMode();

  void* FList = nullptr; // owned by the panel's widget
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  bool FByCode = false; // a change made by code is under way
};

// A list box whose items have check boxes. OnClickCheck follows the user's
// toggling of a check box only (a click on it, or the space key), not
// checks set by code.
class TGuiCheckListBox : public TGuiListBox {
public:
  TGuiCheckListBox();

  bool GetChecked(int32_t index) const;
  void SetChecked(int32_t index, bool value);
  // The user's toggle of an item's check box: toggles it and runs OnClickCheck.
  void ToggleItem(int32_t index);

  std::function<void()> OnClickCheck;
};

// A drop-down list whose edit text can also be typed, with items that
// carry a number each as the list box's do. OnChange follows the user's
// typing and choosing, not changes made by code.
class TGuiItemComboBox : public TGuiControl {
public:
  TGuiItemComboBox();

  void Clear();
  int32_t AddItem(const std::string& text, uint64_t data = 0);
  int32_t Count() const;
  std::string ItemText(int32_t index) const;
  uint64_t ItemData(int32_t index) const;
  int32_t GetItemIndex() const;
  // -1 (or any index outside the list) chooses none.
  void SetItemIndex(int32_t index);
  std::string GetText() const;
  void SetText(const std::string& value);
  int32_t GetDropDownCount() const;
  void SetDropDownCount(int32_t value);
  // The user's choice of an item from the list.
  void ChooseItem(int32_t index);
  // A drop-down list: the text is an item's, nothing can be typed.
  bool GetListOnly() const;
  void SetListOnly(bool value);
  // The user's double click on the box.
  void DoubleClick();
  std::function<void()> OnDblClick;
  // Shows picture imageIndex of the list beside the item, at the list's
  // picture size (nothing for an index outside the items or pictures).
  void SetItemPicture(int32_t index, const TGuiImageList& images, int32_t imageIndex);
  // Whether the item shows a picture.
  bool HasItemPicture(int32_t index) const;

  std::function<void()> OnChange;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void* FCombo = nullptr; // owned by the panel's widget
  bool FByCode = false;
};

// A click on a control that has no click event of its own (a panel, say):
// the left button released over it. ClickGuiControl clicks it as the user
// does (nothing without a handler).
void SetOnControlClick(TGuiControl& control, std::function<void()> handler);
void ClickGuiControl(TGuiControl& control);

// Which side of its box a check box's or radio button's caption stands on.
enum class TGuiCaptionSide : uint8_t { taLeftJustify, taRightJustify };

// A radio button of its own (one of the radio buttons of its parent).
class TGuiRadioButton : public TGuiControl {
public:
  TGuiRadioButton();
  bool GetChecked() const;
  void SetChecked(bool value);
};

// The caption side of a check box (TGuiControlKind::CheckBox) or radio button.
TGuiCaptionSide GetCaptionSide(const TGuiControl& button);
void SetCaptionSide(TGuiControl& button, TGuiCaptionSide side);

// Any change of an edit box's text (TGuiControlKind::Edit), by the user or
// by code.
void SetOnTextChange(TGuiControl& edit, std::function<void()> handler);

// A framed group of radio buttons, one per item, laid out in columns. The
// item index is the checked item (-1: none). OnClick runs whenever the
// index changes to an item, by the user or by code.
class TGuiRadioGroup : public TGuiControl {
public:
  TGuiRadioGroup();
  ~TGuiRadioGroup() override;

  void AddItem(const std::string& text);
  void ClearItems();
  int32_t Count() const;
  std::string ItemText(int32_t index) const;
  int32_t GetItemIndex() const { return FItemIndex; }
  // An index outside the items unchecks them all (-1).
  void SetItemIndex(int32_t index);
  int32_t GetColumns() const { return FColumns; }
  // At least 1.
  void SetColumns(int32_t value);
  std::string GetGroupCaption() const;
  void SetGroupCaption(const std::string& value);

  std::function<void()> OnClick;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void layoutButtons();
  void* FBox = nullptr; // owned by the panel's widget
  std::vector<void*> FButtons;
  int32_t FItemIndex = -1;
  int32_t FColumns = 1;
};

// Scroll bars of a memo.
enum class TGuiScrollBars : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Plain multi-line text: lines without formatting. Files are read by their
// byte-order mark (UTF-8, UTF-16), else as Windows-1250, and written in
// Windows-1250 with CR LF line ends.
class TGuiMemo : public TGuiControl {
public:
  TGuiMemo();

  int32_t LineCount() const;
  std::string Line(int32_t index) const;
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(const std::string& text);
  // Replaces an existing line; nothing for an index outside the lines.
  void SetLine(int32_t index, const std::string& text);
  void Clear();
  std::string GetText() const;
  void SetText(const std::string& text);
  bool GetWordWrap() const;
  void SetWordWrap(bool value);
  TGuiScrollBars GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TGuiScrollBars value);
  bool GetReadOnly() const;
  void SetReadOnly(bool value);
  // Raise ENelpa "Cannot open file ..." or "Unable to write to ..."; the
  // lines stay as they were then. Saving writes a temporary file first.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  std::function<void()> OnChange;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void* FEdit = nullptr; // owned by the panel's widget
  TGuiScrollBars FScrollBars = TGuiScrollBars::ssNone;
  // An empty text is no line until a line is added (then one empty line).
  bool FNoLines = true;
};

// A number typed or stepped with arrows, kept inside MinValue..MaxValue
// (both 0: no limits).
class TGuiSpinEdit : public TGuiControl {
public:
  TGuiSpinEdit();
  int32_t GetValue() const;
  void SetValue(int32_t value);
  int32_t GetMinValue() const { return FMin; }
  void SetMinValue(int32_t value);
  int32_t GetMaxValue() const { return FMax; }
  void SetMaxValue(int32_t value);
  int32_t GetIncrement() const;
  void SetIncrement(int32_t value);

  // Any change of the value, by the user or by code.
  std::function<void()> OnChange;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void applyRange();
  void* FSpin = nullptr; // owned by the panel's widget
  int32_t FMin = 0, FMax = 0;
};

} // namespace kuv
