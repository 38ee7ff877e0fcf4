// Line symbols: their elements, chains and symbols, the reader of the line-symbol file, the
// library of one drawing pass, and drawing a symbol along a polyline.
#pragma once

#include "geometry/geometry_types.h"
#include "model/element_ref.h"
#include "model/elements.h"
#include "platform/graphic_objects.h"
#include "symbology/parameter_file.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TDevice;
class TGlyphOutlineFont;
class TPolyLineElement;

// Status bits of an element or a chain.
enum : uint16_t {
  lzNatacet = 1,
  lzLamatZnacku = 2, // the element may be cut at a vertex
  lzKosyRez = 4,     // glyph: the cut follows the vertex's bisector; chain: "KRESLITPRVNI"
  lzLamatMezeru = 8, // dash: stored only; chain: "HARMONIKA", a three-part chain
  lzCentrovat = 16,
  lzKreslitPosledni = 32, // an element that does not fit is drawn whole across the vertex
  lzKreslitZbytek = 64,   // on the last segment the first part of a cut element is drawn
  lzPrvniBod = 256,
  lzPosledniBod = 512,
  lzLomBod = 1024,
  lzLomBod0 = 2048,
  lzLomBod1 = 4096, // the gap after the element runs backwards
};

// Operation codes of a cut: bit 1 in the element, bit 2 in the gap, bit 4
// the element moves whole to the next segment.
enum : int32_t { lzRezVeZnacce = 9, lzRezVMezere = 10, lzPresun = 5 };

// One point of an element's definition, in metres in the element's frame:
// X along the line from the element's start, Y to the left. The points of a
// definition form a list through Dalsi, owned by the element.
class TBodZnacky {
public:
  // Copies Spoj, Sour and OtSour; Dalsi becomes nil.
  void Assign(const TBodZnacky& Zdroj);

  bool Spoj = false; // a line is drawn to this point, otherwise a move
  TDoubleCoord Sour;
  TDoubleCoord OtSour; // Sour turned by the direction of the present segment
  TBodZnacky* Dalsi = nullptr;
};

// The control line of a chain at the present segment: its vertices and the
// index of the segment's first vertex.
struct TRidiciLinie {
  const std::vector<TDoubleCoord>* Body = nullptr;
  size_t Index = 0;
};

// A dash, and the base of glyph elements and chains. The elements of a chain
// form a list through Dalsi that the chain owns; the pieces cut off an
// element while drawing point into that list without owning it and live
// only during one drawing. An element owns its definition points.
class TLinZnacka : public TElement {
  KUV_CLASS(TLinZnacka)
public:
  ~TLinZnacka() override;

  // Turns the definition by the direction (radians) and sets the gap vector.
  virtual void OtocDefinici(double Smer);
  // Cuts the element at Kde (metres from its start): the left piece (nil
  // when there is none) and the right piece, which keeps the element's
  // successors. Both are new and the caller frees them.
  virtual void PrekrojZnacku(double Kde, TLinZnacka*& Levy, TLinZnacka*& Pravy, int32_t Operace,
                             const TRidiciLinie& Linie);
  virtual void VyrobDefinici();
  virtual TBodZnacky* VyrobKopiiDefinice() const;
  // Draws the element from Start; Konec is the pen position after it.
  virtual void Zobraz(TDevice* D, TDoubleCoord Start, TDoubleCoord& Konec);
  // Copies every field; the definition becomes a copy of the source's.
  virtual void Assign(const TLinZnacka& Zdroj);
  // A new element of the same class with the same fields.
  virtual TLinZnacka* Duplikat() const;

  void NastavSilu(double ASila) { Sila = ASila; }
  // Degrees, stored as radians from 0 up to 2 pi.
  void NastavUhel(double Stupne);
  void NastavVelikostVm(double AVelikost);
  void NastavVzdalenost(double AVzdalenost) { Vzdalenost = AVzdalenost; }
  void PreskocMezeru(TDoubleCoord Start, TDoubleCoord& Konec) const {
    Konec = {Start.X + Mezera.X, Start.Y + Mezera.Y};
  }
  void ZrusDefinici();
  bool JeStatus(uint16_t Stat) const { return (Status & Stat) == Stat; }
  void NastavStatus(uint16_t Stat, bool Rozh) {
    Status = Rozh ? static_cast<uint16_t>(Status | Stat) : static_cast<uint16_t>(Status & ~Stat);
  }

  TColor GetTrueColor() const { return FTrueColor; }
  void SetTrueColor(TColor value) { FTrueColor = value; }
  bool GetByTrueColor() const { return FByTrueColor; }
  void SetByTrueColor(bool value) { FByTrueColor = value; }
  int32_t GetColor() const { return Barva; }
  void SetColor(int32_t value) { Barva = value; }

  TColor FTrueColor = 0;
  bool FByTrueColor = false;
  double Velikost = 0;   // metres along the line
  double Sila = 1;       // millimetres
  int32_t Barva = 0;     // colour code
  double Uhel = 0;       // radians
  double Vzdalenost = 0; // the gap after the element, metres
  TDoubleCoord Mezera;   // the gap turned by the segment's direction
  uint16_t Status = lzNatacet | lzLamatZnacku | lzLamatMezeru | lzKreslitZbytek;
  TLinZnacka* Dalsi = nullptr;
  TBodZnacky* Definice = nullptr;
  bool Invisible = true;      // Velikost below 0.001
  bool Generalizovat = false; // drawn simplified at the present scale
};

// A glyph element: its definition is the outline of a stroke-font glyph,
// scaled to advance exactly Velikost.
class TPetrklicZn : public TLinZnacka {
  KUV_CLASS(TPetrklicZn)
public:
  TPetrklicZn() { Status = lzNatacet | lzLamatZnacku | lzKosyRez | lzLamatMezeru; }

  void PrekrojZnacku(double Kde, TLinZnacka*& Levy, TLinZnacka*& Pravy, int32_t Operace,
                     const TRidiciLinie& Linie) override;
  void Zobraz(TDevice* D, TDoubleCoord Start, TDoubleCoord& Konec) override;
  void Assign(const TLinZnacka& Zdroj) override;
  TLinZnacka* Duplikat() const override;

  void NastavKod(uint8_t AKod) { Kod = AKod; }
  void NastavSoubor(const std::string& ASoubor) { FSoubor = ASoubor; }
  const std::string& GetSoubor() const { return FSoubor; }
  void SetSoubor(const std::string& value) { FSoubor = value; }

  std::string FSoubor;
  uint8_t Kod = 0;
};

// A chain: a pattern of elements repeated along the line, or along its
// parallel at the chain's offset (Vzdalenost). Its Sila, Barva, Status and
// colour fields are the chain's pen width, colour code, flags and screen
// colour. It owns the list of its elements.
class TRetezovaZnacka : public TLinZnacka {
  KUV_CLASS(TRetezovaZnacka)
public:
  TRetezovaZnacka() {
    Status = lzKosyRez;
    Barva = -1;
  }
  ~TRetezovaZnacka() override;

  void OtocDefinici(double Smer) override;
  // Appends an element (nil is ignored); the chain owns it.
  void PridejZnacku(TLinZnacka* AZnacka);
  void NastavPolohu(bool AVlevo) { Vlevo = AVlevo; }

  // Draws the chain along the line in the colour PuvodniBarva; with Orezat
  // set, segments whose box misses Okno (model coordinates) are not drawn.
  void ZobrazPodelLinie(TDevice* D, TColor PuvodniBarva, TPolyLineElement* Linie, bool Orezat,
                        const TDoubleRect& Okno);
  // Decides what is drawn simplified at the device's scale.
  void NastavGeneralizace(TDevice* D);
  // The line the chain follows: the line itself, or its parallel at the
  // chain's offset, which the caller frees when Mazat is set.
  TEntity* VratRidiciLinii(bool Vpravo, TPolyLineElement* Linie, bool& Mazat);
  double VratDelkuCeleZnacky() const;
  double VratDelkuZbytkuZnacky(const TLinZnacka* Znacka, int32_t Operace, double Pouzito) const;
  void ZobrazCelouZnacku(TDevice* D, TDoubleCoord Start, TDoubleCoord& Konec);
  void ZobrazZbytekZnacky(TDevice* D, TDoubleCoord Start, TLinZnacka* Znacka, TDoubleCoord& Konec);
  void ZobrazZakladniZnacku(TDevice* D, TColor Barva, TEntity* Linie);

  int32_t ZakladniZnacka = 0;
  bool Vlevo = true;
  double OchrannaZona = 0;
  TLinZnacka* Znacky = nullptr;
  bool ShowAll = false;

private:
  // Draws the whole pattern Pocet times from Bod, which moves on; with a
  // window, only the patterns that can reach it.
  void kresliCeleZnacky(TDevice* D, double Pocet, double Delka, const TDoubleRect* Okno,
                        TDoubleCoord& Bod);
  void kresliPodelLinie(TDevice* D, const std::vector<TDoubleCoord>& Body, TLinZnacka* Zacatek,
                        TLinZnacka* Konec, bool Orezat, const TDoubleRect& Okno);
};

// A line symbol: chains drawn one after another, in reverse order of the file.
class TLiniovaZnacka : public TElement {
  KUV_CLASS(TLiniovaZnacka)
public:
  ~TLiniovaZnacka() override;

  // Puts the chain in front of the list (nil is ignored); the symbol owns it.
  void PridejZnacku(TRetezovaZnacka* AZnacka);
  // Draws every chain along the line (nothing for fewer than two vertices).
  void ZobrazLinii(TDevice* D, TColor Barva, TPolyLineElement* Linie, bool Orezat,
                   const TDoubleRect& Okno);
  void NastavKod(int32_t AKod) { Kod = AKod; }
  void NastavNahradniZnacku(int32_t AZnacka) { NahradniZnacka = AZnacka; }
  // Keeps the first 30 characters.
  void NastavNazev(const std::string& ANazev);

  bool GetByTrueColor() const { return FByTrueColor; }
  void SetByTrueColor(bool value) { FByTrueColor = value; }

  bool FByTrueColor = false;
  int32_t NahradniZnacka = 0;
  int32_t Kod = -1;
  std::string Nazev;
  TRetezovaZnacka* Znacky = nullptr;
  bool ShowAll = false;
  // The symbol scale the lengths were converted at.
  double FVirtualScale = 0;
};

// A symbol file: its name is the file's path.
class TSouborLinZn : public TOwnerElement {
  KUV_CLASS(TSouborLinZn)
public:
  int32_t Kod = 0;
};

// The symbol files known to a library: one.
class TLinZnLibrary : public TEntity {
  KUV_CLASS(TLinZnLibrary)
public:
  static TLinZnLibrary* CreateAll(const std::string& ASoubor);
  // The name of the first file whatever the number; false and empty without one.
  bool VratSouborCislo(int32_t ACislo, std::string& Soubor);
};

// The glyph loader of one symbol read: makes a font file current and turns
// glyph outlines into definition points. The stroke font comes from the
// connected stroke-font library (see glyph_outlines.h).
class TPaklicNaPetrklic {
public:
  TPaklicNaPetrklic();
  ~TPaklicNaPetrklic();
  TPaklicNaPetrklic(const TPaklicNaPetrklic&) = delete;
  TPaklicNaPetrklic& operator=(const TPaklicNaPetrklic&) = delete;

  bool NovyFontJmenem(const std::string& NazevFontu);
  // The definition of a glyph scaled to advance Velikost metres and turned
  // by ASmer; its last point is (Velikost, 0). Nil without a usable font or
  // glyph.
  TBodZnacky* VratRealnouDefiniciZnaku(int32_t KodZnaku, double Velikost, double ASmer);

  std::string JmenoSouboru;
  bool OuKej = false;

private:
  TGlyphOutlineFont* FFont = nullptr;
};

// Reads line symbols from the line-symbol file; millimetres become metres at
// the symbol scale of the device's projection.
class TCteniLiniovychZnacek : public TCteniParametru {
public:
  TCteniLiniovychZnacek(const std::string& JmSouboru, bool& OKej, TDevice* ADevice);

  // The symbol of that code (the block whose section line is directly
  // followed by its "KOD" line; with 0 the file from its first line). Nil
  // when none is found or it has no chain.
  TLiniovaZnacka* CtiLiniovouZnacku(int32_t Kod);
  TRetezovaZnacka* CtiRetez(TPaklicNaPetrklic& Paklic);
  TLinZnacka* CtiClanek();
  TPetrklicZn* CtiPetrklic(TPaklicNaPetrklic& Paklic);
  double mm_m(double mm) const;
  // The first of 0, 1, A, F, N, T in the value: 1, A and T are true.
  bool DejBoolParametr() const;
  int32_t DejIntParametr() { return DejLongIntParametr(); }
  // The first of L, P, R in the value: L is left; P, R or none of them right.
  bool DejVlevo() const;
  double GetVirtualScale() const;

  TElementRef<TDevice> Device;

private:
  bool dalsiRadek();
  // Sets or clears the element's status bit named by the parameter; false
  // for a name that is no flag.
  bool ctiPriznak(TLinZnacka* Z, bool dash);
  // Reads the length, angle, gap or pen width of an element; false for
  // another name.
  bool ctiHodnotuClanku(TLinZnacka* Z);
  std::string FAdresar; // the symbols folder with its trailing separator; empty: the current one

  bool FKonec = false;
  bool FParametr = false, FInfo = false;
  std::string FNazev, FHodnota;
};

// The line symbols of one drawing pass, read from the file on first use. A
// symbol keeps the lengths of the symbol scale it was read at; asked for at
// another scale it is read again, and a code the file does not hold is
// remembered as missing for that scale.
class TLinioveZnacky : public TEntity {
  KUV_CLASS(TLinioveZnacky)
public:
  ~TLinioveZnacky() override;
  static TLinioveZnacky* CreateAll(const std::string& ASoubor);

  TLiniovaZnacka* VratZnackuDleKodu(int32_t AKod);
  TLiniovaZnacka* PridejZnackuDleKodu(int32_t AKod);
  std::string SouborZnacek() const;

  TLinZnLibrary* Knihovna = nullptr; // owned
  int32_t KodNabidky = -1;
  bool Nabidka = false;
  bool OK = false;
  TElementRef<TDevice> Device;
  TDoubleRect Rect;

private:
  double currentScale() const;

  struct TAsked {
    bool Missing = false;
    TElementRef<TLiniovaZnacka> Znacka;
  };
  std::map<std::pair<int32_t, double>, TAsked> FAsked;
};

} // namespace kuv
