// The hatch fill of an area symbol: the background, then each hatch layer rasterised from an
// edge table scan line by scan line.
#include "drawing/device.h"
#include "drawing/page.h"
#include "platform/graphics/canvas.h"
#include "symbology/area_symbols.h"
#include "symbology/color_palette.h"
#include "symbology/edge_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kuv {

namespace {

// One hatch of the layer being filled.
struct TPas {
  // Stripe width and the gap after it, in device pixels; together they are this hatch's share of
  // the layer's period.
  int32_t Sirka = 0, Vzdalenost = 0;
  TColor Barva = 0;
  const TSrafa* Srafa = nullptr;
};

int32_t positiveMod(int64_t value, int32_t period) {
  // Works on the distance from zero: with a period of 10, both -3 and 3 give 3. The period must be
  // positive.
  return static_cast<int32_t>(std::llabs(value) % period);
}

} // namespace

// Paints the background, then each layer over it in list order. Lengths gives the number of
// vertices of each polygon. Stripes are placed from the reference point aRefX, aRefY, not from the
// outline.
void TPlosnaZnacka::VyplnPlochu(TDevice* Device, const int32_t* Coords, const int32_t* Lengths,
                                int32_t PolygonsCount, double aRefX, double aRefY) {
  if (!Device || !Coords || !Lengths || PolygonsCount <= 0) return;
  int32_t vertices = 0;
  for (int32_t i = 0; i < PolygonsCount; ++i) vertices += std::max(Lengths[i], 0);
  if (vertices == 0) return;

  // The background.
  bool background = true;
  TColor backgroundColor = 0;
  // -1 and -2 must be tested before the low word, which is nonzero for both and would otherwise be
  // taken for a colour code. A value with a zero low word paints colour code 0, and only if
  // FFillBackground is set.
  if (Podklad == -1)
    background = false;
  else if (Podklad == -2)
    backgroundColor = FExternalColor;
  else if ((Podklad & 0xFFFF) != 0)
    backgroundColor = FByTrueColor ? FTrueColor : ColorCodeToColor(static_cast<int16_t>(Podklad));
  else if (FFillBackground)
    backgroundColor = ColorCodeToColor(0);
  else
    background = false;
  if (background) {
    Device->SetBrush(TBrush{backgroundColor, bsSolid});
    TPen pen = Device->GetPen() ? *Device->GetPen() : TPen{};
    // A clear pen keeps the fill from drawing an outline.
    pen.Style = psClear;
    Device->SetPen(pen);
    if (TCanvas* canvas = Device->GetHandle()) {
      canvas->SetBrush(TBrush{backgroundColor, bsSolid});
      canvas->SetPenStyle(psClear);
      canvas->PolyPolygon(Coords, Lengths, PolygonsCount);
    }
  }
  if (JeStatus(kPouzePodklad)) return;

  TPageProjection* projection = Device->GetProjection();
  FRefX = projection ? projection->GetPageX(aRefX) : 0;
  FRefY = projection ? projection->GetPageY(aRefY) : 0;

  std::vector<TPas> pasy;
  auto setPen = [&](TColor color) {
    TPen pen = Device->GetPen() ? *Device->GetPen() : TPen{};
    pen.Color = color;
    pen.Style = psSolid;
    // One pixel wide, because a stripe's thickness comes from the number of scan lines or the
    // length of the run drawn on each.
    pen.Width = 1;
    Device->SetPen(pen);
  };
  for (AktualniVrstva = Znacky; AktualniVrstva; AktualniVrstva = AktualniVrstva->Dalsi) {
    const TVrstvaSraf& V = *AktualniVrstva;
    if (!V.Srafy) continue;
    // The band table of the layer.
    pasy.clear();
    int64_t period = 0;
    const TSrafa* S = V.Srafy;
    do {
      TColor color = S->FUseExternalColor ? FExternalColor
                     : S->FByTrueColor    ? S->FTrueColor
                                          : ColorCodeToColor(static_cast<int16_t>(S->Barva));
      pasy.push_back({S->Sirka, S->Vzdalenost, color, S});
      period += int64_t{S->Sirka} + S->Vzdalenost;
      // The hatch list may end in null or lead back to its first hatch; the loop stops at either.
      S = S->Dalsi;
    } while (S && S != V.Srafy);
    // A zero period would divide by zero below and leave the band search without an end.
    if (period <= 0 || period > INT32_MAX) continue;
    const auto P = static_cast<int32_t>(period);
    const size_t n = pasy.size();

    if (V.Uhel == 0 || V.Uhel == 2) {
      // Band scan: rows for horizontal stripes, columns for vertical ones.
      const bool sloupce = V.Uhel == 2;
      THranice H(Coords, Lengths, PolygonsCount, sloupce);
      if (H.Empty()) continue;
      // These refer to the members themselves, so the shifts made by moveOn stay in FRefX or FRefY
      // for later layers.
      int32_t& refScan = sloupce ? FRefX : FRefY;
      int32_t& refAlong = sloupce ? FRefY : FRefX;
      size_t i = 0;
      bool stripe = false;
      // Finds the band of the first line and how many of its lines remain. With a stripe of 3, a
      // gap of 7, the reference at 100 and the first line at 112, r is 10 - 2 = 8; taking off the
      // stripe leaves 5, inside the gap, so 2 gap lines remain. The next stripe then covers 110 to
      // 108.
      int64_t r = P - positiveMod(int64_t{H.Prvni()} - refScan, P);
      auto moveOn = [&] {
        i = (i + 1) % n;
        if (pasy[i].Srafa->dx > 0) refAlong -= pasy[i].Srafa->dx;
      };
      for (;;) {
        if (r < pasy[i].Sirka) {
          stripe = true;
          r = pasy[i].Sirka - r;
          break;
        }
        r -= pasy[i].Sirka;
        if (r < pasy[i].Vzdalenost) {
          r = pasy[i].Vzdalenost - r;
          break;
        }
        r -= pasy[i].Vzdalenost;
        moveOn();
      }
      if (r == 0) {
        stripe = true;
        r = pasy[i].Sirka;
      }
      setPen(pasy[i].Barva);
      auto draw = [&](int32_t line, int32_t from, int32_t to) {
        if (sloupce) {
          // Both ends belong to the span, so the line is taken one pixel past the last.
          Device->MoveToDevice(line, from);
          Device->LineToDevice(line, to + 1);
        } else {
          Device->MoveToDevice(from, line);
          Device->LineToDevice(to + 1, line);
        }
      };
      for (int32_t y = H.Prvni(); y >= H.Konec(); --y) {
        // Okno and Posun run on gap lines too, keeping the edge table in step with y.
        H.Okno(y);
        if (stripe) {
          const TSrafa& hatch = *pasy[i].Srafa;
          H.Useky([&](int32_t s, int32_t e) {
            if (!hatch.Vzor || hatch.DelkaVzoru <= 0) {
              draw(y, s, e);
              return;
            }
            const int32_t L = hatch.VzDelka, D1 = hatch.vzVzd1, D2 = hatch.vzVzd2;
            const int64_t t =
                hatch.DelkaVzoru - positiveMod(int64_t{s} - refAlong, hatch.DelkaVzoru);
            int64_t end;
            // Finds the end of the first dash that matters for this span. With DelkaVzoru 10, L 6,
            // D1 and D2 2 and refAlong 100, a span from 103 gives t = 7 and end 108, a dash
            // already begun at 102. From 101, t = 9 leads to the same dash; from 109, t = 1 leads
            // to the next, 112 to 118.
            if (t < D2)
              end = s + t + D1 + L;
            else if (t - D2 > L)
              end = s + (t - D2 - L) + L;
            else
              end = s + (t - D2);
            for (; end - L <= e; end += int64_t{D2} + D1 + L) {
              const int64_t start = end - L;
              // Leaves out every x-th dash, on rows only. With x = 3 and the numbers above, the
              // dashes at 102 and 132 are skipped, those at 112 and 122 drawn.
              if (!sloupce && hatch.x > 0 &&
                  (std::llabs(start - refAlong) / hatch.DelkaVzoru) % hatch.x == 0)
                continue;
              draw(y, static_cast<int32_t>(std::max<int64_t>(start, s)),
                   static_cast<int32_t>(std::min<int64_t>(end, e)));
            }
          });
        }
        H.Posun();
        if (--r <= 0) {
          // A hatch without a gap passes straight on to the next hatch's stripe. The pen changes
          // only there, as gap lines draw nothing.
          if (stripe && pasy[i].Vzdalenost > 0) {
            stripe = false;
            r = pasy[i].Vzdalenost;
          } else {
            moveOn();
            setPen(pasy[i].Barva);
            stripe = true;
            r = pasy[i].Sirka;
          }
        }
      }
    } else {
      // Diagonal scan along rows.
      THranice H(Coords, Lengths, PolygonsCount, false);
      if (H.Count() < 2) continue;
      const bool uhel45 = V.Uhel == 1;
      TColor penColor = pasy[0].Barva;
      setPen(penColor);
      for (int32_t y = H.Prvni(); y >= H.Konec(); --y) {
        H.Okno(y);
        H.Useky([&](int32_t s, int32_t e) {
          const int64_t dy = int64_t{y} - FRefY;
          // One row further changes c0 by one, so the stripes shift a pixel per row and run at 45
          // degrees; the sign of dy picks the direction.
          const int64_t c0 = int64_t{s} - FRefX + (uhel45 ? -dy : dy) + 15000;
          int64_t l = std::llabs(c0) % P;
          size_t k = 0;
          int64_t start = s, end = s;
          for (;;) {
            // Finds where the row starts within the period. With a stripe of 3 and a gap of 7, l =
            // 2 is inside the stripe, so end is s + 1; l = 5 is in the gap, so the next stripe
            // runs from s + 5 to s + 8.
            if (pasy[k].Sirka >= l) {
              end = s + (pasy[k].Sirka - l);
              break;
            }
            l -= pasy[k].Sirka;
            if (pasy[k].Vzdalenost >= l) {
              start = s + (pasy[k].Vzdalenost - l);
              k = (k + 1) % n;
              end = start + pasy[k].Sirka;
              break;
            }
            l -= pasy[k].Vzdalenost;
            k = (k + 1) % n;
          }
          while (start <= e) {
            const TSrafa& hatch = *pasy[k].Srafa;
            bool visible = true;
            if (hatch.Vzor && hatch.DelkaVzoru > 0) {
              // On diagonals the row alone decides whether a dash shows. With DelkaVzoru 10,
              // vzVzd1 2 and VzDelka 6, a dy of 3 gives t = 7 and is drawn; a dy of 1 gives 9 and
              // is not.
              const int64_t t = hatch.DelkaVzoru - positiveMod(dy, hatch.DelkaVzoru);
              visible = hatch.vzVzd1 <= t && t < int64_t{hatch.vzVzd1} + hatch.VzDelka;
            }
            if (visible) {
              // penColor lasts across spans and rows, so the pen is set only when the colour
              // really changes.
              if (pasy[k].Barva != penColor) {
                penColor = pasy[k].Barva;
                setPen(penColor);
              }
              Device->MoveToDevice(static_cast<int32_t>(start), y);
              Device->LineToDevice(static_cast<int32_t>(std::min<int64_t>(end, e)) + 1, y);
            }
            start = end + pasy[k].Vzdalenost;
            k = (k + 1) % n;
            end = start + pasy[k].Sirka;
          }
        });
        H.Posun();
      }
    }
  }
  AktualniVrstva = nullptr;
  AktualniSrafa = nullptr;
}

} // namespace kuv
