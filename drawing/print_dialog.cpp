// The print dialog's form and tool.
#include "drawing/print_dialog.h"

#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/framework_printer.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "drawing/print_pages.h"
#include "drawing/universal_interpret.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/clamped_int.h"
#include "platform/date_time.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kuv {

namespace {

// Runs the print dialog with its preview. TPrnDlg keeps its state in control records, so it also
// works without a window; Refresh copies the records to the widgets and pullFromWindow reads them
// back. The form posts tm_ messages to TPrintDialogTool, whose handlers change the sheets or the
// print device and, where the preview is affected, call review(). DoIt shows the form modally,
// then leaves it open while a timer watches the printer. When the job is over the form closes and
// queues the tool for deletion, and the tool deletes the form.
constexpr int32_t kImageWidth = 305;
constexpr int32_t kImageHeight = 209;

// The forms now inside ShowModal, the innermost last. They are plain pointers, so a form has to be
// taken out before it is gone.
std::vector<TPrnDlg*>& modalForms() {
  static std::vector<TPrnDlg*> forms;
  return forms;
}

// "h:mm:ss" of a date-time or of a span of days (of no time when it is no
// number or negative).
std::string timeText(double value) {
  // The negated test catches NaN too, since comparing NaN gives false.
  if (!(value >= 0)) value = 0;
  // Whole days and the day's fraction are converted apart, so rounding touches the fraction alone.
  // The hours do not wrap at 24: 1.5 gives 86400 + 43200 = 129600 seconds, shown as 36:00:00.
  const auto seconds = TruncClamped<int64_t>(std::floor(value) * 86400.0 +
                                             std::round(std::fmod(value, 1.0) * 86400.0));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// A tick of the windowless timer: runs on the next turn of the message
// queue, when the form is still there.
class TTimerTick : public TMainThreadCall {
public:
  explicit TTimerTick(std::weak_ptr<TPrnDlg*> form) : FForm(std::move(form)) {}
  void Run() override {
    // Two tests are needed: the lock fails once the form's FSelf is gone, and the pointer inside
    // is null from the start of the form's destructor.
    std::shared_ptr<TPrnDlg*> form = FForm.lock();
    if (form && *form) (*form)->TimerTimer();
  }
  void Drop() override {}

private:
  std::weak_ptr<TPrnDlg*> FForm;
};

// Frees a tool on the next turn of the message queue: the form that asks for
// it may be inside one of its own events.
class TFreeLater : public TMainThreadCall {
public:
  explicit TFreeLater(TTool* tool) : FTool(tool) {}
  void Run() override {
    // The reference reads as null if the tool was deleted in the meantime, and a tool that has an
    // owner by now is left to it.
    if (TTool* tool = FTool.Get(); tool && tool->NoOwners()) delete tool;
  }
  // A call dropped from the queue still frees the tool, whereas a dropped timer tick is simply
  // lost.
  void Drop() override { Run(); }

private:
  TElementRef<TTool> FTool;
};

std::string mainIniFile() {
  TWorld* world = World();
  TElement* main = world ? world->GetMainTool() : nullptr;
  // The ini file is found through a property name, so the main tool can be of any class. Without
  // that property the name is empty, which makes reading give false and writing do nothing.
  if (!main || GetPropIndexByName(main, "IniFileName") < 0) return std::string();
  return GetPropStringByName(main, "IniFileName");
}

} // namespace

bool ReadRasterizeLinesByNelpa() {
  std::string file = mainIniFile();
  if (file.empty()) return false;
  return TIniFile(ResolvePath(file)).ReadBool("PRINT", "RasterizeLinesByNelpa", false);
}

void WriteRasterizeLinesByNelpa(bool value) {
  std::string file = mainIniFile();
  if (file.empty()) return;
  TIniFile(ResolvePath(file)).WriteBool("PRINT", "RasterizeLinesByNelpa", value);
}

bool ExecutePrinterDialog(bool setupOnly) {
  std::string device, driver, port;
  const TPrintSettings* settings = nullptr;
  // Fills the choice with the system's default when nothing was chosen yet.
  GetVclPrinterDevice(device, driver, port, settings);
  // The dialog edits a copy, so cancelling leaves the stored choice as it was.
  TPlatformPrinterChoice choice = PlatformPrinterChoice();
  if (!UI().AskPrinter(choice, setupOnly)) return false;
  choice.Chosen = true;
  PlatformPrinterChoice() = choice;
  // During a job the choice is just stored; the framework printer is not switched under the
  // running job.
  if (!FrameworkPrinter().GetPrinting()) SyncFrameworkPrinter();
  return true;
}

// --- TPrnDlg -------------------------------------------------------------------------------------

TPrnDlg::TPrnDlg() : FSelf(std::make_shared<TPrnDlg*>(this)) {
  SetCaption("Tiskový dialog");
  b_FitToPage.Hint = "Zarovnat na stránku";
  b_CenterPage.Hint = "Vycentrovat v rámci stránky (stránek)";
  b_CutMark.Hint = "Značky pro ořez";
  b_CutMark.Enabled = false;
  b_RasterLines.Hint = "Rastrovat linie prostředky Nelpa ";
  // The toggles have no pictures here: each shows its hint beside its box.
  for (TPrnDlgControl* toggle : {&b_FitToPage, &b_CenterPage, &b_CutMark, &b_RasterLines})
    toggle->Caption = toggle->Hint;
  Label1.Caption = "Měřítko 1 : ";
  ed_Scale.Text = "1";
  Label2.Caption = "Přesah v mm:";
  ed_Overlap.Text = "0";
  OKBtn.Caption = "Tisk";
  CancelBtn.Caption = "Storno";
  HelpBtn.Caption = "&Nápověda";
  Label3.Caption = "Start:";
  g_Pages.Visible = false;
  r_AllPages.Caption = "Všechno";
  r_AllPages.Down = true;
  r_Pages.Caption = "Pouze stránky:";
  // This makes the preview bitmap and has to come before buildWindow, which passes the bitmap to
  // the image view.
  FormCreate();
  // Without a window FTimer stays null and FWidgets empty: ticks then come from scheduleTick, and
  // Refresh and pullFromWindow have nothing to loop over.
  if (TGuiForm* window = Window()) {
    FTimer = std::make_unique<TGuiTimer>();
    FTimer->SetEnabled(false);
    FTimer->SetInterval(500);
    FTimer->OnTimer = [this] { TimerTimer(); };
    window->OnShow = [this] { FormShow(); };
    buildWindow(window);
  }
}

void TPrnDlg::buildWindow(TGuiForm* window) {
  window->SetBounds(window->GetLeft(), window->GetTop(), 580, 330);
  window->CentreOnScreen();
  auto add = [&](TPrnDlgControl& state, TGuiControlKind kind, const char* name, TGuiControl* parent,
                 int32_t left, int32_t top, int32_t width, int32_t height) {
    TGuiControl* control =
        PlaceControl(new TGuiControl(kind), window, parent, name, left, top, width, height);
    // These pairs are what Refresh and pullFromWindow walk. A control placed without one, such as
    // the preview panel, is not synchronised. The record is held by address, so it must be a
    // member of the form and not a local.
    FWidgets.emplace_back(&state, control);
    return control;
  };
  using K = TGuiControlKind;
  add(b_FitToPage, K::CheckBox, "b_FitToPage", nullptr, 8, 8, 250, 22);
  add(b_CenterPage, K::CheckBox, "b_CenterPage", nullptr, 8, 32, 250, 22);
  add(b_CutMark, K::CheckBox, "b_CutMark", nullptr, 8, 56, 250, 22);
  add(b_RasterLines, K::CheckBox, "b_RasterLines", nullptr, 8, 80, 250, 22);
  // The preview of the sheets over the desktop's outline.
  TGuiControl* panel = PlaceControl(new TGuiControl(K::Panel), window, nullptr, "Panel1", 265, 8,
                                    kImageWidth + 2, kImageHeight + 2);
  FImageView = new TGuiImage;
  // The panel is two pixels larger than the picture each way (307 by 211), which leaves a rim of
  // one pixel around it.
  PlaceControl(FImageView, window, panel, "Image", 1, 1, kImageWidth, kImageHeight);
  // The form owns this bitmap. BindBitmap gives the same one to the tool's device, which is how
  // the drawing reaches the preview.
  FImageView->SetBitmap(FImage.get());
  add(Label1, K::Label, "Label1", nullptr, 8, 112, 90, 20);
  add(ed_Scale, K::Edit, "ed_Scale", nullptr, 100, 110, 100, 22);
  add(Label2, K::Label, "Label2", nullptr, 8, 140, 90, 20);
  add(ed_Overlap, K::Edit, "ed_Overlap", nullptr, 100, 138, 100, 22);
  add(Label3, K::Label, "Label3", nullptr, 8, 170, 40, 20);
  add(lbStart, K::Label, "lbStart", nullptr, 50, 170, 70, 20);
  add(lbTime, K::Label, "lbTime", nullptr, 130, 170, 70, 20);
  TGuiControl* pages = add(g_Pages, K::Panel, "g_Pages", nullptr, 8, 196, 250, 60);
  add(r_AllPages, K::CheckBox, "r_AllPages", pages, 4, 4, 200, 22);
  add(r_Pages, K::CheckBox, "r_Pages", pages, 4, 30, 110, 22);
  add(ed_Pages, K::Edit, "ed_Pages", pages, 118, 30, 126, 22);
  TGuiControl* ok = add(OKBtn, K::Button, "OKBtn", nullptr, 310, 290, 80, 28);
  TGuiControl* cancel = add(CancelBtn, K::Button, "CancelBtn", nullptr, 400, 290, 80, 28);
  TGuiControl* help = add(HelpBtn, K::Button, "HelpBtn", nullptr, 490, 290, 80, 28);
  // Cancel has a fixed result that ends ShowModal. OK has none, because its handler may have to
  // keep the dialog open.
  SetButtonModalResult(*cancel, mrCancel);
  auto toggled = [this](TGuiControl* control, void (TPrnDlg::*event)()) {
    SetOnClick(*control, [this, event] {
      // The records must hold the new box states before the event runs, since events such as
      // r_AllPagesClick test Down. The Refresh afterwards shows what the event changed in other
      // controls.
      pullFromWindow();
      (this->*event)();
      Refresh();
    });
  };
  for (auto& [state, control] : FWidgets) {
    if (state == &b_FitToPage) toggled(control, &TPrnDlg::b_FitToPageClick);
    if (state == &b_CenterPage) toggled(control, &TPrnDlg::b_CenterPageClick);
    if (state == &b_RasterLines) toggled(control, &TPrnDlg::b_RasterLinesClick);
    if (state == &r_AllPages) toggled(control, &TPrnDlg::r_AllPagesClick);
    if (state == &r_Pages) toggled(control, &TPrnDlg::r_PagesClick);
  }
  SetOnClick(*ok, [this, window] {
    // The texts from before the pull are kept for comparison. This takes the place of exit events:
    // a field that was not edited is neither parsed nor posted.
    const std::string scale = ed_Scale.Text, overlap = ed_Overlap.Text;
    pullFromWindow();
    if (ed_Scale.Text != scale) ed_ScaleExit();
    if (ed_Overlap.Text != overlap) ed_OverlapExit();
    if (!FFocused.empty()) {
      FFocused.clear();
      return; // the text is no number: the dialog stays
    }
    OKBtnClick();
    Refresh();
    // Set last, because it makes ShowModal return. Messages posted by the exit events are still
    // queued at that point, and DoIt processes them.
    window->SetModalResult(mrOk);
  });
  SetOnClick(*cancel, [this] { CancelBtnClick(); });
  SetOnClick(*help, [this] { HelpBtnClick(); });
}

void TPrnDlg::Refresh() {
  for (auto& [state, control] : FWidgets) {
    const bool edit = control->GetKind() == TGuiControlKind::Edit;
    // An edit's caption is its text, so it comes from another field of the record. This overwrites
    // whatever was typed since the last pullFromWindow.
    control->SetCaption(edit ? state->Text : state->Caption);
    control->SetHint(state->Hint);
    control->SetShowHint(!state->Hint.empty());
    control->SetEnabled(state->Enabled);
    control->SetVisible(state->Visible);
    if (control->GetKind() == TGuiControlKind::CheckBox) SetChecked(*control, state->Down);
  }
}

void TPrnDlg::pullFromWindow() {
  for (auto& [state, control] : FWidgets) {
    if (control->GetKind() == TGuiControlKind::Edit) state->Text = control->GetCaption();
    if (control->GetKind() == TGuiControlKind::CheckBox) state->Down = GetChecked(*control);
  }
}

TPrnDlg::~TPrnDlg() {
  *FSelf = nullptr;
  auto& forms = modalForms();
  // Covers a form deleted while still listed, so that ModalForm cannot return a dangling pointer;
  // erasing an absent entry does nothing.
  std::erase(forms, this);
}

TPrnDlg* TPrnDlg::ModalForm() {
  auto& forms = modalForms();
  return forms.empty() ? nullptr : forms.back();
}

void TPrnDlg::FormCreate() { FImage = std::make_unique<TBitmap>(kImageWidth, kImageHeight); }

void TPrnDlg::FormShow() { post(tm_Review); }

void TPrnDlg::ShowPreview() {
  if (FImageView) FImageView->Refresh();
}

void TPrnDlg::post(int32_t number) {
  // dropScene clears this reference before it deletes the form, so events that arrive during the
  // teardown post nothing.
  if (TTool* tool = FDialogTool.Get()) tool->PostMsg(number, tool, nullptr, false);
}

void TPrnDlg::enableInput(bool value) {
  // Cancel and Help are left out, so both can still be used while the inputs are locked.
  for (TPrnDlgControl* control :
       {&OKBtn, &b_FitToPage, &b_CenterPage, &b_CutMark, &b_RasterLines, &ed_Scale, &ed_Overlap})
    control->Enabled = value;
}

void TPrnDlg::SetSilentMode(bool value) {
  FSilentMode = value;
  enableInput(!value);
  Refresh();
}

void TPrnDlg::SetVisible(bool value) {
  FVisible = value;
  // Showing the form again re-arms Close, which otherwise returns at once after its first call.
  if (value) FClosed = false;
  Refresh();
  // With no window there is no OnShow event, so FormShow is called by hand to request the first
  // preview.
  if (TGuiForm* window = Window())
    window->SetVisible(value);
  else if (value)
    FormShow();
}

int32_t TPrnDlg::ShowModal() {
  FModalResult = mrNone;
  FClosed = false;
  FVisible = true;
  modalForms().push_back(this);
  Refresh();
  if (!Window()) FormShow();
  int32_t result = mrCancel;
  try {
    result = UI().ShowModal(Window());
  } catch (...) {
    std::erase(modalForms(), this);
    FVisible = false;
    throw;
  }
  // Erased by value and not popped, so the right entry goes even if a form opened later is still
  // listed.
  std::erase(modalForms(), this);
  FVisible = false;
  FModalResult = result;
  return result;
}

void TPrnDlg::Close() {
  if (FClosed) return;
  // Set before hiding the window and calling FormClose, so a call that comes back into Close ends
  // at the test above. FormClose can show a message and queue the tool's deletion, which must not
  // happen twice.
  FClosed = true;
  FVisible = false;
  if (TGuiForm* window = Window()) window->SetVisible(false);
  FormClose();
}

void TPrnDlg::SetTimerEnabled(bool value) {
  FTimerEnabled = value;
  if (FTimer)
    FTimer->SetEnabled(value);
  else if (value)
    scheduleTick();
}

void TPrnDlg::scheduleTick() {
  // One tick may be queued at a time. Otherwise switching the timer on twice would start two
  // chains of ticks, both renewing themselves.
  if (FTickPending) return;
  FTickPending = true;
  PostMainThreadCall(std::make_unique<TTimerTick>(FSelf));
}

void TPrnDlg::TimerTimer() {
  // Cleared first so that scheduleTick below can queue the successor; if it were still set, the
  // windowless clock would stop after one tick.
  FTickPending = false;
  // A tick queued before the timer was switched off still arrives and is ignored here.
  if (!FTimerEnabled) return;
  if (FrameworkPrinter().GetPrinting()) {
    lbTime.Caption = timeText(Now() - Start);
    Refresh();
    // A TGuiTimer fires again by itself, but a windowless tick has to queue the next one.
    if (!FTimer) scheduleTick();
    return;
  }
  // The timer stops before Close because FormClose may show a message, and further ticks could
  // arrive while it is open.
  SetTimerEnabled(false);
  Close();
}

void TPrnDlg::FormClose() {
  // TheEnd is set by DoIt after the dialog is accepted. Before that, closing hides the form and
  // leaves the tool alive.
  if (!TheEnd) return;
  TPrinter& printer = FrameworkPrinter();
  if (!printer.GetPrinting() && !FSilentMode) {
    std::string name;
    // The printer's name just decorates the message, so a failed lookup leaves it empty and the
    // message still appears.
    try {
      int32_t index = printer.GetPrinterIndex();
      const std::vector<std::string>& printers = printer.GetPrinters();
      if (index >= 0 && index < static_cast<int32_t>(printers.size()))
        name = printers[static_cast<size_t>(index)];
    } catch (const std::exception&) {
    }
    UI().ShowMessage(DateTimeToText(Now()) + "\n\nUkončen tisk na \"" + name +
                     "\"\n\nTrvání: " + timeText(Now() - Start));
  }
  // The tool is not deleted directly, because its destructor deletes this form while the form's
  // own method is still running.
  if (TTool* tool = FDialogTool.Get()) PostMainThreadCall(std::make_unique<TFreeLater>(tool));
}

void TPrnDlg::ed_ScaleExit() {
  double value = 0;
  // A text that cannot be read leaves the field's name in FFocused, which the OK handler takes as
  // a sign to stay open. The message carries no value: the tool parses ed_Scale again when it
  // arrives.
  if (!TryStrToFloatText(ed_Scale.Text, RegionalSettings().DecimalSeparator, value)) {
    FFocused = "ed_Scale";
    return;
  }
  post(tm_PrintScaleChanged);
}

void TPrnDlg::ed_OverlapExit() {
  int32_t value = 0;
  // The overlap is a whole number of millimetres, so 2.5 is refused here although the scale
  // accepts decimals.
  if (!TryStrToInt32Text(ed_Overlap.Text, value)) {
    FFocused = "ed_Overlap";
    return;
  }
  post(tm_PrintOverlapChanged);
}

void TPrnDlg::b_FitToPageClick() { post(tm_FitToPage); }
void TPrnDlg::b_CenterPageClick() { post(tm_CenterPage); }
void TPrnDlg::b_RasterLinesClick() { post(tm_RasterLines); }

void TPrnDlg::OKBtnClick() { enableInput(false); }

void TPrnDlg::CancelBtnClick() {
  SetTimerEnabled(false);
  // While the dialog is modal the button's own result ends it. Once TheEnd is set there is no
  // modal loop left, so the form closes itself, and FormClose then queues the tool for deletion.
  if (TheEnd) Close();
}

void TPrnDlg::r_AllPagesClick() {
  if (!r_AllPages.Down) return;
  // Switching this box on clears the other and locks the page list; r_PagesClick does the reverse.
  r_Pages.Down = false;
  ed_Pages.Enabled = false;
}

void TPrnDlg::r_PagesClick() {
  if (!r_Pages.Down) return;
  r_AllPages.Down = false;
  ed_Pages.Enabled = true;
}

void TPrnDlg::HelpBtnClick() { UI().JumpToHelp("ctx_PrintDialog"); }

// --- TPrintDialogTool ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPrintDialogTool, TInteractiveTool, "Device") {}

// The order counts: BindBitmap needs both the form's bitmap and the device, and SetInterpretDevice
// needs the device and the renderer.
TPrintDialogTool::TPrintDialogTool() {
  CreateForm();
  CreateDevice();
  BindBitmap();
  CreateInterpret();
  SetInterpretDevice();
}

TPrintDialogTool::~TPrintDialogTool() { dropScene(); }

void TPrintDialogTool::CreateForm() {
  // The tool owns the form through this plain pointer and deletes it in dropScene; the form refers
  // back to the tool in order to post messages.
  Form = new TPrnDlg;
  Form->SetDialogTool(this);
}

void TPrintDialogTool::CreateDevice() { SetDevice(new TImageCanvasDevice); }

void TPrintDialogTool::BindBitmap() {
  auto* device = As<TBitmapDevice>(GetDevice());
  if (device && Form) {
    // The form holds the bitmap in a unique_ptr, so the device is told not to free it before it is
    // handed over.
    device->SetKillBitmap(false);
    device->SetBitmap(Form->ImageBitmap());
  }
}

void TPrintDialogTool::CreateInterpret() {
  auto* renderer = new TUniversalInterpret;
  // The standard interpret script comes from the renderer table's builder
  // when its library is present.
  if (auto* creator = GetRegisteredClass("TUniversalDiredScriptCreator")
                          ? As<TTool>(CreateElementByClassName("TUniversalDiredScriptCreator"))
                          : nullptr) {
    // A failing builder is not fatal: the renderer is then installed without this script, just as
    // when the builder's class is not registered.
    try {
      creator->DoIt();
      if (auto* script = As<TInterpretScript>(creator->GetOutput())) renderer->SetScript(script);
    } catch (const std::exception&) {
    }
    delete creator;
  }
  SetInterpret(renderer);
}

void TPrintDialogTool::SetInterpretDevice() {
  if (TInterpret* renderer = GetInterpret()) renderer->Reset(GetDevice());
}

void TPrintDialogTool::SetPrintDevice(TPrintDevice* value) { FPrintDevice = value; }
void TPrintDialogTool::SetPrintPages(TPrintPages* value) { FPrintPages = value; }
void TPrintDialogTool::SetDesktop(TDesktop* value) { FDeskTop = value; }

bool TPrintDialogTool::GetVisible() { return Form && Form->GetVisible(); }

void TPrintDialogTool::SetVisible(bool value) {
  try {
    if (Form) Form->SetVisible(value);
    if (TDevice* device = GetDevice()) device->Adjust();
  } catch (const std::exception&) {
  }
}

// Makes the sheets on first demand and returns null as long as there is no print device, so
// callers have to test the result.
TPrintPages* TPrintDialogTool::GetPrintPages() {
  if (!FPrintDevice) return nullptr;
  if (!FPrintPages) {
    auto* pages = new TPrintPages;
    // The sheets take the device and the multi-page setting here, when they are made. GetScale or
    // SetInput can be the call that makes them, so both should be set earlier.
    pages->SetPrintDevice(FPrintDevice.Get());
    pages->SetMultiPage(FMultiPage);
    FPrintPages = pages;
    SetOutput(pages);
  }
  return FPrintPages.Get();
}

double TPrintDialogTool::GetScale() {
  TPrintPages* pages = GetPrintPages();
  return pages ? pages->GetScale() : 0;
}

void TPrintDialogTool::SetScale(double value) {
  if (TPrintPages* pages = GetPrintPages()) pages->SetScale(value);
}

void TPrintDialogTool::PutStartTime(double aTime) {
  if (!Form) return;
  Form->SetStart(aTime);
  // The clock time of the start: the day count's fraction.
  Form->lbStart.Caption = aTime >= 0 ? timeText(std::fmod(aTime, 1.0)) : timeText(0);
  Form->Refresh();
}

void TPrintDialogTool::PutPageNo(const std::string& aStr) {
  if (Form) Form->SetCaption(aStr);
}

void TPrintDialogTool::SetInput(TElement* element) {
  auto* desktop = As<TDesktop>(element);
  if (!desktop) return;
  // The given desktop does not become the tool's input. It is remembered for its size, and the
  // input is a scene of the tool's own that holds the sheets and an outline of the desktop.
  FDeskTop = desktop;
  if (TDesktop* old = FScene.Get()) {
    // The old scene is detached before it is deleted, so the tool does not keep a deleted element
    // as its input.
    TInteractiveTool::SetInput(nullptr);
    FScene = nullptr;
    delete old;
  }
  auto* scene = new TDesktop;
  auto* outline = new TDrawRectangle;
  outline->SetByDoubleRect(
      {desktop->GetMinX(), desktop->GetMinY(), desktop->GetMaxX(), desktop->GetMaxY()});
  outline->FBrushStyle = bsClear;
  outline->FPenStyle = psSolid;
  outline->FBrushColor = clWhite;
  outline->FPenColor = clRed;
  outline->FPenWidth = 0.002;
  FScene = scene;
  TInteractiveTool::SetInput(scene);
  try {
    if (TPrintPages* pages = GetPrintPages()) {
      pages->SetDesktop(desktop);
      scene->AddAndUpdateRect(pages);
    }
    scene->AddAndUpdateRect(outline);
  } catch (const std::exception&) {
  }
  // If adding failed on the way, the outline has no place in the scene and is freed here;
  // otherwise it is left to the scene.
  if (scene->IndexOf(outline) < 0) delete outline;
}

void TPrintDialogTool::dropScene() {
  if (Form) {
    // The timer is stopped and the link to the tool cut before the form is deleted, so the form's
    // last events cannot reach a tool that is being taken down.
    Form->SetTimerEnabled(false);
    Form->SetDialogTool(nullptr);
    delete Form;
    // The null pointer lets this method run twice, as it does when DoIt cancels and the destructor
    // follows.
    Form = nullptr;
  }
  // The scene goes before the sheets are looked at, because while they are in it they have an
  // owner and the test below would leave them alone.
  if (TDesktop* scene = FScene.Get()) {
    TInteractiveTool::SetInput(nullptr);
    FScene = nullptr;
    delete scene;
  }
  // Sheets never put into the scene are the tool's own.
  if (TPrintPages* pages = FPrintPages.Get(); pages && pages->NoOwners()) delete pages;
  FPrintPages = nullptr;
}

void TPrintDialogTool::DoIt() {
  TDesktop* scene = FScene.Get();
  // SetInput has to come before DoIt. After a cancelled dialog the form and scene are gone, so
  // another DoIt returns here.
  if (!scene || !GetInput() || !Form) return;
  std::string shortName = FFileName;
  // Both kinds of slash count: "plans/north.map" becomes "north.map", and a name without a slash
  // stays whole.
  if (size_t slash = shortName.find_last_of("/\\"); slash != std::string::npos)
    shortName.erase(0, slash + 1);
  // The stored setting goes to the check box and the print device alike, so that they agree before
  // the dialog opens.
  const bool raster = ReadRasterizeLinesByNelpa();
  Form->b_RasterLines.Down = raster;
  if (TPrintDevice* device = FPrintDevice.Get()) device->SetRasterizeLinesByNelpa(raster);
  Form->b_CenterPage.Down = true;
  if (TPrintPages* pages = GetPrintPages()) pages->SetCentering(Form->b_CenterPage.Down);
  scene->ResetAndUpdate();
  Form->g_Pages.Visible = FMultiPage;
  Form->SetSilentMode(FSilentMode);
  Form->SetCaption("Příprava tisku: " + shortName);
  // In silent mode the first test is false, so the dialog is skipped and the form goes straight to
  // its progress stage.
  if (!FSilentMode && Form->ShowModal() != mrOk) {
    // The output can refer to the sheets, which dropScene may delete, so it is cleared first.
    SetOutput(nullptr);
    dropScene();
    return;
  }
  // The window's last edits reach the tool as messages posted at OK.
  if (Form->Window()) ProcessMessages();
  Form->SetCaption("Tisk: " + shortName);
  Form->SetVisible(true);
  // Must be set before the timer can close the form, since FormClose returns without queueing the
  // tool's deletion while TheEnd is false.
  Form->SetTheEnd(true);
  // The first tick that finds the printer idle closes the form, so the job has to be running by
  // the time that tick arrives.
  Form->SetTimerEnabled(true);
}

void TPrintDialogTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TInteractiveTool::HandleMessage(message, handled);
  // The base class goes first. It may have handled the message or, as the pointer is passed by
  // reference, set it to null.
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_FitToPage:
    on_tm_FitToPage(message, handled);
    break;
  case tm_PrintScaleChanged:
    on_tm_PrintScaleChanged(message, handled);
    break;
  case tm_PrintOverlapChanged:
    on_tm_PrintOverlapChanged(message, handled);
    break;
  case tm_CenterPage:
    on_tm_CenterPage(message, handled);
    break;
  case tm_RasterLines:
    on_tm_RasterLines(message, handled);
    break;
  default:
    break;
  }
}

void TPrintDialogTool::on_tm_QuitTask(TNelpaMessage*&, bool&) { dropScene(); }

void TPrintDialogTool::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  auto* input = As<TRectEntity>(GetInput());
  TDevice* device = GetDevice();
  if (!input || !device) return;
  device->Adjust();
  device->GetPage()->SetColor(clGray);
  // The projection is fitted to the scene at every review, because a new scale or overlap can
  // change the scene's rectangle. It has to be done before the base handler runs.
  device->GetProjection()->ChangeProjectionByRectangle(input->GetRect(), device->GetPage());
  TInteractiveTool::On_tm_Review(message, handled);
  if (Form) Form->ShowPreview();
}

void TPrintDialogTool::review() {
  if (Form) Form->Refresh();
  // The scene is brought up to date before the message is posted, since On_tm_Review fits the
  // projection to the scene's rectangle. Posting leaves the redraw to the message queue.
  if (TDesktop* scene = FScene.Get()) scene->ResetAndUpdate();
  PostMsg(tm_Review, this, nullptr, false);
}

void TPrintDialogTool::on_tm_FitToPage(TNelpaMessage*&, bool&) {
  // Clearing the box changes nothing: the fitted scale stays until another is set.
  if (!Form || !Form->b_FitToPage.Down) return;
  TPrintPages* pages = GetPrintPages();
  TDesktop* desktop = FDeskTop.Get();
  TPrintDevice* device = FPrintDevice.Get();
  if (!pages || !desktop || !device) return;
  const double overlap = pages->GetOverlap();
  // The overlap is lost on both sides of the sheet. A sheet with nothing left, or with NaN sizes,
  // is turned away below before it can be a divisor.
  const double width = device->GetRealWidth() - 2 * overlap;
  const double height = device->GetRealHeight() - 2 * overlap;
  if (!(width > 0) || !(height > 0)) return;
  const double sx = desktop->GetWidth() / width;
  const double sy = desktop->GetHeight() / height;
  // The larger ratio wins, so that both directions fit. A desktop of 400 by 200 on a usable area
  // of 0.2 by 0.287 gives sx = 2000 and sy of about 697, so the scale is 2000.
  SetScale(sy < sx ? sx : sy);
  // The field shows two decimals while the sheets keep the full value. An untouched field is not
  // parsed at OK, so the rounded text does not replace it.
  Form->ed_Scale.Text = FloatToStrFixed(GetScale(), 2);
  review();
}

void TPrintDialogTool::on_tm_PrintScaleChanged(TNelpaMessage*&, bool&) {
  if (!Form) return;
  double value = 0;
  if (!TryStrToFloatText(Form->ed_Scale.Text, RegionalSettings().DecimalSeparator, value)) return;
  SetScale(value);
  // A typed scale replaces the fitted one, so the box must not go on claiming a fit.
  Form->b_FitToPage.Down = false;
  review();
}

void TPrintDialogTool::on_tm_PrintOverlapChanged(TNelpaMessage*&, bool&) {
  if (!Form) return;
  int32_t value = 0;
  TPrintPages* pages = GetPrintPages();
  if (!pages || !TryStrToInt32Text(Form->ed_Overlap.Text, value)) return;
  // Millimetres become metres: 5 is stored as 0.005.
  pages->SetOverlap(value / 1000.0);
  // The fitted scale was worked out from the old overlap, so the fit no longer holds.
  Form->b_FitToPage.Down = false;
  review();
}

void TPrintDialogTool::on_tm_CenterPage(TNelpaMessage*&, bool&) {
  TPrintPages* pages = GetPrintPages();
  if (!Form || !pages) return;
  pages->SetCentering(Form->b_CenterPage.Down);
  review();
}

void TPrintDialogTool::on_tm_RasterLines(TNelpaMessage*&, bool& handled) {
  handled = true;
  if (!Form) return;
  const bool value = Form->b_RasterLines.Down;
  WriteRasterizeLinesByNelpa(value);
  // No review follows, because the setting concerns the print device and the preview is drawn by
  // another one. The value written to the ini file above is what the next DoIt reads.
  if (TPrintDevice* device = FPrintDevice.Get()) device->SetRasterizeLinesByNelpa(value);
}

} // namespace kuv
