// The canvas device, which draws on a platform canvas, and the border buffer that turns vertex
// entities into clipped pixel point buffers.
#pragma once

#include "drawing/device.h"
#include "geometry/coordinates.h"

#include <cstdint>

namespace kuv {

// A pixel point buffer of a vertex entity, clipped to a pixel rectangle with
// the polygon clipper. Made per shape by the canvas device and freed after
// drawing. Its rectangle is the model clip rectangle. The buffer is a
// std::malloc block of PointNo points (8 bytes each), owned and freed with it.
class TBorderBuffer : public TRectangle {
  KUV_CLASS(TBorderBuffer)
public:
  ~TBorderBuffer() override;

  void SetProjection(TPageProjection* value) { FProjection = value; }
  // Fills the buffer: the page pixel of every T2DCoordinate child (turned by
  // the rotator's TransformIn first when one is set), leaving out a point
  // equal to the one before; fewer than MinPointNo points leave no buffer.
  void SetRectEntity(TRectEntity* value);
  // The device whose rotation the vertices take (none: no rotation).
  void SetRotator(TDevice* value) { FRotator = value; }
  int32_t GetPointNo() const { return FPointNo; }
  void SetClipRect(const TRect& value) { FClipRect = value; }
  int32_t GetMinPointNo() const { return FMinPointNo == 0 ? 3 : FMinPointNo; }
  void SetMinPointNo(int32_t value) { FMinPointNo = value; }
  TBodL* GetBuffer() const { return FBuffer; }
  int32_t GetBufferSize() const { return FBufferSize; }
  // Hands the buffer to the caller (std::free), leaving none.
  TBodL* TakeBuffer();
  // Clips the buffer to ClipRect unless all its points lie inside (edges
  // included). An area clipper that runs short of memory leaves no points.
  void ClipIt();

private:
  void release();

  TElementRef<TPageProjection> FProjection;
  TElementRef<TDevice> FRotator;
  int32_t FPointNo = 0;
  TRect FClipRect;
  int32_t FMinPointNo = 0;
  TBodL* FBuffer = nullptr;
  int32_t FBufferSize = 0;
  TRect FBounds; // the points' extent
};

// The device that draws on a platform canvas (a bitmap's, a window's or a
// printer's), which it does not own: the canvas's owner keeps it alive while
// the device draws on it. It keeps its own pen, brush and font values and
// hands them to the canvas when they changed before each drawing call.
//
// Lines turn with the projection's angle (MoveTo, LineTo, Polyline,
// Polygon, PolyPolygon); rectangles, texts, pixels and pictures do not.
// Shapes reaching beyond the shape clip rectangle (the page's clip region)
// are clipped there before they reach the canvas; vertices far outside it
// are clamped to the 32-bit range by the projection. While the page clips,
// nothing the device draws (lines, shapes, rectangles, texts, pictures, in
// model coordinates or in pixels) leaves a pixel outside its clip region,
// wide pens and outlines on the region's edges included.
class TCanvasDevice : public TDevice {
  KUV_CLASS(TCanvasDevice)
public:
  bool GetNoPageSetup() const { return FNoPageSetup; }
  void SetNoPageSetup(bool value) { FNoPageSetup = value; }
  TCanvas* GetCanvas() const { return FCanvas; }
  // Stores the canvas and, unless NoPageSetup, sets up the page from it.
  virtual void SetCanvas(TCanvas* value);
  int32_t GetCurX() const { return FCurX; }
  int32_t GetCurY() const { return FCurY; }
  void SetCurX(int32_t value) { FCurX = value; }
  void SetCurY(int32_t value) { FCurY = value; }
  double GetOrientation() const { return FOrientation; }

  TBrush* GetBrush() override { return &FBrush; }
  TFont* GetFont() override { return &FFont; }
  TPen* GetPen() override { return &FPen; }
  TColor GetPixel(double X, double Y) override;
  // The canvas itself: whoever draws on it may change its brush, pen or
  // font, so the device sends its own again before its next operation.
  TCanvas* GetHandle() override {
    FSent = false;
    return FCanvas;
  }
  void SetBrush(const TBrush& value) override { FBrush = value; }
  void SetFont(const TFont& value) override { FFont = value; }
  void SetPen(const TPen& value) override { FPen = value; }
  void SetPixel(double X, double Y, TColor Value) override;
  int32_t GetTextColor() override { return FFont.Color; }
  void SetTextColor(int32_t value) override { FFont.Color = value; }
  void Clear() override;
  void FillRect(const TDoubleRect& Rect) override;
  void FrameRect(const TDoubleRect& Rect) override;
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
  // Page Rect and ClipRegion = the canvas's clip box, resolution from its
  // pixels per inch, then the projection recomputed on the page.
  void SetupPage(TObject* Sender) override;

  // The pixels of the entity's vertices, each clamped to -32000..32000,
  // consecutive equal points left out; no rotation, no clipping. Buffer is
  // a std::malloc block the caller frees with std::free.
  void FillBuffer(TEntity* Entita, TBodL*& Buffer, int32_t& BufferSize, int32_t& PointNo);

protected:
  // Draws a segment of LineTo on the canvas, whose pen stands at from
  // unless moveFirst asks to move it there first.
  virtual void DrawSegment(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, bool moveFirst);
  // The pixel rectangle shapes are clipped to: the page's clip region.
  virtual TRect ShapeClipRect() const;
  // While it lives, the canvas leaves out what falls outside the rectangle
  // (right and bottom edges excluded) and outside its own clip box; then the
  // box is given back. Without a rectangle nothing changes. Empty() when
  // nothing of the canvas remains to draw on.
  class TClipScope {
  public:
    TClipScope(TCanvas* canvas, const TRect* rect);
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;
    ~TClipScope();
    bool Empty() const { return FEmpty; }

  private:
    TCanvas* FCanvas;
    TRect FSaved{};
    bool FNarrowed = false;
    bool FEmpty = false;
  };
  // While the page clips, its clip region: the visible part of the page,
  // where everything the device draws stays. Else nil.
  const TRect* visiblePart() const;
  // A canvas, a page and a projection to draw with.
  bool ready() const { return FCanvas && FPage.Get() && FProjection.Get(); }
  // Hands changed pen, brush and font values to the canvas.
  void applyPen();
  void applyBrush();
  void applyFont();
  // Sends all values to the canvas again (after the canvas changed).
  void resendValues();
  // A ring of the entity as pixels, clipped (past the shape clip rectangle by more than the pen
  // reaches with pastTheClip); nil when nothing remains.
  TBorderBuffer* ring(TEntity* entity, int32_t minPointNo, bool pastTheClip = false);
  // The rings of an area and its holes as PrepareForPolyPolygon gives them, cut as ring cuts.
  void prepareRings(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths, int32_t& CrdSize,
                    int32_t& LNumber, bool pastTheClip);

  bool FNoPageSetup = false;
  double FOrientation = 0;
  TCanvas* FCanvas = nullptr;
  int32_t FCurX = 0;
  int32_t FCurY = 0;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;

private:
  // What the canvas was given last.
  TPen FSentPen;
  TBrush FSentBrush;
  TFont FSentFont;
  int32_t FEscapement = 0;
  int32_t FSentEscapement = 0;
  bool FSent = false;
};

void RegisterCanvasDeviceClasses();

} // namespace kuv
