// Workbooks filled and read by scripts cell range by cell range.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

struct TWorkbookData;
struct TWorksheetData;
struct TWorkbookCell;

// The spreadsheet application: the workbooks it holds, one of them active.
class TExcelApplication {
public:
  TExcelApplication();
  ~TExcelApplication();
  TExcelApplication(const TExcelApplication&) = delete;
  TExcelApplication& operator=(const TExcelApplication&) = delete;

  bool Connect();
  bool Visible = false;
  // A new workbook of one worksheet, made the active one.
  TWorkbookData* WorkbooksAdd();
  // The workbook read from a file, made the active one; nullptr with the
  // reason in `error` when the file cannot be read.
  TWorkbookData* OpenWorkbook(const std::string& path, std::string& error);
  // By position from 1; nullptr outside.
  TWorkbookData* WorkbooksItem(int32_t index) const;
  TWorkbookData* ActiveWorkbook() const;

private:
  std::vector<std::unique_ptr<TWorkbookData>> FBooks;
  TWorkbookData* FActive = nullptr;
};

// One workbook of the application and its sheets.
class TExcelWorkbook {
public:
  void ConnectTo(TWorkbookData* book) { FBook = book; }
  TWorkbookData* Book() const { return FBook; }
  // Adds a worksheet in front of the others, under a name of its own.
  void SheetsAdd();
  // By position from 1; nullptr outside.
  TWorksheetData* SheetsItem(int32_t index) const;

private:
  TWorkbookData* FBook = nullptr;
};

// One worksheet of a workbook.
class TExcelWorksheet {
public:
  void ConnectTo(TWorkbookData* book, int32_t index) {
    FBook = book;
    FIndex = index;
  }
  // nullptr when not connected (or the sheet is gone).
  TWorksheetData* Sheet() const;
  std::string GetName() const;
  // Raises ENelpa for a name a sheet cannot have or one another sheet has.
  void SetName(const std::string& value);

private:
  TWorkbookData* FBook = nullptr;
  int32_t FIndex = 0; // from 1
};

// Fills a new workbook through its published properties: the corners
// address a range of the current worksheet and each range property reads
// (the range's first cell) or writes (every cell) its value, number format,
// font or alignment. The workbook is written to FileName, whole or not at
// all, when the tool is freed after the script changed it.
class TNelpa_ExcelWriter : public TTool {
  KUV_CLASS(TNelpa_ExcelWriter)
public:
  TNelpa_ExcelWriter();
  ~TNelpa_ExcelWriter() override;

  virtual void AfterCreate();
  void DoIt() override;
  bool IsError() const { return GetError() > 0; }

  std::string GetColA() const { return FColA; }
  void SetColA(const std::string& value);
  int32_t GetRowA() const { return FRowA; }
  void SetRowA(int32_t value);
  std::string GetColB() const { return FColB; }
  void SetColB(const std::string& value);
  int32_t GetRowB() const { return FRowB; }
  void SetRowB(int32_t value);
  std::string GetWorkSheetName() const;
  void SetWorkSheetName(const std::string& value);
  void SetNewWorkSheetName(const std::string& value);
  std::string GetRangeValue() const;
  void SetRangeValue(const std::string& value);
  double GetRangeFloat() const;
  void SetRangeFloat(double value);
  std::string GetRangeNumberFormat() const;
  void SetRangeNumberFormat(const std::string& value);
  bool GetRangeFontBold() const;
  void SetRangeFontBold(bool value);
  bool GetRangeFontUnderline() const;
  void SetRangeFontUnderline(bool value);
  int32_t GetRangeFontSize() const;
  void SetRangeFontSize(int32_t value);
  std::string GetRangeHorizontalAlignment() const { return {}; }
  void SetRangeHorizontalAlignment(const std::string& value);
  void SetRangeColumnsAutofit(bool value);
  void SetRangeOrientation(const std::string& value);
  bool GetConnectToActualDocument() const { return FConnectToActualDocument; }
  void SetConnectToActualDocument(bool value) { FConnectToActualDocument = value; }
  std::string GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value);

protected:
  struct TDeferCreate {};
  // For descendants, which run AfterCreate themselves.
  explicit TNelpa_ExcelWriter(TDeferCreate);

private:
  // The range's sheet, or nullptr while the tool has none to work on.
  TWorksheetData* rangeSheet() const;
  // The range's first cell, or nullptr when the sheet holds nothing there.
  const TWorkbookCell* firstCell() const;
  // Runs `change` on every cell of the range (raising ENelpa for a range
  // that is no range of cells, or one too large).
  template <class F> void changeRange(F change);
  void freeComponents();
  void saveWorkbook();

  std::unique_ptr<TExcelApplication> FApplication;
  std::unique_ptr<TExcelWorkbook> FWorkbook;
  std::unique_ptr<TExcelWorksheet> FWorksheet;
  std::string FColA = "A";
  int32_t FRowA = 1;
  std::string FColB = "A";
  int32_t FRowB = 1;
  std::string FNumberFormat;
  std::string FFileName;
  bool FConnectToActualDocument = false;
  bool FChanged = false;
};

// The same tool bound to an existing workbook: setting FileName reads the
// file, whose sheets the range properties then read. It never writes the
// file back.
class TNelpa_ExcelReader : public TNelpa_ExcelWriter {
  KUV_CLASS(TNelpa_ExcelReader)
public:
  TNelpa_ExcelReader();
  void AfterCreate() override;
};

void RegisterNelpaExcelClasses();

} // namespace kuv
