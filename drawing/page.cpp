// The page of a drawing device, the map projection and the page projection that converts
// between model coordinates and page pixels.
#include "drawing/page.h"

#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "platform/exceptions.h"

#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kuv {

namespace {

// Little-endian raw fields of the stored records.
template <class T> void putRaw(char* at, T value) {
  using U =
      std::conditional_t<sizeof(T) == 8, uint64_t,
                         std::conditional_t<sizeof(T) == 4, uint32_t,
                                            std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;
  // Shifting the unsigned bit pattern puts the lowest byte first whatever the byte order of the
  // machine: an int32_t of 258 becomes the bytes 2, 1, 0, 0. A double is stored by its exact bits.
  auto bits = std::bit_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<char>(bits >> (8 * i));
}

template <class T> T getRaw(const char* at) {
  using U =
      std::conditional_t<sizeof(T) == 8, uint64_t,
                         std::conditional_t<sizeof(T) == 4, uint32_t,
                                            std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;
  U bits = 0;
  // The cast to unsigned char matters where plain char is signed: a byte of 0xFF would otherwise
  // widen to a negative number and set all the higher bits as well.
  for (size_t i = 0; i < sizeof(T); ++i) bits |= U(static_cast<unsigned char>(at[i])) << (8 * i);
  return std::bit_cast<T>(bits);
}

void putRect(char* at, const TRect& r) {
  putRaw(at, r.Left);
  putRaw(at + 4, r.Top);
  putRaw(at + 8, r.Right);
  putRaw(at + 12, r.Bottom);
}

TRect getRect(const char* at) {
  return {getRaw<int32_t>(at), getRaw<int32_t>(at + 4), getRaw<int32_t>(at + 8),
          getRaw<int32_t>(at + 12)};
}

// Subtracts as unsigned because signed overflow is undefined. The result wraps: 2147483647 minus
// -1 gives -2147483648.
int32_t wrapDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The quotient in whole units for a length or coordinate; 0 for a zero divisor.
int32_t pageQuotient(double value, double divisor) {
  if (divisor == 0) return 0;
  return PageCoordinate(value / divisor);
}

int32_t subtractClamped(int32_t value, int32_t offset) {
  if (offset == 0) return value;
  // The 64-bit difference cannot overflow, so the clamping below sees the true value: -2147483648
  // minus 1 stays at -2147483648.
  int64_t v = int64_t{value} - offset;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The centre pixel of a page: the clip region's with Clipping and
// CenterToClipRegion, otherwise half the size (Left and Top not added).
void pageCentre(const T_Page& page, int32_t& cx, int32_t& cy) {
  const TRect& clip = page.GetClipRegion();
  const TRect& rect = page.GetRect();
  if (page.GetClipping() && page.GetCenterToClipRegion()) {
    // The width is taken in 64 bits, since Right minus Left can exceed 32. Halves are cut off:
    // Left 100 and Right 301 give 100 + 201 / 2 = 200.
    cx = static_cast<int32_t>(clip.Left + (int64_t{clip.Right} - clip.Left) / 2);
    cy = static_cast<int32_t>(clip.Top + (int64_t{clip.Bottom} - clip.Top) / 2);
  } else {
    cx = static_cast<int32_t>((int64_t{rect.Right} - rect.Left) / 2);
    cy = static_cast<int32_t>((int64_t{rect.Bottom} - rect.Top) / 2);
  }
}

} // namespace

namespace {

[[gnu::always_inline]] inline int32_t roundToPage(double value) {
  // These tests have to come before the cast, because converting a double outside the int32_t
  // range is undefined. NaN and the infinities become 0, while a finite value that is too large is
  // clamped: 1e300 gives INT32_MAX.
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  // Adding and taking away 1.5 × 2^52 rounds as nearbyint does (in the
  // current rounding mode) without a library call.
  const double shifted = value + 6755399441055744.0;
  // Between 2^52 and 2^53 neighbouring doubles are 1 apart, so the addition itself drops the
  // fraction; the factor 1.5 keeps negative values in that range too. In the default mode 2.5
  // gives 2 and 3.5 gives 4. Compiler options that let floating-point terms be regrouped would
  // cancel the two constants and leave plain truncation.
  return static_cast<int32_t>(shifted - 6755399441055744.0);
}

// The pixel of a model coordinate at that distance from the projection's
// origin, that many model units a pixel, shifted by the pixel origin.
[[gnu::always_inline]] inline int32_t pixelOf(double distance, double mult, int32_t origin) {
  if (mult == 0) return 0;
  // The origin is taken off after rounding, so a shifted projection hits the same pixels, moved by
  // whole pixels. Distance 25 at 10 units a pixel with origin 1 gives 2.5, rounded to 2, less 1 =
  // 1.
  return subtractClamped(roundToPage(distance / mult), origin);
}

} // namespace

int32_t PageCoordinate(double value) { return roundToPage(value); }

// --- T_Page --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(T_Page, TOwnerElement, "D_Page") {
  b.Integer<&T_Page::GetWidth, nullptr>("Width").Stored(false);
  b.Integer<&T_Page::GetHeight, nullptr>("Height").Stored(false);
  b.Float<&T_Page::GetHRes, nullptr>("HRes").Stored(false);
  b.Float<&T_Page::GetVRes, nullptr>("VRes").Stored(false);
}

int32_t T_Page::GetWidth() const { return wrapDifference(FRect.Right, FRect.Left); }
int32_t T_Page::GetHeight() const { return wrapDifference(FRect.Bottom, FRect.Top); }

// Copies colour, clipping, rectangle and resolution; FHandler stays this page's own. A source of
// another class, or the page itself, changes nothing.
void T_Page::Assign(TElement* source) {
  auto* page = As<T_Page>(source);
  if (!page || page == this) return;
  FColor = page->FColor;
  FClipRegion = page->FClipRegion;
  FClipping = page->FClipping;
  FCenterToClipRegion = page->FCenterToClipRegion;
  FRect = page->FRect;
  FResolution = page->FResolution;
}

void T_Page::Load(TValueReader& reader, TEntity* index) {
  TOwnerElement::Load(reader, index);
  std::string_view raw = reader.ReadRaw(56, "the 56 bytes of a page");
  // The record is packed: the handler at 0, the colour at 2, the resolution at 6 and 14, the
  // rectangles at 22 and 38, the flags at 54 and 55. The doubles are not aligned, hence the
  // reading byte by byte. Save has to keep the same offsets.
  const char* p = raw.data();
  FHandler = getRaw<uint16_t>(p);
  FColor = getRaw<int32_t>(p + 2);
  FResolution = {getRaw<double>(p + 6), getRaw<double>(p + 14)};
  FRect = getRect(p + 22);
  FClipRegion = getRect(p + 38);
  FClipping = p[54] != 0;
  FCenterToClipRegion = p[55] != 0;
}

void T_Page::Save(TValueWriter& writer) {
  TOwnerElement::Save(writer);
  char raw[56];
  putRaw(raw, FHandler);
  putRaw(raw + 2, FColor);
  putRaw(raw + 6, FResolution.X);
  putRaw(raw + 14, FResolution.Y);
  putRect(raw + 22, FRect);
  putRect(raw + 38, FClipRegion);
  raw[54] = FClipping ? 1 : 0;
  raw[55] = FCenterToClipRegion ? 1 : 0;
  writer.WriteRaw(std::string_view(raw, sizeof raw));
}

// --- TProjection ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProjection, TOwnerElement, "D_Page") {
  using T = TProjection;
  b.Record("ModelView").Stored(false);
  b.Float<&T::GetScale, &T::SetScale>("Scale");
  b.Float<&T::GetAngle, &T::SetAngle>("Angle");
  b.Float<&T::GetRotateCenter_X, &T::SetRotateCenter_X>("RotateCenter_X");
  b.Float<&T::GetRotateCenter_Y, &T::SetRotateCenter_Y>("RotateCenter_Y");
  b.Float<&T::GetVirtualScale, &T::SetVirtualScale>("VirtualScale");
  b.Float<&T::GetCenter_X, &T::SetCenter_X>("Center_X");
  b.Float<&T::GetCenter_Y, &T::SetCenter_Y>("Center_Y");
  b.Boolean<&T::GetIsOK, nullptr>("IsOK").Stored(false);
  b.Float<&T::GetModelMinX, nullptr>("ModelMinX").Stored(false);
  b.Float<&T::GetModelMinY, nullptr>("ModelMinY").Stored(false);
  b.Float<&T::GetModelMaxX, nullptr>("ModelMaxX").Stored(false);
  b.Float<&T::GetModelMaxY, nullptr>("ModelMaxY").Stored(false);
}

void TProjection::SetAngle(double value) {
  FAngle = value;
  // A rotation centre of (0, 0) counts as not set and takes over the current centre point. With
  // the centre at (100, 200) the first angle fixes the rotation there, and a later move of the
  // centre does not change it.
  if (FRotateCenter_X == 0 && FRotateCenter_Y == 0) {
    FRotateCenter_X = FCenterPoint.X;
    FRotateCenter_Y = FCenterPoint.Y;
  }
}

double TProjection::GetVirtualScale() {
  // Zero means not set. The first read stores the default, so reading changes the object and a
  // later Save writes 5000.
  if (FVirtualScale == 0) FVirtualScale = 5000;
  return FVirtualScale;
}

bool TProjection::GetIsOK() const {
  if (FCenterPoint.X == 0 && FCenterPoint.Y == 0) return false;
  // A NaN scale fails both comparisons and so is not OK either.
  return FScale > 0 && FScale < 1e30;
}

void TProjection::Assign(TElement* source) {
  auto* p = As<TProjection>(source);
  if (!p) return;
  // The setters come before the copied factors, so that any factors a setter recalculates, as
  // ChangeProjection does, are replaced by those of the source.
  SetCenterPoint(p->FCenterPoint);
  SetScale(p->FScale);
  // Read through the getter, which also fills in the default in the source when its value is still
  // zero.
  FVirtualScale = p->GetVirtualScale();
  FUniMult = p->FUniMult;
  FMultX = p->FMultX;
  FMultY = p->FMultY;
  FAddX = p->FAddX;
  FAddY = p->FAddY;
}

void TProjection::Load(TValueReader& reader, TEntity* index) {
  TOwnerElement::Load(reader, index);
  std::string_view raw = reader.ReadRaw(64, "the 64 bytes of a projection");
  const char* p = raw.data();
  // Eight doubles in the order of the array in Save. FAddY is not among them; a page projection
  // gets it back when its Load calls ChangeProjection with a usable page.
  FCenterPoint = {getRaw<double>(p), getRaw<double>(p + 8)};
  FScale = getRaw<double>(p + 16);
  FVirtualScale = getRaw<double>(p + 24);
  FMultX = getRaw<double>(p + 32);
  FMultY = getRaw<double>(p + 40);
  FUniMult = getRaw<double>(p + 48);
  FAddX = getRaw<double>(p + 56);
}

void TProjection::Save(TValueWriter& writer) {
  TOwnerElement::Save(writer);
  char raw[64];
  const double values[8] = {FCenterPoint.X, FCenterPoint.Y, FScale,   FVirtualScale,
                            FMultX,         FMultY,         FUniMult, FAddX};
  for (int i = 0; i < 8; ++i) putRaw(raw + 8 * i, values[i]);
  writer.WriteRaw(std::string_view(raw, sizeof raw));
}

// --- TPageProjection -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPageProjection, TProjection, "D_Page") {}

// Derives the factors that all conversions use; the other setters end up here. With resolution 10
// both ways, scale 20 and a page of 800 by 600 pixels, one pixel is 2 units. Centre (1000, 500)
// then gives FAddX = 1000 - 400 * 2 = 200 and FAddY = 500 + 300 * 2 = 1100, so the centre lands on
// pixel (400, 300).
void TPageProjection::ChangeProjection(const TDoubleCoord& aCenterPoint, double aScale,
                                       T_Page* aPage) {
  FCenterPoint = aCenterPoint;
  FScale = aScale;
  if (FPage.Get() != aPage) FPage = aPage; // the same page keeps its handle
  // Ends any shift made by SetPixelOrigin.
  FOriginX = FOriginY = 0;
  // Without a page the centre and scale are kept for later, and the factors stay as they were.
  if (!aPage) return;
  int32_t cx, cy;
  pageCentre(*aPage, cx, cy);
  double hres = aPage->GetHRes(), vres = aPage->GetVRes();
  // Thrown by hand, since dividing doubles by zero normally gives infinity or NaN without an
  // exception. At this point centre, scale and page are already stored but the factors are
  // untouched, which Load relies on to keep those it read.
  if (hres == 0 || vres == 0) {
    if (aScale == 0 || std::isnan(aScale)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  FMultX = aScale / hres;
  FMultY = aScale / vres;
  FUniMult = FMultY > FMultX ? FMultY : FMultX;
  // FAddX and FAddY are the model coordinates of pixel (0, 0). The signs differ because page rows
  // count downwards while model Y grows upwards.
  FAddX = aCenterPoint.X - cx * FMultX;
  FAddY = aCenterPoint.Y + cy * FMultY;
}

void TPageProjection::SetPage(T_Page* value) { ChangeProjection(FCenterPoint, FScale, value); }
void TPageProjection::SetCenterPoint(const TDoubleCoord& value) {
  ChangeProjection(value, FScale, FPage.Get());
}
void TPageProjection::SetCenter_X(double value) {
  ChangeProjection({value, FCenterPoint.Y}, FScale, FPage.Get());
}
void TPageProjection::SetCenter_Y(double value) {
  ChangeProjection({FCenterPoint.X, value}, FScale, FPage.Get());
}
void TPageProjection::SetScale(double value) { ChangeProjection(FCenterPoint, value, FPage.Get()); }

// Puts the model origin at the lower left of the page at scale 1. For a height of 600 pixels at
// resolution 10, centred on the page, a pixel is 0.1 units and FAddY is 2 * 300 * 0.1 = 60, so Y
// 60 falls on row 0 and Y 0 on row 600.
void TPageProjection::ChangeProjectionSimple(T_Page* aPage) {
  FScale = 1;
  FPage = aPage;
  FOriginX = FOriginY = 0;
  if (!aPage) return;
  int32_t cx, cy;
  pageCentre(*aPage, cx, cy);
  if (aPage->GetHRes() == 0 || aPage->GetVRes() == 0)
    throw EZeroDivide("Floating point division by zero");
  FMultX = 1 / aPage->GetHRes();
  FMultY = 1 / aPage->GetVRes();
  FUniMult = FMultY > FMultX ? FMultY : FMultX;
  FCenterPoint = {cx * FMultX, cy * FMultY};
  FAddX = 0;
  FAddY = 2 * cy * FMultY;
}

void TPageProjection::ChangeProjectionByRect(const TDoubleRect& aModelRect, T_Page* aPage) {
  if (FPage.Get() != aPage) FPage = aPage; // the same page keeps its handle
  SetModelView(aModelRect);
}

void TPageProjection::ChangeProjectionByRectangle(TRectangle* aModelRect, T_Page* aPage) {
  TDoubleRect r;
  if (aModelRect) aModelRect->GetExtent(r.MinX, r.MinY, r.MaxX, r.MaxY);
  ChangeProjectionByRect(r, aPage);
}

// Takes over the factors unchanged, so both projections round alike and a pixel here is the
// unshifted one less (dx, dy): 120 with dx 100 becomes 20. A pixel origin of the other projection
// is not added, and page, centre and scale stay as they are. It lasts until the next
// ChangeProjection.
void TPageProjection::SetPixelOrigin(const TPageProjection& real, int32_t dx, int32_t dy) {
  FMultX = real.FMultX;
  FMultY = real.FMultY;
  FUniMult = real.FUniMult;
  FAddX = real.FAddX;
  FAddY = real.FAddY;
  FOriginX = dx;
  FOriginY = dy;
}

TDoubleRect TPageProjection::GetModelView() {
  T_Page* page = FPage.Get();
  if (!page) return GetModelRect(0, 0, 0, 0);
  const TRect& r = page->GetRect();
  return GetModelRect(r.Left, r.Top, r.Right, r.Bottom);
}

TDoubleRect TPageProjection::GetCLipModelView() {
  T_Page* page = FPage.Get();
  if (!page || !page->GetClipping()) return GetModelView();
  const TRect& r = page->GetClipRegion();
  return GetModelRect(r.Left, r.Top, r.Right, r.Bottom);
}

void TPageProjection::SetModelView(const TDoubleRect& value) {
  T_Page* page = FPage.Get();
  if (!page) return;
  double w = value.MaxX - value.MinX, h = value.MaxY - value.MinY;
  // Page size in resolution units. Right 800 and Bottom 600 at resolution 10 give 80 by 60; a view
  // of 160 by 90 then needs the scales 2 and 1.5.
  double pw = page->GetRect().Right / page->GetHRes();
  double ph = page->GetRect().Bottom / page->GetVRes();
  double sx = w / pw, sy = h / ph;
  // A zero resolution or page size shows up here as zero, infinity or NaN, and the projection
  // stays unchanged. A view without any extent passes with scale 0, for which pixelOf answers 0.
  if (!std::isfinite(pw) || !std::isfinite(ph) || pw == 0 || ph == 0 || !std::isfinite(sx) ||
      !std::isfinite(sy))
    return;
  // The larger scale lets the whole view fit on the page; the other direction shows more than was
  // asked for.
  double scale = sx > sy ? sx : sy;
  TDoubleCoord centre{value.MinX + w / 2, value.MinY + h / 2};
  try {
    ChangeProjection(centre, scale, page);
  } catch (const ENelpa&) {
  }
}

void TPageProjection::SetCLipModelView(const TDoubleRect& value) {
  if (T_Page* page = FPage.Get())
    page->SetClipRegion(GetPageRect(value.MinX, value.MinY, value.MaxX, value.MaxY));
}

TCoordinate* TPageProjection::GetModelPointElement(int32_t PageX, int32_t PageY) const {
  // Each call allocates a new coordinate, and the projection keeps no reference to it.
  return new T2DCoordinate(GetModelX(PageX), GetModelY(PageY));
}

int32_t TPageProjection::GetPageX(double ModelX) const {
  return pixelOf(ModelX - FAddX, FMultX, FOriginX);
}

int32_t TPageProjection::GetPageY(double ModelY) const {
  // Reversed against GetPageX, because a larger model Y lies on a higher, smaller row.
  return pixelOf(FAddY - ModelY, FMultY, FOriginY);
}

TPoint TPageProjection::GetPagePoint(double ModelX, double ModelY) const {
  // One zero factor makes the whole point (0, 0), even if the other axis could be converted.
  if (FMultX == 0 || FMultY == 0) return {0, 0};
  return {GetPageX(ModelX), GetPageY(ModelY)};
}

void TPageProjection::GetPagePoints(const TDoubleCoord* model, TPoint* page, size_t count) const {
  size_t i = 0;
#if defined(__SSE2__)
  // Both coordinates of a point at once, with the same operations and so the
  // same pixels, while the quotients lie within the 32-bit range and no
  // pixel origin shifts them; a point outside takes the way below.
  if (FMultX != 0 && FMultY != 0 && FOriginX == 0 && FOriginY == 0) {
    // _mm_set_pd takes the high half first, so X sits in the low half and Y in the high half, the
    // same order as in the points loaded and stored.
    const __m128d add = _mm_set_pd(FAddY, FAddX), mult = _mm_set_pd(FMultY, FMultX);
    const __m128d low = _mm_set1_pd(-2147483648.0), high = _mm_set1_pd(2147483647.0);
    const __m128d shift = _mm_set1_pd(6755399441055744.0);
    for (; i < count; ++i) {
      // Loads X and Y together, so the two doubles have to lie next to each other in TDoubleCoord.
      // The two moves that follow build (X, FAddY) and (FAddX, Y), which lets a single subtraction
      // give both distances.
      const __m128d point = _mm_loadu_pd(&model[i].X);
      // (X - AddX, AddY - Y)
      const __m128d distance = _mm_sub_pd(_mm_move_sd(add, point), _mm_move_sd(point, add));
      const __m128d quotient = _mm_div_pd(distance, mult);
      const __m128d inside = _mm_and_pd(_mm_cmpgt_pd(quotient, low), _mm_cmplt_pd(quotient, high));
      // The mask is 3 only when both quotients are in range; NaN compares false and leaves as
      // well. The break does not advance i, so the plain loop below takes this point and all that
      // follow it.
      if (_mm_movemask_pd(inside) != 3) break;
      const __m128d rounded = _mm_sub_pd(_mm_add_pd(quotient, shift), shift);
      // The values are whole already, so the truncating conversion is exact. The low 8 bytes hold
      // both 32-bit results, which fill one TPoint.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&page[i]), _mm_cvttpd_epi32(rounded));
    }
  }
#endif
  // Carries on at the point where the vector loop stopped, or does the whole array when that loop
  // did not run.
  for (; i < count; ++i)
    page[i] = {pixelOf(model[i].X - FAddX, FMultX, FOriginX),
               pixelOf(FAddY - model[i].Y, FMultY, FOriginY)};
}

TRect TPageProjection::GetPageRect(double MinX, double MinY, double MaxX, double MaxY) const {
  // The top left of the page comes from MinX and MaxY, as Y is flipped. With FAddY 1100 and 2
  // units a pixel, MaxY 900 gives row 100 and MinY 300 gives row 400.
  TPoint a = GetPagePoint(MinX, MaxY), b = GetPagePoint(MaxX, MinY);
  return {a.X, a.Y, b.X, b.Y};
}

TDoubleRect TPageProjection::GetModelRect(int32_t Left, int32_t Top, int32_t Right,
                                          int32_t Bottom) const {
  return {GetModelX(Left), GetModelY(Bottom), GetModelX(Right), GetModelY(Top)};
}

// A length needs only the factor, without centre or pixel origin: 50 units at 2 a pixel are 25
// pixels. The vertical factor serves for lengths without a direction.
int32_t TPageProjection::GetPageLength(double ModelLength) const {
  return pageQuotient(ModelLength, FMultY);
}
int32_t TPageProjection::GetPageLengthHoriz1(double ModelLength) const {
  return pageQuotient(ModelLength, FMultX);
}
int32_t TPageProjection::GetPageLengthVert1(double ModelLength) const {
  return pageQuotient(ModelLength, FMultY);
}

void TPageProjection::Load(TValueReader& reader, TEntity* index) {
  TProjection::Load(reader, index);
  // The page reference follows the 64 bytes of the base class, in the order Save writes them.
  auto* page = As<T_Page>(LoadElement(reader, index));
  // A page that was never set up (zero resolution) keeps the stored factors:
  // the file still loads.
  try {
    ChangeProjection(FCenterPoint, FScale, page);
  } catch (const ENelpa&) {
    FPage = page;
  }
}

void TPageProjection::Save(TValueWriter& writer) {
  TProjection::Save(writer);
  SaveElement(FPage.Get(), writer);
}

void RegisterPageClasses() {
  static bool done = false;
  // Repeated calls return here, so the classes are registered once even when several callers ask
  // for it.
  if (done) return;
  done = true;
  RegisterElementClass(&T_Page::StaticClass());
  RegisterElementClass(&TProjection::StaticClass());
  RegisterElementClass(&TPageProjection::StaticClass());
}

} // namespace kuv
