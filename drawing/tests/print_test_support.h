// A printer system for the printing tests: two printers, small pages, and jobs that record what
// they were sent.
#pragma once

#include "drawing/framework_printer.h"
#include "platform/graphics/bitmap.h"
#include "platform/printing.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kuv::test {

class TFakePrintBackend : public TPrintBackend {
public:
  std::vector<std::string> names{"Laser", "Plotter"};
  std::string defaultName = "plotter";
  bool refuseJobs = false;
  // Run while a page is sent, before the job asks whether to go on.
  std::function<void()> duringPage;
  std::vector<std::string> log;
  // The colour of the centre of each page sent.
  std::vector<TColor> pageCentres;

  std::vector<std::string> PrinterNames() override { return names; }
  std::string DefaultPrinter() override { return defaultName; }
  bool DefaultSettings(const std::string& printer, TPrintSettings& settings) override {
    settings = TPrintSettings{};
    for (const std::string& name : names)
      if (name == printer) return true;
    return false;
  }
  bool PageGeometry(const std::string&, const TPrintSettings& settings,
                    TPrintPageGeometry& geometry) override {
    geometry = settings.Landscape ? TPrintPageGeometry{60, 40, 100, 100}
                                  : TPrintPageGeometry{40, 60, 100, 100};
    return true;
  }
  TPrintJob* StartJob(const std::string& printer, const TPrintSettings& settings,
                      const std::string& title, const std::string& fileName) override {
    log.push_back("start " + printer + " '" + title + "' '" + fileName + "' copies " +
                  std::to_string(settings.Copies));
    return refuseJobs ? nullptr : new Job(*this);
  }
  std::vector<std::string> FontNames() override { return {"Sans"}; }

  class Job : public TPrintJob {
  public:
    explicit Job(TFakePrintBackend& backend) : b(backend) {}
    ~Job() override { b.log.push_back("freed"); }
    bool PrintPage(const TBitmap& page, const std::function<bool()>& goOn) override {
      b.log.push_back("page");
      b.pageCentres.push_back(page.Pixel(page.Width() / 2, page.Height() / 2));
      if (b.duringPage) b.duringPage();
      return goOn();
    }
    bool Finish() override {
      b.log.push_back("finish");
      return true;
    }
    void Abort() override { b.log.push_back("abort"); }

  private:
    TFakePrintBackend& b;
  };
};

// Puts the fake printer system under the framework printer for a test.
struct TFakePrinterScope {
  TFakePrintBackend backend;
  TFakePrinterScope() {
    PlatformPrinterChoice() = TPlatformPrinterChoice{};
    FrameworkPrinter().SetBackend(&backend);
    FrameworkPrinter().SetTitle("");
    FrameworkPrinter().SetFileName("");
  }
  ~TFakePrinterScope() {
    if (FrameworkPrinter().GetPrinting()) FrameworkPrinter().Abort();
    FrameworkPrinter().SetBackend(nullptr);
    PlatformPrinterChoice() = TPlatformPrinterChoice{};
  }
};

// The page count pdfinfo reads from a file; -1 when it cannot.
inline int PdfPages(const std::string& path) {
  std::string command = "pdfinfo '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[512];
  int pages = -1;
  while (fgets(line, sizeof line, pipe))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  pclose(pipe);
  return pages;
}

} // namespace kuv::test
