// The framework's own printer: the list of printers, the chosen one with its settings, print
// jobs into the system's spooler or a PDF file, and the canvas a job draws on.
#pragma once

#include "platform/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/printing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;
class TCanvas;

// A failure of the framework printer; the texts are its constants.
class EPrinter : public ENelpa {
public:
  using ENelpa::ENelpa;
  static constexpr const char* kPrinting = "Printing in progress";
  static constexpr const char* kNotPrinting = "Printer is not currently printing";
  static constexpr const char* kInvalidPrinter = "Printer selected is not valid";
  static constexpr const char* kIndexOutOfRange = "Printer index out of range";
  static constexpr const char* kNoDefaultPrinter = "There is no default printer currently selected";
  static constexpr const char* kNotSupported = "Operation not supported on selected printer";
};

// One entry of the printer list.
class TPrinterDevice {
public:
  TPrinterDevice(const char* ADriver, const char* ADevice, const char* APort);
  // Device equal and, when this entry has a port, Port equal; the driver is
  // not compared.
  bool IsEqual(const char* ADriver, const char* ADevice, const char* APort) const;

  std::string Driver, Device, Port;
};

class TPrinter;

// The canvas of the framework printer: a picture of one printable page at
// the printer's resolution, which a job sends to the printer page by page.
// Outside a job it is the information context: what is drawn on it is
// cleared when the next job begins.
class TPrinterCanvas {
public:
  explicit TPrinterCanvas(TPrinter* printer) : FPrinter(printer) {}
  ~TPrinterCanvas();
  TPrinterCanvas(const TPrinterCanvas&) = delete;
  TPrinterCanvas& operator=(const TPrinterCanvas&) = delete;

  // The canvas of the page, made for the printer's page geometry; nullptr
  // when no page can be made.
  TCanvas* Handle();
  // Raises "Printer is not currently printing" outside a job: drawing code
  // calls it before it changes the page.
  void Changing() const;
  // A new page: every pixel white.
  void Refresh();
  // The page picture; nullptr before Handle made one.
  const TBitmap* Page() const { return FPage.get(); }
  // Drops the page, so that the next Handle makes it for the current
  // settings.
  void Drop();

private:
  TPrinter* FPrinter;
  std::unique_ptr<TBitmap> FPage;
};

enum TPrinterState { psNoHandle, psHandleIC, psHandleDC };
enum TPrinterOrientation { poPortrait, poLandscape };

// The framework printer (one per process, FrameworkPrinter()). Settings are
// kept in the printer's own block, copied from whatever a caller hands in.
class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The system the printer works with (tests put their own in); nullptr
  // gives the toolkit's. Forgets the list and the choice.
  void SetBackend(TPrintBackend* backend);
  TPrintBackend& Backend() const;

  void BeginDoc();
  void EndDoc();
  void NewPage();
  void Abort();

  // The chosen printer's names and its settings block (the printer's own:
  // callers copy it and never free it); nullptr when there is none.
  void GetPrinter(std::string& ADevice, std::string& ADriver, std::string& APort,
                  const TPrintSettings*& ADeviceMode);
  // Chooses a printer by its names with a copy of ADeviceMode (nullptr: the
  // printer's defaults).
  void SetPrinter(const std::string& ADevice, const std::string& ADriver, const std::string& APort,
                  const TPrintSettings* ADeviceMode);
  // Forgets the fonts and the printer list.
  void Refresh();

  bool GetAborted() const { return FAborted; }
  TPrinterCanvas* GetCanvas();
  uint32_t GetCapabilities() const { return FCapabilities; }
  int32_t GetCopies();
  void SetCopies(int32_t value);
  const std::vector<std::string>& GetFonts();
  // The printer's canvas, making the information context outside a job.
  TCanvas* GetHandle();
  TPrinterOrientation GetOrientation();
  void SetOrientation(TPrinterOrientation value);
  int32_t GetPageHeight();
  int32_t GetPageWidth();
  int32_t GetPageNumber() const { return FPageNumber; }
  int32_t GetPrinterIndex();
  void SetPrinterIndex(int32_t value);
  bool GetPrinting() const { return FPrinting; }
  // The list's texts and their entries (same order).
  const std::vector<std::string>& GetPrinters();
  TPrinterDevice* GetPrinterDevice(int32_t index);
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& value) { FTitle = value; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  TPrinterState GetState() const { return FState; }
  // The geometry of the chosen printer's page with the current settings.
  TPrintPageGeometry PageGeometry();

  // Asked while a job is sent: runs the pending messages and answers
  // whether to go on (not after Abort).
  bool AbortProc();

private:
  void checkPrinting(bool value) const;
  void setState(TPrinterState value);
  void freeFonts() { FFonts.reset(); }
  void freePrinters();
  void setToDefaultPrinter();
  void readCapabilities();
  void releaseDeviceMode() { FDevMode.reset(); }
  // Sends the canvas's page to the job (the job can be dropped meanwhile).
  bool sendPage();
  void dropJob();

  std::unique_ptr<TPrinterCanvas> FCanvas;
  std::unique_ptr<std::vector<std::string>> FFonts;
  int32_t FPageNumber = 0;
  std::unique_ptr<std::vector<std::string>> FPrinters;
  std::vector<std::unique_ptr<TPrinterDevice>> FPrinterDevices;
  int32_t FPrinterIndex = -1;
  std::string FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  uint32_t FCapabilities = 0;
  TPrinterState FState = psNoHandle;
  std::unique_ptr<TPrintSettings> FDevMode;
  std::string FFileName;
  TPrintBackend* FBackend = nullptr;
  TPrintJob* FJob = nullptr;
  // While a page goes to the job: a job ended meanwhile is freed afterwards.
  bool FSending = false;
  bool FJobEnded = false;
};

// The framework printer, made on first use and freed at the process's end
// (ending a running job first).
TPrinter& FrameworkPrinter();

// The names and settings of the printer chosen in the system's set-up
// dialog (the settings are the choice's own).
void GetVclPrinterDevice(std::string& ADevice, std::string& ADriver, std::string& APort,
                         const TPrintSettings*& ADeviceMode);
// Makes the framework printer choose the printer of the system's set-up
// dialog with a copy of its settings.
void SyncFrameworkPrinter();

} // namespace kuv
