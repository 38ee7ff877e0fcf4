// Coordinate systems (S-JTSK, Gauss-Krüger), their library, and the world that carries them.
#pragma once

#include "model/worlds.h"

#include <cstdint>
#include <string>

namespace kuv {

class TCoordinate;

// A world coordinate system: how the coordinates of one national system
// (Crd1, Crd2, Crd3) map to the internal ones (X eastward, Y northward, Z),
// the names of its three axes and its number (1 S-JTSK, 2 Gauss-Krüger).
// Systems are created directly by class (not registered) and live as
// children of the world's TWCSLibrary. On a plain TWCS the four conversion
// operations raise "Abstract Error".
//
// ID hides the element's ID (the store index): through a TWCS it is the
// system's number, through a TElement the element's.
class TWCS : public TElement {
  KUV_CLASS(TWCS)
public:
  virtual uint8_t GetID() const { return FWCSID; }
  virtual void SetID(uint8_t value) { FWCSID = value; }
  virtual std::string GetCoord1Name() const { return FCoord1Name; }
  virtual std::string GetCoord2Name() const { return FCoord2Name; }
  virtual std::string GetCoord3Name() const { return FCoord3Name; }
  virtual void SetCoord1Name(const std::string& value) { FCoord1Name = value; }
  virtual void SetCoord2Name(const std::string& value) { FCoord2Name = value; }
  virtual void SetCoord3Name(const std::string& value) { FCoord3Name = value; }
  // Internal coordinates of a point given in the system, and back.
  virtual void GiveICS(double Crd1, double Crd2, double Crd3, double& X, double& Y, double& Z);
  virtual void GiveWCSFromICS(double X, double Y, double Z, double& Crd1, double& Crd2,
                              double& Crd3);
  // Converts the coordinate in place (through its virtual getters and
  // setters) and answers it.
  virtual TCoordinate* RecalculateToICS(TCoordinate* Coord);
  virtual TCoordinate* RecalculateFromICS(TCoordinate* Coord);

private:
  uint8_t FWCSID = 0;
  std::string FCoord1Name, FCoord2Name, FCoord3Name;
};

// A system with a relation to WGS84. The conversions to and from WGS84 are
// the functions of geometry/wgs84_jtsk.h and geometry/gauss_krueger.h; on a
// plain TGeographic_WCS these two operations raise "Abstract Error".
class TGeographic_WCS : public TWCS {
  KUV_CLASS(TGeographic_WCS)
public:
  virtual void GiveWGS84(double Crd1, double Crd2, double Crd3, double& X, double& Y, double& Z);
  virtual void GiveWCSFromWGS84(double X, double Y, double Z, double& Crd1, double& Crd2,
                                double& Crd3);
};

// S-JTSK (number 1; axes "Y", "X", "Vyska"): the internal coordinates are
// the negated S-JTSK ones, so an S-JTSK point (Y, X) is stored as (-Y, -X).
// The inherited setters still store into fields that its getters do not read.
// GiveWGS84 and GiveWCSFromWGS84 leave their outputs as they were.
class TJTSK : public TGeographic_WCS {
  KUV_CLASS(TJTSK)
public:
  uint8_t GetID() const override { return 1; }
  std::string GetCoord1Name() const override { return "Y"; }
  std::string GetCoord2Name() const override { return "X"; }
  std::string GetCoord3Name() const override { return "Vyska"; }
  void GiveICS(double Crd1, double Crd2, double Crd3, double& X, double& Y, double& Z) override;
  void GiveWCSFromICS(double X, double Y, double Z, double& Crd1, double& Crd2,
                      double& Crd3) override;
  // X, Y, Z read and their negatives written back, in that order.
  TCoordinate* RecalculateToICS(TCoordinate* Coord) override;
  TCoordinate* RecalculateFromICS(TCoordinate* Coord) override;
  void GiveWGS84(double, double, double, double&, double&, double&) override {}
  void GiveWCSFromWGS84(double, double, double, double&, double&, double&) override {}
};

// Gauss-Krüger (number 2; axes "X", "Y", "Z"): internal coordinates are the
// system's own, so every conversion copies or leaves the coordinate alone.
class TGauss_Kruger : public TGeographic_WCS {
  KUV_CLASS(TGauss_Kruger)
public:
  uint8_t GetID() const override { return 2; }
  std::string GetCoord1Name() const override { return "X"; }
  std::string GetCoord2Name() const override { return "Y"; }
  std::string GetCoord3Name() const override { return "Z"; }
  void GiveICS(double Crd1, double Crd2, double Crd3, double& X, double& Y, double& Z) override;
  void GiveWCSFromICS(double X, double Y, double Z, double& Crd1, double& Crd2,
                      double& Crd3) override;
  TCoordinate* RecalculateToICS(TCoordinate* Coord) override { return Coord; }
  TCoordinate* RecalculateFromICS(TCoordinate* Coord) override { return Coord; }
  void GiveWGS84(double, double, double, double&, double&, double&) override {}
  void GiveWCSFromWGS84(double, double, double, double&, double&, double&) override {}
};

// The coordinate systems in use: one child per number when filled only
// through GetWCSID.
class TWCSLibrary : public TOwnerEntity {
  KUV_CLASS(TWCSLibrary)
public:
  // The first child whose ID is aID; else for 1 a new TJTSK, for 2 a new
  // TGauss_Kruger, added as the last child; nil for any other number.
  TWCS* GetWCSID(uint8_t aID);
};

// What the world of coordinate systems and the program's options need of the
// colour palette, which lives in the symbology library above them; that
// library installs it when it registers its classes.
class TWorldPalette {
public:
  virtual ~TWorldPalette() = default;
  // Resets the one global palette to its default colours, creating it on
  // first use, and answers it.
  virtual TOwnerEntity* ResetColorPalette() = 0;
  // The palette's class: the one class the world's ColorPalette holds.
  virtual const TClass* PaletteClass() const = 0;
  // The palette file known to the program (empty when none).
  virtual const std::string& PaletteFileName() const = 0;
  // Makes fileName the palette file and, when load is set and the name is
  // not empty, replaces the palette by the file's colours (a file that
  // cannot be read clears the name and leaves the palette as it was).
  virtual void SetPaletteFile(const std::string& fileName, bool load) = 0;
  // Shows the palette editor on the global palette; false when the program
  // has none.
  virtual bool EditColorPalette() { return false; }
};

// Installs the palette service (nil removes it); the installer keeps it alive.
void InstallWorldPalette(TWorldPalette* palette);
TWorldPalette* InstalledWorldPalette();

// The world of the running application: the world plus the global colour
// palette (its first child, from construction on) and a library of
// coordinate systems created on first use. Without an installed palette
// service the world has no palette.
class TWCSWorld : public TWorld {
  KUV_CLASS(TWCSWorld)
public:
  // Resets the global palette and adopts it as the first child; the world's
  // own children follow.
  TWCSWorld();

  // Published: the palette. Writing stores it and adds it as a child (once);
  // an object of another class than the palette's writes nil.
  TOwnerEntity* GetColorPalette() const { return FColorPalette; }
  void SetColorPalette(TOwnerEntity* value);
  // Created (and added as a child) on first read. Writing frees the current
  // library through FreeElement and keeps the given one as a child; nil
  // leaves the world without one until the next read.
  TWCSLibrary* GetWCSLibrary();
  void SetWCSLibrary(TWCSLibrary* value);
  // The coordinate system of that number (nil for numbers other than 1, 2).
  TWCS* GetIDWCS(uint8_t aID) { return GetWCSLibrary()->GetWCSID(aID); }

  void RemoveElement(TElement* element) override;

private:
  TOwnerEntity* FColorPalette = nullptr;
  TWCSLibrary* FWCSLibrary = nullptr;
};

} // namespace kuv
