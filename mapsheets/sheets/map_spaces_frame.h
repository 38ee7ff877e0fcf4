// The map-sheet systems window: the tool bar frame with its toggle button, the floating form
// with the SMO, Gusterberg and St. Stephan pages, and the grids drawn over the map view.
#pragma once

#include "shell/control_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiControl;
class TGuiForm;
class TGuiItemComboBox;
class TGuiPageControl;
class TGuiSpeedButton;
class TInterpretMap_SK;
class TMapSpaces_Form;
class TMap_SK;
class TMaps_SK;
class TSMO;

// The tool bar frame: one toggle button that opens and closes the form.
class TMapSpaces_Frame : public TNelpa_Frame {
public:
  TMapSpaces_Frame();
  TGuiSpeedButton* But = nullptr;
};

// The frame tool of the editor window's tool bar. It draws the SMO grid and
// the stable-cadastre sheets over the view after every completed redraw,
// names the sheets under the mouse in its form and zooms the view to a sheet
// found by name. The SMO index and the two cadastre systems are made on
// first use and live as its children; an open form is freed first when the
// tool is destroyed.
class TMapSpacesFrame : public TNelpaFrame {
  KUV_CLASS(TMapSpacesFrame)
public:
  TMapSpacesFrame();
  ~TMapSpacesFrame() override;
  void CreateFrame() override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void on_tm_Done(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  virtual void on_tm_Hide(TNelpaMessage*& message, bool& handled);

  TMapSpaces_Frame* GetMSFrame() const;
  TMapSpaces_Form* GetForm() const { return FForm; }
  // Made on first use; a sheet list that cannot be read raises.
  TSMO* GetSMO();
  // Loaded on first use; nil when the installation's file yields nothing.
  TMaps_SK* GetGusterberg();
  TMaps_SK* GetStepan();
  TInterpretMap_SK* GetSKInterpret();
  bool GetWaitForDone() const { return FWaitForDone; }

  bool GetFormActive() const { return FForm != nullptr; }
  void SetFormActive(bool value);
  bool GetShowGusterbergSections() const { return FShowGusterbergSections; }
  void SetShowGusterbergSections(bool value);
  bool GetShowStepanSections() const { return FShowStepanSections; }
  void SetShowStepanSections(bool value);
  void SetFindGusterbergName(const std::string& value);
  void SetFindStepanName(const std::string& value);
  void SetFindSMOName(const std::string& value);
  // The SMO grid (and its overlap band) over the device's clipped view.
  void DrawSMOGrid();

  int32_t FFormLeft = 0;
  int32_t FFormTop = 0;
  bool FShowSMO = false;
  int32_t FShowSMOScale = 0;
  int32_t FShowSMOColor = 0;
  bool FShowSMOOverlay = false;
  int32_t FShowSMOOverlayColor = 0;
  double FShowSMOOverlayH = 0;
  double FShowSMOOverlayV = 0;
  bool FShowGusterberg = false;
  bool FShowStepan = false;
  int32_t FShowGusterbergColor = 0;
  int32_t FShowStepanColor = 0;
  bool FShowGusterbergSections = false;
  bool FShowStepanSections = false;
  int32_t FShowGusterbergSectionsColor = 0;
  int32_t FShowStepanSectionsColor = 0;

private:
  TMaps_SK* loadSystem(TElementRef<TMaps_SK>& field, bool& tried, const char* file);
  void findCadastreSheet(TMaps_SK* system, const std::string& name, bool sections,
                         TGuiItemComboBox* sectionCombo);
  // Fits the editor window up the owner chain to the element, lets the
  // window's messages run, and frees the element when it is temporary.
  bool zoomTo(TElement* element);
  void drawSystem(TMaps_SK* system, bool sections, int32_t color, int32_t sectionsColor);

  TMapSpaces_Form* FForm = nullptr;
  TElementRef<TSMO> FSMO;
  TElementRef<TMaps_SK> FGusterberg;
  TElementRef<TMaps_SK> FStepan;
  TElementRef<TInterpretMap_SK> FSKInterpret;
  bool FGusterbergTried = false;
  bool FStepanTried = false;
  bool FWaitForDone = false;
};

// The floating form of the tool: names under the mouse, finding and the
// settings of what is drawn. While Setting is on (the tool fills it), its
// handlers write nothing back.
class TMapSpaces_Form {
public:
  explicit TMapSpaces_Form(TMapSpacesFrame* tool);
  ~TMapSpaces_Form();

  // The controls of one stable-cadastre page.
  struct TSystemPage {
    TGuiControl* Result = nullptr;
    TGuiItemComboBox* Q = nullptr;
    TGuiItemComboBox* C = nullptr;
    TGuiItemComboBox* R = nullptr;
    TGuiControl* SectionLabel = nullptr;
    TGuiItemComboBox* S = nullptr;
    TGuiControl* Find = nullptr;
    TGuiControl* Show = nullptr;
    TGuiControl* ShowColor = nullptr;
    TGuiControl* ShowSections = nullptr;
    TGuiControl* SectionsColor = nullptr;
  };

  // Fills the controls from the tool's settings and systems.
  void Fill();
  // SMOPanel and the overlap controls by the two check boxes.
  void EnablingRule();
  // The quadrant, column and sheet combos from the system's children.
  void FillQuadrants(TSystemPage& page, TMaps_SK* system);
  void QuadrantClick(TSystemPage& page);
  void ColumnClick(TSystemPage& page);
  void SectionsClick(TSystemPage& page, const char* property);
  void ColorClick(TGuiControl* panel, const char* property);
  bool CloseQuery();

  TGuiForm* Form = nullptr;
  bool Setting = false;
  TGuiPageControl* MSPages = nullptr;
  TGuiControl* l_50 = nullptr;
  TGuiControl* l_25 = nullptr;
  TGuiControl* l_10 = nullptr;
  TGuiControl* l_5 = nullptr;
  TGuiControl* l_2 = nullptr;
  TGuiItemComboBox* Combo_SMO_50 = nullptr;
  TGuiItemComboBox* Combo_SMO_Col = nullptr;
  TGuiItemComboBox* Combo_SMO_Row = nullptr;
  TGuiControl* SMOFind = nullptr;
  TGuiControl* cb_ShowSMO = nullptr;
  TGuiControl* SMOPanel = nullptr;
  TGuiItemComboBox* c_SMOScale = nullptr;
  TGuiControl* SMOColorPanel = nullptr;
  TGuiControl* cb_ShowSMOOverlay = nullptr;
  TGuiControl* SMOOverlayPanel = nullptr;
  TGuiControl* ed_SMOOverlayH = nullptr;
  TGuiControl* ed_SMOOverlayV = nullptr;
  TGuiControl* SMOOverlayColorPanel = nullptr;
  TSystemPage Gusterberg;
  TSystemPage Stepan;

private:
  TMapSpacesFrame* tool() const { return FTool.Get(); }
  void buildSystemPage(TGuiControl* page, TSystemPage& controls, const char* showProperty,
                       const char* colorProperty, const char* sectionsProperty,
                       const char* sectionsColorProperty, const char* findProperty);

  TElementRef<TMapSpacesFrame> FTool;
};

void RegisterMapSpacesFrameClasses();

} // namespace kuv
