// The merge-mark line editor: detail lines move between the DET and SLU layers, and the merge mark
// on an SLU line is placed, turned and shifted; with its small dialog.
#pragma once

#include "editing/graphic_editor.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>

namespace kuv {

class TBooleanTool;
class TDevice;
class TDiredLineElement;
class TDireDSymbols;
class TIntegerListElement;
class TRectEntityQTree;

enum TSluckovaniStatus : uint8_t { ssFind, ssAngle, ssPosition, ssFirst, ssSecond, ssOld };

// What the two mark editors keep of their layers: the paths, the DET line
// layer and the mark layer found from them, the quad trees over the two
// (children of the editor, rebuilt at each activation) and the point-symbol
// library of the service directory's "Fonty.txt" (owned; nil without the
// file).
class TMarkLayers {
public:
  explicit TMarkLayers(TGraphicEditor& editor) : FEditor(editor) {}
  ~TMarkLayers();
  TMarkLayers(const TMarkLayers&) = delete;
  TMarkLayers& operator=(const TMarkLayers&) = delete;

  void SetDetLevel(const std::string& value);
  void SetSLULevel(const std::string& value);
  // Looks both layers up again from their paths.
  void LookUp();
  // Frees both trees; then, under "Příprava vrstev...", makes "DET QT" over
  // the DET layer (when withDet and the layer exists) and "SLU QT" over the
  // mark layer.
  void BuildTrees(bool withDet);
  void FreeTrees();
  // Reads the symbol library anew when the file exists, drawing on the editor's device.
  void LoadSymbols();
  // The editor lost a child: a tree that was it reads nil.
  void Forget(TElement* child);
  // The model length of the pixels on the editor's device.
  double ModelLength(int32_t pixels) const;

  std::string DetLevel, SLULevel;
  TElementRef<TEntity> DetLayer, MarkLayer;
  TElementRef<TRectEntityQTree> DetQT, SLUQT;
  TDireDSymbols* Symbols = nullptr;

private:
  TRectEntityQTree* newTree(TElementRef<TRectEntityQTree>& field, const char* name, TEntity* layer);
  TGraphicEditor& FEditor;
};

// The form of the merge-mark dialog: "Zobrazit slučku" and the buttons of
// the angle (result 3) and position (result 4) modes.
class TSluckovaniDialog_Form : public TNelpaDialog_Form {
public:
  TSluckovaniDialog_Form();
  // The check box's click: the two buttons follow it, the dialog's owners
  // hear of it (message 50) and messages are pumped.
  void cb_SluckaClick();

  TGuiControl* cb_Slucka = nullptr;
  TGuiControl* b_Angle = nullptr;
  TGuiControl* b_Position = nullptr;
};

// The merge-mark dialog; Slucka is its check box (false without a form).
class TSluckovaniDialog : public TNelpaDialog {
  KUV_CLASS(TSluckovaniDialog)
public:
  TSluckovaniDialog();
  void DoIt() override;
  void CreateForm() override;
  TSluckovaniDialog_Form* GetForm() const;
  bool GetSlucka() const;
  void SetSlucka(bool value);
};

// The editor. A mark lives on its line: the line's Symbol is the mark's
// symbol number (0: none), the line geometry's reference point its place
// and the geometry's Angle its direction. Lines move between the two layers
// and the two quad trees (children of the editor, rebuilt at each
// activation) follow them. The point-symbol library is read from the
// service directory's "Fonty.txt" at activation and owned by the editor.
class TSluckovani : public TGraphicEditor {
  KUV_CLASS(TSluckovani)
public:
  TSluckovani();

  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Resize(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  virtual void ChangeCursor();
  virtual void ChangeAngle();
  virtual void ChangePosition();

  // Places the mark on the line at the foot nearest to (X, Y).
  void SetPointOnLine();
  void StoreLineToSlu();
  void StoreLineToDet();

  const std::string& GetDetLevel() const { return FLayers.DetLevel; }
  void SetDetLevel(const std::string& value) { FLayers.SetDetLevel(value); }
  const std::string& GetSLULevel() const { return FLayers.SLULevel; }
  void SetSLULevel(const std::string& value) { FLayers.SetSLULevel(value); }
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  int32_t GetSlucka() const { return FSlucka; }
  void SetSlucka(int32_t value) { FSlucka = value; }
  bool GetRepairOnly() const { return FRepairOnly; }
  void SetRepairOnly(bool value) { FRepairOnly = value; }
  std::string GetDruhyList();
  void SetDruhyList(const std::string& value);
  const std::string& GetErrorDruhMessage() const { return FErrorDruhMessage; }
  void SetErrorDruhMessage(const std::string& value) { FErrorDruhMessage = value; }
  const std::string& GetErrorAreaBorderMessage() const { return FErrorAreaBorderMessage; }
  void SetErrorAreaBorderMessage(const std::string& value) { FErrorAreaBorderMessage = value; }
  const std::string& GetErrorToolMessage() const { return FErrorToolMessage; }
  void SetErrorToolMessage(const std::string& value) { FErrorToolMessage = value; }
  const std::string& GetCheckAreaClassName() const { return FCheckAreaClassName; }
  void SetCheckAreaClassName(const std::string& value);
  TBooleanTool* GetCheckTool() const;
  void SetCheckTool(TBooleanTool* value);

  TEntity* GetDetLines() const { return FLayers.DetLayer.Get(); }
  TEntity* GetSluLines() const { return FLayers.MarkLayer.Get(); }
  TRectEntityQTree* GetDetQT() const;
  TRectEntityQTree* GetSLUQT() const;
  TDiredLineElement* GetLine() const;
  double GetX() const { return FX; }
  double GetY() const { return FY; }
  TSluckovaniStatus GetSluckovaniStatus() const { return FStatus; }
  bool GetDetFound() const { return FDetFound; }
  bool GetError_Druh() const { return FError_Druh; }
  bool GetError_AreaBorder() const { return FError_AreaBorder; }
  bool GetError_Tool() const { return FError_Tool; }
  bool GetIsSlucka() const;
  double GetOldX() const { return FOldX; }
  double GetOldY() const { return FOldY; }
  double GetOldAngle() const { return FOldAngle; }
  int32_t GetOldSymbol() const { return FOldSymbol; }
  TIntegerListElement* GetDruhy();

protected:
  void ForgetChild(TElement* child) override;

private:
  TElement* find(TRectEntityQTree* tree);
  bool checkDetLine(TElement* hit);
  void runDialog(int32_t mouseX, int32_t mouseY);
  void redrawLine();
  bool markChanged() const;

  TMarkLayers FLayers{*this};
  int32_t FPixelTolerance = 0;
  int32_t FSlucka = 0;
  bool FRepairOnly = false;
  std::string FErrorDruhMessage, FErrorAreaBorderMessage, FErrorToolMessage;
  std::string FCheckAreaClassName;
  const TClass* FCheckAreaClass = nullptr;
  TElementRef<TBooleanTool> FCheckTool;
  double FX = 0, FY = 0;
  TSluckovaniStatus FStatus = ssFind;
  bool FDetFound = false;
  bool FError_Druh = false, FError_AreaBorder = false, FError_Tool = false;
  double FOldX = 0, FOldY = 0, FOldAngle = 0;
  int32_t FOldSymbol = 0;
};

void RegisterMergeMarkClasses();

} // namespace kuv
