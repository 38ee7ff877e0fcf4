// Area symbols: hatches, hatch layers, symbols, the library of one drawing pass and the reader of
// the area-symbol file.
#include "symbology/area_symbols.h"

#include "drawing/device.h"
#include "drawing/page.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// Bound for a converted length in either direction, so the cast to int32_t stays in range; even
// three such lengths added together stay below INT32_MAX.
constexpr double kMaxPixels = 536870911;

// A pixel length widened to its run along a pixel row on a diagonal layer.
int32_t diagonalRun(int32_t pixels) {
  // A zero length still gets a run of one pixel, so a hatch without a gap does not yield a zero
  // run on a diagonal layer.
  if (pixels == 0) return 1;
  const double p = pixels;
  // The run is the length times the square root of two: 10 pixels give 14.14, rounded to 14. It is
  // worked out in double because squaring a large length would overflow int32_t.
  const double run = std::nearbyint(std::sqrt(2 * p * p));
  return static_cast<int32_t>(std::min(run, 2147483647.0));
}

int32_t clampAdd(int32_t value, int32_t add) {
  // The sum is formed in 64 bits and then limited, so an overflow sticks at the int32_t bound
  // instead of wrapping round.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + add, INT32_MIN, INT32_MAX));
}

// The projection of the device, nil without one.
TPageProjection* projectionOf(const TElementRef<TDevice>& device) {
  TDevice* d = device.Get();
  return d ? d->GetProjection() : nullptr;
}

} // namespace

// --- hatches, layers and symbols ----------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSrafa, TElement, "PlosneZnacky") {
  using T = TSrafa;
  b.Integer<&T::GetTrueColor, &T::SetTrueColor>("TrueColor");
  b.Boolean<&T::GetByTrueColor, &T::SetByTrueColor>("ByTrueColor");
  b.Boolean<&T::GetUseExternalColor, &T::SetUseExternalColor>("UseExternalColor");
  // Color is kept in Barva, the code the reader takes from the BARVA line.
  b.Integer<&T::GetColor, &T::SetColor>("Color");
}

TVrstvaSraf::~TVrstvaSraf() {
  // Break the ring, then free it from the head on.
  TSrafa* hatch = Srafy;
  if (!hatch) return;
  TSrafa* next = hatch->Dalsi;
  // The link is read before its hatch is freed, here and in the loop below.
  hatch->Dalsi = nullptr;
  delete hatch;
  // The last hatch still points at the freed head. That address is only compared with Srafy, not
  // followed; in a ring of one hatch, next equals Srafy and the loop does not run.
  while (next && next != Srafy) {
    hatch = next;
    next = hatch->Dalsi;
    delete hatch;
  }
}

KUV_IMPLEMENT_CLASS(TPlosnaZnacka, TOwnerElement, "PlosneZnacky") {
  using T = TPlosnaZnacka;
  b.Integer<&T::GetTrueColor, &T::SetTrueColor>("TrueColor");
  b.Boolean<&T::GetByTrueColor, &T::SetByTrueColor>("ByTrueColor");
  b.Boolean<&T::GetFillBackground, &T::SetFillBackground>("FillBackground");
  b.Integer<&T::GetExternalColor, &T::SetExternalColor>("ExternalColor");
  // Color is the background code held in Podklad, not the colour of a hatch.
  b.Integer<&T::GetColor, &T::SetColor>("Color");
}

TPlosnaZnacka::~TPlosnaZnacka() {
  while (Znacky) {
    TVrstvaSraf* next = Znacky->Dalsi;
    delete Znacky;
    Znacky = next;
  }
}

void TPlosnaZnacka::PridejZnacku(TVrstvaSraf* AZnacka) {
  if (!AZnacka) return;
  // Each layer goes in front, so the list holds the layers in the reverse of their order in the
  // file.
  AZnacka->Dalsi = Znacky;
  Znacky = AZnacka;
}

// --- the reader --------------------------------------------------------------------------------

TCteniPlosnychZnacek::TCteniPlosnychZnacek(const std::string& JmSouboru, bool& OKej,
                                           TDevice* ADevice)
    : TCteniParametru(JmSouboru, OKej), Device(ADevice) {
  // A file that could not be opened counts as finished, so the reading loops end at once without
  // asking for a line.
  FKonec = !OKej;
}

bool TCteniPlosnychZnacek::dalsiRadek() {
  if (FKonec) return false;
  bool posledni = false;
  // DejRadek reports the last line together with its content. That line is still handed on with
  // true, and the next call returns false.
  DejRadek(FParametr, FInfo, posledni, FNazev, FHodnota);
  FKonec = posledni;
  return true;
}

double TCteniPlosnychZnacek::GetVirtualScale() const {
  TPageProjection* projection = projectionOf(Device);
  return projection ? projection->GetVirtualScale() : 0;
}

namespace {

// Millimetres become model units through the scale, then pixels through the model size of a pixel:
// 2 mm at scale 1000 are 2 units, and at a mult of 0.5 they give 4 pixels.
int32_t millimetresToPixels(double mm, double virtualScale, double mult) {
  if (mult == 0) return 0;
  const double model = mm / 1000 * virtualScale;
  double pixels = std::nearbyint(std::clamp(model / mult, -kMaxPixels, kMaxPixels));
  // The clamp lets a NaN through, and casting one to an integer is undefined.
  if (std::isnan(pixels)) pixels = 0;
  // A positive length that rounds to nothing is kept at one pixel, so a thin stripe does not
  // vanish.
  if (model > 0 && pixels == 0) pixels = 1;
  return static_cast<int32_t>(pixels);
}

} // namespace

int32_t TCteniPlosnychZnacek::MilimetryNaObrHoriz(double mm) const {
  TPageProjection* projection = projectionOf(Device);
  return projection ? millimetresToPixels(mm, projection->GetVirtualScale(), projection->GetMultX())
                    : 0;
}

int32_t TCteniPlosnychZnacek::MilimetryNaObrVert(double mm) const {
  TPageProjection* projection = projectionOf(Device);
  return projection ? millimetresToPixels(mm, projection->GetVirtualScale(), projection->GetMultY())
                    : 0;
}

TSrafa* TCteniPlosnychZnacek::CtiSrafu(uint8_t aUhel) {
  auto* S = new TSrafa;
  const bool horizontal = aUhel == 0;
  // Stripes of a horizontal layer are stacked vertically, so their width and gap use the vertical
  // pixel size. The other directions, diagonals included, measure across with the horizontal one.
  auto across = [&](double mm) {
    return horizontal ? MilimetryNaObrVert(mm) : MilimetryNaObrHoriz(mm);
  };
  auto along = [&](double mm) {
    return horizontal ? MilimetryNaObrHoriz(mm) : MilimetryNaObrVert(mm);
  };
  while (dalsiRadek()) {
    if (FInfo && FHodnota == "END") break;
    if (!FParametr) continue;
    if (FNazev == "SIRKA") {
      S->Sirka = across(DejRealParametr());
    } else if (FNazev == "VZDALENOST") {
      S->Vzdalenost = across(DejRealParametr());
    } else if (FNazev == "D1") {
      S->vzVzd1 = along(DejRealParametr());
    } else if (FNazev == "DELKAVZORU") {
      S->VzDelka = along(DejRealParametr());
    } else if (FNazev == "D2") {
      S->vzVzd2 = along(DejRealParametr());
    } else if (FNazev == "DX") {
      S->dx = MilimetryNaObrHoriz(DejRealParametr());
    } else if (FNazev == "X") {
      S->x = DejIntParametr();
    } else if (FNazev == "BARVA") {
      S->Barva = DejIntParametr();
      // Stays true only while the hatch colours match the background. The comparison uses the
      // PODKLAD value read so far, so that line has to come before the layers of its block.
      if (BackgroundOnly && S->Barva != Background) BackgroundOnly = false;
      // Cleared separately because -1 also equals the Background value of a symbol without a
      // background, so the test above would miss it.
      if (S->Barva == -1) {
        S->FUseExternalColor = true;
        BackgroundOnly = false;
      }
    }
  }
  // A hatch less than a pixel wide is dropped, and the caller leaves it out of the ring.
  if (S->Sirka < 1) {
    delete S;
    return nullptr;
  }
  S->Vzor = S->VzDelka > 0;
  // A dash without a gap on either side is a solid stripe.
  if (S->Vzor && (S->VzDelka < 1 || (S->vzVzd1 == 0 && S->vzVzd2 == 0))) S->Vzor = false;
  // Gap, dash and gap make up the period: 2, 5 and 3 pixels give 10.
  S->DelkaVzoru = clampAdd(clampAdd(S->vzVzd1, S->VzDelka), S->vzVzd2);
  return S;
}

TVrstvaSraf* TCteniPlosnychZnacek::CtiVrstvu() {
  auto* V = new TVrstvaSraf;
  TSrafa* first = nullptr;
  while (dalsiRadek()) {
    if (FInfo && FHodnota == "END") break;
    if (FParametr && FNazev == "UHEL") {
      // Counts steps of 45 degrees and folds them into 0 to 3: 135 gives 3, 180 gives 4 and so 0.
      // UHEL must come before the hatches, whose lengths are converted for the direction known by
      // then.
      const double steps = std::fabs(std::nearbyint(DejRealParametr() / 45));
      V->Uhel = std::isfinite(steps) ? static_cast<uint8_t>(std::fmod(steps, 4)) : 0;
    } else if (FInfo && FHodnota == "SRAFA") {
      TSrafa* S = CtiSrafu(V->Uhel);
      if (!S) continue;
      if (!first) first = S;
      // The first hatch points at itself. Each later one goes in front of the head, and the first
      // read is relinked to it to close the ring: A, B, C read in turn give C, B, A and back to C.
      S->Dalsi = V->Srafy ? V->Srafy : S;
      V->Srafy = S;
      first->Dalsi = S;
      if (V->Uhel == 1 || V->Uhel == 3) {
        // One pixel moves from the stripe to the gap, leaving their sum unchanged: width and gap
        // of 10 become runs of 14, then 13 and 15.
        S->Sirka = clampAdd(diagonalRun(S->Sirka), -1);
        S->Vzdalenost = clampAdd(diagonalRun(S->Vzdalenost), 1);
      }
      ++V->PocetSraf;
    }
  }
  if (!V->Srafy) {
    delete V;
    return nullptr;
  }
  return V;
}

// Takes Z over: it is either returned or freed here. Nested layers and hatches consume their own
// END lines, so the END seen here closes the symbol.
TPlosnaZnacka* TCteniPlosnychZnacek::ctiBlok(TPlosnaZnacka* Z) {
  while (dalsiRadek()) {
    if (FInfo) {
      if (FHodnota == "END") break;
      if (FHodnota == "VRSTVASRAF") Z->PridejZnacku(CtiVrstvu());
      continue;
    }
    if (!FParametr) continue;
    if (FNazev == "KOD") {
      Z->Kod = DejIntParametr();
    } else if (FNazev == "NAZEV") {
      Z->Nazev = FHodnota;
    } else if (FNazev == "NAHRADNIZNACKA") {
      Z->NahradniZnacka = DejIntParametr();
    } else if (FNazev == "ZAKLADNIZNACKA") {
      Z->ZakladniZnacka = DejIntParametr();
    } else if (FNazev == "PODKLAD") {
      Z->Podklad = DejIntParametr();
      Background = Z->Podklad;
    }
  }
  // A symbol is kept only with a code that is not negative and either a base symbol or at least
  // one layer.
  if (Z->Kod < 0 || (Z->ZakladniZnacka < 1 && !Z->Znacky)) {
    delete Z;
    return nullptr;
  }
  if (BackgroundOnly) Z->Status = kPouzePodklad;
  // The library compares this scale to tell whether the pixel sizes still fit.
  Z->FVirtualScale = GetVirtualScale();
  return Z;
}

TPlosnaZnacka* TCteniPlosnychZnacek::CtiPlosnouZnacku(int32_t Kod) {
  BackgroundOnly = true;
  Background = -1;
  auto* Z = new TPlosnaZnacka;
  if (Kod > 999) {
    bool found = false, afterSection = false;
    while (!found && dalsiRadek()) {
      // Tested before afterSection is updated, so it refers to the line before: a KOD line further
      // down the block does not match.
      found = afterSection && FParametr && FNazev == "KOD" && DejIntParametr() == Kod;
      afterSection = FInfo && FHodnota == "PLOSNAZNACKA";
    }
    if (!found) {
      delete Z;
      return nullptr;
    }
    // The search has already consumed the KOD line, so ctiBlok will not see it.
    Z->Kod = Kod;
  }
  return ctiBlok(Z);
}

void TCteniPlosnychZnacek::CtiVsechnyZnacky(TEntity* E) {
  while (dalsiRadek()) {
    if (!FInfo || FHodnota != "PLOSNAZNACKA") continue;
    // Both values are reset for each symbol, or the colours of the one before would decide its
    // status.
    BackgroundOnly = true;
    Background = -1;
    if (TPlosnaZnacka* Z = ctiBlok(new TPlosnaZnacka)) E->AddElement(Z);
  }
}

void TCteniPlosnychZnacek::VratListKodu(std::vector<std::string>& aList) {
  aList.clear();
  while (dalsiRadek())
    if (FParametr && FNazev == "KOD") aList.push_back(std::to_string(DejIntParametr()));
}

// --- the library -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPlosneZnacky, TNameEntity, "PlosneZnacky") {}

TPlosneZnacky::~TPlosneZnacky() = default;

TPlosneZnacky* TPlosneZnacky::CreateAll(const std::string& ASoubor) {
  auto* library = new TPlosneZnacky;
  library->SetName(ASoubor);
  return library;
}

double TPlosneZnacky::currentScale() const {
  TPageProjection* projection = projectionOf(Device);
  return projection ? projection->GetVirtualScale() : 0;
}

TPlosnaZnacka* TPlosneZnacky::VratZnackuDleKodu(int32_t AKod) {
  const double scale = currentScale();
  const auto key = std::make_pair(AKod, scale);
  // The reference stays valid while symbols are added below, because a map does not move its
  // entries.
  TAsked& asked = FAsked[key];
  if (TPlosnaZnacka* Z = asked.Znacka.Get()) return Z;
  if (asked.Missing) return nullptr;
  TPlosnaZnacka* Z = nullptr;
  // Symbols already in the library, such as those from PridejVsechnyZnacky, are used before the
  // file is read again, but only at the same scale.
  for (int i = 0; i < Count() && !Z; ++i) {
    auto* child = As<TPlosnaZnacka>(Get(i));
    if (child && child->Kod == AKod && child->FVirtualScale == scale) Z = child;
  }
  if (!Z) Z = PridejZnackuDleKodu(AKod);
  asked.Znacka = Z;
  // Also set when the file could not be opened, so the code is not tried again at this scale until
  // freeSymbols clears the record.
  asked.Missing = !Z;
  return Z;
}

TPlosnaZnacka* TPlosneZnacky::PridejZnackuDleKodu(int32_t AKod) {
  bool ok = false;
  TCteniPlosnychZnacek reader(GetName(), ok, Device.Get());
  if (!ok) return nullptr;
  TPlosnaZnacka* Z = reader.CtiPlosnouZnacku(AKod);
  if (Z) AddElement(Z);
  return Z;
}

void TPlosneZnacky::PridejVsechnyZnacky() {
  bool ok = false;
  TCteniPlosnychZnacek reader(GetName(), ok, Device.Get());
  if (ok) reader.CtiVsechnyZnacky(this);
}

void TPlosneZnacky::VratListKodu(std::vector<std::string>& aList) {
  bool ok = false;
  TCteniPlosnychZnacek reader(GetName(), ok, Device.Get());
  if (ok) reader.VratListKodu(aList);
}

void TPlosneZnacky::freeSymbols() {
  // Cleared along with the symbols, so no record refers to a freed one and missing codes are
  // looked up afresh.
  FAsked.clear();
  FreeAll();
}

void TPlosneZnacky::NastavNabidku() {
  // Only a real change of mode frees the symbols; a repeated call leaves those already handed out
  // alone.
  if (Nabidka) return;
  freeSymbols();
  Nabidka = true;
}

void TPlosneZnacky::ZrusNabidku() {
  if (!Nabidka) return;
  freeSymbols();
  Nabidka = false;
}

} // namespace kuv
