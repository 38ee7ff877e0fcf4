// Views of the element tree for script-built forms: the tree view that opens elements node by
// node, and the list view of an entity's children with its column definitions.
#pragma once

#include "model/stored_scripts.h"
#include "shell/control_tool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGuiListView;
class TGuiTreeView;
struct TGuiTreeNode;
enum class TGuiItemChange : uint8_t;

// Browses the tree from each input downwards (ShowOwners: upwards through
// the owners). A node carries its element by handle and shows its name; a
// closed node holds at most one placeholder node (for the first child or
// owner), so the expand mark shows; opening fills it, closing empties it
// again, and Check brings the open part up to date with the tree. The tree
// is not told when elements change or go: until Check, a node of a freed
// element carries nil. Stop classes (exact classes) are shown closed for
// good. In owners mode Check compares the nodes with the owners, as opening
// lists them.
class TNelpa_TreeView : public TControlTool {
  KUV_CLASS(TNelpa_TreeView)
public:
  TNelpa_TreeView();
  ~TNelpa_TreeView() override;
  void CreateControl() override;
  TGuiTreeView* GetTreeView() const;

  // Nil removes every node; an element adds a root for it (after the
  // others) and is taken as selected.
  void SetInput(TElement* element) override;

  bool GetShowOwners() const { return FShowOwners; }
  void SetShowOwners(bool value) { FShowOwners = value; }
  const std::string& GetStatusText() const { return FStatusText; }
  void SetStatusText(const std::string& value) { FStatusText = value; }
  TElement* GetSelectedElement() const { return FSelectedElement.Get(); }
  const std::string& GetOnSelectScript() const { return FOnSelectScript.Get(); }
  void SetOnSelectScript(const std::string& value) { FOnSelectScript.Set(value); }
  // True refreshes the shown tree against the element tree.
  void SetCheck(bool value);
  bool GetUpdating() const { return FUpdating; }
  void SetUpdating(bool value) { FUpdating = value; }
  const std::string& GetStopClassList() const { return FStopClassList; }
  void SetStopClassList(const std::string& value);
  // The texts from the selected node's root down to it, joined by ".".
  std::string GetSelectedPath() const;

  // The handlers of the tree's events.
  virtual void NodeSelected(TGuiTreeNode* node);
  virtual void NodeExpanded(TGuiTreeNode* node);
  virtual void NodeCollapsed(TGuiTreeNode* node);

  // The element a node carries (nil when none or freed).
  TElement* ElementOf(TGuiTreeNode* node) const;

protected:
  // The elements a node of E lists: E's children, or in owners mode its
  // owners (an envelope: the one entity it stands for).
  std::vector<TElement*> listed(TElement* element) const;
  bool isStopClass(const TElement* element) const;
  TGuiTreeNode* addNode(TGuiTreeNode* parent, TElement* element);
  void givePlaceholder(TGuiTreeNode* node);
  void refresh(TGuiTreeNode* root);

  TElementRef<TElement> FSelectedElement;
  bool FShowOwners = false;
  std::string FStatusText;
  TStoredScript FOnSelectScript;
  bool FUpdating = false;
  std::vector<const TClass*> FStopClasses;
  bool FUseStopClasses = false;
  std::string FStopClassList;
};

// One report column: its Name is the caption, PropertyName the element
// property it shows, Width its pixels (0: as wide as its texts).
class TNelpa_ListColumn : public TOwnerElement {
  KUV_CLASS(TNelpa_ListColumn)
public:
  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value) { FPropertyName = value; }
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t value) { FWidth = value; }
  int32_t GetPropertyType() const { return FPropertyType; }
  void SetPropertyType(int32_t value) { FPropertyType = value; }

protected:
  std::string FPropertyName;
  int32_t FWidth = 0;
  int32_t FPropertyType = 0;
};

// The ordered column definitions of a list view.
class TNelpa_ListColumns : public TOwnerEntity {
  KUV_CLASS(TNelpa_ListColumns)
public:
  // Appends a new column of that name.
  void SetNextColumnName(const std::string& value);
  TNelpa_ListColumn* GetLastColumn();
  TNelpa_ListColumn* Column(int index);
};

// Lists the children of its input: an automatic "Name" column first (unless
// NoAutoNameColumn with columns defined), then one column per definition;
// optional check boxes taken from a Boolean property; column clicks that
// scripts use to sort. Everything is rebuilt on every new input; the column
// definitions live on as the child "COLUMNS".
class TNelpa_ListView : public TControlTool {
  KUV_CLASS(TNelpa_ListView)
public:
  TNelpa_ListView();
  void CreateControl() override;
  TGuiListView* GetListView() const;

  // The filling.
  void SetInput(TElement* element) override;

  TElement* GetSelectedElement() const;
  // Selects the first item that carries the element; none: no change.
  void SetSelectedElement(TElement* element);
  TElement* GetChangedElement() const { return FChangedItem.Get(); }
  const std::string& GetOnSelectScript() const { return FOnSelectScript.Get(); }
  void SetOnSelectScript(const std::string& value) { FOnSelectScript.Set(value); }
  const std::string& GetOnClickScript() const { return FOnClickScript.Get(); }
  void SetOnClickScript(const std::string& value) { FOnClickScript.Set(value); }
  const std::string& GetOnColumnClickScript() const { return FOnColumnClickScript.Get(); }
  // Also makes the headers clickable exactly when the text is not empty.
  void SetOnColumnClickScript(const std::string& value);
  const std::string& GetOnChangeScript() const { return FOnChangeScript.Get(); }
  void SetOnChangeScript(const std::string& value) { FOnChangeScript.Set(value); }
  // 0 vsIcon, 1 vsSmallIcon, 2 vsList, 3 vsReport (vsList without a control).
  int32_t GetViewStyle() const;
  void SetViewStyle(int32_t value);
  bool GetCheckBoxes() const;
  void SetCheckBoxes(bool value);
  bool GetColumnAutoSize() const;
  void SetColumnAutoSize(bool value);
  void SetCheckAll(bool value);
  bool GetCheckByProperty() const { return FCheckByProperty; }
  void SetCheckByProperty(bool value) { FCheckByProperty = value; }
  bool GetCHeckByPropertyReverse() const { return FCHeckByPropertyReverse; }
  void SetCHeckByPropertyReverse(bool value) { FCHeckByPropertyReverse = value; }
  const std::string& GetCheckPropertyName() const { return FCheckPropertyName; }
  void SetCheckPropertyName(const std::string& value) { FCheckPropertyName = value; }
  bool GetCHangedIsChecked() const;
  // The child "COLUMNS", made on first read.
  TNelpa_ListColumns* GetColumns();
  bool GetReadOnly() const;
  void SetReadOnly(bool value);
  bool GetNoAutoNameColumn() const { return FNoAutoNameColumn; }
  void SetNoAutoNameColumn(bool value) { FNoAutoNameColumn = value; }
  bool GetAutoSort() const { return FAutoSort; }
  void SetAutoSort(bool value) { FAutoSort = value; }
  int32_t GetSortByIndex() const { return FSortByIndex; }
  void SetSortByIndex(int32_t value) { FSortByIndex = value; }
  const std::string& GetSortBy() const { return FSortBy; }
  void SetSortBy(const std::string& value) { FSortBy = value; }
  bool GetSortOrder() const { return FSortOrder; }
  void SetSortOrder(bool value) { FSortOrder = value; }
  TNelpa_ListColumn* GetActualColumn() const { return FActualColumn.Get(); }
  void SetActualColumn(TNelpa_ListColumn* value) { FActualColumn = value; }

  // The handlers of the list's events.
  virtual void ItemSelected(int32_t index, bool selected);
  virtual void ListClick();
  virtual void ItemChange(int32_t index, TGuiItemChange change);
  virtual bool ItemChanging(int32_t index, TGuiItemChange change);
  virtual void ColumnClick(int32_t column);

protected:
  TStoredScript FOnSelectScript, FOnClickScript, FOnChangeScript;
  TElementRef<TElement> FChangedItem;
  bool FChangedItemCHecked = false;
  bool FIgnoreChanges = false;
  bool FCHeckByPropertyReverse = false;
  bool FCheckByProperty = false;
  std::string FCheckPropertyName;
  TElementRef<TNelpa_ListColumns> FColumns;
  bool FNoAutoNameColumn = false;
  bool FAutoSort = false;
  bool FSortOrder = false;
  std::string FSortBy;
  int32_t FSortByIndex = 0;
  TElementRef<TNelpa_ListColumn> FActualColumn;
  TStoredScript FOnColumnClickScript;
  bool FAutoNameColumn = false; // the last filling has the automatic column
};

void RegisterElementTreeViewClasses();

} // namespace kuv
