// Drawing line symbols along a polyline: turning and cutting elements, the pattern carried from
// segment to segment, three-part chains and the simplified base line.
#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "symbology/color_palette.h"
#include "symbology/line_symbols.h"
#include "symbology/offset_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kuv {

namespace {

// Draws line symbols along a polyline. For each chain of a symbol the simplification flags are
// set, the guiding line is found, shifted sideways when the chain has an offset, and the elements
// are laid along it segment by segment. Whole patterns are drawn in bulk; what is left at a vertex
// is cut and carried into the next segment together with the length it still owes. Elements must
// be turned by OtocDefinici before they are drawn, since drawing reads the turned coordinates.
// Three-part chains are relinked while they are drawn, so drawing changes the symbol itself for a
// time.
constexpr double kPi = std::numbers::pi;

TDoubleCoord plus(TDoubleCoord a, TDoubleCoord b) { return {a.X + b.X, a.Y + b.Y}; }

// Frees a piece cut off while drawing when it goes out of scope.
struct TKus {
  TLinZnacka* Z = nullptr;
  TKus() = default;
  explicit TKus(TLinZnacka* z) : Z(z) {}
  TKus(const TKus&) = delete;
  TKus& operator=(const TKus&) = delete;
  ~TKus() { delete Z; }
  // The held piece is freed first, so z must not be that same piece.
  void Reset(TLinZnacka* z = nullptr) {
    delete Z;
    Z = z;
  }
  TLinZnacka* Release() {
    TLinZnacka* z = Z;
    Z = nullptr;
    return z;
  }
};

int32_t pagePixels(TDevice* D, double modelLength) {
  TPageProjection* projection = D ? D->GetProjection() : nullptr;
  return projection ? projection->GetPageLengthHoriz1(modelLength) : 0;
}

double symbolScale(TDevice* D) {
  TPageProjection* projection = D ? D->GetProjection() : nullptr;
  return projection ? projection->GetVirtualScale() : 5000;
}

// The model rectangle the device shows: its clip model view, turned back
// when the projection turns. False for a device without a page.
bool deviceWindow(TDevice* D, TDoubleRect& okno) {
  TPageProjection* projection = D ? D->GetProjection() : nullptr;
  if (!projection || !D->GetPage()) return false;
  const TDoubleRect r = projection->GetCLipModelView();
  if (projection->GetAngle() == 0) {
    okno = r;
    return true;
  }
  // The box starts inside out, so the first corner sets all four sides. A square 10 wide turned by
  // 45 degrees gets a box about 14.1 wide, so the box may hold more than the device shows.
  okno = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (TDoubleCoord c : {TDoubleCoord{r.MinX, r.MinY}, TDoubleCoord{r.MaxX, r.MinY},
                         TDoubleCoord{r.MinX, r.MaxY}, TDoubleCoord{r.MaxX, r.MaxY}}) {
    D->TransformOut(c.X, c.Y);
    okno.MinX = std::min(okno.MinX, c.X);
    okno.MinY = std::min(okno.MinY, c.Y);
    okno.MaxX = std::max(okno.MaxX, c.X);
    okno.MaxY = std::max(okno.MaxY, c.Y);
  }
  return true;
}

// The pixels along the edges of the device's page.
double pixelsAround(TDevice* D) {
  T_Page* page = D ? D->GetPage() : nullptr;
  if (!page) return 0;
  const TRect& r = page->GetRect();
  return 2 * (std::fabs(static_cast<double>(r.Right) - r.Left) +
              std::fabs(static_cast<double>(r.Bottom) - r.Top));
}

void setPen(TDevice* D, TColor color, int32_t width) {
  TPen pen = D->GetPen() ? *D->GetPen() : TPen{};
  pen.Color = color;
  pen.Width = std::max(width, 1);
  D->SetPen(pen);
}

// A new piece of the element's class with its pen width, angle, status and
// simplification flag.
TLinZnacka* newPiece(const TLinZnacka& e, double velikost, double vzdalenost, TLinZnacka* dalsi) {
  TLinZnacka* piece = As<const TPetrklicZn>(&e) ? new TPetrklicZn : new TLinZnacka;
  if (auto* glyph = As<TPetrklicZn>(piece)) {
    glyph->Kod = static_cast<const TPetrklicZn&>(e).Kod;
    glyph->FSoubor = static_cast<const TPetrklicZn&>(e).FSoubor;
  }
  piece->FTrueColor = e.FTrueColor;
  piece->FByTrueColor = e.FByTrueColor;
  piece->Barva = e.Barva;
  piece->Sila = e.Sila;
  piece->Uhel = e.Uhel;
  piece->Status = e.Status;
  piece->Generalizovat = e.Generalizovat;
  piece->NastavVelikostVm(velikost);
  piece->NastavVzdalenost(vzdalenost);
  piece->Mezera = {vzdalenost, 0};
  // The link goes to the element's own successors and not to copies, so a carried piece leads on
  // through the rest of the chain.
  piece->Dalsi = dalsi;
  return piece;
}

// Appends a point to a definition list kept with its tail.
void append(TBodZnacky**& tail, double x, double y, bool spoj) {
  auto* b = new TBodZnacky;
  b->Sour = {x, y};
  b->Spoj = spoj;
  *tail = b;
  tail = &b->Dalsi;
}

} // namespace

// --- elements -----------------------------------------------------------------------------

void TLinZnacka::OtocDefinici(double Smer) {
  // The turn reads Sour and writes OtSour, so turning again for the next segment needs no undoing
  // and adds up no error.
  const double c = std::cos(Smer), s = std::sin(Smer);
  for (TBodZnacky* b = Definice; b; b = b->Dalsi)
    b->OtSour = {b->Sour.X * c - b->Sour.Y * s, b->Sour.X * s + b->Sour.Y * c};
  const double phi = JeStatus(lzLomBod1) ? Smer + kPi : Smer;
  Mezera = {Vzdalenost * std::cos(phi), Vzdalenost * std::sin(phi)};
}

void TLinZnacka::Zobraz(TDevice* D, TDoubleCoord Start, TDoubleCoord& Konec) {
  // Start comes by value, so callers may pass one variable as both start and end. An element with
  // nothing to draw ends where it starts.
  Konec = Start;
  if (Invisible || !Definice) return;
  const TDoubleCoord end = plus(Start, Definice->OtSour);
  D->MoveTo(Start.X, Start.Y);
  D->LineTo(end.X, end.Y);
  Konec = end;
  if (Uhel > 0 && Definice->Dalsi) Konec = plus(Start, Definice->Dalsi->OtSour);
}

void TLinZnacka::PrekrojZnacku(double Kde, TLinZnacka*& Levy, TLinZnacka*& Pravy, int32_t Operace,
                               const TRidiciLinie&) {
  Levy = Pravy = nullptr;
  // A cut in the gap leaves a zero-length element with the rest of the gap, and Levy stays nil.
  // Otherwise the right half keeps the whole gap: length 10 and gap 4 cut at 3 give lengths 3 and
  // 7 with gaps 0 and 4. The caller owns the pieces.
  if (Operace & 2) {
    Pravy = newPiece(*this, 0, Vzdalenost - Kde, Dalsi);
    return;
  }
  Levy = newPiece(*this, Kde, 0, nullptr);
  Levy->VyrobDefinici();
  Pravy = newPiece(*this, Velikost - Kde, Vzdalenost, Dalsi);
  Pravy->VyrobDefinici();
}

void TPetrklicZn::Zobraz(TDevice* D, TDoubleCoord Start, TDoubleCoord& Konec) {
  Konec = Start;
  if (!Definice) return;
  D->MoveTo(Start.X, Start.Y);
  TBodZnacky* b = Definice;
  // The loop stops at the last point, which becomes the end of the glyph even when no stroke leads
  // to it. A simplified glyph is one straight line to that point.
  for (; b->Dalsi; b = b->Dalsi) {
    if (Generalizovat) continue;
    const TDoubleCoord p = plus(Start, b->OtSour);
    if (b->Spoj)
      D->LineTo(p.X, p.Y);
    else
      D->MoveTo(p.X, p.Y);
  }
  Konec = plus(Start, b->OtSour);
  if (b->Spoj || Generalizovat) D->LineTo(Konec.X, Konec.Y);
}

void TPetrklicZn::PrekrojZnacku(double Kde, TLinZnacka*& Levy, TLinZnacka*& Pravy, int32_t Operace,
                                const TRidiciLinie& Linie) {
  if (Operace & 2) {
    Levy = newPiece(*this, 0, Kde, nullptr);
    Pravy = newPiece(*this, 0, Vzdalenost - Kde, Dalsi);
    return;
  }
  Levy = newPiece(*this, Kde, 0, nullptr);
  Pravy = newPiece(*this, Velikost - Kde, Vzdalenost, Dalsi);
  // Split the outline at x = Kde; a drawn stroke across it is cut there.
  TBodZnacky** levyTail = &Levy->Definice;
  TBodZnacky** pravyTail = &Pravy->Definice;
  const TBodZnacky* prev = nullptr;
  bool prevLeft = false;
  for (const TBodZnacky* b = Definice; b; b = b->Dalsi) {
    const bool left = b->Sour.X < Kde;
    // A stroke with its ends on different sides gets a point on the cut in both halves; its x
    // values differ, so the division is defined. From (0, 0) to (10, 4) cut at 5, y is 2: the left
    // half ends at (5, 2) and the right one starts at (0, 2).
    if (prev && b->Spoj && left != prevLeft) {
      const double y = prev->Sour.Y + (Kde - prev->Sour.X) * (b->Sour.Y - prev->Sour.Y) /
                                          (b->Sour.X - prev->Sour.X);
      append(levyTail, Kde, y, prevLeft);
      append(pravyTail, 0, y, !prevLeft);
    }
    if (left)
      append(levyTail, b->Sour.X, b->Sour.Y, b->Spoj);
    else
      append(pravyTail, b->Sour.X - Kde, b->Sour.Y, b->Spoj);
    prev = b;
    prevLeft = left;
  }
  // Bevel: the halves lean along the bisector of the vertex at the cut.
  if (!JeStatus(lzKosyRez) || !Linie.Body || Linie.Index + 2 >= Linie.Body->size()) return;
  const std::vector<TDoubleCoord>& v = *Linie.Body;
  const TDoubleCoord a = v[Linie.Index], b = v[Linie.Index + 1], c = v[Linie.Index + 2];
  double alpha = VertexAngle(a, b, c);
  if (alpha != 0 && IsRightOfLine(a, b, c)) alpha = 2 * kPi - alpha;
  // A straight run (alpha = pi) gives phi 0 and no lean, and alpha 0 is mapped to pi, whose
  // tangent is 0 too. A right angle gives phi = -pi / 4 and t = -1.
  const double phi = alpha == 0 ? kPi : (alpha - kPi) / 2;
  const double t = std::sin(phi) / std::cos(phi);
  const double levaDelka = std::fabs(Levy->Velikost), pravaDelka = std::fabs(Pravy->Velikost);
  // The shift grows towards the cut: with t = -1 and length 10, the point (10, 2) moves to x = 8.
  // In the right half it fades away from the cut, so (0, 2) moves to x = 2. Points on the axis
  // stay put, and a half of length 0 is skipped to avoid dividing by it.
  if (levaDelka > 0)
    for (TBodZnacky* p = Levy->Definice; p; p = p->Dalsi)
      p->Sour.X += p->Sour.Y * t / levaDelka * std::fabs(p->Sour.X);
  if (pravaDelka > 0)
    for (TBodZnacky* p = Pravy->Definice; p; p = p->Dalsi)
      p->Sour.X -= p->Sour.Y * t / pravaDelka * (pravaDelka - std::fabs(p->Sour.X));
}

// --- chains -------------------------------------------------------------------------------

void TRetezovaZnacka::OtocDefinici(double Smer) {
  for (TLinZnacka* e = Znacky; e; e = e->Dalsi) e->OtocDefinici(Smer);
}

double TRetezovaZnacka::VratDelkuCeleZnacky() const {
  double delka = 0;
  for (const TLinZnacka* e = Znacky; e; e = e->Dalsi) delka += e->Velikost + e->Vzdalenost;
  return delka;
}

// Pouzito counts from the start of the element when Operace has 1 set, else from the start of its
// gap; with 4 set it is ignored. For length 10, gap 4 and 8 more behind, 3 used of the element
// leave 14 - 3 + 8 = 19, and 1 used of the gap leaves 4 - 1 + 8 = 11.
double TRetezovaZnacka::VratDelkuZbytkuZnacky(const TLinZnacka* Znacka, int32_t Operace,
                                              double Pouzito) const {
  double delka;
  if (Operace & 1)
    delka = Znacka->Vzdalenost + Znacka->Velikost - ((Operace & 4) ? 0 : Pouzito);
  else
    delka = Znacka->Vzdalenost - ((Operace & 4) ? 0 : Pouzito);
  for (const TLinZnacka* e = Znacka->Dalsi; e; e = e->Dalsi) delka += e->Velikost + e->Vzdalenost;
  return delka;
}

void TRetezovaZnacka::ZobrazZbytekZnacky(TDevice* D, TDoubleCoord Start, TLinZnacka* Znacka,
                                         TDoubleCoord& Konec) {
  TDoubleCoord p = Start;
  for (TLinZnacka* e = Znacka; e; e = e->Dalsi) {
    e->Zobraz(D, p, p);
    e->PreskocMezeru(p, p);
  }
  Konec = p;
}

void TRetezovaZnacka::ZobrazCelouZnacku(TDevice* D, TDoubleCoord Start, TDoubleCoord& Konec) {
  ZobrazZbytekZnacky(D, Start, Znacky, Konec);
}

void TRetezovaZnacka::kresliCeleZnacky(TDevice* D, double Pocet, double Delka,
                                       const TDoubleRect* Okno, TDoubleCoord& Bod) {
  // The first pattern is drawn whatever the window, because its real advance d is the step for
  // placing the others.
  const TDoubleCoord start = Bod;
  ZobrazCelouZnacku(D, start, Bod);
  if (Pocet < 2) return;
  const TDoubleCoord d = {Bod.X - start.X, Bod.Y - start.Y};
  const TDoubleCoord konec = {start.X + Pocet * d.X, start.Y + Pocet * d.Y};
  // Pattern j starts at start + j * d. Only the patterns that can reach the
  // window (grown by the reach of a pattern) are drawn: the clip window, or
  // without one what the device shows.
  TDoubleRect okno{};
  bool maOkno = true;
  if (Okno)
    okno = *Okno;
  else
    maOkno = deviceWindow(D, okno);
  double od = 1, po = Pocet - 1;
  if (maOkno) {
    double dosah = 0;
    for (const TLinZnacka* e = Znacky; e; e = e->Dalsi)
      for (const TBodZnacky* b = e->Definice; b; b = b->Dalsi)
        dosah = std::max(dosah, std::hypot(b->OtSour.X, b->OtSour.Y));
    const double m = Delka + dosah + OchrannaZona;
    // Narrows od to po to the patterns that start within the window on one axis, widened by m.
    // With s = 0, ds = 10, m = 5 and a window from 95 to 205, a is 9 and b is 21. Without advance
    // on this axis, patterns outside are dropped together by po = -1.
    auto slab = [&](double s, double ds, double lo, double hi) {
      if (ds == 0) {
        if (s < lo - m || s > hi + m) po = -1;
        return;
      }
      double a = (lo - m - s) / ds, b = (hi + m - s) / ds;
      if (a > b) std::swap(a, b);
      od = std::max(od, std::ceil(a));
      po = std::min(po, std::floor(b));
    };
    slab(start.X, d.X, okno.MinX, okno.MaxX);
    slab(start.Y, d.Y, okno.MinY, okno.MaxY);
  }
  // Patterns that advance less than a pixel, or more of them reaching the
  // window than the device has pixels along its edges, would be drawn one
  // over another countless times: they are one line.
  if (pagePixels(D, std::hypot(d.X, d.Y)) == 0 || (maOkno && po - od >= pixelsAround(D))) {
    D->MoveTo(Bod.X, Bod.Y);
    D->LineTo(konec.X, konec.Y);
    Bod = konec;
    return;
  }
  // Counted from 0, so that the count goes on where od itself is too large
  // for a step of 1.
  for (double t = 0; t <= po - od; ++t)
    ZobrazCelouZnacku(D, {start.X + (od + t) * d.X, start.Y + (od + t) * d.Y}, Bod);
  // Set even when the last patterns were not drawn, so the rest of the segment goes on from the
  // right place.
  Bod = konec;
}

void TRetezovaZnacka::ZobrazZakladniZnacku(TDevice* D, TColor Barva, TEntity* Linie) {
  const int32_t width = (ZakladniZnacka != 0 && ZakladniZnacka < 1000)
                            ? 1
                            : pagePixels(D, Sila / 1000 * symbolScale(D));
  setPen(D, Barva, width);
  D->Polyline(Linie);
}

void TRetezovaZnacka::NastavGeneralizace(TDevice* D) {
  Generalizovat = !ShowAll;
  for (TLinZnacka* e = Znacky; e; e = e->Dalsi) {
    e->Generalizovat = !ShowAll && pagePixels(D, e->Velikost) < 3;
    // The chain as a whole is simplified only if its elements are all under 3 pixels and its gaps
    // under 2; a single larger one settles it.
    if (Generalizovat) Generalizovat = e->Generalizovat && pagePixels(D, e->Vzdalenost) < 2;
  }
}

TEntity* TRetezovaZnacka::VratRidiciLinii(bool Vpravo, TPolyLineElement* Linie, bool& Mazat) {
  Mazat = false;
  // Without an offset the caller gets its own line back and must not free it; otherwise Mazat
  // tells it to free the new line.
  if (!(Vzdalenost > 0)) return Linie;
  auto* paralel = new TParalel;
  paralel->Setup(Vzdalenost, Vpravo, 0);
  paralel->SetInput(Linie);
  try {
    paralel->DoIt();
  } catch (...) {
    delete paralel;
    throw;
  }
  auto* ridici = As<TEntity>(paralel->GetOutput());
  delete paralel;
  Mazat = true;
  return ridici;
}

void TRetezovaZnacka::ZobrazPodelLinie(TDevice* D, TColor PuvodniBarva, TPolyLineElement* Linie,
                                       bool Orezat, const TDoubleRect& Okno) {
  bool mazat = false;
  TEntity* ridici = VratRidiciLinii(!Vlevo, Linie, mazat);
  struct TUklid {
    TEntity* E;
    bool Mazat;
    ~TUklid() {
      if (Mazat) delete E;
    }
  } uklid{ridici, mazat};
  const std::vector<TDoubleCoord> body = VrcholyEntity(ridici);
  if (body.size() < 2) return;

  TColor barva = PuvodniBarva;
  T_Page* page = D->GetPage();
  // A given colour equal to the page colour is kept. Otherwise the chain's own colour replaces it,
  // FByTrueColor going before Barva, and a Barva of -1 keeps the given one.
  if (!page || barva != page->GetColor()) {
    if (FByTrueColor)
      barva = FTrueColor;
    else if (Barva >= 0 || Barva < -1)
      barva = ColorCodeToColor(static_cast<int16_t>(Barva));
  }
  if (!Znacky || Generalizovat) {
    ZobrazZakladniZnacku(D, barva, ridici);
    return;
  }
  setPen(D, barva, pagePixels(D, Sila / 1000 * symbolScale(D)));

  if (!JeStatus(lzLamatMezeru)) {
    kresliPodelLinie(D, body, nullptr, nullptr, Orezat, Okno);
    return;
  }
  // Three parts: the start element, the repeated one and the end element.
  TLinZnacka* zacatek = Znacky;
  TLinZnacka* vzor = zacatek->Dalsi;
  if (!vzor) return;
  TLinZnacka* konec = vzor->Dalsi;
  // The middle element is cut out of the chain so that pattern lengths and repeats cover it alone.
  // The destructor puts the links back, also when drawing throws.
  struct TObnova {
    TRetezovaZnacka* R;
    TLinZnacka *Zacatek, *Vzor, *Konec;
    ~TObnova() {
      R->Znacky = Zacatek;
      Vzor->Dalsi = Konec;
    }
  } obnova{this, zacatek, vzor, konec};
  Znacky = vzor;
  vzor->Dalsi = nullptr;
  kresliPodelLinie(D, body, zacatek, konec, Orezat, Okno);
}

void TRetezovaZnacka::kresliPodelLinie(TDevice* D, const std::vector<TDoubleCoord>& Body,
                                       TLinZnacka* Zacatek, TLinZnacka* Konec, bool Orezat,
                                       const TDoubleRect& Okno) {
  const double vzorek = VratDelkuCeleZnacky();
  double carry = 0;
  TKus carried;
  bool zacatekNakreslen = false, viditelny = false;
  double theta = 0;
  TDoubleCoord cur, konec;
  const size_t n = Body.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const TDoubleCoord a = Body[i], b = Body[i + 1];
    // A segment outside the window is still measured and cut, just not drawn, so the pattern keeps
    // its phase where the line comes back into view.
    viditelny = !Orezat || SegmentBoxesOverlap(a.X, a.Y, b.X, b.Y, Okno.MinX, Okno.MinY, Okno.MaxX,
                                               Okno.MaxY, OchrannaZona);
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double delka = std::sqrt(dx * dx + dy * dy);
    if (dx == 0)
      theta = dy >= 0 ? kPi / 2 : 3 * kPi / 2;
    else
      theta = std::atan(dy / dx) + (dx < 0 ? kPi : 0);
    cur = a;
    if (viditelny) {
      if (Zacatek && !zacatekNakreslen) {
        Zacatek->OtocDefinici(theta);
        Zacatek->Zobraz(D, cur, konec);
        zacatekNakreslen = true;
      }
      OtocDefinici(theta);
    }
    // The walk starts at the carried piece while the segment is shorter
    // than what it still owes, else after the whole patterns.
    TKus kusStartu;
    TLinZnacka* e = nullptr;
    double r = 0;
    // The piece owes more than this segment holds, so the walk starts in the piece itself. It
    // moves to kusStartu because e still points to it when carried takes the next piece.
    if (carried.Z && delka < carry) {
      carried.Z->OtocDefinici(theta);
      kusStartu.Reset(carried.Release());
      e = kusStartu.Z;
      r = delka;
    } else {
      // The carried length comes off first, then the whole patterns. A segment of 50 with carry 5
      // and a pattern of 14 leaves 45, so k = 3 and r = 3.
      const double zbyva = std::max(delka - carry, 0.0);
      const double k = vzorek > 0 ? std::trunc(zbyva / vzorek) : 0;
      r = std::max(zbyva - k * vzorek, 0.0);
      if (carried.Z) {
        if (viditelny) {
          carried.Z->OtocDefinici(theta);
          ZobrazZbytekZnacky(D, cur, carried.Z, cur);
        }
        carried.Reset();
      }
      if (viditelny && k >= 1) kresliCeleZnacky(D, k, vzorek, Orezat ? &Okno : nullptr, cur);
      e = Znacky;
    }
    bool vMezere = false;
    for (; e; e = e->Dalsi) {
      // r is the length left on the segment, counted from the element's start and then from its
      // gap. With length 10 and gap 4, r = 3 stops in the element, while r = 12 passes it and
      // stops 2 into the gap.
      if (r < e->Velikost) break;
      if (viditelny) e->Zobraz(D, cur, cur);
      r -= e->Velikost;
      if (r < e->Vzdalenost) {
        vMezere = true;
        break;
      }
      if (viditelny) e->PreskocMezeru(cur, cur);
      r -= e->Vzdalenost;
    }
    if (!e) return; // the pattern ran out (rounding): nothing more of the chain

    const TRidiciLinie linie{&Body, i};
    int32_t operace;
    TLinZnacka *levy = nullptr, *pravy = nullptr;
    if (vMezere) {
      operace = lzRezVMezere;
      e->PrekrojZnacku(r, levy, pravy, operace, linie);
      delete levy;
      carried.Reset(pravy);
    } else if (e->JeStatus(lzLamatZnacku)) {
      operace = lzRezVeZnacce;
      e->PrekrojZnacku(r, levy, pravy, operace, linie);
      carried.Reset(pravy);
      TKus prvni(levy);
      // On the last segment no other half follows past the vertex, so the cut-off one is drawn
      // only when lzKreslitZbytek is set.
      if (prvni.Z && viditelny && (i + 2 < n || e->JeStatus(lzKreslitZbytek))) {
        prvni.Z->OtocDefinici(theta);
        prvni.Z->Zobraz(D, cur, konec);
      }
    } else if (e->JeStatus(lzKreslitPosledni)) {
      operace = lzRezVeZnacce;
      // The whole element is drawn straight on past the vertex, and an empty piece stands in for
      // the overrun. Length 10 reached at r = 3 with gap 4 gives 10 - 3 + 4 = 11, so the next
      // element keeps its distance.
      if (viditelny) e->Zobraz(D, cur, konec);
      auto* prazdny = new TLinZnacka;
      prazdny->Status = 0;
      prazdny->NastavVelikostVm(0);
      prazdny->NastavVzdalenost(e->Velikost - r + e->Vzdalenost);
      prazdny->Dalsi = e->Dalsi;
      carried.Reset(prazdny);
    } else {
      // The element does not fit and may not be cut, so nothing is drawn here and a copy is
      // carried to the next segment.
      operace = lzPresun;
      carried.Reset(e->Duplikat());
    }
    // The owed length is taken from e and not from the new piece, so e must still be alive here.
    carry = VratDelkuZbytkuZnacky(e, operace, r);
  }
  carried.Reset();
  if (Konec && viditelny) {
    Konec->OtocDefinici(theta);
    Konec->Zobraz(D, Body[n - 1], konec);
  }
}

// --- symbols ------------------------------------------------------------------------------

void TLiniovaZnacka::ZobrazLinii(TDevice* D, TColor Barva, TPolyLineElement* Linie, bool Orezat,
                                 const TDoubleRect& Okno) {
  if (!D || !Linie || Linie->GetCoordsCount() < 2) return;
  if (ShowAll) Orezat = false;
  for (TLinZnacka* z = Znacky; z; z = z->Dalsi) {
    auto* retez = static_cast<TRetezovaZnacka*>(z);
    retez->ShowAll = ShowAll;
    // ShowAll has to be set before this call, which reads it, and the flags made here must be
    // ready before the chain is drawn.
    retez->NastavGeneralizace(D);
    retez->ZobrazPodelLinie(D, Barva, Linie, Orezat, Okno);
  }
}

} // namespace kuv
