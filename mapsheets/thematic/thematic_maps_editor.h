// The settings dialog of the thematic maps: the maps of a map set on the left, one frame per
// layer of the chosen map on the right (plain, line and text layers, and connections).
#pragma once

#include "model/element_ref.h"
#include "platform/gui/gui_controls.h"
#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGuiItemComboBox;
class TGuiImageList;
class TGuiListView;
class TGuiScrollBox;
class TThematicConnection;
class TThematicLayer;
class TThematicMaps;

// The frame of one layer or connection: on/off, the colour and its use,
// and the "Setup" button of a layer with a setup script. Changes act on the
// layer at once; while the frame fills its controls (Filling) the plain
// controls write nothing back. Owned by the dialog's layer panel.
class TThematicLayerEditor_Frame : public TGuiControl {
public:
  explicit TThematicLayerEditor_Frame(TGuiComponent* owner, int32_t height = 32);

  virtual void SetLayer(TElement* value);
  void SetConnection(TElement* value);
  TThematicLayer* GetLayer() const { return FLayer.Get(); }
  TThematicConnection* GetConnection() const { return FConnection.Get(); }

  void ActiveClick();
  void ColorPanelClick();
  void UseColorClick();
  void SetupClick();

  TGuiControl* cb_Active = nullptr;
  TGuiControl* l_LayerName = nullptr;
  TGuiControl* ColorPanel = nullptr;
  TGuiControl* cb_UseColor = nullptr;
  TGuiControl* b_Setup = nullptr;
  TGuiControl* Bevel1 = nullptr;
  bool LayerConnection = false;
  // Whether the dialog gave the frame its colour dialog.
  bool ColorDialog = false;
  std::string SetupScript;

protected:
  // The layers a change acts on: the frame's layer, or every thematic
  // layer of its connection.
  std::vector<TThematicLayer*> targets() const;

  bool FFilling = false;
  TElementRef<TThematicLayer> FLayer;
  TElementRef<TThematicConnection> FConnection;
};

// A line layer's frame: "Barva 0", "Lomové body" and "Tenké linie" besides.
class TThematicLinesLayerEditor_Frame : public TThematicLayerEditor_Frame {
public:
  explicit TThematicLinesLayerEditor_Frame(TGuiComponent* owner);
  void SetLayer(TElement* value) override;

  TGuiControl* cb_Barva0 = nullptr;
  TGuiControl* cb_LinePoints = nullptr;
  TGuiControl* cb_SimpleLines = nullptr;
};

// A text layer's frame: the property shown and the text size besides.
class TThematicLayerTextEditor_Frame : public TThematicLayerEditor_Frame {
public:
  explicit TThematicLayerTextEditor_Frame(TGuiComponent* owner);
  void SetLayer(TElement* value) override;

  TGuiControl* Label1 = nullptr;
  TGuiItemComboBox* Combo = nullptr;
  TGuiControl* ed_PropName = nullptr;
  TGuiControl* Label2 = nullptr;
  TGuiControl* ed_Size = nullptr;
};

// The dialog's form: MapList, the scroll box LayerPanel, "&Přezobrazit"
// (redraws, the dialog stays) and "&Zavřít".
class TThematicMapsEditor_Form : public TNelpaDialog_Form {
public:
  TThematicMapsEditor_Form();

  // The frames of the map's layers and connections of type 1 and more, in
  // the map's child order; the previous frames are freed first.
  void ShowMap(TEntity* map);
  const std::vector<TThematicLayerEditor_Frame*>& Frames() const { return FFrames; }

  TGuiListView* MapList = nullptr;
  TGuiImageList* MapImages = nullptr;
  TGuiScrollBox* LayerPanel = nullptr;

private:
  std::vector<TThematicLayerEditor_Frame*> FFrames;
};

// The modal settings dialog that the map manager opens on its map set.
class TThematicMapsEditor : public TNelpaDialog {
  KUV_CLASS(TThematicMapsEditor)
public:
  TThematicMapsEditor();
  void CreateForm() override;
  // Fills the map list, chooses the set's MapName and shows the dialog.
  void DoIt() override;

  TThematicMapsEditor_Form* GetEditorForm() const;
  TTool* GetPostTool() const { return FPostTool.Get(); }
  void SetPostTool(TTool* value) { FPostTool = value; }
  // Message 34 to PostTool (DirectPost) or to its owners.
  void SetReView(bool value);
  bool GetDirectPost() const { return FDirectPost; }
  void SetDirectPost(bool value) { FDirectPost = value; }
  const std::string& GetAddCaption() const { return FAddCaption; }
  void SetAddCaption(const std::string& value) { FAddCaption = value; }
  // The list's selection of an item: the map's frames and the caption.
  void MapSelected(int32_t index);

private:
  TElementRef<TTool> FPostTool;
  bool FDirectPost = false;
  std::string FAddCaption;
};

void RegisterThematicMapsEditorClasses();

} // namespace kuv
