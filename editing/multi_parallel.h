// Groups of parallel lines drawn in one step: the dialog with the paired kind lists of the
// central and the satellite lines, and the editor that builds the lines, either around a new
// central line or beside an existing line.
#pragma once

#include "editing/layer_line_editor.h"
#include "editing/line_dialogs.h"
#include "geometry/geometry_types.h"
#include "platform/gui/gui_list_controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGuiItemComboBox;
class TGuiSpinEdit;
class TIntegerListElement;

// The form of TMultiParalelLineDialog: the line dialog's form with the two
// kind lists, the accuracy, the distance and the arc step between the
// figures of the line and the snapping section. Choosing an entry in one
// kind list chooses the entry of the same index in the other (when that
// list has one).
class TMultiParalelLineDialog_Form : public TLineDialog_Form {
public:
  TMultiParalelLineDialog_Form();

  TGuiControl* Panel2() const { return FPanel2.Get(); }
  TGuiControl* l_1() const { return Fl_1.Get(); }
  TGuiItemComboBox* ComboDruh() const { return FComboDruh.Get(); }
  TGuiControl* GroupPanel() const { return FGroupPanel.Get(); }
  TGuiControl* l_2() const { return Fl_2.Get(); }
  TGuiItemComboBox* ComboDruh1() const { return FComboDruh1.Get(); }
  TGuiControl* Label4() const { return FLabel4.Get(); }
  TGuiSpinEdit* ed_AtrPuv() const { return Fed_AtrPuv.Get(); }
  TGuiControl* Panel3() const { return FPanel3.Get(); }
  TGuiControl* Label5() const { return FLabel5.Get(); }
  TGuiControl* Label6() const { return FLabel6.Get(); }
  TGuiControl* ed_Distance() const { return Fed_Distance.Get(); }
  TGuiControl* cb_ArcStep() const { return Fcb_ArcStep.Get(); }
  TGuiControl* l_ArcStep1() const { return Fl_ArcStep1.Get(); }
  TGuiControl* l_ArcStep2() const { return Fl_ArcStep2.Get(); }
  TGuiControl* ed_ArcStep() const { return Fed_ArcStep.Get(); }

  // Chooses the entry of the other list with the index of the chosen one;
  // a list without that entry keeps its choice.
  void ComboDruhChange();
  void ComboDruh1Change();
  // The arc-step edit and its labels are enabled exactly when the box is checked.
  void cb_ArcStepClick();

private:
  TGuiRef<TGuiControl> FPanel2, Fl_1, FGroupPanel, Fl_2, FLabel4, FPanel3, FLabel5, FLabel6,
      Fed_Distance, Fcb_ArcStep, Fl_ArcStep1, Fl_ArcStep2, Fed_ArcStep;
  TGuiRef<TGuiItemComboBox> FComboDruh, FComboDruh1;
  TGuiRef<TGuiSpinEdit> Fed_AtrPuv;
};

// The dialog of the multi-parallel line editor. The kinds offered come from
// the line kinds of the first kind catalogue (TDiredDruhy) of the object
// model, reached by class and property name. The editor passes its settings
// in and reads them back by property name; distance, accuracy and arc step
// are taken over from the window whenever the answer keeps the line, the
// kinds only where the catalogue exists.
class TMultiParalelLineDialog : public TLineDialog {
  KUV_CLASS(TMultiParalelLineDialog)
public:
  TMultiParalelLineDialog();

  void DoIt() override;
  void CreateForm() override;

  TMultiParalelLineDialog_Form* GetMPLForm() const;
  // Created on first access as children of the dialog.
  TIntegerListElement* GetDruhy();
  TIntegerListElement* GetDruhy1();

  std::string GetDruhyList();
  void SetDruhyList(const std::string& value);
  std::string GetDruhy1List();
  void SetDruhy1List(const std::string& value);
  double GetDistance() const { return FDistance; }
  void SetDistance(double value) { FDistance = value; }
  int32_t GetCentralLineGroup() const { return FCentralLineGroup; }
  void SetCentralLineGroup(int32_t value) { FCentralLineGroup = value; }
  int32_t GetCentralLineColor() const { return FCentralLineColor; }
  void SetCentralLineColor(int32_t value) { FCentralLineColor = value; }
  int32_t GetCentralLineSymbol() const { return FCentralLineSymbol; }
  void SetCentralLineSymbol(int32_t value) { FCentralLineSymbol = value; }
  int32_t GetSatelitLineGroup() const { return FSatelitLineGroup; }
  void SetSatelitLineGroup(int32_t value) { FSatelitLineGroup = value; }
  int32_t GetSatelitLineColor() const { return FSatelitLineColor; }
  void SetSatelitLineColor(int32_t value) { FSatelitLineColor = value; }
  int32_t GetSatelitLineSymbol() const { return FSatelitLineSymbol; }
  void SetSatelitLineSymbol(int32_t value) { FSatelitLineSymbol = value; }
  int32_t GetAtrPuv() const { return FAtrPuv; }
  void SetAtrPuv(int32_t value) { FAtrPuv = value; }
  double GetArcStep() const { return FArcStep; }
  void SetArcStep(double value) { FArcStep = value; }
  bool GetUseArcStep() const { return FUseArcStep; }
  void SetUseArcStep(bool value) { FUseArcStep = value; }

protected:
  void ForgetChild(TElement* child) override;

private:
  // Fills a kind list from the codes of the list (with the catalogue only).
  void fillCombo(TGuiItemComboBox* combo, TIntegerListElement* codes, std::vector<int32_t>& shown);

  TElementRef<TIntegerListElement> FDruhy;
  TElementRef<TIntegerListElement> FDruhy1;
  double FDistance = 0;
  int32_t FSatelitLineSymbol = 0;
  int32_t FCentralLineColor = 0;
  int32_t FCentralLineGroup = 0;
  int32_t FCentralLineSymbol = 0;
  int32_t FSatelitLineColor = 0;
  int32_t FSatelitLineGroup = 0;
  int32_t FAtrPuv = 0;
  double FArcStep = 0;
  bool FUseArcStep = false;
  // The kind code of each entry of the two lists, in entry order.
  std::vector<int32_t> FShownCodes;
  std::vector<int32_t> FShownCodes1;
};

// Draws a central line with a satellite line on each side (new lines), or
// the central line and the opposite border line beside an existing border
// line, on the side where the mouse is. The central line of new lines goes
// to Level and the satellites to Level1; beside an existing line the
// central line goes to Level1 and the border line to Level. Every line made
// is a DireD line feature (by class name) with the kind, colour, symbol and
// accuracy of its role, stamped with a UUID, the time and the user id. A line
// whose layer is missing is not made, and the missing Level1 is reported
// once.
class TMultiParalelLineEditor : public TPolyLineEditorNoFrame {
  KUV_CLASS(TMultiParalelLineEditor)
public:
  TMultiParalelLineEditor();
  ~TMultiParalelLineEditor() override;

  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  void ExecuteDialog() override;
  void StoreObject() override;
  // Cleans the lines of the tree of R ("1": LevelQT1, else LevelQT) around
  // R's extent; the first two arguments are not used.
  void ClearTopology(TEntity* aLevel, TRectEntity* Rel, TRectEntity* R) override;
  void PrepareQTree() override;

  // ArcStep 0 or less becomes 5 with UseArcStep off; above 99 it becomes 99.
  void ClampArcStep();
  // The vertices of the offset of the edited line (empty for fewer than two vertices).
  std::vector<TDoubleCoord> OffsetOf(double distance, bool right);

  const std::string& GetLevel1Name() const { return FLevel1Name; }
  void SetLevel1Name(const std::string& value);
  TEntity* GetLevel1() const { return FLevel1.Get(); }
  TRectEntityQTree* GetLevelQT1() const { return FLevelQT1.Get(); }
  void SetLevelQT1(TRectEntityQTree* value);
  bool GetRSide() const { return FRSide; }
  void SetRSide(bool value) { FRSide = value; }
  double GetDistance() const { return FDistance; }
  void SetDistance(double value) { FDistance = value; }
  int32_t GetCentralLineGroup() const { return FCentralLineGroup; }
  void SetCentralLineGroup(int32_t value) { FCentralLineGroup = value; }
  int32_t GetCentralLineColor() const { return FCentralLineColor; }
  void SetCentralLineColor(int32_t value) { FCentralLineColor = value; }
  int32_t GetCentralLineSymbol() const { return FCentralLineSymbol; }
  void SetCentralLineSymbol(int32_t value) { FCentralLineSymbol = value; }
  int32_t GetSatelitLineGroup() const { return FSatelitLineGroup; }
  void SetSatelitLineGroup(int32_t value) { FSatelitLineGroup = value; }
  int32_t GetSatelitLineColor() const { return FSatelitLineColor; }
  void SetSatelitLineColor(int32_t value) { FSatelitLineColor = value; }
  int32_t GetSatelitLineSymbol() const { return FSatelitLineSymbol; }
  void SetSatelitLineSymbol(int32_t value) { FSatelitLineSymbol = value; }
  int32_t GetAtrPuv() const { return FAtrPuv; }
  void SetAtrPuv(int32_t value) { FAtrPuv = value; }
  bool GetSimpleParalel() const { return FSimpleParalel; }
  void SetSimpleParalel(bool value) { FSimpleParalel = value; }
  bool GetUseArcStep() const { return FUseArcStep; }
  void SetUseArcStep(bool value) { FUseArcStep = value; }
  double GetArcStep() const { return FArcStep; }
  void SetArcStep(double value) { FArcStep = value; }

protected:
  void ForgetChild(TElement* child) override;

private:
  // A new DireD line feature on the vertices with the attributes of its role, stamped.
  TGeometryElement* newLine(const std::vector<TDoubleCoord>& vertices, bool central);
  // The same around the edited polyline itself.
  TGeometryElement* newLineOn(TPolyElement* line, bool central);
  // Grows the layer's extent and adds the feature (a rectangle entity), else adds it.
  static void putInto(TEntity* layer, TGeometryElement* feature);
  // Reports once that Level1 is missing.
  void reportNoLevel1();
  // Forgets the line, the feature and the backup, clears Modified, activates anew.
  void resetAndActivate();

  double FDistance = 0;
  std::string FLevel1Name;
  TElementRef<TEntity> FLevel1;
  TElementRef<TRectEntityQTree> FLevelQT1;
  int32_t FCentralLineSymbol = 0;
  int32_t FSatelitLineGroup = 0;
  int32_t FCentralLineGroup = 0;
  int32_t FCentralLineColor = 0;
  int32_t FSatelitLineColor = 0;
  int32_t FSatelitLineSymbol = 0;
  bool FRSide = false;
  int32_t FAtrPuv = 0;
  bool FSimpleParalel = false;
  bool FUseArcStep = false;
  double FArcStep = 0;
  bool FNoLevel1Reported = false;
};

// Registers the multi-parallel dialog and editor (idempotent).
void RegisterMultiParallelClasses();

} // namespace kuv
