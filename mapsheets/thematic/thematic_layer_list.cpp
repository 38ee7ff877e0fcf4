// The layer list window: filling the lists, switching layers, their colours and their order.
#include "mapsheets/thematic/thematic_layer_list.h"

#include "mapsheets/thematic/layer_pictures.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// Shows a map set in two lists and writes the user's changes back to its layers. Input given to
// the form tool fills the map list; the selected map then fills the layer list, whose rows carry
// handles to the map's children. Ticks, colour clicks and drops change the layers directly, and
// changes to ticked or switched layers ask for a review, which posts a script. Filling the lists
// raises the same events as the user does, so IgnoreChanges must be on around each fill.
const char* const kLayerDrag = "thematic layer";

TThematicLayer* layerOf(TElement* element) { return As<TThematicLayer>(element); }

} // namespace

TTematicMap_Editor_Form::TTematicMap_Editor_Form() {
  // The window's name until a map is chosen (the form's own name is no title).
  SetCaption(kLayerListCaption);
  TGuiForm* window = Window();
  // Without a window the control pointers stay null; the methods that can be reached from outside
  // test for this.
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 490, 423);
  MapList = new TGuiListView;
  MapList->SetOwner(window);
  MapList->SetParentForm(window);
  MapList->SetBounds(0, 0, 161, 423);
  MapList->SetAlign(TGuiAlign::alLeft);
  MapList->SetViewStyle(TGuiViewStyle::vsReport);
  MapList->AddColumn("Mapy:", 155);
  MapList->SetReadOnly(true);
  ImageList1 = new TGuiImageList(25, 25);
  ImageList1->SetName("ImageList1");
  ImageList1->SetOwner(window);
  // The list's first picture, number 0, which FillMaps gives to its rows.
  AddMapPicture(*ImageList1);
  MapList->SetSmallImages(ImageList1);
  Panel1 = new TGuiControl(TGuiControlKind::Panel);
  Panel1->SetOwner(window);
  Panel1->SetParentForm(window);
  Panel1->SetAlign(TGuiAlign::alClient);
  Panel_Props = new TGuiControl(TGuiControlKind::Panel);
  Panel_Props->SetOwner(window);
  Panel_Props->SetParentControl(Panel1);
  Panel_Props->SetBounds(0, 318, 329, 105);
  Panel_Props->SetAlign(TGuiAlign::alBottom);
  ListLayers = new TGuiListView;
  ListLayers->SetOwner(window);
  ListLayers->SetParentControl(Panel1);
  ListLayers->SetAlign(TGuiAlign::alClient);
  ListLayers->SetViewStyle(TGuiViewStyle::vsReport);
  ListLayers->SetCheckBoxes(true);
  ListLayers->SetReadOnly(true);
  ListLayers->AddColumn("Vrstva", 125);
  ListLayers->AddColumn("B", 25);
  ImageList2 = new TGuiImageList(22, 22);
  ImageList2->SetName("ImageList2");
  ImageList2->SetOwner(window);
  // The picture numbers returned by LayerPicture are positions in this list, so nothing may be
  // added ahead of these.
  AddLayerKindPictures(*ImageList2);
  ListLayers->SetSmallImages(ImageList2);
  // The event comes for the row losing the selection as well as for the one gaining it: both
  // update the bold type, but only the gain loads layers.
  MapList->OnSelectItem = [this](int32_t index, bool selected) {
    MapList->SetItemBold(index, selected);
    if (selected) MapSelected(index);
  };
  ListLayers->OnSelectItem = [this](int32_t index, bool selected) {
    ListLayers->SetItemBold(index, selected);
  };
  ListLayers->OnMouseUp = [this](int32_t button, int32_t x, int32_t y) {
    ColorColumnClick(ListLayers->ItemAt(x, y), x, button);
  };
  // A layer dragged within the list: the drag names the list, the drop
  // point the layer it goes before.
  ListLayers->SetDragSource(true);
  // The text merely marks the drag as one of this list, and the drop target refuses other texts.
  // Which layer is being moved is taken from the selection in DropOn.
  ListLayers->OnStartDrag = [](int32_t) { return std::string(kLayerDrag); };
  SetGuiDropTarget(*ListLayers, {[](const std::string& text) { return text == kLayerDrag; },
                                 [this](const std::string&, int32_t x, int32_t y) {
                                   DropOn(ListLayers->ItemAt(x, y));
                                 }});
  // The tick is noted before the change and compared in checkChanged afterwards, because a state
  // change need not be a change of the tick. Returning true lets the change go ahead.
  ListLayers->OnChanging = [this](int32_t index, TGuiItemChange change) {
    if (change == TGuiItemChange::ctState && !IgnoreChanges) {
      FChangingItem = index;
      FCheckedBefore = ListLayers->GetItemChecked(index);
    }
    return true;
  };
  ListLayers->OnChange = [this](int32_t index, TGuiItemChange change) {
    if (change == TGuiItemChange::ctState) checkChanged(index);
  };
}

// An index out of range, including the -1 of a point below the last row, gives null, so callers
// can pass the result of a hit test straight in.
TElement* TTematicMap_Editor_Form::ItemElement(const TGuiListView* list, int32_t item) const {
  if (!list || item < 0 || item >= list->ItemCount()) return nullptr;
  return As<TElement>(HandleToObject(list->ItemData(item)));
}

void TTematicMap_Editor_Form::FillMaps(TEntity* maps) {
  if (!MapList) return;
  MapList->ClearItems();
  if (!maps) return;
  const std::string mapName = maps->GetPropertyStringByName("MapName");
  int32_t chosen = -1;
  for (int i = 0; i < maps->Count(); ++i) {
    TElement* child = maps->At(i);
    // Each child gets a row, whatever its class, so row numbers equal child indexes; the caption
    // below relies on it when it reads maps->At(chosen).
    const int32_t item = MapList->AddItem(child->GetName(), ObjectToHandle(child));
    MapList->SetItemImage(item, 0);
    if (chosen < 0 && LocaleSameText(child->GetName(), mapName)) chosen = item;
  }
  // No map shown yet: the list opens on the first map, so that its layers are
  // there to be switched.
  if (chosen < 0 && MapList->ItemCount() > 0) chosen = 0;
  if (chosen < 0) return;
  // The window's name with the map's: a map named after a file ("les_plan_xml") is no title
  // by itself.
  if (TGuiForm* window = Window())
    window->SetCaption(std::string(kLayerListCaption) + ": " + maps->At(chosen)->GetName());
  MapList->SetSelectedIndex(chosen);
  // Called directly so that the layers are filled whether or not setting the selection raised the
  // event.
  MapSelected(chosen);
}

int32_t TTematicMap_Editor_Form::LayerPicture(TElement* child) {
  TThematicLayer* layer = layerOf(child);
  int32_t picture = lpOther;
  // The kind is read from the first three letters of the name, in any case: "Are_Stands" gives
  // "ARE" and the areas picture. A shorter name is taken whole and falls to lpOther. Drawing as
  // text wins over the name.
  std::string kind = LocaleUpperCase(child->GetName()).substr(0, 3);
  if (layer && layer->GetAsText())
    picture = lpAsText;
  else if (kind == "LIN" || kind == "SEL" || kind == "FOU")
    picture = lpLines;
  else if (kind == "ARE")
    picture = lpAreas;
  else if (kind == "PNT")
    picture = lpPoints;
  else if (kind == "TXT")
    picture = lpTexts;
  else if (kind == "RAS")
    picture = lpRaster;
  auto* entity = As<TEntity>(child);
  // The first child is taken as the layer's data. If it is no entity at all it counts as empty
  // data, so an areas layer holding such a child gets picture 2 + 7 = 9.
  auto* data = entity && entity->Count() ? As<TEntity>(entity->At(0)) : nullptr;
  const bool noData = !entity || entity->Count() == 0;
  const bool emptyData = !noData && (!data || data->Count() == 0);
  if (noData || emptyData || (layer && layer->GetSwitchedOff())) picture += kLayerPictureGrey;
  return picture;
}

void TTematicMap_Editor_Form::fillLayers(TEntity* map) {
  ListLayers->ClearItems();
  for (int i = 0; i < map->Count(); ++i) {
    TElement* child = map->At(i);
    const int32_t row = ListLayers->AddItem(child->GetName(), ObjectToHandle(child));
    // The empty cell is column "B", where showSwatch puts the colour.
    ListLayers->AddSubItem(row, "");
    ListLayers->SetItemImage(row, LayerPicture(child));
    TThematicLayer* layer = layerOf(child);
    // Setting the tick can raise the change events, which is why IgnoreChanges has to be on here;
    // otherwise filling would count as switching. A child that is no thematic layer is shown
    // ticked.
    ListLayers->SetItemChecked(row, !(layer && layer->GetSwitchedOff()));
    ListLayers->SetItemTextColor(row, NameColor(row));
    showSwatch(row);
  }
}

void TTematicMap_Editor_Form::showSwatch(int32_t item) {
  if (TThematicLayer* layer = layerOf(ItemElement(ListLayers, item)))
    ListLayers->SetItemSwatch(item, 1, layer->GetColor(), layer->GetUseColor() ? 2 : 7);
}

// IgnoreChanges is turned off again only when the window is visible. During the first fill, before
// showing, it stays on until SetVisible releases it.
void TTematicMap_Editor_Form::MapSelected(int32_t index) {
  auto* map = As<TEntity>(ItemElement(MapList, index));
  if (!map || !ListLayers) return;
  FMap = map;
  IgnoreChanges = true;
  fillLayers(map);
  if (Window() && Window()->GetVisible()) IgnoreChanges = false;
}

void TTematicMap_Editor_Form::checkChanged(int32_t item) {
  // The item must be the one OnChanging noted. Clearing the note means that a further state event
  // without a new OnChanging is not handled twice.
  if (IgnoreChanges || item != FChangingItem) return;
  FChangingItem = -1;
  const bool ticked = ListLayers->GetItemChecked(item);
  if (ticked == FCheckedBefore) return;
  if (TThematicLayer* layer = layerOf(ItemElement(ListLayers, item)))
    layer->SetSwitchedOff(!ticked);
  // The picture moves between its colour and grey halves: unticking areas takes 2 to 9, ticking
  // takes 9 back to 2. The comparisons keep the number within 0 to 13 if the picture is already in
  // the right half.
  const int32_t picture = ListLayers->ItemImage(item);
  if (ticked && picture >= kLayerPictureGrey)
    ListLayers->SetItemImage(item, picture - kLayerPictureGrey);
  if (!ticked && picture < kLayerPictureGrey)
    ListLayers->SetItemImage(item, picture + kLayerPictureGrey);
  if (auto* tool = As<TThematicMaps_Editor>(GetTool())) tool->SetReview(true);
}

void TTematicMap_Editor_Form::ColorColumnClick(int32_t item, int32_t x, int32_t button) {
  TThematicLayer* layer = layerOf(ItemElement(ListLayers, item));
  if (!layer) return;
  const int32_t left = ListLayers->ColumnWidth(0), width = ListLayers->ColumnWidth(1);
  // Only the second column reacts. With the starting widths of 125 and 25 that is x from 125 to
  // 149.
  if (x < left || x >= left + width) return;
  if (button == 1) {
    int32_t color = layer->GetColor();
    // A cancelled colour dialog leaves the layer as it was and asks for no review.
    if (!UI().AskColor(color)) return;
    layer->SetColor(color);
  } else {
    layer->SetUseColor(!layer->GetUseColor());
  }
  showSwatch(item);
  // A layer that is switched off gets its new swatch but needs no redraw.
  if (ListLayers->GetItemChecked(item))
    if (auto* tool = As<TThematicMaps_Editor>(GetTool())) tool->SetReview(true);
}

// The dragged layer is the selected row. Dropping it on itself, or having no map or selection,
// changes nothing; a drop below the last row finds no target and puts the layer at the end.
void TTematicMap_Editor_Form::DropOn(int32_t item) {
  TEntity* map = FMap.Get();
  const int32_t from = ListLayers ? ListLayers->GetSelectedIndex() : -1;
  TElement* dragged = ItemElement(ListLayers, from);
  if (!map || !dragged || item == from) return;
  TElement* target = ItemElement(ListLayers, item);
  // The map keeps the layer through the move: another owner may not free it.
  map->RemoveElementIndex(map->IndexOf(dragged));
  // The target's index is looked up after the removal, which may have shifted it. Dragging A onto
  // C in A, B, C leaves B, C with C at 1, and inserting there gives B, A, C.
  if (target && map->IndexOf(target) >= 0)
    map->InsertElement(map->IndexOf(target), dragged);
  else
    map->AddElement(dragged);
  // The earlier value is put back instead of false, so a drop before the window is released does
  // not release it early.
  const bool ignore = IgnoreChanges;
  IgnoreChanges = true;
  fillLayers(map);
  // Rows and map children have the same indexes after a refill, so the moved layer stays selected
  // at its new place.
  ListLayers->SetSelectedIndex(map->IndexOf(dragged));
  IgnoreChanges = ignore;
}

// Uses the same tests for missing and empty data as LayerPicture; the two should be changed
// together so that name and picture agree.
int32_t TTematicMap_Editor_Form::NameColor(int32_t item) const {
  auto* entity = As<TEntity>(ItemElement(ListLayers, item));
  if (!entity || entity->Count() == 0) return clRed;
  auto* data = As<TEntity>(entity->At(0));
  if (!data || data->Count() == 0) return RGB(170, 170, 170);
  return clBlack;
}

// --- the form tool --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicMaps_Editor, TFormTool, "ThematicLayerList") {
  using T = TThematicMaps_Editor;
  // The write-only properties here are commands for scripts and are not stored; OnReviewScript is
  // the one that keeps a value.
  b.Boolean<nullptr, &T::SetMapListVisible>("MapListVisible").Stored(false);
  b.Boolean<nullptr, &T::SetPropertyListVisible>("PropertyListVisible").Stored(false);
  b.String<&T::GetOnReviewScript, &T::SetOnReviewScript>("OnReviewScript");
  b.Boolean<nullptr, &T::SetReview>("Review").Stored(false);
}

TThematicMaps_Editor::TThematicMaps_Editor() : TFormTool(TNoForm{}) {
  // Named with its class because a virtual call from a constructor would not reach an override in
  // a derived class anyway.
  TThematicMaps_Editor::CreateForm();
}

void TThematicMaps_Editor::CreateForm() {
  auto* form = new TTematicMap_Editor_Form;
  SetaForm(form);
  bindFormEvents();
  form->SetTool(this);
  // Stays on until SetVisible, so that an input set before the window shows cannot switch layers.
  form->IgnoreChanges = true;
}

TTematicMap_Editor_Form* TThematicMaps_Editor::GetListForm() const {
  return dynamic_cast<TTematicMap_Editor_Form*>(GetaForm());
}

// Any element is accepted as input by the base, but the lists are refilled only from a
// TThematicMaps; other input leaves them as they are.
void TThematicMaps_Editor::SetInput(TElement* element) {
  TFormTool::SetInput(element);
  if (auto* maps = As<TThematicMaps>(element))
    if (TTematicMap_Editor_Form* form = GetListForm()) form->FillMaps(maps);
}

void TThematicMaps_Editor::SetVisible(bool value) {
  TFormTool::SetVisible(value);
  // Done after the base call, so events raised while the window's visibility changes are still
  // ignored. The value does not matter here.
  if (TTematicMap_Editor_Form* form = GetListForm()) form->IgnoreChanges = false;
}

void TThematicMaps_Editor::SetMapListVisible(bool value) {
  if (TTematicMap_Editor_Form* form = GetListForm(); form && form->MapList)
    form->MapList->SetVisible(value);
}

void TThematicMaps_Editor::SetPropertyListVisible(bool value) {
  if (TTematicMap_Editor_Form* form = GetListForm(); form && form->Panel_Props)
    form->Panel_Props->SetVisible(value);
}

// The argument is ignored: any assignment posts the script.
void TThematicMaps_Editor::SetReview(bool) { postScript(FOnReviewScript, true); }

void RegisterThematicLayerListClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TThematicMaps_Editor::StaticClass());
}

} // namespace kuv
