// The model explorer: a window that browses the element tree (children or owners) with a list of
// the selected element's children and their property values, and the tool that opens it.
#pragma once

#include "drawing/window_placement.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TClass;
class TExplorerForm;
class TGuiAction;
class TGuiControl;
class TGuiForm;
class TGuiImageList;
class TGuiListView;
class TGuiMenu;
struct TGuiTreeNode;
class TGuiTreeView;
class TRegisterClassModel;
class TWatchForm;

// The explorer tool. Its window is made on first use (reading Form or a
// window property) and freed with the tool. Closing the window posts a quit
// to the tool; the tool's owner (the main tool) frees it on the EndTask that
// follows.
class TExplorer : public TTool, public TWindowPlacement {
  KUV_CLASS(TExplorer)
public:
  ~TExplorer() override;

  TExplorerForm* GetForm();
  bool GetModal() const { return FModal; }
  void SetModal(bool value) { FModal = value; }
  bool GetShowOwners() const { return FShowOwners; }
  void SetShowOwners(bool value) { FShowOwners = value; }
  bool GetDontShowList() const { return FDontShowList; }
  void SetDontShowList(bool value) { FDontShowList = value; }

  // Nothing without Input; else the window takes ShowOwners and
  // DontShowList, gets Input as a new root and shows (modally with Modal).
  void DoIt() override;

protected:
  // The window the placement properties read and write.
  TGuiForm* PlacementWindow() override;

private:
  TExplorerForm* FForm = nullptr; // owned
  bool FModal = false;
  bool FShowOwners = false;
  bool FDontShowList = false;
};

// How the list shows its items (the three speed buttons).
enum class TExplorerViewStyle : uint8_t { vsIcon, vsList, vsReport };

// The explorer's window: a tree of elements on the left (nodes carry the
// element's handle), a list of the selected element's children or owners on
// the right, a status line. Nodes are read lazily: a node holds only its
// first child (or owner) until it is expanded, which reads one level; a
// collapse drops the level again, so the next expansion reads the element
// afresh. The tool is referenced, not owned.
class TExplorerForm {
public:
  explicit TExplorerForm(TExplorer* tool);
  ~TExplorerForm();
  TExplorerForm(const TExplorerForm&) = delete;
  TExplorerForm& operator=(const TExplorerForm&) = delete;

  TExplorer* Tool() const { return FTool.Get(); }
  TGuiForm* Window() const { return FWindow; }
  TGuiTreeView* TreeView() const { return FTreeView; }
  TGuiListView* ListView() const { return FListView; }
  TGuiImageList* ImageList() const { return FImageList; }

  // Adds a root node for the element (earlier roots stay), fills it and
  // selects it, which fills the list.
  void SetModel(TElement* element);
  bool GetShowOwners() const { return FShowOwners; }
  void SetShowOwners(bool value) { FShowOwners = value; }
  bool GetDontShowList() const { return FDontShowList; }
  // Hides the list (the tree fills the window) or brings it back, refilled
  // for the selected node.
  void SetDontShowList(bool value);

  // The element a node stands for (nil once it is freed).
  TElement* ElementOf(TGuiTreeNode* node) const;
  // The element of the selected node; nil without one.
  TElement* SelectedElement() const;

  // The property names shown as list columns after "Name".
  const std::vector<std::string>& PropertyNames() const { return FPropertyNames; }
  // How many times the columns were rebuilt.
  int ColumnRebuilds() const { return FColumnRebuilds; }
  TExplorerViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TExplorerViewStyle value);
  std::string StatusText() const;

  // The context menu's entry of that caption ("Zobraz", "Vlastnosti" ...)
  // as the user picks it; false when there is no such entry.
  bool PickMenu(const std::string& caption);
  TGuiMenu* PopupMenu() const { return FPopupMenu; }
  // A control of the window by name (BitBtn1, b_W, SpeedButton1 ...).
  TGuiControl* Control(const std::string& name) const;
  // b_W: opens the watch window, or closes the open one.
  void ToggleWatch();
  // The open watch window; nil when none is open.
  TWatchForm* Watch();
  // The close box: a quit to the tool, the watch window closed; allowed.
  bool CloseQuery();

private:
  TGuiTreeNode* addRoot(TElement* element);
  void fillNode(TGuiTreeNode* node);
  void expanded(TGuiTreeNode* node);
  void collapsed(TGuiTreeNode* node);
  void selected(TGuiTreeNode* node);
  void fillList(TElement* element);
  void fillOwners(TElement* element);
  void fillChildren(TElement* element);
  int32_t imageOf(TElement* element);
  TRegisterClassModel* classModel(const TClass* cls);
  TRegisterClassModel* subClassModel(const TClass* cls);
  void postToMain(int32_t number);
  void loadImages();

  TElementRef<TExplorer> FTool;
  TGuiForm* FWindow = nullptr; // owned; owns the controls and menus
  TGuiTreeView* FTreeView = nullptr;
  TGuiListView* FListView = nullptr;
  TGuiControl* FSplitter = nullptr;
  TGuiControl* FStatusBar = nullptr;
  TGuiImageList* FImageList = nullptr;
  TGuiMenu* FPopupMenu = nullptr;
  std::unique_ptr<TWatchForm> FWatch;
  std::vector<std::string> FPropertyNames;
  TExplorerViewStyle FViewStyle = TExplorerViewStyle::vsIcon;
  bool FShowOwners = false;
  bool FDontShowList = false;
  int FColumnRebuilds = 0;
  int FSelections = 0;
  // The class-model cache: the last class and sub-class looked up, their
  // models, and the child class of the last column rebuild.
  const TClass* FLastClass = nullptr;
  TElementRef<TRegisterClassModel> FClassModel;
  const TClass* FLastSubClass = nullptr;
  TElementRef<TRegisterClassModel> FSubClassModel;
  const TClass* FColumnsClass = nullptr;
};

void RegisterExplorerClasses();

} // namespace kuv
