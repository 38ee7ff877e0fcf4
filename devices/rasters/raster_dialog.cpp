// The raster dialog.
#include "devices/rasters/raster_dialog.h"

#include "devices/rasters/raster_elements.h"
#include "model/class_registry.h"
#include "model/host_events.h"
#include "model/property_access.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// Lets the user inspect and recolour one raster, or recolour the rasters of a whole layer, through
// a form with two pages. TRasterDialog builds its TRasterDialog_Form when constructed and passes
// most of its properties on to it. DoIt fills the form from Input, runs the inherited DoIt, then
// reads FResult and the open page to decide which rasters get the chosen colour. The form keeps a
// field beside the state of its controls, so its setters and getters also work when there is no
// window. The index of the open page is shared state: it selects the delete caption and the scope
// of the result.
const char* const kDeleteOne = "Odstranit rastr z modelu";
const char* const kDeleteAll = "Odstranit všechny rastry z modelu";
constexpr int32_t kSilver = 0xC0C0C0;

// A folder chosen through the main tool's event when it has one, else the system's dialog.
bool chooseFolder(const std::string& caption, std::string& folder) {
  // Without a world, a main tool, the event property or a callable hook, control falls through to
  // the system's dialog.
  TWorld* world = World();
  TElement* tool = world ? world->GetMainTool() : nullptr;
  if (tool) {
    const TClass* cls = tool->ClassType();
    const int index = cls->PropIndex("On_SelectDirectory_Event");
    // The tests must stay in this order: the index has to be valid before Prop is asked, and
    // GetMeth has to exist before it is called.
    if (index >= 0 && cls->Prop(index).Kind == tkMethod && cls->Prop(index).GetMeth) {
      const TMethod hook = cls->Prop(index).GetMeth(tool);
      // Once a hook is found its answer is final; a false from it does not open the system's
      // dialog as well.
      if (auto select = MethodFunction<TOnSelectDirectoryEvent>(hook))
        return select(hook.Data, caption, "", folder);
    }
  }
  TFolderRequest request;
  request.Caption = caption;
  request.Folder = folder;
  // The folder is both input and output: its old value went into the request as the starting
  // point.
  return UI().AskFolder(request, folder);
}

} // namespace

// The codes are those of IRaster::GetRasterType, so a new kind needs a case here too. For example,
// 5 gives the 24-bit colour text, while 6 or a negative number gives the unknown text.
std::string RasterTypeText(int32_t type) {
  switch (type) {
  case 0:
    return "Binární rastr";
  case 1:
    return "8 bitový šedotónový rastr";
  case 2:
    return "8 bitový barevný rastr";
  case 3:
    return "4 bitový šedotónový rastr";
  case 4:
    return "4 bitový barevný rastr";
  case 5:
    return "24 bitový barevný rastr";
  default:
    return "Neznámý";
  }
}

// The codes follow the list at IRaster::PutCompression. The modified Group 3 is 5, after LZW at 4,
// and not next to the plain Group 3 at 2.
std::string RasterCompressionText(int32_t compression) {
  switch (compression) {
  case 0:
    return "Nekomprimovaný";
  case 1:
    return "Packbits";
  case 2:
    return "CCITT Group 3";
  case 3:
    return "CCITT Group 4";
  case 4:
    return "LZW";
  case 5:
    return "CCITT Group 3 modifikovaná";
  default:
    return "Neznámá";
  }
}

// --- TRasterDialog_Form --------------------------------------------------------------------------

TRasterDialog_Form::TRasterDialog_Form() {
  // With no window the constructor stops here and the control pointers stay null, which is why the
  // setters test them before use.
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 420, 360);
  // The button is placed in Panel1, outside the pages, so it serves both; PageControlChange
  // changes its caption to suit the page.
  b_Delete = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, Panel1(), "b_Delete", 8,
                          8, 220, 25);
  b_Delete->SetCaption(FDeleteCaption);
  // DoIt tests for this 3 after the dialog has run, so the two numbers must change together.
  SetButtonModalResult(*b_Delete, 3);
  PageControl = new TGuiPageControl;
  PlaceControl(PageControl, window, nullptr, "PageControl", 0, 0, 420, 310);
  PageControl->SetAlign(TGuiAlign::alClient);
  // The order of these two calls fixes the page indexes: 0 is the single raster and 1 is all
  // rasters. GetAllRasters, SetRasterPageVisible and PageControlChange rely on it.
  TGuiControl* raster = PageControl->AddPage("Rastr");
  TGuiControl* rasters = PageControl->AddPage("Všechny &rastry");
  // Connected after both pages exist, so adding them does not reach the handler.
  PageControl->OnChange = [this] { PageControlChange(); };
  const char* captions[] = {"Soubor:",
                            "Velikost:",
                            "Typ:",
                            "Komprimace:",
                            "Dlaždice:",
                            "Šířka v pixlech:",
                            "Výška v pixlech:",
                            "Šířka pixelu v m:",
                            "Výška pixelu v m:",
                            "Barva:"};
  // There are nine names for ten captions, because the last row, the colour, shows a panel instead
  // of a text.
  const char* values[] = {"l_FileName",   "l_FileSize",    "l_RasTyp",   "l_Compress", "l_Tiled",
                          "l_PixelWidth", "l_PixelHeight", "l_Horizres", "l_VertRes"};
  for (int i = 0; i < 10; ++i) {
    // Rows are 24 pixels apart starting at 8, so the tenth (i = 9) lies at 8 + 216 = 224, the top
    // given to ColorPanel below.
    TGuiControl* label =
        PlaceControl(new TGuiControl(TGuiControlKind::Label), window, raster,
                     std::string("Label") + std::to_string(i + 1), 8, 8 + 24 * i, 120, 17);
    label->SetCaption(captions[i]);
    // The name is also the key under which SetValue finds the label, so it must match the names
    // DoIt uses.
    if (i < 9)
      FValueLabels[values[i]] = PlaceControl(new TGuiControl(TGuiControlKind::Label), window,
                                             raster, values[i], 136, 8 + 24 * i, 260, 17);
  }
  // The colour panels are flat buttons: a click opens the colour dialog.
  auto colourPanel = [&](TGuiControl* parent, const char* name, int32_t left, int32_t top,
                         std::function<void()> click) {
    auto* panel = new TGuiSpeedButton;
    panel->SetFlat(true);
    panel->OnClick = std::move(click);
    return PlaceControl(panel, window, parent, name, left, top, 60, 21);
  };
  ColorPanel = colourPanel(raster, "ColorPanel", 136, 224, [this] { ColorPanelClick(); });
  Button1 = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, raster, "Button1", 8,
                         252, 90, 25);
  Button1->SetCaption("Posun");
  // DoIt takes no action on 6, nor on the 8 and 4 of the buttons below; they are left in the
  // result for the caller.
  SetButtonModalResult(*Button1, 6);
  b_Next = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, raster, "b_Next", 290,
                        252, 110, 25);
  b_Next->SetCaption("Další rastr ->");
  SetButtonModalResult(*b_Next, 8);
  PlaceControl(new TGuiControl(TGuiControlKind::Label), window, rasters, "Label11", 8, 12, 140, 17)
      ->SetCaption("Barva všech rastrů:");
  AllColorPanel = colourPanel(rasters, "AllColorPanel", 150, 8, [this] { AllColorPanelClick(); });
  PlaceControl(new TGuiControl(TGuiControlKind::Label), window, rasters, "Label12", 8, 44, 140, 17)
      ->SetCaption("Cesta k rastrům:");
  ed_Directory = PlaceControl(new TGuiControl(TGuiControlKind::Edit), window, rasters,
                              "ed_Directory", 8, 64, 340, 21);
  SpeedButton1 = new TGuiSpeedButton;
  PlaceControl(SpeedButton1, window, rasters, "SpeedButton1", 352, 64, 24, 21);
  SpeedButton1->SetCaption("...");
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  BitBtn1 = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, rasters, "BitBtn1", 8,
                         96, 200, 25);
  BitBtn1->SetCaption("Z adresáře načíst rastry");
  SetButtonModalResult(*BitBtn1, 4);
}

// The page control reports its pages going while the window is taken down.
TRasterDialog_Form::~TRasterDialog_Form() {
  // The handler captures this and writes FPage and FDeleteCaption, so it must not run after this
  // body ends, when those members are destroyed.
  if (PageControl) PageControl->OnChange = nullptr;
}

// The page control is asked first because the user can change pages; FPage stands in for it when
// there is no window.
int32_t TRasterDialog_Form::GetPage() const {
  return PageControl ? PageControl->GetActivePageIndex() : FPage;
}

// FPage is set first because GetPage returns it when there is no page control. The explicit
// PageControlChange then brings the delete caption up to date in that case too.
void TRasterDialog_Form::SetPage(int32_t value) {
  FPage = value;
  if (PageControl) PageControl->SetActivePageIndex(value);
  PageControlChange();
}

void TRasterDialog_Form::SetRasterPageVisible(bool value) {
  FRasterPageVisible = value;
  if (PageControl) PageControl->Page(0)->SetVisible(value);
}

// Changes the form alone; the raster gets the colour in DoIt, once the dialog has ended with
// result 1.
void TRasterDialog_Form::SetColor(int32_t value) {
  FColor = value;
  if (ColorPanel) ColorPanel->SetColor(value);
}

void TRasterDialog_Form::SetColorEnabled(bool value) {
  FColorEnabled = value;
  if (ColorPanel) ColorPanel->SetEnabled(value);
}

void TRasterDialog_Form::SetAllColor(int32_t value) {
  FAllColor = value;
  if (AllColorPanel) AllColorPanel->SetColor(value);
}

// The edit's text wins, since typing in it does not update FDirectory.
std::string TRasterDialog_Form::GetDirectory() const {
  return ed_Directory ? ed_Directory->GetCaption() : FDirectory;
}

void TRasterDialog_Form::SetDirectory(const std::string& value) {
  FDirectory = value;
  if (ed_Directory) ed_Directory->SetCaption(value);
}

void TRasterDialog_Form::SetNextEnabled(bool value) {
  FNextEnabled = value;
  if (b_Next) b_Next->SetEnabled(value);
}

// A name that was never set gives an empty text and adds no entry to the map.
std::string TRasterDialog_Form::Value(const std::string& name) const {
  auto found = FValues.find(name);
  return found == FValues.end() ? std::string() : found->second;
}

// The text is kept even when no label has that name, so Value can return it without a window.
void TRasterDialog_Form::SetValue(const std::string& name, const std::string& text) {
  FValues[name] = text;
  auto found = FValueLabels.find(name);
  if (found == FValueLabels.end()) return;
  found->second->SetCaption(text);
  // The label is 260 pixels wide, so the hint carries the file name in full.
  if (name == "l_FileName") found->second->SetHint(text);
}

void TRasterDialog_Form::ColorPanelClick() {
  // The dialog works on a copy, so a refused choice leaves FColor as it was.
  int32_t colour = FColor;
  if (UI().AskColor(colour)) SetColor(colour);
}

void TRasterDialog_Form::AllColorPanelClick() {
  int32_t colour = FAllColor;
  if (UI().AskColor(colour)) SetAllColor(colour);
}

void TRasterDialog_Form::PageControlChange() {
  FPage = GetPage();
  // Any index other than 0 selects the text for all rasters.
  FDeleteCaption = FPage == 0 ? kDeleteOne : kDeleteAll;
  if (b_Delete) b_Delete->SetCaption(FDeleteCaption);
}

void TRasterDialog_Form::SpeedButton1Click() {
  // The search starts from the folder now in the edit, and the edit changes only if a folder was
  // chosen.
  std::string folder = GetDirectory();
  if (chooseFolder("Výběr složky rastrů...", folder)) SetDirectory(folder);
}

// --- TRasterDialog -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRasterDialog, TNelpaDialog, "Raster") {
  using T = TRasterDialog;
  // Reads the dialog's Output, so it has no setter and no storage of its own.
  b.Object<TEntity, &T::GetRasterLayer, nullptr>("RasterLayer").Stored(false);
  // Read-only because DoIt loads it from the raster in Input.
  b.Integer<&T::GetColor, nullptr>("Color").Stored(false);
  b.Integer<&T::GetAllColor, &T::SetAllColor>("AllColor");
  b.Boolean<&T::GetAllRasters, &T::SetAllRasters>("AllRasters").Stored(false);
  b.String<&T::GetDirectory, &T::SetDirectory>("Directory");
  b.Boolean<&T::GetNext, &T::SetNext>("Next");
}

// The form is made here because the accessors below use GetForm() without a null test. The call is
// qualified since virtual dispatch inside a constructor does not reach a derived class.
TRasterDialog::TRasterDialog() : TNelpaDialog(TNoForm{}) { TRasterDialog::CreateForm(); }

// Gives null if FForm is of another type, so a CreateForm override in a derived class must still
// supply a TRasterDialog_Form.
TRasterDialog_Form* TRasterDialog::GetForm() const {
  return dynamic_cast<TRasterDialog_Form*>(FForm);
}

void TRasterDialog::CreateForm() {
  auto* form = new TRasterDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
}

TEntity* TRasterDialog::GetRasterLayer() const { return As<TEntity>(GetOutput()); }
int32_t TRasterDialog::GetColor() const { return GetForm()->GetColor(); }
int32_t TRasterDialog::GetAllColor() const { return GetForm()->GetAllColor(); }
void TRasterDialog::SetAllColor(int32_t value) { GetForm()->SetAllColor(value); }
// There is no separate flag: the open page is the state, and the user changes it by switching
// pages.
bool TRasterDialog::GetAllRasters() const { return GetForm()->GetPage() == 1; }

void TRasterDialog::SetAllRasters(bool value) {
  GetForm()->SetPage(value ? 1 : 0);
  // Pending messages are handled before the page is read once more, so FPage and the caption match
  // the page that is active afterwards.
  ProcessMessages();
  GetForm()->PageControlChange();
}

std::string TRasterDialog::GetDirectory() const { return GetForm()->GetDirectory(); }
void TRasterDialog::SetDirectory(const std::string& value) { GetForm()->SetDirectory(value); }

void TRasterDialog::DoIt() {
  TRasterDialog_Form* form = GetForm();
  if (auto* raster = As<TRaster>(GetInput())) {
    // The page is made visible before SetAllRasters(false) switches to it; the other branch
    // switches away before hiding it.
    form->SetRasterPageVisible(true);
    form->SetNextEnabled(FNext);
    SetAllRasters(false);
    // The colour can be edited for type 0, the binary raster; for other types the panel shows
    // silver and is disabled.
    if (raster->GetRasTyp() != 0) {
      form->SetColor(kSilver);
      form->SetColorEnabled(false);
    } else {
      form->SetColor(raster->GetColor());
      form->SetColorEnabled(true);
    }
    form->SetValue("l_FileName", raster->GetFileName());
    form->SetValue("l_FileSize", std::to_string(raster->GetFileSize()));
    form->SetValue("l_PixelWidth", std::to_string(raster->GetPixelWidth()));
    form->SetValue("l_PixelHeight", std::to_string(raster->GetPixelHeight()));
    form->SetValue("l_RasTyp", RasterTypeText(raster->GetRasTyp()));
    form->SetValue("l_Compress", RasterCompressionText(raster->GetCompres()));
    form->SetValue("l_Tiled", raster->GetTiled() ? "Ano" : "Ne");
    form->SetValue("l_Horizres", FloatToStrGeneral(raster->GetHorizRes()));
    form->SetValue("l_VertRes", FloatToStrGeneral(raster->GetVertRes()));
  } else {
    SetAllRasters(true);
    form->SetRasterPageVisible(false);
  }
  // The form must be filled before this call, and FResult is read after it.
  TNelpaDialog::DoIt();
  if (FResult == 1) {
    // The page open at the end decides the scope, so a dialog that started with one raster can
    // still recolour the whole layer.
    if (GetAllRasters()) {
      // Input is cleared so that it no longer points to a single raster once the choice concerns
      // all of them. Children of the layer that are not TRaster are skipped.
      SetInput(nullptr);
      if (TEntity* layer = GetRasterLayer())
        for (int32_t i = 0; i < layer->GetCount(); ++i)
          if (auto* raster = As<TRaster>(layer->Get(i))) raster->SetColor(form->GetAllColor());
    } else if (auto* raster = As<TRaster>(GetInput())) {
      raster->SetColor(form->GetColor());
    }
  } else if (FResult == 3 && GetAllRasters()) {
    // Nothing is deleted here: the caller sees result 3 with an empty Input for all rasters, or
    // with Input kept for the one shown.
    SetInput(nullptr);
  }
}

void RegisterRasterDialogClasses() {
  // Repeated calls return at once, so the class is registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TRasterDialog::StaticClass());
}

} // namespace kuv
