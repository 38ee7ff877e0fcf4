// The system's printers over the toolkit's print support, with the built-in PDF file printer.
#include "platform/gui/gui_printing.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_app.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kuv {

namespace {

// Prints bitmap pages through QPrinter and QPainter. StartJob has makePrinter configure a printer
// and hands it to a job, which paints on it from PrintPage to Finish or Abort. A built-in printer
// that writes PDF files stands in for as long as the system lists no printers of its own.
// RunToolkitPrinterDialog works apart from the back end, on a temporary QPrinter whose settings it
// copies back into the caller's choice.
QString toQ(const std::string& s) { return QString::fromStdString(s); }

constexpr int kFilePrinterDpi = 600;
constexpr double kFilePrinterMarginMm = 5.0;
// Rows of a page sent at once; the job asks whether to go on between them.
constexpr int32_t kBandRows = 256;

// Tries the key of each Qt page size in turn, ignoring case; a name that matches none gives A4.
QPageSize pageSizeOf(const std::string& paper) {
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    auto sizeId = static_cast<QPageSize::PageSizeId>(id);
    if (QPageSize::key(sizeId).compare(toQ(paper), Qt::CaseInsensitive) == 0)
      return QPageSize(sizeId);
  }
  return QPageSize(QPageSize::A4);
}

class TQtPrintJob final : public TPrintJob {
public:
  TQtPrintJob(std::unique_ptr<QPrinter> printer, QString fileName)
      : printer_(std::move(printer)), fileName_(std::move(fileName)) {}
  // An active painter means that Finish was not reached, so a job dropped halfway is discarded
  // together with its output file.
  ~TQtPrintJob() override {
    if (painter_.isActive()) Abort();
  }

  bool begin() { return painter_.begin(printer_.get()); }

  bool PrintPage(const TBitmap& page, const std::function<bool()>& goOn) override {
    if (!painter_.isActive()) return false;
    // Beginning the painter has already opened the first page, so a new one is asked for only from
    // the second call on.
    if (pages_ > 0 && !printer_->newPage()) return false;
    ++pages_;
    const int32_t width = page.Width(), height = page.Height();
    // The last band takes what is left: 600 rows go as 256, 256 and 88.
    for (int32_t top = 0; top < height; top += kBandRows) {
      // Stopping here leaves the painter active, so Abort or the destructor can still discard the
      // job.
      if (goOn && !goOn()) return false;
      int32_t rows = std::min(kBandRows, height - top);
      // White bands are the paper itself.
      if (white(page, top, rows)) continue;
      // The image wraps the bitmap's own memory without copying it, so the rows must follow one
      // another from ScanLine(top) at a distance of BytesPerLine.
      QImage band(page.ScanLine(top), width, rows, page.BytesPerLine(), QImage::Format_BGR888);
      painter_.drawImage(QPoint(0, top), band);
    }
    return true;
  }

  bool Finish() override { return painter_.isActive() && painter_.end(); }

  void Abort() override {
    // The printer is told to abort while the painter is still active; the file is removed only
    // after the painter has ended and let go of it.
    printer_->abort();
    if (painter_.isActive()) painter_.end();
    if (!fileName_.isEmpty()) QFile::remove(fileName_);
  }

private:
  static bool white(const TBitmap& page, int32_t top, int32_t rows) {
    // Three bytes a pixel; padding at the end of a row is not looked at.
    const size_t bytes = static_cast<size_t>(page.Width()) * 3;
    for (int32_t y = top; y < top + rows; ++y) {
      const uint8_t* line = page.ScanLine(y);
      if (!std::all_of(line, line + bytes, [](uint8_t b) { return b == 0xFF; })) return false;
    }
    return true;
  }

  std::unique_ptr<QPrinter> printer_;
  QString fileName_;
  // Declared after printer_ so that it is destroyed first: a painter must not outlive the device
  // it paints on.
  QPainter painter_;
  int pages_ = 0;
};

class TQtPrintBackend final : public TPrintBackend {
public:
  std::vector<std::string> PrinterNames() override {
    StartGraphics();
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
      names.push_back(name.toStdString());
    // The list handed out is never empty, as the file printer fills in when the system has none.
    if (names.empty()) names.emplace_back(kFilePrinterName);
    return names;
  }

  std::string DefaultPrinter() override {
    StartGraphics();
    if (filePrinterOnly()) return kFilePrinterName;
    return QPrinterInfo::defaultPrinterName().toStdString();
  }

  bool DefaultSettings(const std::string& printer, TPrintSettings& settings) override {
    StartGraphics();
    // Reset before the printer is looked up, so the file printer gets the plain defaults and an
    // unknown printer leaves them behind too.
    settings = TPrintSettings{};
    if (isFilePrinter(printer)) return true;
    QPrinterInfo info = QPrinterInfo::printerInfo(toQ(printer));
    if (info.isNull()) return false;
    QPageSize size = info.defaultPageSize();
    if (size.isValid()) settings.Paper = QPageSize::key(size.id()).toStdString();
    return true;
  }

  bool PageGeometry(const std::string& printer, const TPrintSettings& settings,
                    TPrintPageGeometry& geometry) override {
    if (isFilePrinter(printer)) {
      // The page less its margins, in whole pixels of the printer.
      QSizeF page = pageSizeOf(settings.Paper).definitionSize();
      // Sizes such as Letter are defined in inches and need converting before the margins in
      // millimetres are taken off.
      if (pageSizeOf(settings.Paper).definitionUnits() != QPageSize::Millimeter)
        page = pageSizeOf(settings.Paper).size(QPageSize::Millimeter);
      if (settings.Landscape) page.transpose();
      // Takes a margin off both ends: an A4 width of 210 mm leaves 200 mm, and 200 / 25.4 * 600
      // rounds to 4724 pixels; the height of 297 mm gives 6780.
      auto pixels = [](double mm) {
        return static_cast<int32_t>(
            std::lround((mm - 2 * kFilePrinterMarginMm) / 25.4 * kFilePrinterDpi));
      };
      geometry = {pixels(page.width()), pixels(page.height()), kFilePrinterDpi, kFilePrinterDpi};
      return true;
    }
    std::unique_ptr<QPrinter> p = makePrinter(printer, settings);
    if (!p) return false;
    // The paint rectangle already leaves out the printer's margins; an empty one counts as
    // failure.
    QRect rect = p->pageLayout().paintRectPixels(p->resolution());
    if (rect.width() <= 0 || rect.height() <= 0) return false;
    geometry = {rect.width(), rect.height(), p->resolution(), p->resolution()};
    return true;
  }

  TPrintJob* StartJob(const std::string& printer, const TPrintSettings& settings,
                      const std::string& title, const std::string& fileName) override {
    // The file printer has nowhere to write without a file name.
    if (fileName.empty() && isFilePrinter(printer)) return nullptr;
    std::unique_ptr<QPrinter> p = makePrinter(printer, settings);
    if (!p) return nullptr;
    p->setDocName(toQ(title));
    // A file name turns the output of a system printer into a PDF file as well.
    if (!fileName.empty()) {
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setOutputFileName(toQ(fileName));
    }
    auto job = std::make_unique<TQtPrintJob>(std::move(p), toQ(fileName));
    // On failure the job is deleted here with its painter inactive, so its destructor does not
    // touch the named file. On success the caller owns the job.
    if (!job->begin()) return nullptr;
    return job.release();
  }

  std::vector<std::string> FontNames() override {
    StartGraphics();
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families()) names.push_back(family.toStdString());
    return names;
  }

private:
  static bool filePrinterOnly() { return QPrinterInfo::availablePrinterNames().isEmpty(); }
  // The built-in name counts only while the system has no printers; after that it is looked up
  // like the name of a system printer.
  static bool isFilePrinter(const std::string& printer) {
    return printer == kFilePrinterName && filePrinterOnly();
  }

  // A toolkit printer for the printer and settings; nullptr for a printer
  // the system does not know.
  static std::unique_ptr<QPrinter> makePrinter(const std::string& printer,
                                               const TPrintSettings& settings) {
    StartGraphics();
    std::unique_ptr<QPrinter> p;
    if (isFilePrinter(printer)) {
      p = std::make_unique<QPrinter>(QPrinter::HighResolution);
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setResolution(kFilePrinterDpi);
      // PageGeometry takes the same margin and resolution off by calculation, without a QPrinter,
      // so the two must change together.
      p->setPageLayout(
          QPageLayout(pageSizeOf(settings.Paper),
                      settings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                      QMarginsF(kFilePrinterMarginMm, kFilePrinterMarginMm, kFilePrinterMarginMm,
                                kFilePrinterMarginMm),
                      QPageLayout::Millimeter));
    } else {
      QPrinterInfo info = QPrinterInfo::printerInfo(toQ(printer));
      if (info.isNull()) return nullptr;
      p = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
      p->setPageSize(pageSizeOf(settings.Paper));
      p->setPageOrientation(settings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    // A count below one prints a single copy.
    p->setCopyCount(std::max(1, settings.Copies));
    p->setCollateCopies(settings.Collate);
    return p;
  }
};

} // namespace

TPrintBackend& SystemPrintBackend() {
  static TQtPrintBackend backend;
  return backend;
}

bool RunToolkitPrinterDialog(TPlatformPrinterChoice& choice, bool setupOnly) {
  StartGraphics();
  QPrinter printer(QPrinter::HighResolution);
  // The built-in file printer is no printer of the system: the dialog
  // starts on the system's default then.
  if (!choice.Device.empty() && choice.Device != kFilePrinterName)
    printer.setPrinterName(toQ(choice.Device));
  printer.setPageSize(pageSizeOf(choice.Settings.Paper));
  printer.setPageOrientation(choice.Settings.Landscape ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait);
  printer.setCopyCount(std::max(1, choice.Settings.Copies));
  printer.setCollateCopies(choice.Settings.Collate);
  int result = QDialog::Rejected;
  if (setupOnly) {
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    result = dialog.exec();
  } else {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    result = dialog.exec();
  }
  // Cancelling leaves the caller's choice untouched.
  if (result != QDialog::Accepted) return false;
  std::string name = printer.printerName().toStdString();
  // With no printer name from the dialog, the choice falls to the built-in file printer.
  choice.Device = name.empty() ? std::string(kFilePrinterName) : name;
  choice.Driver.clear();
  choice.Port.clear();
  choice.Settings.Copies = printer.copyCount();
  choice.Settings.Collate = printer.collateCopies();
  choice.Settings.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  // Stored as the page size's key, the form that pageSizeOf looks up again.
  choice.Settings.Paper = QPageSize::key(printer.pageLayout().pageSize().id()).toStdString();
  choice.Chosen = true;
  return true;
}

} // namespace kuv
