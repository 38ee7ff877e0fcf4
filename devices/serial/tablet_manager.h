// The tablet manager of the map editor: the tablet's reports as map positions and input
// messages, the transformation from tablet to map built from identical points, and its dialogs.
#pragma once

#include "devices/serial/tablet.h"
#include "model/element_ref.h"
#include "shell/control_tool.h"

#include <array>
#include <string>

namespace kuv {

class TGuiAction;
class TGuiCheckListBox;
class TGuiForm;
class TGuiMenu;
class TGuiRichEdit;
class TGuiSpeedButton;
class TGuiSpinEdit;
class TIDBod;
class TTransformation;
class TTransformation_Afinni2D;
class TTransformationTable;

// The name of a tablet button's action: 1 "Sejmutí bodu", 2 "Zrušení bodu",
// 3 "Zrušení linie", 4 "Ukončení linie", any other "-".
std::string ButtonToActionString(int32_t aBut);

// The list line of an identical point: eight blanks, the number, ".  dx:",
// the X residual, "  dy:" and the Y residual, each with a sign and three decimals.
std::string TransformationTableLine(const TIDBod& point);

// The manager's toolbar frame: the indicator panel and the tablet button
// with its menu of actions.
class TTabletManager_Frame : public TNelpa_Frame {
public:
  TTabletManager_Frame();
  // Colours the panel and enables the actions after the tablet was switched.
  void ShowRunning(bool on);

  TGuiControl* TabletPanel = nullptr;
  TGuiControl* ToolBar1 = nullptr;
  TGuiSpeedButton* ToolButton1 = nullptr;
  TGuiMenu* TabletPopupMenu = nullptr;
  TGuiAction* Tablet_Run = nullptr;
  TGuiAction* Tablet_Settings = nullptr;
  TGuiAction* Tablet_Transformation = nullptr;
  TGuiAction* Tablet_ShowTrafo = nullptr;
};

// The tablet settings dialog.
class TTabletDialog_Form {
public:
  TTabletDialog_Form();
  ~TTabletDialog_Form();
  TTabletDialog_Form(const TTabletDialog_Form&) = delete;
  TTabletDialog_Form& operator=(const TTabletDialog_Form&) = delete;

  void SetTool(TTool* tool) { FTool = tool; }
  void Button1Click();
  void Button2Click();
  // Shows the name of the action chosen in ed_<index> (1 to 4) in l_<index>.
  void ed_Change(int index);
  int32_t ShowModal();
  void AddMemoLine(const std::string& line);
  void ClearMemo();

  TGuiForm* Form = nullptr;
  TGuiControl* ed_ConfigFile = nullptr;
  TGuiControl* Button1 = nullptr;
  TGuiSpinEdit* ed_MoveTolerance = nullptr;
  TGuiControl* ed_CharDelay = nullptr;
  TGuiControl* ed_ExtraDelay = nullptr;
  TGuiControl* Button2 = nullptr;
  TGuiControl* l_X = nullptr;
  TGuiControl* l_Y = nullptr;
  TGuiControl* l_Button = nullptr;
  TGuiControl* l_Text = nullptr;
  std::array<TGuiSpinEdit*, 4> ed{};
  std::array<TGuiControl*, 4> l{};
  TGuiRichEdit* Memo = nullptr;
  TGuiControl* BitBtn1 = nullptr;
  TGuiControl* BitBtn3 = nullptr;

private:
  TElementRef<TTool> FTool;
};

// The table of identical points with their residuals.
class TTransformationTableDialog_Form {
public:
  TTransformationTableDialog_Form();
  ~TTransformationTableDialog_Form();
  TTransformationTableDialog_Form(const TTransformationTableDialog_Form&) = delete;
  TTransformationTableDialog_Form& operator=(const TTransformationTableDialog_Form&) = delete;

  TTransformationTable* GetTrTable() const { return FTrTable; }
  void SetTrTable(TTransformationTable* value);
  TTransformation* GetTransformation() const { return FTransformation; }
  void SetTransformation(TTransformation* value) { FTransformation = value; }
  // The user's toggle of the current item: the point on or off, then a refit.
  void LBClickCheck();
  int32_t ShowModal();

  TGuiForm* Form = nullptr;
  TGuiCheckListBox* LB = nullptr;
  TGuiControl* BitBtn2 = nullptr;
  TGuiControl* BitBtn5 = nullptr;
  TGuiControl* BitBtn6 = nullptr;
  TGuiControl* BitBtn1 = nullptr;
  TGuiControl* BitBtn3 = nullptr;
  TGuiControl* BitBtn4 = nullptr;

private:
  TTransformationTable* FTrTable = nullptr;
  TTransformation* FTransformation = nullptr;
};

enum TtmfStatus : uint8_t { tmfsNIL, tmfsEditTransformation };
enum TTrEditStatus : uint8_t { tresNIL, tresWaitingForMouse, tresWaitingForTablet };

// The frame tool of the tablet.
class TTabletManagerFrame : public TNelpaFrame {
  KUV_CLASS(TTabletManagerFrame)
public:
  TTabletManagerFrame();
  ~TTabletManagerFrame() override;

  std::string GetBActionsString() const;
  void SetBActionsString(const std::string& value);
  std::string GetConfigFile() const { return FConfigFile; }
  void SetConfigFile(const std::string& value) { FConfigFile = value; }
  int32_t GetMoveTolerance() const { return FMoveTolerance; }
  void SetMoveTolerance(int32_t value) { FMoveTolerance = value; }
  std::string GetTransformationTableFile() const { return FTransformationTableFile; }
  void SetTransformationTableFile(const std::string& value) { FTransformationTableFile = value; }
  bool GetTest() const { return FTest; }
  void SetTest(bool value);
  void SetAction_Run(bool value);
  void SetAction_Transform(bool value);
  void SetAction_Settings(bool value);
  void SetAction_ShowTrafo(bool value);
  uint32_t GetCharDelayTime() const { return FCharDelayTime; }
  void SetCharDelayTime(uint32_t value) { FCharDelayTime = value; }
  uint16_t GetExtraDelayTime() const { return FExtraDelayTime; }
  void SetExtraDelayTime(uint16_t value) { FExtraDelayTime = value; }

  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void EndFlashTool() override;
  void CreateFrame() override;

  // A tablet report (tablet units).
  void TabletProcedure(double aX, double aY, int32_t Button, bool ButtonChanged);
  void TabletProcessError(uint32_t place, uint32_t code, const std::string& msg);

  // The table file: "TrTable.ott" in the program's root folder.
  static std::string TableFileName();

  TTablet* GetTablet() const { return FTablet.Get(); }
  TTransformation_Afinni2D* GetTransformation() const { return FTransformation.Get(); }
  TTransformationTable* GetTransformationTable() const { return FTransformationTable.Get(); }
  TTabletManager_Frame* GetTFrame() const;
  TTabletDialog_Form* GetDialog() const { return FDialog; }
  TtmfStatus GetTmfStatus() const { return FtmfStatus; }
  TTrEditStatus GetTrEditStatus() const { return FTrEditStatus; }
  int32_t GetAction(int button) const;
  bool GetCursorVisible() const { return FCursorVisible; }
  // Called after each drawing of the cursor cross (tests watch the order).
  std::function<void()> OnCursorDrawn;

private:
  void ensureTablet();
  void ensureTransformation();
  TTransformationTable* ensureTable();
  void loadTable();
  bool saveTable();
  void setEditStatus(TTrEditStatus status);
  void postStatusText();
  void drawTabletCursor();
  void drawTargetCross(int32_t x, int32_t y);
  void drawPointLabel(int32_t x, int32_t y, const std::string& text);
  void drawIdenticalPoints();
  void applyDelayRule();

  TElementRef<TTablet> FTablet;
  TElementRef<TTransformation_Afinni2D> FTransformation;
  TElementRef<TTransformationTable> FTransformationTable;
  TTabletDialog_Form* FDialog = nullptr;
  std::array<int32_t, 4> FBActions{};
  TtmfStatus FtmfStatus = tmfsNIL;
  TTrEditStatus FTrEditStatus = tresNIL;
  int32_t FLastX = 0, FLastY = 0;
  bool FCursorVisible = false;
  double FTX = 0, FTY = 0;
  std::string FConfigFile;
  int32_t FMoveTolerance = 0;
  std::string FTransformationTableFile;
  bool FTest = false;
  uint32_t FCharDelayTime = 0;
  uint16_t FExtraDelayTime = 0;
};

void RegisterTabletManagerClasses();

} // namespace kuv
