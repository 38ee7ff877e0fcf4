// The canvas device, which draws on a platform canvas, and the border buffer that turns vertex
// entities into clipped pixel point buffers.
#include "drawing/canvas_device.h"

#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kuv {

namespace {

// Draws entities, text and pictures given in model coordinates on a platform canvas, converting
// them to page pixels through the projection. Pen, brush and font changes are held in the device
// and sent to the canvas only when a drawing call needs them; a new canvas makes all of them be
// sent again. Area shapes pass through TBorderBuffer, which projects the vertices and cuts the
// ring, while TClipScope narrows the canvas's clip box for one call and restores it. Point buffers
// come from malloc and must be released with std::free. The canvas reads them as plain pairs of
// 32-bit integers, so TBodL must stay exactly X followed by Y.
const int32_t* points(const TBodL* buffer) { return reinterpret_cast<const int32_t*>(buffer); }

} // namespace

// --- TBorderBuffer -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBorderBuffer, TRectangle, "D_Canvas") {
  using T = TBorderBuffer;
  b.Integer<&T::GetPointNo, nullptr>("PointNo").Stored(false);
  b.Integer<&T::GetMinPointNo, &T::SetMinPointNo>("MinPointNo");
  b.Integer<&T::GetBufferSize, nullptr>("BufferSize").Stored(false);
}

TBorderBuffer::~TBorderBuffer() { release(); }

// Leaves an empty buffer and may be called repeatedly. FBounds keeps its old value and means
// something only while FBuffer is set.
void TBorderBuffer::release() {
  std::free(FBuffer);
  FBuffer = nullptr;
  FBufferSize = 0;
  FPointNo = 0;
}

// Hands the memory to the caller, who must release it with std::free. The counts are zeroed as
// well, so read them before calling.
TBodL* TBorderBuffer::TakeBuffer() {
  TBodL* buffer = FBuffer;
  FBuffer = nullptr;
  FBufferSize = 0;
  FPointNo = 0;
  return buffer;
}

// Builds the pixel ring from the entity's vertices. Projection, rotator and MinPointNo are read
// here and must be set beforehand. On any failure the buffer is simply left empty, which callers
// see from GetBuffer.
void TBorderBuffer::SetRectEntity(TRectEntity* value) {
  release();
  if (!value || !FProjection) return;
  int32_t count = value->GetCount();
  // The limit keeps count times 8 bytes within the 32-bit FBufferSize.
  if (count <= 0 || count > INT32_MAX / 8) return;
  auto* buffer = static_cast<TBodL*>(std::malloc(sizeof(TBodL) * static_cast<size_t>(count)));
  if (!buffer) return;
  const TPageProjection& p = *FProjection.Get();
  TDevice* rotator = FRotator.Get();
  const bool turn =
      rotator && rotator->GetProjection() && rotator->GetProjection()->GetAngle() != 0;
  int32_t n = 0;
  // The bounds start inside out, so the first point replaces all four sides.
  TRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t i = 0; i < count; ++i) {
    TElement* child = value->Get(i);
    // The flag is what justifies the cast below; children without it are passed over.
    if (!child || !(child->Flags() & TCoordinate::flagPlanePoint)) continue;
    auto* vertex = static_cast<T2DCoordinate*>(child);
    double x = vertex->GetX(), y = vertex->GetY();
    // The rotation is applied in model coordinates, so it has to come before the conversion to
    // pixels.
    if (turn) rotator->TransformIn(x, y);
    TBodL point{p.GetPageX(x), p.GetPageY(y)};
    // Neighbouring vertices that fall on the same pixel are stored once. A last point equal to the
    // first is kept, since only the previous point is compared.
    if (n > 0 && buffer[n - 1].X == point.X && buffer[n - 1].Y == point.Y) continue;
    buffer[n++] = point;
    if (point.X < bounds.Left) bounds.Left = point.X;
    if (point.Y < bounds.Top) bounds.Top = point.Y;
    if (point.X > bounds.Right) bounds.Right = point.X;
    if (point.Y > bounds.Bottom) bounds.Bottom = point.Y;
  }
  if (n < GetMinPointNo()) {
    std::free(buffer);
    return;
  }
  FBuffer = buffer;
  // This is the allocated size, not the used one: five vertices of which one was dropped give 40
  // bytes and a point count of 4.
  FBufferSize = count * static_cast<int32_t>(sizeof(TBodL));
  FPointNo = n;
  FBounds = bounds;
}

// Cuts the ring to FClipRect. A ring whose bounds lie wholly inside is left as it is, which spares
// the clipper. FBounds keeps the extent from before the cut.
void TBorderBuffer::ClipIt() {
  if (!FBuffer) return;
  if (FBounds.Left >= FClipRect.Left && FBounds.Right <= FClipRect.Right &&
      FBounds.Top >= FClipRect.Top && FBounds.Bottom <= FClipRect.Bottom)
    return;
  TOrezavacPloch clipper(FClipRect, FBuffer, FBufferSize, FPointNo);
  FBuffer = nullptr; // the clipper took it over
  FBufferSize = 0;
  FPointNo = 0;
  clipper.Orezavej();
  clipper.DejKopiiPoleVelikostAPocet(FBuffer, FBufferSize, FPointNo);
  // Cutting can leave too few points for a shape, or none; the buffer is then emptied, so
  // GetBuffer answers null.
  if (FPointNo < GetMinPointNo()) release();
}

// --- TCanvasDevice -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCanvasDevice, TDevice, "D_Canvas") {}

void TCanvasDevice::SetCanvas(TCanvas* value) {
  FCanvas = value;
  // The new canvas knows none of the values sent to the old one.
  FSent = false;
  if (value && !FNoPageSetup) SetupPage(this);
}

// Fits the page to the canvas's present clip box and makes the page on first use. Centre and scale
// of the projection are kept.
void TCanvasDevice::SetupPage(TObject*) {
  if (!FCanvas || !FProjection) return;
  if (!FPage) {
    FPage = new T_Page;
    AddElement(FPage);
  }
  TRect clip = FCanvas->ClipRect();
  FPage->SetRect(clip);
  FPage->SetClipRegion(clip);
  // Converts pixels per inch to pixels per metre: 96 becomes about 3779.5.
  FPage->SetResolution(1000.0 * FCanvas->PixelsPerInchX() / 25.4,
                       1000.0 * FCanvas->PixelsPerInchY() / 25.4);
  FProjection->ChangeProjection(FProjection->GetCenterPoint(), FProjection->GetScale(), FPage);
}

void TCanvasDevice::resendValues() { FSent = false; }

// Brings the canvas up to date with the pen. On a canvas that has received nothing yet it sends
// brush and font too, which makes the FSent values valid for the comparisons in applyBrush and
// applyFont. It needs a canvas.
void TCanvasDevice::applyPen() {
  if (FSent && FPen == FSentPen) return;
  if (!FSent) {
    FSent = true;
    FSentBrush = FBrush;
    FCanvas->SetBrush(FBrush);
    FSentFont = FFont;
    FSentEscapement = FEscapement;
    // The font is worked out for this canvas's resolution, one more reason to send it again after
    // a change of canvas.
    TCanvasFont font = CanvasFontOf(FFont, FCanvas->PixelsPerInchY());
    font.Escapement = FEscapement;
    FCanvas->SetFont(font);
  }
  FSentPen = FPen;
  FCanvas->SetPen(FPen);
}

void TCanvasDevice::applyBrush() {
  // Has to come first: until applyPen has run on a new canvas, FSentBrush still describes the old
  // one.
  applyPen();
  if (FBrush == FSentBrush) return;
  FSentBrush = FBrush;
  FCanvas->SetBrush(FBrush);
}

void TCanvasDevice::applyFont() {
  applyPen();
  // The escapement is held apart from FFont, so a change of text direction alone must be tested
  // for separately.
  if (FFont == FSentFont && FEscapement == FSentEscapement) return;
  FSentFont = FFont;
  FSentEscapement = FEscapement;
  TCanvasFont font = CanvasFontOf(FFont, FCanvas->PixelsPerInchY());
  font.Escapement = FEscapement;
  FCanvas->SetFont(font);
}

// The rectangle to which area shapes are cut. Tile devices override it to answer the real device's
// region instead of their own page's.
TRect TCanvasDevice::ShapeClipRect() const {
  T_Page* page = GetPage();
  return page ? page->GetClipRegion() : TRect{};
}

// Narrows the canvas's clip box to its overlap with the rectangle; a null rectangle changes
// nothing. A box of 0 to 100 and a rectangle of 80 to 150 leave 80 to 100. The corners may come
// exchanged.
TCanvasDevice::TClipScope::TClipScope(TCanvas* canvas, const TRect* rect) : FCanvas(canvas) {
  if (!rect) return;
  FSaved = canvas->ClipRect();
  const TRect r{std::max(FSaved.Left, std::min(rect->Left, rect->Right)),
                std::max(FSaved.Top, std::min(rect->Top, rect->Bottom)),
                std::min(FSaved.Right, std::max(rect->Left, rect->Right)),
                std::min(FSaved.Bottom, std::max(rect->Top, rect->Bottom))};
  if (r.Left >= r.Right || r.Top >= r.Bottom) {
    // The canvas keeps its old, wider box in this case, so callers must test Empty() and draw
    // nothing.
    FEmpty = true;
    return;
  }
  FNarrowed = true;
  canvas->SetClipRect(r);
}

TCanvasDevice::TClipScope::~TClipScope() {
  if (!FNarrowed) return;
  // A box that was the whole canvas is no box of its own: it keeps following
  // the canvas's size.
  if (FSaved == TRect{0, 0, FCanvas->Width(), FCanvas->Height()})
    FCanvas->ResetClipRect();
  else
    FCanvas->SetClipRect(FSaved);
}

// Null means that the page does not clip, which TClipScope takes as leaving the canvas alone.
// Otherwise the pointer leads into the page and is good only as long as the page is.
const TRect* TCanvasDevice::visiblePart() const {
  T_Page* page = GetPage();
  return page && page->GetClipping() ? &page->GetClipRegion() : nullptr;
}

// Answers 0 when the device is not ready, which cannot be told apart from a pixel of colour 0.
TColor TCanvasDevice::GetPixel(double X, double Y) {
  if (!ready()) return 0;
  return FCanvas->Pixel(FProjection->GetPageX(X), FProjection->GetPageY(Y));
}

void TCanvasDevice::SetPixel(double X, double Y, TColor Value) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  FCanvas->SetPixel(FProjection->GetPageX(X), FProjection->GetPageY(Y), Value);
}

void TCanvasDevice::Clear() {
  if (!ready()) return;
  // The device's own brush is changed and stays so: fills after Clear use the page colour until
  // another brush is set.
  FBrush.Color = FPage->GetColor();
  FBrush.Style = bsSolid;
  applyBrush();
  FCanvas->FillRect(FPage->GetClipping() ? FPage->GetClipRegion() : FCanvas->ClipRect());
}

void TCanvasDevice::Reset() { Clear(); }

void TCanvasDevice::FillRect(const TDoubleRect& Rect) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  applyBrush();
  FCanvas->FillRect(FProjection->GetPageRect(Rect.MinX, Rect.MinY, Rect.MaxX, Rect.MaxY));
}

void TCanvasDevice::FrameRect(const TDoubleRect& Rect) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  applyBrush();
  FCanvas->FrameRect(FProjection->GetPageRect(Rect.MinX, Rect.MinY, Rect.MaxX, Rect.MaxY));
}

void TCanvasDevice::SetTextOrientation(double aOrientation) {
  if (!ready()) return;
  double tenths = std::nearbyint(aOrientation * 10);
  // Holds tenths of the given unit, rounded: 45.26 gives 453. Values that are not finite or do not
  // fit 32 bits become 0, because converting them to an integer would be undefined.
  FEscapement = std::isfinite(tenths) && std::fabs(tenths) < 2e9 ? static_cast<int32_t>(tenths) : 0;
  FOrientation = aOrientation;
}

// Remembers the position in pixels even without a canvas, so that LineTo can tell where its
// segment starts.
void TCanvasDevice::MoveTo(double X, double Y) {
  if (!FProjection) return;
  TransformIn(X, Y);
  FCurX = FProjection->GetPageX(X);
  FCurY = FProjection->GetPageY(Y);
  if (FCanvas) FCanvas->MoveTo(FCurX, FCurY);
}

// Draws from the remembered position to the point and remembers the new one. The position is
// updated before any clipping, so a segment that is partly or wholly hidden still gives the next
// one its true start.
void TCanvasDevice::LineTo(double X, double Y) {
  if (!FProjection || !FPage) return;
  TransformIn(X, Y);
  int32_t px = FProjection->GetPageX(X), py = FProjection->GetPageY(Y);
  // A segment that ends on the same pixel draws nothing.
  if (px == FCurX && py == FCurY) return;
  if (!FCanvas) {
    FCurX = px;
    FCurY = py;
    return;
  }
  applyPen();
  int32_t fromX = FCurX, fromY = FCurY;
  FCurX = px;
  FCurY = py;
  if (!FPage->GetClipping()) {
    DrawSegment(fromX, fromY, px, py, false);
    return;
  }
  const TRect& clip = FPage->GetClipRegion();
  // The clipped segment may end on the region's right or bottom edge, and a
  // wide pen reaches past its ends: the canvas leaves out what lies beyond.
  TClipScope canvasClip(FCanvas, &clip);
  if (canvasClip.Empty()) return;
  // If both flags stay false, the segment misses the region and nothing is drawn.
  bool inside = false, needsClip = false;
  CheckSegmentInRect(clip, fromX, fromY, px, py, inside, needsClip);
  if (inside) {
    DrawSegment(fromX, fromY, px, py, false);
  } else if (needsClip) {
    int32_t x1, y1, x2, y2;
    bool visible = false;
    try {
      ClipSegmentToRect(clip, fromX, fromY, px, py, x1, y1, x2, y2, visible);
    } catch (...) {
      FCanvas->MoveTo(fromX, fromY);
      return;
    }
    if (visible) {
      // The clipper may hand the ends back exchanged: keep the direction.
      if (int64_t{x1 - fromX} * (x1 - fromX) + int64_t{y1 - fromY} * (y1 - fromY) >
          int64_t{x2 - fromX} * (x2 - fromX) + int64_t{y2 - fromY} * (y2 - fromY)) {
        // The end nearer to the true start must come first. For a line from (0,5) to (100,5) cut
        // to 10 to 50 and handed back as (50,5), (10,5), the squared distances are 2500 and 100,
        // so the ends are exchanged.
        std::swap(x1, x2);
        std::swap(y1, y2);
      }
      // The start may have been cut to another point than the one where the canvas's pen stands,
      // so the pen is moved first.
      DrawSegment(x1, y1, x2, y2, true);
    }
  }
}

void TCanvasDevice::DrawSegment(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                bool moveFirst) {
  if (moveFirst) FCanvas->MoveTo(fromX, fromY);
  FCanvas->LineTo(toX, toY);
}

// Works on the canvas's pen alone, as LineToDevice does. FCurX and FCurY belong to MoveTo and
// LineTo, so one line should not mix the two pairs.
void TCanvasDevice::MoveToDevice(int32_t X, int32_t Y) {
  if (FCanvas) FCanvas->MoveTo(X, Y);
}

void TCanvasDevice::LineToDevice(int32_t X, int32_t Y) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) {
    // Even a hidden segment moves the pen, so that the next one starts in the right place.
    FCanvas->MoveTo(X, Y);
    return;
  }
  applyPen();
  FCanvas->LineTo(X, Y);
}

// Makes the projected ring of an entity, cut to the shape clip rectangle when at least three
// points are asked for. Answers null when the entity is no TRectEntity or too few points remain.
// The caller deletes the buffer.
TBorderBuffer* TCanvasDevice::ring(TEntity* entity, int32_t minPointNo, bool pastTheClip) {
  auto* rectEntity = As<TRectEntity>(entity);
  if (!rectEntity) return nullptr;
  auto* buffer = new TBorderBuffer;
  buffer->SetProjection(FProjection);
  buffer->SetRotator(this);
  buffer->SetMinPointNo(minPointNo);
  // A polygon the device draws itself is cut outside the shape clip rectangle by more than its
  // pen reaches: the canvas, clipped to that rectangle, then shows neither the cut edges nor
  // their outline (a cut is no boundary of the shape), and fills inside as the whole polygon
  // would.
  TRect clip = ShapeClipRect();
  if (pastTheClip) {
    // A pen of width 3 gives a margin of 4, so a clip of 0 to 100 becomes -4 to 104. The upper
    // bound on the width and the 64-bit sums keep the grown rectangle from overflowing.
    const int64_t margin = std::clamp<int64_t>(FPen.Width, 1, 1 << 16) + 1;
    auto grown = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    clip = {grown(int64_t{std::min(clip.Left, clip.Right)} - margin),
            grown(int64_t{std::min(clip.Top, clip.Bottom)} - margin),
            grown(int64_t{std::max(clip.Left, clip.Right)} + margin),
            grown(int64_t{std::max(clip.Top, clip.Bottom)} + margin)};
  }
  buffer->SetClipRect(clip);
  // Reads the settings made above, so it must follow them; ClipIt in turn needs the finished ring.
  buffer->SetRectEntity(rectEntity);
  if (minPointNo > 2) buffer->ClipIt();
  if (!buffer->GetBuffer()) {
    delete buffer;
    return nullptr;
  }
  return buffer;
}

void TCanvasDevice::Polyline(TEntity* Entita) {
  if (!ready()) return;
  // Polylines are not cut by the area clipper, which would close them; the
  // canvas leaves out what lies beyond its clip box without moving a pixel.
  TBorderBuffer* buffer = ring(Entita, 2);
  if (!buffer) return;
  TClipScope clip(FCanvas, visiblePart());
  if (!clip.Empty()) {
    applyPen();
    FCanvas->Polyline(points(buffer->GetBuffer()), buffer->GetPointNo());
  }
  delete buffer;
}

void TCanvasDevice::Polygon(TEntity* Entita) {
  if (!ready()) return;
  TBorderBuffer* buffer = ring(Entita, 3, true);
  if (!buffer) return;
  // The ring is cut beyond the shape clip rectangle; its outline there, and
  // a wide pen beyond it, are left out by the canvas.
  const TRect shapeClip = ShapeClipRect();
  TClipScope clip(FCanvas, &shapeClip);
  if (!clip.Empty()) {
    applyBrush();
    FCanvas->Polygon(points(buffer->GetBuffer()), buffer->GetPointNo());
  }
  delete buffer;
}

// Cuts the rings exactly at the shape clip rectangle, without the extra margin that PolyPolygon
// asks for. The caller releases both arrays with std::free.
void TCanvasDevice::PrepareForPolyPolygon(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths,
                                          int32_t& CrdSize, int32_t& LNumber) {
  prepareRings(Entita, PCoords, PLengths, CrdSize, LNumber, false);
}

// Packs the outer ring and its holes into one point array and one array of lengths. An outer ring
// of 4 points and a hole of 3 give lengths 4 and 3, a CrdSize of 56 bytes and an LNumber of 2. On
// failure both pointers are null and both counts 0.
void TCanvasDevice::prepareRings(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths,
                                 int32_t& CrdSize, int32_t& LNumber, bool pastTheClip) {
  PCoords = nullptr;
  PLengths = nullptr;
  CrdSize = 0;
  LNumber = 0;
  TBorderBuffer* outer = ring(Entita, 3, pastTheClip);
  // Without an outer ring nothing is answered, even if holes would remain.
  if (!outer) return;
  std::vector<TBorderBuffer*> rings{outer};
  if (auto* holes = As<TEntity>(GetPropObjectByName(Entita, "Holes"))) {
    // Holes that are cut away or have too few points are left out, so LNumber can be smaller than
    // the number of holes plus one.
    for (int32_t i = 0; i < holes->GetCount(); ++i)
      if (TElement* hole = holes->Get(i))
        if (TBorderBuffer* r = ring(As<TEntity>(hole), 3, pastTheClip)) rings.push_back(r);
  }
  int64_t total = 0;
  for (TBorderBuffer* r : rings) total += r->GetPointNo();
  // CrdSize is a 32-bit byte count, so larger totals are refused like a failed allocation.
  if (total * 8 <= INT32_MAX) {
    PCoords = static_cast<TBodL*>(std::malloc(static_cast<size_t>(total) * sizeof(TBodL)));
    PLengths = static_cast<int32_t*>(std::malloc(rings.size() * sizeof(int32_t)));
  }
  if (PCoords && PLengths) {
    TBodL* at = PCoords;
    for (TBorderBuffer* r : rings) {
      std::memcpy(at, r->GetBuffer(), static_cast<size_t>(r->GetPointNo()) * sizeof(TBodL));
      at += r->GetPointNo();
      PLengths[LNumber++] = r->GetPointNo();
    }
    CrdSize = static_cast<int32_t>(total * 8);
  } else {
    // One of the two allocations may have succeeded; freeing a null pointer does nothing.
    std::free(PCoords);
    std::free(PLengths);
    PCoords = nullptr;
    PLengths = nullptr;
  }
  for (TBorderBuffer* r : rings) delete r;
}

// Draws the entity with its holes in a single canvas call. An entity without holes goes through
// Polygon.
void TCanvasDevice::PolyPolygon(TEntity* Entita) {
  if (!ready()) return;
  auto* holes = As<TEntity>(Entita ? GetPropObjectByName(Entita, "Holes") : nullptr);
  if (!holes || holes->GetCount() == 0) {
    Polygon(Entita);
    return;
  }
  TBodL* coords = nullptr;
  int32_t* lengths = nullptr;
  int32_t size = 0, count = 0;
  prepareRings(Entita, coords, lengths, size, count, true);
  const TRect shapeClip = ShapeClipRect();
  TClipScope clip(FCanvas, &shapeClip);
  // The count is 0 when the outer ring vanished or memory ran out. Both pointers are then null,
  // and the frees below do no harm.
  if (count > 0 && !clip.Empty()) {
    applyBrush();
    FCanvas->PolyPolygon(points(coords), lengths, count);
  }
  std::free(coords);
  std::free(lengths);
}

// Converts the vertices to pixels without rotating or cutting them. The caller releases Buffer
// with std::free and must go by PointNo, as BufferSize is the allocated size. Unlike SetRectEntity
// it throws when memory runs out.
void TCanvasDevice::FillBuffer(TEntity* Entita, TBodL*& Buffer, int32_t& BufferSize,
                               int32_t& PointNo) {
  Buffer = nullptr;
  BufferSize = 0;
  PointNo = 0;
  if (!Entita || !FProjection) return;
  int32_t count = Entita->GetCount();
  if (count <= 0 || count > INT32_MAX / 8) return;
  BufferSize = count * static_cast<int32_t>(sizeof(TBodL));
  Buffer = static_cast<TBodL*>(std::malloc(static_cast<size_t>(count) * sizeof(TBodL)));
  if (!Buffer) throw std::bad_alloc();
  // Coordinates are held within -32000 to 32000, so 40000 becomes 32000. The test for repeated
  // points comes after this, so distant vertices can merge into one.
  auto clamp = [](int32_t v) { return v < -32000 ? -32000 : v > 32000 ? 32000 : v; };
  for (int32_t i = 0; i < count; ++i) {
    TElement* child = Entita->Get(i);
    if (!child || !(child->Flags() & TCoordinate::flagPlanePoint)) continue;
    auto* vertex = static_cast<T2DCoordinate*>(child);
    TBodL point{clamp(FProjection->GetPageX(vertex->GetX())),
                clamp(FProjection->GetPageY(vertex->GetY()))};
    if (PointNo > 0 && Buffer[PointNo - 1].X == point.X && Buffer[PointNo - 1].Y == point.Y)
      continue;
    Buffer[PointNo++] = point;
  }
}

void TCanvasDevice::Rectangle(double X1, double Y1, double X2, double Y2) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  applyBrush();
  FCanvas->Rectangle(FProjection->GetPageX(X1), FProjection->GetPageY(Y1),
                     FProjection->GetPageX(X2), FProjection->GetPageY(Y2));
}

void TCanvasDevice::TextOut(double X, double Y, const std::string& Text) {
  if (!ready()) return;
  TextOutDevice(FProjection->GetPageX(X), FProjection->GetPageY(Y), Text);
}

void TCanvasDevice::TextOutDevice(int32_t X, int32_t Y, const std::string& Text) {
  if (!ready()) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  // The clear brush keeps the text's background from being painted. The style stays on the
  // device's brush after the call, so a later fill has to set its own.
  FBrush.Style = bsClear;
  applyBrush();
  applyFont();
  FCanvas->TextOut(X, Y, Text);
}

int32_t TCanvasDevice::TextHeight(const std::string& Text) {
  if (!ready()) return 0;
  // The font must be on the canvas before measuring, or the size would be that of the font sent
  // before.
  applyFont();
  return FCanvas->TextHeight(Text);
}

int32_t TCanvasDevice::TextWidth(const std::string& Text) {
  if (!ready()) return 0;
  applyFont();
  return FCanvas->TextWidth(Text);
}

// Measures in pixels and converts to a model length, so the result depends on the current scale.
double TCanvasDevice::TextModelHeight(const std::string& Text) {
  if (!ready()) return 0;
  return FProjection->GetModelLength(TextHeight(Text));
}

double TCanvasDevice::TextModelWidth(const std::string& Text) {
  if (!ready()) return 0;
  return FProjection->GetModelLength(TextWidth(Text));
}

void TCanvasDevice::Draw(double X, double Y, TGraphic* Graphic) {
  if (!ready()) return;
  DrawDevice(FProjection->GetPageX(X), FProjection->GetPageY(Y), Graphic);
}

// The four source values are not used: the whole graphic is fitted to the target, whose size is
// converted from model lengths.
void TCanvasDevice::StretchDraw(double X, double Y, double Width, double Height, int32_t, int32_t,
                                int32_t, int32_t, TGraphic* Graphic) {
  StretchDrawDevice(FProjection->GetPageX(X), FProjection->GetPageY(Y),
                    FProjection->GetPageLengthHoriz1(Width),
                    FProjection->GetPageLengthVert1(Height), 0, 0, 0, 0, Graphic);
}

void TCanvasDevice::DrawDevice(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (!ready() || !Graphic) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  FCanvas->Draw(X, Y, *Graphic);
}

void TCanvasDevice::StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t,
                                      int32_t, int32_t, int32_t, TGraphic* Graphic) {
  if (!ready() || !Graphic) return;
  TClipScope clip(FCanvas, visiblePart());
  if (clip.Empty()) return;
  // The far edges are summed in 64 bits and held at the 32-bit limits: an X of 2,147,483,000 with
  // a width of 1000 ends at 2,147,483,647 instead of turning negative.
  TRect rect{X, Y,
             static_cast<int32_t>(std::clamp<int64_t>(int64_t{X} + Width, INT32_MIN, INT32_MAX)),
             static_cast<int32_t>(std::clamp<int64_t>(int64_t{Y} + Height, INT32_MIN, INT32_MAX))};
  FCanvas->StretchDraw(rect, *Graphic);
}

void RegisterCanvasDeviceClasses() {}

} // namespace kuv
