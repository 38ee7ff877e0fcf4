// The framework's own printer: the list of printers, the chosen one with its settings, print
// jobs into the system's spooler or a PDF file, and the canvas a job draws on.
#include "drawing/framework_printer.h"

#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_printing.h"

#include <strings.h>

namespace kuv {

// --- TPrinterDevice ------------------------------------------------------------------------------

namespace {
// Keeps one chosen printer with its settings, draws pages into a bitmap sized for that printer,
// and sends the bitmap to a backend job page by page. Changing the printer, copies or orientation
// takes the state back to psNoHandle, and leaving a handle state drops the page so that the next
// one fits the new geometry. A job runs from BeginDoc through NewPage to EndDoc or Abort, and
// those settings are locked meanwhile. Sending a page can run pending messages, so a handler may
// abort the job in the middle; the job object is then freed after the page returns.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }
} // namespace

TPrinterDevice::TPrinterDevice(const char* ADriver, const char* ADevice, const char* APort)
    : Driver(text(ADriver)), Device(text(ADevice)), Port(text(APort)) {}

// The test is one-sided, so call it on the list entry: an entry without a port matches its device
// on any port, while one with port P1 matches P1 only.
bool TPrinterDevice::IsEqual(const char*, const char* ADevice, const char* APort) const {
  return Device == text(ADevice) && (Port.empty() || Port == text(APort));
}

// --- TPrinterCanvas ------------------------------------------------------------------------------

TPrinterCanvas::~TPrinterCanvas() = default;

TCanvas* TPrinterCanvas::Handle() {
  if (!FPage) {
    TPrintPageGeometry geometry = FPrinter->PageGeometry();
    // Nothing is stored on this path, so the next call asks for the geometry again.
    if (geometry.Width <= 0 || geometry.Height <= 0) return nullptr;
    FPage.reset(TBitmap::TryCreate(geometry.Width, geometry.Height));
    if (!FPage) return nullptr;
    FPage->Canvas().SetPixelsPerInch(geometry.DpiX, geometry.DpiY);
  }
  return &FPage->Canvas();
}

void TPrinterCanvas::Changing() const {
  if (!FPrinter->GetPrinting()) throw EPrinter(EPrinter::kNotPrinting);
}

void TPrinterCanvas::Refresh() {
  if (FPage) FPage->Clear(clWhite);
}

void TPrinterCanvas::Drop() { FPage.reset(); }

// --- TPrinter ------------------------------------------------------------------------------------

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (FPrinting) {
    // A running job is ended normally, which sends its current page. Exceptions stop here because
    // one leaving a destructor would terminate the program.
    try {
      EndDoc();
    } catch (...) {
    }
  }
  // Still set if EndDoc threw before it reached dropJob; otherwise null, and deleting null does
  // nothing.
  delete FJob;
}

void TPrinter::SetBackend(TPrintBackend* backend) {
  checkPrinting(false);
  FBackend = backend;
  // The list, fonts, settings and capabilities all came from the previous backend, so they are
  // dropped together.
  freePrinters();
  freeFonts();
  releaseDeviceMode();
  FCapabilities = 0;
  setState(psNoHandle);
}

TPrintBackend& TPrinter::Backend() const { return FBackend ? *FBackend : SystemPrintBackend(); }

// The argument is the state the caller requires: checkPrinting(false) during a job raises
// "Printing in progress", and checkPrinting(true) outside one raises "Printer is not currently
// printing".
void TPrinter::checkPrinting(bool value) const {
  if (FPrinting == value) return;
  throw EPrinter(value ? EPrinter::kNotPrinting : EPrinter::kPrinting);
}

void TPrinter::setState(TPrinterState value) {
  if (value == FState) return;
  // Dropping the context drops the page made for it, so that the next use
  // makes one for the current printer and settings.
  if (value == psNoHandle && FCanvas) FCanvas->Drop();
  FState = value;
}

void TPrinter::freePrinters() {
  FPrinters.reset();
  FPrinterDevices.clear();
  FPrinterIndex = -1;
}

// Names and entries are filled in the same loop because one index serves both. Entries start
// without driver and port. The returned reference is valid until Refresh or SetBackend discards
// the list.
const std::vector<std::string>& TPrinter::GetPrinters() {
  if (!FPrinters) {
    FPrinters = std::make_unique<std::vector<std::string>>();
    for (const std::string& name : Backend().PrinterNames()) {
      FPrinters->push_back(name);
      FPrinterDevices.push_back(std::make_unique<TPrinterDevice>(nullptr, name.c_str(), nullptr));
    }
  }
  return *FPrinters;
}

TPrinterDevice* TPrinter::GetPrinterDevice(int32_t index) {
  GetPrinters();
  if (index < 0 || index >= static_cast<int32_t>(FPrinterDevices.size())) return nullptr;
  return FPrinterDevices[static_cast<size_t>(index)].get();
}

void TPrinter::Refresh() {
  freeFonts();
  // The list is built again when next read; the chosen printer is kept by
  // its names.
  std::string device, driver, port;
  bool chosen = FPrinterIndex >= 0;
  if (chosen) {
    TPrinterDevice* entry = GetPrinterDevice(FPrinterIndex);
    // Copied as strings, because the entries that hold them are destroyed below.
    device = entry->Device;
    driver = entry->Driver;
    port = entry->Port;
  }
  FPrinters.reset();
  FPrinterDevices.clear();
  FPrinterIndex = -1;
  // If the new list lacks the printer, the index stays -1 and the next GetPrinterIndex picks the
  // default one.
  if (chosen) {
    GetPrinters();
    for (size_t i = 0; i < FPrinterDevices.size(); ++i)
      if (FPrinterDevices[i]->IsEqual(driver.c_str(), device.c_str(), port.c_str()))
        FPrinterIndex = static_cast<int32_t>(i);
  }
}

void TPrinter::readCapabilities() {
  // Other bits in Fields are masked out, and without a settings block there are no capabilities.
  FCapabilities = FDevMode ? FDevMode->Fields & (pcCopies | pcOrientation | pcCollation) : 0;
}

void TPrinter::GetPrinter(std::string& ADevice, std::string& ADriver, std::string& APort,
                          const TPrintSettings*& ADeviceMode) {
  TPrinterDevice* entry = GetPrinterDevice(GetPrinterIndex());
  ADevice = entry ? entry->Device : std::string();
  ADriver = entry ? entry->Driver : std::string();
  APort = entry ? entry->Port : std::string();
  ADeviceMode = FDevMode.get();
}

void TPrinter::SetPrinter(const std::string& ADevice, const std::string& ADriver,
                          const std::string& APort, const TPrintSettings* ADeviceMode) {
  checkPrinting(false);
  // The printer keeps its own copy: the caller's block stays the caller's.
  if (ADeviceMode != FDevMode.get())
    FDevMode = ADeviceMode ? std::make_unique<TPrintSettings>(*ADeviceMode) : nullptr;
  readCapabilities();
  freeFonts();
  setState(psNoHandle);
  GetPrinters();
  int32_t index = -1;
  for (size_t i = 0; i < FPrinterDevices.size(); ++i) {
    if (FPrinterDevices[i]->IsEqual(ADriver.c_str(), ADevice.c_str(), APort.c_str())) {
      // The entry takes over the requested port, so GetPrinter returns it and later IsEqual calls
      // compare it.
      FPrinterDevices[i]->Port = APort;
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) {
    // An unlisted printer is added, not refused: device A on port P is listed as "A on P".
    FPrinters->push_back(ADevice + " on " + APort);
    FPrinterDevices.push_back(
        std::make_unique<TPrinterDevice>(ADriver.c_str(), ADevice.c_str(), APort.c_str()));
    index = static_cast<int32_t>(FPrinterDevices.size()) - 1;
  }
  FPrinterIndex = index;
  // Defaults are used only when the caller gave no settings. If the backend has none either,
  // FDevMode stays null and the copies and orientation methods raise "Operation not supported on
  // selected printer".
  TPrintSettings defaults;
  if (Backend().DefaultSettings(ADevice, defaults) && !FDevMode)
    FDevMode = std::make_unique<TPrintSettings>(defaults);
  // Read again because the block may just have been made from the defaults.
  readCapabilities();
}

void TPrinter::setToDefaultPrinter() {
  std::string name = Backend().DefaultPrinter();
  GetPrinters();
  if (!name.empty()) {
    for (const auto& entry : FPrinterDevices) {
      // The default's name may differ in case from the listed one. An empty or unlisted name ends
      // in the exception below.
      if (strcasecmp(entry->Device.c_str(), name.c_str()) == 0) {
        // A copy, since SetPrinter takes the names by reference and writes to the list entry while
        // it works.
        TPrinterDevice chosen = *entry;
        SetPrinter(chosen.Device, chosen.Driver, chosen.Port, nullptr);
        return;
      }
    }
  }
  throw EPrinter(EPrinter::kNoDefaultPrinter);
}

// Reading the index can itself choose the default printer, so this getter and those built on it
// raise when there is none.
int32_t TPrinter::GetPrinterIndex() {
  if (FPrinterIndex == -1) setToDefaultPrinter();
  return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(int32_t value) {
  checkPrinting(false);
  int32_t count = static_cast<int32_t>(GetPrinters().size());
  // With three printers the accepted values are -1 to 2, where -1 asks for the default printer.
  if (value < -1 || value >= count) throw EPrinter(EPrinter::kIndexOutOfRange);
  // Suppose the default is printer 1 and nothing is chosen yet. Value 1 is done after this line,
  // while value 2 selects 1 first and then goes on to 2.
  if (value == -1 || FPrinterIndex == -1) setToDefaultPrinter();
  if (value == -1 || value == FPrinterIndex) return;
  FPrinterIndex = value;
  // The settings of the printer left are released once, before the new
  // printer's defaults are fetched.
  releaseDeviceMode();
  TPrinterDevice chosen = *GetPrinterDevice(value);
  SetPrinter(chosen.Device, chosen.Driver, chosen.Port, nullptr);
  freeFonts();
  setState(psNoHandle);
}

int32_t TPrinter::GetCopies() {
  // Called for its side effect: it chooses the default printer if needed, which also fetches its
  // settings.
  GetPrinterIndex();
  if (!FDevMode) throw EPrinter(EPrinter::kNotSupported);
  return FDevMode->Copies;
}

void TPrinter::SetCopies(int32_t value) {
  checkPrinting(false);
  GetPrinterIndex();
  if (!FDevMode) throw EPrinter(EPrinter::kNotSupported);
  FDevMode->Copies = value;
  setState(psNoHandle);
}

TPrinterOrientation TPrinter::GetOrientation() {
  GetPrinterIndex();
  if (!FDevMode) throw EPrinter(EPrinter::kNotSupported);
  return FDevMode->Landscape ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
  checkPrinting(false);
  GetPrinterIndex();
  if (!FDevMode) throw EPrinter(EPrinter::kNotSupported);
  FDevMode->Landscape = value == poLandscape;
  // Width and height depend on the orientation, so a page made for the old one must not be reused.
  setState(psNoHandle);
}

TPrintPageGeometry TPrinter::PageGeometry() {
  TPrintPageGeometry geometry;
  TPrinterDevice* entry = GetPrinterDevice(GetPrinterIndex());
  if (!entry) return geometry;
  // On failure a fresh default is returned, so values the backend may have half filled in are not
  // passed on.
  if (!Backend().PageGeometry(entry->Device, FDevMode ? *FDevMode : TPrintSettings{}, geometry))
    return TPrintPageGeometry{};
  return geometry;
}

int32_t TPrinter::GetPageWidth() {
  GetHandle();
  return PageGeometry().Width;
}

int32_t TPrinter::GetPageHeight() {
  GetHandle();
  return PageGeometry().Height;
}

const std::vector<std::string>& TPrinter::GetFonts() {
  if (!FFonts) {
    // Makes sure a printer is chosen before its fonts are read. The list is then kept until the
    // printer, the backend or Refresh discards it.
    GetHandle();
    FFonts = std::make_unique<std::vector<std::string>>(Backend().FontNames());
  }
  return *FFonts;
}

TPrinterCanvas* TPrinter::GetCanvas() {
  if (!FCanvas) FCanvas = std::make_unique<TPrinterCanvas>(this);
  return FCanvas.get();
}

TCanvas* TPrinter::GetHandle() {
  TCanvas* canvas = GetCanvas()->Handle();
  // Only the idle state moves on to the information context; during a job psHandleDC is kept.
  if (canvas && FState == psNoHandle) FState = psHandleIC;
  return canvas;
}

void TPrinter::BeginDoc() {
  checkPrinting(false);
  setState(psNoHandle);
  // Messages run before the printer is looked up, so a handler that changes the printer still
  // affects this job.
  ProcessMessages();
  TPrinterDevice* entry = GetPrinterDevice(GetPrinterIndex());
  TCanvas* canvas = entry ? GetCanvas()->Handle() : nullptr;
  if (!canvas) throw EPrinter(EPrinter::kInvalidPrinter);
  GetCanvas()->Refresh();
  FState = psHandleDC;
  // The job must have started: a printer or file that refuses it leaves
  // the printer idle instead of counting a job that prints nothing.
  FJob =
      Backend().StartJob(entry->Device, FDevMode ? *FDevMode : TPrintSettings{}, FTitle, FFileName);
  if (!FJob) {
    setState(psNoHandle);
    throw EPrinter(EPrinter::kInvalidPrinter);
  }
  // Set only once a job exists, so a BeginDoc that throws leaves the printer free for another
  // attempt.
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

bool TPrinter::AbortProc() {
  ProcessMessages();
  return !FAborted;
}

bool TPrinter::sendPage() {
  const TBitmap* page = GetCanvas()->Page();
  if (!FJob || !page) return false;
  // PrintPage calls back into AbortProc, which runs messages, and a handler may call Abort there.
  // This flag makes dropJob postpone the deletion, so the job is not freed under its own running
  // call.
  FSending = true;
  bool sent = false;
  try {
    sent = FJob->PrintPage(*page, [this] { return AbortProc(); });
  } catch (...) {
    FSending = false;
    // The postponed deletion is due on this path too, before the exception goes on.
    if (FJobEnded) dropJob();
    throw;
  }
  FSending = false;
  if (FJobEnded) dropJob();
  return sent;
}

void TPrinter::dropJob() {
  if (FSending) {
    // The job is inside its page: it is freed when the page returns.
    FJobEnded = true;
    return;
  }
  FJobEnded = false;
  delete FJob;
  FJob = nullptr;
}

void TPrinter::NewPage() {
  checkPrinting(true);
  sendPage();
  if (!FPrinting) return; // the job was ended while the page went out
  GetCanvas()->Refresh();
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  checkPrinting(true);
  if (!FAborted) {
    sendPage();
    // Finish is for a normal end only; the state is tested again because it may have changed while
    // the page went out.
    if (FPrinting && !FAborted && FJob && !FJobEnded) FJob->Finish();
  }
  if (!FPrinting) return; // ended while its last page went out
  dropJob();
  FPrinting = false;
  FAborted = false;
  FPageNumber = 0;
}

void TPrinter::Abort() {
  checkPrinting(true);
  if (FJob && !FJobEnded) FJob->Abort();
  // Set before EndDoc so that it neither sends the current page nor calls Finish.
  FAborted = true;
  EndDoc();
  // EndDoc has just cleared the flag. Setting it again lets GetAborted report the abort and makes
  // AbortProc answer false to a page still being sent; the next BeginDoc clears it.
  FAborted = true;
}

TPrinter& FrameworkPrinter() {
  static TPrinter printer;
  return printer;
}

// --- The printer bridge --------------------------------------------------------------------------

void GetVclPrinterDevice(std::string& ADevice, std::string& ADriver, std::string& APort,
                         const TPrintSettings*& ADeviceMode) {
  TPlatformPrinterChoice& choice = PlatformPrinterChoice();
  if (!choice.Chosen) {
    // The set-up dialog has not run: the system's printer object stands on
    // the default printer with its default settings.
    TPrintBackend& backend = FrameworkPrinter().Backend();
    // The default printer under the name the system lists it by.
    choice.Device = backend.DefaultPrinter();
    for (const std::string& name : backend.PrinterNames())
      if (strcasecmp(name.c_str(), choice.Device.c_str()) == 0) choice.Device = name;
    choice.Driver.clear();
    choice.Port.clear();
    choice.Settings = TPrintSettings{};
    backend.DefaultSettings(choice.Device, choice.Settings);
    // Without a default printer the name is empty, so the choice stays open, the mode returned is
    // nullptr and the next call asks the backend again.
    choice.Chosen = !choice.Device.empty();
  }
  ADevice = choice.Device;
  ADriver = choice.Driver;
  APort = choice.Port;
  // Points into the shared choice, so callers that need lasting settings must copy them.
  ADeviceMode = choice.Chosen ? &choice.Settings : nullptr;
}

void SyncFrameworkPrinter() {
  std::string device, driver, port;
  const TPrintSettings* mode = nullptr;
  GetVclPrinterDevice(device, driver, port, mode);
  // SetPrinter raises while a job is running, so this can only be called between jobs.
  FrameworkPrinter().SetPrinter(device, driver, port, mode);
}

} // namespace kuv
