// Printing a renderer's drawing: the window's print job and the scripts' dynamic print.
#include "drawing/print_job.h"

#include "drawing/desktop.h"
#include "drawing/device.h"
#include "drawing/framework_printer.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "drawing/print_dialog.h"
#include "drawing/print_pages.h"
#include "drawing/universal_interpret.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/typed_values.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui_service.h"

#include <exception>
#include <string>

namespace kuv {

namespace {

// Puts the print device's projection on that centre and scale, with the
// symbol scale of the projection it replaces.
void aimDevice(TDevice* device, const TDoubleCoord& centre, double scale, double virtualScale) {
  TPageProjection* projection = device->GetProjection();
  projection->ChangeProjection(centre, scale, device->GetPage());
  projection->SetVirtualScale(virtualScale);
}

// Copies centre, scale and virtual scale from the renderer's old device, while the print device
// keeps its own page.
void aimLike(TDevice* device, TDevice* backup) {
  TPageProjection* from = backup->GetProjection();
  aimDevice(device, from->GetCenterPoint(), from->GetScale(), from->GetVirtualScale());
}

// Moves the projection to another centre and scale without setting the virtual scale, which
// aimLike has taken over from the old device.
void aimAt(TDevice* device, const TDoubleCoord& centre, double scale) {
  TPageProjection* projection = device->GetProjection();
  projection->ChangeProjection(centre, scale, device->GetPage());
}

// Answers nil for no renderer, for an input that is no entity and for an entity without such a
// child, so callers need only one test.
template <class T> T* childOfInput(TInterpret* renderer) {
  auto* entity = renderer ? As<TEntity>(renderer->GetInput()) : nullptr;
  return entity ? entity->FindElement<T>() : nullptr;
}

// Gives the renderer its device back and lets the print device go (which
// ends a job it began); the renderer may have gone meanwhile.
void restore(TInterpret* renderer, TDevice* backup, TElementRef<TPrintDevice>& printDevice) {
  // The renderer goes back to its old device before the print device is deleted below, so it is
  // not left drawing on a freed one.
  if (renderer) {
    renderer->Reset(backup);
    renderer->SetPrinting(false);
  } else if (backup && backup->NoOwners()) {
    // Its renderer has gone, and nothing else holds it.
    delete backup;
  }
  // The pointer is taken before the reference is cleared, because printDevice is the caller's own
  // variable and is nil from then on. The device is deleted only when nothing else owns it.
  if (TPrintDevice* device = printDevice.Get()) {
    printDevice = nullptr;
    if (device->NoOwners()) delete device;
  }
  if (renderer) renderer->PostMsgToOwners(tm_EndOfPrint, nullptr, false);
}

// The sheets are freed from the dialog's preview scene that holds them; the
// dialog itself lives on until the job has ended.
void freeSheets(TElementRef<TPrintPages>& pages, TPrintDialogTool* dialog) {
  TPrintPages* left = pages.Get();
  if (!left) return;
  pages = nullptr;
  // Sheets still in the preview scene have to be freed through it, so that it keeps no pointer to
  // them. Sheets outside the scene are deleted only when they have no owner.
  if (auto* scene = As<TDesktop>(dialog ? dialog->GetInput() : nullptr);
      scene && scene->IndexOf(left) >= 0)
    scene->FreeElement(left);
  else if (left->NoOwners())
    delete left;
}

void abortJob() {
  // Asks first whether a job is running, as the failure paths may come here twice: PrintDesktop
  // aborts by itself, and DoIt aborts after an exception.
  TPrinter& printer = FrameworkPrinter();
  if (printer.GetPrinting()) printer.Abort();
}

} // namespace

// --- TPrint --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPrint, TTool, "Print") {}

void TPrint::SetBackupDevice(TDevice* value) { FBackupDevice = value; }
void TPrint::SetInterpret(TInterpret* value) { FInterpret = value; }

// Works in three steps: swap the renderer's device for a print device, print by the kind of input,
// and restore. The early returns come before anything is swapped, so they need no restore.
void TPrint::DoIt() {
  auto* renderer = As<TInterpret>(GetInput());
  if (!renderer) return;
  // Kept as an element reference because the renderer may be freed while pages go out. The steps
  // after printing read FInterpret again instead of the local pointer.
  FInterpret = renderer;
  if (!renderer->GetDevice()) {
    UI().ShowMessage("Není nastaveno zařízení interpretru");
    return;
  }
  TPrinter& printer = FrameworkPrinter();
  if (printer.GetPrinting()) {
    UI().ShowMessage("Dosud se tiskne");
    return;
  }
  try {
    // The file name has to reach the printer before the print device is made, as that device can
    // begin the job.
    printer.SetFileName(FFileName);
    FBackupDevice = renderer->GetDevice();
    FPrintDevice = new TPrintDevice(FTitle);
    renderer->SetPrinting(true);
    aimLike(FPrintDevice.Get(), FBackupDevice.Get());
    renderer->Reset(FPrintDevice.Get());
  } catch (const std::exception& e) {
    UI().ShowMessage(std::string("Problémy s přípravou tisku: ") + e.what());
    // Once a print device exists, restore undoes the whole swap. Without one the renderer still
    // has its old device, and only its printing flag is cleared.
    if (FPrintDevice)
      restore(FInterpret.Get(), FBackupDevice.Get(), FPrintDevice);
    else if (TInterpret* alive = FInterpret.Get())
      alive->SetPrinting(false);
    return;
  }
  try {
    auto* entity = As<TEntity>(renderer->GetInput());
    if (entity && entity->FindElement<TDesktop>())
      PrintDesktop();
    else if (entity && entity->FindElement<TMultiPageDesktop>())
      PrintMultiPageDesktop();
    else
      renderer->DoIt();
  } catch (const std::exception& e) {
    // Aborted before the message is shown, so that the job does not stay open while the box waits
    // for the user.
    abortJob();
    UI().ShowMessage(std::string("Problémy s tiskem: ") + e.what());
  }
  // Reached after success and after a failure alike; FInterpret is nil here if the renderer has
  // gone.
  restore(FInterpret.Get(), FBackupDevice.Get(), FPrintDevice);
}

// Prints one desktop over as many sheets as the dialog laid out. The renderer's input stays the
// same throughout; only the device's projection moves from sheet to sheet.
void TPrint::PrintDesktop() {
  TInterpret* renderer = FInterpret.Get();
  auto* desktop = childOfInput<TDesktop>(renderer);
  TPrintDevice* device = FPrintDevice.Get();
  if (!desktop || !device) return;
  auto* dialog = new TPrintDialogTool;
  TElementRef<TPrintDialogTool> alive = dialog;
  // The device must be set before the sheets are asked for, since the dialog has none without it.
  dialog->SetPrintDevice(device);
  dialog->SetInput(desktop);
  dialog->SetSilentMode(FSilentMode);
  dialog->SetFileName(FFileName);
  dialog->DoIt();
  TElementRef<TPrintPages> pages = As<TPrintPages>(dialog->GetOutput());
  if (!pages) {
    delete dialog;
    abortJob();
    return;
  }
  // A page count that cannot be printed is the printing's failure (shown,
  // the job aborted), not an empty or an endless job.
  if (std::string refusal = pages->GetLayoutError(); !refusal.empty()) {
    // The refusal text is a copy, so it outlives the dialog deleted here. DoIt catches the
    // exception, aborts the job and shows the text.
    delete dialog;
    throw ENelpa(refusal);
  }
  dialog->PutStartTime(Now());
  TPrinter& printer = FrameworkPrinter();
  const int32_t count = pages->GetPagesCount();
  for (int32_t i = 0; i < count; ++i) {
    // A job ended or a renderer freed meanwhile (by a script run from the
    // message queue while a page went out) ends the printing.
    renderer = FInterpret.Get();
    device = FPrintDevice.Get();
    if (!renderer || !device || !pages || !printer.GetPrinting()) break;
    // A single sheet gets no caption. With three sheets and the printer on page 2 it reads "Tisk
    // strany č. 2 (3)".
    if (count > 1 && alive)
      alive->PutPageNo("Tisk strany č. " + std::to_string(printer.GetPageNumber()) + " (" +
                       std::to_string(count) + ")");
    TDrawRectangle* page = pages->GetPrintPage(i);
    if (!page) break;
    aimAt(device, {page->GetCenterX(), page->GetCenterY()}, pages->GetScale());
    renderer->DoIt();
    // A new page is begun only between sheets: three sheets need two calls, after i = 0 and i = 1,
    // so no blank page follows the last. Printing is asked again because the job may have ended
    // during DoIt.
    if (i < count - 1 && printer.GetPrinting()) printer.NewPage();
  }
  freeSheets(pages, alive.Get());
}

// Prints each page desktop on one sheet by making it the renderer's input in turn. The dialog sees
// only the first page, and its layout serves for all the others.
void TPrint::PrintMultiPageDesktop() {
  TInterpret* renderer = FInterpret.Get();
  // Remembered before the loop replaces it, and given back at the end.
  TElement* input = renderer ? renderer->GetInput() : nullptr;
  TIntegerListElement* list = nullptr;
  try {
    auto* multi = childOfInput<TMultiPageDesktop>(renderer);
    TDesktop* first = multi ? multi->GetDesktopPage(0) : nullptr;
    TPrintDevice* device = FPrintDevice.Get();
    if (!first || !device) return;
    auto* dialog = new TPrintDialogTool;
    TElementRef<TPrintDialogTool> alive = dialog;
    dialog->SetMultiPage(true);
    dialog->SetPrintDevice(device);
    dialog->SetInput(first);
    // A job printed headless or into a file must not wait in a dialog.
    dialog->SetSilentMode(FSilentMode);
    dialog->SetFileName(FFileName);
    dialog->DoIt();
    TPrnDlg* form = dialog->GetForm();
    // The list stays nil unless the user chose a page selection, and a nil list means all pages.
    if (form && form->r_Pages.Down) {
      list = new TIntegerListElement;
      list->SetValuesString(form->ed_Pages.Text);
    }
    TElementRef<TPrintPages> pages = As<TPrintPages>(dialog->GetOutput());
    TDrawRectangle* sheet = pages ? pages->GetPrintPage(0) : nullptr;
    if (!pages || !sheet) {
      delete dialog;
      abortJob();
      delete list;
      return;
    }
    // The offset of the sheet from the first page is applied to every page. With the sheet centred
    // at (110, 80) and the first page at (100, 80), dx is 10 and dy is 0, so a page centred at
    // (400, 80) is printed around (410, 80).
    const double dx = sheet->GetCenterX() - first->GetCenterX();
    const double dy = sheet->GetCenterY() - first->GetCenterY();
    dialog->PutStartTime(Now());
    TPrinter& printer = FrameworkPrinter();
    TElementRef<TMultiPageDesktop> multiRef = multi;
    const int32_t total = multi->GetCount();
    bool printed = false;
    for (int32_t i = 0; i < total; ++i) {
      renderer = FInterpret.Get();
      device = FPrintDevice.Get();
      if (!renderer || !device || !pages || !multiRef || !printer.GetPrinting()) break;
      auto* page = As<TDesktop>(multiRef->Get(i));
      if (!page) continue;
      multiRef->SetActualPage(page);
      // The list counts pages from 1, the loop from 0.
      if (list && !list->ValueExists(i + 1)) continue;
      // The break comes before each printed page except the first, because the loop cannot tell
      // whether a later page will be chosen. For pages 2 and 5, page 2 goes out without a break
      // and page 5 after one.
      if (printed) printer.NewPage();
      printed = true;
      if (alive)
        alive->PutPageNo("Tisk strany č. " + std::to_string(i + 1) + " (" + std::to_string(total) +
                         ")");
      aimAt(device, {page->GetCenterX() + dx, page->GetCenterY() + dy}, pages->GetScale());
      renderer->SetInput(page);
      renderer->DoIt();
    }
    freeSheets(pages, alive.Get());
  } catch (const std::exception&) {
  }
  // Also reached after an exception, so the list is freed and the renderer gets its multi-page
  // input back either way.
  delete list;
  if (TInterpret* current = FInterpret.Get()) current->SetInput(input);
}

// --- TDynamicPrint -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDynamicPrint, TTool, "DynamicPrint") {
  using T = TDynamicPrint;
  b.Object<TInterpret, &T::GetInterpret, &T::SetInterpret>("Interpret").Stored(false);
  b.Boolean<&T::GetTiled, &T::SetTiled>("Tiled");
  b.Boolean<&T::GetFitToPage, &T::SetFitToPage>("FitToPage");
  // These three can only be written and act as commands: assigning either true or false makes the
  // printer call.
  b.Boolean<nullptr, &T::SetBeginDoc>("BeginDoc").Stored(false);
  b.Boolean<nullptr, &T::SetEndDoc>("EndDoc").Stored(false);
  b.Boolean<nullptr, &T::SetNewPage>("NewPage").Stored(false);
}

TInterpret* TDynamicPrint::GetInterpret() const { return As<TInterpret>(GetInput()); }

// Nil is ignored, and the present Input stays.
void TDynamicPrint::SetInterpret(TInterpret* value) {
  if (value) SetInput(value);
}

// The job belongs to the same framework printer that TPrint uses, so TPrint refuses to start while
// a script's job is open.
void TDynamicPrint::SetBeginDoc(bool) { FrameworkPrinter().BeginDoc(); }
void TDynamicPrint::SetEndDoc(bool) { FrameworkPrinter().EndDoc(); }
void TDynamicPrint::SetNewPage(bool) { FrameworkPrinter().NewPage(); }

// Draws into the job already open and never begins one itself. Failures are reported only through
// the error number, without message boxes.
void TDynamicPrint::DoIt() {
  SetError(0);
  TElementRef<TInterpret> renderer = GetInterpret();
  if (!renderer) {
    SetError(1);
    return;
  }
  auto* universal = As<TUniversalInterpret>(renderer.Get());
  // Set before the device and job are checked; the last statement switches it off again on those
  // error paths too, provided the renderer still lives.
  if (universal) universal->SetTile(FTiled);
  TPrinter& printer = FrameworkPrinter();
  if (!renderer->GetDevice()) {
    SetError(2);
  } else if (!printer.GetPrinting()) {
    SetError(3);
  } else {
    FBackupDevice = renderer->GetDevice();
    TElementRef<TPrintDevice> device;
    try {
      device = new TPrintDevice(TPrintDevice::TExternalPrint{});
      renderer->SetPrinting(true);
      aimLike(device.Get(), FBackupDevice.Get());
      renderer->Reset(device.Get());
      // The inner try keeps a drawing failure (4) from skipping restore. If restore then fails as
      // well, the outer handler replaces the 4 with 5.
      try {
        auto* entity = As<TEntity>(renderer->GetInput());
        if (entity && entity->FindElement<TDesktop>())
          PrintDesktop(device.Get());
        else
          renderer->DoIt();
      } catch (const std::exception&) {
        SetError(4);
      }
      restore(renderer.Get(), FBackupDevice.Get(), device);
    } catch (const std::exception&) {
      SetError(5);
      // When restore has already released the device, the reference is nil and nothing is deleted
      // twice.
      if (TPrintDevice* left = device.Get(); left && left->NoOwners()) delete left;
    }
  }
  if (TInterpret* alive = renderer.Get(); alive && universal) universal->SetTile(false);
}

// Prints the desktop in one pass, centred on the page. Without FitToPage the scale is 1, not the
// one taken from the old device.
void TDynamicPrint::PrintDesktop(TPrintDevice* PrintDevice) {
  TInterpret* renderer = GetInterpret();
  auto* desktop = childOfInput<TDesktop>(renderer);
  if (!desktop || !PrintDevice) return;
  double scale = 1;
  if (FFitToPage) {
    const double sx = desktop->GetWidth() / PrintDevice->GetRealWidth();
    const double sy = desktop->GetHeight() / PrintDevice->GetRealHeight();
    // The larger ratio wins so that both sides fit. A desktop of 400 x 200 on a page of 200 x 250
    // gives 2 and 0.8; scale 2 makes it 200 x 100.
    scale = sx > sy ? sx : sy;
    // Written as a negation so that NaN, for instance from 0 / 0, falls back to 1 along with zero
    // and negative values.
    if (!(scale > 0)) scale = 1;
  }
  aimAt(PrintDevice, {desktop->GetCenterX(), desktop->GetCenterY()}, scale);
  renderer->DoIt();
}

void RegisterPrintJobClasses() {
  // Repeated calls do nothing, so the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDynamicPrint::StaticClass());
}

} // namespace kuv
