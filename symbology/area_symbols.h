// Area symbols: hatches, hatch layers, symbols, the library of one drawing pass and the reader of
// the area-symbol file.
#pragma once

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

// One kind of stripe of a hatch layer. Lengths are device pixels, converted
// from millimetres when the symbol was read. The hatches of a layer form a
// ring through Dalsi.
class TSrafa : public TElement {
  KUV_CLASS(TSrafa)
public:
  TColor GetTrueColor() const { return FTrueColor; }
  void SetTrueColor(TColor value) { FTrueColor = value; }
  bool GetByTrueColor() const { return FByTrueColor; }
  void SetByTrueColor(bool value) { FByTrueColor = value; }
  bool GetUseExternalColor() const { return FUseExternalColor; }
  void SetUseExternalColor(bool value) { FUseExternalColor = value; }
  int32_t GetColor() const { return Barva; }
  void SetColor(int32_t value) { Barva = value; }

  TColor FTrueColor = 0;
  bool FByTrueColor = false;
  bool FUseExternalColor = false; // BARVA -1: the symbol's external colour
  int32_t Sirka = 0;              // stripe width across the stripe
  int32_t Barva = 0;              // colour code
  int32_t Vzdalenost = 0;         // gap after the stripe
  bool Vzor = false;              // dashed
  int32_t vzVzd1 = 0;             // gap before the dash, along the stripe
  int32_t VzDelka = 0;            // dash length
  int32_t vzVzd2 = 0;             // gap after the dash
  int32_t DelkaVzoru = 0;         // the dash period
  int32_t x = 0;                  // horizontal layers leave out every x-th dash
  int32_t dx = 0;                 // shift of the dashes from one hatch to the next
  TSrafa* Dalsi = nullptr;        // next hatch of the ring
};

// One hatch layer: its direction (0 horizontal, 1 45°, 2 vertical, 3 135°)
// and the ring of its hatches, which it owns.
class TVrstvaSraf {
public:
  TVrstvaSraf() = default;
  ~TVrstvaSraf();
  TVrstvaSraf(const TVrstvaSraf&) = delete;
  TVrstvaSraf& operator=(const TVrstvaSraf&) = delete;

  int32_t PocetSraf = 0;
  uint8_t Uhel = 0;
  TSrafa* Srafy = nullptr;      // head of the ring
  TVrstvaSraf* Dalsi = nullptr; // next layer (owned by the symbol)
};

// Status of a symbol that draws its background only.
constexpr uint16_t kPouzePodklad = 33;

// One area symbol: an optional background and layers of hatches.
class TPlosnaZnacka : public TOwnerElement {
  KUV_CLASS(TPlosnaZnacka)
public:
  ~TPlosnaZnacka() override;

  bool JeStatus(uint16_t Stat) const { return (Status & Stat) == Stat; }
  void NastavStatus(uint16_t Stat, bool Rozh) {
    Status = Rozh ? static_cast<uint16_t>(Status | Stat) : static_cast<uint16_t>(Status & ~Stat);
  }
  void NastavKod(int32_t AKod) { Kod = AKod; }
  void NastavNazev(const std::string& ANazev) { Nazev = ANazev; }
  void NastavNahradniZnacku(int32_t AZnacka) { NahradniZnacka = AZnacka; }
  // Puts the layer in front of the list (nil is ignored); the symbol owns it.
  void PridejZnacku(TVrstvaSraf* AZnacka);
  // Fills an area: Coords holds the vertices of all rings in device pixels
  // (X, Y pairs), Lengths the vertex count of each of the PolygonsCount
  // rings. The patterns are anchored at the pixel of the model point (aRefX,
  // aRefY). Rings are filled even-odd, so holes stay empty.
  void VyplnPlochu(TDevice* Device, const int32_t* Coords, const int32_t* Lengths,
                   int32_t PolygonsCount, double aRefX, double aRefY);
  int32_t GetRefX() const { return FRefX; }
  int32_t GetRefY() const { return FRefY; }

  TColor GetTrueColor() const { return FTrueColor; }
  void SetTrueColor(TColor value) { FTrueColor = value; }
  bool GetByTrueColor() const { return FByTrueColor; }
  void SetByTrueColor(bool value) { FByTrueColor = value; }
  bool GetFillBackground() const { return FFillBackground; }
  void SetFillBackground(bool value) { FFillBackground = value; }
  int32_t GetExternalColor() const { return FExternalColor; }
  void SetExternalColor(int32_t value) { FExternalColor = value; }
  int32_t GetColor() const { return Podklad; }
  void SetColor(int32_t value) { Podklad = value; }

  TColor FTrueColor = 0;
  bool FByTrueColor = false;
  bool FFillBackground = false;
  int32_t FExternalColor = 0;
  int32_t FRefY = 0, FRefX = 0; // anchor of the patterns of the current fill
  int32_t Kod = -1;
  std::string Nazev;
  int32_t Podklad = 0; // background colour code: -1 none, -2 the external colour
  int32_t ZakladniZnacka = 0;
  int32_t NahradniZnacka = 0;
  TVrstvaSraf* Znacky = nullptr;
  TVrstvaSraf* AktualniVrstva = nullptr;
  TSrafa* AktualniSrafa = nullptr;
  uint16_t Status = 0;
  // The symbol scale of the projection the pixel sizes were computed for.
  double FVirtualScale = 0;
};

// Reads area symbols from the area-symbol file, converting millimetres to
// pixels through the projection of the device.
class TCteniPlosnychZnacek : public TCteniParametru {
public:
  TCteniPlosnychZnacek(const std::string& JmSouboru, bool& OKej, TDevice* ADevice);

  // The symbol of that code: above 999 the block whose section line is
  // directly followed by its "KOD" line, otherwise the first block of the
  // file. Nil when none is found or the symbol is dropped.
  TPlosnaZnacka* CtiPlosnouZnacku(int32_t Kod);
  TVrstvaSraf* CtiVrstvu();
  TSrafa* CtiSrafu(uint8_t aUhel);
  // Every kept symbol of the file, added to E.
  void CtiVsechnyZnacky(TEntity* E);
  // The values of every "KOD" line, in file order.
  void VratListKodu(std::vector<std::string>& aList);

  int32_t MilimetryNaObrHoriz(double mm) const;
  int32_t MilimetryNaObrVert(double mm) const;
  bool DejBoolParametr() const { return DejBooleanParametr(); }
  int32_t DejIntParametr() { return DejLongIntParametr(); }
  // The symbol scale that millimetres are converted at (0 without a projection).
  double GetVirtualScale() const;

  int32_t Background = -1;
  bool BackgroundOnly = true;
  TElementRef<TDevice> Device;

private:
  // The next line; false once the file's last line was classified.
  bool dalsiRadek();
  // Reads a symbol's block into Z and decides whether it is kept.
  TPlosnaZnacka* ctiBlok(TPlosnaZnacka* Z);

  bool FKonec = false;
  bool FParametr = false, FInfo = false;
  std::string FNazev, FHodnota;
};

// The area symbols of one drawing pass, read from the file named by the
// library's Name on first use. A symbol keeps the pixel sizes of the symbol
// scale it was read at; asked for at another scale it is read again, and a
// code the file does not hold is remembered as missing for that scale.
class TPlosneZnacky : public TNameEntity {
  KUV_CLASS(TPlosneZnacky)
public:
  ~TPlosneZnacky() override;
  static TPlosneZnacky* CreateAll(const std::string& ASoubor);

  TPlosnaZnacka* VratZnackuDleKodu(int32_t AKod);
  TPlosnaZnacka* PridejZnackuDleKodu(int32_t AKod);
  void PridejVsechnyZnacky();
  void VratListKodu(std::vector<std::string>& aList);
  void NastavNabidku();
  void ZrusNabidku();

  bool Nabidka = false;
  TElementRef<TDevice> Device;

private:
  double currentScale() const;
  void freeSymbols();

  // Asked code and symbol scale to the symbol given; a code that the file
  // does not hold is kept as not found.
  struct TAsked {
    bool Missing = false;
    TElementRef<TPlosnaZnacka> Znacka;
  };
  std::map<std::pair<int32_t, double>, TAsked> FAsked;
};

} // namespace kuv
