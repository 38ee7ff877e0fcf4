// The thematic maps dialog: the map list, the layer frames by kind, and what their controls
// change on the layers.
#include "mapsheets/thematic/thematic_maps_editor.h"

#include "mapsheets/thematic/layer_pictures.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// The frame is set both as owner and as visual parent, so the bounds are relative to the frame. An
// empty caption is not passed on, which leaves such a control with whatever caption it was created
// with.
TGuiControl* frameControl(TGuiControl* frame, TGuiControlKind kind, const std::string& caption,
                          int32_t left, int32_t top, int32_t width, int32_t height) {
  auto* c = new TGuiControl(kind);
  c->SetOwner(frame);
  c->SetParentControl(frame);
  c->SetBounds(left, top, width, height);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

// Compares the first five characters without regard to ASCII case: "tile_12" matches, while "TILE"
// is too short and does not.
bool startsWithTile(const std::string& name) {
  return name.size() >= 5 && AsciiSameText(std::string_view(name).substr(0, 5), "TILE_");
}

} // namespace

// --- the plain frame ------------------------------------------------------------------

TThematicLayerEditor_Frame::TThematicLayerEditor_Frame(TGuiComponent* owner, int32_t height)
    : TGuiControl(TGuiControlKind::Frame) {
  SetOwner(owner);
  SetBounds(0, 0, 385, height);
  cb_Active = frameControl(this, TGuiControlKind::CheckBox, "", 4, 8, 17, 17);
  l_LayerName = frameControl(this, TGuiControlKind::Label, "", 24, 9, 150, 16);
  ColorPanel = frameControl(this, TGuiControlKind::Panel, "", 180, 5, 60, 22);
  ColorPanel->SetColor(0);
  cb_UseColor = frameControl(this, TGuiControlKind::CheckBox, "Použít barvu", 248, 8, 110, 17);
  b_Setup = frameControl(this, TGuiControlKind::Button, "Setup", 180, 5, 60, 22);
  b_Setup->SetVisible(false);
  // A strip 2 high along the lower edge separates the stacked frames: with a height of 51 it
  // starts at 49.
  Bevel1 = frameControl(this, TGuiControlKind::Panel, "", 0, height - 2, 385, 2);
  SetOnClick(*cb_Active, [this] { ActiveClick(); });
  SetOnControlClick(*ColorPanel, [this] { ColorPanelClick(); });
  SetOnClick(*cb_UseColor, [this] { UseColorClick(); });
  SetOnClick(*b_Setup, [this] { SetupClick(); });
  // The frame can be dragged and takes whatever is dragged over it; a drop
  // changes nothing.
  SetGuiDragSource(*this,
                   [this] { return GetName().empty() ? std::string("ThematicLayer") : GetName(); });
  SetGuiDropTarget(*this, {nullptr, nullptr});
}

// Fills the controls from the layer. FFilling is raised around the filling so that ActiveClick,
// ColorPanelClick and UseColorClick return at once if setting a control fires its handler;
// otherwise half-filled controls could be written back to the layer. Each early return has to
// lower it again.
void TThematicLayerEditor_Frame::SetLayer(TElement* value) {
  FFilling = true;
  auto* layer = As<TThematicLayer>(value);
  FLayer = layer;
  if (!layer) {
    cb_Active->SetVisible(false);
    ColorPanel->SetVisible(false);
    cb_UseColor->SetVisible(false);
    FFilling = false;
    return;
  }
  // The box shows the opposite of the layer's flag: checked means not switched off. ActiveClick
  // inverts it back.
  SetChecked(*cb_Active, !layer->GetSwitchedOff());
  if (!layer->GetSetupScript().empty()) {
    if (startsWithTile(layer->GetName())) {
      // For a tile layer the button shares the place of the colour panel. Both start at 180, and
      // half of the panel's 60 makes the button 30 wide, so the right half of the panel stays
      // visible and can still be clicked.
      b_Setup->SetBounds(b_Setup->GetLeft(), b_Setup->GetTop(), ColorPanel->GetWidth() / 2,
                         b_Setup->GetHeight());
      // The button is made after the colour panel, so it stands in front of it.
      ColorPanel->SetColor(layer->GetColor());
      SetChecked(*cb_UseColor, layer->GetUseColor());
    } else {
      // A layer with a setup script that is no tile shows only the button in this place, so its
      // colour and colour use are not filled in here.
      ColorPanel->SetVisible(false);
      cb_UseColor->SetVisible(false);
    }
    b_Setup->SetVisible(true);
    SetupScript = layer->GetSetupScript();
  } else {
    ColorPanel->SetColor(layer->GetColor());
    SetChecked(*cb_UseColor, layer->GetUseColor());
  }
  FFilling = false;
}

// Shows a connection through its first thematic layer alone, although a later click changes all of
// its layers. The caller sets LayerConnection itself; without it targets() would look at FLayer
// instead of the connection.
void TThematicLayerEditor_Frame::SetConnection(TElement* value) {
  FFilling = true;
  auto* connection = As<TThematicConnection>(value);
  FConnection = connection;
  if (!connection) {
    cb_Active->SetVisible(false);
    ColorPanel->SetVisible(false);
    cb_UseColor->SetVisible(false);
    FFilling = false;
    return;
  }
  auto* first =
      static_cast<TThematicLayer*>(connection->FindElementClass(&TThematicLayer::StaticClass()));
  // A connection that holds no thematic layer is shown as active and without its own colour, and
  // the panel keeps the colour 0 from the constructor.
  SetChecked(*cb_Active, first ? !first->GetSwitchedOff() : true);
  if (first) ColorPanel->SetColor(first->GetColor());
  SetChecked(*cb_UseColor, first ? first->GetUseColor() : false);
  FFilling = false;
}

// Gives the layers that a click on this frame changes: every thematic layer directly in the
// connection, or else the one layer. The list is built anew for each click, so it follows the
// connection's present children, and it is empty when there is nothing to change.
std::vector<TThematicLayer*> TThematicLayerEditor_Frame::targets() const {
  std::vector<TThematicLayer*> layers;
  if (LayerConnection) {
    if (TThematicConnection* connection = FConnection.Get())
      for (int i = 0; i < connection->Count(); ++i)
        if (auto* layer = As<TThematicLayer>(connection->At(i))) layers.push_back(layer);
  } else if (TThematicLayer* layer = FLayer.Get()) {
    layers.push_back(layer);
  }
  return layers;
}

void TThematicLayerEditor_Frame::ActiveClick() {
  if (FFilling) return;
  for (TThematicLayer* layer : targets()) layer->SetSwitchedOff(!GetChecked(*cb_Active));
}

void TThematicLayerEditor_Frame::ColorPanelClick() {
  if (FFilling || !ColorDialog) return;
  // The dialog starts from the colour shown and writes the choice back into the same variable.
  // When it returns false, neither the panel nor the layers change.
  int32_t color = ColorPanel->GetColor();
  if (!UI().AskColor(color)) return;
  ColorPanel->SetColor(color);
  for (TThematicLayer* layer : targets()) {
    // Choosing a colour does not turn its use on: the layers take over the present state of the
    // check box together with the new colour.
    layer->SetUseColor(GetChecked(*cb_UseColor));
    layer->SetColor(color);
  }
}

void TThematicLayerEditor_Frame::UseColorClick() {
  if (FFilling) return;
  for (TThematicLayer* layer : targets()) {
    layer->SetUseColor(GetChecked(*cb_UseColor));
    // The colour goes along with the flag, so the layers of a connection, which may differ from
    // the first one shown, all end up with the colour on the panel.
    layer->SetColor(ColorPanel->GetColor());
  }
}

void TThematicLayerEditor_Frame::SetupClick() {
  TThematicLayer* layer = FLayer.Get();
  if (SetupScript.empty() || !layer) return;
  layer->PostTextMsg(tm_Run, SetupScript, nullptr);
  ProcessMessages();
}

// --- the line and text frames ---------------------------------------------------------

TThematicLinesLayerEditor_Frame::TThematicLinesLayerEditor_Frame(TGuiComponent* owner)
    : TThematicLayerEditor_Frame(owner, 51) {
  cb_Barva0 = frameControl(this, TGuiControlKind::CheckBox, "Barva 0", 24, 28, 80, 17);
  cb_LinePoints = frameControl(this, TGuiControlKind::CheckBox, "Lomové body", 110, 28, 100, 17);
  cb_SimpleLines = frameControl(this, TGuiControlKind::CheckBox, "Tenké linie", 216, 28, 100, 17);
  // These three handlers change FLayer directly and do not go through targets(), because ShowMap
  // gives a connection the plain frame and never this one.
  SetOnClick(*cb_Barva0, [this] {
    if (TThematicLayer* layer = FLayer.Get()) layer->SetFillBackGround(GetChecked(*cb_Barva0));
  });
  SetOnClick(*cb_LinePoints, [this] {
    if (TThematicLayer* layer = FLayer.Get()) layer->SetLinePoints(GetChecked(*cb_LinePoints));
  });
  SetOnClick(*cb_SimpleLines, [this] {
    if (TThematicLayer* layer = FLayer.Get()) layer->SetSimpleLines(GetChecked(*cb_SimpleLines));
  });
}

void TThematicLinesLayerEditor_Frame::SetLayer(TElement* value) {
  // The base has to run first, as it sets FLayer, which is read next and also tells whether there
  // is anything to fill.
  TThematicLayerEditor_Frame::SetLayer(value);
  TThematicLayer* layer = FLayer.Get();
  if (!layer) return;
  SetChecked(*cb_LinePoints, layer->GetLinePoints());
  SetChecked(*cb_SimpleLines, layer->GetSimpleLines());
  SetChecked(*cb_Barva0, layer->GetFillBackGround());
}

TThematicLayerTextEditor_Frame::TThematicLayerTextEditor_Frame(TGuiComponent* owner)
    : TThematicLayerEditor_Frame(owner, 44) {
  // The box is only hidden, not removed: ColorPanelClick still reads its state, so the value
  // filled in by SetLayer is what the layer gets back when a colour is picked.
  cb_UseColor->SetVisible(false);
  ColorPanel->SetBounds(ColorPanel->GetLeft(), ColorPanel->GetTop(), 30, 22);
  Label1 = frameControl(this, TGuiControlKind::Label, "Položka pro text:", 24, 26, 90, 16);
  Combo = new TGuiItemComboBox;
  Combo->SetOwner(this);
  Combo->SetParentControl(this);
  Combo->SetBounds(116, 22, 90, 21);
  ed_PropName = frameControl(this, TGuiControlKind::Edit, "", 210, 22, 80, 21);
  Label2 = frameControl(this, TGuiControlKind::Label, "Velikost:", 294, 26, 46, 16);
  ed_Size = frameControl(this, TGuiControlKind::Edit, "", 342, 22, 40, 21);
  SetOnTextChange(*ed_PropName, [this] {
    if (TThematicLayer* layer = FLayer.Get()) layer->SetPropertyName(ed_PropName->GetCaption());
  });
  SetOnTextChange(*ed_Size, [this] {
    if (TThematicLayer* layer = FLayer.Get()) {
      try {
        layer->SetPropertyStringByName("TextSize", ed_Size->GetCaption());
      } catch (const ENelpa&) {
        // A size being typed that is no number yet leaves the size as it was.
      }
    }
  });
  // The combo does not touch the layer itself. It copies the choice into the edit, whose text
  // handler is the place that sets PropertyName, so a name outside the list can also be typed
  // there.
  Combo->OnChange = [this] { ed_PropName->SetCaption(Combo->GetText()); };
}

void TThematicLayerTextEditor_Frame::SetLayer(TElement* value) {
  TThematicLayerEditor_Frame::SetLayer(value);
  TThematicLayer* layer = FLayer.Get();
  if (!layer) return;
  Combo->Clear();
  const std::string& items = layer->GetItemsString();
  size_t from = 0;
  // Splits the items at commas, with the end of the text as the last separator. For "A,B" the
  // first pass adds "A" and moves to 2, the second adds "B" and moves to 4, past the size 3. A
  // trailing comma adds an empty item; an empty text adds none.
  while (from <= items.size() && !items.empty()) {
    size_t comma = items.find(',', from);
    if (comma == std::string::npos) comma = items.size();
    Combo->AddItem(items.substr(from, comma - from));
    from = comma + 1;
  }
  ed_PropName->SetCaption(layer->GetPropertyName());
  ed_Size->SetCaption(FloatToStrGeneral(layer->GetTextSize()));
}

// --- the form -------------------------------------------------------------------------

TThematicMapsEditor_Form::TThematicMapsEditor_Form() {
  // The dialog's name until a map is chosen (the form's own name is no title).
  SetCaption("Nastavení vrstev");
  TGuiForm* window = Window();
  // Without a window the list and the panel are never made, which is why ShowMap, MapSelected and
  // DoIt test them before use.
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 634, 563);
  MapList = new TGuiListView;
  MapList->SetOwner(window);
  MapList->SetParentForm(window);
  MapList->SetBounds(0, 0, 145, 520);
  MapList->SetAlign(TGuiAlign::alLeft);
  MapList->SetViewStyle(TGuiViewStyle::vsReport);
  MapList->AddColumn("Mapy:", 140);
  MapList->SetReadOnly(true);
  MapList->SetHideSelection(false);
  MapImages = new TGuiImageList(22, 22);
  MapImages->SetName("MapImages");
  MapImages->SetOwner(window);
  // DoIt gives each map item image number 0, so the map picture has to be in this list.
  AddMapPicture(*MapImages);
  MapList->SetSmallImages(MapImages);
  LayerPanel = new TGuiScrollBox;
  LayerPanel->SetOwner(window);
  LayerPanel->SetParentForm(window);
  LayerPanel->SetAlign(TGuiAlign::alClient);
  b_OK()->SetCaption("&Přezobrazit");
  b_Storno()->SetCaption("&Zavřít");
}

// Rebuilds the panel for one map. The old frames are deleted before the map is tested, so nil
// serves to empty the panel. Frames follow the order of the map's children.
void TThematicMapsEditor_Form::ShowMap(TEntity* map) {
  for (TThematicLayerEditor_Frame* frame : FFrames) delete frame;
  FFrames.clear();
  if (!map || !LayerPanel) return;
  int32_t top = 0;
  for (int i = 0; i < map->Count(); ++i) {
    TElement* child = map->At(i);
    auto* layer = As<TThematicLayer>(child);
    auto* connection = As<TThematicConnection>(child);
    // Only thematic layers and connections of a type above 0 get a frame; any other child is
    // passed over.
    if (!layer && !(connection && connection->GetConnectionType() > 0)) continue;
    TThematicLayerEditor_Frame* frame = nullptr;
    // Text is tested before lines, so a layer of type "LIN" that is drawn as text gets the text
    // frame. A connection has no layer here and falls through to the plain frame.
    if (layer && layer->GetAsText())
      frame = new TThematicLayerTextEditor_Frame(Window());
    else if (layer && layer->IsLinesLayer())
      frame = new TThematicLinesLayerEditor_Frame(Window());
    else
      frame = new TThematicLayerEditor_Frame(Window());
    // The name carries the child's index in the map, not the number of the frame, so skipped
    // children leave gaps in the numbering.
    frame->SetName("ThematicLayer_" + std::to_string(i));
    frame->SetParentControl(LayerPanel);
    frame->SetBounds(0, top, frame->GetWidth(), frame->GetHeight());
    frame->SetAlign(TGuiAlign::alTop);
    // Each frame starts where the previous one ends: a text frame of 44 followed by a lines frame
    // of 51 puts the next at 95.
    top += frame->GetHeight();
    frame->l_LayerName->SetCaption(child->GetName());
    if (connection) {
      frame->LayerConnection = true;
      frame->SetConnection(connection);
    } else {
      frame->SetLayer(layer);
    }
    // ColorPanelClick ignores clicks until this is set.
    frame->ColorDialog = true;
    FFrames.push_back(frame);
  }
}

// --- the dialog tool ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicMapsEditor, TNelpaDialog, "ThematicMapsEditor") {
  using T = TThematicMapsEditor;
  b.Object<TTool, &T::GetPostTool, &T::SetPostTool>("PostTool").Stored(false);
  // Has a setter but no getter, since setting it is a command to redraw and no value is kept.
  b.Boolean<nullptr, &T::SetReView>("ReView").Stored(false);
  b.Boolean<&T::GetDirectPost, &T::SetDirectPost>("DirectPost");
  b.String<&T::GetAddCaption, &T::SetAddCaption>("AddCaption");
}

TThematicMapsEditor::TThematicMapsEditor() : TNelpaDialog(TNoForm{}) {
  // The base is built without a form, so this class makes its own here. The qualified call runs
  // this version even if a derived class has another.
  TThematicMapsEditor::CreateForm();
}

void TThematicMapsEditor::CreateForm() {
  auto* form = new TThematicMapsEditor_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // With no window the form's constructor stopped before making MapList, so there is nothing to
  // attach handlers to. The handlers below capture this tool, so the form must not outlive it.
  if (!form->Window()) return;
  // "Přezobrazit" redraws and keeps the dialog open: no modal result.
  SetButtonModalResult(*form->b_OK(), mrNone);
  SetOnClick(*form->b_OK(), [this] {
    SetReView(true);
    ProcessMessages();
  });
  SetButtonModalResult(*form->b_Storno(), mrCancel);
  form->MapList->OnSelectItem = [this](int32_t index, bool selected) {
    // Only the item being selected matters; the event for the item losing its selection is
    // ignored.
    if (selected) MapSelected(index);
  };
}

TThematicMapsEditor_Form* TThematicMapsEditor::GetEditorForm() const {
  return dynamic_cast<TThematicMapsEditor_Form*>(GetaForm());
}

// The value is ignored: setting false redraws just as true does. With DirectPost the review
// message goes to PostTool itself, otherwise to each of its owners. Without a PostTool nothing is
// sent.
void TThematicMapsEditor::SetReView(bool) {
  TTool* post = FPostTool.Get();
  if (!post) return;
  if (FDirectPost)
    PostMsg(tm_Review, post, nullptr, false);
  else
    for (int i = 0; i < post->GetOwnersCount(); ++i)
      PostMsg(tm_Review, post->GetOwnerEntity(i), nullptr, false);
}

void TThematicMapsEditor::MapSelected(int32_t index) {
  TThematicMapsEditor_Form* form = GetEditorForm();
  if (!form || !form->MapList || index < 0) return;
  // The item data is the handle that DoIt stored for the map. If it no longer leads to an entity,
  // the caption and the frames stay as they are.
  auto* map = As<TEntity>(HandleToObject(form->MapList->ItemData(index)));
  if (!map) return;
  SetCaption(map->GetName() + " " + FAddCaption);
  form->ShowMap(map);
}

// Fills the list from the map set given as input and then lets the base run the dialog. Any other
// input returns before the base is called.
void TThematicMapsEditor::DoIt() {
  auto* maps = As<TThematicMaps>(GetInput());
  TThematicMapsEditor_Form* form = GetEditorForm();
  if (!maps) return;
  if (form && form->MapList) {
    form->MapList->ClearItems();
    // Removes the frames of the previous run, which would otherwise stay on the panel when no map
    // is chosen below.
    form->ShowMap(nullptr);
    int32_t chosen = -1;
    for (int i = 0; i < maps->Count(); ++i) {
      TElement* child = maps->At(i);
      const int32_t item = form->MapList->AddItem(child->GetName(), ObjectToHandle(child));
      form->MapList->SetItemImage(item, 0);
      // The first map whose name matches MapName wins, and later ones of the same name are only
      // listed.
      if (chosen < 0 && LocaleSameText(child->GetName(), maps->GetMapName())) chosen = item;
    }
    if (chosen >= 0) {
      // The item number is used here as a child index. That holds because the list was cleared and
      // every child adds one item in order, so skipping a child in the loop would break it.
      SetCaption(maps->At(chosen)->GetName());
      form->MapList->SetSelectedIndex(chosen);
      MapSelected(chosen);
    }
  }
  TNelpaDialog::DoIt();
}

void RegisterThematicMapsEditorClasses() {
  // The flag makes repeated calls harmless: the class is registered on the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TThematicMapsEditor::StaticClass());
}

} // namespace kuv
