// What the printing of the drawing layer asks of the system: the printers, their settings and
// their page geometry, and print jobs that take whole page pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TBitmap;

// The built-in file printer, listed (and the default) when the system has no
// printer: A4 portrait at 600 dpi with 5 mm margins all round. It prints only
// into files.
inline constexpr const char* kFilePrinterName = "PDF";

// Which settings a printer honours.
enum TPrinterCapability : uint32_t {
  pcCopies = 1,
  pcOrientation = 2,
  pcCollation = 4,
};

// The settings of one printer. Every holder keeps its own copy.
struct TPrintSettings {
  int32_t Copies = 1;
  bool Landscape = false;
  bool Collate = false;
  // The paper's key, such as "A4" or "Letter".
  std::string Paper = "A4";
  uint32_t Fields = pcCopies | pcOrientation | pcCollation;
  friend bool operator==(const TPrintSettings&, const TPrintSettings&) = default;
};

// The printable part of a page in printer pixels, and the resolution.
struct TPrintPageGeometry {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t DpiX = 0;
  int32_t DpiY = 0;
};

// A running print job. Pages go to it as 24-bit bitmaps of the page
// geometry's size; goOn is asked while a page is sent and stops it on false.
class TPrintJob {
public:
  virtual ~TPrintJob() = default;
  // False when the page could not be sent or goOn said stop.
  virtual bool PrintPage(const TBitmap& page, const std::function<bool()>& goOn) = 0;
  // Ends the document; false when it could not be finished.
  virtual bool Finish() = 0;
  // Drops the document: nothing more is printed and a file begun is removed.
  virtual void Abort() = 0;
};

// The printers of the system.
class TPrintBackend {
public:
  virtual ~TPrintBackend() = default;
  virtual std::vector<std::string> PrinterNames() = 0;
  // The system's default printer; empty when it has none.
  virtual std::string DefaultPrinter() = 0;
  // The printer's default settings; false for a printer the system does not
  // know.
  virtual bool DefaultSettings(const std::string& printer, TPrintSettings& settings) = 0;
  // False when a page of the printer with these settings cannot be made.
  virtual bool PageGeometry(const std::string& printer, const TPrintSettings& settings,
                            TPrintPageGeometry& geometry) = 0;
  // A job on the printer, or into fileName (a PDF file) when it is not
  // empty; nullptr when the job cannot be started. The caller frees it.
  virtual TPrintJob* StartJob(const std::string& printer, const TPrintSettings& settings,
                              const std::string& title, const std::string& fileName) = 0;
  virtual std::vector<std::string> FontNames() = 0;
};

// The printer chosen in the system's printer set-up dialog, which the
// drawing layer's printer can be made to follow.
struct TPlatformPrinterChoice {
  bool Chosen = false;
  std::string Device, Driver, Port;
  TPrintSettings Settings;
};
TPlatformPrinterChoice& PlatformPrinterChoice();

} // namespace kuv
