// The model explorer: a window that browses the element tree (children or owners) with a list of
// the selected element's children and their property values, and the tool that opens it.
#pragma once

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
class TGuiMenu;
class TRegisterClassModel;
class TWatchForm;

// The explorer tool. Its window is made on first use (reading Form or a
// window property) and freed with the tool. Closing the window posts a quit
// to the tool; the tool's owner (the main tool) frees it on the EndTask that
// follows.
class TExplorer : public TTool {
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

  virtual int32_t GetLeft();
  virtual int32_t GetTop();
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  virtual void SetLeft(int32_t value);
  virtual void SetTop(int32_t value);
  virtual void SetWidth(int32_t value);
  virtual void SetHeight(int32_t value);
  virtual std::string GetCaption();
  virtual void SetCaption(const std::string& value);

private:
  TExplorerForm* FForm = nullptr; // owned
  bool FModal = false;
  bool FShowOwners = false;
  bool FDontShowList = false;
};

// One node of the explorer's tree: an element, its text and images, and the
// nodes read so far below it. An unexpanded node holds at most its first
// child (or owner), so that it shows as expandable.
struct TExplorerNode {
  TElementRef<TElement> Element; // nil once the element is freed
  std::string Text;
  int32_t ImageIndex = -1;
  int32_t SelectedIndex = -1;
  bool Expanded = false;
  TExplorerNode* Parent = nullptr;
  std::vector<std::unique_ptr<TExplorerNode>> Children;
};

// One item of the explorer's list.
struct TExplorerItem {
  TElementRef<TElement> Element;
  std::string Caption;
  int32_t ImageIndex = -1;
  std::vector<std::string> SubItems;
};

// How the list shows its items (the three speed buttons).
enum class TExplorerViewStyle : uint8_t { vsIcon, vsList, vsReport };

// The explorer's window. Nodes are read lazily: one level at a time, when a
// node is expanded, and dropped again when it is collapsed, so the next
// expansion reads the element afresh. The tool is referenced, not owned.
class TExplorerForm {
public:
  explicit TExplorerForm(TExplorer* tool);
  ~TExplorerForm();
  TExplorerForm(const TExplorerForm&) = delete;
  TExplorerForm& operator=(const TExplorerForm&) = delete;

  TExplorer* Tool() const { return FTool.Get(); }
  TGuiForm* Window() const { return FWindow; }

  // Adds a root node for the element (earlier roots stay), fills it and
  // selects it.
  void SetModel(TElement* element);
  bool GetShowOwners() const { return FShowOwners; }
  void SetShowOwners(bool value) { FShowOwners = value; }
  bool GetDontShowList() const { return FDontShowList; }
  // Hides the list (the tree fills the window) or brings it back, refilled
  // for the selected node.
  void SetDontShowList(bool value);

  // The tree.
  const std::vector<std::unique_ptr<TExplorerNode>>& Roots() const { return FRoots; }
  void Expand(TExplorerNode* node);
  void Collapse(TExplorerNode* node);
  void Select(TExplorerNode* node);
  TExplorerNode* Selected() const { return FSelected; }
  // The element of the selected node; nil without one.
  TElement* SelectedElement() const;

  // The list, its columns (captions) and its style.
  const std::vector<TExplorerItem>& Items() const { return FItems; }
  const std::vector<std::string>& Columns() const { return FColumns; }
  // The property names shown as columns after "Name".
  const std::vector<std::string>& PropertyNames() const { return FPropertyNames; }
  TExplorerViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TExplorerViewStyle value);
  // How many times the columns were rebuilt.
  int ColumnRebuilds() const { return FColumnRebuilds; }
  std::string StatusText() const;

  // The context menu's entry of that caption ("Zobraz", "Vlavnosti" ...) as
  // the user picks it; false when there is no such entry.
  bool PickMenu(const std::string& caption);
  TGuiMenu* PopupMenu() const { return FPopupMenu; }
  // The tool-bar buttons (BitBtn1, b_W, SpeedButton1..3).
  TGuiControl* Button(const std::string& name) const;
  // b_W: opens the watch window, or closes the open one.
  void ToggleWatch();
  // The open watch window; nil when none is open.
  TWatchForm* Watch();
  // The close box: a quit to the tool, the watch window closed; allowed.
  bool CloseQuery();

  // Loads the system register's images (each a bitmap path resolved against
  // the root folder); a file that cannot be read gives an empty image so the
  // indexes stay aligned. The number of images.
  int ImageCount() const { return FImageCount; }

private:
  TExplorerNode* addNode(TExplorerNode* parent, TElement* element);
  void fillNode(TExplorerNode* node);
  void fillList(TElement* element);
  void fillOwners(TElement* element);
  void fillChildren(TElement* element);
  TRegisterClassModel* classModel(const TClass* cls);
  TRegisterClassModel* subClassModel(const TClass* cls);
  void postToMain(int32_t number);
  void loadImages();

  TElementRef<TExplorer> FTool;
  TGuiForm* FWindow = nullptr; // owned; owns the controls and menus
  TGuiControl* FStatusBar = nullptr;
  TGuiMenu* FPopupMenu = nullptr;
  std::unique_ptr<TWatchForm> FWatch;
  std::vector<std::unique_ptr<TExplorerNode>> FRoots;
  TExplorerNode* FSelected = nullptr;
  std::vector<TExplorerItem> FItems;
  std::vector<std::string> FColumns{"Name", "Count", "Owners"};
  std::vector<std::string> FPropertyNames;
  TExplorerViewStyle FViewStyle = TExplorerViewStyle::vsIcon;
  bool FShowOwners = false;
  bool FDontShowList = false;
  int FColumnRebuilds = 0;
  int FImageCount = 0;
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
