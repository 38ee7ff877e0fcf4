// The control elements that scripts put on script-built forms: buttons, labels, containers,
// lists filled from the element tree, edits, check boxes, radio groups, grid, memo and gauge.
#pragma once

#include "model/stored_scripts.h"
#include "shell/control_tool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGuiCheckListBox;
class TGuiGauge;
class TGuiItemComboBox;
class TGuiListBox;
class TGuiMemo;
class TGuiRadioButton;
class TGuiRadioGroup;
class TGuiScrollBox;
class TGuiSplitter;
class TGuiStringGrid;
class TOwnerEntity;

// How the control elements live: each makes its control at construction
// (none in a run without a windowing system, when every property reads 0,
// false or empty and ignores writes). The control belongs to the
// application until the element is added to a form or container, which then
// owns it. An event of the control posts message 113 with the path of the
// element's script property for it, from the element, to the main tool; an
// empty path posts nothing, and events that come after the element was
// freed post nothing either. List items carry elements of the tree by
// handle, so an item whose element was freed meanwhile reads nil.

class TNelpa_Button : public TControlTool {
  KUV_CLASS(TNelpa_Button)
public:
  TNelpa_Button();
  void CreateControl() override;
  TGuiControl* GetButton() const { return GetControl(); }
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetCaption() const override;
  void SetCaption(const std::string& value) override;
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  int32_t GetModalResult() const { return FModalResult; }
  void SetModalResult(int32_t value) { FModalResult = value; }
  // The click: the form's modal result (when set), then the script.
  virtual void ButtonClick();

protected:
  TStoredScript FOnClickScript;
  int32_t FModalResult = 0;
};

// A label has no window: controls added to it get no parent.
class TNelpa_Label : public TControlTool {
  KUV_CLASS(TNelpa_Label)
public:
  TNelpa_Label();
  void CreateControl() override;
  TGuiControl* GetLabel_() const { return GetControl(); }
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetCaption() const override;
  void SetCaption(const std::string& value) override;
  bool GetAutoSize() const override;
  void SetAutoSize(bool value) override;
};

class TNelpa_Panel : public TControlTool {
  KUV_CLASS(TNelpa_Panel)
public:
  TNelpa_Panel();
  void CreateControl() override;
  TGuiControl* GetPanel() const { return GetControl(); }
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetCaption() const override;
  void SetCaption(const std::string& value) override;
  int32_t GetColor() const override;
  void SetColor(int32_t value) override;
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  virtual void PanelClick();

protected:
  TStoredScript FOnClickScript;
};

class TNelpa_ScrollBox : public TControlTool {
  KUV_CLASS(TNelpa_ScrollBox)
public:
  TNelpa_ScrollBox();
  void CreateControl() override;
  TGuiScrollBox* GetScrollBox() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  int32_t GetColor() const override;
  void SetColor(int32_t value) override;
  bool GetAutoScroll() const;
  void SetAutoScroll(bool value);
  bool GetHoriz() const;
  void SetHoriz(bool value);
  bool GetVert() const;
  void SetVert(bool value);
  // Controls added grow the scrolled area.
  TTool* AddTool(TTool* tool) override;
};

class TNelpa_Splitter : public TControlTool {
  KUV_CLASS(TNelpa_Splitter)
public:
  TNelpa_Splitter();
  void CreateControl() override;
  TGuiSplitter* GetSplitter() const;
};

class TNelpa_ComboBox : public TControlTool {
  KUV_CLASS(TNelpa_ComboBox)
public:
  TNelpa_ComboBox();
  void CreateControl() override;
  TGuiItemComboBox* GetComboBox() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  // The filling: one item per child of the input, the first one chosen.
  void SetInput(TElement* element) override;
  TElement* GetSelectedElement() const;
  int32_t GetDropDownCount() const;
  void SetDropDownCount(int32_t value);
  std::string GetText() const;
  void SetText(const std::string& value);
  const std::string& GetOnChangeScript() const { return FOnChangeScript.Get(); }
  void SetOnChangeScript(const std::string& value) { FOnChangeScript.Set(value); }
  const std::string& GetNamePropertiesString() const { return FNamePropertiesString; }
  void SetNamePropertiesString(const std::string& value) { FNamePropertiesString = value; }
  virtual void ComboChange();

protected:
  TStoredScript FOnChangeScript;
  std::string FNamePropertiesString;
};

class TNelpa_ListBox : public TControlTool {
  KUV_CLASS(TNelpa_ListBox)
public:
  TNelpa_ListBox();
  void CreateControl() override;
  TGuiListBox* GetListBox() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  int32_t GetColor() const override;
  void SetColor(int32_t value) override;
  // The filling: one item per child of the input (its name), the first chosen.
  void SetInput(TElement* element) override;
  TElement* GetSelectedElement() const;
  // The first item that carries the element; none for nil or a foreign one.
  void SetSelectedElement(TElement* element);
  // The entity "ListBox_Select", refilled with the selected items' elements.
  TOwnerEntity* GetSelectedElements();
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  bool GetExtendedSelect() const;
  void SetExtendedSelect(bool value);
  bool GetMultiSelect() const;
  void SetMultiSelect(bool value);
  virtual void ListClick();

protected:
  TStoredScript FOnClickScript;
  TElementRef<TOwnerEntity> FSelectedElements;
};

class TNelpa_CheckListBox : public TControlTool {
  KUV_CLASS(TNelpa_CheckListBox)
public:
  TNelpa_CheckListBox();
  void CreateControl() override;
  TGuiCheckListBox* GetChListBox() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  int32_t GetColor() const override;
  void SetColor(int32_t value) override;
  // The filling: one item per child, checked from a property when asked;
  // no item chosen.
  void SetInput(TElement* element) override;
  TElement* GetSelectedElement() const;
  void SetSelectedElement(TElement* element);
  TOwnerEntity* GetSelectedElements();
  // The entity "ListBox_Check", refilled with the checked items' elements.
  TOwnerEntity* GetCheckedElements();
  // Checks the items whose names are those of the entity's children.
  void SetCheckedElements(TElement* element);
  bool GetSelectedIsChecked() const;
  void SetSelectedIsChecked(bool value);
  // The checked items' names joined by ",".
  std::string GetCheckedString();
  // Checks exactly the items named (case ignored); "" changes nothing.
  void SetCheckedString(const std::string& value);
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  const std::string& GetOnClickCheckScript() const { return FOnClickCheckScript.Get(); }
  void SetOnClickCheckScript(const std::string& value) { FOnClickCheckScript.Set(value); }
  bool GetMultiSelect() const;
  void SetMultiSelect(bool value);
  void SetCheckAll(bool value);
  bool GetCheckByProperty() const { return FCheckByProperty; }
  void SetCheckByProperty(bool value) { FCheckByProperty = value; }
  bool GetCHeckByPropertyReverse() const { return FCHeckByPropertyReverse; }
  void SetCHeckByPropertyReverse(bool value) { FCHeckByPropertyReverse = value; }
  const std::string& GetCheckPropertyName() const { return FCheckPropertyName; }
  void SetCheckPropertyName(const std::string& value) { FCheckPropertyName = value; }
  const std::string& GetNamePropertiesString() const { return FNamePropertiesString; }
  void SetNamePropertiesString(const std::string& value) { FNamePropertiesString = value; }
  virtual void ListClick();
  virtual void ListClickCheck();

protected:
  void checkNames(const std::vector<std::string>& names);

  TStoredScript FOnClickScript, FOnClickCheckScript;
  std::string FNamePropertiesString;
  TElementRef<TOwnerEntity> FSelectedElements, FCheckedElements;
  bool FCheckByProperty = false;
  std::string FCheckPropertyName;
  bool FCHeckByPropertyReverse = false;
};

// A change of the text, by the user or by a script, posts OnChangeScript.
class TNelpa_Edit : public TControlTool {
  KUV_CLASS(TNelpa_Edit)
public:
  TNelpa_Edit();
  void CreateControl() override;
  TGuiControl* GetEdit() const { return GetControl(); }
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetText() const;
  void SetText(const std::string& value);
  const std::string& GetOnChangeScript() const { return FOnChangeScript.Get(); }
  void SetOnChangeScript(const std::string& value) { FOnChangeScript.Set(value); }
  virtual void EditChange();

protected:
  TStoredScript FOnChangeScript;
};

// A change of Checked, by the user or by a script, posts OnClickScript.
class TNelpa_CheckBox : public TControlTool {
  KUV_CLASS(TNelpa_CheckBox)
public:
  TNelpa_CheckBox();
  void CreateControl() override;
  TGuiControl* GetCheckBox() const { return GetControl(); }
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetCaption() const override;
  void SetCaption(const std::string& value) override;
  bool GetChecked() const;
  void SetChecked(bool value);
  // 0 taLeftJustify, 1 taRightJustify (also without a control).
  int32_t GetAllignment() const;
  void SetAllignment(int32_t value);
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  virtual void CheckClick();

protected:
  TStoredScript FOnClickScript;
};

class TNelpa_RadioButton : public TControlTool {
  KUV_CLASS(TNelpa_RadioButton)
public:
  TNelpa_RadioButton();
  void CreateControl() override;
  TGuiRadioButton* GetRadioButton() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetCaption() const override;
  void SetCaption(const std::string& value) override;
  bool GetChecked() const;
  void SetChecked(bool value);
  int32_t GetAllignment() const;
  void SetAllignment(int32_t value);
};

class TNelpa_RadioGroup : public TControlTool {
  KUV_CLASS(TNelpa_RadioGroup)
public:
  TNelpa_RadioGroup();
  void CreateControl() override;
  TGuiRadioGroup* GetRadioGroup() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  std::string GetCaption() const override;
  void SetCaption(const std::string& value) override;
  void SetNextItem(const std::string& value);
  int32_t GetItemIndex() const;
  void SetItemIndex(int32_t value);
  int32_t GetColumns() const;
  void SetColumns(int32_t value);
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  virtual void GroupClick();

protected:
  TStoredScript FOnClickScript;
};

// Starts with 2 x 2 cells, none fixed, current cell (0, 0); the size and the
// fixed rows and columns are the grid's own "@" properties.
class TNelpa_StringGrid : public TControlTool {
  KUV_CLASS(TNelpa_StringGrid)
public:
  TNelpa_StringGrid();
  void CreateControl() override;
  TGuiStringGrid* GetStringGrid() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  int32_t GetARow() const { return FARow; }
  void SetARow(int32_t value) { FARow = value; }
  int32_t GetACol() const { return FACol; }
  void SetACol(int32_t value) { FACol = value; }
  std::string GetAValue() const;
  void SetAValue(const std::string& value);
  // Allows the choice and makes the chosen cell the current one.
  virtual bool SelectCell(int32_t col, int32_t row);

protected:
  int32_t FACol = 0, FARow = 0;
};

// Lines of plain text. LoadFromFile and SaveToFile take Windows paths and
// do nothing while a load is under way.
class TNelpa_Memo : public TControlTool {
  KUV_CLASS(TNelpa_Memo)
public:
  TNelpa_Memo();
  void CreateControl() override;
  TGuiMemo* GetMemo() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  void SetClearIt(bool value);
  void SetNextText(const std::string& value);
  std::string GetLastText() const;
  void SetLastText(const std::string& value);
  int32_t GetScrollbars() const;
  void SetScrollbars(int32_t value);
  bool GetWordWrap() const;
  void SetWordWrap(bool value);
  // Raise the file error when the file cannot be read or written; the
  // lines stay as they were.
  void SetLoadFromFile(const std::string& value);
  void SetSaveToFile(const std::string& value);
};

class TNelpa_Gauge : public TControlTool {
  KUV_CLASS(TNelpa_Gauge)
public:
  TNelpa_Gauge();
  void CreateControl() override;
  TGuiGauge* GetGauge() const;
  TGuiControl* GetFont() const override { return GetControl(); }
  int32_t GetBackColor() const;
  void SetBackColor(int32_t value);
  int32_t GetForeColor() const { return FForeColor; }
  void SetForeColor(int32_t value);
  int32_t GetMaxValue() const;
  void SetMaxValue(int32_t value);
  int32_t GetMinValue() const;
  void SetMinValue(int32_t value);
  int32_t GetProgress() const;
  void SetProgress(int32_t value);

private:
  int32_t FForeColor = 0;
};

// Splits a text as comma text: commas and blanks separate, double quotes
// enclose a name with blanks or commas ("" in them is one quote).
std::vector<std::string> SplitCommaText(const std::string& text);

// The element an item of a list carries (nil once it was freed).
TElement* ElementOfItemData(uint64_t data);
// The data of an item that carries the element.
uint64_t ItemDataOfElement(TElement* element);

// Registers the control elements, in their order.
void RegisterScriptControlClasses();

} // namespace kuv
