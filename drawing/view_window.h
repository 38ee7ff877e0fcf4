// The standard view window: a window tool that shows any element through the universal
// renderer, with the viewer, the scale and coordinates, printing and pictures; its form; the
// scale dialog.
#pragma once

#include "drawing/interactive_tool.h"
#include "drawing/window_placement.h"
#include "drawing/window_views.h"
#include "model/stored_scripts.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TBitmap;
class TGuiAction;
class TGuiComboBox;
class TGuiControl;
class TGuiForm;
class TGuiImage;
class TGuiMenu;
class TInterpretScript;
class TProjection;
class TStandardImageForm;
class TUniversalInterpret;

// The window tool of the standard view window ("Zobrazovač"). It owns the
// form, the image canvas device that draws into the form's picture, the
// universal renderer and the interactive tools (the first a viewer), and
// acts on the messages its form posts. A redraw or quit asked while the
// renderer draws waits in the st_BREAK_AND_DOIT and st_DIE flags of the
// tool's status and is carried out when the pass ends, broken or not.
class TFormToolManager : public TInteractiveTool, public TWindowPlacement, public TViewMessages {
  KUV_CLASS(TFormToolManager)
public:
  TFormToolManager();
  ~TFormToolManager() override;

  bool GetCloseAfterPrinting() const { return FCloseAfterPrinting; }
  void SetCloseAfterPrinting(bool value) { FCloseAfterPrinting = value; }
  bool GetQuickView() const { return FQuickView; }
  // Stored only when there is a form; the tool-bar button shows it.
  void SetQuickView(bool value);
  const std::string& GetPrintToFileName() const { return FPrintToFileName; }
  void SetPrintToFileName(const std::string& value) { FPrintToFileName = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  const std::string& GetOnPrinterChangedScript() const { return FOnPrinterChangedScript.Get(); }
  // A path that a load gave runs only from the trusted folders (model/stored_scripts.h).
  void SetOnPrinterChangedScript(const std::string& value) { FOnPrinterChangedScript.Set(value); }
  TStandardImageForm* GetForm() const { return FForm; }

  void SetSimpleMenu(bool value);
  virtual void SetNextTool(TInteractiveTool* tool);
  std::string GetActiveToolName();
  void SetActiveToolName(const std::string& value);
  std::string GetActiveToolClassName();
  void SetActiveToolClassName(const std::string& value);
  int32_t GetPageColor() const;
  void SetPageColor(int32_t value);
  TProjection* GetProjection() const;
  TInterpretScript* GetInterpretScript() const;
  void SetInterpretScript(TInterpretScript* value);
  void SetBreakReView(bool value);
  void SetElementForReView(TElement* element);
  void SetElementForKillReView(TElement* element);
  virtual void SetFreeForm(bool value);
  virtual void SetLoadFromFile(const std::string& path);
  virtual void SetSaveToFile(const std::string& path);
  void SetPrintIt(bool value);
  bool GetTile() const;
  void SetTile(bool value);
  void SetPrinterChanged(bool value);

  virtual bool GetVisible();
  virtual void SetVisible(bool value);
  virtual int32_t GetFormCursor();
  virtual void SetFormCursor(int32_t value);

  virtual void ShowScaleText(const std::string& text);
  virtual void CreateImageForm();
  virtual void CreateImageDevice();
  virtual void AttachImageBitmap();
  virtual void CreateViewInterpret();
  virtual void AttachInterpretDevice();
  virtual void CreateDefaultTool();
  virtual TGuiMenu* GetMainMenu();

  TTool* AddTool(TTool* tool) override;
  TTool* InsertTool(int index, TTool* tool) override;
  void RemoveTool(TTool* tool) override;
  void FreeTool(TTool* tool) override;
  void FreeTools();
  void FindToolByIcon() {}
  void SetActiveToolIndex(int32_t index) override;
  // Makes the form visible.
  void Show();
  // Fits the view to the input's extent (failures ignored).
  void ShowAll();

  void SetInput(TElement* element) override;
  void DoIt() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;
  void on_tm_Done(TNelpaMessage*& message, bool& handled) override;

  void on_tm_Open(TNelpaMessage*& message, bool& handled) override;
  void on_tm_SaveAs(TNelpaMessage*& message, bool& handled) override;
  virtual void on_tm_ToolSelected(TNelpaMessage*& message, bool& handled);
  void on_tm_Print(TNelpaMessage*& message, bool& handled) override;
  virtual void On_tm_QuickView(TNelpaMessage*& message, bool& handled);
  void On_tm_RePaint(TNelpaMessage*& message, bool& handled) override;
  void On_tm_NewScale(TNelpaMessage*& message, bool& handled) override;
  void on_tm_ShowAll(TNelpaMessage*& message, bool& handled) override;
  void On_tm_EndOfPrint(TNelpaMessage*& message, bool& handled) override;

  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Resize(TNelpaMessage*& message, bool& handled) override;

  // The renderer when it is a universal one.
  TUniversalInterpret* Universal() const;
  // A renderer that is drawing is only let go of here (its pass is broken);
  // it is freed once its pass has returned.
  void FreeElement(TElement* element) override;

protected:
  void ForgetChild(TElement* child) override;
  TGuiForm* PlacementWindow() override;

private:
  // Frees the form (the picture stays with the tool).
  void freeForm();
  // Frees the form and quits when the tool may.
  void dieNow();
  // Acts on a pending quit or redraw; true when there was one.
  bool actOnPending();
  void fitView(TElement* element);
  void wheel(TNelpaMessage* message, double factor);
  // Checks the Tools menu item of that class and no other.
  void markToolItem(const std::string& className);

  bool FCloseAfterPrinting = false;
  // The print that CloseAfterPrinting asks for has been posted.
  bool FPrintedToClose = false;
  bool FQuickView = false;
  std::string FPrintToFileName;
  bool FSilentMode = false;
  TStoredScript FOnPrinterChangedScript;
  TStandardImageForm* FForm = nullptr; // owned
  // The form's picture; it stays with the tool so that a pass that is
  // drawing when the form goes keeps a bitmap to draw on.
  TWindowPicture FPicture;
  // What was let go of while a pass ran; freed once none runs.
  TRetiredChildren FRetired;
};

// The form of the standard view window. It acts on nothing itself: every
// user action becomes a message to Tool. Needs the windowing layer.
class TStandardImageForm {
public:
  explicit TStandardImageForm(TDeviceTool* tool);
  virtual ~TStandardImageForm();
  TStandardImageForm(const TStandardImageForm&) = delete;
  TStandardImageForm& operator=(const TStandardImageForm&) = delete;

  TGuiForm* Window() const { return FWindow; }
  TGuiImage* Image() const { return FImage; }
  TGuiControl* Label(const std::string& name) const;
  TGuiControl* ToolBar() const { return FToolBar; }
  TGuiControl* b_QuickView() const { return Fb_QuickView; }
  TGuiMenu* MainMenu() const { return FMainMenu; }
  TGuiMenu* PopupMenu1() const { return FPopupMenu1; }
  TGuiMenu* PopupMenu2() const { return FPopupMenu2; }
  // The main menu's item or top-level menu of that component name (ASCII
  // case ignored); nil when there is none.
  TGuiAction* Item(const std::string& name) const;
  // The top-level menu's index in MainMenu, -1 when there is none.
  int Menu(const std::string& name) const;
  // Hides or shows a top-level menu or an item by component name.
  void SetMenuVisible(const std::string& name, bool visible);
  bool GetMenuVisible(const std::string& name) const;
  // Adds an item to the Tools menu; frees the item of that name.
  void AddToolItem(const std::string& name, const std::string& caption,
                   std::function<void()> onClick);
  void FreeToolItem(const std::string& name);
  // The names and captions of the Tools menu's items, in order.
  std::vector<std::pair<std::string, std::string>> ToolItems() const;
  // Checks the Tools item of that name (ASCII case ignored) and no other.
  void MarkToolItem(const std::string& name);
  bool ToolItemChecked(const std::string& name) const;

  bool GetIsActive() const { return FIsActive; }
  bool GetSizeMove() const { return FSizeMove; }
  int32_t GetImageWidth() const { return FImageWidth; }
  int32_t GetImageHeight() const { return FImageHeight; }
  // The screen point where PopupMenu1 last popped up (-1, -1: never).
  int32_t PopupX() const { return FPopupX; }
  int32_t PopupY() const { return FPopupY; }
  void PopupAt(int32_t x, int32_t y);

  // The form's events, as the window reports them.
  void Deactivated();
  // A link dropped from an explorer's tree on the form or btn_Link: the
  // element joins the envelope (a rectangle entity grows by it) and message
  // 36 with it draws it over the picture. An element that holds the
  // envelope itself is refused (the envelope would then hold itself).
  void LinkDropped(TElement* element);
  bool CloseQuery();
  void KeyDown(uint16_t key, uint32_t shift);
  void Mouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y);
  // A wheel turn at a point of the form (converted to the image's points).
  void Wheel(bool up, uint32_t shift, int32_t x, int32_t y);
  virtual void StartSizeMove();
  virtual void EndSizeMove();
  // The form was resized (the window's resize and the end of a move loop).
  void Resized();
  // Runs a menu item or button by component name, as a click does.
  bool Click(const std::string& name);
  void PopupMenu1Popup();

  // The window tool; nil once the tool let the form go.
  TDeviceTool* Tool() const { return FTool.Get(); }
  void ForgetTool() { FTool = nullptr; }
  bool IsPossibleToClose = false;
  // The picture the image shows (the tool's).
  void SetPicture(TBitmap* bitmap);

  // A form asked to go while one of its own events runs goes when that
  // event returns; otherwise at once.
  void Release();

private:
  struct TEventScope;
  void post(int32_t number, TElement* data = nullptr);
  void postKey(uint16_t key);
  void breakThen(int32_t number);
  void buildMenus();
  TGuiAction* addItem(int submenu, const std::string& name, const std::string& caption,
                      std::function<void()> onClick);

  TElementRef<TDeviceTool> FTool;
  TGuiForm* FWindow = nullptr; // owned; owns the controls and menus
  TGuiImage* FImage = nullptr;
  TGuiControl* FToolBar = nullptr;
  TGuiControl* Fb_QuickView = nullptr;
  TGuiMenu* FMainMenu = nullptr;
  TGuiMenu* FPopupMenu1 = nullptr;
  TGuiMenu* FPopupMenu2 = nullptr;
  int FToolsMenu = -1;
  std::vector<std::pair<std::string, int>> FMenus;
  bool FIsActive = true;
  bool FSizeMove = false;
  int32_t FImageWidth = 0;
  int32_t FImageHeight = 0;
  int32_t FPopupX = -1;
  int32_t FPopupY = -1;
  int FEventDepth = 0;
  bool FReleased = false;
};

// The scale dialog: an editable combo box of scale numbers and "Zobraz vše".
class Tf_SetScale {
public:
  Tf_SetScale();
  ~Tf_SetScale();
  Tf_SetScale(const Tf_SetScale&) = delete;
  Tf_SetScale& operator=(const Tf_SetScale&) = delete;

  TGuiForm* Window() const { return FWindow; }
  TGuiComboBox* Combo() const { return FCombo; }
  // Shows the dialog modally through the user-interface service.
  int32_t ShowModal();
  // The help keyword of F1: "Tf_SetScale_" and the focused control's name.
  std::string HelpKeyword(const std::string& focused) const { return "Tf_SetScale_" + focused; }

private:
  TGuiForm* FWindow = nullptr; // owned
  TGuiComboBox* FCombo = nullptr;
};

// What an element dragged from a tree (the explorer's) carries to the view
// window: "NELPA element " and its handle. A text of another form, or one
// whose element is gone, names nothing (nil).
std::string ElementLinkText(TElement* element);
TElement* ElementOfLinkText(const std::string& text);

void RegisterViewWindowClasses();

} // namespace kuv
