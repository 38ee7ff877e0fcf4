// The printer pages that print a desktop: rectangles in desktop units, laid
// out row by row from the bottom left, with overlap and optional centring.
#pragma once

#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>

namespace kuv {

class TDesktop;
class TDevice;
class TDrawRectangle;

// Cuts a desktop into page rectangles of the print device's printable size
// times the print scale. Its own rectangle is the extent of all pages. The
// desktop and the device are not owned; the page rectangles live in the
// child Pages, in page order.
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
};

} // namespace kuv
