// The printer pages that print a desktop: rectangles in desktop units, laid
// out row by row from the bottom left, with overlap and optional centring.
#pragma once

#include "drawing/device.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDesktop;
class TDevice;
class TDrawRectangle;

// The most sheets that one layout lays out (printer pages of a desktop, or
// tiles of a view); a larger count is no job anybody means to print.
inline constexpr int32_t kMaxSheets = 10000;

// How many sheets of `step` cover `length`: the whole ones, plus one when
// more than `tolerance` of a sheet is left over; 0 when the length is not
// positive. NaN when the quotient is no number; may be infinite or huge.
double SheetsToCover(double length, double step, double tolerance);

// Why `columns` x `rows` sheets (counts from SheetsToCover) cannot be laid
// out: "Počet <what> nelze určit" when a count is no finite number, "Počet
// <what> by byl větší než 10000" past kMaxSheets; empty when they can.
std::string SheetCountRefusal(double columns, double rows, const std::string& what);

// Cuts a desktop into page rectangles of the print device's printable size
// times the print scale. Its own rectangle is the extent of all pages. The
// desktop and the device are not owned; the page rectangles live in the
// child Pages, in page order. A page count that cannot be printed (no
// number, or more than kMaxSheets) lays out no pages and says why in
// LayoutError.
class TPrintPages : public TRectEntity {
  KUV_CLASS(TPrintPages)
public:
  TDesktop* GetDesktop() const { return FDesktop.Get(); }
  // Stores the desktop and lays the pages out again.
  void SetDesktop(TDesktop* value);
  // A value of 0 or less reads (and is stored as) 1.
  double GetScale();
  void SetScale(double value);
  TDevice* GetPrintDevice() const { return FPrintDevice.Get(); }
  // Only stores; the next layout uses it.
  void SetPrintDevice(TDevice* value) { FPrintDevice = value; }
  // Created empty and added as a child on first read.
  TRectEntity* GetPages();
  // Frees the previous holder as a child, then holds the new one.
  void SetPages(TRectEntity* value);
  int32_t GetRowNo() const { return FRowNo; }
  int32_t GetColNo() const { return FColNo; }
  double GetOverlap() const { return FOverlap; }
  void SetOverlap(double value);
  bool GetCentering() const { return FCentering; }
  void SetCentering(bool value);
  bool GetMultiPage() const { return FMultiPage; }
  // Only stores.
  void SetMultiPage(bool value) { FMultiPage = value; }
  int32_t GetPagesCount();
  // Why the last layout has no pages although it had a desktop and a device:
  // a page count that is no number or too large to print. Empty otherwise.
  const std::string& GetLayoutError() const { return FLayoutError; }

  // The page rectangle at that index of Pages; nil when there is none.
  TDrawRectangle* GetPrintPage(int32_t aIndex);
  // Adds the rectangle to Pages and grows both extents by it.
  void AddPage(TDrawRectangle* aElement);
  virtual void FreePages();
  // Moves the block of pages so that its centre is the desktop's.
  virtual void CenterPages();

private:
  void LayoutPages();

  TElementRef<TDesktop> FDesktop;
  double FScale = 1;
  TElementRef<TDevice> FPrintDevice;
  TElementRef<TRectEntity> FPages;
  int32_t FRowNo = 0;
  int32_t FColNo = 0;
  double FOverlap = 0;
  bool FCentering = false;
  bool FMultiPage = false;
  std::string FLayoutError;
};

} // namespace kuv
