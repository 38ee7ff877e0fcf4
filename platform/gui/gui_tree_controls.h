// Views of many items: the image list, the tree view (lazy nodes, images, drag source) and the
// list view (icon, list and report styles, columns, sub-items, check boxes, column clicks).
#pragma once

#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_image_list.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;

// A node of a tree view: valid until it, or a node above it, is deleted.
struct TGuiTreeNode;

// What a new node shows and carries.
struct TGuiTreeNodeInit {
  std::string Text;
  uint64_t Data = 0;
  int32_t Image = -1;
};

// A tree of text nodes, each with a number the caller gives it (the shell
// keeps element handles there). Nodes are added when a caller wants them:
// a node shows an expand mark while it has children, so a caller gives a
// closed node one placeholder child and fills it when OnExpanded comes
// (lazy nodes). OnExpanding may refuse an expansion. OnChange follows every
// change of the selected node (nullptr: none), except those that deleting
// nodes causes. As a drag source, a node dragged by the user becomes the
// text that OnStartDrag answers (nothing for an empty one), dropped on a
// target of SetGuiDropTarget.
class TGuiTreeView : public TGuiControl {
public:
  TGuiTreeView();

  TGuiTreeNode* AddRoot(const TGuiTreeNodeInit& init);
  TGuiTreeNode* AddChild(TGuiTreeNode* parent, const TGuiTreeNodeInit& init);
  // Appends many children at once (far faster than one by one).
  void AddChildren(TGuiTreeNode* parent, const std::vector<TGuiTreeNodeInit>& inits);
  // Deletes the node with everything below it.
  void DeleteNode(TGuiTreeNode* node);
  void DeleteChildren(TGuiTreeNode* node);
  void Clear();

  int32_t RootCount() const;
  TGuiTreeNode* Root(int32_t index) const;
  TGuiTreeNode* Parent(TGuiTreeNode* node) const;
  int32_t ChildCount(TGuiTreeNode* node) const;
  TGuiTreeNode* Child(TGuiTreeNode* node, int32_t index) const;
  // How many nodes the tree holds in all.
  int32_t NodeCount() const;

  std::string NodeText(TGuiTreeNode* node) const;
  void SetNodeText(TGuiTreeNode* node, const std::string& text);
  uint64_t NodeData(TGuiTreeNode* node) const;
  void SetNodeData(TGuiTreeNode* node, uint64_t data);
  int32_t NodeImage(TGuiTreeNode* node) const;
  void SetNodeImage(TGuiTreeNode* node, int32_t image);

  bool IsExpanded(TGuiTreeNode* node) const;
  // Opens or closes the node as the user does: OnExpanding, OnExpanded and
  // OnCollapsed run.
  void Expand(TGuiTreeNode* node);
  void Collapse(TGuiTreeNode* node);

  TGuiTreeNode* GetSelected() const;
  // Selects as the user does (OnChange runs when the selection changes).
  void Select(TGuiTreeNode* node);

  // No repaint between BeginUpdate and the matching EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  // A right click selects the node under it.
  bool GetRightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool value) { FRightClickSelect = value; }
  void SetImages(TGuiImageList* images);
  TGuiImageList* GetImages() const { return FImages.Get(); }
  bool GetDragSource() const { return FDragSource; }
  void SetDragSource(bool value);
  // What dragging the node carries (see SetGuiDropTarget).
  std::string DragText(TGuiTreeNode* node) const;

  std::function<void(TGuiTreeNode* node)> OnChange;
  std::function<bool(TGuiTreeNode* node)> OnExpanding;
  std::function<void(TGuiTreeNode* node)> OnExpanded;
  std::function<void(TGuiTreeNode* node)> OnCollapsed;
  std::function<std::string(TGuiTreeNode* node)> OnStartDrag;
  std::function<void(TGuiTreeNode* node)> OnDblClick;

  // Used by the tree's widget.
  bool deleting() const { return FDeleting > 0; }
  bool rightClickSelect() const { return FRightClickSelect; }

private:
  void* FTree = nullptr; // owned by the panel's widget
  TGuiRef<TGuiImageList> FImages;
  int32_t FDeleting = 0;
  int32_t FUpdating = 0;
  bool FHideSelection = true;
  bool FRightClickSelect = false;
  bool FDragSource = false;
};

enum class TGuiViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

// Column widths with a meaning of their own.
inline constexpr int32_t kColumnFitContents = -1; // as wide as the widest text
inline constexpr int32_t kColumnFitHeader = -2;   // as wide as the widest text or the caption

// Kinds of item change that OnChanging and OnChange report.
enum class TGuiItemChange : uint8_t { ctText, ctImage, ctState };

// A list of items, each with a caption, sub-items (the report's further
// columns), a check box state, an image and a number the caller gives it.
// The report style shows the columns; the icon and list styles show the
// captions. Columns with a fitting width take their width again whenever
// items are added (after EndUpdate when inside an update).
// Events: OnSelectItem(index, selected) for every item whose selection
// changes; OnClick for the user's clicks; OnChanging (before; false
// refuses) and OnChange (after) for a change of an item's check state, by
// the user or by code; OnColumnClick for a click on a column header while
// column clicks are on.
class TGuiListView : public TGuiControl {
public:
  TGuiListView();
  ~TGuiListView() override;

  TGuiViewStyle GetViewStyle() const { return FStyle; }
  void SetViewStyle(TGuiViewStyle value);

  int32_t AddColumn(const std::string& caption, int32_t width);
  void ClearColumns();
  int32_t ColumnCount() const;
  std::string ColumnCaption(int32_t index) const;
  int32_t ColumnWidth(int32_t index) const;
  void SetColumnWidth(int32_t index, int32_t width);
  // Auto-size: the column takes the rest of the view's width.
  bool GetColumnAutoSize(int32_t index) const;
  void SetColumnAutoSize(int32_t index, bool value);
  bool GetColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool value);

  int32_t AddItem(const std::string& caption, uint64_t data = 0);
  void ClearItems();
  int32_t ItemCount() const;
  std::string ItemCaption(int32_t index) const;
  void SetItemCaption(int32_t index, const std::string& text);
  uint64_t ItemData(int32_t index) const;
  // The first item with that data, or -1.
  int32_t IndexOfData(uint64_t data) const;
  // Appends a sub-item (the next column's text) to the item.
  void AddSubItem(int32_t index, const std::string& text);
  int32_t SubItemCount(int32_t index) const;
  std::string SubItem(int32_t index, int32_t sub) const;
  int32_t ItemImage(int32_t index) const;
  void SetItemImage(int32_t index, int32_t image);

  bool GetCheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool value);
  bool GetItemChecked(int32_t index) const;
  // By code: OnChanging and OnChange run as for the user's toggle.
  void SetItemChecked(int32_t index, bool value);
  // The user's click on an item's check box.
  void ToggleItem(int32_t index);

  // How an item is drawn: its caption's colour (-1: the view's own) and
  // weight, and a rectangle of a colour in the cell of a further column,
  // inset by the pixels (a column of 0 or less: none).
  int32_t GetItemTextColor(int32_t index) const;
  void SetItemTextColor(int32_t index, int32_t color);
  bool GetItemBold(int32_t index) const;
  void SetItemBold(int32_t index, bool value);
  void SetItemSwatch(int32_t index, int32_t column, int32_t color, int32_t inset);
  // The item whose row holds the point of the control (-1: none).
  int32_t ItemAt(int32_t x, int32_t y) const;
  // A mouse button (0 left, 1 right, 2 middle) released over the report, at
  // that point of the control.
  std::function<void(int32_t button, int32_t x, int32_t y)> OnMouseUp;
  // Items can be dragged: the drag carries the text that OnStartDrag
  // answers for the item (nothing for an empty one), dropped on a target of
  // SetGuiDropTarget (the list view itself may be one).
  bool GetDragSource() const { return FDragSource; }
  void SetDragSource(bool value);
  std::string DragText(int32_t index) const;
  std::function<std::string(int32_t index)> OnStartDrag;

  // The first selected item, or -1.
  int32_t GetSelectedIndex() const;
  // Selects only that item (-1: none).
  void SetSelectedIndex(int32_t index);
  bool GetItemSelected(int32_t index) const;
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  // The user's click on an item: selects it, then OnClick.
  void ClickItem(int32_t index);
  // The user's click on a column header (nothing while column clicks are off).
  void ClickColumn(int32_t index);

  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  void SetSmallImages(TGuiImageList* images);
  void SetLargeImages(TGuiImageList* images);

  void BeginUpdate();
  void EndUpdate();

  std::function<void(int32_t index, bool selected)> OnSelectItem;
  std::function<void()> OnClick;
  std::function<bool(int32_t index, TGuiItemChange change)> OnChanging;
  std::function<void(int32_t index, TGuiItemChange change)> OnChange;
  std::function<void(int32_t column)> OnColumnClick;
  std::function<void(int32_t index)> OnDblClick;

  // Used by the view's model and widgets.
  void* model() const { return FModel; }
  TGuiImageList* imagesFor(bool large) const;

protected:
  bool GetOwnProperty(std::string_view name, std::string& value) const override;
  bool SetOwnProperty(std::string_view name, const std::string& value) override;

private:
  void fitColumns();
  void* FModel = nullptr;  // owned here
  void* FReport = nullptr; // owned by the panel's widget
  void* FList = nullptr;   // owned by the panel's widget
  TGuiRef<TGuiImageList> FSmallImages, FLargeImages;
  TGuiViewStyle FStyle = TGuiViewStyle::vsIcon;
  int32_t FUpdating = 0;
  bool FFitPending = false;
  bool FColumnClick = true;
  bool FCheckBoxes = false;
  bool FMultiSelect = false;
  bool FReadOnly = false;
  bool FDragSource = false;
  bool FHideSelection = true;
  bool FSyncing = false;
};

} // namespace kuv
