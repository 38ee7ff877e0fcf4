// Georeferencing a scanned picture: identical points picked in the map and in the picture, their
// affine fit and residuals, and the picture written as a georeferenced TIFF.
#pragma once

#include "drawing/interface_tool.h"
#include "drawing/nelpa_form.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

class TBitmap;
class TGuiCheckListBox;
class TGuiGauge;
class TGuiImage;
class TGuiSpeedButton;
class TGuiStatusBar;
class TRasterTransformer;
class TTransformationTable;
class TTransformation_Afinni2D;

enum TRasterTransformerStatus : uint8_t {
  rtsWaitForFile,
  rtsPosition,
  rtsIDPoint,
  rtsTransformation
};

struct TDragRecord {
  int32_t StartX = 0, StartY = 0, CenterX = 0, CenterY = 0;
};

// The pending point pair.
struct TTransformerStatus {
  TRasterTransformerStatus Status = rtsWaitForFile;
  double MapX = 0, MapY = 0;
  bool MapDone = false;
  int32_t RasX = 0, RasY = 0;
  bool RasDone = false;
};

// The tool's window: the picture view, the identical points and the tool
// bar. Its input goes to the tool as messages (the tool is their sender and
// receiver). Without the windowing layer it keeps a view bitmap of its own.
class TRasterTransformer_Form : public TNELPAForm {
public:
  explicit TRasterTransformer_Form(TRasterTransformer* tool);
  ~TRasterTransformer_Form() override;

  // The view's bitmap (the image's while there is a window).
  TBitmap* View() const;
  void SetStatusText(const std::string& text);
  std::string GetStatusText() const { return FStatusText; }
  bool GetTransformVisible() const { return FTransformVisible; }
  void SetTransformVisible(bool value);
  // b_Point down (else b_Hand).
  void SetPointDown(bool value);
  bool GetPointDown() const { return FPointDown; }
  // The point list: lines and their checks; the selected line.
  void SetPoints(const std::vector<std::string>& lines, const std::vector<bool>& checks);
  std::vector<std::string> Lines() const { return FLines; }
  std::vector<bool> Checks() const { return FChecks; }
  int32_t GetSelected() const { return FSelected; }
  void SetSelected(int32_t value);
  void SetGauge(int32_t maximum, int32_t position);
  // Resizes the view's bitmap (the picture panel's resize).
  void ResizeView(int32_t width, int32_t height);

  // The button handlers, as the buttons call them.
  void b_OpenClick();
  void b_ZoomInClick();
  void b_ZoomOutClick();
  void b_Zoom1Click();
  void b_ZoomAllClick();
  void b_PointClick();
  void b_HandClick();
  void b_TransformClick();
  // The user switched the point of that line on or off.
  void lbClickCheck(int32_t index);

  TGuiSpeedButton* b_Open = nullptr;
  TGuiSpeedButton* b_ZoomIn = nullptr;
  TGuiSpeedButton* b_ZoomOut = nullptr;
  TGuiSpeedButton* b_Zoom1 = nullptr;
  TGuiSpeedButton* b_ZoomAll = nullptr;
  TGuiSpeedButton* b_Hand = nullptr;
  TGuiSpeedButton* b_Point = nullptr;
  TGuiSpeedButton* b_Transform = nullptr;
  TGuiCheckListBox* lb = nullptr;
  TGuiStatusBar* StatusBar = nullptr;
  TGuiGauge* Gauge = nullptr;
  TGuiImage* Image = nullptr;
  // The loaded picture as a 24-bit bitmap.
  std::unique_ptr<TBitmap> Picture;
  int32_t ImageWidth = 0, ImageHeight = 0;
  bool LockMouseUp = false, RealyDraged = false;
  uint32_t DragShift = 0;

private:
  void post(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y);
  void setProperty(const char* name, const char* value);

  TRasterTransformer* FOwnerTool;
  std::unique_ptr<TBitmap> FView; // windowless
  std::string FStatusText;
  bool FTransformVisible = false;
  bool FPointDown = false;
  std::vector<std::string> FLines;
  std::vector<bool> FChecks;
  int32_t FSelected = -1;
};

// The georeferencing tool, active in a map window whose device it uses.
class TRasterTransformer : public TInterfaceTool {
  KUV_CLASS(TRasterTransformer)
public:
  ~TRasterTransformer() override;

  std::string GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  void SetDoOpen(bool value);
  void SetZoom(const std::string& value);
  void SetWaitForCoords(bool value);
  void SetDoTransform(bool value);
  void SetIDPointCheck(bool value);

  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragDrop(TNelpaMessage*&, bool&) override {}
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Resize(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void On_DeActivate() override;
  bool IsPossibleToDeactivate() override;

  // The window, made on first use.
  TRasterTransformer_Form* Form();
  TRasterTransformer_Form* GetFormIfAny() const { return FForm.get(); }
  TTransformationTable* Table();
  TTransformation_Afinni2D* Transformation();
  const TTransformerStatus& Status() const { return TrStatus; }

  // The picture view mapping (picture pixels and view pixels).
  int32_t GetModelX(int32_t px) const;
  int32_t GetModelY(int32_t py) const;
  int32_t GetPageX(int32_t x) const;
  int32_t GetPageY(int32_t y) const;
  int32_t GetModelLength(int32_t l) const;
  int32_t GetPageLength(int32_t l) const;
  void ChangeProjection(int32_t x, int32_t y, double scale);

  int32_t CenterX = 0, CenterY = 0;
  double Scale = 0;
  int32_t AddX = 0, AddY = 0;
  bool Ready = false;
  bool Drag = false;
  TDragRecord DragR;
  TTransformerStatus TrStatus;

private:
  std::string settingsFile() const;
  void clearView();
  void review();
  void smartClear();
  void viewAll();
  void zoomBy(double factor);
  void showStatus();
  void setCursors();
  void setLocalCursor(int32_t index);
  void drawMapPoints();
  void drawPicturePoints();
  void refillList();
  void updateTransformButton();
  void freeTransformation();
  void postReviewToOwners();

  std::unique_ptr<TRasterTransformer_Form> FForm;
  std::string FFileName;
  int32_t FLocalCursor = -1;
  TElementRef<TTransformation_Afinni2D> FTransformation;
  TElementRef<TTransformationTable> FTransformationTable;
};

void RegisterRasterTransformerClasses();

} // namespace kuv
