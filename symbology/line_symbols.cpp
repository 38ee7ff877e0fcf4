// Line symbols: the element, chain and symbol classes, the glyph loader, the reader of the
// line-symbol file and the library of one drawing pass.
#include "symbology/line_symbols.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "platform/utf8.h"
#include "symbology/glyph_outlines.h"

#include <cmath>
#include <numbers>

namespace kuv {

namespace {

// Read once by each TPaklicNaPetrklic constructor, so it must be set before a symbol is read.
// While it is nil the loader has no font and glyph elements get no definition.
TGlyphFontFactory glyphFontFactory = nullptr;

constexpr double kTwoPi = 2 * std::numbers::pi;

double normalisedRadians(double degrees) {
  // fmod keeps the sign of its argument, so -90 degrees first gives -pi/2 and the step below turns
  // it into 3/2 pi.
  double r = std::fmod(degrees * std::numbers::pi / 180, kTwoPi);
  // An infinite or NaN angle ends up as NaN here and becomes 0.
  if (std::isnan(r)) return 0;
  if (r < 0) r += kTwoPi;
  // Adding 2 pi to a tiny negative remainder can round to exactly 2 pi; returning 0 then keeps the
  // range half-open.
  return r >= kTwoPi ? 0 : r;
}

std::string trimmed(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return text.substr(from, to - from);
}

// The first of the characters of `set` (upper case) found in the value, in
// either case; 0 when none is there.
char firstOf(const std::string& value, const char* set) {
  // The order of the value decides, not the order of the set: "ANO" searched for "01AFNT" gives A,
  // although N is in the set too.
  for (char c : value) {
    const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const char* s = set; *s; ++s)
      if (u == *s) return u;
  }
  return 0;
}

struct TPriznak {
  const char* Nazev;
  uint16_t Bit;
};

constexpr TPriznak kPriznaky[] = {
    {"NATACET", lzNatacet},
    {"LAMATZNACKU", lzLamatZnacku},
    {"LAMATMEZERU", lzLamatMezeru},
    {"CENTROVAT", lzCentrovat},
    {"KRESLITPOSLEDNI", lzKreslitPosledni},
    {"KRESLITZBYTEK", lzKreslitZbytek},
    {"PRVNIBOD", lzPrvniBod},
    {"POSLEDNIBOD", lzPosledniBod},
    {"LOMBOD", lzLomBod},
    {"LOMBOD0", lzLomBod0},
    {"LOMBOD1", lzLomBod1},
};

} // namespace

void SetGlyphFontFactory(TGlyphFontFactory factory) { glyphFontFactory = factory; }
TGlyphFontFactory GlyphFontFactory() { return glyphFontFactory; }

// --- definition points and elements ---------------------------------------------------------

void TBodZnacky::Assign(const TBodZnacky& Zdroj) {
  Spoj = Zdroj.Spoj;
  Sour = Zdroj.Sour;
  OtSour = Zdroj.OtSour;
  // The copy must not lead on to the source's points, or two elements would free the same list.
  Dalsi = nullptr;
}

KUV_IMPLEMENT_CLASS(TLinZnacka, TElement, "LinZn") {
  using T = TLinZnacka;
  b.Integer<&T::GetTrueColor, &T::SetTrueColor>("TrueColor");
  b.Boolean<&T::GetByTrueColor, &T::SetByTrueColor>("ByTrueColor");
  b.Integer<&T::GetColor, &T::SetColor>("Color");
}

TLinZnacka::~TLinZnacka() { ZrusDefinici(); }

void TLinZnacka::ZrusDefinici() {
  // The successor is read before its point is freed, and the loop leaves Definice nil, so a second
  // call does nothing.
  while (Definice) {
    TBodZnacky* next = Definice->Dalsi;
    delete Definice;
    Definice = next;
  }
}

void TLinZnacka::NastavUhel(double Stupne) { Uhel = normalisedRadians(Stupne); }

void TLinZnacka::NastavVelikostVm(double AVelikost) {
  Velikost = AVelikost;
  // Set only here and in Assign; an element whose size was never given keeps the initial true.
  Invisible = Velikost < 0.001;
}

// Needs the size, angle and gap to be final, since all three go into the result. A slanted dash
// gets a second point, a move back to the line: size 2 at 90 degrees gives a stroke to (0, 2) and
// a move to (2, 0), so the definition still ends at the element's full length.
void TLinZnacka::VyrobDefinici() {
  ZrusDefinici();
  auto* first = new TBodZnacky;
  first->Spoj = true;
  first->Sour = {Velikost * std::cos(Uhel), Velikost * std::sin(Uhel)};
  Definice = first;
  if (Uhel != 0) {
    auto* second = new TBodZnacky;
    second->Sour = {Velikost, 0};
    first->Dalsi = second;
  }
  Mezera = {Vzdalenost, 0};
}

TBodZnacky* TLinZnacka::VyrobKopiiDefinice() const {
  TBodZnacky* head = nullptr;
  // tail is the address of the link to fill next, which keeps the order of the points and needs no
  // special case for the first one. An empty definition gives nil.
  TBodZnacky** tail = &head;
  for (const TBodZnacky* b = Definice; b; b = b->Dalsi) {
    auto* copy = new TBodZnacky;
    copy->Assign(*b);
    *tail = copy;
    tail = &copy->Dalsi;
  }
  return head;
}

void TLinZnacka::Assign(const TLinZnacka& Zdroj) {
  // Without this test ZrusDefinici below would free the very points that are to be copied.
  if (&Zdroj == this) return;
  FTrueColor = Zdroj.FTrueColor;
  FByTrueColor = Zdroj.FByTrueColor;
  Velikost = Zdroj.Velikost;
  Sila = Zdroj.Sila;
  Barva = Zdroj.Barva;
  Uhel = Zdroj.Uhel;
  Vzdalenost = Zdroj.Vzdalenost;
  Mezera = Zdroj.Mezera;
  Status = Zdroj.Status;
  // Only the pointer is taken: the copy leads on to the source's successors without owning them,
  // so whoever frees the copy must not follow this link.
  Dalsi = Zdroj.Dalsi;
  ZrusDefinici();
  Definice = Zdroj.VyrobKopiiDefinice();
  Invisible = Zdroj.Invisible;
  Generalizovat = Zdroj.Generalizovat;
}

TLinZnacka* TLinZnacka::Duplikat() const {
  auto* copy = new TLinZnacka;
  copy->Assign(*this);
  return copy;
}

KUV_IMPLEMENT_CLASS(TPetrklicZn, TLinZnacka, "LinZn") {
  using T = TPetrklicZn;
  b.String<&T::GetSoubor, &T::SetSoubor>("Soubor");
}

void TPetrklicZn::Assign(const TLinZnacka& Zdroj) {
  TLinZnacka::Assign(Zdroj);
  // A source that is a plain dash has no glyph fields; Kod and FSoubor then keep their present
  // values.
  if (auto* glyph = As<const TPetrklicZn>(&Zdroj)) {
    Kod = glyph->Kod;
    FSoubor = glyph->FSoubor;
  }
}

TLinZnacka* TPetrklicZn::Duplikat() const {
  auto* copy = new TPetrklicZn;
  copy->Assign(*this);
  return copy;
}

KUV_IMPLEMENT_CLASS(TRetezovaZnacka, TLinZnacka, "LinZn") {}

TRetezovaZnacka::~TRetezovaZnacka() {
  while (Znacky) {
    TLinZnacka* next = Znacky->Dalsi;
    delete Znacky;
    Znacky = next;
  }
}

void TRetezovaZnacka::PridejZnacku(TLinZnacka* AZnacka) {
  if (!AZnacka) return;
  // The walk to the end of the list relies on a nil end, so a link left over from a copy has to be
  // cut first.
  AZnacka->Dalsi = nullptr;
  TLinZnacka** tail = &Znacky;
  while (*tail) tail = &(*tail)->Dalsi;
  *tail = AZnacka;
}

KUV_IMPLEMENT_CLASS(TLiniovaZnacka, TElement, "LinZn") {
  using T = TLiniovaZnacka;
  b.Boolean<&T::GetByTrueColor, &T::SetByTrueColor>("ByTrueColor");
}

TLiniovaZnacka::~TLiniovaZnacka() {
  while (Znacky) {
    // The link has the base type; the cast holds because PridejZnacku puts only chains into this
    // list.
    auto* next = static_cast<TRetezovaZnacka*>(Znacky->Dalsi);
    delete Znacky;
    Znacky = next;
  }
}

void TLiniovaZnacka::PridejZnacku(TRetezovaZnacka* AZnacka) {
  if (!AZnacka) return;
  // Overwrites the chain's link, so the chain must not be in another list at that moment.
  AZnacka->Dalsi = Znacky;
  Znacky = AZnacka;
}

void TLiniovaZnacka::NastavNazev(const std::string& ANazev) {
  Nazev = ANazev.substr(0, Utf8ByteOffset(ANazev, 30));
}

// --- files and the library ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSouborLinZn, TOwnerElement, "LinZn") {}
KUV_IMPLEMENT_CLASS(TLinZnLibrary, TEntity, "LinZn") {}

TLinZnLibrary* TLinZnLibrary::CreateAll(const std::string& ASoubor) {
  auto* library = new TLinZnLibrary;
  auto* file = new TSouborLinZn;
  file->SetName(ASoubor);
  library->AddElement(file);
  return library;
}

bool TLinZnLibrary::VratSouborCislo(int32_t, std::string& Soubor) {
  Soubor.clear();
  for (int i = 0; i < Count(); ++i) {
    if (auto* file = As<TSouborLinZn>(Get(i))) {
      Soubor = file->GetName();
      return true;
    }
  }
  return false;
}

KUV_IMPLEMENT_CLASS(TLinioveZnacky, TEntity, "LinZn") {}

// Knihovna is a plain pointer that was not added as an element, so it is freed by hand.
TLinioveZnacky::~TLinioveZnacky() { delete Knihovna; }

TLinioveZnacky* TLinioveZnacky::CreateAll(const std::string& ASoubor) {
  auto* library = new TLinioveZnacky;
  library->Knihovna = TLinZnLibrary::CreateAll(ASoubor);
  // Set without opening the symbol file; a file that cannot be read shows up only when
  // PridejZnackuDleKodu makes its reader.
  library->OK = true;
  return library;
}

std::string TLinioveZnacky::SouborZnacek() const {
  std::string file;
  if (Knihovna) Knihovna->VratSouborCislo(0, file);
  return file;
}

double TLinioveZnacky::currentScale() const {
  TDevice* device = Device.Get();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  return projection ? projection->GetVirtualScale() : 0;
}

TLiniovaZnacka* TLinioveZnacky::VratZnackuDleKodu(int32_t AKod) {
  const double scale = currentScale();
  // Creates the entry on the first question. The reference stays valid during the read below,
  // because map insertions do not move existing entries.
  TAsked& asked = FAsked[{AKod, scale}];
  if (TLiniovaZnacka* Z = asked.Znacka.Get()) return Z;
  if (asked.Missing) return nullptr;
  TLiniovaZnacka* Z = nullptr;
  for (int i = 0; i < Count() && !Z; ++i) {
    auto* child = As<TLiniovaZnacka>(Get(i));
    // Comparing doubles for equality works because both values come from currentScale and are
    // stored unchanged.
    if (child && child->Kod == AKod && child->FVirtualScale == scale) Z = child;
  }
  if (!Z) Z = PridejZnackuDleKodu(AKod);
  asked.Znacka = Z;
  asked.Missing = !Z;
  return Z;
}

TLiniovaZnacka* TLinioveZnacky::PridejZnackuDleKodu(int32_t AKod) {
  bool ok = false;
  // Each call opens the file anew, so the search for a code starts at its first line.
  TCteniLiniovychZnacek reader(SouborZnacek(), ok, Device.Get());
  if (!ok) return nullptr;
  TLiniovaZnacka* Z = reader.CtiLiniovouZnacku(AKod);
  if (!Z) return nullptr;
  // The symbol is filed under the code asked for, even if a later KOD line in its block gave
  // another, so that the search in VratZnackuDleKodu finds it.
  Z->NastavKod(AKod);
  // Replaces the scale set by the reader. Without a projection the reader converts at 5000 while
  // currentScale gives 0, and the lookup compares with the latter.
  Z->FVirtualScale = currentScale();
  AddElement(Z);
  return Z;
}

// --- the glyph loader ---------------------------------------------------------------------

TPaklicNaPetrklic::TPaklicNaPetrklic() : FFont(glyphFontFactory ? glyphFontFactory() : nullptr) {}

TPaklicNaPetrklic::~TPaklicNaPetrklic() { delete FFont; }

bool TPaklicNaPetrklic::NovyFontJmenem(const std::string& NazevFontu) {
  OuKej = true;
  // JmenoSouboru is filled only after a successful load, so an equal name means that font is
  // already current.
  if (!JmenoSouboru.empty() && NazevFontu == JmenoSouboru) return true;
  // Cleared before the attempt, so a font that failed is tried again next time instead of passing
  // for the current one.
  JmenoSouboru.clear();
  OuKej = FFont && FFont->NovyFontJmenem(NazevFontu);
  if (OuKej) JmenoSouboru = NazevFontu;
  return OuKej;
}

TBodZnacky* TPaklicNaPetrklic::VratRealnouDefiniciZnaku(int32_t KodZnaku, double Velikost,
                                                        double ASmer) {
  // OuKej is the result of the last NovyFontJmenem, which therefore has to be called first.
  if (!OuKej || !FFont || KodZnaku < 0 || KodZnaku > 255) return nullptr;
  std::vector<TGlyphStroke> tahy;
  int32_t sirka = 0;
  if (!FFont->VratTahyZnaku(static_cast<uint8_t>(KodZnaku), tahy, sirka) || tahy.empty())
    return nullptr;
  // Font units to metres: a glyph 20 units wide with Velikost 5 gets the factor 0.25. A glyph of
  // zero width keeps its own units, which avoids the division by zero.
  const double s = sirka == 0 ? 1 : Velikost / sirka;
  const double c = std::cos(ASmer), n = std::sin(ASmer);
  TBodZnacky* head = nullptr;
  TBodZnacky** tail = &head;
  TBodZnacky* last = nullptr;
  for (const TGlyphStroke& tah : tahy) {
    auto* b = new TBodZnacky;
    const double x = tah.X * s, y = tah.Y * s;
    b->Sour = {x * c - y * n, x * n + y * c};
    b->Spoj = tah.Kresli;
    *tail = b;
    tail = &b->Dalsi;
    last = b;
  }
  // The last point gives the advance, so it is put on the line at the full length, unaffected by
  // ASmer. The test for an empty stroke list above ensures that last is not nil.
  last->Sour = {Velikost, 0};
  return head;
}

// --- the reader ---------------------------------------------------------------------------

TCteniLiniovychZnacek::TCteniLiniovychZnacek(const std::string& JmSouboru, bool& OKej,
                                             TDevice* ADevice)
    : TCteniParametru(JmSouboru, OKej), Device(ADevice) {
  // After a failed open dalsiRadek returns false at once, so the reading loops end without
  // touching the file.
  FKonec = !OKej;
  const size_t sep = JmSouboru.find_last_of("\\/");
  // Glyph font names are taken relative to the symbol file: "sym/lines.txt" gives "sym/".
  FAdresar = sep == std::string::npos ? std::string() : JmSouboru.substr(0, sep + 1);
}

bool TCteniLiniovychZnacek::dalsiRadek() {
  if (FKonec) return false;
  bool posledni = false;
  DejRadek(FParametr, FInfo, posledni, FNazev, FHodnota);
  // The end takes effect on the next call, so the last line of the file is still handled by the
  // caller.
  FKonec = posledni;
  return true;
}

double TCteniLiniovychZnacek::GetVirtualScale() const {
  TDevice* device = Device.Get();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // The fallback keeps lengths usable without a device or projection.
  return projection ? projection->GetVirtualScale() : 5000;
}

// For example, 2 mm at scale 5000 become 10 m.
double TCteniLiniovychZnacek::mm_m(double mm) const { return mm / 1000 * GetVirtualScale(); }

bool TCteniLiniovychZnacek::DejBoolParametr() const {
  const char c = firstOf(GetHodnota(), "01AFNT");
  return c == '1' || c == 'A' || c == 'T';
}

bool TCteniLiniovychZnacek::DejVlevo() const { return firstOf(GetHodnota(), "LPR") == 'L'; }

bool TCteniLiniovychZnacek::ctiPriznak(TLinZnacka* Z, bool dash) {
  for (const TPriznak& p : kPriznaky) {
    if (FNazev != p.Nazev) continue;
    // In a glyph element this name is not accepted, so the bit keeps the value from the
    // constructor.
    if (p.Bit == lzLamatMezeru && !dash) return false;
    Z->NastavStatus(p.Bit, DejBoolParametr());
    return true;
  }
  return false;
}

// Lengths and gaps pass through mm_m and depend on the scale; the pen width stays in millimetres.
bool TCteniLiniovychZnacek::ctiHodnotuClanku(TLinZnacka* Z) {
  if (FNazev == "VELIKOST")
    Z->NastavVelikostVm(mm_m(DejRealParametr()));
  else if (FNazev == "UHEL")
    Z->NastavUhel(DejRealParametr());
  else if (FNazev == "VZDALENOST")
    Z->NastavVzdalenost(mm_m(DejRealParametr()));
  else if (FNazev == "SILA")
    Z->NastavSilu(DejRealParametr());
  else
    return false;
  return true;
}

TLinZnacka* TCteniLiniovychZnacek::CtiClanek() {
  auto* Z = new TLinZnacka;
  while (dalsiRadek()) {
    if (FInfo && FHodnota == "END") break;
    if (!FParametr) continue;
    if (!ctiHodnotuClanku(Z)) ctiPriznak(Z, true);
  }
  // An element with a gap but no size is kept, as it still moves the pattern on; only one with
  // neither is dropped.
  if (Z->Velikost == 0 && Z->Vzdalenost == 0) {
    delete Z;
    return nullptr;
  }
  // Done after the loop because the parameters may come in any order.
  Z->VyrobDefinici();
  return Z;
}

TPetrklicZn* TCteniLiniovychZnacek::CtiPetrklic(TPaklicNaPetrklic& Paklic) {
  auto* Z = new TPetrklicZn;
  // Kept as a wide integer until checked: cast to uint8_t at once, 256 would turn into 0.
  int32_t kod = 0;
  while (dalsiRadek()) {
    if (FInfo && FHodnota == "END") break;
    if (!FParametr) continue;
    if (ctiHodnotuClanku(Z)) continue;
    if (FNazev == "SOUBOR") {
      Z->NastavSoubor(trimmed(FHodnota));
    } else if (FNazev == "KOD") {
      kod = DejIntParametr();
    } else {
      ctiPriznak(Z, false);
    }
  }
  // The negated comparison also rejects a size that is NaN.
  if (kod < 1 || kod > 255 || !(Z->Velikost > 0)) {
    delete Z;
    return nullptr;
  }
  Z->NastavKod(static_cast<uint8_t>(kod));
  // VyrobDefinici, which sets the gap for a dash, is not called for glyphs, since it would build a
  // dash outline.
  Z->Mezera = {Z->Vzdalenost, 0};
  // If the font or glyph cannot be had, the element is still returned without a definition, so its
  // length and gap keep their place in the pattern.
  if (Paklic.NovyFontJmenem(FAdresar + Z->FSoubor))
    Z->Definice = Paklic.VratRealnouDefiniciZnaku(kod, Z->Velikost, Z->Uhel);
  return Z;
}

TRetezovaZnacka* TCteniLiniovychZnacek::CtiRetez(TPaklicNaPetrklic& Paklic) {
  auto* R = new TRetezovaZnacka;
  while (dalsiRadek()) {
    if (FInfo) {
      if (FHodnota == "END") break;
      // The element readers consume their own END line, so an END seen in this loop closes the
      // chain. They may return nil, which PridejZnacku ignores.
      if (FHodnota == "CLANEK")
        R->PridejZnacku(CtiClanek());
      else if (FHodnota == "PETRKLIC")
        R->PridejZnacku(CtiPetrklic(Paklic));
      continue;
    }
    if (!FParametr) continue;
    if (FNazev == "VZDALENOST") {
      R->NastavVzdalenost(mm_m(DejRealParametr()));
    } else if (FNazev == "STRANA") {
      R->NastavPolohu(DejVlevo());
    } else if (FNazev == "BARVA") {
      R->Barva = DejIntParametr();
    } else if (FNazev == "SILA") {
      R->NastavSilu(DejRealParametr());
    } else if (FNazev == "ZAKLADNIZNACKA") {
      R->ZakladniZnacka = DejIntParametr();
    } else if (FNazev == "KRESLITPRVNI") {
      R->NastavStatus(lzKosyRez, DejBoolParametr());
    } else if (FNazev == "HARMONIKA") {
      R->NastavStatus(lzLamatMezeru, DejBoolParametr());
    }
  }
  // A chain without elements stays if it has a base symbol. The default of 0 counts as one, so
  // only a negative ZAKLADNIZNACKA makes an empty chain drop out.
  if (R->ZakladniZnacka < 0 && !R->Znacky) {
    delete R;
    return nullptr;
  }
  return R;
}

TLiniovaZnacka* TCteniLiniovychZnacek::CtiLiniovouZnacku(int32_t Kod) {
  // Shared by all chains of the symbol, so consecutive glyphs from the same font file load it
  // once.
  TPaklicNaPetrklic paklic;
  auto* Z = new TLiniovaZnacka;
  if (Kod != 0) {
    bool found = false, afterSection = false;
    // Stops right after the matching KOD line, which leaves the reader inside the wanted block for
    // the loop below.
    while (!found && dalsiRadek()) {
      if (afterSection && FParametr && FNazev == "KOD")
        found = DejIntParametr() == Kod;
      else if (afterSection && FParametr && FNazev == "NAZEV")
        Z->NastavNazev(FHodnota);
      // Recomputed for each line, so it holds only for the line directly after a section line.
      afterSection = FInfo && FHodnota == "LINIOVAZNACKA";
    }
    if (!found) {
      delete Z;
      return nullptr;
    }
    Z->Kod = Kod;
  }
  while (dalsiRadek()) {
    if (FInfo) {
      if (FHodnota == "END") break;
      if (FHodnota == "RETEZ") Z->PridejZnacku(CtiRetez(paklic));
      continue;
    }
    if (!FParametr) continue;
    if (FNazev == "KOD") {
      Z->Kod = DejIntParametr();
    } else if (FNazev == "NAZEV") {
      Z->NastavNazev(FHodnota);
    } else if (FNazev == "NAHRADNIZNACKA") {
      Z->NahradniZnacka = DejIntParametr();
    }
  }
  // With Kod 0 the code has to come from a KOD line; without one it is still -1 and the symbol is
  // rejected.
  if (Z->Kod < 0 || !Z->Znacky) {
    delete Z;
    return nullptr;
  }
  Z->FVirtualScale = GetVirtualScale();
  return Z;
}

} // namespace kuv
