// The drawing device base, the forwarding device and the device tool.
#pragma once

#include "drawing/page.h"
#include "geometry/polygon_clipper.h"
#include "model/element_ref.h"
#include "model/technologies.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>

namespace kuv {

class TCanvas;
class TRectEntity;
class TGraphic;

// The abstract drawing surface: renderers draw through it in model
// coordinates (metres, Y north) and the device turns them into pixels with
// its own page and page projection. The operations whose names end in
// Device take page pixels and bypass the projection. An Entita is an entity
// whose T2DCoordinate children are the vertices (other children are
// skipped); a graphic is a platform picture.
//
// The constructor creates the page and the projection as children, so they
// are freed with the device; a concrete device links the two when it sets up
// its page. The base answers every query with nil or 0 and ignores every
// drawing operation. A device lives as a child of the tool or renderer that
// uses it.
class TDevice : public TOwnerEntity {
  KUV_CLASS(TDevice)
public:
  TDevice();

  uint8_t GetANWCS() const { return FANWCS; }
  void SetANWCS(uint8_t value) { FANWCS = value; }
  // The page and projection in use (a forwarding device answers its inner
  // device's while that one lives).
  virtual T_Page* GetPage() const;
  virtual TPageProjection* GetProjection() const;
  bool GetVisible() const { return FVisible; }
  // Page size in metres (pixels over resolution); 0 without a page.
  double GetRealWidth() const;
  double GetRealHeight() const;
  // "ADJUST", "CLEAR", "CLOSE" or "RESET" in any letter case calls that
  // operation; any other text is ignored.
  void SetAction(const std::string& value);

  virtual TBrush* GetBrush();
  virtual TFont* GetFont();
  virtual TPen* GetPen();
  virtual TColor GetPixel(double X, double Y);
  virtual TCanvas* GetHandle();
  virtual void SetBrush(const TBrush& value);
  virtual void SetFont(const TFont& value);
  virtual void SetPen(const TPen& value);
  // A width in model units: the pen becomes GetPageLengthHoriz1 of it wide,
  // at least 1 pixel; nothing without a pen.
  virtual void SetPenWidth(double value);
  virtual void SetPixel(double X, double Y, TColor Value);
  virtual void SetVisible(bool value);
  virtual void SetCaption(const std::string& value);
  virtual int32_t GetTextColor();
  virtual void SetTextColor(int32_t value);
  virtual void Clear();
  virtual void TransparencyBegin(int32_t Value);
  virtual void TransparencyEnd();
  virtual void FillRect(const TDoubleRect& Rect);
  virtual void FrameRect(const TDoubleRect& Rect);
  virtual void WriteText(const std::string& aText);
  virtual void WriteLnText(const std::string& aText);
  // Degrees counter-clockwise.
  virtual void SetTextOrientation(double aOrientation);
  virtual void LineTo(double X, double Y);
  virtual void MoveTo(double X, double Y);
  virtual void LineToDevice(int32_t X, int32_t Y);
  virtual void MoveToDevice(int32_t X, int32_t Y);
  // The rings of an area and its holes as one point buffer (CrdSize bytes)
  // and a list of LNumber point counts. Both are std::malloc blocks that the
  // caller frees with std::free. The base gives nil and 0.
  virtual void PrepareForPolyPolygon(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths,
                                     int32_t& CrdSize, int32_t& LNumber);
  virtual void Polyline(TEntity* Entita);
  virtual void Polygon(TEntity* Entita);
  virtual void PolyPolygon(TEntity* Entita);
  virtual void Rectangle(double X1, double Y1, double X2, double Y2);
  virtual void TextOut(double X, double Y, const std::string& Text);
  virtual void TextOutDevice(int32_t X, int32_t Y, const std::string& Text);
  virtual int32_t TextHeight(const std::string& Text);
  virtual int32_t TextWidth(const std::string& Text);
  virtual double TextModelHeight(const std::string& Text);
  virtual double TextModelWidth(const std::string& Text);
  virtual void Draw(double X, double Y, TGraphic* Graphic);
  virtual void StretchDraw(double X, double Y, double Width, double Height, int32_t srcX,
                           int32_t srcY, int32_t srcWidth, int32_t srcHeight, TGraphic* Graphic);
  virtual void DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic);
  virtual void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                                 int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                                 TGraphic* Graphic);
  virtual void Reset();
  virtual void Close();
  virtual void Adjust();
  virtual void SetupPage(TObject* Sender);

  // The rotation of the model about the projection's rotation centre (into
  // the page, clockwise by Angle) and back. Nothing when Angle is 0 or
  // there is no projection.
  void TransformIn(double& X, double& Y) const;
  void TransformOut(double& X, double& Y) const;

protected:
  // A device that draws nothing makes no page and no projection.
  struct TWithoutPage {};
  explicit TDevice(TWithoutPage) {}

  uint8_t FANWCS = 0;
  // Own children, which read nil once freed.
  TElementRef<T_Page> FPage;
  TElementRef<TPageProjection> FProjection;
  bool FVisible = false;
};

// A device that passes every operation to an inner device, which it does not
// own. It is the base of devices that listen to drawing. Without an inner
// device (never set, set to nil, or freed since) every operation does
// nothing and answers nil or 0, and the page and projection are its own.
class TDevice_Device : public TDevice {
  KUV_CLASS(TDevice_Device)
public:
  TDevice* GetDevice() const { return FDevice.Get(); }
  // Adopts the inner device's page, projection, ANWCS and Visible; nil only
  // clears the inner device.
  void SetDevice(TDevice* value);

  T_Page* GetPage() const override;
  TPageProjection* GetProjection() const override;
  TBrush* GetBrush() override;
  TFont* GetFont() override;
  TPen* GetPen() override;
  TColor GetPixel(double X, double Y) override;
  TCanvas* GetHandle() override;
  void SetBrush(const TBrush& value) override;
  void SetFont(const TFont& value) override;
  void SetPen(const TPen& value) override;
  void SetPixel(double X, double Y, TColor Value) override;
  void SetVisible(bool value) override;
  void SetCaption(const std::string& value) override;
  int32_t GetTextColor() override;
  void SetTextColor(int32_t value) override;
  void Clear() override;
  void FillRect(const TDoubleRect& Rect) override;
  void FrameRect(const TDoubleRect& Rect) override;
  void WriteText(const std::string& aText) override;
  void WriteLnText(const std::string& aText) override;
  void SetTextOrientation(double aOrientation) override;
  void LineTo(double X, double Y) override;
  void MoveTo(double X, double Y) override;
  void LineToDevice(int32_t X, int32_t Y) override;
  void MoveToDevice(int32_t X, int32_t Y) override;
  void PrepareForPolyPolygon(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths, int32_t& CrdSize,
                             int32_t& LNumber) override;
  void Polyline(TEntity* Entita) override;
  void Polygon(TEntity* Entita) override;
  void PolyPolygon(TEntity* Entita) override;
  void Rectangle(double X1, double Y1, double X2, double Y2) override;
  void TextOut(double X, double Y, const std::string& Text) override;
  void TextOutDevice(int32_t X, int32_t Y, const std::string& Text) override;
  int32_t TextHeight(const std::string& Text) override;
  int32_t TextWidth(const std::string& Text) override;
  double TextModelHeight(const std::string& Text) override;
  double TextModelWidth(const std::string& Text) override;
  void Draw(double X, double Y, TGraphic* Graphic) override;
  void StretchDraw(double X, double Y, double Width, double Height, int32_t srcX, int32_t srcY,
                   int32_t srcWidth, int32_t srcHeight, TGraphic* Graphic) override;
  void DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic) override;
  void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                         TGraphic* Graphic) override;
  void Reset() override;
  void Close() override;
  void Adjust() override;
  void SetupPage(TObject* Sender) override;

private:
  TElementRef<TDevice> FDevice;
  // The device whose page and projection were adopted (kept after the inner
  // device is set to nil, dropped when that device is freed).
  TElementRef<TDevice> FAdopted;
};

// The tool that owns a device (as a child) and the base of the interactive
// window tools, which implement the two event operations.
class TDeviceTool : public TTechnology {
  KUV_CLASS(TDeviceTool)
public:
  TDevice* GetDevice() const { return FDevice.Get(); }
  // Removes the previous device from the children (without freeing it) and
  // adds the new one.
  void SetDevice(TDevice* value);
  // The device projection's Scale; 0 without a device. Writing swallows
  // every failure.
  double GetScale() const;
  void SetScale(double value);

  virtual void PostMouseEvent(int32_t Msg, TElement* Receiver, int32_t Button, uint32_t Shift,
                              int32_t X, int32_t Y, bool Active);
  virtual void PostKeyEvent(int32_t Msg, TElement* Receiver, uint16_t Key, uint32_t Shift);

private:
  TElementRef<TDevice> FDevice;
};

void RegisterDeviceClasses();

} // namespace kuv
