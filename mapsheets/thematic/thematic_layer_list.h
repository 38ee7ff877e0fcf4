// The layer list window of the thematic maps: the maps on the left, the chosen map's layers with
// check boxes, kind pictures and colour swatches on the right, reordered by dragging.
#pragma once

#include "drawing/nelpa_form.h"
#include "model/stored_scripts.h"
#include "shell/form_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiControl;
class TGuiImageList;
class TGuiListView;
class TThematicLayer;

// The caption of the layer list window while no map is chosen.
inline constexpr const char* kLayerListCaption = "Vrstvy map";

// The window's form. While IgnoreChanges is on (filling, and until the
// window shows) the check boxes change nothing.
class TTematicMap_Editor_Form : public TNELPAForm {
public:
  TTematicMap_Editor_Form();

  // The map list from the set's children; the set's MapName chosen.
  void FillMaps(TEntity* maps);
  // The layer list of the map of that list item.
  void MapSelected(int32_t index);
  // The picture of a map child: its kind, greyed (+7) without data, with
  // an empty data layer or switched off.
  static int32_t LayerPicture(TElement* child);
  // A mouse release on the layer list at x (pixels from its left edge) over
  // the item: in the colour column the right button picks a colour, any
  // other toggles the colour use; the review follows for a ticked layer.
  void ColorColumnClick(int32_t item, int32_t x, int32_t button);
  // The selected layer dropped on the item (-1: below the last): it moves
  // before that layer in the map's drawing order.
  void DropOn(int32_t item);
  // The name's colour in the list: red without a data layer, grey for an
  // empty one, black otherwise. The chosen map and layer are bold.
  int32_t NameColor(int32_t item) const;
  TElement* ItemElement(const TGuiListView* list, int32_t item) const;

  TGuiListView* MapList = nullptr;
  TGuiControl* Panel1 = nullptr;
  TGuiListView* ListLayers = nullptr;
  TGuiImageList* ImageList1 = nullptr; // the maps
  TGuiImageList* ImageList2 = nullptr; // the kinds of layer
  TGuiControl* Panel_Props = nullptr;
  bool IgnoreChanges = false;

private:
  void checkChanged(int32_t item);
  // One item per child of the map, checked, with its picture (IgnoreChanges
  // is the caller's).
  void fillLayers(TEntity* map);
  // The layer's colour in the column "B", inset 2 with colour use, 7 without.
  void showSwatch(int32_t item);

  TElementRef<TEntity> FMap;
  int32_t FChangingItem = -1;
  bool FCheckedBefore = false;
};

// The form tool that scripts create: Input the map set. Changes that touch
// the drawing run OnReviewScript (posted to the main tool).
class TThematicMaps_Editor : public TFormTool {
  KUV_CLASS(TThematicMaps_Editor)
public:
  TThematicMaps_Editor();
  void CreateForm() override;
  void SetInput(TElement* element) override;
  void SetVisible(bool value) override;

  TTematicMap_Editor_Form* GetListForm() const;
  void SetMapListVisible(bool value);
  void SetPropertyListVisible(bool value);
  const std::string& GetOnReviewScript() const { return FOnReviewScript.Get(); }
  void SetOnReviewScript(const std::string& value) { FOnReviewScript.Set(value); }
  void SetReview(bool value);

private:
  TStoredScript FOnReviewScript;
};

void RegisterThematicLayerListClasses();

} // namespace kuv
